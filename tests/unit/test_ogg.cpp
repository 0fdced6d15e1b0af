// Ogg Vorbis natives: encoding in pieces, decoding through memory callbacks.
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "oggcodec.h"
#include "oggscan.h"
#include "sound_fixture.h"
#include "vorbis_stream.h"

namespace {

std::string manychannels(int channels, int frames) { return vorbisstream(channels, 44100, frames, 0.4f, 5, false, 0); }

// A stream decoded by vorbisfile itself, from memory, as a player would
// decode a file holding only that stream.
struct Reference {
  long long frames = -1;
  std::string pcm;
};

struct Source {
  const std::string* bytes;
  size_t at;
};

size_t sourceread(void* dst, size_t size, size_t count, void* src) {
  Source* s = static_cast<Source*>(src);
  size_t n = std::min(size * count, s->bytes->size() - s->at);
  memcpy(dst, s->bytes->data() + s->at, n);
  s->at += n;
  return n;
}

int sourceseek(void* src, ogg_int64_t offset, int whence) {
  Source* s = static_cast<Source*>(src);
  long long base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<long long>(s->at) : static_cast<long long>(s->bytes->size());
  s->at = static_cast<size_t>(std::clamp(base + offset, 0LL, static_cast<long long>(s->bytes->size())));
  return 0;
}

long sourcetell(void* src) { return static_cast<long>(static_cast<Source*>(src)->at); }

Reference vorbisfile(const std::string& stream) {
  Reference r;
  Source src{&stream, 0};
  OggVorbis_File vf;
  if (ov_open_callbacks(&src, &vf, nullptr, 0, {sourceread, sourceseek, nullptr, sourcetell}) < 0) return r;
  r.frames = ov_pcm_total(&vf, -1);
  char piece[4096];
  int link;
  for (long n; (n = ov_read(&vf, piece, sizeof piece, 0, 2, 1, &link)) > 0;) r.pcm.append(piece, static_cast<size_t>(n));
  ov_clear(&vf);
  return r;
}

// What vorbisfile gives of bytes read forward only (no seek function), as
// the decoder reads each link: holes passed over, any other failure ending
// the PCM. Empty when vorbisfile cannot open them.
std::string forwardpcm(const std::string& stream) {
  Source src{&stream, 0};
  OggVorbis_File vf;
  if (ov_open_callbacks(&src, &vf, nullptr, 0, {sourceread, nullptr, nullptr, nullptr}) < 0) return "";
  std::string pcm;
  char piece[4096];
  int link;
  for (long n; (n = ov_read(&vf, piece, sizeof piece, 0, 2, 1, &link)) != 0;) {
    if (n == OV_HOLE) continue;
    if (n < 0) break;
    pcm.append(piece, static_cast<size_t>(n));
  }
  ov_clear(&vf);
  return pcm;
}

// The decoder over a stream, keeping at most keep bytes of frames from
// its count, counted and read to the end in reads of piece frames. Each
// link counted has the frames that vorbisfile decodes of that link alone,
// and gives that PCM; no frame is made up as silence. The PCM read;
// nullopt when the stream does not open.
std::optional<std::string> countedisdecoded(const std::string& s, int piece, int keep) {
  Oggsrc src(s.data(), static_cast<int>(s.size()), keep);
  if (!src.opened()) return std::nullopt;
  std::string want;
  for (int i = 0; i < src.count; i++) {
    const Ogglink& l = src.links[i];
    std::string pcm = forwardpcm(s.substr(static_cast<size_t>(l.start), static_cast<size_t>(l.end - l.start)));
    EXPECT_EQ(static_cast<int64_t>(pcm.size()) / (2 * src.channels), l.frames) << "link " << i;
    want += pcm;
  }
  std::string got;
  for (;;) {
    std::string out(static_cast<size_t>(src.readable(piece)), '\0');
    int64_t n = out.empty() ? 0 : src.read(piece, &out[0]);
    if (n == 0) break;
    got.append(out, 0, static_cast<size_t>(n));
  }
  EXPECT_EQ(static_cast<size_t>(src.total) * 2 * static_cast<size_t>(src.channels), got.size());
  EXPECT_TRUE(got == want);
  EXPECT_EQ(0, src.silent);
  return got;
}

// The offsets of a stream's pages.
std::vector<size_t> pages(const std::string& s) {
  std::vector<size_t> v;
  auto byte = [&](size_t i) { return static_cast<size_t>(static_cast<unsigned char>(s[i])); };
  for (size_t at = 0; at + 27 <= s.size() && s.compare(at, 4, "OggS") == 0;) {
    size_t segments = byte(at + 26), body = 0;
    for (size_t i = 0; i < segments; i++) body += byte(at + 27 + i);
    v.push_back(at);
    at += 27 + segments + body;
  }
  return v;
}

// The chained streams that tests/ogg_links.sh makes with sox and oggenc.
std::string ogglinks(const std::string& name) {
  std::string path = std::string(NYD_TEST_OGGLINKS) + "/" + name;
  std::ifstream f(path, std::ios::binary);
  EXPECT_TRUE(f.good()) << path << " (made with sox and oggenc, which scripts/install-deps.sh installs)";
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// The first and the last page of a stream that is not Vorbis, to group with
// a link.
std::pair<std::string, std::string> otherstream() {
  ogg_stream_state os;
  ogg_stream_init(&os, 77);
  std::string page[2];
  unsigned char body[] = "not vorbis";
  for (int i = 0; i < 2; i++) {
    ogg_packet p{body, sizeof body, i == 0, i == 1, 0, i};
    ogg_stream_packetin(&os, &p);
    ogg_page og;
    while (ogg_stream_flush(&os, &og)) {
      page[i].append(reinterpret_cast<char*>(og.header), static_cast<size_t>(og.header_len));
      page[i].append(reinterpret_cast<char*>(og.body), static_cast<size_t>(og.body_len));
    }
  }
  ogg_stream_clear(&os);
  return {page[0], page[1]};
}

}  // namespace

class OggTest : public SoundTest {
 protected:
  // Encodes PCM in slices and ends the stream.
  std::string encode(int stereo, int rate, const std::string& in, const std::vector<int>& sizes) {
    uint32_t e = call("oggeCreate", {I(stereo), I(rate), I(4)});
    EXPECT_NE(NIL, e);
    std::string out = sliced("oggeProcess", e, in, sizes);
    Bytes tail = finish("oggeDestroy", e);
    EXPECT_TRUE(tail);
    if (tail) out += *tail;
    m->drop(1);
    return out;
  }
  // [decoder, channels, rate, total] as ints, the decoder left on the stack.
  std::vector<int> open(const std::string& stream, uint32_t* decoder) {
    uint32_t t = call("oggCreate", {string(stream)});
    *decoder = TABGET(VALTOPNT(t), 0);
    std::vector<int> v = ints(t);
    v.erase(v.begin());
    return v;
  }
  Bytes read(uint32_t decoder, uint32_t count) {
    Bytes r = bytesof(call("oggRead", {decoder, count}));
    m->drop(1);
    return r;
  }
  // Everything left, in reads of n frames, until "".
  std::string readall(uint32_t decoder, int n) {
    std::string all;
    for (;;) {
      Bytes r = read(decoder, I(n));
      EXPECT_TRUE(r);
      if (!r || r->empty()) return all;
      all += *r;
    }
  }
};

TEST_F(OggTest, MonoInUnevenSlicesDecodesToStereo) {
  std::string in = sine(44100, 1, 440, 44100);
  std::string stream = encode(0, 44100, in, {2, 1000, 4096, 6, 3000, 2048, 777 * 2});
  EXPECT_EQ("OggS", stream.substr(0, 4));
  uint32_t d;
  EXPECT_EQ((std::vector<int>{2, 44100, 44100}), open(stream, &d));
  std::string out = readall(d, 5000);
  ASSERT_EQ(44100u * 4, out.size());
  std::vector<int> s = samples(out);
  for (size_t i = 2000; i < 2100; i++) {
    EXPECT_EQ(s[2 * i], s[2 * i + 1]);  // both channels the same
    EXPECT_NEAR(samples(in)[i], s[2 * i], 1500) << i;
  }
  EXPECT_EQ("", *read(d, I(10)));
  EXPECT_EQ(NIL, call("oggDestroy", {d}));
  EXPECT_EQ(std::nullopt, read(d, I(10)));
  EXPECT_EQ(NIL, call("oggDestroy", {d}));
}

TEST_F(OggTest, OddBytesAreDroppedNotCarried) {
  // 4097 stereo bytes make 1024 frames; each 3-byte mono slice one frame.
  std::string in = sine(1100, 2, 300, 44100);
  std::string stream = encode(1, 44100, in.substr(0, 4097), {4097});
  uint32_t d;
  EXPECT_EQ(1024, open(stream, &d)[2]);
  stream = encode(0, 44100, in.substr(0, 300), {3});
  EXPECT_EQ(100, open(stream, &d)[2]);
}

TEST_F(OggTest, HeadersOnly) {
  uint32_t e = call("oggeCreate", {I(1), I(22050), I(0)});
  Bytes first = process("oggeProcess", e, "");
  ASSERT_TRUE(first);
  EXPECT_EQ("OggS", first->substr(0, 4));
  Bytes rest = finish("oggeDestroy", e);
  ASSERT_TRUE(rest);
  EXPECT_EQ(std::nullopt, finish("oggeDestroy", e));
  EXPECT_EQ(std::nullopt, process("oggeProcess", e, "abcd"));
  uint32_t d;
  EXPECT_EQ((std::vector<int>{2, 22050, 0}), open(*first + *rest, &d));
  EXPECT_EQ("", *read(d, I(100)));
}

TEST_F(OggTest, BadInput) {
  std::string junk(300, 'x');
  std::string log = messages(4, [&] {
    uint32_t d;
    EXPECT_EQ((std::vector<int>{-1, -1, -1}), open(junk, &d));
    EXPECT_EQ(std::nullopt, read(d, I(10)));
    EXPECT_EQ(NIL, call("oggDestroy", {d}));
  });
  EXPECT_EQ("##Ogg : could not initiate Ogg context\n", log);
  EXPECT_EQ(NIL, call("oggCreate", {NIL}));
  EXPECT_EQ(std::nullopt, read(NIL, I(10)));
  // Quality -2 is refused by the encoder; the stereo flag may be nil.
  EXPECT_EQ(NIL, call("oggeCreate", {I(1), I(44100), I(-2)}));
  EXPECT_NE(NIL, call("oggeCreate", {NIL, I(44100), I(10)}));
  // Rates that make no sense go to libvorbis as they are.
  for (int rate : {0, -1, 1, 0x3fffffff}) {
    uint32_t e = call("oggeCreate", {I(1), I(rate), I(4)});
    if (e != NIL) {
      process("oggeProcess", e, sine(3000, 2, 440, 44100));
      finish("oggeDestroy", e);
    }
    m->drop(1);
  }
  // A truncated stream gives what it holds.
  std::string stream = fixture("tone22.ogg");
  for (size_t cut : {size_t(60), stream.size() / 2, stream.size() - 1}) {
    uint32_t d;
    open(stream.substr(0, cut), &d);
    read(d, I(100000));
    m->drop(1);
  }
}

TEST_F(OggTest, FileMadeElsewhere) {
  uint32_t d;
  EXPECT_EQ((std::vector<int>{1, 22050, 6615}), open(fixture("tone22.ogg"), &d));
  EXPECT_EQ("", *read(d, I(0)));
  EXPECT_EQ("", *read(d, NIL));
  EXPECT_EQ(200u, read(d, I(100))->size());
  // A huge count is bounded by what the stream holds.
  EXPECT_EQ(2u * 6515, read(d, I(0x3fffffff))->size());
  EXPECT_EQ("", *read(d, I(0x3fffffff)));
}

// A chained stream: links one after the other, each with a serial of its own
// (each encoder draws one). Frames are counted and read through every link
// that keeps the first link's channels and rate; the first link in another
// format ends the stream. Links of 1000 frames hold their audio in a single
// page, those of 20000 in several.
TEST_F(OggTest, ChainedStreamsCountWhatTheyRead) {
  struct Link {
    int stereo, rate, frames;
  };
  struct Case {
    std::vector<Link> links;
    size_t kept;  // the leading links counted and read
  };
  const Case cases[] = {
      {{{1, 44100, 1000}, {1, 44100, 1000}}, 2},
      {{{1, 44100, 20000}, {0, 44100, 20000}}, 2},
      {{{1, 44100, 1000}, {1, 22050, 1000}}, 1},
      {{{1, 44100, 20000}, {1, 22050, 20000}}, 1},
      {{{0, 22050, 1000}, {1, 22050, 3000}, {1, 44100, 1000}, {1, 22050, 1000}}, 2},
  };
  for (const Case& c : cases) {
    std::string stream, expected;
    int frames = 0;
    for (size_t i = 0; i < c.links.size(); i++) {
      const Link& l = c.links[i];
      std::string link = encode(l.stereo, l.rate, sine(l.frames, l.stereo ? 2 : 1, 300 + 100 * i, l.rate), {4096});
      if (i < c.kept) {
        // What the link gives on its own.
        uint32_t d;
        open(link, &d);
        expected += readall(d, 4096);
        m->drop(1);
        frames += l.frames;
      }
      stream += link;
    }
    uint32_t d;
    SCOPED_TRACE(c.links.size());
    EXPECT_EQ((std::vector<int>{2, c.links[0].rate, frames}), open(stream, &d));
    std::string out = readall(d, 1500);
    EXPECT_EQ(static_cast<size_t>(frames) * 4, out.size());
    EXPECT_TRUE(out == expected);
    EXPECT_EQ("", *read(d, I(10)));
    m->drop(1);
  }
}

// Two streams with the same serial number do not make a chain: only the
// first is counted and read, whatever the lengths and however the second
// begins. vorbisfile would take them for one stream, counting the last
// page's granule position and decoding on into the second. The frames and
// the PCM are vorbisfile's own for the first stream alone.
TEST_F(OggTest, StreamsJoinedWithOneSerialGiveTheFirst) {
  // Noise, unlike a tone, fills several pages a second. Each stream is
  // encoded after the same seed, so gets the same serial.
  auto same = [&](int frames, unsigned seed) {
    std::vector<int> v;
    for (int i = 0; i < 2 * frames; i++) v.push_back(static_cast<int>((seed = seed * 1103515245u + 12345u) >> 16) % 16000 - 8000);
    srand(7);
    return encode(1, 44100, pcm(v), {4096});
  };
  std::string second = same(20000, 1), equal = same(20000, 1);
  std::string one = same(44100, 2), short06 = same(26460, 3);
  std::string half = same(22050, 4), other = same(44100, 5);
  ASSERT_EQ(one.substr(14, 4), other.substr(14, 4));
  // The second stream from a page in its middle, headers gone, and from its
  // third page, whose sequence number the first has had.
  std::vector<size_t> p = pages(other);
  ASSERT_GT(p.size(), 5u);
  std::string frommiddle = other.substr(p[p.size() / 2]), fromthird = other.substr(p[2]);
  std::string onecut = one.substr(0, one.size() * 6 / 10);
  srand(8);
  std::string chained = encode(1, 44100, sine(10000, 2, 880, 44100), {4096});
  ASSERT_NE(one.substr(14, 4), chained.substr(14, 4));
  struct Case {
    const char* what;
    std::string first, rest;
  };
  const Case cases[] = {
      {"equal lengths", equal, second},
      {"1.0 s then 0.6 s", one, short06},
      {"0.5 s then 1.0 s", half, other},
      {"a copy cut at 90 %", one, one.substr(0, one.size() * 9 / 10)},
      {"the second from a page in its middle", half, frommiddle},
      {"a cut first, then a whole second", onecut, other},
      {"a cut first, then the second from its third page", onecut, fromthird},
      // A chain stops where a link repeats an earlier serial.
      {"a chain, then the first link again", one + chained, one},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reference alone = vorbisfile(c.first);
    ASSERT_GT(alone.frames, 0);
    ASSERT_EQ(static_cast<size_t>(alone.frames) * 4, alone.pcm.size());
    uint32_t d;
    EXPECT_EQ((std::vector<int>{2, 44100, static_cast<int>(alone.frames)}), open(c.first + c.rest, &d));
    std::vector<int> got = samples(readall(d, 1500)), want = samples(alone.pcm);
    EXPECT_EQ(want.size(), got.size());
    size_t differ = 0;
    for (size_t i = 0; i < std::min(want.size(), got.size()); i++) differ += want[i] != got[i];
    EXPECT_EQ(0u, differ);
    m->drop(1);
  }
}

// A chain is counted and read up to the link that changes the rate or the
// channels, whatever lies beyond it: a cut, damage, bytes that are not Ogg.
// vorbisfile alone refuses such a chain whole (keeping the headers of the
// links it had read). The frames and the PCM are the first link's alone.
TEST_F(OggTest, AChainEndsAtTheLinkThatChangesTheRateWhateverFollows) {
  std::string link1 = ogglinks("link1.ogg"), link2 = ogglinks("link2.ogg"), link3 = ogglinks("link3.ogg");
  uint32_t d;
  ASSERT_EQ((std::vector<int>{1, 8000, 4000}), open(link1, &d));
  std::string alone = readall(d, 1000);
  ASSERT_EQ(8000u, alone.size());
  m->drop(1);
  std::string chain = link1 + link2 + link3, damaged = chain;
  damaged[link1.size() + link2.size() + 100] ^= 1;  // in the third link's headers
  std::vector<std::pair<std::string, std::string>> cases = {
      {"the three links cut inside the third", ogglinks("cut-chain.ogg")},
      {"bytes that are not Ogg in place of the third", ogglinks("junk-chain.ogg")},
      {"two links, the second cut", ogglinks("rate-cut.ogg")},
      {"the third damaged", damaged},
      {"whole", chain},
  };
  for (size_t cut = link1.size(); cut < chain.size(); cut += 211) cases.push_back({"cut at " + std::to_string(cut), chain.substr(0, cut)});
  for (const auto& [what, stream] : cases) {
    SCOPED_TRACE(what);
    EXPECT_EQ((std::vector<int>{1, 8000, 4000}), open(stream, &d));
    EXPECT_TRUE(readall(d, 1000) == alone);
    m->drop(1);
  }
}

// A later link in the first link's format is counted and read when its
// headers are whole, its Vorbis stream grouped with another or not; the
// chain ends before it when they are not.
TEST_F(OggTest, AChainEndsBeforeALinkWhoseHeadersAreNotWhole) {
  std::string link1 = ogglinks("link1.ogg"), link3 = ogglinks("link3.ogg");
  auto [begins, ends] = otherstream();
  uint32_t d;
  open(link1, &d);
  std::string alone = readall(d, 1000);
  m->drop(1);
  for (const std::string& second : {link3, begins + link3 + ends}) {
    std::string chain = link1 + second;
    EXPECT_EQ((std::vector<int>{1, 8000, 12000}), open(chain, &d));
    EXPECT_EQ(24000u, readall(d, 1000).size());
    m->drop(1);
    // link3 holds all its audio in its last page: cut anywhere before it,
    // the second link adds no frame.
    for (size_t cut = link1.size() + 1; cut < link1.size() + second.size() - ends.size(); cut += 97) {
      SCOPED_TRACE(cut);
      EXPECT_EQ((std::vector<int>{1, 8000, 4000}), open(chain.substr(0, cut), &d));
      EXPECT_TRUE(readall(d, 1000) == alone);
      m->drop(1);
    }
  }
}

// The shapes that scripts/oggshapes.py makes of link1, link3 and tiny
// (tests/ogg_links.cmake): chains in which a link cannot be decoded, grouped
// links, links that begin many streams, many small links. Whatever the
// shape, the frames counted are those read to the end, and they are those
// of the links before the first that cannot be decoded (its headers alone,
// its only audio page damaged, more streams begun than a link may begin),
// each decoded as it is alone.
TEST_F(OggTest, ChainShapesCountWhatTheyRead) {
  static_assert(OGG_GROUP_MAX == 64, "the shapes of tests/ogg_links.cmake: starts63, starts64");
  uint32_t d;
  auto alone = [&](const char* name) {
    open(ogglinks(name), &d);
    std::string pcm = readall(d, 1000);
    m->drop(1);
    return pcm;
  };
  std::string one = alone("link1.ogg"), three = alone("link3.ogg"), tiny = alone("tiny.ogg");
  ASSERT_EQ(8000u, one.size());
  ASSERT_EQ(16000u, three.size());
  ASSERT_EQ(16u, tiny.size());
  std::string tinies;
  for (int i = 0; i < 100; i++) tinies += tiny;
  struct Case {
    const char* shape;
    bool opened;
    std::string pcm;
  };
  const Case cases[] = {
      {"shapes/headers-only-between", true, one},
      {"shapes/bad-audio-between", true, one},
      {"shapes/headers-only-last", true, one},
      {"shapes/headers-only-first", true, ""},
      {"shapes/grouped-other-first", true, one + one},
      {"shapes/grouped-other-second", true, one + one},
      {"shapes/grouped-then-plain", true, one + three},
      {"shapes/few-starts-second", true, one + one},
      {"shapes/many-tiny", true, tinies},
      // 100, 63 and 64 streams begun besides the Vorbis one
      {"shapes/many-starts", false, ""},
      {"shapes/many-starts-second", true, one},
      {"starts63/many-starts", true, one},
      {"starts63/many-starts-second", true, one + one},
      {"starts64/many-starts", false, ""},
      {"starts64/many-starts-second", true, one},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape);
    std::vector<int> got = open(ogglinks(std::string(c.shape) + ".ogg"), &d);
    if (!c.opened) {
      EXPECT_EQ((std::vector<int>{-1, -1, -1}), got);
      EXPECT_EQ(std::nullopt, read(d, I(10)));
    } else {
      EXPECT_EQ((std::vector<int>{1, 8000, static_cast<int>(c.pcm.size() / 2)}), got);
      EXPECT_TRUE(readall(d, 700) == c.pcm);
      EXPECT_EQ("", *read(d, I(10)));
    }
    m->drop(1);
  }
}

