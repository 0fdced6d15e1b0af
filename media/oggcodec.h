// Ogg Vorbis over libvorbisfile, libvorbisenc and libogg: a decoder reading
// a copy of a whole stream through memory callbacks, and a VBR encoder that
// always writes two channels and hands out the pages completed so far.
#ifndef NYD_OGGCODEC_H
#define NYD_OGGCODEC_H

#include <cstdint>
#include <vorbis/codec.h>
#include <vorbis/vorbisfile.h>

#include "oggscan.h"
#include "prodbuffer.h"
#include "streamout.h"

// A stream is decoded link by link (oggscan.h): vorbisfile is given one
// link's bytes at a time, as a stream that cannot seek, so that it holds
// the headers of one link only and never searches the stream. Opening
// counts each link's frames, reading gives exactly that many: the count is
// what the decoder gives, whatever the granule positions claim. The
// leading links are decoded to be counted, and their frames kept, while
// these fit in OGG_PCM_KEEP bytes: a short sound or a chain of tiny links
// is set up and decoded once. The rest of the stream, from the link whose
// frames pass that size, is counted without decoding (oggcount.h) and
// decoded as it is read.
constexpr int OGG_PCM_KEEP = 1 << 20;

class Oggsrc {
 public:
  // keep: the bytes of frames that may be kept from the count.
  Oggsrc(const char* bytes, int n, int keep = OGG_PCM_KEEP);
  ~Oggsrc();
  Oggsrc(const Oggsrc&) = delete;
  Oggsrc& operator=(const Oggsrc&) = delete;
  bool opened() const { return channels != -1; }
  // The copy or the decoder state could not be allocated (never opened;
  // length is then 0).
  bool failed() const { return !data || !vf; }
  // The most bytes that a read of frames whole frames may give: what is
  // left of the frames counted, no more than a string holds (0 for a count
  // below 1, or at the end).
  int64_t readable(int64_t frames) const;
  // Decodes up to frames whole frames of 16-bit little-endian PCM into dst,
  // which has room for readable (frames) bytes: the caller's result itself,
  // so that no buffer as large is filled and copied at every call. Never
  // past the frames counted; stops early at the end of the stream or at a
  // hole after some frames. Answers the bytes written.
  int64_t read(int64_t frames, char* dst);

  char* data;
  int64_t length;  // the bytes of the links
  int64_t position = 0;  // in the link open
  OggVorbis_File* vf;
  int channels = -1;
  int total = -1;  // PCM frames of the links counted
  int rate = -1;
  // The links counted: the first, when vorbisfile opens it, then those
  // up to the first that it cannot open, that gives no frame or that
  // changes the first link's channels or rate. A link whose decoding
  // fails, that gives no frame or that brings the count to the largest
  // int is the last.
  Ogglink* links = nullptr;
  int count = 0;
  int64_t left = 0;  // frames counted and not read yet
  const char* base = nullptr;  // the bytes of the link open
  int64_t size = 0;
  // Frames read that the decoder did not give (it gave fewer than were
  // counted, or could not open a link again), given as silence.
  int64_t silent = 0;
  Prodbuffer pcm;  // the frames of the links kept

 private:
  enum Linkstate { SHUT, OPEN, SILENT };
  int keeping;  // the most bytes pcm may hold
  int kept = 0;  // the leading links whose frames pcm holds
  int pcmread = 0;  // its bytes read
  int link = 0;  // the link decoded
  Linkstate state = SHUT;
  int64_t linkleft = 0;  // its frames not read yet
  bool open(const char* bytes, const Ogglink& l);
  int64_t decodekept(int64_t limit, bool* broken, bool* keep);
  void countlinks(int n);
  void nextlink();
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
  Streamout out;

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
