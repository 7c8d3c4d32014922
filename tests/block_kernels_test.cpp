// The block kernels, reached through codeletTable as the plans reach them: every size and
// slot against a long-double DFT, the loop and distance rules, memory outside the
// transforms, and the constants the kernels read.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "kernels/codelet.h"
#include "kernels/sve.h"
#include "tests/reference.h"

namespace zelk::fft::testing {
namespace {

using namespace sve256;
using T = Elem;
using Inplace = BlockCodeletInplace<T>;
using Ooplace = BlockCodeletOoplace<T>;

// The number of sizes in blockCodeletSizes; each size owns one row of blockSlotsPerRow entries in
// codeletTable.block.
constexpr int rows = int(blockCodeletSizes<T>.size());

// Reads the table directly, row by row, so that every slot can be checked without going through
// the blockKernel lookup.
KernelPtr entry(int row, int slot) {
    return codeletTable.block[row * blockSlotsPerRow + slot];
}

// Picks the in-place slot for a direction and kind through blockSlot and the kernel of length n
// through blockKernel, as the plans reach them.
Inplace inplaceKernel(int64_t n, Direction d, BlockKind k) {
    return blockKernel<Inplace>(n, blockSlot(d, k, sve256::Placement::Inplace));
}
Ooplace ooplaceKernel(int64_t n, Direction d, BlockKind k) {
    return blockKernel<Ooplace>(n, blockSlot(d, k, sve256::Placement::Ooplace));
}

// Scale kernels get the address of this value as aux; the reference results are multiplied by it
// in the comparison.
const T scale = T(0.75);

// A null entry stops the test; std::set::insert returns false on a second insertion of the same
// pointer, so a kernel shared by two slots fails.
TEST(BlockCodeletTable, EverySlotHoldsItsOwnKernel) {
    std::set<KernelPtr> seen;
    for (int r = 0; r < rows; ++r) {
        for (int s = 0; s < blockSlotsPerRow; ++s) {
            SCOPED_TRACE("size " + std::to_string(blockCodeletSizes<T>[r]) + " slot " +
                         std::to_string(s));
            ASSERT_NE(entry(r, s), nullptr);
            EXPECT_TRUE(seen.insert(entry(r, s)).second) << "a kernel serves two slots";
        }
    }
}

// The parameter is one size from blockCodeletSizes.
class BlockKernel : public ::testing::TestWithParam<int> {
   protected:
    int64_t n() const { return GetParam(); }
};

// Every slot transforms two packed transforms between guard zones; out-of-place kernels
// leave their input alone; plain kernels get a null aux, which they must not read.
TEST_P(BlockKernel, EverySlotMatchesTheReference) {
    // Two transforms of n complex points, interleaved as re, im, take 4n values; 24 guard values
    // sit on each side.
    const int64_t n = this->n();
    const size_t pad = 24, len = size_t(4 * n);
    // d 1 is Fwd, kind 1 is Scale and place 1 is Ooplace, as the trace below names them.
    for (int d = 0; d < 2; ++d) {
        for (int kind = 0; kind < 2; ++kind) {
            for (int place = 0; place < 2; ++place) {
                const auto dir = Direction(d);
                const auto k = BlockKind(kind);
                SCOPED_TRACE("N=" + std::to_string(n) + (d ? " Fwd" : " Bwd") +
                             (kind ? " Scale" : "") + (place ? " Ooplace" : " Inplace"));
                // A seed for each combination: n = 4, Fwd, Scale, Inplace gives 32 + 4 + 2 + 0 =
                // 38.
                const std::vector<T> x =
                    randomValues(len, uint32_t(n * 8 + d * 4 + kind * 2 + place));
                std::vector<T> in(len + 2 * pad, guardValue()), out(len + 2 * pad, guardValue());
                std::copy(x.begin(), x.end(), in.begin() + pad);
                const void* aux = kind ? &scale : nullptr;
                if (place) {
                    // Count 2 with input and output distances of 2n values, so the second
                    // transform starts right after the first.
                    ooplaceKernel(n, dir, k)(2, 2 * n, 2 * n, aux, in.data() + pad,
                                             out.data() + pad);
                    EXPECT_TRUE(std::equal(x.begin(), x.end(), in.begin() + pad))
                        << "input written";
                } else {
                    // The in-place kernel works on a copy of the whole input buffer, guards
                    // included, so the guard checks below cover both placements.
                    out = in;
                    inplaceKernel(n, dir, k)(2, 2 * n, aux, out.data() + pad);
                }
                EXPECT_TRUE(touchedGuards(out, 0, pad).empty());
                EXPECT_TRUE(touchedGuards(out, pad + len, out.size()).empty());
                for (int t = 0; t < 2; ++t) {
                    // Transform t starts 2n t values in; d == 1 asks for the forward reference.
                    const auto ref = referenceDft(x.data() + 2 * n * t, n, d == 1);
                    const double err = relativeError(out.data() + pad + 2 * n * t, ref,
                                                     kind ? (long double)scale : 1);
                    EXPECT_LE(err, errorBound(n)) << "transform " << t;
                }
            }
        }
    }
}

// A count of 0 or below computes exactly the first transform.
TEST_P(BlockKernel, CountBelowOneComputesOneTransform) {
    const int64_t n = this->n();
    // Holds 4n values, but the count-1 reference call below transforms only the first 2n.
    const std::vector<T> x = randomValues(size_t(4 * n), uint32_t(n));
    std::vector<T> once = x;
    inplaceKernel(n, Direction::Fwd, BlockKind::Plain)(1, 2 * n, nullptr, once.data());
    for (int64_t count : {0, -5}) {
        SCOPED_TRACE("count " + std::to_string(count));
        // b starts as all guard values, so any write past the first transform shows.
        std::vector<T> a = x, b(x.size(), guardValue());
        inplaceKernel(n, Direction::Fwd, BlockKind::Plain)(count, 2 * n, nullptr, a.data());
        EXPECT_EQ(0, std::memcmp(a.data(), once.data(), a.size() * sizeof(T)));
        ooplaceKernel(n, Direction::Fwd, BlockKind::Plain)(count, 2 * n, 2 * n, nullptr, x.data(),
                                                           b.data());
        EXPECT_EQ(0, std::memcmp(b.data(), once.data(), size_t(2 * n) * sizeof(T)));
        EXPECT_TRUE(touchedGuards(b, size_t(2 * n), b.size()).empty());
    }
}

// Distances are used as given: 0 repeats the transform on the same points, negative values
// walk backwards, gaps between transforms stay untouched, and out == in works like in place.
TEST_P(BlockKernel, DistancesAreTakenAsGiven) {
    const int64_t n = this->n();
    const auto fwd = inplaceKernel(n, Direction::Fwd, BlockKind::Plain);
    const auto fwdOut = ooplaceKernel(n, Direction::Fwd, BlockKind::Plain);
    const std::vector<T> x = randomValues(size_t(2 * n), uint32_t(n + 7));
    // With a count of 1 the distance is never used, so this applies exactly `times` single
    // transforms in a row.
    auto applied = [&](int times) {
        std::vector<T> v = x;
        for (int i = 0; i < times; ++i) fwd(1, 0, nullptr, v.data());
        return v;
    };
    {
        SCOPED_TRACE("in place, distance 0, count 3");
        std::vector<T> v = x;
        // Count 3 at distance 0 must equal three forward transforms applied one after another to
        // the same points.
        fwd(3, 0, nullptr, v.data());
        EXPECT_EQ(v, applied(3));
    }
    {
        SCOPED_TRACE("out of place, input distance 0, gaps of 6 values");
        // Each output slot is 2n values followed by a gap of 6; three slots fill out.
        const int64_t outDist = 2 * n + 6;
        std::vector<T> out(size_t(3 * outDist), guardValue());
        // Input distance 0 reads the same transform three times, so every output slot must hold
        // one forward transform of x.
        fwdOut(3, 0, outDist, nullptr, x.data(), out.data());
        const std::vector<T> once = applied(1);
        for (int t = 0; t < 3; ++t) {
            EXPECT_TRUE(std::equal(once.begin(), once.end(), out.begin() + t * outDist));
            EXPECT_TRUE(
                touchedGuards(out, size_t(t * outDist + 2 * n), size_t((t + 1) * outDist)).empty());
        }
    }
    {
        SCOPED_TRACE("negative distances");
        const std::vector<T> y = randomValues(size_t(6 * n), uint32_t(n + 11));
        std::vector<T> inplace = y, outOfPlace(y.size(), guardValue()), sameArray = y, each = y;
        // The third of three transforms; distance -2n then steps back through the second to the
        // first.
        T* last = inplace.data() + 4 * n;
        fwd(3, -2 * n, nullptr, last);
        // Both pointers start at the third transform and walk back, covering the same three
        // transforms as the in-place call.
        fwdOut(3, -2 * n, -2 * n, nullptr, y.data() + 4 * n, outOfPlace.data() + 4 * n);
        fwdOut(3, 2 * n, 2 * n, nullptr, sameArray.data(), sameArray.data());
        // The expected result: each of the three transforms done on its own.
        for (int t = 0; t < 3; ++t) fwd(1, 0, nullptr, each.data() + 2 * n * t);
        EXPECT_EQ(inplace, each);
        EXPECT_EQ(outOfPlace, each);
        EXPECT_EQ(sameArray, each) << "out == in must give the in-place result";
    }
}

TEST_P(BlockKernel, ForwardThenBackwardScalesByN) {
    const int64_t n = this->n();
    const std::vector<T> x = randomValues(size_t(2 * n), uint32_t(3 * n));
    std::vector<T> v = x;
    // Forward then backward without normalisation gives n times the input; the bound is doubled
    // because two transforms add their errors.
    inplaceKernel(n, Direction::Fwd, BlockKind::Plain)(1, 0, nullptr, v.data());
    inplaceKernel(n, Direction::Bwd, BlockKind::Plain)(1, 0, nullptr, v.data());
    std::vector<LComplex> want(static_cast<size_t>(n));
    for (int64_t j = 0; j < n; ++j)
        want[size_t(j)] = LComplex((long double)x[2 * j], (long double)x[2 * j + 1]);
    EXPECT_LE(relativeError(v.data(), want, (long double)n), 2 * errorBound(n));
}

// Names each instance N followed by its size, such as N16.
std::string sizeName(const ::testing::TestParamInfo<int>& info) {
    return "N" + std::to_string(info.param);
}

INSTANTIATE_TEST_SUITE_P(AllSizes, BlockKernel,
                         ::testing::ValuesIn(blockCodeletSizes<T>.begin(),
                                             blockCodeletSizes<T>.end()),
                         sizeName);

// A one-point DFT is the identity: count 4 at distance 2 covers all 8 values, and every guard
// value must stay as written in both directions.
TEST(BlockKernelSizeOne, PlainInPlaceTouchesNothing) {
    std::vector<T> v(8, guardValue());
    for (auto dir : {Direction::Bwd, Direction::Fwd})
        inplaceKernel(1, dir, BlockKind::Plain)(4, 2, nullptr, v.data());
    EXPECT_TRUE(touchedGuards(v, 0, v.size()).empty());
}

// The nearest value of T to cos and sin of 2 pi a / b.
std::pair<T, T> nearestRoot(int64_t a, int64_t b) {
    // The final argument 1 is passed as the sign; the result is rounded from long double to T.
    const LComplex w = unitRoot(a, b, 1);
    return {T(w.real()), T(w.imag())};
}

// Every pool entry must be a single (cos, sin) pair repeated over perEntry values and equal the
// nearest value of a listed angle; found stops one angle from matching two entries.
TEST(KernelConstants, UnitRootPoolHoldsTheNearestValues) {
    // The 51 angles (in turns) the kernels use, by denominator.
    const std::vector<std::pair<int, std::vector<int>>> angles = {
        {5, {1}},           {6, {1}},
        {7, {1}},           {9, {1, 2, 4}},
        {10, {1}},          {11, {1, 2}},
        {13, {1, 2, 3}},    {14, {1, 3}},
        {16, {1, 3}},       {18, {1}},
        {22, {1, 3, 5}},    {25, {1, 2, 3, 4, 6, 8, 9, 12}},
        {26, {1, 3, 5}},    {27, {1, 2, 4, 5, 7, 8, 10, 11, 13}},
        {32, {1, 3, 5, 7}}, {64, {1, 3, 5, 7, 9, 11, 15}}};
    std::vector<std::pair<T, T>> want;
    for (const auto& [den, nums] : angles)
        for (int num : nums) want.push_back(nearestRoot(num, den));
    // The listed numerators sum to 51 angles, which must equal the pool size.
    ASSERT_EQ(want.size(), size_t(KernelConstants<T>::poolEntries));
    std::vector<bool> found(want.size(), false);
    for (int e = 0; e < KernelConstants<T>::poolEntries; ++e) {
        const T* entry = unitRootPool[e];
        // Index i % 2 is 0 or 1, so even positions are compared with the cosine and odd positions
        // with the sine.
        for (int i = 2; i < KernelConstants<T>::perEntry; ++i)
            EXPECT_EQ(entry[i], entry[i % 2]) << "entry " << e << " is not one pair repeated";
        bool match = false;
        for (size_t a = 0; a < want.size(); ++a) {
            if (!found[a] && entry[0] == want[a].first && entry[1] == want[a].second) {
                found[a] = match = true;
                break;
            }
        }
        EXPECT_TRUE(match) << "entry " << e << " (" << double(entry[0]) << ", " << double(entry[1])
                           << ") is not the nearest value of a listed angle";
    }
}

// Each vector holds lanesPerVector complex lanes; a lane is either the nearest root of one of
// these moduli or +0 padding, and padding may only trail.
TEST(KernelConstants, TwiddleVectorsAreNearestRootsWithZeroPadding) {
    // Every modulus a block kernel multiplies by.
    const int moduli[] = {8,  16, 20, 21, 24, 25, 27, 28, 30, 32, 36,  40,  45,
                          48, 50, 54, 60, 64, 72, 75, 80, 90, 96, 108, 120, 128};
    ASSERT_GT(blockTwidVectorCount, 0);
    for (int e = 0; e < blockTwidVectorCount; ++e) {
        const T* v = blockTwidVectors[e];
        bool padding = false;
        for (int lane = 0; lane < lanesPerVector<T>; ++lane) {
            const T re = v[2 * lane], im = v[2 * lane + 1];
            SCOPED_TRACE("entry " + std::to_string(e) + " lane " + std::to_string(lane));
            // A lane of two zeros counts as padding; -0 in either part fails.
            if (re == T(0) && im == T(0)) {
                EXPECT_FALSE(std::signbit(double(re)) || std::signbit(double(im)))
                    << "padding is not +0";
                padding = true;
                continue;
            }
            // Once padding has appeared, any lane holding a value fails.
            EXPECT_FALSE(padding) << "a value follows a padding lane";
            bool root = false;
            // Tries every a below every modulus until one rounded root equals the lane exactly.
            for (int m : moduli)
                for (int a = 0; a < m && !root; ++a)
                    root = nearestRoot(a, m) == std::make_pair(re, im);
            EXPECT_TRUE(root) << double(re) << ", " << double(im) << " is no rounded root of unity";
        }
    }
}

}  // namespace
}  // namespace zelk::fft::testing
