// The codecs' warnings: lines of the VM, never of the program, so they go to
// the machine's terminal as warnings (mask 2), or to standard error when a
// codec runs without a machine.
#include <cstdio>

#include "imgcodecs.h"
#include "memory.h"
#include "terminal.h"

void imgwarning(Memory* m, const char* line) {
  if (m && m->term)
    m->term->printf(2, "%s", line);
  else
    fputs(line, stderr);
}
