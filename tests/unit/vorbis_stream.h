// Ogg Vorbis streams made with libvorbis's encoder for the tests.
#ifndef NYD_TEST_VORBIS_STREAM_H
#define NYD_TEST_VORBIS_STREAM_H

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <string>

#include <gtest/gtest.h>

// A stream of any channel count, rate and quality, which the encoder
// native never makes: channel c holds a sine of amplitude (c + 1) / 10 of
// full scale, under a little noise from seed (none for seed 0). Each audio
// packet gets a page of its own when pagewise (pages then end on every
// block, each with its granule position). A comment tag of commentpad
// bytes makes the headers as large as wanted.
inline std::string vorbisstream(int channels, int rate, int frames, float quality, int serial, bool pagewise,
                                unsigned seed = 1, size_t commentpad = 0) {
  vorbis_info vi;
  vorbis_comment vc;
  vorbis_dsp_state vd;
  vorbis_block vb;
  ogg_stream_state os;
  ogg_page og;
  ogg_packet op, h[3];
  std::string out;
  auto pages = [&](int (*next)(ogg_stream_state*, ogg_page*)) {
    while (next(&os, &og)) {
      out.append(reinterpret_cast<char*>(og.header), static_cast<size_t>(og.header_len));
      out.append(reinterpret_cast<char*>(og.body), static_cast<size_t>(og.body_len));
    }
  };
  vorbis_info_init(&vi);
  EXPECT_EQ(0, vorbis_encode_init_vbr(&vi, channels, rate, quality));
  vorbis_comment_init(&vc);
  if (commentpad) vorbis_comment_add_tag(&vc, "PAD", std::string(commentpad, 'x').c_str());
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_init(&os, serial);
  vorbis_analysis_headerout(&vd, &vc, &h[0], &h[1], &h[2]);
  for (ogg_packet& p : h) ogg_stream_packetin(&os, &p);
  pages(ogg_stream_flush);
  if (frames > 0) {
    float** buf = vorbis_analysis_buffer(&vd, frames);
    bool noisy = seed != 0;
    for (int c = 0; c < channels; c++)
      for (int i = 0; i < frames; i++) {
        seed = seed * 1103515245u + 12345u;
        float noise = noisy ? static_cast<float>(static_cast<int>(seed >> 16) % 2000 - 1000) / 40000.0f : 0.0f;
        buf[c][i] = 0.1f * static_cast<float>(c + 1) * std::sin(0.05f * static_cast<float>(i)) + noise;
      }
    vorbis_analysis_wrote(&vd, frames);
  }
  vorbis_analysis_wrote(&vd, 0);
  while (vorbis_analysis_blockout(&vd, &vb) == 1) {
    vorbis_analysis(&vb, nullptr);
    vorbis_bitrate_addblock(&vb);
    while (vorbis_bitrate_flushpacket(&vd, &op)) {
      ogg_stream_packetin(&os, &op);
      pages(pagewise ? ogg_stream_flush : ogg_stream_pageout);
    }
  }
  pages(ogg_stream_flush);
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}

#endif
