// The device side of the Mac sound output: finding and configuring the
// default output device, and the IO procedure that turns the bytes of the
// playback descriptor into float samples.
#include <errno.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "mac_audio.h"
#include "terminal.h"

std::atomic<float> mastervol{1.0f};
int playbackfd = -1;
char* convbuf = nullptr;
UInt32 convframes = 0;

namespace {

constexpr UInt32 WANTFRAMES = 4096;

int16_t sampleat(const char* bytes, UInt32 i) {
  const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes) + 2 * i;
  return static_cast<int16_t>(b[0] | (b[1] << 8));
}

UInt32 getframesize(AudioDeviceID device) {
  UInt32 frames = 0;
  UInt32 size = sizeof frames;
  if (AudioDeviceGetProperty(device, 0, false, kAudioDevicePropertyBufferFrameSize, &size, &frames)) return 0;
  return frames;
}

void freeconversion() {
  free(convbuf);
  convbuf = nullptr;
  convframes = 0;
  playbackfd = -1;
}

}  // namespace

AudioDeviceID GetDefaultOutputDevice(Terminal* term) {
  AudioDeviceID device = kAudioDeviceUnknown;
  UInt32 size = sizeof device;
  OSStatus k = AudioHardwareGetProperty(kAudioHardwarePropertyDefaultOutputDevice, &size, &device);
  if (k || device == kAudioDeviceUnknown) {
    term->printf(2, "unable to find the sound device err=%d\n", static_cast<int>(k));
    return kAudioDeviceUnknown;
  }
  char text[1024];
  memset(text, 0, sizeof text);
  size = sizeof text - 1;
  AudioDeviceGetProperty(device, 0, false, kAudioDevicePropertyDeviceName, &size, text);
  term->printf(4, "name=%s\n", text);
  memset(text, 0, sizeof text);
  size = sizeof text - 1;
  AudioDeviceGetProperty(device, 0, false, kAudioDevicePropertyDeviceManufacturer, &size, text);
  term->printf(4, "manufacturer=%s\n", text);

  term->printf(4, "framesize = %d\n", static_cast<int>(getframesize(device)));
  UInt32 frames = WANTFRAMES;
  AudioDeviceSetProperty(device, nullptr, 0, false, kAudioDevicePropertyBufferFrameSize, sizeof frames, &frames);
  frames = getframesize(device);
  term->printf(4, "framesize = %d\n", static_cast<int>(frames));
  // The IO procedure converts at most this many frames a cycle.
  convbuf = frames ? static_cast<char*>(malloc(static_cast<size_t>(frames) * 4)) : nullptr;
  if (!convbuf) {
    term->printf(2, "unable to size the sound buffer\n");
    return kAudioDeviceUnknown;
  }
  convframes = frames;

  Float64 rate = 0;
  size = sizeof rate;
  AudioDeviceGetProperty(device, 0, false, kAudioDevicePropertyNominalSampleRate, &size, &rate);
  term->printf(4, "samplerate = %f\n", rate);

  // The stream configuration: a list of buffers, each with its channels.
  alignas(AudioBufferList) char layout[1024];
  memset(layout, 0, sizeof layout);
  size = sizeof layout;
  AudioBufferList* list = reinterpret_cast<AudioBufferList*>(layout);
  UInt32 nbuffers = 0, nbch = 0;
  if (!AudioDeviceGetProperty(device, 0, false, kAudioDevicePropertyStreamConfiguration, &size, layout)) {
    UInt32 room = (size - offsetof(AudioBufferList, mBuffers)) / sizeof(AudioBuffer);
    nbuffers = list->mNumberBuffers;
    for (UInt32 i = 0; i < nbuffers && i < room; i++) nbch += list->mBuffers[i].mNumberChannels;
  }
  term->printf(4, "mNumberBuffers=%d\n", static_cast<int>(nbuffers));
  term->printf(4, "nbch=%d\n", static_cast<int>(nbch));
  return device;
}

AudioDeviceID startaudio(int playback, Terminal* term) {
  AudioDeviceID device = GetDefaultOutputDevice(term);
  if (device == kAudioDeviceUnknown) {
    freeconversion();
    return kAudioDeviceUnknown;
  }
  playbackfd = playback;
  OSStatus k = AudioDeviceAddIOProc(device, IOProc, nullptr);
  if (!k) {
    k = AudioDeviceStart(device, IOProc);
    if (k) AudioDeviceRemoveIOProc(device, IOProc);
  }
  if (k) {
    term->printf(2, "unable to start the sound device err=%d\n", static_cast<int>(k));
    freeconversion();
    return kAudioDeviceUnknown;
  }
  return device;
}

void stopaudio(AudioDeviceID device) {
  // Synchronous: the current cycle ends, and none follows.
  AudioDeviceStop(device, IOProc);
  AudioDeviceRemoveIOProc(device, IOProc);
  freeconversion();
}

OSStatus IOProc(AudioDeviceID, const AudioTimeStamp*, const AudioBufferList*, const AudioTimeStamp*,
                AudioBufferList* output, const AudioTimeStamp*, void*) {
  if (!output || output->mNumberBuffers < 1 || !output->mBuffers[0].mData) return 0;
  AudioBuffer& out = output->mBuffers[0];
  float* dst = static_cast<float*>(out.mData);
  UInt32 room = out.mDataByteSize / sizeof(float);
  UInt32 channels = out.mNumberChannels;
  UInt32 n = channels ? room / channels : 0;
  if (n > convframes) n = convframes;
  // Two 16-bit samples a frame, waiting for them to arrive. At the end of
  // the stream (the pump has ended) or on a failed read, the rest of the
  // cycle is silence.
  size_t want = static_cast<size_t>(n) * 4, got = 0;
  while (got < want) {
    ssize_t k = read(playbackfd, convbuf + got, want - got);
    if (k > 0) {
      got += static_cast<size_t>(k);
    } else if (k < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  if (got < want) memset(convbuf + got, 0, want - got);
  float vol = mastervol.load(std::memory_order_relaxed);
  // Each frame's left and right go to the first two channels; a device with
  // other buffers gets what fits, and silence elsewhere.
  memset(dst, 0, static_cast<size_t>(room) * sizeof(float));
  UInt32 used = channels < 2 ? channels : 2;
  for (UInt32 f = 0; f < n; f++)
    for (UInt32 c = 0; c < used; c++)
      dst[f * channels + c] = static_cast<float>(sampleat(convbuf, 2 * f + c)) * vol / 32768.0f;
  return 0;
}
