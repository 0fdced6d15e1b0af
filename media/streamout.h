// The output of a stream codec object. While a process native runs, the
// bytes go straight into its result, a string in the heap (heapout.h) that
// the native sizes before feeding the slice; the few made at other times
// (headers at creation, the flush of a destroy native) wait in a small
// buffer for the next result. So an object keeps no buffer as large as its
// results between calls, whatever slices it was given: the memory of large
// results is the heap's, which keeps backed only what recent collection
// cycles asked for.
#ifndef NYD_STREAMOUT_H
#define NYD_STREAMOUT_H

#include <cstdint>

#include "heap.h"
#include "heapout.h"
#include "prodbuffer.h"

class Streamout {
 public:
  // most: the most bytes of output that a byte of input may give, when the
  // codec knows it (a slice of n bytes gives at most most * n + slack);
  // 0 when it does not, the result is then sized by what recent slices
  // gave.
  explicit Streamout(double most = 0, int64_t slack = 0) : most(most), slack(slack) {}
  Streamout(const Streamout&) = delete;
  Streamout& operator=(const Streamout&) = delete;

  void addchar(char c) {
    if (heap) heap->addchar(c);
    else pending.addchar(c);
  }
  void addstr(const char* bytes, int n) {
    if (heap) heap->add(bytes, n);
    else pending.addstr(bytes, n);
  }
  // The room to make for the output of a slice of n bytes: the bytes
  // waiting, and what the slice may give, or is likely to.
  int64_t room(int n) const;
  // The longest output a result may hold (the longest string unless set):
  // more fails the call as too long.
  void setlimit(int n) {
    pending.setlimit(n);
    limit = n;
  }
  int getlimit() const { return limit; }
  // While a native writes the result h (null after).
  void attach(Heapout* h) { heap = h; }
  // The slice of n bytes gave out bytes.
  void learn(int n, int64_t out);

  Prodbuffer pending;  // made outside a process native

 private:
  Heapout* heap = nullptr;
  double most;
  int64_t slack;
  int limit = MAX_LENGTH;
  // Input and output of the recent slices, the older ones counting less.
  double in = 0, out = 0;
};

#endif
