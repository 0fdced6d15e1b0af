// The Mac sound output over the null output device.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "mac_audio_fixture.h"

namespace {

// The traces of finding the device; the device keeps the frame size it
// was last given.
std::string devicelines() {
  // The first framesize line is the size the device holds before the start, read back here because
  // the device keeps whatever size it was last given; the second is the size after the output's
  // own request, and the rest is the null device's fixed description.
  UInt32 frames = 0, size = sizeof frames;
  AudioDeviceGetProperty(NULLOUTPUT_DEVICE, 0, false, kAudioDevicePropertyBufferFrameSize, &size, &frames);
  return "name=Null Output\nmanufacturer=Nydel tests\nframesize = " + std::to_string(frames) +
         "\nframesize = 4096\nsamplerate = 44100.000000\nmNumberBuffers=1\nnbch=2\n";
}

// ---- starting and stopping ----

TEST_F(MacAudioTest, StartTracesTheRingAndTheDeviceAndAlwaysAnswersZero) {
  // Each case gives a block count and block size and the ring size the start traces; 16 blocks, a
  // negative count and a one-byte block all trace 1024, while 32 blocks of 4096 trace 35072.
  struct Case {
    int count, bytes;
    const char* ring;
  } cases[] = {{16, 4096, "1024"}, {32, 4096, "35072"}, {-3, 4096, "1024"}, {1, 1, "1024"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ring);
    std::string printed, device = devicelines();
    // Mask 4 captures traces only, so warnings are left out; the answer is 0 in every case.
    EXPECT_EQ(0, start(2, 22050, 16, c.count, c.bytes, &printed, 4));
    EXPECT_EQ(std::string("internal buffer size : ") + c.ring + "\n" + device, printed);
    EXPECT_EQ(atoi(c.ring), audio->ringsize);
    EXPECT_EQ(c.bytes, audio->blocksize);
    // Right after a start the block counts as fully used, so the first write event fetches data
    // before it writes anything.
    EXPECT_EQ(c.bytes, audio->blockpos);  // the first event fetches data first
    // The conversion buffer's frame count follows the device's frame size after the output's
    // request, here 4096.
    EXPECT_EQ(4096u, convframes);
    // Exactly one descriptor is watched: the write end of pipe A, for writability.
    ASSERT_EQ(1, hook->nfds);
    EXPECT_EQ(audio->pipeAw, hook->fds[0].fd);
    EXPECT_EQ(UNX_WRITE, hook->fds[0].flags);
    EXPECT_TRUE(audio->pumprunning);
    // Besides the fixture's stopped() checks, the stop also resets playbackfd and convbuf, the
    // globals the IO procedure reads.
    EXPECT_EQ(0, stop());
    EXPECT_TRUE(stopped());
    EXPECT_EQ(-1, playbackfd);
    EXPECT_EQ(nullptr, convbuf);
  }
}

// A start while playing is ignored: no messages, the same ring and pipe, and the first start's
// block size and bits.
TEST_F(MacAudioTest, ASecondStartChangesNothing) {
  ASSERT_EQ(0, start(2, 44100, 16, 32, 4096));
  char* ring = audio->ring;
  int a = audio->pipeAw;
  std::string printed;
  EXPECT_EQ(0, start(1, 8000, 8, 4, 100, &printed));
  EXPECT_EQ("", printed);
  EXPECT_EQ(ring, audio->ring);
  EXPECT_EQ(a, audio->pipeAw);
  EXPECT_EQ(4096, audio->blocksize);
  EXPECT_EQ(16, audio->bits);
}

// A block size of zero or below still answers 0, but nothing is allocated or registered and no
// warning is printed.
TEST_F(MacAudioTest, ABufferBelowOneByteStartsNothing) {
  for (int bytes : {0, -4096}) {
    std::string printed;
    EXPECT_EQ(0, start(2, 44100, 16, 32, bytes, &printed));
    EXPECT_EQ("", printed);
    EXPECT_TRUE(stopped());
  }
}

// Stopping without a start, or twice, answers 0; the descriptor count returns to its value before
// the start, so the pipes were closed.
TEST_F(MacAudioTest, StopTwiceOrWithoutAStartDoesNothing) {
  int fds = openfds();
  EXPECT_EQ(0, stop());
  EXPECT_TRUE(stopped());
  ASSERT_EQ(0, start(2, 44100, 16, 4, 4096));
  EXPECT_EQ(0, stop());
  EXPECT_EQ(0, stop());
  EXPECT_TRUE(stopped());
  EXPECT_EQ(fds, openfds());
  EXPECT_EQ(1, hook->nextevents());  // nothing left to wait for
}

// Each failure code names the step the null device refuses: finding the default output, adding the
// IO procedure, or starting. Each case starts twice, once to capture traces and once to capture
// warnings.
TEST_F(MacAudioTest, SetUpFailuresUndoWhatWasMadeAndStayStopped) {
  struct Case {
    const char* fail;
    std::string printed;
  } cases[] = {
      {"dOut", "unable to find the sound device err=0\n"},
      {"AddP", "unable to start the sound device err=1852797029\n"},
      {"Strt", "unable to start the sound device err=1852797029\n"},
  };
  int fds = openfds();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fail);
    setenv("NYD_NULLOUTPUT_FAIL", c.fail, 1);
    // The device's description as traces, the failure as a warning.
    std::string printed, device = strcmp(c.fail, "dOut") ? devicelines() : "";
    EXPECT_EQ(0, start(2, 44100, 16, 32, 4096, &printed, 4));
    EXPECT_EQ("internal buffer size : 35072\n" + device, printed);
    EXPECT_TRUE(stopped());
    EXPECT_EQ(0, start(2, 44100, 16, 32, 4096, &printed, 2));
    EXPECT_EQ(c.printed, printed);
    EXPECT_TRUE(stopped());
    EXPECT_EQ(nullptr, convbuf);
    // Failed starts leave no descriptors open.
    EXPECT_EQ(fds, openfds());
    EXPECT_EQ(0, stop());
  }
  // Nothing was left registered with the device: a start works again.
  unsetenv("NYD_NULLOUTPUT_FAIL");
  // This start would be refused by the null device, which takes one IO procedure at a time, if a
  // failed start had left its procedure added.
  EXPECT_EQ(0, start(2, 44100, 16, 32, 4096));
  EXPECT_TRUE(audio->pumprunning);
}

