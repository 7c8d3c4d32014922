// Element type of the library being built and the vector geometry that follows from it.
//
// Every source of a plug-in is compiled once per library with ZELK_FFT_BITS set to 16, 32 or 64;
// code that is generic in T is instantiated for `Element` only.
#pragma once

#include <complex>
#include <cstdint>

namespace zelk::fft::sve256 {

// Bytes in one SVE vector: the libraries are built and correct for 256-bit vectors only.
inline constexpr int vectorBytes = 32;

template <class T>
struct Precision {
    // Complex values per vector (L) and values of T per vector (E).
    static constexpr int lanesPerVector = vectorBytes / int(2 * sizeof(T));
    static constexpr int elementsPerVector = 2 * lanesPerVector;
    // The bit width of T as it appears in names ("16", "32", "64").
    static constexpr int bits = int(8 * sizeof(T));
};

template <class T>
inline constexpr int lanesPerVector = Precision<T>::lanesPerVector;
template <class T>
inline constexpr int elementsPerVector = Precision<T>::elementsPerVector;

}  // namespace zelk::fft::sve256

#ifdef ZELK_FFT_BITS
namespace zelk::fft::sve256 {
#if ZELK_FFT_BITS == 16
using Element = _Float16;
#elif ZELK_FFT_BITS == 32
using Element = float;
#elif ZELK_FFT_BITS == 64
using Element = double;
#else
#error "ZELK_FFT_BITS must be 16, 32 or 64"
#endif
static_assert(Precision<Element>::bits == ZELK_FFT_BITS);
}  // namespace zelk::fft::sve256
#endif
