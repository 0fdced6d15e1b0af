// GIF readers over giflib, in memory: every image composed on one canvas,
// or the images of an animation kept apart with their placement and timing.
//
// Indexes beyond the colour map give black. An image without any colour map
// (no local and no global one) makes both readers fail; a file without a
// global map has background colour 0.
#include <gif_lib.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "imgcodecs.h"
#include "img_gifio.h"

int GifSrc::read(unsigned char* buffer, int n) {
  if (n <= 0) return 0;
  size_t left = length - position;
  size_t k = static_cast<size_t>(n) < left ? static_cast<size_t>(n) : left;
  memcpy(buffer, data + position, k);
  position += k;
  return static_cast<int>(k);
}

int NydGifReadFunc(GifFileType* gif, GifByteType* buffer, int n) {
  return static_cast<GifSrc*>(gif->UserData)->read(buffer, n);
}

GifImage::GifImage(GifImage* prev, int left_, int top_, int width_, int height_, int key_, int delay_,
                   int disposal_)
    : left(left_),
      top(top_),
      width(width_),
      height(height_),
      pixels(new (std::nothrow) char[static_cast<size_t>(width_) * height_ * 4]),
      key(key_),
      delay(delay_),
      disposal(disposal_),
      next(nullptr) {
  if (prev) prev->next = this;
}

GifImage::~GifImage() {
  delete[] pixels;
  // Iteratively, so a long animation does not recurse deeply.
  GifImage* p = next;
  while (p) {
    GifImage* n = p->next;
    p->next = nullptr;
    delete p;
    p = n;
  }
}

GifPict::GifPict(int width_, int height_, int background_)
    : width(width_), height(height_), background(background_), first(nullptr) {}

GifPict::~GifPict() { delete first; }

namespace {

// The interlace passes: first row and step of each.
const int PASS_START[4] = {0, 4, 2, 1};
const int PASS_STEP[4] = {8, 8, 4, 2};

// The rows of an image of the given height in the order they are stored.
// Calls line(row) for each; stops at the first failure.
template <class F>
bool eachrow(int height, bool interlace, F line) {
  if (!interlace) {
    for (int y = 0; y < height; y++)
      if (!line(y)) return false;
    return true;
  }
  for (int pass = 0; pass < 4; pass++)
    for (int y = PASS_START[pass]; y < height; y += PASS_STEP[pass])
      if (!line(y)) return false;
  return true;
}

// The graphics control extension's fields, when the block is long enough.
void graphicscontrol(const GifByteType* ext, int* transparent, int* delay, int* disposal) {
  if (!ext || ext[0] < 4) return;
  *transparent = ext[1] & 1 ? ext[4] : -1;
  if (delay) *delay = ext[2] | ext[3] << 8;
  if (disposal) *disposal = (ext[1] >> 2) & 7;
}

// Reads an extension to its end; false on failure.
bool readextension(GifFileType* gif, int* transparent, int* delay, int* disposal) {
  int code;
  GifByteType* ext;
  if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR) return false;
  if (code == GRAPHICS_EXT_FUNC_CODE) graphicscontrol(ext, transparent, delay, disposal);
  while (ext) {
    if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR) return false;
  }
  return true;
}

bool fits(const GifFileType* gif) {
  const GifImageDesc& d = gif->Image;
  return d.Left >= 0 && d.Top >= 0 && d.Width >= 0 && d.Height >= 0 &&
         static_cast<int64_t>(d.Left) + d.Width <= gif->SWidth && static_cast<int64_t>(d.Top) + d.Height <= gif->SHeight;
}

// LZW codes are at most 12 bits and stand for at most 4096 pixels each, so a
// byte of image data gives fewer than 4096 pixels: an image the bytes left
// cannot hold is refused before its pixels are allocated.
const int64_t GIF_MAXRATIO = 4096;

bool datafor(const GifSrc& src, const GifImageDesc& d) {
  return static_cast<int64_t>(src.length - src.position) * GIF_MAXRATIO >= static_cast<int64_t>(d.Width) * d.Height;
}

const GifColorType BLACK = {0, 0, 0};

const GifColorType& entry(const ColorMapObject* map, int index) {
  return index < map->ColorCount ? map->Colors[index] : BLACK;
}

// *toolarge, when given, tells whether a screen past the limits was refused.
GifFileType* opengif(GifSrc* src, const char* data, int length, bool* toolarge = nullptr) {
  if (!data || length <= 0) return nullptr;
  src->data = reinterpret_cast<const unsigned char*>(data);
  src->length = static_cast<size_t>(length);
  src->position = 0;
  int error;
  GifFileType* gif = DGifOpen(src, NydGifReadFunc, &error);
  if (gif && !imgsizeok(gif->SWidth, gif->SHeight)) {
    DGifCloseFile(gif, &error);
    if (toolarge) *toolarge = true;
    return nullptr;
  }
  return gif;
}

