// The opcodes' bodies, written once and used twice: inlined into the run
// loop of Interpreter::go, and wrapped as the BC... handler members. (The
// run loop also joins two frequent pairs of instructions from these parts.)
//
// Each body works on a Regs, a copy of the interpreter's registers in which
// stack positions are pointers. The run loop keeps it in machine registers;
// anything that may move the stack (a push that grows it, a native, a nested
// run) or that may scan it (an allocation, a collection step) is preceded by
// saveregs and followed by loadregs. Internal to the interpreter.
#ifndef NYD_OPCODES_H
#define NYD_OPCODES_H

#include <cstring>

#include "bytecode.h"
#include "interpreter.h"
#include "memory.h"

#define NYD_INLINE inline __attribute__((always_inline))
#define NYD_LIKELY(x) __builtin_expect(!!(x), 1)
#define NYD_UNLIKELY(x) __builtin_expect(!!(x), 0)

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "4-byte operands are read as host words");

struct Regs {
  uint32_t* sp;    // top value
  uint32_t* lim;   // a push that reaches this slot grows the stack
  uint32_t* lp;    // local slot 0
  const uint8_t* pc;
  const uint8_t* code;  // bytecode start
  uint32_t* fp;         // the frame's bytecode word (stack index pp); null: no frame
};

NYD_INLINE void Interpreter::loadregs(Regs& r) const {
  Stack& s = m->stack;
  r.sp = s.pp;
  r.lim = s.base + (s.size - 1);
  r.lp = s.base + locals;
  r.pc = pc;
  r.code = bytecode;
  r.fp = pp >= 0 ? s.base + pp : nullptr;
}

NYD_INLINE void Interpreter::saveregs(const Regs& r) {
  m->stack.pp = r.sp;
  uint32_t* const base = m->stack.base;
  locals = static_cast<int>(r.lp - base);
  pc = r.pc;
  bytecode = r.code;
  // The globals of the running frame; the interpreter's own word stays as
  // it was when no frame runs.
  if (r.fp) globals = VALTOPNT(r.fp[FRAME_GLOBALS]);
  pp = r.fp ? static_cast<int>(r.fp - base) : -1;
}

namespace nydop {

// ---- words ----

NYD_INLINE uint32_t rd32(const uint8_t* p) {
  uint32_t v;
  memcpy(&v, p, 4);
  return v;
}
NYD_INLINE int32_t ival(uint32_t w) { return static_cast<int32_t>(w) >> 1; }
NYD_INLINE uint32_t mkint(uint32_t n) { return n << 1; }  // the top bit is lost
NYD_INLINE uint32_t mkint(int32_t n) { return static_cast<uint32_t>(n) << 1; }
NYD_INLINE uint32_t mkbool(bool b) { return b ? 2u : 0u; }
// The slot n words from p, for the non-negative int word of n (2n): the
// word times two is the distance in bytes.
NYD_INLINE uint32_t* slotsback(uint32_t* p, uint32_t w) {
  return reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(p) - static_cast<uintptr_t>(w) * 2);
}
NYD_INLINE uint32_t* slotsfwd(uint32_t* p, uint32_t w) {
  return reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(p) + static_cast<uintptr_t>(w) * 2);
}
NYD_INLINE float fval(uint32_t w) { return VALTOFLOAT(w); }
// The float instructions' results: rounded, with no NaN test (FLOATROUND).
NYD_INLINE uint32_t mkfloat(float f) {
  uint32_t bits;
  memcpy(&bits, &f, sizeof bits);
  return FLOATROUND(bits);
}
NYD_INLINE uint32_t mkfbool(bool b) { return b ? FLOAT_TRUE : 0u; }
// The slots of the table, and the bytes of the string, that the reference
// w names: the reference's offset of 1 folded into the address by
// machine-word arithmetic (VALTOPNT's 32-bit subtraction cannot be).
NYD_INLINE const uint32_t* refslots(uint32_t w) {
  return reinterpret_cast<const uint32_t*>(nyd_heapbase + static_cast<uintptr_t>(w) + (HEADER_LENGTH * 4 - 1));
}
NYD_INLINE const uint8_t* refbytes(uint32_t w) {
  return nyd_heapbase + static_cast<uintptr_t>(w) + ((HEADER_LENGTH + 1) * 4 - 1);
}

