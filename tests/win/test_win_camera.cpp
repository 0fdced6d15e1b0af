// The camera library where no capture driver is installed: wine's own
// avicap32 lists none. (The captures themselves are tested with the test
// driver in tests/win/camera.)
#include <gtest/gtest.h>

#include "camera_fixture.h"

using WinCamera = CameraTest;

TEST_F(WinCamera, NoDriverListsNil) { EXPECT_EQ(NIL, callnative("camList")); }

TEST_F(WinCamera, TakesTheCameraMessage) {
  // Here the camera is the first library to ask for a number.
  EXPECT_EQ(1024, camera()->msg);
}
