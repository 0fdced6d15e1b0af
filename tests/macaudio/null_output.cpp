// One "Null Output" device: 44100 Hz, one buffer of two interleaved float
// channels. Once started, an IO thread paced by the monotonic clock calls
// the IO procedure once per cycle of frame-size frames and appends what it
// wrote to the sink file. A stop is synchronous: it returns after the
// current cycle, and no cycle follows.
#include "null_output.h"

#include <pthread.h>
#include <time.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The one device's state: the lock guards frames, running and stopping between the caller and the
// IO thread, while proc, client, sink and speedup are set from the caller's side.
struct NullDevice {
  pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
  UInt32 frames = NULLOUTPUT_FRAMES;
  AudioDeviceIOProc proc = nullptr;
  void* client = nullptr;
  bool running = false;
  bool stopping = false;  // read by the IO thread under the lock
  pthread_t thread;
  FILE* sink = nullptr;
  // The cycle period is divided by this.
  long speedup = 1;
};

NullDevice dev;
// Completed cycles, atomic so nulloutput_cycles can read it from another thread; it is never
// reset, so sample times keep counting across starts.
std::atomic<UInt32> cycles{0};

// Packs four characters with the first in the top byte, the layout the property constants use, so
// "fsiz" equals kAudioDevicePropertyBufferFrameSize.
constexpr UInt32 fourcc(const char* s) {
  return (UInt32(static_cast<unsigned char>(s[0])) << 24) | (UInt32(static_cast<unsigned char>(s[1])) << 16) |
         (UInt32(static_cast<unsigned char>(s[2])) << 8) | static_cast<unsigned char>(s[3]);
}

bool failing(UInt32 code) {
  const char* f = getenv("NYD_NULLOUTPUT_FAIL");
  // Only a value of exactly four characters can select a failure; anything else fails nothing.
  if (!f || strlen(f) != 4) return false;
  return fourcc(f) == code;
}

void addns(timespec* t, long ns) {
  t->tv_nsec += ns;
  // The loop carries whole seconds, so adding more than a second still leaves tv_nsec below one
  // billion.
  while (t->tv_nsec >= 1000000000L) {
    t->tv_nsec -= 1000000000L;
    t->tv_sec++;
  }
}

void* iothread(void*) {
  UInt32 frames = dev.frames;
  float* samples = static_cast<float*>(calloc(frames * 2, sizeof(float)));
  // For example, 4096 frames at 44100 Hz give about 92.9 ms per cycle, and a speedup of 16 gives
  // about 5.8 ms.
  long period = static_cast<long>(1e9 * frames / NULLOUTPUT_RATE) / dev.speedup;
  timespec next;
  // Deadlines are absolute and step from this start time, so late wakeups do not add drift.
  clock_gettime(CLOCK_MONOTONIC, &next);
  for (;;) {
    addns(&next, period);
    // A nonzero result, such as an interruption, is retried; with an absolute deadline the retry
    // sleeps only for what is left.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr)) {
    }
    pthread_mutex_lock(&dev.lock);
    bool stop = dev.stopping;
    pthread_mutex_unlock(&dev.lock);
    // The flag is checked after the sleep and before the procedure runs, so once a stop is seen no
    // further call is made.
    if (stop) break;
    // Zeroed each cycle, so whatever the procedure leaves unwritten is saved to the sink as
    // silence.
    memset(samples, 0, frames * 2 * sizeof(float));
    AudioBufferList out;
    out.mNumberBuffers = 1;
    out.mBuffers[0].mNumberChannels = 2;
    out.mBuffers[0].mDataByteSize = frames * 2 * sizeof(float);
    out.mBuffers[0].mData = samples;
    AudioTimeStamp now = {};
    // The sample time is cycles times frames, for example 2048 in the third cycle at 1024 frames.
    now.mSampleTime = static_cast<Float64>(cycles.load()) * frames;
    dev.proc(NULLOUTPUT_DEVICE, &now, nullptr, &now, &out, &now, dev.client);
    // Each cycle is flushed so its samples reach the file as soon as they are written.
    if (dev.sink) {
      fwrite(samples, sizeof(float), frames * 2, dev.sink);
      fflush(dev.sink);
    }
    cycles++;
  }
  free(samples);
  return nullptr;
}

