// Nydbitmap: a 32-bit top-down pixel array (bytes B, G, R, A), the colour
// tables that turn every blend into lookups, and the drawing, blit and
// conversion members that the bitmap natives call.
//
// Coordinates and sizes are ints from language programs: every member clips
// to the bitmaps it touches, does its size arithmetic in 64 bits and never
// reads or writes outside a pixel buffer, whatever it is given.
//
// Display image: the display layer may build an image over the pixel bytes
// (`image`). From then on the image owns the pixels: the destructor hands it
// to `Nydbitmap::destroyimage`, which must free the image and the pixels with
// it. The X11 layer's image reads the malloc'd pixels in place; the Windows
// layer's is a DIB section that the pixels move into (`bits` and `pitch`
// then point into it). A build without a display leaves both null and the
// destructor frees the pixels itself.
#ifndef NYD_WIN_BITMAP_H
#define NYD_WIN_BITMAP_H

#include <cstdint>

class Memory;
class Nydfont;

// Colour tables, filled once by initcolortab and read-only afterwards.
extern unsigned char coloradd[65536];  // [a + 256 b] = min(a + b, 255)
extern unsigned char colormul[65536];  // [a + 256 b] = a b / 255
extern unsigned char colorclip[768];   // 0 below 256, i at 256 + i, 255 above
// RGB to YUV: low 8 bits of the truncated products, summed modulo 256.
extern unsigned char yuv_yr[256], yuv_yg[256], yuv_yb[256];
extern unsigned char yuv_ur[256], yuv_ug[256], yuv_ub[256];
extern unsigned char yuv_vr[256], yuv_vg[256], yuv_vb[256];
// YUV to RGB: signed offsets added to Y, then clipped through colorclip.
extern int yuv_ru[256], yuv_rv[256];
extern int yuv_gu[256], yuv_gv[256];
extern int yuv_bu[256], yuv_bv[256];

void initcolortab();

// A polygon vertex; w is the perspective divisor (callers give 1.0), u and
// v the texture position in texels.
struct Pointw {
  int x;
  int y;
  float w;
  float u;
  float v;
};

// One axis of a clipped stretch: destination pixels first to first +
// count - 1 show source pixels from src on, stepping by the exact ratio
// sw / w as a quotient and a remainder: qstep each pixel, and one more
// whenever rem, advanced by rstep, reaches den (= w).
struct Stretchaxis {
  int first;
  int count;
  int src;
  int64_t rem;
  int64_t qstep;
  int64_t rstep;
  int64_t den;
};

class Nydbitmap {
 public:
  Memory* mem;
  unsigned char* bits;  // pitch * height bytes from malloc
  int pitch;            // bytes per row
  int width;
  int height;
  void* image;  // display image over `bits`, or null
  int64_t held = 0;  // native bytes declared to `mem`

  // Frees a display image and the pixels it owns; set by the display layer.
  static void (*destroyimage)(void* image);

  // The pixels are not cleared. A negative size, a byte count above
  // 2^31 - 1 or a failed allocation leave an empty bitmap (0 x 0) for which
  // failed() is true. With a Memory, the bytes held are declared to it
  // (Memory::external) for the object's life.
  Nydbitmap(Memory* m, int w, int h);
  ~Nydbitmap();
  Nydbitmap(const Nydbitmap&) = delete;
  Nydbitmap& operator=(const Nydbitmap&) = delete;

  bool failed() const { return bits == nullptr; }

  // The byte pair operations of every blend.
  static inline int mul(int a, int b) { return colormul[a + (b << 8)]; }
  // min(255, mul(alpha, s) + mul(255 - alpha, d)); the sum never passes
  // alpha s / 255 + (255 - alpha) d / 255 <= 255, so the saturating
  // coloradd lookup is left out.
  static inline int blend(int alpha, int s, int d) {
    return colormul[alpha + (s << 8)] + colormul[(255 - alpha) + (d << 8)];
  }

  unsigned char* row(int y) const { return bits + (intptr_t)y * pitch; }

  // Copy-in and copy-out through packed buffers, rows top-down unless named.
  void import32(const unsigned char* src);
  void import24(const unsigned char* src);
  void import32upsidedown(const unsigned char* src);
  void import24upsidedown(const unsigned char* src);
  // Rows of `stride` bytes (at least 3 x width), as a DIB pads them.
  void import24upsidedown(const unsigned char* src, int64_t stride);
  void importnyd32(const uint32_t* words, int count);
  void exportnyd32(uint32_t* words);

  void erase(int colour);
  void erasealpha(int a);
  // background < 0 is transparent. drawtext with an operating-system font
  // draws through the font host (media/font_host.h).
  void drawchar(int x, int y, const unsigned char* glyph, int gw, int gh, int stride, int colour,
                int background);
  void drawtext(int x, int y, int align, const char* text, int len, int colour, int background,
                Nydfont* font);

