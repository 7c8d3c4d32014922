// Real composites of rank r >= 2 (see plans/complex/composite.h for what they share with the
// complex ones): per batch item a real sub-plan of rank r-1 over dimensions 1 .. r-1, batched
// over the N0 elements of dimension 0, and an outer stage that transforms dimension 0 along
// the h + 1 complex columns of the half spectra (h = n/2, n the real last length).
//
// The real last dimension makes them depart from the complex composites:
//  - forward runs the rows first (with the scale), then the outer stage; backward runs the
//    outer stage first (with the scale), then the rows;
//  - out of place backward, a real output row has no room for bin h: the outer stage writes
//    bins 0 .. h-1 of every row into the output and bin h into lastBins at the start of the
//    work memory (the N0 bins of one middle index side by side), and a backward split stage
//    finishes the rows; the input is never written;
//  - in place the rows are (n|1) + 1 values long; out of place the real rows are n values
//    long and the half spectra (n|1) + 1.
// The outer stage is one column kernel when dimension 0's record has a single factor, or
// column plans otherwise; it walks the middle dimensions like the complex composites: flat
// (in place, packed middle dimensions: every column of an item at once) or at every index of
// dimensions 1 .. r-2.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "factory/builders.h"
#include "factory/factories.h"
#include "factory/planning.h"
#include "plans/complex/batched.h"
#include "plans/complex/composite.h"
#include "plans/real/columns.h"

namespace zelk::fft::sve256 {

// The outer dimensions 0 .. r-2 of a real shape with their zero strides replaced: in place,
// and on the complex side, rows of (n|1) + 1 values; out of place on the real side rows of n
// values times the last input stride (1 when 0).
inline std::vector<FftDim> realEffectiveOuter(int64_t rank, const FftDim* dims, bool outOfPlace) {
    const FftDim& last = dims[rank - 1];
    const int64_t rowLen = (last.n | 1) + 1;
    std::vector<FftDim> e(dims, dims + rank - 1);
    fillPackedStrides(e.data(), rank - 1, StrideSide::Input,
                      outOfPlace ? last.n * (last.inStride ? last.inStride : 1) : rowLen);
    if (outOfPlace) fillPackedStrides(e.data(), rank - 1, StrideSide::Output, rowLen);
    return e;
}

// The walk of a real composite's outer stage: h + 1 columns at every index of the middle
// dimensions, or, flat, all columns of the item at once.
inline OuterWalk realOuterWalk(int64_t rank, const FftDim* dims, bool outOfPlace, bool flat) {
    const std::vector<FftDim> e = realEffectiveOuter(rank, dims, outOfPlace);
    OuterWalk w{dims[rank - 1].n / 2 + 1, {e[0].inStride, e[0].outStride}, {}};
    if (flat) {
        for (int64_t d = 1; d + 1 < rank; ++d) w.columns *= dims[d].n;
    } else {
        w.middle.assign(e.begin() + 1, e.end());
    }
    return w;
}

// At every index of the middle dimensions [first, last): action(in, out, cursor) with in
// following the output-side strides, out the input-side ones, and the cursor advancing by
// binsStep per index, the last dimension fastest. Returns the cursor behind the last index.
template <class T, class Action>
T* forEachIndexSplit(const FftDim* first, const FftDim* last, const T* in, T* out, T* cursor, int64_t binsStep,
                     const Action& action) {
    if (first == last) {
        action(in, out, cursor);
        return cursor + binsStep;
    }
    for (int64_t i = 0; i < first->n; ++i, in += first->outStride, out += first->inStride)
        cursor = forEachIndexSplit(first + 1, last, in, out, cursor, binsStep, action);
    return cursor;
}

// The outer stage. In place one pass serves both directions; out of place the forward pass
// runs in place on the output, and the backward direction runs one pass over the h columns
// of the rows from the input into the output and one over bin h into lastBins.
template <class T, bool OutOfPlace, bool Kernel>
class RealOuterStage {
   public:
    // The column plans' twiddle range lies outerTwiddleOffset into the composite's; its
    // handle is taken before the inner sub-plan is built, which may take the caller's over.
    RealOuterStage(int64_t rank, const FftDim* dims, const int32_t* record, TwiddleBuffer<T>& twiddles, bool flat)
        : walk(realOuterWalk(rank, dims, OutOfPlace, flat)), halfLength(dims[rank - 1].n / 2), outerLength(dims[0].n) {
        if (!Kernel && twiddles) range = twiddleSubRange(twiddles, outerTwiddleOffset<T>(rank, dims, record, realFactorMode<T>(dims[rank - 1].n)));
    }

