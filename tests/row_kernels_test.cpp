// The row-pass kernels (through codeletTable) and the radix-16 group passes, as the split
// and radix-16 plans drive them: on the results of the passes before them and with the
// twiddle tables of the stand-in host's writer, their output is the whole transform in
// natural order; nothing outside their result cells is written.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "kernels/codelet.h"
#include "tests/reference.h"
#include "tests/test_support.h"
#include "zelk/fft/twiddle_writers.h"

namespace zelk::fft::testing {
namespace {

using namespace sve256;
using Row = RowCodelet<Elem>;
using Ld = long double;

constexpr int64_t guard = 16;

// exp(+-2 pi i e / n) for e < n, the sign by direction.
std::vector<LComplex> roots(int64_t n, bool fwd) {
    std::vector<LComplex> w(static_cast<size_t>(n));
    for (int64_t e = 0; e < n; ++e) w[size_t(e)] = unitRoot(e, n, fwd ? -1 : 1);
    return w;
}

// Length-`len` DFT (sign by direction) of the points x[first + step q], q < len.
std::vector<LComplex> dftOf(const std::vector<LComplex>& x, int64_t first, int64_t step, int64_t len,
                            bool fwd) {
    const std::vector<LComplex> w = roots(len, fwd);
    std::vector<LComplex> y(size_t(len), 0);
    for (int64_t k = 0; k < len; ++k)
        for (int64_t q = 0; q < len; ++q) y[size_t(k)] += x[size_t(first + step * q)] * w[size_t(q * k % len)];
    return y;
}

std::vector<LComplex> widen(const std::vector<Elem>& v) {
    std::vector<LComplex> z(v.size() / 2);
    for (size_t i = 0; i < z.size(); ++i) z[i] = {Ld(v[2 * i]), Ld(v[2 * i + 1])};
    return z;
}

void put(Elem* p, LComplex z) {
    p[0] = Elem(z.real());
    p[1] = Elem(z.imag());
}

TEST(RowCodeletTable, EverySlotHoldsItsOwnKernel) {
    std::set<KernelPtr> seen;
    for (int i = 0; i < int(rowCodeletSizes.size() * rowSlotsPerRow); ++i) {
        ASSERT_NE(codeletTable.row[i], nullptr) << "entry " << i;
        EXPECT_TRUE(seen.insert(codeletTable.row[i]).second) << "entry " << i;
    }
}

class RowKernel : public ::testing::TestWithParam<int> {};

// The first pass of a split of n = count R leaves, for column j, the count-point DFTs of
// the R interleaved subsequences at index j; the row pass (here with a gap of 2 complex
// values between the columns' outputs) makes the n-point DFT of them. The filler entries
// of the tail rows hold NaN, and the cells around input, table and output are guarded.
TEST_P(RowKernel, FinishesTheSplitTransformInNaturalOrder) {
    const int64_t R = GetParam();
    for (int64_t count : {int64_t(1), int64_t(L - 1), int64_t(L), int64_t(L + 1), int64_t(2 * L + 3)}) {
        const int64_t n = count * R;
        const Record record{2, int32_t(count), int32_t(R)};
        const FftDim dim{n, 0, 0};
        const int64_t twSize = twiddleSize<Elem>(1, &dim, contiguousLast, record.data());
        std::vector<Elem> tw(size_t(twSize + guard), guardValue());
        writeRowTwidTable<L, Elem>(false, 0, record.data(), tw.data());
        const int64_t P = pad<Elem>(R), tailStart = (R - 1) * (count - count % L);
        if (P != R - 1)
            for (int64_t t = 0; t < count % L; ++t)
                for (int64_t e = R; e < P; ++e) {
                    tw[size_t(2 * (tailStart + t * P + e))] = Elem(NAN);
                    tw[size_t(2 * (tailStart + t * P + e) + 1)] = Elem(NAN);
                }
        const std::vector<Elem> twBefore = tw;
        const std::vector<LComplex> x = widen(randomValues(size_t(2 * n), uint32_t(n + 7)));
        for (bool fwd : {false, true}) {
            SCOPED_TRACE("radix " + std::to_string(R) + " count " + std::to_string(count) +
                         (fwd ? " Fwd" : " Bwd"));
            std::vector<Elem> in(size_t(2 * n + guard), guardValue());
            std::vector<std::vector<LComplex>> first(static_cast<size_t>(R));
            for (int64_t m = 0; m < R; ++m) {
                first[size_t(m)] = dftOf(x, m, R, count, fwd);
                for (int64_t j = 0; j < count; ++j) put(&in[size_t(2 * (j * R + m))], first[size_t(m)][size_t(j)]);
            }
            const std::vector<Elem> inBefore = in;
            const int64_t os = 2 * count + 4;
            std::vector<Elem> out(size_t(R * os + guard), guardValue());
            rowKernel<Row>(R, fwd ? 1 : 0)(count, os, tw.data(), in.data(), out.data());

            // X[j + count k] = sum over m of w_n^(jm) w_R^(mk) times the first pass's value.
            std::vector<LComplex> ref(size_t(n), 0);
            std::vector<Elem> got(size_t(2 * n));
            const std::vector<LComplex> w = roots(n, fwd);
            for (int64_t j = 0; j < count; ++j)
                for (int64_t k = 0; k < R; ++k) {
                    for (int64_t m = 0; m < R; ++m)
                        ref[size_t(j + count * k)] += first[size_t(m)][size_t(j)] * w[size_t((j * m + count * m * k) % n)];
                    got[size_t(2 * (j + count * k))] = out[size_t(k * os + 2 * j)];
                    got[size_t(2 * (j + count * k) + 1)] = out[size_t(k * os + 2 * j + 1)];
                }
            EXPECT_LE(relativeError(got.data(), ref), errorBound(n, 4.0));
            for (int64_t k = 0; k < R; ++k)
                EXPECT_EQ(touchedGuards(out, size_t(k * os + 2 * count), size_t((k + 1) * os)),
                          std::vector<size_t>{})
                    << "between the outputs " << k << " and " << k + 1;
            EXPECT_EQ(touchedGuards(out, size_t(R * os), out.size()), std::vector<size_t>{});
            EXPECT_EQ(std::memcmp(in.data(), inBefore.data(), in.size() * sizeof(Elem)), 0);
            EXPECT_EQ(std::memcmp(tw.data(), twBefore.data(), tw.size() * sizeof(Elem)), 0);
        }
    }
}

// A count of 0 or below reads and writes nothing: every pointer is unusable.
TEST_P(RowKernel, CountBelowOneTouchesNothing) {
    for (int64_t count : {0, -3})
        for (int slot : {0, 1}) {
            std::vector<Elem> out(64, guardValue());
            rowKernel<Row>(GetParam(), slot)(count, 2, nullptr, nullptr, out.data());
            EXPECT_EQ(touchedGuards(out, 0, out.size()), std::vector<size_t>{});
        }
}

INSTANTIATE_TEST_SUITE_P(AllRadices, RowKernel, ::testing::ValuesIn(rowCodeletSizes),
                         [](const auto& info) { return "R" + std::to_string(info.param); });

using GroupPass = const Elem* (*)(int64_t, int64_t, int64_t, const Elem*, Elem*);

// One level of S = 16 G on the 16 sub-transforms of length G of cols columns (rows with a
// gap of 3 complex values), with the stage table that the writer makes for a run after a
// first factor G: the S-point DFT of every column, class g of row q holding frequency
// g + G q; the result is the end of the level's table.
TEST(Radix16GroupPass, ComposesTheSubTransforms) {
    for (int64_t G : {1, 2, 3})
        for (int64_t cols : {int64_t(L), int64_t(2 * L), int64_t(16)})
            for (bool fwd : {false, true}) {
                SCOPED_TRACE("G " + std::to_string(G) + " cols " + std::to_string(cols) +
                             (fwd ? " Fwd" : " Bwd"));
                const int64_t S = 16 * G;
                const int32_t record[] = {3, int32_t(G), run16(1), 2};
                std::vector<Elem> tw(size_t(30 * S + guard), guardValue());
                writeRowTwidTable<L, Elem>(false, 0, record, tw.data());
                const std::vector<LComplex> x = widen(randomValues(size_t(2 * S * cols), uint32_t(S + cols)));
                const int64_t stride = 2 * G * cols + 6;
                std::vector<Elem> data(size_t(16 * stride + guard), guardValue());
                for (int64_t j = 0; j < cols; ++j)
                    for (int64_t r = 0; r < 16; ++r) {
                        const std::vector<LComplex> sub = dftOf(x, r * cols + j, 16 * cols, G, fwd);
                        for (int64_t g = 0; g < G; ++g) put(&data[size_t(r * stride + 2 * (g * cols + j))], sub[size_t(g)]);
                    }
                const GroupPass pass = fwd ? radix16GroupPassFwd : radix16GroupPassBwd;
                EXPECT_EQ(pass(G, cols, stride, tw.data(), data.data()), tw.data() + 30 * (G - 1));
                for (int64_t j = 0; j < cols; ++j) {
                    const std::vector<LComplex> ref = dftOf(x, j, cols, S, fwd);
                    std::vector<Elem> got(size_t(2 * S));
                    for (int64_t f = 0; f < S; ++f)
                        std::memcpy(&got[size_t(2 * f)], &data[size_t((f / G) * stride + 2 * ((f % G) * cols + j))],
                                    2 * sizeof(Elem));
                    EXPECT_LE(relativeError(got.data(), ref), errorBound(S, 4.0)) << "column " << j;
                }
                for (int64_t r = 0; r < 16; ++r)
                    EXPECT_EQ(touchedGuards(data, size_t(r * stride + 2 * G * cols), size_t((r + 1) * stride)),
                              std::vector<size_t>{});
                EXPECT_EQ(touchedGuards(data, size_t(16 * stride), data.size()), std::vector<size_t>{});
            }
}

// Fewer than L columns transform nothing, read no twiddle, and still return the end of
// the level's table.
TEST(Radix16GroupPass, FewerThanLColumnsTouchNothing) {
    std::vector<Elem> data(size_t(16 * 2 * L * 3), guardValue());
    for (int64_t cols : {int64_t(0), int64_t(L - 1)})
        for (GroupPass pass : {radix16GroupPassBwd, radix16GroupPassFwd}) {
            const Elem* tw = reinterpret_cast<const Elem*>(uintptr_t(4096));
            EXPECT_EQ(pass(3, cols, 2 * L * 3, tw, data.data()), tw + 60);
            EXPECT_EQ(touchedGuards(data, 0, data.size()), std::vector<size_t>{});
        }
}

}  // namespace
}  // namespace zelk::fft::testing