// With the frame-size request refused, the device keeps the size SetUp gave it, and the conversion
// buffer is sized to that instead of 4096; playback still starts.
TEST_F(MacAudioTest, ADeviceKeepingItsFrameSizeConvertsThatMany) {
  setenv("NYD_NULLOUTPUT_FAIL", "fsiz", 1);
  std::string printed;
  EXPECT_EQ(0, start(2, 44100, 16, 32, 4096, &printed));
  EXPECT_NE(std::string::npos, printed.find("framesize = 512\nframesize = 512\n"));
  EXPECT_EQ(512u, convframes);
  EXPECT_TRUE(audio->pumprunning);
}

// ---- the natives ----

TEST_F(MacAudioTest, VolumeSetsTheMasterVolumeAndAnswersItsFirstArgument) {
  // The master volume is the first argument over 65536: 65536 gives 1.0, 32768 gives 0.5. The
  // second argument has no effect, and the answer is the first argument unchanged.
  struct Case {
    int first, second;
    float vol;
  } cases[] = {{65536, 0, 1.0f}, {32768, 12345, 0.5f}, {0, -1, 0.0f}};
  for (const Case& c : cases) {
    uint32_t w = NIL;
    EXPECT_EQ("###volume " + std::to_string(c.first) + ".000000\n",
              messages(4, [&] { w = callnative("soundPlayVolume", {I(c.first), I(c.second)}); }));
    EXPECT_EQ(I(c.first), w);
    m->drop(1);
    EXPECT_EQ(c.vol, mastervol.load());
  }
}

