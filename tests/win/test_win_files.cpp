// The copy native on Windows, answered as a deletion is; names between
// UTF-8 and the system's UTF-16, and paths in the extended-length form.
// (Listings and time stamps are tested with the other file natives in
// tests/unit; the names and lengths of every Files native in
// tests/lang/file_names.nyd.)
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "files_host.h"
#include "hostio_fixture.h"
#include "win_names.h"

class WinFiles : public HostIoTest {
 protected:
  std::string root;
  void SetUp() override {
    HostIoTest::SetUp();
    root = dir.path;
    fs->mount("/d/", root.c_str());
  }
};

TEST_F(WinFiles, CopyAnswersAsDeletion) {
  std::ofstream(root + "a") << "abc";
  EXPECT_EQ(I(0), call("copyfile", {S("/d/a"), S("/d/b")}));
  EXPECT_EQ("abc", dir.read("b"));
  // Missing directories of the destination are made.
  EXPECT_EQ(I(0), call("copyfile", {S("/d/a"), S("/d/new/sub/c")}));
  EXPECT_EQ("abc", dir.read("new/sub/c"));
  EXPECT_EQ(I(-1), call("copyfile", {S("/d/missing"), S("/d/e")}));
  EXPECT_EQ(NIL, call("copyfile", {S("/elsewhere/a"), S("/d/e")}));
  EXPECT_EQ(NIL, call("copyfile", {NIL, S("/d/e")}));
}

// Windows separates names with '\\' too and trims the dots and spaces that
// end a name: no spelling of the parent leads out of a mounted folder.
TEST_F(WinFiles, NoSpellingOfTheParentLeavesAMount) {
  std::string box = root + "box";
  std::filesystem::create_directories(box + "/a");
  std::ofstream(root + "secret.txt") << "secret";
  std::ofstream(box + "/in.txt") << "in";
  fs->mount("/g", box.c_str());
  for (const char* p : {"/g/..\\secret.txt", "/g\\..\\secret.txt", "/g/a\\..\\..\\secret.txt", "/g/...\\secret.txt",
                        "/g/.. \\secret.txt", "/g/. .\\secret.txt"}) {
    EXPECT_EQ(NIL, call("load", {S(p)})) << p;
    EXPECT_EQ(NIL, call("realpath", {S(p)})) << p;
    EXPECT_EQ(I(-1), call("save", {S("x"), S(p)})) << p;
  }
  for (const char* p : {"/g/...", "/g/..", "/g/.. ", "/g\\.."}) EXPECT_EQ(NIL, call("realpath", {S(p)})) << p;
  EXPECT_EQ("secret", dir.read("secret.txt"));
  EXPECT_EQ("in", text(call("load", {S("/g/a\\..\\in.txt")})));
  EXPECT_EQ("in", text(call("load", {S("/g\\in.txt")})));
}

namespace {
std::wstring W(std::initializer_list<unsigned> units) {
  std::wstring w;
  for (unsigned u : units) w += static_cast<wchar_t>(u);
  return w;
}

// Every code point but the surrogates, in order, in UTF-16.
std::wstring everycodepoint() {
  std::wstring w;
  for (unsigned c = 0; c <= 0x10FFFF; c++) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    if (c < 0x10000) {
      w += static_cast<wchar_t>(c);
    } else {
      w += static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
      w += static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
  }
  return w;
}

// The system's own UTF-8 of a UTF-16 text, strict as win_narrow is.
std::string systemutf8(const std::wstring& w) {
  int n = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, w.data(), static_cast<int>(w.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string s(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0)
    WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, w.data(), static_cast<int>(w.size()), &s[0], n, nullptr,
                        nullptr);
  return s;
}

// Where two long texts first differ, for a message that shows the place
// and not megabytes.
template <typename S>
size_t firstdiff(const S& a, const S& b) {
  size_t n = std::min(a.size(), b.size());
  return static_cast<size_t>(std::mismatch(a.begin(), a.begin() + n, b.begin()).first - a.begin());
}
}  // namespace

