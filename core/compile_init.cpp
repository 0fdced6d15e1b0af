// Compile-time evaluation of var initialisers: constant expressions that
// name nothing. Every level leaves a (value, type) pair on the value stack,
// the type on top; the arithmetic is the instructions' own, computed here.
#include <cmath>
#include <cstring>

#include "compile_internal.h"
#include "terminal.h"

namespace {

uint32_t intword(uint32_t n) { return n << 1; }
uint32_t intbits(uint32_t w) { return static_cast<uint32_t>(VALTOINT(w)); }

enum Opkind { INTOP, FLOATOP };

struct Constop {
  const char* token;
  Opkind kind;
  char op;
};

const Constop sums[] = {{"+", INTOP, '+'}, {"-", INTOP, '-'}, {"+.", FLOATOP, '+'}, {"-.", FLOATOP, '-'}};
const Constop products[] = {
    {"*", INTOP, '*'}, {"/", INTOP, '/'}, {"%", INTOP, '%'}, {"*.", FLOATOP, '*'}, {"/.", FLOATOP, '/'}};
const Constop bitwise[] = {{"&", INTOP, '&'}, {"|", INTOP, '|'}, {"^", INTOP, '^'}, {"<<", INTOP, '<'}, {">>", INTOP, '>'}};

template <size_t N>
const Constop* findop(const Constop (&table)[N], const char* token) {
  if (!token) return nullptr;
  for (const Constop& op : table)
    if (!strcmp(op.token, token)) return &op;
  return nullptr;
}

// a op b on value words; 0, or -3 for a division by zero (b below 2: the
// int 0 or nil).
int compute(const Constop& op, uint32_t a, uint32_t b, uint32_t* r) {
  if (op.kind == FLOATOP) {
    double x = VALTOFLOAT(a), y = VALTOFLOAT(b), z;
    switch (op.op) {
      case '+': z = x + y; break;
      case '-': z = x - y; break;
      case '*': z = x * y; break;
      default: z = x / y; break;  // by 0.0: the IEEE infinity or NaN
    }
    *r = FLOATTOVAL(static_cast<float>(z));
    return 0;
  }
  int32_t x = VALTOINT(a), y = VALTOINT(b);
  switch (op.op) {
    case '+': *r = (a & ~1u) + (b & ~1u); return 0;  // nil counts as 0
    case '-': *r = (a & ~1u) - (b & ~1u); return 0;
    case '*': *r = intword(intbits(a) * intbits(b)); return 0;
    case '/':
    case '%':
      if (b < 2) return MTLERR_DIV;
      // 31-bit operands: the quotient always fits.
      *r = intword(static_cast<uint32_t>(op.op == '/' ? x / y : x % y));
      return 0;
    case '&': *r = intword(intbits(a) & intbits(b)); return 0;
    case '|': *r = intword(intbits(a) | intbits(b)); return 0;
    case '^': *r = intword(intbits(a) ^ intbits(b)); return 0;
    case '<': *r = intword(intbits(a) << (y & 31)); return 0;
    default: *r = intword(static_cast<uint32_t>(x >> (y & 31))); return 0;
  }
}

}  // namespace

// Left-associative levels: [va ta vb tb] -> [r ta], after the types.
template <size_t N>
static int constlevel(Compiler* c, int (Compiler::*next)(), const Constop (&table)[N]) {
  Memory* m = c->m;
  NYD_TRY((c->*next)());
  for (;;) {
    const Constop* op = findop(table, c->parser->next(0));
    if (!op) {
      c->parser->giveback();
      return 0;
    }
    NYD_TRY((c->*next)());
    uint32_t r;
    if (compute(*op, m->get(3), m->get(1), &r)) {
      m->term->printf(8, "Compiler : division by zero\n");
      return MTLERR_DIV;
    }
    m->stackset(m->getslot(3), r);
    uint32_t want = c->stdtype(op->kind == INTOP ? STDTYPE_I : STDTYPE_F);
    NYD_TRY(c->unif(c->typeat(0), want));
    NYD_TRY(c->unif(c->typeat(2), want));
    m->drop(2);
  }
}

