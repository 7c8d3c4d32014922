// The complex plan builders: from a validated request and its factor records to the plan
// class that computes it.
#pragma once

#include <cstdint>
#include <memory>

#include "plans/complex/plan.h"
#include "zelk/fft/types.h"

namespace zelk::fft::sve256 {

template <class T>
class FftSeqFactoryCC;
template <class T>
class FftSeqFactoryRC;

// Rank -1 asks for a column plan: one strided dimension over count adjacent columns.
inline constexpr int64_t columnPlanRank = -1;

// Build the plan of a request into result, or leave result empty when no class computes it.
// factors points at the record of dimension 0, the records of the other dimensions follow;
// a plan that reads twiddles finds its range at buffer->get() and may take the handle over.
template <class T>
void buildInplaceCC(std::unique_ptr<InplacePlan<T>>& result, FftSeqFactoryCC<T>& factory,
                    int64_t rank, const FftDim* dims, const FftBatch* batch, int32_t* factors,
                    TwiddleBuffer<T>* buffer);
template <class T>
void buildOoplaceCC(std::unique_ptr<OoplacePlan<T>>& result, FftSeqFactoryCC<T>& factory,
                    int64_t rank, const FftDim* dims, const FftBatch* batch, int32_t* factors,
                    TwiddleBuffer<T>* buffer);

// The real plans of a request (the last dimension real, of length n; its record that of n/2
// when realHalfLength(n)), or an empty result for rank 0, an invalid request (a 0 header) or
// a request no class computes. Complex sub-plans come from the factory's innerFactory.
template <class T>
void buildInplaceRC(std::unique_ptr<InplacePlan<T>>& result, FftSeqFactoryRC<T>& factory,
                    int64_t rank, const FftDim* dims, const FftBatch* batch, int32_t* factors,
                    TwiddleBuffer<T>* buffer);
template <class T>
void buildOoplaceRC(std::unique_ptr<OoplacePlan<T>>& result, FftSeqFactoryRC<T>& factory,
                    int64_t rank, const FftDim* dims, const FftBatch* batch, int32_t* factors,
                    TwiddleBuffer<T>* buffer);

// The backward split stage of an out-of-place real transform (see plans/real/split_c2r.h for
// what dims and batch describe), or an empty pointer for a rank below 1 or a 0 header. On a
// range that is still unwritten the stage's sub-plans write their tables, so that a stage
// made before any plan of its shape computes from written tables.
template <class T>
std::unique_ptr<SplitC2RPlan<T>> createSplitC2R(FftSeqFactoryRC<T>& factory, int64_t rank,
                                                const FftDim* dims, const FftBatch* batch,
                                                int32_t* factors, TwiddleBuffer<T>& buffer);

// Whether a wide pass over columns of the given stride falls on so few cache sets (the
// multiples of the stride modulo conflictModulus) that it should run cache-blocked. In
// place, for the dimension 0 of a rank-3 shape over its c = n_2 columns.
template <class T>
bool outerStrideConflicts(const FftDim* dims, int64_t columns, uint32_t conflictModulus);
// Out of place: rank 1 (columns = the batch count) or rank 3 (columns = n_2); the output
// stride must be a multiple of 64 bytes as well.
template <class T>
bool outerStrideConflictsOoplace(int64_t rank, const FftDim* dims, int64_t columns,
                                 uint32_t conflictModulus);

}  // namespace zelk::fft::sve256
