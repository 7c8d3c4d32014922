// Selection of the real plan classes and of the backward split stages.
#include <memory>

#include "factory/builders.h"
#include "factory/factories.h"
#include "factory/planning.h"
#include "plans/real/composites.h"
#include "plans/real/rows.h"
#include "plans/real/split_c2r.h"

namespace zelk::fft::sve256 {
namespace {

// The complex plan of one contiguous transform of length n from the record.
template <class T, bool OutOfPlace>
std::unique_ptr<PlanOf<T, OutOfPlace>> complexRowPlan(FftSeqFactoryRC<T>& factory, int64_t n,
                                                      int32_t* record, TwiddleBuffer<T>& handle) {
    const FftDim dim{n, 0, 0};
    const FftBatch one{1, 0, 0};
    std::unique_ptr<PlanOf<T, OutOfPlace>> plan;
    if constexpr (OutOfPlace) buildOoplaceCC<T>(plan, *factory.innerFactory, 1, &dim, &one, record, &handle);
    else buildInplaceCC<T>(plan, *factory.innerFactory, 1, &dim, &one, record, &handle);
    return plan;
}

// The rows of one real dimension of length n: pair(sub) with the n-point in-place complex
// plan, or, at half length, half(real, sub) with the real twiddles (written first when the
// range is unwritten, before the complex sub-plan is built on the same range) and the
// h-point plan. A sub-plan that cannot be had (a handle without the storage the query
// asked for) gives no plan.
template <class T, class Pair, class Half>
auto rowsOf(FftSeqFactoryRC<T>& factory, int64_t n, int32_t* record, TwiddleBuffer<T>& handle, Pair pair,
            Half half) -> decltype(pair(nullptr)) {
    if (!realHalfLength<T>(n)) {
        auto sub = complexRowPlan<T, false>(factory, n, record, handle);
        return sub ? pair(std::move(sub)) : nullptr;
    }
    TwiddleBuffer<T> real = realTwiddleTable(handle, n / 2, record);
    if (!real) return nullptr;
    auto sub = complexRowPlan<T, false>(factory, n / 2, record, handle);
    return sub ? half(std::move(real), std::move(sub)) : nullptr;
}

// Rank 1. Out of place, the half-length forward sub-plan is built on a second handle of
// the caller's buffer, taken before the in-place sub-plan may take the caller's handle over.
template <class T, bool OutOfPlace>
std::unique_ptr<PlanOf<T, OutOfPlace>> rowPlan(FftSeqFactoryRC<T>& factory, const FftDim& dim,
                                               const FftBatch* batch, int32_t* record,
                                               TwiddleBuffer<T>& handle) {
    using Ptr = std::unique_ptr<PlanOf<T, OutOfPlace>>;
    const int64_t n = dim.n;
    TwiddleBuffer<T> second = OutOfPlace ? handle : nullptr;
    return rowsOf(
        factory, n, record, handle,
        [&](std::unique_ptr<InplacePlan<T>> sub) -> Ptr {
            if constexpr (OutOfPlace) return std::make_unique<OoplaceRCPairPacked<T>>(n, batch, std::move(sub));
            else return std::make_unique<InplaceRCPairPacked<T>>(n, batch->count, batch->inDist, std::move(sub));
        },
        [&](TwiddleBuffer<T> real, std::unique_ptr<InplacePlan<T>> sub) -> Ptr {
            if constexpr (OutOfPlace) {
                auto forwardPlan = complexRowPlan<T, true>(factory, n / 2, record, second);
                if (!forwardPlan) return nullptr;
                return std::make_unique<OoplaceRCHalfLength<T>>(n, batch, std::move(real), std::move(forwardPlan),
                                                                std::move(sub));
            } else {
                return std::make_unique<InplaceRCHalfLength<T>>(n, batch->count, batch->inDist, std::move(real),
                                                                std::move(sub));
            }
        });
}

// In place at rank 3 and more: every middle dimension d has the input stride 0 or
// ((n|1) + 1) N(d+1) ... N(r-2) and the output stride 0.
bool realPacked(int64_t rank, const FftDim* dims) {
    int64_t packed = (dims[rank - 1].n | 1) + 1;
    for (int64_t d = rank - 2; d >= 1; --d) {
        if ((dims[d].inStride != 0 && dims[d].inStride != packed) || dims[d].outStride != 0) return false;
        packed *= dims[d].n;
    }
    return true;
}

// A real composite of the placement, or nothing when one of its sub-plans has no class.
template <template <class> class In, template <class> class Out, class T, bool OutOfPlace>
std::unique_ptr<PlanOf<T, OutOfPlace>> composite(FftSeqFactoryRC<T>& factory, int64_t rank, const FftDim* dims,
                                                 const FftBatch* batch, int32_t* factors, TwiddleBuffer<T>& handle) {
    using C = std::conditional_t<OutOfPlace, Out<T>, In<T>>;
    auto plan = std::make_unique<C>(factory, rank, dims, batch, factors, handle);
    if (!plan->complete()) return nullptr;
    return plan;
}

// Rank 2 and more: the kernel classes for a dimension 0 of a single factor (header word
// exactly 1), the plan classes otherwise; in place with
// packed middle dimensions the flat classes; out of place the strided (rank 3) and general
// classes whatever the strides.
template <class T, bool OutOfPlace>
std::unique_ptr<PlanOf<T, OutOfPlace>> compositePlan(FftSeqFactoryRC<T>& factory, int64_t rank, const FftDim* dims,
                                                     const FftBatch* batch, int32_t* factors,
                                                     TwiddleBuffer<T>& handle) {
    const bool kernel = factors[0] == 1;
    const auto make = [&]<template <class> class In, template <class> class Out>() {
        return composite<In, Out, T, OutOfPlace>(factory, rank, dims, batch, factors, handle);
    };
    if (rank == 2) {
        if (kernel) return make.template operator()<InplaceRCOuterKernel2d, OoplaceRCOuterKernel2d>();
        return make.template operator()<InplaceRCOuterPlan2d, OoplaceRCOuterPlan2d>();
    }
    if constexpr (!OutOfPlace) {
        if (realPacked(rank, dims)) {
            if (kernel) return make.template operator()<InplaceRCOuterKernelFlat, InplaceRCOuterKernelFlat>();
            return make.template operator()<InplaceRCOuterPlanFlat, InplaceRCOuterPlanFlat>();
        }
    }
    if (rank == 3) {
        if (kernel) return make.template operator()<InplaceRCOuterKernelStrided, OoplaceRCOuterKernelStrided>();
        return make.template operator()<InplaceRCOuterPlanStrided, OoplaceRCOuterPlanStrided>();
    }
    if (kernel) return make.template operator()<InplaceRCOuterKernelGeneral, OoplaceRCOuterKernelGeneral>();
    return make.template operator()<InplaceRCOuterPlanGeneral, OoplaceRCOuterPlanGeneral>();
}

template <class T, bool OutOfPlace>
std::unique_ptr<PlanOf<T, OutOfPlace>> build(FftSeqFactoryRC<T>& factory, int64_t rank, const FftDim* dims,
                                             const FftBatch* batch, int32_t* factors,
                                             TwiddleBuffer<T>& handle) {
    // The rank comes first: a rank-0 list holds no record to read.
    if (rank < 1 || factors[0] == 0) return nullptr;
    if (rank == 1) return rowPlan<T, OutOfPlace>(factory, dims[0], batch, factors, handle);
    return compositePlan<T, OutOfPlace>(factory, rank, dims, batch, factors, handle);
}

// The lastBins layout of a stage of rank 3 and more is dense when the lastBins stride of
// its last middle dimension is exactly 2c (c columns side by side) and every outer one is
// the next one's length times its stride: then one pass over dimension 0 covers all bins.
bool denseBins(int64_t rank, const FftDim* dims) {
    if (dims[rank - 2].outStride != 2 * dims[rank - 1].outStride) return false;
    for (int64_t d = rank - 3; d >= 0; --d)
        if (dims[d].outStride != dims[d + 1].n * dims[d + 1].outStride) return false;
    return true;
}

// A composite stage: dimension 0 by one column kernel or by column plans, lastBins dense or
// strided.
template <class T, bool Kernel, bool StridedBins>
std::unique_ptr<SplitC2RPlan<T>> compositeStage(FftSeqFactoryRC<T>& factory, int64_t rank, const FftDim* dims,
                                                const FftBatch* batch, int32_t* factors, TwiddleBuffer<T>& handle) {
    auto stage =
        std::make_unique<SplitC2RComposite<T, Kernel, StridedBins>>(factory, rank, dims, batch, factors, handle);
    if (!stage->complete()) return nullptr;
    return stage;
}

// A leaf stage over the rows of one real dimension.
template <class T>
std::unique_ptr<SplitC2RPlan<T>> leafStage(FftSeqFactoryRC<T>& factory, const FftDim& dim,
                                           const FftBatch* batch, int32_t* record, TwiddleBuffer<T>& handle) {
    using Ptr = std::unique_ptr<SplitC2RPlan<T>>;
    const int64_t n = dim.n;
    return rowsOf(
        factory, n, record, handle,
        [&](std::unique_ptr<InplacePlan<T>> sub) -> Ptr {
            return std::make_unique<SplitC2RPairPacked<T>>(n, batch, n, batch->count, std::move(sub));
        },
        [&](TwiddleBuffer<T> real, std::unique_ptr<InplacePlan<T>> sub) -> Ptr {
            return std::make_unique<SplitC2RHalfLength<T>>(n, batch, n / 2, batch->count, std::move(real),
                                                           nullptr, std::move(sub));
        });
}

}  // namespace

template <class T>
void buildInplaceRC(std::unique_ptr<InplacePlan<T>>& result, FftSeqFactoryRC<T>& factory,
                    int64_t rank, const FftDim* dims, const FftBatch* batch, int32_t* factors,
                    TwiddleBuffer<T>* buffer) {
    result = build<T, false>(factory, rank, dims, batch, factors, *buffer);
}

template <class T>
void buildOoplaceRC(std::unique_ptr<OoplacePlan<T>>& result, FftSeqFactoryRC<T>& factory,
                    int64_t rank, const FftDim* dims, const FftBatch* batch, int32_t* factors,
                    TwiddleBuffer<T>* buffer) {
    result = build<T, true>(factory, rank, dims, batch, factors, *buffer);
}

template <class T>
std::unique_ptr<SplitC2RPlan<T>> createSplitC2R(FftSeqFactoryRC<T>& factory, int64_t rank,
                                                const FftDim* dims, const FftBatch* batch,
                                                int32_t* factors, TwiddleBuffer<T>& buffer) {
    if (rank < 1 || factors[0] == 0) return nullptr;
    if (rank == 1) return leafStage<T>(factory, dims[0], batch, factors, buffer);
    // A layout whose bins the stride test cannot show to be dense gets the strided-bins
    // class whatever the record, so that no pass addresses bins outside the described array.
    if (rank > 2 && !denseBins(rank, dims))
        return compositeStage<T, false, true>(factory, rank, dims, batch, factors, buffer);
    if (factors[0] == 1) return compositeStage<T, true, false>(factory, rank, dims, batch, factors, buffer);
    return compositeStage<T, false, false>(factory, rank, dims, batch, factors, buffer);
}

template void buildInplaceRC<Element>(std::unique_ptr<InplacePlan<Element>>&, FftSeqFactoryRC<Element>&,
                                      int64_t, const FftDim*, const FftBatch*, int32_t*,
                                      TwiddleBuffer<Element>*);
template void buildOoplaceRC<Element>(std::unique_ptr<OoplacePlan<Element>>&, FftSeqFactoryRC<Element>&,
                                      int64_t, const FftDim*, const FftBatch*, int32_t*,
                                      TwiddleBuffer<Element>*);
template std::unique_ptr<SplitC2RPlan<Element>> createSplitC2R<Element>(FftSeqFactoryRC<Element>&, int64_t,
                                                                        const FftDim*, const FftBatch*,
                                                                        int32_t*, TwiddleBuffer<Element>&);

}  // namespace zelk::fft::sve256
