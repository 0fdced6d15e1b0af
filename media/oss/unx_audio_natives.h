// The natives of the sound output, with the Audio as their context.
#ifndef NYD_UNX_AUDIO_NATIVES_H
#define NYD_UNX_AUDIO_NATIVES_H

class Audio;

// Registers the table with the compiler: 0 or the registration's code.
int audioaddnatives(Audio* a);

#endif