// The property over a family of damaged streams: four tiny links and
// shapes of longer links, each cut at every 131st byte and with that byte
// changed. The frames counted are the frames read to the end, in reads of
// any size ("" only at the end), and a cut stream gives a beginning of
// what the whole gives. The native keeps these short streams' frames from
// the count; a decoder that keeps none, or only the first links' (5000
// bytes), counts the rest without decoding them. Whichever, each link
// counted has the frames that vorbisfile decodes of it alone, and gives
// that PCM.
TEST_F(OggTest, CutOrDamagedChainsCountWhatTheyRead) {
  std::vector<std::string> streams = {ogglinks("shapes/many-tiny.ogg").substr(0, 4 * ogglinks("tiny.ogg").size())};
  for (const char* shape : {"shapes/grouped-other-first", "shapes/headers-only-between", "shapes/few-starts-second", "cut-chain"})
    streams.push_back(ogglinks(std::string(shape) + ".ogg"));
  int opens = 0;
  for (size_t i = 0; i < streams.size(); i++) {
    const std::string& stream = streams[i];
    uint32_t d;
    open(stream, &d);
    std::string whole = readall(d, 4096);
    m->drop(1);
    for (size_t at = 1; at < stream.size(); at += 131) {
      for (bool cut : {true, false}) {
        std::string s = cut ? stream.substr(0, at) : stream;
        if (!cut) s[at] = static_cast<char>(s[at] ^ (0x11 << (at % 3)));
        SCOPED_TRACE("stream " + std::to_string(i) + (cut ? " cut at " : " changed at ") + std::to_string(at));
        std::vector<int> got = open(s, &d);
        opens++;
        int channels = got[0], frames = 0, piece = 1 + static_cast<int>(at % 997);
        if (channels == -1) {
          EXPECT_EQ((std::vector<int>{-1, -1, -1}), got);
        } else {
          std::string pcm;
          for (;;) {
            Bytes r = read(d, I(piece));
            ASSERT_TRUE(r);
            ASSERT_EQ(0u, r->size() % (2u * static_cast<size_t>(channels)));
            ASSERT_LE(r->size(), 2u * static_cast<size_t>(channels * piece));
            if (r->empty()) break;
            frames += static_cast<int>(r->size()) / (2 * channels);
            pcm += *r;
          }
          EXPECT_EQ(got[2], frames);
          if (cut) {
            EXPECT_EQ(0, whole.compare(0, pcm.size(), pcm));
          }
          EXPECT_TRUE(countedisdecoded(s, piece, at % 2 ? 0 : 5000) == pcm);
        }
        m->drop(1);
      }
    }
  }
  EXPECT_GT(opens, 300);
}