// Every code point but the surrogates goes to UTF-8 as the system writes
// it, and back unchanged; the edges of each length and of the surrogates,
// one by one, against fixed bytes.
TEST(WinNames, EveryCodePointGoesThereAndBack) {
  std::wstring all = everycodepoint();
  std::string want = systemutf8(all);
  ASSERT_FALSE(want.empty());
  std::string s;
  ASSERT_TRUE(win_narrow(all, s));
  EXPECT_EQ(want.size(), s.size());
  EXPECT_TRUE(s == want) << "from byte " << firstdiff(s, want);
  std::wstring w;
  ASSERT_TRUE(win_widen(want, w));
  EXPECT_EQ(all.size(), w.size());
  EXPECT_TRUE(w == all) << "from unit " << firstdiff(w, all);
  struct Case {
    const char* utf8;
    std::wstring utf16;
  } cases[] = {
      {"", L""},
      {"plain.txt", L"plain.txt"},
      {"caf\xc3\xa9", W({'c', 'a', 'f', 0xE9})},
      {"\xe6\x97\xa5\xe6\x9c\xac", W({0x65E5, 0x672C})},
      {"\xf0\x9f\x98\x80", W({0xD83D, 0xDE00})},
      {"\xed\x9f\xbf\xee\x80\x80", W({0xD7FF, 0xE000})},
      {"\xf4\x8f\xbf\xbf", W({0xDBFF, 0xDFFF})},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(win_widen(c.utf8, w)) << c.utf8;
    EXPECT_EQ(c.utf16, w) << c.utf8;
    EXPECT_TRUE(win_narrow(c.utf16, s)) << c.utf8;
    EXPECT_EQ(c.utf8, s);
  }
}

TEST(WinNames, BytesThatAreNotUtf8AreRefused) {
  std::wstring w;
  for (const char* bad : {"\xff", "\x80", "a\xbf", "a\xc3", "\xe6\x97", "\xe6\x97x", "\xc3(", "\xc0\xaf", "\xc1\xbf",
                          "\xe0\x9f\xbf", "\xf0\x8f\xbf\xbf", "\xed\xa0\x80", "\xed\xbf\xbf", "\xf4\x90\x80\x80",
                          "\xf5\x80\x80\x80", "\xf8\x88\x80\x80\x80", "\xfe", "caf\xe9"})
    EXPECT_FALSE(win_widen(bad, w)) << bad;
  // An unpaired surrogate has no UTF-8: refused, or U+FFFD where text is
  // wanted whatever it holds.
  std::string s;
  for (const std::wstring& lone : {W({'a', 0xD800, 'b'}), W({0xDC00}), W({0xDC00, 0xD800}), W({'x', 0xDBFF})}) {
    EXPECT_FALSE(win_narrow(lone, s));
    std::string lossy = win_narrow_lossy(lone.data(), lone.size());
    EXPECT_NE(std::string::npos, lossy.find("\xef\xbf\xbd")) << lossy;
  }
  EXPECT_EQ("a\xef\xbf\xbd" "b", win_narrow_lossy(W({'a', 0xD800, 'b'}).data(), 3));
}

