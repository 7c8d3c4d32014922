// Bluestein plans: an n-point DFT as a circular convolution of length m >= 2n - 1 with a
// chirp, run through an in-place sub-plan of length m whose record is the plan's own with
// the Bluestein bit cleared.
//
// The plan's range of the twiddle buffer (buf) holds, in elements of T:
//   [0, O)                       the sub-plan's tables (O = splitTwiddleSize of the record)
//   [O, O + R(2n))               the chirp c[j] = exp(+i pi j^2 / n), zeros to a whole vector
//   [O + R(2n), ... + 2m')       the filter: the forward m-point DFT of b, b[0] = c[0]/m,
//                                b[d] = b[m - d] = c[d]/m for 0 < d < n, zeros elsewhere
// with m' = m rounded up to a multiple of L and R(x) = x rounded up to a multiple of 2L.
// The host's writer leaves b untransformed; the constructor that finds the range unwritten
// transforms it once with the sub-plan. Work memory: m' scratch values, then the
// sub-plan's work.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "factory/builders.h"
#include "factory/planning.h"
#include "plans/complex/batched.h"
#include "plans/complex/chirp.h"
#include "zelk/fft/twiddle_writers.h"

namespace zelk::fft::sve256 {

// What the contiguous and the strided Bluestein plans share: the tables, the sub-plan and
// the convolution of the scratch sequence.
template <class T>
class BluesteinCore {
   public:
    static constexpr int64_t L = lanesPerVector<T>;

    BluesteinCore(FftSeqFactoryCC<T>& factory, int64_t n, const int32_t* record,
                  TwiddleBuffer<T>& twiddles)
        : n(n),
          paddedLength(recordLength(record)),
          chirp(twiddles, twiddles.get() + splitTwiddleSize<T>(record)),
          fftChirp(chirp.get() + roundUp(2 * n, 2 * L)) {
        T* const buf = twiddles.get();
        const T marker = buf[0];
        const bool unwritten = isUnwritten(buf);
        if (unwritten) writeRowTwidTable<L, T>(false, n, record, buf);
        try {
            const int64_t m = paddedLength;
            paddedLength = roundUp(m, L);
            // The sub-plan is built from a private copy of the record: the caller's list is
            // only read, also when this constructor fails.
            std::vector<int32_t> subRecord(record, record + 1 + recordFactorCount(record[0]));
            subRecord[0] ^= recordBluestein;
            const FftDim dim{m, 0, 0};
            const FftBatch one{1, 0, 0};
            buildInplaceCC<T>(subPlan, factory, 1, &dim, &one, subRecord.data(), &twiddles);
            if (unwritten) transformFilter(const_cast<T*>(fftChirp));
        } catch (...) {
            // Without its transformed filter the range must read as unwritten again, so that
            // no later plan takes the half-written tables for finished ones.
            if (unwritten) buf[0] = marker;
            throw;
        }
    }

    int64_t length() const { return n; }
    uint64_t workspace() const {
        return (CheckedSize::ofWorkspace(subPlan->workspaceSize()) + CheckedSize(2) * paddedLength).workspace();
    }

   protected:
    // The cyclic convolution of the m' scratch values with the filter (conjugated filter
    // backward), the scale applied by the first sub-plan call.
    template <bool Fwd, bool Scaled>
    void convolve(const T* scale, T* scratch) const {
        T* const work = scratch + 2 * paddedLength;
        runPlan<Fwd, Scaled>(*subPlan, scale, scratch, work);
        if constexpr (Fwd) pointwiseMultiply(paddedLength, fftChirp, scratch);
        else pointwiseMultiplyConj(paddedLength, fftChirp, scratch);
        runPlan<!Fwd, false>(*subPlan, static_cast<const T*>(nullptr), scratch, work);
    }

    int64_t n;
    int64_t paddedLength;  // m'; holds m until the sub-plan is built
    TwiddleBuffer<T> chirp;
    const T* fftChirp;
    std::unique_ptr<InplacePlan<T>> subPlan;

   private:
    static int64_t roundUp(int64_t x, int64_t q) { return (x + q - 1) / q * q; }

    // Runs the sub-plan forward on the filter, with its work memory 64-byte aligned in
    // whole 64-byte blocks for the time of the call.
    void transformFilter(T* filter) const {
        const uint64_t ws = subPlan->workspaceSize();
        if (ws == 0) {
            subPlan->executeForward(filter, nullptr);
            return;
        }
        // A byte count that does not fit asks for everything, so the allocation fails.
        const uint64_t limit = (SIZE_MAX - 63) / sizeof(T);
        const size_t bytes = ws > limit ? SIZE_MAX : size_t(ws * sizeof(T) + 63) & ~size_t(63);
        struct Release {
            void* p;
            ~Release() { ::operator delete(p, std::align_val_t(64)); }
        } work{::operator new(bytes, std::align_val_t(64))};
        subPlan->executeForward(filter, static_cast<T*>(work.p));
    }
};

// The contiguous plan's passes: chirp products on contiguous input and output.
template <class T>
class BluesteinPasses : public BluesteinCore<T> {
   public:
    using BluesteinCore<T>::BluesteinCore;

    template <bool Fwd, bool Scaled>
    void run(const T* scale, const T* x, T* y, T* work) const {
        const T* c = this->chirp.get();
        if constexpr (Fwd) chirpPremultiplyConj(this->n, this->paddedLength, c, x, work);
        else chirpPremultiply(this->n, this->paddedLength, c, x, work);
        this->template convolve<Fwd, Scaled>(scale, work);
        if constexpr (Fwd) chirpPostmultiplyConj(this->n, c, work, y);
        else chirpPostmultiply(this->n, c, work, y);
    }
};

template <class T>
class InplaceCCBluestein final : public InplaceBatched<T, BluesteinPasses<T>> {
   public:
    InplaceCCBluestein(FftSeqFactoryCC<T>& factory, int64_t n, const FftBatch* batch,
                       int32_t* record, TwiddleBuffer<T>& twiddles)
        : InplaceBatched<T, BluesteinPasses<T>>(n, batch->count, batch->inDist, factory, n, record,
                                                twiddles) {}
};

template <class T>
class OoplaceCCBluestein final : public OoplaceBatched<T, BluesteinPasses<T>> {
   public:
    OoplaceCCBluestein(FftSeqFactoryCC<T>& factory, int64_t n, const FftBatch* batch,
                       int32_t* record, TwiddleBuffer<T>& twiddles)
        : OoplaceBatched<T, BluesteinPasses<T>>(n, batch, factory, n, record, twiddles) {}
};

}  // namespace zelk::fft::sve256