// A page changed in place: its granule position, its flags or a byte of
// its body, with its checksum set again, so that the change reaches the
// decoder rather than making the page unreadable.
std::string edited(const std::string& stream, size_t page, const std::function<void(std::string&)>& change) {
  std::vector<size_t> at = pages(stream);
  at.push_back(stream.size());
  std::string p = stream.substr(at[page], at[page + 1] - at[page]);
  change(p);
  ogg_page og;
  og.header = reinterpret_cast<unsigned char*>(&p[0]);
  og.header_len = 27 + static_cast<unsigned char>(p[26]);
  og.body = og.header + og.header_len;
  og.body_len = static_cast<long>(p.size()) - og.header_len;
  ogg_page_checksum_set(&og);
  return stream.substr(0, at[page]) + p + stream.substr(at[page + 1]);
}

void setgranule(std::string& page, int64_t g) {
  for (int i = 0; i < 8; i++) page[6 + static_cast<size_t>(i)] = static_cast<char>(static_cast<uint64_t>(g) >> (8 * i));
}

int64_t granule(const std::string& page) {
  uint64_t g = 0;
  for (int i = 7; i >= 0; i--) g = g << 8 | static_cast<unsigned char>(page[6 + static_cast<size_t>(i)]);
  return static_cast<int64_t>(g);
}

