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
// successive transforms in elements of T.
//
// A distance of 0 means packed: each transform right after the previous one (a contiguous
// complex transform of length n: 2n; an in-place real one of last length n: rows of
// (n|1) + 1 values; a shape of rank 2 and more: its first length times the effective stride
// of its first dimension).
//
// A one-dimensional complex transform over strided points (its stride neither 0 nor 2 on
// some side) is a batch of columns: a distance of 0 means the same as 2, adjacent columns,
// transform t starting 2t elements after transform 0, in every strided plan, Bluestein's
// included. Out of place the columns are adjacent only when both distances are 0 or 2;
// otherwise a distance of 0 on a side means n times that side's stride.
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
