// Backward split stages: the last part of an out-of-place backward real transform of rank 2
// and more, after the outer complex passes have left bins 0 .. h-1 of every half spectrum
// in its real output row (h = n >> 1) and bin h in a separate array, lastBins. A stage of
// rank r transforms the complex dimensions 0 .. r-2 of the rows and of lastBins and then turns
// every row, with its bin, into n real values in place.
//
// A stage is described by r dimensions {length, stride in the rows, stride in lastBins} (the
// last, real one {n, unused, the number c of adjacent lastBins columns that one bins pass
// covers}) and a batch {items, rows distance, lastBins distance}. The mode of execute says
// when a composite stage transforms lastBins: 0 never, 1 for every item, 2 for the first
// item only (its pass covers the bins of every item).
//
// This file holds the two leaves of rank 1, which run the backward pair-packed and
// half-length passes of the one-dimensional real plans with the bins taken from lastBins.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "plans/real/rows.h"

namespace zelk::fft::sve256 {

// A leaf: rows rowsDist apart (n when given as 0), their bins binsDist apart in lastBins (2,
// adjacent complex values, when given as 0); the mode is not read.
template <class T, class Rows>
class SplitC2RLeaf final : public SplitC2RPlan<T> {
   public:
    template <class... A>
    SplitC2RLeaf(int64_t n, const FftBatch* batch, A&&... rowArgs)
        : rowsDist(batch->inDist == 0 ? n : batch->inDist),
          binsDist(batch->outDist == 0 ? 2 : batch->outDist),
          rows(std::forward<A>(rowArgs)...) {}

    void execute(int, T* rowData, T* lastBins, T* work) const override {
        rows.template backward<false, true>(nullptr, rowData, rowsDist, lastBins, binsDist, rowData, rowsDist, work);
    }
    uint64_t workspaceSize() const override { return rows.workspace(); }

   private:
    int64_t rowsDist;
    int64_t binsDist;
    Rows rows;
};

template <class T>
using SplitC2RPairPacked = SplitC2RLeaf<T, PairPackedRows<T>>;
template <class T>
using SplitC2RHalfLength = SplitC2RLeaf<T, HalfLengthRows<T, false>>;

}  // namespace zelk::fft::sve256
