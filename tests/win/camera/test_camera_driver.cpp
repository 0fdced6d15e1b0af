// Captures through the test driver (helpers/fakecap.cpp, loaded as
// avicap32.dll from this program's directory): the driver list, the
// failures of camStart, frames reaching the bitmap, dropped frames, stops.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "camera_fixture.h"

namespace {
const char* const CAPCLASS = "NydelFakeCapture";
}  // namespace

using CameraDriver = CameraTest;

TEST_F(CameraDriver, ListsTheTestDriver) {
  checkrows({{"camList", {}, Vlist({Vlist({Vs("Nydel test camera"), Vs("Version 1.0")})})}});
}

TEST_F(CameraDriver, NilBitmapOpensNothing) {
  program();
  uint32_t cb = callback("onframe");
  EXPECT_EQ(NIL, callnative("camStart", {INTTOVAL(0), NIL, cb, INTTOVAL(period)}));
  EXPECT_EQ(nullptr, camera()->captures);
  EXPECT_EQ(nullptr, FindWindowA(CAPCLASS, nullptr));
  EXPECT_TRUE(lines().empty());
}

// A destroyed bitmap counts as nil.
TEST_F(CameraDriver, DestroyedBitmapOpensNothing) {
  program();
  uint32_t b = bitmap(8, 6);
  delete static_cast<Nydbitmap*>(EXTOBJ(VALTOPNT(b)));
  EXTSETOBJ(VALTOPNT(b), nullptr);
  uint32_t cb = callback("onframe");
  EXPECT_EQ(NIL, callnative("camStart", {INTTOVAL(0), b, cb, INTTOVAL(period)}));
  EXPECT_EQ(nullptr, camera()->captures);
}

TEST_F(CameraDriver, DriverThatDoesNotConnect) {
  program();
  uint32_t b = bitmap(8, 6);
  uint32_t cb = callback("onframe");
  EXPECT_EQ(NIL, callnative("camStart", {INTTOVAL(5), b, cb, INTTOVAL(period)}));
  EXPECT_EQ((std::vector<std::string>{"camError : -2"}), lines());
  EXPECT_EQ(nullptr, camera()->captures);
  EXPECT_EQ(nullptr, FindWindowA(CAPCLASS, nullptr));
}

// Rows padded to 4 bytes: a width of 10 (30 bytes a row, 32 in the frame)
// must not skew.
TEST_F(CameraDriver, FramesReachTheBitmap) {
  program();
  for (int w : {8, 10}) {
    SCOPED_TRACE(w);
    frames.clear();
    uint32_t cam = camstart(w, 6);
    ASSERT_NE(NIL, cam);
    EXPECT_EQ((std::vector<std::string>{"camFrame : " + std::to_string(period * 1000)}), lines());
    ASSERT_TRUE(pump([&] { return frames.size() >= 3; }));
    for (int n : frames) EXPECT_GE(n, 0) << "not the driver's picture";
    for (size_t i = 1; i < frames.size(); i++) EXPECT_GT(frames[i], frames[i - 1]);
    callnative("camStop", {cam});
    m->drop(1);
    EXPECT_EQ(nullptr, camera()->captures);
    lines();
  }
}

// A callback slower than the period: the frames that come meanwhile are
// dropped, and the callback never runs twice for one frame.
TEST_F(CameraDriver, SlowCallbackDropsFrames) {
  program();
  uint32_t cam = camstart(8, 6, "slow");
  ASSERT_NE(NIL, cam);
  ASSERT_TRUE(pump([&] { return frames.size() >= 4; }));
  callnative("camStop", {cam});
  bool skipped = false;
  for (size_t i = 1; i < frames.size(); i++) {
    EXPECT_GT(frames[i], frames[i - 1]);
    skipped |= frames[i] > frames[i - 1] + 1;
  }
  EXPECT_TRUE(skipped);
}

TEST_F(CameraDriver, StopTwice) {
  program();
  uint32_t cam = camstart(8, 6);
  ASSERT_NE(NIL, cam);
  HWND hwnd = camera()->captures->hwnd;
  lines();
  EXPECT_EQ(cam, callnative("camStop", {cam}));
  std::vector<std::string> first = lines();
  ASSERT_EQ(1u, first.size());
  EXPECT_EQ(0u, first[0].find("kill cam "));
  EXPECT_NE("kill cam 0", first[0]);
  EXPECT_EQ(NIL, TABGET(VALTOPNT(cam), CAM_CAPTURE));
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(cam, callnative("camStop", {cam}));
  EXPECT_EQ((std::vector<std::string>{"kill cam 0"}), lines());
  EXPECT_EQ(NIL, callnative("camStop", {NIL}));
}

// A frame posted, then the capture stopped before its message is
// dispatched: the message finds nothing, the callback does not run.
TEST_F(CameraDriver, StopWithAFrameQueued) {
  program();
  uint32_t cam = camstart(8, 6);
  ASSERT_NE(NIL, cam);
  CamCapture* rec = camera()->captures;
  DWORD start = GetTickCount();
  while (!rec->pending.load() && GetTickCount() - start < 30000) Sleep(1);
  ASSERT_EQ(1, rec->pending.load());
  callnative("camStop", {cam});
  drain();
  EXPECT_TRUE(frames.empty());
}

// The machine's stop (its first step: every external root killed) ends the
// captures still running.
TEST_F(CameraDriver, StopOfTheMachineEndsTheCapture) {
  program();
  ASSERT_NE(NIL, camstart(8, 6));
  Camera* c = camera();
  HWND hwnd = c->captures->hwnd;
  m->util->extroots->stop();
  EXPECT_EQ(nullptr, c->captures);
  EXPECT_FALSE(IsWindow(hwnd));
  drain();
  EXPECT_TRUE(frames.empty());
}

// A size that the driver refuses: its frames keep their own size, do not
// fit the bitmap and are not imported, but the callback still runs.
TEST_F(CameraDriver, RefusedFormatStillCallsBack) {
  program();
  uint32_t b = bitmap(5000, 1);
  uint32_t cb = callback("onframe");
  uint32_t cam = callnative("camStart", {INTTOVAL(0), b, cb, INTTOVAL(period)});
  ASSERT_NE(NIL, cam);
  ASSERT_TRUE(pump([&] { return frames.size() >= 1; }));
  callnative("camStop", {cam});
  EXPECT_EQ(-1, frames[0]);
  const unsigned char* p = static_cast<Nydbitmap*>(EXTOBJ(VALTOPNT(b)))->row(0);
  EXPECT_EQ(0, p[0] | p[1] | p[2]);
}
