#include "startup.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "compiler.h"
#include "filesystem.h"
#include "interpreter.h"
#include "memory.h"
#include "terminal.h"
#include "util.h"
#include "unx_hook.h"
#include "winutil.h"

const char* starter = "boot.nyd";

void setlimitmax() {
  struct rlimit rl;
  fprintf(stderr, "reglage RLIMIT_NOFILE\n");
  if (getrlimit(RLIMIT_NOFILE, &rl)) return;
  fprintf(stderr, "cur=%d, max=%d\n", static_cast<int>(rl.rlim_cur), static_cast<int>(rl.rlim_max));
  rl.rlim_cur = rl.rlim_max;
  setrlimit(RLIMIT_NOFILE, &rl);
  if (getrlimit(RLIMIT_NOFILE, &rl)) return;
  fprintf(stderr, "cur=%d, max=%d\n", static_cast<int>(rl.rlim_cur), static_cast<int>(rl.rlim_max));
}

static std::string withslash(std::string dir) {
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

std::string currentDir() {
  std::string dir;
  if (char* cwd = getcwd(nullptr, 0)) {
    dir = cwd;
    free(cwd);
  }
  dir = withslash(dir);
  fprintf(stderr, "currentdir=%s\n", dir.c_str());
  return dir;
}

// NYD_HOME (set, even empty), else "/etc/nyd/"; when that cannot be entered,
// the directory of the program's path as invoked.
std::string restoreDir(const char* programpath) {
  const char* home = getenv("NYD_HOME");
  std::string root = withslash(home ? home : "/etc/nyd/");
  if (chdir(root.c_str())) {
    std::string prog = programpath ? programpath : "";
    size_t slash = prog.rfind('/');
    // No directory in the program's path: the root is "/" but the process
    // stays where it started, where "boot.nyd" is then looked for.
    root = slash == std::string::npos ? std::string("/") : prog.substr(0, slash + 1);
    if (slash != std::string::npos && chdir(root.c_str())) {
      // Nothing else to try; the boot file will be reported missing.
    }
  }
  fprintf(stderr, "rootdir=%s\n", root.c_str());
  return root;
}

int cleanfile(std::string& path) {
  size_t lastslash = std::string::npos;
  size_t i = 0;
  while (i < path.size()) {
    if (path.compare(i, 3, "/./") == 0) {
      path.erase(i + 1, 2);
    } else if (path.compare(i, 4, "/../") == 0) {
      if (lastslash == std::string::npos) return -1;
      path.erase(lastslash, i + 3 - lastslash);
    } else if (path.compare(i, 2, "//") == 0) {
      path.erase(0, i + 1);
    } else {
      if (path[i] == '/') lastslash = i;
      i++;
      continue;
    }
    i = 0;
    lastslash = std::string::npos;
  }
  return 0;
}

int storefilearg(Memory* m, const char* word, int length, const std::string& startdir) {
  std::string path(word, static_cast<size_t>(length));
  if (!(path.compare(0, 1, "/") == 0 || path.compare(0, 2, "~/") == 0)) path = startdir + path;
  cleanfile(path);
  return m->pushbinary(path.data(), static_cast<int>(path.size()));
}

int cutandpushcmdline(Memory* m, int argc, char** argv, const std::string& startdir) {
  for (int i = 1; i < argc; i++) {
    int k = (i == 1 && argv[i][0] != '-') ? storefilearg(m, argv[i], static_cast<int>(strlen(argv[i])), startdir)
                                           : m->pushstring(argv[i]);
    if (k) return k;
  }
  if (int k = m->push(NIL)) return k;
  for (int i = 1; i < argc; i++)
    if (int k = m->deftab(2)) return k;
  return 0;
}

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
static void launch(Memory* m, Terminal* term, int argc, char** argv, const std::string& startdir) {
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
    if (cutandpushcmdline(m, argc, argv, startdir)) {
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

Memory* StartNydel(int handle, int argc, char** argv) {
  std::string startdir = currentDir();
  std::string root = restoreDir(argc > 0 ? argv[0] : nullptr);
  FileSystem* fs = new FileSystem(root.c_str(), startdir.c_str());
  Terminal* term = new Terminal(handle);
  term->createlogfile(fs);
  Memory* m = new Memory(term, fs);
  term->m = m;
  nyd_aborthook = AbortNydel;
  m->winutil = new Winutil(handle);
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
  launch(m, term, argc, argv, startdir);
  // Whatever the launch left (the boot package, or a failed compilation's
  // leftovers) goes: the boot package lives on only through what refers to it.
  if (m->getstackused() >= depth) m->stack.pp = m->stack.base + depth - 1;
  return m;
}

int RunNydel(Memory* m) {
  if (!m) return 1;
  return m->winutil->getunxhook()->nextevents();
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
