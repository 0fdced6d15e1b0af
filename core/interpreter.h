// Interpreter: runs function records through call frames on the value stack.
//
// A call frame, from bottom to top: the N local slots (arguments, bound
// values, nil-filled locals), then six words: the function's reference, N,
// the caller's pp, the globals tuple, the saved pc offset and the bytecode
// block. pp is the stack index of that last word.
//
// `go` is re-entrant: a native called from bytecode may run language code
// through it; the inner run saves and restores the registers below.
#ifndef NYD_INTERPRETER_H
#define NYD_INTERPRETER_H

#include <cstdint>

#include "bytecode.h"
#include "funrecord.h"

class Memory;
class Prodbuffer;
struct Regs;
struct RunEnd;

// Frame words, relative to pp.
constexpr int FRAME_REF = -5;
constexpr int FRAME_NBLOCALS = -4;
constexpr int FRAME_CALLERPP = -3;
constexpr int FRAME_GLOBALS = -2;
constexpr int FRAME_PC = -1;
constexpr int FRAME_BC = 0;
constexpr int FRAME_WORDS = 6;

class Interpreter {
 public:
  Memory* m;
  int pp = -1;                        // stack index of the frame's bytecode word; -1: no frame
  const uint8_t* pc = nullptr;        // next bytecode byte
  const uint8_t* bytecode = nullptr;  // first byte of the current function's code
  int locals = 0;                     // stack index of local slot 0
  uint32_t globals = 0;               // globals tuple (block address)
  Prodbuffer* output;                 // scratch buffer, lent to the lexer and natives

  // Dispatch through the `bytecod` handler table instead of the inlined run
  // loop. Both behave the same; the table loop exists to check that.
  bool tabledispatch = false;

  explicit Interpreter(Memory* mem);
  ~Interpreter();
  Interpreter(const Interpreter&) = delete;
  Interpreter& operator=(const Interpreter&) = delete;

  int start() { return 0; }
  void stop() {}

  // Runs the function value on the stack top with its arguments below it and
  // leaves the result in their place. 0, or a negative error code (the
  // machine is then stopped; -8 at once when it already was).
  int go();

  // 1 when the code from p reaches `ret` through `nop` and `goto` alone.
  int TFCtest(const uint8_t* p) const;

  // Opcode handlers: 0 to go on, 1 when the run's outermost frame has
  // returned, or a negative error code.
#define NYD_OPDECL(n, id, s, h, o) int h();
  NYD_OPCODES(NYD_OPDECL)
#undef NYD_OPDECL

  // ---- used by the run loops and the handlers ----
  void loadregs(Regs& r) const;
  void saveregs(const Regs& r);
  int callnative(uint32_t rec, int narg, bool viaexec);
  int toolong(uint32_t ref, int expected);
  // The run's chain of functions, innermost first, then what went wrong:
  // "who : fun name" lines and "who : what"; answers code. divfault and
  // nofunfault are the division by zero and the call of nil.
  int chainfault(const char* who, const char* what, int code);
  int divfault(const char* who);
  int nofunfault();
  int retfault();
  int search();

 private:
  int runfast(RunEnd& end);
  int runtable(RunEnd& end);
  int illegal(int op);
};

typedef int (Interpreter::*BCFUN)();
extern const BCFUN bytecod[NBOPCODES];

#endif
