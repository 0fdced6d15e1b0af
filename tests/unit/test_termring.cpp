// The Windows terminal's text: ring, pages, cursor and colour schemes.
#include <gtest/gtest.h>

#include <string>

#include "termring.h"

namespace {
std::string row(const TermRing& r, int line) { return std::string(r.ring[line], TermRing::COLUMNS); }
std::string pad(const std::string& s) { return s + std::string(TermRing::COLUMNS - s.size(), ' '); }
}  // namespace

TEST(TermRing, StartsBlankWithTitleAndCursor) {
  TermRing r;
  EXPECT_EQ(pad("[page 0/9]"), std::string(r.header, TermRing::COLUMNS));
  EXPECT_EQ(TermRing::CURSOR, r.ring[0][0]);
  EXPECT_EQ(' ', r.ring[0][1]);
}

TEST(TermRing, LongLineWrapsAt80) {
  TermRing r;
  std::string text;
  for (int i = 0; i < 85; i++) text += static_cast<char>('a' + i % 26);
  EXPECT_TRUE(r.add(text.data(), text.size()));
  EXPECT_EQ(text.substr(0, 80), row(r, 0));
  EXPECT_EQ(1, r.line);
  EXPECT_EQ(5, r.column);
  EXPECT_EQ(pad(text.substr(80) + std::string(1, TermRing::CURSOR)), row(r, 1));
}

TEST(TermRing, ControlCharacters) {
  struct Case {
    const char* text;
    size_t length;
    const char* line0;
    int column;
  } cases[] = {
      {"hello\rJ", 7, "J\x7fllo", 1},     // carriage return: back to column 0
      {"a\tb", 3, "a b\x7f", 3},          // tab: one column on, the cell untouched
      {"a\x01\x1b" "b", 4, "ab\x7f", 2},  // other control characters: ignored
      {"ab\0cd", 5, "ab\x7f", 2},         // the text ends at its zero
  };
  for (const Case& c : cases) {
    TermRing r;
    std::string t(c.text, c.length);
    EXPECT_FALSE(r.add(t.data(), t.size())) << c.text;
    // The cursor stands where the next character goes, over what was there.
    EXPECT_EQ(pad(c.line0), row(r, 0)) << c.text;
    EXPECT_EQ(c.column, r.column) << c.text;
  }
}

TEST(TermRing, RingReusesLineZeroAfter390Lines) {
  TermRing r;
  for (int i = 0; i < TermRing::LINES; i++) {
    std::string t = "line " + std::to_string(i) + "\n";
    r.add(t.data(), t.size());
  }
  EXPECT_EQ(0, r.line);
  EXPECT_EQ(pad(std::string(1, TermRing::CURSOR)), row(r, 0));
  EXPECT_EQ(pad("line 389"), row(r, 389));
  // The page shows the last 39 lines above the cursor's line.
  EXPECT_EQ(0, r.bottomline());
  EXPECT_EQ(389, r.rowline(TermRing::PAGELINES - 2));
}

TEST(TermRing, PagesUpTenTimesStopsAtTheOldest) {
  TermRing r;
  for (int i = 0; i < 9; i++) EXPECT_TRUE(r.pageup());
  EXPECT_FALSE(r.pageup());
  EXPECT_EQ(9, r.page);
  EXPECT_EQ(pad("[page 9/9]"), std::string(r.header, TermRing::COLUMNS));
  // Page 9 ends 351 lines before the current one, round the ring.
  EXPECT_EQ(TermRing::LINES - 9 * TermRing::PAGELINES, r.bottomline());
  for (int i = 0; i < 9; i++) EXPECT_TRUE(r.pagedown());
  EXPECT_FALSE(r.pagedown());
  EXPECT_EQ(pad("[page 0/9]"), std::string(r.header, TermRing::COLUMNS));
}

TEST(TermRing, EightSchemesThenBack) {
  TermRing r;
  EXPECT_EQ(0xffc000u, TermRing::textcolour(0));
  EXPECT_EQ(0x000000u, TermRing::backcolour(0));
  EXPECT_EQ(0x00ffffu, TermRing::textcolour(7));
  EXPECT_EQ(0x0000ffu, TermRing::backcolour(7));
  for (int i = 0; i < 8; i++) r.nextscheme();
  EXPECT_EQ(0, r.scheme);
}