    // After the inner sub-plan: the passes, each column plan on a handle of its own.
    void finish(FftSeqFactoryCC<T>& factory, int32_t* record) {
        const int64_t in = walk.stride(StrideSide::Input), out = walk.stride(StrideSide::Output);
        fwd.emplace(factory, outerLength, OutOfPlace ? out : in, 0, walk.columns, record, range);
        if constexpr (OutOfPlace) {
            rows.emplace(factory, outerLength, in, out, halfLength, record, range);
            bins.emplace(factory, outerLength, 2, out, 1, record, range);
        }
        range.reset();
    }
    bool complete() const { return fwd->complete() && (!OutOfPlace || (rows->complete() && bins->complete())); }
    uint64_t forwardWorkspace() const { return fwd->workspace(); }
    uint64_t splitWorkspace() const { return OutOfPlace ? std::max(rows->workspace(), bins->workspace()) : 0; }

    // In place on the item, on the side's layout.
    template <bool Fwd, bool Scaled>
    void run(const T* scale, T* item, StrideSide side, T* work) const {
        walk.visit(item, side, [&](T* p) { fwd->template run<Fwd, Scaled>(scale, p, p, work); });
    }

    // Out of place backward from the half spectra at in into the rows at out and lastBins.
    template <bool Scaled>
    void split(const T* scale, const T* in, T* out, T* lastBins, T* work) const {
        forEachIndexSplit(walk.first(), walk.last(), in, out, lastBins, 2 * outerLength,
                          [&](const T* x, T* y, T* cursor) {
                              rows->template run<false, Scaled>(scale, x, y, work);
                              bins->template run<false, Scaled>(scale, x + 2 * halfLength, cursor, work);
                          });
    }

   private:
    OuterWalk walk;
    int64_t halfLength;
    int64_t outerLength;
    TwiddleBuffer<T> range;
    std::optional<ColumnPass<T, false, Kernel>> fwd;
    std::optional<ColumnPass<T, true, Kernel>> rows, bins;
};

// The backward split stage of an out-of-place real composite: the rows are the output with
// its input-side strides, lastBins is dense with dimension 0 fastest.
template <class T>
std::unique_ptr<SplitC2RPlan<T>> compositeSplitStage(FftSeqFactoryRC<T>& factory, int64_t rank, const FftDim* dims,
                                                     int32_t* records, TwiddleBuffer<T>& twiddles) {
    const std::vector<FftDim> e = realEffectiveOuter(rank, dims, true);
    std::vector<FftDim> stage(dims + 1, dims + rank);
    if (rank > 2) {
        int64_t binsStride = 2 * dims[0].n;
        stage.back() = {dims[rank - 1].n, 1, dims[0].n};
        for (int64_t d = rank - 2; d >= 1; --d) {
            stage[size_t(d - 1)] = {dims[d].n, e[size_t(d)].inStride, binsStride};
            binsStride *= dims[d].n;
        }
    }
    const FftBatch items{dims[0].n, e[0].inStride, 2};
    return createSplitC2R<T>(factory, rank - 1, stage.data(), &items, records, twiddles);
}

// One batch item of a real composite.
template <class T, bool OutOfPlace, bool Kernel>
class RealCompositePasses {
   public:
    static constexpr bool realFamily = true;

    RealCompositePasses(FftSeqFactoryRC<T>& factory, int64_t rank, const FftDim* dims, int32_t* record,
                        TwiddleBuffer<T>& twiddles, bool flat)
        : rank(rank), binsOffset(binsOffsetOf(rank, dims)), stage(rank, dims, record, twiddles, flat) {
        // Batched over dimension 0 with its strides as distances; its tables start at the
        // composite's range start. Out of place it gets a handle of its own, so that the
        // caller's stays full for the split stage.
        const FftBatch items{dims[0].n, dims[0].inStride, dims[0].outStride};
        if constexpr (OutOfPlace) {
            TwiddleBuffer<T> own = twiddles;
            buildOoplaceRC<T>(inner, factory, rank - 1, dims + 1, &items, nextRecord(record), &own);
        } else {
            buildInplaceRC<T>(inner, factory, rank - 1, dims + 1, &items, nextRecord(record), &twiddles);
        }
        stage.finish(*factory.innerFactory, record);
        if constexpr (OutOfPlace) split = compositeSplitStage(factory, rank, dims, nextRecord(record), twiddles);
    }

    // The items: in place the batch distance or N0 e(0); out of place the input distance
    // or N0 e_in(0) and the output distance or N0 e_out(0).
    static ItemSteps steps(int64_t rank, const FftDim* dims, const FftBatch& batch) {
        const std::vector<FftDim> e = realEffectiveOuter(rank, dims, OutOfPlace);
        return {batch.inDist ? batch.inDist : dims[0].n * e[0].inStride,
                batch.outDist ? batch.outDist : dims[0].n * e[0].outStride};
    }
    bool complete() const { return inner && stage.complete() && (!OutOfPlace || split); }

