// Loop shells of the block (whole-transform) kernels.
//
// A generated body `BlockBody<N>::run<F, S>(aux, loop)` loads the constants of one call
// (before the loop) and hands `loop` a function that computes one transform from `in` to
// `out`. That function reads every point of its transform before it stores the first
// result, so one body serves in place (in == out) and out of place. F selects the forward
// direction, S the scaled kind. The shells run it over max(count, 1) transforms.
#pragma once

#include <cstdint>

#include "kernels/codelet.h"
#include "kernels/sve.h"

namespace zelk::fft::sve256 {

template <int N>
struct BlockBody;

// The transforms of a call, max(count, 1), counted down to zero in the loops (one
// flag-setting subtraction and the branch per transform).
ZK_INLINE uint64_t transforms(int64_t count) { return count > 1 ? uint64_t(count) : 1; }

template <int N, bool F, bool S>
ZK_INLINE void blockLoopInplace(int64_t count, int64_t dist, const void* aux, Element* data) {
    if constexpr (N == 1 && !S) {
        // A one-point transform without scaling leaves the data as it is.
        (void)count, (void)dist, (void)aux, (void)data;
    } else {
        BlockBody<N>::template run<F, S>(aux, [&](auto&& transform) ZK_LAMBDA_INLINE {
            uint64_t left = transforms(count);
            do {
                transform(data, data);
                data += dist;
            } while (--left != 0);
        });
    }
}

template <int N, bool F, bool S>
ZK_INLINE void blockLoopOoplace(int64_t count, int64_t inDist, int64_t outDist, const void* aux,
                                const Element* in, Element* out) {
    BlockBody<N>::template run<F, S>(aux, [&](auto&& transform) ZK_LAMBDA_INLINE {
        uint64_t left = transforms(count);
        do {
            transform(in, out);
            in += inDist;
            out += outDist;
        } while (--left != 0);
    });
}

// The eight kernels of one size, named blockDft<N><Inplace|Ooplace>[Scale]<Bwd|Fwd>.
#define ZELK_BLOCK_KERNEL_PAIR(N, KIND, DIR, F, S)                                                \
    void blockDft##N##Inplace##KIND##DIR(int64_t count, int64_t dist, const void* aux,           \
                                         Element* data) {                                        \
        blockLoopInplace<N, F, S>(count, dist, aux, data);                    \
    }                                                                                            \
    void blockDft##N##Ooplace##KIND##DIR(int64_t count, int64_t inDist, int64_t outDist,         \
                                         const void* aux, const Element* in, Element* out) {     \
        blockLoopOoplace<N, F, S>(count, inDist, outDist, aux, in, out);      \
    }

#define ZELK_BLOCK_KERNELS(N)                          \
    ZELK_BLOCK_KERNEL_PAIR(N, , Bwd, false, false)     \
    ZELK_BLOCK_KERNEL_PAIR(N, Scale, Bwd, false, true) \
    ZELK_BLOCK_KERNEL_PAIR(N, , Fwd, true, false)      \
    ZELK_BLOCK_KERNEL_PAIR(N, Scale, Fwd, true, true)

#define ZELK_DECLARE_BLOCK_KERNELS(N)                                                                \
    void blockDft##N##InplaceBwd(int64_t, int64_t, const void*, Element*);                          \
    void blockDft##N##OoplaceBwd(int64_t, int64_t, int64_t, const void*, const Element*, Element*); \
    void blockDft##N##InplaceScaleBwd(int64_t, int64_t, const void*, Element*);                     \
    void blockDft##N##OoplaceScaleBwd(int64_t, int64_t, int64_t, const void*, const Element*,       \
                                      Element*);                                                    \
    void blockDft##N##InplaceFwd(int64_t, int64_t, const void*, Element*);                          \
    void blockDft##N##OoplaceFwd(int64_t, int64_t, int64_t, const void*, const Element*, Element*); \
    void blockDft##N##InplaceScaleFwd(int64_t, int64_t, const void*, Element*);                     \
    void blockDft##N##OoplaceScaleFwd(int64_t, int64_t, int64_t, const void*, const Element*,       \
                                      Element*);

// One row of blockCodeletTable, in slot order 4 x direction + 2 x kind + placement.
#define ZELK_BLOCK_ROW(N)                                                                   \
    reinterpret_cast<KernelPtr>(&blockDft##N##InplaceBwd),                                  \
        reinterpret_cast<KernelPtr>(&blockDft##N##OoplaceBwd),                              \
        reinterpret_cast<KernelPtr>(&blockDft##N##InplaceScaleBwd),                         \
        reinterpret_cast<KernelPtr>(&blockDft##N##OoplaceScaleBwd),                         \
        reinterpret_cast<KernelPtr>(&blockDft##N##InplaceFwd),                              \
        reinterpret_cast<KernelPtr>(&blockDft##N##OoplaceFwd),                              \
        reinterpret_cast<KernelPtr>(&blockDft##N##InplaceScaleFwd),                         \
        reinterpret_cast<KernelPtr>(&blockDft##N##OoplaceScaleFwd),

// A row whose kernels this build does not have yet.
#define ZELK_BLOCK_EMPTY_ROW nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,

}  // namespace zelk::fft::sve256
