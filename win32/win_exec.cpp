// Child processes over two pipes (the child's output and error share one)
// and serial ports. Every call is synchronous on the main thread: a read
// from a silent child, or a write to a child that does not read, blocks the
// machine until the child acts; a port write is bounded by its time-outs.
#include "win_exec.h"

#include <windows.h>

#include <cstring>
#include <string>

#include "compiler.h"
#include "stdlib_native.h"
#include "terminal.h"
#include "util.h"
#include "win_names.h"

namespace {

constexpr DWORD CHUNK = 1024;  // bytes taken by one read

// A child process: the parent's ends of its pipes, null once closed.
struct Exec {
  HANDLE in = nullptr;   // writes to the child's standard input
  HANDLE out = nullptr;  // reads its standard output and error
};

// Traces show the low 32 bits of an address or handle.
int low32(const void* p) { return static_cast<int>(reinterpret_cast<uintptr_t>(p)); }

void closehandle(HANDLE* h) {
  if (*h) CloseHandle(*h);
  *h = nullptr;
}

// The native object of an external block value; null for nil or a block
// already cleared.
void* objof(uint32_t w) {
  if (!ISVALPNT(w) || HEADERTYPE(VALTOPNT(w)) != TYPE_EXT) return nullptr;
  return EXTOBJ(VALTOPNT(w));
}

// An integer argument; nil counts as 0.
int intarg(uint32_t w) { return w == NIL ? 0 : VALTOINT(w); }

// Pushes a new external block owning obj; when the block cannot be made,
// obj is still the caller's and the out-of-memory code is returned.
int pushobject(Memory* m, void* obj, FORGET forget, bool* owned) {
  *owned = false;
  // Room on the stack first: once the block owns obj nothing may fail.
  int k = m->push(NIL);
  if (k) return k;
  m->drop(1);
  uint32_t a = m->mallocExternal(obj, forget);
  if (!a) return MTLERR_OM;
  *owned = true;
  return m->push(PNTTOVAL(a));
}

// ---- child processes ----

void execForget(Memory* m, void* obj) {
  Exec* e = static_cast<Exec*>(obj);
  m->term->printf(4, "Forget exec %d\n", low32(e));
  closehandle(&e->in);
  closehandle(&e->out);
  delete e;
}

// Starts the command line with its standard input on one pipe and its
// standard output and error on another; null when a pipe or the process
// cannot be made. The parent's ends are not inheritable, so that a later
// child does not hold this one's pipes open.
Exec* startchild(const char* command) {
  SECURITY_ATTRIBUTES sa;
  sa.nLength = sizeof sa;
  sa.lpSecurityDescriptor = nullptr;
  sa.bInheritHandle = TRUE;
  HANDLE outread, outwrite, inread, inwrite;
  if (!CreatePipe(&outread, &outwrite, &sa, 0)) return nullptr;
  SetHandleInformation(outread, HANDLE_FLAG_INHERIT, 0);
  if (!CreatePipe(&inread, &inwrite, &sa, 0)) {
    CloseHandle(outread);
    CloseHandle(outwrite);
    return nullptr;
  }
  SetHandleInformation(inwrite, HANDLE_FLAG_INHERIT, 0);

  STARTUPINFOW si;
  memset(&si, 0, sizeof si);
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = inread;
  si.hStdOutput = outwrite;
  si.hStdError = outwrite;
  PROCESS_INFORMATION pi;
  memset(&pi, 0, sizeof pi);
  // The command line in UTF-16 (names of programs and files included),
  // in a buffer of our own: CreateProcessW may write into it. Bytes that
  // are not UTF-8 start nothing.
  std::wstring line;
  BOOL started = win_widen(command, strlen(command), line) &&
                 CreateProcessW(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
  // The child holds its own ends now: ours would keep the pipes open after it.
  CloseHandle(outwrite);
  CloseHandle(inread);
  if (!started) {
    CloseHandle(outread);
    CloseHandle(inwrite);
    return nullptr;
  }
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  Exec* e = new Exec;
  e->in = inwrite;
  e->out = outread;
  return e;
}

int execStart(void* context) {
  Memory* m = NATMEM(context);
  uint32_t command = m->get(0);
  if (command == NIL || natzerobyte(m, "execStart", command)) return natresult(m, 1, NIL);
  Exec* e = startchild(STRSTART(VALTOPNT(command)));
  if (!e) return natresult(m, 1, NIL);
  bool owned;
  int k = pushobject(m, e, execForget, &owned);
  if (k) {
    if (!owned) execForget(m, e);
    return k;
  }
  return natresult(m, 2, m->get(0));
}

int execSend(void* context) {
  Memory* m = NATMEM(context);
  uint32_t start = m->get(0);
  uint32_t data = m->get(1);
  Exec* e = static_cast<Exec*>(objof(m->get(2)));
  if (!e) return natresult(m, 3, NIL);
  // Nil data is the end of the child's input.
  if (data == NIL) {
    closehandle(&e->in);
    return natresult(m, 3, NIL);
  }
  int from = intarg(start);
  int length = static_cast<int>(STRLEN(VALTOPNT(data)));
  if (from < 0 || from >= length || !e->in) return natresult(m, 3, NIL);
  DWORD put = 0;
  BOOL ok = WriteFile(e->in, STRSTART(VALTOPNT(data)) + from, static_cast<DWORD>(length - from), &put, nullptr);
  if (!ok || put == 0) return natresult(m, 3, NIL);
  return natresult(m, 3, INTTOVAL(from + static_cast<int>(put)));
}

// One read of at most CHUNK bytes from h; nil when nothing was read.
int readchunk(Memory* m, HANDLE h) {
  char buffer[CHUNK];
  DWORD got = 0;
  if (!h || !ReadFile(h, buffer, CHUNK, &got, nullptr) || got == 0) return natresult(m, 1, NIL);
  int k = m->pushbinary(buffer, static_cast<int>(got));
  if (k) return k;
  return natresult(m, 2, m->get(0));
}

int execRead(void* context) {
  Memory* m = NATMEM(context);
  Exec* e = static_cast<Exec*>(objof(m->get(0)));
  return readchunk(m, e ? e->out : nullptr);
}

// ---- serial ports ----

void rsForget(Memory* m, void* obj) {
  m->term->printf(4, "Forget rs %d\n", low32(obj));
  CloseHandle(static_cast<HANDLE>(obj));
}

// Sets the line and the time-outs of an open port; null, or the message of
// the step that failed.
const char* setupport(HANDLE h, int baud, int bytesize, int parity, int stopbits) {
  DCB dcb;
  memset(&dcb, 0, sizeof dcb);
  dcb.DCBlength = sizeof dcb;
  if (!GetCommState(h, &dcb)) return "Cannot read rs state\n";
  dcb.BaudRate = static_cast<DWORD>(baud);
  dcb.ByteSize = static_cast<BYTE>(bytesize);
  dcb.Parity = static_cast<BYTE>(parity);
  dcb.StopBits = static_cast<BYTE>(stopbits);
  // No flow control of any kind; every other setting stays the port's.
  dcb.fOutxCtsFlow = 0;
  dcb.fOutxDsrFlow = 0;
  dcb.fTXContinueOnXoff = 0;
  dcb.fOutX = 0;
  dcb.fInX = 0;
  if (!SetCommState(h, &dcb)) return "Cannot write rs state\n";
  COMMTIMEOUTS t;
  if (!GetCommTimeouts(h, &t)) return "Cannot read rs timeouts\n";
  // A write gives up after 100 ms plus 100 ms a byte; a read takes what has
  // arrived (at once, when the port's total read time-outs are 0).
  t.WriteTotalTimeoutConstant = 100;
  t.WriteTotalTimeoutMultiplier = 100;
  t.ReadIntervalTimeout = MAXDWORD;
  if (!SetCommTimeouts(h, &t)) return "Cannot write rs timeouts\n";
  return nullptr;
}

int rsOpen(void* context) {
  Memory* m = NATMEM(context);
  uint32_t name = m->get(6);
  if (name == NIL || natzerobyte(m, "rsOpen", name)) return natresult(m, 7, NIL);
  const char* path = STRSTART(VALTOPNT(name));
  std::wstring wpath;
  HANDLE h = win_widen(path, strlen(path), wpath) ? CreateFileW(wpath.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                                                OPEN_EXISTING, 0, nullptr)
                                                  : INVALID_HANDLE_VALUE;
  if (h == INVALID_HANDLE_VALUE) {
    m->term->printf(4, "Cannot open rs %s\n", path);
    return natresult(m, 7, NIL);
  }
  const char* failed = setupport(h, intarg(m->get(5)), intarg(m->get(4)), intarg(m->get(3)), intarg(m->get(2)));
  if (failed) {
    m->term->printf(4, "%s", failed);
    CloseHandle(h);
    return natresult(m, 7, NIL);
  }
  m->term->printf(4, "Rs : open '%s' on %d\n", path, low32(h));
  bool owned;
  int k = pushobject(m, h, rsForget, &owned);
  if (k) {
    if (!owned) CloseHandle(h);
    return k;
  }
  return natresult(m, 8, m->get(0));
}

int rsClose(void* context) {
  Memory* m = NATMEM(context);
  uint32_t w = m->get(0);
  HANDLE h = static_cast<HANDLE>(objof(w));
  if (h) {
    // Cleared first: neither a later native nor the collector reaches the
    // handle again.
    EXTSETOBJ(VALTOPNT(w), nullptr);
    EXTSETFORGETPNT(VALTOPNT(w), nullptr);
    CloseHandle(h);
  }
  return 0;
}

int rsSend(void* context) {
  Memory* m = NATMEM(context);
  uint32_t start = m->get(0);
  uint32_t data = m->get(1);
  HANDLE h = static_cast<HANDLE>(objof(m->get(2)));
  if (!h || data == NIL) return natresult(m, 3, NIL);
  int from = intarg(start);
  int length = static_cast<int>(STRLEN(VALTOPNT(data)));
  if (from < 0 || from >= length) return natresult(m, 3, NIL);
  DWORD put = 0;
  BOOL ok = WriteFile(h, STRSTART(VALTOPNT(data)) + from, static_cast<DWORD>(length - from), &put, nullptr);
  int64_t next = rsWritten(ok != 0, ok ? 0 : GetLastError(), from, put);
  return natresult(m, 3, next < 0 ? NIL : INTTOVAL(static_cast<int>(next)));
}

int rsRead(void* context) {
  Memory* m = NATMEM(context);
  return readchunk(m, static_cast<HANDLE>(objof(m->get(0))));
}

const char* const execname[] = {
    nullptr, "execStart", "execSend", "execRead", nullptr, "rsOpen", "rsClose", "rsSend", "rsRead",
};
const NATIVEVAL execval[] = {
    0,
    NATIVEFUN(execStart),
    NATIVEFUN(execSend),
    NATIVEFUN(execRead),
    0,
    NATIVEFUN(rsOpen),
    NATIVEFUN(rsClose),
    NATIVEFUN(rsSend),
    NATIVEFUN(rsRead),
};
const int execcode[] = {CODE_TYPE, 1, 3, 1, CODE_TYPE, 7, 1, 3, 1};
const char* const exectype[] = {
    "Exec", "fun[S]Exec", "fun[Exec S I]I", "fun[Exec]S", "Rs", "fun[S I I I I I I]Rs", "fun[Rs]Rs", "fun[Rs S I]I",
    "fun[Rs]S",
};

static_assert(sizeof execname / sizeof execname[0] == 9, "9 entries");
static_assert(sizeof execval / sizeof execval[0] == 9, "one value per name");
static_assert(sizeof execcode / sizeof execcode[0] == 9, "one code per name");
static_assert(sizeof exectype / sizeof exectype[0] == 9, "one type per name");

}  // namespace

int64_t rsWritten(bool ok, uint32_t error, int start, uint32_t count) {
  if (!ok && error != ERROR_COUNTER_TIMEOUT) return -1;
  if (count == 0) return -1;
  return int64_t(start) + count;
}

int execInit(void*, Memory* m, void**) {
  return m->util->compiler->addnative(9, execname, execval, execcode, exectype, m);
}

void execRelease(void*) {}
