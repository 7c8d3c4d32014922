// Reference transforms and comparisons for the kernel and plan tests.
//
// The oracle is a direct DFT in long double (binary128 on AArch64) of the same T-rounded
// input; results are compared normwise, ||y - ref|| <= C eps_T log2(2N) ||ref||.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <random>
#include <type_traits>
#include <vector>

#include "kernels/precision.h"

namespace zelk::fft::testing {

using Elem = sve256::Element;
using LComplex = std::complex<long double>;

// Deterministic uniform values in [-1, 1), already rounded to T. The 32 random bits are
// scaled directly: the standard distributions cost microseconds per value under emulation.
inline std::vector<Elem> randomValues(size_t count, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<Elem> v(count);
    for (auto& x : v) x = Elem(double(rng()) * 0x1p-31 - 1.0);
    return v;
}

// exp(sign 2 pi i j k / n) with the exponent reduced exactly first; quarter turns exact.
inline LComplex unitRoot(int64_t jk, int64_t n, int sign) {
    const int64_t r = ((jk % n) + n) % n;
    if ((4 * r) % n == 0) {
        const LComplex quarter[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
        const LComplex w = quarter[4 * r / n];
        return sign > 0 ? w : std::conj(w);
    }
    const long double pi = 3.141592653589793238462643383279502884L;
    const long double a = sign * 2 * pi * (long double)r / (long double)n;
    return {cosl(a), sinl(a)};
}

// Direct DFT of n points read at x[2 * stride * j] (interleaved), sign -1 forward, with
// the unit roots rounded once from long double and the sums accumulated in Acc.
template <class Acc = long double>
std::vector<LComplex> referenceDft(const Elem* x, int64_t n, bool forward, int64_t stride = 1) {
    using C = std::complex<Acc>;
    std::vector<C> roots(static_cast<size_t>(n));
    for (int64_t m = 0; m < n; ++m) roots[size_t(m)] = C(unitRoot(m, n, forward ? -1 : 1));
    std::vector<LComplex> y(static_cast<size_t>(n));
    for (int64_t k = 0; k < n; ++k) {
        C acc = 0;
        for (int64_t j = 0; j < n; ++j) {
            const C xj((Acc)x[2 * stride * j], (Acc)x[2 * stride * j + 1]);
            acc += xj * roots[size_t((j * k) % n)];
        }
        y[size_t(k)] = LComplex(acc);
    }
    return y;
}

// The arithmetic of long sweeps and of the checks on long transforms: double for the half-
// and single-precision builds, whose error bounds lie nine or more orders of magnitude
// above double rounding (binary128 arithmetic is emulated in software and slow), long
// double for the double-precision build.
using Wide = std::conditional_t<(sizeof(Elem) < sizeof(double)), double, long double>;
using WComplex = std::complex<Wide>;

inline std::vector<WComplex> sweepReferenceDft(const Elem* x, int64_t n, bool forward) {
    const std::vector<LComplex> y = referenceDft<Wide>(x, n, forward);
    return std::vector<WComplex>(y.begin(), y.end());
}

// The same transform as referenceDft in O(n times the sum of the prime factors of n):
// decimation in time by the smallest prime factor, each level in Acc with roots of unity
// taken from one table of the whole length. The table is built in long double as products
// of two tables of about sqrt(n) roots each; the complex products are written out (the
// library's complex multiplication guards against infinities at a large cost in binary128).
template <class Acc = long double>
class ReferenceFft {
   public:
    using C = std::complex<Acc>;

    ReferenceFft(int64_t n, bool forward) : n(n), roots(static_cast<size_t>(n)), scratch(roots.size()) {
        const int sign = forward ? -1 : 1;
        int64_t block = 1;
        while (block * block < n) ++block;
        std::vector<LComplex> fine(static_cast<size_t>(block)), coarse(static_cast<size_t>(n / block + 1));
        for (int64_t m = 0; m < block; ++m) fine[size_t(m)] = unitRoot(m, n, sign);
        for (int64_t m = 0; m * block < n; ++m) coarse[size_t(m)] = unitRoot(m * block, n, sign);
        for (int64_t m = 0; m < n; ++m) roots[size_t(m)] = C(mul(coarse[size_t(m / block)], fine[size_t(m % block)]));
    }

    // The n-point DFT of a[0], a[step], ..., a[(n - 1) step] into y[0 .. n-1].
    void apply(const C* a, int64_t step, C* y) {
        if (n == 1) y[0] = a[0];
        else transform(a, step, n, y, 1, scratch.data());
    }

   private:
    template <class V>
    static V mul(const V& a, const V& b) {
        return V(a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real());
    }

    // The len-point DFT of a[0], a[step], ... into y[0 .. len-1]; roots of the sub-length are
    // every rootStep-th entry of the table. tmp holds len values of scratch.
    void transform(const C* a, int64_t step, int64_t len, C* y, int64_t rootStep, C* tmp) const {
        int64_t p = 2;
        while (p * p <= len && len % p != 0) ++p;
        if (p * p > len) p = len;
        const auto root = [&](int64_t e) -> const C& { return roots[size_t((e % len) * rootStep)]; };
        if (p == len) {
            for (int64_t k = 0; k < len; ++k) {
                C acc = 0;
                for (int64_t j = 0; j < len; ++j) acc += mul(a[j * step], root(j * k));
                y[k] = acc;
            }
            return;
        }
        const int64_t m = len / p;
        // Sub-transform r of the points r + p j lands in tmp[r m ...], using y as scratch.
        for (int64_t r = 0; r < p; ++r) transform(a + r * step, step * p, m, tmp + r * m, rootStep * p, y);
        for (int64_t k = 0; k < m; ++k)
            for (int64_t q = 0; q < p; ++q) {
                C acc = 0;
                for (int64_t r = 0; r < p; ++r) acc += mul(tmp[r * m + k], root(r * (k + m * q)));
                y[k + m * q] = acc;
            }
    }

    int64_t n;
    std::vector<C> roots, scratch;
};

template <class Acc = long double>
std::vector<LComplex> referenceFft(const Elem* x, int64_t n, bool forward, int64_t stride = 1) {
    std::vector<std::complex<Acc>> in(static_cast<size_t>(n)), out(in.size());
    for (int64_t j = 0; j < n; ++j) in[size_t(j)] = {(Acc)x[2 * stride * j], (Acc)x[2 * stride * j + 1]};
    ReferenceFft<Acc>(n, forward).apply(in.data(), 1, out.data());
    return std::vector<LComplex>(out.begin(), out.end());
}

// The DFT of every line of a along one dimension of length n whose points lie `inner`
// values apart (lines in blocks of n * inner values), in place.
template <class Acc>
void dftAlong(std::vector<std::complex<Acc>>& a, int64_t n, int64_t inner, bool forward) {
    ReferenceFft<Acc> f(n, forward);
    std::vector<std::complex<Acc>> line(static_cast<size_t>(n));
    for (int64_t base = 0; base < int64_t(a.size()); base += n * inner)
        for (int64_t i = 0; i < inner; ++i) {
            f.apply(a.data() + base + i, inner, line.data());
            for (int64_t k = 0; k < n; ++k) a[size_t(base + i + k * inner)] = line[size_t(k)];
        }
}

// The multi-dimensional DFT of packed interleaved values (the last dimension fastest),
// dimension by dimension.
template <class Acc = long double>
std::vector<LComplex> referenceFftMd(const Elem* x, const std::vector<int64_t>& lengths, bool forward) {
    size_t total = 1;
    for (int64_t n : lengths) total *= size_t(n);
    std::vector<std::complex<Acc>> a(total);
    for (size_t i = 0; i < total; ++i) a[i] = {(Acc)x[2 * i], (Acc)x[2 * i + 1]};
    int64_t inner = int64_t(total);
    for (int64_t n : lengths) dftAlong(a, n, inner /= n, forward);
    return std::vector<LComplex>(a.begin(), a.end());
}

// The distance from 1 to the next value of T (numeric_limits knows no _Float16).
inline double machineEpsilon() {
    return sizeof(Elem) == 2 ? 0x1p-10 : sizeof(Elem) == 4 ? 0x1p-23 : 0x1p-52;
}

// Normwise relative error of the n points at y (interleaved) against ref times scale. The
// squares are written out: std::norm goes through a square root of binary128.
inline double relativeError(const Elem* y, const std::vector<LComplex>& ref,
                            long double scale = 1) {
    long double err = 0, norm = 0;
    for (size_t k = 0; k < ref.size(); ++k) {
        const long double re = ref[k].real() * scale, im = ref[k].imag() * scale;
        const long double dre = (long double)y[2 * k] - re, dim = (long double)y[2 * k + 1] - im;
        err += dre * dre + dim * dim;
        norm += re * re + im * im;
    }
    return double(sqrtl(err / (norm > 0 ? norm : 1)));
}

// The accepted error of an n-point transform: C eps log2(2n), C fixed for every size.
inline double errorBound(int64_t n, double c = 2.0) {
    return c * machineEpsilon() * std::log2(2.0 * double(n));
}

// A NaN bit pattern that the code under test never produces: guard zones are filled with
// it and must still hold it afterwards.
inline Elem guardValue() {
    if constexpr (sizeof(Elem) == 2) {
        const uint16_t bits = 0x7e5a;
        Elem v;
        std::memcpy(&v, &bits, 2);
        return v;
    } else if constexpr (sizeof(Elem) == 4) {
        const uint32_t bits = 0x7fc5a5a5u;
        Elem v;
        std::memcpy(&v, &bits, 4);
        return v;
    } else {
        const uint64_t bits = 0x7ff8a5a5a5a5a5a5ull;
        Elem v;
        std::memcpy(&v, &bits, 8);
        return v;
    }
}

inline bool isGuard(Elem v) {
    const Elem g = guardValue();
    return std::memcmp(&v, &g, sizeof(Elem)) == 0;
}

// Indices in [begin, end) of `buf` that no longer hold the guard pattern. Blocks that still
// hold it are passed over with one comparison each (large guarded arrays are common).
inline std::vector<size_t> touchedGuards(const std::vector<Elem>& buf, size_t begin, size_t end) {
    static const std::vector<Elem> guards(4096, guardValue());
    std::vector<size_t> bad;
    end = end < buf.size() ? end : buf.size();
    for (size_t i = begin; i < end;) {
        const size_t block = end - i < guards.size() ? end - i : guards.size();
        if (std::memcmp(buf.data() + i, guards.data(), block * sizeof(Elem)) == 0) {
            i += block;
            continue;
        }
        for (const size_t last = i + block; i < last; ++i)
            if (!isGuard(buf[i])) bad.push_back(i);
    }
    return bad;
}

// ---- Real transforms ----
//
// Multi-dimensional real transforms of packed arrays, outermost dimension first, the last one
// real (length n, h = n/2): forward from the N0 x ... x n real values to the N0 x ... x (h+1)
// bins of the half spectrum, backward from a half spectrum to real values. Computed in Acc
// with unit roots rounded once from long double.

// Complex DFTs along every dimension but the last of a packed half spectrum.
template <class Acc>
void outerDfts(std::vector<std::complex<Acc>>& a, const std::vector<int64_t>& lengths, bool forward) {
    int64_t inner = lengths.back() / 2 + 1;
    for (size_t d = lengths.size() - 1; d-- > 0;) {
        dftAlong(a, lengths[d], inner, forward);
        inner *= lengths[d];
    }
}

template <class Acc = Wide>
std::vector<std::complex<Acc>> realForwardReference(const std::vector<Elem>& x, const std::vector<int64_t>& lengths) {
    const int64_t n = lengths.back(), bins = n / 2 + 1, rows = int64_t(x.size()) / n;
    std::vector<std::complex<Acc>> z(x.begin(), x.end()), X;
    dftAlong(z, n, 1, true);
    for (int64_t r = 0; r < rows; ++r) X.insert(X.end(), z.begin() + r * n, z.begin() + r * n + bins);
    outerDfts(X, lengths, true);
    return X;
}

// The backward transform: complex DFTs along the outer dimensions, then every row of bins
// X[0 .. n/2] as the half of a Hermitian spectrum (X[n - k] = conj X[k]): the real part of
// its backward DFT, to which the imaginary parts of bins 0 and n/2 do not contribute.
template <class Acc = Wide>
std::vector<Acc> realBackwardReference(std::vector<std::complex<Acc>> X, const std::vector<int64_t>& lengths) {
    outerDfts(X, lengths, false);
    const int64_t n = lengths.back(), bins = n / 2 + 1, rows = int64_t(X.size()) / bins;
    std::vector<std::complex<Acc>> z(static_cast<size_t>(rows * n));
    for (int64_t r = 0; r < rows; ++r)
        for (int64_t k = 0; k < n; ++k)
            z[size_t(r * n + k)] = k < bins ? X[size_t(r * bins + k)] : std::conj(X[size_t(r * bins + n - k)]);
    dftAlong(z, n, 1, false);
    std::vector<Acc> y;
    for (const auto& v : z) y.push_back(v.real());
    return y;
}

// Normwise relative distance of the values y from scale times want (equal lengths; complex
// values count as their two parts).
template <class Acc>
double normwiseDistance(const std::vector<Elem>& y, const std::vector<Acc>& want, Acc scale = 1) {
    Acc err = 0, norm = 0;
    for (size_t i = 0; i < want.size(); ++i) {
        const Acc w = want[i] * scale, d = Acc(y[i]) - w;
        err += d * d;
        norm += w * w;
    }
    return double(std::sqrt(err / (norm > 0 ? norm : 1)));
}

// The parts of complex values, interleaved.
template <class Acc>
std::vector<Acc> interleaved(const std::vector<std::complex<Acc>>& z) {
    std::vector<Acc> v;
    v.reserve(2 * z.size());
    for (const auto& c : z) {
        v.push_back(c.real());
        v.push_back(c.imag());
    }
    return v;
}

}  // namespace zelk::fft::testing
