// The links of a chained Ogg stream, found in one pass over its pages with
// libogg's own page reader (so that a page here is what vorbisfile takes
// for one). A link is a group of streams begun together (start pages one
// after the other) and their later pages; the next start page after a page
// that begins no stream begins the next link. Whether a link can be
// decoded is left to vorbisfile, given that link's bytes alone.
#ifndef NYD_OGGSCAN_H
#define NYD_OGGSCAN_H

#include <cstdint>

// A link's bytes in the stream, and the frames it gives (set by the
// decoder once it has decoded the link).
struct Ogglink {
  int64_t start;
  int64_t end;
  int64_t frames;
};

// More streams begun by one link than any real file has: the link is not
// taken (vorbisfile's open is quadratic in them).
constexpr int OGG_GROUP_MAX = 64;

// How many links the n bytes hold; they are put in a malloc'd array
// (*links, null when there are none), frames 0; the first link's bytes begin at byte 0,
// the others' at their first start page. The links end before the first
// page that:
// - begins no stream while no link has begun;
// - is of a stream that its link did not begin;
// - belongs to a stream already met that it cannot carry on (it begins that
//   stream again, follows its last page, or does not go forward in page
//   number), as when two streams of one serial number are joined;
// - is the start page of stream OGG_GROUP_MAX + 1 of a link (that link is
//   dropped whole).
// Bytes that are not pages are skipped as vorbisfile skips them; memory
// running out ends the links where the scan had come.
int oggscan(const char* bytes, int64_t n, Ogglink** links);

#endif
