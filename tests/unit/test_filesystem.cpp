// Logic paths, mounts and files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "test_env.h"
#include "devicename.h"
#include "file.h"
#include "files_tempdir.h"
#include "filesystem.h"

namespace {

const char* const NONE = "(none)";

// Takes a returned path (new[]) and gives it as a string, NONE for null.
std::string take(char* p) {
  if (!p) return NONE;
  std::string s(p);
  delete[] p;
  return s;
}

std::string cleaned(const std::string& path) {
  char* p = new char[path.size() + 1];
  memcpy(p, path.c_str(), path.size() + 1);
  return take(FileSystem::cleanfullpath(p));
}

// The cleaning rules applied literally: find the first "/./" or "/../",
// rewrite, start again from the top.
std::string literalclean(std::string s) {
  for (;;) {
    if (s.compare(0, 4, "/../") == 0) return NONE;
    size_t last = 0;
    bool seen = false;  // a '/' before the current position
    bool changed = false;
    for (size_t i = 0; i < s.size() && !changed; i++) {
      if (s.compare(i, 3, "/./") == 0) {
        s.erase(i, 2);
        changed = true;
      } else if (s.compare(i, 4, "/../") == 0) {
        // A relative path's first component goes with its "/../" whole.
        if (seen)
          s.erase(last, i + 3 - last);
        else
          s.erase(0, i + 4);
        changed = true;
      } else if (s[i] == '/') {
        last = i;
        seen = true;
      }
    }
    if (!changed) return s;
  }
}

std::string repeat(const std::string& s, int n) {
  std::string r;
  for (int i = 0; i < n; i++) r += s;
  return r;
}

// Sets or unsets HOME for one test and restores it.
class HomeSetting {
 public:
  explicit HomeSetting(const char* value) {
    const char* old = getenv("HOME");
    had = old != nullptr;
    if (had) saved = old;
    if (value)
      testenv_set("HOME", value, 1);
    else
      testenv_unset("HOME");
  }
  ~HomeSetting() {
    if (had)
      testenv_set("HOME", saved.c_str(), 1);
    else
      testenv_unset("HOME");
  }

 private:
  bool had;
  std::string saved;
};

}  // namespace

TEST(FileSystemClean, Table) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"/a/b/../c", "/a/c"},
      {"/a/../b", "/b"},
      {"/./x", "/x"},
      {"/a/./b/./c", "/a/b/c"},
      {"/a/b/c/../../d", "/a/d"},
      {"/a/./../b", "/b"},
      {"/../x", NONE},
      {"/../", NONE},
      {"/a/../../x", NONE},
      {"/./../x", NONE},
      // A relative path stays relative: its first component has no '/'
      // before it, and goes with its "/../".
      {"a/../b", "b"},
      {"app/../etc/hostname", "etc/hostname"},
      {"a/b/../../c", "c"},
      {"a/../../c", "../c"},
      {"./x/../y", "./y"},
      {"/a/b/..", "/a/b/.."},
      {"/a/.", "/a/."},
      {"//x", "//x"},
      {"/a/.../b", "/a/.../b"},
      {"", ""},
      {"x", "x"},
  };
  for (const Case& c : cases) EXPECT_EQ(cleaned(c.in), c.out) << c.in;
}

TEST(FileSystemClean, OnePassMatchesTheRestartingRules) {
  std::mt19937 rng(1234);
  const char alphabet[] = {'/', '.', 'a', '/', '.'};
  for (int round = 0; round < 20000; round++) {
    std::string s;
    int len = static_cast<int>(rng() % 16);
    for (int i = 0; i < len; i++) s += alphabet[rng() % sizeof alphabet];
    ASSERT_EQ(cleaned(s), literalclean(s)) << "path \"" << s << "\"";
  }
}

TEST(FileSystemClean, LongPathsInLinearTime) {
  EXPECT_EQ(cleaned(repeat("/.", 200000) + "/x"), "/x");
  EXPECT_EQ(cleaned("/r" + repeat("/a/b/..", 100000) + "/f"), "/r" + repeat("/a", 100000) + "/f");
  EXPECT_EQ(cleaned("/r" + repeat("/x/..", 100000) + "/f"), "/r/f");
  EXPECT_EQ(cleaned(repeat("/x/..", 100000) + "/../f"), NONE);
  EXPECT_EQ(FileSystem::cleanfullpath(nullptr), nullptr);
}

