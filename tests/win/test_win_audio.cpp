// waveOut and waveIn without a sound device (the devices' own tests are
// tests/langwin/sound_*.nyd): the format, the open messages, the packed
// volume, the natives table, the handlers and messages that find no ring.
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "native_fixture.h"
#include "win_audio.h"
#include "winhook.h"
#include "winutil.h"

namespace {

uintptr_t instance() { return reinterpret_cast<uintptr_t>(GetModuleHandleA(nullptr)); }

class WinAudio : public NativeTest {
 protected:
  Winutil* util = nullptr;
  Audio* audio = nullptr;

  void SetUp() override {
    NativeTest::SetUp();
    util = new Winutil(instance());
    m->winutil = util;
    void* obj = nullptr;
    ASSERT_EQ(0, nydsoundInit(nullptr, m, &obj));
    audio = static_cast<Audio*>(obj);
  }
  void TearDown() override {
    nydsoundRelease(audio);
    m->winutil = nullptr;
    delete util;
    NativeTest::TearDown();
  }
};

}  // namespace

TEST(WinAudioFormat, BitsChannelsAndProducts) {
  struct Case {
    int rate, channels, bits;
    unsigned code;
    int wbits, align;
    uint32_t persecond;
  } cases[] = {
      {48000, 2, 16, 0, 16, 4, 192000},
      {8000, 1, 8, 0, 8, 1, 8000},
      {8000, 1, 0, 0, 8, 1, 8000},
      {8000, 1, -3, 0, 8, 1, 8000},
      {44100, 6, 9, 0, 16, 12, 529200},  // the channels go as they are
      {8000, 0, 16, WAVERR_BADFORMAT, 0, 0, 0},
      {8000, -1, 16, WAVERR_BADFORMAT, 0, 0, 0},
      {8000, 65536, 8, WAVERR_BADFORMAT, 0, 0, 0},
      {8000, 40000, 16, WAVERR_BADFORMAT, 0, 0, 0},  // the block alignment
      {0, 2, 16, WAVERR_BADFORMAT, 0, 0, 0},
      {-8000, 2, 16, WAVERR_BADFORMAT, 0, 0, 0},
      // 0x3FFFFFFF frames of 8 bytes a second: beyond 32 bits (a 32-bit
      // product wraps round to a small rate); of 4 bytes: just within.
      {0x3FFFFFFF, 4, 16, WAVERR_BADFORMAT, 0, 0, 0},
      {0x3FFFFFFF, 2, 16, 0, 16, 4, 0xFFFFFFFCu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " " << c.channels << " " << c.bits);
    WAVEFORMATEX f;
    ASSERT_EQ(c.code, audioformat(&f, c.rate, c.channels, c.bits));
    if (c.code) continue;
    EXPECT_EQ(WAVE_FORMAT_PCM, f.wFormatTag);
    EXPECT_EQ(c.channels, f.nChannels);
    EXPECT_EQ(static_cast<DWORD>(c.rate), f.nSamplesPerSec);
    EXPECT_EQ(c.wbits, f.wBitsPerSample);
    EXPECT_EQ(c.align, f.nBlockAlign);
    EXPECT_EQ(c.persecond, f.nAvgBytesPerSec);
  }
}

TEST(WinAudioFormat, OnlyFiveOpenFailuresHaveAMessage) {
  EXPECT_STREQ("Bad device ID\n", audioinerror(MMSYSERR_BADDEVICEID));
  EXPECT_STREQ("Device allready allocated\n", audioinerror(MMSYSERR_ALLOCATED));
  EXPECT_STREQ("No driver\n", audioinerror(MMSYSERR_NODRIVER));
  EXPECT_STREQ("No memory\n", audioinerror(MMSYSERR_NOMEM));
  EXPECT_STREQ("Bad Format\n", audioinerror(WAVERR_BADFORMAT));
  for (unsigned other : {1u, 3u, 5u, 8u, 11u, 33u}) EXPECT_EQ(nullptr, audioinerror(other)) << other;
}

