// The bitmap library: its natives table, registered with the Memory as
// context, and the release functions of its Bitmap and Font blocks. It keeps
// no object of its own; init fills the colour tables and makes the system
// font.
#include "win_bitmap_natives.h"

#include <cstdint>

#include "bitmap_display.h"
#include "bitmap_natives_int.h"
#include "compiler.h"
#include "memory.h"
#include "terminal.h"
#include "util.h"

// Release function for Bitmap blocks: logs the object's address, cut to an int, at terminal level
// 4, then deletes it as a Nydbitmap.
void bmpForget(Memory* m, void* obj) {
  m->term->printf(4, "Forget bitmap %d\n", static_cast<int>(reinterpret_cast<intptr_t>(obj)));
  delete static_cast<Nydbitmap*>(obj);
}

// Release function for Font blocks, logged the same way as bitmaps.
void fontForget(Memory* m, void* obj) {
  m->term->printf(4, "Forget font %d\n", static_cast<int>(reinterpret_cast<intptr_t>(obj)));
  Nydfont* f = static_cast<Nydfont*>(obj);
  // fontheld reads the font, so this must run before delete; m->external receives the negative of
  // what it reports.
  m->external(-fontheld(f));
  delete f;
}

namespace {

// One row per registered item, in registration order; nydbitmapInit splits the rows into four
// parallel arrays for addnative.
struct BitmapEntry {
  const char* name;  // null for a type: types are known by their node
  // A native function for function rows, a value built by CONSTANT for constant rows, and 0 for
  // types.
  NATIVEVAL val;
  // For functions, the argument count, matching the arguments listed in the type (bitmapToWindow
  // takes 8, and its signature lists 8); type rows use CODE_TYPE and constants CODE_VAR.
  int code;
  // Signature text in the language's notation, or the type's name for CODE_TYPE rows.
  const char* type;
};

// n shifted left by one bit, through uint32_t so a negative n shifts without undefined behaviour;
// CONSTANT(8) is 16, with bit 0 clear.
constexpr NATIVEVAL CONSTANT(int n) { return static_cast<NATIVEVAL>(static_cast<uint32_t>(n) << 1); }

// The registration order is part of the library's interface.
const BitmapEntry bitmaptable[] = {
    {nullptr, 0, CODE_TYPE, "Bitmap"},
    {nullptr, 0, CODE_TYPE, "Window"},
    {"bitmapCreate", NATIVEFUN(bitmapCreate), 2, "fun[I I]Bitmap"},
    {"bitmapDestroy", NATIVEFUN(bitmapDestroy), 1, "fun[Bitmap]Bitmap"},
    {"bitmapErase", NATIVEFUN(bitmapErase), 2, "fun[Bitmap I]Bitmap"},
    {"bitmapToWindow", NATIVEFUN(bitmapToWindow), 8, "fun[Window I I Bitmap I I I I]Window"},
    {"bitmapFromFile", NATIVEFUN(bitmapFromFile), 1, "fun[S]Bitmap"},
    {"bitmapLine", NATIVEFUN(bitmapLine), 6, "fun[Bitmap I I I I I]Bitmap"},
    {"bitmapToBitmap", NATIVEFUN(bitmapToBitmap), 9, "fun[Bitmap I I Bitmap I I I I I]Bitmap"},
    {"bitmapStretch", NATIVEFUN(bitmapStretch), 11, "fun[Bitmap I I I I Bitmap I I I I I]Bitmap"},
    {"bitmapToBitmapEor", NATIVEFUN(bitmapToBitmapEor), 8, "fun[Bitmap I I Bitmap I I I I]Bitmap"},
    {"bitmapToBitmapAdd", NATIVEFUN(bitmapToBitmapAdd), 8, "fun[Bitmap I I Bitmap I I I I]Bitmap"},
    {"bitmapToBitmapMul", NATIVEFUN(bitmapToBitmapMul), 8, "fun[Bitmap I I Bitmap I I I I]Bitmap"},
    {"bitmapToBitmapAlpha", NATIVEFUN(bitmapToBitmapAlpha), 11,
     "fun[Bitmap I I Bitmap I I Bitmap I I I I]Bitmap"},
    {"bitmapToBitmapAlphaConst", NATIVEFUN(bitmapToBitmapAlphaConst), 10,
     "fun[Bitmap I I Bitmap I I I I I I]Bitmap"},
    {"bitmapW", NATIVEFUN(bitmapW), 1, "fun[Bitmap]I"},
    {"bitmapH", NATIVEFUN(bitmapH), 1, "fun[Bitmap]I"},
    {nullptr, 0, CODE_TYPE, "Font"},
    {"bitmapText", NATIVEFUN(bitmapText), 8, "fun[Bitmap I I I S Font I I]Bitmap"},
    {"fontW", NATIVEFUN(fontW), 1, "fun[Font]I"},
    {"fontH", NATIVEFUN(fontH), 1, "fun[Font]I"},
    {"ALIGN_BASELINE", CONSTANT(8), CODE_VAR, "I"},
    {"ALIGN_BOTTOM", CONSTANT(4), CODE_VAR, "I"},
    {"ALIGN_TOP", CONSTANT(0), CODE_VAR, "I"},
    {"ALIGN_CENTER", CONSTANT(2), CODE_VAR, "I"},
    {"ALIGN_RIGHT", CONSTANT(1), CODE_VAR, "I"},
    {"ALIGN_LEFT", CONSTANT(0), CODE_VAR, "I"},
    {"bitmapFromGif", NATIVEFUN(bitmapFromGif), 1, "fun[S][I I I list[Bitmap I I I I I]]"},
    {"bitmapFromTab", NATIVEFUN(bitmapFromTab), 2, "fun[Bitmap tab I]Bitmap"},
    {"bitmapToTab", NATIVEFUN(bitmapToTab), 1, "fun[Bitmap]tab I"},
    {"bitmapBox", NATIVEFUN(bitmapBox), 6, "fun[Bitmap I I I I I]Bitmap"},
    {"bitmapBoxF", NATIVEFUN(bitmapBoxF), 6, "fun[Bitmap I I I I I]Bitmap"},
    {"bitmapCircleF", NATIVEFUN(bitmapCircleF), 6, "fun[Bitmap I I I I I]Bitmap"},
    {"bitmapCircle", NATIVEFUN(bitmapCircle), 6, "fun[Bitmap I I I I I]Bitmap"},
    {"bitmapFlatPoly", NATIVEFUN(bitmapFlatPoly), 3, "fun[Bitmap list[I I] I]Bitmap"},
    {"bitmapPoly", NATIVEFUN(bitmapPoly), 4, "fun[Bitmap list[I I I I] Bitmap I]Bitmap"},
    {"bitmapPlot", NATIVEFUN(bitmapPlot), 4, "fun[Bitmap I I I]Bitmap"},
    {"fontCreate", NATIVEFUN(fontCreate), 3, "fun[S I I]Font"},
    {"FONT_BOLD", CONSTANT(1), CODE_VAR, "I"},
    {"FONT_ITALIC", CONSTANT(2), CODE_VAR, "I"},
    {"FONT_UNDERLINE", CONSTANT(4), CODE_VAR, "I"},
    {"FONT_STRIKED", CONSTANT(8), CODE_VAR, "I"},
    {"FONT_PIXEL", CONSTANT(16), CODE_VAR, "I"},
    {"fontDestroy", NATIVEFUN(fontDestroy), 1, "fun[Font]Font"},
    {"bitmapToGif", NATIVEFUN(bitmapToGif), 4, "fun[Bitmap list[I I I] I I]S"},
    {"bitmapScale", NATIVEFUN(bitmapScale), 2, "fun[Bitmap Bitmap]Bitmap"},
    {"bitmapToJpg", NATIVEFUN(bitmapToJpg), 2, "fun[Bitmap I]S"},
    {"clipboardCopyS", NATIVEFUN(clipboardCopyS), 1, "fun[S]S"},
    {"clipboardPasteS", NATIVEFUN(clipboardPasteS), 0, "fun[]S"},
    {"fontStringW", NATIVEFUN(fontStringW), 2, "fun[Font S]I"},
    {"fontStringH", NATIVEFUN(fontStringH), 2, "fun[Font S]I"},
    {"bitmapRgb2Yuv", NATIVEFUN(bitmapRgb2Yuv), 1, "fun[Bitmap]Bitmap"},
    {"bitmapYuv2Rgb", NATIVEFUN(bitmapYuv2Rgb), 1, "fun[Bitmap]Bitmap"},
    {"bitmapExtract", NATIVEFUN(bitmapExtract), 3, "fun[B Bitmap I]B"},
    {"bitmapInsert", NATIVEFUN(bitmapInsert), 3, "fun[S Bitmap I]S"},
    {"bitmapExtract4", NATIVEFUN(bitmapExtract4), 3, "fun[B Bitmap I]B"},
    {"bitmapInsert4", NATIVEFUN(bitmapInsert4), 3, "fun[S Bitmap I]S"},
    {"FONT_UTF16", CONSTANT(32), CODE_VAR, "I"},
    {"bitmapFromData", NATIVEFUN(bitmapFromData), 1, "fun[S]Bitmap"},
    {"bitmapBoxM", NATIVEFUN(bitmapBoxM), 8, "fun[Bitmap I I I I I I I]Bitmap"},
    {"fontFromData", NATIVEFUN(fontFromData), 1, "fun[S]Font"},
    {"bitmapGet", NATIVEFUN(bitmapGet), 3, "fun[Bitmap I I]I"},
    {"bitmapToPng", NATIVEFUN(bitmapToPng), 2, "fun[Bitmap I]S"},
    {"bitmapEraseAlpha", NATIVEFUN(bitmapEraseAlpha), 2, "fun[Bitmap I]Bitmap"},
    {"bitmapAlphaToGray", NATIVEFUN(bitmapAlphaToGray), 8, "fun[Bitmap I I Bitmap I I I I]Bitmap"},
    {"bitmapGrayToAlpha", NATIVEFUN(bitmapGrayToAlpha), 8, "fun[Bitmap I I Bitmap I I I I]Bitmap"},
};

// Derived from the array itself, so the loop and addnative always see exactly the rows the table
// has.
constexpr int NBITMAP = static_cast<int>(sizeof bitmaptable / sizeof bitmaptable[0]);
// Adding or removing a row breaks the build until this count is changed, which keeps the size of
// the interface stated in the source.
static_assert(NBITMAP == 66, "the bitmap table has 66 entries");

}  // namespace

// Colour tables and the system font are made first, then the table is copied column by column and
// handed to the compiler's addnative, whose result is returned; the first and last parameters are
// not used.
int nydbitmapInit(void*, Memory* m, void**) {
  initcolortab();
  initsystemfont();
  // Static so the arrays stay valid after this function returns, whatever addnative keeps of them;
  // each call rewrites them with the same values.
  static const char* names[NBITMAP];
  static NATIVEVAL vals[NBITMAP];
  static int codes[NBITMAP];
  static const char* types[NBITMAP];
  // Row i of the table becomes entry i of each array, so the four arrays stay aligned index by
  // index.
  for (int i = 0; i < NBITMAP; i++) {
    names[i] = bitmaptable[i].name;
    vals[i] = bitmaptable[i].val;
    codes[i] = bitmaptable[i].code;
    types[i] = bitmaptable[i].type;
  }
  // NBITMAP tells addnative how many entries each array holds.
  return m->util->compiler->addnative(NBITMAP, names, vals, codes, types, m);
}

// Nothing to free: init allocates no per-instance object, and its arrays are static.
void nydbitmapRelease(void*) {}
