// The column kernels a plan stores, fetched once in its constructor: the forward and
// backward kernel of one size, kind and placement, and the pairs of pairs that a pass
// chooses from at execution (plain or scaled, plain or with column twiddles).
#pragma once

#include <cstdint>
#include <type_traits>

#include "kernels/codelet.h"

namespace zelk::fft::sve256 {

// The placement of a column-kernel function type.
template <class K>
inline constexpr Placement placementOf =
    std::is_same_v<K, ColCodeletInplace<Element>> ? Placement::Inplace : Placement::Ooplace;

template <class K>
struct ColKernelPair {
    K fwd, bwd;

    ColKernelPair(int64_t size, ColKind kind)
        : fwd(colKernel<K>(size, colSlot(Direction::Fwd, kind, placementOf<K>))),
          bwd(colKernel<K>(size, colSlot(Direction::Bwd, kind, placementOf<K>))) {}

    template <bool Fwd>
    K pick() const {
        return Fwd ? fwd : bwd;
    }
};

// The kernels of a pass that applies the scale of a scaled execution.
template <class K>
struct ScalableKernels {
    ColKernelPair<K> plain, scaled;

    explicit ScalableKernels(int64_t size) : plain(size, ColKind::Plain), scaled(size, ColKind::Scale) {}

    template <bool Fwd, bool Scaled>
    K pick() const {
        return Scaled ? scaled.template pick<Fwd>() : plain.template pick<Fwd>();
    }
};

// The kernels of a pass after the first: the plain kernel for output 0 of the earlier
// passes, the column-twiddle kernel for every other output.
template <class K>
struct TwiddledKernels {
    ColKernelPair<K> plain, twid;

    explicit TwiddledKernels(int64_t size) : plain(size, ColKind::Plain), twid(size, ColKind::ColTwid) {}

    // One pass of radix R after earlier passes with `groups` outputs: output g's R points
    // start at in + g inStep and go to out + g outStep; g > 0 is multiplied by group g - 1
    // of tw (R - 1 complex values each). Returns the position behind the groups read. An
    // in-place pass has in == out and one stride.
    template <bool Fwd, class T>
    const T* run(int64_t groups, int64_t radix, int64_t count, int64_t inStride, int64_t outStride,
                 const T* tw, const T* in, int64_t inStep, T* out, int64_t outStep) const {
        const K first = plain.template pick<Fwd>(), rest = twid.template pick<Fwd>();
        call(first, count, inStride, outStride, nullptr, in, out);
        for (int64_t g = 1; g < groups; ++g, tw += 2 * (radix - 1))
            call(rest, count, inStride, outStride, tw, in + g * inStep, out + g * outStep);
        return tw;
    }

   private:
    template <class T>
    static void call(K k, int64_t count, int64_t inStride, int64_t outStride, const void* aux,
                     const T* in, T* out) {
        if constexpr (placementOf<K> == Placement::Inplace) k(count, inStride, aux, out);
        else k(count, inStride, outStride, aux, in, out);
    }
};

}  // namespace zelk::fft::sve256
