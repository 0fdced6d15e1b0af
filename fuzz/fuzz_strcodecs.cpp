// libFuzzer target: the string decoders that read outside text (XML text,
// word and line texts, URL encoding) over arbitrary bytes.
//
// Besides crashes and sanitizer reports it checks the shapes of the results,
// that word decoding and encoding agree (decoding the encoding of a decoded
// text gives the same lines), and that URL decoding never lengthens.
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

bool isstring(uint32_t w) { return ISVALPNT(w) && HEADERTYPE(VALTOPNT(w)) == TYPE_BINARY; }
bool iscell(uint32_t w) { return ISVALPNT(w) && HEADERTYPE(VALTOPNT(w)) == TYPE_TAB && TABLEN(VALTOPNT(w)) == 2; }

// A list of lists of strings or nil, as text: lines in brackets, nil words
// as '?', words with their lengths.
std::string lines(uint32_t l) {
  std::string out;
  for (; l != NIL; l = TABGET(VALTOPNT(l), 1)) {
    check(iscell(l));
    out += "[";
    for (uint32_t w = TABGET(VALTOPNT(l), 0); w != NIL; w = TABGET(VALTOPNT(w), 1)) {
      check(iscell(w));
      uint32_t s = TABGET(VALTOPNT(w), 0);
      if (s == NIL) {
        out += "?";
        continue;
      }
      check(isstring(s));
      out += std::to_string(STRLEN(VALTOPNT(s))) + ":" + std::string(STRSTART(VALTOPNT(s)), STRLEN(VALTOPNT(s)));
    }
    out += "]";
  }
  return out;
}

// Calls a one-argument native on the stack top; checks the height.
void call(int (*native)(void*)) {
  int base = mem->getstackused();
  check(native(mem) == 0);
  check(mem->getstackused() == base);
}

void pushtext(const std::string& s) { check(mem->pushbinary(s.data(), static_cast<int>(s.size())) == 0); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  term = new Terminal(0);
  term->setmask(0);
  mem = new Memory(term, nullptr);
  if (mem->start()) abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string in(reinterpret_cast<const char*>(data), size);
  int base = mem->getstackused();

  pushtext(in);
  call(stdlib_strtoxml);
  uint32_t x = mem->get(0);
  check(x == NIL || (ISVALPNT(x) && HEADERTYPE(VALTOPNT(x)) == TYPE_TAB && TABLEN(VALTOPNT(x)) == 2));
  mem->drop(1);

  pushtext(in);
  call(stdlib_wordextr);
  std::string first = lines(mem->get(0));
  call(stdlib_wordbuild);
  check(isstring(mem->get(0)));
  call(stdlib_wordextr);
  check(lines(mem->get(0)) == first);
  mem->drop(1);

  pushtext(in);
  call(stdlib_lineextr);
  for (uint32_t l = mem->get(0); l != NIL; l = TABGET(VALTOPNT(l), 1)) {
    check(iscell(l));
    uint32_t s = TABGET(VALTOPNT(l), 0);
    check(s == NIL || isstring(s));
  }
  mem->drop(1);

  pushtext(in);
  call(stdlib_urltostr);
  check(isstring(mem->get(0)) && STRLEN(VALTOPNT(mem->get(0))) <= size);
  mem->drop(1);

  check(mem->getstackused() == base);
  return 0;
}
