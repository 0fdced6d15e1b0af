// The string codecs: URL, word and line texts, the 8-bit sum and stream
// cipher, the checksum and the XML reader over a string.
#include <cstring>

#include "parser.h"
#include "sign.h"
#include "stdlib_str.h"

static const char HEXDIGITS[] = "0123456789abcdef";

static uint32_t head(uint32_t cell) { return TABGET(VALTOPNT(cell), 0); }
static uint32_t tail(uint32_t cell) { return TABGET(VALTOPNT(cell), 1); }

// ---- URL codec ----

static bool urlkept(uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

int stdlib_strtourl(void* context) {
  Memory* m = NATMEM(context);
  uint32_t s = m->get(0);
  if (s == NIL) return 0;
  int64_t len = STRLEN(VALTOPNT(s)), n = 0;
  const uint8_t* sb = STRBYTES(VALTOPNT(s));
  for (int64_t i = 0; i < len; i++) n += sb[i] == ' ' || urlkept(sb[i]) ? 1 : 3;
  int k = strpushnew(m, n);
  if (k) return k;
  sb = STRBYTES(VALTOPNT(m->get(1)));
  uint8_t* d = STRBYTES(VALTOPNT(m->get(0)));
  for (int64_t i = 0; i < len; i++) {
    uint8_t c = sb[i];
    if (c == ' ') {
      *d++ = '+';
    } else if (urlkept(c)) {
      *d++ = c;
    } else {
      *d++ = '%';
      *d++ = static_cast<uint8_t>(HEXDIGITS[c >> 4]);
      *d++ = static_cast<uint8_t>(HEXDIGITS[c & 15]);
    }
  }
  return strreturn(m, 1);
}

// Decodes into d (or only counts when d is null); answers the length.
static int64_t urldecode(const uint8_t* s, int64_t len, uint8_t* d) {
  int64_t n = 0;
  for (int64_t i = 0; i < len; i++, n++) {
    uint8_t c = s[i];
    if (c == '%' && i + 2 < len) {
      int hi = strhexval(s[i + 1]), lo = strhexval(s[i + 2]);
      c = static_cast<uint8_t>(16 * (hi < 0 ? 0 : hi) + (lo < 0 ? 0 : lo));
      i += 2;
    } else if (c == '+') {
      c = ' ';
    }
    if (d) d[n] = c;
  }
  return n;
}

int stdlib_urltostr(void* context) {
  Memory* m = NATMEM(context);
  uint32_t s = m->get(0);
  if (s == NIL) return 0;
  int64_t len = STRLEN(VALTOPNT(s));
  int k = strpushnew(m, urldecode(STRBYTES(VALTOPNT(s)), len, nullptr));
  if (k) return k;
  urldecode(STRBYTES(VALTOPNT(m->get(1))), len, STRBYTES(VALTOPNT(m->get(0))));
  return strreturn(m, 1);
}

// ---- word codec ----

// Writes the encoding of one word into d (or only counts when d is null).
static int64_t wordencode(uint32_t word, uint8_t* d) {
  if (word == NIL) {
    if (d) memcpy(d, "\\?", 2);
    return 2;
  }
  int64_t len = STRLEN(VALTOPNT(word));
  if (!len) {
    if (d) memcpy(d, "\\_", 2);
    return 2;
  }
  const uint8_t* s = STRBYTES(VALTOPNT(word));
  int64_t n = 0;
  for (int64_t i = 0; i < len; i++) {
    uint8_t c = s[i];
    uint8_t out[4];
    int w;
    if (c == '\\' || c == ' ') {
      out[0] = '\\', out[1] = c, w = 2;
    } else if (c == '\n') {
      out[0] = '\\', out[1] = 'n', w = 2;
    } else if (c == 0) {
      out[0] = '\\', out[1] = 'z', w = 2;
    } else if (c < 32 || c >= 128) {
      out[0] = '\\', out[1] = '$', out[2] = static_cast<uint8_t>(HEXDIGITS[c >> 4]),
      out[3] = static_cast<uint8_t>(HEXDIGITS[c & 15]), w = 4;
    } else {
      out[0] = c, w = 1;
    }
    if (d) memcpy(d + n, out, static_cast<size_t>(w));
    n += w;
  }
  return n;
}

// Lines of words separated by blanks, each ended by a newline.
static int64_t wordtext(uint32_t lines, uint8_t* d) {
  int64_t n = 0;
  for (uint32_t l = lines; l != NIL; l = tail(l)) {
    for (uint32_t w = head(l); w != NIL; w = tail(w)) {
      n += wordencode(head(w), d ? d + n : nullptr);
      if (tail(w) != NIL) {
        if (d) d[n] = ' ';
        n++;
      }
    }
    if (d) d[n] = '\n';
    n++;
    if (n > MAX_LENGTH) return n;
  }
  return n;
}

int stdlib_wordbuild(void* context) {
  Memory* m = NATMEM(context);
  int k = strpushnew(m, wordtext(m->get(0), nullptr));
  if (k) return k;
  wordtext(m->get(1), STRBYTES(VALTOPNT(m->get(0))));
  return strreturn(m, 1);
}

static bool wordwhite(uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Makes a list of the n values on the stack top, first pushed first.
static int stacklist(Memory* m, int n) {
  int k = m->push(NIL);
  for (int i = 0; !k && i < n; i++) k = m->deftab(2);
  return k;
}

// Decodes the word that starts at s[*i] (not a blank) into d, or only
// counts its bytes when d is null; answers their count and leaves *i past
// the word.
static int64_t wordpiece(const uint8_t* s, int64_t len, int64_t* i, uint8_t* d) {
  int64_t n = 0;
  while (*i < len && !wordwhite(s[*i])) {
    uint8_t c = s[(*i)++];
    if (c == '\\' && *i < len && s[*i] >= 32) {
      uint8_t e = s[(*i)++];
      if (e >= '0' && e <= '9') {
        int v = e - '0';
        for (int j = 0; j < 2 && *i < len && s[*i] >= '0' && s[*i] <= '9'; j++) v = v * 10 + (s[(*i)++] - '0');
        c = static_cast<uint8_t>(v & 255);
      } else if (e == '$') {
        int v = 0;
        if (*i < len) {
          int h = strhexval(s[(*i)++]);
          if (h >= 0) {
            v = h;
            int h2 = *i < len ? strhexval(s[*i]) : -1;
            if (h2 >= 0) {
              v = v * 16 + h2;
              (*i)++;
            }
          }
        }
        c = static_cast<uint8_t>(v);
      } else if (e == 'n') {
        c = '\n';
      } else if (e == 'z') {
        c = 0;
      } else {
        c = e;
      }
    }
    if (d) d[n] = c;
    n++;
  }
  return n;
}

// The decoder proper; the caller restores the stack when it fails. The
// text's block stays on the stack below everything pushed here. Each word
// is counted, then decoded straight into its string: a long word takes no
// buffer of its size outside the heap.
static int worddecode(Memory* m, uint32_t text, int* nlines) {
  int64_t len = STRLEN(VALTOPNT(text)), i = 0;
  int words = 0, k;
  while (i < len) {
    const uint8_t* s = STRBYTES(VALTOPNT(text));
    uint8_t c = s[i];
    if (wordwhite(c)) {
      i++;
      if (c == '\n') {
        if ((k = stacklist(m, words))) return k;
        words = 0;
        (*nlines)++;
      }
      continue;
    }
    if (c == '\\' && i + 1 < len && (s[i + 1] == '?' || s[i + 1] == '_')) {
      k = s[i + 1] == '?' ? m->push(NIL) : m->pushbinary("", 0);
      if (k) return k;
      words++;
      i += 2;
      continue;
    }
    int64_t from = i;
    int64_t n = wordpiece(s, len, &i, nullptr);
    if ((k = m->pushnosrc(static_cast<int>(n)))) return k;
    wordpiece(STRBYTES(VALTOPNT(text)), len, &from, STRBYTES(VALTOPNT(m->get(0))));
    words++;
  }
  if (words) {
    if ((k = stacklist(m, words))) return k;
    (*nlines)++;
  }
  return 0;
}

int wordextr(Memory* m) {
  int base = m->getstackused();
  int nlines = 0;
  int k = worddecode(m, m->get(0), &nlines);
  if (!k) k = stacklist(m, nlines);
  if (k) {
    m->drop(m->getstackused() - base);
    return natresult(m, 1, NIL);
  }
  return strreturn(m, 1);
}

int stdlib_wordextr(void* context) {
  Memory* m = NATMEM(context);
  if (m->get(0) == NIL) return 0;
  return wordextr(m);
}

// ---- line codec ----

int stdlib_linebuild(void* context) {
  Memory* m = NATMEM(context);
  uint32_t l = m->get(0);
  if (l == NIL) return 0;
  int64_t n = 0;
  for (uint32_t c = l; c != NIL && n <= MAX_LENGTH; c = tail(c))
    n += (head(c) == NIL ? 0 : STRLEN(VALTOPNT(head(c)))) + 1;
  int k = strpushnew(m, n);
  if (k) return k;
  char* d = STRSTART(VALTOPNT(m->get(0)));
  for (uint32_t c = m->get(1); c != NIL; c = tail(c)) {
    if (head(c) != NIL) {
      uint32_t s = VALTOPNT(head(c));
      memcpy(d, STRSTART(s), STRLEN(s));
      d += STRLEN(s);
    }
    *d++ = '\n';
  }
  return strreturn(m, 1);
}

// Pieces between carriage returns and newlines; a newline that does not end
// a piece is an empty line (nil), and a text ending in a newline ends with "".
int stdlib_lineextr(void* context) {
  Memory* m = NATMEM(context);
  uint32_t text = m->get(0);
  if (text == NIL) return 0;
  int64_t len = STRLEN(VALTOPNT(text)), i = 0;
  int n = 0, k = 0;
  bool afterpiece = false;
  while (!k && i < len) {
    const uint8_t* s = STRBYTES(VALTOPNT(text));
    for (; !k && i < len && (s[i] == '\r' || s[i] == '\n'); i++) {
      if (s[i] != '\n') continue;
      if (afterpiece) {
        afterpiece = false;
      } else {
        k = m->push(NIL);
        n++;
      }
    }
    if (k) break;
    int64_t start = i;
    while (i < len && s[i] != '\r' && s[i] != '\n') i++;
    k = m->pushbinary(reinterpret_cast<const char*>(s) + start, static_cast<int>(i - start));
    n++;
    afterpiece = true;
  }
  if (!k) k = stacklist(m, n);
  return k ? k : strreturn(m, 1);
}

// ---- sum and cipher ----

int stdlib_strcheck(void* context) {
  Memory* m = NATMEM(context);
  uint32_t s = m->get(1);
  if (s == NIL) return natresult(m, 2, NIL);
  uint32_t sum = static_cast<uint32_t>(VALTOINT(m->get(0))) & 255;
  const uint8_t* b = STRBYTES(VALTOPNT(s));
  for (uint32_t i = 0, n = STRLEN(VALTOPNT(s)); i < n; i++) {
    sum += b[i];
    // Folding as we go keeps the sum small and gives the same residue.
    if (sum >= 0x1000000) sum = (sum >> 8) + (sum & 255);
  }
  while (sum >= 256) sum = (sum >> 8) + (sum & 255);
  return natresult(m, 2, INTTOVAL(static_cast<int32_t>(sum)));
}

// The inverse of an odd number modulo 256.
static uint8_t inverse8(uint8_t odd) {
  static uint8_t table[128];
  static bool made = false;
  if (!made) {
    for (int a = 1; a < 256; a += 2)
      for (int b = 1; b < 256; b += 2)
        if (((a * b) & 255) == 1) table[a >> 1] = static_cast<uint8_t>(b);
    made = true;
  }
  return table[odd >> 1];
}

// [the new string, the next multiplier key]; the key after each byte is
// twice the plain byte plus one.
static int crypt8(void* context, bool decipher) {
  Memory* m = NATMEM(context);
  uint32_t s = m->get(2);
  if (s == NIL) return natresult(m, 3, NIL);
  int k1 = VALTOINT(m->get(1)) & 255;
  uint8_t add = static_cast<uint8_t>(VALTOINT(m->get(0)));
  int64_t len = STRLEN(VALTOPNT(s));
  int k = strpushnew(m, len);
  if (k) return k;
  const uint8_t* sb = STRBYTES(VALTOPNT(m->get(3)));
  uint8_t* d = STRBYTES(VALTOPNT(m->get(0)));
  int key = k1;
  if (len) {
    uint8_t mul = static_cast<uint8_t>(k1 | 1);
    for (int64_t i = 0; i < len; i++) {
      uint8_t p;
      if (decipher) {
        p = static_cast<uint8_t>((sb[i] - add) * mul);
        d[i] = p;
      } else {
        p = sb[i];
        d[i] = static_cast<uint8_t>(p * inverse8(mul) + add);
      }
      mul = static_cast<uint8_t>(2 * p + 1);
    }
    key = mul;
  }
  if ((k = m->push(INTTOVAL(key))) || (k = m->deftab(2))) return k;
  return strreturn(m, 3);
}

int stdlib_strcrypt8(void* context) { return crypt8(context, false); }
int stdlib_struncrypt8(void* context) { return crypt8(context, true); }

// ---- checksum ----

static void signof(uint32_t s, char* text, int* integer) {
  Sign sg;
  sg.init();
  sg.sign(STRSTART(VALTOPNT(s)), static_cast<int>(STRLEN(VALTOPNT(s))), text, integer);
}

int stdlib_strsign(void* context) {
  Memory* m = NATMEM(context);
  uint32_t s = m->get(0);
  if (s == NIL) return 0;
  char text[17];
  signof(s, text, nullptr);
  int k = m->pushbinary(text, 16);
  return k ? k : strreturn(m, 1);
}

int stdlib_strsigni(void* context) {
  Memory* m = NATMEM(context);
  uint32_t s = m->get(0);
  if (s == NIL) return 0;
  int v = 0;
  signof(s, nullptr, &v);
  return natresult(m, 1, INTTOVAL(v));
}

// ---- XML ----

// A syntax error gives nil; any other failure ends the run.
int stdlib_strtoxml(void* context) {
  Memory* m = NATMEM(context);
  uint32_t s = m->get(0);
  if (s == NIL) return 0;
  int base = m->getstackused();
  Parser p(m->term, STRSTART(VALTOPNT(s)));
  int k = p.getxml(m, 0);
  if (k == MTLERR_SN) {
    m->drop(m->getstackused() - base);
    return natresult(m, 1, NIL);
  }
  if (k) return k;
  return strreturn(m, 1);
}
