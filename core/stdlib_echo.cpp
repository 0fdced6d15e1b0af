// The printing natives: the program's own output (mask 16). Each leaves its
// argument as its result, so the stack is not touched.
#include "stdlib_native.h"
#include "stdlib_sys.h"
#include "terminal.h"

static const int USEROUT = 16;

// One element in the format of its kind: "%d", "%s" or "%f".
typedef void (*ECHOELEM)(Terminal* t, uint32_t w, const char* end);

static void echoI(Terminal* t, uint32_t w, const char* end) {
  if (w == NIL) t->printf(USEROUT, "nil%s", end);
  else t->printf(USEROUT, "%d%s", VALTOINT(w), end);
}

// Up to the first zero byte, as "%s" prints it.
static void echoS(Terminal* t, uint32_t w, const char* end) {
  if (w == NIL) t->printf(USEROUT, "nil%s", end);
  else t->printf(USEROUT, "%s%s", STRSTART(VALTOPNT(w)), end);
}

static void echoF(Terminal* t, uint32_t w, const char* end) {
  if (w == NIL) t->printf(USEROUT, "nil%s", end);
  else t->printf(USEROUT, "%f%s", static_cast<double>(NATFLOAT(w)), end);
}

static int echo(void* context, ECHOELEM f, const char* end) {
  Memory* m = NATMEM(context);
  f(m->term, m->get(0), end);
  return 0;
}

int stdlib_Iecho(void* context) { return echo(context, echoI, ""); }
int stdlib_Fecho(void* context) { return echo(context, echoF, ""); }
int stdlib_Iecholn(void* context) { return echo(context, echoI, "\n"); }
int stdlib_Secholn(void* context) { return echo(context, echoS, "\n"); }
int stdlib_Fecholn(void* context) { return echo(context, echoF, "\n"); }

// The whole string, zero bytes included.
int stdlib_Secho(void* context) {
  Memory* m = NATMEM(context);
  uint32_t w = m->get(0);
  if (w == NIL) m->term->echo(USEROUT, "nil");
  else m->term->echo(USEROUT, STRSTART(VALTOPNT(w)), static_cast<int>(STRLEN(VALTOPNT(w))));
  return 0;
}

static uint32_t head(uint32_t cell) { return TABGET(VALTOPNT(cell), 0); }
static uint32_t tail(uint32_t cell) { return TABGET(VALTOPNT(cell), 1); }

// "e1::e2::...nil" followed by end.
static void echolist(Terminal* t, uint32_t l, ECHOELEM f, const char* end) {
  for (; l != NIL; l = tail(l)) f(t, head(l), "::");
  t->printf(USEROUT, "nil%s", end);
}

static int listecho(void* context, ECHOELEM f, const char* end) {
  Memory* m = NATMEM(context);
  echolist(m->term, m->get(0), f, end);
  return 0;
}

int stdlib_listIecho(void* context) { return listecho(context, echoI, ""); }
int stdlib_listSecho(void* context) { return listecho(context, echoS, ""); }
int stdlib_listFecho(void* context) { return listecho(context, echoF, ""); }
int stdlib_listIecholn(void* context) { return listecho(context, echoI, "\n"); }
int stdlib_listSecholn(void* context) { return listecho(context, echoS, "\n"); }
int stdlib_listFecholn(void* context) { return listecho(context, echoF, "\n"); }

// One line "(e1::...nil)::" per inner list, then "nil" and a newline.
static int listlistecho(void* context, ECHOELEM f) {
  Memory* m = NATMEM(context);
  Terminal* t = m->term;
  for (uint32_t l = m->get(0); l != NIL; l = tail(l)) {
    t->printf(USEROUT, "(");
    echolist(t, head(l), f, ")::\n");
  }
  t->printf(USEROUT, "nil\n");
  return 0;
}

int stdlib_listlistIecho(void* context) { return listlistecho(context, echoI); }
int stdlib_listlistSecho(void* context) { return listlistecho(context, echoS); }
int stdlib_listlistFecho(void* context) { return listlistecho(context, echoF); }
