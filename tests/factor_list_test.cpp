// The query operations of both factories: validation, factor lists with the Bluestein
// fallback, and the twiddle sizes they report.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "tests/test_support.h"

namespace zelk::fft::testing {
namespace {

constexpr int64_t int64Max = std::numeric_limits<int64_t>::max();

PerBuild<Record> all(Record r) {
    return {r, r, r};
}
PerBuild<int64_t> all(int64_t v) {
    return {v, v, v};
}

struct QueryCase {
    const char* label;
    bool real;
    bool outOfPlace;
    std::vector<FftDim> dims;
    PerBuild<Record> list;
    PerBuild<int64_t> size;
};

// Runs the query of the case's factory and placement; the twiddle-size slot must agree
// with the size that the query reports.
void check(const QueryCase& c) {
    SCOPED_TRACE(c.label);
    FactorList list;
    TwiddleBuffer<T> cached;
    int64_t size, slot;
    const uint64_t rank = c.dims.size();
    withFactory(c.real, [&](auto& f) {
        size = c.outOfPlace ? f.queryOoplace(rank, c.dims.data(), 0, list, cached)
                            : f.queryInplace(rank, c.dims.data(), 0, list, cached);
        slot = c.outOfPlace ? f.twiddleSizeOoplace(rank, c.dims.data(), list.data())
                            : f.twiddleSizeInplace(rank, c.dims.data(), list.data());
    });
    EXPECT_EQ(list, c.list.get());
    EXPECT_EQ(size, c.size.get());
    EXPECT_EQ(slot, size);
    EXPECT_EQ(cached, nullptr);
}

TEST(Queries, ComplexShapes) {
    const QueryCase cases[] = {
        {"contiguous 127 pads to 256", false, false, shape({127}), all({0x102, 16, 16}), all(1248)},
        {"strided 97 pads contiguously to 195",
         false,
         false,
         {{97, 6, 0}},
         all({0x102, 13, 15}),
         {992, 960, 952}},
        {"64 x 70", false, false, shape({64, 70}), all({1, 64, 2, 7, 10}), {224, 144, 128}},
        {"64 x 70, strided last",
         false,
         false,
         {{64, 0, 0}, {70, 4, 0}},
         {{1, 64, 2, 7, 10}, {1, 64, 2, 14, 5}, {1, 64, 2, 7, 10}},
         {112, 104, 108}},
        {"out of place, last output strided",
         false,
         true,
         {{64, 0, 0}, {70, 0, 4}},
         {{1, 64, 2, 7, 10}, {1, 64, 2, 14, 5}, {1, 64, 2, 7, 10}},
         {112, 104, 108}},
        {"in place ignores output strides",
         false,
         false,
         {{64, 0, 0}, {70, 0, 4}},
         all({1, 64, 2, 7, 10}),
         {224, 144, 128}},
        {"last length 1 above rank 1 is strided", false, false, shape({64, 1}), all({1, 64, 1, 1}),
         all(0)},
        // Lengths near the top of int64: 2^62 points fill 2^63 elements, and the chirp
        // tables of 2^61 + 1 (padded to 9 * 2^59) exceed int64 as well.
        {"2^62 does not fit", false, false, shape({int64_t(1) << 62}), all(Record{0}), all(0)},
        {"2^61 + 1 pads beyond int64", false, false, shape({(int64_t(1) << 61) + 1}), all(Record{0}), all(0)},
        {"2n - 1 beyond int64", false, false, shape({(int64_t(1) << 62) + 1}), all(Record{0}),
         all(0)},
        {"largest length", false, false, shape({int64Max}), all(Record{0}), all(0)},
        {"earlier records are withdrawn", false, false, shape({64, int64Max}), all(Record{0}),
         all(0)},
    };
    for (const QueryCase& c : cases) check(c);
}

TEST(Queries, RealShapes) {
    const QueryCase cases[] = {
        {"100 at half length",
         true,
         false,
         shape({100}),
         {{1, 50}, {1, 50}, {2, 10, 5}},
         {64, 56, 132}},
        {"8", true, false, shape({8}), {{1, 8}, {1, 8}, {1, 4}}, {0, 0, 4}},
        {"10", true, true, shape({10}), {{1, 10}, {1, 5}, {1, 5}}, {0, 8, 4}},
        {"odd 127 pads at full length", true, false, shape({127}), all({0x102, 16, 16}), all(1248)},
        {"outer dimensions are strided",
         true,
         false,
         shape({97, 64}),
         all({0x102, 13, 15, 1, 32}),
         {992 + 32, 960 + 32, 952 + 32}},
    };
    for (const QueryCase& c : cases) check(c);
}

TEST(Queries, RankZeroTouchesNothing) {
    const auto complex = makeComplex();
    const auto real = makeReal();
    FactorList list;
    TwiddleBuffer<T> cached;
    EXPECT_EQ(complex->queryInplace(0, nullptr, useTwiddleCache, list, cached), 0);
    EXPECT_EQ(complex->queryOoplace(0, nullptr, useTwiddleCache, list, cached), 0);
    EXPECT_EQ(real->queryInplace(0, nullptr, useTwiddleCache, list, cached), 0);
    EXPECT_EQ(real->queryOoplace(0, nullptr, useTwiddleCache, list, cached), 0);
    EXPECT_EQ(complex->twiddleSizeInplace(0, nullptr, nullptr), 0);
    EXPECT_EQ(real->twiddleSizeOoplace(0, nullptr, nullptr), 0);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(cached, nullptr);
}

// A length below 1 or a negative stride anywhere makes the request invalid in both
// factories and both placements: the list holds the single 0.
TEST(Queries, InvalidRequestsGiveTheZeroHeader) {
    const std::vector<FftDim> shapes[] = {
        {{0, 0, 0}},
        {{-5, 0, 0}},
        {{64, 0, 0}, {0, 0, 0}},
        {{64, -2, 0}, {64, 0, 0}},
        {{64, 0, -2}, {64, 0, 0}},  // output strides count in place too
        {{64, 0, 0}, {64, 0, -1}},
        {{16, 0, 0}, {64, 128, 0}, {-3, 0, 0}},
    };
    const auto complex = makeComplex();
    const auto real = makeReal();
    for (const auto& dims : shapes) {
        for (int query = 0; query < 4; ++query) {
            SCOPED_TRACE(::testing::Message() << "dims[0].n " << dims[0].n << ", query " << query);
            FactorList list;
            TwiddleBuffer<T> cached;
            const uint64_t rank = dims.size();
            const int64_t size =
                query == 0   ? complex->queryInplace(rank, dims.data(), 0, list, cached)
                : query == 1 ? complex->queryOoplace(rank, dims.data(), 0, list, cached)
                : query == 2 ? real->queryInplace(rank, dims.data(), 0, list, cached)
                             : real->queryOoplace(rank, dims.data(), 0, list, cached);
            EXPECT_EQ(size, 0);
            EXPECT_EQ(list, Record{0});
        }
    }
}

// Layouts the real factory does not support give the single 0 without a cache lookup,
// although the cache holds an entry for the same lengths.
TEST(Queries, RealUnsupportedLayouts) {
    struct Layout {
        const char* label;
        bool outOfPlace;
        std::vector<FftDim> dims;
    };
    const Layout layouts[] = {
        {"last length 1 above rank 1", false, {{64, 0, 0}, {1, 0, 0}}},
        {"real input strided", false, {{64, 0, 0}, {100, 2, 0}}},
        {"negative input stride", false, {{64, 0, 0}, {100, -1, 0}}},
        {"spectrum strided", true, {{64, 0, 0}, {100, 0, 4}}},
        {"spectrum output stride 1", true, {{64, 0, 0}, {100, 1, 1}}},
    };
    const auto real = makeReal();
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.label);
        TwiddleBuffer<T> entry(new T[8], std::default_delete<T[]>());
        real->lockTwiddleCache(2, layout.dims.data(), true, entry);  // released at once

