/*
 * Terminal methods send each message out once. Bit 16 picks the user log or the system log, and
 * then the same bytes go to the host's screen through termhost_write. printf drops masked text,
 * formats into fmtbuf and echoes it. The echo with a length leaves masked text to
 * termhost_maskedwrite only where the host asks for that. The two logs may be one File, so the
 * destructor and the setters delete a File only when the other log no longer holds it.
 */
#include "terminal.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "file.h"
#include "growformat.h"
#include "term_host.h"

// fmtbuf starts with the 64 bytes that fmtsize already states.
Terminal::Terminal(uintptr_t instance) : fmtbuf(new char[64]) { window = termhost_open(this, instance); }

Terminal::~Terminal() {
  // When both logs share one File, only the syslog delete frees it, so it is not freed twice.
  if (userlog != syslog) delete userlog;
  delete syslog;
  delete[] fmtbuf;
  termhost_close(window);
}

int Terminal::createlogfile(FileSystem* fs) {
  // Clearing both logs deletes the old Files first, a shared one only once, before one new File
  // takes both places.
  setlogsysfile(nullptr);
  setloguserfile(nullptr);
  File* log = new File(fs);
  syslog = log;
  userlog = log;
  return log->openwrite_ansi("log.txt");
}

int Terminal::printf(int msgmask, const char* format, ...) {
  if (!echoon || !(msgmask & mask)) return 0;
  va_list args;
  va_start(args, format);
  int n = growformat(fmtbuf, fmtsize, format, args);
  va_end(args);
  if (n > 0) echo(msgmask, fmtbuf);
  growformat_trim(fmtbuf, fmtsize);
  return 0;
}

void Terminal::echo(int msgmask, const char* text) { emit(msgmask, text, static_cast<int>(strlen(text))); }

void Terminal::echo(int msgmask, const char* bytes, int length) {
  if (termhost_maskedecho && !(msgmask & mask)) {
    if (echoon && length > 0) termhost_maskedwrite(this, msgmask, bytes, static_cast<size_t>(length));
    return;
  }
  emit(msgmask, bytes, length);
}

void Terminal::emit(int msgmask, const char* bytes, int length) {
  if (!echoon) return;
  if (length > 0) {
    if (msgmask & 16) {
      if (userlog) userlog->write(bytes, length);
    } else {
      if (syslog) syslog->write(bytes, length);
    }
  }
  // The host is called even with no bytes, so a window can redraw its line. A negative length
  // reaches it as 0.
  termhost_write(this, msgmask, bytes, length > 0 ? static_cast<size_t>(length) : 0);
}

void Terminal::colorchg() { termhost_colorchg(this); }
void Terminal::winrepaint() { termhost_repaint(this); }
void Terminal::suspendpaint(int flag) { termhost_suspendpaint(this, flag); }

void Terminal::flush() {
  fflush(stdout);
  fflush(stderr);
}

void Terminal::setlogsysfile(File* f) {
  if (f == syslog) return;
  if (syslog != userlog) delete syslog;
  syslog = f;
}

void Terminal::setloguserfile(File* f) {
  if (f == userlog) return;
  if (userlog != syslog) delete userlog;
  userlog = f;
}