// The system's full reading of a path, in the extended-length form.
TEST(WinNames, SystemPathsAreFullAndExtended) {
  std::vector<wchar_t> cwd(32768);
  DWORD n = GetCurrentDirectoryW(32768, cwd.data());
  ASSERT_GT(n, 2u);
  std::wstring here(cwd.data(), n);
  if (here.back() != L'\\') here += L'\\';
  std::string a99(99, 'a');
  std::wstring wa99(99, L'a');
  std::string longpath = "C:";
  std::wstring longwant = L"\\\\?\\C:";
  for (int i = 0; i < 100; i++) longpath += "/" + a99, longwant += L"\\" + wa99;  // 10002 characters
  struct Case {
    std::string path;
    std::wstring want;
  } cases[] = {
      {"a/b.txt", L"\\\\?\\" + here + L"a\\b.txt"},
      {"C:/x/./y/../z", L"\\\\?\\C:\\x\\z"},
      {"C:\\x\\y\\", L"\\\\?\\C:\\x\\y\\"},
      {"C:/x/name. .", L"\\\\?\\C:\\x\\name"},
      {"C:/\xe6\x97\xa5\xe6\x9c\xac/\xf0\x9f\x98\x80 \xc3\xa9.txt", L"\\\\?\\C:\\" + W({0x65E5, 0x672C, '\\', 0xD83D, 0xDE00, ' ', 0xE9}) + L".txt"},
      {"\\\\server\\share\\f", L"\\\\?\\UNC\\server\\share\\f"},
      {"\\\\?\\C:\\raw/./x", L"\\\\?\\C:\\raw/./x"},
      {"\\\\.\\COM1", L"\\\\.\\COM1"},
      {longpath, longwant},
  };
  std::wstring w;
  for (const Case& c : cases) {
    EXPECT_TRUE(win_syspath(c.path.c_str(), w)) << c.path;
    EXPECT_EQ(c.want, w) << c.path;
  }
  for (const char* bad : {"", "C:/x/\xff", "C:/\xed\xa0\x80"}) EXPECT_FALSE(win_syspath(bad, w)) << bad;
  EXPECT_FALSE(win_syspath(nullptr, w));
  EXPECT_EQ(1, hostfiles_nameok("C:/\xe6\x97\xa5/x"));
  EXPECT_EQ(0, hostfiles_nameok("C:/\xff/x"));
}

// Names that another program gave in UTF-16 list in UTF-8 and open under
// it; a name that UTF-8 cannot hold (an unpaired surrogate) is left out
// of the listing.
TEST_F(WinFiles, ListingsGiveUtf8) {
  std::wstring wroot;
  ASSERT_TRUE(win_widen(root, wroot));
  std::wstring cjk = W({0x65E5, 0x672C, '.', 't', 'x', 't'});
  std::wstring lone = W({'l', 'o', 'n', 'e', 0xD800, '.', 't', 'x', 't'});
  for (const std::wstring& name : {cjk, lone}) {
    HANDLE h = CreateFileW((wroot + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      DWORD put;
      WriteFile(h, "abc", 3, &put, nullptr);
      CloseHandle(h);
    } else {
      ASSERT_NE(cjk, name);  // the system may refuse the unpaired surrogate itself
    }
  }
  ASSERT_TRUE(CreateDirectoryW((wroot + W({0xE9, 't', 0xE9})).c_str(), nullptr));
  uint32_t l = call("listoffiles", {S("/d/")});
  ASSERT_NE(NIL, l);
  EXPECT_EQ("/d/\xe6\x97\xa5\xe6\x9c\xac.txt", text(TABGET(VALTOPNT(l), 0)));
  EXPECT_EQ(NIL, TABGET(VALTOPNT(l), 1));
  uint32_t d = call("listofsubdir", {S("/d/")});
  ASSERT_NE(NIL, d);
  EXPECT_EQ("/d/\xc3\xa9t\xc3\xa9/", text(TABGET(VALTOPNT(d), 0)));
  EXPECT_EQ("abc", text(call("load", {S("/d/\xe6\x97\xa5\xe6\x9c\xac.txt")})));
}

// A drive's root mounted with or without its separator is that root: its
// listings name its own folders, and it has no time stamp ("C:" alone is
// the drive's current folder, whose time is not the root's).
TEST_F(WinFiles, DriveRootsAreRoots) {
  fs->mount("/c/", "C:/");
  fs->mount("/e/", "C:");
  for (const char* p : {"/c/", "/e/"}) {
    uint32_t subdirs = callnative("listofsubdir", {S(p)});
    bool windows = false;
    for (uint32_t l = subdirs; l != NIL; l = TABGET(VALTOPNT(l), 1))
      windows = windows || text(TABGET(VALTOPNT(l), 0)) == std::string(p) + "windows/";
    m->drop(1);
    EXPECT_TRUE(windows) << p;
    EXPECT_EQ(NIL, call("fileinfo_timewrite", {S(p)})) << p;
  }
}
