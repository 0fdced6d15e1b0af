// The sound output through a pipe standing in for the device.
#include <gtest/gtest.h>

#include "audio_pipe.h"

namespace {

const std::string OKFORMAT16 = "expected format=16\naccepted format=16\nexpected stereo=1\naccepted stereo=1\n";

// ---- starting ----

TEST_F(AudioTest, StartFailuresPrintTheirMessageAndClaimTheOutput) {
  struct Case {
    bool openfails;
    int failrequest;
    std::string printed;
  } cases[] = {
      {true, -1, "unable to open /dev/audio\n"},
      {false, AUDIODEV_RESET, "Unable to reset OSS driver.  Possibly accessing an invalid file/device"},
      {false, AUDIODEV_SETFMT, "expected format=16\nUnable to set format"},
      {false, AUDIODEV_STEREO, "expected format=16\naccepted format=16\nexpected stereo=1\nUnable to set mono"},
      {false, AUDIODEV_SPEED, OKFORMAT16 + "Unable to set speed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.printed);
    dev.openfails = c.openfails;
    dev.failrequest = c.failrequest;
    int r = 0;
    EXPECT_EQ(c.printed, messages(4, [&] { r = start(2, 44100, 16, 4, 64); }));
    EXPECT_EQ(-1, r);
    EXPECT_EQ(c.openfails ? -1 : 1, audio->fd < 0 ? -1 : 1);
    EXPECT_EQ(nullptr, audio->buffers);
    EXPECT_EQ(0, hook->nfds);
    // Claimed: a new start changes nothing and prints nothing.
    int opens = dev.opens;
    EXPECT_EQ("", messages(4, [&] { r = start(2, 44100, 16, 4, 64); }));
    EXPECT_EQ(-1, r);
    EXPECT_EQ(opens, dev.opens);
    EXPECT_EQ(0, stop());
    EXPECT_EQ(0, audio->fd);
    EXPECT_EQ(c.openfails ? 0 : 1, dev.closes);
    dev.closes = 0;
  }
  // Once stopped, the output starts again.
  dev.openfails = false;
  dev.failrequest = -1;
  EXPECT_EQ(0, start(2, 44100, 16, 4, 64));
}

TEST_F(AudioTest, TheRealRequestsFailOnAPipe) {
  audio->device = audiodevice_oss;
  audio->device.open = PipeDevice::open;
  EXPECT_EQ("Unable to reset OSS driver.  Possibly accessing an invalid file/device",
            messages(4, [&] { EXPECT_EQ(-1, start(2, 44100, 16, 4, 64)); }));
  EXPECT_EQ(0, stop());
  // What the machine has: no device at all.
  if (access("/dev/audio", F_OK) == 0) GTEST_SKIP() << "a sound device exists here";
  audio->device = audiodevice_oss;
  EXPECT_EQ("unable to open /dev/audio\n", messages(4, [&] { EXPECT_EQ(-1, start(2, 44100, 16, 4, 64)); }));
  EXPECT_EQ(-1, audio->fd);
}

TEST_F(AudioTest, ARingBelowOneBufferOfOneByteIsRefusedBeforeTheDevice) {
  int sizes[][2] = {{0, 16}, {-1, 16}, {2, 0}, {2, -5}};
  for (auto& s : sizes) {
    EXPECT_EQ("", messages(4, [&] { EXPECT_EQ(-1, start(2, 8000, 16, s[0], s[1])); }));
    EXPECT_EQ(0, audio->fd);
  }
  EXPECT_EQ(0, dev.opens);
  EXPECT_EQ(0, start(2, 8000, 16, 1, 1));
}

TEST_F(AudioTest, BitsAndChannelsChooseFormatStereoAndSilence) {
  struct Case {
    int channels, bits, format, stereo;
    char silence;
  } cases[] = {
      {2, 16, 16, 1, 0}, {1, 8, 8, 0, '\x80'}, {0, 0, 8, 0, '\x80'}, {-3, -1, 8, 0, '\x80'}, {5, 9, 16, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    dev.requests.clear();
    std::string printed = messages(4, [&] { EXPECT_EQ(0, start(c.channels, 22050, c.bits, 3, 5)); });
    EXPECT_EQ("expected format=" + std::to_string(c.format) + "\naccepted format=" + std::to_string(c.format) +
                  "\nexpected stereo=" + std::to_string(c.stereo) + "\naccepted stereo=" + std::to_string(c.stereo) +
                  "\nspeed=22050\n",
              printed);
    std::vector<std::pair<int, int>> want = {{AUDIODEV_RESET, 0},
                                             {AUDIODEV_SETFMT, c.format},
                                             {AUDIODEV_STEREO, c.stereo},
                                             {AUDIODEV_SPEED, 22050},
                                             {AUDIODEV_NONBLOCK, 1}};
    EXPECT_EQ(want, dev.requests);
    EXPECT_EQ(c.format, audio->bits);
    ASSERT_EQ(3, audio->nbuffers);
    for (int i = 0; i < 3; i++) EXPECT_EQ(std::string(5, c.silence), buffer(i));
    // Watched for writing, and writes never wait.
    ASSERT_EQ(1, hook->nfds);
    EXPECT_EQ(audio->fd, hook->fds[0].fd);
    EXPECT_EQ(UNX_WRITE, hook->fds[0].flags);
    EXPECT_NE(0, fcntl(audio->fd, F_GETFL) & O_NONBLOCK);
    EXPECT_EQ(0, stop());
  }
}

TEST_F(AudioTest, TheDriversAnswerIsOnlyPrinted) {
  dev.answerformat = 8;
  EXPECT_EQ("expected format=16\naccepted format=8\nexpected stereo=0\naccepted stereo=0\nspeed=8000\n",
            messages(4, [&] { start(1, 8000, 16, 2, 4); }));
  EXPECT_EQ(16, audio->bits);
  EXPECT_EQ(std::string(4, '\0'), buffer(0));
}

TEST_F(AudioTest, ASecondStartLeavesTheRunningOutputAlone) {
  ASSERT_EQ(0, start(2, 44100, 16, 2, 8));
  int fd = audio->fd;
  char** ring = audio->buffers;
  EXPECT_EQ("", messages(4, [&] { EXPECT_EQ(-1, start(1, 8000, 8, 5, 3)); }));
  EXPECT_EQ(fd, audio->fd);
  EXPECT_EQ(ring, audio->buffers);
  EXPECT_EQ(2, audio->nbuffers);
  EXPECT_EQ(16, audio->bits);
  EXPECT_EQ(1, dev.opens);
}

TEST_F(AudioTest, StopReturnsToIdleAndTwiceDoesNothingMore) {
  EXPECT_EQ(0, stop());  // without a start
  ASSERT_EQ(0, start(2, 44100, 16, 2, 8));
  EXPECT_EQ(0, stop());
  EXPECT_EQ(0, audio->fd);
  EXPECT_EQ(0, audio->nbuffers);
  EXPECT_EQ(nullptr, audio->buffers);
  EXPECT_EQ(0, hook->nfds);
  EXPECT_EQ(1, dev.closes);
  EXPECT_EQ(0, stop());
  EXPECT_EQ(1, dev.closes);
  EXPECT_EQ(1, hook->nextevents());  // nothing left to wait for
}

// ---- the callbacks and the volume ----

TEST_F(AudioTest, VolumeIsPackedAndTheFirstArgumentIsTheResult) {
  EXPECT_EQ(-1, audio->volume);
  EXPECT_EQ(I(3), callnative("soundPlayVolume", {I(3), I(7)}));
  EXPECT_EQ((3 << 16) + 7, audio->volume);
  EXPECT_EQ(I(1), callnative("soundPlayVolume", {I(1), I(-1)}));
  EXPECT_EQ(0x1FFFF, audio->volume);
}

TEST_F(AudioTest, CallbacksAreStoredInTheRootedBlock) {
  OK("fun data i = \"x\";;\nfun closed = 0;;");
  EXPECT_EQ(I(0), callnative("soundPlayCbData", {fn("data")}));
  EXPECT_EQ(I(0), callnative("soundPlayCbClose", {fn("closed")}));
  m->drop(2);
  m->removeroot(pkg);  // only the callback block keeps them now
  m->fullGC();
  m->fullGC();
  EXPECT_EQ(fn("data"), TABGET(audio->cbblock, AUDIO_CBDATA));
  EXPECT_EQ(fn("closed"), TABGET(audio->cbblock, AUDIO_CBCLOSE));
  EXPECT_EQ(NIL, TABGET(audio->cbblock, AUDIO_CBRECORD));
  EXPECT_EQ(I(0), callnative("soundPlayCbData", {NIL}));
  EXPECT_EQ(NIL, TABGET(audio->cbblock, AUDIO_CBDATA));
}

// ---- the ring ----

TEST_F(AudioTest, TheLoopRefillsBuffersInRingOrder) {
  OK("var seen = nil;;\n"
     "fun data i = set seen = i :: seen; if i == 0 then \"AAAA\" else if i == 1 then \"BBBB\" else \"CCCC\";;\n"
     "fun getseen = seen;;");
  datacallback("data");
  ASSERT_EQ(0, start(1, 8000, 8, 3, 4));
  // Each pass of the loop writes one turn of the ring to the pipe.
  EXPECT_EQ(0, hook->nextevents());
  EXPECT_EQ(std::string(12, '\x80'), dev.received());
  EXPECT_EQ(0, hook->nextevents());
  EXPECT_EQ("AAAABBBBCCCC", dev.received());
  std::vector<int> order;
  for (uint32_t l = call("getseen"); l != NIL; l = TABGET(VALTOPNT(l), 1))
    order.insert(order.begin(), VALTOINT(TABGET(VALTOPNT(l), 0)));
  EXPECT_EQ((std::vector<int>{0, 1, 2, 0, 1, 2}), order);
}

// The ring starts silent, so the first callback's bytes go out after one
// whole turn of silence: every buffer of the ring, a ring of one included.
TEST_F(AudioTest, TheFirstBytesFollowAWholeRingOfSilence) {
  OK("fun data i = \"AB\";;");
  datacallback("data");
  for (int count : {1, 2, 5}) {
    ASSERT_EQ(0, start(1, 8000, 8, count, 2));
    EXPECT_EQ(0, hook->nextevents());
    EXPECT_EQ(std::string(2 * count, '\x80'), dev.received()) << count;
    EXPECT_EQ(0, hook->nextevents());
    EXPECT_EQ("AB", dev.received().substr(0, 2)) << count;
    EXPECT_EQ(0, stop());
    dev.received();
  }
}

TEST_F(AudioTest, ResultsAreCutOrFollowedBySilence) {
  OK("fun data i = if i == 0 then \"ab\" else if i == 1 then \"abcdefg\" else if i == 2 then \"\" else nil;;");
  datacallback("data");
  ASSERT_EQ(0, start(1, 8000, 8, 4, 4));
  for (int i = 0; i < 4; i++) fill(i, 'q');
  audioEventPlayData(audio->fd, audio, UNX_WRITE);
  EXPECT_EQ("ab\x80\x80", buffer(0));
  EXPECT_EQ("abcd", buffer(1));
  EXPECT_EQ("\x80\x80\x80\x80", buffer(2));
  EXPECT_EQ("\x80\x80\x80\x80", buffer(3));
  EXPECT_EQ(std::string(16, 'q'), dev.received());
}

TEST_F(AudioTest, WithoutADataCallbackEveryBufferIsSilence) {
  ASSERT_EQ(0, start(2, 8000, 16, 2, 3));
  fill(0, 'q');
  fill(1, 'q');
  int depth = m->getstackused();
  audioEventPlayData(audio->fd, audio, UNX_WRITE);
  EXPECT_EQ(std::string(3, '\0'), buffer(0));
  EXPECT_EQ(std::string(3, '\0'), buffer(1));
  EXPECT_EQ(depth, m->getstackused());
}

TEST_F(AudioTest, ShortAndRefusedWritesKeepTheirPlace) {
  OK("fun data i = \"zzzz\";;");
  datacallback("data");
  ASSERT_EQ(0, start(1, 8000, 8, 2, 4));
  fill(0, 'a');
  fill(1, 'b');
  dev.writelimit = 3;
  audioEventPlayData(audio->fd, audio, UNX_WRITE);
  EXPECT_EQ(0, audio->index);
  EXPECT_EQ(3, audio->offset);
  dev.refuse = true;
  audioEventPlayData(audio->fd, audio, UNX_WRITE);
  EXPECT_EQ(0, audio->index);
  EXPECT_EQ(3, audio->offset);
  dev.refuse = false;
  audioEventPlayData(audio->fd, audio, UNX_WRITE);  // the last byte of 0, then 3 of 1
  EXPECT_EQ((std::vector<int>{4, 1, 1, 4}), dev.writes);
  EXPECT_EQ("aaaabbb", dev.received());
  EXPECT_EQ("zzzz", buffer(0));
  EXPECT_EQ(1, audio->index);
  EXPECT_EQ(3, audio->offset);
}

TEST_F(AudioTest, ADeviceThatNeverRefusesGetsOneTurnOfTheRingPerEvent) {
  ASSERT_EQ(0, start(2, 8000, 16, 3, 8));
  dev.bottomless = true;
  audioEventPlayData(audio->fd, audio, UNX_WRITE);
  EXPECT_EQ(3u, dev.writes.size());
  audioEventPlayData(audio->fd, audio, UNX_WRITE);
  EXPECT_EQ(6u, dev.writes.size());
  EXPECT_EQ(0, audio->index);
}

TEST_F(AudioTest, ACallbackThatStopsOrRestartsEndsTheEvent) {
  OK("fun stopping i = soundPlayStop; \"zzzzzzzz\";;\n"
     "fun restarting i = soundPlayStop; soundPlayStart 1 8000 8 3 8; \"zzzzzzzz\";;");
  datacallback("stopping");
  ASSERT_EQ(0, start(1, 8000, 8, 2, 8));
  audioEventPlayData(audio->fd, audio, UNX_WRITE);
  EXPECT_EQ(1u, dev.writes.size());
  EXPECT_EQ(0, audio->fd);
  EXPECT_EQ(nullptr, audio->buffers);
  EXPECT_EQ(0, hook->nfds);

  datacallback("restarting");
  ASSERT_EQ(0, start(1, 8000, 8, 2, 8));
  dev.writes.clear();
  audioEventPlayData(audio->fd, audio, UNX_WRITE);
  EXPECT_EQ(1u, dev.writes.size());
  ASSERT_EQ(3, audio->nbuffers);
  for (int i = 0; i < 3; i++) EXPECT_EQ(std::string(8, '\x80'), buffer(i));
  EXPECT_EQ(0, audio->index);
  EXPECT_EQ(0, audio->offset);
  EXPECT_EQ(1, hook->nfds);
}

TEST_F(AudioTest, AFailingCallbackKeepsItsBufferThenTheStoppedMachinePlaysSilence) {
  OK("fun data i = if i == 0 then 1 / i; \"xx\";;");
  datacallback("data");
  ASSERT_EQ(0, start(1, 8000, 8, 2, 2));
  fill(0, 'q');
  fill(1, 'q');
  audioEventPlayData(audio->fd, audio, UNX_WRITE);
  EXPECT_TRUE(m->stopped);
  EXPECT_EQ("qq", buffer(0));
  EXPECT_EQ("\x80\x80", buffer(1));
  // The watch stays; the failed buffer plays once more, then every buffer
  // is silence.
  EXPECT_EQ(1, hook->nfds);
  audioEventPlayData(audio->fd, audio, UNX_WRITE);
  EXPECT_EQ("qqqqqq\x80\x80", dev.received());
  EXPECT_EQ("\x80\x80", buffer(0));
}

TEST_F(AudioTest, AStoppedMachineNeverReadsTheCallbackBlock) {
  OK("fun data i = \"xxxx\";;");
  datacallback("data");
  ASSERT_EQ(0, start(2, 8000, 16, 2, 4));
  fill(0, 'q');
  m->stop();
  EXPECT_EQ(MTLERR_ABORT, audio->OutFillBuffer(0));
  EXPECT_EQ(std::string(4, '\0'), buffer(0));
  audioEventPlayData(audio->fd, audio, UNX_WRITE);
  EXPECT_EQ(std::string(8, '\0'), dev.received());
}

TEST_F(AudioTest, ReleaseStopsTheOutput) {
  ASSERT_EQ(0, start(2, 8000, 16, 2, 4));
  nydsoundRelease(nullptr);
  EXPECT_EQ(1, hook->nfds);
  Audio* a = audio;
  m->util->libs->obj = nullptr;  // released here instead of at deletion
  nydsoundRelease(a);
  EXPECT_EQ(0, hook->nfds);
  EXPECT_EQ(1, dev.closes);
}

}  // namespace
