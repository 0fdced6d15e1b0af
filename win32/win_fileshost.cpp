// The file system's host calls on Windows (the twin of
// stdlib/unx_fileshost.cpp): listings by a search, last-write times,
// drive-letter paths, no "~/". Real paths are UTF-8 and reach the system
// in UTF-16, in the extended-length form (win_names.h): any length the
// system takes, the same reading of a path by every call.
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>

#include "devicename.h"
#include "files_host.h"
#include "win_names.h"

// No path leads to a FIFO here: the C library's open as it is, on the
// system's name of the path.
FILE* hostfiles_open(const char* real, const char* mode) {
  std::wstring path, wmode;
  if (!win_syspath(real, path) || !win_widen(mode, wmode)) return nullptr;
  return _wfopen(path.c_str(), wmode.c_str());
}

// The C library's streams and descriptors run out (the searches of the
// listings take none of them).
int hostfiles_nodescriptor() { return errno == EMFILE || errno == ENFILE; }

// A name that no UTF-8 string can hold (an unpaired surrogate) is left
// out: no path of the program could reach it.
int hostfiles_list(const char* realdir, HOSTDIRENTRY each, void* user) {
  // The search looks inside the directory: "data*" would find its siblings.
  std::string inside(realdir);
  if (!inside.empty() && !hostfiles_isseparator(inside.back())) inside += '/';
  std::wstring pattern;
  if (!win_syspath((inside + "*").c_str(), pattern)) return 0;
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW(pattern.c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return 0;
  int k = 0;
  std::string name;
  do {
    if (!win_narrow(fd.cFileName, wcslen(fd.cFileName), name)) continue;
    if ((k = each(user, name.c_str(), (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? 1 : 0))) break;
  } while (FindNextFileW(h, &fd));
  FindClose(h);
  return k;
}

// 100 ns intervals from 1601 to 1970.
static const int64_t EPOCH_1970 = 116444736000000000LL;

// The attributes of the path itself (a search would read '?' and '*' in
// the name as wildcards). A directory is looked up without its final
// separator, and must then be one; a drive's root ("C:" is the drive's
// current folder) has no time here.
int hostfiles_gettime(const char* real, int64_t* seconds) {
  std::string name(real);
  bool dir = false;
  while (!name.empty() && hostfiles_isseparator(name.back())) {
    name.pop_back();
    dir = true;
  }
  if (name.empty() || name.back() == ':') return -1;
  std::wstring path;
  WIN32_FILE_ATTRIBUTE_DATA fa;
  if (!win_syspath(name.c_str(), path) || !GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &fa)) return -1;
  if (dir && !(fa.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return -1;
  int64_t t = (static_cast<int64_t>(fa.ftLastWriteTime.dwHighDateTime) << 32) | fa.ftLastWriteTime.dwLowDateTime;
  *seconds = (t - EPOCH_1970) / 10000000;
  return 0;
}

// Only the last-write time: seconds to a UTC calendar time, then to a file time.
int hostfiles_settime(const char* real, uint32_t seconds) {
  time_t t = static_cast<time_t>(seconds);
  struct tm tm;
  if (gmtime_s(&tm, &t) != 0) return -1;
  SYSTEMTIME st = {};
  st.wYear = static_cast<WORD>(tm.tm_year + 1900);
  st.wMonth = static_cast<WORD>(tm.tm_mon + 1);
  st.wDay = static_cast<WORD>(tm.tm_mday);
  st.wHour = static_cast<WORD>(tm.tm_hour);
  st.wMinute = static_cast<WORD>(tm.tm_min);
  st.wSecond = static_cast<WORD>(tm.tm_sec);
  FILETIME ft;
  if (!SystemTimeToFileTime(&st, &ft)) return -1;
  std::wstring path;
  if (!win_syspath(real, path)) return -1;
  // Backup semantics open a directory too; a name ending with a separator
  // must be one.
  size_t n = strlen(real);
  if (n > 0 && hostfiles_isseparator(real[n - 1])) {
    DWORD a = GetFileAttributesW(path.c_str());
    if (a == INVALID_FILE_ATTRIBUTES || !(a & FILE_ATTRIBUTE_DIRECTORY)) return -1;
  }
  HANDLE h = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return -1;
  BOOL ok = SetFileTime(h, nullptr, nullptr, &ft);
  CloseHandle(h);
  return ok ? 0 : -1;
}

int hostfiles_isabsolute(const char* real) { return real[0] == '/' || (real[0] && real[1] == ':'); }

int hostfiles_isseparator(char c) { return c == '/' || c == '\\'; }

// Windows trims the dots and spaces that end a name, so a name made of
// them alone is taken for "." with one dot and for ".." with more (such as
// "..." or ".. "), whatever the system makes of it.
int hostfiles_namestep(const char* name, size_t n) {
  size_t dots = 0;
  for (size_t i = 0; i < n; i++) {
    if (name[i] == '.')
      dots++;
    else if (name[i] != ' ')
      return 1;
  }
  return dots >= 2 ? -1 : 0;
}

int hostfiles_isdevice(const char* name, size_t n) { return windowsdevicename(name, n); }

const char* hostfiles_home() { return nullptr; }

// Names are UTF-16 here: bytes that are not UTF-8 name nothing.
int hostfiles_nameok(const char* real) {
  std::wstring w;
  return win_widen(real, strlen(real), w) ? 1 : 0;
}

int hostfiles_mkdir(const char* real) {
  std::wstring path;
  return win_syspath(real, path) && CreateDirectoryW(path.c_str(), nullptr) ? 0 : -1;
}

int hostfiles_copy(const char* realsrc, const char* realdst) {
  std::wstring src, dst;
  return win_syspath(realsrc, src) && win_syspath(realdst, dst) && CopyFileW(src.c_str(), dst.c_str(), FALSE) ? 0
                                                                                                            : -1;
}

int hostfiles_unlink(const char* real) {
  std::wstring path;
  return win_syspath(real, path) && DeleteFileW(path.c_str()) ? 0 : -1;
}

int hostfiles_rmdir(const char* real) {
  std::wstring path;
  return win_syspath(real, path) && RemoveDirectoryW(path.c_str()) ? 0 : -1;
}
