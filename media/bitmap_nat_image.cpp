// Bitmap natives: image files read into bitmaps and bitmaps written as
// image files. Files are read through the Memory's FileSystem; the data go
// to the codecs, which check everything they decode.
#include <cstring>
#include <new>

#include "bitmap_natives_int.h"
#include "file.h"
#include "imgcodecs.h"
#include "heapout.h"
#include "terminal.h"

namespace {

// The whole file of a logic path (new[]), or null. Standard output is
// flushed first, as before any wait: the file may be a FIFO or a device.
char* readwhole(Memory* m, uint32_t name, int* length) {
  if (m->term) m->term->flush();
  File f(m->filesystem);
  if (f.openread(STRSTART(VALTOPNT(name)))) return nullptr;
  return f.getcontent(length);
}

// Tries the loaders in order; the pixels of the first that accepts the data
// go into a new bitmap, which is pushed. *pushed tells whether a block was
// pushed; the answer is the push's error code.
int decodeandpush(Memory* m, const char* data, int length, bool png, bool* pushed) {
  *pushed = false;
  int w = 0, h = 0;
  Nydbitmap* b = nullptr;
  if (char* p = stdloadBmp(data, length, &w, &h, m)) {
    b = bitmapfrompixels(m, w, h, p);
    delete[] p;
  } else if (char* q = png ? stdloadPng(data, length, &w, &h) : nullptr) {
    b = bitmapfrompixels(m, w, h, q);
    stdloadPngRelease(q);
  } else if (char* g = stdloadGif(m, data, length, &w, &h)) {
    b = bitmapfrompixels(m, w, h, g);
    delete[] g;
  } else if (char* j = stdloadJpg(m, data, length, &w, &h)) {
    b = bitmapfrompixels(m, w, h, j);
    delete[] j;
  }
  if (!b) return 0;
  *pushed = true;
  return pushbitmap(m, b);
}

// The writers put their file straight into the result string (heapout.h),
// first made about as long as the file is likely to be: a large image takes
// no buffer of its size outside the heap.
int heapwrite(void* user, const char* bytes, int n) { return static_cast<Heapout*>(user)->add(bytes, n) ? n : -1; }

// What a writer is given: the pixels and the settings of the native.
struct Imagejob {
  Memory* m;
  const char* pixels;
  int width, height;
  int setting;  // JPEG quality, PNG alpha flag, GIF bits
  int interlace;
  const unsigned char* palette;
};

typedef bool (*WRITEFILE)(const Imagejob& job, Heapout* out);

bool writejpg(const Imagejob& j, Heapout* out) {
  return stdwriteJpg(j.m, heapwrite, out, j.pixels, j.width, j.height, j.setting);
}
bool writepng(const Imagejob& j, Heapout* out) {
  return stdwritePng(heapwrite, out, j.pixels, j.width, j.height, j.setting);
}
bool writegif(const Imagejob& j, Heapout* out) {
  return stdwriteGif(j.m, heapwrite, out, j.pixels, j.width, j.height, j.setting, j.interlace, j.palette);
}

// The file as the result; when the writer fails (running out of memory on
// the way included), failed, nil or "".
int writeresult(BmpArgs& a, const Imagejob& job, int64_t guess, WRITEFILE write, bool failnil) {
  Heapout out(a.m);
  // A huge image's file grows from a part of its likely size.
  int k = out.begin((guess < (32 << 20) ? guess : (32 << 20)) + 4096);
  if (k) return a.pushed(k);
  bool ok = write(job, &out) && !out.error();
  out.finish();
  if (ok) return a.pushed(0);
  a.m->drop(1);
  if (failnil) return a.result(NIL);
  return a.pushed(a.m->pushbinary("", 0));
}

// -1 from the decoder means "none".
uint32_t orNil(int v) { return v == -1 ? NIL : INTTOVAL(v); }

// Pushes [screen width, screen height, background, frames] of a decoded
// animation; 0, or the error of a heap operation, or 1 when a frame's
// pixels are missing (nothing is then left pushed). Each frame's pixels are
// released once its bitmap holds them, so the animation is not held twice.
int pushanimation(Memory* m, GifPict* pict) {
  int base = m->getstackused();
  int k = m->push(INTTOVAL(pict->width));
  if (!k) k = m->push(INTTOVAL(pict->height));
  if (!k) k = m->push(INTTOVAL(pict->background));
  int frames = 0;
  for (GifImage* g = pict->first; g && !k; g = g->next) {
    Nydbitmap* b = g->pixels ? bitmapfrompixels(m, g->width, g->height, g->pixels) : nullptr;
    delete[] g->pixels;
    g->pixels = nullptr;
    if (!b) {
      m->drop(m->getstackused() - base);
      return 1;
    }
    k = pushbitmap(m, b);
    if (!k) k = m->push(INTTOVAL(g->left));
    if (!k) k = m->push(INTTOVAL(g->top));
    if (!k) k = m->push(orNil(g->key));
    if (!k) k = m->push(orNil(g->disposal));
    if (!k) k = m->push(orNil(g->delay));
    if (!k) k = m->deftab(6);
    frames++;
  }
  // The list, from its last element back.
  if (!k) k = m->push(NIL);
  for (int i = 0; i < frames && !k; i++) k = m->deftab(2);
  if (!k) k = m->deftab(4);
  return k;
}

}  // namespace

