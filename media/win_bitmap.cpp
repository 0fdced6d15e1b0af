// The bitmap object, the colour tables, copy-in and copy-out, erasing and
// the drawing of bitmap-font text.
#include "win_bitmap.h"

#include <cstdlib>
#include <cstring>

#include "font_host.h"
#include "memory.h"
#include "win_font.h"

unsigned char coloradd[65536];
unsigned char colormul[65536];
unsigned char colorclip[768];
unsigned char yuv_yr[256], yuv_yg[256], yuv_yb[256];
unsigned char yuv_ur[256], yuv_ug[256], yuv_ub[256];
unsigned char yuv_vr[256], yuv_vg[256], yuv_vb[256];
int yuv_ru[256], yuv_rv[256];
int yuv_gu[256], yuv_gv[256];
int yuv_bu[256], yuv_bv[256];

void (*Nydbitmap::destroyimage)(void* image) = nullptr;

namespace {

// The truncated product, kept to its low 8 bits (negative values wrap).
unsigned char fwd(int i, double c) { return (unsigned char)((int)(i * c) & 255); }
int inv(int i, double c) { return (int)((i - 128) * c); }

}  // namespace

// Fills every colour table; the blends read them without checks, so this must run before any blit
// or drawing. colormul truncates, e.g. 128 x 255 / 255 = 128, and colorclip is meant to be indexed
// at value + 256, so a value from -256 to 511 lands on 0, itself or 255.
void initcolortab() {
  for (int b = 0; b < 256; b++)
    for (int a = 0; a < 256; a++) {
      int s = a + b;
      coloradd[a + 256 * b] = (unsigned char)(s > 255 ? 255 : s);
      colormul[a + 256 * b] = (unsigned char)(a * b / 255);
    }
  for (int i = 0; i < 256; i++) {
    colorclip[i] = 0;
    colorclip[256 + i] = (unsigned char)i;
    colorclip[512 + i] = 255;
    // Each product keeps only its low 8 bits, so the three terms of a component add modulo 256.
    yuv_yr[i] = fwd(i, 0.299);
    yuv_yg[i] = fwd(i, 0.587);
    yuv_yb[i] = fwd(i, 0.114);
    yuv_ur[i] = fwd(i, -0.169);
    yuv_ug[i] = fwd(i, -0.331);
    yuv_ub[i] = fwd(i, 0.5);
    yuv_vr[i] = fwd(i, 0.5);
    yuv_vg[i] = fwd(i, -0.419);
    yuv_vb[i] = fwd(i, -0.081);
    // Inverse offsets are centred on 128: inv(128, c) is 0 for every coefficient.
    yuv_ru[i] = inv(i, -0.0009267);
    yuv_rv[i] = inv(i, 1.4016868);
    yuv_gu[i] = inv(i, -0.3436954);
    yuv_gv[i] = inv(i, -0.714169);
    yuv_bu[i] = inv(i, 1.7721604);
    yuv_bv[i] = inv(i, 0.0009902);
  }
}

// The fields start out empty, so each early return leaves a 0 x 0 bitmap whose failed() is true
// and which declared nothing (held stays 0).
Nydbitmap::Nydbitmap(Memory* m, int w, int h)
    : mem(m), bits(nullptr), pitch(0), width(0), height(0), image(nullptr) {
  if (w < 0 || h < 0) return;
  // The byte count must fit an int.
  int64_t pixels = (int64_t)w * h;
  // Caps the pixel count at 536870911 so that 4 bytes each fit an int: 32768 x 16384 is one pixel
  // over and is refused.
  if (pixels > 0x7fffffff / 4) return;
  int64_t bytes = pixels * 4;
  // New pixels are black with alpha 0, never what the allocator left
  // there. calloc(0) may answer null: an empty bitmap still owns one byte.
  bits = (unsigned char*)calloc(bytes ? (size_t)bytes : 1, 1);
  if (!bits) return;
  pitch = w * 4;
  width = w;
  height = h;
  // The collector counts the pixels, so that dropped bitmaps bring
  // collections.
  held = (int64_t)sizeof(Nydbitmap) + bytes;
  if (mem) mem->external(held);
}

