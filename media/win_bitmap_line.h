// The stepping of a line, in closed form, and the steps of it that lie
// inside a bitmap: a clipped line paints exactly the pixels that the whole
// line paints there, whatever its ends, at the cost of its visible part.
//
// Stepping: the major axis is the longer one (x on a tie); the line starts
// at the end with the smaller major coordinate and takes n more steps along
// it, n = |major delta|; m = |minor delta| <= n. An error term starts at
// errstart(n); after each pixel it grows by m, and when it then exceeds n
// the minor coordinate moves one toward the far end and the error loses n.
// Before step k (0 <= k <= n) it has moved sides(k) times and the error
// lies in 1..n (when n >= 1), which fixes both:
//   sides(k) = floor((e0 + k m - 1) / n),  error(k) = e0 + k m - sides(k) n.
// Ends are ints, so n < 2^32 and every product here stays below
// n (n + 1) < 2^64: unsigned 64 bits hold them all.
#ifndef NYD_WIN_BITMAP_LINE_H
#define NYD_WIN_BITMAP_LINE_H

#include <cstdint>

// The first error term of a line stepped along an axis of length n: half
// of n. Half of 1 rounds to 0, and the strict comparison would then never
// take the one side step of a one-pixel diagonal, leaving its far end
// unpainted; 1 takes it. No other line has n = 1 with a side step to take.
inline uint64_t errstart(uint64_t n) { return n == 1 ? 1 : n >> 1; }

struct Linesteps {
  uint64_t n;
  uint64_t m;
  uint64_t e0;

  static Linesteps of(uint64_t n, uint64_t m) { return Linesteps{n, m, errstart(n)}; }
  // Side steps taken before step k, and the error term then; k <= n.
  uint64_t sides(uint64_t k) const { return n ? (e0 + k * m - 1) / n : 0; }
  uint64_t error(uint64_t k) const { return e0 + k * m - sides(k) * n; }
  // The first step with at least c side steps, 1 <= c <= m.
  uint64_t firstwith(uint64_t c) const { return (c * n - e0 + m) / m; }
  // The last step with at most c side steps, c < m.
  uint64_t lastwith(uint64_t c) const { return ((c + 1) * n - e0) / m; }
};

// The visible part of a line: `count` steps from the pixel (x, y) of its
// first visible step, with the error term there. Each step moves one along
// the major axis (+1 in y when byrow, else +1 in x) and side steps move the
// other coordinate by `side` (+1 or -1).
struct Lineclip {
  Linesteps steps;
  bool byrow;
  int side;
  int64_t x;
  int64_t y;
  uint64_t error;
  uint64_t count;
};

// 1 with the steps of the line (x1, y1)-(x2, y2) that lie inside a w x h
// bitmap, 0 when none does.
int clipline(int x1, int y1, int x2, int y2, int w, int h, Lineclip& c);

#endif
