// The natives of floats: conversions, constants, the math library in double
// precision rounded back to single, and the FFT over arrays of floats.
//
// Only the conversions and the array natives test for nil; the others read
// a nil word as the float whose bits are 1 and compute with it.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "compiler.h"
#include "fft.h"
#include "lexhelpers.h"
#include "stdlib_native.h"
#include "trig_host.h"

// Results become words through FLOATTOVAL (computed in single precision)
// or DOUBLETOVAL (computed in double precision, rounded once).

static float ARG(Memory* m, int i) { return NATFLOAT(m->get(i)); }

// ---- conversions ----

static int stdlib_itof(void* context) {
  // A nil argument gives nil. Otherwise the int is widened exactly to double and rounded once to
  // float by DOUBLETOVAL, so ints beyond 2^24 in magnitude can lose their low bits.
  Memory* m = NATMEM(context);
  uint32_t w = m->get(0);
  return natresult(m, 1, w == NIL ? NIL : DOUBLETOVAL(VALTOINT(w)));
}

// Whether the truncation of f fits a 32-bit int (false for NaN).
static bool fitsint(float f) { return f >= -2147483648.0f && f < 2147483648.0f; }

static int stdlib_ftoi(void* context) {
  Memory* m = NATMEM(context);
  uint32_t w = m->get(0);
  // Returning 0 without touching the stack leaves the nil argument in place as the result.
  if (w == NIL) return 0;
  float f = NATFLOAT(w);
  // The cast truncates toward zero, and values that do not fit an int give 0. For example, -2.7
  // gives -2, while 3e9 and NaN give 0.
  return natresult(m, 1, fitsint(f) ? INTTOVAL(static_cast<int32_t>(f)) : INTTOVAL(0));
}

static int stdlib_atof(void* context) {
  Memory* m = NATMEM(context);
  uint32_t w = m->get(0);
  if (w == NIL) return 0;
  // nyd_atof reads the text from STRSTART, and its result becomes a word in single precision.
  return natresult(m, 1, FLOATTOVAL(nyd_atof(STRSTART(VALTOPNT(w)))));
}

static int stdlib_ftoa(void* context) {
  Memory* m = NATMEM(context);
  uint32_t w = m->get(0);
  if (w == NIL) return 0;
  // "%f" of the largest float has 39 integer digits, a sign, a point and six
  // decimals.
  char text[64];
  // A float passed to a variadic call must be a double. The buffer size bounds the write in case
  // the text is longer than expected.
  snprintf(text, sizeof text, "%f", static_cast<double>(NATFLOAT(w)));
  // The argument is dropped before the text is pushed, so the new string takes its place.
  // pushstring's code is the native's result.
  m->drop(1);
  return m->pushstring(text);
}

// ---- constants ----

static int stdlib_pi(void* context) { return NATMEM(context)->push(0x40490FDAu); }
// The word is pushed as it stands. Since nothing is taken from the stack, the table gives this
// native 0 arguments.
static int stdlib_e(void* context) { return NATMEM(context)->push(0x402DF854u); }

// ---- the math library ----

typedef double (*MATH1)(double);
// A MATH2 function gets the natives' first and second arguments in call order.
typedef double (*MATH2)(double, double);

// The one argument is widened to double and passed to f. The result is rounded once to float and
// replaces the argument.
static int math1(void* context, MATH1 f) {
  Memory* m = NATMEM(context);
  return natresult(m, 1, DOUBLETOVAL(f(static_cast<double>(ARG(m, 0)))));
}

// sin, cos and tan come from the host, which reduces every argument exactly.
typedef double (*TRIG)(float);

// The host function receives the float itself, not a widened double, so its reduction works on the
// exact single-precision argument.
static int trig(void* context, TRIG f) {
  Memory* m = NATMEM(context);
  return natresult(m, 1, DOUBLETOVAL(f(ARG(m, 0))));
}

// The last argument is on the stack top, so get(1) is the first argument and get(0) the second.
// For pow(2, 3), x is 2 and y is 3, giving 8.
static int math2(void* context, MATH2 f) {
  Memory* m = NATMEM(context);
  return natresult(m, 2, DOUBLETOVAL(f(static_cast<double>(ARG(m, 1)), static_cast<double>(ARG(m, 0)))));
}

