// The natives of waveOut playback and waveIn recording, with the Audio as
// their context.
#ifndef NYD_WIN_AUDIO_NATIVES_H
#define NYD_WIN_AUDIO_NATIVES_H

class Audio;

// Registers the table with the compiler: 0 or the registration's code.
int audioaddnatives(Audio* a);

#endif
