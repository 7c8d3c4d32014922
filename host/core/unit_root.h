// Unit roots for the stand-in's twiddle writers: each value is computed in long double
// (binary128 on AArch64) from an exponent reduced exactly in integers, and rounded once to
// the element type.
#pragma once

#include <cmath>
#include <complex>
#include <cstdint>

namespace zelk::standin {

// exp(+2 pi i num / den) rounded once to T, for den > 0 and any num (negative too). The
// exponent is reduced modulo den in 128-bit integers first, so the angle handed to the
// trigonometry lies in [0, 2 pi) whatever the size of num; multiples of a quarter turn are
// exact.
template <class T>
std::complex<T> unitRoot(__int128 num, int64_t den) {
    __int128 r = num % den;
    if (r < 0) r += den;
    const __int128 quarter4 = 4 * r;
    if (quarter4 % den == 0) {
        static constexpr int re[4] = {1, 0, -1, 0};
        static constexpr int im[4] = {0, 1, 0, -1};
        const int q = int(quarter4 / den);
        return {T(re[q]), T(im[q])};
    }
    const long double pi = 3.141592653589793238462643383279502884197L;
    // Fold into the first half-turn (and its mirror) so the argument stays small.
    const bool lower = 2 * r > den;
    const long double a = 2 * pi * (long double)(lower ? den - r : r) / (long double)den;
    const long double c = std::cos(a);
    const long double s = std::sin(a);
    return {T(c), T(lower ? -s : s)};
}

}  // namespace zelk::standin
