/*
 * Util creates the compiler, the interpreter and the external roots together. start runs them in
 * that order and returns the first nonzero code, skipping the rest. stop walks them in reverse.
 */
#include "util.h"

#include "compiler.h"
#include "extroots.h"
#include "interpreter.h"
#include "memory.h"

Util::Util(Memory* mem) : m(mem) {
  compiler = new Compiler(m);
  interpreter = new Interpreter(m);
  extroots = new Extroots(m);
}

Util::~Util() {
  delete libs;
  libs = nullptr;
  delete extroots;
  delete interpreter;
  delete compiler;
}

int Util::start() {
  int k = compiler->start();
  if (k) return k;
  k = interpreter->start();
  if (k) return k;
  k = extroots->start();
  if (k) return k;
  return 0;
}

void Util::stop() {
  extroots->stop();
  interpreter->stop();
  compiler->stop();
}

int Util::addlib(void* arg, NYDLIBINIT init, NYDLIBRELEASE release, void** out) {
  NydLib* lib = new NydLib(release);
  int k = init(arg, m, &lib->obj);
  if (k) {
    delete lib;  // releases whatever the init made before failing
    return k;
  }
  if (out) *out = lib->obj;
  // Pushing onto the head keeps libs newest first, and a library is linked only after its init
  // returned 0.
  lib->next = libs;
  libs = lib;
  return 0;
}
