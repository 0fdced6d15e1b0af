// Ogg Vorbis over libvorbisfile, libvorbisenc and libogg: a decoder reading
// a copy of a whole stream through memory callbacks, and a VBR encoder that
// always writes two channels and hands out the pages completed so far.
#ifndef NYD_OGGCODEC_H
#define NYD_OGGCODEC_H

#include <cstdint>
#include <vorbis/codec.h>
#include <vorbis/vorbisfile.h>

#include "prodbuffer.h"

class Oggsrc {
 public:
  Oggsrc(const char* bytes, int n);
  ~Oggsrc();
  Oggsrc(const Oggsrc&) = delete;
  Oggsrc& operator=(const Oggsrc&) = delete;
  bool opened() const { return channels != -1; }
  // The copy or the decoder state could not be allocated (never opened;
  // length is then 0).
  bool failed() const { return !data || !vf; }
  // The most bytes that a read of frames whole frames may give: what is
  // left of the frames counted (0 for a stream not opened or ended).
  int64_t readable(int64_t frames) const;
  // Decodes up to frames whole frames of 16-bit little-endian PCM into dst,
  // which has room for readable (frames) bytes: the caller's result itself,
  // so that no buffer is filled and copied. Stops early at the end of the
  // stream, a hole or an error; answers the bytes of the whole frames
  // written.
  int64_t read(int64_t frames, char* dst);

  char* data;
  int64_t length;  // the bytes kept (oggkept.h)
  int64_t position = 0;
  OggVorbis_File* vf;
  int channels = -1;
  int total = -1;  // PCM frames of the links read
  int rate = -1;
  // The leading links of a chained stream that share the first link's
  // channels and rate: only they are counted and read, so that no frame
  // comes out in a format the caller was not told.
  int links = 0;
  bool ended = false;  // a link in another format has been met
  int64_t left = 0;    // frames counted and not read yet
};

class Oggencode {
 public:
  Oggencode() = default;
  ~Oggencode();
  Oggencode(const Oggencode&) = delete;
  Oggencode& operator=(const Oggencode&) = delete;
  // 0, or the encoder refuses the settings (the object is then only to be
  // deleted).
  int begin(int stereo, int rate, int quality);
  // Encodes n bytes of 16-bit little-endian PCM; null data ends the stream.
  void encode(const char* bytes, int n);
  Prodbuffer out;

 private:
  ogg_stream_state os{};
  ogg_page og{};
  ogg_packet op{};
  vorbis_info vi{};
  vorbis_comment vc{};
  vorbis_dsp_state vd{};
  vorbis_block vb{};
  int stereo = 0;
  int started = 0;  // 1 once info is set up, 2 once every state is
  bool ended = false;
  void page();
  void drain();
};

#endif
