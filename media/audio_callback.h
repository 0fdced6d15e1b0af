// The callback block of the sound outputs: a rooted table of three slots
// holding the program's functions. Every output build shares it.
#ifndef NYD_AUDIO_CALLBACK_H
#define NYD_AUDIO_CALLBACK_H

#include <cstdint>

class Memory;
typedef int (*NATIVE)(void* context);

// Slots of the callback block.
constexpr int AUDIO_CBDATA = 0;    // fun[I]S: buffer index -> its bytes
constexpr int AUDIO_CBCLOSE = 1;   // fun[]I: only the Windows output calls it
constexpr int AUDIO_CBRECORD = 2;  // fun[S I]I: only the recording build uses it
constexpr int AUDIO_CBSLOTS = 3;

// Makes the block, all slots nil, and roots it: its address, or 0.
uint32_t audiocbmake(Memory* m);

// Native body: stores the argument on top of the stack in a slot and
// answers 0 in place of it.
int audiocbset(Memory* m, uint32_t block, int slot);

// Runs the data callback with an integer argument. 0 with *result the
// string word, or NIL when there is no callback or it gave nil; otherwise
// the code of a failed push or run, with the stack as it was. The caller
// must not read the block once the machine has stopped (the stop frees it),
// and must use the result before the next allocation.
int audiocbdata(Memory* m, uint32_t block, int arg, uint32_t* result);

// The refill rules of a play buffer, given the data callback's result: nil
// gives silence, a shorter string is followed by silence, a longer one is
// cut to the buffer.
void audiocbcopy(uint32_t result, char* buffer, int size, char silence);

// Runs the close callback, when there is one. 0 or the code of a failed
// push or run, with the stack as it was; the result is dropped.
int audiocbclose(Memory* m, uint32_t block);

// Runs the record callback with (bytes, index), when there is one. 0 or
// the code of a failed push or run, with the stack as it was.
int audiocbrecord(Memory* m, uint32_t block, const char* bytes, int size, int index);

// The sound natives table, the same on every build; each output gives its
// own functions in table order (soundPlayStart, soundPlayStop,
// soundPlayCbData, soundPlayCbClose, soundPlayVolume) and its object as
// context. The code of the registration.
constexpr int AUDIO_NATIVES = 5;
int audioregister(Memory* m, const NATIVE functions[AUDIO_NATIVES], void* context);

// The table of a build that also records: the playback natives with
// soundRecCbData, soundRecStart and soundRecStop before soundPlayVolume.
constexpr int AUDIO_RECNATIVES = 8;
int audioregisterrec(Memory* m, const NATIVE functions[AUDIO_RECNATIVES], void* context);

#endif
