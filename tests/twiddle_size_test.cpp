// Twiddle sizes: the storage in elements of T that a plan tree's tables occupy.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/test_support.h"

namespace zelk::fft::testing {
namespace {

using sve256::allStrided;
using sve256::contiguousLast;
using sve256::realHalfLast;

PerBuild<int64_t> all(int64_t v) {
    return {v, v, v};
}

TEST(TwiddleSize, PadOfRowRadices) {
    const int32_t radices[] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 14, 15, 16, 18, 20, 21, 24, 32, 64};
    const PerBuild<std::vector<int64_t>> pads{
        {2, 4, 4, 8, 8, 8, 8, 8, 16, 16, 16, 16, 16, 24, 24, 24, 24, 32, 64},
        {2, 4, 4, 4, 8, 8, 8, 8, 12, 12, 16, 16, 16, 20, 20, 20, 24, 32, 64},
        {2, 2, 4, 4, 6, 6, 8, 8, 10, 12, 14, 14, 16, 18, 20, 20, 24, 32, 64},
    };
    for (size_t i = 0; i < std::size(radices); ++i)
        EXPECT_EQ(sve256::pad<T>(radices[i]), pads.get()[i]) << "radix " << radices[i];
}

struct SizeCase {
    const char* label;
    std::vector<int64_t> lengths;
    int factorMode;
    Record factors;
    PerBuild<int64_t> size;
};

TEST(TwiddleSize, Shapes) {
    const SizeCase cases[] = {
        {"contiguous 70", {70}, contiguousLast, {2, 7, 10}, {224, 144, 128}},
        // Stage sums are rounded to 2L elements: 104 is 112 in half precision.
        {"strided 70", {70}, allStrided, {2, 14, 5}, {112, 104, 104}},
        {"1024", {1024}, contiguousLast, {3, 8, 8, 16}, {2032, 2024, 2020}},
        {"radix-16 run", {32768}, contiguousLast, {3, 8, run16(2), 16}, {65472, 65464, 65460}},
        {"Bluestein 127", {127}, contiguousLast, {0x102, 16, 16}, all(1248)},
        {"strided Bluestein 97", {97}, allStrided, {0x102, 13, 15}, {992, 960, 952}},
        {"single factors need none", {64, 48}, contiguousLast, {1, 64, 1, 48}, all(0)},
        {"real 100", {100}, realHalfLast, {1, 50}, {64, 56, 52}},
        {"real 200", {200}, realHalfLast, {2, 20, 5}, {304, 264, 260}},
        // An outer dimension shares the tables of an equal next one, but the dimension
        // before a contiguous last one never does.
        {"30 x 30 strided", {30, 30}, allStrided, {2, 5, 6, 2, 5, 6}, {48, 40, 40}},
        {"30 x 30 contiguous", {30, 30}, contiguousLast, {2, 5, 6, 2, 5, 6}, {128, 96, 92}},
        {"30 x 30 x 64", {30, 30, 64}, contiguousLast, {2, 5, 6, 2, 5, 6, 1, 64}, {48, 40, 40}},
        // 37 and 38 both pad to 75: equal records, distinct chirps, so nothing is shared.
        {"37 x 38 x 8",
         {37, 38, 8},
         contiguousLast,
         {0x102, 15, 5, 0x102, 15, 5, 1, 8},
         {832, 704, 696}},
        {"37 x 37 x 8 shares",
         {37, 37, 8},
         contiguousLast,
         {0x102, 15, 5, 0x102, 15, 5, 1, 8},
         {416, 352, 348}},
        {"37 x 38 strided", {37, 38}, allStrided, {0x102, 15, 5, 0x102, 15, 5}, {832, 704, 696}},
        {"invalid list", {64, 70}, contiguousLast, {0}, all(0)},
        {"0 header ends the walk", {30, 30}, allStrided, {2, 5, 6, 0}, {48, 40, 40}},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<FftDim> dims;
        for (int64_t n : c.lengths) dims.push_back({n, 0, 0});
        EXPECT_EQ(sve256::twiddleSize<T>(dims.size(), dims.data(), c.factorMode, c.factors.data()),
                  c.size.get());
    }
}

// The records of a list are compared only as far as they go: a list whose last record is
// shorter than the one before it may end right at an inaccessible page.
TEST(TwiddleSize, ReadsNoWordPastTheList) {
    const SizeCase cases[] = {
        {"strided 70 x 7", {70, 7}, allStrided, {2, 14, 5, 1, 7}, {}},
        {"strided Bluestein 97 x 64", {97, 64}, allStrided, {0x102, 13, 15, 1, 64}, {}},
        {"30 x 7 x 8", {30, 7, 8}, contiguousLast, {2, 5, 6, 1, 7, 1, 8}, {}},
    };
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    char* const mem =
        static_cast<char*>(mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(mem, MAP_FAILED);
    ASSERT_EQ(mprotect(mem + page, page, PROT_NONE), 0);
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<FftDim> dims;
        for (int64_t n : c.lengths) dims.push_back({n, 0, 0});
        int32_t* const atEdge = reinterpret_cast<int32_t*>(mem + page) - c.factors.size();
        std::memcpy(atEdge, c.factors.data(), c.factors.size() * sizeof(int32_t));
        EXPECT_EQ(sve256::twiddleSize<T>(dims.size(), dims.data(), c.factorMode, atEdge),
                  sve256::twiddleSize<T>(dims.size(), dims.data(), c.factorMode, c.factors.data()));
    }
    munmap(mem, 2 * page);
}

// The real post-processing twiddles follow the half-length record's own tables.
TEST(TwiddleSize, RealPostProcessingOffset) {
    const Record half100{1, 50}, half200{2, 20, 5};
    EXPECT_EQ(sve256::rcTwiddleSize<T>(50, half100.data(), true), 0);
    EXPECT_EQ(sve256::rcTwiddleSize<T>(100, half200.data(), true),
              (PerBuild<int64_t>{192, 160, 160}.get()));
    EXPECT_EQ(sve256::rcTwiddleSize<T>(100, half200.data(), false),
              (PerBuild<int64_t>{304, 264, 260}.get()));
}

}  // namespace
}  // namespace zelk::fft::testing
