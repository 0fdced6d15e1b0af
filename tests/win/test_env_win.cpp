/*
 * These are the Windows forms of the test environment helpers. Variables go through _putenv_s, and
 * a temporary directory is made by writing six decimal digits over the end of the pattern until
 * CreateDirectoryA succeeds.
 */
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "test_env.h"

const bool testenv_unix = false;

int testenv_set(const char* name, const char* value, int overwrite) {
  // With overwrite zero, an existing variable is kept and the result is still 0.
  if (!overwrite && getenv(name)) return 0;
  return _putenv_s(name, value) == 0 ? 0 : -1;
}

// An empty value removes the variable.
int testenv_unset(const char* name) { return _putenv_s(name, "") == 0 ? 0 : -1; }

char* testenv_mkdtemp(char* pattern) {
  size_t n = strlen(pattern);
  // A pattern shorter than six characters gives null and is left unchanged.
  if (n < 6) return nullptr;
  for (unsigned tries = 0; tries < 1000; tries++) {
    char digits[7];
    snprintf(digits, sizeof digits, "%06u",
             static_cast<unsigned>((GetTickCount() * 7919u + tries * 104729u + GetCurrentProcessId()) % 1000000u));
    memcpy(pattern + n - 6, digits, 6);
    if (CreateDirectoryA(pattern, nullptr)) return pattern;
    // Any failure other than an existing name ends the attempts, and 1000 collisions in a row also
    // give null.
    if (GetLastError() != ERROR_ALREADY_EXISTS) return nullptr;
  }
  return nullptr;
}
