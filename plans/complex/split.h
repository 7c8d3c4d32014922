// Batched one-dimensional transforms of contiguous lengths that split into kernel sizes:
// two factors [2, f1, f2], three factors [3, f1, f2, f3] and radix-16 runs
// [3, f1, 16^c, f3]. Each transform is computed in the work array by column passes (or the
// radix-16 recursion) and finished by one row pass that applies the last twiddles, computes
// the DFTs of the last factor and writes the result in natural order.
//
// The plan takes the caller's twiddle handle over; its range holds the tables that the
// host's row writer lays out for the record (the middle-pass groups or the radix-16 stage
// tables, then the row table at rowTwiddleOffset), written by the first plan built on the
// unwritten range. The scaled operations scale in the first pass (the radix-16 leaves).
#pragma once

#include <cstdint>
#include <utility>

#include "factory/planning.h"
#include "kernels/codelet.h"
#include "plans/complex/batched.h"
#include "plans/complex/col_kernels.h"
#include "plans/complex/radix16.h"
#include "zelk/fft/twiddle_writers.h"

namespace zelk::fft::sve256 {

// The caller's handle, taken over, with the record's tables written into its range when the
// range was unwritten.
template <class T>
TwiddleBuffer<T> takeRowTables(TwiddleBuffer<T>& handle, const int32_t* record) {
    TwiddleBuffer<T> own = std::move(handle);
    if (isUnwritten(own.get())) writeRowTwidTable<lanesPerVector<T>, T>(false, 0, record, own.get());
    return own;
}

// The row kernels of the last pass.
template <class T>
struct RowPassKernels {
    RowCodelet<T> fwd, bwd;

    explicit RowPassKernels(int64_t radix)
        : fwd(rowKernel<RowCodelet<T>>(radix, int(Direction::Fwd))),
          bwd(rowKernel<RowCodelet<T>>(radix, int(Direction::Bwd))) {}

    template <bool Fwd>
    RowCodelet<T> pick() const {
        return Fwd ? fwd : bwd;
    }
};

// [2, f1, f2]: f1-point column DFTs into the work array (f1 rows of f2 values), then the
// row pass over the f1 rows.
template <class T>
class Split2Passes {
   public:
    Split2Passes(const int32_t* record, TwiddleBuffer<T>& handle)
        : colSize(record[1]),
          rowRadix(record[2]),
          twiddles(takeRowTables(handle, record)),
          col(colSize),
          row(rowRadix) {}

    int64_t length() const { return colSize * rowRadix; }
    uint64_t workspace() const { return uint64_t(2 * length()); }

    template <bool Fwd, bool Scaled>
    void run(const T* scale, const T* x, T* y, T* work) const {
        col.template pick<Fwd, Scaled>()(rowRadix, 2 * rowRadix, 2 * rowRadix, scale, x, work);
        row.template pick<Fwd>()(colSize, 2 * colSize, twiddles.get(), work, y);
    }

   private:
    int64_t colSize;
    int64_t rowRadix;
    TwiddleBuffer<T> twiddles;
    ScalableKernels<ColCodeletOoplace<T>> col;
    RowPassKernels<T> row;
};

// [3, f1, f2, f3]: f1-point column DFTs for each j2, f2-point DFTs with column twiddles in
// place on the work array for each k1, then the row pass over f1 f2 rows.
template <class T>
class Split3Passes {
   public:
    Split3Passes(const int32_t* record, TwiddleBuffer<T>& handle)
        : colSize(record[1]),
          midSize(record[2]),
          rowRadix(record[3]),
          twiddles(takeRowTables(handle, record)),
          rowTwiddles(twiddles.get() + rowTwiddleOffset<T>(record)),
          col(colSize),
          mid(midSize),
          row(rowRadix) {}

    int64_t length() const { return colSize * midSize * rowRadix; }
    uint64_t workspace() const { return uint64_t(2 * length()); }

    template <bool Fwd, bool Scaled>
    void run(const T* scale, const T* x, T* y, T* work) const {
        const int64_t f1 = colSize, f2 = midSize, f3 = rowRadix;
        const auto first = col.template pick<Fwd, Scaled>();
        for (int64_t j2 = 0; j2 < f2; ++j2)
            first(f3, 2 * f2 * f3, 2 * f3, scale, x + 2 * f3 * j2, work + 2 * f1 * f3 * j2);
        mid.template run<Fwd>(f1, f2, f3, 2 * f1 * f3, 2 * f1 * f3, twiddles.get(), work, 2 * f3, work, 2 * f3);
        row.template pick<Fwd>()(f1 * f2, 2 * f1 * f2, rowTwiddles, work, y);
    }

