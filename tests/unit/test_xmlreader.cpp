// String literals and XML literals read into heap values.
#include <string>

#include "heap_fixture.h"
#include "parser_fixture.h"
#include "prodbuffer.h"

namespace {

// Each helper hands a source text to a Parser and turns the value left on the machine's stack back
// into a plain string, so every case compares against one literal.
class LiteralTest : public HeapTest {
 protected:
  // Reads the first token of `source` as a string literal; its bytes.
  std::string readstring(const std::string& source) {
    Parser p(term, source.c_str());
    // The string token is read first; its first byte is then passed to getstring as the opening
    // quote.
    char* tok = p.next(0);
    EXPECT_NE(nullptr, tok);
    if (!tok) return "<no token>";
    EXPECT_EQ(0, p.getstring(m, tok[0]));
    uint32_t s = VALTOPNT(m->pull());
    // Built with an explicit length, so zero bytes inside the literal survive in the result.
    return std::string(STRSTART(s), STRLEN(s));
  }

  std::string str(uint32_t w) {
    // A non-pointer or non-binary value gives a marker instead of reading its header as text, so a
    // wrong shape shows up as a failed comparison.
    if (!ISVALPNT(w) || HEADERTYPE(VALTOPNT(w)) != TYPE_BINARY) return "<not a string>";
    return std::string(STRSTART(VALTOPNT(w)), STRLEN(VALTOPNT(w)));
  }

  // Checks every block's shape on the way and renders the value:
  // Tag(name;a=v,...;child,...) and Txt(text).
  std::string dump(uint32_t w) {
    // Every XML value must be a two-slot table: a constructor number (XML_TXT or XML_TAG) and its
    // payload.
    if (!ISVALPNT(w) || HEADERTYPE(VALTOPNT(w)) != TYPE_TAB || TABLEN(VALTOPNT(w)) != 2) return "<bad xml>";
    uint32_t sum = VALTOPNT(w);
    if (TABGET(sum, 0) == INTTOVAL(XML_TXT)) return "Txt(" + str(TABGET(sum, 1)) + ")";
    if (TABGET(sum, 0) != INTTOVAL(XML_TAG)) return "<bad constructor>";
    uint32_t tag = TABGET(sum, 1);
    // A tag payload has three slots: the name, the attribute list and the child list.
    if (!ISVALPNT(tag) || TABLEN(VALTOPNT(tag)) != 3) return "<bad tag>";
    std::string out = "Tag(" + str(TABGET(VALTOPNT(tag), 0)) + ";";
    const char* sep = "";
    // Lists are chains of two-slot cells (head, tail) ending at NIL; each attribute head is a
    // name/value pair, rendered in chain order.
    for (uint32_t l = TABGET(VALTOPNT(tag), 1); l != NIL; l = TABGET(VALTOPNT(l), 1)) {
      uint32_t pair = VALTOPNT(TABGET(VALTOPNT(l), 0));
      if (TABLEN(pair) != 2) return "<bad pair>";
      out += sep + str(TABGET(pair, 0)) + "=" + str(TABGET(pair, 1));
      sep = ",";
    }
    out += ";";
    sep = "";
    for (uint32_t l = TABGET(VALTOPNT(tag), 2); l != NIL; l = TABGET(VALTOPNT(l), 1)) {
      // Children are rendered recursively, so any bad block deep inside replaces only its own part
      // of the output.
      out += sep + dump(TABGET(VALTOPNT(l), 0));
      sep = ",";
    }
    return out + ")";
  }

