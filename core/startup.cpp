#include "startup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "compiler.h"
#include "filesystem.h"
#include "interpreter.h"
#include "memory.h"
#include "terminal.h"
#include "util.h"
#include "winutil.h"

const char* starter = "boot.nyd";

// Whether the launcher may call the value of main's reference. No call was
// type-checked, and the interpreter trusts that a called value is a function
// record: a `var main` holding an int or a string, or a constructor or field
// named main (function types, but an index as value), would be run as one.
// A function's value is its record, or nil while only its prototype exists;
// nil is left to the interpreter, which reports the call.
static bool callable(Compiler* c, uint32_t ref) {
  int code = VALTOINT(TABGET(ref, REF_CODE));
  if (code >= 0) return true;
  if (code != CODE_VAR) return false;
  uint32_t value = TABGET(ref, REF_VAL);
  if (value == NIL) return true;
  uint32_t type = TABGET(ref, REF_TYPE);
  if (!ISVALPNT(value) || !ISVALPNT(type)) return false;
  return TABGET(c->actualtype(VALTOPNT(type)), TYPEHEADER_CODE) == INTTOVAL(TYPENAME_FUN);
}

// Compiles the boot file and runs its main with the argument list.
static void launch(Memory* m, Terminal* term, PUSHARGS pushargs, void* args) {
  Compiler* c = m->util->compiler;
  term->echoonoff(1);
  int k = m->pushstring(starter);
  if (!k) k = c->gocompile(0);
  if (k) {
    term->echoonoff(1);
    term->printf(1, "Launcher : %s\n\n", Memory::errorname(k));
    m->exitstatus = 1;
    return;
  }
  term->echoonoff(1);
  term->printf(1, "\nLauncher : go !\n");
  uint32_t bootpackage = VALTOPNT(m->get(0));
  uint32_t ref = c->searchref(bootpackage, "main");
  if (!ref || !callable(c, ref)) {
    term->printf(1, "Launcher : function 'main' not found\n\n");
    m->exitstatus = 1;
  } else {
    if (pushargs(m, args)) {
      m->exitstatus = 1;
      return;
    }
    int depth = m->getstackused();
    m->push(TABGET(ref, REF_VAL));
    if (m->util->interpreter->go()) {
      m->stack.pp = m->stack.base + depth;  // the run failed: its result is nil
      *m->stack.pp = NIL;
    }
    uint32_t result = m->pull();
    if (result == NIL) term->printf(1, "Launcher : result = NIL\n");
    else term->printf(1, "Launcher : result = %d (0x%x)\n\n", VALTOINT(result), VALTOINT(result));
  }
}

int startmask(const char* tracesetting) {
  bool traces = tracesetting && *tracesetting && strcmp(tracesetting, "0") != 0;
  return traces ? -1 : TERM_STARTMASK;
}

Memory* StartMachine(uintptr_t instance, const std::string& root, const std::string& startdir,
                     const char* stacksetting, PUSHARGS pushargs, void* args, int mask) {
  FileSystem* fs = new FileSystem(root.c_str(), startdir.c_str());
  Terminal* term = new Terminal(instance);
  term->setmask(mask);
  term->createlogfile(fs);
  Memory* m = new Memory(term, fs);
  m->stack.bound = Stack::boundwords(stacksetting);
  term->m = m;
  nyd_aborthook = AbortNydel;
  m->winutil = new Winutil(instance);
  if (m->start()) {
    term->echoonoff(1);
    term->printf(1, "Launcher : erreur d'initialisation Memory\n");
    return nullptr;
  }
  if (m->winutil->start(m)) {
    term->echoonoff(1);
    term->printf(1, "Launcher : erreur d'initialisation Winutil\n");
    return nullptr;
  }
  int depth = m->getstackused();  // the system package is on top
  launch(m, term, pushargs, args);
  // Whatever the launch left (the boot package, or a failed compilation's
  // leftovers) goes: the boot package lives on only through what refers to it.
  if (m->getstackused() >= depth) m->stack.pp = m->stack.base + depth - 1;
  return m;
}

void AbortNydel(Memory* m, int close) {
  if (m->stopped) return;
  Terminal* term = m->term;
  term->setmask(-1);
  term->printf(1, "\n---------- end of execution\n");
  term->echoonoff(0);
  term->flush();
  m->stop();
  if (m->winutil) m->winutil->stop();
  if (!close) CloseNydel(m);
}

void ReleaseNydel(Memory* m) {
  Terminal* term = m->term;
  FileSystem* fs = m->filesystem;
  Winutil* w = m->winutil;
  // Native objects of blocks still reachable (a compressor a global keeps,
  // say) are freed by the stop's collections; their traces would be the
  // only visible effect, so the terminal says nothing.
  if (!m->stopped) {
    term->setmask(0);
    m->stop();
  }
  delete m;
  delete w;
  delete term;
  delete fs;
}

void CloseNydel(Memory* m) {
  int status = m->exitstatus;
  ReleaseNydel(m);
  exit(status);
}
