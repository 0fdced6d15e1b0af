// In-memory input and output of the GIF codec.
#ifndef NYD_IMG_GIFIO_H
#define NYD_IMG_GIFIO_H

#include <gif_lib.h>

#include <cstddef>

class Prodbuffer;

// Bytes given to the decoder, read from position on.
struct GifSrc {
  const unsigned char* data;
  size_t length;
  size_t position;
  // Copies up to n bytes; answers the count.
  int read(unsigned char* buffer, int n);
};

// giflib's input function over the GifSrc in the file's user data.
int NydGifReadFunc(GifFileType* gif, GifByteType* buffer, int n);
// giflib's output function: hands the bytes to the GifSink in the user
// data.
struct GifSink {
  int (*write)(void* user, const char* bytes, int n);
  void* user;
};
int NydGifWriteFunc(GifFileType* gif, const GifByteType* data, int n);

bool existColor(const ColorMapObject* map, int r, int g, int b);
// The first colour absent from the map (0xRRGGBB), black first.
int findBGcolor(const ColorMapObject* map);

#endif
