// Interpreter: go, the two run loops, native calls and the run-time error
// reports. The opcodes' bodies are in opcodes.h.

// Threaded dispatch needs one indirect jump per opcode: GCC would otherwise
// merge the identical dispatch tails of the handlers into one shared jump,
// which predicts badly, and hoist loads across them. Partial redundancy
// elimination and vectorising stretch the lives of values across handlers
// and cost spills in the run loop; renaming registers lets the scheduler
// overlap the frame writes of a call.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("no-crossjumping", "no-gcse", "no-tree-pre", "no-tree-vectorize", "rename-registers")
#endif
#include "interpreter.h"

#include <cstdint>

#include "memory.h"
#include "opcodes.h"
#include "prodbuffer.h"
#include "terminal.h"

using namespace nydop;

Interpreter::Interpreter(Memory* mem) : m(mem), output(new Prodbuffer()) {}

Interpreter::~Interpreter() { delete output; }

int Interpreter::TFCtest(const uint8_t* p) const { return tailtest(bytecode, p); }

// How a run loop ended.
struct RunEnd {
  int32_t counted = 0;    // instructions since the run began or the last refill
  bool reported = false;  // the error has been reported already (illegal opcode)
};

int Interpreter::go() {
  if (m->stopped) return MTLERR_ABORT;
  const int spp = pp, slocals = locals;
  const uint8_t* const spc = pc;
  const uint8_t* const sbytecode = bytecode;
  const uint32_t sglobals = globals;
  pp = -1;
  pc = nullptr;
  bytecode = nullptr;
  locals = 0;
  globals = 0;

  RunEnd end;
  int k = tabledispatch ? runtable(end) : runfast(end);

  pp = spp;
  pc = spc;
  bytecode = sbytecode;
  locals = slocals;
  globals = sglobals;
  // The pacing goes on across runs, nested runs included.
  m->countdown -= end.counted;

  if (k == 1) return 0;
  if (!end.reported) m->term->printf(1, "\nInterpreter : RUNTIME ERROR = %s\n", Memory::errorname(k));
  // exit and exitandkill have stopped the machine already: a wanted end.
  if (!m->stopped) m->exitstatus = 1;
  nyd_aborthook(m, 1);
  return k;
}

int Interpreter::illegal(int op) {
  m->term->printf(1, "\nInterpreter : RUNTIME ERROR = Illegal Opcode %d at %d\n", static_cast<int8_t>(op),
                  static_cast<int>(pc - bytecode));
  return MTLERR_OP;
}

// The plain loop: every instruction through the handler table.
int Interpreter::runtable(RunEnd& end) {
  int32_t count = 0;
  int op = OPexec;
  int k;
  for (;;) {
    if (count >= m->countdown) {
      m->incGC(m->pace);
      m->countdown = m->pace;
      count = 0;
    }
    if (op >= NBOPCODES) {
      k = illegal(op);
      end.reported = true;
      break;
    }
    const BCFUN handler = bytecod[op];
    k = (this->*handler)();
    if (k) break;
    op = *pc++;
    count++;
  }
  end.counted = count;
  return k;
}

// The fast loop: the same steps with the registers in machine registers and
// the handlers inlined, dispatched by computed goto. `left` is the countdown
// minus the instructions counted since the run began or the last refill,
// minus one, so that the step is due when it goes negative.
int Interpreter::runfast(RunEnd& end) {
#define NYD_OPLABEL(n, id, s, h, o) &&L_##id,
#define I4 &&L_illegal, &&L_illegal, &&L_illegal, &&L_illegal,
#define I32 I4 I4 I4 I4 I4 I4 I4 I4
  static const void* const labels[256] = {NYD_OPCODES(NYD_OPLABEL) I32 I32 I32 I32 I32 I4 I4 I4 I4 I4 I4
                                              I4 &&L_illegal, &&L_illegal};
#undef I32
#undef I4
#undef NYD_OPLABEL
  static_assert(NBOPCODES + 5 * 32 + 7 * 4 + 2 == 256, "one label per byte value");

  Regs r;
  loadregs(r);
  int32_t limit = m->countdown;  // the countdown when `left` was last set
  int32_t left = limit - 1;
  int k;

#define NYD_NEXT()                                      \
  do {                                                  \
    if (NYD_UNLIKELY(--left < 0)) goto gcstep;          \
    goto* labels[*r.pc++];                              \
  } while (0)
#define NYD_RUN(id)                                     \
  L_##id : k = op_##id(this, r);                        \
  if (NYD_UNLIKELY(k != 0)) goto finish;                \
  NYD_NEXT();
// After a call, which may have run a native: a nested run moves the
// countdown, and the count of this run goes on against the new one.
#define NYD_AFTERCALL()                                 \
  if (NYD_UNLIKELY(k != 0)) goto finish;                \
  if (NYD_UNLIKELY(m->countdown != limit)) {            \
    int32_t counted = limit - left - 1;                 \
    limit = m->countdown;                               \
    left = limit - counted - 1;                         \
  }                                                     \
  NYD_NEXT();
#define NYD_RUNCALL(id)                                 \
  L_##id : k = op_##id(this, r);                        \
  NYD_AFTERCALL()
// A comparison followed by else, as in every `if`, jumps at once instead of
// leaving its boolean for else to pop, when no collection step falls between
// the two instructions; both are counted.
#define NYD_RUNTEST(id)                                 \
  L_##id : {                                            \
    bool t = test_##id(r.sp[-1], r.sp[0]);              \
    if (NYD_LIKELY(r.pc[0] == OPelse && left > 0)) {    \
      left--;                                           \
      r.sp -= 2;                                        \
      r.pc = t ? r.pc + 5 : r.code + rd32(r.pc + 1);    \
      NYD_NEXT();                                       \
    }                                                   \
    r.sp--;                                             \
    *r.sp = mkbool(t);                                  \
    NYD_NEXT();                                         \
  }

  if (left < 0) goto gcstep;
  goto L_exec;

