// The copy native on Windows, answered as a deletion is. (Listings and
// time stamps are tested with the other file natives in tests/unit.)
#include <gtest/gtest.h>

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
