// A started machine with the hidden notification window, the bitmap and
// camera libraries and two test natives: testFrame, the frame
// callback's work (it checks and keeps the bitmap's picture), and testSlow,
// the same after a wait of several frame periods.
//
// Frames of the test driver (helpers/fakecap.cpp): frame n holds, at (x, y),
// blue n & 255, green (16 y + 8) & 255, red (16 x + 4) & 255.
#ifndef NYD_TEST_CAMERA_FIXTURE_H
#define NYD_TEST_CAMERA_FIXTURE_H

#include <windows.h>

#include <string>
#include <vector>

#include "compile_harness.h"
#include "extroots.h"
#include "native_fixture.h"
#include "stdlib_native.h"
#include "termring.h"
#include "util.h"
#include "win_bitmap.h"
#include "win_bitmap_natives.h"
#include "win_camera.h"
#include "win_console.h"
#include "winutil.h"

class CameraTest : public NativeCalls<CompileTest> {
 public:
  // What the callbacks saw: each frame's number (-1 for a picture that is
  // not the driver's pattern).
  std::vector<int> frames;
  int period = 5;  // ms, of the captures that the tests start
  static CameraTest* current;

 protected:
  Winutil* winutil = nullptr;
  const ExtLib* savedlibs = nullptr;
  int termstart = 0;

  static int testsInit(void*, Memory* m, void**) {
    static const char* const names[] = {"testFrame", "testSlow"};
    static const NATIVEVAL vals[] = {NATIVEFUN(testFrame), NATIVEFUN(testSlow)};
    static const int codes[] = {1, 1};
    static const char* const types[] = {"fun[Cam]I", "fun[Cam]I"};
    return m->util->compiler->addnative(2, names, vals, codes, types, m);
  }
  static void norelease(void*) {}

  // The picture of the Cam's bitmap: its frame number, or -1.
  static int picture(Memory* m, uint32_t cam) {
    uint32_t bmp = TABGET(VALTOPNT(cam), CAM_BITMAP);
    Nydbitmap* b = static_cast<Nydbitmap*>(EXTOBJ(VALTOPNT(bmp)));
    int n = b->row(0)[0];
    for (int y = 0; y < b->height; y++)
      for (int x = 0; x < b->width; x++) {
        const unsigned char* p = b->row(y) + 4 * x;
        if (p[0] != n || p[1] != ((16 * y + 8) & 255) || p[2] != ((16 * x + 4) & 255)) return -1;
      }
    (void)m;
    return n;
  }
  static int testFrame(void* context) {
    Memory* m = static_cast<Memory*>(context);
    current->frames.push_back(picture(m, m->get(0)));
    return natresult(m, 1, INTTOVAL(0));
  }
  static int testSlow(void* context) {
    Sleep(static_cast<DWORD>(6 * current->period));
    return testFrame(context);
  }

  void SetUp() override {
    NativeCalls<CompileTest>::SetUp();
    current = this;
    savedlibs = Winutil::libraries;
    static const ExtLib libs[] = {{nydbitmapInit, nydbitmapRelease, false},
                                  {camInit, camRelease, false},
                                  {testsInit, norelease, false},
                                  {nullptr, nullptr, false}};
    Winutil::libraries = libs;
    winutil = new Winutil(reinterpret_cast<uintptr_t>(GetModuleHandleA(nullptr)));
    ASSERT_EQ(0, winutil->start(m));
    term->setmask(-1);
    termstart = win_termring(term)->line;
  }
  void TearDown() override {
    NativeCalls<CompileTest>::TearDown();  // kills the captures still running
    delete winutil;
    Winutil::libraries = savedlibs;
    current = nullptr;
  }

  Camera* camera() { return static_cast<Camera*>(m->getcontext(VALTOINT(TABGET(VALTOPNT(sysvalue("camStart")), FUN_GLOBALS)))); }

  // A new bitmap of w x h, black, pushed.
  uint32_t bitmap(int w, int h) {
    Nydbitmap* b = new Nydbitmap(m, w, h);
    b->erase(0);
    EXPECT_EQ(0, m->pushExternal(b, [](Memory*, void* o) { delete static_cast<Nydbitmap*>(o); }));
    return m->get(0);
  }
  // A compiled function of the test program, pushed.
  uint32_t callback(const char* name) {
    EXPECT_EQ(0, m->push(fn(name)));
    return m->get(0);
  }
  // camStart on driver 0 with a new black w x h bitmap and the callback
  // named (both pushed first, in that order); its result.
  uint32_t camstart(int w, int h, const char* cb = "onframe") {
    uint32_t b = bitmap(w, h);
    return callnative("camStart", {INTTOVAL(0), b, callback(cb), INTTOVAL(period)});
  }
  void program() {
    OK("fun onframe cam = testFrame cam;;\n"
       "fun slow cam = testSlow cam;;\n");
    term->setmask(-1);  // the compile left it at 0
    lines();
  }

  // The camera's lines that the terminal got since the set-up (or the last
  // call); the collector's may come in between.
  std::vector<std::string> lines() {
    TermRing* r = win_termring(term);
    std::vector<std::string> out;
    for (int i = termstart; i != r->line; i = (i + 1) % TermRing::LINES) {
      std::string s(r->ring[i], TermRing::COLUMNS);
      s.erase(s.find_last_not_of(' ') + 1);
      if (s.compare(0, 3, "cam") == 0 || s.compare(0, 8, "kill cam") == 0) out.push_back(s);
    }
    termstart = r->line;
    return out;
  }

  // Dispatches this thread's messages until done() holds; false when it
  // still does not after 30 s (a hung capture, not a slow one).
  template <class F>
  bool pump(F done) {
    DWORD start = GetTickCount();
    while (!done()) {
      MSG msg;
      while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageA(&msg);
        if (done()) return true;
      }
      if (GetTickCount() - start > 30000) return false;
      Sleep(1);
    }
    return true;
  }
  // Dispatches what is queued now.
  void drain() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  }
};

inline CameraTest* CameraTest::current = nullptr;

#endif
