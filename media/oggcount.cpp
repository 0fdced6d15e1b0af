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

// A libvorbis synthesis state fed blocks of silence.
class Tracker {
 public:
  explicit Tracker(vorbis_info* vi) {
    if (vorbis_synthesis_init(&vd, vi)) return;  // it has cleared vd
    vorbis_block_init(&vd, &vb);
    ready = 1;
    // Every channel reads the same zeros, as long as the longest block.
    long longest = vorbis_info_blocksize(vi, 1);
    zeros = static_cast<float*>(calloc(static_cast<size_t>(longest > 0 ? longest : 1), sizeof(float)));
    channels = static_cast<float**>(malloc(static_cast<size_t>(vi->channels > 0 ? vi->channels : 1) * sizeof(float*)));
    if (!zeros || !channels) return;
    for (int c = 0; c < vi->channels; c++) channels[c] = zeros;
    ready = 2;
  }
  ~Tracker() {
    if (ready) {
      vb.pcm = nullptr;
      vorbis_block_clear(&vb);
      vorbis_dsp_clear(&vd);
    }
    free(zeros);
    free(channels);
  }
  Tracker(const Tracker&) = delete;
  Tracker& operator=(const Tracker&) = delete;
  bool usable() const { return ready == 2; }
  // The frames that the packet adds, as decoding it would.
  int frames(ogg_packet* op) {
    if (vorbis_synthesis_trackonly(&vb, op)) return 0;
    // Mixed into the window's overlap as silence: blockin reads the
    // block's samples and never writes them.
    vb.pcm = channels;
    vorbis_synthesis_blockin(&vd, &vb);
    int n = vorbis_synthesis_pcmout(&vd, nullptr);
    vorbis_synthesis_read(&vd, n);
    return n;
  }

 private:
  vorbis_dsp_state vd{};
  vorbis_block vb{};
  int ready = 0;  // 1 once vd and vb are set up, 2 once the zeros are too
  float* zeros = nullptr;
  float** channels = nullptr;
};

}  // namespace

int64_t oggcount(OggVorbis_File* vf, int64_t limit, bool* broken) {
  Tracker track(vf->vi);
  *broken = !track.usable();
  if (*broken) return 0;
  int64_t frames = 0;
  ogg_packet op;
  ogg_page page;
  for (;;) {
    // The packets that the headers' pages left, then those of each page.
    for (int r; (r = ogg_stream_packetout(&vf->os, &op)) != 0;) {
      // A hole: ov_read reports it and reads on.
      if (r < 0) continue;
      if ((frames += track.frames(&op)) >= limit) {
        *broken = true;
        return limit;
      }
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
