// One-dimensional transforms over strided points: point k of a transform lies k * stride
// elements of T after its point 0, and the transforms of a batch are adjacent complex
// columns (distance 0 or 2) or lie a distance apart. Every pass runs column kernels across
// many columns at once, so these classes also serve as the column plans of composites
// (rank -1: one dimension {n, stride}, the batch {columns, 2, 0 or 2}).
//
// The classes share one frame: the strides and chunk steps of both sides, and a sweep that
// runs the transforms in chunks of adjacent columns, each chunk through the class's passes.
// A stride of 0 is read as 2 (one complex step), in the kernel arguments as in the default
// distances. Out of place, backward transforms read the output layout and write the input
// layout.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "kernels/codelet.h"
#include "plans/complex/col_kernels.h"
#include "plans/complex/plan.h"
#include "zelk/fft/twiddle_writers.h"
#include "zelk/fft/types.h"

namespace zelk::fft::sve256 {

// A stride as the kernels use it: 0 stands for one complex step.
inline int64_t pointStride(int64_t stride) {
    return stride == 0 ? 2 : stride;
}

// Whether the transforms of a batch are adjacent columns: distances 0 or 2 (out of place on
// both sides).
inline bool adjacentColumns(const FftBatch& batch, bool outOfPlace) {
    const auto unit = [](int64_t d) { return d == 0 || d == 2; };
    return unit(batch.inDist) && (!outOfPlace || unit(batch.outDist));
}

// The number of adjacent columns that a cache-blocked column pass transforms together, for
// columns of n points, v columns and cache sizes l1 and l2 in KiB: E times h groups of E
// columns, h filling at most half the level-1 cache with the chunk's scratch (B = 64 n
// bytes per group) when one group fits there, else at most a quarter of the level-2 cache,
// a quarter of the groups of the batch and 8 groups.
template <class T>
int64_t columnBlock(int64_t n, int64_t v, int32_t l1, int32_t l2) {
    constexpr int64_t E = elementsPerVector<T>;
    using Wide = __int128;
    const Wide B = Wide(64) * n;
    Wide h;
    if (B <= Wide(1024) * l1) {
        h = std::max<Wide>(Wide(512) * l1 / B, 1);
    } else {
        h = std::min({std::max<Wide>(v / (4 * E), 1), std::max<Wide>(Wide(256) * l2 / B, 1), Wide(8)});
    }
    return int64_t(E * h);
}

// How the transforms of a batch are grouped into chunks.
enum class Grouping {
    AllColumns,  // adjacent columns, one chunk
    OneColumn,   // one transform per chunk
    CacheSized,  // adjacent columns in chunks of columnBlock, else one per chunk
};

// Strides, count and chunking of a strided plan; in place the output side equals the input
// side.
struct StridedLayout {
    int64_t n;
    int64_t inStride, outStride;
    int64_t count;  // at least 1
    int64_t columnBlock;
    int64_t inStep, outStep;  // elements from one chunk to the next
};

// Adjacent columns step by the chunk width; otherwise each chunk is one transform and the
// step its distance, a distance of 0 standing for n times the stride of its side.
template <class T>
StridedLayout stridedLayout(const FftDim& dim, const FftBatch& batch, bool outOfPlace,
                            Grouping grouping, int32_t l1 = 0, int32_t l2 = 0) {
    StridedLayout s;
    s.n = dim.n;
    s.inStride = pointStride(dim.inStride);
    s.outStride = outOfPlace ? pointStride(dim.outStride) : s.inStride;
    s.count = std::max<int64_t>(batch.count, 1);
    const bool adjacent = adjacentColumns(batch, outOfPlace);
    if (grouping == Grouping::AllColumns) {
        s.columnBlock = s.count;
    } else if (grouping == Grouping::CacheSized && adjacent) {
        s.columnBlock = columnBlock<T>(s.n, s.count, l1, l2);
    } else {
        s.columnBlock = 1;
    }
    const auto step = [&](int64_t dist, int64_t stride) {
        if (adjacent) return 2 * s.columnBlock;
        return dist == 0 ? s.n * stride : dist;
    };
    s.inStep = step(batch.inDist, s.inStride);
    s.outStep = outOfPlace ? step(batch.outDist, s.outStride) : s.inStep;
    return s;
}

// The in-place form of a request's dimension and batch.
inline FftDim inplaceDim(int64_t n, int64_t stride) {
    return {n, stride, stride};
}
inline FftBatch inplaceBatch(int64_t count, int64_t dist) {
    return {count, dist, dist};
}

// "<n>_v<count>".
inline std::string columnsBody(int64_t n, int64_t count) {
    return std::to_string(n) + "_v" + std::to_string(count);
}

// Column tables that a caller has placed in a twiddle buffer: a reference to them.
template <class T>
struct PlacedTables {
    TwiddleBuffer<T> tables;
};

// The caller's handle, taken over, with the record's column tables written into its range
// when the range was unwritten.
template <class T>
TwiddleBuffer<T> takeColTables(TwiddleBuffer<T>& handle, const int32_t* record) {
    TwiddleBuffer<T> own = std::move(handle);
    if (isUnwritten(own.get())) writeColTwidTable<T>(record, own.get());
    return own;
}

// The chunk loop: chunks of columnBlock adjacent transforms (the last one narrower), each
// run through the passes P with the chunk's input and output, the strides of the pass and
// the caller's work memory. P provides
//   int64_t length() const;
//   uint64_t workspace(int64_t columnBlock) const;
//   template <bool Fwd, bool Scaled>
//   void run(const T* scale, int64_t columns, int64_t rowWidth, const T* in, int64_t inStride,
//            T* out, int64_t outStride, T* work) const;
// where rowWidth = 2 columnBlock is the width of the rows of a chunk's work area.
template <class P>
struct ChunkSweep {
    int64_t count;
    int64_t columnBlock;
    P passes;

