/*
 * Gives the Unix builds the test environment calls, each passing straight to the POSIX call of the
 * same name.
 */
#include <cstdlib>

#include "test_env.h"

const bool testenv_unix = true;

int testenv_set(const char* name, const char* value, int overwrite) { return setenv(name, value, overwrite); }
int testenv_unset(const char* name) { return unsetenv(name); }
char* testenv_mkdtemp(char* pattern) { return mkdtemp(pattern); }
