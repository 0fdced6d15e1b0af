#include "win_startup.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "filesystem.h"
#include "memory.h"

namespace {
void slashes(std::string& s, char from, char to) {
  for (char& c : s)
    if (c == from) c = to;
}

// Calls get with growing buffers until the answer fits: a path is never
// used cut. Room is kept for a '/' the caller adds.
template <typename GET>
std::string askpath(GET get) {
  std::vector<char> buf(MAX_PATH + 1);
  for (;;) {
    DWORD n = get(buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return std::string();
    if (n + 1 < buf.size()) return std::string(buf.data(), n);
    buf.resize(buf.size() * 2);
  }
}

struct CmdLine {
  const char* text;
  const std::string* startdir;
};

int pushcmdline(Memory* m, void* user) {
  CmdLine* c = static_cast<CmdLine*>(user);
  int k = cutandpushcmdline(m, c->text, *c->startdir);
  // The program's relative paths start from its own directory from here on.
  if (!k) m->filesystem->setcurrentpath("");
  return k;
}
}  // namespace

std::string currentDir() {
  std::string dir = askpath([](char* b, DWORD n) { return GetCurrentDirectoryA(n, b); });
  slashes(dir, '\\', '/');
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

std::string restoreDir() {
  // GetModuleFileNameA answers the buffer's size when the path was cut.
  std::string exe = askpath([](char* b, DWORD n) {
    DWORD k = GetModuleFileNameA(nullptr, b, n);
    return k >= n ? n : k;
  });
  slashes(exe, '\\', '/');
  size_t slash = exe.rfind('/');
  std::string root = slash == std::string::npos ? std::string() : exe.substr(0, slash + 1);
  if (!root.empty()) SetCurrentDirectoryA(root.substr(0, root.size() - 1).c_str());
  return root;
}

int storefilearg(Memory* m, const char* word, int length, const std::string& startdir) {
  std::string typed(word, static_cast<size_t>(length));
  bool absolute = (length > 0 && (word[0] == '\\' || word[0] == '/')) || (length > 1 && word[1] == ':');
  std::string path = absolute ? typed : startdir + typed;
  slashes(path, '/', '\\');
  std::string found = askpath([&path](char* b, DWORD n) { return GetLongPathNameA(path.c_str(), b, n); });
  if (found.empty()) return m->pushbinary(typed.data(), static_cast<int>(typed.size()));
  slashes(found, '\\', '/');
  return m->pushbinary(found.data(), static_cast<int>(found.size()));
}

// Blanks separate words; a double quote starts a word that runs to the next
// one, blanks included, and drops what the word under way had gathered; an
// unclosed quoted word is dropped.
int cutandpushcmdline(Memory* m, const char* cmdline, const std::string& startdir) {
  if (!cmdline) return m->push(NIL);
  int words = 0;
  const char* start = nullptr;  // the word under way
  bool quoted = false;
  for (const char* p = cmdline;; p++) {
    char c = *p;
    if (quoted) {
      if (c == 0) break;
      if (c != '"') continue;
      if (int k = storefilearg(m, start, static_cast<int>(p - start), startdir)) return k;
      words++;
      quoted = false;
      start = nullptr;
      continue;
    }
    if (c == ' ' || c == 0) {
      if (start) {
        if (int k = storefilearg(m, start, static_cast<int>(p - start), startdir)) return k;
        words++;
        start = nullptr;
      }
      if (c == 0) break;
    } else if (c == '"') {
      quoted = true;
      start = p + 1;
    } else if (!start) {
      start = p;
    }
  }
  if (int k = m->push(NIL)) return k;
  for (int i = 0; i < words; i++)
    if (int k = m->deftab(2)) return k;
  return 0;
}

Memory* StartNydel(uintptr_t instance, const char* cmdline) {
  std::string startdir = currentDir();
  std::string root = restoreDir();
  CmdLine c{cmdline, &startdir};
  return StartMachine(instance, root, startdir, getenv("NYD_STACK"), pushcmdline, &c,
                      startmask(getenv("NYD_TRACE")));
}

int InitInstance(const char* cmdline, uintptr_t instance, Memory** out) {
  *out = StartNydel(instance, cmdline);
  return *out ? 1 : 0;
}
