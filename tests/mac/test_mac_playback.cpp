// Playback through the three threads: the event loop, the pump and the
// null device's IO thread, checked through the device's sink file.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "mac_audio_fixture.h"

namespace {

// A ramp: block k of 2048 16-bit samples holds k*2048 .. k*2048+2047. The
// callback gives `blocks` of them, then silence (nil).
const char* RAMP =
    "var n = 0;;\n"
    "var blocks = 0;;\n"
    "fun setblocks k = set n = 0; set blocks = k;;\n"
    "fun calls = n;;\n"
    "fun ramp k = let bufNew 4096 -> b in (\n"
    "  for j = 0; j < 2048 do let k * 2048 + j -> v in (bufSet b 2 * j v & 255; bufSet b 2 * j + 1 (v >> 8) & 255);\n"
    "  bufToS b);;\n"
    "fun data i = set n = n + 1; if n <= blocks then ramp n - 1 else nil;;\n";

class MacPlaybackTest : public MacAudioTest {
 protected:
  std::string sink;

  void SetUp() override {
    MacAudioTest::SetUp();
    char name[] = "/tmp/nydsinkXXXXXX";
    int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    sink = name;
    setenv("NYD_NULLOUTPUT_SINK", sink.c_str(), 1);
  }
  void TearDown() override {
    MacAudioTest::TearDown();
    unsetenv("NYD_NULLOUTPUT_SINK");
    remove(sink.c_str());
  }

  std::vector<float> played() const {
    std::vector<float> all;
    FILE* f = fopen(sink.c_str(), "rb");
    if (!f) return all;
    float chunk[1024];
    size_t n;
    while ((n = fread(chunk, sizeof(float), 1024, f)) > 0) all.insert(all.end(), chunk, chunk + n);
    fclose(f);
    return all;
  }
  // Runs the event loop until the callback has been called `calls` times.
  void rununtil(int calls) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (VALTOINT(call("calls")) < calls && std::chrono::steady_clock::now() < end) hook->nextevents();
    ASSERT_GE(VALTOINT(call("calls")), calls);
  }
  // The samples are `count` ramp values times gain, then silence only.
  void expectramp(const std::vector<float>& got, int count, float gain) {
    ASSERT_GE(got.size(), static_cast<size_t>(count));
    int bad = 0;
    for (int i = 0; i < count && bad < 5; i++)
      if (got[i] != static_cast<float>(i) * gain / 32768.0f) {
        ADD_FAILURE() << "sample " << i << " is " << got[i];
        bad++;
      }
    for (size_t i = count; i < got.size() && bad < 5; i++)
      if (got[i] != 0.0f) {
        ADD_FAILURE() << "sample " << i << " is " << got[i] << " after the ramp";
        bad++;
      }
  }
};

TEST_F(MacPlaybackTest, TheCallbacksSamplesArriveInOrderScaledByTheVolume) {
  OK(RAMP);
  datacallback("data");
  struct Case {
    int first, second;
    float gain;
  } cases[] = {{65536, 3, 1.0f}, {32768, -77, 0.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    remove(sink.c_str());
    call("setblocks", {I(6)});
    messages(4, [&] { callnative("soundPlayVolume", {I(c.first), I(c.second)}); });
    m->drop(1);
    ASSERT_EQ(0, start(2, 44100, 16, 32, 4096));
    // The pipes and the ring hold about 40 blocks: after 80 calls the ramp
    // has gone through to the device.
    rununtil(80);
    EXPECT_EQ(0, stop());
    expectramp(played(), 6 * 2048, c.gain);
  }
}

TEST_F(MacPlaybackTest, EightBitSilenceIsReadAsSixteenBits) {
  ASSERT_EQ(0, start(2, 44100, 8, 32, 4096));
  runfor(100);
  EXPECT_EQ(0, stop());
  std::vector<float> got = played();
  ASSERT_GE(got.size(), 8192u);
  size_t i = 0;
  while (i < got.size() && got[i] == -32640.0f / 32768.0f) i++;
  EXPECT_GE(i, 8192u);
  // The stop ends the last cycle with silence.
  for (; i < got.size(); i++) ASSERT_EQ(0.0f, got[i]) << i;
}

TEST_F(MacPlaybackTest, StartStopCyclesLeaveNothingBehind) {
  OK(RAMP);
  datacallback("data");
  int fds = openfds();
  for (int round = 0; round < 4; round++) {
    SCOPED_TRACE(round);
    remove(sink.c_str());
    call("setblocks", {I(2)});
    ASSERT_EQ(0, start(2, 44100, 16, 16 + round, 4096));
    rununtil(60);
    EXPECT_EQ(0, stop());
    EXPECT_TRUE(stopped());
    expectramp(played(), 2 * 2048, 1.0f);
  }
  EXPECT_EQ(fds, openfds());
}

TEST_F(MacPlaybackTest, AStopWhileTheCallbackKeepsProducingReturnsSoon) {
  // Real time: the pipes, a large ring and the device all full.
  setenv("NYD_NULLOUTPUT_SPEEDUP", "1", 1);
  OK("fun data i = \"abcd\";;");
  datacallback("data");
  ASSERT_EQ(0, start(2, 44100, 16, 64, 4));
  runfor(300);
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(0, stop());
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
  // At most a cycle of the device (93 ms) and the pump's last turn.
  EXPECT_LT(ms, 1000);
  EXPECT_TRUE(stopped());
  std::vector<float> got = played();
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(static_cast<float>(0x6261) / 32768.0f, got[0]);
}

TEST_F(MacPlaybackTest, AMachineStopDuringPlaybackPlaysSilence) {
  OK(RAMP);
  datacallback("data");
  call("setblocks", {I(1000000)});
  ASSERT_EQ(0, start(2, 44100, 16, 32, 4096));
  rununtil(3);
  m->stop();
  // Playback goes on from the loop, with silent blocks and no callback.
  for (int i = 0; i < 60; i++) hook->nextevents();
  EXPECT_EQ(std::string(4096, '\0'), block());
  audio->PlayStop();
  EXPECT_TRUE(stopped());
  std::vector<float> got = played();
  ASSERT_GE(got.size(), 8192u);
  // The ramp, as far as it went, then silence to the end.
  size_t i = 0;
  while (i < got.size() && got[i] == static_cast<float>(i) / 32768.0f) i++;
  EXPECT_GE(i, 3u * 2048);
  for (; i < got.size(); i++) ASSERT_EQ(0.0f, got[i]) << i;
}

}  // namespace