// Frees the line buffer, closes the file and answers result.
template <class T>
T releaseGif(unsigned char* lines, GifFileType* gif, T result) {
  delete[] lines;
  int error;
  DGifCloseFile(gif, &error);
  return result;
}

// What framepixels answers for a file refused.
const int64_t GIF_DAMAGED = -1;
const int64_t GIF_TOOLARGE = -2;

// The pixels of all the images of a file, counted without decoding them:
// their compressed blocks are only stepped over. GIF_DAMAGED when the file
// is damaged or an image lies outside the screen or cannot have its data;
// GIF_TOOLARGE when the screen, or the count, passes IMG_MAXPIXELS.
int64_t framepixels(const char* data, int length) {
  GifSrc src;
  bool toolarge = false;
  GifFileType* gif = opengif(&src, data, length, &toolarge);
  if (!gif) return toolarge ? GIF_TOOLARGE : GIF_DAMAGED;
  int64_t total = 0;
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) break;
    if (type == IMAGE_DESC_RECORD_TYPE) {
      if (DGifGetImageDesc(gif) == GIF_ERROR || !fits(gif) || !datafor(src, gif->Image)) break;
      total += static_cast<int64_t>(gif->Image.Width) * gif->Image.Height;
      if (total > IMG_MAXPIXELS) return releaseGif<int64_t>(nullptr, gif, GIF_TOOLARGE);
      int codesize;
      GifByteType* block;
      if (DGifGetCode(gif, &codesize, &block) == GIF_ERROR) break;
      while (block && DGifGetCodeNext(gif, &block) != GIF_ERROR) {
      }
      if (block) break;
    } else if (type == EXTENSION_RECORD_TYPE) {
      int transparent = -1;
      if (!readextension(gif, &transparent, nullptr, nullptr)) break;
    } else if (type == TERMINATE_RECORD_TYPE) {
      return releaseGif<int64_t>(nullptr, gif, total);
    }
  }
  return releaseGif<int64_t>(nullptr, gif, GIF_DAMAGED);
}

GifPict* releaseGifAnimated(unsigned char* line, GifFileType* gif, GifPict* pict, GifPict* result) {
  if (pict != result) delete pict;
  return releaseGif(line, gif, result);
}

}  // namespace

char* stdloadGif(Memory*, const char* data, int length, int* width, int* height) {
  GifSrc src;
  GifFileType* gif = opengif(&src, data, length);
  if (!gif) return nullptr;
  size_t sw = gif->SWidth, sh = gif->SHeight;
  // Row 0 is a scratch line; rows 1.. are the screen. Made at the first image
  // or at the end, so that a file cut short of its images costs nothing.
  unsigned char* rows = nullptr;
  auto canvas = [&]() {
    if (!rows) {
      rows = new (std::nothrow) unsigned char[sw * (sh + 1) + 1];
      if (rows) memset(rows, gif->SBackGroundColor, sw * (sh + 1));
    }
    return rows != nullptr;
  };
  int transparent = -1;
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) return releaseGif<char*>(rows, gif, nullptr);
    if (type == IMAGE_DESC_RECORD_TYPE) {
      if (DGifGetImageDesc(gif) == GIF_ERROR || !fits(gif) || !datafor(src, gif->Image) || !canvas())
        return releaseGif<char*>(rows, gif, nullptr);
      const GifImageDesc d = gif->Image;
      bool ok = eachrow(d.Height, d.Interlace, [&](int y) {
        unsigned char* dst = rows + (1 + static_cast<size_t>(d.Top) + y) * sw + d.Left;
        if (transparent < 0) return DGifGetLine(gif, dst, d.Width) != GIF_ERROR;
        if (DGifGetLine(gif, rows, d.Width) == GIF_ERROR) return false;
        for (int x = 0; x < d.Width; x++)
          if (rows[x] != transparent) dst[x] = rows[x];
        return true;
      });
      if (!ok) return releaseGif<char*>(rows, gif, nullptr);
    } else if (type == EXTENSION_RECORD_TYPE) {
      if (!readextension(gif, &transparent, nullptr, nullptr)) return releaseGif<char*>(rows, gif, nullptr);
    } else if (type == TERMINATE_RECORD_TYPE) {
      break;
    }
  }
  const ColorMapObject* map = gif->Image.ColorMap ? gif->Image.ColorMap : gif->SColorMap;
  if (!map || !canvas()) return releaseGif<char*>(rows, gif, nullptr);
  char* pixels = new (std::nothrow) char[sw * sh * 4 + 1];
  if (!pixels) return releaseGif<char*>(rows, gif, nullptr);
  // The four bytes of every index once, then one copy a pixel.
  unsigned char colours[256][4];
  for (int i = 0; i < 256; i++) {
    const GifColorType& c = entry(map, i);
    colours[i][0] = c.Blue;
    colours[i][1] = c.Green;
    colours[i][2] = c.Red;
    colours[i][3] = 255;
  }
  unsigned char* out = reinterpret_cast<unsigned char*>(pixels);
  for (size_t i = 0; i < sw * sh; i++, out += 4) memcpy(out, colours[rows[sw + i]], 4);
  *width = static_cast<int>(sw);
  *height = static_cast<int>(sh);
  return releaseGif(rows, gif, pixels);
}

