// The Mac sound output registered as nydmac does, over the null output
// device; the device's settings come from the environment.
#ifndef NYD_TEST_MAC_AUDIO_FIXTURE_H
#define NYD_TEST_MAC_AUDIO_FIXTURE_H

#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "compile_harness.h"
#include "mac_audio.h"
#include "native_fixture.h"
#include "null_output.h"
#include "unx_hook.h"
#include "winutil.h"

// Everything written to standard output while f runs.
template <typename F>
std::string stdoutof(F f) {
  fflush(stdout);
  FILE* tmp = tmpfile();
  int saved = dup(1);
  dup2(fileno(tmp), 1);
  f();
  fflush(stdout);
  dup2(saved, 1);
  close(saved);
  std::string all;
  rewind(tmp);
  char chunk[1024];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, tmp)) > 0) all.append(chunk, n);
  fclose(tmp);
  return all;
}

inline int openfds() {
  int n = 0;
  DIR* d = opendir("/proc/self/fd");
  while (readdir(d)) n++;
  closedir(d);
  return n;
}

class MacAudioTest : public NativeCalls<CompileTest> {
 protected:
  Winutil* winutil = nullptr;
  Unxhook* hook = nullptr;
  Audio* audio = nullptr;

  void SetUp() override {
    unsetenv("NYD_NULLOUTPUT_FAIL");
    unsetenv("NYD_NULLOUTPUT_SINK");
    setenv("NYD_NULLOUTPUT_SPEEDUP", "16", 1);
    mastervol.store(1.0f);
    // The device keeps the frame size it was last given.
    UInt32 frames = NULLOUTPUT_FRAMES;
    AudioDeviceSetProperty(NULLOUTPUT_DEVICE, nullptr, 0, false, kAudioDevicePropertyBufferFrameSize, sizeof frames,
                           &frames);
    NativeCalls<CompileTest>::SetUp();
    static const ExtLib soundonly[] = {{nydsoundInit, nydsoundRelease, false}, {nullptr, nullptr, false}};
    const ExtLib* saved = Winutil::libraries;
    Winutil::libraries = soundonly;
    winutil = new Winutil(0);
    ASSERT_EQ(0, winutil->start(m));
    Winutil::libraries = saved;
    hook = winutil->getunxhook();
    audio = static_cast<Audio*>(m->util->libs->obj);
  }
  void TearDown() override {
    // Deleting the machine releases the library, which needs the loop.
    NativeCalls<CompileTest>::TearDown();
    delete winutil;
    unsetenv("NYD_NULLOUTPUT_FAIL");
  }

  // soundPlayStart's answer, with the terminal's messages under the mask
  // (warnings and traces by default) in *printed. Nothing goes into the
  // program's standard output.
  int start(int channels, int rate, int bits, int count, int bytes, std::string* printed = nullptr, int mask = 2 | 4) {
    uint32_t w = NIL;
    std::string out;
    std::string said = messages(mask, [&] {
      out = stdoutof([&] { w = callnative("soundPlayStart", {I(channels), I(rate), I(bits), I(count), I(bytes)}); });
    });
    EXPECT_EQ("", out) << "the sound output wrote into the program's output";
    m->drop(1);
    if (printed) *printed = said;
    return w == NIL ? -1 : VALTOINT(w);
  }
  int stop() {
    uint32_t w = callnative("soundPlayStop");
    m->drop(1);
    return VALTOINT(w);
  }
  // Sets the data callback to a function of the last compiled package.
  void datacallback(const char* name) {
    callnative("soundPlayCbData", {fn(name)});
    m->drop(1);
  }
  std::string block() const { return std::string(audio->block, static_cast<size_t>(audio->blocksize)); }
  bool stopped() const {
    return !audio->ring && !audio->block && audio->pipeAr < 0 && audio->pipeAw < 0 && audio->pipeBr < 0 &&
           audio->pipeBw < 0 && !audio->pumprunning && audio->device == kAudioDeviceUnknown && hook->nfds == 0;
  }
  // Event loop passes for about ms milliseconds.
  void runfor(int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end && audio->block) hook->nextevents();
  }
};

#endif
