// Helpers shared by the test suites: the element type of the build under test, values that
// differ between builds, and factor-record notation.
#pragma once

#include <complex>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "factory/factories.h"
#include "factory/planning.h"
#include "kernels/precision.h"
#include "kernels/sizes.h"

namespace zelk::fft::testing {

using T = sve256::Element;
using Complex = std::complex<T>;
using ComplexFactory = Factory<T, Complex, Complex>;
using RealFactory = Factory<T, T, Complex>;
using Record = std::vector<int32_t>;

inline constexpr int bits = sve256::Precision<T>::bits;
inline constexpr int L = sve256::lanesPerVector<T>;
inline constexpr int E = sve256::elementsPerVector<T>;

// A value that depends on the build: the half-, single- and double-precision one.
template <class V>
struct PerBuild {
    V fp16, fp32, fp64;
    const V& get() const { return bits == 16 ? fp16 : bits == 32 ? fp32 : fp64; }
};

// The factor word for j stages of radix 16.
constexpr int32_t run16(int j) {
    return sve256::radix16Run + j;
}

inline std::unique_ptr<ComplexFactory> makeComplex(const Configuration& config = {}) {
    return seq::makeFactory_sve256<T, Complex, Complex>(config);
}
inline std::unique_ptr<RealFactory> makeReal(const Configuration& config = {}) {
    return seq::makeFactory_sve256<T, T, Complex>(config);
}

// Calls run(factory) on a new real or complex factory.
template <class Run>
void withFactory(bool real, Run run) {
    if (real)
        run(*makeReal());
    else
        run(*makeComplex());
}

// A shape of the given lengths with default strides.
inline std::vector<FftDim> shape(std::initializer_list<int64_t> lengths) {
    std::vector<FftDim> dims;
    for (int64_t n : lengths) dims.push_back({n, 0, 0});
    return dims;
}

}  // namespace zelk::fft::testing
