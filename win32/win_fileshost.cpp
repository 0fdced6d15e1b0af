// The file system's host calls on Windows (the twin of
// stdlib/unx_fileshost.cpp): listings by a "*.*" search, last-write times,
// drive-letter paths, no "~/".
#include <windows.h>

#include <cerrno>
#include <ctime>
#include <string>

#include "files_host.h"

// No path leads to a FIFO here: the C library's open as it is.
FILE* hostfiles_open(const char* real, const char* mode) { return fopen(real, mode); }

// The C library's streams and descriptors run out (the searches of the
// listings take none of them).
int hostfiles_nodescriptor() { return errno == EMFILE || errno == ENFILE; }

int hostfiles_list(const char* realdir, HOSTDIRENTRY each, void* user) {
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((std::string(realdir) + "*.*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return 0;
  int k = 0;
  do {
    if ((k = each(user, fd.cFileName, (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? 1 : 0))) break;
  } while (FindNextFileA(h, &fd));
  FindClose(h);
  return k;
}

// 100 ns intervals from 1601 to 1970.
static const int64_t EPOCH_1970 = 116444736000000000LL;

int hostfiles_gettime(const char* real, int64_t* seconds) {
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA(real, &fd);
  if (h == INVALID_HANDLE_VALUE) return -1;
  FindClose(h);
  int64_t t = (static_cast<int64_t>(fd.ftLastWriteTime.dwHighDateTime) << 32) | fd.ftLastWriteTime.dwLowDateTime;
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
  HANDLE h = CreateFileA(real, FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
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

const char* hostfiles_home() { return nullptr; }

int hostfiles_mkdir(const char* real) { return CreateDirectoryA(real, nullptr) ? 0 : -1; }

int hostfiles_copy(const char* realsrc, const char* realdst) { return CopyFileA(realsrc, realdst, FALSE) ? 0 : -1; }

int hostfiles_unlink(const char* real) { return DeleteFileA(real) ? 0 : -1; }

int hostfiles_rmdir(const char* real) { return RemoveDirectoryA(real) ? 0 : -1; }
