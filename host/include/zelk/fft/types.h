// Request types shared by the host and the FFT plug-ins.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace zelk::fft {

// One dimension of a shape: the length and the input and output strides in elements of T
// (0 = contiguous default). A shape is an array of these, outermost dimension first.
struct FftDim {
    int64_t n;
    int64_t inStride;
    int64_t outStride;
};

// A batch of transforms: their number (0 and 1 mean one) and the distances between
// successive transforms in elements of T (0 = packed).
struct FftBatch {
    int64_t count;
    int64_t inDist;
    int64_t outDist;
};

// Factor records of a shape, one per dimension, as the query operations append them.
using FactorList = std::vector<int32_t>;

// Shared twiddle storage of a plan tree. get() points at the first element of the range
// that the receiving plan owns; sub-ranges are aliasing pointers into the same storage.
template <class T>
using TwiddleBuffer = std::shared_ptr<T>;

// Flags bit of the query and create operations: share twiddles through the factory cache.
inline constexpr int useTwiddleCache = 1;

}  // namespace zelk::fft
