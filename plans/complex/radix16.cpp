#include "plans/complex/radix16.h"

namespace zelk::fft::sve256 {
namespace {

template <bool Fwd>
const Element* recurse(int64_t a, int64_t leaf, int64_t cur, int64_t cols, int64_t istride,
                       ColCodeletOoplace<Element> kernel, const Element* scale, const Element* tw,
                       const Element* src, Element* dst) {
    const int64_t block = a >> 4;
    const int64_t sub = cur >> 4;
    const Element* next = tw;
    if (sub > leaf) {
        for (int64_t r = 0; r < 16; ++r)
            next = recurse<Fwd>(block, leaf, sub, cols, 16 * istride, kernel, scale, tw,
                                src + r * istride, dst + r * block);
    } else {
        for (int64_t r = 0; r < 16; ++r)
            kernel(cols, 16 * istride, 2 * cols, scale, src + r * istride, dst + r * block);
    }
    if constexpr (Fwd) return radix16GroupPassFwd(sub, cols, block, next, dst);
    else return radix16GroupPassBwd(sub, cols, block, next, dst);
}

}  // namespace

const Element* radix16RecursionFwd(int64_t a, int64_t leaf, int64_t cur, int64_t cols,
                                   int64_t istride, ColCodeletOoplace<Element> kernel,
                                   const Element* scale, const Element* tw, const Element* src,
                                   Element* dst) {
    return recurse<true>(a, leaf, cur, cols, istride, kernel, scale, tw, src, dst);
}

const Element* radix16RecursionBwd(int64_t a, int64_t leaf, int64_t cur, int64_t cols,
                                   int64_t istride, ColCodeletOoplace<Element> kernel,
                                   const Element* scale, const Element* tw, const Element* src,
                                   Element* dst) {
    return recurse<false>(a, leaf, cur, cols, istride, kernel, scale, tw, src, dst);
}

}  // namespace zelk::fft::sve256
