// The handler table `bytecod`, the mnemonics and the BC... handler members.
// Each handler runs one opcode's body on the interpreter's registers.
#include "opcodes.h"

using namespace nydop;

#define NYD_OPDEF(n, id, s, h, o) \
  int Interpreter::h() {          \
    Regs r;                       \
    loadregs(r);                  \
    int k = op_##id(this, r);     \
    saveregs(r);                  \
    return k;                     \
  }
NYD_OPCODES(NYD_OPDEF)
#undef NYD_OPDEF

#define NYD_OPFUN(n, id, s, h, o) &Interpreter::h,
const BCFUN bytecod[NBOPCODES] = {NYD_OPCODES(NYD_OPFUN)};
#undef NYD_OPFUN

#define NYD_OPNAME(n, id, s, h, o) s,
const char* const strbytecod[NBOPCODES] = {NYD_OPCODES(NYD_OPNAME)};
#undef NYD_OPNAME

#define NYD_OPSIZE(n, id, s, h, o) o,
const uint8_t opcode_operand[NBOPCODES] = {NYD_OPCODES(NYD_OPSIZE)};
#undef NYD_OPSIZE

// The list is in opcode order, so each table is indexed by opcode.
#define NYD_OPNUM(n, id, s, h, o) n,
static constexpr int opnumbers[] = {NYD_OPCODES(NYD_OPNUM)};
#undef NYD_OPNUM
static constexpr bool inorder() {
  for (int i = 0; i < NBOPCODES; i++)
    if (opnumbers[i] != i) return false;
  return sizeof opnumbers / sizeof opnumbers[0] == NBOPCODES;
}
static_assert(inorder(), "opcodes listed in order");
