// The bytes of an Ogg stream that the decoder is given: those before a
// stream that begins again (oggrestart.h) and before a link of a chain
// that vorbisfile could not open or that changes the first link's channels
// or rate (oggchain.h).
#ifndef NYD_OGGKEPT_H
#define NYD_OGGKEPT_H

#include <cstdint>

// How many of the n bytes are kept. Bytes that are not pages are skipped
// as vorbisfile skips them.
int64_t oggkept(const char* bytes, int64_t n);

#endif