// Copies a property of the given size, checking the caller's room.
OSStatus answer(UInt32* size, void* out, const void* value, UInt32 n) {
  // Room smaller than the value is refused with nothing copied; on success the size becomes the
  // byte count written.
  if (!size || !out || *size < n) return kAudioHardwareBadPropertySizeError;
  memcpy(out, value, n);
  *size = n;
  return kAudioHardwareNoError;
}

OSStatus answerstring(UInt32* size, void* out, const char* s) {
  // The count includes the terminating NUL.
  UInt32 n = static_cast<UInt32>(strlen(s)) + 1;
  return answer(size, out, s, n);
}

}  // namespace

UInt32 nulloutput_cycles() { return cycles.load(); }

OSStatus AudioHardwareGetProperty(AudioHardwarePropertyID id, UInt32* size, void* out) {
  if (id != kAudioHardwarePropertyDefaultOutputDevice) return kAudioHardwareUnknownPropertyError;
  // A simulated lookup failure still answers success, with the unknown device as the value.
  AudioDeviceID d = failing(id) ? static_cast<AudioDeviceID>(kAudioDeviceUnknown) : NULLOUTPUT_DEVICE;
  return answer(size, out, &d, sizeof d);
}

OSStatus AudioDeviceGetProperty(AudioDeviceID device, UInt32, Boolean isInput, AudioDevicePropertyID id,
                                UInt32* size, void* out) {
  if (device != NULLOUTPUT_DEVICE) return kAudioHardwareBadDeviceError;
  if (isInput) return kAudioHardwareIllegalOperationError;
  switch (id) {
    case kAudioDevicePropertyDeviceName:
      return answerstring(size, out, "Null Output");
    case kAudioDevicePropertyDeviceManufacturer:
      return answerstring(size, out, "Nydel tests");
    // Read under the lock because AudioDeviceSetProperty may write it at the same time.
    case kAudioDevicePropertyBufferFrameSize: {
      pthread_mutex_lock(&dev.lock);
      UInt32 frames = dev.frames;
      pthread_mutex_unlock(&dev.lock);
      return answer(size, out, &frames, sizeof frames);
    }
    case kAudioDevicePropertyNominalSampleRate: {
      Float64 rate = NULLOUTPUT_RATE;
      return answer(size, out, &rate, sizeof rate);
    }
    // One buffer of two channels sized for the current frames, with no data pointer.
    case kAudioDevicePropertyStreamConfiguration: {
      pthread_mutex_lock(&dev.lock);
      AudioBufferList list;
      list.mNumberBuffers = 1;
      list.mBuffers[0].mNumberChannels = 2;
      list.mBuffers[0].mDataByteSize = dev.frames * 2 * sizeof(float);
      list.mBuffers[0].mData = nullptr;
      pthread_mutex_unlock(&dev.lock);
      return answer(size, out, &list, sizeof list);
    }
    default:
      return kAudioHardwareUnknownPropertyError;
  }
}

OSStatus AudioDeviceSetProperty(AudioDeviceID device, const AudioTimeStamp*, UInt32, Boolean isInput,
                                AudioDevicePropertyID id, UInt32 size, const void* value) {
  if (device != NULLOUTPUT_DEVICE) return kAudioHardwareBadDeviceError;
  // Only the output buffer frame size can be set.
  if (isInput || id != kAudioDevicePropertyBufferFrameSize) return kAudioHardwareUnknownPropertyError;
  if (size != sizeof(UInt32) || !value) return kAudioHardwareBadPropertySizeError;
  UInt32 frames;
  memcpy(&frames, value, sizeof frames);
  // Sizes from 1 to NULLOUTPUT_MAXFRAMES are accepted unless "fsiz" is failing, which makes the
  // device refuse any size.
  if (failing(id) || frames < 1 || frames > NULLOUTPUT_MAXFRAMES) return kAudioHardwareIllegalOperationError;
  pthread_mutex_lock(&dev.lock);
  // A running device keeps its cycle size.
  OSStatus k = dev.running ? static_cast<OSStatus>(kAudioHardwareIllegalOperationError) : 0;
  if (!k) dev.frames = frames;
  pthread_mutex_unlock(&dev.lock);
  return k;
}