  // Reads one element; "ERR<code>" or the rendered value. The stack is back
  // where it was afterwards.
  std::string readxml(const std::string& source, int verbose = 1, std::string* printed = nullptr) {
    Parser p(term, source.c_str());
    // The depth is taken before parsing, so the check below can prove that a success pushed
    // exactly one value.
    int depth = m->getstackused();
    int k = 0;
    // lexmessages captures whatever the parser prints during the call, so tests can compare
    // messages as well as codes.
    std::string msg = lexmessages(term, [&] { k = p.getxml(m, verbose); });
    if (printed) *printed = msg;
    std::string out;
    if (k) {
      out = "ERR" + std::to_string(k);
    } else {
      EXPECT_EQ(depth + 1, m->getstackused()) << source;
      out = dump(m->get(0));
    }
    // Drops whatever is left after a success or an error, so every case starts at the same stack
    // depth.
    m->drop(m->getstackused() - depth);
    return out;
  }
};

TEST_F(LiteralTest, StringEscapes) {
  struct Case {
    const char* source;
    std::string bytes;
  };
  // For example, \$41 is hex 0x41 ('A') and \66 is decimal 66 ('B'). Hex escapes take at most two
  // digits and decimal escapes at most three: \$123 gives 0x12 then '3', \0659 gives 'A' then '9'.
  // \300 wraps to 44, which is ','.
  const Case cases[] = {
      {"\"a\\$41\\66\\z\"", std::string("aAB\0", 4)},
      {"\"x\\\n\t\t y\"", "x y"},
      {"\"x\\\r\n\ty\"", "xy"},
      {"\"a\\\n\xE9\"", "a\xE9"},
      {"\"\\n\"", "\n"},
      {"\"\\$9\\$ff\\$4\"", "\x09\xff\x04"},
      {"\"\\$g\"", std::string("\0g", 2)},
      {"\"\\$123\"", "\x12"
                     "3"},
      {"\"\\0659\"", "A9"},
      {"\"\\300\\7x\"", ",\x07x"},
      {"\"\\\"\\\\\\t\"", "\"\\t"},
      {"\"\"", ""},
      {"\"a'b\"", "a'b"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.bytes, readstring(c.source)) << c.source;
}

TEST_F(LiteralTest, StringUsesTheGivenScratchBuffer) {
  Prodbuffer scratch;
  // The buffer starts with 8 bytes in it; ending at size 2 shows that reading the string replaced
  // them rather than appending.
  scratch.addstr("leftover", 8);
  Parser p(term, "\"ab\"", &scratch);
  p.next(0);
  ASSERT_EQ(0, p.getstring(m, '"'));
  EXPECT_EQ("ab", str(m->pull()));
  EXPECT_EQ(2, scratch.getsize());
}

TEST_F(LiteralTest, XmlShapes) {
  struct Case {
    const char* source;
    const char* value;
  };
  // The parser stops after the root element's closing '>', so the text after it (as in " tail")
  // never appears in the value.
  const Case cases[] = {
      {"<a x=\"1\" y=2>hi<b/></a>", "Tag(a;x=1,y=2;Txt(hi),Tag(b;;))"},
      {"<a/>", "Tag(a;;)"},
      {"<a></a>", "Tag(a;;)"},
      {"< a\n x = 'one two' />", "Tag(a;x=one two;)"},
      {"<a x=\"\\65\" y=1.5/>", "Tag(a;x=A,y=1.5;)"},
      {"<a:b c:d=\"1\"></a:b>", "Tag(a:b;c:d=1;)"},
      {"<a> <b/> </a>", "Tag(a;;Txt( ),Tag(b;;),Txt( ))"},
      {"<a>x\\<y &amp; z</a>", "Tag(a;;Txt(x\\<y &amp; z))"},
      {"<a /* note */ x=1 // rest\n/>", "Tag(a;x=1;)"},
      {"<a><b><c>t</c></b><d/></a> tail", "Tag(a;;Tag(b;;Tag(c;;Txt(t))),Tag(d;;))"},
      {"<a>//</a>", "Tag(a;;Txt(//))"},
      // A '>' that ends a tag ends it whatever follows.
      {"<a>>b</a>", "Tag(a;;Txt(>b))"},
      {"<a>=1</a>", "Tag(a;;Txt(=1))"},
      {"<a>>=.</a>", "Tag(a;;Txt(>=.))"},
      {"<a><b></b>></a>", "Tag(a;;Tag(b;;),Txt(>))"},
      {"<p x=\"1\">>></p>", "Tag(p;x=1;Txt(>>))"},
      {"<p x=1>=</p>", "Tag(p;x=1;Txt(=))"},
      {"<a><b/>>c<d/>=e<f></f>=</a>", "Tag(a;;Tag(b;;),Txt(>c),Tag(d;;),Txt(=e),Tag(f;;),Txt(=))"},
      {"<a/>>", "Tag(a;;)"},
      {"<a></a>>=", "Tag(a;;)"},
      // A byte from 128 up in an unquoted value is kept with it.
      {"<a x=v\xC3\xA9/>", "Tag(a;x=v\xC3\xA9;)"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.value, readxml(c.source)) << c.source;
}

TEST_F(LiteralTest, XmlAfterAGivenBackToken) {
  // The '<' token is read and handed back first, so getxml must begin from a returned token.
  // Afterwards the next token is "rest", so nothing past the element was consumed.
  Parser p(term, "<a/> rest");
  ASSERT_STREQ("<", p.next(0));
  p.giveback();
  ASSERT_EQ(0, p.getxml(m, 1));
  EXPECT_EQ("Tag(a;;)", dump(m->pull()));
  EXPECT_STREQ("rest", p.next(0));
}

TEST_F(LiteralTest, XmlErrors) {
  struct Case {
    const char* source;
    const char* verbose;  // messages with verbose 1
    const char* quiet;    // messages with verbose 0
  };
  // Every case fails with -6 at both verbosities. Verbose 0 silences some messages, but a
  // mismatched closing name, a missing '=' or a missing opening '<' is still printed.
  const Case cases[] = {
      {"<a></b>", "Parser : 'a' expected (found 'b')\n", "Parser : 'a' expected (found 'b')\n"},
      {"<a></a", "Parser : '>' expected (found EOF)\n", "Parser : '>' expected (found EOF)\n"},
      {"<?xml?>", "Parser : 'tag' expected (found '?')\n", ""},
      {"<!-- c -->", "Parser : 'tag' expected (found '!')\n", ""},
      {"<1a/>", "Parser : 'tag' expected (found '1a')\n", ""},
      {"<", "Parser : 'tag' expected (found EOF)\n", ""},
      {"<a", "Parser : '>' expected (found EOF)\n", ""},
      {"<a ;>", "Parser : '>' expected (found ';')\n", ""},
      {"<a b>", "Parser : '=' expected (found '>')\n", "Parser : '=' expected (found '>')\n"},
      {"<a x=", "Parser : 'value' expected (found EOF)\n", ""},
      {"<a x=\"1", "uncomplete string reaches EOF\nParser : 'value' expected (found EOF)\n",
       "uncomplete string reaches EOF\n"},
      {"<a>text", "Parser : '</' expected (found EOF)\n", ""},
      {"<a><<b/></a>", "Parser : '</' expected (found '<<')\n", ""},
      {"<a><b></a>", "Parser : 'b' expected (found 'a')\n", "Parser : 'b' expected (found 'a')\n"},
      {"a", "Parser : '<' expected (found 'a')\n", "Parser : '<' expected (found 'a')\n"},
      {"", "Parser : '<' expected (found EOF)\n", "Parser : '<' expected (found EOF)\n"},
      {"<a /* x", "unbalanced comment reaches EOF\nParser : '>' expected (found EOF)\n",
       "unbalanced comment reaches EOF\n"},
      // A name holding a byte from 128 up is refused whole, never cut.
      {"<a\xC3\xA9/>", "Parser : 'tag' expected (found 'a\xC3\xA9')\n", ""},
      {"<\xE9/>", "Parser : 'tag' expected (found '\xE9')\n", ""},
      {"<a x\xC3\xA9=\"1\"/>", "Parser : '>' expected (found 'x\xC3\xA9')\n", ""},
      {"<a x=\"1\"\xE9/>", "Parser : '>' expected (found '\xE9')\n", ""},
      {"<a:\xE9" "b/>", "Parser : 'tag' expected (found 'a:\xE9" "b')\n", ""},
      {"<a></a\xE9>", "Parser : 'a' expected (found 'a\xE9')\n", "Parser : 'a' expected (found 'a\xE9')\n"},
  };
  // Each source is parsed twice, once per verbosity; readxml restores the stack between the runs.
  for (const Case& c : cases) {
    std::string printed;
    EXPECT_EQ("ERR-6", readxml(c.source, 1, &printed)) << c.source;
    EXPECT_EQ(c.verbose, printed) << c.source;
    EXPECT_EQ("ERR-6", readxml(c.source, 0, &printed)) << c.source;
    EXPECT_EQ(c.quiet, printed) << c.source;
  }
}

// For example, nested(2, "<f/>") gives "<e><e><f/></e></e>".
std::string nested(int depth, const char* inner) {
  std::string s;
  for (int i = 0; i < depth; i++) s += "<e>";
  s += inner;
  for (int i = 0; i < depth; i++) s += "</e>";
  return s;
}

TEST_F(LiteralTest, XmlNestingIsBounded) {
  std::string printed;
  // XML_MAXDEPTH - 1 levels of e around f is accepted: the value begins with nested e tags and
  // still holds f.
  std::string deepest = readxml(nested(XML_MAXDEPTH - 1, "<f/>"), 1, &printed);
  EXPECT_EQ(0u, deepest.find("Tag(e;;Tag(e;;"));
  EXPECT_NE(std::string::npos, deepest.find("Tag(f;;)"));
  EXPECT_EQ("", printed);
  // One more level of e fails; the message naming the limit is printed only at verbose 1.
  EXPECT_EQ("ERR-6", readxml(nested(XML_MAXDEPTH, "<f/>"), 1, &printed));
  EXPECT_EQ("Parser : xml elements nested deeper than 1024\n", printed);
  EXPECT_EQ("ERR-6", readxml(nested(XML_MAXDEPTH, "<f/>"), 0, &printed));
  EXPECT_EQ("", printed);
}

}  // namespace
