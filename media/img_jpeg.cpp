// JPEG reader and writer over libjpeg, in memory.
//
// Errors leave libjpeg through longjmp: no object with a destructor lives
// across a libjpeg call here, and what changes after setjmp is volatile.
#include <cstdlib>
#include <cstring>
#include <new>

#include <jerror.h>

#include "imgcodecs.h"
#include "img_jpegio.h"
#include "prodbuffer.h"

namespace {

// What libjpeg may allocate for itself: a progressive image keeps all its
// coefficients, two bytes each, up to three full-size components.
const long JPG_MAXMEMORY = static_cast<long>(IMG_MAXPIXELS * 3 * 2 + (64 << 20));

// Every 8 x 8 block of a complete image costs at least one bit of entropy-
// coded data (its DC difference); a file shorter than that for its declared
// size is refused before the pixels are allocated. A file cut further on
// still gives the full image.
bool plausible(const jpeg_decompress_struct& cinfo, int length) {
  int64_t blocks = ((static_cast<int64_t>(cinfo.image_width) + 7) / 8) * ((cinfo.image_height + 7) / 8);
  return static_cast<int64_t>(length) * 8 >= blocks;
}

// count pixels R, G, B to B, G, R, 255.
void convert24to32(unsigned char* out, const unsigned char* row, int count) {
  for (int i = 0; i < count; i++, out += 4, row += 3) {
    out[0] = row[2];
    out[1] = row[1];
    out[2] = row[0];
    out[3] = 255;
  }
}

int NydJpgWriteFunc(void* user, const char* data, int length) {
  return static_cast<Prodbuffer*>(user)->addstr(data, length);
}

// The writer's bytes to a caller that may refuse them: libjpeg then fails
// through the error exit.
struct JpgSink {
  IMGWRITE write;
  void* user;
  j_common_ptr cinfo;
};

int jpgsinkwrite(void* user, const char* data, int length) {
  JpgSink* s = static_cast<JpgSink*>(user);
  int n = s->write(s->user, data, length);
  if (n != length) ERREXIT(s->cinfo, JERR_FILE_WRITE);
  return n;
}

}  // namespace

char* stdloadJpg(Memory* m, const char* data, int length, int* width, int* height) {
  jpeg_decompress_struct cinfo;
  NydJpgError jerr;
  jerr.m = m;
  cinfo.err = jpeg_std_error(&jerr.pub);
  jerr.pub.error_exit = jpg_error_exit;
  unsigned char* volatile pixels = nullptr;
  if (setjmp(jerr.back)) {
    delete[] pixels;
    jpeg_destroy_decompress(&cinfo);
    return nullptr;
  }
  jpeg_create_decompress(&cinfo);
  cinfo.mem->max_memory_to_use = JPG_MAXMEMORY;
  nydjpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(data), data && length > 0 ? length : 0);
  jpeg_read_header(&cinfo, TRUE);
  // Always three bytes a pixel: greyscale is widened to RGB; CMYK and the
  // like are refused. Every refusal from here on leaves through the error
  // exit too, so that a JPEG read as nil always says so.
  J_COLOR_SPACE space = cinfo.jpeg_color_space;
  if (space != JCS_GRAYSCALE && space != JCS_YCbCr && space != JCS_RGB) ERREXIT(&cinfo, JERR_CONVERSION_NOTIMPL);
  cinfo.out_color_space = JCS_RGB;
  jpeg_calc_output_dimensions(&cinfo);
  if (cinfo.output_components != 3) ERREXIT(&cinfo, JERR_CONVERSION_NOTIMPL);
  if (!imgsizeok(cinfo.output_width, cinfo.output_height) || !plausible(cinfo, length))
    ERREXIT(&cinfo, JERR_IMAGE_TOO_BIG);
  jpeg_start_decompress(&cinfo);
  int w = static_cast<int>(cinfo.output_width);
  int h = static_cast<int>(cinfo.output_height);
  pixels = new (std::nothrow) unsigned char[static_cast<size_t>(w) * h * 4 + 1];
  if (!pixels) ERREXIT(&cinfo, JERR_OUT_OF_MEMORY);
  JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                              cinfo.output_width * cinfo.output_components, 1);
  while (cinfo.output_scanline < cinfo.output_height) {
    unsigned char* out = pixels + static_cast<size_t>(cinfo.output_scanline) * w * 4;
    if (jpeg_read_scanlines(&cinfo, row, 1) != 1) break;
    convert24to32(out, row[0], w);
  }
  // The source always delivers data, so this is not expected: refuse rather
  // than give rows never written.
  if (cinfo.output_scanline < cinfo.output_height) ERREXIT(&cinfo, JERR_INPUT_EOF);
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  *width = w;
  *height = h;
  return reinterpret_cast<char*>(pixels);
}

void stdmakeJpg(Memory* m, Prodbuffer* out, const char* pixels, int width, int height, int quality) {
  out->reinit();
  if (!stdwriteJpg(m, NydJpgWriteFunc, out, pixels, width, height, quality)) out->reinit();
}

bool stdwriteJpg(Memory* m, IMGWRITE write, void* user, const char* pixels, int width, int height, int quality) {
  jpeg_compress_struct cinfo;
  JpgSink sink = {write, user, reinterpret_cast<j_common_ptr>(&cinfo)};
  NydJpgError jerr;
  jerr.m = m;
  cinfo.err = jpeg_std_error(&jerr.pub);
  jerr.pub.error_exit = jpg_error_exit;
  unsigned char* volatile row = nullptr;
  if (setjmp(jerr.back)) {
    jpeg_destroy_compress(&cinfo);
    free(row);
    return false;
  }
  jpeg_create_compress(&cinfo);
  nydjpeg_callback_dest(&cinfo, jpgsinkwrite, &sink);
  cinfo.image_width = width > 0 ? static_cast<JDIMENSION>(width) : 0;
  cinfo.image_height = height > 0 ? static_cast<JDIMENSION>(height) : 0;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  row = static_cast<unsigned char*>(malloc(static_cast<size_t>(width) * 3 + 1));
  const unsigned char* in = reinterpret_cast<const unsigned char*>(pixels);
  if (row && in) {
    JSAMPROW rows[1] = {row};
    while (cinfo.next_scanline < cinfo.image_height) {
      unsigned char* r = row;
      for (int x = 0; x < width; x++, in += 4, r += 3) {
        r[0] = in[2];
        r[1] = in[1];
        r[2] = in[0];
      }
      jpeg_write_scanlines(&cinfo, rows, 1);
    }
  }
  // Without a row buffer no row is written, and libjpeg refuses to finish.
  jpeg_finish_compress(&cinfo);
  free(row);
  jpeg_destroy_compress(&cinfo);
  return true;
}
