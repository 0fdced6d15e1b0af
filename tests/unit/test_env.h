// The few process calls that tests need and platforms spell differently:
// environment variables and fresh temporary directories.
// tests/unit/test_env_unx.cpp and tests/win/test_env_win.cpp define them.
#ifndef NYD_TEST_ENV_H
#define NYD_TEST_ENV_H

// Whether the tests run on a Unix build. A test of behaviour that only the
// Unix builds have begins with NYD_UNIX_ONLY(), which skips it elsewhere
// (the Windows build's own behaviour is tested in tests/win).
extern const bool testenv_unix;
#define NYD_UNIX_ONLY() \
  if (!testenv_unix) GTEST_SKIP() << "Unix builds only"

// As POSIX setenv and unsetenv.
int testenv_set(const char* name, const char* value, int overwrite);
int testenv_unset(const char* name);
// As POSIX mkdtemp: the template ends with "XXXXXX", replaced in place by
// the name of a new directory; null on failure.
char* testenv_mkdtemp(char* pattern);

#endif
