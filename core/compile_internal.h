// Helpers shared by the compile_*.cpp files only.
#ifndef NYD_COMPILE_INTERNAL_H
#define NYD_COMPILE_INTERNAL_H

#include <cstring>

#include "bytecode.h"
#include "compiler.h"
#include "parser.h"

// Counts one level of the recursive descent for as long as it lives, so that
// every return path gives the level back.
class NestGuard {
 public:
  explicit NestGuard(Compiler* c) : c(c) { c->depth++; }
  ~NestGuard() { c->depth--; }
  NestGuard(const NestGuard&) = delete;
  NestGuard& operator=(const NestGuard&) = delete;
  bool over() const { return c->depth > Compiler::COMPILE_MAXDEPTH; }

 private:
  Compiler* c;
};

inline bool istoken(const char* token, const char* word) { return token && !strcmp(token, word); }

// Propagates a non-zero code.
#define NYD_TRY(expr)       \
  do {                      \
    int k_ = (expr);        \
    if (k_) return k_;      \
  } while (0)

#endif