// held is the exact figure the constructor declared (0 if it failed), so the Memory's total
// balances.
Nydbitmap::~Nydbitmap() {
  if (mem) mem->external(-held);
  // With a display image, the image owns the pixels and freeing bits here as well would free them
  // twice.
  if (image && destroyimage)
    destroyimage(image);
  else
    free(bits);
}

void Nydbitmap::import32(const unsigned char* src) {
  for (int y = 0; y < height; y++, src += 4 * (size_t)width) memcpy(row(y), src, 4 * (size_t)width);
}

// Only B, G and R are written; each pixel's alpha byte keeps its value.
void Nydbitmap::import24(const unsigned char* src) {
  for (int y = 0; y < height; y++) {
    unsigned char* d = row(y);
    for (int x = 0; x < width; x++, d += 4, src += 3) {
      d[0] = src[0];
      d[1] = src[1];
      d[2] = src[2];
    }
  }
}

void Nydbitmap::import32upsidedown(const unsigned char* src) {
  for (int y = height - 1; y >= 0; y--) {
    unsigned char* d = row(y);
    for (int x = 0; x < width; x++, d += 4, src += 4) {
      d[0] = src[0];
      d[1] = src[1];
      d[2] = src[2];
    }
  }
}

void Nydbitmap::import24upsidedown(const unsigned char* src) {
  import24upsidedown(src, static_cast<int64_t>(width) * 3);
}

void Nydbitmap::import24upsidedown(const unsigned char* src, int64_t stride) {
  for (int y = height - 1; y >= 0; y--, src += stride) {
    unsigned char* d = row(y);
    const unsigned char* s = src;
    for (int x = 0; x < width; x++, d += 4, s += 3) {
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
    }
  }
}

// A count different from width x height changes nothing. Each word carries its bytes one bit up:
// 0x060402 reads back as B = 1, G = 2, R = 3.
void Nydbitmap::importnyd32(const uint32_t* words, int count) {
  if ((int64_t)count != (int64_t)width * height) return;
  for (int y = 0; y < height; y++) {
    unsigned char* d = row(y);
    for (int x = 0; x < width; x++, d += 4) {
      uint32_t v = *words++;
      d[0] = (unsigned char)(v >> 1);
      d[1] = (unsigned char)(v >> 9);
      d[2] = (unsigned char)(v >> 17);
    }
  }
}

// The inverse of importnyd32: B = 1, G = 2, R = 3 becomes 0x030201 << 1 = 0x060402. Alpha is not
// stored.
void Nydbitmap::exportnyd32(uint32_t* words) {
  for (int y = 0; y < height; y++) {
    const unsigned char* s = row(y);
    for (int x = 0; x < width; x++, s += 4)
      *words++ = ((uint32_t)s[0] | ((uint32_t)s[1] << 8) | ((uint32_t)s[2] << 16)) << 1;
  }
}

void Nydbitmap::erase(int colour) {
  // Erasing makes every pixel opaque: only the low 24 bits of colour are used, and alpha is set to
  // 255.
  uint32_t v = ((uint32_t)colour & 0xFFFFFF) | 0xFF000000u;
  unsigned char b[4] = {(unsigned char)v, (unsigned char)(v >> 8), (unsigned char)(v >> 16), 255};
  for (int y = 0; y < height; y++) {
    unsigned char* d = row(y);
    for (int x = 0; x < width; x++, d += 4) memcpy(d, b, 4);
  }
}

void Nydbitmap::erasealpha(int a) {
  for (int y = 0; y < height; y++) {
    unsigned char* d = row(y) + 3;
    // Only the alpha byte changes, to a's low 8 bits.
    for (int x = 0; x < width; x++, d += 4) *d = (unsigned char)a;
  }
}

