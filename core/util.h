// Util: owner of the compiler, the interpreter and the external roots.
// Created by Memory; start and stop follow the Memory's.
#ifndef NYD_UTIL_H
#define NYD_UTIL_H

class Memory;
class Compiler;
class Interpreter;

class Util {
 public:
  Memory* m;
  Compiler* compiler = nullptr;
  Interpreter* interpreter = nullptr;

  explicit Util(Memory* mem);
  ~Util();
  int start();
  void stop();
};

#endif
