// The bitmap library as programs see it: its registration, the release
// traces, refused sizes, image files through the FileSystem, animated GIFs
// and the display natives of the console build.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <utility>

#include "alloc_probe.h"
#include "files_tempdir.h"
#include "filesystem.h"
#include "image_fixture.h"
#include "imgcodecs.h"
#include "native_fixture.h"
#include "win_bitmap.h"
#include "win_bitmap_natives.h"
#include "win_font.h"

namespace {

class BitmapNatives : public NativeTest {
 protected:
  FilesTempDir dir;
  FileSystem* fs = nullptr;

  void SetUp() override {
    NativeTest::SetUp();
    ASSERT_TRUE(dir.ok());
    fs = new FileSystem(dir.path.c_str(), dir.path.c_str());
    m->filesystem = fs;
    ASSERT_EQ(0, nydbitmapInit(nullptr, m, nullptr));
  }
  void TearDown() override {
    NativeTest::TearDown();
    delete fs;
  }

  static Nydbitmap* bmp(uint32_t w) { return static_cast<Nydbitmap*>(EXTOBJ(VALTOPNT(w))); }
  static int pixel(Nydbitmap* b, int x, int y) {
    const unsigned char* p = b->row(y) + 4 * x;
    return p[0] | (p[1] << 8) | (p[2] << 16);
  }
  void put(const std::string& name, const std::string& content) {
    std::ofstream(dir.path + name, std::ios::binary) << content;
  }
  // Calls a native on pushed arguments and leaves its result pushed.
  uint32_t call(const char* name, std::initializer_list<uint32_t> args) { return callnative(name, args); }
};

TEST_F(BitmapNatives, RegistersTypesConstantsAndNatives) {
  for (const char* t : {"Bitmap", "Window", "Font"}) EXPECT_NE(0u, c->searchtype(sys, t)) << t;
  const std::pair<const char*, int> constants[] = {
      {"ALIGN_LEFT", 0},   {"ALIGN_RIGHT", 1},   {"ALIGN_CENTER", 2},    {"ALIGN_TOP", 0},
      {"ALIGN_BOTTOM", 4}, {"ALIGN_BASELINE", 8}, {"FONT_BOLD", 1},       {"FONT_ITALIC", 2},
      {"FONT_UNDERLINE", 4}, {"FONT_STRIKED", 8}, {"FONT_PIXEL", 16},     {"FONT_UTF16", 32}};
  for (const auto& k : constants) EXPECT_EQ(I(k.second), sysvalue(k.first)) << k.first;
  const char* const types[][2] = {
      {"bitmapCreate", "fun [I I] Bitmap"},
      {"bitmapToWindow", "fun [Window I I Bitmap I I I I] Window"},
      {"bitmapStretch", "fun [Bitmap I I I I Bitmap I I I I I] Bitmap"},
      {"bitmapToBitmapAlpha", "fun [Bitmap I I Bitmap I I Bitmap I I I I] Bitmap"},
      {"bitmapText", "fun [Bitmap I I I S Font I I] Bitmap"},
      {"bitmapFromGif", "fun [S] [I I I list [Bitmap I I I I I]]"},
      {"bitmapToTab", "fun [Bitmap] tab I"},
      {"bitmapPoly", "fun [Bitmap list [I I I I] Bitmap I] Bitmap"},
      {"bitmapToGif", "fun [Bitmap list [I I I] I I] S"},
      {"clipboardPasteS", "fun [] S"},
      {"bitmapExtract4", "fun [B Bitmap I] B"},
      {"fontFromData", "fun [S] Font"},
      {"bitmapGrayToAlpha", "fun [Bitmap I I Bitmap I I I I] Bitmap"},
  };
  for (const auto& t : types) {
    uint32_t ref = c->searchref(sys, t[0]);
    ASSERT_NE(0u, ref) << t[0];
    EXPECT_EQ(t[1], show(VALTOPNT(TABGET(ref, REF_TYPE)))) << t[0];
  }
}

// Text without the collector's own traces: the statistics line of every
// cycle, and the lines of the hosts whose full collections announce
// themselves (nydwin's).
std::string withoutfullgc(const std::string& text) {
  std::string kept;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end + 1;
    if (text.compare(at, end - at, "## fullGC\n") != 0 && text.compare(at, 6, "#GC : ") != 0)
      kept += text.substr(at, end - at);
    at = end;
  }
  return kept;
}

TEST_F(BitmapNatives, OnlyTheReleaseFunctionsLeaveTraces) {
  EXPECT_EQ("", withoutfullgc(messages(4, [&] {
              call("bitmapDestroy", {call("bitmapCreate", {I(2), I(2)})});
              m->drop(2);
              m->fullGC();
              m->fullGC();
            })));
  std::string out = withoutfullgc(messages(4, [&] {
    call("bitmapCreate", {I(2), I(2)});
    m->drop(1);
    m->fullGC();
    m->fullGC();
  }));
  EXPECT_EQ(0u, out.find("Forget bitmap ")) << out;
  uint32_t f = call("fontFromData", {string(std::string((const char*)font_form, font_form_size))});
  ASSERT_NE(NIL, f);
  out = messages(4, [&] { call("fontDestroy", {f}); });
  EXPECT_EQ(0u, out.find("Forget font ")) << out;
  EXPECT_EQ(NIL, call("fontW", {f}));
}

