#include "file.h"

#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include <sys/stat.h>

#include "files_host.h"
#include "filesystem.h"
#include "growformat.h"
#include "heap.h"
#include "unx_host.h"

File::File(FileSystem* f) : fs(f), fmtbuf(new char[64]) {}

File::~File() {
  close();
  delete[] fmtbuf;
}

int File::open(const char* path, const char* mode, bool makedirs) {
  close();
  if (!fs) return -1;
  char* real = fs->getrealpath(path, 0);
  if (!real) return -1;
  // A missing descriptor and a missing directory are each mended once, in
  // whichever order the system reports them.
  stream = hostfiles_open(real, mode);
  bool reclaimed = false, made = !makedirs;
  while (!stream) {
    if (hostfiles_nodescriptor()) {
      if (reclaimed) break;
      fs->reclaim();
      reclaimed = true;
    } else {
      if (made || FileSystem::checkwritedir(real) != 0) break;
      made = true;
    }
    stream = hostfiles_open(real, mode);
  }
  delete[] real;
  // A directory opens for reading here, and its size reads as a huge
  // offset: it is not a file.
  struct stat st;
  bool known = stream && fstat(fileno(stream), &st) == 0;
  if (known && S_ISDIR(st.st_mode)) {
    fclose(stream);
    stream = nullptr;
  }
  regular = known && S_ISREG(st.st_mode);
  if (stream) host_privatefile(stream);
  return stream ? 0 : -1;
}

int File::openread(const char* path) { return open(path, "rb", false); }

int File::openwrite(const char* path) { return open(path, "wb", true); }

int File::openappend(const char* path) { return open(path, "ab", true); }

int File::read(char* buffer, int n) {
  if (!stream || n <= 0) return -1;
  size_t got = fread(buffer, 1, static_cast<size_t>(n), stream);
  return got > 0 ? static_cast<int>(got) : -1;
}

int File::nextchar() {
  if (!stream) return -1;
  int c = fgetc(stream);
  return c == EOF ? -1 : c;
}

int File::write(const char* bytes, int n) {
  if (!stream || n <= 0) return 0;
  size_t put = fwrite(bytes, 1, static_cast<size_t>(n), stream);
  // A full disk may only show at the flush.
  int flushed = fflush(stream);
  return put == static_cast<size_t>(n) && flushed == 0 ? 0 : -1;
}

int File::printf(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  int n = growformat(fmtbuf, fmtsize, fmt, args);
  va_end(args);
  if (n > 0) write(fmtbuf, n);
  growformat_trim(fmtbuf, fmtsize);
  return n;
}

int File::seek(int offset) {
  if (!stream) return -1;
  fseek(stream, offset, SEEK_SET);
  return 0;
}

int64_t File::size() {
  if (!stream) return 0;
  // 64-bit offsets: a long is 32 bits on Windows.
  if (fseeko(stream, 0, SEEK_END) != 0) return 0;
  int64_t end = ftello(stream);
  fseeko(stream, 0, SEEK_SET);
  return end < 0 ? 0 : end;
}

int64_t File::remaining() {
  if (!stream || !regular) return -1;
  struct stat st;
  int64_t at = ftello(stream);
  if (at < 0 || fstat(fileno(stream), &st) != 0) return -1;
  return st.st_size > at ? static_cast<int64_t>(st.st_size) - at : 0;
}

// Reads to the end of what was opened, whatever size the system reports:
// a pipe, a terminal or a /proc file says 0 but has content. The reported
// size is only the first guess of the buffer (one byte more, to see the
// end); a longer stream doubles it.
char* File::getcontent(int* length) {
  if (!stream) return nullptr;
  const size_t most = static_cast<size_t>(MAX_LENGTH);
  int64_t guess = size();
  size_t cap = guess < 4096 ? 4096 : static_cast<size_t>(guess) + 1;
  // A file already known to be too long is not read at all.
  char* content = guess > MAX_LENGTH ? nullptr : new (std::nothrow) char[cap + 1];
  size_t got = guess > MAX_LENGTH ? most + 1 : 0;
  while (content) {
    // The file may have shrunk since size(): keep what was really read.
    got += fread(content + got, 1, cap - got, stream);
    if (got < cap || got > most) break;
    size_t bigger = cap * 2 > most + 1 ? most + 1 : cap * 2;
    char* grown = new (std::nothrow) char[bigger + 1];
    if (grown) memcpy(grown, content, got);
    delete[] content;
    content = grown;
    cap = bigger;
  }
  close();
  if (got > most) {
    delete[] content;
    if (length) *length = -1;
    return nullptr;
  }
  if (!content) return nullptr;
  content[got] = 0;
  if (length) *length = static_cast<int>(got);
  return content;
}

int File::close() {
  int k = 0;
  if (stream && fclose(stream) != 0) k = -1;
  stream = nullptr;
  regular = false;
  return k;
}