// ---- stack ----

NYD_INLINE int growif(Interpreter* in, Regs& r) {
  if (NYD_LIKELY(r.sp < r.lim)) return 0;
  in->saveregs(r);
  int k = in->m->stack.bigger(in->m);
  in->loadregs(r);
  return k;
}
// A word that may be a reference goes through the write barrier.
NYD_INLINE int pushval(Interpreter* in, Regs& r, uint32_t w) {
  *++r.sp = w;
  in->m->shade(w);
  return growif(in, r);
}
// Ints, floats and nil.
NYD_INLINE int pushword(Interpreter* in, Regs& r, uint32_t w) {
  *++r.sp = w;
  return growif(in, r);
}
NYD_INLINE void setval(Interpreter* in, uint32_t* slot, uint32_t w) { in->m->stackset(slot, w); }

// ---- calls ----

// 1 when the code from p reaches ret through nop and goto alone.
NYD_INLINE int tailtest(const uint8_t* code, const uint8_t* p) {
  for (;;) {
    switch (*p) {
      case OPret: return 1;
      case OPnop: p++; break;
      case OPgoto: p = code + rd32(p + 1); break;
      default: return 0;
    }
  }
}

// Writes the six frame words above s, which the caller made room for; the
// three that may be references go through the barrier. Answers the new top.
NYD_INLINE uint32_t* writeframe(Memory* m, uint32_t* s, uint32_t ref, uint32_t nint, uint32_t callerpp,
                                uint32_t glob, uint32_t bc) {
  s[1] = ref;
  m->shade(ref);
  s[2] = nint;
  s[3] = callerpp;
  s[4] = glob;
  m->shade(glob);
  s[5] = 0;
  s[6] = bc;
  m->shade(bc);
  return s + FRAME_WORDS;
}

// Pushes the frame of a compiled function whose arguments (narg words,
// bound values included) are on the top. Grows the stack as the pushes one
// by one would.
NYD_INLINE int pushframe(Interpreter* in, Regs& r, const uint32_t* t, int narg, int n) {
  Memory* m = in->m;
  int nils = n > narg ? n - narg : 0;
  uint32_t ref = t[FUN_REF], glob = t[FUN_GLOBALS], bc = t[FUN_BC];
  // The int word of the frame's stack index: its distance in bytes halved.
  uint32_t callerpp =
      r.fp ? static_cast<uint32_t>(reinterpret_cast<char*>(r.fp) - reinterpret_cast<char*>(in->m->stack.base)) >> 1 : mkint(-1);
  if (NYD_LIKELY(r.lim - r.sp > nils + FRAME_WORDS)) {
    uint32_t* s = r.sp;
    for (int i = 0; i < nils; i++) *++s = NIL;
    r.sp = writeframe(m, s, ref, mkint(n), callerpp, glob, bc);
  } else {
    int k = 0;
    for (int i = 0; i < nils && !k; i++) k = pushword(in, r, NIL);
    if (!k) k = pushval(in, r, ref);
    if (!k) k = pushword(in, r, mkint(n));
    if (!k) k = pushword(in, r, callerpp);
    if (!k) k = pushval(in, r, glob);
    if (!k) k = pushword(in, r, 0);
    if (!k) k = pushval(in, r, bc);
    if (k) return k;
  }
  r.fp = r.sp;
  r.lp = r.sp - n - (FRAME_WORDS - 1);
  r.code = refbytes(bc);
  r.pc = r.code;
  return 0;
}

