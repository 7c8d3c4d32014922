// What every plan class shares: the interface the host calls, the name frame and the test
// for twiddle storage that is not yet written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "kernels/precision.h"
#include "zelk/fft/plan.h"

namespace zelk::fft::sve256 {

template <class T>
using InplacePlan = Plan<T, fft::Placement::Inplace>;
template <class T>
using OoplacePlan = Plan<T, fft::Placement::Ooplace>;
template <class T, bool OutOfPlace>
using PlanOf = std::conditional_t<OutOfPlace, OoplacePlan<T>, InplacePlan<T>>;

// Runs one execute operation of a sub-plan, chosen at compile time; scale is read only by
// the scaled operations.
template <bool Fwd, bool Scaled, class T>
void runPlan(const InplacePlan<T>& plan, const T* scale, T* data, T* work) {
    if constexpr (Fwd && Scaled) plan.executeForwardScaled(scale, data, work);
    else if constexpr (Fwd) plan.executeForward(data, work);
    else if constexpr (Scaled) plan.executeBackwardScaled(scale, data, work);
    else plan.executeBackward(data, work);
}
template <bool Fwd, bool Scaled, class T>
void runPlan(const OoplacePlan<T>& plan, const T* scale, const T* in, T* out, T* work) {
    if constexpr (Fwd && Scaled) plan.executeForwardScaled(scale, in, out, work);
    else if constexpr (Fwd) plan.executeForward(in, out, work);
    else if constexpr (Scaled) plan.executeBackwardScaled(scale, in, out, work);
    else plan.executeBackward(in, out, work);
}

// Plans that need no work memory.
template <class Interface>
class WithoutWorkspace : public Interface {
   public:
    uint64_t workspaceSize() const override { return 0; }
    bool alwaysTrue() const override { return true; }
};

// The four execute slots of a plan class D, forwarded to its one template
//   D::run<Fwd, Scaled>(scale, data, work)        (in place)
//   D::run<Fwd, Scaled>(scale, in, out, work)     (out of place)
// whose scale is null in the plain slots.
template <class T, class D>
class InplaceSlots : public InplacePlan<T> {
   public:
    void executeForward(T* data, T* work) const override { self().template run<true, false>(nullptr, data, work); }
    void executeBackward(T* data, T* work) const override { self().template run<false, false>(nullptr, data, work); }
    void executeForwardScaled(const T* scale, T* data, T* work) const override {
        self().template run<true, true>(scale, data, work);
    }
    void executeBackwardScaled(const T* scale, T* data, T* work) const override {
        self().template run<false, true>(scale, data, work);
    }
    bool alwaysTrue() const override { return true; }

   private:
    const D& self() const { return static_cast<const D&>(*this); }
};

template <class T, class D>
class OoplaceSlots : public OoplacePlan<T> {
   public:
    void executeForward(const T* in, T* out, T* work) const override {
        self().template run<true, false>(nullptr, in, out, work);
    }
    void executeBackward(const T* in, T* out, T* work) const override {
        self().template run<false, false>(nullptr, in, out, work);
    }
    void executeForwardScaled(const T* scale, const T* in, T* out, T* work) const override {
        self().template run<true, true>(scale, in, out, work);
    }
    void executeBackwardScaled(const T* scale, const T* in, T* out, T* work) const override {
        self().template run<false, true>(scale, in, out, work);
    }
    bool alwaysTrue() const override { return true; }

   private:
    const D& self() const { return static_cast<const D&>(*this); }
};

// "<prefix><bits>_t>(<body>)", e.g. "InplaceCC<float32_t>(64_b1)". The prefix names the
// placement and family ("InplaceCC<float", "OoplaceRC<float", ...); the word float stands
// for the element type in every build, the digits tell its width.
template <class T>
std::string planName(std::string_view prefix, const std::string& body) {
    std::string s(prefix);
    s += std::to_string(Precision<T>::bits);
    s += "_t>(";
    s += body;
    s += ')';
    return s;
}

// A batch count of 0 computes one transform and prints as 1; any other prints as it is.
inline std::string batchCount(int64_t count) {
    return std::to_string(count == 0 ? 1 : count);
}
inline std::string batchBody(int64_t n, int64_t count) {
    return std::to_string(n) + "_b" + batchCount(count);
}

// A negative first element marks a twiddle range whose tables are not written yet; half
// precision is compared in single precision, and a NaN is no marker.
template <class T>
bool isUnwritten(const T* range) {
    return float(range[0]) < 0.0f;
}

}  // namespace zelk::fft::sve256

// A plan class of its own name over a frame class template shared by several classes, with
// the frame's constructors: ZELK_PLAN_CLASS(InplaceCCDirect2d, DirectMd, T, false, 2, true).
#define ZELK_PLAN_CLASS(Name, Frame, ...)                       \
    template <class T>                                          \
    class Name final : public Frame<__VA_ARGS__> {              \
        using Frame<__VA_ARGS__>::Frame;                        \
    }
