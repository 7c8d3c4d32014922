// One-dimensional transforms of every block length, driven as a host drives a factory:
// query, create, execute with work memory, compare with a long-double DFT.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/reference.h"
#include "tests/test_support.h"

namespace zelk::fft::testing {
namespace {

using InPlan = Plan<T, Placement::Inplace>;
using OutPlan = Plan<T, Placement::Ooplace>;

// One batch as the factory's FftBatch receives it. A count of 0 still stands for one transform,
// since span, batchInput and expectBatch all read it through max(count, 1).
struct Batch {
    int64_t count, inDist, outDist;  // distances 0: packed
};

// The batches every length runs: one transform given as count 0 and as count 1, packed
// transforms, and transforms with gaps of different sizes on the two sides.
std::vector<Batch> batches(int64_t n) {
    // For n = 8 the gapped batch gives inDist 22 and outDist 26, leaving 6 and 10 guard elements
    // between transforms. Because the two gaps differ, a plan that used the wrong side's distance
    // would land in a gap, and expectBatch would catch it.
    return {{0, 0, 0}, {1, 0, 0}, {3, 0, 0}, {3, 2 * n + 6, 2 * n + 10}};
}

// Elements spanned by count transforms of n points at distance dist (0: packed).
size_t span(int64_t n, int64_t count, int64_t dist) {
    // Each transform spans 2n elements. For n = 4 and count 3, a packed batch spans (3 - 1) * 8 +
    // 8 = 24 elements, and a distance of 14 spans 2 * 14 + 8 = 36.
    const int64_t d = dist == 0 ? 2 * n : dist;
    return size_t(std::max<int64_t>(count, 1) - 1) * size_t(d) + size_t(2 * n);
}

// Number of guard elements before and after every buffer. The plans get data() + guard, so any
// write outside the span shows in these zones.
constexpr size_t guard = 16;

// A buffer of `len` elements between guard zones, the data taken from `values`.
std::vector<T> guarded(const std::vector<T>& values) {
    // The buffer is filled with the guard pattern first and the values are copied into the middle,
    // so both guard zones keep the pattern.
    std::vector<T> b(values.size() + 2 * guard, guardValue());
    std::copy(values.begin(), values.end(), b.begin() + guard);
    return b;
}

// Random values in the transforms, the guard pattern in the gaps between them.
std::vector<T> batchInput(int64_t n, int64_t count, int64_t dist, uint32_t seed) {
    const int64_t d = dist == 0 ? 2 * n : dist;
    // Gaps start as the guard pattern and only the transform windows take random values. An
    // in-place plan must leave those gaps as they are. The values of r that fall in gaps are
    // discarded.
    std::vector<T> v(span(n, count, dist), guardValue());
    const auto r = randomValues(v.size(), seed);
    for (int64_t t = 0; t < std::max<int64_t>(count, 1); ++t)
        std::copy(r.begin() + t * d, r.begin() + t * d + 2 * n, v.begin() + t * d);
    return v;
}

// Every transform of the output matches the reference of its input, and every element
// outside the transforms still holds the guard pattern.
void expectBatch(const std::vector<T>& out, const std::vector<T>& in, int64_t n, int64_t count,
                 int64_t inDist, int64_t outDist, bool forward, long double scale) {
    // The distances are resolved the same way as in span, with 0 meaning 2n.
    const int64_t di = inDist == 0 ? 2 * n : inDist, dout = outDist == 0 ? 2 * n : outDist;
    // Marks the elements of out that some transform wrote, guard offset included. The second loop
    // requires every unmarked element to still hold the guard pattern.
    std::vector<bool> inside(out.size(), false);
    for (int64_t t = 0; t < std::max<int64_t>(count, 1); ++t) {
        // in is the unguarded input, so it is indexed without the guard offset, while out carries
        // the guard zones and is offset by guard.
        const auto ref = referenceDft(in.data() + t * di, n, forward);
        // The scale is applied to the reference so that scaled and unscaled runs share one error
        // bound for each n.
        EXPECT_LE(relativeError(out.data() + guard + t * dout, ref, scale), errorBound(n)) << "transform " << t;
        std::fill(inside.begin() + guard + t * dout, inside.begin() + guard + t * dout + 2 * n, true);
    }
    for (size_t i = 0; i < out.size(); ++i)
        if (!inside[i]) EXPECT_TRUE(isGuard(out[i])) << "element " << i << " outside the transforms written";
}

class DirectPlans : public ::testing::TestWithParam<int> {};

TEST_P(DirectPlans, EveryBatchPlacementDirectionAndScale) {
    const int64_t n = GetParam();
    auto factory = makeComplex();
    const T scale = T(0.5);
    for (const Batch& b : batches(n)) {
        const FftDim dim{n, 0, 0};
        const FftBatch batch{b.count, b.inDist, b.outDist};
        for (bool outOfPlace : {false, true}) {
            FactorList list;
            TwiddleBuffer<T> twiddles;
            const int64_t size = outOfPlace ? factory->queryOoplace(1, &dim, 0, list, twiddles)
                                            : factory->queryInplace(1, &dim, 0, list, twiddles);
            ASSERT_EQ(size, 0);
            // The query must give a single record with one factor, n itself, and no twiddle
            // storage, since n is a block codelet size.
            ASSERT_EQ(list, (FactorList{1, int32_t(n)}));
            for (bool forward : {true, false}) {
                for (bool scaled : {false, true}) {
                    SCOPED_TRACE("n=" + std::to_string(n) + " count=" + std::to_string(b.count) +
                                 " dists=" + std::to_string(b.inDist) + "," + std::to_string(b.outDist) +
                                 (outOfPlace ? " out of place" : " in place") +
                                 (forward ? " forward" : " backward") + (scaled ? " scaled" : ""));
                    // Scale for the reference comparison, 1 when the run is unscaled.
                    const long double s = scaled ? (long double)scale : 1;
                    if (!outOfPlace) {
                        auto plan = factory->createInplace(1, &dim, &batch, 0, list.data(), twiddles);
                        ASSERT_NE(plan, nullptr);
                        // The name carries the precision bits, n and the effective batch count.
                        // Count 0 therefore gives "_b1", e.g. "InplaceCC<float32_t>(16_b1)".
                        EXPECT_EQ(plan->name(), "InplaceCC<float" + std::to_string(bits) + "_t>(" +
                                                    std::to_string(n) + "_b" +
                                                    std::to_string(std::max<int64_t>(b.count, 1)) + ")");
                        // No work memory is asked for, so every execute call below passes nullptr
                        // for it.
                        EXPECT_EQ(plan->workspaceSize(), 0u);
                        // The seed depends on n and count, and the multiplier 31 here versus 37
                        // out of place keeps the two placements' inputs apart.
                        const auto x = batchInput(n, b.count, b.inDist, uint32_t(n * 31 + b.count));
                        auto data = guarded(x);
                        T* p = data.data() + guard;
                        if (forward) scaled ? plan->executeForwardScaled(&scale, p, nullptr) : plan->executeForward(p, nullptr);
                        else scaled ? plan->executeBackwardScaled(&scale, p, nullptr) : plan->executeBackward(p, nullptr);
                        // In place, reads and writes both use inDist, so the batch's outDist plays
                        // no part and inDist is passed for both sides.
                        expectBatch(data, x, n, b.count, b.inDist, b.inDist, forward, s);
                        continue;
                    }
                    auto plan = factory->createOoplace(1, &dim, &batch, 0, list.data(), twiddles);
                    ASSERT_NE(plan, nullptr);
                    EXPECT_EQ(plan->name(), "OoplaceCC<float" + std::to_string(bits) + "_t>(" +
                                                std::to_string(n) + "_b" +
                                                std::to_string(std::max<int64_t>(b.count, 1)) + ")");
                    // Backward runs from the output layout back to the input layout.
                    const int64_t readDist = forward ? b.inDist : b.outDist;
                    // For n = 8 in the gapped batch, forward reads at distance 22 and writes at
                    // 26, while backward reads at 26 and writes at 22.
                    const int64_t writeDist = forward ? b.outDist : b.inDist;
                    const auto x = batchInput(n, b.count, readDist, uint32_t(n * 37 + b.count));
                    const auto in = guarded(x);
                    // The output starts entirely as the guard pattern, so any element left
                    // unwritten outside the transforms can be checked against it.
                    auto out = guarded(std::vector<T>(span(n, b.count, writeDist), guardValue()));
                    const T* pi = in.data() + guard;
                    T* po = out.data() + guard;
                    if (forward) scaled ? plan->executeForwardScaled(&scale, pi, po, nullptr) : plan->executeForward(pi, po, nullptr);
                    else scaled ? plan->executeBackwardScaled(&scale, pi, po, nullptr) : plan->executeBackward(pi, po, nullptr);
                    expectBatch(out, x, n, b.count, readDist, writeDist, forward, s);
                    // Rebuilding the guarded input from x and comparing bytes shows that the plan
                    // wrote neither the input transforms nor the input's guard zones and gaps.
                    EXPECT_EQ(0, std::memcmp(in.data(), guarded(x).data(), in.size() * sizeof(T)))
                        << "input written";
                }
            }
        }
    }
}

// One instance per block codelet size of the build's precision, named after the length, e.g. N16.
INSTANTIATE_TEST_SUITE_P(AllBlockSizes, DirectPlans,
                         ::testing::ValuesIn(sve256::blockCodeletSizes<T>.begin(),
                                             sve256::blockCodeletSizes<T>.end()),
                         [](const auto& info) { return "N" + std::to_string(info.param); });

}  // namespace
}  // namespace zelk::fft::testing
