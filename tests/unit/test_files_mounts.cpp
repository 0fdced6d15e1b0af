// The file natives on the directories of mounts, whatever the spelling of
// the mounted folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "files_host.h"
#include "hostio_fixture.h"

namespace {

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
  std::set<std::string> list(const char* native, const std::string& path) {
    return strings(call(native, {S(path)}));
  }
  // The modification time of a real path, -1 when it has none.
  int64_t timeof(const std::string& real) {
    int64_t t;
    return hostfiles_gettime(real.c_str(), &t) ? -1 : t;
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
// separator) that a mount may be given, relative ones under the root.
std::vector<std::string> spellings(const std::string& at, const std::string& name) {
  return {name,          name + "/",      name + "/.",      "./" + name,          "x/../" + name,
          name + "/x/..", at + name,       at + name + "/",  at + name + "/."};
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

}  // namespace