    template <class... A>
    explicit ChunkSweep(const StridedLayout& l, A&&... passArgs)
        : count(l.count), columnBlock(l.columnBlock), passes(std::forward<A>(passArgs)...) {}

    int64_t length() const { return passes.length(); }
    uint64_t workspace() const { return passes.workspace(columnBlock); }

    template <bool Fwd, bool Scaled, class T>
    void run(const T* scale, const T* in, int64_t inStride, int64_t inStep, T* out,
             int64_t outStride, int64_t outStep, T* work) const {
        for (int64_t remaining = count;; in += inStep, out += outStep) {
            passes.template run<Fwd, Scaled>(scale, std::min(remaining, columnBlock),
                                             2 * columnBlock, in, inStride, out, outStride, work);
            remaining -= columnBlock;
            if (remaining <= 0) break;
        }
    }
};

// The frame of the in-place classes over a sweep S (length, count, workspace, run), which
// is built from the layout and the remaining constructor arguments.
template <class T, class S>
class InplaceStrided : public InplaceSlots<T, InplaceStrided<T, S>> {
   public:
    template <class... A>
    explicit InplaceStrided(const StridedLayout& l, A&&... sweepArgs)
        : stride(l.inStride), chunkStep(l.inStep), sweep(l, std::forward<A>(sweepArgs)...) {}

    uint64_t workspaceSize() const override { return sweep.workspace(); }
    std::string name() const override {
        return planName<T>("InplaceCC<float", columnsBody(sweep.length(), sweep.count));
    }

    template <bool Fwd, bool Scaled>
    void run(const T* scale, T* data, T* work) const {
        sweep.template run<Fwd, Scaled>(scale, data, stride, chunkStep, data, stride, chunkStep, work);
    }