// A tail call whose new frame would hold exactly the words of the frame it
// replaces (a function calling itself): the arguments are already in the
// local slots, so the frame stays where it is and only its locals and saved
// pc start afresh. The words left in place are the ones the push would store.
NYD_INLINE bool reuseframe(Regs& r, uint32_t* old, const uint32_t* t, int narg, int n) {
  if (old[FRAME_BC] != t[FUN_BC] || old[FRAME_REF] != t[FUN_REF] || old[FRAME_GLOBALS] != t[FUN_GLOBALS] ||
      old[FRAME_NBLOCALS] != mkint(n))
    return false;
  for (uint32_t* s = r.lp + narg; s < old - (FRAME_WORDS - 1); s++) *s = NIL;
  old[FRAME_PC] = 0;
  r.sp = old;
  r.fp = old;
  r.pc = r.code;
  return true;
}

// exec once the function value f has been popped.
NYD_INLINE int execvalue(Interpreter* in, Regs& r, uint32_t f) {
  if (NYD_UNLIKELY(f == NIL)) {
    in->saveregs(r);
    return in->nofunfault();
  }
  uint32_t rec = VALTOPNT(f);
  const uint32_t* t = TABSTART(rec);
  int narg = ival(t[FUN_NBARGS]);
  if (NYD_UNLIKELY(t[FUN_BOUND] != NIL)) {
    for (uint32_t l = t[FUN_BOUND]; l != NIL; l = TABGET(VALTOPNT(l), 1)) {
      int k = pushval(in, r, TABGET(VALTOPNT(l), 0));
      if (k) return k;
      narg++;
    }
  }
  if (NYD_UNLIKELY(t[FUN_NBLOCALS] == NIL)) {
    in->saveregs(r);
    int k = in->callnative(rec, narg, true);
    in->loadregs(r);
    return k;
  }
  if (r.fp) {
    if (tailtest(r.code, r.pc)) {
      // The current frame is given up: the arguments take its local slots
      // and the new frame returns straight to this frame's caller.
      uint32_t* old = r.fp;
      uint32_t caller = old[FRAME_CALLERPP];
      const uint32_t* src = r.sp - narg + 1;
      for (int i = 0; i < narg; i++) setval(in, r.lp + i, src[i]);
      if (reuseframe(r, old, t, narg, ival(t[FUN_NBLOCALS]))) return 0;
      r.sp = r.lp + narg - 1;
      r.fp = static_cast<int32_t>(caller) >= 0 ? slotsfwd(in->m->stack.base, caller) : nullptr;
    } else {
      r.fp[FRAME_PC] = mkint(static_cast<int32_t>(r.pc - r.code));
    }
  }
  return pushframe(in, r, t, narg, ival(t[FUN_NBLOCALS]));
}

