// Bitmap fonts: the "FNT0" loader and text measuring; fonts of the
// operating system go to the font host.
#include "win_font.h"

#include <cstdlib>
#include <cstring>

#include "font_host.h"

Nydfont::Nydfont() : utf16(0), handle(nullptr), unused(0), n(0), offsets(nullptr), strip(nullptr), w(0), h(0) {}

// free ignores null pointers; the font host handle is released only when one was made.
Nydfont::~Nydfont() {
  free(offsets);
  free(strip);
  if (handle) fonthost_delete(handle);
}

// Little-endian 32-bit read, assembled unsigned so byte 3 can reach the sign bit without overflow;
// FF FF FF FF gives -1.
int Nydfont::lsbtoint(const unsigned char* p) {
  return (int)((uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24));
}

// Layout: FNT0, glyph count at 4, count + 1 offsets from 8, strip width and height after them,
// then sw x sh strip bytes from 20 + 4 count; returns 0 or -1.
int Nydfont::load(const unsigned char* data, int length) {
  if (!data || length < 20 || memcmp(data, "FNT0", 4)) return -1;
  int64_t count = lsbtoint(data + 4);
  // At least one glyph: codes outside the font fall back to glyph 0.
  if (count < 1 || (int64_t)length < 20 + 4 * count) return -1;
  free(offsets);
  free(strip);
  strip = nullptr;
  n = 0;
  offsets = (int*)malloc(sizeof(int) * (size_t)(count + 1));
  if (!offsets) return -1;
  n = (int)count;
  for (int64_t i = 0; i <= count; i++) offsets[i] = lsbtoint(data + 8 + 4 * i);
  int64_t sw = lsbtoint(data + 12 + 4 * count);
  int64_t sh = lsbtoint(data + 16 + 4 * count);
  if (sw < 0 || sh < 0) return -1;
  // sw and sh are below 2^31, so their product fits in 64 bits.
  int64_t bytes = sw * sh;
  if ((int64_t)length < 20 + 4 * count + bytes) return -1;
  // Every glyph's columns must lie inside the strip.
  if (offsets[0] < 0) return -1;
  for (int64_t i = 0; i < count; i++)
    if (offsets[i + 1] < offsets[i]) return -1;
  // With count 2, offsets 0, 5, 9 and sw 9, glyph 1 spans columns 5 to 8.
  if (offsets[count] > sw) return -1;
  // A font with "FNT0" data always has a strip, even an empty one.
  unsigned char* s = (unsigned char*)malloc(bytes ? (size_t)bytes : 1);
  if (!s) return -1;
  memcpy(s, data + 20 + 4 * count, (size_t)bytes);
  strip = s;
  w = (int)sw;
  h = (int)sh;
  return 0;
}

int Nydfont::loadsys(const char* face, int size, int flags) {
  // A font is either a strip font or a host font: a second load of either kind is refused.
  if (!face || handle || strip) return -1;
  handle = fonthost_create(face, size, flags);
  if (!handle) return -1;
  utf16 = (flags & FONTFLAG_UTF16) ? 1 : 0;
  return 0;
}

// Code 32 is glyph 0; with n = 95, code 126 is glyph 94 and code 127 falls back to glyph 0.
int Nydfont::findchar(int code) const {
  int i = code - 32;
  if (code < 32 || i >= n) return 0;
  return i;
}

// Points at offsets[i] in the strip, the glyph's first column; stripw is the strip's full width,
// advance the glyph's own width.
const unsigned char* Nydfont::getchar(int code, int* stripw, int* height, int* advance) const {
  if (n < 1 || !offsets) {
    if (stripw) *stripw = 0;
    if (height) *height = 0;
    if (advance) *advance = 0;
    return strip;
  }
  int i = findchar(code);
  if (stripw) *stripw = w;
  if (height) *height = h;
  if (advance) *advance = offsets[i + 1] - offsets[i];
  return strip ? strip + offsets[i] : nullptr;
}

int Nydfont::width() const {
  if (!strip) return handle ? fonthost_width(handle) : 0;
  // A strip font's width is the advance of its 'A' glyph.
  int i = findchar('A');
  return offsets[i + 1] - offsets[i];
}

int Nydfont::height() const {
  if (!strip) return handle ? fonthost_height(handle) : 0;
  return h;
}

int Nydfont::stringW(const char* text, int len) const {
  if (!text) return 0;
  // fonthost_extent packs the width in its low 16 bits and the height above them, as stringH reads
  // it.
  if (!strip) return handle ? (int)(fonthost_extent(handle, utf16, text, len) & 0xFFFF) : 0;
  // Summed in 64 bits; a width past the int range wraps as the result.
  int64_t sum = 0;
  for (int k = 0; k < len; k++) {
    int i = findchar((unsigned char)text[k]);
    sum += offsets[i + 1] - offsets[i];
  }
  return (int)(uint32_t)(uint64_t)sum;
}

int Nydfont::stringH(const char* text, int len) const {
  if (!strip) return handle && text ? (int)(fonthost_extent(handle, utf16, text, len) >> 16) : 0;
  return h;
}

Nydfont* systemFont = nullptr;

int initsystemfont() {
  if (systemFont) return 0;
  Nydfont* f = new Nydfont();
  if (f->load(font_form, font_form_size)) {
    delete f;
    return -1;
  }
  systemFont = f;
  return 0;
}
