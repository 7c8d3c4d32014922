// Helpers shared by the test suites: the element type of the build under test, values that
// differ between builds, and factor-record notation.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <complex>
#include <cstdint>
#include <cstdlib>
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

// Words copied to the very end of an accessible page with an inaccessible page behind it,
// so that reading past the last word faults. data() is null for no words, as the data of an
// empty list is.
class PageEndWords {
   public:
    explicit PageEndWords(const std::vector<int32_t>& words) : count(words.size()) {
        map = static_cast<char*>(mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE,
                                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        if (map == MAP_FAILED || mprotect(map + page, page, PROT_NONE) != 0) std::abort();
        start = reinterpret_cast<int32_t*>(map + page) - count;
        std::copy(words.begin(), words.end(), start);
    }
    ~PageEndWords() { munmap(map, 2 * page); }
    PageEndWords(const PageEndWords&) = delete;
    PageEndWords& operator=(const PageEndWords&) = delete;

    const int32_t* data() const { return count ? start : nullptr; }
    bool holds(const std::vector<int32_t>& words) const {
        return words.size() == count && std::equal(words.begin(), words.end(), start);
    }

   private:
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    size_t count;
    char* map;
    int32_t* start;
};

}  // namespace zelk::fft::testing