    // Out of place, lastBins and the work of the stages after the outer backward pass.
    uint64_t workspace() const {
        const uint64_t first = std::max(inner->workspaceSize(), stage.forwardWorkspace());
        if constexpr (!OutOfPlace) return first;
        const uint64_t after = std::max(split->workspaceSize(), stage.splitWorkspace());
        if (rank == 2) return (CheckedSize(binsOffset) + CheckedSize::ofWorkspace(std::max(first, after))).workspace();
        return std::max(first, (CheckedSize(binsOffset) + CheckedSize::ofWorkspace(after)).workspace());
    }
    std::string body(int64_t count) const { return spliceBody(inner->name(), count); }

    template <bool Fwd, bool Scaled>
    void run(const T* scale, const T* x, T* y, T* work) const {
        const StrideSide side = OutOfPlace && Fwd ? StrideSide::Output : StrideSide::Input;
        if constexpr (Fwd) {
            if constexpr (OutOfPlace) runPlan<true, Scaled>(*inner, scale, x, y, work);
            else runPlan<true, Scaled>(*inner, scale, y, work);
            stage.template run<true, false>(nullptr, y, side, work);
        } else if constexpr (!OutOfPlace) {
            stage.template run<false, Scaled>(scale, y, side, work);
            runPlan<false, false>(*inner, static_cast<const T*>(nullptr), y, work);
        } else {
            // lastBins in front of the later stages' work; above rank 2 one bins pass of the
            // split stage covers the bins of all N0 elements of dimension 0.
            T* const later = work + binsOffset;
            stage.template split<Scaled>(scale, x, y, work, later);
            split->execute(rank == 2 ? 0 : 2, y, work, later);
        }
    }

   private:
    // 2P rounded up to a multiple of E, P the rows of an item.
    static int64_t binsOffsetOf(int64_t rank, const FftDim* dims) {
        int64_t rows = 1;
        for (int64_t d = 0; d + 1 < rank; ++d) rows *= dims[d].n;
        return (2 * rows + elementsPerVector<T> - 1) & -int64_t(elementsPerVector<T>);
    }

    int64_t rank;
    int64_t binsOffset;
    std::unique_ptr<PlanOf<T, OutOfPlace>> inner;
    RealOuterStage<T, OutOfPlace, Kernel> stage;
    std::unique_ptr<SplitC2RPlan<T>> split;
};

template <class T, bool OutOfPlace, bool Kernel, bool Flat>
using RealComposite = CompositeFrame<T, OutOfPlace, RealCompositePasses<T, OutOfPlace, Kernel>, Flat>;

// Kernel: dimension 0 of a single factor; Plan: any other. 2d: rank 2; Flat: in place, rank
// 3 and more with packed middle dimensions; Strided: rank 3, General: rank 4 and more.
ZELK_PLAN_CLASS(InplaceRCOuterKernel2d, RealComposite, T, false, true, false);
ZELK_PLAN_CLASS(OoplaceRCOuterKernel2d, RealComposite, T, true, true, false);
ZELK_PLAN_CLASS(InplaceRCOuterPlan2d, RealComposite, T, false, false, false);
ZELK_PLAN_CLASS(OoplaceRCOuterPlan2d, RealComposite, T, true, false, false);
ZELK_PLAN_CLASS(InplaceRCOuterKernelFlat, RealComposite, T, false, true, true);
ZELK_PLAN_CLASS(InplaceRCOuterPlanFlat, RealComposite, T, false, false, true);
ZELK_PLAN_CLASS(InplaceRCOuterKernelStrided, RealComposite, T, false, true, false);
ZELK_PLAN_CLASS(OoplaceRCOuterKernelStrided, RealComposite, T, true, true, false);
ZELK_PLAN_CLASS(InplaceRCOuterPlanStrided, RealComposite, T, false, false, false);
ZELK_PLAN_CLASS(OoplaceRCOuterPlanStrided, RealComposite, T, true, false, false);
ZELK_PLAN_CLASS(InplaceRCOuterKernelGeneral, RealComposite, T, false, true, false);
ZELK_PLAN_CLASS(OoplaceRCOuterKernelGeneral, RealComposite, T, true, true, false);
ZELK_PLAN_CLASS(InplaceRCOuterPlanGeneral, RealComposite, T, false, false, false);
ZELK_PLAN_CLASS(OoplaceRCOuterPlanGeneral, RealComposite, T, true, false, false);

}  // namespace zelk::fft::sve256
