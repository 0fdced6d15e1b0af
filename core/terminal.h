// Terminal: the single text output of the machine. Every message carries a
// mask bit saying what it is:
//   1 system messages, 2 warnings, 4 traces and dumps, 8 compiler messages,
//   16 the program's own output.
// Bit 16 alone chooses the way out: standard output and the user log with
// it, standard error and the system log without it. At start both logs are
// one File on "log.txt"; the terminal owns its log Files. Traces come per
// object, per connection or per collection cycle: they are off until the
// program (setlogmask) or the user (NYD_TRACE at start-up) asks for them.
#ifndef NYD_TERMINAL_H
#define NYD_TERMINAL_H

#include <cstddef>
#include <cstdint>

class File;
class FileSystem;
class Memory;
struct TermWindow;

// The trace bit, and the mask a terminal starts with: everything else.
constexpr int TERM_TRACES = 4;
constexpr int TERM_STARTMASK = ~TERM_TRACES;

class Terminal {
 public:
  char* fmtbuf;               // printf's buffer (new[])
  size_t fmtsize = 64;        // doubled until a message fits
  int echoon = 1;             // 0 silences everything, logs included
  int mask = TERM_STARTMASK;  // printf drops messages sharing no bit with it
  File* syslog = nullptr;     // null: no system log
  File* userlog = nullptr;    // null: no user log; may be the system log
  Memory* m = nullptr;        // set by start-up once the Memory exists
  TermWindow* window;         // the host's screen (term_host.h); null on a console

  // The instance handle of the Windows build, which opens its window.
  explicit Terminal(uintptr_t instance);
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Makes one File the system and the user log and opens "log.txt" for
  // writing through it (relative to the working directory before any
  // mount). The open's result, 0 or -1; a log that failed to open stays set
  // and writes nothing.
  int createlogfile(FileSystem* fs);

  // Drops the message (and formats nothing) when echo is off or msgmask
  // shares no bit with the mask; else formats it whole, growing the buffer,
  // and echoes it. Always 0.
  int printf(int msgmask, const char* format, ...) __attribute__((format(printf, 3, 4)));

  // Writes to the console and a log whatever the mask (callers wanting the
  // mask go through printf); nothing when echo is off. The bytes may hold
  // zeros when their length is given.
  void echo(int msgmask, const char* text);
  void echo(int msgmask, const char* bytes, int length);

  // Sends out whatever the console streams still hold (standard output is
  // block-buffered when it goes to a file or a pipe); the logs are flushed
  // at every write already. The event loop calls it before every wait, so
  // that a program living on events is seen, and not lost if killed.
  void flush();

  void echoonoff(int on) { echoon = on; }
  int getmask() const { return mask; }
  void setmask(int newmask) { mask = newmask; }

  // Replace a log (null switches it off). The old File is deleted unless
  // the other log still uses it, so a File shared by both is closed once,
  // when the second log leaves it.
  void setlogsysfile(File* f);
  void setloguserfile(File* f);

  // The terminal window's operations; nothing to do on a console.
  void colorchg();
  void winrepaint();
  void show() {}
  void hide() {}
  void suspendpaint(int flag);

 private:
  void emit(int msgmask, const char* bytes, int length);
};

#endif