TEST_F(BitmapNatives, SizesWhoseBytesPassTheIntRangeGiveNil) {
  const std::pair<int, int> refused[] = {{30000, 30000}, {0x7fffffff, 1}, {65536, 8192}, {-1, 0}};
  for (const auto& s : refused) {
    EXPECT_EQ(NIL, call("bitmapCreate", {I(s.first), I(s.second)})) << s.first << "x" << s.second;
    m->drop(1);
  }
  uint32_t b = call("bitmapCreate", {I(1000), I(1000)});
  ASSERT_NE(NIL, b);
  EXPECT_EQ(1000, bmp(b)->width);
}

TEST_F(BitmapNatives, ImageFilesAndBytesTryTheLoadersInOrder) {
  // {sample, read from bytes, exact colours}
  const struct {
    const char* name;
    bool frombytes;
    bool exact;
  } cases[] = {{"rgb43.png", false, true},
               {"rgb43_24.bmp", true, true},
               {"rgb43_8.bmp", true, true},
               {"rgb43.gif", true, true},
               {"rgb43.jpg", true, false}};
  for (const auto& k : cases) {
    std::string data = imgtest::sample(k.name);
    put(k.name, data);
    for (int bytes = 0; bytes < 2; bytes++) {
      uint32_t b = bytes ? call("bitmapFromData", {string(data)}) : call("bitmapFromFile", {string(dir.path + k.name)});
      if (bytes && !k.frombytes) {
        EXPECT_EQ(NIL, b) << k.name;
        continue;
      }
      ASSERT_NE(NIL, b) << k.name << " " << bytes;
      Nydbitmap* p = bmp(b);
      EXPECT_EQ(4, p->width);
      EXPECT_EQ(3, p->height);
      if (k.exact) {
        for (int i = 0; i < 12; i++) EXPECT_EQ(imgtest::sample43()[i], (uint32_t)pixel(p, i % 4, i / 4)) << k.name;
      }
    }
  }
  // Mounts apply: from the first mount on, only a mounted logic path
  // reaches the file.
  fs->mount("/img/", dir.path.c_str());
  EXPECT_NE(NIL, call("bitmapFromFile", {string("/img/rgb43.png")}));
  EXPECT_EQ(NIL, call("bitmapFromFile", {string(dir.path + "rgb43.png")}));
}

// Headers declaring more than the decoders accept give nil at once; an
// image without width keeps the height it declares.
TEST_F(BitmapNatives, HostileImageSizes) {
  auto bmp0 = [](int32_t h) {
    std::string s = "BM";
    imgtest::put32(s, 54);
    imgtest::put32(s, 0);
    imgtest::put32(s, 54);
    imgtest::put32(s, 40);
    imgtest::put32(s, 0);
    imgtest::put32(s, static_cast<uint32_t>(h));
    imgtest::put16(s, 1);
    imgtest::put16(s, 24);
    s.resize(54, '\0');
    return s;
  };
  std::string gif = "GIF89a";
  imgtest::put16(gif, 23170);
  imgtest::put16(gif, 23170);
  gif += std::string("\x80\0\0\0\0\0\xff\xff\xff;", 10);
  for (const std::string& f : {bmp0(2147483647), gif}) {
    put("hostile", f);
    EXPECT_EQ(NIL, call("bitmapFromData", {string(f)})) << f.size();
    EXPECT_EQ(NIL, call("bitmapFromFile", {string(dir.path + "hostile")})) << f.size();
    EXPECT_EQ(NIL, call("bitmapFromGif", {string(dir.path + "hostile")})) << f.size();
  }
  uint32_t b = call("bitmapFromData", {string(bmp0(1000))});
  ASSERT_NE(NIL, b);
  EXPECT_EQ(I(0), call("bitmapW", {b}));
  EXPECT_EQ(I(1000), call("bitmapH", {b}));
}

