// The JPEG codec's own source and destination managers and error exit.
// libjpeg declares jpeg_stdio_src and jpeg_stdio_dest for files, so these
// take names of their own.
#ifndef NYD_IMG_JPEGIO_H
#define NYD_IMG_JPEGIO_H

#include <csetjmp>
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

// Chunk size of both managers.
const int JPGCHUNK = 4096;

class Memory;

// The standard error manager followed by the place errors jump back to and
// the machine whose terminal reports them (null: standard error).
struct NydJpgError {
  jpeg_error_mgr pub;
  jmp_buf back;
  Memory* m;
};

// Reports "jpg_error_exit" as a warning and jumps back. The line is the
// VM's, not the program's: it must never mix with what a program writes to
// its standard output.
void jpg_error_exit(j_common_ptr cinfo);

// Reads the length bytes of data in chunks; a file that ends early is given
// a made-up end-of-image code, an empty one is an error.
void nydjpeg_mem_src(j_decompress_ptr cinfo, const unsigned char* data, size_t length);

// Hands every full chunk, and the rest at the end, to callback(user, ...).
typedef int (*NydJpgCallback)(void* user, const char* data, int length);
void nydjpeg_callback_dest(j_compress_ptr cinfo, NydJpgCallback callback, void* user);

#endif
