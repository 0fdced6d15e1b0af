// The slice rules shared by the stream-codec process natives.
#include <string>

#include "native_fixture.h"
#include "prodbuffer.h"
#include "stream_slice.h"
#include "streamout.h"

using StreamSliceTest = NativeTest;

TEST_F(StreamSliceTest, SliceRules) {
  uint32_t data = string("0123456789");
  // Nil start means 0 and nil length means the rest; from and size are the expected offset and
  // byte count. Start 8 with length 5 on the ten bytes keeps the 2 that remain.
  struct Case {
    uint32_t start, length;
    int ok;          // 0 valid, -1 nil result
    int from, size;  // the slice when valid
  } cases[] = {
      {NIL, NIL, 0, 0, 10},           {I(0), NIL, 0, 0, 10},       {I(3), NIL, 0, 3, 7},
      {NIL, I(4), 0, 0, 4},           {I(2), I(5), 0, 2, 5},       {I(8), I(5), 0, 8, 2},
      {I(10), I(0), 0, 10, 0},        {I(10), NIL, 0, 10, 0},      {I(11), I(0), -1, 0, 0},
      {I(11), NIL, -1, 0, 0},         {I(-1), I(2), -1, 0, 0},     {I(0), I(-1), -1, 0, 0},
      {I(0x3fffffff), I(0x3fffffff), -1, 0, 0}, {I(5), I(0x3fffffff), 0, 5, 5},
  };
  for (const Case& c : cases) {
    const char* bytes = nullptr;
    int n = -1;
    int k = streamslice(data, c.start, c.length, &bytes, &n);
    EXPECT_EQ(c.ok, k) << VALTOINT(c.start) << " " << VALTOINT(c.length);
    // Pointer and count are checked only when a valid slice was expected and returned.
    if (!k && !c.ok) {
      EXPECT_EQ(STRSTART(VALTOPNT(data)) + c.from, bytes);
      EXPECT_EQ(c.size, n);
    }
  }
  const char* bytes;
  int n;
  EXPECT_EQ(-1, streamslice(NIL, NIL, NIL, &bytes, &n));
}

TEST_F(StreamSliceTest, ResultEmptiesTheBuffer) {
  Streamout out;
  ASSERT_EQ(0, m->push(I(1)));
  ASSERT_EQ(0, m->push(I(2)));
  int depth = m->getstackused();
  // With two values pushed, streamresult leaves one result in their place, so the stack shrinks by
  // one; an empty buffer gives nil.
  EXPECT_EQ(0, streamresult(m, 2, &out));
  EXPECT_EQ(NIL, m->get(0));
  EXPECT_EQ(depth - 1, m->getstackused());
  out.addstr("abc", 3);
  ASSERT_EQ(0, m->push(I(3)));
  // One value replaced by one result keeps the depth, and the pending bytes are taken out of the
  // buffer.
  EXPECT_EQ(0, streamresult(m, 1, &out));
  EXPECT_EQ("abc", str(m->get(0)));
  EXPECT_EQ(0, out.pending.getsize());
  EXPECT_EQ(depth, m->getstackused());
}
