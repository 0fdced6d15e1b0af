// String natives: cutting, comparison, search, replacement, case and
// conversions, with their nil rules, as tables of rows.
#include <string>
#include <vector>

#include "native_fixture.h"

namespace {

// Adds nothing; the tests use NativeTest's callnative, string and checkrows helpers.
class StdlibStrTest : public NativeTest {};

// The explicit length keeps embedded zero bytes, which building from a plain C string would cut
// off at the first zero.
std::string B(const char* s, size_t n) { return std::string(s, n); }

TEST_F(StdlibStrTest, Registered) {
  const char* names[] = {"strcat",     "strleft",    "strright",     "strsub",       "strlen",    "strcmp",
                         "strcmpi",    "atoi",       "itoa",         "htoi",         "itoh",      "ctoa",
                         "strnthchar", "strstr",     "strstri",      "strcatlist",   "strreplace", "strreplacei",
                         "strlowercase", "struppercase", "strtourl", "urltostr",    "listtostr", "strtolist",
                         "wordextr",   "wordbuild",  "lineextr",     "linebuild",    "strsign",   "strsigni",
                         "strtoxml",   "zip",        "unzip",        "strstrrev",    "strstrrevi", "strcheck",
                         "strcrypt8",  "struncrypt8", "strswap"};
  // searchref returns 0 for a name not in sys, so each listed native must be registered there.
  for (const char* n : names) EXPECT_NE(0u, c->searchref(sys, n)) << n;
}

TEST_F(StdlibStrTest, Cutting) {
  // Each row is a native name, its arguments and the expected result. strleft and strright give
  // nil for a count of zero or less, and clamp counts past the end. For strsub at -2 with length
  // 4, the range covers positions -2..1, and only "ab" lies inside. A nil length runs to the end.
  // strcat takes one nil side as empty, but two nils give nil. strlen counts stored bytes, zeros
  // included, and strnthchar reads bytes unsigned.
  checkrows({
      {"strleft", {Vs("abc"), Vi(2)}, Vs("ab")},
      {"strleft", {Vs("abc"), Vi(5)}, Vs("abc")},
      {"strleft", {Vs("abc"), Vi(0)}, Vnil()},
      {"strleft", {Vs("abc"), Vi(-1)}, Vnil()},
      {"strleft", {Vs(""), Vi(3)}, Vnil()},
      {"strleft", {Vnil(), Vi(3)}, Vnil()},
      {"strleft", {Vs("abc"), Vnil()}, Vnil()},
      {"strright", {Vs("abc"), Vi(2)}, Vs("bc")},
      {"strright", {Vs("abc"), Vi(9)}, Vs("abc")},
      {"strright", {Vs("abc"), Vi(0)}, Vnil()},
      {"strright", {Vnil(), Vi(1)}, Vnil()},
      {"strsub", {Vs("abcdef"), Vi(1), Vi(2)}, Vs("bc")},
      {"strsub", {Vs("abcdef"), Vi(4), Vi(10)}, Vs("ef")},
      {"strsub", {Vs("abcdef"), Vi(-2), Vi(4)}, Vs("ab")},
      {"strsub", {Vs("abcdef"), Vi(2), Vnil()}, Vs("cdef")},
      {"strsub", {Vs("abcdef"), Vi(-7), Vi(3)}, Vnil()},
      {"strsub", {Vs("abc"), Vi(3), Vi(1)}, Vnil()},
      {"strsub", {Vs("abc"), Vi(0), Vi(0)}, Vnil()},
      {"strsub", {Vs("abc"), Vnil(), Vi(1)}, Vnil()},
      {"strsub", {Vnil(), Vi(0), Vi(1)}, Vnil()},
      {"strcat", {Vs(""), Vs("")}, Vs("")},
      {"strcat", {Vnil(), Vs("x")}, Vs("x")},
      {"strcat", {Vs("x"), Vnil()}, Vs("x")},
      {"strcat", {Vnil(), Vnil()}, Vnil()},
      {"strcat", {Vs(B("a\0b", 3)), Vs("c")}, Vs(B("a\0bc", 4))},
      {"strlen", {Vnil()}, Vi(0)},
      {"strlen", {Vs(B("a\0b", 3))}, Vi(3)},
      {"strnthchar", {Vs("a\xff"), Vi(1)}, Vi(255)},
      {"strnthchar", {Vs("abc"), Vi(3)}, Vnil()},
      {"strnthchar", {Vs("abc"), Vi(-1)}, Vnil()},
      {"strnthchar", {Vnil(), Vi(0)}, Vnil()},
      {"strcatlist", {Vnil()}, Vnil()},
      {"strcatlist", {Vlist({Vs("a"), Vnil(), Vs("bc")})}, Vs("abc")},
      {"strcatlist", {Vlist({Vs(""), Vs("")})}, Vs("")},
  });
}

TEST_F(StdlibStrTest, Comparison) {
  // nil sorts before every string, the empty one included, and results are always -1, 0 or 1. The
  // zero-suffixed rows compare equal, so comparison ends at a zero byte. "\xff" after "a" shows
  // bytes compare unsigned.
  checkrows({
      {"strcmp", {Vnil(), Vnil()}, Vi(0)},
      {"strcmp", {Vnil(), Vs("")}, Vi(-1)},
      {"strcmp", {Vs(""), Vnil()}, Vi(1)},
      {"strcmp", {Vs("abc"), Vs("abcd")}, Vi(-1)},
      {"strcmp", {Vs("abcd"), Vs("abc")}, Vi(1)},
      {"strcmp", {Vs("abc"), Vs(B("abc\0", 4))}, Vi(0)},
      {"strcmp", {Vs("\xff"), Vs("a")}, Vi(1)},
      {"strcmp", {Vs("abc"), Vs("abc")}, Vi(0)},
      {"strcmpi", {Vs("ABC"), Vs("abd")}, Vi(-1)},
      {"strcmpi", {Vs("Hello"), Vs("hELLO")}, Vi(0)},
      {"strcmpi", {Vs(B("abc\0x", 5)), Vs(B("ABC\0y", 5))}, Vi(0)},
      {"strcmpi", {Vs("b"), Vs("A")}, Vi(1)},
      {"strcmpi", {Vnil(), Vs("a")}, Vi(-1)},
      {"strcmpi", {Vs("a"), Vnil()}, Vi(1)},
      {"strcmpi", {Vnil(), Vnil()}, Vi(0)},
  });
}

TEST_F(StdlibStrTest, Search) {
  // The third argument of strstr is the position to start from, and the result counts from the
  // string's start. An empty pattern matches at the start position. The zero byte in the subject
  // is searched past. strstrrev looks backward for a match beginning at or before its position;
  // nil means the end, so an empty pattern there gives the length, 3.
  checkrows({
      {"strstr", {Vs("abcabc"), Vs("bc"), Vi(2)}, Vi(4)},
      {"strstr", {Vs("abcabc"), Vs("bc"), Vi(0)}, Vi(1)},
      {"strstr", {Vs("abc"), Vs(""), Vi(1)}, Vi(1)},
      {"strstr", {Vs("abc"), Vs("c"), Vi(-1)}, Vnil()},
      {"strstr", {Vs("abc"), Vs("bcd"), Vi(1)}, Vnil()},
      {"strstr", {Vs("abc"), Vs("x"), Vi(0)}, Vnil()},
      {"strstr", {Vs(B("a\0b", 3)), Vs("b"), Vi(0)}, Vi(2)},
      {"strstr", {Vnil(), Vs("b"), Vi(0)}, Vnil()},
      {"strstr", {Vs("abc"), Vs("b"), Vnil()}, Vnil()},
      {"strstri", {Vs("ABCabc"), Vs("bC"), Vi(2)}, Vi(4)},
      {"strstri", {Vs("xaB"), Vs(B("ab\0zz", 5)), Vi(0)}, Vi(1)},
      {"strstrrev", {Vs("abcabc"), Vs("bc"), Vnil()}, Vi(4)},
      {"strstrrev", {Vs("abcabc"), Vs("bc"), Vi(3)}, Vi(1)},
      {"strstrrev", {Vs("abcabc"), Vs("bc"), Vi(0)}, Vnil()},
      {"strstrrev", {Vs("abc"), Vs("abcd"), Vnil()}, Vnil()},
      {"strstrrev", {Vs("abc"), Vs("a"), Vi(-2)}, Vnil()},
      {"strstrrev", {Vs("abc"), Vs(""), Vnil()}, Vi(3)},
      {"strstrrevi", {Vs("ABCABC"), Vs("bc"), Vnil()}, Vnil()},
      {"strstrrevi", {Vs("ABCABC"), Vs("bc"), Vi(9)}, Vi(4)},
      // Clamped with the stored pattern length, compared up to its zero.
      {"strstrrevi", {Vs("ABCABC"), Vs(B("bc\0zzzz", 7)), Vi(9)}, Vnil()},
      {"strstrrevi", {Vs("ABCABCxxxx"), Vs(B("bc\0zz", 5)), Vi(9)}, Vi(4)},
  });
}

TEST_F(StdlibStrTest, ReplacementAndCase) {
  // Replacement scans left to right without overlap: "aaa" with "aa" gives "ba". An empty pattern
  // changes nothing. The case natives change only the ASCII letters; \xc4, '{' and '`' stay as
  // they are.
  checkrows({
      {"strreplace", {Vs("aaaa"), Vs("aa"), Vs("b")}, Vs("bb")},
      {"strreplace", {Vs("aaa"), Vs("aa"), Vs("b")}, Vs("ba")},
      {"strreplace", {Vs("abab"), Vs("ab"), Vs("")}, Vs("")},
      {"strreplace", {Vs("a.b.c"), Vs("."), Vs("--")}, Vs("a--b--c")},
      {"strreplace", {Vs(B("a\0a", 3)), Vs(B("\0", 1)), Vs("-")}, Vs("a-a")},
      {"strreplace", {Vs("abc"), Vs("x"), Vs("y")}, Vs("abc")},
      {"strreplace", {Vs("abc"), Vs(""), Vs("y")}, Vs("abc")},
      {"strreplace", {Vnil(), Vs("a"), Vs("b")}, Vnil()},
      {"strreplacei", {Vs("AbAB"), Vs("ab"), Vs("x")}, Vs("xx")},
      {"strreplacei", {Vs("AbAB"), Vs(B("ab\0q", 4)), Vs("x")}, Vs("xx")},
      {"strlowercase", {Vs("AbC\xc4!Z")}, Vs("abc\xc4!z")},
      {"struppercase", {Vs("abz{`")}, Vs("ABZ{`")},
      {"strlowercase", {Vnil()}, Vnil()},
  });
  // No occurrence: the very same string comes back.
  uint32_t s = string("abc");
  // The identity check catches a copy: with no match, strreplace returns its own argument word.
  uint32_t r = callnative("strreplace", {s, string("x"), string("y")});
  EXPECT_EQ(s, r);
}

TEST_F(StdlibStrTest, Conversions) {
  // atoi takes only a leading '-', not '+' or a blank. "4294967297" wraps to 1, since 2^32+1 mod
  // 2^32 is 1. htoi stops at the first non-hex character, so "0x10" gives 0. ctoa and listtostr
  // keep the low byte: 321 = 256+65 gives "A" and 322 gives "B". strswap swaps byte pairs, and an
  // odd last byte becomes zero.
  checkrows({
      {"atoi", {Vs("-12x")}, Vi(-12)},
      {"atoi", {Vs("")}, Vi(0)},
      {"atoi", {Vs("x")}, Vi(0)},
      {"atoi", {Vs("+5")}, Vi(0)},
      {"atoi", {Vs(" 5")}, Vi(0)},
      {"atoi", {Vs("4294967297")}, Vi(1)},
      {"atoi", {Vnil()}, Vnil()},
      {"htoi", {Vs("fF")}, Vi(255)},
      {"htoi", {Vs("1aZ")}, Vi(26)},
      {"htoi", {Vs("0x10")}, Vi(0)},
      {"itoa", {Vi(-5)}, Vs("-5")},
      {"itoa", {Vnil()}, Vs("nil")},
      {"itoh", {Vi(-1)}, Vs("ffffffff")},
      {"itoh", {Vi(255)}, Vs("ff")},
      {"itoh", {Vnil()}, Vs("nil")},
      {"ctoa", {Vi(321)}, Vs("A")},
      {"ctoa", {Vi(-1)}, Vs("\xff")},
      {"ctoa", {Vnil()}, Vnil()},
      {"listtostr", {Vnil()}, Vs("")},
      {"listtostr", {Vlist({Vi(65), Vnil(), Vi(322)})}, Vs("AB")},
      {"strtolist", {Vs("")}, Vnil()},
      {"strtolist", {Vs(B("a\xff\0", 3))}, Vlist({Vi(97), Vi(255), Vi(0)})},
      {"strtolist", {Vnil()}, Vnil()},
      {"strswap", {Vs("abcd")}, Vs("badc")},
      {"strswap", {Vs("abc")}, Vs(B("ba\0", 3))},
      {"strswap", {Vs("")}, Vs("")},
      {"strswap", {Vnil()}, Vnil()},
  });
  // An odd swap keeps the block's own zero byte after the result.
  uint32_t r = callnative("strswap", {string("abc")});
  // The result holds 3 bytes, so this reads the terminating byte just past them.
  EXPECT_EQ(0, STRSTART(VALTOPNT(r))[3]);
}

}  // namespace
