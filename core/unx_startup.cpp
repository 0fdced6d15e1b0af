// The Unix start-up: directories from the process and NYD_HOME, the stack
// bound from NYD_STACK, the trace setting from NYD_TRACE, the argument
// vector, and the event loop's pass.
#include "unx_startup.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "memory.h"
#include "unx_hook.h"
#include "winutil.h"

static std::string withslash(std::string dir) {
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

// The process's working directory, with a final '/'; "" when unknown.
static std::string workingDir() {
  std::string dir;
  if (char* cwd = getcwd(nullptr, 0)) {
    dir = withslash(cwd);
    free(cwd);
  }
  return dir;
}

std::string currentDir() {
  std::string dir = withslash(workingDir());
  fprintf(stderr, "currentdir=%s\n", dir.c_str());
  return dir;
}

// A root given as a relative text would name another folder once the
// process is inside it, and mounts under it would land beside it: a root
// the process entered is the folder it is now in; one it could not enter
// is taken from the start directory.
static std::string absoluteRoot(const std::string& root, bool entered, const std::string& startdir) {
  if (root.empty() || root[0] == '/') return root;
  std::string there = entered ? workingDir() : std::string();
  if (!there.empty()) return there;
  std::string joined = startdir + root;
  return cleanfile(joined) == 0 ? joined : root;
}

// NYD_HOME (set, even empty), else "/etc/nyd/"; when that cannot be entered,
// the directory of the program's path as invoked.
std::string restoreDir(const char* programpath, const std::string& startdir) {
  const char* home = getenv("NYD_HOME");
  std::string root = withslash(home ? home : "/etc/nyd/");
  bool entered = chdir(root.c_str()) == 0;
  if (!entered) {
    std::string prog = programpath ? programpath : "";
    size_t slash = prog.rfind('/');
    if (slash == std::string::npos) {
      // A bare name found on the PATH: the process stays where it started,
      // where "boot.nyd" is read and "log.txt" written, so that folder is
      // the root, and relative mounts go under it rather than under "/".
      root = startdir;
      entered = true;
    } else {
      root = prog.substr(0, slash + 1);
      // Nothing else to try when this fails; the boot file will be reported
      // missing.
      entered = chdir(root.c_str()) == 0;
    }
  }
  root = absoluteRoot(root, entered, startdir);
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

namespace {
struct ArgVector {
  int argc;
  char** argv;
  const std::string* startdir;
};

int pushargvector(Memory* m, void* user) {
  ArgVector* a = static_cast<ArgVector*>(user);
  return cutandpushcmdline(m, a->argc, a->argv, *a->startdir);
}
}  // namespace

Memory* StartNydel(uintptr_t handle, int argc, char** argv) {
  std::string startdir = currentDir();
  std::string root = restoreDir(argc > 0 ? argv[0] : nullptr, startdir);
  ArgVector args{argc, argv, &startdir};
  return StartMachine(handle, root, startdir, getenv("NYD_STACK"), pushargvector, &args,
                      startmask(getenv("NYD_TRACE")));
}

int RunNydel(Memory* m) {
  if (!m) return 1;
  return m->winutil->getunxhook()->nextevents();
}

