// Loop shell of the column kernels.
//
// A column kernel transforms `count` columns of N points each: point k of column b is the
// complex value at base + 2b + k * stride (elements of T). Point k of L adjacent columns
// fills one vector, so a step transforms L columns, one per complex lane, and no value
// crosses lanes. A call makes floor(count / L) full steps and, when count is not a
// multiple of L, one step under the predicate "first 2 * rem elements": its loads read
// zeros outside the predicate and touch no memory there, its stores write only inside.
// A count of 0 computes nothing; a negative count runs that last step with an empty
// predicate (it still reads the scale factor or the twiddle group, and writes nothing).
//
// A generated body `ColBody<N>::run<F, K>(aux, shell)` computes its constants (the scale
// factor first, before the count is looked at) and hands the shell a function `phase`.
// The shell calls `phase(steps)` once for the run of full steps and once for the last
// step; `phase` broadcasts the group of column twiddles (the double-precision build does
// that in every step instead) and calls `steps(step)`, and `steps` calls `step(io)` for
// each vector step, `io` giving the loads and stores of that step's points (and, to a body
// that declares `poolInStep`, the unit-root pool entries that it reads in every step, and to
// one that declares `scaleInStep`, the scale factor where the step uses it). F
// selects the forward direction, K the kind (plain, Scale or ColTwid). Every step of every
// size loads all its points before it stores the first result (size 64 keeps the even half
// of its last stage in a working array of the body, never in the data), so one body serves
// in place (in == out) and out of place.
#pragma once

#include <cstdint>
#include <type_traits>

#include "kernels/codelet.h"
#include "kernels/sve.h"

namespace zelk::fft::sve256 {

inline constexpr int colPlain = int(ColKind::Plain);
inline constexpr int colScale = int(ColKind::Scale);
inline constexpr int colTwid = int(ColKind::ColTwid);

template <int N>
struct ColBody;

// The points of the current step's columns on one side (the input or the output). Flat,
// point p lies at base + off[p], off[p] = p * stride, each offset held in a register.
// Otherwise point 8g + j lies at base + off[g] * 8 + off[j]: a step forms one pointer per
// group of eight points (a shifted add). Either way the load or store scales the register
// offset by the element size itself. Flat points suit up to 14 points, and up to 20 where
// one side's offsets are all the general registers hold (in place, without the twiddle
// pointers); beyond, the offsets would be spilled and refilled in every step.
template <int N, int K, bool Inplace>
inline constexpr bool flatPoints = N <= 14 || (Inplace && K != colTwid && N <= 20);

template <int N, class E, bool Flat>
struct ColPoints {
    static constexpr int G = Flat || N < 8 ? N : 8;
    E* base;
    int64_t off[G];

    // One add per offset: a doubled offset for even j, the previous one plus the stride for
    // odd j. Each is hidden as it is formed, or clang rebuilds 7 * stride as 8 * stride -
    // stride, two instructions.
    ZK_INLINE ColPoints(E* first, int64_t stride) : base(first) {
        off[0] = 0;
        for (int j = 1; j < G; ++j)
            off[j] = j == 1 ? stride : opaque(j % 2 ? off[j - 1] + stride : off[j / 2] + off[j / 2]);
    }
    // Hides the base and the offsets for the coming step.
    ZK_INLINE void hide() {
        base = opaque(base);
        for (int j = 1; j < G; ++j) off[j] = opaque(off[j]);
    }
    template <int P>
    ZK_INLINE E* at() const {
        if constexpr (G == N) return P == 0 ? base : base + off[P];
        constexpr int g = P / 8, j = P % 8;
        E* group = g == 0 ? base : base + off[g] * 8;
        return j == 0 ? group : group + off[j];
    }
};

// Pointers into a table of `Count` entries of `Stride` values of T that a step hides from
// the optimiser, each reaching the `PerBase` entries around it (from `Bias` entries below
// it) through the immediate offset of a replicating load: clang neither keeps the loaded
// entries in registers across the steps (where they spilled) nor forms one address per
// entry.
template <int Count, int Stride, int PerBase, int Bias>
struct ColTable {
    using T = Element;
    static constexpr int bases = Count > 1 ? (Count - 1) / PerBase + 1 : 1;
    const T* base[bases];

    // Entry that pointer k points to, at most one past the last.
    static constexpr int centre(int k) {
        return PerBase * k + Bias < Count ? PerBase * k + Bias : Count;
    }

