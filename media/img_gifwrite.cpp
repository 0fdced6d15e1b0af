// GIF writer over giflib: one image, 1 to 8 bits a pixel, colours from a
// given palette or chosen by median cut.
#include <gif_lib.h>

#include <new>

#include "imgcodecs.h"
#include "img_gifio.h"
#include "prodbuffer.h"

// giflib hands back the GifFileType that EGifOpen was given, with the GifSink as its UserData; the
// sink's answer goes back to giflib as the count of bytes written.
int NydGifWriteFunc(GifFileType* gif, const GifByteType* data, int n) {
  GifSink* s = static_cast<GifSink*>(gif->UserData);
  return s->write(s->user, reinterpret_cast<const char*>(data), n);
}

// Fits Prodbuffer::addstr to the IMGWRITE shape, so stdmakeGif can write through stdwriteGif.
static int prodwrite(void* user, const char* bytes, int n) { return static_cast<Prodbuffer*>(user)->addstr(bytes, n); }

namespace {

// Writes the screen, the image and its lines; false on a giflib failure.
bool writegif(GifFileType* gif, const unsigned char* indices, int width, int height, int bits, bool interlace,
              const ColorMapObject* map) {
  // The map becomes the global colour map, with background index 0 and a colour resolution of
  // bits.
  if (EGifPutScreenDesc(gif, width, height, bits, 0, map) == GIF_ERROR) return false;
  if (EGifPutImageDesc(gif, 0, 0, width, height, interlace, nullptr) == GIF_ERROR) return false;
  // Interlaced rows go in four passes: every eighth row from 0, every eighth from 4, every fourth
  // from 2, then the odd rows. For height 5 the order is 0, 4, 2, 1, 3. Without interlace only
  // pass 3 runs, with first 0 and by 1, so the rows go in order.
  static const int start[4] = {0, 4, 2, 1};
  static const int step[4] = {8, 8, 4, 2};
  for (int pass = interlace ? 0 : 3; pass < 4; pass++) {
    int first = interlace ? start[pass] : 0;
    int by = interlace ? step[pass] : 1;
    for (int y = first; y < height; y += by)
      if (EGifPutLine(gif, const_cast<GifPixelType*>(indices) + static_cast<size_t>(y) * width, width) == GIF_ERROR)
        return false;
  }
  return true;
}

}  // namespace

void stdmakeGif(Memory* m, Prodbuffer* out, const char* pixels, int width, int height, int bits, int interlace,
                const unsigned char* palette) {
  if (!out) return;
  // The size before writing is kept so that a failure cuts only this image's bytes and leaves what
  // out already held.
  int start = out->getsize();
  if (!stdwriteGif(m, prodwrite, out, pixels, width, height, bits, interlace, palette)) out->cut(start);
}

bool stdwriteGif(Memory*, IMGWRITE write, void* user, const char* pixels, int width, int height, int bits,
                 int interlace, const unsigned char* palette) {
  // The file stores sizes in 16 bits.
  if (!pixels || bits < 1 || bits > 8 || width < 1 || height < 1 || width > 65535 || height > 65535) return false;
  // The map always has 2^bits entries, so a given palette must hold 3 bytes for each of them.
  int n = 1 << bits;
  ColorMapObject* map = GifMakeMapObject(n, nullptr);
  unsigned char* indices = new (std::nothrow) unsigned char[static_cast<size_t>(width) * height];
  const unsigned char* in = reinterpret_cast<const unsigned char*>(pixels);
  bool ok = map && indices;
  if (ok && palette) {
    for (int i = 0; i < n; i++) {
      map->Colors[i].Red = palette[3 * i];
      map->Colors[i].Green = palette[3 * i + 1];
      map->Colors[i].Blue = palette[3 * i + 2];
    }
    // Each pixel takes 4 bytes and a row takes width * 4; the channel offsets 2, 1, 0 read the
    // bytes as blue, green, red, and the fourth byte is ignored.
    ProjectBuffer(width, height, n, in, width * 4, 4, 2, 1, 0, indices, map->Colors);
  } else if (ok) {
    int colors = n;
    // The quantizer may set colors below n; the map keeps all n entries, and the quantizer fills
    // the spare ones with black.
    ok = QuantizeBuffer(width, height, &colors, in, width * 4, 4, 2, 1, 0, indices, map->Colors) == 1;
  }
  GifSink sink = {write, user};
  if (ok) {
    int error;
    GifFileType* gif = EGifOpen(&sink, NydGifWriteFunc, &error);
    ok = gif != nullptr;
    if (gif) {
      ok = writegif(gif, indices, width, height, bits, interlace != 0, map);
      // The file is closed even after a failed write, so giflib's handle is released, and a
      // failure to close also makes the result false.
      if (EGifCloseFile(gif, &error) == GIF_ERROR) ok = false;
    }
  }
  delete[] indices;
  GifFreeMapObject(map);
  return ok;
}
