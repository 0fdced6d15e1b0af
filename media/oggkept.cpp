// One scan of an Ogg stream's pages with libogg's own page reader, so that
// what counts as a page here is what vorbisfile takes for one.
#include "oggkept.h"

#include <cstring>
#include <ogg/ogg.h>

#include "oggchain.h"
#include "oggrestart.h"

int64_t oggkept(const char* bytes, int64_t n) {
  // Fed in pieces: the page reader's buffer stays near one page.
  constexpr int64_t PIECE = 65536;
  ogg_sync_state sync;
  ogg_sync_init(&sync);
  Oggrestart restart;
  Oggchain chain;
  int64_t fed = 0, at = 0, skipped = 0, end = n;
  for (;;) {
    ogg_page page;
    long r = ogg_sync_pageseek(&sync, &page);
    if (r > 0 && (restart.beginsagain(&page) || !chain.page(&page, at, skipped))) {
      end = at;
      break;
    }
    at += r < 0 ? -r : r;
    skipped = r < 0 ? skipped - r : (r > 0 ? 0 : skipped);
    if (r != 0) continue;
    if (fed == n) break;
    long len = static_cast<long>(n - fed < PIECE ? n - fed : PIECE);
    char* buf = ogg_sync_buffer(&sync, len);
    if (!buf) {
      // What was not scanned is not kept.
      end = at;
      break;
    }
    memcpy(buf, bytes + fed, static_cast<size_t>(len));
    ogg_sync_wrote(&sync, len);
    fed += len;
  }
  ogg_sync_clear(&sync);
  return chain.end(end);
}
