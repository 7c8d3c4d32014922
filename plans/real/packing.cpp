// The packing routines of the real plans on SVE vectors. A step treats c bins from the low
// end (lanes 0 .. c-1, bins k .. k+c-1) together with their mirrors m - k, ..., m - k - c + 1
// from the high end, which a reversing load brings into the same lanes. Complex products
// are complex multiply-adds (rotations 0 and 90 for w v, 0 and 270 for conj(w) v), i v and
// -i v complex adds; conjugates negate the imaginary elements under a predicate.
#include "plans/real/packing.h"

#include <cstdint>
#include <cstring>

#include "kernels/sve.h"

namespace zelk::fft::sve256 {
namespace {

using O = VecOps<Element>;
using V = O::V;
constexpr int64_t L = lanesPerVector<Element>;

ZK_INLINE svbool_t firstLanes(int64_t c) { return O::firstElements(2 * c); }
ZK_INLINE svbool_t lastLanes(int64_t c) { return svnot_z(O::all(), O::firstElements(2 * (L - c))); }
ZK_INLINE V load(svbool_t p, const Element* a) { return svld1(p, O::mem(a)); }
ZK_INLINE void store(svbool_t p, Element* a, V v) { svst1(p, O::mem(a), v); }

// The imaginary elements of every complex lane.
ZK_INLINE svbool_t imagParts() {
    if constexpr (L == 8) return svdupq_b16(false, true, false, true, false, true, false, true);
    else if constexpr (L == 4) return svdupq_b32(false, true, false, true);
    else return svdupq_b64(false, true);
}

ZK_INLINE V conj(svbool_t imag, V v) { return svneg_m(v, imag, v); }

// Complex lanes in reverse order (a template, so that the branch of the other element
// types is not instantiated).
template <class Ops>
ZK_INLINE typename Ops::V reverseLanes(typename Ops::V v) {
    if constexpr (Ops::L == 2) return svext(v, v, 2);
    else return Ops::asV(svrev(Ops::asC(v)));
}
ZK_INLINE V reverse(V v) { return reverseLanes<O>(v); }

// The vector whose lane L-1 holds bin `top` of z, so that after reversal lane j holds bin
// top - j. Only its last lanes are ever accessed; for the smallest lengths its first lanes lie
// before z, so the address is formed as an integer.
ZK_INLINE uintptr_t mirrorBase(const Element* z, int64_t top) {
    return reinterpret_cast<uintptr_t>(z) + uintptr_t(2 * (top - L + 1)) * sizeof(Element);
}

// Bins top, top - 1, ..., top - c + 1 of z in lanes 0 .. c - 1 (zero above).
ZK_INLINE V loadMirrored(const Element* z, int64_t top, int64_t c) {
    return reverse(load(lastLanes(c), reinterpret_cast<const Element*>(mirrorBase(z, top))));
}

// Lanes 0 .. c - 1 of v to bins top, top - 1, ..., top - c + 1 of z.
ZK_INLINE void storeMirrored(Element* z, int64_t top, int64_t c, V v) {
    store(lastLanes(c), reinterpret_cast<Element*>(mirrorBase(z, top)), reverse(v));
}

// Bins 1 .. m - 1 in steps of L low and L mirrored bins, step(k, c, cHigh) treating the c
// low bins from k and writing cHigh mirrors (all c but a middle bin m/2, which is a low
// bin). Full steps run while at least 2L bins remain, or, with lastInFinal, while more
// than 2L remain, so that the final step always ends with bin floor(m/2).
template <bool lastInFinal, class Step>
ZK_INLINE void mirroredSteps(int64_t m, Step step) {
    int64_t k = 1, rest = m - 1;
    for (; lastInFinal ? rest > 2 * L : rest >= 2 * L; rest -= 2 * L, k += L) step(k, L, L);
    if (rest > 0) step(k, (rest + 1) / 2, rest / 2);
}

// The vector (s, -s) in every complex lane.
ZK_INLINE V conjPair(svbool_t imag, Element s) { return conj(imag, O::dup(s)); }

// The spectra a = (u + conj v)/2 and b = -i (u - conj v)/2 of the even and odd (or real and
// imaginary) parts of a sequence from its transform at bins k (u) and m - k (v).
ZK_INLINE void evenOdd(V u, V v, V half, V halfConj, V zero, V& a, V& b) {
    const V s = O::mul(u, half);
    a = O::fma(s, v, halfConj);
    b = O::template cadd<270>(zero, O::fms(s, v, halfConj));
}

// Lane c - 1 alone.
ZK_INLINE svbool_t lastOfLanes(int64_t c) { return svbic_z(O::all(), firstLanes(c), firstLanes(c - 1)); }

// The lanes that hold the low bins of a final Bins step from the spectrum, and the value of
// its last lane (bin floor(n/2)) from bin.
ZK_INLINE V lowWithBin(int64_t c, const Element* X, const Element* bin) {
    return svsel(lastOfLanes(c), O::dupComplex(bin), load(firstLanes(c - 1), X));
}

// v with the imaginary part of lane c - 1 set to 0.
ZK_INLINE V realLastLane(svbool_t imag, int64_t c, V v) {
    return svsel(svand_z(O::all(), lastOfLanes(c), imag), O::zero(), v);
}

// The spectra of real rows have real bins 0 and n/2 (even n): the imaginary parts given
// there are not read, so that neither row of a pair receives the other's. Bin n/2 is the
// last low bin of the final step.
template <bool Pair, bool Bins>
void merge(int64_t n, const Element* X, const Element* binX, const Element* Y, const Element* binY,
           Element* z) {
    const svbool_t imag = imagParts();
    const int64_t h = n / 2, middle = n % 2 == 0 ? h : -1;
    // Bin 0 is itself the bin from lastBins when n is 1.
    const Element* x0 = Bins && h == 0 ? binX : X;
    const Element* y0 = Bins && h == 0 ? binY : Y;
    z[0] = x0[0];
    z[1] = Pair ? y0[0] : Element(0);
    mirroredSteps<Bins>(n, [&](int64_t k, int64_t c, int64_t cHigh) ZK_LAMBDA_INLINE {
        const bool withBin = Bins && k + c - 1 == h, withMiddle = k + c - 1 == middle;
        V x = withBin ? lowWithBin(c, X + 2 * k, binX) : load(firstLanes(c), X + 2 * k);
        if (withMiddle) x = realLastLane(imag, c, x);
        V low = x, high = conj(imag, x);
        if constexpr (Pair) {
            V y = withBin ? lowWithBin(c, Y + 2 * k, binY) : load(firstLanes(c), Y + 2 * k);
            if (withMiddle) y = realLastLane(imag, c, y);
            low = O::template cadd<90>(x, y);
            high = conj(imag, O::template cadd<270>(x, y));
        }
        store(firstLanes(c), z + 2 * k, low);
        storeMirrored(z, n - k, cHigh, high);
    });
}

// Backward pre-processing from in (X, with Re X[h] at xh) to out (Z).
void preprocess(int64_t h, const Element* tw, const Element* in, const Element* xh, Element* out) {
    const svbool_t imag = imagParts();
    const V one = conjPair(imag, Element(1)), zero = O::zero();
    const Element re0 = in[0], reh = xh[0];
    mirroredSteps<true>(h, [&](int64_t k, int64_t c, int64_t cHigh) ZK_LAMBDA_INLINE {
        const svbool_t p = firstLanes(c);
        const V u = load(p, in + 2 * k), v = loadMirrored(in, h - k, c), w = load(p, tw + 2 * (k - 1));
        const V s = O::fma(u, v, one);                                    // X[k] + conj X[h-k]
        const V g = O::template cadd<90>(zero, O::fms(u, v, one));       // i (X[k] - conj X[h-k])
        const V zk = O::template cmla<270>(O::template cmla<0>(s, w, g), w, g);
        const V zh = O::template cmla<90>(O::template cmla<180>(s, w, g), w, g);
        store(p, out + 2 * k, zk);
        storeMirrored(out, h - k, cHigh, conj(imag, zh));
    });
    out[0] = re0 + reh;
    out[1] = re0 - reh;
}

template <bool Pair>
void interleave(int64_t n, const Element* row0, const Element* row1, Element* z) {
    const svbool_t half = O::firstElements(L);
    int64_t k = 0;
    for (; k + L <= n; k += L)
        store(O::all(), z + 2 * k, svzip1(load(half, row0 + k), Pair ? load(half, row1 + k) : O::zero()));
    for (; k < n; ++k) {
        z[2 * k] = row0[k];
        z[2 * k + 1] = Pair ? row1[k] : Element(0);
    }
}

template <bool Pair>
void splitToRows(int64_t n, const Element* z, Element* row0, Element* row1) {
    const svbool_t half = O::firstElements(L);
    int64_t k = 0;
    for (; k + L <= n; k += L) {
        const V v = load(O::all(), z + 2 * k);
        store(half, row0 + k, svuzp1(v, v));
        if constexpr (Pair) store(half, row1 + k, svuzp2(v, v));
    }
    for (; k < n; ++k) {
        row0[k] = z[2 * k];
        if constexpr (Pair) row1[k] = z[2 * k + 1];
    }
}

}  // namespace

void interleaveRows(int64_t n, const Element* row0, const Element* row1, Element* z) {
    interleave<true>(n, row0, row1, z);
}
void interleaveRowSingle(int64_t n, const Element* row, Element* z) {
    interleave<false>(n, row, nullptr, z);
}
void splitComplexToRows(int64_t n, const Element* z, Element* row0, Element* row1) {
    splitToRows<true>(n, z, row0, row1);
}
void splitComplexToRowSingle(int64_t n, const Element* z, Element* row) {
    splitToRows<false>(n, z, row, nullptr);
}

void splitSpectra(int64_t n, const Element* z, Element* X, Element* Y) {
    const svbool_t imag = imagParts();
    const V half = O::dup(Element(0.5)), halfConj = conjPair(imag, Element(0.5)), zero = O::zero();
    mirroredSteps<false>(n, [&](int64_t k, int64_t c, int64_t) ZK_LAMBDA_INLINE {
        const svbool_t p = firstLanes(c);
        V a, b;
        evenOdd(load(p, z + 2 * k), loadMirrored(z, n - k, c), half, halfConj, zero, a, b);
        store(p, X + 2 * k, a);
        store(p, Y + 2 * k, b);
    });
    const Element re = z[0], im = z[1];
    X[0] = re;
    X[1] = Element(0);
    Y[0] = im;
    Y[1] = Element(0);
}

void copyRow(int64_t n, const Element* src, Element* dst) {
    std::memcpy(dst, src, size_t(n + 1) * sizeof(Element));
    dst[1] = Element(0);
    if (n % 2 == 0) dst[n + 1] = Element(0);
}

void mergeHalfSpectra(int64_t n, const Element* X, const Element* Y, Element* z) {
    merge<true, false>(n, X, nullptr, Y, nullptr, z);
}
void mergeHalfSpectraSingle(int64_t n, const Element* X, Element* z) {
    merge<false, false>(n, X, nullptr, nullptr, nullptr, z);
}
void mergeHalfSpectraBins(int64_t n, const Element* X, const Element* binX, const Element* Y,
                          const Element* binY, Element* z) {
    merge<true, true>(n, X, binX, Y, binY, z);
}
void mergeHalfSpectraSingleBins(int64_t n, const Element* X, const Element* bin, Element* z) {
    merge<false, true>(n, X, bin, nullptr, nullptr, z);
}

void rcPostprocess(int64_t h, const Element* tw, Element* row) {
    const svbool_t imag = imagParts();
    const V half = O::dup(Element(0.5)), halfConj = conjPair(imag, Element(0.5)), zero = O::zero();
    const Element re = row[0], im = row[1];
    mirroredSteps<true>(h, [&](int64_t k, int64_t c, int64_t cHigh) ZK_LAMBDA_INLINE {
        const svbool_t p = firstLanes(c);
        const V w = load(p, tw + 2 * (k - 1));
        V a, b;
        evenOdd(load(p, row + 2 * k), loadMirrored(row, h - k, c), half, halfConj, zero, a, b);
        const V xk = O::template cmla<90>(O::template cmla<0>(a, w, b), w, b);     // a + w b
        const V xh = O::template cmla<270>(O::template cmla<180>(a, w, b), w, b);  // a - w b
        store(p, row + 2 * k, xk);
        storeMirrored(row, h - k, cHigh, conj(imag, xh));
    });
    row[0] = re + im;
    row[1] = Element(0);
    row[2 * h] = re - im;
    row[2 * h + 1] = Element(0);
}

void rcPreprocess(int64_t h, const Element* tw, Element* row) {
    preprocess(h, tw, row, row + 2 * h, row);
}
void rcPreprocessBins(int64_t h, const Element* tw, Element* row, const Element* bin) {
    preprocess(h, tw, row, bin, row);
}
void rcPreprocessOoplace(int64_t h, const Element* tw, const Element* in, Element* out) {
    preprocess(h, tw, in, in + 2 * h, out);
}

}  // namespace zelk::fft::sve256