// Past the frames it keeps, opening counts each link's frames without
// decoding them: the packets go through libvorbis's block bookkeeping
// alone, from a link's start or from where decoding it stopped when its
// frames passed what may be kept. The family where a count not made by
// decoding could part from the decoder: block sizes and their
// changes (rates, qualities, channels, a mode bit turned), the granule
// positions that trim the first and the last blocks (changed, unknown, 0,
// past the end), holes (a page gone), packets that are not audio, the
// end-of-stream flag missing or early, cuts, and such links chained. Each
// link counted has the frames vorbisfile decodes of it alone, and gives
// that PCM, however it is read.
TEST_F(OggTest, CountingWithoutDecodingGivesTheDecodersFrames) {
  struct Source {
    int channels, rate, frames;
    float quality;
    bool pagewise;
  };
  const Source sources[] = {
      {1, 8000, 700, 0.0f, true},  {2, 44100, 4097, 0.4f, true}, {2, 44100, 30000, 1.0f, false},
      {1, 22050, 1, 0.4f, true},   {5, 48000, 6000, -0.1f, true}, {1, 8000, 0, 0.4f, true},
  };
  int variants = 0;
  for (size_t k = 0; k < std::size(sources); k++) {
    const Source& src = sources[k];
    std::string stream = vorbisstream(src.channels, src.rate, src.frames, src.quality, 100 + static_cast<int>(k), src.pagewise, static_cast<unsigned>(k) + 1);
    std::string other = vorbisstream(src.channels, src.rate, 3000, 0.4f, 200 + static_cast<int>(k), false);
    std::vector<size_t> at = pages(stream);
    ASSERT_GE(at.size(), 3u);
    std::vector<std::pair<std::string, std::string>> cases = {{"whole", stream}};
    cases.push_back({"cut inside the last page", stream.substr(0, (at.back() + stream.size()) / 2)});
    cases.push_back({"the last page gone", stream.substr(0, at.back())});
    cases.push_back({"no end-of-stream flag", edited(stream, at.size() - 1, [](std::string& p) { p[5] &= ~4; })});
    // The audio pages: the first two, one in the middle, the last.
    std::vector<size_t> audio = {2, 3, (at.size() + 2) / 2, at.size() - 1};
    for (size_t page : audio) {
      if (page >= at.size()) continue;
      std::string where = " at page " + std::to_string(page);
      size_t end = page + 1 < at.size() ? at[page + 1] : stream.size();
      cases.push_back({"a hole" + where, stream.substr(0, at[page]) + stream.substr(end)});
      for (int64_t delta : {-1, -300, 300}) {
        cases.push_back({"granule moved by " + std::to_string(delta) + where,
                         edited(stream, page, [delta](std::string& p) { if (granule(p) != -1) setgranule(p, granule(p) + delta); })});
      }
      cases.push_back({"granule unknown" + where, edited(stream, page, [](std::string& p) { setgranule(p, -1); })});
      cases.push_back({"granule 0" + where, edited(stream, page, [](std::string& p) { setgranule(p, 0); })});
      cases.push_back({"stream ends" + where, edited(stream, page, [](std::string& p) { p[5] |= 4; })});
      // The first byte of the page's body begins a packet (no page here
      // carries one on): bit 0 says whether it is audio, bit 1 is the mode
      // (long or short block) of a stream of two modes.
      for (int bit : {1, 2}) {
        cases.push_back({"packet byte xor " + std::to_string(bit) + where, edited(stream, page, [bit](std::string& p) {
                           p[27 + static_cast<size_t>(static_cast<unsigned char>(p[26]))] ^= static_cast<char>(bit);
                         })});
      }
    }
    for (size_t i = 0; i < cases.size(); i++) {
      const auto& [what, s] = cases[i];
      SCOPED_TRACE("source " + std::to_string(k) + ": " + what);
      int piece = 1 + static_cast<int>(i * 37 % 1500);
      // Nothing kept, and the decoding stopped at some point of the stream.
      int some = 1 + static_cast<int>(i * 7919 % 30000);
      std::optional<std::string> pcm = countedisdecoded(s, piece, 0);
      EXPECT_TRUE(pcm);
      EXPECT_TRUE(countedisdecoded(s, piece, some) == pcm);
      // Chained: before a whole link, and after one.
      if (i % 3 == 0) {
        std::optional<std::string> before = countedisdecoded(s + other, piece, some), after = countedisdecoded(other + s, piece, some);
        EXPECT_TRUE(before && after);
      }
      variants++;
    }
  }
  EXPECT_GT(variants, 150);
}

