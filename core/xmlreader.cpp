// The XML literal reader: one element, read with the lexer in its XML modes,
// built on the value stack as Xml values (lists in document order).
#include <cstring>

#include "memory.h"
#include "parser.h"
#include "terminal.h"

int Parser::mkXml(Memory* m, int index) {
  int k = m->push(m->get(0));
  if (k) return k;
  m->stackset(m->getslot(1), INTTOVAL(index));
  return m->deftab(2);
}

// Turns the n values on the stack top, above nil, into a list in their order.
static int mklist(Memory* m, int n) {
  int k = m->push(NIL);
  for (int i = 0; i < n && !k; i++) k = m->deftab(2);
  return k;
}

// Reports what was expected at the current token.
int Parser::xmlerror(int verbose, const char* expected) {
  if (verbose) {
    if (token)
      term->printf(8, "Parser : '%s' expected (found '%s')\n", expected, token);
    else
      term->printf(8, "Parser : '%s' expected (found EOF)\n", expected);
  }
  return MTLERR_SN;
}

int Parser::getxml(Memory* m, int verbose) { return xmlelement(m, verbose, 1); }

// Pushes the [name, value] pairs; leaves the token that follows them current.
int Parser::xmlattributes(Memory* m, int verbose, int* count) {
  int k;
  for (;;) {
    char* name = next(2);
    if (!name || !isxmllabel(name)) return 0;
    if ((k = m->pushstring(name))) return k;
    if ((k = parsekeyword("=", 2))) return k;
    char* value = next(2);
    if (!value) return xmlerror(verbose, "value");
    if (value[0] == '"' || value[0] == '\'')
      k = getstring(m, value[0]);
    else
      k = m->pushstring(value);
    if (k || (k = m->deftab(2))) return k;
    (*count)++;
  }
}

int Parser::xmlelement(Memory* m, int verbose, int depth) {
  int k;
  if ((k = parsekeyword("<", 2))) return k;
  if (depth > XML_MAXDEPTH) {
    if (verbose) term->printf(8, "Parser : xml elements nested deeper than %d\n", XML_MAXDEPTH);
    return MTLERR_SN;
  }
  char* name = next(2);
  if (!name || !isxmllabel(name)) return xmlerror(verbose, "tag");
  if ((k = m->pushstring(name))) return k;
  int namepos = m->getstackused();
  int pairs = 0;
  if ((k = xmlattributes(m, verbose, &pairs))) return k;
  if (token && !strcmp(token, "/>")) {
    if ((k = mklist(m, pairs)) || (k = m->push(NIL)) || (k = m->deftab(3))) return k;
    return mkXml(m, XML_TAG);
  }
  if (!token || strcmp(token, ">")) return xmlerror(verbose, ">");
  if ((k = mklist(m, pairs))) return k;
  return xmlcontent(m, verbose, depth, namepos);
}

// Children up to the end tag, then the Tag and its XmlTag.
int Parser::xmlcontent(Memory* m, int verbose, int depth, int namepos) {
  int k;
  int children = 0;
  for (;;) {
    char* run = next(1);
    if (run[0]) {
      if ((k = m->pushstring(run)) || (k = mkXml(m, XML_TXT))) return k;
      children++;
    }
    char* tok = next(2);
    if (!tok) return xmlerror(verbose, "</");
    if (!strcmp(tok, "</")) break;
    if (strcmp(tok, "<")) return xmlerror(verbose, "</");
    giveback();
    if ((k = xmlelement(m, verbose, depth + 1))) return k;
    children++;
  }
  if ((k = mklist(m, children))) return k;
  // The start tag's name, kept on the stack (heap strings never move).
  const char* name = STRSTART(VALTOPNT(m->get(m->getstackused() - namepos)));
  if ((k = parsekeyword(name, 2)) || (k = parsekeyword(">", 2))) return k;
  if ((k = m->deftab(3))) return k;
  return mkXml(m, XML_TAG);
}
