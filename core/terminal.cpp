#include "terminal.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "file.h"
#include "growformat.h"

Terminal::Terminal(int) : fmtbuf(new char[64]) {}

Terminal::~Terminal() {
  if (userlog != syslog) delete userlog;
  delete syslog;
  delete[] fmtbuf;
}

int Terminal::createlogfile(FileSystem* fs) {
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
  return 0;
}

void Terminal::echo(int msgmask, const char* text) { echo(msgmask, text, static_cast<int>(strlen(text))); }

void Terminal::echo(int msgmask, const char* bytes, int length) {
  if (!echoon || length <= 0) return;
  size_t n = static_cast<size_t>(length);
  if (msgmask & 16) {
    if (userlog) userlog->write(bytes, length);
    fwrite(bytes, 1, n, stdout);
  } else {
    if (syslog) syslog->write(bytes, length);
    // Keep the console in message order when both streams share a screen.
    fflush(stdout);
    fwrite(bytes, 1, n, stderr);
  }
}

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
