// PNG reader and writer over libpng, entirely in memory.
//
// libpng leaves through longjmp on errors: the functions below keep no
// object with a destructor alive across a call into the library, and every
// pointer changed after setjmp is volatile.
#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "imgcodecs.h"

namespace {

// An ancillary chunk longer than this is an error, and at most this many
// are kept; the reader skips every chunk but IHDR, PLTE, tRNS, IDAT and IEND
// anyway, so these only bound what libpng itself may hold.
const png_alloc_size_t PNG_CHUNKMAX = 8 << 20;
const png_uint_32 PNG_CHUNKCOUNT = 64;
// deflate gives at most 1032 bytes for one byte of input: fewer bytes than
// that proportion of the image's rows cannot hold them.
const size_t PNG_MAXRATIO = 1032;

struct PngReader {
  const unsigned char* data;
  size_t length;
  size_t position;
};

struct PngWriter {
  unsigned char* buffer;
  size_t length;
  size_t capacity;
};

void mpng_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void mpng_warning(png_structp, png_const_charp) {}

}  // namespace

// A short read is an error: libpng would otherwise go on with bytes it was
// never given.
void mpng_read_data(png_structp png, png_bytep out, png_size_t n) {
  PngReader* r = static_cast<PngReader*>(png_get_io_ptr(png));
  size_t left = r->length - r->position;
  size_t k = n < left ? n : left;
  memcpy(out, r->data + r->position, k);
  r->position += k;
  if (k < n) png_error(png, "unexpected end of data");
}

bool mpng_writer_init(PngWriter* w) {
  w->length = 0;
  w->capacity = 16384;
  w->buffer = static_cast<unsigned char*>(malloc(w->capacity));
  return w->buffer != nullptr;
}

void mpng_writer_release(PngWriter* w) {
  free(w->buffer);
  w->buffer = nullptr;
}

void mpng_flush_data(png_structp) {}

char* stdloadPng(const char* data, int length, int* width, int* height) {
  if (!data || length <= 7) return nullptr;
  if (png_sig_cmp(reinterpret_cast<png_const_bytep>(data), 0, 8)) return nullptr;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, mpng_error, mpng_warning);
  if (!png) return nullptr;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return nullptr;
  }
  PngReader reader = {reinterpret_cast<const unsigned char*>(data), static_cast<size_t>(length), 8};
  png_bytep* volatile rows = nullptr;
  char* volatile pixels = nullptr;
  if (setjmp(png_jmpbuf(png))) {
    free(rows);
    free(pixels);
    png_destroy_read_struct(&png, &info, nullptr);
    return nullptr;
  }
  png_set_user_limits(png, static_cast<png_uint_32>(IMG_MAXSIDE), static_cast<png_uint_32>(IMG_MAXSIDE));
  png_set_chunk_malloc_max(png, PNG_CHUNKMAX);
  png_set_chunk_cache_max(png, PNG_CHUNKCOUNT);
  // Text, colour profiles, gamma and the like are never used: skipped
  // unread, whatever size they declare.
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  png_set_read_fn(png, &reader, mpng_read_data);
  png_set_sig_bytes(png, 8);
  png_read_info(png, info);
  // The rows as stored must fit in the data left, however well compressed.
  size_t stored = static_cast<size_t>(png_get_rowbytes(png, info)) * png_get_image_height(png, info);
  if ((reader.length - reader.position) < stored / PNG_MAXRATIO) png_longjmp(png, 1);
  // As png_read_png with EXPAND | BGR, but the size is checked before the
  // rows are allocated, and the rows are decoded in place: RGB gets a fourth
  // byte 0 as its alpha.
  png_set_expand(png);
  png_set_bgr(png);
  png_set_filler(png, 0, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  png_uint_32 w, h;
  int depth, type;
  png_get_IHDR(png, info, &w, &h, &depth, &type, nullptr, nullptr, nullptr);
  if (depth != 8 || (type != PNG_COLOR_TYPE_RGB && type != PNG_COLOR_TYPE_RGB_ALPHA) || !imgsizeok(w, h))
    png_longjmp(png, 1);
  if (png_get_rowbytes(png, info) != static_cast<size_t>(w) * 4) png_longjmp(png, 1);
  rows = static_cast<png_bytep*>(malloc((static_cast<size_t>(h) + 1) * sizeof(png_bytep)));
  pixels = static_cast<char*>(malloc(static_cast<size_t>(w) * h * 4 + 1));
  if (!rows || !pixels) png_longjmp(png, 1);
  for (size_t y = 0; y < h; y++) rows[y] = reinterpret_cast<png_bytep>(pixels) + y * w * 4;
  png_read_image(png, rows);
  png_read_end(png, nullptr);
  char* result = pixels;
  free(rows);
  png_destroy_read_struct(&png, &info, nullptr);
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  return result;
}