   private:
    int64_t stride;
    int64_t chunkStep;
    S sweep;
};

template <class T, class S>
class OoplaceStrided : public OoplaceSlots<T, OoplaceStrided<T, S>> {
   public:
    template <class... A>
    explicit OoplaceStrided(const StridedLayout& l, A&&... sweepArgs)
        : inStride(l.inStride),
          outStride(l.outStride),
          inChunkStep(l.inStep),
          outChunkStep(l.outStep),
          sweep(l, std::forward<A>(sweepArgs)...) {}

    uint64_t workspaceSize() const override { return sweep.workspace(); }
    std::string name() const override {
        return planName<T>("OoplaceCC<float", columnsBody(sweep.length(), sweep.count));
    }

    // Backward transforms run from the output layout back to the input layout.
    template <bool Fwd, bool Scaled>
    void run(const T* scale, const T* in, T* out, T* work) const {
        if constexpr (Fwd)
            sweep.template run<Fwd, Scaled>(scale, in, inStride, inChunkStep, out, outStride, outChunkStep, work);
        else
            sweep.template run<Fwd, Scaled>(scale, in, outStride, outChunkStep, out, inStride, inChunkStep, work);
    }

   private:
    int64_t inStride, outStride;
    int64_t inChunkStep, outChunkStep;
    S sweep;
};

// A single column kernel of size n over the columns of a chunk.
template <class K>
class KernelPasses {
   public:
    explicit KernelPasses(int64_t n) : n(n), kernels(n) {}

    int64_t length() const { return n; }
    uint64_t workspace(int64_t) const { return 0; }

    template <bool Fwd, bool Scaled, class T>
    void run(const T* scale, int64_t columns, int64_t, const T* in, int64_t inStride, T* out,
             int64_t outStride, T*) const {
        const K k = kernels.template pick<Fwd, Scaled>();
        if constexpr (placementOf<K> == Placement::Inplace) k(columns, inStride, scale, out);
        else k(columns, inStride, outStride, scale, in, out);
    }

   private:
    int64_t n;
    ScalableKernels<K> kernels;
};

template <class T>
using InplaceKernelFrame = InplaceStrided<T, ChunkSweep<KernelPasses<ColCodeletInplace<T>>>>;
template <class T>
using OoplaceKernelFrame = OoplaceStrided<T, ChunkSweep<KernelPasses<ColCodeletOoplace<T>>>>;

// Lengths of one column kernel (record [1, n]) over adjacent columns: one kernel call
// transforms all of them.
template <class T>
class InplaceCCVecDirect final : public InplaceKernelFrame<T> {
   public:
    InplaceCCVecDirect(int64_t n, int64_t inStride, int64_t count)
        : InplaceKernelFrame<T>(stridedLayout<T>(inplaceDim(n, inStride), inplaceBatch(count, 2),
                                                 false, Grouping::AllColumns),
                                n) {}
};

template <class T>
class OoplaceCCVecDirect final : public OoplaceKernelFrame<T> {
   public:
    OoplaceCCVecDirect(const FftDim* dim, const FftBatch* batch)
        : OoplaceKernelFrame<T>(stridedLayout<T>(*dim, *batch, true, Grouping::AllColumns), dim->n) {}
};

// Lengths of one column kernel, transforms a distance apart: one kernel call per transform.
template <class T>
class InplaceCCVecLoop final : public InplaceKernelFrame<T> {
   public:
    InplaceCCVecLoop(int64_t n, int64_t inStride, int64_t count, int64_t inDist)
        : InplaceKernelFrame<T>(stridedLayout<T>(inplaceDim(n, inStride), inplaceBatch(count, inDist),
                                                 false, Grouping::OneColumn),
                                n) {}
};

template <class T>
class OoplaceCCVecLoop final : public OoplaceKernelFrame<T> {
   public:
    OoplaceCCVecLoop(const FftDim* dim, const FftBatch* batch)
        : OoplaceKernelFrame<T>(stridedLayout<T>(*dim, *batch, true, Grouping::OneColumn), dim->n) {}
};

}  // namespace zelk::fft::sve256
