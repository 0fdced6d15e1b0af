// The string compressor: the stored format byte for byte, round trips that
// cross dictionary resets, and damaged or hostile input.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "interpreter.h"
#include "native_fixture.h"
#include "prodbuffer.h"

namespace {

class StdlibStrZipTest : public NativeTest {
 protected:
  std::string zip(const std::string& s) { return text(callnative("zip", {string(s)})); }
  uint32_t unzip(const std::string& s) { return callnative("unzip", {string(s)}); }
  Prodbuffer* scratch() { return m->util->interpreter->output; }  // a new machine for each test
};

std::string B(const char* s, size_t n) { return std::string(s, n); }

std::string bytes(std::initializer_list<int> v) {
  std::string s;
  for (int b : v) s += static_cast<char>(b);
  return s;
}

// Codes packed most significant bit first after 'Z', each at its width.
class CodeWriter {
 public:
  std::string out = "Z";
  void code(int c, int width) {
    acc = (acc << width) | static_cast<uint64_t>(c);
    bits += width;
    while (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((acc >> bits) & 255);
    }
  }
  std::string done() {
    if (bits) out += static_cast<char>((acc << (8 - bits)) & 255);
    bits = 0;
    return out;
  }

 private:
  uint64_t acc = 0;
  int bits = 0;
};

TEST_F(StdlibStrZipTest, StoredFormatVectors) {
  EXPECT_EQ(bytes({0x5a, 0x30, 0xc0, 0xa0, 0x70, 0x48, 0x2c, 0x1a, 0x0f, 0x08, 0x84, 0xc2, 0xa1, 0x70, 0xc8, 0x6c, 0x24,
                   0x01, 0x01}),
            zip(std::string(100, 'a')));
  std::string ab;
  for (int i = 0; i < 12; i++) ab += "ab";
  EXPECT_EQ(bytes({0x5a, 0x30, 0x98, 0xa0, 0x50, 0x48, 0x1c, 0x1a, 0x0b, 0x08, 0x83, 0x00, 0x20, 0x20}), zip(ab));
  EXPECT_EQ("z", zip(""));
  EXPECT_EQ("zabc", zip("abc"));
  checkrows({
      {"unzip", {Vs("z")}, Vs(B("\0", 1))},
      {"unzip", {Vs("zabc")}, Vs(B("abc\0", 4))},
      {"unzip", {Vs(zip(ab))}, Vs(ab + B("\0", 1))},
      {"unzip", {Vs(zip(std::string(100, 'a')))}, Vs(std::string(100, 'a') + B("\0", 1))},
      {"zip", {Vnil()}, Vnil()},
      {"unzip", {Vnil()}, Vnil()},
  });
}

TEST_F(StdlibStrZipTest, TraceAndMessages) {
  std::string ab;
  for (int i = 0; i < 12; i++) ab += "ab";
  EXPECT_EQ("crunching result :14/24\n", messages(4, [&] { zip(ab); }));
  EXPECT_EQ("crunching result :4/0\n", messages(4, [&] { zip(""); }));
  for (const std::string& s : {std::string(""), std::string("abc"), std::string("Q")}) {
    EXPECT_EQ("decrunching result : not a zipped source\n", messages(4, [&] { EXPECT_EQ(NIL, unzip(s)); }));
  }
  EXPECT_EQ("", messages(3, [&] { unzip("Qx"); }));
}

// Every string comes back with one zero byte more, whichever form was
// chosen; 300 KB over two letters fills the dictionary many times over.
TEST_F(StdlibStrZipTest, RoundTrips) {
  std::mt19937 rng(12345);
  const int sizes[] = {0, 1, 2, 3, 257, 4000, 70000, 300000};
  for (int letters : {2, 256}) {
    for (int n : sizes) {
      std::string s;
      for (int i = 0; i < n; i++) s += static_cast<char>(letters == 2 ? 'a' + (rng() & 1) : rng() & 255);
      std::string z = zip(s);
      if (letters == 2 && n >= 257) {
        EXPECT_EQ('Z', z[0]) << n;
        EXPECT_LT(z.size(), s.size()) << n;
      }
      EXPECT_EQ(s + B("\0", 1), text(unzip(z))) << letters << " letters, " << n << " bytes";
      m->drop(2);
    }
  }
}

TEST_F(StdlibStrZipTest, DamagedInput) {
  std::string ab;
  for (int i = 0; i < 12; i++) ab += "ab";
  std::string good = zip(ab);
  const char* bad = "decrunching result : bad format\n";
  for (size_t cut = 1; cut + 1 < good.size(); cut++) {
    EXPECT_EQ(bad, messages(4, [&] { EXPECT_EQ(NIL, unzip(good.substr(0, cut))); })) << cut;
  }
  // A first code above the count, then one above the count after a byte.
  CodeWriter w1;
  w1.code(300, 9);
  CodeWriter w2;
  w2.code('a', 9);
  w2.code(259, 9);
  // The code equal to the count is the one that may name a new entry.
  CodeWriter w3;
  w3.code('a', 9);
  w3.code(258, 9);
  w3.code(257, 9);
  // After a reset no current code: an entry code is refused.
  CodeWriter w4;
  w4.code('a', 9);
  w4.code(256, 9);
  w4.code(258, 9);
  for (CodeWriter* w : {&w1, &w2, &w4}) {
    std::string s = w->done();
    EXPECT_EQ(bad, messages(4, [&] { EXPECT_EQ(NIL, unzip(s)); }));
  }
  EXPECT_EQ("aaa", text(unzip(w3.done())));
}

// 'a', then the entries "aa", "aaa", ... up to the full dictionary, then the
// longest entry (3839 bytes) `repeats` times more: a short stream that
// stands for a long output.
std::string longestrepeated(int repeats) {
  CodeWriter w;
  int count = 258;
  auto width = [](int cnt) { return cnt <= 510 ? 9 : cnt <= 1022 ? 10 : cnt <= 2046 ? 11 : 12; };
  w.code('a', 9);
  for (int code = 258; code < 4096; code++) w.code(code, width(count++));
  for (int i = 0; i < repeats; i++) w.code(4095, 12);
  w.code(257, 12);
  return w.done();
}

// 7,373,280 bytes before the repeats, 3,839 for each.
int64_t longestrepeatedlength(int repeats) { return 1 + (3839 * 3840 / 2 - 1) + int64_t{3839} * repeats; }

// 420 KB of codes that stand for more than the longest string: the output
// is counted before anything is made, so the answer is nil at once, with a
// warning, and neither the heap nor the scratch buffer has grown.
TEST_F(StdlibStrZipTest, BombPastTheLongestStringIsRefusedBeforeAllocating) {
  const int repeats = 280000;
  ASSERT_GT(longestrepeatedlength(repeats), MAX_LENGTH);
  string(longestrepeated(repeats));
  int heap = m->getmemorytotal(), scratchcap = scratch()->getcapacity();
  std::string warnings = messages(2, [&] {
    EXPECT_EQ(0, nativecode("unzip"));
    EXPECT_EQ(NIL, m->get(0));
  });
  EXPECT_EQ("decrunching result : longer than 1073741823 bytes\n", warnings);
  EXPECT_LT(m->getmemorytotal() - heap, 1 << 16);  // words
  EXPECT_EQ(scratchcap, scratch()->getcapacity());
  // Cut short before its output passes the limit, the same stream is damaged.
  std::string cut = longestrepeated(repeats).substr(0, 100000);
  EXPECT_EQ("decrunching result : bad format\n", messages(4, [&] { EXPECT_EQ(NIL, unzip(cut)); }));
}

// Below the limit the same kind of stream decodes, byte for byte, straight
// into its string.
TEST_F(StdlibStrZipTest, LongOutputFromShortInput) {
  for (int repeats : {0, 1, 100}) {
    std::string all(static_cast<size_t>(longestrepeatedlength(repeats)), 'a');
    EXPECT_EQ(all, text(unzip(longestrepeated(repeats)))) << repeats;
    m->drop(1);
  }
}

// A coded form that cannot fit in the buffer is longer than the stored one:
// zip answers the stored form and it round trips.
TEST_F(StdlibStrZipTest, CodedFormPastTheBufferIsStored) {
  std::mt19937 rng(7);
  std::string s;
  for (int i = 0; i < 3000; i++) s += static_cast<char>(rng() & 255);
  scratch()->setlimit(2048);
  std::string z = zip(s);
  EXPECT_EQ("z" + s, z);
  scratch()->setlimit(INT_MAX);
  EXPECT_EQ(s + B("\0", 1), text(unzip(z)));
}

// The whole output of zip is valid input of unzip, far above what a smaller
// constant cap once allowed (70,000,000 zero bytes code to 52,389 bytes).
TEST_F(StdlibStrZipTest, LargeRoundTrip) {
  if (m->stressmode()) GTEST_SKIP() << "strings of 70 MB under a collection at every allocation";
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "70 MB byte by byte is slow under the sanitizers; OutputIsCapped checks the bound";
#endif
  std::string z = zip(std::string(70000000, '\0'));
  EXPECT_EQ(52389u, z.size());
  uint32_t back = unzip(z);
  ASSERT_NE(NIL, back);
  const char* b = STRSTART(VALTOPNT(back));
  size_t n = STRLEN(VALTOPNT(back));
  EXPECT_EQ(70000001u, n);
  EXPECT_EQ(static_cast<std::ptrdiff_t>(n), std::count(b, b + n, '\0'));
}

}  // namespace
