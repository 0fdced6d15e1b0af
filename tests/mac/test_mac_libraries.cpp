// nydmac's extension libraries: nydx's order with the Mac sound output.
#include <gtest/gtest.h>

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

// The table ends at the first entry whose init is null.
extern const ExtLib nyd_extlibs[];

namespace {

// The table must list these ten libraries in this order; only the window library has its window
// flag set.
TEST(MacLibraries, NydxOrderWithTheWindowThirdAndOpenGLLast) {
  const ExtLib want[] = {
      {timerInit, timerRelease, false},     {nydbitmapInit, nydbitmapRelease, false},
      {nydwindowInit, nydwindowRelease, true}, {socketsInit, socketsRelease, false},
      {nydsoundInit, nydsoundRelease, false}, {nydoggInit, nydoggRelease, false},
      {nydmp3Init, nydmp3Release, false},   {nydadpInit, nydadpRelease, false},
      {nydsndtInit, nydsndtRelease, false}, {nydglInit, nydglRelease, false},
  };
  // Counting stops at the first null init, so a table without that terminator would be read past
  // its end.
  int n = 0;
  while (nyd_extlibs[n].init) n++;
  ASSERT_EQ(10, n);
  for (int i = 0; i < n; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(want[i].init, nyd_extlibs[i].init);
    EXPECT_EQ(want[i].release, nyd_extlibs[i].release);
    EXPECT_EQ(want[i].window, nyd_extlibs[i].window);
  }
}

}  // namespace
