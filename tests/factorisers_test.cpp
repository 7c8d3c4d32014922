// The length factorisers: records of the split tables and of the searches, per build.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/test_support.h"

namespace zelk::fft::testing {
namespace {

using sve256::factorContiguousDim;
using sve256::factorStridedDim;

// The same record for all three builds.
PerBuild<Record> all(Record r) {
    return {r, r, r};
}
// The empty record, which the factoriser leaves when it finds no split for n.
const Record none;

// Expected records for one length, per build, from the contiguous and the strided factoriser.
struct Case {
    int64_t n;
    PerBuild<Record> contiguous;
    PerBuild<Record> strided;
};

// Record of n from one factoriser, or none; the count returned must match the record.
template <class Factorise>
Record factorise(Factorise f, int64_t n) {
    FactorList list;
    const int k = f(n, &list);
    // With a list, the returned count must equal the low byte of the header, or 0 when nothing was
    // written. For {3, 8, run16(2), 16} that is 3, since a run takes a single word.
    EXPECT_EQ(k, list.empty() ? 0 : list[0] & 0xFF) << "n = " << n;
    return list;
}

TEST(Factorisers, Records) {
    const Case cases[] = {
        {1, all({1, 1}), all({1, 1})},
        // Split-table entries, first in each factoriser.
        {70, all({2, 7, 10}), {{2, 7, 10}, {2, 14, 5}, {2, 7, 10}}},
        {4096, {{3, 32, 8, 16}, {3, 8, 32, 16}, {3, 8, 32, 16}}, all({3, 64, 8, 8})},
        {256, all({2, 16, 16}), {{2, 32, 8}, {3, 8, 8, 4}, {3, 8, 4, 8}}},
        {63, {{2, 7, 9}, {2, 21, 3}, {2, 9, 7}}, all({2, 7, 9})},
        // Searches. The multiple-of-L preference outweighs the sum where it applies.
        {44, all({2, 11, 4}), all({2, 11, 4})},
        {60, {{1, 60}, {1, 60}, {2, 10, 6}}, all({2, 10, 6})},
        {66, all({2, 11, 6}), all({2, 11, 6})},
        {128, {{1, 128}, {2, 16, 8}, {2, 8, 16}}, all({2, 16, 8})},
        {72, {{1, 72}, {2, 18, 4}, {2, 18, 4}}, all({2, 12, 6})},
        {143, all(none), all({2, 13, 11})},
        {396, {{2, 22, 18}, {2, 33, 12}, {2, 22, 18}}, all({2, 33, 12})},
        {4212, {{3, 18, 13, 18}, {3, 27, 13, 12}, {3, 18, 13, 18}}, all({3, 18, 18, 13})},
        {5000,
         {{3, 25, 10, 20}, {3, 25, 10, 20}, {3, 10, 25, 20}},
         {{3, 25, 20, 10}, {3, 25, 20, 10}, {3, 10, 20, 25}}},
        {40000, all({3, 25, 25, 64}), all({3, 40, 40, 25})},
        {100000, all(none), all(none)},
        {4100, all(none), all(none)},
        // Radix-16 tails (contiguous) and runs (strided), at any size.
        {12288, all({3, 24, run16(1), 32}), all({3, 32, run16(1), 24})},
        {20480, all({3, 40, run16(1), 32}), all({3, 40, run16(1), 32})},
        // With L = 2 the stride can be 22, so 64 * 16 * 22 costs less than 11 * 16^2 * 8.
        {22528,
         all({3, 22, run16(1), 64}),
         {{3, 11, run16(2), 8}, {3, 11, run16(2), 8}, {3, 64, run16(1), 22}}},
        {32768, all({3, 8, run16(2), 16}), all({3, 16, run16(2), 8})},
        {131072, all({3, 16, run16(2), 32}), all({3, 32, run16(2), 16})},
        {262144, all({3, 32, run16(2), 32}), all({3, 32, run16(2), 32})},
        {1048576, all({3, 16, run16(3), 16}), all({3, 16, run16(3), 16})},
        {3 << 20, all({3, 24, run16(3), 32}), all({3, 32, run16(3), 24})},
        {10 << 20,
         all({3, 10, run16(4), 16}),
         {{3, 20, run16(4), 8}, {3, 20, run16(4), 8}, {3, 16, run16(4), 10}}},
        {int64_t(15) << 58,
         all({3, 30, run16(13), 32}),
         {{3, 40, run16(13), 24}, {3, 40, run16(13), 24}, {3, 32, run16(13), 30}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        // The record of the running build must match for both factorisers.
        EXPECT_EQ(factorise(factorContiguousDim<T>, c.n), c.contiguous.get());
        EXPECT_EQ(factorise(factorStridedDim<T>, c.n), c.strided.get());
    }
}

TEST(Factorisers, PrimesAboveTheKernelSizesDoNotSplit) {
    // Each of these primes gives 0 from both factorisers when called without a list.
    for (int64_t n : {17, 19, 23, 29, 31, 67, 97, 127, 65537}) {
        EXPECT_EQ(factorContiguousDim<T>(n, nullptr), 0) << n;
        EXPECT_EQ(factorStridedDim<T>(n, nullptr), 0) << n;
    }
}

// Every record holds only sizes that have kernels, multiplies to n, and the factoriser
// decides the same without a list.
TEST(Factorisers, RecordsUseKernelSizesAndAgreeWithoutList) {
    // Multiplies the factors after the header. A word of 0x10000 or more counts as a run: the
    // radix in its upper 16 bits, repeated for the count in its lower 16 bits. Thus {3, 8,
    // run16(2), 16} gives 8 * 16 * 16 * 16 = 32768.
    const auto product = [](const Record& r) {
        int64_t p = 1;
        for (size_t i = 1; i < r.size(); ++i)
            for (int s = 0; s < (r[i] >= 0x10000 ? (r[i] & 0xFFFF) : 1); ++s)
                p *= r[i] >= 0x10000 ? r[i] >> 16 : r[i];
        return p;
    };
    const auto colSize = [](int32_t f) {
        // A run is accepted only with radix 16, and a plain factor only if it is a column codelet
        // size.
        return f >= 0x10000 ? f >> 16 == 16 : sve256::contains(sve256::colCodeletSizes, f);
    };
    std::vector<int64_t> lengths;
    for (int64_t n = 1; n <= 6000; ++n) lengths.push_back(n);
    // Every length up to 6000, then every 48th length from 250000, which ends exactly at 262144.
    for (int64_t n = 250000; n <= 262144; n += 48) lengths.push_back(n);
    for (int64_t n : lengths) {
        const Record c = factorise(factorContiguousDim<T>, n);
        const Record s = factorise(factorStridedDim<T>, n);
        // Without a list, the return must be the whole header word of the record made with a list,
        // or 0 when there is none.
        EXPECT_EQ(factorContiguousDim<T>(n, nullptr), c.empty() ? 0 : c[0]) << n;
        EXPECT_EQ(factorStridedDim<T>(n, nullptr), s.empty() ? 0 : s[0]) << n;
        if (!c.empty()) {
            EXPECT_EQ(product(c), n);
            // A one-factor record must hold a block codelet size. Otherwise the last factor must
            // be a row codelet size and each factor before it a column size or a radix-16 run.
            if (c[0] == 1) {
                EXPECT_TRUE(sve256::contains(sve256::blockCodeletSizes<T>, c[1])) << n;
            } else {
                EXPECT_TRUE(sve256::contains(sve256::rowCodeletSizes, c.back())) << n;
                for (size_t i = 1; i + 1 < c.size(); ++i) EXPECT_TRUE(colSize(c[i])) << n;
            }
        }
        if (!s.empty()) {
            EXPECT_EQ(product(s), n);
            // Strided records have no row factor, so every factor must pass the column check.
            for (size_t i = 1; i < s.size(); ++i) EXPECT_TRUE(colSize(s[i])) << n;
        }
    }
}

}  // namespace
}  // namespace zelk::fft::testing
