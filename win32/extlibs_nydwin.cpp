// nydwin's libraries, in their fixed order: timers, bitmaps, windows, SQL,
// sockets, sound, processes, camera, Ogg, MP3, ADPCM, SoundTouch, OpenGL.
// Each joins here, in its place, once it has its Windows half.
#include "adp_natives.h"
#include "unx_timer.h"
#include "win_sock.h"
#include "winutil.h"

extern const ExtLib nyd_extlibs[] = {
    {timerInit, timerRelease, false},
    {socketsInit, socketsRelease, false},
    {nydadpInit, nydadpRelease, false},
    {nullptr, nullptr, false},
};
