// Native memory held by external objects: declared to the Memory, counted
// toward full collections, given back when the object is released, and
// reclaimed as a last resort when a native's allocation fails.
#include <string>

#include "heap_fixture.h"
#include "native_fixture.h"
#include "ogg_natives.h"
#include "vorbis_stream.h"
#include "win_bitmap_natives.h"

namespace {

// An object that only declares bytes: nothing is allocated, so tests may
// drop gigabytes of it.
struct Declared {
  int64_t bytes;
};
int released = 0;
void declaredForget(Memory* m, void* obj) {
  Declared* d = static_cast<Declared*>(obj);
  m->external(-d->bytes);
  delete d;
  released++;
}
// A new external block (garbage as soon as made) holding `bytes`.
void dropdeclared(Memory* m, int64_t bytes) {
  m->external(bytes);
  ASSERT_NE(0u, m->mallocExternal(new Declared{bytes}, declaredForget));
}

constexpr int64_t MIB = 1 << 20;

using ExternalMemory = HeapTest;

// 100 dropped objects of 16 MiB: without their bytes counted the heap stays
// tiny, no full collection comes and all 1.6 GiB stay held.
TEST_F(ExternalMemory, DroppedObjectsBringFullCollections) {
  released = 0;
  int64_t most = 0;
  for (int i = 0; i < 100; i++) {
    dropdeclared(m, 16 * MIB);
    if (m->getexternal() > most) most = m->getexternal();
  }
  EXPECT_LE(most, 4 * 16 * MIB);
  EXPECT_GE(released, 96);
  liveWords();
  EXPECT_EQ(100, released);
  EXPECT_EQ(0, m->getexternal());
}

// Live native memory raises the threshold as live heap words do: garbage
// must pass what is live before a full collection comes.
TEST_F(ExternalMemory, LiveObjectsRaiseTheThreshold) {
  if (m->stressmode()) GTEST_SKIP() << "stress mode collects at every allocation";
  released = 0;
  m->external(256 * MIB);
  ASSERT_EQ(0, m->pushExternal(new Declared{256 * MIB}, declaredForget));
  liveWords();
  int cycles = m->getstatgc();
  for (int i = 0; i < 8; i++) dropdeclared(m, 16 * MIB);  // 128 MiB of garbage
  EXPECT_EQ(cycles, m->getstatgc());
  EXPECT_EQ(0, released);
  for (int i = 0; i < 20; i++) dropdeclared(m, 16 * MIB);  // past 256 MiB
  EXPECT_GT(m->getstatgc(), cycles);
  EXPECT_GT(released, 0);
}

TEST_F(ExternalMemory, ReclaimReleasesWhatOnlyGarbageHolds) {
  released = 0;
  int cycles = m->getstatgc();
  m->reclaim();  // nothing declared: no collection
  EXPECT_EQ(cycles, m->getstatgc());

  m->external(MIB);
  ASSERT_EQ(0, m->pushExternal(new Declared{MIB}, declaredForget));  // kept
  for (int i = 0; i < 3; i++) dropdeclared(m, 2 * MIB);
  m->reclaim();
  EXPECT_EQ(3, released);
  EXPECT_EQ(MIB, m->getexternal());
  m->drop(1);
  m->reclaim();
  EXPECT_EQ(4, released);
  EXPECT_EQ(0, m->getexternal());
}

// Each native object kind declares what it holds while it lives and gives it
// all back, whether the collector or a destroy native releases it.
class NativeExternal : public NativeTest {
 protected:
  void SetUp() override {
    NativeTest::SetUp();
    void* obj = nullptr;
    ASSERT_EQ(0, nydbitmapInit(nullptr, m, nullptr));
    ASSERT_EQ(0, nydoggInit(nullptr, m, &obj));
  }
  // Bytes declared now, after whole cycles.
  int64_t settled() {
    liveWords();
    return m->getexternal();
  }
};

TEST_F(NativeExternal, ObjectsDeclareTheirBytesAndGiveThemBack) {
  std::string megabyte(MIB, '\x5a');
  // The decoder keeps the bytes of the stream's links alone: a chain whose
  // comment headers hold a megabyte, 32 KiB each (libvorbis writes a comment
  // in steps of 256 bytes, so that one of a megabyte takes seconds to make,
  // under the sanitizers tens).
  std::string ogg;
  for (int i = 0; i < 33; i++) ogg += vorbisstream(1, 8000, 100, 0.0f, 3 + i, false, 0, MIB / 32);
  struct Case {
    const char* what;
    const char* create;
    std::initializer_list<int> ints;  // arguments after the string, if any
    const std::string* data;  // the string, if any
    int64_t least;  // bytes the object must declare
    const char* destroy;  // or null
    bool intuple;         // the object is slot 0 of the result
  } cases[] = {
      {"bitmap", "bitmapCreate", {1000, 500}, nullptr, 2000000, "bitmapDestroy", false},
      {"bignum", "bigFromBin", {0}, &megabyte, MIB, nullptr, false},
      {"ogg decoder", "oggCreate", {}, &ogg, MIB, "oggDestroy", true},
  };
  for (const Case& c : cases) {
    int base = m->getstackused();
    int64_t before = settled();
    if (c.data) string(*c.data);
    for (int n : c.ints) ASSERT_EQ(0, m->push(INTTOVAL(n)));
    ASSERT_EQ(0, nativecode(c.create)) << c.what;
    uint32_t w = m->get(0);
    ASSERT_NE(NIL, w) << c.what;
    EXPECT_GE(settled() - before, c.least) << c.what;
    if (c.destroy) {
      uint32_t obj = c.intuple ? TABGET(VALTOPNT(w), 0) : w;
      callnative(c.destroy, {obj});
      EXPECT_EQ(before, m->getexternal()) << c.what << " destroyed";
    }
    m->drop(m->getstackused() - base);
    EXPECT_EQ(before, settled()) << c.what;
  }
}

// A result whose allocation was made for a longer number holds only its
// limbs once pushed.
TEST_F(NativeExternal, BignumsHoldOnlyTheirLimbs) {
  int64_t before = settled();
  uint32_t w = callnative("bigFromBin", {string(std::string(MIB, '\0')), I(0)});
  ASSERT_NE(NIL, w);
  EXPECT_LT(settled() - before, 1024);
}

}  // namespace