// exec of f, when f is a compiled function without bound values, called
// from inside a frame, and the stack has room for the frame as it stands
// (a tail call only lowers the top): the same steps as execvalue with no
// native, no stack growth and no failure possible. False, with nothing
// done, in every other case.
NYD_INLINE bool callcompiled(Interpreter* in, Regs& r, uint32_t f) {
  if (NYD_UNLIKELY(f == NIL || !r.fp)) return false;
  const uint32_t* t = refslots(f);
  const uint32_t nl = t[FUN_NBLOCALS], na = t[FUN_NBARGS];
  if (NYD_UNLIKELY(nl == NIL || t[FUN_BOUND] != NIL)) return false;
  // Counts stay int words (2n), which doubled are distances in bytes; the
  // order of two int words is the order of their ints.
  const int32_t nilw = static_cast<int32_t>(nl) > static_cast<int32_t>(na) ? static_cast<int32_t>(nl - na) : 0;
  if (NYD_UNLIKELY(reinterpret_cast<char*>(r.lim) - reinterpret_cast<char*>(r.sp) <=
                   static_cast<ptrdiff_t>(nilw) * 2 + FRAME_WORDS * 4))
    return false;
  Memory* m = in->m;
  uint32_t callerpp;
  // Most calls are followed by ret or by an instruction that is none of
  // nop and goto: the walk is needed only for those two.
  const uint8_t next = *r.pc;
  if (NYD_UNLIKELY(next == OPret || ((next == OPnop || next == OPgoto) && tailtest(r.code, r.pc)))) {
    uint32_t* old = r.fp;
    uint32_t caller = old[FRAME_CALLERPP];
    const int narg = ival(na);
    const uint32_t* src = r.sp - narg + 1;
    for (int i = 0; i < narg; i++) setval(in, r.lp + i, src[i]);
    if (reuseframe(r, old, t, narg, ival(nl))) return true;
    r.sp = r.lp + narg - 1;
    r.fp = static_cast<int32_t>(caller) >= 0 ? slotsfwd(in->m->stack.base, caller) : nullptr;
    callerpp = caller;
  } else {
    r.fp[FRAME_PC] = mkint(static_cast<int32_t>(r.pc - r.code));
    // The int word of the frame's stack index: its distance in bytes halved.
    callerpp = static_cast<uint32_t>(reinterpret_cast<char*>(r.fp) - reinterpret_cast<char*>(in->m->stack.base)) >> 1;
  }
  const uint32_t ref = t[FUN_REF], glob = t[FUN_GLOBALS], bc = t[FUN_BC];
  uint32_t* s = r.sp;
  for (int32_t i = 0; i < nilw; i += 2) *++s = NIL;
  if (f == m->callcache) {
    // The barriers would find the three blocks gray or black already.
    s[1] = ref;
    s[2] = nl;
    s[3] = callerpp;
    s[4] = glob;
    s[5] = 0;
    s[6] = bc;
    s += FRAME_WORDS;
  } else {
    s = writeframe(m, s, ref, nl, callerpp, glob, bc);
    // The three are gray or black now; the record too, unless it is white.
    if (t[HEADER_GC - HEADER_LENGTH] != GC_WHITE) m->callcache = f;
  }
  r.sp = s;
  r.fp = s;
  r.lp = slotsback(s, nl) - (FRAME_WORDS - 1);
  r.code = refbytes(bc);
  r.pc = r.code;
  return true;
}

// exec: the function value on the top, its arguments below it.
NYD_INLINE int op_exec(Interpreter* in, Regs& r) { return execvalue(in, r, *r.sp--); }

NYD_INLINE int op_ret(Interpreter* in, Regs& r) {
  uint32_t* fp = r.fp;
  if (NYD_UNLIKELY(r.sp != fp + 1)) {
    in->saveregs(r);
    return in->retfault();
  }
  // The frame's words are ints that exec wrote: N, pp and pc are not negative
  // except the caller pp -1 of a run's outermost frame.
  uint32_t* dst = slotsback(fp, fp[FRAME_NBLOCALS]) - (FRAME_WORDS - 1);
  setval(in, dst, *r.sp);
  r.sp = dst;
  uint32_t caller = fp[FRAME_CALLERPP];
  if (NYD_UNLIKELY(static_cast<int32_t>(caller) < 0)) {
    r.fp = nullptr;
    return 1;
  }
  fp = slotsfwd(in->m->stack.base, caller);
  r.fp = fp;
  r.code = refbytes(fp[FRAME_BC]);
  r.pc = r.code + (fp[FRAME_PC] >> 1);
  r.lp = slotsback(fp, fp[FRAME_NBLOCALS]) - (FRAME_WORDS - 1);
  return 0;
}

NYD_INLINE int op_execn(Interpreter* in, Regs& r) {
  uint32_t rec = rd32(r.pc);
  r.pc += 4;
  in->saveregs(r);
  int k = in->callnative(rec, ival(TABGET(rec, FUN_NBARGS)), false);
  in->loadregs(r);
  return k;
}

