// The subset of the Mac sound interface's hardware-abstraction calls that
// the nydmac sound output uses, for building and testing it on Linux.
// Declared from the interface's public documentation; the calls are
// answered by the null output device of this folder.
#ifndef NYD_NULLOUTPUT_AUDIOHARDWARE_H
#define NYD_NULLOUTPUT_AUDIOHARDWARE_H

// Four-character codes are multi-character constants.
#pragma GCC system_header

#include <cstdint>

// Fixed-width types give the structs and calls the interface's field sizes.
typedef uint8_t Boolean;
typedef uint32_t UInt32;
typedef uint64_t UInt64;
typedef int32_t SInt32;
typedef float Float32;
typedef double Float64;
typedef SInt32 OSStatus;

typedef UInt32 AudioObjectID;
typedef AudioObjectID AudioDeviceID;
typedef UInt32 AudioHardwarePropertyID;
typedef UInt32 AudioDevicePropertyID;

// The null device fills only mSampleTime and passes the same timestamp for all three times.
struct AudioTimeStamp {
  Float64 mSampleTime;
  UInt64 mHostTime;
  Float64 mRateScalar;
  UInt64 mWordClockTime;
  UInt32 mFlags;
  UInt32 mReserved;
};

struct AudioBuffer {
  UInt32 mNumberChannels;
  // A count of bytes, not samples; an IO procedure must write no further than this into mData.
  UInt32 mDataByteSize;
  void* mData;
};

// mNumberBuffers entries follow; the declaration shows the first.
struct AudioBufferList {
  UInt32 mNumberBuffers;
  // A one-element array: a list with more buffers needs storage past the struct, and the null
  // device only ever builds or reports one.
  AudioBuffer mBuffers[1];
};

// Called on the device's own thread once per cycle, with the output list to fill and the client
// data given to AudioDeviceAddIOProc.
typedef OSStatus (*AudioDeviceIOProc)(AudioDeviceID inDevice, const AudioTimeStamp* inNow,
                                      const AudioBufferList* inInputData, const AudioTimeStamp* inInputTime,
                                      AudioBufferList* outOutputData, const AudioTimeStamp* inOutputTime,
                                      void* inClientData);

enum : UInt32 {
  kAudioDeviceUnknown = 0,

  kAudioHardwareNoError = 0,
  kAudioHardwareNotRunningError = 'stop',
  kAudioHardwareUnspecifiedError = 'what',
  kAudioHardwareUnknownPropertyError = 'who?',
  kAudioHardwareBadPropertySizeError = '!siz',
  kAudioHardwareIllegalOperationError = 'nope',
  kAudioHardwareBadDeviceError = '!dev',

  kAudioHardwarePropertyDefaultOutputDevice = 'dOut',
  kAudioDevicePropertyDeviceName = 'name',
  kAudioDevicePropertyDeviceManufacturer = 'makr',
  kAudioDevicePropertyBufferFrameSize = 'fsiz',
  kAudioDevicePropertyNominalSampleRate = 'nsrt',
  kAudioDevicePropertyStreamConfiguration = 'slay',
};

// The size argument carries the caller's room in bytes and comes back as the number of bytes
// written.
OSStatus AudioHardwareGetProperty(AudioHardwarePropertyID inPropertyID, UInt32* ioPropertyDataSize,
                                  void* outPropertyData);
OSStatus AudioDeviceGetProperty(AudioDeviceID inDevice, UInt32 inChannel, Boolean isInput,
                                AudioDevicePropertyID inPropertyID, UInt32* ioPropertyDataSize,
                                void* outPropertyData);
OSStatus AudioDeviceSetProperty(AudioDeviceID inDevice, const AudioTimeStamp* inWhen, UInt32 inChannel,
                                Boolean isInput, AudioDevicePropertyID inPropertyID, UInt32 inPropertyDataSize,
                                const void* inPropertyData);
OSStatus AudioDeviceAddIOProc(AudioDeviceID inDevice, AudioDeviceIOProc inProc, void* inClientData);
OSStatus AudioDeviceRemoveIOProc(AudioDeviceID inDevice, AudioDeviceIOProc inProc);
OSStatus AudioDeviceStart(AudioDeviceID inDevice, AudioDeviceIOProc inProc);
OSStatus AudioDeviceStop(AudioDeviceID inDevice, AudioDeviceIOProc inProc);

#endif
