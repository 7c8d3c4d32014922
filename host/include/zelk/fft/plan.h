// Plan interfaces as the host calls them. The order of the virtual functions is part of
// the binary interface between the host and the plug-ins: do not reorder.
#pragma once

#include <cstdint>
#include <string>

namespace zelk::fft {

enum class Placement { Inplace, Ooplace };

template <class T, Placement P>
class Plan;

template <class T>
class Plan<T, Placement::Inplace> {
   public:
    virtual void executeForward(T* data, T* work) const = 0;
    virtual void executeBackward(T* data, T* work) const = 0;
    virtual void executeForwardScaled(const T* scale, T* data, T* work) const = 0;
    virtual void executeBackwardScaled(const T* scale, T* data, T* work) const = 0;
    virtual ~Plan() = default;
    // Elements of T of work memory that every execute call needs.
    virtual uint64_t workspaceSize() const = 0;
    virtual bool alwaysTrue() const = 0;
    virtual std::string name() const = 0;
};

// The input and output arrays of an out-of-place plan must not overlap: the output is
// written while the input is still being read, so a call with in == out, or with arrays
// that share any element, gives a wrong result. The input is never written. The backward
// operations read the output layout and write the input layout.
template <class T>
class Plan<T, Placement::Ooplace> {
   public:
    virtual void executeForward(const T* in, T* out, T* work) const = 0;
    virtual void executeBackward(const T* in, T* out, T* work) const = 0;
    virtual void executeForwardScaled(const T* scale, const T* in, T* out, T* work) const = 0;
    virtual void executeBackwardScaled(const T* scale, const T* in, T* out, T* work) const = 0;
    virtual ~Plan() = default;
    virtual uint64_t workspaceSize() const = 0;
    virtual bool alwaysTrue() const = 0;
    virtual std::string name() const = 0;
};

// Backward complex-to-real stage of out-of-place real transforms.
template <class T>
class SplitC2RPlan {
   public:
    virtual void execute(int mode, T* rows, T* lastBins, T* work) const = 0;
    virtual ~SplitC2RPlan() = default;
    virtual uint64_t workspaceSize() const = 0;
};

}  // namespace zelk::fft
