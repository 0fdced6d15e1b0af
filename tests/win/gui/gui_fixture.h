// A machine with the window library (and the OpenGL binding) on wine's X11
// graphics driver: real Win32 windows, synthetic input through SendInput,
// messages pumped here as the message loop of nydwin would.
#ifndef NYD_TEST_GUI_FIXTURE_H
#define NYD_TEST_GUI_FIXTURE_H

#include <windows.h>

#include <string>
#include <vector>

#include "compile_harness.h"
#include "extroots.h"
#include "native_fixture.h"
#include "qgl.h"
#include "util.h"
#include "win_bitmap_natives.h"
#include "win_window.h"
#include "winutil.h"

class GuiTest : public NativeCalls<CompileTest> {
 protected:
  Winutil* wu = nullptr;
  Nydwindow* nw = nullptr;

  void SetUp() override {
    NativeCalls<CompileTest>::SetUp();
    static const ExtLib libs[] = {{nydbitmapInit, nydbitmapRelease, false},
                                  {nydwindowInit, nydwindowRelease, true},
                                  {nydglInit, nydglRelease, false},
                                  {nullptr, nullptr, false}};
    Winutil::libraries = libs;
    wu = new Winutil(reinterpret_cast<uintptr_t>(GetModuleHandleA(nullptr)));
    int k = 0;
    std::string printed = messages(0xFF, [&] { k = wu->start(m); });
    ASSERT_EQ(0, k) << printed;
    nw = wu->getnydwindow();
    ASSERT_NE(nullptr, nw);
  }
  void TearDown() override {
    // Windows go with the machine's stop, the library with the Memory.
    CompileTest::TearDown();
    delete wu;
  }

  uint32_t nat(const char* name, std::initializer_list<uint32_t> args = {}) { return callnative(name, args); }
  static uint32_t I(int n) { return INTTOVAL(n); }

  // The windows answer as destroyed, and nothing of any window is left: no
  // GL context, no root.
  void expectreleased(std::initializer_list<uint32_t> wins) {
    for (uint32_t win : wins) {
      EXPECT_EQ(NIL, TABGET(VALTOPNT(win), WIN_INFO));
      EXPECT_EQ(NIL, nat("windowW", {win}));
      m->drop(1);
    }
    EXPECT_TRUE(nw->contexts.empty());
    EXPECT_TRUE(m->util->extroots->empty());
  }

  // Dispatches what reaches the thread until done() holds (or about 3 s).
  template <class F>
  void pump(F done, int ms = 3000) {
    for (int t = 0; t < ms; t += 5) {
      MSG msg;
      while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
      if (done()) return;
      Sleep(5);
    }
  }
  void settle() {
    pump([] { return false; }, 150);
  }

  void key(WORD vk, bool up) {
    INPUT in = {};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.wScan = static_cast<WORD>(MapVirtualKeyA(vk, MAPVK_VK_TO_VSC));
    in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    SendInput(1, &in, sizeof in);
  }
  void press(WORD vk) {
    key(vk, false);
    key(vk, true);
  }
  // Brings the window to the front with the keyboard focus.
  void front(HWND h) {
    SetForegroundWindow(h);
    SetFocus(h);
    settle();
  }

  std::vector<std::string> log() {
    std::vector<std::string> out;
    for (uint32_t l = TABGET(ref("log"), REF_VAL); l != NIL; l = TABGET(VALTOPNT(l), 1))
      out.insert(out.begin(), strval(TABGET(VALTOPNT(l), 0)));
    return out;
  }
  void clearlog() { m->tabset(ref("log"), REF_VAL, NIL); }
  bool logged(const std::string& s) {
    for (const std::string& e : log())
      if (e == s) return true;
    return false;
  }
};

// Callbacks that note their arguments in `log`; `mk` makes a window with
// all of them set, and `closeanswer` is the close callback's answer.
inline const char* callbackprogram() {
  return R"(
var log = nil;;
var closeanswer = 0;;
fun note s = set log = s :: log; 0;;
fun n3 name a b c = note strcat name strcat " " strcat itoa a strcat " " strcat itoa b strcat " " itoa c;;
fun cl w x y b = n3 "click" x y b;;
fun dc w x y b = n3 "dclick" x y b;;
fun uc w x y b = n3 "unclick" x y b;;
fun mv w x y = note strcat "move " strcat itoa x strcat " " itoa y;;
fun sz w x y = note strcat "size " strcat itoa x strcat " " itoa y;;
fun kd w k = note strcat "down " itoa k;;
fun ku w k = note strcat "up " itoa k;;
fun wh w s m x y = note strcat "wheel " strcat itoa s strcat " " strcat itoa x strcat " " itoa y;;
fun ds w = note "destroy";;
fun cs w = note "close"; closeanswer;;
fun setall w =
  windowCbClick w #cl; windowCbDclick w #dc; windowCbUnclick w #uc;
  windowCbMove w #mv; windowCbSize w #sz;
  windowCbKeydown w #kd; windowCbKeyup w #ku; windowCbMousewheel w #wh;
  windowCbDestroy w #ds; windowCbClose w #cs; w;;
fun mk x y flags = setall windowCreate x y 100 80 flags "events";;
)";
}

#endif
