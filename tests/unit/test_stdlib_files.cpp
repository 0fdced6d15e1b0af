// The file natives: whole files, listings, checksums, time stamps, paths and
// the File type, over a mount in a temporary directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

#include "alloc_probe.h"
#include "file.h"
#include "hostio_fixture.h"
#include "sign.h"
#include "terminal.h"

namespace {

class FilesTest : public HostIoTest {
 protected:
  std::string root;  // real directory of the mount "/d/"

  void SetUp() override {
    HostIoTest::SetUp();
    root = dir.path + "root/";
    std::filesystem::create_directories(root);
  }
  void mount() { EXPECT_EQ(I(0), call("mount", {S("/d/"), S(root)})); }
  void put(const std::string& real, const std::string& content) {
    std::filesystem::create_directories(std::filesystem::path(real).parent_path());
    std::ofstream(real, std::ios::binary) << content;
  }
  std::string get(const std::string& real) {
    std::ifstream in(real, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::set<std::string> strings(uint32_t list) {
    std::set<std::string> out;
    for (; list != NIL; list = TABGET(VALTOPNT(list), 1)) out.insert(str(TABGET(VALTOPNT(list), 0)));
    return out;
  }
};

TEST_F(FilesTest, BeforeAnyMountPathsAreUsedAsGiven) {
  std::string f = dir.path + "plain.txt";
  EXPECT_EQ(I(0), call("save", {S("abc"), S(f)}));
  EXPECT_EQ("abc", text(call("load", {S(f)})));
  EXPECT_EQ(f, text(call("realpath", {S(f)})));
  for (const char* n : {"listoffiles", "listofsubdir", "fullpath"}) EXPECT_EQ(NIL, call(n, {S(dir.path)})) << n;
}

TEST_F(FilesTest, ListingsAreLogicPathsOfOneKind) {
  mount();
  put(root + "a.txt", "1");
  put(root + "b.txt", "22");
  std::filesystem::create_directories(root + "s1");
  std::filesystem::create_directories(root + "s2");
  EXPECT_EQ((std::set<std::string>{"/d/a.txt", "/d/b.txt"}), strings(call("listoffiles", {S("/d/")})));
  EXPECT_EQ((std::set<std::string>{"/d/s1/", "/d/s2/"}), strings(call("listofsubdir", {S("/d/")})));
  // Elements are built on the cleaned full path, relative paths included.
  EXPECT_EQ((std::set<std::string>{"/d/s1/", "/d/s2/"}), strings(call("listofsubdir", {S("/d/s2/../")})));
  EXPECT_EQ(I(0), call("setcurrentdir", {S("/d/")}));
  EXPECT_EQ((std::set<std::string>{"/d/a.txt", "/d/b.txt"}), strings(call("listoffiles", {S("./")})));
  EXPECT_EQ(NIL, call("listoffiles", {S("/d")}));          // a directory needs its '/'
  EXPECT_EQ(NIL, call("listoffiles", {S("/d/s1/")}));      // empty
  EXPECT_EQ(NIL, call("listoffiles", {S("/d/missing/")}));  // cannot be opened
}

TEST_F(FilesTest, NoPathClimbsOutOfTheMounts) {
  mount();
  put(dir.path + "secret.txt", "secret");
  put(root + "in.txt", "inside");
  std::filesystem::create_directories(root + "x");
  EXPECT_EQ("inside", text(call("load", {S("/d/x/../in.txt")})));
  for (const char* p : {"/d/../secret.txt", "/d/x/../../secret.txt", "/../secret.txt", "/d/../../secret.txt",
                        "../secret.txt", "/d/x/../../../secret.txt"})
    EXPECT_EQ(NIL, call("load", {S(p)})) << p;
  for (const char* p : {"/d/../", "/d/x/../../", "/../"}) {
    EXPECT_EQ(NIL, call("listoffiles", {S(p)})) << p;
    EXPECT_EQ(NIL, call("listofsubdir", {S(p)})) << p;
  }
  EXPECT_EQ(I(-1), call("save", {S("x"), S("/d/../secret.txt")}));
  EXPECT_EQ("secret", get(dir.path + "secret.txt"));
  EXPECT_EQ(NIL, call("filedelete", {S("/d/../secret.txt")}));
  EXPECT_EQ(I(-1), call("setcurrentdir", {S("/d/../../")}));
}

// Every path-taking native, given logic paths that a prefix or a real
// folder spelled without its '/' used to let out of the folder: nothing
// beside the folder is read, listed, created, changed or deleted.
TEST_F(FilesTest, MountSpellingsKeepPathsInTheFolder) {
  std::string out = dir.path + "out/";
  std::string box = out + "box";
  put(out + "secret.txt", "secret");
  put(out + "boxpeek.txt", "peek");
  std::filesystem::create_directories(out + "empty");
  std::filesystem::create_directories(box + "/sub");
  EXPECT_EQ(I(0), call("mount", {S("/f"), S(box + "/")}));
  EXPECT_EQ(I(0), call("mount", {S("/g/"), S(box)}));
  EXPECT_EQ(I(0), call("mount", {S("/f/n"), S(box + "/n/")}));
  // Everything beside the box: names, contents and times.
  auto outside = [&] {
    std::set<std::string> seen;
    for (const auto& e : std::filesystem::recursive_directory_iterator(out)) {
      std::string name = e.path().string();
      if (name.compare(0, box.size(), box) == 0 &&
          (name.size() == box.size() || name[box.size()] == '/' || name[box.size()] == '\\'))
        continue;
      std::string entry = name + (e.is_directory() ? "/" : " " + get(name));
      entry += " " + std::to_string(e.last_write_time().time_since_epoch().count());
      seen.insert(entry);
    }
    return seen;
  };
  std::set<std::string> before = outside();
  for (const char* p : {"/f../secret.txt", "/F../secret.txt", "/f../x/../secret.txt", "/f..", "//f../secret.txt",
                        "/g../secret.txt", "/f../escaped.txt", "/f/n/../../secret.txt"}) {
    for (const char* n : {"load", "filesize", "filesign", "fileinfo_timewrite", "filedelete", "realpath",
                          "fileOpenR", "fileOpenW", "fileOpenA"})
      EXPECT_EQ(NIL, call(n, {S(p)})) << n << " " << p;
    EXPECT_EQ(NIL, call("fileset_timewrite", {S(p), I(1000)})) << p;
    EXPECT_EQ(I(-1), call("save", {S("x"), S(p)})) << p;
    EXPECT_EQ(I(-1), call("append", {S("x"), S(p)})) << p;
    EXPECT_EQ(NIL, call("copyfile", {S(p), S("/f/copy.txt")})) << p;
    EXPECT_EQ(NIL, call("copyfile", {S("/f/in.txt"), S(p)})) << p;
  }
  for (const char* p : {"/f../", "/f../empty/", "/g../", "/f/../"})
    for (const char* n : {"listoffiles", "listofsubdir", "dirdelete"}) EXPECT_EQ(NIL, call(n, {S(p)})) << n << " " << p;
  for (const char* p : {"/f/..", "/g/..", "/f/n/.."}) EXPECT_EQ(NIL, call("realpath", {S(p)})) << p;
  // A folder given without its '/' is joined with one, and the nested
  // prefix covers only its own folder: these stay inside.
  EXPECT_EQ(NIL, call("load", {S("/g/peek.txt")}));
  EXPECT_EQ(I(0), call("save", {S("in"), S("/g/peek.txt")}));
  EXPECT_EQ(I(0), call("fileset_timewrite", {S("/g/peek.txt"), I(1000)}));
  EXPECT_EQ(I(0), call("append", {S("!"), S("/g/x.txt")}));
  EXPECT_EQ(I(0), call("dirdelete", {S("/g/sub/")}));
  EXPECT_EQ(I(0), call("save", {S("n"), S("/f/n.txt")}));
  EXPECT_EQ("in", get(box + "/peek.txt"));
  EXPECT_EQ("!", get(box + "/x.txt"));
  EXPECT_EQ("n", get(box + "/n.txt"));
  EXPECT_FALSE(std::filesystem::exists(box + "/sub"));
  EXPECT_EQ(before, outside());
}

TEST_F(FilesTest, WholeFiles) {
  mount();
  put(root + "empty", "");
  EXPECT_EQ("", text(call("load", {S("/d/empty")})));
  EXPECT_EQ(NIL, call("load", {S("/d/missing")}));
  EXPECT_EQ(I(0), call("save", {S(std::string("a\0b", 3)), S("/d/new/deep/f.bin")}));
  EXPECT_EQ(std::string("a\0b", 3), get(root + "new/deep/f.bin"));
  EXPECT_EQ(I(0), call("append", {S("cd"), S("/d/new/deep/f.bin")}));
  EXPECT_EQ(I(5), call("filesize", {S("/d/new/deep/f.bin")}));
  EXPECT_EQ(I(0), call("save", {S("z"), S("/d/new/deep/f.bin")}));
  EXPECT_EQ("z", get(root + "new/deep/f.bin"));
  EXPECT_EQ(NIL, call("filesize", {S("/d/missing")}));
  EXPECT_EQ(I(-1), call("save", {S("x"), S("/d/dir/")}));
  for (const char* n : {"save", "append"}) {
    EXPECT_EQ(NIL, call(n, {NIL, S("/d/f")})) << n;
    EXPECT_EQ(NIL, call(n, {S("x"), NIL})) << n;
  }
}

// Sparse files stand for big ones without using the disk. A length past the
// language integers is nil for filesize, never a wrapped number; a file
// longer than any string is nil for load, never its first part.
TEST_F(FilesTest, BigFilesAreNeverCut) {
  mount();
  struct {
    const char* name;
    int64_t length;
    uint32_t filesize;
    bool loads;  // only the lengths that are cheap to load
  } cases[] = {
      {"int", (int64_t(1) << 30) - 1, I((1 << 30) - 1), false},
      {"past-int", int64_t(1) << 30, NIL, false},
      {"past-string", (int64_t(1) << 31) - 1, NIL, false},
      {"2g", int64_t(1) << 31, NIL, false},
      {"5g", int64_t(5) << 30, NIL, false},
      {"small", 3, I(3), true},
  };
  for (auto& c : cases) {
    put(root + c.name, "");
    std::error_code grown;  // sparse: no disk is used
    std::filesystem::resize_file(root + c.name, static_cast<uintmax_t>(c.length), grown);
    ASSERT_FALSE(grown) << c.name;
    std::string logic = std::string("/d/") + c.name;
    EXPECT_EQ(c.filesize, call("filesize", {S(logic)})) << c.name;
    File f(m->filesystem);
    ASSERT_EQ(0, f.openread(logic.c_str()));
    EXPECT_EQ(c.length, f.size()) << c.name;
    if (c.length > MAX_LENGTH) {
      // Longer than any string: refused before reading, as too long (the
      // interpreter makes that nil with a warning).
      S(logic);
      EXPECT_EQ(MTLERR_LENGTH, nativecode("load")) << c.name;
      m->drop(1);
      int length = -1;
      EXPECT_EQ(nullptr, f.getcontent(&length)) << c.name;
      EXPECT_EQ(nullptr, f.stream);
    } else if (c.loads) {
      EXPECT_EQ(std::string(3, '\0'), text(call("load", {S(logic)})));
    }
  }
}

// A write that cannot reach the disk is a failure, never a success.
TEST_F(FilesTest, FailedWritesGiveMinusOne) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  EXPECT_EQ(I(-1), call("save", {S("data"), S("/dev/full")}));
  EXPECT_EQ(I(-1), call("append", {S("data"), S("/dev/full")}));
  uint32_t f = callnative("fileOpenW", {S("/dev/full")});
  ASSERT_NE(NIL, f);
  EXPECT_EQ(I(-1), call("fileWrite", {f, S("data")}));
  m->drop(1);
}

TEST_F(FilesTest, ChecksumsInChunksEqualTheOnePassChecksum) {
  mount();
  std::string content(300 * 1024, '\0');
  for (size_t i = 0; i < content.size(); i++) content[i] = static_cast<char>(i * 7 + (i >> 9));
  put(root + "big", content);
  put(root + "none", "");
  Sign s;
  s.init();
  char want[17];
  s.sign(content.data(), static_cast<int>(content.size()), want, nullptr);
  EXPECT_EQ(want, text(call("filesign", {S("/d/big")})));
  EXPECT_EQ("0000000000000000", text(call("filesign", {S("/d/none")})));
  EXPECT_EQ(NIL, call("filesign", {S("/d/missing")}));
}

TEST_F(FilesTest, TimeStampsPast2004RoundTrip) {
  mount();
  put(root + "t", "x");
  for (uint32_t secs : {86400u, 1700000000u, 0x7fffffffu}) {
    uint32_t w = I(static_cast<int32_t>(secs));  // past 2^30 the integer reads negative
    EXPECT_EQ(I(0), call("fileset_timewrite", {S("/d/t"), w}));
    struct stat st;
    ASSERT_EQ(0, stat((root + "t").c_str(), &st));
    EXPECT_EQ(static_cast<time_t>(secs), st.st_mtime);
    EXPECT_EQ(w, call("fileinfo_timewrite", {S("/d/t")}));
  }
  EXPECT_EQ(I(0), call("fileset_timewrite", {S("/d/t"), NIL}));
  EXPECT_EQ(I(0), call("fileinfo_timewrite", {S("/d/t")}));
  EXPECT_EQ(NIL, call("fileinfo_timewrite", {S("/d/missing")}));
  EXPECT_EQ(NIL, call("fileset_timewrite", {S("/d/missing"), I(5)}));
  EXPECT_EQ(NIL, call("fileset_timewrite", {NIL, I(5)}));
}

TEST_F(FilesTest, DeletionAndPaths) {
  mount();
  put(root + "f", "x");
  std::filesystem::create_directories(root + "full/sub");
  EXPECT_EQ(I(0), call("filedelete", {S("/d/f")}));
  EXPECT_EQ(I(-1), call("filedelete", {S("/d/f")}));
  EXPECT_EQ(I(-1), call("dirdelete", {S("/d/full/")}));  // not empty
  EXPECT_EQ(NIL, call("dirdelete", {S("/d/full/sub")}));  // needs its '/'
  EXPECT_EQ(I(0), call("dirdelete", {S("/d/full/sub/")}));
  EXPECT_FALSE(std::filesystem::exists(root + "full/sub"));
  if (testenv_unix) {
    EXPECT_EQ(NIL, call("copyfile", {S("/d/a"), S("/d/b")}));
  }
  EXPECT_EQ(NIL, sysvalue("userdir"));
  EXPECT_EQ(root + "q", text(call("realpath", {S("/D/q")})));
  EXPECT_EQ("/d/q", text(call("logicpath", {S(root + "q")})));
  EXPECT_EQ("/d/q", text(call("fullpath", {S("/d/x/../q")})));
  EXPECT_EQ(I(0), call("setcurrentdir", {S("/d/full/")}));
  EXPECT_EQ("/d/full/", text(call("getcurrentdir")));
  EXPECT_EQ(I(-1), call("setcurrentdir", {S("/d/full")}));
  struct {
    const char* path;
    const char* dir;
  } cases[] = {{"a/b/c.txt", "a/b/"}, {"c.txt", ""}, {"/", "/"}, {"a/", "a/"}, {"", ""}};
  for (auto& c : cases) EXPECT_EQ(c.dir, text(call("dirfrompath", {S(c.path)}))) << c.path;
  for (const char* n : {"load", "filesize", "filesign", "listoffiles", "realpath", "fullpath", "logicpath",
                        "dirfrompath", "filedelete", "dirdelete", "setcurrentdir", "fileinfo_timewrite"})
    EXPECT_EQ(NIL, call(n, {NIL})) << n;
}

TEST_F(FilesTest, FileValues) {
  mount();
  put(root + "r", "abcdefghijklmn");
  uint32_t f = callnative("fileOpenR", {S("/d/r")});
  ASSERT_NE(NIL, f);
  EXPECT_EQ(I('a'), call("fileGetc", {f}));
  EXPECT_EQ(f, call("fileSeek", {f, I(10)}));
  EXPECT_EQ("klmn", text(call("fileRead", {f, I(10)})));  // 4 remain
  EXPECT_EQ(NIL, call("fileRead", {f, I(10)}));
  EXPECT_EQ(I(-1), call("fileGetc", {f}));
  EXPECT_EQ(f, call("fileSeek", {f, NIL}));  // nil seeks to 0
  EXPECT_EQ(f, call("fileSeek", {f, I(-3)}));  // a negative position stays
  EXPECT_EQ(NIL, call("fileRead", {f, I(0)}));
  EXPECT_EQ(NIL, call("fileRead", {f, NIL}));
  // A huge count gives what the file holds, and the heap grows by no more.
  int before = m->getmemorytotal();
  EXPECT_EQ("abcdefghijklmn", text(call("fileRead", {f, I(1 << 29)})));
  EXPECT_LT(m->getmemorytotal() - before, 1 << 16);
  EXPECT_EQ(I(0), call("fileClose", {f}));
  EXPECT_EQ(I(0), call("fileClose", {f}));
  EXPECT_EQ(NIL, call("fileGetc", {f}));
  EXPECT_EQ(NIL, call("fileRead", {f, I(4)}));
  EXPECT_EQ(I(-1), call("fileWrite", {f, S("x")}));
  m->drop(1);

  uint32_t w = callnative("fileOpenW", {S("/d/new/w")});
  ASSERT_NE(NIL, w);
  EXPECT_EQ(I(0), call("fileWrite", {w, S("12")}));
  EXPECT_EQ("12", get(root + "new/w"));  // flushed at once
  call("fileClose", {w});
  m->drop(1);
  uint32_t a = callnative("fileOpenA", {S("/d/new/w")});
  EXPECT_EQ(I(0), call("fileWrite", {a, S("3")}));
  call("fileClose", {a});
  m->drop(1);
  EXPECT_EQ("123", get(root + "new/w"));
  EXPECT_EQ(NIL, call("fileOpenR", {S("/d/missing")}));
  EXPECT_EQ(NIL, call("fileOpenR", {S("/elsewhere")}));
  for (const char* n : {"fileOpenR", "fileOpenW", "fileOpenA", "fileGetc", "fileClose"})
    EXPECT_EQ(NIL, call(n, {NIL})) << n;
}

// fileRead in pieces of any count gives the file whole and in order, and
// load gives it at once: every file length about the first read of a
// stream and the heap's first guess, every count about the length (the
// string made as long as the file has left, cut to fewer, or full).
TEST_F(FilesTest, ReadsOfAnyCountGiveTheWholeFile) {
  mount();
  for (int length : {1, 2, 4095, 65535, 65536, 65537, 131073}) {
    std::string want;
    for (int i = 0; i < length; i++) want += static_cast<char>(i * 31 + i / 253);
    put(root + "sweep", want);
    EXPECT_TRUE(want == text(call("load", {S("/d/sweep")}))) << length;
    for (int count : {1, length - 1, length, length + 1, 65536, 1 << 29}) {
      if (count < 1) continue;
      uint32_t f = callnative("fileOpenR", {S("/d/sweep")});  // kept on the stack
      ASSERT_NE(NIL, f);
      std::string got;
      for (int calls = 0; calls <= length; calls++) {
        uint32_t r = call("fileRead", {f, I(count)});
        if (r == NIL) break;
        ASSERT_LE(STRLEN(VALTOPNT(r)), static_cast<uint32_t>(count));
        got += text(r);
      }
      EXPECT_TRUE(want == got) << length << " by " << count;
      call("fileClose", {f});
      m->drop(1);
    }
  }
}

// A large result is made in the heap itself, the bytes read or made straight
// into it: no buffer of the C library as large as the result is filled and
// copied at every call (the C library gives such blocks back to the system
// when freed, and each call would fault its pages in again). The natives
// that make a large string at every call, file or not.
TEST_F(FilesTest, LargeResultsTakeNoBufferOfTheirSize) {
  mount();
  const int big = 4 << 20;
  std::string text;
  for (int i = 0; text.size() < size_t(big); i++) text += static_cast<char>('a' + (i * 7 + i / 13) % 19);
  put(root + "big", text);
  std::string half(big / 2, 'h');
  std::string zipped = str(callnative("zip", {S(text)}));
  m->drop(1);
  uint32_t f = callnative("fileOpenR", {S("/d/big")});  // kept on the stack
  ASSERT_NE(NIL, f);
  struct Case {
    const char* native;
    std::function<uint32_t()> run;
    size_t length;
  } cases[] = {
      {"fileRead", [&] { return call("fileRead", {f, I(big)}); }, size_t(big)},
      {"load", [&] { return call("load", {S("/d/big")}); }, size_t(big)},
      {"zip", [&] { return call("zip", {S(text)}); }, zipped.size()},
      {"unzip", [&] { return call("unzip", {S(zipped)}); }, size_t(big) + 1},
      {"strcat", [&] { return call("strcat", {S(half), S(half)}); }, size_t(big)},
      {"bufNew", [&] { return call("bufNew", {I(big)}); }, size_t(big)},
  };
  for (Case& c : cases) {
    allocprobe::reset();
    uint32_t r = c.run();
    ASSERT_NE(NIL, r) << c.native;
    EXPECT_EQ(c.length, STRLEN(VALTOPNT(r))) << c.native;
    if (allocprobe::available()) {
      EXPECT_LT(allocprobe::largest(), size_t(1) << 20) << c.native;
    }
  }
  EXPECT_LT(zipped.size(), text.size() / 2);
  call("fileClose", {f});
  m->drop(1);
}

TEST_F(FilesTest, CollectedFilesAreForgotten) {
  mount();
  put(root + "r", "x");
  callnative("fileOpenR", {S("/d/r")});
  m->drop(1);
  std::string out = messages(4, [&] { liveWords(); });
  EXPECT_NE(std::string::npos, out.find("Forget file ")) << out;
}

TEST_F(FilesTest, UserLogGoesToTheFile) {
  mount();
  uint32_t f = callnative("fileOpenW", {S("/d/user.log")});
  ASSERT_NE(NIL, f);
  EXPECT_EQ(f, call("echouserfile", {f}));
  EXPECT_EQ(I(-1), call("fileWrite", {f, S("x")}));  // now the terminal's
  userout([&] { term->printf(16, "to the log\n"); });
  EXPECT_EQ(NIL, call("echouserfile", {NIL}));  // off: the file is closed
  m->drop(1);
  EXPECT_EQ("to the log\n", get(root + "user.log"));
  userout([&] { term->printf(16, "nowhere\n"); });
  EXPECT_EQ("to the log\n", get(root + "user.log"));

  uint32_t s = callnative("fileOpenW", {S("/d/sys.log")});
  EXPECT_EQ(s, call("echosystemfile", {s}));
  messages(2, [&] { term->printf(2, "warning\n"); });
  call("fileClose", {s});  // a closed File switches the log off
  EXPECT_EQ("warning\n", get(root + "sys.log"));
  EXPECT_EQ(s, call("echosystemfile", {s}));
  m->drop(1);
  EXPECT_EQ(nullptr, term->syslog);
}

}  // namespace
