// Expression levels of the one-pass compiler: sequences, list construction,
// logic, comparisons, arithmetic and the unary operators.
//
// Every routine compiles one construct from the current token on, appends
// its code to the bytecode buffer and pushes its type on the value stack; a
// token that does not belong to it is given back for the caller.
#include <cstring>

#include "compile_internal.h"
#include "prodbuffer.h"
#include "terminal.h"

// ---- bytecode helpers ----

void Compiler::bcint_byte_or_int(int n) {
  if (n >= 0 && n <= 255) {
    bc->addchar(static_cast<char>(OPintb));
    bc->addchar(static_cast<char>(n));
  } else {
    bc->addchar(static_cast<char>(OPint));
    bc->addint(n);
  }
}

void Compiler::bc_byte_or_int(int n, int opbyte, int opstack) {
  if (n >= 0 && n <= 255) {
    bc->addchar(static_cast<char>(opbyte));
    bc->addchar(static_cast<char>(n));
  } else {
    bc->addchar(static_cast<char>(OPint));
    bc->addint(n);
    bc->addchar(static_cast<char>(opstack));
  }
}

int Compiler::bcjump(int op) {
  bc->addchar(static_cast<char>(op));
  int at = bc->getsize();
  bc->addint(0);
  return at;
}

void Compiler::bcpatch(int at) { bc->setint(at, bc->getsize()); }

void Compiler::bcgoto(int op, int target) {
  bc->addchar(static_cast<char>(op));
  bc->addint(target);
}

// ---- messages ----

int Compiler::expected(const char* what, const char* token) {
  if (token)
    m->term->printf(8, "Compiler : %s expected (found '%s')\n", what, token);
  else
    m->term->printf(8, "Compiler : %s expected (found EOF)\n", what);
  return MTLERR_SN;
}

int Compiler::syntaxerror(const char* format, const char* token) {
  m->term->printf(8, format, token);
  return MTLERR_SN;
}

// A decimal literal that the int of a value word cannot hold is refused
// rather than wrapped: 3000000000 must not quietly read as another number.
int Compiler::decimalliteral(const char* digits, bool negative, int* value) {
  if (!nyd_decimal_literal(digits, negative, value)) return 0;
  m->term->printf(8, "Compiler : integer literal out of range '%s%s'\n", negative ? "-" : "", digits);
  return MTLERR_SN;
}

int Compiler::toodeep() {
  m->term->printf(8, "Compiler : too many nested levels (more than %d)\n", COMPILE_MAXDEPTH);
  return MTLERR_SN;
}

// ---- sequence and list construction ----

int Compiler::parseprogram() {
  NYD_TRY(parseexpression());
  for (;;) {
    const char* token = parser->next(0);
    if (!istoken(token, ";")) {
      parser->giveback();
      return 0;
    }
    bc->addchar(static_cast<char>(OPdrop));
    m->drop(1);
    NYD_TRY(parseexpression());
  }
}

// a :: b :: c is right-associative; its operands are read in a loop rather
// than by recursion (a long literal list must not cost native stack), and
// the cells are built afterwards from the last one: the same code and the
// same unifications, in the same order, as the recursive form.
int Compiler::parseexpression() {
  int cells = 0;
  for (;;) {
    NYD_TRY(parsearithm());
    const char* token = parser->next(0);
    if (!istoken(token, "::")) {
      parser->giveback();
      break;
    }
    cells++;
  }
  for (int i = 0; i < cells; i++) {
    NYD_TRY(createnodetuple(2));
    NYD_TRY(copytype(stdtype(STDTYPE_CONS)));
    NYD_TRY(unif_argfun());
    bc->addchar(static_cast<char>(OPdeftabb));
    bc->addchar(2);
  }
  return 0;
}

// ---- logic ----

// a && b: dup, else L, drop, b, L: ; a || b inserts non before the else.
int Compiler::parsearithm() {
  NYD_TRY(parsea1());
  for (;;) {
    const char* token = parser->next(0);
    bool isand = istoken(token, "&&");
    if (!isand && !istoken(token, "||")) {
      parser->giveback();
      return 0;
    }
    bc->addchar(static_cast<char>(OPdup));
    if (!isand) bc->addchar(static_cast<char>(OPnon));
    int at = bcjump(OPelse);
    bc->addchar(static_cast<char>(OPdrop));
    NYD_TRY(parsea1());
    bcpatch(at);
    NYD_TRY(unif(typeat(0), stdtype(STDTYPE_I)));
    m->drop(1);
    NYD_TRY(unif(typeat(0), stdtype(STDTYPE_I)));
  }
}

int Compiler::parsea1() {
  const char* token = parser->next(0);
  if (!istoken(token, "!")) {
    parser->giveback();
    return parsea2();
  }
  NestGuard guard(this);
  if (guard.over()) return toodeep();
  NYD_TRY(parsea1());
  bc->addchar(static_cast<char>(OPnon));
  return unif(typeat(0), stdtype(STDTYPE_I));
}

// ---- infix levels ----

