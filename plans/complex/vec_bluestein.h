// Strided transforms of lengths that need Bluestein's algorithm: each transform is gathered
// from its strided points into the contiguous scratch sequence with the chirp, convolved
// with the transformed chirp filter through the contiguous sub-plan of the padded length,
// and scattered back to its strided points with the chirp (tables, sub-plan and
// convolution as in the contiguous Bluestein plans). The transforms are taken one at a
// time: adjacent columns (distances 0 or 2) one complex value apart, as in every other
// strided class, and otherwise a distance apart, 0 standing for n times the stride.
#pragma once

#include <cstdint>

#include "plans/complex/bluestein.h"
#include "plans/complex/chirp.h"
#include "plans/complex/strided.h"

namespace zelk::fft::sve256 {

template <class T>
class VecBluesteinPasses : public BluesteinCore<T> {
   public:
    using BluesteinCore<T>::BluesteinCore;

    uint64_t workspace(int64_t) const { return BluesteinCore<T>::workspace(); }

    // One transform from in (points sIn apart) to out (points sOut apart).
    template <bool Fwd, bool Scaled>
    void run(const T* scale, int64_t, int64_t, const T* in, int64_t sIn, T* out, int64_t sOut,
             T* work) const {
        const int64_t n = this->n;
        const T* c = this->chirp.get();
        if constexpr (Fwd) chirpPremultiplyConjStrided(n, sIn, this->paddedLength, c, in, work);
        else chirpPremultiplyStrided(n, sIn, this->paddedLength, c, in, work);
        this->template convolve<Fwd, Scaled>(scale, work);
        if constexpr (Fwd) chirpPostmultiplyConjStrided(n, sOut, c, work, out);
        else chirpPostmultiplyStrided(n, sOut, c, work, out);
    }
};

template <class T>
using InplaceVecBluesteinFrame = InplaceStrided<T, ChunkSweep<VecBluesteinPasses<T>>>;
template <class T>
using OoplaceVecBluesteinFrame = OoplaceStrided<T, ChunkSweep<VecBluesteinPasses<T>>>;

template <class T>
class InplaceCCVecBluestein final : public InplaceVecBluesteinFrame<T> {
   public:
    InplaceCCVecBluestein(FftSeqFactoryCC<T>& factory, const FftDim* dim, const FftBatch* batch,
                          int32_t* record, TwiddleBuffer<T>& twiddles)
        : InplaceVecBluesteinFrame<T>(stridedLayout<T>(inplaceDim(dim->n, dim->inStride),
                                                       inplaceBatch(batch->count, batch->inDist),
                                                       false, Grouping::OneColumn),
                                      factory, dim->n, record, twiddles) {}
};

template <class T>
class OoplaceCCVecBluestein final : public OoplaceVecBluesteinFrame<T> {
   public:
    OoplaceCCVecBluestein(FftSeqFactoryCC<T>& factory, const FftDim* dim, const FftBatch* batch,
                          int32_t* record, TwiddleBuffer<T>& twiddles)
        : OoplaceVecBluesteinFrame<T>(stridedLayout<T>(*dim, *batch, true, Grouping::OneColumn),
                                      factory, dim->n, record, twiddles) {}
};

}  // namespace zelk::fft::sve256
