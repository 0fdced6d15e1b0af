// Scanning an Ogg stream's pages with libogg's own page reader, so that what
// counts as a page here is what vorbisfile takes for one.
#include "oggrestart.h"

#include <cstdint>
#include <cstring>
#include <ogg/ogg.h>
#include <unordered_map>

namespace {

struct Logical {
  uint32_t pageno;
  bool ended;
};

using Streams = std::unordered_map<int, Logical>;

// Records the page in its logical stream; true when the stream was met
// before and the page cannot follow what it had.
bool beginsagain(Streams& streams, ogg_page* page) {
  // The header's 32 bits, whatever the width of the library's long.
  uint32_t pageno = static_cast<uint32_t>(ogg_page_pageno(page));
  auto [it, added] = streams.try_emplace(ogg_page_serialno(page), Logical{pageno, false});
  Logical& s = it->second;
  if (!added && (ogg_page_bos(page) || s.ended || pageno <= s.pageno)) return true;
  s.pageno = pageno;
  s.ended = ogg_page_eos(page) != 0;
  return false;
}

}  // namespace

int64_t oggrestart(const char* bytes, int64_t n) {
  // Fed in pieces: the page reader's buffer stays near one page.
  constexpr int64_t PIECE = 65536;
  ogg_sync_state sync;
  ogg_sync_init(&sync);
  Streams streams;
  int64_t fed = 0, at = 0, end = n;
  for (;;) {
    ogg_page page;
    long r = ogg_sync_pageseek(&sync, &page);
    if (r > 0 && beginsagain(streams, &page)) {
      end = at;
      break;
    }
    at += r < 0 ? -r : r;
    if (r != 0) continue;
    if (fed == n) break;
    long len = static_cast<long>(n - fed < PIECE ? n - fed : PIECE);
    char* buf = ogg_sync_buffer(&sync, len);
    if (!buf) break;
    memcpy(buf, bytes + fed, static_cast<size_t>(len));
    ogg_sync_wrote(&sync, len);
    fed += len;
  }
  ogg_sync_clear(&sync);
  return end;
}
