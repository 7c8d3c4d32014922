// One-dimensional real-to-complex plans: batches of real rows of n values and their half
// spectra of floor(n/2) + 1 bins. An in-place row occupies (n|1) + 1 values of T, so that it
// can hold its own half spectrum.
//
// Pair packing (n odd, or n <= E): two rows are the real and imaginary parts of one n-point
// complex sequence in the work memory, transformed by a complex sub-plan of length n; an odd
// last row goes alone. Work memory: the sequence in [0, 2n), the sub-plan's work from
// R(2n) on.
//
// Half length (n even and above E): a row is read as h = n/2 complex values, transformed by
// an h-point complex sub-plan in the row's own memory and post-processed into the half
// spectrum with the real twiddles (the reverse backward). The twiddle range of such a row
// holds the complex sub-plan's tables, then, at rcTwiddleSize(h, record, true), the real
// table, written by realTwiddleTable below when the range is unwritten.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "factory/planning.h"
#include "plans/complex/plan.h"
#include "plans/real/packing.h"
#include "zelk/fft/twiddle_writers.h"

namespace zelk::fft::sve256 {

// R(x): an even count of T rounded up to a multiple of 2L.
template <class T>
constexpr int64_t roundToVectors(int64_t x) {
    return (x + 2 * lanesPerVector<T> - 2) & -int64_t(2 * lanesPerVector<T>);
}

// The real twiddle table of a half-length row whose range starts at the handle's pointer: a
// reference to the buffer pointing at the table, written first when the range is unwritten
// (before any complex sub-plan is built on the range, which still sees the marker when its
// own tables come first). Empty when the handle is.
template <class T>
TwiddleBuffer<T> realTwiddleTable(const TwiddleBuffer<T>& handle, int64_t h, const int32_t* record) {
    if (!handle) return {};
    T* const range = handle.get();
    T* const table = range + rcTwiddleSize<T>(h, record, true);
    if (isUnwritten(range)) writeRowTwidTable<lanesPerVector<T>, T>(true, h, record, table);
    return TwiddleBuffer<T>(handle, table);
}

// The passes of pair-packed rows: count rows (at least one), in pairs, the forward direction
// from real rows to half spectra, the backward one from half spectra (with their bins
// floor(n/2) in a separate array when Bins) to real rows. Rows at a step of inStep are read,
// rows at outStep written (in == out in place).
template <class T>
class PairPackedRows {
   public:
    PairPackedRows(int64_t n, int64_t count, std::unique_ptr<InplacePlan<T>> subPlan)
        : n(n), workOffset(roundToVectors<T>(2 * n)), count(count < 1 ? 1 : count), subPlan(std::move(subPlan)) {}

    int64_t length() const { return n; }
    int64_t items() const { return count; }
    uint64_t workspace() const { return (CheckedSize::ofWorkspace(subPlan->workspaceSize()) + workOffset).workspace(); }

    template <bool Fwd, bool Scaled>
    void run(const T* scale, const T* in, int64_t inStep, T* out, int64_t outStep, T* work) const {
        if constexpr (Fwd) {
            forward<Scaled>(scale, in, inStep, out, outStep, work);
        } else {
            backward<Scaled, false>(scale, in, inStep, nullptr, 0, out, outStep, work);
        }
    }

    template <bool Scaled, bool Bins>
    void backward(const T* scale, const T* in, int64_t inStep, const T* bins, int64_t binsStep, T* out,
                  int64_t outStep, T* work) const {
        T* const z = work;
        int64_t t = 0;
        for (; t + 2 <= count; t += 2, in += 2 * inStep, out += 2 * outStep, bins += 2 * binsStep) {
            if constexpr (Bins) mergeHalfSpectraBins(n, in, bins, in + inStep, bins + binsStep, z);
            else mergeHalfSpectra(n, in, in + inStep, z);
            transform<false, Scaled>(scale, work);
            splitComplexToRows(n, z, out, out + outStep);
        }
        if (t == count) return;
        if constexpr (Bins) mergeHalfSpectraSingleBins(n, in, bins, z);
        else mergeHalfSpectraSingle(n, in, z);
        transform<false, Scaled>(scale, work);
        splitComplexToRowSingle(n, z, out);
    }

