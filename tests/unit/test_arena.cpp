// The allocator inside the arena: free neighbours merge, merged space serves
// larger requests, a free tail lowers the top, large free blocks give their
// pages back, and no churn makes two blocks overlap.
#include <map>
#include <random>
#include <vector>

#include "heap_fixture.h"
#include "resident_pages.h"

namespace {

// An arena whose blocks carry the size word their owner writes.
struct TestArena : Arena {
  TestArena() { EXPECT_TRUE(reserve()); }
  uint32_t get(uint32_t words) {
    uint32_t a = alloc(words);
    if (a) at(a)[0] = (words << 2) | TYPE_BINARY;
    return a;
  }
  uint32_t* at(uint32_t a) const { return reinterpret_cast<uint32_t*>(base + a); }
};

// Resident pages of [from, to) of the arena.
size_t resident(const Arena& ar, uint64_t from, uint64_t to) { return residentpages(ar.base, from, to); }

}  // namespace

// Three neighbours freed in every order merge into one block that serves a
// request as large as the three, at the first one's address; small blocks
// (cut from a span) and large ones (from the top) alike.
TEST(Arena, NeighboursMergeOnBothSides) {
  const int orders[][3] = {{0, 1, 2}, {2, 1, 0}, {1, 0, 2}, {1, 2, 0}, {0, 2, 1}, {2, 0, 1}};
  for (uint32_t words : {10u, 20u, 100u, 5000u}) {
    for (const auto& order : orders) {
      TestArena ar;
      uint32_t b[3];
      for (uint32_t& x : b) x = ar.get(words);
      uint32_t after = ar.get(words);  // keeps the three off the top
      ASSERT_EQ(b[0] + words * 4, b[1]);
      ASSERT_EQ(b[1] + words * 4, b[2]);
      for (int i : order) ar.free(b[i], words);
      ar.merge();
      EXPECT_EQ(b[0], ar.get(3 * words)) << words << " " << order[0] << order[1] << order[2];
      EXPECT_EQ(after, b[2] + words * 4);
    }
  }
}

// A block its owner still holds (free kind, second word HELD) is neither
// merged nor handed out.
TEST(Arena, HeldBlockStaysApart) {
  TestArena ar;
  uint32_t a = ar.get(100), h = ar.get(100), c = ar.get(100);
  ar.get(100);
  ar.at(h)[0] = (100 << 2) | Arena::FREE_KIND;
  ar.at(h)[1] = Arena::HELD;
  ar.free(a, 100);
  ar.free(c, 100);
  ar.merge();
  uint32_t big = ar.get(300);
  EXPECT_NE(a, big);
  EXPECT_GT(big, c);
  EXPECT_EQ(a, ar.get(100));
  EXPECT_EQ(c, ar.get(100));
  EXPECT_EQ(Arena::HELD, ar.at(h)[1]);
}

// The loop, in the arena alone: a block that grows by 4 KiB at a
// time, the old one freed once the new one is made. Freed space is merged
// and reused, so the top stays within a few times the last block.
TEST(Arena, GrowingBlockReusesFreedSpace) {
  TestArena ar;
  uint32_t words = 1024;
  uint32_t cur = ar.get(words);
  for (int i = 0; i < 1500; i++) {
    uint32_t next = ar.get(words + 1024);
    ASSERT_NE(0u, next);
    ar.free(cur, words);
    cur = next;
    words += 1024;
  }
  // 6 MB last; 4.5 GB asked in all
  EXPECT_LT(ar.topbytes(), 4ull * words * 4);
}

// A free tail lowers the top and its pages go back; a large free block
// between blocks gives its inner pages back and serves again, zero-filled
// where it was given back.
TEST(Arena, FreeSpaceGoesBackToTheSystem) {
  TestArena ar;
  const uint32_t words = 1 << 20;  // 4 MiB
  uint32_t a = ar.get(words), b = ar.get(words), c = ar.get(words);
  for (uint32_t x : {a, b, c}) memset(ar.at(x) + 1, 0x5a, size_t(words) * 4 - 4);
  uint64_t top = ar.topbytes();
  ASSERT_GT(resident(ar, b, b + uint64_t(words) * 4), 1000u);

  ar.free(c, words);
  ar.free(b, words);
  ar.merge();
  EXPECT_EQ(b, ar.topbytes());
  EXPECT_EQ(0u, resident(ar, b, top));

  uint32_t c2 = ar.get(words);
  EXPECT_EQ(b, c2);
  ar.get(words);  // keeps the next one off the top
  ar.free(c2, words);
  ar.merge();
  EXPECT_EQ(0u, resident(ar, c2 + 4096, c2 + uint64_t(words) * 4));
  uint32_t again = ar.get(words / 2);
  EXPECT_EQ(c2, again);
  uint8_t* p = reinterpret_cast<uint8_t*>(ar.at(again));
  EXPECT_EQ(0, p[8192]);
  memset(p + 4, 0x33, size_t(words) * 2 - 4);
  EXPECT_EQ(0x33, p[size_t(words) * 2 - 1]);
  EXPECT_EQ(0x5a, reinterpret_cast<uint8_t*>(ar.at(a))[100]);
}

