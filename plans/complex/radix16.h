// The depth-first radix-16 recursion of the radix-16 plans.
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

}  // namespace zelk::fft::sve256
