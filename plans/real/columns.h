// The outer passes of the real composites and of the backward split stages: the complex
// transform of dimension 0 over a number of adjacent complex columns, either by one column
// kernel (a record of a single factor) or by a column plan (a rank -1 plan of the complex
// factory), in place on one layout or out of place from one stride to another.
#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

#include "factory/builders.h"
#include "factory/factories.h"
#include "plans/complex/col_kernels.h"
#include "plans/complex/plan.h"

namespace zelk::fft::sve256 {

// Dimension 0 of length n over `columns` adjacent columns. In place the points lie inStride
// apart; out of place the forward direction reads them inStride apart and writes them
// outStride apart, the backward direction the reverse (as an out-of-place plan does).
template <class T, bool OutOfPlace, bool Kernel>
class ColumnPass {
    using K = std::conditional_t<OutOfPlace, ColCodeletOoplace<T>, ColCodeletInplace<T>>;
    struct NoKernels {
        explicit NoKernels(int64_t) {}
    };

   public:
    // The kernel form fetches its kernels; the plan form builds its plan on its own handle
    // of the twiddle range, which it may take over.
    ColumnPass(FftSeqFactoryCC<T>& factory, int64_t n, int64_t inStride, int64_t outStride, int64_t columns,
               int32_t* record, TwiddleBuffer<T> range)
        : columns(columns), inStride(inStride), outStride(outStride), kernels(n) {
        if constexpr (!Kernel) {
            const FftDim dim{n, inStride, outStride};
            const FftBatch batch{columns, 2, OutOfPlace ? 2 : 0};
            if constexpr (OutOfPlace) buildOoplaceCC<T>(plan, factory, columnPlanRank, &dim, &batch, record, &range);
            else buildInplaceCC<T>(plan, factory, columnPlanRank, &dim, &batch, record, &range);
        }
    }

    bool complete() const {
        if constexpr (Kernel) return true;
        else return plan != nullptr;
    }
    uint64_t workspace() const {
        if constexpr (Kernel) return 0;
        else return plan->workspaceSize();
    }

    // In place on out (in is not read); the scale multiplies the result when Scaled.
    template <bool Fwd, bool Scaled>
    void run(const T* scale, const T* in, T* out, T* work) const {
        if constexpr (Kernel) {
            const K k = kernels.template pick<Fwd, Scaled>();
            const void* aux = Scaled ? scale : nullptr;
            if constexpr (!OutOfPlace) k(columns, inStride, aux, out);
            else if constexpr (Fwd) k(columns, inStride, outStride, aux, in, out);
            else k(columns, outStride, inStride, aux, in, out);
        } else if constexpr (OutOfPlace) {
            runPlan<Fwd, Scaled>(*plan, scale, in, out, work);
        } else {
            runPlan<Fwd, Scaled>(*plan, scale, out, work);
        }
    }

   private:
    int64_t columns;
    int64_t inStride;
    int64_t outStride;
    std::conditional_t<Kernel, ScalableKernels<K>, NoKernels> kernels;
    std::unique_ptr<PlanOf<T, OutOfPlace>> plan;
};

}  // namespace zelk::fft::sve256
