// Column-twiddle groups of the stand-in's twiddle writers, shared by the column writer and
// the row writer (whose three-factor and radix-16 records begin with the groups of their
// middle passes).
//
// A chain of column passes over n = f1 * ... * fk: pass s, of radix R, comes after passes
// whose sizes multiply to M, and its region holds M - 1 groups of R - 1 complex values,
// group g - 1 (for output g of the earlier passes) holding exp(+2 pi i g m / (M R)) for
// m = 1 .. R - 1. Output 0 has no group. The regions follow one another in pass order.
#pragma once

#include <complex>
#include <cstdint>

#include "host/core/unit_root.h"

namespace zelk::standin {

// Stores z at dst as (real, imaginary); returns the position after it.
template <class T>
T* putComplex(T* dst, std::complex<T> z) {
    dst[0] = z.real();
    dst[1] = z.imag();
    return dst + 2;
}

// The region of one pass of radix R after passes whose sizes multiply to M, from dst on;
// returns its end.
template <class T>
T* writeColumnPass(int64_t M, int64_t R, T* dst) {
    for (int64_t g = 1; g < M; ++g)
        for (int64_t m = 1; m < R; ++m) dst = putComplex(dst, unitRoot<T>(__int128(g) * m, M * R));
    return dst;
}

// The regions of the passes 2 .. count of the factors f[0 .. count-1], a radix-16 run
// ((16 << 16) | c) counting as c passes of 16, from dst on; returns their end. The groups of
// a run's stages are in the order the radix-16 recursion reads them: its innermost stage
// first, each stage's groups by increasing g.
template <class T>
T* writeColumnPasses(const int32_t* f, int count, T* dst) {
    int64_t M = 1;
    for (int i = 0; i < count; ++i) {
        const bool run = f[i] >= 0x10000;
        const int64_t R = run ? f[i] >> 16 : f[i];
        const int stages = run ? f[i] & 0xFFFF : 1;
        for (int s = 0; s < stages; ++s) {
            dst = writeColumnPass(M, R, dst);
            M *= R;
        }
    }
    return dst;
}

}  // namespace zelk::standin
