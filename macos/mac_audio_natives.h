// The natives of the Mac sound output, with the Audio as their context.
#ifndef NYD_MAC_AUDIO_NATIVES_H
#define NYD_MAC_AUDIO_NATIVES_H

class Audio;

// Registers the table with the compiler: 0 or the registration's code.
int audioaddnatives(Audio* a);

#endif
