// The console terminal of the Unix builds.
#include <cstdio>

#include "term_host.h"

TermWindow* termhost_open(Terminal*, uintptr_t) { return nullptr; }
void termhost_close(TermWindow*) {}

void termhost_write(Terminal*, int msgmask, const char* bytes, size_t n) {
  if (!n) return;
  if (msgmask & 16) {
    fwrite(bytes, 1, n, stdout);
  } else {
    // Keep the console in message order when both streams share a screen.
    fflush(stdout);
    fwrite(bytes, 1, n, stderr);
  }
}

void termhost_colorchg(Terminal*) {}
void termhost_repaint(Terminal*) {}
void termhost_suspendpaint(Terminal*, int) {}

const bool termhost_maskedecho = false;
void termhost_maskedwrite(Terminal*, int, const char*, size_t) {}