TEST(FileSystemCheck, NameTable) {
  struct Case {
    const char* path;
    int result;
  } cases[] = {
      {"", 0},          {"/", 1},          {"/a", 0},        {"/a/", 1},       {"a", 0},
      {"//a", -1},      {"/a//b", -1},     {"/a//", -1},     {"/a/.", -1},     {"/a/..", -1},
      {"/.", -1},       {"/..", -1},       {"/a/...", 0},    {"/a/.b", 0},     {"/a/..b", 0},
      {"/a/./b", 0},    {"~", -1},         {"~/a", -1},      {"/a/~b", -1},    {"/a/b~", 0},
      {"/a/b~/", 1},    {"/a/b/~", -1},    {".", 0},         {"..", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(FileSystem::checkfilename(c.path), c.result) << c.path;
}

TEST(FileSystemUnmounted, PathsAreUsedAsGiven) {
  FileSystem fs("/etc/nyd/", "/d/");
  EXPECT_FALSE(fs.mounted());
  EXPECT_EQ(take(fs.getrealpath("a/../b", 0)), "a/../b");
  EXPECT_EQ(take(fs.getrealpath("//x/~/..", 1)), "//x/~/..");
  EXPECT_EQ(take(fs.getfullpath("/d/f")), NONE);
  EXPECT_EQ(take(fs.getfullpath("f")), NONE);
  EXPECT_EQ(take(fs.getlogicpath("/any/thing")), "/any/thing");
  EXPECT_EQ(fs.setcurrentpath("no/slash"), 0);
  EXPECT_EQ(take(fs.getcurrentpath()), "no/slash");
}

TEST(FileSystemMounted, RealPathTable) {
  FileSystem fs("/etc/nyd/", "/d/");
  fs.mount("/d/", "x/");
  ASSERT_TRUE(fs.mounted());
  struct Case {
    const char* path;
    int mode;
    const char* real;
  } cases[] = {
      {"/D/f.txt", 0, "/etc/nyd/x/f.txt"},
      {"/d/f.txt", 0, "/etc/nyd/x/f.txt"},
      {"/e/f.txt", 0, NONE},
      {"sub/./f", 0, "/etc/nyd/x/sub/f"},
      {"f", 0, "/etc/nyd/x/f"},
      {"/d/../../f", 0, NONE},
      {"/d/a/../f", 0, "/etc/nyd/x/f"},
      {"/d//f", 0, NONE},
      {"/d//f", 1, NONE},
      {"/d//f", 2, "/etc/nyd/x//f"},
      {"/d/f/..", 0, NONE},
      {"/d/f/..", 1, NONE},
      {"/d/f/..", 2, "/etc/nyd/x/f/.."},
      {"/d/~f", 0, NONE},
      {"/d/~f", 1, NONE},
      {"/d/~f", 2, "/etc/nyd/x/~f"},
      {"~", 0, NONE},
      {"~", 2, "/etc/nyd/x/~"},
      {"a~/b~", 0, "/etc/nyd/x/a~/b~"},
      {"/d/sub", 1, NONE},
      {"/d/sub", 0, "/etc/nyd/x/sub"},
      {"/d/sub/", 1, "/etc/nyd/x/sub/"},
      {"/d/sub/", 0, NONE},
      {"/d/", 1, "/etc/nyd/x/"},
      {"/d", 0, NONE},  // shorter than the prefix
      {"/../d/f", 0, NONE},
      {"/d/f", 3, NONE},
  };
  for (const Case& c : cases) EXPECT_EQ(take(fs.getrealpath(c.path, c.mode)), c.real) << c.path << " mode " << c.mode;
  EXPECT_EQ(take(fs.getfullpath("sub/./f")), "/d/sub/f");
  EXPECT_EQ(take(fs.getfullpath("../../f")), NONE);
}

TEST(FileSystemMounted, NewestMountWinsAndPrefixesAreFolders) {
  FileSystem fs("/r/", "/");
  fs.mount("/d/", "/one/");
  fs.mount("/d/", "/two/");
  fs.mount("/data", "/raw");
  fs.mount("/d/sub/", "/three/");
  EXPECT_EQ(take(fs.getrealpath("/d/f", 0)), "/two/f");
  EXPECT_EQ(take(fs.getrealpath("/d/sub/f", 0)), "/three/f");
  EXPECT_EQ(take(fs.getrealpath("/database/x", 0)), NONE);
  EXPECT_EQ(take(fs.getrealpath("/data/x", 0)), "/raw/x");
  EXPECT_EQ(take(fs.getrealpath("/data", 0)), "/raw");
}

// Whatever the spelling of a mount's prefix and real folder, a logic path
// reaches nothing beside the folder: the prefix covers only the path that
// equals it or goes on with '/', the folder and the rest are joined by a
// separator, and the rest may not climb above the folder. Symbolic links
// are left to the system.
TEST(FileSystemMounted, NoLogicPathLeavesTheRealFolder) {
  FileSystem fs("/r/", "/");
  fs.mount("/f", "box/");                // prefix without its '/'
  fs.mount("/g/", "/abs/gbox");          // real folder without its '/'
  fs.mount("/h", "/abs/hbox");           // neither
  fs.mount("/u/", "/abs/up/../ubox/.");  // absolute: taken as given but for its final "."
  fs.mount("/v/", "v/./w/..");           // cleaned, a final ".." too
  fs.mount("/n/", "/abs/nest/");
  fs.mount("/n/in", "/abs/inner/");      // nested in /n/
  struct Case {
    const char* path;
    int mode;
    const char* real;
  } cases[] = {
      {"/f../secret.txt", 0, NONE},
      {"/f../secret.txt", 2, NONE},
      {"/f..", 2, NONE},
      {"/f../", 1, NONE},
      {"/f.../x", 0, NONE},
      {"/f..x", 0, NONE},
      {"/f.", 2, NONE},
      {"/fx", 0, NONE},
      {"/f/../x", 0, NONE},
      {"/f/../x", 2, NONE},
      {"//f../x", 2, NONE},
      {"//f/x", 2, NONE},
      {"/./f../x", 0, NONE},
      {"/f/..", 2, NONE},
      {"/f/a/../..", 2, NONE},
      {"/F../x", 0, NONE},
      {"/f", 2, "/r/box/"},
      {"/f/x", 0, "/r/box//x"},
      {"/F/x", 0, "/r/box//x"},
      {"/f/", 1, "/r/box//"},
      {"/f//x", 2, "/r/box///x"},
      {"/f//../x", 0, "/r/box//x"},
      {"/f/a/..", 2, "/r/box//a/.."},
      {"/f/.", 2, "/r/box//."},
      {"/f/x.", 0, "/r/box//x."},
      {"/f/x..", 0, "/r/box//x.."},
      {"/f/..x", 0, "/r/box//..x"},
      {"/g/x", 0, "/abs/gbox/x"},
      {"/g/..x", 0, "/abs/gbox/..x"},
      {"/g/.x", 0, "/abs/gbox/.x"},
      {"/g/", 1, "/abs/gbox/"},
      {"/g/..", 2, NONE},
      {"/g../x", 0, NONE},
      {"/h/x", 0, "/abs/hbox/x"},
      {"/h", 2, "/abs/hbox"},
      {"/h../x", 0, NONE},
      {"/h..", 2, NONE},
      {"/hx", 0, NONE},
      {"/u/x", 0, "/abs/up/../ubox/x"},
      {"/u/.x", 0, "/abs/up/../ubox/.x"},
      {"/u/.", 2, "/abs/up/../ubox/."},
      {"/u/..", 2, NONE},
      {"/v/x", 0, "/r/v/x"},
      {"/v/.x", 0, "/r/v/.x"},
      {"/v/..", 2, NONE},
      {"/n/in/x", 0, "/abs/inner//x"},
      {"/n/in../x", 0, "/abs/nest/in../x"},
      {"/n/inx", 0, "/abs/nest/inx"},
      {"/n/in/..", 2, NONE},
      {"/n/in/../x", 0, "/abs/nest/x"},
  };
  for (const Case& c : cases) EXPECT_EQ(take(fs.getrealpath(c.path, c.mode)), c.real) << c.path << " mode " << c.mode;
}

// On the Unix builds '\\' and a name of three dots are plain names
// (nydwin's separators and names are tested in tests/win).
TEST(FileSystemMounted, UnixNamesStayNames) {
  NYD_UNIX_ONLY();
  FileSystem fs("/r/", "/");
  fs.mount("/f", "/abs/box");
  EXPECT_EQ(take(fs.getrealpath("/f/..\\x", 0)), "/abs/box/..\\x");
  EXPECT_EQ(take(fs.getrealpath("/f/.../x", 0)), "/abs/box/.../x");
  EXPECT_EQ(take(fs.getrealpath("/f/.. /x", 0)), "/abs/box/.. /x");
  EXPECT_EQ(take(fs.getrealpath("/f\\x", 0)), NONE);
}

TEST(FileSystemMounted, EmptyPrefixOrFolder) {
  FileSystem fs("", "/");
  fs.mount("", "/all");
  fs.mount("/e/", "");  // the working directory: stays relative
  EXPECT_EQ(take(fs.getrealpath("/x", 0)), "/all/x");
  EXPECT_EQ(take(fs.getrealpath("/x/..", 2)), "/all/x/..");
  EXPECT_EQ(take(fs.getrealpath("/..", 2)), NONE);
  EXPECT_EQ(take(fs.getrealpath("/e/x", 0)), "x");
  EXPECT_EQ(take(fs.getrealpath("/e//x", 2)), "x");
  EXPECT_EQ(take(fs.getrealpath("/e/..", 2)), NONE);
  FileSystem rel("/r/", "");
  rel.mount("", "/all");
  EXPECT_EQ(take(rel.getrealpath("x", 0)), "/all/x");
}

TEST(FileSystemMounted, LogicPathBack) {
  FileSystem fs("/etc/nyd/", "/d/");
  fs.mount("/d/", "x/");
  fs.mount("/w/", "/var/w/");
  EXPECT_EQ(take(fs.getlogicpath("/etc/nyd/x/f.txt")), "/d/f.txt");
  EXPECT_EQ(take(fs.getlogicpath("/ETC/Nyd/X/sub/")), "/d/sub/");
  EXPECT_EQ(take(fs.getlogicpath("/var/w/a/../b")), "/w/a/../b");  // neither cleaned nor checked
  EXPECT_EQ(take(fs.getlogicpath("/var/other")), NONE);
  // A round trip gives the cleaned full path back.
  char* real = fs.getrealpath("/d/a/./b.txt", 0);
  ASSERT_NE(real, nullptr);
  EXPECT_EQ(take(fs.getlogicpath(real)), "/d/a/b.txt");
  delete[] real;
}

// The way back matches a real folder as a folder too, and undoes the
// separator that joins a folder given without its '/'.
TEST(FileSystemMounted, LogicPathBackFromFolders) {
  FileSystem fs("/r/", "/");
  fs.mount("/g/", "/abs/gbox");
  fs.mount("/h", "/abs/hbox/");
  fs.mount("/k", "/abs/kbox");
  struct Case {
    const char* real;
    const char* logic;
  } cases[] = {
      {"/abs/gbox/x", "/g/x"},     {"/abs/gbox", "/g/"},        {"/abs/gboxx", NONE},
      {"/abs/gbox../x", NONE},     {"/abs/hbox/x", "/h/x"},     {"/abs/hbox//x", "/h/x"},
      {"/abs/kbox/x", "/k/x"},     {"/abs/kbox", "/k"},         {"/abs/kbox.x", NONE},
  };
  for (const Case& c : cases) EXPECT_EQ(take(fs.getlogicpath(c.real)), c.logic) << c.real;
  for (const char* logic : {"/g/x", "/h/x", "/k/x", "/g/a/b"}) {
    char* real = fs.getrealpath(logic, 0);
    ASSERT_NE(real, nullptr) << logic;
    EXPECT_EQ(take(fs.getlogicpath(real)), logic);
    delete[] real;
  }
}

TEST(FileSystemMounted, RealPathsUnderRootAreCleanedAndRefused) {
  FileSystem fs("/r/", "/");
  fs.mount("/a/", "x/../y/./");
  fs.mount("/b/", "../../z/");  // "/r/../../z/" climbs above the top: no mount
  fs.mount("/c/", "/abs/./../kept/");  // absolute: taken as given
  EXPECT_EQ(take(fs.getrealpath("/a/f", 0)), "/r/y/f");
  EXPECT_EQ(take(fs.getrealpath("/b/f", 0)), NONE);
  EXPECT_EQ(take(fs.getrealpath("/c/f", 0)), "/abs/./../kept/f");
}

// Every spelling of a mounted folder names the folder itself: its prefix
// and the directories under it map to real paths ending with a separator
// (the listings join names to them), files are joined inside it, and the
// way back gives the logic paths again.
TEST(FileSystemMounted, EverySpellingOfAFolderNamesTheFolder) {
  struct Case {
    const char* real;    // as mounted
    const char* folder;  // the real path of "/d/"
  } cases[] = {
      {"data", "/r/data/"},          {"data/", "/r/data/"},          {"data/.", "/r/data/"},
      {"./data", "/r/data/"},        {"sub/../data", "/r/data/"},    {"data/sub/..", "/r/data/"},
      {"./data/./", "/r/data/"},     {".", "/r/"},                   {"/abs/data", "/abs/data/"},
      {"/abs/data/", "/abs/data/"},  {"/abs/data/.", "/abs/data/"},  {"/abs/data/sub/..", "/abs/data/sub/../"},
      {"/", "/"},                    {"/.", "/"},
  };
  for (const Case& c : cases) {
    FileSystem fs("/r/", "/");
    fs.mount("/d/", c.real);
    std::string folder = c.folder;
    EXPECT_EQ(take(fs.getrealpath("/d/", 1)), folder) << c.real;
    EXPECT_EQ(take(fs.getrealpath("/d/", 2)), folder) << c.real;
    EXPECT_EQ(take(fs.getrealpath("/d/sub/", 1)), folder + "sub/") << c.real;
    EXPECT_EQ(take(fs.getrealpath("/d/sub/deep/", 1)), folder + "sub/deep/") << c.real;
    EXPECT_EQ(take(fs.getrealpath("/d/f.txt", 0)), folder + "f.txt") << c.real;
    EXPECT_EQ(take(fs.getrealpath("/d/sub", 0)), folder + "sub") << c.real;
    EXPECT_EQ(take(fs.getrealpath("/d/.", 2)), folder + ".") << c.real;
    EXPECT_EQ(take(fs.getrealpath("/d/..", 2)), NONE) << c.real;
    EXPECT_EQ(fs.setcurrentpath("/d/sub/"), 0);
    EXPECT_EQ(take(fs.getrealpath("", 1)), folder + "sub/") << c.real;
    EXPECT_EQ(take(fs.getrealpath("../", 1)), folder) << c.real;
    for (const char* logic : {"/d/", "/d/sub/", "/d/f.txt"}) {
      char* real = fs.getrealpath(logic, 2);
      ASSERT_NE(real, nullptr) << logic;
      EXPECT_EQ(take(fs.getlogicpath(real)), logic) << c.real;
      delete[] real;
    }
  }
  // A prefix without its '/' names a file or a folder: no separator is added.
  FileSystem fs("/r/", "/");
  fs.mount("/h", "/abs/hbox");
  EXPECT_EQ(take(fs.getrealpath("/h", 0)), "/abs/hbox");
  EXPECT_EQ(take(fs.getrealpath("/h/", 1)), "/abs/hbox/");
  // The working directory stays relative.
  FileSystem wd("", "/");
  wd.mount("/e/", "");
  EXPECT_EQ(take(wd.getrealpath("/e/", 1)), "");
  EXPECT_EQ(take(wd.getrealpath("/e/s/", 1)), "s/");
}

// Every real folder made of up to four names among "data", "x", "." and
// "..", relative or absolute, with or without a final '/': once mounted,
// the prefix's real path ends with '/' and holds the real paths of the
// names under the prefix, so that nothing is joined beside it.
TEST(FileSystemMounted, SweepOfFolderSpellings) {
  const char* const names[] = {"data", "x", ".", ".."};
  int mounted = 0;
  for (int length = 1; length <= 4; length++) {
    int combos = 1 << (2 * length);
    for (int c = 0; c < combos; c++) {
      std::string folder;
      for (int i = 0; i < length; i++) folder += std::string(i ? "/" : "") + names[(c >> (2 * i)) & 3];
      for (const std::string& real : {folder, folder + "/", "/abs/" + folder, "/abs/" + folder + "/"}) {
        FileSystem fs("/r/", "/");
        fs.mount("/d/", real.c_str());
        std::string dir = take(fs.getrealpath("/d/", 1));
        if (dir == NONE) continue;  // climbs above the top
        mounted++;
        ASSERT_EQ('/', dir.back()) << real;
        EXPECT_EQ(take(fs.getrealpath("/d/f", 0)), dir + "f") << real;
        EXPECT_EQ(take(fs.getrealpath("/d/s/", 1)), dir + "s/") << real;
        EXPECT_EQ(take(fs.getrealpath("/d/s/f", 0)), dir + "s/f") << real;
        EXPECT_EQ(take(fs.getlogicpath(dir.c_str())), "/d/") << real;
      }
    }
  }
  EXPECT_GT(mounted, 600);
}

// The names that Windows takes for devices: each spelling of each, and
// names that only resemble them.
TEST(DeviceNames, WindowsTable) {
  std::vector<std::string> bases = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (char d = '1'; d <= '9'; d++) {
    bases.push_back(std::string("COM") + d);
    bases.push_back(std::string("LPT") + d);
  }
  for (const char* sup : {"\xc2\xb9", "\xc2\xb2", "\xc2\xb3", "\xb9", "\xb2", "\xb3"}) {
    bases.push_back(std::string("COM") + sup);
    bases.push_back(std::string("LPT") + sup);
  }
  for (const std::string& base : bases) {
    std::string lower, mixed;
    for (size_t i = 0; i < base.size(); i++) {
      char c = base[i];
      char l = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
      lower += l;
      mixed += (i % 2) ? l : c;
    }
    for (const std::string& name : {base, lower, mixed})
      for (const char* end : {"", ".txt", ".tar.gz", ".", "..", " ", "  ", ". .", " .txt", ":", ":x", ".txt."}) {
        std::string n = name + end;
        EXPECT_TRUE(windowsdevicename(n.data(), n.size())) << n;
      }
  }
  for (const char* n : {"COM0", "LPT0", "COM10", "LPT10", "CONSOLE", "nul_x", "auxiliary.txt", "xaux", "con_",
                        "prn1", "COM", "COMx", "COM1x", "c on", "nu l", "CON$", "CONIN", "CONOUT", "COM\xc2\xb4",
                        "COM\xc2\xb9x", "COM\xb4", ".nul", "_nul.txt", "", ".", "..", "NULL", "a.nul"})
    EXPECT_FALSE(windowsdevicename(n, strlen(n))) << n;
  // Only the bytes given count.
  EXPECT_TRUE(windowsdevicename("nulx", 3));
  EXPECT_FALSE(windowsdevicename("nul", 2));
}

// Under a mount a path whose real path has a name that the system takes
// for a device, in any place, does not resolve on nydwin; the Unix builds
// have no such names. The logic prefix is the program's own name: it never
// reaches the system.
TEST(FileSystemMounted, DeviceNamesUnderAMount) {
  FileSystem fs("/r/", "/d/");
  fs.mount("/d/", "/real/");
  fs.mount("/aux/", "/x/");
  struct Case {
    const char* path;
    int mode;
  } cases[] = {{"/d/nul", 0},           {"/d/NUL.txt", 0},  {"/d/a/Aux.c", 0},    {"/d/aux/f", 0},
               {"/d/a/con/b/f.txt", 0}, {"/d/lpt1 /", 1},   {"/d/com9./x/", 1},   {"prn", 0},
               {"s/conout$.log", 0},    {"/d/CONIN$", 2},   {"/d/com1:x", 2},     {"/d/a\\nul", 0}};
  for (const Case& c : cases) {
    std::string real = take(fs.getrealpath(c.path, c.mode));
    if (testenv_unix)
      EXPECT_NE(real, NONE) << c.path;
    else
      EXPECT_EQ(real, NONE) << c.path;
  }
  // A mounted folder or file so named (the program's real path) too.
  fs.mount("/x", "/real/nul");
  fs.mount("/y/", "/real/Aux.d/");
  for (const char* p : {"/x", "/x/f", "/y/f"}) EXPECT_EQ(take(fs.getrealpath(p, 2)) == NONE, !testenv_unix) << p;
  EXPECT_EQ(fs.setcurrentpath("/y/"), testenv_unix ? 0 : -1);
  EXPECT_EQ(fs.setcurrentpath("/d/nul/"), testenv_unix ? 0 : -1);
  EXPECT_EQ(fs.setcurrentpath("/d/a/aux.d/b/"), testenv_unix ? 0 : -1);
  EXPECT_EQ(fs.setcurrentpath("/d/"), 0);
  for (const char* p : {"/d/COM0", "/d/CONSOLE/nul_x", "/d/auxiliary.txt", "/d/con_/x", "/aux/f.txt"})
    EXPECT_NE(take(fs.getrealpath(p, 0)), NONE) << p;
  EXPECT_EQ(fs.setcurrentpath("/aux/"), 0);
}

TEST(FileSystemMounted, EmptyCurrentPathKeepsRelativePathsRelative) {
  FileSystem fs("/r/", "");
  fs.mount("d/", "x/");
  EXPECT_EQ(take(fs.getrealpath("d/f", 0)), "/r/x/f");
  EXPECT_EQ(take(fs.getrealpath("/d/f", 0)), NONE);
}

TEST(FileSystemMounted, SetCurrentPath) {
  FileSystem fs("/r/", "/d/");
  fs.mount("/d/", "/real/");
  EXPECT_EQ(fs.setcurrentpath("/d/sub"), -1);
  EXPECT_EQ(take(fs.getcurrentpath()), "/d/");
  EXPECT_EQ(fs.setcurrentpath("/d/sub/"), 0);
  EXPECT_EQ(take(fs.getcurrentpath()), "/d/sub/");
  EXPECT_EQ(take(fs.getrealpath("f", 0)), "/real/sub/f");
  EXPECT_EQ(fs.setcurrentpath("deeper/./more/"), 0);
  EXPECT_EQ(take(fs.getcurrentpath()), "/d/sub/deeper/more/");
  EXPECT_EQ(fs.setcurrentpath("../../"), 0);
  EXPECT_EQ(take(fs.getcurrentpath()), "/d/sub/");
  EXPECT_EQ(fs.setcurrentpath("/../"), -1);
  EXPECT_EQ(fs.setcurrentpath("/d//x/"), -1);
  EXPECT_EQ(take(fs.getcurrentpath()), "/d/sub/");
}

TEST(FileSystemMounted, HomeExpansion) {
  NYD_UNIX_ONLY();
  struct Case {
    const char* home;  // null: unset
    const char* real;
    const char* result;  // real path of the logic path /h/f
  } cases[] = {
      {"/home/u", "~/docs/", "/home/u/docs/f"},
      {"/home/u/", "~/docs/", "/home/u/docs/f"},
      {"", "~/docs/", "/docs/f"},
      {"/home/u/../v", "~/docs/", "/home/v/docs/f"},
      {"/home/u", "~/", "/home/u/f"},
      {nullptr, "~/docs/", "/r/~/docs/f"},
      {"/home/u", "~docs/", "/r/~docs/f"},
      {"/home/u", "docs/~/", "/r/docs/~/f"},
  };
  for (const Case& c : cases) {
    HomeSetting home(c.home);
    FileSystem fs("/r/", "/");
    fs.mount("/h/", c.real);
    EXPECT_EQ(take(fs.getrealpath("/h/f", 0)), c.result) << (c.home ? c.home : "unset") << " " << c.real;
  }
  HomeSetting home("/..");
  FileSystem fs("/r/", "/");
  fs.mount("/h/", "~/../x/");  // "/../x/" after expansion: refused, no mount
  EXPECT_FALSE(fs.mounted());
}

TEST(FileSystemMounted, LongAndOddPaths) {
  FileSystem fs("/r/", "/d/");
  fs.mount("/d/", "/real/");
  std::string longname(300000, 'n');
  EXPECT_EQ(take(fs.getrealpath(longname.c_str(), 0)), "/real/" + longname);
  EXPECT_EQ(take(fs.getrealpath(("/d/" + repeat("a/./", 50000) + "f").c_str(), 0)), "/real/" + repeat("a/", 50000) + "f");
  EXPECT_EQ(take(fs.getrealpath(("/d/" + repeat("x/../", 50000) + "f").c_str(), 0)), "/real/f");
  EXPECT_EQ(take(fs.getrealpath(("/d/" + repeat("../", 50000) + "f").c_str(), 0)), NONE);
  EXPECT_EQ(take(fs.getrealpath(nullptr, 0)), NONE);
  EXPECT_EQ(take(fs.getfullpath("")), "/d/");
  EXPECT_EQ(take(fs.getrealpath("", 1)), "/real/");
  EXPECT_EQ(take(fs.getrealpath("", 0)), NONE);

  FileSystem unmounted("/r/", "/d/");
  EXPECT_EQ(take(unmounted.getrealpath(longname.c_str(), 0)), longname);
}

TEST(FileSystemWriteDir, CreatesMissingParents) {
  FilesTempDir tmp;
  ASSERT_TRUE(tmp.ok());
  namespace sfs = std::filesystem;
  EXPECT_EQ(FileSystem::checkwritedir((tmp.path + "a/b/c/f.txt").c_str()), 0);
  EXPECT_TRUE(sfs::is_directory(tmp.path + "a/b/c"));
  EXPECT_FALSE(sfs::exists(tmp.path + "a/b/c/f.txt"));
  // The directory exists already: reported as a failure.
  EXPECT_EQ(FileSystem::checkwritedir((tmp.path + "a/b/c/g.txt").c_str()), -1);
  EXPECT_EQ(FileSystem::checkwritedir((tmp.path + "a/b/d/g.txt").c_str()), 0);
  EXPECT_EQ(FileSystem::checkwritedir((tmp.path + "w\\x\\f").c_str()), 0);  // either separator
  EXPECT_TRUE(sfs::is_directory(tmp.path + "w\\x"));
  EXPECT_EQ(FileSystem::checkwritedir("noslash"), -1);
  EXPECT_EQ(FileSystem::checkwritedir(nullptr), -1);
  // A component too long for the host: the parents are made, the rest fails.
  std::string toolong(300, 'z');
  EXPECT_EQ(FileSystem::checkwritedir((tmp.path + "p/" + toolong + "/f").c_str()), -1);
  EXPECT_TRUE(sfs::is_directory(tmp.path + "p"));
  // Many separators: walked in a loop, not a deep recursion. The deepest
  // name is too long for the host (Unix refuses the whole path, Windows
  // reads the separators as one and refuses the last name), but the walk
  // still makes "q".
  EXPECT_EQ(FileSystem::checkwritedir((tmp.path + "q" + std::string(20000, '/') + toolong + "/f").c_str()), -1);
  EXPECT_TRUE(sfs::is_directory(tmp.path + "q"));
}

class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp.ok());
    fs.mount("/d/", tmp.path.c_str());
  }
  FilesTempDir tmp;
  FileSystem fs{"/r/", "/d/"};
};

