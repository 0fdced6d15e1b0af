// Colour reduction for the GIF writer: the picture's own colours when they
// fit the map, else median cut over a histogram of 5 bits a channel; and
// projection onto a given colour map.
#include <gif_lib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "imgcodecs.h"

namespace {

const int CELLS = 1 << 15;
const int MAXBOXES = 256;
const int SLOTS = 1024;  // more than twice MAXBOXES: probes stay short

struct QuantCell {
  unsigned char rgb[3];  // 5-bit channels
  int box;
  int64_t count;
  int64_t sum[3];  // of the real 8-bit channels of its pixels
  QuantCell* next;
};

struct QuantBox {
  unsigned char min[3];    // extent on the 8-bit scale
  unsigned char width[3];
  int cells;
  int64_t count;  // pixels
  QuantCell* first;
};

// The pixels to reduce and where their channels lie.
struct Pixels {
  const unsigned char* data;
  int width, height, stride, step, red, green, blue;

  uint32_t colour(const unsigned char* p) const {
    return static_cast<uint32_t>(p[red]) << 16 | p[green] << 8 | p[blue];
  }
  // Calls f (pixel, its index in the output) while it answers true.
  template <class F>
  bool each(F f) const {
    for (int y = 0; y < height; y++) {
      const unsigned char* p = data + static_cast<size_t>(y) * stride;
      for (int x = 0; x < width; x++, p += step)
        if (!f(p, static_cast<size_t>(y) * width + x)) return false;
    }
    return true;
  }
};

// Distinct colours, at most MAXBOXES of them, by open addressing.
struct ColourSet {
  uint32_t key[SLOTS];  // colour + 1; 0 for a free slot
  unsigned char index[SLOTS];
  int count;

  // The slot that holds colour c, or the free one where it would go.
  int slot(uint32_t c) const {
    uint32_t k = c + 1;
    int i = static_cast<int>((k * 2654435761u) >> 22);
    while (key[i] && key[i] != k) i = (i + 1) & (SLOTS - 1);
    return i;
  }
};

}  // namespace

// The channel cells are sorted on; qsort's comparison cannot take it along.
static int SortRGBAxis;

// Ties keep the order of the cell indexes, so the split does not depend on
// the sort algorithm.
static int SortCmpRtn(const void* a, const void* b) {
  const QuantCell* x = *static_cast<QuantCell* const*>(a);
  const QuantCell* y = *static_cast<QuantCell* const*>(b);
  int d = x->rgb[SortRGBAxis] - y->rgb[SortRGBAxis];
  if (d) return d;
  return x < y ? -1 : x > y;
}

// Splits boxes until there are wanted ones or none can be split.
static int SubdivColorMap(QuantBox* boxes, int wanted, int* count) {
  while (*count < wanted) {
    int chosen = -1, axis = 0, widest = -1;
    for (int i = 0; i < *count; i++)
      for (int j = 0; j < 3; j++)
        if (boxes[i].width[j] > widest && boxes[i].cells > 1) {
          widest = boxes[i].width[j];
          chosen = i;
          axis = j;
        }
    if (chosen < 0) return 1;
    QuantBox& box = boxes[chosen];
    SortRGBAxis = axis;
    QuantCell** sorted = static_cast<QuantCell**>(malloc(sizeof(QuantCell*) * box.cells));
    if (!sorted) return 0;
    QuantCell* c = box.first;
    for (int i = 0; i < box.cells; i++, c = c->next) sorted[i] = c;
    qsort(sorted, box.cells, sizeof(QuantCell*), SortCmpRtn);
    for (int i = 0; i < box.cells - 1; i++) sorted[i]->next = sorted[i + 1];
    sorted[box.cells - 1]->next = nullptr;
    box.first = sorted[0];
    free(sorted);

    c = box.first;
    int64_t sum = box.count / 2 - c->count;
    int firstcells = 1;
    int64_t firstcount = c->count;
    while (c->next && (sum -= c->next->count) >= 0 && c->next->next) {
      c = c->next;
      firstcells++;
      firstcount += c->count;
    }
    unsigned char max = static_cast<unsigned char>(c->rgb[axis] << 3);
    unsigned char min = static_cast<unsigned char>(c->next->rgb[axis] << 3);
    QuantBox& added = boxes[*count];
    added.first = c->next;
    c->next = nullptr;
    added.cells = box.cells - firstcells;
    added.count = box.count - firstcount;
    box.cells = firstcells;
    box.count = firstcount;
    for (int j = 0; j < 3; j++) {
      added.min[j] = box.min[j];
      added.width[j] = box.width[j];
    }
    added.width[axis] = static_cast<unsigned char>(box.min[axis] + box.width[axis] - min);
    added.min[axis] = min;
    box.width[axis] = static_cast<unsigned char>(max - box.min[axis]);
    (*count)++;
  }
  return 1;
}

