// The Windows start-up: the command line cut into words, each made a long
// full path when it names an existing file, in UTF-8 at any length; the
// start and root directories; a start-up that fails.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files_tempdir.h"
#include "heap_fixture.h"
#include "win_names.h"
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

// Removes a folder (in the extended form) and everything in it.
bool removetree(const std::wstring& folder) {
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((folder + L"\\*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      std::wstring name = fd.cFileName;
      if (name == L"." || name == L"..") continue;
      std::wstring path = folder + L"\\" + name;
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        removetree(path);
      else
        DeleteFileW(path.c_str());
    } while (FindNextFileW(h, &fd));
    FindClose(h);
  }
  return RemoveDirectoryW(folder.c_str()) != 0;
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

// Names in UTF-8 (a file another program made under its UTF-16 name), and
// paths of every length from 250 to 1000 bytes, the lengths around the
// old bound of 260 one by one, absolute and from the start directory.
TEST_F(WinCmdLine, Utf8NamesAndLongPaths) {
  std::wstring wdir;
  ASSERT_TRUE(win_widen(slashes(dir, '/', '\\'), wdir));
  std::string name = "\xe6\x97\xa5\xe6\x9c\xac \xc3\xa9 \xf0\x9f\x98\x80.txt";
  std::wstring wname;
  ASSERT_TRUE(win_widen(name, wname));
  HANDLE h = CreateFileW((wdir + wname).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  CloseHandle(h);
  EXPECT_EQ((std::vector<std::string>{dir + name, "\xc3\xa9-missing"}), cut(("\"" + name + "\" \xc3\xa9-missing").c_str()));
  std::vector<int> lengths;
  for (int n = 250; n <= 270; n++) lengths.push_back(n);
  for (int n = 300; n <= 1000; n += 100) lengths.push_back(n);
  for (int n : lengths) {
    // Folders of 99 bytes, then a file, n bytes in all with dir's.
    std::string rel = "w" + std::to_string(n) + "/";
    while (dir.size() + rel.size() + 120 <= static_cast<size_t>(n)) rel += std::string(99, 'a') + "/";
    std::wstring wrel;
    ASSERT_TRUE(win_widen(slashes(rel, '/', '\\'), wrel));
    std::wstring ext;
    ASSERT_TRUE(win_syspath((dir + rel).c_str(), ext));
    ASSERT_TRUE(std::filesystem::create_directories(ext)) << n;
    std::string file = rel + std::string(n - dir.size() - rel.size(), 'f');
    ASSERT_TRUE(win_syspath((dir + file).c_str(), ext));
    h = CreateFileW(ext.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h) << n;
    CloseHandle(h);
    std::vector<std::string> want{dir + file, dir + file};
    EXPECT_EQ(want, cut((file + " " + slashes(dir + file, '/', '\\')).c_str())) << n;
    // Removed in the extended form: the plain paths are too long for it.
    ASSERT_TRUE(win_syspath((dir + "w" + std::to_string(n)).c_str(), ext));
    EXPECT_TRUE(removetree(ext)) << n;
  }
}

// The command line after the program's name, in UTF-8, cut as the C
// runtime cuts it for WinMain.
TEST(WinStartup, CommandTail) {
  struct Case {
    std::wstring line;
    std::string tail;
  } cases[] = {
      {L"nydwin.exe a.nyd  b", "a.nyd  b"},
      {L"\"C:\\Program Files\\nyd\\nydwin.exe\"   \"my file.txt\" -x", "\"my file.txt\" -x"},
      {L"C:\\\"Program Files\"\\nydwin.exe x", "x"},
      {L"nydwin.exe\t x", "x"},
      {L"nydwin.exe", ""},
      {L"nydwin.exe   ", ""},
      {L"", ""},
      {L"nydwin.exe \x65E5\x672C \xE9.txt \xD83D\xDE00", "\xe6\x97\xa5\xe6\x9c\xac \xc3\xa9.txt \xf0\x9f\x98\x80"},
      {L"nydwin.exe \xD800x", "\xef\xbf\xbdx"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.tail, commandTail(c.line.c_str()));
  EXPECT_EQ("", commandTail(nullptr));
}

// A start directory named in UTF-8 (from UTF-16).
TEST(WinStartDirs, CurrentInUtf8) {
  FilesTempDir tmp;
  ASSERT_TRUE(tmp.ok());
  std::wstring wtmp, wsub;
  ASSERT_TRUE(win_widen(slashes(tmp.path, '/', '\\'), wtmp));
  std::string sub = "\xe6\x97\xa5\xe6\x9c\xac \xc3\xa9 \xf0\x9f\x98\x80";
  ASSERT_TRUE(win_widen(sub, wsub));
  ASSERT_TRUE(CreateDirectoryW((wtmp + wsub).c_str(), nullptr));
  wchar_t saved[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, saved);
  ASSERT_TRUE(SetCurrentDirectoryW((wtmp + wsub).c_str()));
  std::string cur = currentDir();
  SetCurrentDirectoryW(saved);
  EXPECT_EQ(sub + "/", cur.substr(cur.size() - sub.size() - 1));
  EXPECT_EQ(std::string::npos, cur.find('\\'));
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
