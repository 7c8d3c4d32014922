// Shape rounding: lengths rise to the next ones that split without Bluestein padding.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "tests/test_support.h"

namespace zelk::fft::testing {
namespace {

constexpr int64_t int64Max = std::numeric_limits<int64_t>::max();
constexpr int64_t int64Min = std::numeric_limits<int64_t>::min();

PerBuild<int64_t> all(int64_t v) {
    return {v, v, v};
}

struct RoundCase {
    const char* label;
    bool real;
    bool outOfPlace;
    std::vector<FftDim> dims;
    std::vector<PerBuild<int64_t>> rounded;
};

void check(const RoundCase& c) {
    SCOPED_TRACE(c.label);
    std::vector<FftDim> dims = c.dims;
    bool changed;
    withFactory(c.real, [&](auto& f) {
        changed = c.outOfPlace ? f.roundUpOoplace(dims.size(), dims.data())
                               : f.roundUpInplace(dims.size(), dims.data());
    });
    bool expectChanged = false;
    for (size_t i = 0; i < dims.size(); ++i) {
        EXPECT_EQ(dims[i].n, c.rounded[i].get()) << "dimension " << i;
        EXPECT_EQ(dims[i].inStride, c.dims[i].inStride);
        expectChanged |= c.rounded[i].get() != c.dims[i].n;
    }
    EXPECT_EQ(changed, expectChanged);
}

TEST(Rounding, ComplexShapes) {
    const int64_t above2to62 = (int64_t(1) << 62) + 1;
    const RoundCase cases[] = {
        {"127", false, false, shape({127}), {all(128)}},
        {"97 x 127", false, false, shape({97, 127}), {all(98), all(128)}},
        {"64 stays", false, false, shape({64}), {all(64)}},
        // 143 = 11 x 13 splits only as a strided dimension.
        {"contiguous 143", false, false, shape({143}), {all(144)}},
        {"strided 143", false, false, {{143, 4, 0}}, {all(143)}},
        {"out of place, output strided", false, true, {{143, 0, 4}}, {all(143)}},
        {"in place ignores output strides", false, false, {{143, 0, 4}}, {all(144)}},
        {"last length 1 above rank 1 is strided",
         false,
         false,
         shape({143, 1}),
         {all(143), all(1)}},
        // No search runs forever: lengths beyond the split tables go straight to the next
        // w * 2^k, and lengths without a representable successor stay.
        {"below 1", false, false, shape({int64Min, 0, -3}), {all(1), all(1), all(1)}},
        {"above 2^62", false, false, shape({above2to62}), {all(int64_t(9) << 59)}},
        {"largest lengths",
         false,
         false,
         shape({int64Max, int64Max}),
         {all(int64Max), all(int64Max)}},
    };
    for (const RoundCase& c : cases) check(c);
}

TEST(Rounding, RealShapes) {
    const RoundCase cases[] = {
        {"7", true, false, shape({7}), {all(7)}},
        {"11", true, false, shape({11}), {all(11)}},
        {"3", true, true, shape({3}), {all(3)}},
        {"131", true, false, shape({131}), {all(132)}},
        {"254", true, false, shape({254}), {all(256)}},
        {"34 steps by 2", true, false, shape({34}), {all(36)}},
        {"17 goes to the next even length", true, false, shape({17}), {all(18)}},
        {"0", true, false, shape({0}), {{18, 10, 6}}},
        {"hugely negative", true, true, shape({int64Min}), {{18, 10, 6}}},
        {"outer dimensions strided", true, false, shape({97, 131}), {all(98), all(132)}},
        {"strides are not read", true, true, {{97, 0, 0}, {131, 7, 9}}, {all(98), all(132)}},
        {"largest length", true, false, shape({int64Max}), {all(int64Max)}},
        {"largest even length", true, false, shape({int64Max - 1}), {all(int64Max - 1)}},
    };
    for (const RoundCase& c : cases) check(c);
}

// Beyond the range of the split searches (2^18) the next split length is computed directly
// instead of stepping by one; it must agree with stepping by one. Checked on windows that
// start at the end of the searched range or lie far beyond it, each ending on a length that
// both factorisers split.
template <class Factorise, class Next>
void expectSameAsStepping(Factorise factorise, Next next, int64_t first, int64_t last) {
    int64_t stepped = -1;  // next split length at or above n, by stepping
    int64_t checked = 0;
    for (int64_t n = last; n >= first; --n) {
        if (factorise(n, nullptr)) stepped = n;
        if (stepped < 0) continue;
        ASSERT_EQ(next(n), stepped) << "n = " << n;
        ++checked;
    }
    EXPECT_EQ(checked, last - first + 1);  // windows end on a length that both split
}

TEST(Rounding, DirectSearchAgreesWithStepping) {
    const int64_t windows[][2] = {
        {(1 << 18) - 100, 9 << 15},
        {(int64_t(1) << 22) - 30000, int64_t(1) << 22},
        {(int64_t(1) << 40) - 10000, int64_t(1) << 40},
    };
    for (const auto& w : windows) {
        SCOPED_TRACE(w[0]);
        expectSameAsStepping(sve256::factorContiguousDim<T>, sve256::nextContiguousLength<T>, w[0],
                             w[1]);
        expectSameAsStepping(sve256::factorStridedDim<T>, sve256::nextStridedLength<T>, w[0], w[1]);
    }
}

}  // namespace
}  // namespace zelk::fft::testing
