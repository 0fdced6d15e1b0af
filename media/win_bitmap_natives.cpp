// The bitmap natives. For now only their types, which the window library's
// signatures name.
#include "win_bitmap_natives.h"

#include "compiler.h"
#include "memory.h"
#include "util.h"

static const char* const bitmapname[] = {nullptr, nullptr, nullptr};
static const NATIVEVAL bitmapval[] = {0, 0, 0};
static const int bitmapcode[] = {CODE_TYPE, CODE_TYPE, CODE_TYPE};
static const char* const bitmaptype[] = {"Bitmap", "Window", "Font"};

int nydbitmapInit(void*, Memory* m, void**) {
  return m->util->compiler->addnative(3, bitmapname, bitmapval, bitmapcode, bitmaptype, m);
}
void nydbitmapRelease(void*) {}
