// Image codecs: BMP reader, PNG, GIF and JPEG readers and writers.
//
// They know nothing of the language: bytes in, a pixel buffer out, or the
// reverse. A pixel buffer holds width x height pixels, rows top-down, four
// bytes a pixel in the order B, G, R, A (the bitmap layout).
#ifndef NYD_IMGCODECS_H
#define NYD_IMGCODECS_H

#include <cstdint>

class Memory;
class Prodbuffer;
struct GifColorType;

// Limits of the decoders. An image file costs at most a bounded amount of
// memory, however large the sizes its header declares:
// - a decoded image holds at most IMG_MAXPIXELS pixels (512 MiB as a
//   bitmap, well below the 2 GiB a bitmap may reach), and no side is longer
//   than IMG_MAXSIDE (so an image of width 0 still has a height that every
//   integer of the language holds, and no long walk of empty rows);
// - the frames of an animation together hold at most IMG_MAXPIXELS pixels;
// - an image is refused before its pixels are allocated when the bytes left
//   in the file cannot hold its compressed data (see each decoder).
const int64_t IMG_MAXPIXELS = int64_t{1} << 27;
const int64_t IMG_MAXSIDE = int64_t{1} << 20;
// True when a width x height image has no negative side and keeps within the
// limits above.
bool imgsizeok(int64_t width, int64_t height);
// Writes a line (newline included) as a warning of m's terminal (mask 2), or
// on standard error when m is null.
void imgwarning(Memory* m, const char* line);

// BMP (uncompressed 1, 8, 24 and 32 bits): a new buffer (delete[]) or null.
char* stdloadBmp(const char* data, int length, int* width, int* height, Memory* m);

// Where a writer puts its file: write (user, bytes, n) takes n bytes and
// answers n, or -1 when it cannot take them (the writer then fails). The
// bitmap natives write into the result string itself, so that no buffer as
// large as the file is filled and copied at every call.
typedef int (*IMGWRITE)(void* user, const char* bytes, int n);

// PNG over libpng, in memory. stdloadPng accepts 8-bit RGB and RGBA after
// expansion (palettes and transparency expand); RGB pixels get alpha 0.
char* stdloadPng(const char* data, int length, int* width, int* height);
void stdloadPngRelease(char* pixels);
// A PNG file of the pixels, RGBA when alpha is not 0, else RGB; null on
// failure. Release the result with stdmakePngRelease.
char* stdmakePng(const char* pixels, int* length, int width, int height, int alpha);
void stdmakePngRelease(char* png);
// The same file through write, a row of the pixels converted at a time;
// false on failure (what was written is then no file).
bool stdwritePng(IMGWRITE write, void* user, const char* pixels, int width, int height, int alpha);

// GIF over giflib, in memory.
// One image of an animation, with its placement and timing.
class GifImage {
 public:
  int left, top, width, height;
  char* pixels;  // width x height x 4 bytes, owned
  int key;       // 0xRRGGBB of the transparent pixels, -1 for none
  int delay;     // hundredths of a second, -1 for none
  int disposal;  // 0..7, -1 for none
  GifImage* next;
  // Links itself behind prev (when not null). pixels is null when the
  // buffer could not be had.
  GifImage(GifImage* prev, int left, int top, int width, int height, int key, int delay, int disposal);
  ~GifImage();  // deletes the images behind it too
  GifImage(const GifImage&) = delete;
  GifImage& operator=(const GifImage&) = delete;
};

class GifPict {
 public:
  int width, height;  // the screen
  int background;     // 0xRRGGBB
  GifImage* first;
  GifPict(int width, int height, int background);
  ~GifPict();
  GifPict(const GifPict&) = delete;
  GifPict& operator=(const GifPict&) = delete;
};

// Every image painted in order on one screen-sized canvas (delete[]).
char* stdloadGif(Memory* m, const char* data, int length, int* width, int* height);
// The images kept apart; null on failure. A screen or frames together past
// IMG_MAXPIXELS are refused with a warning (imgwarning).
GifPict* stdloadGifAnimated(Memory* m, const char* data, int length);
// Appends a GIF of one image to out. bits is 1..8; palette, when not null,
// holds 2^bits entries R, G, B; else the colours are chosen by median cut.
// Nothing is written on failure.
void stdmakeGif(Memory* m, Prodbuffer* out, const char* pixels, int width, int height, int bits, int interlace,
                const unsigned char* palette);
// The same file through write; false on failure (what was written is then
// no file).
bool stdwriteGif(Memory* m, IMGWRITE write, void* user, const char* pixels, int width, int height, int bits,
                 int interlace, const unsigned char* palette);

// Colour reduction to *colors (1..256) entries: a picture with no more
// distinct colours keeps them exactly, in increasing 0xRRGGBB order; else a
// median cut over a 5-bit-per-channel histogram, each entry the mean colour
// of its box's pixels. Entries past those made are black. *colors comes back
// as the count made; 1 on success, 0 on failure.
int QuantizeBuffer(int width, int height, int* colors, const unsigned char* pixels, int stride, int step, int red,
                   int green, int blue, unsigned char* out, GifColorType* map);
// Each pixel to the index of its nearest map entry.
void ProjectBuffer(int width, int height, int colors, const unsigned char* pixels, int stride, int step, int red,
                   int green, int blue, unsigned char* out, const GifColorType* map);
int ProjectColor(int r, int g, int b, int colors, const GifColorType* map);

// JPEG over libjpeg (version-62 interface).
// A new buffer (delete[]) or null; RGB and greyscale images are read, alpha
// 255. Every null answer (an error, or an image refused: CMYK, too large)
// writes "jpg_error_exit" as a warning of m's terminal (standard error when
// m is null).
char* stdloadJpg(Memory* m, const char* data, int length, int* width, int* height);
// Replaces out's content with a JPEG of the pixels; out is empty on failure,
// reported as by stdloadJpg.
void stdmakeJpg(Memory* m, Prodbuffer* out, const char* pixels, int width, int height, int quality);
// The same file through write; false on failure (reported as above; what
// was written is then no file).
bool stdwriteJpg(Memory* m, IMGWRITE write, void* user, const char* pixels, int width, int height, int quality);

#endif