L_exec : {
  uint32_t f = *r.sp--;
  if (NYD_LIKELY(callcompiled(this, r, f))) NYD_NEXT();
  k = execvalue(this, r, f);
  NYD_AFTERCALL()
}
  NYD_RUN(ret)
  NYD_RUN(drop)
  NYD_RUN(dup)
  NYD_RUN(nil)
  NYD_RUN(rloc)
  NYD_RUN(sloc)
  NYD_RUN(rglob)

  // rglob.b then exec, the call of a global function, runs as the two
  // instructions would, minus the push and pop of the function value, when
  // neither a collection step (it scans the stack) nor a stack growth (it
  // shows in the stack's size) falls between them. The barrier and the
  // count of rglob.b stay.
L_rglobb : {
  uint32_t f = globval(r, r.pc[0]);
  if (NYD_LIKELY(r.pc[1] == OPexec && left > 0 && r.lim - r.sp > 1)) {
    if (f != m->callcache) m->shade(f);
    r.pc += 2;
    left--;
    if (NYD_LIKELY(callcompiled(this, r, f))) NYD_NEXT();
    k = execvalue(this, r, f);
    NYD_AFTERCALL()
  }
  r.pc++;
  k = pushval(this, r, f);
  if (NYD_UNLIKELY(k != 0)) goto finish;
  NYD_NEXT();
}
  NYD_RUN(int)
  NYD_RUN(goto)
  NYD_RUN(else)
  NYD_RUN(fetch)
  NYD_RUN(store)
  NYD_RUN(deftab)
  NYD_RUN(nop)
  NYD_RUN(add)
  NYD_RUN(sub)
  NYD_RUN(mul)
  NYD_RUN(div)
  NYD_RUN(neg)
  NYD_RUN(and)
  NYD_RUN(or)
  NYD_RUN(eor)
  NYD_RUN(not)
  NYD_RUN(shl)
  NYD_RUN(shr)
  NYD_RUNTEST(eq)
  NYD_RUNTEST(ne)
  NYD_RUNTEST(lt)
  NYD_RUNTEST(gt)
  NYD_RUNTEST(le)
  NYD_RUNTEST(ge)
  NYD_RUN(non)
  NYD_RUN(search)
  NYD_RUN(float)
  NYD_RUNCALL(call)
  NYD_RUN(addf)
  NYD_RUN(subf)
  NYD_RUN(mulf)
  NYD_RUN(divf)
  NYD_RUN(negf)
  NYD_RUN(ltf)
  NYD_RUN(gtf)
  NYD_RUN(lef)
  NYD_RUN(gef)
  NYD_RUN(sloc2)
  NYD_RUN(sglob2)
  NYD_RUNCALL(execn)

  // rloc.b then int.b then add or sub (`n - 1`), or then a comparison and
  // else (`if n < 2`): one step with the count of every instruction, when
  // neither a collection step nor a stack growth falls between them. The
  // barrier on the local's value stays.
L_rlocb : {
  const uint32_t x = r.lp[r.pc[0]];
  if (NYD_LIKELY(r.pc[1] == OPintb && left > 1 && r.lim - r.sp > 2)) {
    const uint32_t c = mkint(static_cast<uint32_t>(r.pc[2]));
    const uint8_t op = r.pc[3];
    if (op == OPadd || op == OPsub) {
      m->shade(x);
      *++r.sp = op == OPadd ? (x & ~1u) + c : (x & ~1u) - c;
      r.pc += 4;
      left -= 2;
      NYD_NEXT();
    }
    if (isinttest(op) && r.pc[4] == OPelse && left > 2) {
      m->shade(x);
      left -= 3;
      r.pc = inttest(op, x, c) ? r.pc + 9 : r.code + rd32(r.pc + 5);
      NYD_NEXT();
    }
  }
  r.pc++;
  k = pushval(this, r, x);
  if (NYD_UNLIKELY(k != 0)) goto finish;
  NYD_NEXT();
}
  NYD_RUN(fetchb)
  NYD_RUN(deftabb)
  NYD_RUN(slocb)
  NYD_RUN(first)
  NYD_RUN(mod)
  NYD_RUN(mktab)
  NYD_RUN(mktabb)
  NYD_RUN(setstr)
  NYD_RUN(setstrb)
  NYD_RUNCALL(callr)
  NYD_RUNCALL(callrb)
  NYD_RUN(rglobv)
  NYD_RUN(rglobvb)
  NYD_RUN(update)
  NYD_RUN(updateb)

  // int.b then add or sub, or then a comparison and else, as above.
