/*
 * Winutil creates the Unix event-loop hook and starts it with the Memory, then registers each
 * entry of the libraries list through Util::addlib, up to the first null init.
 */
#include "winutil.h"

#include "memory.h"
#include "unx_hook.h"
#include "util.h"

namespace {
const ExtLib nolibraries[] = {{nullptr, nullptr, false}};
}  // namespace

const ExtLib* Winutil::libraries = nolibraries;

Winutil::Winutil(uintptr_t) { unxhook = new Unxhook(); }

Winutil::~Winutil() { delete unxhook; }

int Winutil::start(Memory* mem) {
  m = mem;
  m->winutil = this;
  int k = unxhook->start(m);
  if (k) return k;
  for (const ExtLib* lib = libraries; lib->init; lib++) {
    void* obj = nullptr;
    k = m->util->addlib(nullptr, lib->init, lib->release, &obj);
    if (k) return k;
    // Only an entry flagged window sets nydwindow, and a later flagged entry would replace it.
    if (lib->window) nydwindow = static_cast<Nydwindow*>(obj);
  }
  return 0;
}

void Winutil::stop() { unxhook->stop(); }