bool existColor(const ColorMapObject* map, int r, int g, int b) {
  for (int i = 0; i < map->ColorCount; i++) {
    const GifColorType& c = map->Colors[i];
    if (c.Red == r && c.Green == g && c.Blue == b) return true;
  }
  return false;
}

int findBGcolor(const ColorMapObject* map) {
  for (int b = 0; b < 256; b++)
    for (int g = 0; g < 256; g++)
      for (int r = 0; r < 256; r++)
        if (!existColor(map, r, g, b)) return r << 16 | g << 8 | b;
  return 0;
}

// Reads one line of an animated image into its pixels; -1 on failure.
int storeGifLine(unsigned char* line, GifFileType* gif, GifImage* image, int width, int row, int transparent, int key,
                 const ColorMapObject* map) {
  if (DGifGetLine(gif, line, width) == GIF_ERROR) return -1;
  unsigned char* out = reinterpret_cast<unsigned char*>(image->pixels) + static_cast<size_t>(row) * width * 4;
  for (int x = 0; x < width; x++, out += 4) {
    if (line[x] == transparent) {
      out[0] = static_cast<unsigned char>(key);
      out[1] = static_cast<unsigned char>(key >> 8);
      out[2] = static_cast<unsigned char>(key >> 16);
      out[3] = 0;
    } else {
      const GifColorType& c = entry(map, line[x]);
      out[0] = c.Blue;
      out[1] = c.Green;
      out[2] = c.Red;
      out[3] = 255;
    }
  }
  return 0;
}

GifPict* stdloadGifAnimated(Memory* m, const char* data, int length) {
  // The frames together keep within the limit of one image: a first pass
  // counts them, so that nothing is allocated for an animation refused.
  // A valid file refused for its size says so: nothing else would tell it
  // from a damaged one.
  int64_t total = framepixels(data, length);
  if (total == GIF_TOOLARGE) {
    char line[128];
    snprintf(line, sizeof line, "GIF : more than %d pixels (the screen, or the frames together) refused\n",
             static_cast<int>(IMG_MAXPIXELS));
    imgwarning(m, line);
  }
  if (total < 0) return nullptr;
  GifSrc src;
  GifFileType* gif = opengif(&src, data, length);
  if (!gif) return nullptr;
  size_t sw = gif->SWidth;
  unsigned char* line = new (std::nothrow) unsigned char[sw + 1];
  if (!line) return releaseGif<GifPict*>(nullptr, gif, nullptr);
  memset(line, gif->SBackGroundColor, sw);
  int background = 0;
  if (gif->SColorMap) {
    const GifColorType& c = entry(gif->SColorMap, gif->SBackGroundColor);
    background = c.Red << 16 | c.Green << 8 | c.Blue;
  }
  GifPict* pict = new GifPict(gif->SWidth, gif->SHeight, background);
  GifImage* last = nullptr;
  int transparent = -1, delay = -1, disposal = -1;
  total = 0;  // pixels of the frames so far
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) return releaseGifAnimated(line, gif, pict, nullptr);
    if (type == IMAGE_DESC_RECORD_TYPE) {
      if (DGifGetImageDesc(gif) == GIF_ERROR || !fits(gif) || !datafor(src, gif->Image))
        return releaseGifAnimated(line, gif, pict, nullptr);
      const GifImageDesc d = gif->Image;
      total += static_cast<int64_t>(d.Width) * d.Height;
      if (total > IMG_MAXPIXELS) return releaseGifAnimated(line, gif, pict, nullptr);
      const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
      if (!map) return releaseGifAnimated(line, gif, pict, nullptr);
      int key = transparent < 0 ? -1 : findBGcolor(map);
      GifImage* image = new GifImage(last, d.Left, d.Top, d.Width, d.Height, key, delay, disposal);
      if (!last) pict->first = image;
      last = image;
      if (!image->pixels) return releaseGifAnimated(line, gif, pict, nullptr);
      bool ok = eachrow(d.Height, d.Interlace, [&](int y) {
        return storeGifLine(line, gif, image, d.Width, y, transparent, key, map) == 0;
      });
      if (!ok) return releaseGifAnimated(line, gif, pict, nullptr);
    } else if (type == EXTENSION_RECORD_TYPE) {
      if (!readextension(gif, &transparent, &delay, &disposal)) return releaseGifAnimated(line, gif, pict, nullptr);
    } else if (type == TERMINATE_RECORD_TYPE) {
      return releaseGifAnimated(line, gif, pict, pict);
    }
  }
}
