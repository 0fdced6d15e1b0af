// The host calls of the file system and the file natives: path kinds,
// directories, listings, time stamps, copies and deletion. The Windows
// build replaces unx_fileshost.cpp with win32/win_fileshost.cpp.
#ifndef NYD_FILES_HOST_H
#define NYD_FILES_HOST_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Opens a real path as fopen does with the mode "rb", "wb" or "ab", without
// waiting for the other end of a FIFO or for a device to be ready: a FIFO
// with no writer opens for reading at once (and reads as empty), one with
// no reader does not open for writing (null). The stream then reads and
// writes as usual: a read waits for a writer that holds the FIFO open, a
// write for a reader that lets it fill up.
FILE* hostfiles_open(const char* real, const char* mode);
// Whether the open (or listing) that has just failed was refused for want
// of descriptors, the process's or the system's, rather than for its path.
int hostfiles_nodescriptor();

// Called for each entry of a directory with its name and whether it is a
// directory; a non-zero result stops the listing and is passed on.
typedef int (*HOSTDIRENTRY)(void* user, const char* name, int isdir);

// Lists the directory of a real path, in the system's order; the path may
// end with a separator or not ("" is the working directory). 0 (also when
// it cannot be opened), HOSTFILES_NODESCRIPTOR when it could not be opened
// for want of descriptors, or the callback's first non-zero result (an
// error code, below 0).
constexpr int HOSTFILES_NODESCRIPTOR = 1;
int hostfiles_list(const char* realdir, HOSTDIRENTRY each, void* user);

// The modification time in seconds since 1970 of a file or a directory;
// 0, or -1 when it has no status. A path ending with a separator names a
// directory: -1 for anything else.
int hostfiles_gettime(const char* real, int64_t* seconds);
// Sets the access and modification times, as gettime finds the file or
// directory; 0 or -1.
int hostfiles_settime(const char* real, uint32_t seconds);

// Whether the system can take the real path as a name: 0 on Windows for
// bytes that are not UTF-8 (its names are UTF-16), always 1 on Unix (its
// names are bytes). A path it cannot take does not resolve.
int hostfiles_nameok(const char* real);

// Whether a real path is taken as given (not put under the root).
int hostfiles_isabsolute(const char* real);
// Whether the system separates path components with this byte.
int hostfiles_isseparator(char c);
// Where the system goes with a path component of n bytes: -1 up to the
// parent, 0 nowhere (an empty name, "."), 1 down into a name.
int hostfiles_namestep(const char* name, size_t n);
// Whether the system takes a path component of n bytes for a device
// wherever it stands (nydwin's NUL, AUX, COM1...: see devicename.h), so that
// a file of that name can never be opened. The Unix builds have none.
int hostfiles_isdevice(const char* name, size_t n);
// The directory that "~/" stands for, or null where there is none.
const char* hostfiles_home();
// Makes one directory; 0 or -1.
int hostfiles_mkdir(const char* real);

// Copies a file over an existing or new destination: 0, -1 when the copy
// failed, 1 where the platform offers no copy.
int hostfiles_copy(const char* realsrc, const char* realdst);

// Removes a file, or an empty directory; 0 or -1.
int hostfiles_unlink(const char* real);
int hostfiles_rmdir(const char* real);

#endif
