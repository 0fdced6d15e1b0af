// A machine with the bitmap and window libraries on a real X display, a
// second connection as observer (geometry, properties, images, synthetic
// input through XTEST), and language programs compiled for callbacks.
#ifndef NYD_TEST_X11_FIXTURE_H
#define NYD_TEST_X11_FIXTURE_H

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "compile_harness.h"
#include "native_fixture.h"
#include "unx_window_x.h"
#include "win_bitmap_natives.h"
#include "winutil.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>

class XTestBase : public NativeCalls<CompileTest> {
 protected:
  Winutil* wu = nullptr;
  Nydwindow* nw = nullptr;
  Display* obs = nullptr;

  void SetUp() override {
    NativeCalls<CompileTest>::SetUp();
    static const ExtLib libs[] = {{nydbitmapInit, nydbitmapRelease, false},
                                  {nydwindowInit, nydwindowRelease, true},
                                  {nullptr, nullptr, false}};
    Winutil::libraries = libs;
    wu = new Winutil(0);
    ASSERT_EQ(0, wu->start(m));
    nw = wu->getnydwindow();
    ASSERT_NE(nullptr, nw);
    ASSERT_NE(nullptr, getenv("DISPLAY")) << "the display tests run on the Xvfb of the test fixture";
    obs = XOpenDisplay(nullptr);
    ASSERT_NE(nullptr, obs);
  }
  void TearDown() override {
    // Windows go with the machine's stop, the library with the Memory.
    CompileTest::TearDown();
    delete wu;
    if (obs) XCloseDisplay(obs);
  }

  // A native of the window table, run with value-word arguments; its
  // result (left on the stack).
  uint32_t nat(const char* name, std::initializer_list<uint32_t> args = {}) { return callnative(name, args); }
  static uint32_t I(int n) { return INTTOVAL(n); }

  Window idof(uint32_t win) { return _windowGetHwnd(win); }

  // Handles everything that reaches the machine's connection within the
  // time given, until `done` holds.
  template <class F>
  void pump(F done, int ms = 2000) {
    for (int t = 0; t < ms; t += 5) {
      XSync(obs, False);
      XSync(nw->display, False);
      x11Event(0, nw, 0);
      if (done()) return;
      usleep(5000);
    }
  }
  // Waits until at least n events are queued on the machine's connection.
  void waitqueued(int n) {
    for (int t = 0; t < 2000 && XEventsQueued(nw->display, QueuedAfterFlush) < n; t += 5) {
      XSync(obs, False);
      usleep(5000);
    }
  }

  // The global list `log` of the last compiled program, oldest first.
  std::vector<std::string> log() {
    std::vector<std::string> out;
    for (uint32_t l = TABGET(ref("log"), REF_VAL); l != NIL; l = TABGET(VALTOPNT(l), 1))
      out.insert(out.begin(), strval(TABGET(VALTOPNT(l), 0)));
    return out;
  }
  void clearlog() { m->tabset(ref("log"), REF_VAL, NIL); }
};

// Callbacks that note their arguments in `log`; `mk` makes a window with
// all of them set, and `closeanswer` is the close callback's answer (a
// `closedivisor` of 0 makes it fail).
inline const char* callbackprogram() {
  return R"(
var log = nil;;
var closeanswer = 0;;
var closedivisor = 1;;
fun note s = set log = s :: log; 0;;
fun n3 name a b c = note strcat name strcat " " strcat itoa a strcat " " strcat itoa b strcat " " itoa c;;
fun cl w x y b = n3 "click" x y b;;
fun dc w x y b = n3 "dclick" x y b;;
fun uc w x y b = n3 "unclick" x y b;;
fun mv w x y = note strcat "move " strcat itoa x strcat " " itoa y;;
fun mm w x y = note strcat "mouse " strcat itoa x strcat " " itoa y;;
fun sz w x y = note strcat "size " strcat itoa x strcat " " itoa y;;
fun pt w = note "paint";;
fun kd w k = note strcat "down " itoa k;;
fun ku w k = note strcat "up " itoa k;;
fun wh w s m x y = note strcat "wheel " strcat itoa s strcat " " strcat itoa m strcat " " strcat itoa x strcat " " itoa y;;
fun ds w = note "destroy";;
fun cs w = note "close"; closeanswer / closedivisor;;
fun mk x y =
  let windowCreate x y 100 80 WINDOW_NORMAL "events" -> w in
  (windowCbClick w #cl; windowCbDclick w #dc; windowCbUnclick w #uc;
   windowCbMousemove w #mm; windowCbMove w #mv; windowCbSize w #sz; windowCbPaint w #pt;
   windowCbKeydown w #kd; windowCbKeyup w #ku; windowCbMousewheel w #wh;
   windowCbDestroy w #ds; windowCbClose w #cs; w);;
)";
}

#endif
