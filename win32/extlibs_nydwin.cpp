// nydwin's libraries, in their fixed order: timers, bitmaps, windows, SQL,
// sockets, sound, processes, camera, Ogg, MP3, ADPCM, SoundTouch, OpenGL.
// Each joins here, in its place, once it has its Windows half.
#include "adp_natives.h"
#include "mp3_natives.h"
#include "ogg_natives.h"
#include "qgl.h"
#include "sndt_natives.h"
#include "unx_timer.h"
#include "win_audio.h"
#include "win_bitmap_natives.h"
#include "win_camera.h"
#include "win_exec.h"
#include "win_sock.h"
#include "win_sql.h"
#include "win_window.h"
#include "winutil.h"

extern const ExtLib nyd_extlibs[] = {
    {timerInit, timerRelease, false},
    {nydbitmapInit, nydbitmapRelease, false},
    {nydwindowInit, nydwindowRelease, true},
    {sqlInit, sqlRelease, false},
    {socketsInit, socketsRelease, false},
    {nydsoundInit, nydsoundRelease, false},
    {execInit, execRelease, false},
    {camInit, camRelease, false},
    {nydoggInit, nydoggRelease, false},
    {nydmp3Init, nydmp3Release, false},
    {nydadpInit, nydadpRelease, false},
    {nydsndtInit, nydsndtRelease, false},
    {nydglInit, nydglRelease, false},
    {nullptr, nullptr, false},
};
