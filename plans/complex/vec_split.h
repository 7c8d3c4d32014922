// Strided transforms of lengths that split into two or three column-kernel sizes,
// n = N1 N2 or N1 N2 N3, by decimation in time over column passes only: pass 1 transforms
// the strided input into the work area, every later pass multiplies by column twiddles
// inside its kernel (the `colTwidTable` groups of the record, written by the host's column
// writer into the range the plan takes over), and the last pass writes the result in
// natural order with the output stride. Adjacent transforms run in cache-sized chunks of
// columns; only pass 1 applies the scale.
#pragma once

#include <cstdint>
#include <utility>

#include "factory/checked_size.h"
#include "plans/complex/col_kernels.h"
#include "plans/complex/strided.h"

namespace zelk::fft::sve256 {

// [2, N1, N2], input index j + N2 k1, output q1 + N1 q2: N2 transforms of N1 points into the
// work area (row j N1 + q1 holds output q1 of set j, rows of rowWidth values), then for each
// q1 the N2-point transform of rows q1, q1 + N1, ... with the twiddles of group q1.
template <class T>
class VecSplit2Passes {
   public:
    VecSplit2Passes(const int32_t* record, TwiddleBuffer<T>& handle)
        : VecSplit2Passes(record, PlacedTables<T>{takeColTables(handle, record)}) {}
    // The record's column tables as the caller placed them, used as found.
    VecSplit2Passes(const int32_t* record, PlacedTables<T> placed)
        : N1(record[1]), N2(record[2]), twiddles(std::move(placed.tables)), pass1(N1), pass2(N2) {}

    int64_t length() const { return N1 * N2; }
    uint64_t workspace(int64_t columnBlock) const { return (CheckedSize(2) * length() * columnBlock).workspace(); }

    template <bool Fwd, bool Scaled>
    void run(const T* scale, int64_t c, int64_t W, const T* in, int64_t sIn, T* out, int64_t sOut,
             T* work) const {
        const auto first = pass1.template pick<Fwd, Scaled>();
        for (int64_t j = 0; j < N2; ++j) first(c, sIn * N2, W, scale, in + j * sIn, work + j * W * N1);
        pass2.template run<Fwd>(N1, N2, c, W * N1, sOut * N1, twiddles.get(), work, W, out, sOut);
    }

   private:
    int64_t N1, N2;
    TwiddleBuffer<T> twiddles;
    ScalableKernels<ColCodeletOoplace<T>> pass1;
    TwiddledKernels<ColCodeletOoplace<T>> pass2;
};

// [3, N1, N2, N3], input index i + N3 (j + N2 k1), output r + N1 N2 q3 with r = q1 + N1 q2,
// rows of 2c values (c the chunk's columns): pass 1 leaves output q1 of set (i, j) in row
// (j N1 + q1) N3 + i; pass 2, in place over the N3 c columns (i, column) of each q1, leaves
// point i of output set r in row r N3 + i; pass 3 transforms each set r into the output.
template <class T>
class VecSplit3Passes {
   public:
    VecSplit3Passes(const int32_t* record, TwiddleBuffer<T>& handle)
        : N1(record[1]),
          N2(record[2]),
          N3(record[3]),
          twiddles(takeColTables(handle, record)),
          pass1(N1),
          pass2(N2),
          pass3(N3) {}

    int64_t length() const { return N1 * N2 * N3; }
    uint64_t workspace(int64_t columnBlock) const { return (CheckedSize(2) * length() * columnBlock).workspace(); }

    template <bool Fwd, bool Scaled>
    void run(const T* scale, int64_t c, int64_t, const T* in, int64_t sIn, T* out, int64_t sOut,
             T* work) const {
        const int64_t row = 2 * c;
        const auto first = pass1.template pick<Fwd, Scaled>();
        for (int64_t j = 0; j < N2; ++j)
            for (int64_t i = 0; i < N3; ++i)
                first(c, sIn * N2 * N3, row * N3, scale, in + (i + N3 * j) * sIn,
                      work + (j * N1 * N3 + i) * row);
        const T* t3 = pass2.template run<Fwd>(N1, N2, N3 * c, row * N1 * N3, row * N1 * N3,
                                              twiddles.get(), work, row * N3, work, row * N3);
        pass3.template run<Fwd>(N1 * N2, N3, c, row, sOut * N1 * N2, t3, work, row * N3, out, sOut);
    }

   private:
    int64_t N1, N2, N3;
    TwiddleBuffer<T> twiddles;
    ScalableKernels<ColCodeletOoplace<T>> pass1;
    TwiddledKernels<ColCodeletInplace<T>> pass2;
    TwiddledKernels<ColCodeletOoplace<T>> pass3;
};

template <class T>
using InplaceVecSplit2Frame = InplaceStrided<T, ChunkSweep<VecSplit2Passes<T>>>;
template <class T>
using OoplaceVecSplit2Frame = OoplaceStrided<T, ChunkSweep<VecSplit2Passes<T>>>;
template <class T>
using InplaceVecSplit3Frame = InplaceStrided<T, ChunkSweep<VecSplit3Passes<T>>>;
template <class T>
using OoplaceVecSplit3Frame = OoplaceStrided<T, ChunkSweep<VecSplit3Passes<T>>>;

template <class T>
class InplaceCCVecSplit2 final : public InplaceVecSplit2Frame<T> {
   public:
    InplaceCCVecSplit2(int32_t l1, int32_t l2, int64_t n, int64_t inStride, int64_t count,
                       int64_t inDist, const int32_t* record, TwiddleBuffer<T>& twiddles)
        : InplaceVecSplit2Frame<T>(stridedLayout<T>(inplaceDim(n, inStride), inplaceBatch(count, inDist),
                                                    false, Grouping::CacheSized, l1, l2),
                                   record, twiddles) {}
};

template <class T>
class OoplaceCCVecSplit2 final : public OoplaceVecSplit2Frame<T> {
   public:
    OoplaceCCVecSplit2(int32_t l1, int32_t l2, const FftDim* dim, const FftBatch* batch,
                       const int32_t* record, TwiddleBuffer<T>& twiddles)
        : OoplaceVecSplit2Frame<T>(stridedLayout<T>(*dim, *batch, true, Grouping::CacheSized, l1, l2),
                                   record, twiddles) {}
};

template <class T>
class InplaceCCVecSplit3 final : public InplaceVecSplit3Frame<T> {
   public:
    InplaceCCVecSplit3(int32_t l1, int32_t l2, const FftDim* dim, int64_t count, int64_t inDist,
                       const int32_t* record, TwiddleBuffer<T>& twiddles)
        : InplaceVecSplit3Frame<T>(stridedLayout<T>(inplaceDim(dim->n, dim->inStride),
                                                    inplaceBatch(count, inDist), false,
                                                    Grouping::CacheSized, l1, l2),
                                   record, twiddles) {}
};

template <class T>
class OoplaceCCVecSplit3 final : public OoplaceVecSplit3Frame<T> {
   public:
    OoplaceCCVecSplit3(int32_t l1, int32_t l2, const FftDim* dim, const FftBatch* batch,
                       const int32_t* record, TwiddleBuffer<T>& twiddles)
        : OoplaceVecSplit3Frame<T>(stridedLayout<T>(*dim, *batch, true, Grouping::CacheSized, l1, l2),
                                   record, twiddles) {}
};

}  // namespace zelk::fft::sve256
