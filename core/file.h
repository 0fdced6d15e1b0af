// File: a byte file opened through a FileSystem, which resolves its logic
// path (mode 0: it must name a file). The stdio calls live in file.cpp only.
#ifndef NYD_FILE_H
#define NYD_FILE_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

class FileSystem;

class File {
 public:
  FileSystem* fs;          // resolves paths; not owned
  FILE* stream = nullptr;  // open stream, or null
  char* fmtbuf;            // printf's buffer (new[])
  size_t fmtsize = 64;     // doubled until a text fits
  bool regular = false;    // open on a regular file, whose reads never wait for another process

  explicit File(FileSystem* fs);
  ~File();  // closes the stream
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // 0, or -1 when the path does not resolve or the open fails. An open
  // stream is closed first. One refused for want of descriptors is tried
  // once more after the FileSystem's reclaim (FileSystem::setreclaim).
  // openwrite and openappend create the missing directories of the path
  // when the first open fails, then try once more.
  // Opening never waits for the other end of a FIFO (hostfiles_open).
  int openread(const char* path);
  int openwrite(const char* path);
  int openappend(const char* path);
  // For callers holding a literal path; the paths are never written to, so
  // these are the same operations.
  int openread_ansi(const char* path) { return openread(path); }
  int openwrite_ansi(const char* path) { return openwrite(path); }
  int openappend_ansi(const char* path) { return openappend(path); }

  // Up to n bytes: the number read when above 0, else -1.
  int read(char* buffer, int n);
  // The next byte (0-255), or -1 at the end or when nothing is open.
  int nextchar();
  // Writes n bytes and flushes; 0, also when nothing is open, or -1 when
  // the write was short or the flush failed.
  int write(const char* bytes, int n);
  // Writes the formatted text whole; its length, or -1 when the formatter
  // reports an error (nothing is written then).
  int printf(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  // Moves to an absolute offset; 0, or -1 when nothing is open.
  int seek(int offset);
  // The length in bytes, leaving the position at the start; 0 when nothing
  // is open. Whole: files of 2 GiB and more are not cut to what an int
  // counts, callers decide what they can take.
  int64_t size();
  // The bytes between the position and the end of a regular file, as the
  // system knows them now; -1 for a stream of another kind (a pipe, a
  // device, a terminal) or when nothing is open. Readers size their buffer
  // by it; a file that grows meanwhile is read on past it.
  int64_t remaining();
  // Reads from the start to the end of what was opened (a stream whose
  // reported size is 0 included) into a new[] buffer with a zero byte after
  // the content, stores its length (when length is not null), closes the
  // file and returns the buffer (owned by the caller); null when nothing is
  // open, when the content is longer than any string (MAX_LENGTH: the
  // length is then set to -1), or when the buffer cannot be allocated (the
  // file is closed then too).
  char* getcontent(int* length);
  // 0, also when nothing is open, or -1 when closing the stream failed
  // (data still buffered could not be written).
  int close();

 private:
  int open(const char* path, const char* mode, bool makedirs);
};

#endif
