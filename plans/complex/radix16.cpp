/*
 * Runs the radix-16 recursion through one template: the contiguous entry points pass subsequence
 * step 0 and width cols, while the strided ones pass their own values.
 */
#include "plans/complex/radix16.h"

namespace zelk::fft::sve256 {
namespace {

// The strided recursion; the contiguous one is its case of one subsequence per transform
// (width = cols), its points pstride apart.
template <bool Fwd>
const Element* recurse(int64_t a, int64_t leaf, int64_t cur, int64_t cols, int64_t istride,
                       int64_t width, int64_t pstride, ColCodeletOoplace<Element> kernel,
                       const Element* scale, const Element* tw, const Element* src, Element* dst) {
    // a counts elements of this level's output, so each of the sixteen blocks holds a/16; for
    // example cur 256 and width 4 give a 2048 and blocks of 128.
    const int64_t block = a >> 4;
    const int64_t sub = cur >> 4;
    // At a leaf level this stays tw, so that level's group pass reads its table at tw; above a
    // leaf it becomes the cursor that the last sub-problem returns.
    const Element* next = tw;
    // With leaf 16, cur 4096 gives sub 256, which recurses; cur 256 gives sub 16, which is not
    // above the leaf, so kernels run.
    if (sub > leaf) {
        for (int64_t r = 0; r < 16; ++r)
            next = recurse<Fwd>(block, leaf, sub, cols, istride, width, 16 * pstride, kernel, scale,
                                tw, src + r * pstride, dst + r * block);
    } else {
        // Sub-problem r reads every 16th point from offset r pstride; with istride 0 and width
        // cols, the inner loop runs only for i = 0.
        for (int64_t r = 0; r < 16; ++r)
            for (int64_t i = 0; i * cols < width; ++i)
                kernel(cols, 16 * pstride, 2 * width, scale, src + r * pstride + i * istride,
                       dst + r * block + 2 * cols * i);
    }
    // Combines the sixteen blocks of each row and returns the cursor behind this level's table.
    if constexpr (Fwd) return radix16GroupPassFwd(sub, width, block, next, dst);
    else return radix16GroupPassBwd(sub, width, block, next, dst);
}

}  // namespace

const Element* radix16RecursionFwd(int64_t a, int64_t leaf, int64_t cur, int64_t cols,
                                   int64_t istride, ColCodeletOoplace<Element> kernel,
                                   const Element* scale, const Element* tw, const Element* src,
                                   Element* dst) {
    // The caller's istride becomes the point spacing, and one leaf call covers all cols columns.
    return recurse<true>(a, leaf, cur, cols, 0, cols, istride, kernel, scale, tw, src, dst);
}

const Element* radix16RecursionBwd(int64_t a, int64_t leaf, int64_t cur, int64_t cols,
                                   int64_t istride, ColCodeletOoplace<Element> kernel,
                                   const Element* scale, const Element* tw, const Element* src,
                                   Element* dst) {
    return recurse<false>(a, leaf, cur, cols, 0, cols, istride, kernel, scale, tw, src, dst);
}

const Element* radix16RecursionVecFwd(int64_t a, int64_t leaf, int64_t cur, int64_t cols,
                                      int64_t istride, int64_t width, int64_t pstride,
                                      ColCodeletOoplace<Element> kernel, const Element* scale,
                                      const Element* tw, const Element* src, Element* dst) {
    return recurse<true>(a, leaf, cur, cols, istride, width, pstride, kernel, scale, tw, src, dst);
}

const Element* radix16RecursionVecBwd(int64_t a, int64_t leaf, int64_t cur, int64_t cols,
                                      int64_t istride, int64_t width, int64_t pstride,
                                      ColCodeletOoplace<Element> kernel, const Element* scale,
                                      const Element* tw, const Element* src, Element* dst) {
    return recurse<false>(a, leaf, cur, cols, istride, width, pstride, kernel, scale, tw, src, dst);
}

}  // namespace zelk::fft::sve256