  // Drawing primitives; only B, G and R are written. A line paints, inside
  // the bitmap, the pixels of the whole line (win_bitmap_line.h).
  int drawplot(int x, int y, int colour);
  int drawline(int x1, int y1, int x2, int y2, int colour);
  int drawhorizontalline(int x1, int x2, int y, int colour);
  int drawverticalline(int x, int y1, int y2, int colour);
  int drawhorizontaltrame(int x1, int x2, int y, int colour1, int colour2);
  int drawbox(int x, int y, int w, int h, int colour);
  int drawboxf(int x, int y, int w, int h, int colour);
  int drawboxtrame(int x, int y, int w, int h, int colour1, int colour2, int mode);
  int drawflatpoly(const Pointw* p, int n, int colour);
  int drawpoly(const Pointw* p, int n, Nydbitmap* texture);
  int drawpolybigger(const Pointw* p, int n, Nydbitmap* texture);
  int drawpolycolorkey(const Pointw* p, int n, Nydbitmap* texture, int key);
  int drawpolybiggercolorkey(const Pointw* p, int n, Nydbitmap* texture, int key);
  int drawcircle(int x, int y, int w, int h, int colour);
  int drawcirclef(int x, int y, int w, int h, int colour);

  // Rectangle clipping: 1 accepts (the arguments then lie inside every
  // bitmap), 0 rejects.
  int clip(int& x, int& y, Nydbitmap* src, int& sx, int& sy, int& w, int& h);
  int clipdoublesrc(int& x, int& y, Nydbitmap* src, int& sx, int& sy, Nydbitmap* mask, int& mx,
                    int& my, int& w, int& h);
  // A stretch puts source pixel (sx + floor(i sw / w), sy + floor(j sh / h))
  // at (x + i, y + j) for 0 <= i < w, 0 <= j < h; its clipping keeps the
  // pixels that land inside this bitmap and come from inside the source,
  // each showing what the whole stretch puts there.
  int clipstretch(int x, int y, int w, int h, Nydbitmap* src, int sx, int sy, int sw, int sh,
                  Stretchaxis& ax, Stretchaxis& ay);

  // Blits onto this bitmap.
  void blit(int x, int y, Nydbitmap* src, int sx, int sy, int w, int h);
  void blit(int x, int y, Nydbitmap* src, int sx, int sy, int w, int h, int key);
  void bliteor(int x, int y, Nydbitmap* src, int sx, int sy, int w, int h);
  void blitadd(int x, int y, Nydbitmap* src, int sx, int sy, int w, int h);
  void blitmul(int x, int y, Nydbitmap* src, int sx, int sy, int w, int h);
  void blitalphatogray(int x, int y, Nydbitmap* src, int sx, int sy, int w, int h);
  void blitgraytoalpha(int x, int y, Nydbitmap* src, int sx, int sy, int w, int h);
  void blitalpha(int x, int y, Nydbitmap* src, int sx, int sy, int w, int h);
  void blitalpha(int x, int y, Nydbitmap* src, int sx, int sy, Nydbitmap* mask, int mx, int my,
                 int w, int h);
  void blitalphaconst(int x, int y, Nydbitmap* src, int sx, int sy, int w, int h, int alpha);
  void blitalphaconst(int x, int y, Nydbitmap* src, int sx, int sy, int w, int h, int alpha,
                      int key);
  void stretch(int x, int y, int w, int h, Nydbitmap* src, int sx, int sy, int sw, int sh);
  void stretch(int x, int y, int w, int h, Nydbitmap* src, int sx, int sy, int sw, int sh,
               int key);
  void scale(Nydbitmap* src);

  // The display image, made once over the pixels: 0, or -1 when there is no
  // display or no image could be made (the pixels then stay where they are).
  int requireDib();
  // Copies a rectangle to a window of the display: the X window id, or on
  // Windows a device context.
  void blit(uintptr_t window, int x, int y, int sx, int sy, int w, int h);

  // Colour spaces and channel buffers (index 0 red, 1 green, 2 blue).
  void rgb2yuv();
  void yuv2rgb();
  void rgb2yuv411(unsigned char* ybuf, unsigned char* ubuf, unsigned char* vbuf);
  void yuv2rgb411(const unsigned char* ybuf, const unsigned char* ubuf, const unsigned char* vbuf);
  void extract(unsigned char* buf, int index);
  void insert(const unsigned char* buf, int index);
  void extract4(unsigned char* buf, int index);
  void insert4(const unsigned char* buf, int index);

 private:
  void stretchrows(int x, int y, int w, int h, Nydbitmap* src, int sx, int sy, int sw, int sh,
                   int key, bool keyed);
  int polytexture(const Pointw* p, int n, Nydbitmap* texture, bool wrap, bool keyed, int key);
};

#endif
