// The frame count of one link: ov_read's reading of pages and packets
// (vorbisfile.c, non-seekable), with vorbis_synthesis_trackonly in place
// of vorbis_synthesis. The two accept and refuse the same packets: they
// differ only in the decoding that follows the block's mode.
#include "oggcount.h"

#include <cstdlib>

namespace {

// vorbisfile's own read size: the page reader then holds what it would.
constexpr long READSIZE = 2048;

// The next page of the link; false at its end.
bool nextpage(OggVorbis_File* vf, ogg_page* page) {
  for (;;) {
    long r = ogg_sync_pageseek(&vf->oy, page);
    if (r > 0) return true;
    if (r < 0) continue;
    char* buf = ogg_sync_buffer(&vf->oy, READSIZE);
    if (!buf || !vf->callbacks.read_func) return false;
    size_t got = vf->callbacks.read_func(buf, 1, READSIZE, vf->datasource);
    if (got == 0) return false;
    ogg_sync_wrote(&vf->oy, static_cast<long>(got));
  }
}

// A libvorbis synthesis state fed blocks of silence: vorbisfile's own
// when it has begun decoding the link, else one made as ov_read would.
class Tracker {
 public:
  explicit Tracker(OggVorbis_File* vf) {
    if (vf->ready_state == INITSET) {
      vd = &vf->vd;
      vb = &vf->vb;
    } else {
      if (vorbis_synthesis_init(&ownvd, vf->vi)) return;  // it has cleared ownvd
      vorbis_block_init(&ownvd, &ownvb);
      vd = &ownvd;
      vb = &ownvb;
      owned = true;
    }
    // Every channel reads the same zeros, as long as the longest block.
    long longest = vorbis_info_blocksize(vf->vi, 1);
    zeros = static_cast<float*>(calloc(static_cast<size_t>(longest > 0 ? longest : 1), sizeof(float)));
    channels = static_cast<float**>(malloc(static_cast<size_t>(vf->vi->channels > 0 ? vf->vi->channels : 1) * sizeof(float*)));
    if (!zeros || !channels) return;
    for (int c = 0; c < vf->vi->channels; c++) channels[c] = zeros;
    ready = true;
  }
  ~Tracker() {
    if (vb) vb->pcm = nullptr;
    if (owned) {
      vorbis_block_clear(&ownvb);
      vorbis_dsp_clear(&ownvd);
    }
    free(zeros);
    free(channels);
  }
  Tracker(const Tracker&) = delete;
  Tracker& operator=(const Tracker&) = delete;
  bool usable() const { return ready; }
  // The frames decoded and not read yet; they are taken as read.
  int pending() {
    int n = vorbis_synthesis_pcmout(vd, nullptr);
    vorbis_synthesis_read(vd, n);
    return n;
  }
  // The frames that the packet adds, as decoding it would.
  int frames(ogg_packet* op) {
    if (vorbis_synthesis_trackonly(vb, op)) return 0;
    // Mixed into the window's overlap as silence: blockin reads the
    // block's samples and never writes them.
    vb->pcm = channels;
    vorbis_synthesis_blockin(vd, vb);
    return pending();
  }

 private:
  vorbis_dsp_state ownvd{};
  vorbis_block ownvb{};
  vorbis_dsp_state* vd = nullptr;
  vorbis_block* vb = nullptr;
  bool owned = false;
  bool ready = false;
  float* zeros = nullptr;
  float** channels = nullptr;
};

}  // namespace

int64_t oggcount(OggVorbis_File* vf, int64_t limit, bool* broken) {
  Tracker track(vf);
  *broken = !track.usable();
  if (*broken) return 0;
  int64_t frames = track.pending();
  ogg_packet op;
  ogg_page page;
  for (;;) {
    // The packets that the pages read so far left, then those of each page.
    for (int r; frames < limit && (r = ogg_stream_packetout(&vf->os, &op)) != 0;) {
      // A hole: ov_read reports it and reads on.
      if (r > 0) frames += track.frames(&op);
    }
    if (frames >= limit) {
      *broken = true;
      return limit;
    }
    if (!nextpage(vf, &page)) return frames;
    if (ogg_page_serialno(&page) != vf->current_serialno) {
      // Another stream's start would begin another link, which oggscan
      // never leaves within one; other streams' pages are passed over.
      if (ogg_page_bos(&page)) return frames;
      continue;
    }
    ogg_stream_pagein(&vf->os, &page);
  }
}
