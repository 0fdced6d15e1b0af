// Winutil: owner of the event loop (Unxhook on Unix, the hidden
// notification window Winhook on Windows) and of the window library's
// object; registers the extension native libraries at start-up.
#ifndef NYD_WINUTIL_H
#define NYD_WINUTIL_H

#include <cstdint>

#include "nydlib.h"

class Memory;
class Unxhook;
class Winhook;
class Nydwindow;

// One extension library of an executable's list.
struct ExtLib {
  NYDLIBINIT init;
  NYDLIBRELEASE release;
  bool window;  // its object is the Nydwindow kept here
};

class Winutil {
 public:
  Memory* m = nullptr;
  uintptr_t instance = 0;       // the Windows build's instance handle
  Unxhook* unxhook = nullptr;   // the Unix builds' event loop
  Winhook* winhook = nullptr;   // the Windows build's notification window
  Nydwindow* nydwindow = nullptr;  // kept by start; none on the console build

  // The instance handle of the Windows build; unused here.
  // The executable's extension libraries, in their fixed order, ended by a
  // null entry (core/launcher/extlibs_*.cpp). Empty unless set: tests pick
  // the libraries they need.
  static const ExtLib* libraries;

  explicit Winutil(uintptr_t instance);
  ~Winutil();
  Winutil(const Winutil&) = delete;
  Winutil& operator=(const Winutil&) = delete;

  // Starts the loop and adds the extension libraries in their fixed order,
  // stopping at the first failure. 0 or that failure's code.
  int start(Memory* mem);
  void stop();

  Unxhook* getunxhook() { return unxhook; }
  Winhook* getwinhook() { return winhook; }
  Nydwindow* getnydwindow() { return nydwindow; }
};

#endif
