// Complex composites of rank 2 and more (see composite.h): per batch item the inner
// sub-plan over dimensions 1 .. r-1, in the same direction and with the scale, then the
// outer stage over dimension 0, plain. Out of place the inner sub-plan reads the input and
// writes the output, and the outer stage runs in place on the output: forward with the
// output strides, backward with the input strides.
//
// Three outer stages:
//   KernelStage   dimension 0 is one column-kernel size: one kernel call per walk position;
//   TwoPassStage  dimension 0 has two factors [2, p, q]: per walk position, chunks of
//                 columnBlock columns through p-point kernels into the work memory and back
//                 through q-point kernels with column twiddles;
//   PlanStage     any other record: a column plan (a rank -1 plan over adjacent strided
//                 columns) per walk position, out of place one for each side's layout.
// Each runs on one of the walks of OuterWalk: 2d (rank 2), flat (packed middle dimensions:
// all columns of the item at once), strided (rank 3) and general (rank 4 and more).
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "factory/builders.h"
#include "factory/factories.h"
#include "plans/complex/batched.h"
#include "plans/complex/col_kernels.h"
#include "plans/complex/composite.h"
#include "plans/complex/strided.h"
#include "plans/complex/vec_split.h"
#include "zelk/fft/twiddle_writers.h"

namespace zelk::fft::sve256 {

// What a stage does before and after the inner sub-plan is built, when it has nothing to do.
struct PlainStage {
    template <class... A>
    void finish(A&&...) {}
    bool complete() const { return true; }
};

// A single column kernel of length N0 over the columns of every walk position.
template <class T>
class KernelStage : public PlainStage {
   public:
    KernelStage(OuterWalk walk, FftSeqFactoryCC<T>&, int64_t, const FftDim* dims, const int32_t*,
                TwiddleBuffer<T>&, bool)
        : walk(std::move(walk)), kernels(dims[0].n, ColKind::Plain) {}

    uint64_t workspace() const { return 0; }

    template <bool Fwd>
    void run(T* item, StrideSide side, T*) const {
        forEachIndexKernel(walk.first(), walk.last(), side, kernels.template pick<Fwd>(), walk.columns,
                           walk.stride(side), nullptr, item);
    }

   private:
    OuterWalk walk;
    ColKernelPair<ColCodeletInplace<T>> kernels;
};

// The column tables of a two-pass stage, behind the inner sub-plan's part of the range.
// They are written before the inner sub-plan is built, so that its constructors still find
// the marker at the range start. At rank 3 with N1 = N0 the inner sub-plan's own outer stage
// has the same tables at the same place and writes them; the range has no part of its own.
template <class T>
TwiddleBuffer<T> twoPassTables(int64_t rank, const FftDim* dims, const int32_t* record,
                               TwiddleBuffer<T>& twiddles) {
    T* const range = twiddles.get();
    const int64_t offset = outerTwiddleOffset<T>(rank, dims, record, contiguousLast);
    const bool sharedWithInner = rank == 3 && dims[1].n == dims[0].n;
    if (!sharedWithInner && isUnwritten(range)) writeColTwidTable<T>(record, range + offset);
    return TwiddleBuffer<T>(twiddles, range + offset);
}

// Dimension 0 = p q by decimation in time, chunk by chunk of columnBlock columns: q p-point
// kernels gather every column's points into rows of the work memory, then p q-point kernels,
// all but the first with column twiddles, write the results back in natural order.
template <class T>
class TwoPassStage : public PlainStage {
   public:
    TwoPassStage(OuterWalk walk, FftSeqFactoryCC<T>& factory, int64_t rank, const FftDim* dims,
                 const int32_t* record, TwiddleBuffer<T>& twiddles, bool)
        : walk(std::move(walk)),
          sweep(stridedLayout<T>(FftDim{dims[0].n, 0, 0}, FftBatch{this->walk.columns, 2, 2}, false,
                                 Grouping::CacheSized, factory.l1CacheSize, factory.l2CacheSize),
                record, PlacedTables<T>{twoPassTables(rank, dims, record, twiddles)}) {}

