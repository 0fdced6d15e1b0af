#include "parser.h"

#include <cstring>

#include "file.h"
#include "memory.h"
#include "prodbuffer.h"
#include "terminal.h"

static char* copytext(const char* s, size_t n) {
  char* copy = new char[n + 1];
  memcpy(copy, s, n);
  copy[n] = 0;
  return copy;
}

void Parser::init(Prodbuffer* buffer) {
  index = 0;
  savedchar = 0;
  savedindex = -1;
  again = 0;
  line = linestart = 0;
  tokline = toklinestart = tokindex = 0;
  token = nullptr;
  quotestep = 0;
  scratch = buffer;
  ownscratch = nullptr;
}

Parser::Parser(Terminal* t, const char* source, Prodbuffer* buffer)
    : term(t), filename(nullptr), text(copytext(source, strlen(source))) {
  init(buffer);
}

Parser::Parser(Terminal* t, FileSystem* fs, const char* path, Prodbuffer* buffer)
    : term(t), filename(copytext(path, strlen(path))), text(nullptr) {
  init(buffer);
  File file(fs);
  // The content comes zero-terminated in a new[] buffer, which the parser
  // keeps as its text; a zero byte inside it ends the source early.
  if (file.openread_ansi(path) == 0) text = file.getcontent(nullptr);
  if (!text) {
    term->printf(2, "Parser : cannot open file %s\n", path);
    text = copytext("", 0);
  }
}

Parser::~Parser() {
  delete[] text;
  delete[] filename;
  delete ownscratch;
}

// ---- characters ----

void Parser::restorechar() {
  if (savedindex >= 0) {
    text[savedindex] = savedchar;
    savedindex = -1;
  }
}

// Bytes 128-255 come back negative; 0 is the end, which is never passed.
int Parser::nextchar() {
  char c = text[index];
  if (!c) return 0;
  index++;
  if (c == '\n') {
    line++;
    linestart = index;
  }
  return static_cast<signed char>(c);
}

// Only ever called right after a nextchar that returned a character.
void Parser::againchar() {
  index--;
  if (text[index] == '\n') line--;
}

// Terminates the token in place; the next read puts the byte back.
void Parser::endtoken() {
  if (text[index]) {
    savedchar = text[index];
    savedindex = index;
    text[index] = 0;
  }
}

// ---- tokens ----

void Parser::skipline() {
  int c;
  do c = nextchar();
  while (c && c != '\n');
}

// A quoted literal up to the matching unescaped quote, quotes included.
int Parser::getquoted(int quote) {
  for (;;) {
    int c = nextchar();
    if (c == '\\') c = nextchar() ? '\\' : 0;
    else if (c == quote) return 1;
    if (!c) {
      term->printf(8, "uncomplete string reaches EOF\n");
      return 0;
    }
  }
}

// Bytes 128-255 (negative here) separate tokens in the language. Inside XML
// tags they belong to the word they touch, so that a name holding one is
// refused whole rather than cut there.
static bool separates(int c, int mode) { return c > 0 ? c <= 32 : c < 0 && mode != 2; }

static bool startsword(int c, int mode) { return isletnum(c) || (mode == 2 && c < 0); }

// Words run over letters, digits and '_' (and ':' inside XML tags); a word of
// digits so far takes a '.' and the digits after it as a number.
int Parser::getword(int c, int mode) {
  bool digits = isnum(c);
  for (;;) {
    c = nextchar();
    if (startsword(c, mode) || (mode == 2 && c == ':')) {
      if (!isnum(c)) digits = false;
      continue;
    }
    if (c == '.' && digits) {
      do c = nextchar();
      while (isnum(c));
    }
    if (c) againchar();
    return 1;
  }
}

void Parser::getpunct(int c, int mode) {
  int d = nextchar();
  bool fl = mode == 0 && d == '.';  // float operators are not formed in XML tags
  bool pair;
  switch (c) {
    case '&': pair = d == '&'; break;
    case '|': pair = d == '|'; break;
    case ':': pair = d == ':'; break;
    case '^': pair = d == '^'; break;
    case ';': pair = d == ';'; break;
    case '-': pair = d == '>' || fl; break;
    case '<': pair = d == '<' || d == '/' || d == '=' || fl; break;
    case '>': pair = mode != 2 && (d == '>' || d == '=' || fl); break;  // a '>' in a tag ends it
    case '=': pair = d == '=' || fl; break;
    case '/': pair = d == '*' || d == '>' || fl; break;
    case '*': pair = d == '/' || fl; break;
    case '+': pair = fl; break;
    case '!': pair = d == '='; break;
    default: pair = false; break;
  }
  if (!pair) {
    if (d) againchar();
    return;
  }
  if (d == '=' && (c == '!' || c == '<' || c == '>')) {
    int e = nextchar();
    if (e && e != '.') againchar();
  }
}

// Where the current token leaves a character literal ('x': quote, middle
// token, quote). Single quotes serve nothing else in the language.
void Parser::stepquote(int mode) {
  if (mode != 0) quotestep = 0;
  else if (quotestep) quotestep = quotestep == 1 ? 2 : 0;
  else if (token[0] == '\'' && !token[1]) quotestep = 1;
}

