// Strided split transforms for large strides that keep hitting the same cache sets: the
// same passes as the strided split plans, run on a contiguous block buffer instead of the
// strided data. Each full block is E adjacent transforms; one 64-byte piece of every point
// is gathered into the buffer (n rows of 2E values), all passes run there, and the piece is
// written back with non-temporal stores. Columns before the first 64-byte boundary of the
// output (the head) and the fewer than E after the last full block (the tail) are
// transformed directly in the data. The transforms are always adjacent columns.
//
// Work memory: area A, the block buffer, of 2E n values, then area B, the work of the
// passes, of 2E n values.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>

#include "factory/checked_size.h"
#include "plans/complex/strided.h"
#include "plans/complex/vec_split.h"

namespace zelk::fft::sve256 {

// Block copies between count rows of 64 bytes (2E values of T), row r at rows + r stride,
// and the contiguous buffer buf (row r at buf + 2E r). gatherBlock loads the rows into the
// buffer; scatterBlock stores the buffer into the rows with non-temporal stores; swapBlock
// stores buffer row r into row r (non-temporal) and then loads the next 64 bytes of the same
// row, at rows + r stride + 2E, into buffer row r. A count below 1 does nothing.
void gatherBlock(int64_t count, int64_t stride, const Element* rows, Element* buf);
void scatterBlock(int64_t count, int64_t stride, const Element* buf, Element* rows);
void swapBlock(int64_t count, int64_t stride, Element* buf, Element* rows);

// Head, full blocks and tail over the passes P of a strided split plan. In place the
// write-back of one block and the load of the next share one sweep over the rows.
template <class P, bool InPlace>
struct BlockSweep {
    int64_t count;
    P passes;

    template <class... A>
    explicit BlockSweep(const StridedLayout& l, A&&... passArgs)
        : count(l.count), passes(std::forward<A>(passArgs)...) {}

    int64_t length() const { return passes.length(); }
    uint64_t workspace() const { return (CheckedSize(2 * 2 * E) * length()).workspace(); }

    template <bool Fwd, bool Scaled, class T>
    void run(const T* scale, const T* in, int64_t sIn, int64_t, T* out, int64_t sOut, int64_t,
             T* work) const {
        const int64_t n = length();
        T* const A = work;
        T* const B = work + 2 * E * n;
        // The transforms run as columns of width c directly in the data.
        const auto direct = [&](int64_t c) {
            passes.template run<Fwd, Scaled>(scale, c, 2 * E, in, sIn, out, sOut, B);
            in += 2 * c;
            out += 2 * c;
        };
        // Columns up to the next 64-byte boundary of the output; all of them when the output
        // is not even aligned to one complex value.
        const auto address = reinterpret_cast<uintptr_t>(out);
        int64_t remaining = count;
        int64_t head = address % (2 * sizeof(T)) != 0 ? count
                                                        : int64_t((-address) % 64 / (2 * sizeof(T)));
        head = std::min(head, count);
        for (remaining -= head; head > 0; head -= std::min<int64_t>(head, E)) direct(std::min<int64_t>(head, E));
        bool gathered = false;
        for (; remaining >= E; remaining -= E) {
            if (!gathered) gatherBlock(n, sIn, in, A);
            passes.template run<Fwd, Scaled>(scale, E, 2 * E, A, 2 * E, A, 2 * E, B);
            gathered = InPlace && remaining >= 2 * E;
            if (gathered) swapBlock(n, sOut, A, out);
            else scatterBlock(n, sOut, A, out);
            in += 2 * E;
            out += 2 * E;
        }
        if (remaining > 0) direct(remaining);
    }

   private:
    static constexpr int64_t E = elementsPerVector<Element>;
};

template <class T, class P>
using InplaceBlockedFrame = InplaceStrided<T, BlockSweep<P, true>>;
template <class T, class P>
using OoplaceBlockedFrame = OoplaceStrided<T, BlockSweep<P, false>>;

// The transforms are adjacent columns whatever the batch's distances.
inline FftBatch adjacentBatch(const FftBatch* batch) {
    return {batch->count, 2, 2};
}

template <class T>
class InplaceCCVecSplit2Blocked final : public InplaceBlockedFrame<T, VecSplit2Passes<T>> {
   public:
    InplaceCCVecSplit2Blocked(int64_t n, int64_t inStride, const FftBatch* batch,
                              const int32_t* record, TwiddleBuffer<T>& twiddles)
        : InplaceBlockedFrame<T, VecSplit2Passes<T>>(
              stridedLayout<T>(inplaceDim(n, inStride), adjacentBatch(batch), false, Grouping::OneColumn),
              record, twiddles) {}
};

template <class T>
class OoplaceCCVecSplit2Blocked final : public OoplaceBlockedFrame<T, VecSplit2Passes<T>> {
   public:
    OoplaceCCVecSplit2Blocked(const FftDim* dim, const FftBatch* batch, const int32_t* record,
                              TwiddleBuffer<T>& twiddles)
        : OoplaceBlockedFrame<T, VecSplit2Passes<T>>(
              stridedLayout<T>(*dim, adjacentBatch(batch), true, Grouping::OneColumn), record, twiddles) {}
};

template <class T>
class InplaceCCVecSplit3Blocked final : public InplaceBlockedFrame<T, VecSplit3Passes<T>> {
   public:
    InplaceCCVecSplit3Blocked(int64_t n, int64_t inStride, const FftBatch* batch,
                              const int32_t* record, TwiddleBuffer<T>& twiddles)
        : InplaceBlockedFrame<T, VecSplit3Passes<T>>(
              stridedLayout<T>(inplaceDim(n, inStride), adjacentBatch(batch), false, Grouping::OneColumn),
              record, twiddles) {}
};

template <class T>
class OoplaceCCVecSplit3Blocked final : public OoplaceBlockedFrame<T, VecSplit3Passes<T>> {
   public:
    OoplaceCCVecSplit3Blocked(const FftDim* dim, const FftBatch* batch, const int32_t* record,
                              TwiddleBuffer<T>& twiddles)
        : OoplaceBlockedFrame<T, VecSplit3Passes<T>>(
              stridedLayout<T>(*dim, adjacentBatch(batch), true, Grouping::OneColumn), record, twiddles) {}
};

}  // namespace zelk::fft::sve256
