// nydwin's libraries, in their fixed order: timers, bitmaps, windows, SQL,
// sockets, sound, processes, camera, Ogg, MP3, ADPCM, SoundTouch, OpenGL.
// Each joins here, in its place, once it has its Windows half.
#include "adp_natives.h"
#include "mp3_natives.h"
#include "ogg_natives.h"
#include "qgl.h"
#include "sndt_natives.h"
#include "win_bitmap_natives.h"
#include "win_window.h"
#include "winutil.h"

extern const ExtLib nyd_extlibs[] = {
    {nydbitmapInit, nydbitmapRelease, false},
    {nydwindowInit, nydwindowRelease, true},
    {nydoggInit, nydoggRelease, false},
    {nydmp3Init, nydmp3Release, false},
    {nydadpInit, nydadpRelease, false},
    {nydsndtInit, nydsndtRelease, false},
    {nydglInit, nydglRelease, false},
    {nullptr, nullptr, false},
};