// value :: value, right-associative: the operands are read in a loop and the
// cells made from the last one, as the recursive form would.
int Compiler::parseval() {
  NestGuard guard(this);
  if (guard.over()) return toodeep();
  int cells = 0;
  for (;;) {
    NYD_TRY(parseval3());
    if (!istoken(parser->next(0), "::")) {
      parser->giveback();
      break;
    }
    cells++;
  }
  for (int i = 0; i < cells; i++) {
    // [head thead tail ttail] -> [cell, list T] with T the head's type.
    NYD_TRY(createnodetype(TYPENAME_UNDEF));
    NYD_TRY(createnodetype(TYPENAME_LIST));
    m->tabset(typeat(0), TYPEHEADER_LENGTH, m->get(1));
    NYD_TRY(unif(typeat(1), typeat(4)));
    NYD_TRY(unif(typeat(0), typeat(2)));
    NYD_TRY(m->push(m->get(5)));
    NYD_TRY(m->push(m->get(4)));
    NYD_TRY(m->deftab(2));
    m->stackset(m->getslot(6), m->get(0));
    m->stackset(m->getslot(5), m->get(1));
    m->drop(5);
  }
  return 0;
}

int Compiler::parseval3() { return constlevel(this, &Compiler::parseval4, sums); }
int Compiler::parseval4() { return constlevel(this, &Compiler::parseval5, products); }
int Compiler::parseval5() { return constlevel(this, &Compiler::parseval6, bitwise); }

// op c6 on the operand's value word; its type is unified with `type`.
static int constunary(Compiler* c, char op, int type) {
  NestGuard guard(c);
  if (guard.over()) return c->toodeep();
  NYD_TRY(c->parseval6());
  Memory* m = c->m;
  uint32_t w = m->get(1), r;
  if (op == '-')
    r = intword(0u - intbits(w));
  else if (op == '~')
    r = intword(~intbits(w));
  else
    r = FLOATTOVAL(-VALTOFLOAT(w));
  m->stackset(m->getslot(1), r);
  return c->unif(c->typeat(0), c->stdtype(type));
}

static int pushpair(Compiler* c, uint32_t value, int type) {
  NYD_TRY(c->m->push(value));
  return c->pushstdtype(type);
}

int Compiler::parseval6() {
  const char* token = parser->next(0);
  if (!token) {
    parser->giveback();
    return parseval7();
  }
  if (!strcmp(token, "-")) {
    token = parser->next(0);
    if (token && isfloat(token)) return pushpair(this, FLOATTOVAL(-nyd_atof(token)), STDTYPE_F);
    if (token && isdecimal(token)) {
      int n;
      NYD_TRY(decimalliteral(token, true, &n));
      return pushpair(this, INTTOVAL(n), STDTYPE_I);
    }
    parser->giveback();
    return constunary(this, '-', STDTYPE_I);
  }
  if (!strcmp(token, "~")) return constunary(this, '~', STDTYPE_I);
  if (!strcmp(token, "-.")) return constunary(this, 'f', STDTYPE_F);
  if (isfloat(token)) return pushpair(this, FLOATTOVAL(nyd_atof(token)), STDTYPE_F);
  parser->giveback();
  return parseval7();
}

// The n (value, type) pairs on the stack top become one pair: a new table of
// the values, with the type already pushed above the pairs.
static int pairstotable(Compiler* c, int n) {
  Memory* m = c->m;
  uint32_t t = m->malloc(n, TYPE_TAB);
  if (!t) return MTLERR_OM;
  for (int i = 0; i < n; i++) m->tabset(t, static_cast<uint32_t>(i), m->get(2 * (n - 1 - i) + 2));
  uint32_t type = m->get(0);
  // Nothing allocates in between; with no pairs (n = 0) the stack grows by
  // one word, and that growth can fail.
  m->drop(2 * n + 1);
  NYD_TRY(m->push(PNTTOVAL(t)));
  return m->push(type);
}

