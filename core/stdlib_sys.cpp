// System natives: the log mask, the stops, the file-association native,
// memory statistics, and the table that registers them with the printing
// and time natives.
#include "compiler.h"
#include "stdlib_core.h"
#include "stdlib_native.h"
#include "stdlib_sys.h"
#include "terminal.h"
#include "unx_host.h"

#include <string>

static int stdlib_getlogmask(void* context) {
  Memory* m = NATMEM(context);
  return m->push(INTTOVAL(m->term->getmask()));
}

static int stdlib_setlogmask(void* context) {
  Memory* m = NATMEM(context);
  m->term->setmask(VALTOINT(m->get(0)));
  return 0;
}

// The stop hook is AbortNydel once the machine has started: close 1 stops
// the machine and lets the process go on with its event loop; close 0 also
// ends the process. The run then ends through the interpreter's error path,
// so no language code runs after either.
static int stopbyuser(Memory* m, const char* message, int close) {
  m->term->printf(1, "%s", message);
  int k = m->push(NIL);
  nyd_aborthook(m, close);
  return k ? k : MTLERR_ABORT;
}

static int stdlib_exit(void* context) {
  return stopbyuser(NATMEM(context), "\nInterpreter : Exit by user\n", 1);
}

static int stdlib_exitandkill(void* context) {
  return stopbyuser(NATMEM(context), "\nInterpreter : Exit and kill by user\n", 0);
}

// File associations exist only on the Windows build: elsewhere nil, as for
// an extension too long for the association's keys.
static int stdlib_regsuffix(void* context) {
  Memory* m = NATMEM(context);
  uint32_t e = m->get(0);
  if (e == NIL) return 0;
  if (natzerobyte(m, "regsuffix", e)) return natresult(m, 1, NIL);
  uint32_t a = VALTOPNT(e);
  std::string ext(STRSTART(a), STRLEN(a));
  return natresult(m, 1, host_regsuffix(ext.c_str()) == 0 ? INTTOVAL(0) : NIL);
}

// [heap words, words live after the last cycle, stack capacity, stack depth,
// completed cycles]; the depth counts the three values pushed before it.
static int stdlib_memorystats(void* context) {
  Memory* m = NATMEM(context);
  int k;
  if ((k = m->push(INTTOVAL(m->getmemorytotal()))) || (k = m->push(INTTOVAL(m->getmemoryused()))) ||
      (k = m->push(INTTOVAL(m->getstacktotal()))) || (k = m->push(INTTOVAL(m->getstackused()))) ||
      (k = m->push(INTTOVAL(m->getstatgc()))))
    return k;
  return m->deftab(5);
}

static const char* const stdlibsysname[] = {
    "Iecho",       "Secho",       "Fecho",         "Iecholn",       "Secholn",       "Fecholn",
    "time",        "time_ms",     "listIecho",     "listSecho",     "listFecho",     "listIecholn",
    "listSecholn", "listFecholn", "listlistIecho", "listlistSecho", "listlistFecho", "exit",
    "exitandkill", "regsuffix",   "getlogmask",    "setlogmask",    "LOG_SYSTEM",    "LOG_USER",
    "ctime",       "localtime",   "mktime",        "gmtime",        "memorystats",
};
static const NATIVEVAL stdlibsysval[] = {
    NATIVEFUN(stdlib_Iecho),         NATIVEFUN(stdlib_Secho),         NATIVEFUN(stdlib_Fecho),
    NATIVEFUN(stdlib_Iecholn),       NATIVEFUN(stdlib_Secholn),       NATIVEFUN(stdlib_Fecholn),
    NATIVEFUN(stdlib_time),          NATIVEFUN(stdlib_time_ms),       NATIVEFUN(stdlib_listIecho),
    NATIVEFUN(stdlib_listSecho),     NATIVEFUN(stdlib_listFecho),     NATIVEFUN(stdlib_listIecholn),
    NATIVEFUN(stdlib_listSecholn),   NATIVEFUN(stdlib_listFecholn),   NATIVEFUN(stdlib_listlistIecho),
    NATIVEFUN(stdlib_listlistSecho), NATIVEFUN(stdlib_listlistFecho), NATIVEFUN(stdlib_exit),
    NATIVEFUN(stdlib_exitandkill),   NATIVEFUN(stdlib_regsuffix),     NATIVEFUN(stdlib_getlogmask),
    NATIVEFUN(stdlib_setlogmask),    INTTOVAL(-17),                   INTTOVAL(16),
    NATIVEFUN(stdlib_ctime),         NATIVEFUN(stdlib_localtime),     NATIVEFUN(stdlib_mktime),
    NATIVEFUN(stdlib_gmtime),        NATIVEFUN(stdlib_memorystats),
};
static const int stdlibsyscode[] = {
    1, 1, 1, 1, 1, 1, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 1, 0, 1, CODE_VAR, CODE_VAR, 1, 1, 6, 1, 0,
};
static const char* const stdlibsystype[] = {
    "fun[I]I",
    "fun[S]S",
    "fun[F]F",
    "fun[I]I",
    "fun[S]S",
    "fun[F]F",
    "fun[]I",
    "fun[]I",
    "fun[list I]list I",
    "fun[list S]list S",
    "fun[list F]list F",
    "fun[list I]list I",
    "fun[list S]list S",
    "fun[list F]list F",
    "fun[list list I]list list I",
    "fun[list list S]list list S",
    "fun[list list F]list list F",
    "fun[]I",
    "fun[]I",
    "fun[S]I",
    "fun[]I",
    "fun[I]I",
    "I",
    "I",
    "fun[I]S",
    "fun[I][I I I I I I I I]",
    "fun[I I I I I I]I",
    "fun[I][I I I I I I I I]",
    "fun[][I I I I I]",
};

static_assert(sizeof stdlibsysname / sizeof stdlibsysname[0] == 29, "29 system natives");
static_assert(sizeof stdlibsysval / sizeof stdlibsysval[0] == 29, "one value per name");
static_assert(sizeof stdlibsyscode / sizeof stdlibsyscode[0] == 29, "one code per name");
static_assert(sizeof stdlibsystype / sizeof stdlibsystype[0] == 29, "one type per name");

int coreaddsys(Compiler* c) {
  return c->addnative(29, stdlibsysname, stdlibsysval, stdlibsyscode, stdlibsystype, c->m);
}
