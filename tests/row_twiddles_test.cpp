// The stand-in host's row-twiddle writer: the layouts that the split and radix-16 plans and
// the row kernels read, and exactly the range that the planner reserves for them.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "tests/test_support.h"
#include "zelk/fft/twiddle_writers.h"

namespace zelk::fft::testing {
namespace {

// exp(+2 pi i num / den) in long double.
std::complex<long double> root(int64_t num, int64_t den) {
    const long double pi = 3.141592653589793238462643383279502884197L;
    return std::polar(1.0L, 2 * pi * (long double)(num % den) / (long double)den);
}

// Entry e (a complex index) of a table of U equals exp(+2 pi i num / den) to rounding.
template <class U>
void expectRoot(const U* table, int64_t e, int64_t num, int64_t den) {
    const int mantissa = sizeof(U) == 2 ? 10 : sizeof(U) == 4 ? 23 : 52;
    const long double tol = std::ldexp(1.0L, 1 - mantissa);
    const std::complex<long double> want = root(num, den);
    EXPECT_NEAR((long double)table[2 * e], want.real(), tol) << "entry " << e;
    EXPECT_NEAR((long double)table[2 * e + 1], want.imag(), tol) << "entry " << e;
}

template <class U>
void expectOne(const U* table, int64_t e) {
    EXPECT_EQ(table[2 * e], U(1)) << "entry " << e;
    EXPECT_EQ(table[2 * e + 1], U(0)) << "entry " << e;
}

// The single-precision layouts of R = 3 over 7 columns and R = 5 over 6 columns.
TEST(RowTwiddleWriter, WorkedExamplesInSinglePrecision) {
    {
        const int32_t record[] = {2, 7, 3};
        std::vector<float> t(40, NAN);
        writeRowTwidTable<4, float>(false, 0, record, t.data());
        for (int j = 0; j < 4; ++j) {
            expectRoot(t.data(), j, j * 1, 21);
            expectRoot(t.data(), 4 + j, j * 2, 21);
        }
        for (int j = 4; j < 7; ++j) {
            const int row = 8 + 4 * (j - 4);
            expectOne(t.data(), row);
            expectRoot(t.data(), row + 1, j, 21);
            expectRoot(t.data(), row + 2, 2 * j, 21);
        }
    }
    {
        const int32_t record[] = {2, 6, 5};
        std::vector<float> t(48, NAN);
        writeRowTwidTable<4, float>(false, 0, record, t.data());
        for (int m = 1; m < 5; ++m)
            for (int j = 0; j < 4; ++j) expectRoot(t.data(), 4 * (m - 1) + j, j * m, 30);
        for (int j = 4; j < 6; ++j)
            for (int m = 1; m < 5; ++m) expectRoot(t.data(), 16 + 4 * (j - 4) + m - 1, j * m, 30);
    }
}

// The middle-pass groups of three factors, then the row table at the next multiple of 2L
// values; the stage tables of a radix-16 run, innermost first.
TEST(RowTwiddleWriter, GroupsBeforeTheRowTable) {
    {
        const int32_t record[] = {3, 5, 6, 7};
        std::vector<T> t(2000, T(NAN));
        writeRowTwidTable<L, T>(false, 0, record, t.data());
        for (int k1 = 1; k1 < 5; ++k1)
            for (int j2 = 1; j2 < 6; ++j2) expectRoot(t.data(), 5 * (k1 - 1) + j2 - 1, j2 * k1, 30);
        const int64_t row = (2 * 20 + 2 * L - 1) / (2 * L) * L;  // complex offset
        for (int m = 1; m < 7; ++m)
            for (int i = 0; i < L; ++i) expectRoot(t.data(), row + L * (m - 1) + i, i * m, 210);
    }
    {
        const int32_t record[] = {3, 3, run16(2), 5};
        std::vector<T> t(20000, T(NAN));
        writeRowTwidTable<L, T>(false, 0, record, t.data());
        for (int g = 1; g < 3; ++g)
            for (int r = 1; r < 16; ++r) expectRoot(t.data(), 15 * (g - 1) + r - 1, r * g, 48);
        for (int g = 1; g < 48; ++g)
            for (int r = 1; r < 16; ++r) expectRoot(t.data(), 30 + 15 * (g - 1) + r - 1, r * g, 768);
        const int64_t row = (2 * (30 + 705) + 2 * L - 1) / (2 * L) * L;
        for (int m = 1; m < 5; ++m)
            for (int i = 0; i < L; ++i) expectRoot(t.data(), row + L * (m - 1) + i, i * m, 3840);
    }
}

// The writer fills exactly the twiddle size that the planner gives for the record, and the
// range starts with a value that cannot be the unwritten marker.
TEST(RowTwiddleWriter, FillsExactlyTheReservedRange) {
    const Record records[] = {
        {2, 7, 3},      {2, 6, 5},      {2, 3, 64},           {2, 13, 21},        {2, 8, 8},
        {2, 11, 9},     {2, 5, 15},     {2, 9, 18},           {2, 7, 32},         {3, 5, 6, 7},
        {3, 4, 4, 10},  {3, 3, 7, 21},  {3, 3, run16(1), 16}, {3, 2, run16(2), 7}, {1, 64},
    };
    const int64_t guard = 64;
    for (const Record& record : records) {
        int64_t n = 1;
        for (size_t i = 1; i < record.size(); ++i)
            n *= record[i] >= 0x10000 ? int64_t(std::pow(16, record[i] & 0xFFFF)) : record[i];
        const FftDim dim{n, 0, 0};
        const int64_t size = sve256::twiddleSize<T>(1, &dim, sve256::contiguousLast, record.data());
        std::vector<T> t(size_t(size + guard), T(NAN));
        writeRowTwidTable<L, T>(false, 0, record.data(), t.data());
        std::string label = "record";
        for (int32_t f : record) label += " " + std::to_string(f);
        SCOPED_TRACE(label);
        for (int64_t i = 0; i < size; ++i) ASSERT_TRUE(std::isfinite(float(t[i]))) << "element " << i;
        for (int64_t i = size; i < size + guard; ++i) ASSERT_TRUE(std::isnan(float(t[i]))) << "element " << i;
        if (size > 0) EXPECT_GE(float(t[0]), 0.0f);
    }
}

// A Bluestein record of a padded length m: the sub-plan's tables, then from the next
// multiple of 2L values the chirp c[j] = exp(+i pi j^2 / n), then from the next multiple
// of 2L the filter b (b[0] = c[0]/m, b[d] = b[m - d] = c[d]/m below n, zeros between and
// behind m): exactly the range that the planner reserves, every value rounded once.
TEST(RowTwiddleWriter, BluesteinChirpAndFilter) {
    const int mantissa = sizeof(T) == 2 ? 10 : sizeof(T) == 4 ? 23 : 52;
    const struct {
        int64_t n;
        Record record;
    } cases[] = {{17, {0x102, 11, 3}}, {23, {0x101, 45}}, {97, {0x102, 13, 15}}, {4099, {0x103, 28, 21, 14}}};
    const int64_t guard = 64;
    for (const auto& c : cases) {
        SCOPED_TRACE("n " + std::to_string(c.n));
        const int64_t n = c.n;
        const FftDim dim{n, 0, 0};
        const int64_t size = sve256::twiddleSize<T>(1, &dim, sve256::contiguousLast, c.record.data());
        std::vector<T> t(size_t(size + guard), T(NAN));
        writeRowTwidTable<L, T>(false, n, c.record.data(), t.data());
        for (int64_t i = 0; i < size; ++i) ASSERT_TRUE(std::isfinite(float(t[i]))) << "element " << i;
        for (int64_t i = size; i < size + guard; ++i) ASSERT_TRUE(std::isnan(float(t[i]))) << "element " << i;
        EXPECT_GE(float(t[0]), 0.0f);

        const int64_t chirp = sve256::splitTwiddleSize<T>(c.record.data());
        const int64_t filter = chirp + (2 * n + 2 * L - 1) / (2 * L) * (2 * L);
        const int64_t m = sve256::recordLength(c.record.data());
        ASSERT_EQ(filter + (2 * m + 2 * L - 1) / (2 * L) * (2 * L), size);
        for (int64_t j = 0; j < n; ++j) expectRoot(t.data() + chirp, j, j * j % (2 * n), 2 * n);
        for (int64_t i = chirp + 2 * n; i < filter; ++i) EXPECT_EQ(float(t[size_t(i)]), 0.0f) << "chirp fill " << i;
        const long double tol = std::ldexp(1.0L, 1 - mantissa) / m;
        for (int64_t d = 0; 2 * d < size - filter; ++d) {
            const int64_t j = d < n ? d : d < m && m - d < n ? m - d : -1;
            const std::complex<long double> want = j < 0 ? 0 : root(j * j % (2 * n), 2 * n) / (long double)m;
            EXPECT_NEAR((long double)t[size_t(filter + 2 * d)], want.real(), tol) << "filter " << d;
            EXPECT_NEAR((long double)t[size_t(filter + 2 * d + 1)], want.imag(), tol) << "filter " << d;
        }
    }
}

// A real row of half length h: exp(-i pi k / h) for k = 1 .. floor(h/2), zeros up to a whole
// vector: exactly the part of the range that the planner reserves behind the complex
// sub-plan's tables (the record itself is not read), every value rounded once.
TEST(RowTwiddleWriter, RealPostprocessingTable) {
    const struct {
        int64_t h;
        Record record;
    } cases[] = {{5, {1, 5}}, {50, {1, 50}}, {100, {2, 20, 5}}, {127, {0x102, 16, 16}}, {4096, {3, 16, run16(1), 16}}};
    const int64_t guard = 64;
    for (const auto& c : cases) {
        SCOPED_TRACE("h " + std::to_string(c.h));
        const int64_t offset = sve256::rcTwiddleSize<T>(c.h, c.record.data(), true);
        const int64_t size = sve256::rcTwiddleSize<T>(c.h, c.record.data(), false) - offset;
        std::vector<T> t(size_t(size + guard), T(NAN));
        writeRowTwidTable<L, T>(true, c.h, c.record.data(), t.data());
        for (int64_t k = 1; k <= c.h / 2; ++k) expectRoot(t.data(), k - 1, -k, 2 * c.h);
        for (int64_t i = 2 * (c.h / 2); i < size; ++i) EXPECT_EQ(float(t[size_t(i)]), 0.0f) << "fill " << i;
        for (int64_t i = size; i < size + guard; ++i) ASSERT_TRUE(std::isnan(float(t[size_t(i)]))) << "element " << i;
        EXPECT_GE(float(t[0]), 0.0f);
    }
}

}  // namespace
}  // namespace zelk::fft::testing
