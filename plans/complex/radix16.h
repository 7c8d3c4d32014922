// The depth-first radix-16 recursion of the radix-16 plans, contiguous and strided.
#pragma once

#include <cstdint>

#include "kernels/codelet.h"

namespace zelk::fft::sve256 {

// Computes, for each of cols adjacent columns, the cur-point DFT of the points
// src + 2b + j istride (j < cur) into dst, point k of column b at dst + 2b + 2 cols k;
// a = 2 cur cols. Decimation in time by 16: the sixteen sub-problems r (points j = 16 j' + r)
// are finished one after the other into the blocks dst + r a/16 (by further levels while
// cur/16 > leaf, by sixteen calls of the leaf kernel of size leaf otherwise), then one group
// pass combines them. tw is the start of the stage table of this call's level; all sixteen
// sub-problems read the same tables, and the cursor that the last one returns leads to this
// level's table. Returns the cursor behind it. Scale is the leaf kernel's aux pointer.
const Element* radix16RecursionFwd(int64_t a, int64_t leaf, int64_t cur, int64_t cols,
                                   int64_t istride, ColCodeletOoplace<Element> kernel,
                                   const Element* scale, const Element* tw, const Element* src,
                                   Element* dst);
const Element* radix16RecursionBwd(int64_t a, int64_t leaf, int64_t cur, int64_t cols,
                                   int64_t istride, ColCodeletOoplace<Element> kernel,
                                   const Element* scale, const Element* tw, const Element* src,
                                   Element* dst);

// For each of `cols` adjacent transforms and each decimated subsequence i (i cols < width,
// subsequence i starting istride elements after subsequence i - 1), the cur-point DFT of the
// points src + 2b + i istride + j pstride (j < cur), into dst: point k of subsequence i of
// transform b at dst + 2 (k width + i cols + b); a = 2 cur width. Decimation in time by 16:
// the sixteen sub-problems r (points j = 16 j' + r) are finished one after the other into
// the blocks dst + r a/16 (by further levels while cur/16 > leaf, by the leaf kernels of
// size leaf otherwise, one per subsequence), then one group pass combines them over the
// width columns of each row. tw is the stage table of this call's level; the sixteen
// sub-problems all read the same tables, and the cursor that the last one returns leads to
// this level's table. Returns the cursor behind it. scale is the leaf kernels' aux pointer.
const Element* radix16RecursionVecFwd(int64_t a, int64_t leaf, int64_t cur, int64_t cols,
                                      int64_t istride, int64_t width, int64_t pstride,
                                      ColCodeletOoplace<Element> kernel, const Element* scale,
                                      const Element* tw, const Element* src, Element* dst);
const Element* radix16RecursionVecBwd(int64_t a, int64_t leaf, int64_t cur, int64_t cols,
                                      int64_t istride, int64_t width, int64_t pstride,
                                      ColCodeletOoplace<Element> kernel, const Element* scale,
                                      const Element* tw, const Element* src, Element* dst);

}  // namespace zelk::fft::sve256
