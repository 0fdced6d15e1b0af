// Without the notification window (never made, or gone), every native that
// would make something that only its messages could wake (a timer, a
// socket, a sound device, a capture) refuses: nil, and a line that names
// what was not made, rather than a value that would never fire.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "extroots.h"
#include "native_fixture.h"
#include "unx_timer.h"
#include "util.h"
#include "win_audio.h"
#include "win_bitmap_natives.h"
#include "win_camera.h"
#include "win_sock.h"
#include "winhook.h"
#include "winutil.h"

namespace {

class NoHookWindow : public NativeTest {
 protected:
  Winutil* winutil = nullptr;
  const ExtLib* savedlibs = nullptr;

  void SetUp() override {
    NativeTest::SetUp();
    static const ExtLib libs[] = {{timerInit, timerRelease, false},       {nydbitmapInit, nydbitmapRelease, false},
                                  {socketsInit, socketsRelease, false},   {nydsoundInit, nydsoundRelease, false},
                                  {camInit, camRelease, false},           {nullptr, nullptr, false}};
    savedlibs = Winutil::libraries;
    Winutil::libraries = libs;
    winutil = new Winutil(reinterpret_cast<uintptr_t>(GetModuleHandleA(nullptr)));
    // As if the window could not be made: the libraries start without it.
    winutil->getwinhook()->stop();
    ASSERT_EQ(0, winutil->start(m));
  }
  void TearDown() override {
    NativeTest::TearDown();
    delete winutil;
    Winutil::libraries = savedlibs;
  }
};

TEST_F(NoHookWindow, EveryNativeFedByItsMessagesRefusesAndSaysSo) {
  struct Row {
    const char* native;
    const char* line;
  } rows[] = {
      {"timerStart", "Timer : no notification window, no timer\n"},
      {"tcpserverCreate", "Sockets : no notification window, no Tcp server\n"},
      {"tcpOpen", "Sockets : no notification window, no Tcp connection\n"},
      {"udpCreate", "Sockets : no notification window, no Udp socket\n"},
      {"soundPlayStart", "Sound : no notification window, no playback\n"},
      {"soundRecStart", "Sound : no notification window, no recording\n"},
      {"camStart", "Camera : no notification window, no capture\n"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.native);
    uint32_t result = 0;
    std::string printed = messages(2, [&] {
      std::string n = r.native;
      if (n == "timerStart") result = callnative(r.native, {I(20), NIL});
      else if (n == "tcpserverCreate") result = callnative(r.native, {string("127.0.0.1:1"), NIL});
      else if (n == "tcpOpen") result = callnative(r.native, {string("127.0.0.1:1")});
      else if (n == "udpCreate") result = callnative(r.native, {NIL, NIL});
      else if (n == "camStart") result = callnative(r.native, {I(0), callnative("bitmapCreate", {I(8), I(6)}), NIL, I(5)});
      else result = callnative(r.native, {I(1), I(8000), I(16), I(2), I(320)});
    });
    EXPECT_EQ(NIL, result);
    EXPECT_EQ(r.line, printed);
  }
  // Nothing was left that could call back.
  EXPECT_TRUE(m->util->extroots->empty());
}

}  // namespace
