// Parser: the lexer of the compiler and the reader of string and XML literals.
//
// It owns a zero-terminated copy of one source text and cuts it into tokens on
// demand. A token is a pointer into that copy: the byte after the token is
// saved and replaced by a zero, and put back at the start of the next read, so
// a token text stays valid until the next read. Nothing is ever read past the
// terminating zero of the copy.
#ifndef NYD_PARSER_H
#define NYD_PARSER_H

#include "lexhelpers.h"

class Terminal;
class FileSystem;
class Memory;
class Prodbuffer;

// Constructor indexes of the Xml sum type.
constexpr int XML_TAG = 0;  // XmlTag of [tagName, tagAttrib, tagSub]
constexpr int XML_TXT = 1;  // XmlTxt of a string

// Elements nested deeper than this are a syntax error: XML text can come from
// outside, and every level costs one native stack frame.
constexpr int XML_MAXDEPTH = 1024;

class Parser {
 public:
  Terminal* term;
  char* filename;  // owned copy of the path; null for a text
  char* text;      // owned, zero-terminated copy of the source
  int index;       // next character to read
  char savedchar;  // byte overwritten by the current token's terminator
  int savedindex;  // its position, -1 for none
  int again;       // give-back flag
  int line;        // lines counted from 0
  int linestart;   // index of the first character of the current line
  int tokline;     // the current token's line, line start and position
  int toklinestart;
  int tokindex;
  char* token;  // current token text; null after the end of the text or an error
  int quotestep;  // in a character literal: 1 after its opening quote, 2 after its middle token; else 0

  // Copies the text; no file name. `scratch` assembles string literals (the
  // interpreter's scratch buffer); when null the parser uses one of its own.
  Parser(Terminal* t, const char* source, Prodbuffer* scratch = nullptr);
  // Reads the whole file through the file system; an unreadable file leaves
  // an empty text after a warning.
  Parser(Terminal* t, FileSystem* fs, const char* path, Prodbuffer* scratch = nullptr);
  ~Parser();
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;

  // Mode 0: the language; mode 2: inside XML tags (':' and bytes 128-255
  // inside words, no float operators, '>' always alone); mode 1: XML text up
  // to the next unescaped '<'.
  char* next(int mode);
  void giveback() { again = 1; }
  int parsekeyword(const char* word) { return parsekeyword(word, 0); }
  int parsekeyword(const char* word, int mode);
  void echoposition();

  // Pushes the string literal of the current token (it begins with `quote`).
  int getstring(Memory* m, char quote);
  // Reads one element whose "<" is the next token and pushes it as an Xml
  // value; 0, -6 on a syntax error or -1 when out of memory.
  int getxml(Memory* m, int verbose);
  // Replaces the value on the stack top by the sum value [index, value].
  static int mkXml(Memory* m, int index);

 private:
  Prodbuffer* scratch;
  Prodbuffer* ownscratch;  // made on first use when no scratch buffer was given

  void init(Prodbuffer* buffer);
  void restorechar();
  int nextchar();
  void againchar();
  void endtoken();
  int gettoken(int mode);
  int gettokentext(int mode);
  void stepquote(int mode);
  int getword(int c, int mode);
  int getquoted(int quote);
  void getpunct(int c, int mode);
  void skipline();
  char* getxmltext();
  void escape(Prodbuffer* out, const char*& p);

  int xmlerror(int verbose, const char* expected);
  int xmlelement(Memory* m, int verbose, int depth);
  int xmlattributes(Memory* m, int verbose, int* count);
  int xmlcontent(Memory* m, int verbose, int depth, int namepos);
};

#endif