TEST_F(BitmapNatives, AnimatedGifsGiveEveryFrameAsTheDecoderDoes) {
  std::string data = imgtest::sample("rgb43.gif");
  put("a.gif", data);
  GifPict* pict = stdloadGifAnimated(m, data.data(), (int)data.size());
  ASSERT_NE(nullptr, pict);
  uint32_t r = call("bitmapFromGif", {string(dir.path + "a.gif")});
  ASSERT_NE(NIL, r);
  uint32_t t = VALTOPNT(r);
  ASSERT_EQ(4u, TABLEN(t));
  EXPECT_EQ(I(pict->width), TABGET(t, 0));
  EXPECT_EQ(I(pict->height), TABGET(t, 1));
  EXPECT_EQ(I(pict->background), TABGET(t, 2));
  std::vector<uint32_t> frames = elements(TABGET(t, 3));
  const GifImage* g = pict->first;
  for (uint32_t fw : frames) {
    ASSERT_NE(nullptr, g);
    uint32_t f = VALTOPNT(fw);
    ASSERT_EQ(6u, TABLEN(f));
    Nydbitmap* b = bmp(TABGET(f, 0));
    EXPECT_EQ(g->width, b->width);
    EXPECT_EQ(0, memcmp(b->bits, g->pixels, 4 * (size_t)g->width * g->height));
    const int want[] = {g->left, g->top, g->key, g->disposal, g->delay};
    for (int i = 0; i < 5; i++) EXPECT_EQ(want[i] == -1 ? NIL : I(want[i]), TABGET(f, 1 + i)) << i;
    g = g->next;
  }
  EXPECT_EQ(nullptr, g);
  delete pict;
  EXPECT_EQ(NIL, call("bitmapFromGif", {string(dir.path + "missing.gif")}));
}

TEST_F(BitmapNatives, TheConsoleHasNoDisplayNorClipboard) {
  // nydwin copies to windows and has the clipboard and GDI fonts.
  NYD_UNIX_ONLY();
  uint32_t b = call("bitmapCreate", {I(4), I(4)});
  EXPECT_EQ(I(7), call("bitmapToWindow", {I(7), I(0), I(0), b, I(-10), I(0), NIL, NIL}));
  uint32_t s = string("copied");
  EXPECT_EQ(s, call("clipboardCopyS", {s}));
  EXPECT_EQ(NIL, call("clipboardPasteS", {}));
  EXPECT_EQ(NIL, call("fontCreate", {string("sans"), I(12), I(1)}));
}

}  // namespace

// A bitmap's image file is written straight into the result string: no
// buffer as large as the file, nor a copy of the pixels, is made at every
// call (the C library gives such blocks back to the system when freed, and
// each call would fault their pages in again). The file read back gives the
// pixels (PNG, and GIF of few colours) or an image of their size (JPEG).
// The GIF writer's colour reduction alone takes a byte per pixel, its
// median cut working on the whole picture.
TEST_F(BitmapNatives, ImageFilesTakeNoBufferOfTheirSize) {
  const int w = 1024, h = 1024;  // 4 MiB of pixels
  uint32_t b = call("bitmapCreate", {I(w), I(h)});
  ASSERT_NE(NIL, b);
  Nydbitmap* p = bmp(b);
  for (int y = 0; y < h; y++) {
    unsigned char* r = p->row(y);
    for (int x = 0; x < w; x++) {
      uint32_t v = static_cast<uint32_t>(x) * 2654435761u ^ static_cast<uint32_t>(y) * 40503u;
      v = (v ^ (v >> 13)) * 0x5bd1e995u;
      v ^= v >> 15;
      r[4 * x] = (v & 1) ? 255 : 0;
      r[4 * x + 1] = (v & 2) ? 255 : 0;
      r[4 * x + 2] = (v & 4) ? 255 : 0;
    }
  }
  struct Case {
    const char* native;
    uint32_t a, b, c;  // the arguments after the bitmap
    int nargs;
    const char* file;
    bool exact;
    size_t whole;  // bytes the writer needs at once
  } cases[] = {
      {"bitmapToPng", I(0), NIL, NIL, 2, "f.png", true, 0},
      {"bitmapToJpg", I(90), NIL, NIL, 2, "f.jpg", false, 0},
      {"bitmapToGif", NIL, I(8), I(0), 4, "f.gif", true, size_t(w) * h},
  };
  for (const Case& k : cases) {
    allocprobe::reset();
    uint32_t made = k.nargs == 2 ? call(k.native, {b, k.a}) : call(k.native, {b, k.a, k.b, k.c});
    size_t largest = allocprobe::largest();
    ASSERT_NE(NIL, made) << k.native;
    size_t size = STRLEN(VALTOPNT(made));
    EXPECT_GT(size, size_t(64) << 10) << k.native;
    if (allocprobe::available()) {
      EXPECT_LE(largest, std::max(size / 4, k.whole)) << k.native;
    }
    put(k.file, std::string(STRSTART(VALTOPNT(made)), size));
    m->drop(1);
    uint32_t back = call("bitmapFromFile", {string(dir.path + k.file)});
    ASSERT_NE(NIL, back) << k.native;
    EXPECT_EQ(w, bmp(back)->width);
    EXPECT_EQ(h, bmp(back)->height);
    for (int i = 0; k.exact && i < w * h; i += 4099)
      EXPECT_EQ(pixel(p, i % w, i / w), pixel(bmp(back), i % w, i / w)) << k.native << " " << i;
    m->drop(1);
  }
  m->drop(1);
}