// A picture of no more colours than wanted keeps them exactly: the map
// lists them in increasing 0xRRGGBB order. False when there are more (the
// output then holds partial indices).
static bool quantizeExact(const Pixels& px, int wanted, unsigned char* out, GifColorType* map, int* made) {
  ColourSet set;
  memset(set.key, 0, sizeof set.key);
  set.count = 0;
  // Indices in order of first sight at first; runs of one colour are common.
  uint32_t last = 0xFFFFFFFF;
  unsigned char lastindex = 0;
  bool fits = px.each([&](const unsigned char* p, size_t o) {
    uint32_t c = px.colour(p);
    if (c != last) {
      int i = set.slot(c);
      if (!set.key[i]) {
        if (set.count == wanted) return false;
        set.key[i] = c + 1;
        set.index[i] = static_cast<unsigned char>(set.count++);
      }
      last = c;
      lastindex = set.index[i];
    }
    out[o] = lastindex;
    return true;
  });
  if (!fits) return false;
  uint32_t colours[MAXBOXES];  // colour << 8 | index of first sight
  int n = 0;
  for (int i = 0; i < SLOTS; i++)
    if (set.key[i]) colours[n++] = (set.key[i] - 1) << 8 | set.index[i];
  std::sort(colours, colours + n);
  unsigned char rank[MAXBOXES];
  for (int i = 0; i < n; i++) {
    uint32_t c = colours[i] >> 8;
    rank[colours[i] & 255] = static_cast<unsigned char>(i);
    map[i].Red = static_cast<GifByteType>(c >> 16);
    map[i].Green = static_cast<GifByteType>(c >> 8);
    map[i].Blue = static_cast<GifByteType>(c);
  }
  for (int i = n; i < wanted; i++) map[i].Red = map[i].Green = map[i].Blue = 0;
  size_t pixels = static_cast<size_t>(px.width) * px.height;
  for (size_t o = 0; o < pixels; o++) out[o] = rank[out[o]];
  *made = n ? n : 1;  // a picture without pixels gets one black entry
  return true;
}

// Each entry is the mean real colour of the pixels in its box, the box's
// pixels take it: the entries keep the picture's mean colour.
static void makeEntries(QuantBox* boxes, int count, GifColorType* map) {
  for (int i = 0; i < count; i++) {
    const QuantBox& b = boxes[i];
    if (b.cells == 0) {
      // Only an image without pixels leaves a box empty: its entry is black.
      if (b.count) fprintf(stderr, "\n%s: %s\n", "GIF_LIBRARY", "Null entry in quantized color map - thats weird.");
      map[i].Red = map[i].Green = map[i].Blue = 0;
      continue;
    }
    int64_t sum[3] = {0, 0, 0}, pixels = 0;
    for (QuantCell* c = b.first; c; c = c->next) {
      c->box = i;
      for (int j = 0; j < 3; j++) sum[j] += c->sum[j];
      pixels += c->count;
    }
    map[i].Red = static_cast<GifByteType>((sum[0] + pixels / 2) / pixels);
    map[i].Green = static_cast<GifByteType>((sum[1] + pixels / 2) / pixels);
    map[i].Blue = static_cast<GifByteType>((sum[2] + pixels / 2) / pixels);
  }
}

