#include "filesystem.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "files_host.h"

namespace {

char* newstring(const std::string& s) {
  char* p = new char[s.size() + 1];
  memcpy(p, s.data(), s.size());
  p[s.size()] = 0;
  return p;
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether text begins with prefix, letters compared without case.
bool prefixnocase(const std::string& text, const std::string& prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); i++)
    if (lower(text[i]) != lower(prefix[i])) return false;
  return true;
}

bool separator(char c) { return hostfiles_isseparator(c) != 0; }

// Whether a mount's prefix (logic or real) covers a path: the path begins
// with it, letters compared without case, and it ends at a name boundary:
// the prefix is empty or ends with a separator, or the path equals it or
// goes on with a separator. "/data" covers "/data/x", never "/database".
bool covers(const std::string& path, const std::string& prefix) {
  if (!prefixnocase(path, prefix)) return false;
  if (prefix.empty() || separator(prefix.back())) return true;
  return path.size() == prefix.size() || separator(path[prefix.size()]);
}

// Whether the components of a path, taken from its start, ever go above it
// (a way up with no name before it to cancel).
bool climbs(const std::string& path) {
  long depth = 0;
  size_t start = 0;
  for (size_t i = 0; i <= path.size(); i++) {
    if (i < path.size() && !separator(path[i])) continue;
    depth += hostfiles_namestep(path.data() + start, i - start);
    if (depth < 0) return true;
    start = i + 1;
  }
  return false;
}

// A folder followed by the rest of a path. A separator goes between them
// when neither has one, so that the rest names something inside the folder,
// not beside it ("box" and "x" give "box/x", never "boxx").
std::string join(const std::string& folder, const std::string& rest) {
  bool between = !folder.empty() && !rest.empty() && !separator(folder.back()) && !separator(rest[0]);
  return between ? folder + '/' + rest : folder + rest;
}

// The real path of the rest of a logic path under a mount's real folder.
// An empty folder is the working directory: the rest stays relative.
std::string realunder(const std::string& folder, const std::string& rest) {
  size_t from = 0;
  if (folder.empty())
    while (from < rest.size() && separator(rest[from])) from++;
  return join(folder, rest.substr(from));
}

// A real path as the caller's new string, or null when the system cannot
// take it as a name (on Windows, bytes that are not UTF-8).
char* systemname(const std::string& real) { return hostfiles_nameok(real.c_str()) ? newstring(real) : nullptr; }

// Whether a name of the path is one the system takes for a device: no
// file of that name can be reached, only the device, which may swallow
// what is written or wait for ever.
bool namesdevice(const std::string& path) {
  size_t start = 0;
  for (size_t i = 0; i <= path.size(); i++) {
    if (i < path.size() && !separator(path[i])) continue;
    if (i > start && hostfiles_isdevice(path.data() + start, i - start)) return true;
    start = i + 1;
  }
  return false;
}

// A real folder whose last name is "." or ".." (in the host's spellings)
// is given its final separator, so that names are joined inside it and
// cleaning sees the whole of it: "data/." becomes "data/", "a/b/.."
// becomes "a/b/../".
void endfolder(std::string& path) {
  size_t start = path.size();
  while (start > 0 && !separator(path[start - 1])) start--;
  if (start == path.size()) return;
  int step = hostfiles_namestep(path.data() + start, path.size() - start);
  if (step == 0) path.erase(start);
  if (step < 0) path += '/';
}

// A real path that needs neither the root nor the home directory.
bool isabsolute(const char* real) { return hostfiles_isabsolute(real) != 0; }

// The home directory for a real path beginning with "~/", else null.
const char* homefor(const char* real) {
  if (real[0] != '~' || real[1] != '/') return nullptr;
  return hostfiles_home();
}

// Makes the directory named by the first len bytes of path.
int makedir(std::string& path, size_t len) {
  char saved = path[len];
  path[len] = 0;
  int r = hostfiles_mkdir(path.c_str());
  path[len] = saved;
  return r;
}

// Position of the last '/' or '\' before end, or npos.
size_t lastseparator(const std::string& path, size_t end) {
  while (end > 0) {
    end--;
    if (path[end] == '/' || path[end] == '\\') return end;
  }
  return std::string::npos;
}

}  // namespace

Mount::Mount(const char* l, const char* r, Mount* n) : logic(l), real(r), next(n) {}

// The list may be long: delete it in a loop rather than by recursion.
Mount::~Mount() {
  Mount* rest = next;
  while (rest) {
    Mount* after = rest->next;
    rest->next = nullptr;
    delete rest;
    rest = after;
  }
}

FileSystem::FileSystem(const char* r, const char* c) : current(c ? c : ""), root(r ? r : "") {}

FileSystem::~FileSystem() { delete mounts; }

char* FileSystem::getcurrentpath() const { return newstring(current); }

int FileSystem::setcurrentpath(const char* path) {
  if (!path) return -1;
  if (!mounts) {
    current = path;
    return 0;
  }
  std::string full;
  if (!fullpath(path, full) || checkfilename(full.c_str()) != 1) return -1;
  const Mount* m = covering(full);
  if (m && namesdevice(realunder(m->real, full.substr(m->logic.size())))) return -1;
  current = full;
  return 0;
}

