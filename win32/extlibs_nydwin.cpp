// nydwin's libraries, in their fixed order: timers, bitmaps, windows, SQL,
// sockets, sound, processes, camera, Ogg, MP3, ADPCM, SoundTouch, OpenGL.
// Each joins here, in its place, once it has its Windows half.
#include "adp_natives.h"
#include "win_exec.h"
#include "win_sql.h"
#include "winutil.h"

extern const ExtLib nyd_extlibs[] = {
    {sqlInit, sqlRelease, false},
    {execInit, execRelease, false},
    {nydadpInit, nydadpRelease, false},
    {nullptr, nullptr, false},
};
