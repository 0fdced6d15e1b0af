// What the stream-codec natives share: the object of an external block, the
// slice of a string that a process native is given, and the result made from
// the output that has accumulated.
#ifndef NYD_STREAM_SLICE_H
#define NYD_STREAM_SLICE_H

#include <cstdint>

#include "memory.h"

class Streamout;

// The native object of an external block value; null for nil or a cleared
// block.
void* streamobject(uint32_t w);

// Clears both words of an external block value, so that neither a later
// native nor the collector reaches the object again.
void streamclear(uint32_t w);

// Pushes a new external block for obj, which holds `held` native bytes: they
// are declared to the Memory, and whoever releases obj (its forget function
// or destroy native) gives the same figure back. 0, or -1 when the block
// cannot be made (obj is then still the caller's, and nothing is declared).
int streampushobject(Memory* m, void* obj, FORGET forget, int64_t held);

// The slice (data, start, length) of a process native, as value words. Nil
// data, a negative start or length, or a start past the end give -1. A nil
// start is 0, a nil length runs to the end, and a length past the end is
// cut to it. Otherwise 0 with the slice's first byte and its length.
int streamslice(uint32_t data, uint32_t start, uint32_t length, const char** bytes, int* n);

// Replaces the nargs arguments by a string of the bytes waiting in out,
// then empties it; by nil when none wait. A failed buffer (it could not
// hold the whole output) is emptied and gives its error code (nil and a
// warning past the longest string, else out of memory).
int streamresult(Memory* m, int nargs, Streamout* out);

// Feeds the n bytes at bytes (inside a value that stays on the stack) to
// obj and replaces the nargs arguments by the output, the bytes waiting in
// out and those the feed gave, made straight into the result string (nil
// when there are none).
typedef void (*STREAMFEED)(void* obj, const char* bytes, int n);
int streamrun(Memory* m, int nargs, void* obj, Streamout* out, STREAMFEED feed, const char* bytes, int n);

// The process natives' common shape: (object, data, start, length) on the
// stack; feed is called with the object and the slice, and the object's
// output becomes the result.
typedef Streamout* (*STREAMOUT)(void* obj);
int streamprocess(Memory* m, STREAMFEED feed, STREAMOUT out);

#endif
