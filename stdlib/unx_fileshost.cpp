#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "files_host.h"

FILE* hostfiles_open(const char* real, const char* mode) {
  int flags;
  switch (mode[0]) {
    case 'r': flags = O_RDONLY; break;
    case 'w': flags = O_WRONLY | O_CREAT | O_TRUNC; break;
    case 'a': flags = O_WRONLY | O_CREAT | O_APPEND; break;
    default: return nullptr;
  }
  // An open that blocks would hold the whole VM (timers, sockets, windows)
  // until another process opens the FIFO's other end, maybe never.
  int fd = open(real, flags | O_NONBLOCK, 0666);
  if (fd < 0) return nullptr;
  // Reads and writes block again: a stream whose writer is merely slow
  // must not read as cut short, nor a write to a slow reader fail halfway.
  int now = fcntl(fd, F_GETFL);
  FILE* f = now != -1 && fcntl(fd, F_SETFL, now & ~O_NONBLOCK) == 0 ? fdopen(fd, mode) : nullptr;
  if (!f) close(fd);
  return f;
}

int hostfiles_nodescriptor() { return errno == EMFILE || errno == ENFILE; }

int hostfiles_list(const char* realdir, HOSTDIRENTRY each, void* user) {
  // Names go inside the directory, never beside it: "data" lists with
  // "data/." and its entries are "data/NAME", not "data." and "dataNAME".
  std::string dir(realdir);
  if (!dir.empty() && dir.back() != '/') dir += '/';
  DIR* d = opendir((dir + ".").c_str());
  if (!d) return hostfiles_nodescriptor() ? HOSTFILES_NODESCRIPTOR : 0;
  int k = 0;
  while (struct dirent* e = readdir(d)) {
    struct stat st;
    // An entry without a status (a dangling link) counts as a file.
    int isdir = stat((dir + e->d_name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    if ((k = each(user, e->d_name, isdir))) break;
  }
  closedir(d);
  return k;
}

int hostfiles_gettime(const char* real, int64_t* seconds) {
  struct stat st;
  if (stat(real, &st) != 0) return -1;
  *seconds = static_cast<int64_t>(st.st_mtime);
  return 0;
}

int hostfiles_settime(const char* real, uint32_t seconds) {
  struct timeval tv[2];
  tv[0].tv_sec = tv[1].tv_sec = static_cast<time_t>(seconds);
  tv[0].tv_usec = tv[1].tv_usec = 0;
  return utimes(real, tv) == 0 ? 0 : -1;
}

int hostfiles_unlink(const char* real) { return unlink(real) == 0 ? 0 : -1; }

int hostfiles_rmdir(const char* real) { return rmdir(real) == 0 ? 0 : -1; }

// Names are bytes: any byte but zero and '/' goes in a name.
int hostfiles_nameok(const char*) { return 1; }

int hostfiles_isabsolute(const char* real) { return real[0] == '/'; }

int hostfiles_isseparator(char c) { return c == '/'; }

int hostfiles_isdevice(const char*, size_t) { return 0; }

int hostfiles_namestep(const char* name, size_t n) {
  if (n == 0 || (n == 1 && name[0] == '.')) return 0;
  return (n == 2 && name[0] == '.' && name[1] == '.') ? -1 : 1;
}

const char* hostfiles_home() { return getenv("HOME"); }

int hostfiles_mkdir(const char* real) { return mkdir(real, 0777) == 0 ? 0 : -1; }

// The Unix builds have no copy native.
int hostfiles_copy(const char*, const char*) { return 1; }
