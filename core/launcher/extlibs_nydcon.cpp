// nydcon's extension libraries: no window and no OpenGL.
#include "adp_natives.h"
#include "mp3_natives.h"
#include "ogg_natives.h"
#include "sndt_natives.h"
#include "unx_audio.h"
#include "unx_timer.h"
#include "win_bitmap_natives.h"
#include "win_sock.h"
#include "winutil.h"

// Table of this executable's extension libraries, each an init function paired with its release
// function. The all-null entry marks the end, and the third field is false in every entry here,
// unlike the window entry of the other tables.
extern const ExtLib nyd_extlibs[] = {
    {timerInit, timerRelease, false},     {nydbitmapInit, nydbitmapRelease, false},
    {socketsInit, socketsRelease, false}, {nydsoundInit, nydsoundRelease, false},
    {nydoggInit, nydoggRelease, false},   {nydmp3Init, nydmp3Release, false},
    {nydadpInit, nydadpRelease, false},   {nydsndtInit, nydsndtRelease, false},
    {nullptr, nullptr, false},
};
