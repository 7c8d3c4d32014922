// Loop shells of the row-pass kernels and of the radix-16 group pass.
//
// A generated `RowBody<R>::run<F>(aux, shell)` (aux unused) loads the constants of one call and hands the
// shell two straight-line programs: `blocks` gets the pass over L columns (inputs from
// in, the R - 1 twiddle vectors from tw, output k at out + k os), `tail` the pass over the
// last rem = count mod L columns (1 <= rem < L), whose loads of the columns past rem are
// empty and whose stores write the first rem lanes (the 32- and 64-point blocks keep values
// between their stages in a working array of whole vectors of their own). `GroupBody<16>::run<F>(aux, shell)` hands over
// the untwiddled 16-point step, and the class program that broadcasts the twiddles of one
// class that stay in registers and then runs its twiddled steps, which read the others from
// the class's table entries in every step. F selects the forward direction.
//
// Addressing: a block reads its inputs and twiddles as whole vectors at multiples of the
// vector length from one pointer (the immediate `mul vl` offsets 0 .. 7, and a pointer 8
// vectors on for each further 8; the larger radices read at the offsets off the vector
// length from a pointer per residue the same way, the others from offset registers) and
// writes point k at out + k os with k os held in a register (`[out, xk, lsl #n]`); the
// group step reads and writes row k at d + k stride the same way. The offsets are computed
// once per call and hidden from the optimiser, which would otherwise rebuild them in every
// block as a chain of adds.
#pragma once

#include <cstdint>
#include <cstring>

#include "kernels/codelet.h"
#include "kernels/sve.h"

namespace zelk::fft::sve256 {

// The memory operations of the row and group programs beyond VecOps.
// The first W complex values at p, or zeros without touching memory when !on.
template <int W>
ZK_INLINE VecOps<Element>::V rowLoad(bool on, const Element* p) {
    using O = VecOps<Element>;
    return svld1(on ? O::template pw<W>() : svpfalse_b(), O::mem(p));
}
// The first rem complex lanes of a vector.
ZK_INLINE svbool_t rowFirst(int64_t rem) {
    if constexpr (sizeof(Element) == 2) return svwhilelt_b16(int64_t(0), 2 * rem);
    else if constexpr (sizeof(Element) == 4) return svwhilelt_b32(int64_t(0), 2 * rem);
    else return svwhilelt_b64(int64_t(0), 2 * rem);
}
ZK_INLINE void rowStoreFirst(svbool_t first, Element* p, VecOps<Element>::V v) {
    svst1(first, VecOps<Element>::mem(p), v);
}
// The complex value at p in every lane.
template <class T = Element>
ZK_INLINE typename VecOps<T>::V rowBroadcast(const T* p) {
    using O = VecOps<T>;
    if constexpr (sizeof(T) == 8) {
        return svld1rq(O::all(), O::mem(p));
    } else if constexpr (sizeof(T) == 4) {
        uint64_t bits;
        std::memcpy(&bits, p, sizeof bits);
        return svreinterpret_f32(svdup_u64(bits));
    } else {
        uint32_t bits;
        std::memcpy(&bits, p, sizeof bits);
        return svreinterpret_f16(svdup_u32(bits));
    }
}

// Entry i of the unit-root pool from `pool` on (a pointer to one of its entries), in every 128-bit
// segment.
ZK_INLINE VecOps<Element>::V rowPool(const Element* pool, int i) {
    return VecOps<Element>::poolAt(pool + KernelConstants<Element>::perEntry * i);
}

template <int R>
struct RowBody;
template <int Radix>
struct GroupBody;

template <int R>
struct RowShell {
    static constexpr int L = lanesPerVector<Element>;
    int64_t count;
    int64_t os;
    const Element* tw;
    const Element* in;
    Element* out;

    // k os, for the stores of point k.
    ZK_INLINE int64_t outOffset(int k) const { return opaque(k * os); }

    // The radices up to 16 whose blocks read only whole vectors count their blocks down to
    // zero (one flag-setting subtraction and the branch per block, the tail's columns set
    // aside first). The others, which hold more offsets and pointers in general registers,
    // keep the count itself: one more register there makes clang shuffle the others in
    // every block. count > 0.
    static constexpr bool countDown = R % L == 0 && R <= 16;