    uint64_t workspace() const { return sweep.workspace(); }

    template <bool Fwd>
    void run(T* item, StrideSide side, T* work) const {
        const int64_t stride = walk.stride(side), step = 2 * sweep.columnBlock;
        walk.visit(item, side, [&](T* columns) {
            sweep.template run<Fwd, false>(static_cast<const T*>(nullptr), columns, stride, step, columns,
                                           stride, step, work);
        });
    }

   private:
    OuterWalk walk;
    ChunkSweep<VecSplit2Passes<T>> sweep;
};

// Column plans of dimension 0 over the columns of a walk position, indexed by StrideSide:
// in place one, built with the input stride; out of place also one with the output stride,
// which the forward operations run on the output.
template <class T>
class PlanStage {
   public:
    // The column plans' twiddle range lies outerTwiddleOffset into the composite's. Its
    // handles, one per plan since a plan may take its handle over, are made before the inner
    // sub-plan is built, which may take the caller's handle over.
    PlanStage(OuterWalk walk, FftSeqFactoryCC<T>&, int64_t rank, const FftDim* dims, const int32_t* record,
              TwiddleBuffer<T>& twiddles, bool outOfPlace)
        : walk(std::move(walk)), sides(outOfPlace ? 2 : 1) {
        ranges[0] = twiddleSubRange(twiddles, outerTwiddleOffset<T>(rank, dims, record, contiguousLast));
        if (outOfPlace) ranges[1] = ranges[0];
    }

    // After the inner sub-plan: the column plans, input side first.
    void finish(FftSeqFactoryCC<T>& factory, const FftDim* dims, int32_t* record) {
        for (int side = 0; side < sides; ++side) {
            const FftDim dim{dims[0].n, walk.stride(StrideSide(side)), 0};
            const FftBatch columns{walk.columns, 2, 0};
            buildInplaceCC<T>(plans[side], factory, columnPlanRank, &dim, &columns, record, &ranges[side]);
            ranges[side].reset();
        }
    }
    bool complete() const { return plans[0] && (sides == 1 || plans[1]); }

    uint64_t workspace() const {
        uint64_t w = 0;
        for (int side = 0; side < sides; ++side) w = std::max(w, plans[side]->workspaceSize());
        return w;
    }

    template <bool Fwd>
    void run(T* item, StrideSide side, T* work) const {
        forEachIndexPlan<Fwd, false>(walk.first(), walk.last(), side, *plans[int(side)],
                                     static_cast<const T*>(nullptr), item, work);
    }

   private:
    OuterWalk walk;
    int sides;
    TwiddleBuffer<T> ranges[2];
    std::unique_ptr<InplacePlan<T>> plans[2];
};

// One batch item: the inner sub-plan, then the outer stage on the item's output.
template <class T, bool OutOfPlace, class Stage>
class CompositePasses {
   public:
    CompositePasses(FftSeqFactoryCC<T>& factory, int64_t rank, const FftDim* dims, int32_t* record,
                    TwiddleBuffer<T>& twiddles, bool flat)
        : stage(complexOuterWalk(rank, dims, flat), factory, rank, dims, record, twiddles, OutOfPlace) {
        // Batched over dimension 0 with its strides as distances; its tables start at the
        // composite's range start.
        const FftBatch items{dims[0].n, dims[0].inStride, dims[0].outStride};
        if constexpr (OutOfPlace) {
            buildOoplaceCC<T>(inner, factory, rank - 1, dims + 1, &items, nextRecord(record), &twiddles);
        } else {
            buildInplaceCC<T>(inner, factory, rank - 1, dims + 1, &items, nextRecord(record), &twiddles);
        }
        stage.finish(factory, dims, record);
    }

    static ItemSteps steps(int64_t rank, const FftDim* dims, const FftBatch& batch) {
        return compositeSteps(rank, dims, batch);
    }
    // Whether every sub-plan was built.
    bool complete() const { return inner && stage.complete(); }

    uint64_t workspace() const { return std::max(inner->workspaceSize(), stage.workspace()); }
    std::string body(int64_t count) const { return spliceBody(inner->name(), count); }