static int cellof(const Pixels& px, const unsigned char* p) {
  return (p[px.red] >> 3) << 10 | (p[px.green] >> 3) << 5 | (p[px.blue] >> 3);
}

static int quantizeCut(const Pixels& px, int wanted, unsigned char* out, GifColorType* map, int* made) {
  QuantCell* cells = new (std::nothrow) QuantCell[CELLS];
  if (!cells) return 0;
  for (int i = 0; i < CELLS; i++) {
    QuantCell& c = cells[i];
    c.rgb[0] = static_cast<unsigned char>(i >> 10);
    c.rgb[1] = static_cast<unsigned char>((i >> 5) & 31);
    c.rgb[2] = static_cast<unsigned char>(i & 31);
    c.count = c.sum[0] = c.sum[1] = c.sum[2] = 0;
    c.box = 0;
    c.next = nullptr;
  }
  px.each([&](const unsigned char* p, size_t) {
    QuantCell& c = cells[cellof(px, p)];
    c.count++;
    c.sum[0] += p[px.red];
    c.sum[1] += p[px.green];
    c.sum[2] += p[px.blue];
    return true;
  });

  QuantBox boxes[MAXBOXES];
  for (QuantBox& b : boxes) {
    for (int j = 0; j < 3; j++) {
      b.min[j] = 0;
      b.width[j] = 255;
    }
    b.cells = 0;
    b.count = 0;
    b.first = nullptr;
  }
  QuantCell** tail = &boxes[0].first;
  for (int i = 0; i < CELLS; i++)
    if (cells[i].count) {
      *tail = &cells[i];
      tail = &cells[i].next;
      boxes[0].cells++;
    }
  boxes[0].count = static_cast<int64_t>(px.width) * px.height;
  int count = 1;
  if (!SubdivColorMap(boxes, wanted, &count)) {
    delete[] cells;
    return 0;
  }
  for (int i = count; i < wanted; i++) map[i].Red = map[i].Green = map[i].Blue = 0;
  makeEntries(boxes, count, map);
  px.each([&](const unsigned char* p, size_t o) {
    out[o] = static_cast<unsigned char>(cells[cellof(px, p)].box);
    return true;
  });
  delete[] cells;
  *made = count;
  return 1;
}

int QuantizeBuffer(int width, int height, int* colors, const unsigned char* pixels, int stride, int step, int red,
                   int green, int blue, unsigned char* out, GifColorType* map) {
  int wanted = *colors;
  if (width < 0 || height < 0 || wanted < 1 || wanted > MAXBOXES) return 0;
  const Pixels px = {pixels, width, height, stride, step, red, green, blue};
  if (quantizeExact(px, wanted, out, map, colors)) return 1;
  return quantizeCut(px, wanted, out, map, colors);
}

static int deltaColor(int a, int b) { return a > b ? a - b : b - a; }

int ProjectColor(int r, int g, int b, int colors, const GifColorType* map) {
  int best = 0, distance = 1000;
  for (int i = 0; i < colors; i++) {
    int d = deltaColor(r & 255, map[i].Red) + deltaColor(g & 255, map[i].Green) + deltaColor(b & 255, map[i].Blue);
    if (d < distance) {
      best = i;
      distance = d;
      if (d == 0) return i;
    }
  }
  return best;
}

void ProjectBuffer(int width, int height, int colors, const unsigned char* pixels, int stride, int step, int red,
                   int green, int blue, unsigned char* out, const GifColorType* map) {
  for (int y = 0; y < height; y++) {
    const unsigned char* p = pixels + static_cast<size_t>(y) * stride;
    unsigned char* o = out + static_cast<size_t>(y) * width;
    for (int x = 0; x < width; x++, p += step) o[x] = static_cast<unsigned char>(ProjectColor(p[red], p[green], p[blue], colors, map));
  }
}
