// libFuzzer target: the lexer in all its modes, string literals, the number
// helpers and the XML reader, over arbitrary bytes.
//
// Besides crashes and sanitizer reports it checks that the lexer gives its
// text back unchanged, that a successful XML read pushes exactly one well-
// formed Xml value, and that a failed one leaves only its own values above
// the stack height it started from.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "memory.h"
#include "parser.h"
#include "terminal.h"

namespace {

Terminal* term;
Memory* mem;

void check(bool ok) {
  if (!ok) abort();
}

bool isstring(uint32_t w) { return ISVALPNT(w) && HEADERTYPE(VALTOPNT(w)) == TYPE_BINARY; }

bool istable(uint32_t w, uint32_t n) {
  return ISVALPNT(w) && HEADERTYPE(VALTOPNT(w)) == TYPE_TAB && TABLEN(VALTOPNT(w)) == n;
}

bool isxml(uint32_t w, int depth) {
  if (depth > XML_MAXDEPTH || !istable(w, 2)) return false;
  uint32_t sum = VALTOPNT(w);
  if (TABGET(sum, 0) == INTTOVAL(XML_TXT)) return isstring(TABGET(sum, 1)) && STRLEN(VALTOPNT(TABGET(sum, 1))) > 0;
  if (TABGET(sum, 0) != INTTOVAL(XML_TAG) || !istable(TABGET(sum, 1), 3)) return false;
  uint32_t tag = VALTOPNT(TABGET(sum, 1));
  if (!isstring(TABGET(tag, 0)) || !isxmllabel(STRSTART(VALTOPNT(TABGET(tag, 0))))) return false;
  for (uint32_t l = TABGET(tag, 1); l != NIL; l = TABGET(VALTOPNT(l), 1)) {
    if (!istable(l, 2) || !istable(TABGET(VALTOPNT(l), 0), 2)) return false;
    uint32_t pair = VALTOPNT(TABGET(VALTOPNT(l), 0));
    if (!isstring(TABGET(pair, 0)) || !isstring(TABGET(pair, 1))) return false;
    if (!isxmllabel(STRSTART(VALTOPNT(TABGET(pair, 0))))) return false;
  }
  for (uint32_t l = TABGET(tag, 2); l != NIL; l = TABGET(VALTOPNT(l), 1))
    if (!istable(l, 2) || !isxml(TABGET(VALTOPNT(l), 0), depth + 1)) return false;
  return true;
}

// Reads one element and checks the stack around it.
void readxml(Parser& p, int verbose) {
  int base = mem->getstackused();
  int k = p.getxml(mem, verbose);
  if (k == 0) {
    check(mem->getstackused() == base + 1);
    check(isxml(mem->get(0), 1));
  } else {
    check(k == MTLERR_SN);
    check(mem->getstackused() >= base);
  }
  mem->drop(mem->getstackused() - base);
}

void numbers(const char* tok) {
  if (isdecimal(tok)) (void)nyd_atoi(tok);
  if (isfloat(tok)) (void)nyd_atof(tok);
  if (ishexliteral(tok)) (void)nyd_htoi(tok + 2);
  (void)islabel(tok);
  (void)nyd_atof(tok);
}

// The compiler's way: tokens in mode 0, literals read where they start, an
// XML element after a "<", a mode chosen from the last token now and then.
void compilerpass(const char* text) {
  Parser p(term, text);
  int mode = 0;
  for (int count = 0; count < 100000; count++) {
    char* tok = p.next(mode);
    if (!tok) break;
    check(tok >= p.text && tok <= p.text + strlen(text));
    numbers(tok);
    if (mode != 1 && (tok[0] == '"' || tok[0] == '\'')) {
      int base = mem->getstackused();
      check(p.getstring(mem, tok[0]) == 0);
      check(isstring(mem->get(0)));
      mem->drop(mem->getstackused() - base);
    } else if (mode == 0 && !strcmp(tok, "<")) {
      p.giveback();
      readxml(p, 1);
    }
    if (count % 13 == 5) p.echoposition();
    if (count % 17 == 3 && mode != 1) {
      char* current = p.token;
      p.giveback();
      check(p.next(mode) == current);
    }
    if (count % 23 == 7) (void)p.parsekeyword(";;", mode == 1 ? 0 : mode);
    mode = (static_cast<unsigned char>(tok[0]) + count) % 7 == 0 ? (tok[0] & 3) % 3 : 0;
  }
  p.echoposition();  // puts back the last terminator
  check(!strcmp(p.text, text));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  term = new Terminal(0);
  term->setmask(8);  // the lexer's messages and reports are formatted and written
  mem = new Memory(term, nullptr);
  if (mem->start()) abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  compilerpass(text.c_str());
  // strtoxml's way: one element, quietly, from a fresh lexer.
  Parser p(term, text.c_str());
  readxml(p, 0);
  return 0;
}