namespace {

constexpr int ANYTYPE = -1;

struct Infix {
  const char* token;
  Opcode op;
  int operand;  // standard type of both operands, or ANYTYPE
};

const Infix comparisons[] = {
    {"==", OPeq, ANYTYPE},     {"!=", OPne, ANYTYPE},     {"<", OPlt, STDTYPE_I},    {">", OPgt, STDTYPE_I},
    {"<=", OPle, STDTYPE_I},   {">=", OPge, STDTYPE_I},   {"=.", OPeq, STDTYPE_F},   {"!=.", OPne, STDTYPE_F},
    {"<.", OPltf, STDTYPE_F},  {">.", OPgtf, STDTYPE_F},  {"<=.", OPlef, STDTYPE_F}, {">=.", OPgef, STDTYPE_F},
};
const Infix additions[] = {
    {"+", OPadd, STDTYPE_I}, {"-", OPsub, STDTYPE_I}, {"+.", OPaddf, STDTYPE_F}, {"-.", OPsubf, STDTYPE_F}};
const Infix products[] = {{"*", OPmul, STDTYPE_I},
                          {"/", OPdiv, STDTYPE_I},
                          {"%", OPmod, STDTYPE_I},
                          {"*.", OPmulf, STDTYPE_F},
                          {"/.", OPdivf, STDTYPE_F}};
const Infix bitwise[] = {
    {"&", OPand, STDTYPE_I}, {"|", OPor, STDTYPE_I}, {"^", OPeor, STDTYPE_I}, {"<<", OPshl, STDTYPE_I},
    {">>", OPshr, STDTYPE_I}};

template <size_t N>
const Infix* findinfix(const Infix (&table)[N], const char* token) {
  if (!token) return nullptr;
  for (const Infix& op : table)
    if (!strcmp(op.token, token)) return &op;
  return nullptr;
}

}  // namespace

// Left-associative levels share one loop: `next` compiles an operand.
template <size_t N>
static int infixlevel(Compiler* c, int (Compiler::*next)(), const Infix (&table)[N], bool comparison) {
  NYD_TRY((c->*next)());
  for (;;) {
    const char* token = c->parser->next(0);
    const Infix* op = findinfix(table, token);
    if (!op) {
      c->parser->giveback();
      return 0;
    }
    NYD_TRY((c->*next)());
    c->bc->addchar(static_cast<char>(op->op));
    if (comparison) {
      NYD_TRY(c->unif(c->typeat(0), c->typeat(1)));
      c->m->drop(1);
      if (op->operand != ANYTYPE) NYD_TRY(c->unif(c->typeat(0), c->stdtype(op->operand)));
      c->m->stackset(c->m->getslot(0), PNTTOVAL(c->stdtype(STDTYPE_I)));
    } else {
      NYD_TRY(c->unif(c->typeat(0), c->stdtype(op->operand)));
      c->m->drop(1);
      NYD_TRY(c->unif(c->typeat(0), c->stdtype(op->operand)));
    }
  }
}

int Compiler::parsea2() { return infixlevel(this, &Compiler::parsea3, comparisons, true); }
int Compiler::parsea3() { return infixlevel(this, &Compiler::parsea4, additions, false); }
int Compiler::parsea4() { return infixlevel(this, &Compiler::parsea5, products, false); }
int Compiler::parsea5() { return infixlevel(this, &Compiler::parsea6, bitwise, false); }

// ---- unary level ----

// The operand of a float literal: its value word.
static int floatbits(float f) { return static_cast<int>(FLOATTOVAL(f)); }

// op a6: the operand, then the operator's opcode; the operand's type is
// unified with the operator's.
static int unary(Compiler* c, Opcode op, int type) {
  NestGuard guard(c);
  if (guard.over()) return c->toodeep();
  NYD_TRY(c->parsea6());
  c->bc->addchar(static_cast<char>(op));
  return c->unif(c->typeat(0), c->stdtype(type));
}

int Compiler::parsea6() {
  const char* token = parser->next(0);
  if (!token) {
    parser->giveback();
    return parseterm();
  }
  if (!strcmp(token, "-")) {
    token = parser->next(0);
    // A minus before a literal folds into the literal.
    if (token && isfloat(token)) {
      bc->addchar(static_cast<char>(OPfloat));
      bc->addint(floatbits(-nyd_atof(token)));
      return pushstdtype(STDTYPE_F);
    }
    if (token && isdecimal(token)) {
      int n;
      NYD_TRY(decimalliteral(token, true, &n));
      bc->addchar(static_cast<char>(OPint));
      bc->addint(n);
      return pushstdtype(STDTYPE_I);
    }
    parser->giveback();
    return unary(this, OPneg, STDTYPE_I);
  }
  if (!strcmp(token, "~")) return unary(this, OPnot, STDTYPE_I);
  if (!strcmp(token, "-.")) return unary(this, OPnegf, STDTYPE_F);
  if (isfloat(token)) {
    bc->addchar(static_cast<char>(OPfloat));
    bc->addint(floatbits(nyd_atof(token)));
    return pushstdtype(STDTYPE_F);
  }
  parser->giveback();
  return parseterm();
}
