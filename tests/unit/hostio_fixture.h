// A started machine with a FileSystem rooted in a fresh temporary directory
// and the event loop with the timer and socket libraries (where the build
// has them), for calling the
// host I/O natives as the interpreter does.
#ifndef NYD_TEST_HOSTIO_FIXTURE_H
#define NYD_TEST_HOSTIO_FIXTURE_H

#include <string>

#include "files_tempdir.h"
#include "filesystem.h"
#include "native_fixture.h"
#include "test_env.h"
#include "unx_hook.h"
#include "unx_timer.h"
#include "win_sock.h"
#include "winutil.h"

// The timer and socket libraries of the build, for the host I/O tests.
inline const ExtLib* hostiolibraries() {
  static const ExtLib libs[] = {
      {timerInit, timerRelease, false}, {socketsInit, socketsRelease, false}, {nullptr, nullptr, false}};
  return libs;
}

class HostIoTest : public NativeTest {
 protected:
  FilesTempDir dir;
  FileSystem* fs = nullptr;
  Winutil* winutil = nullptr;
  Unxhook* loop = nullptr;
  const ExtLib* savedlibs = nullptr;

  void SetUp() override {
    NativeTest::SetUp();
    ASSERT_TRUE(dir.ok());
    fs = new FileSystem(dir.path.c_str(), dir.path.c_str());
    m->filesystem = fs;
    savedlibs = Winutil::libraries;
    Winutil::libraries = hostiolibraries();
    winutil = new Winutil(0);
    ASSERT_EQ(0, winutil->start(m));
    loop = winutil->getunxhook();
  }
  void TearDown() override {
    NativeTest::TearDown();  // kills the remaining timers and sockets first
    delete winutil;
    Winutil::libraries = savedlibs;
    delete fs;
  }

  // A string argument, pushed.
  uint32_t S(const std::string& s) { return this->string(s); }
  // The string of a result ("(nil)" for nil).
  std::string text(uint32_t w) { return w == NIL ? "(nil)" : str(w); }
  // Calls a native and pops its result.
  uint32_t call(const char* name, std::initializer_list<uint32_t> args = {}) {
    uint32_t r = callnative(name, args);
    m->drop(1);
    return r;
  }
};

#endif
