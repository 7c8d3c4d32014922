// The chirp routines of the Bluestein plans, on SVE vectors: a complex product is two
// complex multiply-adds into a zero accumulator (rotations 0 and 90, or 0 and 270 for the
// conjugate of the first operand); loads and stores of partial vectors are predicated.
#include "plans/complex/chirp.h"

#include "kernels/sve.h"

namespace zelk::fft::sve256 {
namespace {

using O = VecOps<Element>;
using V = O::V;
constexpr int64_t L = lanesPerVector<Element>;
constexpr int64_t E = elementsPerVector<Element>;

template <bool Conj>
ZK_INLINE V times(V w, V x, V zero) {
    return O::cmla<Conj ? 270 : 90>(O::cmla<0>(zero, w, x), w, x);
}

ZK_INLINE V load(svbool_t p, const Element* a) { return svld1(p, O::mem(a)); }
ZK_INLINE void store(svbool_t p, Element* a, V v) { svst1(p, O::mem(a), v); }

template <bool Conj>
void multiplyInPlace(int64_t count, const Element* w, Element* x) {
    const svbool_t all = O::all();
    const V zero = O::zero();
    for (int64_t i = 0; i < count; i += L, w += E, x += E)
        store(all, x, times<Conj>(load(all, w), load(all, x), zero));
}

template <bool Conj>
void premultiply(int64_t n, int64_t mPadded, const Element* chirp, const Element* in, Element* out) {
    const svbool_t all = O::all();
    const V zero = O::zero();
    int64_t i = 0;
    for (; i + L <= n; i += L, chirp += E, in += E, out += E)
        store(all, out, times<Conj>(load(all, chirp), load(all, in), zero));
    if (i < n) {
        // Input lanes from n on read as zero; the product is stored whole.
        const V x = load(O::firstElements(2 * (n - i)), in);
        store(all, out, times<Conj>(load(all, chirp), x, zero));
        out += E;
    }
    for (int64_t k = n + L; k <= mPadded; k += L, out += E) store(all, out, zero);
}

template <bool Conj>
void postmultiply(int64_t n, const Element* chirp, const Element* work, Element* out) {
    const svbool_t all = O::all();
    const V zero = O::zero();
    int64_t i = 0;
    for (; i + L <= n; i += L, chirp += E, work += E, out += E)
        store(all, out, times<Conj>(load(all, chirp), load(all, work), zero));
    if (i < n) store(O::firstElements(2 * (n - i)), out, times<Conj>(load(all, chirp), load(all, work), zero));
}

}  // namespace

void pointwiseMultiply(int64_t count, const Element* w, Element* x) {
    multiplyInPlace<false>(count, w, x);
}
void pointwiseMultiplyConj(int64_t count, const Element* w, Element* x) {
    multiplyInPlace<true>(count, w, x);
}
void chirpPremultiply(int64_t n, int64_t mPadded, const Element* chirp, const Element* in,
                      Element* out) {
    premultiply<false>(n, mPadded, chirp, in, out);
}
void chirpPremultiplyConj(int64_t n, int64_t mPadded, const Element* chirp, const Element* in,
                          Element* out) {
    premultiply<true>(n, mPadded, chirp, in, out);
}
void chirpPostmultiply(int64_t n, const Element* chirp, const Element* work, Element* out) {
    postmultiply<false>(n, chirp, work, out);
}
void chirpPostmultiplyConj(int64_t n, const Element* chirp, const Element* work, Element* out) {
    postmultiply<true>(n, chirp, work, out);
}

}  // namespace zelk::fft::sve256