void Nydbitmap::drawchar(int x, int y, const unsigned char* glyph, int gw, int gh, int stride,
                         int colour, int background) {
  if (!glyph) return;
  // Clipping in 64 bits: x = -3 with gw = 10 draws glyph columns 3 to 9 at bitmap columns 0 to 6
  // (w = 7, sx = 3, cx = 0).
  int64_t cx = x, cy = y, w = gw, h = gh, sx = 0, sy = 0;
  if (cx < 0) {
    w += cx;
    sx = -cx;
    cx = 0;
  }
  if (cx + w > width) w = width - cx;
  if (cy < 0) {
    h += cy;
    sy = -cy;
    cy = 0;
  }
  if (cy + h > height) h = height - cy;
  if (w <= 0 || h <= 0) return;
  int cb = colour & 255, cg = (colour >> 8) & 255, cr = (colour >> 16) & 255;
  int bb = background & 255, bg = (background >> 8) & 255, br = (background >> 16) & 255;
  bool opaque = background >= 0;
  for (int64_t r = 0; r < h; r++) {
    const unsigned char* e = glyph + (sy + r) * stride + sx;
    unsigned char* p = row((int)(cy + r)) + 4 * cx;
    for (int64_t c = 0; c < w; c++, p += 4) {
      // A glyph byte is coverage: 255 paints the colour, 0 paints the background or leaves the
      // pixel, anything between blends by it. Alpha is never written.
      int v = e[c];
      if (v == 255) {
        p[0] = (unsigned char)cb;
        p[1] = (unsigned char)cg;
        p[2] = (unsigned char)cr;
      } else if (v == 0) {
        if (opaque) {
          p[0] = (unsigned char)bb;
          p[1] = (unsigned char)bg;
          p[2] = (unsigned char)br;
        }
      } else if (opaque) {
        p[0] = (unsigned char)blend(v, cb, bb);
        p[1] = (unsigned char)blend(v, cg, bg);
        p[2] = (unsigned char)blend(v, cr, br);
      } else {
        p[0] = (unsigned char)blend(v, cb, p[0]);
        p[1] = (unsigned char)blend(v, cg, p[1]);
        p[2] = (unsigned char)blend(v, cr, p[2]);
      }
    }
  }
}

void Nydbitmap::drawtext(int x, int y, int align, const char* text, int len, int colour,
                         int background, Nydfont* font) {
  if (!font || !text) return;
  if (font->system()) {
    // An operating-system font draws through the host, into the bitmap's
    // display image.
    if (font->handle && !failed())
      fonthost_draw(this, font->handle, font->utf16, x, y, align, text, len, colour, background);
    return;
  }
  // Positions in 64 bits: a long text in a wide font must not wrap.
  int64_t tw = 0;
  // Total advance first, as alignment needs the full width before any glyph is placed.
  for (int k = 0; k < len; k++) {
    int adv = 0;
    font->getchar((unsigned char)text[k], nullptr, nullptr, &adv);
    tw += adv;
  }
  int64_t th = font->stringH(text, len);
  int64_t px = x, py = y;
  // Low two bits of align: 1 puts x at the right end, 2 at the centre (tw = 100 gives px = x -
  // 50). Bits 2 and 3 set to 1 or 2 move the text up by its height.
  switch (align & 3) {
    case 1: px -= tw; break;
    case 2: px -= tw >> 1; break;
    default: break;
  }
  switch ((align >> 2) & 3) {
    case 1:
    case 2: py -= th; break;
    default: break;
  }
  if (py >= height || py + th <= 0) return;
  // Stops once the pen passes the right edge; glyphs wholly left of 0 are skipped but still
  // advance the pen.
  for (int k = 0; k < len && px < width; k++) {
    int sw = 0, gh = 0, adv = 0;
    const unsigned char* g = font->getchar((unsigned char)text[k], &sw, &gh, &adv);
    // A glyph is drawn as wide as its advance, reading rows sw bytes apart.
    if (px + adv > 0) drawchar((int)px, (int)py, g, adv, gh, sw, colour, background);
    px += adv;
  }
}