// After the package's root is removed and a full collection runs, both callbacks are still in
// cbblock, so that block must keep them alive.
TEST_F(MacAudioTest, CallbacksAreStoredInTheRootedBlock) {
  OK("fun data i = \"x\";;\nfun closed = 0;;");
  EXPECT_EQ(I(0), callnative("soundPlayCbData", {fn("data")}));
  EXPECT_EQ(I(0), callnative("soundPlayCbClose", {fn("closed")}));
  m->drop(2);
  m->removeroot(pkg);
  m->fullGC();
  EXPECT_EQ(fn("data"), TABGET(audio->cbblock, AUDIO_CBDATA));
  EXPECT_EQ(fn("closed"), TABGET(audio->cbblock, AUDIO_CBCLOSE));
}

// ---- filling the block ----

TEST_F(MacAudioTest, ResultsAreCutOrCompletedWithSilence) {
  // The callback answers a short string, a long string, an empty string, then nil; reset sets n
  // back to 0 for the second pass.
  OK("var n = 0;;\n"
     "fun reset = set n = 0;;\n"
     "fun data i = set n = n + 1; if n == 1 then \"ab\" else if n == 2 then \"abcdefg\" "
     "else if n == 3 then \"\" else nil;;");
  for (int bits : {16, 8}) {
    SCOPED_TRACE(bits);
    ASSERT_EQ(0, start(2, 44100, bits, 32, 4));
    // Silence is a byte of 0x80 per byte for 8-bit samples, the unsigned midpoint, and zero bytes
    // for 16-bit.
    char s = bits == 8 ? '\x80' : '\0';
    std::string silent(4, s);
    // With the callback cleared to nil, a fill overwrites the 'q' bytes with silence and returns
    // 0.
    callnative("soundPlayCbData", {NIL});
    m->drop(1);
    memset(audio->block, 'q', 4);
    EXPECT_EQ(0, audio->OutFillBuffer());  // no callback
    EXPECT_EQ(silent, block());
    call("reset");
    datacallback("data");
    // "ab" is padded with two silent bytes, "abcdefg" is cut to the 4-byte block, and both the
    // empty string and nil give a silent block.
    std::string want[] = {std::string("ab") + s + s, "abcd", silent, silent};
    for (const std::string& w : want) {
      memset(audio->block, 'q', 4);
      // A block position equal to the size marks the block as used, as after a write; each fill
      // resets it to 0.
      audio->blockpos = 4;
      EXPECT_EQ(0, audio->OutFillBuffer());
      EXPECT_EQ(0, audio->blockpos);
      EXPECT_EQ(w, block());
    }
    EXPECT_EQ(0, stop());
  }
}

// The callback raises an error: the fill returns nonzero, stops the machine and leaves "qq" in
// place. The next fill, on the stopped machine, returns MTLERR_ABORT and writes zero silence; the
// write descriptor stays registered.
TEST_F(MacAudioTest, AFailingCallbackKeepsItsBlockThenTheStoppedMachinePlaysSilence) {
  OK("fun data i = 1 / i; \"xx\";;");
  datacallback("data");
  ASSERT_EQ(0, start(2, 44100, 16, 32, 2));
  memset(audio->block, 'q', 2);
  EXPECT_NE(0, audio->OutFillBuffer());
  EXPECT_TRUE(m->stopped);
  EXPECT_EQ("qq", block());
  EXPECT_EQ(MTLERR_ABORT, audio->OutFillBuffer());
  EXPECT_EQ(std::string(2, '\0'), block());
  EXPECT_EQ(1, hook->nfds);
  audio->PlayStop();
  EXPECT_TRUE(stopped());
}

// A callback that stops the output must end the event without touching the released state. One
// that stops and restarts leaves the new 8-bit, 8-byte block marked as used, with one descriptor
// registered.
TEST_F(MacAudioTest, ACallbackThatStopsOrRestartsEndsTheEvent) {
  OK("fun stopping i = soundPlayStop; \"zzzz\";;\n"
     "fun restarting i = soundPlayStop; soundPlayStart 2 44100 8 32 8; \"zzzz\";;");
  datacallback("stopping");
  ASSERT_EQ(0, start(2, 44100, 16, 32, 4));
  // stdoutof keeps anything printed during the event out of the test's output.
  stdoutof([&] { audioEventPlayData(audio->pipeAw, audio, UNX_WRITE); });
  EXPECT_TRUE(stopped());

  datacallback("restarting");
  ASSERT_EQ(0, start(2, 44100, 16, 32, 4));
  stdoutof([&] { audioEventPlayData(audio->pipeAw, audio, UNX_WRITE); });
  ASSERT_NE(nullptr, audio->block);
  EXPECT_EQ(8, audio->blocksize);
  EXPECT_EQ(8, audio->blockpos);
  EXPECT_EQ(8, audio->bits);
  EXPECT_EQ(1, hook->nfds);
}