TEST_F(FileTest, WriteCreatesDirectoriesThenReadBack) {
  File f(&fs);
  ASSERT_EQ(f.openwrite("/d/a/b/c.txt"), 0);
  EXPECT_EQ(f.write("hello\0world", 11), 0);
  EXPECT_EQ(tmp.read("a/b/c.txt"), std::string("hello\0world", 11));  // flushed at once
  EXPECT_EQ(f.close(), 0);

  ASSERT_EQ(f.openappend_ansi("a/b/c.txt"), 0);  // relative to the current path /d/
  f.write("!", 1);
  f.close();
  ASSERT_EQ(f.openappend("/d/new/dir/log"), 0);
  f.close();
  EXPECT_TRUE(std::filesystem::exists(tmp.path + "new/dir/log"));

  ASSERT_EQ(f.openread_ansi("/d/a/b/c.txt"), 0);
  EXPECT_EQ(f.size(), 12);
  EXPECT_EQ(f.nextchar(), 'h');
  char buf[8];
  EXPECT_EQ(f.read(buf, 4), 4);
  EXPECT_EQ(std::string(buf, 4), "ello");
  EXPECT_EQ(f.seek(10), 0);
  EXPECT_EQ(f.read(buf, 8), 2);
  EXPECT_EQ(std::string(buf, 2), "d!");
  EXPECT_EQ(f.read(buf, 8), -1);
  EXPECT_EQ(f.nextchar(), -1);
  int length = -1;
  char* content = f.getcontent(&length);
  ASSERT_NE(content, nullptr);
  EXPECT_EQ(length, 12);
  EXPECT_EQ(std::string(content, 13), std::string("hello\0world!\0", 13));
  delete[] content;
  EXPECT_EQ(f.stream, nullptr);  // getcontent closes
}

