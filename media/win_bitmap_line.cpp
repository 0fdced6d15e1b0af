// Line clipping by steps: the range of steps whose pixels lie inside, from
// the major axis directly and from the minor one through the closed form.
#include "win_bitmap_line.h"

#include <utility>

namespace {

inline int64_t max64(int64_t a, int64_t b) { return a > b ? a : b; }
inline int64_t min64(int64_t a, int64_t b) { return a < b ? a : b; }
inline int64_t abs64(int64_t a) { return a < 0 ? -a : a; }

}  // namespace

int clipline(int x1, int y1, int x2, int y2, int w, int h, Lineclip& c) {
  if (w <= 0 || h <= 0) return 0;
  // Major coordinates u, minor v, from the end with the smaller u.
  int64_t u1 = x1, v1 = y1, u2 = x2, v2 = y2, usize = w, vsize = h;
  c.byrow = abs64(u2 - u1) < abs64(v2 - v1);
  if (c.byrow) {
    std::swap(u1, v1);
    std::swap(u2, v2);
    std::swap(usize, vsize);
  }
  if (u2 < u1) {
    std::swap(u1, u2);
    std::swap(v1, v2);
  }
  c.side = v2 >= v1 ? 1 : -1;
  const int64_t n = u2 - u1, m = c.side * (v2 - v1);
  c.steps = Linesteps::of((uint64_t)n, (uint64_t)m);
  // The steps with u inside; then, as the side steps taken only grow along
  // the line, those that keep v inside form one range too: from the first
  // step with `fewest` side steps to the last with `most`.
  int64_t first = max64(0, -u1), last = min64(n, usize - 1 - u1);
  int64_t fewest = c.side > 0 ? -v1 : v1 - (vsize - 1), most = c.side > 0 ? vsize - 1 - v1 : v1;
  if (first > last || most < 0 || fewest > m) return 0;
  if (fewest > 0) first = max64(first, (int64_t)c.steps.firstwith((uint64_t)fewest));
  if (most < m) last = min64(last, (int64_t)c.steps.lastwith((uint64_t)most));
  if (first > last) return 0;
  int64_t u = u1 + first, v = v1 + c.side * (int64_t)c.steps.sides((uint64_t)first);
  c.x = c.byrow ? v : u;
  c.y = c.byrow ? u : v;
  c.error = c.steps.error((uint64_t)first);
  c.count = (uint64_t)(last - first + 1);
  return 1;
}
