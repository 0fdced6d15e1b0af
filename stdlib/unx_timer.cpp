// The timer natives. A running timer value is an external root keyed by
// its timer id, so it lives (and keeps the process alive) until it is
// stopped, whether or not the program still holds it.
#include "unx_timer.h"

#include "compiler.h"
#include "extroots.h"
#include "interpreter.h"
#include "stdlib_native.h"
#include "util.h"

namespace {

// timerStart ms callback.
int timerStart(void* context) {
  Timer* t = static_cast<Timer*>(context);
  Memory* m = t->m;
  uint32_t ms = m->get(1);
  int period = ms == NIL ? 0 : VALTOINT(ms);
  int id = period > 0 ? t->timer_create(period, t, ClockCB) : -1;
  if (id < 0) return natresult(m, 2, NIL);
  m->stackset(m->getslot(1), INTTOVAL(id));
  int k = m->deftab(2);
  if (!k) k = m->util->extroots->registerextroot(t->timerkind, static_cast<uint32_t>(id), NIL, _timerKill, t);
  // Nothing may fire for a value that does not exist.
  if (k) t->timer_delete(id);
  return k;
}

int timerStop(void* context) {
  Timer* t = static_cast<Timer*>(context);
  uint32_t v = t->m->get(0);
  if (v != NIL) _timerKill(t, v, 0);
  return 0;
}

const char* const timername[] = {nullptr, "timerStart", "timerStop"};
const NATIVEVAL timerval[] = {0, NATIVEFUN(timerStart), NATIVEFUN(timerStop)};
const int timercode[] = {CODE_TYPE, 2, 1};
const char* const timertype[] = {"Timer", "fun[I fun[Timer]I]Timer", "fun[Timer]Timer"};

}  // namespace

int Timer::init(Memory* mem) {
  m = mem;
  timerkind = m->util->extroots->getavailableid();
  if (int k = hostinit()) return k;
  return m->util->compiler->addnative(3, timername, timerval, timercode, timertype, this);
}

int timerInit(void*, Memory* m, void** obj) { return nydlibnew<Timer>(m, obj); }

void timerRelease(void* obj) { delete static_cast<Timer*>(obj); }

int _timerKill(void* timer, uint32_t value, int) {
  Timer* t = static_cast<Timer*>(timer);
  uint32_t v = VALTOPNT(value);
  uint32_t id = TABGET(v, TIMER_ID);
  if (id == NIL) return 0;
  t->timer_delete(VALTOINT(id));
  t->m->util->extroots->removeextroot(t->timerkind, static_cast<uint32_t>(VALTOINT(id)));
  t->m->tabset(v, TIMER_ID, NIL);
  return 0;
}

int ClockCB(int id, void* timer) {
  Timer* t = static_cast<Timer*>(timer);
  Memory* m = t->m;
  uint32_t v = m->util->extroots->searchextroot(t->timerkind, static_cast<uint32_t>(id));
  if (v == NIL) return 0;
  uint32_t cb = TABGET(VALTOPNT(v), TIMER_CALLBACK);
  if (cb == NIL) return 0;
  if (m->push(v) || m->push(cb)) return 1;
  if (!m->util->interpreter->go()) m->drop(1);
  return 1;
}
