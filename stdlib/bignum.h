// Integers of any size: sign and magnitude, the magnitude in 32-bit limbs,
// least significant first, in the general allocator (outside the heap).
//
// Every operation returns a new number in normal form (no leading zero limb
// unless the number is zero; zero has sign 0) and never changes its
// arguments. nullptr means that a limb array could not be allocated (or
// would pass BIGNUM_MAXLIMBS); nothing is leaked then.
#ifndef NYD_BIGNUM_H
#define NYD_BIGNUM_H

#include <cstdint>

struct Bignum {
  uint32_t n;     // limbs in use, at least 1
  uint32_t sign;  // 0 zero or positive, 1 negative
  // followed by the limbs
};

inline uint32_t* BIGDIGITS(Bignum* b) { return reinterpret_cast<uint32_t*>(b + 1); }
inline const uint32_t* BIGDIGITS(const Bignum* b) { return reinterpret_cast<const uint32_t*>(b + 1); }

// 2^32 bits: far above what a program can use, low enough that no size
// computation overflows.
constexpr uint32_t BIGNUM_MAXLIMBS = 1u << 27;
// Random sizes above this many bits give 0.
constexpr int32_t BIGNUM_MAXRANDBITS = 0x7FFFFFF0;
// The largest prime search: each round's modular power (bignumExpN) needs
// 6 + 32 limbs of work for each limb of the number, within BIGNUM_MAXLIMBS.
constexpr int32_t BIGNUM_MAXPRIMEBITS = static_cast<int32_t>((BIGNUM_MAXLIMBS - 3) / 38 * 32);
// The most rounds of the prime test. A search of b bits tests about b / 4
// candidates, nearly all rejected by their first round, so a thousand
// rounds on the prime found cost what the whole search costs at 4000 bits:
// 10 ms at 64 bits, seconds at 1024. A composite passes them all with a
// chance below 2^-2000; more rounds would tell nothing.
constexpr int32_t BIGNUM_MAXPRIMEROUNDS = 1000;

// Tests make the limb allocator fail: after this many more successful
// allocations (negative: never).
extern int64_t bignum_failafter;

Bignum* bignumCreate(uint32_t n);  // n zero limbs (n >= 1), sign 0
void bignumRelease(Bignum* b);
Bignum* bignumCopy(const Bignum* b);
void bignumOptimize(Bignum* b);  // normal form, in place
// Gives back the limbs that a number in normal form no longer uses (its
// allocation may have been made for a longer result): the number, possibly
// moved, or b itself when that fails.
Bignum* bignumFit(Bignum* b);

Bignum* bignumFromInt(int32_t i);
Bignum* bignumFromDec(const char* s);  // optional '-', digits up to the first other character
Bignum* bignumFromBin(const unsigned char* bytes, uint32_t length, int issigned);
uint32_t bignumToInt(const Bignum* b);  // low 32 bits of the magnitude, negated for a negative number
uint32_t bignumNbits(const Bignum* b);
char* bignumStringDec(const Bignum* b);  // malloc'ed text, freed by bignumStringRelease
void bignumStringRelease(char* s);
void bignumStringBin(const Bignum* b, unsigned char* out, uint32_t length);  // b modulo 256^length

Bignum* bignumAdd(const Bignum* a, const Bignum* b);
Bignum* bignumSub(const Bignum* a, const Bignum* b);
Bignum* bignumMul(const Bignum* a, const Bignum* b);
Bignum* bignumShl(const Bignum* a);  // a * 2
Bignum* bignumShr(const Bignum* a);  // magnitude halved, sign kept
Bignum* bignumAbs(const Bignum* a);
Bignum* bignumNeg(const Bignum* a);
int bignumCmp(const Bignum* a, const Bignum* b);  // -1, 0, 1
int bignumIsNull(const Bignum* a);
int bignumIsOne(const Bignum* a);

// Euclidean division: a = b * q + r with 0 <= r < |b|; b = 0 gives 0 and 0.
// Either output may be null when not wanted. 0, or -1 out of memory.
int bignumDivMod(const Bignum* a, const Bignum* b, Bignum** q, Bignum** r);
Bignum* bignumDiv(const Bignum* a, const Bignum* b);
Bignum* bignumMod(const Bignum* a, const Bignum* b);
Bignum* bignumPgcd(const Bignum* a, const Bignum* b);

// Modular arithmetic, results from 0 to m - 1; a modulus that is not
// positive gives 0. Negative factors count with their sign (so the inverse
// of a negative number is right too); the exponent counts by its magnitude.
Bignum* bignumMulN(const Bignum* a, const Bignum* b, const Bignum* m);
Bignum* bignumExpN(const Bignum* b, const Bignum* e, const Bignum* m);  // e = 0 gives 1
Bignum* bignumInv(const Bignum* a, const Bignum* m);

// Random numbers from the generator of rand/srand, one draw per 16 bits.
Bignum* bignumRand(int32_t bits, int top);
Bignum* bignumPrimalcandidate(int32_t bits);
int bignumMillerRabin(const Bignum* p);  // 1 passes, 0 fails, -1 out of memory
// nullptr past BIGNUM_MAXPRIMEBITS or BIGNUM_MAXPRIMEROUNDS
Bignum* bignumPrimal(int32_t bits, int32_t rounds);

#endif
