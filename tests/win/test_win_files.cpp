// The copy native on Windows, answered as a deletion is. (Listings and
// time stamps are tested with the other file natives in tests/unit.)
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "hostio_fixture.h"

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
