// Where an Ogg stream begins again: a logical stream met a second time in
// the same bytes, as when two streams encoded with the same serial number
// are joined end to end. vorbisfile takes such streams for one: it counts
// the frames of the last page's granule position and decodes on from one
// into the other, so the decoder is given only the bytes before.
#ifndef NYD_OGGRESTART_H
#define NYD_OGGRESTART_H

#include <cstdint>

// The offset of the first page, among n bytes, whose serial number belongs
// to a stream already met and that cannot carry it on: a page that begins a
// stream, a page after that stream's last one, or a page whose sequence
// number does not go forward. n when there is none. Bytes that are not
// pages are skipped as vorbisfile skips them.
int64_t oggrestart(const char* bytes, int64_t n);

#endif