   private:
    template <bool Scaled>
    void forward(const T* scale, const T* in, int64_t inStep, T* out, int64_t outStep, T* work) const {
        T* const z = work;
        int64_t t = 0;
        for (; t + 2 <= count; t += 2, in += 2 * inStep, out += 2 * outStep) {
            interleaveRows(n, in, in + inStep, z);
            transform<true, Scaled>(scale, work);
            splitSpectra(n, z, out, out + outStep);
        }
        if (t == count) return;
        interleaveRowSingle(n, in, z);
        transform<true, Scaled>(scale, work);
        copyRow(n, z, out);
    }

    template <bool Fwd, bool Scaled>
    void transform(const T* scale, T* work) const {
        runPlan<Fwd, Scaled>(*subPlan, scale, work, work + workOffset);
    }

    int64_t n;
    int64_t workOffset;
    int64_t count;
    std::unique_ptr<InplacePlan<T>> subPlan;
};

// The passes of half-length rows: count rows (at least one) of h complex values. In place
// one complex plan serves both directions; out of place the forward direction runs an
// out-of-place plan from the input row into the output row and the backward one
// pre-processes into the output row and runs an in-place plan there. With Bins the backward
// direction reads bin h from a separate array.
template <class T, bool OutOfPlace>
class HalfLengthRows {
   public:
    HalfLengthRows(int64_t h, int64_t count, TwiddleBuffer<T> realTwiddles,
                   std::unique_ptr<OoplacePlan<T>> forwardPlan, std::unique_ptr<InplacePlan<T>> backwardPlan)
        : h(h),
          count(count < 1 ? 1 : count),
          realTwiddles(std::move(realTwiddles)),
          forwardPlan(std::move(forwardPlan)),
          backwardPlan(std::move(backwardPlan)) {}

    int64_t length() const { return 2 * h; }
    int64_t items() const { return count; }
    uint64_t workspace() const {
        const uint64_t b = backwardPlan->workspaceSize();
        return forwardPlan && forwardPlan->workspaceSize() > b ? forwardPlan->workspaceSize() : b;
    }

    template <bool Fwd, bool Scaled>
    void run(const T* scale, const T* in, int64_t inStep, T* out, int64_t outStep, T* work) const {
        if constexpr (Fwd) {
            const T* const tw = realTwiddles.get();
            for (int64_t t = 0; t < count; ++t, in += inStep, out += outStep) {
                if constexpr (OutOfPlace) runPlan<true, Scaled>(*forwardPlan, scale, in, out, work);
                else runPlan<true, Scaled>(*backwardPlan, scale, out, work);
                rcPostprocess(h, tw, out);
            }
        } else {
            backward<Scaled, false>(scale, in, inStep, nullptr, 0, out, outStep, work);
        }
    }

    template <bool Scaled, bool Bins>
    void backward(const T* scale, const T* in, int64_t inStep, const T* bins, int64_t binsStep, T* out,
                  int64_t outStep, T* work) const {
        const T* const tw = realTwiddles.get();
        for (int64_t t = 0; t < count; ++t, in += inStep, out += outStep, bins += binsStep) {
            if constexpr (Bins) rcPreprocessBins(h, tw, out, bins);
            else if constexpr (OutOfPlace) rcPreprocessOoplace(h, tw, in, out);
            else rcPreprocess(h, tw, out);
            runPlan<false, Scaled>(*backwardPlan, scale, out, work);
        }
    }

   private:
    int64_t h;
    int64_t count;
    TwiddleBuffer<T> realTwiddles;
    std::unique_ptr<OoplacePlan<T>> forwardPlan;  // out of place only
    std::unique_ptr<InplacePlan<T>> backwardPlan;
};

// The plan frames: the default distances, the direction swap of the out-of-place backward
// direction, the workspace and the name "InplaceRC<floatBB_t>(n_bcount)".
template <class T, class Rows>
class InplaceRealRows : public InplaceSlots<T, InplaceRealRows<T, Rows>> {
   public:
    // A distance of 0 means rows of (n|1) + 1 values.
    template <class... A>
    InplaceRealRows(int64_t n, int64_t inDist, A&&... rowArgs)
        : dist(inDist == 0 ? (n | 1) + 1 : inDist), rows(std::forward<A>(rowArgs)...) {}

