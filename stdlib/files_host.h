// The host calls of the file natives: directory listings, time stamps and
// deletion. A build for another platform replaces unx_fileshost.cpp.
#ifndef NYD_FILES_HOST_H
#define NYD_FILES_HOST_H

#include <cstdint>

// Called for each entry of a directory with its name and whether it is a
// directory; a non-zero result stops the listing and is passed on.
typedef int (*HOSTDIRENTRY)(void* user, const char* name, int isdir);

// Lists the directory whose real path ends with '/', in the system's order.
// 0 (also when it cannot be opened), or the callback's first non-zero result.
int hostfiles_list(const char* realdir, HOSTDIRENTRY each, void* user);

// The modification time in seconds since 1970; 0, or -1 when the file has
// no status.
int hostfiles_gettime(const char* real, int64_t* seconds);
// Sets the access and modification times; 0 or -1.
int hostfiles_settime(const char* real, uint32_t seconds);

// Removes a file, or an empty directory; 0 or -1.
int hostfiles_unlink(const char* real);
int hostfiles_rmdir(const char* real);

#endif
