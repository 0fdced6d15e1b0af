// Entry point of nydwin: the start-up, then a plain message loop. The
// process ends inside CloseNydel (the terminal window's second close or
// exitandkill); nothing posts WM_QUIT.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "extroots.h"
#include "memory.h"
#include "unx_host.h"
#include "util.h"
#include "win_console.h"
#include "win_startup.h"
#include "winhook.h"
#include "winutil.h"

extern const ExtLib nyd_extlibs[];

namespace {
// Whether anything may still call back into the machine: a resource of a
// library still registered as an external root (a timer, a socket, a
// window, a capture...), or an open sound device, which still sends its
// fixed system messages. The handlers alone, registered once at start, keep
// nothing waiting.
bool alive(Memory* m) {
  return !m->stopped && (!m->util->extroots->empty() || m->winutil->getwinhook()->pending());
}
}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  host_reservelow();
  host_prepareprocess();
  Winutil::libraries = nyd_extlibs;
  Memory* m = nullptr;
  // What the C library writes to standard output (a codec's error line)
  // ends its lines with "\n" as the terminal's text does.
  _setmode(_fileno(stdout), _O_BINARY);
  // The command line in UTF-8, not the ANSI code page's.
  std::string cmdline = commandTail(GetCommandLineW());
  // Console mode is known once the terminal is made: a terminal without a
  // window (no display) writes to the standard handles instead.
  bool ok = InitInstance(cmdline.c_str(), reinterpret_cast<uintptr_t>(instance), &m);
  bool console = win_consolemode();
  if (!ok) return console ? -1 : 0;
  MSG msg;
  // In console mode the process ends, as on Unix, once nothing can call back.
  while (!(console && !alive(m))) {
    if (GetMessageA(&msg, nullptr, 0, 0) <= 0) return static_cast<int>(msg.wParam);
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  int status = m->exitstatus;  // 1 after a failed launch or a run-time error
  ReleaseNydel(m);
  return status;
}
