// Requests at the edge of int64: lengths, strides, counts, distances and ranks whose sizes
// no longer fit are refused by the queries, the twiddle-size slots and the creates; those
// that still fit get plans that report their exact sizes and names. Plans are created on a
// twiddle buffer that is already written, so that no writer runs on the huge ranges.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace zelk::fft::testing {
namespace {

constexpr int64_t int64Max = std::numeric_limits<int64_t>::max();
constexpr int64_t p2(int k) {
    return int64_t(1) << k;
}
// An array holds fewer than 2^top elements of T (its bytes fit in int64): 2^62, 2^61 and
// 2^60 in the half-, single- and double-precision builds.
constexpr int top = 63 - (sizeof(T) == 2 ? 1 : sizeof(T) == 4 ? 2 : 3);

enum class Answer {
    Refused,         // the query gives the 0 header, no create gives a plan
    CreateRefused,   // the query answers, the create finds the batch or workspace too large
    Planned,         // both answer, with the case's name and workspace
};

struct SizeCase {
    const char* label;
    bool real;
    std::vector<FftDim> dims;
    FftBatch batch;
    Answer answer;
    std::string body = {};  // of the plan name, both placements
    int64_t workspace = 0;
};

// Twiddle storage whose tables read as written: elements of 0 (no marker), the queried size
// up to 2^16 elements; the plans of the huge one-dimensional shapes only look at the first
// element of their range.
TwiddleBuffer<T> writtenTwiddles(int64_t size) {
    if (size == 0) return nullptr;
    const size_t n = size_t(std::min<int64_t>(size, 1 << 16));
    return TwiddleBuffer<T>(new T[n](), std::default_delete<T[]>());
}

template <class F>
void check(F& factory, const SizeCase& c, bool outOfPlace) {
    SCOPED_TRACE(::testing::Message() << c.label << (outOfPlace ? ", out of place" : ", in place"));
    const uint64_t rank = c.dims.size();
    FactorList list;
    TwiddleBuffer<T> cached;
    const int64_t size = outOfPlace ? factory.queryOoplace(rank, c.dims.data(), 0, list, cached)
                                    : factory.queryInplace(rank, c.dims.data(), 0, list, cached);
    const int64_t slot = outOfPlace ? factory.twiddleSizeOoplace(rank, c.dims.data(), list.data())
                                    : factory.twiddleSizeInplace(rank, c.dims.data(), list.data());
    EXPECT_EQ(slot, size);
    if (c.answer == Answer::Refused) {
        EXPECT_EQ(list, Record{0});
        EXPECT_EQ(size, 0);
    } else {
        ASSERT_NE(list, Record{0});
        EXPECT_GE(size, 0);
    }
    TwiddleBuffer<T> twiddles = writtenTwiddles(size);
    const auto expectPlan = [&](const auto& plan) {
        if (c.answer != Answer::Planned) {
            EXPECT_EQ(plan, nullptr) << plan->name();
            return;
        }
        ASSERT_NE(plan, nullptr);
        const std::string prefix = std::string(outOfPlace ? "Ooplace" : "Inplace") + (c.real ? "RC" : "CC");
        EXPECT_EQ(plan->name(), prefix + "<float" + std::to_string(bits) + "_t>(" + c.body + ")");
        EXPECT_EQ(plan->workspaceSize(), uint64_t(c.workspace));
    };
    if (outOfPlace) expectPlan(factory.createOoplace(rank, c.dims.data(), &c.batch, 0, list.data(), twiddles));
    else expectPlan(factory.createInplace(rank, c.dims.data(), &c.batch, 0, list.data(), twiddles));
}

// The sizes that do not fit are refused, wherever they arise; the largest ones that fit
// are reported exactly.
TEST(SizeLimits, HugeShapesThroughQueryAndCreate) {
    const FftBatch one{1, 0, 0};
    const auto b = [](int64_t count) { return "_b" + std::to_string(count); };
    // 2^(top-4) + 1 pads to the Bluestein length m = 9 2^(top-6); sub-plan and scratch take
    // 2m each.
    const int64_t bluesteinN = p2(top - 4) + 1, bluesteinM = 9 * p2(top - 6);
    // 2 2^r points of rank r fill 2^(r+1) elements.
    const std::vector<FftDim> fitRank(size_t(top - 2), FftDim{2, 0, 0}), overRank(size_t(top - 1), FftDim{2, 0, 0});
    std::string fitRankBody;
    for (int i = 0; i + 1 < top - 2; ++i) fitRankBody += "2x";
    fitRankBody += "2_b1";
    // The strided radix-16 passes take 2n times at least E columns of work memory: 2^63
    // bytes at n = 2^57 in every build.
    const int64_t stridedN = p2(52);
    const SizeCase cases[] = {
        // Lengths: complex points take two elements each.
        {"contiguous 2^(top-1)", false, {{p2(top - 1), 0, 0}}, one, Answer::Refused},
        {"contiguous 2^(top-2)", false, {{p2(top - 2), 0, 0}}, one, Answer::Planned, std::to_string(p2(top - 2)) + b(1),
         p2(top - 1)},
        {"64 x 2^62", false, {{64, 0, 0}, {p2(62), 0, 0}}, one, Answer::Refused},
        {"2^40 x 2^22", false, {{p2(40), 0, 0}, {p2(22), 0, 0}}, one, Answer::Refused},
        {"Bluestein 2^61 + 1", false, {{p2(61) + 1, 0, 0}}, one, Answer::Refused},
        {"Bluestein 2^(top-3) + 1: its tables exceed int64", false, {{p2(top - 3) + 1, 0, 0}}, one, Answer::Refused},
        {"Bluestein 2^(top-4) + 1", false, {{bluesteinN, 0, 0}}, one, Answer::Planned,
         std::to_string(bluesteinN) + b(1), 4 * bluesteinM},
        {"strided 2^57", false, {{p2(57), 4, 4}}, one, Answer::CreateRefused},
        {"strided 2^52", false, {{stridedN, 4, 4}}, one, Answer::Planned, std::to_string(stridedN) + "_v1",
         2 * stridedN * E},
        // Ranks.
        {"rank top-1 of length 2", false, overRank, one, Answer::Refused},
        {"rank 64 of length 2", false, std::vector<FftDim>(64, FftDim{2, 0, 0}), one, Answer::Refused},
        {"rank top-2 of length 2", false, fitRank, one, Answer::Planned, fitRankBody, 0},
        // Strides times lengths.
        {"stride 2^(top-1) over 2 points", false, {{2, p2(top - 1), p2(top - 1)}}, one, Answer::Refused},
        {"largest stride over 2 points", false, {{2, int64Max, int64Max}}, one, Answer::Refused},
        {"stride 2^(top-2) over 3 points", false, {{3, p2(top - 2), p2(top - 2)}}, one, Answer::Planned, "3_v1", 0},
        {"outer stride 2^(top-2) over 4 rows", false, {{4, p2(top - 2), 0}, {64, 0, 0}}, one, Answer::Refused},
        {"outer stride 2^(top-3) over 4 rows", false, {{4, p2(top - 3), p2(top - 3)}, {64, 0, 0}}, one,
         Answer::Planned, "4x64" + b(1), 0},
        {"in place, output stride 2^62 over 2 rows", false, {{2, 0, p2(62)}, {64, 0, 0}}, one, Answer::Refused},
        // Counts times distances: an item of 64 points fills 2^7 elements, of 2 x 64 2^8.
        {"2^(top-7) items of 64", false, {{64, 0, 0}}, {p2(top - 7), 0, 0}, Answer::CreateRefused},
        {"2^(top-8) items of 64", false, {{64, 0, 0}}, {p2(top - 8), 0, 0}, Answer::Planned, "64" + b(p2(top - 8)), 0},
        {"largest count", false, {{64, 0, 0}}, {int64Max, 128, 128}, Answer::CreateRefused},
        {"largest count, packed", false, {{64, 0, 0}}, {int64Max, 0, 0}, Answer::CreateRefused},
        {"largest count of 2 x 64", false, {{2, 0, 0}, {64, 0, 0}}, {int64Max, 0, 0}, Answer::CreateRefused},
        {"distance 2^62 between 2 items", false, {{64, 0, 0}}, {2, p2(62), p2(62)}, Answer::CreateRefused},
        {"distance -2^62 between 3 items", false, {{64, 0, 0}}, {3, -p2(62), -p2(62)}, Answer::CreateRefused},
        {"2^(top-1) adjacent columns", false, {{16, p2(40), p2(40)}}, {p2(top - 1), 0, 0}, Answer::CreateRefused},
        {"2^(top-2) adjacent columns", false, {{16, p2(40), p2(40)}}, {p2(top - 2), 0, 0}, Answer::Planned,
         "16_v" + std::to_string(p2(top - 2)), 0},
        {"2^(top-8) items of 2 x 64", false, {{2, 0, 0}, {64, 0, 0}}, {p2(top - 8), 0, 0}, Answer::CreateRefused},
        {"2^(top-9) items of 2 x 64", false, {{2, 0, 0}, {64, 0, 0}}, {p2(top - 9), 0, 0}, Answer::Planned,
         "2x64" + b(p2(top - 9)), 0},
        // Real rows: (n|1) + 1 elements in place and in the half spectra; at half length
        // the tables of n/2 and the real twiddles.
        {"real 2^top", true, {{p2(top), 0, 0}}, one, Answer::Refused},
        {"real 2^(top-1)", true, {{p2(top - 1), 0, 0}}, one, Answer::Planned, std::to_string(p2(top - 1)) + b(1),
         p2(top - 1)},
        {"real odd 2^61 + 1", true, {{p2(61) + 1, 0, 0}}, one, Answer::Refused},
        {"real largest length", true, {{int64Max, 0, 0}}, one, Answer::Refused},
        {"real 64 x largest length", true, {{64, 0, 0}, {int64Max, 0, 0}}, one, Answer::Refused},
        {"real largest count of 64 x 64", true, {{64, 0, 0}, {64, 0, 0}}, {int64Max, 0, 0}, Answer::CreateRefused},
        {"real 2^40 x 2^23", true, {{p2(40), 0, 0}, {p2(23), 0, 0}}, one, Answer::Refused},
        {"real 2^(top-6) items of 64", true, {{64, 0, 0}}, {p2(top - 6), 0, 0}, Answer::CreateRefused},
        {"real 2^(top-7) items of 64", true, {{64, 0, 0}}, {p2(top - 7), 0, 0}, Answer::Planned,
         "64" + b(p2(top - 7)), 0},
    };
    const auto complex = makeComplex();
    const auto real = makeReal();
    for (const SizeCase& c : cases) {
        for (bool outOfPlace : {false, true}) {
            if (c.real) check(*real, c, outOfPlace);
            else check(*complex, c, outOfPlace);
        }
    }
}

// A rank whose signed reading is negative describes no dimensions: nothing reads dims or
// the factors, every answer is that of an invalid request (rank -1 included, which the
// builders take internally for a column plan).
TEST(SizeLimits, RanksBeyondInt64) {
    const auto complex = makeComplex();
    const auto real = makeReal();
    const FftBatch one{1, 0, 0};
    for (uint64_t rank : {uint64_t(1) << 63, ~uint64_t(1), ~uint64_t(0)}) {
        SCOPED_TRACE(rank);
        const auto answers = [&](auto& f) {
            for (bool outOfPlace : {false, true}) {
                FactorList list;
                TwiddleBuffer<T> cached, twiddles;
                EXPECT_EQ(outOfPlace ? f.queryOoplace(rank, nullptr, useTwiddleCache, list, cached)
                                     : f.queryInplace(rank, nullptr, useTwiddleCache, list, cached),
                          0);
                EXPECT_EQ(list, Record{0});
                EXPECT_EQ(outOfPlace ? f.twiddleSizeOoplace(rank, nullptr, nullptr)
                                     : f.twiddleSizeInplace(rank, nullptr, nullptr),
                          0);
                EXPECT_FALSE(outOfPlace ? f.roundUpOoplace(rank, nullptr) : f.roundUpInplace(rank, nullptr));
                EXPECT_EQ(f.createSplitC2R(rank, nullptr, &one, nullptr, twiddles), nullptr);
                EXPECT_EQ(f.createInplace(rank, nullptr, &one, 0, nullptr, twiddles), nullptr);
                EXPECT_EQ(f.createOoplace(rank, nullptr, &one, 0, nullptr, twiddles), nullptr);
            }
        };
        answers(*complex);
        answers(*real);
    }
}

// The backward split stage that a host asks for directly: the rows and lastBins of all its
// items must fit.
TEST(SizeLimits, SplitStages) {
    struct StageCase {
        const char* label;
        std::vector<FftDim> dims;
        FftBatch batch;
        bool built;
    };
    const StageCase cases[] = {
        {"2^(top-7) rows of 64", {{64, 0, 0}}, {p2(top - 7), 0, 0}, true},
        {"2^(top-6) rows of 64", {{64, 0, 0}}, {p2(top - 6), 0, 0}, false},
        {"rows 2^62 apart", {{64, 0, 0}}, {2, p2(62), 0}, false},
        {"bins 2^62 apart", {{64, 0, 0}}, {2, 0, p2(62)}, false},
        {"rank 2, rows stride 2^62 over 2", {{2, p2(62), 4}, {64, 0, 2}}, {1, 0, 0}, false},
        {"rank 2, bins stride 2^62 over 2", {{2, 64, p2(62)}, {64, 0, 2}}, {1, 0, 0}, false},
        {"rank 2", {{2, 64, 4}, {64, 0, 2}}, {1, 0, 0}, true},
    };
    const auto real = makeReal();
    for (const StageCase& c : cases) {
        SCOPED_TRACE(c.label);
        // The records of the lengths, as the query of the real shape gives them.
        std::vector<FftDim> lengths;
        for (const FftDim& d : c.dims) lengths.push_back({d.n, 0, 0});
        FactorList list;
        TwiddleBuffer<T> cached;
        const int64_t size = real->queryOoplace(lengths.size(), lengths.data(), 0, list, cached);
        ASSERT_NE(list, Record{0});
        TwiddleBuffer<T> twiddles = writtenTwiddles(size);
        const auto stage = real->createSplitC2R(c.dims.size(), c.dims.data(), &c.batch, list.data(), twiddles);
        EXPECT_EQ(stage != nullptr, c.built);
    }
}

}  // namespace
}  // namespace zelk::fft::testing
