// The Xml sum type and its Tag structure, as built by the lexer's XML reader
// and the string natives: XmlTag [tagName, tagAttrib, tagSub] | XmlTxt S.
#include "compiler.h"
#include "stdlib_core.h"

int coreaddxml(Compiler* c) {
  static const char* const xmlname[] = {nullptr, nullptr, "XmlTag", "XmlTxt", "tagName", "tagAttrib", "tagSub"};
  static const NATIVEVAL xmlval[] = {INTTOVAL(2), INTTOVAL(3), INTTOVAL(0), INTTOVAL(1),
                                     INTTOVAL(0), INTTOVAL(1), INTTOVAL(2)};
  static const int xmlcode[] = {CODE_SUM, CODE_STRUCT, CODE_CONS, CODE_CONS, CODE_FIELD, CODE_FIELD, CODE_FIELD};
  static const char* const xmltype[] = {"Xml",       "Tag",       "fun[Tag]Xml",       "fun[S]Xml",
                                        "fun[Tag]S", "fun[Tag]list[S S]", "fun[Tag]list Xml"};
  return c->addnative(7, xmlname, xmlval, xmlcode, xmltype, c->m);
}