// These wrappers have exactly the MATH1 and MATH2 signatures, so their addresses can be passed to
// math1 and math2 whatever overloads <cmath> declares.
static double dacos(double x) { return acos(x); }
static double dasin(double x) { return asin(x); }
static double datan(double x) { return atan(x); }
static double datan2(double y, double x) { return atan2(y, x); }
static double dlog(double x) { return log(x); }
static double dlog10(double x) { return log10(x); }
static double dexp(double x) { return exp(x); }
static double dpow(double x, double y) { return pow(x, y); }
static double dsqrt(double x) { return sqrt(x); }
static double dfloor(double x) { return floor(x); }

static int stdlib_cos(void* context) { return trig(context, host_cos); }
static int stdlib_sin(void* context) { return trig(context, host_sin); }
static int stdlib_tan(void* context) { return trig(context, host_tan); }
static int stdlib_acos(void* context) { return math1(context, dacos); }
static int stdlib_asin(void* context) { return math1(context, dasin); }
static int stdlib_atan(void* context) { return math1(context, datan); }
// atan2 takes y as its first argument and x as its second.
static int stdlib_atan2(void* context) { return math2(context, datan2); }
// "ln" is the natural logarithm, while "log" on the next line is base 10.
static int stdlib_ln(void* context) { return math1(context, dlog); }
static int stdlib_log(void* context) { return math1(context, dlog10); }
static int stdlib_exp(void* context) { return math1(context, dexp); }
static int stdlib_pow(void* context) { return math2(context, dpow); }
static int stdlib_sqrt(void* context) { return math1(context, dsqrt); }
static int stdlib_floor(void* context) { return math1(context, dfloor); }

// -0.0 and NaN stay as they are.
static int stdlib_absf(void* context) {
  Memory* m = NATMEM(context);
  float f = ARG(m, 0);
  // -f > 0 holds only for negative numbers. For -0.0 the test is 0.0 > 0, which is false, and for
  // NaN every comparison is false, so both come back unchanged. For example, -3 gives 3.
  return natresult(m, 1, FLOATTOVAL(-f > 0.0f ? -f : f));
}

static int stdlib_sqr(void* context) {
  Memory* m = NATMEM(context);
  float f = ARG(m, 0);
  // The product is taken in single precision, so magnitudes above about 1.8e19 overflow to
  // infinity.
  return natresult(m, 1, FLOATTOVAL(f * f));
}

static int stdlib_sqrtn(void* context) {
  Memory* m = NATMEM(context);
  double x = static_cast<double>(ARG(m, 1));
  int32_t n = VALTOINT(m->get(0));
  // The root is computed as pow(x, 1/n). For example, sqrtn(8, 3) is about 2, and sqrtn(4, -2) is
  // 0.5. When n is 0 the exponent is HUGE_VAL instead of a division by zero.
  double inv = n == 0 ? HUGE_VAL : 1.0 / static_cast<double>(n);
  return natresult(m, 2, DOUBLETOVAL(pow(x, inv)));
}

static int stdlib_int(void* context) {
  Memory* m = NATMEM(context);
  float f = ARG(m, 0);
  // The value is truncated toward zero but returned as a float: 2.9 gives 2.0 and -2.9 gives -2.0.
  // Out-of-range values and NaN give -2147483648.0.
  double r = fitsint(f) ? static_cast<double>(static_cast<int32_t>(f)) : -2147483648.0;
  return natresult(m, 1, DOUBLETOVAL(r));
}

// Unordered comparisons answer the first argument.
static int stdlib_minf(void* context) {
  Memory* m = NATMEM(context);
  float a = ARG(m, 1), b = ARG(m, 0);
  // a is the first argument. The second is chosen only when it is strictly smaller, so ties and
  // NaNs return the first argument's word.
  return natresult(m, 2, a > b ? m->get(0) : m->get(1));
}