// Blocks never move: an arena filled with 1 MiB blocks, one in eight of them
// freed again, has some 500 MiB free, but only in 1 MiB holes that no merge
// can join, so a 64 MiB block is refused while a 1 MiB one is served.
TEST(Arena, LargeBlockRefusedAmongSmallHoles) {
  TestArena ar;
  const uint32_t words = 1 << 18;  // 1 MiB
  std::vector<uint32_t> blocks;
  for (uint32_t a; (a = ar.get(words)) != 0;) blocks.push_back(a);
  ASSERT_GT(blocks.size(), 4000u);
  for (size_t i = 0; i < blocks.size(); i += 8) ar.free(blocks[i], words);
  ar.merge();
  EXPECT_EQ(0u, ar.get(64 * words));
  EXPECT_NE(0u, ar.get(words));
}

// Random churn of mixed sizes against a model of the live blocks: every
// block handed out lies in the space in use, overlaps no live block and
// keeps its contents through frees, merges and splits around it.
TEST(Arena, ChurnKeepsBlocksApartAndIntact) {
  TestArena ar;
  std::mt19937 rng(39);
  std::map<uint32_t, uint32_t> live;  // address -> words
  auto fill = [&](uint32_t a, uint32_t w) {
    for (uint32_t i = 1; i < w; i++) ar.at(a)[i] = a * 2654435761u + i;
  };
  auto intact = [&](uint32_t a, uint32_t w) {
    for (uint32_t i = 1; i < w; i++)
      if (ar.at(a)[i] != a * 2654435761u + i) return false;
    return true;
  };
  for (int step = 0; step < 20000; step++) {
    if (live.size() < 50 || rng() % 100 < 52) {
      uint32_t r = rng() % 100;
      uint32_t w = r < 70 ? 3 + rng() % 62 : r < 95 ? 65 + rng() % 2000 : 2000 + rng() % 40000;
      uint32_t a = ar.get(w);
      ASSERT_NE(0u, a);
      ASSERT_GE(a, 16u);
      ASSERT_LE(a + uint64_t(w) * 4, ar.topbytes());
      auto next = live.lower_bound(a);
      if (next != live.end()) {
        ASSERT_LE(a + uint64_t(w) * 4, next->first) << step;
      }
      if (next != live.begin()) {
        auto prev = std::prev(next);
        ASSERT_LE(prev->first + uint64_t(prev->second) * 4, a) << step;
      }
      fill(a, w);
      live[a] = w;
    } else {
      auto it = live.begin();
      std::advance(it, rng() % live.size());
      ASSERT_TRUE(intact(it->first, it->second)) << step;
      ar.free(it->first, it->second);
      live.erase(it);
    }
    if (step % 3000 == 2999) ar.merge();
  }
  for (const auto& [a, w] : live) EXPECT_TRUE(intact(a, w));
}

// Through Memory: a string grown 4 KiB at a time, each one dropped for the
// next, keeps the arena near the size of the last string.
TEST_F(HeapTest, GrowingStringKeepsArenaBounded) {
  const int pieces = 400;  // 1.6 MB last, 320 MB asked in all
  ASSERT_EQ(0, m->pushnosrc(0));
  for (int i = 1; i <= pieces; i++) {
    ASSERT_EQ(0, m->pushnosrc(i * 4096));
    m->stackset(m->getslot(1), m->get(0));
    m->drop(1);
  }
  EXPECT_EQ(pieces * 4096u, STRLEN(VALTOPNT(m->get(0))));
  m->drop(1);
  // twice the live data before full collections, the stress mode's
  // quarantine of 4 MiB, and a merge's slack
  EXPECT_LT(m->arenabytes(), 16u << 20);
}

// Through Memory: a 16 MiB string made and dropped again and again (a file
// read in large pieces) keeps its pages from cycle to cycle: after the
// first rounds nothing more is given back to the system, so nothing is
// faulted in again. Once no such string is asked for any more, the next
// cycles give the kept pages back.
TEST_F(HeapTest, LargeBlockAskedAgainEveryCycleKeepsItsPages) {
  const int bytes = 16 << 20;
  auto round = [&] {
    ASSERT_EQ(0, m->pushnosrc(bytes));
    memset(STRSTART(VALTOPNT(m->get(0))), 1, static_cast<size_t>(bytes));
    m->drop(1);
  };
  // The first rounds settle what a cycle asks for.
  for (int i = 0; i < 4; i++) round();
  const uint64_t given = m->getarena().givenbytes();
  for (int i = 0; i < 8; i++) round();
  EXPECT_EQ(given, m->getarena().givenbytes());

  for (int i = 0; i < 12; i++) m->fullGC();
  EXPECT_EQ(0u, m->getarena().keptbytes());
  EXPECT_GE(m->getarena().givenbytes(), given + bytes - 4096);
  EXPECT_LT(resident(m->getarena(), 16, 64u << 20), 2048u);
}
