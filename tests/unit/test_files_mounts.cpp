// The file natives on the directories of mounts, whatever the spelling of
// the mounted folder, and on names that the system takes for devices.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "files_host.h"
#include "hostio_fixture.h"

namespace {

// The Files natives that take a path (MountsTest::refused calls each).
const char* const REFUSED[] = {
    "load",          "filesize",  "filesign",  "fileinfo_timewrite", "fileset_timewrite", "filedelete",
    "fileOpenR",     "fileOpenW", "fileOpenA", "listoffiles",        "listofsubdir",      "dirdelete",
    "setcurrentdir", "save",      "append",    "copyfile to",        "copyfile from"};
const size_t REFUSALS = sizeof(REFUSED) / sizeof(REFUSED[0]);

class MountsTest : public HostIoTest {
 protected:
  void put(const std::string& real, const std::string& content) {
    std::filesystem::create_directories(std::filesystem::path(real).parent_path());
    std::ofstream(real, std::ios::binary) << content;
  }
  std::set<std::string> strings(uint32_t list) {
    std::set<std::string> out;
    for (; list != NIL; list = TABGET(VALTOPNT(list), 1)) out.insert(str(TABGET(VALTOPNT(list), 0)));
    return out;
  }
  std::set<std::string> list(const char* native, const std::string& path) { return strings(call(native, {S(path)})); }
  // The modification time of a real path, -1 when it has none.
  int64_t timeof(const std::string& real) {
    int64_t t;
    return hostfiles_gettime(real.c_str(), &t) ? -1 : t;
  }
  // Whether the native REFUSED[j] answers for the path as for one that
  // does not resolve (a directory's native gets it with a final '/').
  bool refused(size_t j, const std::string& p) {
    switch (j) {
      case 0:
      case 1:
      case 2:
      case 3:
      case 5:
        return call(REFUSED[j], {S(p)}) == NIL;
      case 4:
        return call("fileset_timewrite", {S(p), I(1000)}) == NIL;
      case 6:
      case 7:
      case 8:
        return !opens(REFUSED[j], p);
      case 9:
      case 10:
      case 11:
        return call(REFUSED[j], {S(p + "/")}) == NIL;
      case 12:
        return call("setcurrentdir", {S(p + "/")}) == I(-1);
      case 13:
      case 14:
        return call(REFUSED[j], {S("x"), S(p)}) == I(-1);
      case 15:
        return call("copyfile", {S("/d/ok.txt"), S(p)}) == NIL;
      default:
        return call("copyfile", {S(p), S("/d/copy.txt")}) == NIL;
    }
  }
  // A native that answers a File: whether it opened one (closed again).
  bool opens(const char* native, const std::string& path) {
    uint32_t f = callnative(native, {S(path)});
    bool opened = f != NIL;
    if (opened) call("fileClose", {f});
    m->drop(1);
    return opened;
  }
};

// The spellings of the folder "name" in the directory "at" (ending with a
// separator) that a mount may be given, relative ones under the root;
// on nydwin also with its other separator and its other spellings of ".".
std::vector<std::string> spellings(const std::string& at, const std::string& name) {
  std::vector<std::string> forms = {name,           name + "/", name + "/.",     "./" + name,    "x/../" + name,
                                    name + "/x/..", at + name,  at + name + "/", at + name + "/."};
  if (!testenv_unix)
    for (const char* end : {"\\", "\\.", "/. ", "\\x\\.."}) forms.push_back(at + name + end);
  return forms;
}

// Each spelling of a mounted folder: the listings of its prefix and of a
// directory under it give that directory's own files and subdirectories,
// never an entry of the folder's parent or of a sibling whose name begins
// with the folder's; the time stamps, the current directory and dirdelete
// reach the folder itself.
TEST_F(MountsTest, EverySpellingOfAFolderIsThatFolder) {
  std::string top = dir.path;  // the root of relative real paths
  std::string data = top + "data/";
  put(data + "f.txt", "f");
  put(data + "sub/g.txt", "g");
  std::filesystem::create_directories(data + "sub/deep");
  // Siblings that a listing of "data" without its separator used to find.
  put(top + "data.txt", "no");
  put(top + "datax/x.txt", "no");
  if (testenv_unix) {
    put(top + "data./leak.txt", "no");
    std::filesystem::create_directories(top + "data./leaksub");
  }
  std::vector<std::string> forms = spellings(top, "data");
  std::vector<std::string> voids = spellings(top, "void");
  for (size_t k = 0; k < forms.size(); k++) {
    SCOPED_TRACE(forms[k]);
    std::string d = "/d" + std::to_string(k) + "/";
    std::string v = "/v" + std::to_string(k) + "/";
    ASSERT_EQ(I(0), call("mount", {S(d), S(forms[k])}));
    ASSERT_EQ(I(0), call("mount", {S(v), S(voids[k])}));
    std::filesystem::create_directories(top + "void");

    EXPECT_EQ(std::set<std::string>{d + "f.txt"}, list("listoffiles", d));
    EXPECT_EQ(std::set<std::string>{d + "sub/"}, list("listofsubdir", d));
    EXPECT_EQ(std::set<std::string>{d + "sub/g.txt"}, list("listoffiles", d + "sub/"));
    EXPECT_EQ(std::set<std::string>{d + "sub/deep/"}, list("listofsubdir", d + "sub/"));
    EXPECT_EQ(std::set<std::string>{}, list("listoffiles", v));

    // A directory's time, named with or without its final '/'; a file's
    // only without.
    ASSERT_EQ(0, hostfiles_settime(top.c_str(), 500000000));
    ASSERT_EQ(0, hostfiles_settime((data + "sub").c_str(), 600000000));
    ASSERT_EQ(0, hostfiles_settime((data + "f.txt").c_str(), 700000000));
    ASSERT_EQ(0, hostfiles_settime(data.c_str(), 800000000));
    EXPECT_EQ(I(800000000), call("fileinfo_timewrite", {S(d)}));
    EXPECT_EQ(I(600000000), call("fileinfo_timewrite", {S(d + "sub/")}));
    EXPECT_EQ(I(600000000), call("fileinfo_timewrite", {S(d + "sub")}));
    EXPECT_EQ(I(700000000), call("fileinfo_timewrite", {S(d + "f.txt")}));
    EXPECT_EQ(NIL, call("fileinfo_timewrite", {S(d + "f.txt/")}));
    EXPECT_EQ(I(0), call("fileset_timewrite", {S(d), I(810000000)}));
    EXPECT_EQ(I(0), call("fileset_timewrite", {S(d + "sub/"), I(610000000)}));
    EXPECT_EQ(NIL, call("fileset_timewrite", {S(d + "f.txt/"), I(1)}));
    EXPECT_EQ(810000000, timeof(data));
    EXPECT_EQ(610000000, timeof(data + "sub"));
    EXPECT_EQ(700000000, timeof(data + "f.txt"));
    EXPECT_EQ(500000000, timeof(top));

    EXPECT_EQ(I(0), call("setcurrentdir", {S(d)}));
    EXPECT_EQ(std::set<std::string>{d + "f.txt"}, list("listoffiles", "./"));
    EXPECT_EQ(std::set<std::string>{d + "sub/"}, list("listofsubdir", ""));
    EXPECT_EQ(I(810000000), call("fileinfo_timewrite", {S("./")}));
    EXPECT_EQ(I(0), call("setcurrentdir", {S("sub/")}));
    EXPECT_EQ(std::set<std::string>{d + "sub/g.txt"}, list("listoffiles", "./"));
    EXPECT_EQ(std::set<std::string>{d + "sub/deep/"}, list("listofsubdir", "./"));
    EXPECT_EQ(I(0), call("setcurrentdir", {S("/")}));

    EXPECT_EQ(I(-1), call("dirdelete", {S(d)}));  // not empty
    EXPECT_EQ(I(-1), call("dirdelete", {S(d + "sub/")}));
    EXPECT_EQ(I(0), call("dirdelete", {S(d + "sub/deep/")}));
    EXPECT_FALSE(std::filesystem::exists(data + "sub/deep"));
    std::filesystem::create_directories(data + "sub/deep");
    EXPECT_EQ(I(0), call("dirdelete", {S(v)}));
    EXPECT_FALSE(std::filesystem::exists(top + "void"));
    EXPECT_TRUE(std::filesystem::exists(data + "f.txt"));
  }
  EXPECT_EQ("no", dir.read("data.txt"));
  EXPECT_EQ("no", dir.read("datax/x.txt"));
}

// A time stamp belongs to the file named, never to one that a search
// pattern would find beside it.
TEST_F(MountsTest, TimeStampsNameOneFile) {
  std::string box = dir.path + "box/";
  put(box + "a.txt", "a");
  ASSERT_EQ(0, hostfiles_settime((box + "a.txt").c_str(), 900000000));
  ASSERT_EQ(I(0), call("mount", {S("/d/"), S(box)}));
  EXPECT_EQ(I(900000000), call("fileinfo_timewrite", {S("/d/a.txt")}));
  for (const char* p : {"/d/*.txt", "/d/a?txt", "/d/*", "/d/a<", "/d/a.txt/", "/d/*/"})
    EXPECT_EQ(NIL, call("fileinfo_timewrite", {S(p)})) << p;
}

// The names that Windows takes for devices, in the spellings it accepts,
// in every place of a path under a mount.
std::vector<std::string> devicepaths() {
  std::vector<std::string> paths;
  for (const char* base : {"CON", "PRN", "AUX", "NUL", "COM1", "COM9", "LPT1", "LPT9", "CONIN$", "CONOUT$",
                           "COM\xc2\xb9", "LPT\xc2\xb3"}) {
    std::string upper = base, lower, mixed;
    for (size_t i = 0; i < upper.size(); i++) {
      char c = upper[i];
      char l = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
      lower += l;
      mixed += (i % 2) ? c : l;
    }
    for (const std::string& name : {upper, lower, mixed})
      for (const char* end : {"", ".txt", ".", "..", " ", ". .", " .txt"}) {
        std::string n = name + end;
        paths.push_back("/d/" + n);
        paths.push_back("/d/" + n + "/f.txt");
        paths.push_back("/d/a/" + n + "/b/f.txt");
      }
  }
  return paths;
}

// On nydwin every Files native refuses such a path at once, as one that
// does not resolve: nothing is opened, created or waited for. The Unix
// builds have no device names: there they are files like any other.
// Every path goes through realpath, and each native gets one path in 16,
// taken in turn, so that each meets every name, ending and place without
// making the heap stress builds slow.
TEST_F(MountsTest, DeviceNamesAreRefusedWhereTheSystemHasThem) {
  std::string box = dir.path + "box/";
  put(box + "ok.txt", "ok");
  ASSERT_EQ(I(0), call("mount", {S("/d/"), S(box)}));
  std::vector<std::string> paths = devicepaths();
  for (size_t i = 0; i < paths.size(); i++) {
    const std::string& p = paths[i];
    SCOPED_TRACE(p);
    if (testenv_unix) {
      // The bare name in each case (the first of its 21 paths: 7 ends in
      // 3 places) is a file like any other.
      if (i % 21) continue;
      EXPECT_EQ(I(0), call("save", {S("x"), S(p)}));
      EXPECT_EQ("x", text(call("load", {S(p)})));
      continue;
    }
    EXPECT_EQ(NIL, call("realpath", {S(p)}));
    for (size_t j = 0; j < REFUSALS; j++)
      if ((i + j) % 16 == 0) {
        EXPECT_TRUE(refused(j, p)) << REFUSED[j];
      }
  }
  if (!testenv_unix) {
    EXPECT_EQ(dir.path, text(call("getcurrentdir")));
    std::set<std::string> left;
    for (const auto& e : std::filesystem::recursive_directory_iterator(box)) left.insert(e.path().filename().string());
    EXPECT_EQ(std::set<std::string>{"ok.txt"}, left);
  }
}

// Names that merely resemble those of devices are files and folders on
// every build, for every native.
TEST_F(MountsTest, NamesLikeDevicesAreFiles) {
  std::string box = dir.path + "box/";
  put(box + "ok.txt", "ok");
  ASSERT_EQ(I(0), call("mount", {S("/d/"), S(box)}));
  for (const char* name : {"COM0", "LPT10", "CONSOLE", "nul_x", "auxiliary.txt", "con_", "NULL"}) {
    SCOPED_TRACE(name);
    std::string p = std::string("/d/") + name;
    EXPECT_EQ(I(0), call("save", {S("x"), S(p)}));
    EXPECT_EQ("x", text(call("load", {S(p)})));
    EXPECT_EQ(I(0), call("append", {S("y"), S(p)}));
    EXPECT_EQ(I(2), call("filesize", {S(p)}));
    EXPECT_NE(NIL, call("filesign", {S(p)}));
    EXPECT_EQ(I(0), call("fileset_timewrite", {S(p), I(1000)}));
    EXPECT_EQ(I(1000), call("fileinfo_timewrite", {S(p)}));
    EXPECT_NE(NIL, call("realpath", {S(p)}));
    for (const char* n : {"fileOpenR", "fileOpenA", "fileOpenW"}) EXPECT_TRUE(opens(n, p)) << n;
    if (!testenv_unix) {
      EXPECT_EQ(I(0), call("copyfile", {S("/d/ok.txt"), S(p)}));
      EXPECT_EQ("ok", text(call("load", {S(p)})));
    }
    EXPECT_EQ(I(0), call("filedelete", {S(p)}));
    EXPECT_EQ(I(0), call("save", {S("z"), S(p + "/z.txt")}));
    EXPECT_EQ(std::set<std::string>{p + "/z.txt"}, list("listoffiles", p + "/"));
    EXPECT_EQ(std::set<std::string>{p + "/"}, list("listofsubdir", "/d/"));
    EXPECT_EQ(I(0), call("setcurrentdir", {S(p + "/")}));
    EXPECT_EQ("z", text(call("load", {S("z.txt")})));
    EXPECT_EQ(I(0), call("filedelete", {S("z.txt")}));
    EXPECT_EQ(I(0), call("setcurrentdir", {S("/d/")}));
    EXPECT_EQ(I(0), call("dirdelete", {S(p + "/")}));
  }
}

}  // namespace
