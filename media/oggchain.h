// The links of a chained Ogg Vorbis stream, checked as vorbisfile reads
// them. vorbisfile's open reads the headers of every link before it
// answers; when a later link's cannot be read (cut, damaged, not Ogg) it
// refuses the whole stream and loses the headers of the links it had
// read, some 28 KB a link. So it is only given the links it can open, and
// of those only the leading ones that keep the first link's channels and
// rate, the only ones read anyway.
#ifndef NYD_OGGCHAIN_H
#define NYD_OGGCHAIN_H

#include <cstdint>
#include <vector>
#include <vorbis/codec.h>

class Oggchain {
 public:
  Oggchain();
  ~Oggchain();
  Oggchain(const Oggchain&) = delete;
  Oggchain& operator=(const Oggchain&) = delete;
  // Takes the next page, which begins at offset at after skipped bytes that
  // are not pages; false when the bytes kept end before it.
  bool page(ogg_page* page, int64_t at, int64_t skipped);
  // Where the bytes kept end, were they to end at offset at: there, or
  // before a link refused or whose headers are not whole by then (no byte
  // when it is the first link).
  int64_t end(int64_t at) const;

 private:
  enum State { NONE, GROUP, HEADERS, AUDIO, STOPPED };
  State state = NONE;
  int64_t linkstart = 0;
  int64_t stop = 0;
  int links = 0;  // the links whose headers are whole
  long rate = 0;
  int channels = 0;
  std::vector<int> group;  // the serial numbers that began the link
  ogg_stream_state os{};
  vorbis_info vi{};
  vorbis_comment vc{};
  bool vorbis = false;  // the link's Vorbis stream is known: os follows it
  int headers = 0;      // its header packets taken

  bool ingroup(int serial) const;
  bool begin(ogg_page* page, int64_t at);
  bool groupstart(ogg_page* page);
  bool takeheaders();
  bool refuse(int64_t at);
};

#endif
