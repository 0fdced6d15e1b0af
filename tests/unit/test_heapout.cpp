// Strings made in the heap while their length is unknown: cut in place,
// grown by doubling.
#include <cstring>
#include <string>

#include "heap_fixture.h"
#include "heapout.h"

using HeapoutTest = HeapTest;

// A string cut in place keeps its first bytes, a zero byte after them and
// the words they need; the rest of its block goes back to the arena, whose
// space stays tiled: blocks made afterwards, and collections, find it whole.
// Every length from the block's own down to 0, so that every remainder of
// words (none, a fragment below the smallest block, a listed free block) is
// met.
TEST_F(HeapoutTest, CutStringKeepsItsBytesAndGivesTheRestBack) {
  std::string text;
  for (int i = 0; i < 64; i++) text += static_cast<char>('a' + i % 26);
  for (int length = 64; length >= 0; length--) {
    ASSERT_EQ(0, m->pushbinary(text.data(), 64));
    ASSERT_EQ(0, m->pushbinary("next", 4));  // a block right behind it
    uint32_t s = VALTOPNT(m->get(1));
    int before = m->getmemorytotal();
    m->cutstring(s, length);
    EXPECT_EQ(static_cast<uint32_t>(length), STRLEN(s));
    EXPECT_EQ(text.substr(0, static_cast<size_t>(length)), std::string(STRSTART(s), STRLEN(s)));
    EXPECT_EQ(0, STRSTART(s)[length]);
    EXPECT_EQ(STRSLOTS(static_cast<uint32_t>(length)), TABLEN(s)) << length;
    EXPECT_EQ(before - static_cast<int>(STRSLOTS(64) - STRSLOTS(static_cast<uint32_t>(length))), m->getmemorytotal());
    for (int i = 0; i < 40; i++) {
      ASSERT_EQ(0, m->pushbinary(text.data(), i));
      m->drop(1);
    }
    m->fullGC();
    m->fullGC();
    EXPECT_EQ("next", std::string(STRSTART(VALTOPNT(m->get(0))), 4));
    EXPECT_EQ(text.substr(0, static_cast<size_t>(length)), std::string(STRSTART(s), STRLEN(s)));
    m->drop(2);
  }
  // No longer than it is: nothing changes.
  ASSERT_EQ(0, m->pushbinary("abc", 3));
  uint32_t s = VALTOPNT(m->get(0));
  m->cutstring(s, 3);
  m->cutstring(s, 7);
  m->cutstring(s, -1);
  EXPECT_EQ("abc", std::string(STRSTART(s), STRLEN(s)));
  m->drop(1);
}

// Whatever the first room, the bytes come out whole and in order, added
// or written in place, the string cut to them; a limit fails the appends
// past it as too long, the bytes before it kept.
TEST_F(HeapoutTest, GrowsFromAnyRoomAndStopsAtItsLimit) {
  std::string want;
  for (int i = 0; i < 100000; i++) want += static_cast<char>(i * 7 + i / 251);
  for (int room : {0, 1, 3, 4096, 99999, 100000, 200000}) {
    int depth = m->getstackused();
    Heapout h(m);
    ASSERT_EQ(0, h.begin(room));
    for (size_t at = 0; at < want.size();) {
      size_t n = (at / 7) % 3000 + 1;
      if (n > want.size() - at) n = want.size() - at;
      if (n == 1) {
        ASSERT_TRUE(h.addchar(want[at]));
      } else if (n % 2) {
        ASSERT_TRUE(h.add(want.data() + at, static_cast<int64_t>(n)));
      } else {  // a producer that writes in place, and uses less than it asked
        char* to = h.space(static_cast<int64_t>(n) + 5);
        ASSERT_NE(nullptr, to);
        memcpy(to, want.data() + at, n);
        h.wrote(static_cast<int64_t>(n));
      }
      at += n;
    }
    EXPECT_EQ(0, h.finish());
    EXPECT_EQ(depth + 1, m->getstackused());
    uint32_t s = VALTOPNT(m->get(0));
    EXPECT_TRUE(want == std::string(STRSTART(s), STRLEN(s))) << room;
    EXPECT_EQ(0, STRSTART(s)[STRLEN(s)]);
    m->drop(1);
  }
  Heapout h(m, 10);
  ASSERT_EQ(0, h.begin(100));
  EXPECT_TRUE(h.add("0123456", 7));
  EXPECT_FALSE(h.add("789a", 4));
  EXPECT_FALSE(h.addchar('b'));
  EXPECT_EQ(nullptr, h.space(1));
  EXPECT_EQ(MTLERR_LENGTH, h.error());
  EXPECT_EQ(MTLERR_LENGTH, h.finish());
  EXPECT_EQ("0123456", std::string(STRSTART(VALTOPNT(m->get(0))), STRLEN(VALTOPNT(m->get(0)))));
  m->drop(1);
}
