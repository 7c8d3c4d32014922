// The abstract factory that every FFT plug-in implements. The order of the virtual
// functions is part of the binary interface between the host and the plug-ins: do not
// reorder.
#pragma once

#include <complex>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>

#include "zelk/core.h"
#include "zelk/fft/plan.h"
#include "zelk/fft/types.h"

namespace zelk::fft {

template <class T, class In, class Out>
class Factory {
   public:
    using ComplexFactory = Factory<T, std::complex<T>, std::complex<T>>;
    using Lock = std::unique_lock<std::shared_mutex>;

    virtual ~Factory() = default;

    // Appends the factor records of the shape to list and returns the number of twiddle
    // elements the host must allocate, or 0 (with cached filled) on a twiddle-cache hit. A
    // rank above 64 is an invalid request to the queries, roundings, twiddle sizes and creates.
    virtual int64_t queryInplace(uint64_t rank, const FftDim* dims, int flags, FactorList& list,
                                 TwiddleBuffer<T>& cached) = 0;
    // The plan of the shape, or an empty pointer when the request is not supported.
    // factors must be the data of the list that the matching query of this factory gave the
    // same shape (createSplitC2R: the out-of-place query of the stage's lengths): any other
    // list gives no plan. It is only read, no further than the records of the shape. A
    // request of rank 1 and more without a batch (a null pointer) gets no plan either.
    virtual std::unique_ptr<Plan<T, Placement::Inplace>> createInplace(
        uint64_t rank, const FftDim* dims, const FftBatch* batch, int flags, const int32_t* factors,
        TwiddleBuffer<T>& buffer) = 0;
    virtual int64_t queryOoplace(uint64_t rank, const FftDim* dims, int flags, FactorList& list,
                                 TwiddleBuffer<T>& cached) = 0;
    virtual std::unique_ptr<Plan<T, Placement::Ooplace>> createOoplace(
        uint64_t rank, const FftDim* dims, const FftBatch* batch, int flags, const int32_t* factors,
        TwiddleBuffer<T>& buffer) = 0;
    // Raise the lengths of dims to the next ones that need no Bluestein padding; true
    // when some length changed.
    virtual bool roundUpInplace(uint64_t rank, FftDim* dims) const = 0;
    virtual bool roundUpOoplace(uint64_t rank, FftDim* dims) const = 0;
    virtual bool alwaysTrue() const = 0;
    virtual std::string name() const = 0;
    // The twiddle elements that the query reported, recomputed from its filled list; 0 (an
    // invalid request) for a list with a record that no query writes.
    virtual int64_t twiddleSizeInplace(uint64_t rank, const FftDim* dims,
                                       const int32_t* factors) const = 0;
    virtual int64_t twiddleSizeOoplace(uint64_t rank, const FftDim* dims,
                                       const int32_t* factors) const = 0;
    virtual Lock lockTwiddleCache(uint64_t rank, const FftDim* dims, bool contiguous,
                                  TwiddleBuffer<T>& buffer) = 0;
    virtual std::unique_ptr<SplitC2RPlan<T>> createSplitC2R(uint64_t rank, const FftDim* dims,
                                                            const FftBatch* batch,
                                                            const int32_t* factors,
                                                            TwiddleBuffer<T>& buffer) = 0;
    virtual ComplexFactory* complexFactory() = 0;
};

// Type of the exported factory functions and of the pointer objects that hold them.
template <class T, class In, class Out>
using FactoryMaker = std::unique_ptr<Factory<T, In, Out>> (*)(const Configuration& config);

}  // namespace zelk::fft
