// Util: owner of the compiler, the interpreter and the external roots.
// Created by Memory; start and stop follow the Memory's.
#ifndef NYD_UTIL_H
#define NYD_UTIL_H

#include "nydlib.h"

class Memory;
class Extroots;
class Compiler;
class Interpreter;

class Util {
 public:
  Memory* m;
  NydLib* libs = nullptr;  // newest first
  Compiler* compiler = nullptr;
  Interpreter* interpreter = nullptr;
  Extroots* extroots = nullptr;

  explicit Util(Memory* mem);
  ~Util();
  int start();
  void stop();

  // Runs init(arg, m, &object) and keeps the library for release at
  // deletion; a failing library is released at once. out (if not null)
  // receives the object. 0 or the init's code.
  int addlib(void* arg, NYDLIBINIT init, NYDLIBRELEASE release, void** out);
};

#endif
