// Batches of one-dimensional transforms whose length is a block-kernel size: each execute
// operation is one call of one block kernel over the whole batch.
#pragma once

#include "kernels/codelet.h"
#include "plans/complex/plan.h"
#include "zelk/fft/types.h"

namespace zelk::fft::sve256 {

// The four block kernels of one size and placement that a plan calls.
template <class Kernel>
struct BlockKernels {
    Kernel fwd, bwd, fwdScaled, bwdScaled;

    BlockKernels(int64_t n, sve256::Placement p)
        : fwd(blockKernel<Kernel>(n, blockSlot(Direction::Fwd, BlockKind::Plain, p))),
          bwd(blockKernel<Kernel>(n, blockSlot(Direction::Bwd, BlockKind::Plain, p))),
          fwdScaled(blockKernel<Kernel>(n, blockSlot(Direction::Fwd, BlockKind::Scale, p))),
          bwdScaled(blockKernel<Kernel>(n, blockSlot(Direction::Bwd, BlockKind::Scale, p))) {}

    template <bool Fwd, bool Scaled>
    Kernel pick() const {
        if constexpr (Scaled) return Fwd ? fwdScaled : bwdScaled;
        else return Fwd ? fwd : bwd;
    }
};

template <class T>
class InplaceCCDirect final : public WithoutWorkspace<InplacePlan<T>> {
   public:
    // n must be an entry of blockCodeletSizes; a distance of 0 means packed transforms.
    InplaceCCDirect(int64_t n, int64_t count, int64_t inDist)
        : n(n), count(count), dist(inDist == 0 ? 2 * n : inDist), k(n, sve256::Placement::Inplace) {}

    void executeForward(T* data, T*) const override { k.fwd(count, dist, nullptr, data); }
    void executeBackward(T* data, T*) const override { k.bwd(count, dist, nullptr, data); }
    void executeForwardScaled(const T* scale, T* data, T*) const override {
        k.fwdScaled(count, dist, scale, data);
    }
    void executeBackwardScaled(const T* scale, T* data, T*) const override {
        k.bwdScaled(count, dist, scale, data);
    }
    std::string name() const override { return planName<T>("InplaceCC<float", batchBody(n, count)); }

   private:
    int64_t n;
    int64_t count;
    int64_t dist;
    BlockKernels<BlockCodeletInplace<T>> k;
};

template <class T>
class OoplaceCCDirect final : public WithoutWorkspace<OoplacePlan<T>> {
   public:
    OoplaceCCDirect(int64_t n, const FftBatch* batch)
        : n(n),
          count(batch->count),
          inDist(batch->inDist == 0 ? 2 * n : batch->inDist),
          outDist(batch->outDist == 0 ? 2 * n : batch->outDist),
          k(n, sve256::Placement::Ooplace) {}

    // Backward transforms run from the output layout back to the input layout.
    void executeForward(const T* in, T* out, T*) const override {
        k.fwd(count, inDist, outDist, nullptr, in, out);
    }
    void executeBackward(const T* in, T* out, T*) const override {
        k.bwd(count, outDist, inDist, nullptr, in, out);
    }
    void executeForwardScaled(const T* scale, const T* in, T* out, T*) const override {
        k.fwdScaled(count, inDist, outDist, scale, in, out);
    }
    void executeBackwardScaled(const T* scale, const T* in, T* out, T*) const override {
        k.bwdScaled(count, outDist, inDist, scale, in, out);
    }
    std::string name() const override { return planName<T>("OoplaceCC<float", batchBody(n, count)); }

   private:
    int64_t n;
    int64_t count;
    int64_t inDist;
    int64_t outDist;
    BlockKernels<BlockCodeletOoplace<T>> k;
};

}  // namespace zelk::fft::sve256