   private:
    int64_t colSize;
    int64_t midSize;
    int64_t rowRadix;
    TwiddleBuffer<T> twiddles;
    const T* rowTwiddles;
    ScalableKernels<ColCodeletOoplace<T>> col;
    TwiddledKernels<ColCodeletInplace<T>> mid;
    RowPassKernels<T> row;
};

// [3, f1, 16^c, f3]: the radix-16 recursion over the span M = f1 16^c with leaves of size
// f1 on the f3 decimated columns, then the row pass over M rows.
template <class T>
class Radix16Passes {
   public:
    Radix16Passes(int64_t n, const int32_t* record, TwiddleBuffer<T>& handle)
        : total(2 * n),
          colSize(record[1]),
          span(colSize << (4 * (record[2] & 0xFFFF))),
          rowRadix(record[3]),
          twiddles(takeRowTables(handle, record)),
          rowTwiddles(twiddles.get() + rowTwiddleOffset<T>(record)),
          col(colSize),
          row(rowRadix) {}

    int64_t length() const { return total / 2; }
    uint64_t workspace() const { return uint64_t(total); }

    template <bool Fwd, bool Scaled>
    void run(const T* scale, const T* x, T* y, T* work) const {
        const auto leaf = col.template pick<Fwd, Scaled>();
        const auto recursion = Fwd ? radix16RecursionFwd : radix16RecursionBwd;
        recursion(total, colSize, span, rowRadix, 2 * rowRadix, leaf, scale, twiddles.get(), x, work);
        row.template pick<Fwd>()(span, 2 * span, rowTwiddles, work, y);
    }

   private:
    int64_t total;
    int64_t colSize;
    int64_t span;
    int64_t rowRadix;
    TwiddleBuffer<T> twiddles;
    const T* rowTwiddles;
    ScalableKernels<ColCodeletOoplace<T>> col;
    RowPassKernels<T> row;
};

template <class T>
class InplaceCCSplit2 final : public InplaceBatched<T, Split2Passes<T>> {
   public:
    InplaceCCSplit2(const FftDim* dims, int64_t count, int64_t inDist, int32_t* record,
                    TwiddleBuffer<T>& handle)
        : InplaceBatched<T, Split2Passes<T>>(dims[0].n, count, inDist, record, handle) {}
};

template <class T>
class OoplaceCCSplit2 final : public OoplaceBatched<T, Split2Passes<T>> {
   public:
    OoplaceCCSplit2(const FftDim* dims, const FftBatch* batch, int32_t* record,
                    TwiddleBuffer<T>& handle)
        : OoplaceBatched<T, Split2Passes<T>>(dims[0].n, batch, record, handle) {}
};

template <class T>
class InplaceCCSplit3 final : public InplaceBatched<T, Split3Passes<T>> {
   public:
    InplaceCCSplit3(const FftDim* dims, int64_t count, int64_t inDist, int32_t* record,
                    TwiddleBuffer<T>& handle)
        : InplaceBatched<T, Split3Passes<T>>(dims[0].n, count, inDist, record, handle) {}
};

template <class T>
class OoplaceCCSplit3 final : public OoplaceBatched<T, Split3Passes<T>> {
   public:
    OoplaceCCSplit3(const FftDim* dims, const FftBatch* batch, int32_t* record,
                    TwiddleBuffer<T>& handle)
        : OoplaceBatched<T, Split3Passes<T>>(dims[0].n, batch, record, handle) {}
};

template <class T>
class InplaceCCRadix16 final : public InplaceBatched<T, Radix16Passes<T>> {
   public:
    InplaceCCRadix16(int64_t n, int64_t count, int64_t inDist, int32_t* record,
                     TwiddleBuffer<T>& handle)
        : InplaceBatched<T, Radix16Passes<T>>(n, count, inDist, n, record, handle) {}
};

template <class T>
class OoplaceCCRadix16 final : public OoplaceBatched<T, Radix16Passes<T>> {
   public:
    OoplaceCCRadix16(int64_t n, const FftBatch* batch, int32_t* record, TwiddleBuffer<T>& handle)
        : OoplaceBatched<T, Radix16Passes<T>>(n, batch, n, record, handle) {}
};

}  // namespace zelk::fft::sve256
