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
// The leaves of rank 1 run the backward pair-packed and half-length passes of the
// one-dimensional real plans with the bins taken from lastBins. The composites transform
// their dimension 0 (by one column kernel or by column plans) in lastBins and in the rows of
// every item, then hand each item to a child stage of one rank less.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "factory/builders.h"
#include "factory/factories.h"
#include "plans/complex/composite.h"
#include "plans/real/columns.h"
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

// A composite stage of rank r >= 2 over the dimensions {length, rows stride, lastBins
// stride}, the last {n, unused, c}. Per item (the batch as passed, at least one): when the
// mode asks, dimension 0 of lastBins, then dimension 0 of the rows (h columns at every
// middle index), then the child over dimensions 1 .. r-1 with dimension 0 as its batch. The
// lastBins pass covers c adjacent columns at rank 2; above, either one pass over all columns
// of a dense layout (the lastBins stride of dimension 0 holding exactly the bins of the
// dimensions after it) or, StridedBins, c columns at every middle index.
template <class T, bool Kernel, bool StridedBins>
class SplitC2RComposite final : public SplitC2RPlan<T> {
   public:
    SplitC2RComposite(FftSeqFactoryRC<T>& factory, int64_t rank, const FftDim* dims, const FftBatch* batch,
                      int32_t* record, TwiddleBuffer<T>& twiddles)
        : rank(rank),
          count(batch->count),
          rowsDist(batch->inDist),
          binsDist(batch->outDist),
          middle(dims + 1, dims + rank - 1) {
        // The column plans' range, as for the column stage of the composite that owns the
        // stage; marked first when still unwritten, so that they write their tables there.
        TwiddleBuffer<T> range;
        if (!Kernel && twiddles)
            range = twiddleSubRange(twiddles, outerTwiddleOffset<T>(rank, dims, record, realFactorMode<T>(dims[rank - 1].n)));
        const FftBatch items{dims[0].n, dims[0].inStride, dims[0].outStride};
        child = createSplitC2R<T>(factory, rank - 1, dims + 1, &items, nextRecord(record), twiddles);
        const int64_t binColumns = rank == 2 || StridedBins ? dims[rank - 1].outStride : dims[0].outStride / 2;
        auto& inner = *factory.innerFactory;
        rows.emplace(inner, dims[0].n, dims[0].inStride, 0, dims[rank - 1].n / 2, record, range);
        bins.emplace(inner, dims[0].n, dims[0].outStride, 0, binColumns, record, range);
    }

    bool complete() const { return child && rows->complete() && bins->complete(); }

    void execute(int mode, T* rowData, T* lastBins, T* work) const override {
        const FftDim* const first = middle.data();
        const FftDim* const last = first + middle.size();
        const auto pass = [work](const auto& p) {
            return [&p, work](T* at) { p->template run<false, false>(static_cast<const T*>(nullptr), at, at, work); };
        };
        int64_t b = 0;
        do {
            const int m = b == 0 ? mode : mode & 1;
            if (m != 0) {
                if constexpr (StridedBins) forEachIndex(first, last, StrideSide::Output, lastBins, pass(bins));
                else pass(bins)(lastBins);
            }
            forEachIndex(first, last, StrideSide::Input, rowData, pass(rows));
            child->execute(rank == 2 ? 0 : b == 0 ? (mode + 1) >> 1 : mode & 1, rowData, lastBins, work);
            rowData += rowsDist;
            lastBins += binsDist;
        } while (++b < count);
    }
    uint64_t workspaceSize() const override {
        return std::max({rows->workspace(), bins->workspace(), child->workspaceSize()});
    }

   private:
    int64_t rank;
    int64_t count;
    int64_t rowsDist;
    int64_t binsDist;
    std::vector<FftDim> middle;
    std::optional<ColumnPass<T, false, Kernel>> rows, bins;
    std::unique_ptr<SplitC2RPlan<T>> child;
};

}  // namespace zelk::fft::sve256
