// Start-up pieces: the argument list, path cleaning, the root directory and
// the stop.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "test_env.h"
#include "heap_fixture.h"
#include "unx_startup.h"

TEST(StartupCleanfile, Table) {
  struct Case {
    const char* in;
    const char* out;
    int result;
  } cases[] = {
      {"/a/./b", "/a/b", 0},         {"/a/b/../c", "/a/c", 0},   {"/a/b/../../c", "/c", 0},
      {"/a//b", "/b", 0},            {"/../a", "/../a", -1},     {"/a/b/.", "/a/b/.", 0},
      {"/a/b/..", "/a/b/..", 0},     {"abc", "abc", 0},          {"", "", 0},
      {"/a/./././b", "/a/b", 0},     {"/x/../../a", "/../a", -1}, {"a//b/../c", "/c", 0},
  };
  for (const Case& c : cases) {
    std::string p = c.in;
    EXPECT_EQ(c.result, cleanfile(p)) << c.in;
    EXPECT_EQ(c.out, p) << c.in;
  }
}

using StartupArgs = HeapTest;

static std::vector<std::string> listOfStrings(uint32_t w) {
  std::vector<std::string> out;
  for (; w != NIL; w = TABGET(VALTOPNT(w), 1)) out.push_back(STRSTART(VALTOPNT(TABGET(VALTOPNT(w), 0))));
  return out;
}

TEST_F(StartupArgs, FirstArgumentMadeAbsoluteOthersAsTheyStand) {
  struct Case {
    std::vector<const char*> argv;
    std::vector<std::string> list;
  } cases[] = {
      {{"nyd", "prog.nyd", "-v", "x"}, {"/home/u/prog.nyd", "-v", "x"}},
      {{"nyd", "-v", "../x"}, {"-v", "../x"}},
      {{"nyd", "/abs/./p", "../x"}, {"/abs/p", "../x"}},
      {{"nyd", "~/p"}, {"~/p"}},
      {{"nyd", "../p"}, {"/home/p"}},
      {{"nyd"}, {}},
  };
  for (const Case& c : cases) {
    int depth = m->getstackused();
    std::vector<char*> argv;
    for (const char* a : c.argv) argv.push_back(const_cast<char*>(a));
    ASSERT_EQ(0, cutandpushcmdline(m, static_cast<int>(argv.size()), argv.data(), "/home/u/"));
    ASSERT_EQ(depth + 1, m->getstackused());
    EXPECT_EQ(c.list, listOfStrings(m->get(0))) << c.argv[1];
    m->drop(1);
  }
}

// The root directory: NYD_HOME (with a slash added, empty counting as set),
// else the program's directory when that cannot be entered.
TEST(StartupRoot, RestoreDirChoices) {
  char* saved = getcwd(nullptr, 0);
  const char* oldhome = getenv("NYD_HOME");
  std::string keep = oldhome ? oldhome : "";
  char tmpl[] = "/tmp/nydrootXXXXXX";
  std::string dir = testenv_mkdtemp(tmpl);

  std::string start = dir + "/";
  testenv_set("NYD_HOME", dir.c_str(), 1);
  EXPECT_EQ(dir + "/", restoreDir("/usr/bin/nydx", start));
  testenv_set("NYD_HOME", "", 1);
  EXPECT_EQ("/", restoreDir("/usr/bin/nydx", start));
  testenv_set("NYD_HOME", "/nonexistent/nyd", 1);
  EXPECT_EQ(dir + "/", restoreDir((dir + "/nydx").c_str(), start));
  char* now = getcwd(nullptr, 0);
  EXPECT_EQ(dir, now);
  free(now);

  // A relative root, from NYD_HOME or from the program's path, is the
  // absolute folder the process entered, or one under the start directory;
  // a program path without a folder leaves the process, and the root, in
  // the start directory.
  ASSERT_EQ(0, mkdir((dir + "/app").c_str(), 0700));
  ASSERT_EQ(0, mkdir((dir + "/app/bin").c_str(), 0700));
  struct Relative {
    const char* home;  // null: unset
    const char* program;
    std::string root;
  } relative[] = {
      {"app", "/usr/bin/nydx", dir + "/app/"},
      {"app/", "/usr/bin/nydx", dir + "/app/"},
      {"./app/bin/..", "/usr/bin/nydx", dir + "/app/"},
      {"/nonexistent/nyd", "app/bin/nydx", dir + "/app/bin/"},
      {"/nonexistent/nyd", "./app/../app/nydx", dir + "/app/"},
      {"/nonexistent/nyd", "missing/nydx", dir + "/missing/"},
      // A bare name from the PATH: the process stays in the start directory,
      // which is the root.
      {"/nonexistent/nyd", "nydx", start},
      {"/nonexistent/nyd", "", start},
  };
  for (const Relative& c : relative) {
    ASSERT_EQ(0, chdir(dir.c_str()));
    testenv_set("NYD_HOME", c.home, 1);
    EXPECT_EQ(c.root, restoreDir(c.program, start)) << c.home << " " << c.program;
  }
  rmdir((dir + "/app/bin").c_str());
  rmdir((dir + "/app").c_str());

  if (oldhome) testenv_set("NYD_HOME", keep.c_str(), 1);
  else testenv_unset("NYD_HOME");
  EXPECT_EQ(0, chdir(saved));
  free(saved);
  rmdir(dir.c_str());
}

// NYD_TRACE keeps the traces on when it is set to anything but "" or "0".
TEST(StartupTraces, MaskFromTheSetting) {
  struct Case {
    const char* setting;
    int mask;
  } cases[] = {{nullptr, -5}, {"", -5}, {"0", -5}, {"1", -1}, {"yes", -1}, {"00", -1}, {" ", -1}};
  for (const Case& c : cases) EXPECT_EQ(c.mask, startmask(c.setting)) << (c.setting ? c.setting : "(unset)");
}

using StartupStop = HeapTest;

TEST_F(StartupStop, AbortPrintsTheEndLineOnce) {
  term->setmask(1);
  testing::internal::CaptureStderr();
  AbortNydel(m, 1);
  AbortNydel(m, 1);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ("\n---------- end of execution\n", err);
  EXPECT_EQ(1, m->stopped);
  EXPECT_EQ(0, m->getstackused());
}