// f a1 .. an on the stack: f goes on top, as exec wants it.
NYD_INLINE int callrn(Interpreter* in, Regs& r, int n) {
  uint32_t* fs = r.sp - n;
  uint32_t f = *fs;
  if (f == NIL) {
    r.sp = fs;
    *fs = NIL;
    return 0;
  }
  for (int i = 0; i < n; i++) setval(in, fs + i, fs[i + 1]);
  setval(in, r.sp, f);
  return op_exec(in, r);
}
NYD_INLINE int op_callr(Interpreter* in, Regs& r) {
  int n = ival(*r.sp--);
  return callrn(in, r, n);
}
NYD_INLINE int op_callrb(Interpreter* in, Regs& r) { return callrn(in, r, *r.pc++); }

NYD_INLINE int op_call(Interpreter* in, Regs& r) {
  uint32_t t = *r.sp--;
  uint32_t f = *r.sp;
  if (f == NIL) return 0;  // the nil stays as the result
  r.sp--;
  // Pushes only: nothing is allocated, so f and t need no stack slot.
  if (t != NIL) {
    uint32_t a = VALTOPNT(t);
    uint32_t n = TABLEN(a);
    for (uint32_t i = 0; i < n; i++) {
      int k = pushval(in, r, TABGET(a, i));
      if (k) return k;
    }
  }
  int k = pushval(in, r, f);
  if (k) return k;
  return op_exec(in, r);
}

// ---- stack, locals, globals, constants ----

NYD_INLINE int op_drop(Interpreter*, Regs& r) {
  r.sp--;
  return 0;
}
NYD_INLINE int op_dup(Interpreter* in, Regs& r) { return pushval(in, r, *r.sp); }
NYD_INLINE int op_nil(Interpreter* in, Regs& r) { return pushword(in, r, NIL); }
NYD_INLINE int op_nop(Interpreter*, Regs&) { return 0; }

NYD_INLINE int op_rloc(Interpreter* in, Regs& r) {
  setval(in, r.sp, r.lp[ival(*r.sp)]);
  return 0;
}
NYD_INLINE int op_rlocb(Interpreter* in, Regs& r) { return pushval(in, r, r.lp[*r.pc++]); }
NYD_INLINE int op_sloc(Interpreter* in, Regs& r) {
  int k = ival(r.sp[0]);
  setval(in, r.lp + k, r.sp[-1]);
  r.sp -= 2;
  return 0;
}
NYD_INLINE int op_slocb(Interpreter* in, Regs& r) {
  setval(in, r.lp + *r.pc++, *r.sp--);
  return 0;
}
NYD_INLINE int op_sloc2(Interpreter* in, Regs& r) {
  uint32_t x = *r.sp--;
  setval(in, r.lp + ival(*r.sp), x);
  setval(in, r.sp, x);
  return 0;
}

// The globals tuple of the running frame (bytecode runs only inside one).
NYD_INLINE uint32_t globtuple(const Regs& r) { return VALTOPNT(r.fp[FRAME_GLOBALS]); }
// Global k's value: slot 1 of the reference that the tuple holds.
NYD_INLINE uint32_t globval(const Regs& r, uint32_t k) { return refslots(refslots(r.fp[FRAME_GLOBALS])[k])[1]; }
// The value slot of the reference held in global k.
NYD_INLINE uint32_t globref(const Regs& r, uint32_t k) { return VALTOPNT(TABGET(globtuple(r), k)); }
NYD_INLINE int op_rglob(Interpreter* in, Regs& r) {
  setval(in, r.sp, globval(r, ival(*r.sp)));
  return 0;
}
NYD_INLINE int op_rglobb(Interpreter* in, Regs& r) { return pushval(in, r, globval(r, *r.pc++)); }
NYD_INLINE int op_sglob2(Interpreter* in, Regs& r) {
  uint32_t x = *r.sp--;
  in->m->tabset(globref(r, ival(*r.sp)), 1, x);
  setval(in, r.sp, x);
  return 0;
}
NYD_INLINE int op_rglobv(Interpreter* in, Regs& r) {
  setval(in, r.sp, refslots(r.fp[FRAME_GLOBALS])[ival(*r.sp)]);
  return 0;
}
NYD_INLINE int op_rglobvb(Interpreter* in, Regs& r) { return pushval(in, r, refslots(r.fp[FRAME_GLOBALS])[*r.pc++]); }

