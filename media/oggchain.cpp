// Each link's headers read with libogg and libvorbis as vorbisfile reads
// them, into a state of this scan's own, always cleared.
#include "oggchain.h"

#include <algorithm>

// vorbisfile gives up looking for a link's next header page after this
// many bytes that are not pages.
constexpr int64_t HEADER_SEARCH = 65536;

Oggchain::Oggchain() {
  ogg_stream_init(&os, 0);
  vorbis_info_init(&vi);
  vorbis_comment_init(&vc);
}

Oggchain::~Oggchain() {
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  ogg_stream_clear(&os);
}

bool Oggchain::ingroup(int serial) const { return std::find(group.begin(), group.end(), serial) != group.end(); }

bool Oggchain::refuse(int64_t at) {
  stop = at;
  state = STOPPED;
  return false;
}

bool Oggchain::page(ogg_page* page, int64_t at, int64_t skipped) {
  int serial = ogg_page_serialno(page);
  bool bos = ogg_page_bos(page) != 0;
  switch (state) {
    case NONE:
      if (skipped >= HEADER_SEARCH || !bos) return refuse(0);
      return begin(page, at);
    case AUDIO:
      if (!bos && ingroup(serial)) return true;
      // Any other page is where vorbisfile looks for the next link's
      // headers, so it must begin one.
      if (!bos || ingroup(serial)) return refuse(at);
      return begin(page, at);
    case GROUP:
      if (skipped >= HEADER_SEARCH) return refuse(linkstart);
      if (vorbis && serial == os.serialno) {
        ogg_stream_pagein(&os, page);
        state = HEADERS;
        return takeheaders();
      }
      if (bos) return groupstart(page);
      // The first page after the group that is not the Vorbis stream's
      // own is passed over.
      if (!vorbis || !ingroup(serial)) return refuse(linkstart);
      state = HEADERS;
      return takeheaders();
    case HEADERS:
      // vorbisfile would let one stream begin among the headers, but its
      // search for the link's end could then stop there.
      if (skipped >= HEADER_SEARCH || bos || !ingroup(serial)) return refuse(linkstart);
      if (serial != os.serialno) return true;
      ogg_stream_pagein(&os, page);
      return takeheaders();
    case STOPPED:
      break;
  }
  return false;
}

int64_t Oggchain::end(int64_t at) const {
  if (state == STOPPED) return stop;
  if (state == GROUP || state == HEADERS) return linkstart;
  return at;
}

bool Oggchain::begin(ogg_page* page, int64_t at) {
  linkstart = at;
  group.clear();
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  vorbis_info_init(&vi);
  vorbis_comment_init(&vc);
  vorbis = false;
  headers = 0;
  state = GROUP;
  return groupstart(page);
}

// A page that begins a stream of the link's group: the first whose first
// packet is a Vorbis identification header is the link's Vorbis stream.
bool Oggchain::groupstart(ogg_page* page) {
  int serial = ogg_page_serialno(page);
  if (ingroup(serial)) return refuse(linkstart);
  group.push_back(serial);
  if (vorbis) return true;
  ogg_stream_reset_serialno(&os, serial);
  ogg_stream_pagein(&os, page);
  ogg_packet op;
  if (ogg_stream_packetout(&os, &op) <= 0 || !vorbis_synthesis_idheader(&op)) return true;
  vorbis = true;
  if (vorbis_synthesis_headerin(&vi, &vc, &op)) return refuse(linkstart);
  headers = 1;
  if (links == 0) {
    rate = vi.rate;
    channels = vi.channels;
  } else if (vi.rate != rate || vi.channels != channels) {
    return refuse(linkstart);
  }
  return true;
}

// The comment and setup headers, as far as the pages so far hold them.
bool Oggchain::takeheaders() {
  ogg_packet op;
  while (headers < 3) {
    int r = ogg_stream_packetout(&os, &op);
    if (r == 0) return true;
    if (r < 0 || vorbis_synthesis_headerin(&vi, &vc, &op)) return refuse(linkstart);
    headers++;
  }
  links++;
  state = AUDIO;
  return true;
}
