// Fonts of the operating system, beside the "FNT0" bitmap fonts: made,
// measured, drawn into bitmaps and deleted by the host. The Windows build
// has them (win32/win_fonthost.cpp, GDI); the Unix builds have none
// (media/unx_fonthost.cpp: nothing is ever made).
#ifndef NYD_FONT_HOST_H
#define NYD_FONT_HOST_H

class Nydbitmap;

// Font flags of fontCreate.
constexpr int FONTFLAG_BOLD = 1;
constexpr int FONTFLAG_ITALIC = 2;
constexpr int FONTFLAG_UNDERLINE = 4;
constexpr int FONTFLAG_STRIKED = 8;
constexpr int FONTFLAG_PIXEL = 16;  // the size is in points: converted by the screen's dpi
constexpr int FONTFLAG_UTF16 = 32;  // texts are UTF-16LE, two bytes a character

// A font of the given face, size (cell height) and flags; null when none
// is made.
void* fonthost_create(const char* face, int size, int flags);
void fonthost_delete(void* handle);
// The cell height and the average character width.
int fonthost_height(void* handle);
int fonthost_width(void* handle);
// The extent of a text of len bytes (len / 2 characters for UTF-16):
// the width in the low 16 bits, the height in the high 16 bits.
unsigned fonthost_extent(void* handle, int utf16, const char* text, int len);
// Draws a text into the bitmap (colours 0xRRGGBB, background < 0 none;
// align as bitmapText's). Nothing when the bitmap cannot be drawn on.
void fonthost_draw(Nydbitmap* b, void* handle, int utf16, int x, int y, int align, const char* text,
                   int len, int colour, int background);

#endif