TEST_F(WinAudio, TheEightNativesAndTheirTypes) {
  const char* names[] = {"soundPlayStart", "soundPlayStop", "soundPlayCbData", "soundPlayCbClose",
                         "soundRecCbData", "soundRecStart", "soundRecStop",    "soundPlayVolume"};
  int arities[] = {5, 0, 1, 1, 1, 5, 0, 2};
  for (int i = 0; i < 8; i++) {
    uint32_t f = sysvalue(names[i]);
    ASSERT_NE(NIL, f) << names[i];
    EXPECT_EQ(arities[i], VALTOINT(TABGET(VALTOPNT(f), FUN_NBARGS))) << names[i];
  }
  EXPECT_EQ(INTTOVAL(0), callnative("soundRecStop"));
  EXPECT_EQ(1, audio->recstopping);
  EXPECT_EQ(INTTOVAL(0), callnative("soundPlayStop"));
  EXPECT_EQ(1, audio->playstopping);
}

// The first argument is the high word (the right channel), in unsigned 32
// bits; it stays as the result.
TEST_F(WinAudio, PackedVolume) {
  EXPECT_EQ(-1, audio->volume);
  struct Case {
    int first, second;
    uint32_t packed;
  } cases[] = {
      {0xFFFF, 0, 0xFFFF0000u}, {0, 0xFFFF, 0x0000FFFFu}, {40000, 70000, 0x9C401170u}, {3, -1, 0x0003FFFFu},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(INTTOVAL(c.first), callnative("soundPlayVolume", {INTTOVAL(c.first), INTTOVAL(c.second)}));
    m->drop(1);
    EXPECT_EQ(c.packed, static_cast<uint32_t>(audio->volume));
  }
}

TEST_F(WinAudio, ARingBelowOneBufferOfOneByteGivesNil) {
  int sizes[][2] = {{0, 16}, {-1, 16}, {2, 0}, {2, -5}};
  for (const char* start : {"soundPlayStart", "soundRecStart"}) {
    for (auto& s : sizes) {
      EXPECT_EQ(NIL, callnative(start, {INTTOVAL(2), INTTOVAL(8000), INTTOVAL(16), INTTOVAL(s[0]), INTTOVAL(s[1])}));
      m->drop(1);
    }
  }
  EXPECT_EQ(nullptr, audio->out);
  EXPECT_EQ(nullptr, audio->in);
}

// The three device messages, newest first; only open devices keep the
// machine waiting.
TEST_F(WinAudio, HandlersOfTheDeviceMessages) {
  Winhook* hook = util->getwinhook();
  std::vector<int> msgs;
  for (WinhookMsg* e = hook->entries; e; e = e->next) {
    EXPECT_EQ(audio, e->obj);
    msgs.push_back(e->msg);
  }
  EXPECT_EQ((std::vector<int>{960, 956, 957}), msgs);
  EXPECT_FALSE(hook->pending());
  hook->busy = 1;
  EXPECT_TRUE(hook->pending());
  hook->busy = 0;
}

// A buffer message names its header by address: one that is not in the
// live ring, or comes from another device, finds nothing and reads
// nothing.
TEST_F(WinAudio, MessagesOfNoLiveRingFindNothing) {
  WAVEHDR heads[3] = {};
  Wavebuffer ring[3] = {};
  for (int i = 0; i < 3; i++) ring[i].head = &heads[i];
  EXPECT_EQ(1, Audio::findbuffer(ring, 3, reinterpret_cast<intptr_t>(&heads[1])));
  EXPECT_EQ(-1, Audio::findbuffer(ring, 2, reinterpret_cast<intptr_t>(&heads[2])));
  EXPECT_EQ(-1, Audio::findbuffer(nullptr, 3, reinterpret_cast<intptr_t>(&heads[0])));
  EXPECT_EQ(-1, Audio::findbuffer(ring, 3, 0));
  // No device: the messages change nothing (the header address is never
  // read).
  intptr_t stale = 0x7ff000001230;
  EXPECT_EQ(0, audioEventPlayData(audio, MM_WOM_DONE, 0, stale));
  EXPECT_EQ(0, audioEventRecData(audio, MM_WIM_DATA, 0, stale));
  EXPECT_EQ(0, audio->playout);
  EXPECT_EQ(0, audio->recout);
}

// After the machine's stop the close message runs nothing: the stop has
// freed the callback block.
TEST_F(WinAudio, NothingRunsOnceTheMachineIsStopped) {
  EXPECT_EQ(INTTOVAL(0), callnative("soundPlayCbClose", {sysvalue("Iecholn")}));
  m->drop(1);
  m->stop();
  EXPECT_EQ(0, audioEventPlayClose(audio, MM_WOM_CLOSE, 0, 0));
  EXPECT_EQ(MTLERR_ABORT, audio->OutFillBuffer(0));
  EXPECT_EQ(MTLERR_ABORT, audio->InReadBuffer(0));
}
