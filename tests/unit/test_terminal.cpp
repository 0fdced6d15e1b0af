// Terminal masks, echo, format growth and the two log files.
#include <gtest/gtest.h>

#include <string>

#include "file.h"
#include "files_tempdir.h"
#include "filesystem.h"
#include "terminal.h"

#ifdef __linux__
#include <dirent.h>
#include <unistd.h>
#endif

namespace {

// Console output of one step, both streams.
struct Console {
  std::string out, err;
};

template <typename F>
Console capture(F step) {
  // Both streams are captured before the step runs, so a message sent to the wrong one still shows
  // up in the other's string.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  step();
  Console c;
  c.out = testing::internal::GetCapturedStdout();
  c.err = testing::internal::GetCapturedStderr();
  return c;
}

// How many of this process's descriptors are open on the given file; -1
// where the host cannot tell.
int openCount(const std::string& path) {
#ifdef __linux__
  std::error_code ec;
  // The links under /proc/self/fd hold resolved absolute paths, so the given path is resolved the
  // same way; if it cannot be, the target is empty and no link matches it.
  std::string target = std::filesystem::canonical(path, ec).string();
  int count = 0;
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return -1;
  while (dirent* e = readdir(dir)) {
    char link[4096];
    std::string name = std::string("/proc/self/fd/") + e->d_name;
    // readlink writes no terminating zero, so its returned length bounds the string; entries such
    // as . and .. are not links and fail with n below zero.
    ssize_t n = readlink(name.c_str(), link, sizeof link - 1);
    if (n > 0 && std::string(link, static_cast<size_t>(n)) == target) count++;
  }
  closedir(dir);
  return count;
#else
  (void)path;
  return -1;
#endif
}

// Checks the number of descriptors open on path where the host can tell.
void expectOpen(const std::string& path, int expected) {
  int n = openCount(path);
  // Where the count is unknown the check is skipped rather than failed.
  if (n >= 0) {
    EXPECT_EQ(n, expected) << path;
  }
}

// The log file lands in a temporary directory: the logic root "/" is
// mounted there, so "log.txt" resolves to it.
class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp.ok());
    fs.mount("/", tmp.path.c_str());
    ASSERT_EQ(term.createlogfile(&fs), 0);
  }
  std::string log() const { return tmp.read("log.txt"); }

  // Members are destroyed in reverse order, so the terminal goes before the file system and the
  // temporary directory.
  FilesTempDir tmp;
  FileSystem fs{"/r/", "/"};
  Terminal term{0};
};

}  // namespace

TEST(TerminalStart, Defaults) {
  Terminal t(0);
  // -5 is ~4 in two's complement: every mask bit set except the value 4.
  EXPECT_EQ(t.getmask(), -5);  // every bit but the traces'
  EXPECT_EQ(t.echoon, 1);
  EXPECT_EQ(t.fmtsize, 64u);
  EXPECT_EQ(t.syslog, nullptr);
  EXPECT_EQ(t.userlog, nullptr);
  EXPECT_EQ(t.m, nullptr);
  // Without logs the console still gets everything.
  Console c = capture([&] {
    // Mask 4 alone is outside the default mask and dropped, while 2|4 prints because its bit 2 is
    // in the mask; mask 16 goes to standard output, the rest to standard error.
    t.printf(1, "sys %d\n", 1);
    t.printf(4, "Forget bignum %d\n", 7);
    t.printf(2 | 4, "warning %d\n", 2);
    t.printf(16, "user %s\n", "x");
  });
  EXPECT_EQ(c.err, "sys 1\nwarning 2\n");
  EXPECT_EQ(c.out, "user x\n");
  // The window operations exist and do nothing.
  t.colorchg();
  t.winrepaint();
  t.show();
  t.hide();
  t.suspendpaint(1);
  t.suspendpaint(0);
}

