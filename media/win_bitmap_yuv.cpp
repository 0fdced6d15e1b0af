// Whole-bitmap conversions: RGB <-> YUV in place, the 4:2:0 forms over three
// channel buffers, and single colour channels to and from byte buffers.
#include "win_bitmap.h"

namespace {

// Byte offset of channel 0 red, 1 green, 2 blue in a pixel.
const int fieldoff[3] = {2, 1, 0};

// Luma is the sum of three per-component table lookups; unlike u and v it gets no offset and no
// mask.
inline int yof(int r, int g, int b) { return yuv_yr[r] + yuv_yg[g] + yuv_yb[b]; }
// Chroma is offset by 128 and masked to a byte, so a table sum of -3 gives 125.
inline int uof(int r, int g, int b) { return (yuv_ur[r] + yuv_ug[g] + yuv_ub[b] + 128) & 255; }
inline int vof(int r, int g, int b) { return (yuv_vr[r] + yuv_vg[g] + yuv_vb[b] + 128) & 255; }

// Sums are looked up 256 entries into colorclip, so sums down to -256 still index it; bytes go
// blue, green, red.
inline void torgb(unsigned char* p, int y, int u, int v) {
  p[0] = colorclip[y + yuv_bu[u] + yuv_bv[v] + 256];
  p[1] = colorclip[y + yuv_gu[u] + yuv_gv[v] + 256];
  p[2] = colorclip[y + yuv_ru[u] + yuv_rv[v] + 256];
}

}  // namespace

// In place: byte 0 gets V, byte 1 U and byte 2 Y, the layout yuv2rgb reads back; byte 3 is
// untouched.
void Nydbitmap::rgb2yuv() {
  for (int j = 0; j < height; j++) {
    unsigned char* p = row(j);
    for (int i = 0; i < width; i++, p += 4) {
      int b = p[0], g = p[1], r = p[2];
      p[0] = (unsigned char)vof(r, g, b);
      p[1] = (unsigned char)uof(r, g, b);
      p[2] = (unsigned char)yof(r, g, b);
    }
  }
}

void Nydbitmap::yuv2rgb() {
  for (int j = 0; j < height; j++) {
    unsigned char* p = row(j);
    // The three bytes are read as arguments before torgb overwrites them.
    for (int i = 0; i < width; i++, p += 4) torgb(p, p[2], p[1], p[0]);
  }
}

// The 2 x 2 forms walk whole blocks only: an odd last column or row has no
// block and is neither read nor written.
void Nydbitmap::rgb2yuv411(unsigned char* ybuf, unsigned char* ubuf, unsigned char* vbuf) {
  // Whole 2 x 2 blocks: a width of 5 gives 2 blocks per row.
  const int bw = width / 2, bh = height / 2;
  for (int j = 0; j < bh; j++)
    for (int i = 0; i < bw; i++) {
      // k from 0 to 3 visits the top-left, top-right, bottom-left and bottom-right pixel of the
      // block.
      for (int k = 0; k < 4; k++) {
        int px = 2 * i + (k & 1), py = 2 * j + (k >> 1);
        const unsigned char* p = row(py) + 4 * (intptr_t)px;
        int b = p[0], g = p[1], r = p[2];
        // The Y plane keeps stride width, so an odd last column has bytes in ybuf that are never
        // written.
        ybuf[(intptr_t)py * width + px] = (unsigned char)yof(r, g, b);
        // U and V come from the block's top-left pixel alone, not an average of the four.
        if (k == 0) {
          ubuf[(intptr_t)j * bw + i] = (unsigned char)uof(r, g, b);
          vbuf[(intptr_t)j * bw + i] = (unsigned char)vof(r, g, b);
        }
      }
    }
}

void Nydbitmap::yuv2rgb411(const unsigned char* ybuf, const unsigned char* ubuf, const unsigned char* vbuf) {
  const int bw = width / 2, bh = height / 2;
  for (int j = 0; j < bh; j++)
    for (int i = 0; i < bw; i++) {
      int u = ubuf[(intptr_t)j * bw + i], v = vbuf[(intptr_t)j * bw + i];
      for (int k = 0; k < 4; k++) {
        int px = 2 * i + (k & 1), py = 2 * j + (k >> 1);
        torgb(row(py) + 4 * (intptr_t)px, ybuf[(intptr_t)py * width + px], u, v);
      }
    }
}

// buf receives width x height bytes, row after row; index 0 is red, 1 green, 2 blue, through
// fieldoff.
void Nydbitmap::extract(unsigned char* buf, int index) {
  if (index < 0 || index > 2) return;
  const int off = fieldoff[index];
  for (int j = 0; j < height; j++) {
    const unsigned char* p = row(j) + off;
    for (int i = 0; i < width; i++, p += 4) *buf++ = *p;
  }
}

void Nydbitmap::insert(const unsigned char* buf, int index) {
  if (index < 0 || index > 2) return;
  const int off = fieldoff[index];
  for (int j = 0; j < height; j++) {
    unsigned char* p = row(j) + off;
    for (int i = 0; i < width; i++, p += 4) *p = *buf++;
  }
}

void Nydbitmap::extract4(unsigned char* buf, int index) {
  if (index < 0 || index > 2) return;
  const int off = fieldoff[index];
  const int bw = width / 2, bh = height / 2;
  for (int j = 0; j < bh; j++) {
    const unsigned char* a = row(2 * j) + off;
    const unsigned char* b = row(2 * j + 1) + off;
    // Mean of the block, truncated: samples 1, 2, 2 and 2 sum to 7 and give 1.
    for (int i = 0; i < bw; i++, a += 8, b += 8) *buf++ = (unsigned char)((a[0] + a[4] + b[0] + b[4]) >> 2);
  }
}

void Nydbitmap::insert4(const unsigned char* buf, int index) {
  if (index < 0 || index > 2) return;
  const int off = fieldoff[index];
  const int bw = width / 2, bh = height / 2;
  for (int j = 0; j < bh; j++) {
    unsigned char* a = row(2 * j) + off;
    unsigned char* b = row(2 * j + 1) + off;
    for (int i = 0; i < bw; i++, a += 8, b += 8) {
      unsigned char v = *buf++;
      a[0] = a[4] = b[0] = b[4] = v;
    }
  }
}
