// Two- and three-dimensional transforms whose every length has a kernel of its own: per
// plane one block-kernel call over its rows and one column-kernel call over all its
// columns, then at rank 3 the outer dimension by column kernels across the planes. There
// are no twiddles, no sub-plans and no work memory. Out of place the row pass reads the
// input and every later pass runs in place on the output.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "kernels/codelet.h"
#include "plans/complex/batched.h"
#include "plans/complex/col_kernels.h"
#include "plans/complex/composite.h"
#include "plans/complex/direct.h"
#include "zelk/fft/types.h"

namespace zelk::fft::sve256 {

// The passes of one item. Rank 2: one plane of N0 rows of N1 points, whose column pass is
// that of dimension 0. Rank 3: N0 planes of N1 rows of N2 points; the outer pass covers the
// N1 N2 adjacent columns of packed planes in one call, or those of every row in a call of
// its own. Strides are effective ones, by side.
template <class T, bool OutOfPlace>
class DirectMdPasses {
   public:
    using RowKernel = std::conditional_t<OutOfPlace, BlockCodeletOoplace<T>, BlockCodeletInplace<T>>;

    DirectMdPasses(int64_t rank, const FftDim* dims, bool packed)
        : rank(rank),
          packed(packed),
          planes(rank == 3 ? dims[0].n : 1),
          rows(dims[rank - 2].n),
          rowLength(dims[rank - 1].n),
          rowKernels(rowLength, OutOfPlace ? Placement::Ooplace : Placement::Inplace),
          middle(rows, ColKind::Plain),
          outer(planes, ColKind::Plain) {
        const std::vector<FftDim> e = effectiveShape(rank, dims);
        for (StrideSide side : {StrideSide::Input, StrideSide::Output}) {
            rowStride[int(side)] = strideOf(e[size_t(rank - 2)], side);
            planeStride[int(side)] = strideOf(e[0], side);
        }
    }

    uint64_t workspace() const { return 0; }
    std::string body(int64_t count) const {
        std::string lengths = rank == 3 ? std::to_string(planes) + "x" : "";
        return lengths + std::to_string(rows) + "x" + batchBody(rowLength, count);
    }

    // Forward passes read with the input strides and write with the output strides,
    // backward ones the other way round; in place both are the input strides.
    template <bool Fwd, bool Scaled>
    void run(const T* scale, const T* x, T* y, T*) const {
        const int r = OutOfPlace && !Fwd ? 1 : 0;
        const int w = OutOfPlace && Fwd ? 1 : 0;
        const RowKernel row = rowKernels.template pick<Fwd, Scaled>();
        const ColCodeletInplace<T> columns = middle.template pick<Fwd>();
        const void* aux = Scaled ? scale : nullptr;
        for (int64_t i = 0; i < planes; ++i) {
            T* const plane = y + i * planeStride[w];
            if constexpr (OutOfPlace) row(rows, rowStride[r], rowStride[w], aux, x + i * planeStride[r], plane);
            else row(rows, rowStride[0], aux, plane);
            columns(rowLength, rowStride[w], nullptr, plane);
        }
        if (rank < 3) return;
        const ColCodeletInplace<T> across = outer.template pick<Fwd>();
        if (packed) {
            across(rows * rowLength, planeStride[w], nullptr, y);
        } else {
            for (int64_t j = 0; j < rows; ++j) across(rowLength, planeStride[w], nullptr, y + j * rowStride[w]);
        }
    }

   private:
    int64_t rank;
    bool packed;
    int64_t planes, rows, rowLength;
    int64_t rowStride[2], planeStride[2];  // by StrideSide
    BlockKernels<RowKernel> rowKernels;
    ColKernelPair<ColCodeletInplace<T>> middle, outer;
};

template <class T, bool OutOfPlace, int Rank, bool Packed>
class DirectMd : public BatchedFrame<T, OutOfPlace, DirectMdPasses<T, OutOfPlace>> {
   public:
    // Lengths of kernels only: the last one of blockCodeletSizes, the others of
    // colCodeletSizes.
    DirectMd(const FftDim* dims, const FftBatch* batch)
        : BatchedFrame<T, OutOfPlace, DirectMdPasses<T, OutOfPlace>>(compositeSteps(Rank, dims, *batch),
                                                                     batch->count, Rank, dims, Packed) {}
};

ZELK_PLAN_CLASS(InplaceCCDirect2d, DirectMd, T, false, 2, true);
ZELK_PLAN_CLASS(OoplaceCCDirect2d, DirectMd, T, true, 2, true);
// Rank 3 with rows 2 N2 apart within a plane.
ZELK_PLAN_CLASS(InplaceCCDirect3d, DirectMd, T, false, 3, true);
ZELK_PLAN_CLASS(OoplaceCCDirect3d, DirectMd, T, true, 3, true);
// Rank 3 with a middle dimension of its own stride.
ZELK_PLAN_CLASS(InplaceCCDirect3dStrided, DirectMd, T, false, 3, false);
ZELK_PLAN_CLASS(OoplaceCCDirect3dStrided, DirectMd, T, true, 3, false);

}  // namespace zelk::fft::sve256