TEST_F(TerminalTest, MaskBitSixteenChoosesStreamAndLog) {
  struct Case {
    int mask;
    bool user;
  } cases[] = {{1, false}, {2, false}, {4, false}, {8, false}, {16, true}, {1 | 16, true}, {8 | 4, false}};
  // With every bit allowed, only the choice of stream and log is under test.
  term.setmask(-1);
  for (const Case& c : cases) {
    // Both files are opened for writing afresh each round, so the reads below see only this
    // round's message.
    File* sys = new File(&fs);
    File* user = new File(&fs);
    ASSERT_EQ(sys->openwrite("/sys.txt"), 0);
    ASSERT_EQ(user->openwrite("/user.txt"), 0);
    term.setlogsysfile(sys);
    term.setloguserfile(user);
    Console con = capture([&] { term.printf(c.mask, "m%d", c.mask); });
    std::string text = "m" + std::to_string(c.mask);
    EXPECT_EQ(con.out, c.user ? text : "") << c.mask;
    EXPECT_EQ(con.err, c.user ? "" : text) << c.mask;
    EXPECT_EQ(tmp.read("user.txt"), c.user ? text : "") << c.mask;
    EXPECT_EQ(tmp.read("sys.txt"), c.user ? "" : text) << c.mask;
  }
}

TEST_F(TerminalTest, PrintfTestsTheMaskEchoDoesNot) {
  // Only bit 8 passes printf: 8|16 prints, on standard output since bit 16 is set, while echo
  // writes whatever its mask, and the log gets every line that was written.
  term.setmask(8);
  EXPECT_EQ(term.getmask(), 8);
  Console c = capture([&] {
    term.printf(16, "dropped\n");
    term.printf(1 | 2 | 4, "dropped too\n");
    term.echo(16, "echoed\n");
    term.echo(1, "echoed sys\n");
    term.printf(8 | 16, "compiler\n");
    term.printf(8, "%s\n", "kept");
  });
  EXPECT_EQ(c.out, "echoed\ncompiler\n");
  EXPECT_EQ(c.err, "echoed sys\nkept\n");
  EXPECT_EQ(log(), "echoed\nechoed sys\ncompiler\nkept\n");
}

TEST_F(TerminalTest, EchoOffSilencesEverything) {
  // With echo off neither printf nor echo writes to the console or the log, whatever the mask.
  term.echoonoff(0);
  Console c = capture([&] {
    for (int mask : {-1, 1, 8, 16}) {
      term.setmask(mask);
      term.printf(mask, "p%d", 1);
      term.echo(mask, "e");
      term.echo(mask, "bytes", 5);
    }
  });
  EXPECT_EQ(c.out, "");
  EXPECT_EQ(c.err, "");
  EXPECT_EQ(log(), "");
  term.echoonoff(1);
  term.setmask(-1);
  c = capture([&] { term.printf(16, "back"); });
  EXPECT_EQ(c.out, "back");
  EXPECT_EQ(log(), "back");
}

TEST_F(TerminalTest, PrintfGrowsTheBufferUntilTheMessageFits) {
  struct Case {
    int length;
    size_t buffer;
  } cases[] = {{62, 64}, {63, 128}, {200, 256}, {5000, 8192}};
  for (const Case& c : cases) {
    Terminal t(0);
    // The message is exactly c.length characters: the four of "<|7>" around c.length - 4 letters;
    // the buffer grows by doubling from 64, so 200 ends at 256 and 5000 at 8192.
    std::string text(static_cast<size_t>(c.length) - 4, 'y');
    Console con = capture([&] { EXPECT_EQ(t.printf(1, "<%s|%d>", text.c_str(), 7), 0); });
    EXPECT_EQ(t.fmtsize, c.buffer) << c.length;
    EXPECT_EQ(con.err, "<" + text + "|7>") << c.length;
  }
  // Through the log as well, on the shared terminal.
  std::string msg(200, 'z');
  Console con = capture([&] { term.printf(16, "%s", msg.c_str()); });
  EXPECT_EQ(term.fmtsize, 256u);
  EXPECT_EQ(con.out, msg);
  EXPECT_EQ(log(), msg);
}

TEST_F(TerminalTest, EchoWritesExactlyTheGivenBytes) {
  const char text[] = "0123456789abcdef";
  std::string zero("ab\0cd", 5);
  Console c = capture([&] {
    term.echo(16, text + 5, 5);
    term.echo(16, zero.data(), 5);
    // The user and system echoes both reach log.txt, the one log serving both; the lengths 0 and
    // -3 write nothing.
    term.echo(1, zero.data(), 5);
    term.echo(16, text, 0);
    term.echo(16, text, -3);
  });
  EXPECT_EQ(c.out, "56789" + zero);
  EXPECT_EQ(c.err, zero);
  EXPECT_EQ(log(), "56789" + zero + zero);
}

