// The stand-in host's column-twiddle writer: exactly the range that the planner reserves for
// a record, the roots of every pass in their regions, and column passes that read them
// (plain kernel for output 0, column-twiddle kernels with aux advancing group by group, the
// radix-16 group pass for a run) composing the DFT of the whole length.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <string>
#include <vector>

#include "kernels/codelet.h"
#include "tests/reference.h"
#include "tests/test_support.h"
#include "zelk/fft/twiddle_writers.h"

namespace zelk::fft::testing {
namespace {

using namespace sve256;
using Ooplace = ColCodeletOoplace<T>;

std::string show(const Record& r) {
    std::string s = "[" + std::to_string(r[0] & 0xFF);
    for (size_t i = 1; i < r.size(); ++i)
        s += ", " +
             (r[i] >= radix16Run ? "16^" + std::to_string(r[i] & 0xFFFF) : std::to_string(r[i]));
    return s + "]";
}

// The passes of a record's factors, a radix-16 run as its stages: (M, R) per pass.
std::vector<std::pair<int64_t, int64_t>> passes(const Record& r) {
    std::vector<std::pair<int64_t, int64_t>> p;
    int64_t M = 1;
    for (size_t i = 1; i < r.size(); ++i) {
        const bool run = r[i] >= radix16Run;
        for (int s = 0; s < (run ? (r[i] & 0xFFFF) : 1); ++s) {
            const int64_t R = run ? 16 : r[i];
            p.push_back({M, R});
            M *= R;
        }
    }
    return p;
}

int64_t length(const Record& r) {
    int64_t n = 1;
    for (auto [M, R] : passes(r)) n = M * R;
    return n;
}

// Half the distance between v and its neighbour away from zero: the most by which a value
// rounded once to T may differ from the exact one.
long double halfUlp(T v) {
    const int digits = sizeof(T) == 2 ? 11 : sizeof(T) == 4 ? 24 : 53;
    const int minExp = sizeof(T) == 2 ? -14 : sizeof(T) == 4 ? -126 : -1022;
    int e = 0;
    std::frexp((long double)v, &e);
    return std::ldexp(1.0L, std::max(e - 1, minExp) - digits);
}

// Written from the record on: every pass's groups of exp(+2 pi i g m / (M R)), to within
// one rounding, then zeros up to the size that twiddleSize reserves for the record of a
// strided dimension (which is the column part of every record that has column passes);
// nothing beyond; the first value, once written, not negative.
TEST(ColTwiddleWriter, WritesTheRootsOfEveryPassInExactlyTheReservedRange) {
    const Record records[] = {
        {2, 3, 4},         {2, 2, 2},           {2, 12, 5},           {2, 14, 5},
        {2, 7, 10},        {3, 3, 4, 5},        {3, 2, 6, 11},        {1, 64},
        {2, 16, run16(1)}, {3, 3, run16(1), 8}, {3, 8, run16(2), 16}, {3, 11, run16(1), 64}};
    for (const Record& r : records) {
        SCOPED_TRACE(show(r));
        const FftDim dim{length(r), 0, 0};
        const int64_t size = sve256::twiddleSize<T>(1, &dim, sve256::allStrided, r.data());
        const size_t guard = 64;
        std::vector<T> t(size_t(size) + guard, guardValue());
        writeColTwidTable<T>(r.data(), t.data());
        EXPECT_TRUE(touchedGuards(t, size_t(size), t.size()).empty()) << "written beyond the range";
        int64_t e = 0;
        for (auto [M, R] : passes(r)) {
            for (int64_t g = 1; g < M; ++g)
                for (int64_t m = 1; m < R; ++m, ++e) {
                    const LComplex want = unitRoot(g * m, M * R, 1);
                    const T re = t[size_t(2 * e)], im = t[size_t(2 * e + 1)];
                    ASSERT_LE(fabsl((long double)re - want.real()), halfUlp(re))
                        << "pass M=" << M << " R=" << R << " g=" << g << " m=" << m;
                    ASSERT_LE(fabsl((long double)im - want.imag()), halfUlp(im))
                        << "pass M=" << M << " R=" << R << " g=" << g << " m=" << m;
                }
        }
        for (int64_t i = 2 * e; i < size; ++i) EXPECT_EQ(t[size_t(i)], T(0)) << "padding " << i;
        if (size > 0) EXPECT_FALSE(std::signbit((double)t[0])) << "first value negative";
    }
}

KernelPtr colEntry(int64_t n, int slot) {
    return codeletTable.col[lowerBound(colCodeletSizes, n) * colSlotsPerRow + slot];
}

// Columns of B transforms of length n, point j of column b at 2b + j S (S = 2B).
struct Transforms {
    int64_t n, B, S;
    std::vector<T> data;
    Transforms(int64_t n_, int64_t B_, uint32_t seed)
        : n(n_), B(B_), S(2 * B_), data(randomValues(size_t(2 * n_ * B_), seed)) {}
    double error(const std::vector<T>& out, bool fwd) const {
        double worst = 0;
        std::vector<T> x(size_t(2 * n)), y(size_t(2 * n));
        for (int64_t b = 0; b < B; ++b) {
            for (int64_t j = 0; j < 2 * n; ++j) {
                x[size_t(j)] = data[size_t(2 * b + (j / 2) * S + j % 2)];
                y[size_t(j)] = out[size_t(2 * b + (j / 2) * S + j % 2)];
            }
            worst = std::max(worst, relativeError(y.data(), referenceDft(x.data(), n, fwd)));
        }
        return worst;
    }
};

// Decimation in time through the record's passes, each a column pass as the strided split
// plans run them: after the passes whose sizes multiply to M, output g of residue class rho
// (mod D R, D = n / (M R)) sits at point rho + D R g; pass s of radix R takes, for every g,
// the R classes rho' + D m by the plain kernel (g = 0) or the column-twiddle kernel with
// group g of its region, and leaves output g + M q of class rho' at point rho' + D (g + M q).
TEST(ColumnPasses, ComposeTheTransformOfTheRecord) {
    const Record records[] = {
        {2, 3, 4},  {2, 12, 5}, {2, 4, 12}, {2, 7, 9},  {2, 11, 2}, {2, 3, 13},   {2, 2, 14},
        {2, 4, 15}, {2, 3, 16}, {2, 2, 18}, {2, 3, 20}, {2, 2, 21}, {2, 3, 22},   {2, 2, 24},
        {2, 3, 25}, {2, 2, 26}, {2, 3, 27}, {2, 2, 28}, {2, 3, 30},   {2, 2, 32},   {2, 2, 33},
        {2, 2, 35}, {2, 2, 36}, {2, 2, 40}, {2, 2, 42}, {2, 2, 45}, {2, 2, 64},   {3, 3, 4, 5},
        {3, 2, 6, 11}, {3, 2, 13, 3}};
    const int64_t B = L + 1;
    for (const Record& r : records) {
        SCOPED_TRACE(show(r));
        const int64_t n = length(r);
        const FftDim dim{n, 0, 0};
        std::vector<T> table(size_t(sve256::twiddleSize<T>(1, &dim, sve256::allStrided, r.data())));
        writeColTwidTable<T>(r.data(), table.data());
        const Transforms x(n, B, uint32_t(n));
        for (int d = 0; d < 2; ++d) {
            const auto dir = Direction(d);
            std::vector<T> src = x.data, dst(src.size(), guardValue());
            const T* region = table.data();
            for (auto [M, R] : passes(r)) {
                const auto plain = reinterpret_cast<Ooplace>(
                    colEntry(R, colSlot(dir, ColKind::Plain, sve256::Placement::Ooplace)));
                const auto twid = reinterpret_cast<Ooplace>(
                    colEntry(R, colSlot(dir, ColKind::ColTwid, sve256::Placement::Ooplace)));
                const int64_t D = n / (M * R), S = x.S;
                for (int64_t rho = 0; rho < D; ++rho)
                    for (int64_t g = 0; g < M; ++g) {
                        const T* in = src.data() + (rho + D * R * g) * S;
                        T* out = dst.data() + (rho + D * g) * S;
                        const T* group = region + 2 * (g - 1) * (R - 1);
                        if (g == 0)
                            plain(B, D * S, D * M * S, nullptr, in, out);
                        else
                            twid(B, D * S, D * M * S, group, in, out);
                    }
                region += 2 * (M - 1) * (R - 1);
                std::swap(src, dst);
            }
            EXPECT_LE(x.error(src, d == 1), errorBound(n)) << (d ? "Fwd" : "Bwd");
        }
    }
}

// A radix-16 run between two column passes, as the strided radix-16 plans run it: column
// kernels of f1 on the decimated sequences, the group pass over the run's stage table (whose
// result is the start of the last pass's groups, directly behind the run), then column-twiddle
// kernels of f3 for the outputs k = 1 .. 16 f1 - 1.
TEST(ColumnPasses, RadixSixteenRunBetweenColumnPasses) {
    const int64_t f1 = 3, f3 = 8, B = 2, M = 16 * f1, n = M * f3;
    const Record r{3, int32_t(f1), run16(1), int32_t(f3)};
    const FftDim dim{n, 0, 0};
    std::vector<T> table(size_t(sve256::twiddleSize<T>(1, &dim, sve256::allStrided, r.data())));
    writeColTwidTable<T>(r.data(), table.data());
    const Transforms x(n, B, 99);
    const int64_t S = x.S, width = f3 * B, pstride = S * f3, a1 = 2 * f1 * width;
    for (int d = 0; d < 2; ++d) {
        const auto dir = Direction(d);
        const auto slot = [&](ColKind k) { return colSlot(dir, k, sve256::Placement::Ooplace); };
        std::vector<T> work(size_t(2 * n * B)), out(size_t(2 * n * B));
        const auto leaf = reinterpret_cast<Ooplace>(colEntry(f1, slot(ColKind::Plain)));
        for (int64_t q = 0; q < 16; ++q)
            for (int64_t i = 0; i < f3; ++i)
                leaf(B, 16 * pstride, 2 * width, nullptr, x.data.data() + q * pstride + i * S,
                     work.data() + q * a1 + 2 * B * i);
        const auto pass = d ? radix16GroupPassFwd : radix16GroupPassBwd;
        const T* groups = pass(f1, width, a1, table.data(), work.data());
        EXPECT_EQ(groups, table.data() + 2 * 15 * (f1 - 1));
        const auto last = reinterpret_cast<Ooplace>(colEntry(f3, slot(ColKind::Plain)));
        const auto lastTwid = reinterpret_cast<Ooplace>(colEntry(f3, slot(ColKind::ColTwid)));
        last(B, 2 * B, S * M, nullptr, work.data(), out.data());
        for (int64_t k = 1; k < M; ++k)
            lastTwid(B, 2 * B, S * M, groups + 2 * (k - 1) * (f3 - 1), work.data() + 2 * f3 * B * k,
                     out.data() + k * S);
        EXPECT_LE(x.error(out, d == 1), errorBound(n)) << (d ? "Fwd" : "Bwd");
    }
}

}  // namespace
}  // namespace zelk::fft::testing
