// The plans of rank-0 requests: nothing to transform, nothing to read or write.
#pragma once

#include "plans/complex/plan.h"

namespace zelk::fft::sve256 {

// In-place plan of a rank-0 request: all four execute operations return at once, so data, scale
// and work memory are neither read nor written, and no workspace is asked for.
template <class T>
class InplaceCCNull final : public WithoutWorkspace<InplacePlan<T>> {
   public:
    void executeForward(T*, T*) const override {}
    void executeBackward(T*, T*) const override {}
    void executeForwardScaled(const T*, T*, T*) const override {}
    void executeBackwardScaled(const T*, T*, T*) const override {}
    std::string name() const override { return "InplaceCCNull"; }
};

// Out-of-place counterpart: the input is never read and the output is never written, so out keeps
// whatever it held before the call.
template <class T>
class OoplaceCCNull final : public WithoutWorkspace<OoplacePlan<T>> {
   public:
    void executeForward(const T*, T*, T*) const override {}
    void executeBackward(const T*, T*, T*) const override {}
    void executeForwardScaled(const T*, const T*, T*, T*) const override {}
    void executeBackwardScaled(const T*, const T*, T*, T*) const override {}
    std::string name() const override { return "OoplaceCCNull"; }
};

}  // namespace zelk::fft::sve256