    explicit ZK_INLINE ColTable(const T* first) {
        for (int k = 0; k < bases; ++k) base[k] = first + Stride * centre(k);
    }
    ZK_INLINE void hide() {
        for (int k = 0; k < bases; ++k) base[k] = opaque(base[k]);
    }
    template <int M>
    ZK_INLINE const T* at() const {
        return base[M / PerBase] + Stride * (M - centre(M / PerBase));
    }
};

// Where a step reads the column twiddles when the body loads them in every step: complex
// value m of the group at aux, up to 64 values from one pointer in half and single precision
// (a 64- or 32-bit replicating load), 16 around it in double precision (a 128-bit one).
template <int N, bool Wide = sizeof(Element) == 8>
struct ColTwiddles : ColTable<N - 1, 2, Wide ? 16 : 64, Wide ? 8 : 0> {
    explicit ZK_INLINE ColTwiddles(const void* aux)
        : ColTwiddles::ColTable(static_cast<const Element*>(aux)) {}
};

// Where a step reads the unit-root pool entries that the body reads in the step: 16 entries
// around each pointer (a 128-bit replicating load reaches 8 below and 7 above). Only the
// bodies that declare `poolInStep` do so; the others keep every entry in a register.
using ColPool =
    ColTable<KernelConstants<Element>::poolEntries, KernelConstants<Element>::perEntry, 16, 8>;

template <class Body>
inline constexpr bool readsPoolInStep = requires { Body::poolInStep; };
// Only the scaled kernels of the bodies that declare `scaleInStep` read the scale factor in
// the step (through a pointer hidden in every step, so that clang does not hold the
// broadcast across the steps).
template <class Body>
inline constexpr bool readsScaleInStep = requires { Body::scaleInStep; };
// Only the bodies that declare `twiddlesInStep` read their column twiddles through
// ColTwiddles in every step; the others broadcast them once per run of steps.
template <class Body>
inline constexpr bool readsTwiddlesInStep = requires { Body::twiddlesInStep; };

// The loads and stores of one step: full vectors (Full) or the first `elements` values of
// T of each point.
template <int N, bool Full, class In, class Out>
struct ColStep {
    using O = VecOps<Element>;
    const In& in;
    const Out& out;
    const ColTwiddles<N>& tw;
    const ColPool& pool;
    const void* aux;
    int64_t elements;

    ZK_INLINE svbool_t predicate() const {
        if constexpr (Full) return O::all();
        else return O::firstElements(elements);
    }
    template <int P>
    ZK_INLINE O::V ld() const {
        return svld1(predicate(), O::mem(in.template at<P>()));
    }
    template <int P>
    ZK_INLINE void st(O::V v) const {
        svst1(predicate(), O::mem(out.template at<P>()), v);
    }
    // Column twiddle M of the group (column-twiddle kernels only), read in this step.
    template <bool W, int M>
    ZK_INLINE O::V colTwid() const {
        if constexpr (W) return O::dupComplex(tw.template at<M>());
        else return O::zero();
    }
    // Unit-root pool entry E, read in this step.
    template <int E>
    ZK_INLINE O::V poolEntry() const {
        return O::poolAt(pool.template at<E>());
    }
    // The scale vector (scaled kernels only), read in this step.
    template <bool S>
    ZK_INLINE O::V scaleVec() const {
        return O::template scaleVec<S>(aux);
    }
};

// In place, `in` and `out` are the same points.
template <int N, bool F, int K, class In, class Out>
ZK_INLINE void colLoop(int64_t count, const void* aux, In& in, Out& out) {
    constexpr int L = lanesPerVector<Element>;
    ColBody<N>::template run<F, K>(aux, [&](auto&& phase) ZK_LAMBDA_INLINE {
        ColTwiddles<N> tw(aux);
        ColPool pool(&unitRootPool[0][0]);
        const void* scale = aux;
        const auto hide = [&]() ZK_LAMBDA_INLINE {
            in.hide();
            if constexpr (!std::is_same_v<In, Out>) out.hide();
            if constexpr (readsTwiddlesInStep<ColBody<N>>) tw.hide();
            if constexpr (readsPoolInStep<ColBody<N>>) pool.hide();
            if constexpr (K == colScale && readsScaleInStep<ColBody<N>>) scale = opaque(scale);
        };
        if (count >= L) {
            phase([&](auto&& step) ZK_LAMBDA_INLINE {
                // Counted down to zero: one flag-setting subtraction and the branch per step.
                uint64_t full = uint64_t(count) / L;
                do {
                    hide();
                    step(ColStep<N, true, In, Out>{in, out, tw, pool, scale, 0});
                    in.base += 2 * L;
                    if constexpr (!std::is_same_v<In, Out>) out.base += 2 * L;
                } while (--full != 0);
            });
            count = int64_t(uint64_t(count) % L);
        }
        if (count != 0) {
            // 1 to L-1 columns remain, or none when count was negative.
            const int64_t elements = count > 0 ? 2 * count : 0;
            phase([&](auto&& step) ZK_LAMBDA_INLINE {
                hide();
                step(ColStep<N, false, In, Out>{in, out, tw, pool, scale, elements});
            });
        }
    });
}

template <int N, bool F, int K>
ZK_INLINE void colLoopInplace(int64_t count, int64_t stride, const void* aux, Element* data) {
    if constexpr (N == 1 && K == colPlain) {
        // A one-point transform without scaling leaves the data as it is.
        (void)count, (void)stride, (void)aux, (void)data;
    } else {
        ColPoints<N, Element, flatPoints<N, K, true>> points(data, stride);
        colLoop<N, F, K>(count, aux, points, points);
    }
}

template <int N, bool F, int K>
ZK_INLINE void colLoopOoplace(int64_t count, int64_t inStride, int64_t outStride,
                              const void* aux, const Element* in, Element* out) {
    ColPoints<N, const Element, flatPoints<N, K, false>> src(in, inStride);
    ColPoints<N, Element, flatPoints<N, K, false>> dst(out, outStride);
    colLoop<N, F, K>(count, aux, src, dst);
}

// The kernels of one size, named colDft<N><Inplace|Ooplace>[Scale|ColTwid]<Bwd|Fwd>.
#define ZELK_COL_KERNEL_PAIR(N, KIND, DIR, F, K)                                              \
    void colDft##N##Inplace##KIND##DIR(int64_t count, int64_t stride, const void* aux,       \
                                       Element* data) {                                      \
        colLoopInplace<N, F, K>(count, stride, aux, data);                                   \
    }                                                                                        \
    void colDft##N##Ooplace##KIND##DIR(int64_t count, int64_t inStride, int64_t outStride,   \
                                       const void* aux, const Element* in, Element* out) {   \
        colLoopOoplace<N, F, K>(count, inStride, outStride, aux, in, out);                   \
    }