// A mono link after a stereo one ends the stream too.
TEST_F(OggTest, AChannelChangeEndsAChainedStream) {
  std::string first = encode(1, 22050, sine(1000, 2, 440, 22050), {4096});
  uint32_t d;
  EXPECT_EQ((std::vector<int>{2, 22050, 1000}), open(first + fixture("tone22.ogg"), &d));
  EXPECT_EQ(4000u, readall(d, 300).size());
  EXPECT_EQ((std::vector<int>{1, 22050, 6615}), open(fixture("tone22.ogg") + first, &d));
  EXPECT_EQ(2u * 6615, readall(d, 300).size());
}

// More than two channels come out in the stream's own order, the codec's
// (for three: left, centre, right), not reordered to another layout. (Not
// six: libvorbisenc's set-up of six channels leaks what the leak checker
// sees.)
TEST_F(OggTest, ManyChannelsKeepTheStreamsOrder) {
  for (int channels : {3, 5}) {
    uint32_t d;
    EXPECT_EQ((std::vector<int>{channels, 44100, 4410}), open(manychannels(channels, 4410), &d));
    std::vector<int> s = samples(readall(d, 1000));
    ASSERT_EQ(4410u * static_cast<size_t>(channels), s.size());
    for (int c = 0; c < channels; c++) {
      int peak = 0;
      for (size_t i = static_cast<size_t>(c); i < s.size(); i += static_cast<size_t>(channels)) peak = std::max(peak, std::abs(s[i]));
      EXPECT_NEAR(3277 * (c + 1), peak, 800) << c;  // levels 3277 apart
    }
    m->drop(1);
  }
}

TEST_F(OggTest, ForgetTraces) {
  call("oggCreate", {string(fixture("tone22.ogg"))});
  call("oggeCreate", {I(0), I(8000), I(1)});
  m->drop(3);
  std::string out = messages(4, [&] { m->fullGC(); m->fullGC(); });
  EXPECT_NE(std::string::npos, out.find("Forget ogg ")) << out;
  EXPECT_NE(std::string::npos, out.find("Forget ogge ")) << out;
}