    uint64_t workspaceSize() const override { return rows.workspace(); }
    std::string name() const override {
        return planName<T>("InplaceRC<float", batchBody(rows.length(), rows.items()));
    }

    template <bool Fwd, bool Scaled>
    void run(const T* scale, T* data, T* work) const {
        rows.template run<Fwd, Scaled>(scale, data, dist, data, dist, work);
    }

   private:
    int64_t dist;
    Rows rows;
};

template <class T, class Rows>
class OoplaceRealRows : public OoplaceSlots<T, OoplaceRealRows<T, Rows>> {
   public:
    // Distances of 0 mean n real values and (n|1) + 1 values of a half spectrum.
    template <class... A>
    OoplaceRealRows(int64_t n, const FftBatch* batch, A&&... rowArgs)
        : inDist(batch->inDist == 0 ? n : batch->inDist),
          outDist(batch->outDist == 0 ? (n | 1) + 1 : batch->outDist),
          rows(std::forward<A>(rowArgs)...) {}

    uint64_t workspaceSize() const override { return rows.workspace(); }
    std::string name() const override {
        return planName<T>("OoplaceRC<float", batchBody(rows.length(), rows.items()));
    }

    // The backward direction reads half spectra at the output distance and writes rows at
    // the input distance.
    template <bool Fwd, bool Scaled>
    void run(const T* scale, const T* in, T* out, T* work) const {
        if constexpr (Fwd) rows.template run<Fwd, Scaled>(scale, in, inDist, out, outDist, work);
        else rows.template run<Fwd, Scaled>(scale, in, outDist, out, inDist, work);
    }

   private:
    int64_t inDist;
    int64_t outDist;
    Rows rows;
};

template <class T>
class InplaceRCPairPacked final : public InplaceRealRows<T, PairPackedRows<T>> {
   public:
    InplaceRCPairPacked(int64_t n, int64_t count, int64_t inDist, std::unique_ptr<InplacePlan<T>> subPlan)
        : InplaceRealRows<T, PairPackedRows<T>>(n, inDist, n, count, std::move(subPlan)) {}
};

template <class T>
class OoplaceRCPairPacked final : public OoplaceRealRows<T, PairPackedRows<T>> {
   public:
    OoplaceRCPairPacked(int64_t n, const FftBatch* batch, std::unique_ptr<InplacePlan<T>> subPlan)
        : OoplaceRealRows<T, PairPackedRows<T>>(n, batch, n, batch->count, std::move(subPlan)) {}
};

template <class T>
class InplaceRCHalfLength final : public InplaceRealRows<T, HalfLengthRows<T, false>> {
   public:
    InplaceRCHalfLength(int64_t n, int64_t count, int64_t inDist, TwiddleBuffer<T> realTwiddles,
                        std::unique_ptr<InplacePlan<T>> subPlan)
        : InplaceRealRows<T, HalfLengthRows<T, false>>(n, inDist, n / 2, count, std::move(realTwiddles),
                                                        nullptr, std::move(subPlan)) {}
};

template <class T>
class OoplaceRCHalfLength final : public OoplaceRealRows<T, HalfLengthRows<T, true>> {
   public:
    OoplaceRCHalfLength(int64_t n, const FftBatch* batch, TwiddleBuffer<T> realTwiddles,
                        std::unique_ptr<OoplacePlan<T>> forwardPlan, std::unique_ptr<InplacePlan<T>> backwardPlan)
        : OoplaceRealRows<T, HalfLengthRows<T, true>>(n, batch, n / 2, batch->count, std::move(realTwiddles),
                                                       std::move(forwardPlan), std::move(backwardPlan)) {}
};

}  // namespace zelk::fft::sve256
