// The clipboard natives on Windows: text in the CF_TEXT format.
#include <windows.h>

#include <cstring>

#include "bitmap_display.h"
#include "memory.h"
#include "stdlib_native.h"

// (text): the text stays as the result. Its bytes and a zero go to the
// clipboard, which owns the memory once SetClipboardData takes it.
int clipboardCopyS(void* context) {
  Memory* m = NATMEM(context);
  uint32_t t = m->get(0);
  if (t == NIL) return 0;
  uint32_t s = VALTOPNT(t);
  size_t n = STRLEN(s);
  HGLOBAL mem = GlobalAlloc(GMEM_DDESHARE, n + 1);
  if (!mem) return 0;
  char* p = static_cast<char*>(GlobalLock(mem));
  if (!p) {
    GlobalFree(mem);
    return 0;
  }
  memcpy(p, STRSTART(s), n);
  p[n] = 0;
  GlobalUnlock(mem);
  if (!OpenClipboard(nullptr)) {
    GlobalFree(mem);
    return 0;
  }
  EmptyClipboard();
  if (!SetClipboardData(CF_TEXT, mem)) GlobalFree(mem);
  CloseClipboard();
  return 0;
}

// (): the clipboard's text up to its first zero, or nil. Another program's
// text may lack its zero: no more than the memory's size is read.
int clipboardPasteS(void* context) {
  Memory* m = NATMEM(context);
  if (!OpenClipboard(nullptr)) return m->push(NIL);
  bool pushed = false;
  int k = 0;
  if (IsClipboardFormatAvailable(CF_TEXT) || IsClipboardFormatAvailable(CF_OEMTEXT)) {
    HANDLE mem = GetClipboardData(CF_TEXT);
    const char* p = mem ? static_cast<const char*>(GlobalLock(mem)) : nullptr;
    if (p) {
      size_t n = strnlen(p, GlobalSize(mem));
      k = m->pushbinary(p, n > 0x7fffffff ? 0x7fffffff : static_cast<int>(n));
      pushed = true;
      GlobalUnlock(mem);
    }
  }
  CloseClipboard();
  return pushed ? k : m->push(NIL);
}