static int stdlib_maxf(void* context) {
  Memory* m = NATMEM(context);
  float a = ARG(m, 1), b = ARG(m, 0);
  // The second argument is chosen only when it is strictly greater than the first. Ties and NaNs
  // keep the first.
  return natresult(m, 2, b > a ? m->get(0) : m->get(1));
}

// ---- arrays of floats ----

static bool poweroftwo(uint32_t n) { return n && !(n & (n - 1)); }

// Arguments re_out, im_out, re_in, im_in; the inputs are copied before the
// outputs are written, so they may be the same arrays.
static int fft(void* context, int inverse) {
  Memory* m = NATMEM(context);
  // re_out is the deepest of the four arguments and im_in is on the stack top.
  uint32_t reout = m->get(3), imout = m->get(2), rein = m->get(1), imin = m->get(0);
  // Any nil array pops all four arguments and gives nil.
  if (reout == NIL || imout == NIL || rein == NIL || imin == NIL) return natresult(m, 4, NIL);
  uint32_t n = TABLEN(VALTOPNT(reout));
  // All four lengths must equal n, and n must be a power of two. poweroftwo(0) is false, so empty
  // arrays give nil.
  if (TABLEN(VALTOPNT(imout)) != n || TABLEN(VALTOPNT(rein)) != n || TABLEN(VALTOPNT(imin)) != n || !poweroftwo(n))
    return natresult(m, 4, NIL);
  // A single block holds 2n values: the inputs in the first half and the transform's outputs in
  // the second.
  Complx* work = static_cast<Complx*>(malloc(sizeof(Complx) * 2 * n));
  if (!work) return MTLERR_OM;
  Complx* in = work;
  Complx* out = work + n;
  // Every input is read before any output is written, which is what allows the outputs to be the
  // same arrays as the inputs.
  for (uint32_t i = 0; i < n; i++) {
    in[i].re = NATFLOAT(TABGET(VALTOPNT(rein), i));
    in[i].im = NATFLOAT(TABGET(VALTOPNT(imin), i));
  }
  // Any nonzero answer from nyd_fft is reported as out of memory, after the block is freed.
  if (nyd_fft(in, out, static_cast<int>(n), inverse)) {
    free(work);
    return MTLERR_OM;
  }
  float scale = static_cast<float>(n);
  for (uint32_t i = 0; i < n; i++) {
    float re = out[i].re, im = out[i].im;
    // Only the inverse is scaled, by 1/n. With n = 8, each output is divided by 8, so a forward
    // pass followed by an inverse pass returns the inputs. The forward transform is left unscaled.
    if (inverse) {
      re /= scale;
      im /= scale;
    }
    // The results are written into re_out and im_out in place, and re_out itself becomes the
    // result.
    m->tabset(VALTOPNT(reout), i, FLOATTOVAL(re));
    m->tabset(VALTOPNT(imout), i, FLOATTOVAL(im));
  }
  free(work);
  return natresult(m, 4, reout);
}

static int stdlib_fft(void* context) { return fft(context, 0); }
static int stdlib_fftinv(void* context) { return fft(context, 1); }

// Arguments out, re, im: out[i] := |re[i] + j im[i]|.
static int stdlib_module(void* context) {
  Memory* m = NATMEM(context);
  uint32_t out = m->get(2), re = m->get(1), im = m->get(0);
  if (out == NIL || re == NIL || im == NIL) return natresult(m, 3, NIL);
  // The lengths of re and out must equal that of im. With n = 0 the loop does nothing and out is
  // returned.
  uint32_t n = TABLEN(VALTOPNT(im));
  if (TABLEN(VALTOPNT(re)) != n || TABLEN(VALTOPNT(out)) != n) return natresult(m, 3, NIL);
  for (uint32_t i = 0; i < n; i++) {
    // The squares are taken in double, so float-sized inputs cannot overflow. For example, re =
    // 3e20 and im = 4e20 give squares near 1e41, which is beyond float range, yet the result 5e20
    // fits a float.
    double r = NATFLOAT(TABGET(VALTOPNT(re), i)), j = NATFLOAT(TABGET(VALTOPNT(im), i));
    m->tabset(VALTOPNT(out), i, DOUBLETOVAL(sqrt(r * r + j * j)));
  }
  return natresult(m, 3, out);
}

