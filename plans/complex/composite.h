// What every composite plan shares. A composite computes a transform of rank r >= 2 in two
// stages: an inner sub-plan over dimensions 1 .. r-1, batched over the N0 elements of
// dimension 0, then an outer stage over dimension 0 along every column that the inner
// dimensions span. Here are the pieces that the complex and the real composites have in
// common: effective strides, the index walks of the outer stage, the place of the outer
// stage's twiddles in the composite's range, and the spliced name.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "factory/planning.h"
#include "kernels/codelet.h"
#include "plans/complex/batched.h"
#include "plans/complex/plan.h"
#include "zelk/fft/types.h"

namespace zelk::fft::sve256 {

// The strides that a walk follows: the input side or the output side of the shape.
enum class StrideSide : int { Input = 0, Output = 1 };

inline int64_t strideOf(const FftDim& d, StrideSide side) {
    return side == StrideSide::Input ? d.inStride : d.outStride;
}

// Replaces the zero strides of one side of dims[0 .. count) by their packed defaults, from
// the inside out: `innermost` for the last element, and for every other element the
// following element's length times that element's (effective) stride. Lengths are kept.
inline void fillPackedStrides(FftDim* dims, int64_t count, StrideSide side, int64_t innermost) {
    int64_t packed = innermost;
    for (int64_t d = count - 1; d >= 0; --d) {
        int64_t& s = side == StrideSide::Input ? dims[d].inStride : dims[d].outStride;
        if (s == 0) s = packed;
        packed = dims[d].n * s;
    }
}

// The effective strides of a complex shape on both sides: a copy of dims[0 .. rank) whose
// zero strides stand replaced, 2 (one complex value) being the last dimension's default.
inline std::vector<FftDim> effectiveShape(int64_t rank, const FftDim* dims) {
    std::vector<FftDim> e(dims, dims + rank);
    fillPackedStrides(e.data(), rank, StrideSide::Input, 2);
    fillPackedStrides(e.data(), rank, StrideSide::Output, 2);
    return e;
}

// The effective stride of dimension 0 of a complex shape on one side: its own when set,
// otherwise the lengths of the following dimensions up to the first one with a set stride,
// times that stride (times 2 when none is set).
inline int64_t effectiveOuterStride(int64_t rank, const FftDim* dims, StrideSide side) {
    int64_t product = 1;
    for (int64_t d = 0; d < rank; ++d) {
        if (strideOf(dims[d], side) != 0) return product * strideOf(dims[d], side);
        if (d + 1 < rank) product *= dims[d + 1].n;
    }
    return 2 * product;
}

// The effective batch distances of a composite: the batch's own, or N0 times the effective
// stride of dimension 0 on that side.
inline ItemSteps compositeSteps(int64_t rank, const FftDim* dims, const FftBatch& batch) {
    const auto step = [&](int64_t dist, StrideSide side) {
        return dist != 0 ? dist : dims[0].n * effectiveOuterStride(rank, dims, side);
    };
    return {step(batch.inDist, StrideSide::Input), step(batch.outDist, StrideSide::Output)};
}

// Calls visit(p) at every index tuple of the dimensions [first, last), the last one varying
// fastest: each level runs its length times, the pointer advancing by that level's stride
// on the chosen side. A length below 1 makes its level visit nothing; an empty range visits
// once, at p.
template <class Ptr, class Visit>
void forEachIndex(const FftDim* first, const FftDim* last, StrideSide side, Ptr p, const Visit& visit) {
    if (first == last) return visit(p);
    const int64_t stride = strideOf(*first, side);
    for (int64_t i = 0; i < first->n; ++i, p += stride) forEachIndex(first + 1, last, side, p, visit);
}

// One column-kernel call kernel(count, stride, aux, q) at every index of the walk from p.
template <class T>
void forEachIndexKernel(const FftDim* first, const FftDim* last, StrideSide side,
                        ColCodeletInplace<T> kernel, int64_t count, int64_t stride,
                        const void* aux, T* p) {
    forEachIndex(first, last, side, p, [&](T* q) { kernel(count, stride, aux, q); });
}

// One execute operation of an in-place plan at every index of the walk from p: forward or
// backward, plain or scaled (scale read only then), by either side's strides.
template <bool Fwd, bool Scaled, class T>
void forEachIndexPlan(const FftDim* first, const FftDim* last, StrideSide side,
                      const InplacePlan<T>& plan, const T* scale, T* p, T* work) {
    forEachIndex(first, last, side, p, [&](T* q) { runPlan<Fwd, Scaled>(plan, scale, q, work); });
}

// Where the outer stage of a composite runs within one batch item: calls over `columns`
// adjacent complex columns whose points lie outerStride apart, one call at every index of
// the walked middle dimensions (none: one call at the item's start).
struct OuterWalk {
    int64_t columns;
    int64_t outerStride[2];     // by StrideSide
    std::vector<FftDim> middle;  // effective strides

