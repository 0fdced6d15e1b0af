// Winutil: owner of the event loop and of the window library's object;
// registers the extension native libraries at start-up.
#ifndef NYD_WINUTIL_H
#define NYD_WINUTIL_H

class Memory;
class Unxhook;
class Nydwindow;

class Winutil {
 public:
  Memory* m = nullptr;
  Unxhook* unxhook;
  Nydwindow* nydwindow = nullptr;  // kept by start; none on the console build

  // The int is the window build's instance handle; unused here.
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