NYD_INLINE int op_int(Interpreter* in, Regs& r) {
  uint32_t n = rd32(r.pc);
  r.pc += 4;
  return pushword(in, r, mkint(n));
}
NYD_INLINE int op_intb(Interpreter* in, Regs& r) { return pushword(in, r, mkint(static_cast<uint32_t>(*r.pc++))); }
NYD_INLINE int op_float(Interpreter* in, Regs& r) {
  // The compiler wrote the literal's word (FLOATTOVAL): it is only moved.
  uint32_t w = rd32(r.pc) & ~1u;
  r.pc += 4;
  return pushword(in, r, w);
}

// ---- jumps ----

NYD_INLINE int op_goto(Interpreter*, Regs& r) {
  r.pc = r.code + rd32(r.pc);
  return 0;
}
NYD_INLINE int op_else(Interpreter*, Regs& r) {
  if (*r.sp-- == 0) r.pc = r.code + rd32(r.pc);
  else r.pc += 4;
  return 0;
}

// ---- integers: nil counts as 0 ----

#define NYD_INTOP2(name, expr)                       \
  NYD_INLINE int op_##name(Interpreter*, Regs& r) { \
    uint32_t b = *r.sp--;                            \
    uint32_t a = *r.sp;                              \
    *r.sp = (expr);                                  \
    return 0;                                        \
  }
NYD_INTOP2(add, (a & ~1u) + (b & ~1u))
NYD_INTOP2(sub, (a & ~1u) - (b & ~1u))
NYD_INTOP2(mul, mkint(static_cast<uint32_t>(ival(a)) * static_cast<uint32_t>(ival(b))))
NYD_INTOP2(and, mkint(ival(a) & ival(b)))
NYD_INTOP2(or, mkint(ival(a) | ival(b)))
NYD_INTOP2(eor, mkint(ival(a) ^ ival(b)))
NYD_INTOP2(shl, mkint(static_cast<uint32_t>(ival(a)) << (ival(b) & 31)))
NYD_INTOP2(shr, mkint(ival(a) >> (ival(b) & 31)))

// The comparisons, also used by the run loop when `else` follows them.
NYD_INLINE bool test_eq(uint32_t a, uint32_t b) { return a == b; }
NYD_INLINE bool test_ne(uint32_t a, uint32_t b) { return a != b; }
NYD_INLINE bool test_lt(uint32_t a, uint32_t b) { return ival(a) < ival(b); }
NYD_INLINE bool test_gt(uint32_t a, uint32_t b) { return ival(a) > ival(b); }
NYD_INLINE bool test_le(uint32_t a, uint32_t b) { return ival(a) <= ival(b); }
NYD_INLINE bool test_ge(uint32_t a, uint32_t b) { return ival(a) >= ival(b); }
NYD_INLINE bool isinttest(uint8_t op) { return op >= OPeq && op <= OPge; }
// The comparison op (one of eq .. ge) of a and b.
NYD_INLINE bool inttest(uint8_t op, uint32_t a, uint32_t b) {
  // `n == k` and `n < k` end most loops and recursions: tested before the
  // table jump of the switch.
  if (op == OPeq) return test_eq(a, b);
  if (op == OPlt) return test_lt(a, b);
  switch (op) {
    case OPeq: return test_eq(a, b);
    case OPne: return test_ne(a, b);
    case OPlt: return test_lt(a, b);
    case OPgt: return test_gt(a, b);
    case OPle: return test_le(a, b);
    default: return test_ge(a, b);
  }
}
NYD_INTOP2(eq, mkbool(test_eq(a, b)))
NYD_INTOP2(ne, mkbool(test_ne(a, b)))
NYD_INTOP2(lt, mkbool(test_lt(a, b)))
NYD_INTOP2(gt, mkbool(test_gt(a, b)))
NYD_INTOP2(le, mkbool(test_le(a, b)))
NYD_INTOP2(ge, mkbool(test_ge(a, b)))