// Ints of var initialisers: the float truncated toward zero; NaN and values
// outside the 32-bit range give 0, as the ftoi native does.
static uint32_t ftoiword(uint32_t w) {
  if (w == NIL) return NIL;
  float f = VALTOFLOAT(w);
  if (std::isnan(f) || !(f > -2147483649.0f && f < 2147483648.0f)) return 0;
  return intword(static_cast<uint32_t>(static_cast<int32_t>(f)));
}

int Compiler::parseval7() {
  const char* token = parser->next(0);
  if (!token) return expected("term", nullptr);
  if (!strcmp(token, "(")) {
    NYD_TRY(parseval());
    return parser->parsekeyword(")");
  }
  if (!strcmp(token, "[") || !strcmp(token, "{")) {
    bool array = token[0] == '{';
    const char* close = array ? "}" : "]";
    if (array) {
      // tab T: every element's type is unified with T.
      NYD_TRY(createnodetabvar());
    }
    int n = 0;
    for (;; n++) {
      token = parser->next(0);
      if (!token) return expected(array ? "'}'" : "']'", nullptr);
      if (!strcmp(token, close)) break;
      parser->giveback();
      NYD_TRY(parseval());
      if (array) NYD_TRY(unif(typeat(0), VALTOPNT(TABGET(typeat(2 * n + 2), TYPEHEADER_LENGTH))));
    }
    if (array) {
      // The tab type sits below the pairs: [tb pairs] -> [tb table tb] -> [table tb].
      NYD_TRY(m->push(m->get(2 * n)));
      NYD_TRY(pairstotable(this, n));
      m->stackset(m->getslot(2), m->get(1));
      m->stackset(m->getslot(1), m->get(0));
      m->drop(1);
      return 0;
    }
    NYD_TRY(createnodetupleval(n));
    return pairstotable(this, n);
  }
  if (!strcmp(token, "nil")) {
    NYD_TRY(m->push(NIL));
    return createnodetype(TYPENAME_WEAK);
  }
  if (!strcmp(token, "'")) {
    token = parser->next(0);
    if (!token) return expected("'char", nullptr);
    NYD_TRY(pushpair(this, INTTOVAL(static_cast<unsigned char>(token[0])), STDTYPE_I));
    return parser->parsekeyword("'");
  }
  if (isdecimal(token)) {
    int n;
    NYD_TRY(decimalliteral(token, false, &n));
    return pushpair(this, INTTOVAL(n), STDTYPE_I);
  }
  if (ishexliteral(token))
    return pushpair(this, INTTOVAL(nyd_htoi(token + 2)), STDTYPE_I);
  if (token[0] == '"') {
    NYD_TRY(parser->getstring(m, '"'));
    return pushstdtype(STDTYPE_S);
  }
  if (!strcmp(token, "<")) {
    parser->giveback();
    NYD_TRY(parser->getxml(m, 1));
    return pushstdtype(STDTYPE_XML);
  }
  if (!strcmp(token, "ftoi")) {
    NYD_TRY(parseval());
    NYD_TRY(unif(typeat(0), stdtype(STDTYPE_F)));
    m->stackset(m->getslot(1), ftoiword(m->get(1)));
    m->stackset(m->getslot(0), PNTTOVAL(stdtype(STDTYPE_I)));
    return 0;
  }
  if (!strcmp(token, "itof")) {
    NYD_TRY(parseval());
    NYD_TRY(unif(typeat(0), stdtype(STDTYPE_I)));
    uint32_t w = m->get(1);
    if (w != NIL) m->stackset(m->getslot(1), DOUBLETOVAL(VALTOINT(w)));
    m->stackset(m->getslot(0), PNTTOVAL(stdtype(STDTYPE_F)));
    return 0;
  }
  return syntaxerror("Compiler : unexpected term '%s'\n", token);
}
