// libFuzzer target: the compiler over arbitrary source text, with the core
// natives registered.
//
// Besides crashes, sanitizer reports and hangs it checks that a compilation
// answers 0 or one of the compiler's codes, leaves the stack as documented
// (the new package in place of the parent and the text on success), and
// leaves a heap that full collections walk without fault.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "compiler.h"
#include "memory.h"
#include "terminal.h"
#include "util.h"

namespace {

Terminal* term;
Memory* mem;
int runs;

void check(bool ok) {
  if (!ok) abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  term = new Terminal(0);
  term->setmask(1 | 8);  // messages, reports and type texts are all made
  mem = new Memory(term, nullptr);
  if (mem->start()) abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  Compiler* c = mem->util->compiler;
  int base = mem->getstackused();
  check(mem->push(c->getsystempackage()) == 0);
  check(mem->pushbinary(reinterpret_cast<const char*>(data), static_cast<int>(size)) == 0);
  int k = c->gocompile(1);
  check(k == 0 || k == MTLERR_SN || k == MTLERR_TYPE || k == MTLERR_DIV || k == MTLERR_OM);
  check(mem->getstackused() == base + 1);
  if (k == 0) {
    uint32_t package = mem->get(0);
    check(ISVALPNT(package) && TABGET(VALTOPNT(package), PACK_PARENT) == c->getsystempackage());
  }
  check(term->getmask() == (1 | 8));
  mem->drop(mem->getstackused() - base);
  if (++runs % 64 == 0) mem->fullGC();
  return 0;
}