// One raw token (comments not handled except "//"); 0 at the end or on error.
int Parser::gettoken(int mode) {
  int k = gettokentext(mode);
  if (k) stepquote(mode);
  return k;
}

int Parser::gettokentext(int mode) {
  restorechar();
  token = nullptr;
  // A double quote right after the opening quote of a character literal and
  // followed by its closing quote is the character itself, not a string.
  if (mode == 0 && quotestep == 1 && text[index] == '"' && text[index + 1] == '\'') {
    tokline = line;
    toklinestart = linestart;
    tokindex = index;
    nextchar();
    token = text + tokindex;
    endtoken();
    return 1;
  }
  for (;;) {
    int c;
    do {
      tokline = line;
      toklinestart = linestart;
      tokindex = index;
      c = nextchar();
    } while (separates(c, mode));
    if (!c) return 0;
    if (c == '"' || (c == '\'' && mode == 2)) {
      if (!getquoted(c)) return 0;
    } else if (startsword(c, mode)) {
      getword(c, mode);
    } else if (c == '/' && text[index] == '/') {
      skipline();
      continue;
    } else {
      getpunct(c, mode);
    }
    token = text + tokindex;
    endtoken();
    return 1;
  }
}

// XML text: everything up to the next '<' that no backslash precedes.
char* Parser::getxmltext() {
  restorechar();
  quotestep = 0;
  tokline = line;
  toklinestart = linestart;
  tokindex = index;
  int previous = 0;
  for (;;) {
    int c = nextchar();
    if (!c) break;
    if (c == '<' && previous != '\\') {
      againchar();
      break;
    }
    previous = c;
  }
  token = text + tokindex;
  endtoken();
  return token;
}

char* Parser::next(int mode) {
  if (mode == 1) return getxmltext();
  if (again) {
    again = 0;
    return token;
  }
  while (gettoken(mode)) {
    if (strcmp(token, "/*")) return token;
    // Block comments nest.
    for (int depth = 1; depth > 0;) {
      if (!gettoken(mode)) {
        term->printf(8, "unbalanced comment reaches EOF\n");
        return nullptr;
      }
      if (!strcmp(token, "/*"))
        depth++;
      else if (!strcmp(token, "*/"))
        depth--;
    }
  }
  return nullptr;
}

int Parser::parsekeyword(const char* word, int mode) {
  char* tok = next(mode);
  if (tok && !strcmp(tok, word)) return 0;
  if (tok)
    term->printf(8, "Parser : '%s' expected (found '%s')\n", word, tok);
  else
    term->printf(8, "Parser : '%s' expected (found EOF)\n", word);
  return MTLERR_SN;
}

// The source line of the current token with a caret under the token.
void Parser::echoposition() {
  restorechar();
  // Terminal::echo does not look at the mask, so the whole report is gated here.
  if (!(term->getmask() & 8)) return;
  if (filename)
    term->printf(8, ">line %d in '%s' :\n>", tokline + 1, filename);
  else
    term->printf(8, ">line %d :\n>", tokline + 1);
  int end = toklinestart;
  while (text[end] && text[end] != '\n') end++;
  term->echo(8, text + toklinestart, end - toklinestart);
  term->printf(8, "\n>%*s^\n", tokindex - toklinestart, "");
}

// ---- string literals ----

// One escape; p stands on the character after the backslash.
void Parser::escape(Prodbuffer* out, const char*& p) {
  unsigned char c = static_cast<unsigned char>(*p);
  if (!c) return;
  if (c < 32) {
    // A backslash ending a line joins the next one without its leading tabs.
    while (*p && static_cast<unsigned char>(*p) < 32) p++;
  } else if (c == 'n') {
    out->addchar('\n');
    p++;
  } else if (c == 'z') {
    out->addchar(0);
    p++;
  } else if (c == '$') {
    p++;
    int v = 0;
    for (int i = 0; i < 2 && ishex(*p); i++, p++) v = v * 16 + htoc(*p);
    out->addchar(static_cast<char>(v));
  } else if (isnum(c)) {
    int v = 0;
    for (int i = 0; i < 3 && isnum(*p); i++, p++) v = v * 10 + (*p - '0');
    out->addchar(static_cast<char>(v & 255));
  } else {
    out->addchar(static_cast<char>(c));
    p++;
  }
}

int Parser::getstring(Memory* m, char quote) {
  Prodbuffer* out = scratch;
  if (!out) {
    if (!ownscratch) ownscratch = new Prodbuffer();
    out = ownscratch;
  }
  out->reinit();
  // The token is terminated in place, so the scan stops at its end even when
  // the closing quote is missing.
  const char* p = token ? token : "";
  if (*p == quote) p++;
  while (*p && *p != quote) {
    if (*p == '\\')
      escape(out, ++p);
    else
      out->addchar(*p++);
  }
  if (out->failed()) return MTLERR_OM;
  return m->pushbinary(out->getstart(), out->getsize());
}