    int64_t stride(StrideSide side) const { return outerStride[int(side)]; }
    const FftDim* first() const { return middle.data(); }
    const FftDim* last() const { return middle.data() + middle.size(); }

    template <class T, class Visit>
    void visit(T* item, StrideSide side, const Visit& v) const {
        forEachIndex(first(), last(), side, item, v);
    }
};

// The walk of a complex composite of rank r: flat (packed middle dimensions) makes one call
// over all N1 ... N(r-1) columns of the item; otherwise one call over the N(r-1) columns of
// the last dimension at every index of the middle dimensions 1 .. r-2 (at rank 2 a single
// call over N1 columns).
inline OuterWalk complexOuterWalk(int64_t rank, const FftDim* dims, bool flat) {
    std::vector<FftDim> e = effectiveShape(rank, dims);
    OuterWalk w{dims[rank - 1].n, {e[0].inStride, e[0].outStride}, {}};
    if (flat) {
        for (int64_t d = 1; d + 1 < rank; ++d) w.columns *= dims[d].n;
    } else {
        w.middle.assign(e.begin() + 1, e.end() - 1);
    }
    return w;
}

// Where a composite's outer stage finds its tables in the composite's twiddle range, in
// elements of T: behind the tables of dimensions j .. r-1, j being the first middle
// dimension whose length differs from N0 (r-1 when there is none). Dimensions 0 .. j-1 then
// have equal lengths and records, their tables are counted once, and the outer stage reads
// the ones of dimension j-1, which the inner sub-plan places there.
template <class T>
int64_t outerTwiddleOffset(int64_t rank, const FftDim* dims, const int32_t* record, int factorMode) {
    int64_t j = 1;
    while (j <= rank - 2 && dims[j].n == dims[0].n) ++j;
    for (int64_t i = 0; i < j; ++i) record = nextRecord(record);
    return twiddleSize<T>(uint64_t(rank - j), dims + j, factorMode, record);
}

// A further reference to the caller's buffer, at offset elements into its range. When the
// range is unwritten its marker is copied there first, so that the plans built on the
// sub-range see it as well.
template <class T>
TwiddleBuffer<T> twiddleSubRange(const TwiddleBuffer<T>& range, int64_t offset) {
    T* const start = range.get();
    if (isUnwritten(start)) start[offset] = start[0];
    return TwiddleBuffer<T>(range, start + offset);
}

// The name body of a composite from its inner sub-plan's name "...(S_bB)", B being the
// sub-plan's batch count N0: "BxS_b<count>". Every piece is a sub-range of the inner name
// from the first "(", the first "b" and the first ")".
inline std::string spliceBody(const std::string& inner, int64_t count) {
    const size_t open = inner.find('('), close = inner.find(')'), b = inner.find('b');
    std::string body;
    body.append(inner, b + 1, close - (b + 1));
    body += 'x';
    body.append(inner, open + 1, b - 1 - (open + 1));
    body += "_b";
    body += batchCount(count);
    return body;
}

// The plan frame of a composite: the batch frame of its placement over the passes of one
// item, with the items the passes' steps apart. Passes provide, besides the batched passes'
// members, `static ItemSteps steps(rank, dims, batch)` and `bool complete() const` (every
// sub-plan built), and are constructed from (factory, rank, dims, record, twiddles, flat).
template <class T, bool OutOfPlace, class Passes, bool Flat>
class CompositeFrame : public BatchedFrame<T, OutOfPlace, Passes> {
   public:
    // record points at dimension 0's record, the other dimensions' following it.
    template <class Factory>
    CompositeFrame(Factory& factory, int64_t rank, const FftDim* dims, const FftBatch* batch, int32_t* record,
                   TwiddleBuffer<T>& twiddles)
        : BatchedFrame<T, OutOfPlace, Passes>(Passes::steps(rank, dims, *batch), batch->count, factory, rank, dims,
                                              record, twiddles, Flat) {}

    bool complete() const { return this->itemPasses().complete(); }
};

}  // namespace zelk::fft::sve256