    template <class Body>
    ZK_INLINE void blocks(Body&& body) {
        const auto block = [&]() ZK_LAMBDA_INLINE {
            body(in, tw, out);
            in = opaque(in + 2 * R * L);
            tw = opaque(tw + 2 * (R - 1) * L);
            out = opaque(out + 2 * L);
        };
        if constexpr (countDown) {
            uint64_t n = uint64_t(count) / L;
            count &= L - 1;
            for (; n != 0; --n) block();
        } else {
            for (; count >= L; count -= L) block();
        }
    }

    template <class Body>
    ZK_INLINE void tail(Body&& body) {
        if (count > 0) body(in, tw, out, count);
    }
};

// One row pass: count columns of R contiguous points, twiddled, transformed and stored
// transposed. A count of 0 or less touches nothing.
template <int R, bool F>
ZK_INLINE void rowPass(int64_t count, int64_t outStride, const Element* tw, const Element* in,
                       Element* out) {
    if (count <= 0) return;
    RowBody<R>::template run<F>(nullptr, RowShell<R>{count, outStride, tw, in, out});
}

struct GroupShell {
    static constexpr int L = lanesPerVector<Element>;
    int64_t groups;
    int64_t steps;
    int64_t stride;
    const Element* tw;
    Element* data;

    // k stride, for row k of a step.
    ZK_INLINE int64_t rowOffset(int k) const { return opaque(k * stride); }

    template <class Step>
    ZK_INLINE void plain(Step&& step) {
        for (int64_t s = 0; s < steps; ++s) {
            step(data);
            data = opaque(data + 2 * L);
        }
    }
    // The steps of class g get the class's entries as `t`, a pointer that is new to the
    // optimiser in every step: the twiddles that the class does not hold in registers are
    // read from the table in each step, not hoisted out of the loop and spilled.
    template <class Class>
    ZK_INLINE void twiddled(Class&& cls) {
        for (int64_t g = 1; g < groups; ++g) {
            const Element* t = opaque(tw + 30 * (g - 1));
            cls(t, [&](auto&& step) ZK_LAMBDA_INLINE {
                for (int64_t s = 0; s < steps; ++s) {
                    t = opaque(t);
                    step(data, t);
                    data = opaque(data + 2 * L);
                }
            });
        }
    }
};

// One level of the radix-16 recursion, in place; returns the end of the level's table.
template <bool F, int Radix = 16>
ZK_INLINE const Element* groupPass(int64_t groups, int64_t cols, int64_t stride,
                                   const Element* tw, Element* data) {
    constexpr int L = lanesPerVector<Element>;
    if (cols >= L) GroupBody<Radix>::template run<F>(nullptr, GroupShell{groups, cols / L, stride, tw, data});
    return tw + 30 * (groups - 1);
}

#define ZELK_ROW_KERNELS(R)                                                                       \
    void rowDft##R##Bwd(int64_t count, int64_t outStride, const Element* tw, const Element* in,  \
                        Element* out) {                                                          \
        rowPass<R, false>(count, outStride, tw, in, out);                                        \
    }                                                                                            \
    void rowDft##R##Fwd(int64_t count, int64_t outStride, const Element* tw, const Element* in,  \
                        Element* out) {                                                          \
        rowPass<R, true>(count, outStride, tw, in, out);                                         \
    }

#define ZELK_DECLARE_ROW_KERNELS(R)                                                          \
    void rowDft##R##Bwd(int64_t, int64_t, const Element*, const Element*, Element*);        \
    void rowDft##R##Fwd(int64_t, int64_t, const Element*, const Element*, Element*);

#define ZELK_ROW_ROW(R)                                       \
    reinterpret_cast<KernelPtr>(&rowDft##R##Bwd), reinterpret_cast<KernelPtr>(&rowDft##R##Fwd),

// A row whose kernels this build does not have yet.
#define ZELK_ROW_EMPTY_ROW nullptr, nullptr,

#define ZELK_GROUP_PASSES                                                                  \
    const Element* radix16GroupPassBwd(int64_t groups, int64_t cols, int64_t stride,     \
                                       const Element* tw, Element* data) {               \
        return groupPass<false>(groups, cols, stride, tw, data);                         \
    }                                                                                    \
    const Element* radix16GroupPassFwd(int64_t groups, int64_t cols, int64_t stride,     \
                                       const Element* tw, Element* data) {               \
        return groupPass<true>(groups, cols, stride, tw, data);                          \
    }

}  // namespace zelk::fft::sve256
