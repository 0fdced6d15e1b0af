// The null output device's settings, all read from the environment when the
// device is asked for them, so that a test can set them for the executable
// or for itself.
//   NYD_NULLOUTPUT_SINK      file that every cycle's samples are appended
//                            to, as native 32-bit floats; none when unset
//   NYD_NULLOUTPUT_SPEEDUP   cycles run this many times faster than real
//                            time (1 when unset)
//   NYD_NULLOUTPUT_FAIL      a four-character code: 'dOut' (no default
//                            device), 'fsiz' (the frame size cannot be set),
//                            'AddP' (no IO procedure accepted) or 'Strt'
//                            (the device does not start)
#ifndef NYD_NULL_OUTPUT_H
#define NYD_NULL_OUTPUT_H

#include <CoreAudio/AudioHardware.h>

constexpr UInt32 NULLOUTPUT_DEVICE = 73;
constexpr Float64 NULLOUTPUT_RATE = 44100.0;
constexpr UInt32 NULLOUTPUT_FRAMES = 512;  // frame size before any setting
constexpr UInt32 NULLOUTPUT_MAXFRAMES = 16384;

// Cycles run since the process started.
UInt32 nulloutput_cycles();

#endif
