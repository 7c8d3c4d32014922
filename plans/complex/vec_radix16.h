// Strided transforms of long lengths n = f1 16^c f3 (record [3, f1, 16^c, f3], f3 a
// multiple of L): the span M = f1 16^c of every decimated subsequence x[i + f3 j] (i < f3)
// by a depth-first radix-16 recursion over a chunk of adjacent transforms at once, whose
// leaves are column kernels of size f1 and whose levels end in radix-16 group passes; then
// the f3-point transforms with column twiddles, written in natural order with the output
// stride. The twiddle range holds the stage tables of the run, innermost stage first, and
// directly behind them the M - 1 groups of the last pass.
#pragma once

#include <cstdint>

#include "factory/checked_size.h"
#include "kernels/codelet.h"
#include "plans/complex/col_kernels.h"
#include "plans/complex/radix16.h"
#include "plans/complex/strided.h"

namespace zelk::fft::sve256 {

// One chunk of b adjacent transforms: the recursion into the work area (M rows of f3 b
// values, Y[k][i][b'] at work + 2 (k f3 b + i b + b')), then for each k the f3 points i of
// every transform, twiddled by group k, into X[k + M k3] at out + (k + M k3) sOut.
template <class T>
class VecRadix16Passes {
   public:
    VecRadix16Passes(const int32_t* record, TwiddleBuffer<T>& handle)
        : colSize(record[1]),
          span(int64_t(record[1]) << (4 * (record[2] & 0xFFFF))),
          lastSize(record[3]),
          twiddles(takeColTables(handle, record)),
          leaves(colSize),
          last(lastSize) {}

    int64_t length() const { return span * lastSize; }
    uint64_t workspace(int64_t columnBlock) const { return (CheckedSize(2) * length() * columnBlock).workspace(); }

    template <bool Fwd, bool Scaled>
    void run(const T* scale, int64_t b, int64_t, const T* in, int64_t sIn, T* out, int64_t sOut,
             T* work) const {
        const auto recursion = Fwd ? radix16RecursionVecFwd : radix16RecursionVecBwd;
        const T* groups = recursion(2 * length() * b, colSize, span, b, sIn, lastSize * b,
                                    sIn * lastSize, leaves.template pick<Fwd, Scaled>(), scale,
                                    twiddles.get(), in, work);
        last.template run<Fwd>(span, lastSize, b, 2 * b, sOut * span, groups, work,
                               2 * lastSize * b, out, sOut);
    }

   private:
    int64_t colSize;   // f1
    int64_t span;      // M = f1 16^c
    int64_t lastSize;  // f3
    TwiddleBuffer<T> twiddles;
    ScalableKernels<ColCodeletOoplace<T>> leaves;
    TwiddledKernels<ColCodeletOoplace<T>> last;
};

template <class T>
using InplaceVecRadix16Frame = InplaceStrided<T, ChunkSweep<VecRadix16Passes<T>>>;
template <class T>
using OoplaceVecRadix16Frame = OoplaceStrided<T, ChunkSweep<VecRadix16Passes<T>>>;

template <class T>
class InplaceCCVecRadix16 final : public InplaceVecRadix16Frame<T> {
   public:
    InplaceCCVecRadix16(int32_t l1, int32_t l2, int64_t n, int64_t inStride, int64_t count,
                        int64_t inDist, const int32_t* record, TwiddleBuffer<T>& twiddleHandle)
        : InplaceVecRadix16Frame<T>(stridedLayout<T>(inplaceDim(n, inStride), inplaceBatch(count, inDist),
                                                     false, Grouping::CacheSized, l1, l2),
                                    record, twiddleHandle) {}
};

template <class T>
class OoplaceCCVecRadix16 final : public OoplaceVecRadix16Frame<T> {
   public:
    OoplaceCCVecRadix16(int32_t l1, int32_t l2, const FftDim* dims, const FftBatch* batch,
                        const int32_t* record, TwiddleBuffer<T>& twiddleHandle)
        : OoplaceVecRadix16Frame<T>(stridedLayout<T>(*dims, *batch, true, Grouping::CacheSized, l1, l2),
                                    record, twiddleHandle) {}
};

}  // namespace zelk::fft::sve256
