// The 16-character checksum and its integer form: stored by programs, so
// the vectors below must never change.
#include <gtest/gtest.h>

#include <string>

#include "sign.h"

namespace {

// What one signing gives: the 16-character text and its integer form.
struct Result {
  std::string text;
  int integer;
};

// Signs the bytes with a fresh state in one call; the 17-byte array holds the 16 characters and
// their zero byte.
Result signof(const std::string& bytes) {
  Sign s;
  s.init();
  char text[17];
  int integer = 0;
  s.sign(bytes.data(), static_cast<int>(bytes.size()), text, &integer);
  return {text, integer};
}

std::string allbytes() {
  std::string s;
  for (int i = 0; i < 256; i++) s += static_cast<char>(i);
  return s;
}

}  // namespace

// The integer of every vector has bits 8 to 15 clear, and each case checks it.
TEST(Sign, Vectors) {
  struct Case {
    std::string bytes;
    const char* text;
    int integer;
  } cases[] = {
      {"", "0000000000000000", 0},
      {"abc", "ft1qssce7m8351gq", -570163140},
      {std::string("\x80\xff\x00\x7f", 4), "9bbqj6dp4u1vh7sh", 439091364},
      {allbytes(), "emveihriftf3sahg", 335478840},
      {"The quick brown fox jumps over the lazy dog", "o4ubl5d57endeo1n", -1074069408},
  };
  for (const Case& c : cases) {
    Result r = signof(c.bytes);
    EXPECT_EQ(r.text, c.text) << c.bytes.size() << " bytes";
    EXPECT_EQ(r.integer, c.integer) << c.bytes.size() << " bytes";
    EXPECT_EQ(static_cast<unsigned>(r.integer) & 0xff00u, 0u);
  }
}

// 16 bytes and then 240 bytes give the same result as all 256 at once. A 5 and 251 split gives
// another result, because each call starts again at position 0.
TEST(Sign, StateCarriesAcrossCallsButThePositionRestarts) {
  std::string all = allbytes();
  Sign s;
  s.init();
  s.sign(all.data(), 16, nullptr, nullptr);  // a multiple of 16: same as one call
  s.sign(all.data() + 16, 240, nullptr, nullptr);
  char text[17];
  int integer = 0;
  s.sign(nullptr, 0, text, &integer);  // reading only
  EXPECT_STREQ(text, "emveihriftf3sahg");
  EXPECT_EQ(integer, 335478840);

  s.init();
  s.sign(all.data(), 5, nullptr, nullptr);
  s.sign(all.data() + 5, 251, text, nullptr);
  EXPECT_STREQ(text, "t9tm0sglhf5qg94h");
  // Both outputs may be null, each on its own: the text was taken by the call before, and this
  // call with length 0 gives only the integer.
  s.sign(all.data(), 0, nullptr, &integer);
  EXPECT_EQ(integer, -59309835);
}

// init throws away the earlier "xyz", so "abc" signs as it does on a fresh state; the integer set
// to 1 beforehand is overwritten.
TEST(Sign, InitStartsAgain) {
  Sign s;
  s.init();
  s.sign("xyz", 3, nullptr, nullptr);
  s.init();
  char text[17];
  int integer = 1;
  s.sign("abc", 3, text, &integer);
  EXPECT_STREQ(text, "ft1qssce7m8351gq");
  EXPECT_EQ(integer, -570163140);
}
