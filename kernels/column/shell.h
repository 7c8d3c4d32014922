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
// each vector step, `io` giving the loads and stores of that step's points. F selects the
// forward direction, K the kind (plain, Scale or ColTwid). Every step of every size loads
// all its points before it stores the first result (size 64 keeps the even half of its
// last stage in a working array of the body, never in the data), so one body serves in
// place (in == out) and out of place.
#pragma once

#include <cstdint>
#include <utility>

#include "kernels/codelet.h"
#include "kernels/sve.h"

namespace zelk::fft::sve256 {

inline constexpr int colPlain = int(ColKind::Plain);
inline constexpr int colScale = int(ColKind::Scale);
inline constexpr int colTwid = int(ColKind::ColTwid);

template <int N>
struct ColBody;

// Element offsets k * stride of the N points, computed once per call.
template <int N>
struct ColOffsets {
    int64_t at[N];
    explicit ZK_INLINE ColOffsets(int64_t stride) {
        [&]<size_t... K>(std::index_sequence<K...>) ZK_LAMBDA_INLINE {
            ((at[K] = int64_t(K) * stride), ...);
        }(std::make_index_sequence<N>());
    }
};

// The points of one step: full vectors (Full) or the first `elements` values of T of each.
// The step's first column is `column` values of T after the bases.
template <int N, bool Full>
struct ColStep {
    using O = VecOps<Element>;
    const Element* in;
    Element* out;
    const int64_t* inOff;
    const int64_t* outOff;
    int64_t column;
    int64_t elements;

    ZK_INLINE svbool_t predicate() const {
        if constexpr (Full) return O::all();
        else return O::firstElements(elements);
    }
    template <int P>
    ZK_INLINE O::V ld() const {
        return svld1(predicate(), O::mem(in + inOff[P] + column));
    }
    template <int P>
    ZK_INLINE void st(O::V v) const {
        svst1(predicate(), O::mem(out + outOff[P] + column), v);
    }
};

// In place, `in` and `out` are the same pointer and the offsets the same offsets.
template <int N, bool F, int K>
ZK_INLINE void colLoop(int64_t count, int64_t inStride, int64_t outStride, const void* aux,
                       const Element* in, Element* out) {
    constexpr int L = lanesPerVector<Element>;
    ColBody<N>::template run<F, K>(aux, [&](auto&& phase) ZK_LAMBDA_INLINE {
        const ColOffsets<N> inOff(inStride);
        const ColOffsets<N> outOff(outStride);
        int64_t column = 0;
        if (count >= L) {
            phase([&](auto&& step) ZK_LAMBDA_INLINE {
                do {
                    step(ColStep<N, true>{in, out, inOff.at, outOff.at, column, 0});
                    column += 2 * L;
                    count -= L;
                } while (count >= L);
            });
        }
        if (count != 0) {
            // 1 to L-1 columns remain, or none when count was negative.
            const int64_t elements = count > 0 ? 2 * count : 0;
            phase([&](auto&& step) ZK_LAMBDA_INLINE {
                step(ColStep<N, false>{in, out, inOff.at, outOff.at, column, elements});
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
        colLoop<N, F, K>(count, stride, stride, aux, data, data);
    }
}

template <int N, bool F, int K>
ZK_INLINE void colLoopOoplace(int64_t count, int64_t inStride, int64_t outStride,
                              const void* aux, const Element* in, Element* out) {
    colLoop<N, F, K>(count, inStride, outStride, aux, in, out);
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