NYD_INLINE int op_neg(Interpreter*, Regs& r) {
  *r.sp = mkint(0u - static_cast<uint32_t>(ival(*r.sp)));
  return 0;
}
NYD_INLINE int op_not(Interpreter*, Regs& r) {
  *r.sp = mkint(~ival(*r.sp));
  return 0;
}
NYD_INLINE int op_non(Interpreter*, Regs& r) {
  *r.sp = mkbool(*r.sp == 0 || *r.sp == NIL);
  return 0;
}

// Operands are 31-bit, so the quotient of the most negative int by -1 fits.
NYD_INLINE int op_div(Interpreter* in, Regs& r) {
  uint32_t b = r.sp[0];
  if (NYD_UNLIKELY(b < 2)) {  // the int 0 or nil
    in->saveregs(r);
    return in->divfault("BCdiv");
  }
  r.sp--;
  *r.sp = mkint(ival(*r.sp) / ival(b));
  return 0;
}
NYD_INLINE int op_mod(Interpreter* in, Regs& r) {
  uint32_t b = r.sp[0];
  if (NYD_UNLIKELY(b < 2)) {
    in->saveregs(r);
    return in->divfault("BCmod");
  }
  r.sp--;
  *r.sp = mkint(ival(*r.sp) % ival(b));
  return 0;
}

// ---- floats: single precision, rounded to the 23 bits of a word ----

#define NYD_FLOATOP2(name, expr)                     \
  NYD_INLINE int op_##name(Interpreter*, Regs& r) { \
    float b = fval(*r.sp--);                         \
    float a = fval(*r.sp);                           \
    *r.sp = (expr);                                  \
    return 0;                                        \
  }
NYD_FLOATOP2(addf, mkfloat(a + b))
NYD_FLOATOP2(subf, mkfloat(a - b))
NYD_FLOATOP2(mulf, mkfloat(a * b))
NYD_FLOATOP2(ltf, mkfbool(a < b))
NYD_FLOATOP2(gtf, mkfbool(a > b))
NYD_FLOATOP2(lef, mkfbool(a <= b))
NYD_FLOATOP2(gef, mkfbool(a >= b))

NYD_INLINE int op_divf(Interpreter* in, Regs& r) {
  float b = fval(r.sp[0]);
  if (NYD_UNLIKELY(b == 0.0f)) {  // either sign; nil is a tiny denormal and divides
    in->saveregs(r);
    return in->divfault("BCdivf");
  }
  r.sp--;
  *r.sp = mkfloat(fval(*r.sp) / b);
  return 0;
}
NYD_INLINE int op_negf(Interpreter*, Regs& r) {
  *r.sp = mkfloat(-fval(*r.sp));
  return 0;
}

// ---- tables: nil tables and out-of-range indexes are tested ----

// Slot k of the table t when t is not nil and k is in range, else nil.
NYD_INLINE uint32_t slotornil(uint32_t t, uint32_t k) {
  if (t == NIL) return NIL;
  const uint32_t* s = refslots(t);
  return k < (s[HEADER_SIZETYPE - HEADER_LENGTH] >> 2) - HEADER_LENGTH ? s[k] : NIL;
}
// Stores x into slot k of t when t is not nil and k is in range.
NYD_INLINE void setslot(Interpreter* in, uint32_t t, uint32_t k, uint32_t x) {
  if (t == NIL) return;
  uint32_t a = VALTOPNT(t);
  if (k < TABLEN(a)) in->m->tabset(a, k, x);
}

