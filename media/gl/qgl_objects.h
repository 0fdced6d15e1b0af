// The objects behind the GL language types: a texture with the RGBA copy of
// the last bitmap uploaded into it, and a display list. Each takes its name
// from the context current at its creation (0 when there is none) and gives
// it back only to that context: names of another context are other objects.
#ifndef NYD_QGL_OBJECTS_H
#define NYD_QGL_OBJECTS_H

#include <cstdint>

class Memory;

class qglTexture {
 public:
  unsigned char* copy;  // width x height x 4 bytes R, G, B, A, top row first; null before the first upload
  int64_t held = 0;     // native bytes declared to the Memory for the copy and the driver's image
  unsigned int name;
  void* context;

  qglTexture();
  ~qglTexture();
  qglTexture(const qglTexture&) = delete;
  qglTexture& operator=(const qglTexture&) = delete;
};

class qglList {
 public:
  unsigned int name;
  void* context;

  qglList();
  ~qglList();
  qglList(const qglList&) = delete;
  qglList& operator=(const qglList&) = delete;
};

void qglTextureForget(Memory* m, void* obj);
void qglListForget(Memory* m, void* obj);
void feedbackBufferForget(Memory* m, void* obj);

#endif