// ---- table ----

static const char* const stdlibfloatname[] = {
    "itof", "ftoi", "atof", "ftoa", "pi",  "e",    "cos",  "sin",    "tan",    "acos",  "asin", "atan",  "atan2", "absf",
    "ln",   "log",  "exp",  "pow",  "sqr", "sqrt", "sqrtn", "fft",   "fftinv", "module", "floor", "int",  "minf",  "maxf",
};
// Entries are matched to stdlibfloatname by index, so both tables must keep the same order.
static const NATIVEVAL stdlibfloatval[] = {
    NATIVEFUN(stdlib_itof),  NATIVEFUN(stdlib_ftoi),   NATIVEFUN(stdlib_atof),   NATIVEFUN(stdlib_ftoa),
    NATIVEFUN(stdlib_pi),    NATIVEFUN(stdlib_e),      NATIVEFUN(stdlib_cos),    NATIVEFUN(stdlib_sin),
    NATIVEFUN(stdlib_tan),   NATIVEFUN(stdlib_acos),   NATIVEFUN(stdlib_asin),   NATIVEFUN(stdlib_atan),
    NATIVEFUN(stdlib_atan2), NATIVEFUN(stdlib_absf),   NATIVEFUN(stdlib_ln),     NATIVEFUN(stdlib_log),
    NATIVEFUN(stdlib_exp),   NATIVEFUN(stdlib_pow),    NATIVEFUN(stdlib_sqr),    NATIVEFUN(stdlib_sqrt),
    NATIVEFUN(stdlib_sqrtn), NATIVEFUN(stdlib_fft),    NATIVEFUN(stdlib_fftinv), NATIVEFUN(stdlib_module),
    NATIVEFUN(stdlib_floor), NATIVEFUN(stdlib_int),    NATIVEFUN(stdlib_minf),   NATIVEFUN(stdlib_maxf),
};
// Each code is the number of arguments the native replaces on the stack: 0 for pi and e, 3 for
// module and 4 for both FFTs.
static const int stdlibfloatcode[] = {1, 1, 1, 1, 0, 0, 1, 1, 1, 1, 1, 1, 2, 1,
                                      1, 1, 1, 2, 1, 1, 2, 4, 4, 3, 1, 1, 2, 2};
// Four float arrays go in and a float array comes out, matching the re_out that fft returns.
#define FFTTYPE "fun[tab F tab F tab F tab F]tab F"
// The types follow the same order as the names. "int" is typed fun[F]F because it answers a float.
static const char* const stdlibfloattype[] = {
    "fun[I]F", "fun[F]I", "fun[S]F",   "fun[F]S",   "fun[]F",  "fun[]F",  "fun[F]F",
    "fun[F]F", "fun[F]F", "fun[F]F",   "fun[F]F",   "fun[F]F", "fun[F F]F", "fun[F]F",
    "fun[F]F", "fun[F]F", "fun[F]F",   "fun[F F]F", "fun[F]F", "fun[F]F", "fun[F I]F",
    FFTTYPE,   FFTTYPE,   "fun[tab F tab F tab F]tab F", "fun[F]F", "fun[F]F", "fun[F F]F", "fun[F F]F",
};

// These four assertions keep every table at the count that addstdlibfloat passes to addnative.
static_assert(sizeof(stdlibfloatname) / sizeof(stdlibfloatname[0]) == 28, "28 float natives");
static_assert(sizeof(stdlibfloatval) / sizeof(stdlibfloatval[0]) == 28, "28 float natives");
static_assert(sizeof(stdlibfloatcode) / sizeof(stdlibfloatcode[0]) == 28, "28 float natives");
static_assert(sizeof(stdlibfloattype) / sizeof(stdlibfloattype[0]) == 28, "28 float natives");

// The 28 natives are registered from the four parallel tables, which are indexed alike.
int Compiler::addstdlibfloat() { return addnative(28, stdlibfloatname, stdlibfloatval, stdlibfloatcode, stdlibfloattype, m); }