TEST_F(TerminalTest, UserLogOffKeepsStandardOutputAndSystemLog) {
  // Turning the user log off leaves program output on standard output only, while system messages
  // still go to log.txt.
  term.setloguserfile(nullptr);  // the program's echouserfile with nil
  Console c = capture([&] {
    term.printf(16, "program\n");
    term.printf(1, "system\n");
  });
  EXPECT_EQ(c.out, "program\n");
  EXPECT_EQ(c.err, "system\n");
  EXPECT_EQ(log(), "system\n");
}

TEST_F(TerminalTest, RedirectingBothLogsClosesLogTxtOnce) {
  std::string logpath = tmp.path + "log.txt";
  // Both logs start on the same log.txt, held by a single descriptor.
  expectOpen(logpath, 1);

  File* sys = new File(&fs);
  ASSERT_EQ(sys->openwrite("/sys.txt"), 0);
  term.setlogsysfile(sys);
  expectOpen(logpath, 1);  // still the user log
  capture([&] {
    term.printf(1, "to sys\n");
    term.printf(16, "to log\n");
  });

  File* user = new File(&fs);
  ASSERT_EQ(user->openwrite("/user.txt"), 0);
  term.setloguserfile(user);
  // Once neither log uses log.txt its descriptor is closed.
  expectOpen(logpath, 0);
  capture([&] {
    term.printf(1, "sys again\n");
    term.printf(16, "user now\n");
  });

  EXPECT_EQ(log(), "to log\n");
  EXPECT_EQ(tmp.read("sys.txt"), "to sys\nsys again\n");
  EXPECT_EQ(tmp.read("user.txt"), "user now\n");
  // Setting a log to the File it already has keeps it open.
  term.setlogsysfile(sys);
  capture([&] { term.printf(1, "same\n"); });
  EXPECT_EQ(tmp.read("sys.txt"), "to sys\nsys again\nsame\n");
  // Both logs on one File again, then the destructor closes it once.
  term.setloguserfile(sys);
  capture([&] { term.printf(16, "shared\n"); });
  EXPECT_EQ(tmp.read("sys.txt"), "to sys\nsys again\nsame\nshared\n");
}

TEST_F(TerminalTest, SwitchingLogsOffInEitherOrder) {
  term.setlogsysfile(nullptr);
  term.setloguserfile(nullptr);
  Console c = capture([&] { term.printf(1 | 16, "console only"); });
  EXPECT_EQ(c.out, "console only");
  EXPECT_EQ(log(), "");
  // Switching both logs off closes log.txt; bit 16 in 1|16 still sends the message to standard
  // output only.
  expectOpen(tmp.path + "log.txt", 0);
}

TEST(TerminalLog, UnopenableLogStaysSetAndWritesNothing) {
  FileSystem fs("/r/", "/");
  fs.mount("/elsewhere/", "/nowhere/");  // "log.txt" resolves under no mount
  Terminal t(0);
  // createlogfile fails with -1, yet both log pointers are set and equal, and printing still
  // reaches the console.
  EXPECT_EQ(t.createlogfile(&fs), -1);
  EXPECT_NE(t.syslog, nullptr);
  EXPECT_EQ(t.syslog, t.userlog);
  Console c = capture([&] { t.printf(1, "still here"); });
  EXPECT_EQ(c.err, "still here");
}

TEST(TerminalLog, CreatingTheLogAgainReplacesTheOldOne) {
  FilesTempDir tmp;
  ASSERT_TRUE(tmp.ok());
  FileSystem fs("/r/", "/");
  fs.mount("/", tmp.path.c_str());
  Terminal t(0);
  ASSERT_EQ(t.createlogfile(&fs), 0);
  capture([&] { t.printf(1, "first"); });
  // The second createlogfile truncates: only "second" remains, and a single open descriptor shows
  // the first log was closed.
  ASSERT_EQ(t.createlogfile(&fs), 0);  // truncates
  capture([&] { t.printf(16, "second"); });
  EXPECT_EQ(tmp.read("log.txt"), "second");
  expectOpen(tmp.path + "log.txt", 1);
}
