// The sound output driven through a pipe standing in for the device: the
// library registered as the executables do, the device's open giving a
// copy of the pipe's write end, its control requests logged and answered as
// a test asks, its writes going to the pipe (or counted, for a device that
// never refuses data).
#ifndef NYD_TEST_AUDIO_PIPE_H
#define NYD_TEST_AUDIO_PIPE_H

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "compile_harness.h"
#include "native_fixture.h"
#include "unx_audio.h"
#include "unx_hook.h"
#include "winutil.h"

struct PipeDevice {
  int rd = -1, wr = -1;  // the pipe; the device's descriptors are copies of wr
  bool openfails = false;
  int failrequest = -1;                       // the control request that fails
  int answerformat = 0;                       // when not 0, the format the driver writes back
  int writelimit = 0;                         // when not 0, a write takes at most this many bytes
  bool refuse = false;                        // every write is refused
  bool bottomless = false;                    // writes are taken whole and only counted
  std::vector<std::pair<int, int>> requests;  // (request, value asked)
  std::vector<int> writes;                    // sizes asked of each write
  int opens = 0, closes = 0;

  static inline PipeDevice* current = nullptr;

  static int open(const char*) {
    current->opens++;
    return current->openfails ? -1 : dup(current->wr);
  }
  static int control(int fd, int request, int* value) {
    PipeDevice* d = current;
    d->requests.emplace_back(request, *value);
    if (request == d->failrequest) return -1;
    if (request == AUDIODEV_NONBLOCK) return audiodevice_oss.control(fd, request, value);
    if (request == AUDIODEV_SETFMT && d->answerformat) *value = d->answerformat;
    return 0;
  }
  static int write(int fd, const char* bytes, int n) {
    PipeDevice* d = current;
    d->writes.push_back(n);
    if (d->refuse) return -1;
    if (d->writelimit && n > d->writelimit) n = d->writelimit;
    if (d->bottomless) return n;
    return audiodevice_oss.write(fd, bytes, n);
  }
  static void close(int fd) {
    current->closes++;
    ::close(fd);
  }

  // Everything the device has received so far.
  std::string received() const {
    std::string all;
    char chunk[4096];
    for (;;) {
      ssize_t k = read(rd, chunk, sizeof chunk);
      if (k <= 0) break;
      all.append(chunk, static_cast<size_t>(k));
    }
    return all;
  }
};

class AudioTest : public NativeCalls<CompileTest> {
 protected:
  Winutil* winutil = nullptr;
  Unxhook* hook = nullptr;
  Audio* audio = nullptr;
  PipeDevice dev;

  void SetUp() override {
    NativeCalls<CompileTest>::SetUp();
    int fds[2];
    ASSERT_EQ(0, pipe(fds));
    dev.rd = fds[0];
    dev.wr = fds[1];
    fcntl(dev.rd, F_SETFL, O_NONBLOCK);
    PipeDevice::current = &dev;
    static const ExtLib soundonly[] = {{nydsoundInit, nydsoundRelease, false}, {nullptr, nullptr, false}};
    const ExtLib* saved = Winutil::libraries;
    Winutil::libraries = soundonly;
    winutil = new Winutil(0);
    ASSERT_EQ(0, winutil->start(m));
    Winutil::libraries = saved;
    hook = winutil->getunxhook();
    audio = static_cast<Audio*>(m->util->libs->obj);
    audio->device = {"/dev/audio", PipeDevice::open, PipeDevice::control, PipeDevice::write, PipeDevice::close};
  }
  void TearDown() override {
    // Deleting the machine releases the library, which needs the loop.
    NativeCalls<CompileTest>::TearDown();
    delete winutil;
    ::close(dev.rd);
    ::close(dev.wr);
    PipeDevice::current = nullptr;
  }

  // soundPlayStart's answer: 0 started, -1 nil.
  int start(int channels, int rate, int bits, int count, int bytes) {
    uint32_t w = callnative("soundPlayStart", {I(channels), I(rate), I(bits), I(count), I(bytes)});
    m->drop(1);
    return w == NIL ? -1 : VALTOINT(w);
  }
  int stop() {
    uint32_t w = callnative("soundPlayStop");
    m->drop(1);
    return VALTOINT(w);
  }
  std::string buffer(int i) const { return std::string(audio->buffers[i], static_cast<size_t>(audio->buffersize)); }
  void fill(int i, char c) { memset(audio->buffers[i], c, static_cast<size_t>(audio->buffersize)); }
  // Sets the data callback to a function of the last compiled package.
  void datacallback(const char* name) {
    callnative("soundPlayCbData", {fn(name)});
    m->drop(1);
  }
};

#endif
