// The chirp routines of the Bluestein plans, on SVE vectors: a complex product is two
// complex multiply-adds into a zero accumulator (rotations 0 and 90, or 0 and 270 for the
// conjugate of the first operand); loads and stores of partial vectors are predicated.
#include "plans/complex/chirp.h"

#include <algorithm>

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

// After the vectors of n products: zero vectors at rest while n + L k <= mPadded, k = 1, 2,
// ..., so that mPadded values are written in all.
ZK_INLINE void zeroFill(int64_t n, int64_t mPadded, Element* rest) {
    const svbool_t all = O::all();
    const V zero = O::zero();
    const int64_t zeros = mPadded >= n + L ? (mPadded - n) / L : 0;
    forVectors(zeros, [&](int64_t i, int64_t k) ZK_LAMBDA_INLINE { store(all, rest + i, zero, k); });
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
    zeroFill(n, mPadded, out + 2 * done);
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

// Gathers and scatters of L complex values stride elements of T apart, through 64-bit lanes
// and their byte offsets. A complex value of half precision fills the low half of a lane
// (its eight values take two vectors of lanes, the second for points 4 to 7); one of single
// precision a whole lane; one of double precision two lanes, its real part at i stride and
// its imaginary part 8 bytes further. Only the first `count` values are loaded or stored;
// the other lanes of a gather are zero.
template <class T>
ZK_INLINE svuint64_t pointOffsets(uint64_t firstPoint, int64_t stride) {
    const uint64_t bytes = sizeof(T);
    return svindex_u64(firstPoint * uint64_t(stride) * bytes, uint64_t(stride) * bytes);
}
template <class T>
ZK_INLINE svuint64_t partOffsets(int64_t stride) {
    const svbool_t all = svptrue_b64();
    const svuint64_t lane = svindex_u64(0, 1);
    return svadd_x(all, svmul_x(all, svlsr_x(all, lane, 1), uint64_t(stride) * sizeof(T)),
                   svlsl_x(all, svand_x(all, lane, 1), 3));
}

template <class T>
ZK_INLINE typename VecOps<T>::V gather(const T* p, int64_t stride, int64_t count) {
    if constexpr (sizeof(T) == 8) {
        return svld1_gather_u64offset_f64(svwhilelt_b64(int64_t(0), 2 * count), p, partOffsets<T>(stride));
    } else if constexpr (sizeof(T) == 4) {
        return svreinterpret_f32(svld1_gather_u64offset_u64(svwhilelt_b64(int64_t(0), count),
                                                            reinterpret_cast<const uint64_t*>(p), pointOffsets<T>(0, stride)));
    } else {
        const auto* base = reinterpret_cast<const uint32_t*>(p);
        const svuint64_t lo = svld1uw_gather_u64offset_u64(svwhilelt_b64(int64_t(0), count), base, pointOffsets<T>(0, stride));
        const svuint64_t hi = svld1uw_gather_u64offset_u64(svwhilelt_b64(int64_t(4), count), base, pointOffsets<T>(4, stride));
        return svreinterpret_f16(svuzp1(svreinterpret_u32(lo), svreinterpret_u32(hi)));
    }
}

template <class T>
ZK_INLINE void scatter(T* p, int64_t stride, typename VecOps<T>::V v, int64_t count) {
    if constexpr (sizeof(T) == 8) {
        svst1_scatter_u64offset_f64(svwhilelt_b64(int64_t(0), 2 * count), p, partOffsets<T>(stride), v);
    } else if constexpr (sizeof(T) == 4) {
        svst1_scatter_u64offset_u64(svwhilelt_b64(int64_t(0), count), reinterpret_cast<uint64_t*>(p),
                                    pointOffsets<T>(0, stride), svreinterpret_u64(v));
    } else {
        auto* base = reinterpret_cast<uint32_t*>(p);
        const svuint32_t w = svreinterpret_u32(v);
        svst1w_scatter_u64offset_u64(svwhilelt_b64(int64_t(0), count), base, pointOffsets<T>(0, stride), svunpklo(w));
        svst1w_scatter_u64offset_u64(svwhilelt_b64(int64_t(4), count), base, pointOffsets<T>(4, stride), svunpkhi(w));
    }
}

template <bool Conj>
void premultiplyStrided(int64_t n, int64_t stride, int64_t mPadded, const Element* chirp,
                        const Element* in, Element* out) {
    const svbool_t all = O::all();
    const V zero = O::zero();
    int64_t i = 0;
    for (; i < n; i += L, chirp += E, out += E) {
        // The last vector gathers only the remaining points; its other lanes are zero.
        store(all, out, times<Conj>(load(all, chirp), gather(in + i * stride, stride, std::min<int64_t>(n - i, L)), zero));
    }
    zeroFill(n, mPadded, out);
}

template <bool Conj>
void postmultiplyStrided(int64_t n, int64_t stride, const Element* chirp, const Element* work,
                         Element* out) {
    const svbool_t all = O::all();
    const V zero = O::zero();
    for (int64_t i = 0; i < n; i += L, chirp += E, work += E)
        scatter(out + i * stride, stride, times<Conj>(load(all, chirp), load(all, work), zero),
                std::min<int64_t>(n - i, L));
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

namespace zelk::fft::sve256 {

void chirpPremultiplyStrided(int64_t n, int64_t stride, int64_t mPadded, const Element* chirp,
                             const Element* in, Element* out) {
    premultiplyStrided<false>(n, stride, mPadded, chirp, in, out);
}
void chirpPremultiplyConjStrided(int64_t n, int64_t stride, int64_t mPadded, const Element* chirp,
                                 const Element* in, Element* out) {
    premultiplyStrided<true>(n, stride, mPadded, chirp, in, out);
}
void chirpPostmultiplyStrided(int64_t n, int64_t stride, const Element* chirp, const Element* work,
                              Element* out) {
    postmultiplyStrided<false>(n, stride, chirp, work, out);
}
void chirpPostmultiplyConjStrided(int64_t n, int64_t stride, const Element* chirp,
                                  const Element* work, Element* out) {
    postmultiplyStrided<true>(n, stride, chirp, work, out);
}

}  // namespace zelk::fft::sve256
