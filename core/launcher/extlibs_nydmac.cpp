// nydmac's extension libraries: nydx's order, with the sound output over
// the Mac's default output device. The window library is third (its object
// is kept by Winutil) and OpenGL last.
#include "adp_natives.h"
#include "mac_audio.h"
#include "mp3_natives.h"
#include "ogg_natives.h"
#include "qgl.h"
#include "sndt_natives.h"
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
