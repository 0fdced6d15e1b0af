// Winutil: owner of the event loop and of the window library's object;
// registers the extension native libraries at start-up.
#ifndef NYD_WINUTIL_H
#define NYD_WINUTIL_H

#include "nydlib.h"

class Memory;
class Unxhook;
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
  Unxhook* unxhook;
  Nydwindow* nydwindow = nullptr;  // kept by start; none on the console build

  // The int is the window build's instance handle; unused here.
  // The executable's extension libraries, in their fixed order, ended by a
  // null entry (core/launcher/extlibs_*.cpp). Empty unless set: tests pick
  // the libraries they need.
  static const ExtLib* libraries;

  explicit Winutil(int instance);
  ~Winutil();
  Winutil(const Winutil&) = delete;
  Winutil& operator=(const Winutil&) = delete;

  // Starts the loop and adds the extension libraries in their fixed order,
  // stopping at the first failure. 0 or that failure's code.
  int start(Memory* mem);
  void stop();

  Unxhook* getunxhook() { return unxhook; }
  Nydwindow* getnydwindow() { return nydwindow; }
};

#endif
