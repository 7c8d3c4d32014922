// The split tables: this build's data, how it is loaded and how the factorisers use it.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/test_support.h"

namespace zelk::fft::testing {
namespace {

using sve256::SizeSplit;
using sve256::SplitEntry;
using sve256::SplitTable;

// Record that an entry stands for.
Record recordOf(const SizeSplit& s) {
    return s.kind == 1 ? Record{2, s.middle, s.inner} : Record{3, s.outer, s.middle, s.inner};
}

struct TableCase {
    const char* label;
    const SplitTable& table;
    std::span<const SplitEntry> list;
    PerBuild<size_t> entries;     // lengths in the table
    PerBuild<size_t> listLength;  // pairs in the list
    bool contiguous;
};

TEST(SplitTables, LoadedWithThisBuildsData) {
    const TableCase cases[] = {
        {"contiguous",
         sve256::contiguousSplitTable,
         sve256::contiguousSplitList(),
         {187, 205, 217},
         {187, 205, 217},
         true},
        {"strided",
         sve256::stridedSplitTable,
         sve256::stridedSplitList(),
         {246, 246, 268},
         {247, 246, 268},
         false},
    };
    for (const TableCase& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.table.size(), c.entries.get());
        EXPECT_EQ(c.list.size(), c.listLength.get());
        for (size_t i = 1; i < c.list.size(); ++i) EXPECT_LE(c.list[i - 1].n, c.list[i].n);

        for (const auto& [n, split] : c.table) {
            SCOPED_TRACE(n);
            ASSERT_TRUE(split.kind == 1 || split.kind == 2);
            const Record r = recordOf(split);
            int64_t product = 1;
            for (size_t i = 1; i < r.size(); ++i) {
                EXPECT_TRUE(r[i] >= 2 && sve256::contains(sve256::colCodeletSizes, r[i]));
                product *= r[i];
            }
            EXPECT_EQ(product, n);
            if (c.contiguous) EXPECT_TRUE(sve256::contains(sve256::rowCodeletSizes, split.inner));
            // The factoriser takes the table's split before any search.
            FactorList list;
            if (c.contiguous)
                sve256::factorContiguousDim<T>(n, &list);
            else
                sve256::factorStridedDim<T>(n, &list);
            EXPECT_EQ(list, r);
        }
    }
}

// A length listed twice keeps its first split: the half-precision strided list holds 256 as
// 32 x 8 and then as 8 x 8 x 4.
TEST(SplitTables, FirstSplitOfALengthWins) {
    const SplitEntry list[] = {
        {48, {4, 12, 0, 1}},
        {256, {8, 32, 0, 1}},
        {256, {4, 8, 8, 2}},
        {300, {10, 30, 0, 1}},
    };
    SplitTable table{{7, {7, 1, 0, 1}}};
    sve256::fillSplitTable(list, table);
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(recordOf(table.at(256)), (Record{2, 32, 8}));
    EXPECT_EQ(table.count(7), 0u);  // refilled, not merged
    if (bits == 16) {
        FactorList strided;
        sve256::factorStridedDim<T>(256, &strided);
        EXPECT_EQ(strided, (Record{2, 32, 8}));
    }
}

// An entry of kind 0 is no entry; any kind other than 0, 1 and 2 stops the process.
TEST(SplitTables, EntryKinds) {
    const int64_t n = 44;  // a searched length, key of no built-in table
    ASSERT_EQ(sve256::contiguousSplitTable.count(n), 0u);
    sve256::contiguousSplitTable[n] = {4, 11, 0, 0};
    FactorList list;
    EXPECT_EQ(sve256::factorContiguousDim<T>(n, &list), 2);
    EXPECT_EQ(list, (Record{2, 11, 4}));
    sve256::contiguousSplitTable.erase(n);

    const auto lookUpBadKind = [n] {
        sve256::stridedSplitTable[n] = SizeSplit{4, 11, 0, 3};
        sve256::factorStridedDim<T>(n, nullptr);
    };
    EXPECT_DEATH(lookUpBadKind(), "");
}

}  // namespace
}  // namespace zelk::fft::testing