    template <bool Fwd, bool Scaled>
    void run(const T* scale, const T* x, T* y, T* work) const {
        if constexpr (OutOfPlace) runPlan<Fwd, Scaled>(*inner, scale, x, y, work);
        else runPlan<Fwd, Scaled>(*inner, scale, y, work);
        stage.template run<Fwd>(y, OutOfPlace && Fwd ? StrideSide::Output : StrideSide::Input, work);
    }

   private:
    std::unique_ptr<PlanOf<T, OutOfPlace>> inner;
    Stage stage;
};

template <class T, bool OutOfPlace, class Stage, bool Flat>
using Composite = CompositeFrame<T, OutOfPlace, CompositePasses<T, OutOfPlace, Stage>, Flat>;

// Dimension 0 of one factor. 2d: rank 2; Flat: rank 3 and more with packed middle
// dimensions; Strided: rank 3, General: rank 4 and more, with middle dimensions of their
// own strides.
ZELK_PLAN_CLASS(InplaceCCOuterKernel2d, Composite, T, false, KernelStage<T>, false);
ZELK_PLAN_CLASS(OoplaceCCOuterKernel2d, Composite, T, true, KernelStage<T>, false);
ZELK_PLAN_CLASS(InplaceCCOuterKernelFlat, Composite, T, false, KernelStage<T>, true);
ZELK_PLAN_CLASS(OoplaceCCOuterKernelFlat, Composite, T, true, KernelStage<T>, true);
ZELK_PLAN_CLASS(InplaceCCOuterKernelStrided, Composite, T, false, KernelStage<T>, false);
ZELK_PLAN_CLASS(OoplaceCCOuterKernelStrided, Composite, T, true, KernelStage<T>, false);
ZELK_PLAN_CLASS(InplaceCCOuterKernelGeneral, Composite, T, false, KernelStage<T>, false);
ZELK_PLAN_CLASS(OoplaceCCOuterKernelGeneral, Composite, T, true, KernelStage<T>, false);
// Dimension 0 of two factors, ranks 2 and 3.
ZELK_PLAN_CLASS(InplaceCCOuterTwoPass2d, Composite, T, false, TwoPassStage<T>, false);
ZELK_PLAN_CLASS(OoplaceCCOuterTwoPass2d, Composite, T, true, TwoPassStage<T>, false);
ZELK_PLAN_CLASS(InplaceCCOuterTwoPassFlat, Composite, T, false, TwoPassStage<T>, true);
ZELK_PLAN_CLASS(OoplaceCCOuterTwoPassFlat, Composite, T, true, TwoPassStage<T>, true);
ZELK_PLAN_CLASS(InplaceCCOuterTwoPassStrided, Composite, T, false, TwoPassStage<T>, false);
ZELK_PLAN_CLASS(OoplaceCCOuterTwoPassStrided, Composite, T, true, TwoPassStage<T>, false);
// Any other dimension 0.
ZELK_PLAN_CLASS(InplaceCCOuterPlan2d, Composite, T, false, PlanStage<T>, false);
ZELK_PLAN_CLASS(OoplaceCCOuterPlan2d, Composite, T, true, PlanStage<T>, false);
ZELK_PLAN_CLASS(InplaceCCOuterPlanFlat, Composite, T, false, PlanStage<T>, true);
ZELK_PLAN_CLASS(OoplaceCCOuterPlanFlat, Composite, T, true, PlanStage<T>, true);
ZELK_PLAN_CLASS(InplaceCCOuterPlanStrided, Composite, T, false, PlanStage<T>, false);
ZELK_PLAN_CLASS(OoplaceCCOuterPlanStrided, Composite, T, true, PlanStage<T>, false);
ZELK_PLAN_CLASS(InplaceCCOuterPlanGeneral, Composite, T, false, PlanStage<T>, false);
ZELK_PLAN_CLASS(OoplaceCCOuterPlanGeneral, Composite, T, true, PlanStage<T>, false);

}  // namespace zelk::fft::sve256