#define ZELK_COL_KERNELS_WITHOUT_TWIDDLES(N)                   \
    ZELK_COL_KERNEL_PAIR(N, , Bwd, false, colPlain)            \
    ZELK_COL_KERNEL_PAIR(N, Scale, Bwd, false, colScale)       \
    ZELK_COL_KERNEL_PAIR(N, , Fwd, true, colPlain)             \
    ZELK_COL_KERNEL_PAIR(N, Scale, Fwd, true, colScale)

#define ZELK_COL_KERNELS(N)                                \
    ZELK_COL_KERNELS_WITHOUT_TWIDDLES(N)                   \
    ZELK_COL_KERNEL_PAIR(N, ColTwid, Bwd, false, colTwid)  \
    ZELK_COL_KERNEL_PAIR(N, ColTwid, Fwd, true, colTwid)

#define ZELK_DECLARE_COL_KERNEL_PAIR(N, KIND, DIR)                                           \
    void colDft##N##Inplace##KIND##DIR(int64_t, int64_t, const void*, Element*);             \
    void colDft##N##Ooplace##KIND##DIR(int64_t, int64_t, int64_t, const void*, const Element*, \
                                       Element*);

#define ZELK_DECLARE_COL_KERNELS_WITHOUT_TWIDDLES(N) \
    ZELK_DECLARE_COL_KERNEL_PAIR(N, , Bwd)           \
    ZELK_DECLARE_COL_KERNEL_PAIR(N, Scale, Bwd)      \
    ZELK_DECLARE_COL_KERNEL_PAIR(N, , Fwd)           \
    ZELK_DECLARE_COL_KERNEL_PAIR(N, Scale, Fwd)

#define ZELK_DECLARE_COL_KERNELS(N)                \
    ZELK_DECLARE_COL_KERNELS_WITHOUT_TWIDDLES(N)   \
    ZELK_DECLARE_COL_KERNEL_PAIR(N, ColTwid, Bwd)  \
    ZELK_DECLARE_COL_KERNEL_PAIR(N, ColTwid, Fwd)

#define ZELK_COL_ENTRY(F) reinterpret_cast<KernelPtr>(&F),

// One row of colCodeletTable, in slot order 6 x direction + 2 x kind + placement.
#define ZELK_COL_ROW_SLOTS(N, TWID_BWD, TWID_FWD)                                           \
    ZELK_COL_ENTRY(colDft##N##InplaceBwd) ZELK_COL_ENTRY(colDft##N##OoplaceBwd)             \
    ZELK_COL_ENTRY(colDft##N##InplaceScaleBwd) ZELK_COL_ENTRY(colDft##N##OoplaceScaleBwd)   \
    ZELK_COL_ENTRY(colDft##N##Inplace##TWID_BWD) ZELK_COL_ENTRY(colDft##N##Ooplace##TWID_BWD) \
    ZELK_COL_ENTRY(colDft##N##InplaceFwd) ZELK_COL_ENTRY(colDft##N##OoplaceFwd)             \
    ZELK_COL_ENTRY(colDft##N##InplaceScaleFwd) ZELK_COL_ENTRY(colDft##N##OoplaceScaleFwd)   \
    ZELK_COL_ENTRY(colDft##N##Inplace##TWID_FWD) ZELK_COL_ENTRY(colDft##N##Ooplace##TWID_FWD)

#define ZELK_COL_ROW(N) ZELK_COL_ROW_SLOTS(N, ColTwidBwd, ColTwidFwd)

// Size 1: a one-point transform has no point to twiddle, so the column-twiddle slots hold
// the plain kernels.
#define ZELK_COL_ROW_WITHOUT_TWIDDLES(N) ZELK_COL_ROW_SLOTS(N, Bwd, Fwd)

// A row whose kernels this build does not have yet.
#define ZELK_COL_EMPTY_ROW                                                                 \
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, \
        nullptr, nullptr,

}  // namespace zelk::fft::sve256
