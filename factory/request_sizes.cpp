// The sizes that a request's numbers give its plans: every one must be addressable (its
// bytes fit in int64), or the request is refused before any plan computes with it.
#include <algorithm>

#include "factory/planning.h"
#include "plans/complex/composite.h"
#include "plans/complex/strided.h"

namespace zelk::fft::sve256 {
namespace {

// One side of a request's data: the elements of its innermost row, and how far the row
// reaches (the packed default stride of the dimension before it).
struct Row {
    CheckedSize width;
    CheckedSize extent;
};

Row lastRow(const FftDim& last, DataLayout layout, StrideSide side, int64_t rank) {
    const CheckedSize n = last.n;
    switch (layout) {
        case DataLayout::Complex:
        case DataLayout::ComplexColumns: {
            const int64_t stride = strideOf(last, side);
            return {n * 2, n * (stride != 0 ? stride : 2)};
        }
        case DataLayout::RealInplace: {
            const CheckedSize row = CheckedSize(last.n | 1) + 1;
            return {row, row};
        }
        case DataLayout::RealOoplace: {
            const CheckedSize row = side == StrideSide::Input ? n : CheckedSize(last.n | 1) + 1;
            return {row, row};
        }
        case DataLayout::SplitStage:
        default: {
            if (side == StrideSide::Input) return {n, n};
            // One complex bin per row; above rank 1 the bins of `outStride` columns side by side.
            const CheckedSize bins = rank == 1 ? CheckedSize(2) : CheckedSize(2) * last.outStride;
            return {2, bins};
        }
    }
}

template <class T>
bool sideFits(int64_t rank, const FftDim* dims, DataLayout layout, const FftBatch* batch, bool adjacent,
              StrideSide side) {
    const Row row = lastRow(dims[rank - 1], layout, side, rank);
    CheckedSize elements = row.width;
    CheckedSize packed = row.extent;
    CheckedSize reach = row.extent.magnitude();
    for (int64_t d = rank - 2; d >= 0; --d) {
        const int64_t stride = strideOf(dims[d], side);
        const CheckedSize effective = stride != 0 ? CheckedSize(stride) : packed;
        packed = effective * dims[d].n;
        elements *= dims[d].n;
        reach += ((CheckedSize(dims[d].n) - 1) * effective).magnitude();
    }
    if (batch) {
        const int64_t dist = side == StrideSide::Input ? batch->inDist : batch->outDist;
        const CheckedSize step = adjacent ? CheckedSize(2) : dist != 0 ? CheckedSize(dist) : packed;
        const int64_t count = std::max<int64_t>(batch->count, 1);
        reach += ((CheckedSize(count) - 1) * step).magnitude();
        if (!(step * count).addressable<T>()) return false;
    }
    return elements.addressable<T>() && packed.addressable<T>() && reach.addressable<T>();
}

}  // namespace

template <class T>
bool requestSizesFit(uint64_t rank, const FftDim* dims, DataLayout layout, const FftBatch* batch,
                     bool outOfPlace) {
    if (rank > uint64_t(std::numeric_limits<int64_t>::max())) return false;
    if (rank == 0) return true;
    const bool adjacent = layout == DataLayout::ComplexColumns && batch && adjacentColumns(*batch, outOfPlace);
    return sideFits<T>(int64_t(rank), dims, layout, batch, adjacent, StrideSide::Input) &&
           sideFits<T>(int64_t(rank), dims, layout, batch, adjacent, StrideSide::Output);
}

template bool requestSizesFit<Element>(uint64_t, const FftDim*, DataLayout, const FftBatch*, bool);

}  // namespace zelk::fft::sve256
