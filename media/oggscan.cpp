// One pass over an Ogg stream's pages; every stream met is kept in a hash
// table of serial numbers, so that each page costs the same however many
// streams and links came before it.
#include "oggscan.h"

#include <cstdlib>
#include <cstring>
#include <ogg/ogg.h>

namespace {

// A logical stream: its last page number, whether that page ended it, and
// the link that began it.
struct Logical {
  uint32_t serial;
  uint32_t pageno;
  int link;
  bool ended;
  bool used;
};

// Open addressing with linear probing, at most half full.
class Serials {
 public:
  ~Serials() { free(slots); }
  Logical* find(uint32_t serial) const {
    if (!slots) return nullptr;
    for (uint32_t i = hash(serial);; i = (i + 1) & mask) {
      if (!slots[i].used) return nullptr;
      if (slots[i].serial == serial) return &slots[i];
    }
  }
  // Null when memory runs out.
  Logical* add(uint32_t serial) {
    if (2 * (used + 1) > mask + 1 && !grow()) return nullptr;
    uint32_t i = hash(serial);
    while (slots[i].used) i = (i + 1) & mask;
    slots[i] = Logical{serial, 0, 0, false, true};
    used++;
    return &slots[i];
  }

 private:
  Logical* slots = nullptr;
  uint32_t mask = 0;  // capacity - 1
  uint32_t used = 0;
  uint32_t hash(uint32_t serial) const { return (serial * 2654435761u) & mask; }
  bool grow() {
    uint32_t cap = slots ? 2 * (mask + 1) : 64;
    if (cap == 0) return false;
    Logical* old = slots;
    uint32_t oldcap = slots ? mask + 1 : 0;
    slots = static_cast<Logical*>(calloc(cap, sizeof(Logical)));
    if (!slots) {
      slots = old;
      return false;
    }
    mask = cap - 1;
    for (uint32_t i = 0; i < oldcap; i++) {
      if (!old[i].used) continue;
      uint32_t j = hash(old[i].serial);
      while (slots[j].used) j = (j + 1) & mask;
      slots[j] = old[i];
    }
    free(old);
    return true;
  }
};

class Scan {
 public:
  ~Scan() { free(links); }
  // Takes the next page, of len bytes at offset at; false when the links
  // end before it.
  bool page(ogg_page* page, int64_t at, int64_t len);
  Ogglink* links = nullptr;
  int count = 0;

 private:
  int cap = 0;
  int group = 0;       // streams begun by the last link
  bool begun = false;  // the last link has had a page that begins no stream
  Serials serials;
  bool addlink(int64_t at);
};

bool Scan::addlink(int64_t at) {
  if (count == cap) {
    int more = cap ? 2 * cap : 16;
    if (more < cap) return false;
    Ogglink* grown = static_cast<Ogglink*>(realloc(links, static_cast<size_t>(more) * sizeof(Ogglink)));
    if (!grown) return false;
    links = grown;
    cap = more;
  }
  links[count++] = Ogglink{at, at, 0};
  group = 0;
  begun = false;
  return true;
}

bool Scan::page(ogg_page* page, int64_t at, int64_t len) {
  uint32_t serial = static_cast<uint32_t>(ogg_page_serialno(page));
  // The header's 32 bits, whatever the width of the library's long.
  uint32_t pageno = static_cast<uint32_t>(ogg_page_pageno(page));
  bool bos = ogg_page_bos(page) != 0;
  Logical* s = serials.find(serial);
  if (s && (bos || s->ended || pageno <= s->pageno)) return false;
  if (bos) {
    // The first link's bytes begin with the stream's, so that vorbisfile
    // skips what comes before its first page as it would.
    if ((count == 0 || begun) && !addlink(count == 0 ? 0 : at)) return false;
    if (++group > OGG_GROUP_MAX) {
      count--;
      return false;
    }
    if (!(s = serials.add(serial))) return false;
    s->link = count - 1;
  } else {
    if (!s || s->link != count - 1) return false;
    begun = true;
  }
  s->pageno = pageno;
  s->ended = ogg_page_eos(page) != 0;
  links[count - 1].end = at + len;
  return true;
}

}  // namespace

int oggscan(const char* bytes, int64_t n, Ogglink** links) {
  // Fed in pieces: the page reader's buffer stays near one page.
  constexpr int64_t PIECE = 65536;
  ogg_sync_state sync;
  ogg_sync_init(&sync);
  Scan scan;
  int64_t fed = 0, at = 0;
  for (;;) {
    ogg_page page;
    long r = ogg_sync_pageseek(&sync, &page);
    if (r > 0 && !scan.page(&page, at, r)) break;
    at += r < 0 ? -r : r;
    if (r != 0) continue;
    if (fed == n) break;
    long len = static_cast<long>(n - fed < PIECE ? n - fed : PIECE);
    char* buf = ogg_sync_buffer(&sync, len);
    // What was not scanned is in no link.
    if (!buf) break;
    memcpy(buf, bytes + fed, static_cast<size_t>(len));
    ogg_sync_wrote(&sync, len);
    fed += len;
  }
  ogg_sync_clear(&sync);
  *links = scan.count ? scan.links : nullptr;
  if (scan.count) scan.links = nullptr;
  return scan.count;
}
