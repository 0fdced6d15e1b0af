/*
 * Tests of a growable byte buffer that starts at 128 bytes of capacity, doubles when an append
 * would not fit, writes integers little-endian, and appends formatted text with a zero byte after
 * it. Once a limit is set, an append past it marks the buffer failed and that append and every
 * later one are dropped until reinit. Each test builds its own buffer and reads it back through
 * getstart, getsize and getcapacity.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "prodbuffer.h"

// 128 single bytes fill the starting capacity exactly; the 129th doubles it to 256 and the first
// 128 bytes stay in place.
TEST(Prodbuffer, GrowsOnThe129thByte) {
  Prodbuffer b;
  for (int i = 0; i < 128; i++) b.addchar(static_cast<char>(i));
  EXPECT_EQ(128, b.getcapacity());
  b.addchar('x');
  EXPECT_EQ(256, b.getcapacity());
  EXPECT_EQ(129, b.getsize());
  for (int i = 0; i < 128; i++) ASSERT_EQ(static_cast<char>(i), b.getstart()[i]);
}

TEST(Prodbuffer, AddpntGrowsWhenFourBytesDoNotFitBelowCapacity) {
  Prodbuffer b;
  for (int i = 0; i < 123; i++) b.addchar('a');
  b.addpnt(0x11223344);
  EXPECT_EQ(128, b.getcapacity());  // 123 + 4 is below 128
  // With 124 bytes, 124 + 4 reaches 128 and is not below it, so addpnt grows the buffer to 256;
  // the value is read back in host order at offset 124.
  Prodbuffer c;
  for (int i = 0; i < 124; i++) c.addchar('a');
  c.addpnt(0x11223344);
  EXPECT_EQ(256, c.getcapacity());
  uint32_t w;
  memcpy(&w, c.getstart() + 124, 4);
  EXPECT_EQ(0x11223344u, w);
}

// addint writes the low byte first: 258 is 0x102, so the bytes are 02 01 00 00. setint(0, ...)
// overwrites those bytes in place and leaves the size at 4.
TEST(Prodbuffer, IntegersAreLittleEndian) {
  struct {
    int v;
    unsigned char bytes[4];
  } cases[] = {{258, {2, 1, 0, 0}}, {-1, {0xFF, 0xFF, 0xFF, 0xFF}}, {0x7FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}}};
  for (auto& c : cases) {
    Prodbuffer b;
    b.addint(c.v);
    ASSERT_EQ(4, b.getsize());
    EXPECT_EQ(0, memcmp(c.bytes, b.getstart(), 4)) << c.v;
    b.setint(0, 0x01020304);
    EXPECT_EQ(0, memcmp("\x04\x03\x02\x01", b.getstart(), 4));
    EXPECT_EQ(4, b.getsize());
  }
}

// addstr with a length keeps its zero byte. printf adds 1000 'z' plus "-42", 1003 bytes, for 1007
// in all, and the capacity doubles from 128 to 1024, the first size that holds them. The zero byte
// after the text is not counted in the size, and an empty result adds nothing.
TEST(Prodbuffer, PrintfGrowsAsOftenAsNeeded) {
  Prodbuffer b;
  b.addstr("ab\0c", 4);
  std::string longText(1000, 'z');
  b.printf("%s-%d", longText.c_str(), 42);
  EXPECT_EQ(4 + 1003, b.getsize());
  EXPECT_EQ(1024, b.getcapacity());
  EXPECT_EQ(0, memcmp("ab\0c", b.getstart(), 4));
  EXPECT_STREQ((longText + "-42").c_str(), b.getstart() + 4);  // zero byte after the text
  b.printf("%s", "");
  EXPECT_EQ(4 + 1003, b.getsize());
}

// A buffer filled to its capacity still takes printf: '7' goes at index 128 and its zero byte at
// index 129.
TEST(Prodbuffer, PrintfOnAFullBuffer) {
  Prodbuffer b;
  for (int i = 0; i < 128; i++) b.addchar('a');
  b.printf("%d", 7);
  EXPECT_EQ(129, b.getsize());
  EXPECT_EQ('7', b.getstart()[128]);
  EXPECT_EQ(0, b.getstart()[129]);
}

// cut leaves the size as it is when n is equal to the size or negative, and shortens it otherwise.
// reinit empties the buffer but keeps the 512 bytes that the 302 bytes needed.
TEST(Prodbuffer, CutAndReinit) {
  Prodbuffer b;
  b.addstr("hello", 5);
  b.cut(5);
  EXPECT_EQ(5, b.getsize());
  b.cut(-1);
  EXPECT_EQ(5, b.getsize());
  b.cut(2);
  EXPECT_EQ(2, b.getsize());
  for (int i = 0; i < 300; i++) b.addchar('x');
  b.reinit();
  EXPECT_EQ(0, b.getsize());
  EXPECT_EQ(512, b.getcapacity());
}

// Past its limit the buffer drops the append and every later one, marks
// itself failed and never writes outside its bytes; reinit starts afresh.
// The growth stops at the limit instead of doubling past it.
TEST(Prodbuffer, PastTheLimitAppendsFailAndAreDropped) {
  // 200 bytes three times after "abcd" is 604, past the limit of 300, for every way of appending.
  std::string text(200, 'q');
  // Each way appends the same text: byte by byte, in one call, four bytes per word, or through
  // printf.
  struct {
    const char* what;
    void (*append)(Prodbuffer&, const std::string&);
  } cases[] = {
      {"addchar", [](Prodbuffer& b, const std::string& t) { for (char c : t) b.addchar(c); }},
      {"addstr", [](Prodbuffer& b, const std::string& t) { b.addstr(t.data(), static_cast<int>(t.size())); }},
      {"addint", [](Prodbuffer& b, const std::string& t) { for (size_t i = 0; i < t.size(); i += 4) b.addint(0x71717171); }},
      {"addpnt", [](Prodbuffer& b, const std::string& t) { for (size_t i = 0; i < t.size(); i += 4) b.addpnt(0x71717171); }},
      {"printf", [](Prodbuffer& b, const std::string& t) { b.printf("%s", t.c_str()); }},
  };
  for (auto& c : cases) {
    Prodbuffer b;
    b.setlimit(300);
    b.addstr("abcd", 4);
    for (int i = 0; i < 3; i++) c.append(b, text);
    EXPECT_TRUE(b.failed()) << c.what;
    EXPECT_LE(b.getcapacity(), 300) << c.what;
    // addchar grows from 128 to 256, then to 300 instead of 512.
    if (std::string(c.what) == "addchar") {
      EXPECT_EQ(300, b.getcapacity());  // 256, then the limit
    }
    EXPECT_LE(b.getsize(), 300) << c.what;
    int kept = b.getsize();
    // On a failed buffer addstr gives -1 and addchar adds nothing, so the size stays where it
    // stopped.
    EXPECT_EQ(-1, b.addstr("x", 1)) << c.what;
    b.addchar('x');
    EXPECT_EQ(kept, b.getsize()) << c.what;
    b.setint(kept - 2, 7);  // past the bytes written: ignored
    b.setchar(kept, 'x');
    EXPECT_EQ(0, memcmp("abcd", b.getstart(), 4)) << c.what;
    // ensure gives -1 on a failed buffer.
    EXPECT_EQ(-1, b.ensure(297)) << c.what;
    // reinit clears the failure; addstr then gives the number of bytes it added.
    b.reinit();
    EXPECT_FALSE(b.failed());
    EXPECT_EQ(3, b.addstr("xyz", 3));
    EXPECT_EQ(3, b.getsize());
  }
  // A limit below the capacity holds as well.
  Prodbuffer small;
  // A limit of 10, below the starting capacity: ten bytes fit and the eleventh fails.
  small.setlimit(10);
  EXPECT_EQ(10, small.addstr("0123456789", 10));
  small.addchar('x');
  EXPECT_TRUE(small.failed());
  EXPECT_EQ(10, small.getsize());
}
