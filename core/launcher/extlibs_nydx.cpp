// nydx's extension libraries: the window library third (its object is kept
// by Winutil) and OpenGL last.
#include "adp_natives.h"
#include "mp3_natives.h"
#include "ogg_natives.h"
#include "qgl.h"
#include "sndt_natives.h"
#include "unx_audio.h"
#include "unx_timer.h"
#include "unx_window.h"
#include "win_bitmap_natives.h"
#include "win_sock.h"
#include "winutil.h"

extern const ExtLib nyd_extlibs[] = {
    {timerInit, timerRelease, false},     {nydbitmapInit, nydbitmapRelease, false},
    {nydwindowInit, nydwindowRelease, true}, {socketsInit, socketsRelease, false},
    {nydsoundInit, nydsoundRelease, false}, {nydoggInit, nydoggRelease, false},
    {nydmp3Init, nydmp3Release, false},   {nydadpInit, nydadpRelease, false},
    {nydsndtInit, nydsndtRelease, false}, {nydglInit, nydglRelease, false},
    {nullptr, nullptr, false},
};