        FactorList list;
        TwiddleBuffer<T> cached;
        const int64_t size =
            layout.outOfPlace
                ? real->queryOoplace(2, layout.dims.data(), useTwiddleCache, list, cached)
                : real->queryInplace(2, layout.dims.data(), useTwiddleCache, list, cached);
        EXPECT_EQ(size, 0);
        EXPECT_EQ(list, Record{0});
        EXPECT_EQ(cached, nullptr);
    }
}

// The twiddle-size slots answer a list with a record that no factoriser writes as an invalid
// request (0), and read no word past a malformed header: every list ends right before an
// inaccessible page, at the malformed header or at the last factor of the bad record.
TEST(TwiddleSizeSlots, MalformedRecordsAreInvalidRequests) {
    const int32_t largest = std::max(sve256::blockCodeletSizes<T>.back(), sve256::colCodeletSizes.back());
    const struct Case {
        const char* label;
        Record list;
        uint64_t rank = 1;  // of the shape 64 x 70, the last dimension alone at rank 1
    } cases[] = {
        {"no factors", {0x100}},
        {"four factors", {4}},
        {"255 factors", {0xFF}},
        {"a bit above the Bluestein bit", {0x202}},
        {"the sign bit", {int32_t(0x80000001)}},
        {"the second record's header", {1, 64, 0x204}, 2},
        {"a factor of 0", {2, 7, 0}},
        {"a negative factor", {2, -7, 10}},
        {"a factor above every kernel", {2, 7, largest + 1}},
        {"a run that is not the middle factor", {3, run16(2), 8, 16}},
        {"a run of two factors", {2, 8, run16(2)}},
        {"a run of 16 stages", {3, 8, run16(16), 16}},
        {"a run of radix 8", {3, 8, (8 << 16) | 2, 16}},
    };
    const std::vector<FftDim> dims = shape({64, 70});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const PageEndWords words(c.list);
        const FftDim* d = dims.data() + (2 - c.rank);
        for (bool real : {false, true}) {
            withFactory(real, [&](auto& f) {
                EXPECT_EQ(f.twiddleSizeInplace(c.rank, d, words.data()), 0);
                EXPECT_EQ(f.twiddleSizeOoplace(c.rank, d, words.data()), 0);
            });
        }
    }
}

}  // namespace
}  // namespace zelk::fft::testing
