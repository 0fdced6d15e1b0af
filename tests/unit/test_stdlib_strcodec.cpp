// String codecs: URL, word and line texts, the 8-bit sum and cipher, the
// checksum and XML text.
#include <string>
#include <vector>

#include "alloc_probe.h"
#include "native_fixture.h"

namespace {

class StdlibStrCodecTest : public NativeTest {};

// Same helper as in the string tests: the explicit length keeps embedded zero bytes.
std::string B(const char* s, size_t n) { return std::string(s, n); }

// Every byte value 0..255 once, in order, so round trips pass through every escape path.
std::string allbytes() {
  std::string s;
  for (int i = 0; i < 256; i++) s += static_cast<char>(i);
  return s;
}

TEST_F(StdlibStrCodecTest, Url) {
  // Letters, digits and '_' stay as they are, a blank becomes '+', and other bytes, '-' included,
  // become lower-case %xx. Decoding accepts upper case. A '%' without two following characters is
  // kept literally. A non-hex digit counts as 0, so "%4g" gives 0x40 '@' and "%zz" a zero byte.
  checkrows({
      {"strtourl", {Vs("a b/c")}, Vs("a+b%2fc")},
      {"strtourl", {Vs("_Z9\xff-")}, Vs("_Z9%ff%2d")},
      {"strtourl", {Vs(B("\0", 1))}, Vs("%00")},
      {"strtourl", {Vnil()}, Vnil()},
      {"urltostr", {Vs("a+b%2Fc")}, Vs("a b/c")},
      {"urltostr", {Vs("50%")}, Vs("50%")},
      {"urltostr", {Vs("5%4")}, Vs("5%4")},
      {"urltostr", {Vs("%41%")}, Vs("A%")},
      {"urltostr", {Vs("%zz1")}, Vs(B("\0" "1", 2))},
      {"urltostr", {Vs("%4g")}, Vs("@")},
      {"urltostr", {Vnil()}, Vnil()},
  });
  uint32_t s = string(allbytes());
  uint32_t e = callnative("strtourl", {s});
  // Encoding then decoding all 256 bytes must give back the same bytes.
  EXPECT_EQ(allbytes(), text(callnative("urltostr", {e})));
}

TEST_F(StdlibStrCodecTest, WordCodec) {
  NatVal line = Vlist({Vs("a b"), Vnil(), Vs("")});
  std::string encoded = "a\\ b \\? \\_\n";
  checkrows({
      {"wordbuild", {Vlist({line})}, Vs(encoded)},
      {"wordextr", {Vs(encoded)}, Vlist({line})},
      {"wordbuild", {Vnil()}, Vs("")},
      {"wordbuild", {Vlist({Vnil(), Vlist({Vs(B("x\n\0\x01\x7f\x80\\", 7))})})},
       Vs("\nx\\n\\z\\$01\x7f\\$80\\\\\n")},
      {"wordextr", {Vs("x\\065\\$41\\$g")}, Vlist({Vlist({Vs(B("xAA\0", 4))})})},
      {"wordextr", {Vs("")}, Vnil()},
      {"wordextr", {Vnil()}, Vnil()},
      {"wordextr", {Vs("a b\n\n c")}, Vlist({Vlist({Vs("a"), Vs("b")}), Vlist({}), Vlist({Vs("c")})})},
      {"wordextr", {Vs("\\?x\\_ y\\?")}, Vlist({Vlist({Vnil(), Vs("x_"), Vs("y?")})})},
      // '\' before a control byte or at the end stands for itself.
      {"wordextr", {Vs("a\\\tb \\")}, Vlist({Vlist({Vs("a\\"), Vs("b"), Vs("\\")})})},
      {"wordextr", {Vs("\\123 \\999 \\1a \\$f \\$")}, Vlist({Vlist({Vs("{"), Vs("\xe7"), Vs("\x01" "a"),
                                                                   Vs("\x0f"), Vs(B("\0", 1))})})},
  });
}

TEST_F(StdlibStrCodecTest, WordRoundTrip) {
  std::vector<NatVal> words = {Vnil(), Vs(""), Vs(allbytes()), Vs(" "), Vs("\\?"), Vs("\\_"), Vs("\n\n")};
  for (int i = 0; i < 256; i++) words.push_back(Vs(std::string(1, static_cast<char>(i))));
  NatVal lines = Vlist({Vlist(words), Vnil(), Vlist({Vnil()}), Vlist({Vs("")}), Vlist({Vs("last")})});
  // render of the result is shaped by the expected lines, so nil and empty words are compared as
  // distinct values.
  uint32_t built = callnative("wordbuild", {make(lines)});
  uint32_t back = callnative("wordextr", {built});
  EXPECT_EQ(render(lines), render(back, lines));
}

TEST_F(StdlibStrCodecTest, LineCodec) {
  // Lines split at a newline and drop the \r before it. An empty line reads as nil, a trailing
  // newline adds a final empty string, and empty input gives nil. linebuild ends every element,
  // nil included, with a newline.
  checkrows({
      {"lineextr", {Vs("a\nb")}, Vlist({Vs("a"), Vs("b")})},
      {"lineextr", {Vs("a\n\nb")}, Vlist({Vs("a"), Vnil(), Vs("b")})},
      {"lineextr", {Vs("a\r\nb")}, Vlist({Vs("a"), Vs("b")})},
      {"lineextr", {Vs("a\r\r\n\r\nb\r")}, Vlist({Vs("a"), Vnil(), Vs("b"), Vs("")})},
      {"lineextr", {Vs("a\n")}, Vlist({Vs("a"), Vs("")})},
      {"lineextr", {Vs("\n")}, Vlist({Vnil(), Vs("")})},
      {"lineextr", {Vs("a")}, Vlist({Vs("a")})},
      {"lineextr", {Vs("")}, Vnil()},
      {"lineextr", {Vnil()}, Vnil()},
      {"linebuild", {Vlist({Vs("a"), Vnil(), Vs("b")})}, Vs("a\n\nb\n")},
      {"linebuild", {Vnil()}, Vnil()},
  });
}

TEST_F(StdlibStrCodecTest, SumChecksumAndCipherVectors) {
  // A nil second argument to strcheck behaves like 0. strcrypt8 and struncrypt8 return a tuple of
  // the text and the key that continues the stream.
  checkrows({
      {"strcheck", {Vs("abc"), Vi(0)}, Vi(39)},
      {"strcheck", {Vs("abc"), Vnil()}, Vi(39)},
      {"strcheck", {Vs(""), Vi(300)}, Vi(44)},
      {"strcheck", {Vs("\xff\xff"), Vi(0)}, Vi(255)},
      {"strcheck", {Vnil(), Vi(3)}, Vnil()},
      {"strsign", {Vs("abc")}, Vs("ft1qssce7m8351gq")},
      {"strsigni", {Vs("abc")}, Vi(-570163140)},
      {"strsign", {Vnil()}, Vnil()},
      {"strsigni", {Vnil()}, Vnil()},
      {"strcrypt8", {Vs("A"), Vi(1), Vi(0)}, Vtuple({Vs("A"), Vi(131)})},
      {"strcrypt8", {Vs("AB"), Vi(3), Vi(1)}, Vtuple({Vs("l\x17"), Vi(133)})},
      {"struncrypt8", {Vs("l\x17"), Vi(3), Vi(1)}, Vtuple({Vs("AB"), Vi(133)})},
      {"strcrypt8", {Vs(""), Vi(300), Vi(5)}, Vtuple({Vs(""), Vi(44)})},
      {"strcrypt8", {Vnil(), Vi(1), Vi(1)}, Vnil()},
  });
}

TEST_F(StdlibStrCodecTest, CipherRoundTrips) {
  struct Keys {
    uint32_t k1, k2;
  };
  const Keys keys[] = {{I(7), I(9)}, {I(8), I(9)}, {I(-3), I(300)}, {NIL, NIL}, {I(254), I(-1)}};
  // For every text and key pair, decryption restores the text and returns the same continuing key
  // as encryption.
  for (const std::string& plain : {std::string("hello, world"), allbytes(), std::string("x")}) {
    for (const Keys& k : keys) {
      uint32_t enc = callnative("strcrypt8", {string(plain), k.k1, k.k2});
      uint32_t dec = callnative("struncrypt8", {TABGET(VALTOPNT(enc), 0), k.k1, k.k2});
      EXPECT_EQ(plain, text(TABGET(VALTOPNT(dec), 0)));
      EXPECT_EQ(TABGET(VALTOPNT(enc), 1), TABGET(VALTOPNT(dec), 1));
      // Split in two calls, the returned key carries the stream on.
      uint32_t first = callnative("strcrypt8", {string(plain.substr(0, 1)), k.k1, k.k2});
      uint32_t rest = callnative("strcrypt8", {string(plain.substr(1)), TABGET(VALTOPNT(first), 1), k.k2});
      EXPECT_EQ(text(TABGET(VALTOPNT(enc), 0)),
                text(TABGET(VALTOPNT(first), 0)) + (plain.size() > 1 ? text(TABGET(VALTOPNT(rest), 0)) : ""));
    }
  }
}

TEST_F(StdlibStrCodecTest, XmlText) {
  // A parsed element is (0, (name, attribute pairs, children)), and a text child is (1, text).
  // Unclosed input, bare text and empty input give nil.
  NatVal b = Vtuple({Vi(0), Vtuple({Vs("b"), Vlist({}), Vlist({})})});
  NatVal a = Vtuple({Vi(0), Vtuple({Vs("a"), Vlist({Vtuple({Vs("x"), Vs("1")})}),
                                    Vlist({Vtuple({Vi(1), Vs("hi")}), b})})});
  checkrows({
      {"strtoxml", {Vs("<a x='1'>hi<b></b></a>")}, a},
      {"strtoxml", {Vs("<a>")}, Vnil()},
      {"strtoxml", {Vs("text")}, Vnil()},
      {"strtoxml", {Vs("")}, Vnil()},
      {"strtoxml", {Vnil()}, Vnil()},
  });
}

}  // namespace

