// A test-only bytecode assembler: bytes from mnemonics.
//
// Instructions are separated by ';' or new lines. Each mnemonic of
// `strbytecod` takes the operand its opcode has: a number for the one-byte
// and `int`/`execn` operands (decimal, negative or 0x hex), a label for
// `goto` and `else`, a number with a point for `float` (its single bits).
// "name:" before an instruction defines a label (its offset from the start).
// "byte n" emits one raw byte, for illegal opcodes.
#ifndef NYD_TEST_NYDASM_H
#define NYD_TEST_NYDASM_H

#include <string>

// The bytes, or an empty string after reporting a test failure.
std::string nydasm(const std::string& text);

#endif