void FileSystem::mount(const char* logic, const char* real) {
  if (!logic || !real) return;
  std::string path;
  if (isabsolute(real)) {
    path = real;  // taken as given, but for a final "." or ".."
    endfolder(path);
  } else {
    const char* home = homefor(real);
    if (home) {
      // Keep exactly one '/' between the home directory and the rest.
      path = home;
      path += (!path.empty() && path.back() == '/') ? real + 2 : real + 1;
    } else {
      path = root + real;
    }
    endfolder(path);
    if (!clean(path)) return;
  }
  mounts = new Mount(logic, path.c_str(), mounts);
}

// Scans the path once, writing the result over it. Removing "/." of "/./"
// or "x/" of "x/../" never creates a new pattern before the scan point, so
// one pass gives what restarting from the start after each removal gives.
bool FileSystem::clean(std::string& s) {
  size_t out = 0;
  for (size_t in = 0; in < s.size(); in++) {
    char c = s[in];
    s[out++] = c;
    if (c != '/') continue;
    if (out >= 3 && s[out - 3] == '/' && s[out - 2] == '.') {
      out -= 2;  // "/./" -> "/"
    } else if (out >= 4 && s[out - 4] == '/' && s[out - 3] == '.' && s[out - 2] == '.') {
      size_t begin = out - 4;
      if (begin == 0) return false;  // would climb above the top
      // Remove from the '/' before the component up to the '/' that ends
      // "/../". A first component of a relative path has no '/' before it:
      // it goes with its "/../" and the path stays relative.
      size_t from = begin;
      while (from > 0 && s[from - 1] != '/') from--;
      out = from > 0 ? from - 1 : 0;
      if (from > 0) s[out++] = '/';
    }
  }
  s.resize(out);
  return true;
}

char* FileSystem::cleanfullpath(char* path) {
  if (!path) return nullptr;
  std::string s(path);
  if (!clean(s)) {
    delete[] path;
    return nullptr;
  }
  memcpy(path, s.c_str(), s.size() + 1);  // never longer than the original
  return path;
}

bool FileSystem::fullpath(const char* path, std::string& out) const {
  if (!mounts || !path) return false;
  out = (path[0] == '/') ? std::string(path) : current + path;
  return clean(out);
}

char* FileSystem::getfullpath(const char* path) const {
  std::string full;
  return fullpath(path, full) ? newstring(full) : nullptr;
}

int FileSystem::checkfilename(const char* path) {
  size_t n = strlen(path);
  for (size_t i = 0; i < n; i++) {
    char c = path[i];
    bool afterslash = i > 0 && path[i - 1] == '/';
    if (c == '/') {
      if (afterslash) return -1;
      const char* rest = path + i + 1;
      if (strcmp(rest, ".") == 0 || strcmp(rest, "..") == 0) return -1;
    } else if (c == '~' && (i == 0 || afterslash)) {
      return -1;
    }
  }
  return (n > 0 && path[n - 1] == '/') ? 1 : 0;
}

char* FileSystem::getrealpath(const char* path, int mode) const {
  if (!path) return nullptr;
  if (!mounts) return systemname(path);
  std::string full;
  if (!fullpath(path, full)) return nullptr;
  if (mode != 2 && checkfilename(full.c_str()) != mode) return nullptr;
  // The newest covering mount decides. Cleaning leaves a final "/.." (and
  // on some hosts other spellings of the parent): a rest that climbs above
  // the mount's folder is refused, whatever the older mounts say, and so is
  // a real path that names a device, in the rest or in the folder.
  const Mount* m = covering(full);
  if (!m) return nullptr;
  std::string rest = full.substr(m->logic.size());
  if (climbs(rest)) return nullptr;
  std::string real = realunder(m->real, rest);
  if (namesdevice(real)) return nullptr;
  // A directory's real path ends with a separator as its logic path does,
  // however the folder is spelled ("data" gives "data/" for "/d/").
  if (!full.empty() && separator(full.back()) && !real.empty() && !separator(real.back())) real += '/';
  return systemname(real);
}

const Mount* FileSystem::covering(const std::string& full) const {
  for (const Mount* m = mounts; m; m = m->next)
    if (covers(full, m->logic)) return m;
  return nullptr;
}

char* FileSystem::getlogicpath(const char* realpath) const {
  if (!realpath) return nullptr;
  if (!mounts) return newstring(realpath);
  std::string real(realpath);
  for (const Mount* m = mounts; m; m = m->next) {
    if (!covers(real, m->real)) continue;
    std::string rest = real.substr(m->real.size());
    // Undo the separator that getrealpath put after a folder without one.
    if (!m->real.empty() && !separator(m->real.back()) && !rest.empty() && separator(rest[0]) &&
        !m->logic.empty() && separator(m->logic.back()))
      rest.erase(0, 1);
    return newstring(join(m->logic, rest));
  }
  return nullptr;
}

// Walks up until a directory can be made, then makes the ones below it on
// the way back, parents first. A loop, not recursion: a path may have any
// number of components.
int FileSystem::checkwritedir(const char* path) {
  if (!path) return -1;
  std::string p(path);
  std::vector<size_t> retry;  // lengths of directories that failed once, deepest first
  size_t end = p.size();
  for (;;) {
    size_t slash = lastseparator(p, end);
    if (slash == std::string::npos) break;
    if (makedir(p, slash) == 0) {
      if (retry.empty()) return 0;
      break;
    }
    retry.push_back(slash);
    end = slash;
  }
  int result = -1;
  for (size_t i = retry.size(); i-- > 0;) result = makedir(p, retry[i]);
  return result;
}