// A long word is decoded straight into its string: no buffer of its size
// is grown and copied (the C library gives such blocks back to the system
// when freed, and each call would fault their pages in again).
TEST_F(StdlibStrCodecTest, LongWordTakesNoBufferOfItsSize) {
  // Printable bytes, with escapes of a blank, a backslash, a newline and a
  // zero byte among them.
  std::string word, text;
  // Runs until the encoded text reaches 4 MiB. Every 1000th step inserts one of four escapes in
  // turn, and the other steps add printable bytes 33..126.
  for (int i = 0; text.size() < size_t(4) << 20; i++) {
    static const char* const escaped[4][2] = {{" ", "\\ "}, {"\\", "\\\\"}, {"\n", "\\n"}, {"", "\\z"}};
    if (i % 1000 == 999) {
      int e = (i / 1000) % 4;
      word += e == 3 ? std::string(1, '\0') : escaped[e][0];
      text += escaped[e][1];
      continue;
    }
    char c = static_cast<char>(33 + (i * 7 + i / 13) % 94);
    // A stray backslash would start an escape the word does not hold, so it is swapped for '/'.
    if (c == '\\') c = '/';
    word += c;
    text += c;
  }
  // The line "a " + text ends in a newline, so word 0 is "a" and word 1 is the long word.
  uint32_t arg = string("a " + text + "\n");
  // Reset just before the call, so largest() sees only the blocks that wordextr asks for.
  allocprobe::reset();
  uint32_t lines = callnative("wordextr", {arg});
  size_t largest = allocprobe::largest();
  ASSERT_NE(NIL, lines);
  uint32_t words = TABGET(VALTOPNT(lines), 0);
  EXPECT_EQ("a", str(TABGET(VALTOPNT(words), 0)));
  EXPECT_TRUE(word == str(TABGET(VALTOPNT(TABGET(VALTOPNT(words), 1)), 0)));
  // The size bound is checked only when the probe reports it can see allocations; otherwise only
  // the decoded contents are checked.
  if (allocprobe::available()) {
    // The decoded word is about 4 MiB, so any block under 1 MiB rules out a buffer of the word's
    // size.
    EXPECT_LT(largest, size_t(1) << 20);
  }
  m->drop(1);
}
