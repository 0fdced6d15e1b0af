// The Windows start-up: the command line cut into words, each made a long
// full path when it names an existing file; the start and root
// directories; a start-up that fails.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <string>
#include <vector>

#include "files_tempdir.h"
#include "heap_fixture.h"
#include "win_startup.h"
#include "winutil.h"

namespace {
std::vector<std::string> listOfStrings(uint32_t w) {
  std::vector<std::string> out;
  for (; w != NIL; w = TABGET(VALTOPNT(w), 1)) {
    uint32_t s = VALTOPNT(TABGET(VALTOPNT(w), 0));
    out.push_back(std::string(STRSTART(s), STRLEN(s)));
  }
  return out;
}

std::string slashes(std::string s, char from, char to) {
  for (char& c : s)
    if (c == from) c = to;
  return s;
}

std::string longform(const std::string& path) {
  char buf[1024];
  DWORD n = GetLongPathNameA(slashes(path, '/', '\\').c_str(), buf, sizeof buf);
  return n ? slashes(std::string(buf, n), '\\', '/') : std::string();
}
}  // namespace

class WinCmdLine : public HeapTest {
 protected:
  FilesTempDir tmp;
  std::string dir;  // long form, '/' separators, final '/'

  void SetUp() override {
    HeapTest::SetUp();
    ASSERT_TRUE(tmp.ok());
    for (const char* name : {"a.nyd", "my file.txt", "-x", "long name of a file.text"})
      std::ofstream(tmp.path + name) << "x";
    dir = longform(tmp.path);
    ASSERT_FALSE(dir.empty());
    if (dir.back() != '/') dir += '/';
  }

  std::vector<std::string> cut(const char* cmdline) {
    int depth = m->getstackused();
    EXPECT_EQ(0, cutandpushcmdline(m, cmdline, dir));
    EXPECT_EQ(depth + 1, m->getstackused());
    std::vector<std::string> out = listOfStrings(m->get(0));
    m->drop(1);
    return out;
  }
};

TEST_F(WinCmdLine, Table) {
  std::string absolute = slashes(dir, '/', '\\') + "a.nyd";
  struct Case {
    std::string cmdline;
    std::vector<std::string> list;
  } cases[] = {
      {"a.nyd \"my file.txt\" -y", {dir + "a.nyd", dir + "my file.txt", "-y"}},
      {"-x", {dir + "-x"}},  // a '-' word is a file like any other
      {"missing.nyd", {"missing.nyd"}},
      {"D:\\data /nowhere \\nowhere", {"D:\\data", "/nowhere", "\\nowhere"}},
      {absolute, {dir + "a.nyd"}},
      {"x\"y z\"w", {"y z", "w"}},
      {"a\tb", {"a\tb"}},
      {"  two   words  ", {"two", "words"}},
      {"", {}},
      {"one \"unclosed", {"one"}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.list, cut(c.cmdline.c_str())) << c.cmdline;
  EXPECT_EQ(std::vector<std::string>{}, cut(nullptr));
}

// A short 8.3 name comes back in its long form.
TEST_F(WinCmdLine, ShortNameGivesTheLongForm) {
  char shortname[1024];
  std::string longpath = slashes(dir, '/', '\\') + "long name of a file.text";
  DWORD n = GetShortPathNameA(longpath.c_str(), shortname, sizeof shortname);
  ASSERT_GT(n, 0u);
  std::string s(shortname, n);
  ASSERT_EQ(std::string::npos, s.find(' ')) << s;
  EXPECT_EQ(std::vector<std::string>{dir + "long name of a file.text"}, cut(s.c_str()));
}

TEST(WinStartDirs, CurrentAndRoot) {
  char buf[MAX_PATH];
  GetCurrentDirectoryA(sizeof buf, buf);
  std::string start = slashes(buf, '\\', '/');
  if (start.back() != '/') start += '/';
  EXPECT_EQ(start, currentDir());
  GetModuleFileNameA(nullptr, buf, sizeof buf);
  std::string exe = slashes(buf, '\\', '/');
  std::string root = exe.substr(0, exe.rfind('/') + 1);
  EXPECT_EQ(root, restoreDir());
  EXPECT_EQ(root, currentDir());  // made the current directory
  SetCurrentDirectoryA(start.c_str());
}

namespace {
int failinit(void*, Memory*, void**) { return -1; }
void norelease(void*) {}
}  // namespace

// A library that fails to start: no Memory, and WinMain would answer 0.
TEST(WinStartup, FailingStartReturnsZero) {
  char cwd[MAX_PATH];
  GetCurrentDirectoryA(sizeof cwd, cwd);
  const ExtLib libs[] = {{failinit, norelease, false}, {nullptr, nullptr, false}};
  const ExtLib* saved = Winutil::libraries;
  Winutil::libraries = libs;
  ABORTHOOK savedhook = nyd_aborthook;
  Memory* m = reinterpret_cast<Memory*>(1);
  EXPECT_EQ(0, InitInstance("", reinterpret_cast<uintptr_t>(GetModuleHandleA(nullptr)), &m));
  EXPECT_EQ(nullptr, m);
  Winutil::libraries = saved;
  nyd_aborthook = savedhook;
  SetCurrentDirectoryA(cwd);
}