TEST_F(FileTest, HighBytesReadAsUnsigned) {
  File f(&fs);
  ASSERT_EQ(f.openwrite("/d/bin"), 0);
  f.write("\xff\x80", 2);
  ASSERT_EQ(f.openread("/d/bin"), 0);  // the open stream is closed first
  EXPECT_EQ(f.nextchar(), 255);
  EXPECT_EQ(f.nextchar(), 128);
  EXPECT_EQ(f.nextchar(), -1);
}

TEST_F(FileTest, NothingOpen) {
  File f(&fs);
  char buf[4];
  EXPECT_EQ(f.read(buf, 4), -1);
  EXPECT_EQ(f.nextchar(), -1);
  EXPECT_EQ(f.write("x", 1), 0);
  EXPECT_EQ(f.seek(0), -1);
  EXPECT_EQ(f.size(), 0);
  int length = 7;
  EXPECT_EQ(f.getcontent(&length), nullptr);
  EXPECT_EQ(f.close(), 0);
  EXPECT_EQ(f.printf("%d", 5), 1);  // formatted, written nowhere
}

TEST_F(FileTest, FailedOpens) {
  File f(&fs);
  EXPECT_EQ(f.openread("/d/missing"), -1);
  EXPECT_EQ(f.openread("/elsewhere/f"), -1);  // no mount covers it
  EXPECT_EQ(f.openwrite("/d/dir/"), -1);      // names a directory
  EXPECT_EQ(f.openwrite("/d/../x"), -1);
  std::filesystem::create_directory(tmp.path + "exists");
  EXPECT_EQ(f.openwrite("/d/exists"), -1);  // a directory where the file should be
  EXPECT_EQ(f.openappend("/d/exists"), -1);
  EXPECT_EQ(f.openread("/d/exists"), -1);  // a directory is not read as a file
  EXPECT_EQ(f.stream, nullptr);
  File orphan(nullptr);
  EXPECT_EQ(orphan.openread("/d/x"), -1);
}

