// The library's exports: the two factory functions and the two pointer objects through
// which a host finds them by a plain symbol name.
#include <complex>
#include <memory>
#include <type_traits>

#include "factory/factories.h"

// Default visibility keeps each marked symbol exported, so a host can resolve it by name from the
// built library.
#define ZELK_FFT_EXPORT __attribute__((visibility("default")))
#define ZELK_FFT_JOIN3(a, b, c) a##b##c
// The two macro levels let ZELK_FFT_BITS expand to its number before ## pastes it; with bits 32
// and family _cc the name would be zelk_fft_seq_makeFactory_sve256_fp32_cc.
#define ZELK_FFT_MAKER_NAME(bits, family) \
    ZELK_FFT_JOIN3(zelk_fft_seq_makeFactory_sve256_fp, bits, family)

namespace zelk::fft::seq {

template <class T, class In, class Out>
std::unique_ptr<Factory<T, In, Out>> makeFactory_sve256(const Configuration& config) {
    // An input type equal to the element type means real input and gets the real factory; complex
    // input gets the complex factory.
    if constexpr (std::is_same_v<In, T>)
        return std::make_unique<sve256::FftSeqFactoryRC<T>>(config);
    else
        return std::make_unique<sve256::FftSeqFactoryCC<T>>(config);
}

using sve256::Element;
using Complex = std::complex<Element>;

template ZELK_FFT_EXPORT std::unique_ptr<Factory<Element, Complex, Complex>>
makeFactory_sve256<Element, Complex, Complex>(const Configuration&);
template ZELK_FFT_EXPORT std::unique_ptr<Factory<Element, Element, Complex>>
makeFactory_sve256<Element, Element, Complex>(const Configuration&);

extern "C" {
// extern is needed because a const object at namespace scope otherwise has internal linkage and
// would not be exported.
ZELK_FFT_EXPORT extern const FactoryMaker<Element, Complex, Complex> ZELK_FFT_MAKER_NAME(
    ZELK_FFT_BITS, _cc) = &makeFactory_sve256<Element, Complex, Complex>;
ZELK_FFT_EXPORT extern const FactoryMaker<Element, Element, Complex> ZELK_FFT_MAKER_NAME(
    ZELK_FFT_BITS, _rc) = &makeFactory_sve256<Element, Element, Complex>;
}

}  // namespace zelk::fft::seq
