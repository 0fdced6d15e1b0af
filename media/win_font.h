// Nydfont: a bitmap font, one strip of 8-bit coverage bytes holding every
// glyph side by side, read from "FNT0" data, and the built-in system font;
// or a font of the operating system (media/font_host.h), which has no strip.
#ifndef NYD_WIN_FONT_H
#define NYD_WIN_FONT_H

#include <cstdint>

class Nydfont {
 public:
  int utf16;             // operating-system fonts only: texts are UTF-16LE
  void* handle;          // operating-system font, owned; null for "FNT0" fonts
  int unused;
  int n;                 // glyph count, at least 1 in a loaded font
  int* offsets;          // n + 1 column offsets, non-decreasing, at most w
  unsigned char* strip;  // h rows of w coverage bytes; null without "FNT0" data
  int w;                 // strip width
  int h;                 // height

  Nydfont();
  ~Nydfont();
  Nydfont(const Nydfont&) = delete;
  Nydfont& operator=(const Nydfont&) = delete;

  // Reads "FNT0" data: 0, or -1 for data that is short or breaks the
  // invariants above (the font then stays unusable).
  int load(const unsigned char* data, int length);
  // Makes an operating-system font (flags of media/font_host.h): 0, or -1
  // when none is made (always on the builds without such fonts).
  int loadsys(const char* face, int size, int flags);
  int system() const { return strip == nullptr ? 1 : 0; }
  int findchar(int code) const;
  // The glyph's first strip byte (row 0); W, H and its advance through the
  // out-parameters that are not null.
  const unsigned char* getchar(int code, int* stripw, int* height, int* advance) const;
  // Measures; an operating-system font asks the host.
  int width() const;
  int height() const;
  int stringW(const char* text, int len) const;
  int stringH(const char* text, int len) const;
  static int lsbtoint(const unsigned char* p);
};

// The "FNT0" data of the system font and the font made from it.
extern const unsigned char font_form[];
extern const int font_form_size;
extern Nydfont* systemFont;
// Creates systemFont once; 0, or -1 when the built-in data do not load.
int initsystemfont();

#endif
