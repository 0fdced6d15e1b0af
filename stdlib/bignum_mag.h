// Kernels on magnitudes: arrays of 32-bit limbs, least significant first.
#ifndef NYD_BIGNUM_MAG_H
#define NYD_BIGNUM_MAG_H

#include <cstdint>

uint32_t maglen(const uint32_t* a, uint32_t n);  // n without leading zero limbs (at least 1)
int magcmp(const uint32_t* a, uint32_t na, const uint32_t* b, uint32_t nb);
// out (na + nb limbs, may not overlap the inputs) := a * b
void magmul(const uint32_t* a, uint32_t na, const uint32_t* b, uint32_t nb, uint32_t* out);
// The same, by Karatsuba's method once both operands have KARATSUBA_LIMBS
// limbs or more; scratch holds magmulscratch(na, nb) limbs.
constexpr uint32_t KARATSUBA_LIMBS = 40;
uint64_t magmulscratch(uint32_t na, uint32_t nb);
void magmulfast(const uint32_t* a, uint32_t na, const uint32_t* b, uint32_t nb, uint32_t* out, uint32_t* scratch);
// Divides u (nu limbs) by v (nv limbs, top limb not 0, nv <= nu): q gets
// nu - nv + 1 limbs and r nv limbs (either may be null); scratch holds
// nu + nv + 1 limbs.
void magdivmod(const uint32_t* u, uint32_t nu, const uint32_t* v, uint32_t nv, uint32_t* q, uint32_t* r,
               uint32_t* scratch);

#endif