TEST_F(FileTest, PrintfGrowsItsBufferAndWritesTheWholeText) {
  struct Case {
    int length;
    size_t buffer;
  } cases[] = {{1, 64}, {62, 64}, {63, 128}, {126, 128}, {127, 256}, {1000, 1024}};
  for (const Case& c : cases) {
    File f(&fs);
    ASSERT_EQ(f.openwrite("/d/p.txt"), 0);
    std::string text(static_cast<size_t>(c.length - 1), 'x');
    // Through a %s and a %d, so every pass must format from fresh arguments.
    std::string head = text.substr(0, text.size() / 2);
    std::string tail = text.substr(text.size() / 2);
    EXPECT_EQ(f.printf("%s%d%s", head.c_str(), 7, tail.c_str()), c.length);
    EXPECT_EQ(f.fmtsize, c.buffer) << c.length;
    f.close();
    EXPECT_EQ(tmp.read("p.txt"), head + "7" + tail);
  }
}

TEST(FileUnmounted, PathsRelativeToWorkingDirectoryOrAbsolute) {
  FilesTempDir tmp;
  ASSERT_TRUE(tmp.ok());
  FileSystem fs("/", "/");
  File f(&fs);
  ASSERT_EQ(f.openwrite((tmp.path + "x/y/z.bin").c_str()), 0);
  f.write("abc", 3);
  f.close();
  EXPECT_EQ(tmp.read("x/y/z.bin"), "abc");
}
