#include <cstdlib>

#include "test_env.h"
#include "unx_timer.h"
#include "win_sock.h"
#include "winutil.h"

const bool testenv_unix = true;

const ExtLib* testenv_hostiolibraries() {
  static const ExtLib libs[] = {
      {timerInit, timerRelease, false}, {socketsInit, socketsRelease, false}, {nullptr, nullptr, false}};
  return libs;
}

int testenv_set(const char* name, const char* value, int overwrite) { return setenv(name, value, overwrite); }
int testenv_unset(const char* name) { return unsetenv(name); }
char* testenv_mkdtemp(char* pattern) { return mkdtemp(pattern); }
