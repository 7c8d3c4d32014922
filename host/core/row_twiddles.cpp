// Stand-in for the host's row-twiddle writer: the tables of the contiguous split and
// radix-16 plans, laid out for the row kernels of a build with L complex lanes per vector.
//
// The range of a record [k, f1, ..., fk] (k >= 2) holds, from its start:
//  1. the column groups of the passes between the first and the last one (none for two
//     factors; the middle pass of three factors, or the stage tables of a radix-16 run);
//  2. from the next multiple of 2L values of T, the row table of the last pass: full blocks
//     of L columns, m-major (one vector of L entries per point m = 1 .. fk - 1), then one
//     row of P entries per trailing column, from m = 1 when fk - 1 is a multiple of L and
//     otherwise from m = 0 (whose entry is exactly 1) with P - fk filler entries.
// A Bluestein record (n > 0) of a padded length m = f1 ... fk and a length n has the tables
// of its sub-plan (the split record above; none for one factor), then, from the next
// multiple of 2L values, the chirp c[j] = exp(+i pi j^2 / n) for j < n, and from the next
// multiple of 2L again the untransformed filter b of m' = m rounded up to L values:
// b[0] = c[0]/m, b[d] = b[m - d] = c[d]/m for 0 < d < n, zeros elsewhere. j^2 is reduced
// modulo 2n exactly in 128-bit integers before any trigonometry.
// A real record (real = true, n = h the half length of an even real row) gets the twiddles
// of the post-processing: exp(-i pi k / h) for k = 1 .. floor(h/2), then zeros to a whole
// vector of L values; the record is not read.
// Every value is computed in binary128 and rounded once; gaps and fillers are written as 0,
// so the whole range that the planner reserves is written and nothing beyond it.
#include <complex>
#include <cstdint>

#include "host/core/col_groups.h"
#include "host/core/unit_root.h"
#include "zelk/fft/twiddle_writers.h"

namespace zelk::fft {
namespace {

using standin::putComplex;
using standin::unitRoot;
using standin::writeColumnPasses;

constexpr int32_t bluesteinBit = 0x100;

template <class T>
T* putZeros(T* dst, int64_t values) {
    for (int64_t i = 0; i < values; ++i) dst[i] = T(0);
    return dst + values;
}

// Entries of the trailing rows of a last pass of radix r: r - 1 when r - 1 is a multiple
// of L (the rows start at m = 1), otherwise r rounded up to a multiple of the smaller of L
// and the least power of two not below r.
int64_t tailRowLength(int64_t r, int64_t L) {
    if (r % L == 1) return r - 1;
    int64_t pow2 = 1;
    while (pow2 < r) pow2 *= 2;
    const int64_t q = pow2 < L ? pow2 : L;
    return (r + q - 1) / q * q;
}

// Row table of a last pass of radix R over count columns, t(j, m) = exp(+2 pi i j m / n).
template <int L, class T>
T* writeLastPass(int64_t count, int64_t R, T* dst) {
    const int64_t n = count * R;
    const int64_t full = count - count % L;
    for (int64_t b = 0; b < full; b += L)
        for (int64_t m = 1; m < R; ++m)
            for (int64_t i = 0; i < L; ++i)
                dst = putComplex(dst, unitRoot<T>(__int128(b + i) * m, n));
    const int64_t P = tailRowLength(R, L);
    const bool fromOne = P == R - 1;
    for (int64_t j = full; j < count; ++j) {
        for (int64_t m = fromOne ? 1 : 0; m < R; ++m)
            dst = putComplex(dst, unitRoot<T>(__int128(j) * m, n));
        if (!fromOne) dst = putZeros(dst, 2 * (P - R));
    }
    return dst;
}

// Columns of the last pass: the product of every factor but the last.
int64_t lastPassColumns(const int32_t* f, int count) {
    int64_t m = 1;
    for (int i = 0; i < count; ++i) {
        const bool run = f[i] >= 0x10000;
        for (int s = 0; s < (run ? f[i] & 0xFFFF : 1); ++s) m *= run ? f[i] >> 16 : f[i];
    }
    return m;
}

// Zeros up to the next multiple of q values from start.
template <class T>
T* padTo(T* start, T* dst, int64_t q) {
    return putZeros(dst, (q - (dst - start) % q) % q);
}

// The tables of a contiguous split or radix-16 record (two or three factors); returns the
// end of the range.
template <int L, class T>
T* writeSplitTables(const int32_t* record, T* dst) {
    const int k = record[0] & 0xFF;
    if (k < 2) return dst;
    const int32_t* f = record + 1;
    T* const start = dst;
    dst = writeColumnPasses(f, k - 1, dst);
    dst = padTo(start, dst, 2 * L);
    dst = writeLastPass<L>(lastPassColumns(f, k - 1), f[k - 1], dst);
    return padTo(start, dst, 2 * L);
}

// c[j] = exp(+i pi j^2 / n) = exp(+2 pi i (j^2 mod 2n) / 2n) in binary128. A Bluestein
// length has 2n - 1 <= m < 2^63, so 2n fits in 64 bits and the 128-bit square of j < n is
// exact.
std::complex<long double> chirpValue(int64_t j, int64_t n) {
    return unitRoot<long double>(__int128(j) * j, 2 * n);
}

template <class T>
std::complex<T> rounded(std::complex<long double> z) {
    return {T(z.real()), T(z.imag())};
}

// The sub-plan's tables, the chirp and the untransformed filter of a Bluestein record.
template <int L, class T>
void writeBluesteinTables(int64_t n, const int32_t* record, T* dst) {
    dst = writeSplitTables<L>(record, dst);
    T* const chirp = dst;
    for (int64_t j = 0; j < n; ++j) dst = putComplex(dst, rounded<T>(chirpValue(j, n)));
    dst = padTo(chirp, dst, 2 * L);
    const int64_t m = lastPassColumns(record + 1, record[0] & 0xFF);
    T* const filter = dst;
    for (int64_t d = 0; d < m; ++d) {
        const int64_t j = d < n ? d : m - d < n ? m - d : -1;
        dst = j < 0 ? putZeros(dst, 2) : putComplex(dst, rounded<T>(chirpValue(j, n) / (long double)m));
    }
    padTo(filter, dst, 2 * L);
}

// The post-processing twiddles of a real row of half length h: tw[k - 1] = exp(-i pi k / h)
// for k = 1 .. floor(h/2), then zeros up to a whole vector of L values.
template <int L, class T>
void writeRealTables(int64_t h, T* dst) {
    T* const start = dst;
    for (int64_t k = 1; k <= h / 2; ++k) dst = putComplex(dst, unitRoot<T>(-k, 2 * h));
    padTo(start, dst, 2 * L);
}

}  // namespace

template <int L, class T>
void writeRowTwidTable(bool real, int64_t n, const int32_t* record, T* dst) {
    if (real) {
        if (n > 0) writeRealTables<L>(n, dst);
        return;
    }
    const bool bluestein = (record[0] & bluesteinBit) != 0;
    if (n > 0 && bluestein)
        writeBluesteinTables<L>(n, record, dst);
    else if (n == 0 && !bluestein)
        writeSplitTables<L>(record, dst);
}

template void writeRowTwidTable<8, _Float16>(bool, int64_t, const int32_t*, _Float16*);
template void writeRowTwidTable<4, float>(bool, int64_t, const int32_t*, float*);
template void writeRowTwidTable<2, double>(bool, int64_t, const int32_t*, double*);

}  // namespace zelk::fft