void stdloadPngRelease(char* pixels) { free(pixels); }

// The writer's bytes go to the caller's write; a refusal fails libpng.
struct PngSink {
  IMGWRITE write;
  void* user;
};

static void mpng_sink_data(png_structp png, png_bytep data, png_size_t n) {
  PngSink* s = static_cast<PngSink*>(png_get_io_ptr(png));
  if (n > static_cast<png_size_t>(INT32_MAX) ||
      s->write(s->user, reinterpret_cast<const char*>(data), static_cast<int>(n)) != static_cast<int>(n))
    png_error(png, "write refused");
}

bool stdwritePng(IMGWRITE write, void* user, const char* pixels, int width, int height, int alpha) {
  // Any bitmap is written, even one larger than the reader accepts.
  if (!pixels || width <= 0 || height <= 0 || static_cast<int64_t>(width) * height > INT32_MAX / 4) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, mpng_error, mpng_warning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  PngSink sink = {write, user};
  unsigned char* volatile row = nullptr;
  if (setjmp(png_jmpbuf(png))) {
    free(row);
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  png_set_write_fn(png, &sink, mpng_sink_data, mpng_flush_data);
  png_set_IHDR(png, info, width, height, 8, alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // As png_write_png with BGR, a row at a time: no copy of the image.
  png_write_info(png, info);
  png_set_bgr(png);
  size_t channels = alpha ? 4 : 3;
  size_t rowbytes = static_cast<size_t>(width) * channels;
  row = static_cast<unsigned char*>(malloc(rowbytes));
  if (!row) png_longjmp(png, 1);
  const unsigned char* in = reinterpret_cast<const unsigned char*>(pixels);
  for (int y = 0; y < height; y++) {
    if (alpha) {
      memcpy(row, in, rowbytes);
      in += rowbytes;
    } else {
      unsigned char* r = row;
      for (int x = 0; x < width; x++, in += 4, r += 3) memcpy(r, in, 3);
    }
    png_write_row(png, row);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  free(row);
  return true;
}

static int pngbufferwrite(void* user, const char* bytes, int n) {
  PngWriter* w = static_cast<PngWriter*>(user);
  if (w->capacity - w->length < static_cast<size_t>(n)) {
    size_t grown = 2 * w->capacity;
    if (grown < w->length + n) grown = w->length + n;
    unsigned char* b = static_cast<unsigned char*>(malloc(grown));
    if (!b) return -1;
    memcpy(b, w->buffer, w->length);
    free(w->buffer);
    w->buffer = b;
    w->capacity = grown;
  }
  memcpy(w->buffer + w->length, bytes, static_cast<size_t>(n));
  w->length += static_cast<size_t>(n);
  return w->length > INT32_MAX ? -1 : n;
}

char* stdmakePng(const char* pixels, int* length, int width, int height, int alpha) {
  PngWriter writer = {nullptr, 0, 0};
  if (!mpng_writer_init(&writer)) return nullptr;
  if (!stdwritePng(pngbufferwrite, &writer, pixels, width, height, alpha)) {
    mpng_writer_release(&writer);
    return nullptr;
  }
  *length = static_cast<int>(writer.length);
  return reinterpret_cast<char*>(writer.buffer);
}

void stdmakePngRelease(char* png) { free(png); }