L_intb : {
  const uint32_t c = mkint(static_cast<uint32_t>(r.pc[0]));
  if (NYD_LIKELY(left > 0 && r.lim - r.sp > 1)) {
    const uint8_t op = r.pc[1];
    if (op == OPadd || op == OPsub) {
      const uint32_t x = *r.sp;
      *r.sp = op == OPadd ? (x & ~1u) + c : (x & ~1u) - c;
      r.pc += 2;
      left--;
      NYD_NEXT();
    }
    if (isinttest(op) && r.pc[2] == OPelse && left > 1) {
      const bool t = inttest(op, *r.sp, c);
      r.sp--;
      left -= 2;
      r.pc = t ? r.pc + 7 : r.code + rd32(r.pc + 3);
      NYD_NEXT();
    }
  }
  r.pc++;
  k = pushword(this, r, c);
  if (NYD_UNLIKELY(k != 0)) goto finish;
  NYD_NEXT();
}

  // The collector's step, due before the next instruction; before the first
  // instruction of the run (exec) when no bytecode is running yet.
gcstep:
  m->stack.pp = r.sp;  // the first step of a cycle scans the stack
  m->incGC(m->pace);
  m->countdown = m->pace;
  limit = m->countdown;
  left = limit - 1;
  if (!r.pc) goto L_exec;
  goto* labels[*r.pc++];

L_illegal:
  saveregs(r);
  k = illegal(r.pc[-1]);
  end.reported = true;
  end.counted = limit - left - 1;
  return k;

finish:
  saveregs(r);
  end.counted = limit - left - 1;
  return k;
#undef NYD_RUNTEST
#undef NYD_RUNCALL
#undef NYD_AFTERCALL
#undef NYD_RUN
#undef NYD_NEXT
}

// The name of a frame's function, from its reference.
static const char* funname(uint32_t ref) {
  if (!ISVALPNT(ref)) return "?";
  uint32_t name = TABGET(VALTOPNT(ref), 0);
  return ISVALPNT(name) ? STRSTART(VALTOPNT(name)) : "?";
}

// A native that was asked to make a string longer than MAX_LENGTH fails as
// for bad input: its arguments, and whatever it pushed, are replaced by nil
// and the run goes on, with a warning naming it.
int Interpreter::toolong(uint32_t ref, int expected) {
  if (m->stack.depth() < expected - 1) return MTLERR_RET;  // it ate into its caller's values
  m->term->printf(2, "%s : result longer than %d bytes\n", funname(ref), MAX_LENGTH);
  m->stack.pp = m->stack.base + expected - 1;
  return m->push(NIL);
}

int Interpreter::callnative(uint32_t rec, int narg, bool viaexec) {
  // Everything is read before the call: the record may be garbage after it.
  NATIVE fn = reinterpret_cast<NATIVE>(PNTBLOCKGET(VALTOPNT(TABGET(rec, FUN_BC))));
  void* context = m->getcontext(VALTOINT(TABGET(rec, FUN_GLOBALS)));
  uint32_t ref = TABGET(rec, FUN_REF);
  int expected = m->stack.depth() - narg + 1;
  int k = fn(context);
  if (NYD_UNLIKELY(k)) {
    if (k == MTLERR_LENGTH) k = toolong(ref, expected);
    // A failing native may leave anything on the stack: its own code is
    // what went wrong (an allocation, most often), so it is passed on.
    if (k) return k;
  }
  int top = m->stack.depth();
  if (top != expected) {
    m->term->printf(1, "C_error pp=%x, should be %x\n", top, expected);
    m->term->printf(1, "narg=%d adress=%llx\n", narg,
                    static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(fn)));
    return MTLERR_RET;
  }
  return viaexec && pp == -1 ? 1 : 0;
}

int Interpreter::retfault() {
  m->term->printf(1, "bytecode pp=%d, should be %d (pc=%x)\n", m->stack.depth(), pp + 1, BLOCKADDR(pc));
  return MTLERR_RET;
}

int Interpreter::chainfault(const char* who, const char* what, int code) {
  // From the current frame out to the outermost frame of this run.
  for (int p = pp; p >= 0;) {
    const uint32_t* fp = m->stack.base + p;
    m->term->printf(1, "%s : fun %s\n", who, funname(fp[FRAME_REF]));
    p = VALTOINT(fp[FRAME_CALLERPP]);
  }
  m->term->printf(1, "%s : %s\n", who, what);
  return code;
}

int Interpreter::divfault(const char* who) { return chainfault(who, "division by zero", MTLERR_DIV); }

int Interpreter::nofunfault() { return chainfault("BCexec", "no function defined", MTLERR_NOFUN); }
