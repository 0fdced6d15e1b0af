// The Unix builds have no operating-system fonts: fontCreate gives nil and
// only "FNT0" fonts exist, so the other calls are never reached.
#include "font_host.h"

void* fonthost_create(const char*, int, int) { return nullptr; }
void fonthost_delete(void*) {}
int fonthost_height(void*) { return 0; }
int fonthost_width(void*) { return 0; }
unsigned fonthost_extent(void*, int, const char*, int) { return 0; }
void fonthost_draw(Nydbitmap*, void*, int, int, int, int, const char*, int, int, int) {}
