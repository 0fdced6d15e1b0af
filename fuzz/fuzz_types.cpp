// libFuzzer target: the type-text parser, and printing, copying and both
// unifications of whatever it accepts.
//
// The input is up to three type texts separated by newlines. Besides crashes
// and sanitizer reports it checks that every operation leaves the value
// stack as it found it (plus its documented result), that a parsed type
// prints back to a text that parses to the same print, and that copies leave
// no copy slot set.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "compiler.h"
#include "memory.h"
#include "prodbuffer.h"
#include "terminal.h"
#include "util.h"

namespace {

Terminal* term;
Memory* mem;
Compiler* comp;
uint32_t package;  // a file's package under the system package, kept on the stack

void check(bool ok) {
  if (!ok) abort();
}

// A sum type with n parameters, declared in the package.
void declare(const char* name, int n, int code) {
  check(!comp->createnodetypecore(name));
  for (int i = 0; i < n; i++) check(!comp->createnodetype(TYPENAME_UNDEF));
  if (n) {
    check(!mem->deftab(n));
    uint32_t params = mem->pull();
    mem->tabset(VALTOPNT(mem->get(0)), TYPECORE_PARAMS, params);
  }
  check(!mem->pushmallocClear(REF_LENGTH));
  uint32_t ref = VALTOPNT(mem->get(0));
  mem->tabset(ref, REF_TYPE, mem->get(1));
  mem->tabset(ref, REF_CODE, INTTOVAL(code));
  comp->addreftopackage(ref, package);
  mem->drop(2);
}

std::string print(uint32_t node) {
  int base = mem->getstackused();
  Prodbuffer out;
  check(!comp->echograph(&out, node));
  check(mem->getstackused() == base);
  return std::string(out.getstart(), static_cast<size_t>(out.getsize()));
}

// Parses one text; on success the graph is pushed and its address returned.
uint32_t parse(const std::string& text, int noparam) {
  int base = mem->getstackused();
  int k = comp->creategraph(text.c_str(), package, noparam);
  if (k) {
    check(k == MTLERR_SN);
    mem->drop(mem->getstackused() - base);
    return 0;
  }
  check(mem->getstackused() == base + 1);
  return VALTOPNT(mem->get(0));
}

uint32_t copy(uint32_t node) {
  int base = mem->getstackused();
  check(!comp->copytype(node));
  check(mem->getstackused() == base + 1);
  check(TABGET(comp->actualtype(node), TYPEHEADER_COPY) == NIL);
  return VALTOPNT(mem->get(0));
}

void roundtrip(uint32_t node) {
  std::string text = print(node);
  uint32_t again = parse(text, 0);
  check(again != 0);
  check(print(again) == text);
  mem->drop(1);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  term = new Terminal(0);
  term->setmask(1 | 8);  // type-text and unification messages are formatted and written
  mem = new Memory(term, nullptr);
  if (mem->start()) abort();
  comp = mem->util->compiler;
  check(!comp->createpackage("fuzz", PACK_FILEBITS));
  package = VALTOPNT(mem->get(0));
  mem->tabset(package, PACK_PARENT, comp->getsystempackage());
  declare("Pair", 2, CODE_SUM);
  declare("Box", 1, CODE_STRUCT);
  declare("Later", 0, CODE_EMPTYTYPE);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  std::string input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> texts;
  size_t start = 0;
  while (texts.size() < 3) {
    size_t end = input.find('\n', start);
    texts.push_back(input.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }

  int base = mem->getstackused();
  std::vector<uint32_t> types;
  for (const std::string& t : texts) {
    uint32_t strict = parse(t, 1);  // the no-polymorphism form
    if (strict) {
      roundtrip(strict);
      mem->drop(1);
    }
    uint32_t node = parse(t, 0);
    if (!node) continue;
    roundtrip(node);
    types.push_back(node);
  }
  // Unify copies pairwise in both forms, then print what came of them.
  for (size_t i = 0; i < types.size(); i++)
    for (size_t j = 0; j < types.size(); j++) {
      uint32_t a = copy(types[i]);
      uint32_t b = copy(types[j]);
      int k = (i + j) % 2 ? comp->unif(a, b) : comp->unifbigger(a, b);
      check(k == 0 || k == MTLERR_TYPE);
      print(a);
      print(b);
      uint32_t c = copy(a);
      print(c);
      (void)comp->recunif(c, b);
      comp->recgoweak(c);
      comp->recresetcopy(c);
      check(TABGET(comp->actualtype(c), TYPEHEADER_COPY) == NIL);
      print(c);
      mem->drop(3);
    }
  check(mem->getstackused() == base + static_cast<int>(types.size()));
  mem->drop(mem->getstackused() - base);
  return 0;
}
