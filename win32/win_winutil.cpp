// Winutil on Windows: owns the hidden notification window and registers
// the Windows list of libraries, each init receiving the instance handle.
#include <cstdint>

#include "memory.h"
#include "util.h"
#include "winhook.h"
#include "winutil.h"

namespace {
const ExtLib nolibraries[] = {{nullptr, nullptr, false}};
}  // namespace

const ExtLib* Winutil::libraries = nolibraries;

// The hidden window exists before any library starts.
Winutil::Winutil(uintptr_t inst) : instance(inst) { winhook = new Winhook(inst); }

Winutil::~Winutil() { delete winhook; }

int Winutil::start(Memory* mem) {
  m = mem;
  m->winutil = this;
  int k = winhook->start(m);
  if (k) return k;
  for (const ExtLib* lib = libraries; lib->init; lib++) {
    void* obj = nullptr;
    k = m->util->addlib(reinterpret_cast<void*>(instance), lib->init, lib->release, &obj);
    if (k) return k;
    if (lib->window) nydwindow = static_cast<Nydwindow*>(obj);
  }
  return 0;
}

void Winutil::stop() { winhook->stop(); }
