// The frame of the batched classes whose transforms are computed one after the other: the
// batch fields, the batch loop of the four execute operations, the workspace and the name.
// A class supplies its passes as a type P with
//   int64_t length() const;                     the transform length n
//   uint64_t workspace() const;                 work memory of one transform, elements of T
//   template <bool Fwd, bool Scaled>
//   void run(const T* scale, const T* x, T* y, T* work) const;
// run transforms the item at x into y (x == y in place), applying the scale once when
// Scaled. One-dimensional passes are named by their length and the batch count; passes of
// other shapes provide the whole body of the name instead:
//   std::string body(int64_t count) const;
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>

#include "plans/complex/plan.h"
#include "zelk/fft/types.h"

namespace zelk::fft::sve256 {

// The distances between the items of a batch, in elements of T, as a plan stores them.
struct ItemSteps {
    int64_t in, out;
};

// The name prefix of a placement: "InplaceCC<float" and "OoplaceCC<float", or, for passes
// that declare `static constexpr bool realFamily = true`, "InplaceRC<float" and
// "OoplaceRC<float".
template <class P>
constexpr const char* namePrefix(bool outOfPlace) {
    if constexpr (requires { P::realFamily; }) return outOfPlace ? "OoplaceRC<float" : "InplaceRC<float";
    else return outOfPlace ? "OoplaceCC<float" : "InplaceCC<float";
}

// "<n>_b<count>" of one-dimensional passes, or the body that the passes form themselves.
template <class P>
std::string batchedBody(const P& passes, int64_t count) {
    if constexpr (requires { passes.body(count); }) return passes.body(count);
    else return batchBody(passes.length(), count);
}

// The batch loop: at least one transform, the input and output advancing by their steps.
template <bool Fwd, bool Scaled, class T, class P>
void runBatch(const P& passes, const T* scale, int64_t count, const T* in, int64_t inStep, T* out,
              int64_t outStep, T* work) {
    int64_t t = 0;
    do {
        passes.template run<Fwd, Scaled>(scale, in + t * inStep, out + t * outStep, work);
    } while (++t < count);
}

template <class T, class P>
class InplaceBatched : public InplaceSlots<T, InplaceBatched<T, P>> {
   public:
    // A distance of 0 means packed transforms (2n); the remaining arguments build the passes.
    template <class... A>
    InplaceBatched(int64_t n, int64_t count, int64_t inDist, A&&... passArgs)
        : InplaceBatched(ItemSteps{inDist == 0 ? 2 * n : inDist, 0}, count, std::forward<A>(passArgs)...) {}
    // Items steps.in apart.
    template <class... A>
    InplaceBatched(ItemSteps steps, int64_t count, A&&... passArgs)
        : count(count), dist(steps.in), passes(std::forward<A>(passArgs)...) {}

    uint64_t workspaceSize() const override { return passes.workspace(); }
    std::string name() const override { return planName<T>(namePrefix<P>(false), batchedBody(passes, count)); }
    const P& itemPasses() const { return passes; }

    template <bool Fwd, bool Scaled>
    void run(const T* scale, T* data, T* work) const {
        runBatch<Fwd, Scaled>(passes, scale, count, data, dist, data, dist, work);
    }

   private:
    int64_t count;
    int64_t dist;
    P passes;
};

template <class T, class P>
class OoplaceBatched : public OoplaceSlots<T, OoplaceBatched<T, P>> {
   public:
    template <class... A>
    OoplaceBatched(int64_t n, const FftBatch* batch, A&&... passArgs)
        : OoplaceBatched(ItemSteps{batch->inDist == 0 ? 2 * n : batch->inDist,
                                   batch->outDist == 0 ? 2 * n : batch->outDist},
                         batch->count, std::forward<A>(passArgs)...) {}
    template <class... A>
    OoplaceBatched(ItemSteps steps, int64_t count, A&&... passArgs)
        : count(count), inDist(steps.in), outDist(steps.out), passes(std::forward<A>(passArgs)...) {}

    uint64_t workspaceSize() const override { return passes.workspace(); }
    std::string name() const override { return planName<T>(namePrefix<P>(true), batchedBody(passes, count)); }
    const P& itemPasses() const { return passes; }

    // Backward transforms run from the output layout back to the input layout.
    template <bool Fwd, bool Scaled>
    void run(const T* scale, const T* in, T* out, T* work) const {
        if constexpr (Fwd) runBatch<Fwd, Scaled, T>(passes, scale, count, in, inDist, out, outDist, work);
        else runBatch<Fwd, Scaled, T>(passes, scale, count, in, outDist, out, inDist, work);
    }

   private:
    int64_t count;
    int64_t inDist;
    int64_t outDist;
    P passes;
};

// The frame of either placement.
template <class T, bool OutOfPlace, class P>
using BatchedFrame = std::conditional_t<OutOfPlace, OoplaceBatched<T, P>, InplaceBatched<T, P>>;

}  // namespace zelk::fft::sve256
