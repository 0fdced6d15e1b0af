#include "win_startup.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <vector>

#include "filesystem.h"
#include "memory.h"
#include "win_names.h"

namespace {
void slashes(std::string& s, char from, char to) {
  for (char& c : s)
    if (c == from) c = to;
}

bool startswith(const std::wstring& s, const wchar_t* prefix) { return s.compare(0, wcslen(prefix), prefix) == 0; }

// Calls get with growing buffers until the answer fits: a path is never
// used cut. Room is kept for a '/' the caller adds.
template <typename GET>
std::wstring askpath(GET get) {
  std::vector<wchar_t> buf(MAX_PATH + 1);
  for (;;) {
    DWORD n = get(buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return std::wstring();
    if (n + 1 < buf.size()) return std::wstring(buf.data(), n);
    buf.resize(buf.size() * 2);
  }
}

std::wstring longpathname(const std::wstring& path) {
  return askpath([&path](wchar_t* b, DWORD n) { return GetLongPathNameW(path.c_str(), b, n); });
}

// The long form of the path of an existing file or folder (UTF-8, '\'
// separators); "" when it names nothing. A path past the plain names'
// bound of MAX_PATH is asked in the extended form, which the answer then
// loses again.
std::string longform(const std::string& path) {
  std::wstring w, found;
  if (!win_widen(path, w)) return std::string();
  found = longpathname(w);
  std::wstring ext;
  if (found.empty() && w.size() >= MAX_PATH && win_syspath(path.c_str(), ext)) {
    found = longpathname(ext);
    if (startswith(found, L"\\\\?\\UNC\\"))
      found = L"\\\\" + found.substr(8);
    else if (startswith(found, L"\\\\?\\"))
      found = found.substr(4);
  }
  std::string out;
  return win_narrow(found, out) ? out : std::string();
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
  std::wstring w = askpath([](wchar_t* b, DWORD n) { return GetCurrentDirectoryW(n, b); });
  std::string dir = win_narrow_lossy(w.data(), w.size());
  slashes(dir, '\\', '/');
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

std::string restoreDir() {
  // GetModuleFileNameW answers the buffer's size when the path was cut.
  std::wstring w = askpath([](wchar_t* b, DWORD n) {
    DWORD k = GetModuleFileNameW(nullptr, b, n);
    return k >= n ? n : k;
  });
  size_t slash = w.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return std::string();
  std::wstring dir = w.substr(0, slash);
  // A folder past MAX_PATH is made current in the extended form.
  std::wstring ext;
  if (!SetCurrentDirectoryW(dir.c_str()) && win_syspath(win_narrow_lossy(dir.data(), dir.size()).c_str(), ext))
    SetCurrentDirectoryW(ext.c_str());
  std::string root = win_narrow_lossy(w.data(), slash + 1);
  slashes(root, '\\', '/');
  return root;
}

// As the C runtime cuts the program's name for WinMain: up to the first
// blank or control character outside double quotes, then the blanks after it.
std::string commandTail(const wchar_t* line) {
  if (!line) return std::string();
  const wchar_t* p = line;
  bool quoted = false;
  for (; *p > L' ' || (*p && quoted); p++)
    if (*p == L'"') quoted = !quoted;
  while (*p && *p <= L' ') p++;
  return win_narrow_lossy(p, wcslen(p));
}

int storefilearg(Memory* m, const char* word, int length, const std::string& startdir) {
  std::string typed(word, static_cast<size_t>(length));
  bool absolute = (length > 0 && (word[0] == '\\' || word[0] == '/')) || (length > 1 && word[1] == ':');
  std::string path = absolute ? typed : startdir + typed;
  slashes(path, '/', '\\');
  std::string found = longform(path);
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