OSStatus AudioDeviceAddIOProc(AudioDeviceID device, AudioDeviceIOProc proc, void* client) {
  if (device != NULLOUTPUT_DEVICE) return kAudioHardwareBadDeviceError;
  // One procedure at a time is all the output needs.
  if (!proc || dev.proc || failing(fourcc("AddP"))) return kAudioHardwareIllegalOperationError;
  dev.proc = proc;
  dev.client = client;
  return kAudioHardwareNoError;
}

OSStatus AudioDeviceRemoveIOProc(AudioDeviceID device, AudioDeviceIOProc proc) {
  if (device != NULLOUTPUT_DEVICE) return kAudioHardwareBadDeviceError;
  // A running device's procedure cannot be removed, so it must be stopped first.
  if (!proc || proc != dev.proc || dev.running) return kAudioHardwareIllegalOperationError;
  dev.proc = nullptr;
  dev.client = nullptr;
  return kAudioHardwareNoError;
}

OSStatus AudioDeviceStart(AudioDeviceID device, AudioDeviceIOProc proc) {
  if (device != NULLOUTPUT_DEVICE) return kAudioHardwareBadDeviceError;
  if (!proc || proc != dev.proc || failing(fourcc("Strt"))) return kAudioHardwareIllegalOperationError;
  // Starting a running device succeeds without creating a second thread.
  if (dev.running) return kAudioHardwareNoError;
  const char* sink = getenv("NYD_NULLOUTPUT_SINK");
  // The sink opens in append mode, so each start adds to the file until a test removes it.
  dev.sink = sink && *sink ? fopen(sink, "ab") : nullptr;
  const char* speedup = getenv("NYD_NULLOUTPUT_SPEEDUP");
  // The speedup is read at each start; values below 1, including text that atol reads as 0, become
  // 1.
  dev.speedup = speedup ? atol(speedup) : 1;
  if (dev.speedup < 1) dev.speedup = 1;
  dev.stopping = false;
  // If the thread cannot be created, the sink is closed and the device stays stopped.
  if (pthread_create(&dev.thread, nullptr, iothread, nullptr)) {
    if (dev.sink) fclose(dev.sink);
    dev.sink = nullptr;
    return kAudioHardwareUnspecifiedError;
  }
  pthread_mutex_lock(&dev.lock);
  dev.running = true;
  pthread_mutex_unlock(&dev.lock);
  return kAudioHardwareNoError;
}

OSStatus AudioDeviceStop(AudioDeviceID device, AudioDeviceIOProc proc) {
  if (device != NULLOUTPUT_DEVICE) return kAudioHardwareBadDeviceError;
  if (!proc || proc != dev.proc) return kAudioHardwareIllegalOperationError;
  // Stopping a stopped device succeeds.
  if (!dev.running) return kAudioHardwareNoError;
  pthread_mutex_lock(&dev.lock);
  dev.stopping = true;
  pthread_mutex_unlock(&dev.lock);
  // The current cycle ends first; the thread sees the flag before the next.
  pthread_join(dev.thread, nullptr);
  pthread_mutex_lock(&dev.lock);
  dev.running = false;
  pthread_mutex_unlock(&dev.lock);
  // The sink is closed only after the join, once the thread's last write has finished.
  if (dev.sink) fclose(dev.sink);
  dev.sink = nullptr;
  return kAudioHardwareNoError;
}
