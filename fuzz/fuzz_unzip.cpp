// libFuzzer target: unzip over arbitrary bytes, and zip then unzip of the
// same bytes.
//
// Besides crashes and sanitizer reports it checks that unzip gives nil or a
// string, that the stored form gives its bytes back with one zero byte, and
// that every string survives zip and unzip with one zero byte added.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "memory.h"
#include "stdlib_str.h"
#include "terminal.h"

namespace {

Terminal* term;
Memory* mem;

void check(bool ok) {
  if (!ok) abort();
}

// Runs a one-argument native over the bytes; the result, or "<nil>".
std::string run(int (*native)(void*), const std::string& in, bool* isnil) {
  int base = mem->getstackused();
  check(mem->pushbinary(in.data(), static_cast<int>(in.size())) == 0);
  check(native(mem) == 0);
  check(mem->getstackused() == base + 1);
  uint32_t w = mem->get(0);
  mem->drop(1);
  *isnil = w == NIL;
  if (w == NIL) return std::string();
  check(ISVALPNT(w) && HEADERTYPE(VALTOPNT(w)) == TYPE_BINARY);
  return std::string(STRSTART(VALTOPNT(w)), STRLEN(VALTOPNT(w)));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  term = new Terminal(0);
  term->setmask(4);  // the compressor's messages are formatted and written
  mem = new Memory(term, nullptr);
  if (mem->start()) abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string in(reinterpret_cast<const char*>(data), size);
  bool isnil;
  std::string out = run(stdlib_unzip, in, &isnil);
  if (!in.empty() && in[0] == 'z') check(!isnil && out == in.substr(1) + std::string(1, '\0'));
  if (in.empty() || (in[0] != 'z' && in[0] != 'Z')) check(isnil);
  std::string z = run(stdlib_zip, in, &isnil);
  check(!isnil && !z.empty() && (z[0] == 'z' || z[0] == 'Z') && z.size() <= in.size() + 1);
  std::string back = run(stdlib_unzip, z, &isnil);
  check(!isnil && back == in + std::string(1, '\0'));
  return 0;
}
