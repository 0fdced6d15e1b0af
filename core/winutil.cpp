#include "winutil.h"

#include "memory.h"
#include "unx_hook.h"
#include "util.h"

namespace {

struct ExtLib {
  NYDLIBINIT init;
  NYDLIBRELEASE release;
  bool window;  // its object is the Nydwindow kept here
};

// The extension libraries, added in this order, which fixes the extroot
// kinds they take and the order they are released in:
//   timer, bitmap, window (display builds; its object kept), sockets, sound,
//   ogg, mp3, adp, sndt, gl (display builds).
// Each joins the list when it is written; the null entry ends the list.
const ExtLib extlibs[] = {
    {nullptr, nullptr, false},
};

}  // namespace

Winutil::Winutil(int) : unxhook(new Unxhook()) {}

Winutil::~Winutil() { delete unxhook; }

int Winutil::start(Memory* mem) {
  m = mem;
  m->winutil = this;
  int k = unxhook->start(m);
  if (k) return k;
  for (const ExtLib* lib = extlibs; lib->init; lib++) {
    void* obj = nullptr;
    k = m->util->addlib(nullptr, lib->init, lib->release, &obj);
    if (k) return k;
    if (lib->window) nydwindow = static_cast<Nydwindow*>(obj);
  }
  return 0;
}

void Winutil::stop() { unxhook->stop(); }
