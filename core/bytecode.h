// The instruction set: 66 one-byte opcodes, numbered 0 to 65.
//
// Operands follow the opcode byte: one byte for the ".b" forms, four bytes
// little-endian for int, goto, else, float and execn (the native's function
// record as a heap offset), and nothing for the others (their numbers, if
// any, come from the stack).
#ifndef NYD_BYTECODE_H
#define NYD_BYTECODE_H

#include <cstdint>

// X(number, identifier, mnemonic, handler member of Interpreter, operand bytes)
#define NYD_OPCODES(X)                          \
  X(0, exec, "exec", BCexec, 0)                 \
  X(1, ret, "ret", BCret, 0)                    \
  X(2, drop, "drop", BCdrop, 0)                 \
  X(3, dup, "dup", BCdup, 0)                    \
  X(4, nil, "nil", BCnil, 0)                    \
  X(5, rloc, "rloc", BCgetlocal, 0)             \
  X(6, sloc, "sloc", BCsetlocal, 0)             \
  X(7, rglob, "rglob", BCgetglobal, 0)          \
  X(8, rglobb, "rglob.b", BCgetglobalb, 1)      \
  X(9, int, "int", BCint, 4)                    \
  X(10, goto, "goto", BCgoto, 4)                \
  X(11, else, "else", BCelse, 4)                \
  X(12, fetch, "fetch", BCfetch, 0)             \
  X(13, store, "store", BCstore, 0)             \
  X(14, deftab, "deftab", BCdeftab, 0)          \
  X(15, nop, "nop", BCnop, 0)                   \
  X(16, add, "add", BCadd, 0)                   \
  X(17, sub, "sub", BCsub, 0)                   \
  X(18, mul, "mul", BCmul, 0)                   \
  X(19, div, "div", BCdiv, 0)                   \
  X(20, neg, "neg", BCneg, 0)                   \
  X(21, and, "and", BCand, 0)                   \
  X(22, or, "or", BCor, 0)                      \
  X(23, eor, "eor", BCeor, 0)                   \
  X(24, not, "not", BCnot, 0)                   \
  X(25, shl, "shl", BCshl, 0)                   \
  X(26, shr, "shr", BCshr, 0)                   \
  X(27, eq, "eq", BCeq, 0)                      \
  X(28, ne, "ne", BCne, 0)                      \
  X(29, lt, "lt", BClt, 0)                      \
  X(30, gt, "gt", BCgt, 0)                      \
  X(31, le, "le", BCle, 0)                      \
  X(32, ge, "ge", BCge, 0)                      \
  X(33, non, "non", BCnon, 0)                   \
  X(34, search, "search", BCsearch, 0)          \
  X(35, float, "float", BCfloat, 4)             \
  X(36, call, "call", BCcall, 0)                \
  X(37, addf, "addf", BCaddf, 0)                \
  X(38, subf, "subf", BCsubf, 0)                \
  X(39, mulf, "mulf", BCmulf, 0)                \
  X(40, divf, "divf", BCdivf, 0)                \
  X(41, negf, "negf", BCnegf, 0)                \
  X(42, ltf, "ltf", BCltf, 0)                   \
  X(43, gtf, "gtf", BCgtf, 0)                   \
  X(44, lef, "lef", BClef, 0)                   \
  X(45, gef, "gef", BCgef, 0)                   \
  X(46, sloc2, "sloc2", BCsetlocal2, 0)         \
  X(47, sglob2, "sglob2", BCsetglobal2, 0)      \
  X(48, execn, "execn", BCexecnative, 4)        \
  X(49, rlocb, "rloc.b", BCgetlocalb, 1)        \
  X(50, fetchb, "fetch.b", BCfetchb, 1)         \
  X(51, deftabb, "deftab.b", BCdeftabb, 1)      \
  X(52, slocb, "sloc.b", BCsetlocalb, 1)        \
  X(53, first, "first", BCfirst, 0)             \
  X(54, mod, "mod", BCmod, 0)                   \
  X(55, mktab, "mktab", BCmktab, 0)             \
  X(56, mktabb, "mktab.b", BCmktabb, 1)         \
  X(57, setstr, "setstr", BCsetstruct, 0)       \
  X(58, setstrb, "setstr.b", BCsetstructb, 1)   \
  X(59, callr, "callr", BCcallr, 0)             \
  X(60, callrb, "callr.b", BCcallrb, 1)         \
  X(61, rglobv, "rglobv", BCgetglobalval, 0)    \
  X(62, rglobvb, "rglobv.b", BCgetglobalvalb, 1)\
  X(63, update, "update", BCupdate, 0)          \
  X(64, updateb, "update.b", BCupdateb, 1)      \
  X(65, intb, "int.b", BCintb, 1)

// Opcode numbers: OPexec, OPret, ..., OPrglobb for "rglob.b", OPintb for "int.b".
enum Opcode : uint8_t {
#define NYD_OPENUM(n, id, s, h, o) OP##id = n,
  NYD_OPCODES(NYD_OPENUM)
#undef NYD_OPENUM
};

constexpr int NBOPCODES = 66;

// Operand bytes after each opcode: 0, 1 or 4.
extern const uint8_t opcode_operand[NBOPCODES];

// The mnemonics, indexed by opcode.
extern const char* const strbytecod[NBOPCODES];

// The word that a true float comparison leaves: the bits of the float 1.0.
constexpr uint32_t FLOAT_TRUE = 0x3F800000u;

#endif
