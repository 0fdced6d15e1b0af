// Printing types. Variables are named u<n> or w<n> in order of first
// appearance (one counter for both kinds), and a node met again among its
// own ancestors prints as r<distance>, so cyclic types print finitely.
#include <cstdio>

#include "compiler.h"
#include "prodbuffer.h"
#include "terminal.h"

// A type whose parts are shared many times over prints exponentially long,
// and source text can build one: the text of one type stops after this many
// bytes and ends with "...".
static constexpr int TYPE_MAXTEXT = 16384;
static int textend;  // output size at which the current printing stops

int Compiler::echograph(Prodbuffer* out, uint32_t node) {
  // The root is pushed so the graph stays reachable while names are made.
  int k = m->push(PNTTOVAL(node));
  if (!k) k = m->push(NIL);
  if (k) return k;
  int labels = stackindex();
  textend = out->getsize() + TYPE_MAXTEXT;
  k = echorec(out, node, labels, labels + 1);
  if (out->getsize() >= textend) out->printf("...");
  m->drop(stackindex() - labels + 2);
  return k;
}

// The path of the nodes being printed lies on the stack from pathbase. A node
// deeper than TYPE_MAXNEST ends the text there, as a text too long does.
int Compiler::echorec(Prodbuffer* out, uint32_t node, int labels, int pathbase) {
  if (out->getsize() >= textend) return 0;
  if (stackindex() - pathbase + 1 >= TYPE_MAXNEST) {
    textend = out->getsize();
    return 0;
  }
  uint32_t r = actualtype(node);
  int top = stackindex();
  for (int i = top; i >= pathbase; i--)
    if (*stackslot(i) == PNTTOVAL(r)) {
      out->printf("r%d", top - i);
      return 0;
    }
  int kind = VALTOINT(TABGET(r, TYPEHEADER_CODE));
  if (kind == TYPENAME_UNDEF || kind == TYPENAME_WEAK) {
    const char* name;
    char text[16];
    if (searchlabel_byval(labels, PNTTOVAL(r), &name)) {
      snprintf(text, sizeof text, "%c%d", kind == TYPENAME_WEAK ? 'w' : 'u', nblabels(labels));
      int k = addlabel(labels, text, PNTTOVAL(r), NIL);
      if (k) return k;
      name = text;
    }
    out->printf("%s", name);
    return 0;
  }
  if (kind == TYPENAME_REC) {  // an unlinked recursion node: only seen mid-parse
    out->printf("r%d", VALTOINT(TABGET(r, TYPEREC_N)));
    return 0;
  }
  if (kind == TYPENAME_CORE) {
    out->printf("%s", STRSTART(VALTOPNT(TABGET(r, TYPECORE_NAME))));
    uint32_t params = TABGET(r, TYPECORE_PARAMS);
    if (params == NIL) return 0;
    int k = m->push(PNTTOVAL(r));
    if (k) return k;
    out->printf("(");
    for (uint32_t i = 0; i < TABLEN(VALTOPNT(params)) && !k; i++) {
      if (i) out->printf(" ");
      k = echorec(out, VALTOPNT(TABGET(VALTOPNT(params), i)), labels, pathbase);
    }
    out->printf(")");
    m->drop(1);
    return k;
  }
  int k = m->push(PNTTOVAL(r));
  if (k) return k;
  uint32_t n = TABLEN(r) - TYPEHEADER_LENGTH;
  const char* sep = " ";
  if (kind == TYPENAME_FUN) out->printf("fun ");
  else if (kind == TYPENAME_LIST) out->printf("list ");
  else if (kind == TYPENAME_TAB) out->printf("tab ");
  else out->printf("[");
  for (uint32_t i = 0; i < n && !k; i++) {
    if (i) out->printf("%s", sep);
    k = echorec(out, VALTOPNT(TABGET(r, TYPEHEADER_LENGTH + i)), labels, pathbase);
  }
  if (kind == TYPENAME_TUPLE) out->printf("]");
  m->drop(1);
  return k;
}

void Compiler::echonode(int kind, uint32_t node) {
  switch (kind) {
    case TYPENAME_UNDEF: m->term->printf(8, "u*"); break;
    case TYPENAME_FUN: m->term->printf(8, "fun"); break;
    case TYPENAME_LIST: m->term->printf(8, "list"); break;
    case TYPENAME_TUPLE: m->term->printf(8, "tuple"); break;
    case TYPENAME_TAB: m->term->printf(8, "tab"); break;
    case TYPENAME_WEAK: m->term->printf(8, "w*"); break;
    case TYPENAME_CORE: m->term->printf(8, "%s", STRSTART(VALTOPNT(TABGET(node, TYPECORE_NAME)))); break;
    default: m->term->printf(8, "r*"); break;
  }
}