// (name): the first loader of BMP, PNG, GIF, JPEG that accepts the file.
int bitmapFromFile(void* context) {
  BmpArgs a(context, 1);
  if (a.nil(0) || natzerobyte(a.m, "bitmapFromFile", a.word(0))) return a.result(NIL);
  int length = 0;
  char* data = readwhole(a.m, a.word(0), &length);
  if (!data) return a.result(NIL);
  bool pushed = false;
  int k = decodeandpush(a.m, data, length, true, &pushed);
  delete[] data;
  if (!pushed) return a.result(NIL);
  return a.pushed(k);
}

// (bytes): as bitmapFromFile, without the PNG reader.
int bitmapFromData(void* context) {
  BmpArgs a(context, 1);
  if (a.nil(0)) return a.result(NIL);
  bool pushed = false;
  // The codecs allocate nothing on the heap, so the string stays in place.
  int k = decodeandpush(a.m, a.bytes(0), a.length(0), false, &pushed);
  if (!pushed) return a.result(NIL);
  return a.pushed(k);
}

// (name): [width, height, background, [bitmap, left, top, key, disposal,
// delay] for every frame], or nil.
int bitmapFromGif(void* context) {
  BmpArgs a(context, 1);
  if (a.nil(0) || natzerobyte(a.m, "bitmapFromGif", a.word(0))) return a.result(NIL);
  int length = 0;
  char* data = readwhole(a.m, a.word(0), &length);
  if (!data) return a.result(NIL);
  GifPict* pict = stdloadGifAnimated(a.m, data, length);
  delete[] data;
  if (!pict) return a.result(NIL);
  int k = pushanimation(a.m, pict);
  delete pict;
  if (k == 1) return a.result(NIL);
  return a.pushed(k);
}

// (bitmap, quality): nil quality is 75, clamped to 0..100; "" when the
// encoder fails.
int bitmapToJpg(void* context) {
  BmpArgs a(context, 2);
  Nydbitmap* b = a.bitmap(0);
  if (!b) return a.result(NIL);
  int q = a.num(1, 75);
  if (q > 100) q = 100;
  if (q < 0) q = 0;
  Imagejob job = {a.m, reinterpret_cast<const char*>(b->bits), b->width, b->height, q, 0, nullptr};
  return writeresult(a, job, int64_t(b->width) * b->height / 2, writejpg, false);
}

// (bitmap, alpha flag): RGBA when the flag is not 0, else RGB; nil on
// failure.
int bitmapToPng(void* context) {
  BmpArgs a(context, 2);
  Nydbitmap* b = a.bitmap(0);
  if (!b) return a.result(NIL);
  Imagejob job = {a.m, reinterpret_cast<const char*>(b->bits), b->width, b->height, a.num(1), 0, nullptr};
  // Deflate adds little to what it cannot shrink: noise takes the stored
  // size, whose room a smaller file gives back.
  return writeresult(a, job, int64_t(b->width) * b->height * (a.num(1) ? 4 : 3) + b->height, writepng, true);
}

// (bitmap, palette, bits, interlace): bits clamped to 1..8; a palette list
// of [r g b] fills a map of 2^bits entries in order, the rest black; a nil
// palette lets the encoder choose.
int bitmapToGif(void* context) {
  BmpArgs a(context, 4);
  Nydbitmap* b = a.bitmap(0);
  if (!b) return a.result(NIL);
  int bits = a.num(2);
  if (bits < 1) bits = 1;
  if (bits > 8) bits = 8;
  const int entries = 1 << bits;
  unsigned char map[3 * 256];
  const unsigned char* palette = nullptr;
  if (!a.nil(1)) {
    memset(map, 0, sizeof map);
    int i = 0;
    for (uint32_t l = a.word(1); l != NIL && i < entries; l = TABGET(VALTOPNT(l), 1), i++) {
      uint32_t e = TABGET(VALTOPNT(l), 0);
      if (e == NIL) continue;
      for (int c = 0; c < 3; c++) map[3 * i + c] = static_cast<unsigned char>(VALTOINT(TABGET(VALTOPNT(e), c)));
    }
    palette = map;
  }
  Imagejob job = {a.m, reinterpret_cast<const char*>(b->bits), b->width, b->height, bits, a.num(3), palette};
  return writeresult(a, job, int64_t(b->width) * b->height / 2, writegif, false);
}