// ---- the IO procedure ----

TEST_F(MacAudioTest, TheIOProcedureFillsWhatFitsAndSilence) {
  // Channels beyond the second are zero; frames beyond convframes (4) are zero; when the writer
  // closes after half the frames, the rest is zero; zero channels give all zeros.
  struct Case {
    UInt32 channels, floats;
    int frames;          // frames read
    bool ended;          // the stream ends after half of them
    const char* layout;  // per float: L, R or 0
  } cases[] = {
      {2, 8, 4, false, "LRLRLRLR"},
      {1, 4, 4, false, "LLLL"},
      {4, 8, 2, false, "LR00LR00"},
      {2, 12, 4, false, "LRLRLRLR0000"},  // more than the conversion buffer holds
      {2, 8, 4, true, "LRLR0000"},
      {0, 8, 0, false, "00000000"},
  };
  const int saved = playbackfd;
  // Four frames of two 16-bit samples take 16 bytes, matching convframes.
  char conv[16];
  convbuf = conv;
  convframes = 4;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    int p[2];
    ASSERT_EQ(0, pipe(p));
    // Frame f holds left 100 + f and right -(100 + f).
    int sent = c.ended ? c.frames / 2 : c.frames;
    for (int f = 0; f < sent; f++) {
      int16_t lr[2] = {static_cast<int16_t>(100 + f), static_cast<int16_t>(-100 - f)};
      ASSERT_EQ(4, write(p[1], lr, 4));
    }
    if (c.ended) close(p[1]);
    playbackfd = p[0];
    float out[12];
    // The 7.0 fill shows any write past mDataByteSize.
    for (float& f : out) f = 7.0f;
    AudioBufferList list;
    list.mNumberBuffers = 1;
    list.mBuffers[0] = {c.channels, c.floats * 4, out};
    // At volume 0.5, frame 1's left sample is 101 * 0.5 / 32768.
    mastervol.store(0.5f);
    EXPECT_EQ(0, IOProc(NULLOUTPUT_DEVICE, nullptr, nullptr, nullptr, &list, nullptr, nullptr));
    for (UInt32 i = 0; i < c.floats; i++) {
      char kind = c.layout[i];
      // With zero channels every expected float is 0, so the frame index does not matter.
      int f = c.channels ? static_cast<int>(i / c.channels) : 0;
      float want = kind == 'L' ? (100 + f) * 0.5f / 32768 : kind == 'R' ? -(100 + f) * 0.5f / 32768 : 0.0f;
      EXPECT_EQ(want, out[i]) << i;
    }
    for (UInt32 i = c.floats; i < 12; i++) EXPECT_EQ(7.0f, out[i]);  // never past the buffer
    close(p[0]);
    if (!c.ended) close(p[1]);
  }
  // No buffer, or no memory in it: nothing is read.
  AudioBufferList none;
  none.mNumberBuffers = 0;
  EXPECT_EQ(0, IOProc(NULLOUTPUT_DEVICE, nullptr, nullptr, nullptr, &none, nullptr, nullptr));
  none.mNumberBuffers = 1;
  none.mBuffers[0] = {2, 64, nullptr};
  EXPECT_EQ(0, IOProc(NULLOUTPUT_DEVICE, nullptr, nullptr, nullptr, &none, nullptr, nullptr));
  // The globals are reset so nothing after this test uses its stack buffer or its closed pipe.
  convbuf = nullptr;
  convframes = 0;
  playbackfd = saved;
}

}  // namespace
