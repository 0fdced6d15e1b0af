// System natives: printing, log mask, time and dates (with the 31-bit time
// rules), stops, memory statistics and the file-association native.
#include <string>
#include <vector>

#include "interp_fixture.h"
#include "native_fixture.h"
#include "terminal.h"

namespace {

class StdlibSysTest : public NativeTest {};

struct EchoCase {
  const char* native;
  int arg;  // which argument below
  std::string expected;
};

TEST_F(StdlibSysTest, PrintingOutputAndResult) {
  // Arguments, built once; each case names one.
  std::vector<uint32_t> args = {
      I(5),                                                      // 0
      NIL,                                                       // 1
      I(-3),                                                     // 2
      string(std::string("a\0b", 3)),                            // 3
      F(1.5f),                                                   // 4
      list({I(1), NIL, I(3)}),                                   // 5
      list({string("x"), NIL}),                                  // 6
      list({F(0.25f)}),                                          // 7
      list({list({I(1)})}),                                      // 8
      list({list({F(1.0f), F(2.0f)}), NIL}),                     // 9
      list({list({string("a"), string("b")}), list({})}),        // 10
  };
  const EchoCase cases[] = {
      {"Iecho", 0, "5"},
      {"Iecho", 1, "nil"},
      {"Iecholn", 2, "-3\n"},
      {"Iecholn", 1, "nil\n"},
      {"Secho", 3, std::string("a\0b", 3)},
      {"Secho", 1, "nil"},
      {"Secholn", 3, "a\n"},
      {"Secholn", 1, "nil\n"},
      {"Fecho", 4, "1.500000"},
      {"Fecho", 1, "nil"},
      {"Fecholn", 4, "1.500000\n"},
      {"Fecholn", 1, "nil\n"},
      {"listIecho", 5, "1::nil::3::nil"},
      {"listIecholn", 5, "1::nil::3::nil\n"},
      {"listIecho", 1, "nil"},
      {"listSecho", 6, "x::nil::nil"},
      {"listSecholn", 6, "x::nil::nil\n"},
      {"listFecho", 7, "0.250000::nil"},
      {"listFecholn", 1, "nil\n"},
      {"listlistIecho", 8, "(1::nil)::\nnil\n"},
      {"listlistIecho", 1, "nil\n"},
      {"listlistFecho", 9, "(1.000000::2.000000::nil)::\n(nil)::\nnil\n"},
      {"listlistSecho", 10, "(a::b::nil)::\n(nil)::\nnil\n"},
  };
  for (const EchoCase& e : cases) {
    uint32_t arg = args[static_cast<size_t>(e.arg)];
    uint32_t result = 0;
    std::string out = userout([&] { result = callnative(e.native, {arg}); });
    EXPECT_EQ(e.expected, out) << e.native << " #" << e.arg;
    EXPECT_EQ(arg, result) << e.native << ": the argument is the result";
    m->drop(1);
  }
}

TEST_F(StdlibSysTest, LogMask) {
  EXPECT_EQ(I(-17), sysvalue("LOG_SYSTEM"));
  EXPECT_EQ(I(16), sysvalue("LOG_USER"));
  EXPECT_EQ(I(16), callnative("setlogmask", {sysvalue("LOG_USER")}));
  EXPECT_EQ(16, term->getmask());
  EXPECT_EQ(I(16), callnative("getlogmask"));
  // Only the program's own output gets through.
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  term->printf(1, "system");
  callnative("Iecho", {I(8)});
  EXPECT_EQ("8", ::testing::internal::GetCapturedStdout());
  EXPECT_EQ("", ::testing::internal::GetCapturedStderr());
  // The int of nil is 0: nothing gets through.
  EXPECT_EQ(NIL, callnative("setlogmask", {NIL}));
  EXPECT_EQ(0, term->getmask());
}

// gmtime 0 and a time past 2004, when the 31-bit int reads as negative.
TEST_F(StdlibSysTest, GmtimeReadsTheWordAsUnsigned31Bits) {
  const uint32_t late = 1700000000u << 1;  // 2023-11-14 22:13:20 UTC
  ASSERT_LT(VALTOINT(late), 0);
  struct {
    uint32_t time;
    std::vector<int> expected;
  } cases[] = {
      {I(0), {0, 0, 0, 1, 0, 1970, 4, 0}},
      {NIL, {0, 0, 0, 1, 0, 1970, 4, 0}},
      {late, {20, 13, 22, 14, 10, 2023, 2, 317}},
  };
  for (const auto& e : cases) {
    EXPECT_EQ(e.expected, ints(callnative("gmtime", {e.time})));
    m->drop(1);
  }
}

TEST_F(StdlibSysTest, TimeIsTheLow31BitsOfTheSeconds) {
  uint32_t before = static_cast<uint32_t>(::time(nullptr));
  uint32_t t = callnative("time");
  EXPECT_EQ(0u, t & 1);
  EXPECT_LE(before & 0x7FFFFFFFu, t >> 1);
  EXPECT_LE((t >> 1) - (before & 0x7FFFFFFFu), 2u);
  // Read back, the current date comes out (after 2004, the int is negative).
  EXPECT_LT(VALTOINT(t), 0);
  std::vector<int> now = ints(callnative("gmtime", {t}));
  EXPECT_GE(now[5], 2026);
}

TEST_F(StdlibSysTest, TimeMsDifferencesAreMeaningful) {
  uint32_t a = callnative("time_ms");
  uint32_t b = callnative("time_ms");
  EXPECT_EQ(0u, a & 1);
  // Both are 31-bit ints that may wrap: compare by subtraction.
  uint32_t elapsed = ((b - a) & 0xFFFFFFFEu) >> 1;
  EXPECT_LT(elapsed, 1000u);
}

TEST_F(StdlibSysTest, LocalDates) {
  NYD_UNIX_ONLY();
  {
    ZoneSetting utc("UTC");
    EXPECT_EQ(I(946684800), callnative("mktime", {I(0), I(0), I(0), I(1), I(0), I(2000)}));
    // Past 2^30 seconds the int is negative, and still converts back.
    uint32_t t2030 = callnative("mktime", {I(0), I(0), I(0), I(1), I(0), I(2030)});
    EXPECT_LT(VALTOINT(t2030), 0);
    EXPECT_EQ((std::vector<int>{0, 0, 0, 1, 0, 2030, 2, 0}), ints(callnative("localtime", {t2030})));
    // The platform normalises; the date that answers -1 gives the int -1.
    EXPECT_EQ(I(60), callnative("mktime", {I(0), I(1), I(0), I(1), I(0), I(1970)}));
    EXPECT_EQ(I(-1), callnative("mktime", {I(59), I(59), I(23), I(31), I(11), I(1969)}));
    EXPECT_EQ("Thu Jan  1 00:00:00 1970", str(callnative("ctime", {I(0)})));
    EXPECT_EQ("Tue Jan  1 00:00:00 2030", str(callnative("ctime", {t2030})));
  }
  {
    ZoneSetting est("EST5");  // five hours behind, no summer time
    EXPECT_EQ(I(946684800 + 5 * 3600), callnative("mktime", {I(0), I(0), I(0), I(1), I(0), I(2000)}));
    EXPECT_EQ((std::vector<int>{0, 0, 19, 31, 11, 1969, 3, 364}), ints(callnative("localtime", {NIL})));
    EXPECT_EQ("Wed Dec 31 19:00:00 1969", str(callnative("ctime", {NIL})));
    // gmtime ignores the zone.
    EXPECT_EQ((std::vector<int>{0, 0, 0, 1, 0, 1970, 4, 0}), ints(callnative("gmtime", {I(0)})));
  }
}

TEST_F(StdlibSysTest, MemoryStatsShape) {
  int depth = m->getstackused();
  int cycles = m->getstatgc();
  uint32_t stats = callnative("memorystats");
  ASSERT_NE(NIL, stats);
  std::vector<int> s = ints(stats);
  ASSERT_EQ(5u, s.size());
  EXPECT_GT(s[0], 0);  // heap words
  EXPECT_GE(s[1], 0);  // live after the last cycle
  EXPECT_LE(s[1], s[0] + 1);
  EXPECT_EQ(m->getstacktotal(), s[2]);
  EXPECT_EQ(depth + 3, s[3]);  // the three values pushed before it count
  // Read before the tuple's allocation, which may complete cycles.
  EXPECT_GE(s[4], cycles);
  EXPECT_LE(s[4], m->getstatgc());
}

TEST_F(StdlibSysTest, RegsuffixAnswersNilHere) {
  NYD_UNIX_ONLY();
  EXPECT_EQ(NIL, callnative("regsuffix", {string("abc")}));
  EXPECT_EQ(NIL, callnative("regsuffix", {NIL}));
}

// The stop hook, recorded; like the real stop it acts once.
int hookcalls = 0, hookflag = -1;
void recordhook(Memory* m, int close) {
  if (m->stopped) return;
  hookcalls++;
  hookflag = close;
  m->term->echoonoff(0);  // as the real stop does
  m->stop();
}

class StdlibStopTest : public StdlibSysTest {
 protected:
  ABORTHOOK saved = nullptr;
  void SetUp() override {
    StdlibSysTest::SetUp();
    saved = nyd_aborthook;
    nyd_aborthook = recordhook;
    hookcalls = 0;
    hookflag = -1;
  }
  void TearDown() override {
    nyd_aborthook = saved;
    term->echoonoff(1);
    StdlibSysTest::TearDown();
  }
};

TEST_F(StdlibStopTest, ExitStopsTheMachineWithoutClosing) {
  std::string out = messages(1, [&] { EXPECT_EQ(MTLERR_ABORT, nativecode("exit")); });
  EXPECT_EQ("\nInterpreter : Exit by user\n", out);
  EXPECT_EQ(1, hookcalls);
  EXPECT_EQ(1, hookflag);
  EXPECT_TRUE(m->stopped);
}

TEST_F(StdlibStopTest, ExitAndKillAsksForTheClose) {
  std::string out = messages(1, [&] { EXPECT_EQ(MTLERR_ABORT, nativecode("exitandkill")); });
  EXPECT_EQ("\nInterpreter : Exit and kill by user\n", out);
  EXPECT_EQ(1, hookcalls);
  EXPECT_EQ(0, hookflag);
}

// Through the interpreter: the run ends at once and nothing runs after.
class StdlibExitRun : public NativeCalls<InterpTest> {
 protected:
  ABORTHOOK saved = nullptr;
  void SetUp() override {
    NativeCalls<InterpTest>::SetUp();
    saved = nyd_aborthook;
    nyd_aborthook = recordhook;
    hookcalls = 0;
  }
  void TearDown() override {
    nyd_aborthook = saved;
    term->echoonoff(1);
    NativeCalls<InterpTest>::TearDown();
  }
};

INSTANTIATE_TEST_SUITE_P(Dispatch, StdlibExitRun, ::testing::Bool(), dispatchName);

TEST_P(StdlibExitRun, NoLanguageCodeRunsAfterExit) {
  uint32_t exitfun = sysvalue("exit");
  uint32_t viaexec = fun("viaexec", 0, 0, "rglobv.b 0; exec; drop; int.b 5; ret", {exitfun});
  uint32_t r = 0;
  EXPECT_EQ(MTLERR_ABORT, run(viaexec, {}, &r));
  EXPECT_EQ(1, hookcalls);
  EXPECT_TRUE(m->stopped);
  // A stopped machine runs nothing (the functions went with the heap; an
  // int stands in for one).
  EXPECT_EQ(MTLERR_ABORT, run(I(0), {}, &r));
  EXPECT_EQ(1, hookcalls);
  TearDown();
  SetUp();
  // Straight from compiled code the stop has emptied the stack, so the
  // height check answers first; either way the run ends there.
  std::string exitrec = std::to_string(VALTOPNT(sysvalue("exit")));
  uint32_t viaexecn = fun("viaexecn", 0, 0, "execn " + exitrec + "; drop; int.b 5; ret");
  EXPECT_NE(0, run(viaexecn, {}, &r));
  EXPECT_EQ(1, hookcalls);
  EXPECT_TRUE(m->stopped);
}

}  // namespace
