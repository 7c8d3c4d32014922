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

// Vector k (0 or 1) from a.
ZK_INLINE V load(svbool_t p, const Element* a, int64_t k = 0) { return svld1_vnum(p, O::mem(a), k); }
ZK_INLINE void store(svbool_t p, Element* a, V v, int64_t k = 0) { svst1_vnum(p, O::mem(a), k, v); }

// Calls step(i, k) for `vectors` whole vectors, the vector at element offset i + kE, two per
// loop iteration (k = 0 and 1, immediate offsets of the loads and stores), so that the
// loop costs little beside them.
template <class Step>
ZK_INLINE void forVectors(int64_t vectors, Step step) {
    int64_t i = 0;
    for (int64_t v = vectors; v >= 2; v -= 2, i += 2 * E) {
        step(i, 0);
        step(i, 1);
    }
    if (vectors % 2) step(i, 0);
}

template <bool Conj>
void multiplyInPlace(int64_t count, const Element* w, Element* x) {
    const svbool_t all = O::all();
    const V zero = O::zero();
    if (count < 1) return;
    forVectors((count + L - 1) / L, [&](int64_t i, int64_t k) ZK_LAMBDA_INLINE {
        store(all, x + i, times<Conj>(load(all, w + i, k), load(all, x + i, k), zero), k);
    });
}

template <bool Conj>
void premultiply(int64_t n, int64_t mPadded, const Element* chirp, const Element* in, Element* out) {
    const svbool_t all = O::all();
    const V zero = O::zero();
    const int64_t full = n / L;
    forVectors(full, [&](int64_t i, int64_t k) ZK_LAMBDA_INLINE {
        store(all, out + i, times<Conj>(load(all, chirp + i, k), load(all, in + i, k), zero), k);
    });
    int64_t done = full * L;
    if (done < n) {
        // Input lanes from n on read as zero; the product is stored whole.
        const int64_t i = full * E;
        const V x = load(O::firstElements(2 * (n - done)), in + i);
        store(all, out + i, times<Conj>(load(all, chirp + i), x, zero));
        done += L;
    }
    // Zero vectors while n + L k <= mPadded, k = 1, 2, ...
    const int64_t zeros = mPadded >= n + L ? (mPadded - n) / L : 0;
    Element* const rest = out + 2 * done;
    forVectors(zeros, [&](int64_t i, int64_t k) ZK_LAMBDA_INLINE { store(all, rest + i, zero, k); });
}

template <bool Conj>
void postmultiply(int64_t n, const Element* chirp, const Element* work, Element* out) {
    const svbool_t all = O::all();
    const V zero = O::zero();
    const int64_t full = n / L;
    forVectors(full, [&](int64_t i, int64_t k) ZK_LAMBDA_INLINE {
        store(all, out + i, times<Conj>(load(all, chirp + i, k), load(all, work + i, k), zero), k);
    });
    if (full * L < n) {
        const int64_t i = full * E;
        store(O::firstElements(2 * (n - full * L)), out + i,
              times<Conj>(load(all, chirp + i), load(all, work + i), zero));
    }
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