NYD_INLINE int op_fetch(Interpreter* in, Regs& r) {
  uint32_t i = *r.sp--;
  uint32_t x = i == NIL ? NIL : slotornil(*r.sp, static_cast<uint32_t>(ival(i)));
  setval(in, r.sp, x);
  return 0;
}
NYD_INLINE int op_fetchb(Interpreter* in, Regs& r) {
  setval(in, r.sp, slotornil(*r.sp, *r.pc++));
  return 0;
}
NYD_INLINE int op_store(Interpreter* in, Regs& r) {
  uint32_t x = r.sp[0], i = r.sp[-1];
  r.sp -= 2;
  if (i != NIL) setslot(in, *r.sp, static_cast<uint32_t>(ival(i)), x);
  setval(in, r.sp, x);
  return 0;
}
NYD_INLINE int op_first(Interpreter* in, Regs& r) {
  uint32_t t = *r.sp;
  return pushval(in, r, t == NIL ? NIL : refslots(t)[0]);
}
// setstr and update differ only in what the compiler uses them for.
NYD_INLINE int op_setstr(Interpreter* in, Regs& r) {
  uint32_t i = r.sp[0], x = r.sp[-1];
  r.sp -= 2;
  setslot(in, *r.sp, static_cast<uint32_t>(ival(i)), x);
  return 0;
}
NYD_INLINE int op_setstrb(Interpreter* in, Regs& r) {
  uint32_t x = *r.sp--;
  setslot(in, *r.sp, *r.pc++, x);
  return 0;
}
NYD_INLINE int op_update(Interpreter* in, Regs& r) { return op_setstr(in, r); }
NYD_INLINE int op_updateb(Interpreter* in, Regs& r) { return op_setstrb(in, r); }

// Allocations may collect: the stack is saved first so the collector sees it.
NYD_INLINE int deftabn(Interpreter* in, Regs& r, int n) {
  // A small table and no collection due: the block is made inline and
  // nothing looks at the stack, so the registers stay where they are. The
  // new block is gray: its slots and the push of it need no barrier, and
  // with n >= 1 the stack only shrinks.
  if (NYD_LIKELY(n > 0)) {
    if (uint32_t a = in->m->malloctab(static_cast<uint32_t>(n))) {
      uint32_t* d = TABSTART(a);
      const uint32_t* s = r.sp - n + 1;
      for (int i = 0; i < n; i++) d[i] = s[i];
      r.sp -= n - 1;
      *r.sp = PNTTOVAL(a);
      return 0;
    }
  }
  in->saveregs(r);
  int k = in->m->deftab(n);
  in->loadregs(r);
  return k;
}
NYD_INLINE int op_deftab(Interpreter* in, Regs& r) {
  int n = ival(*r.sp--);
  return deftabn(in, r, n);
}
NYD_INLINE int op_deftabb(Interpreter* in, Regs& r) { return deftabn(in, r, *r.pc++); }

NYD_INLINE int mktabn(Interpreter* in, Regs& r, int n) {
  if (NYD_LIKELY(n >= 0)) {
    if (uint32_t a = in->m->malloctab(static_cast<uint32_t>(n))) {
      uint32_t* d = TABSTART(a);
      for (int i = 0; i < n; i++) d[i] = NIL;
      return pushword(in, r, PNTTOVAL(a));  // gray: no barrier
    }
  }
  in->saveregs(r);
  uint32_t a = in->m->mallocClear(n);
  if (!a) return MTLERR_OM;
  return pushval(in, r, PNTTOVAL(a));
}
NYD_INLINE int op_mktab(Interpreter* in, Regs& r) {
  int n = ival(*r.sp--);
  return mktabn(in, r, n);
}
NYD_INLINE int op_mktabb(Interpreter* in, Regs& r) { return mktabn(in, r, *r.pc++); }

NYD_INLINE int op_search(Interpreter* in, Regs& r) {
  in->saveregs(r);
  int k = in->search();
  in->loadregs(r);
  return k;
}

}  // namespace nydop

#endif
