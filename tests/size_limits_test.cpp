// Requests at the edge of int64: lengths, strides, counts, distances and ranks whose sizes
// no longer fit are refused by the queries, the twiddle-size slots and the creates; those
// that still fit get plans that report their exact sizes and names. Plans are created on a
// twiddle buffer that is already written, so that no writer runs on the huge ranges. Ranks
// above 64 are refused whatever their dimensions; rank 64 plans on a small thread stack.
#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "tests/plan_harness.h"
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
        // 2 2^(top-3) E elements of work memory: 2^64 in half precision, which wraps to 0 in
        // int64 arithmetic, and more bytes than int64 holds in the others.
        {"strided 2^(top-3)", false, {{p2(top - 3), 4, 4}}, one, Answer::CreateRefused},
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

// A rank above 64 (a negative signed reading included) is an invalid request: nothing reads
// dims or the factors, every answer is that of an invalid request (rank -1 included, which
// the builders take internally for a column plan).
TEST(SizeLimits, RanksAbove64ReadNothing) {
    const auto complex = makeComplex();
    const auto real = makeReal();
    const FftBatch one{1, 0, 0};
    for (uint64_t rank : {uint64_t(65), uint64_t(100000), uint64_t(1) << 63, ~uint64_t(1), ~uint64_t(0)}) {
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

// Runs f on a new thread whose stack is only the given size, as on a host's worker thread.
void onThreadWithStack(size_t bytes, const std::function<void()>& f) {
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, bytes), 0);
    pthread_t thread;
    const auto body = [](void* arg) -> void* {
        (*static_cast<const std::function<void()>*>(arg))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, body, const_cast<std::function<void()>*>(&f)), 0);
    ASSERT_EQ(pthread_join(thread, nullptr), 0);
    pthread_attr_destroy(&attr);
}

// Length-1 dimensions add no element, so every size of a deep shape fits; but create builds
// one composite per dimension. Up to rank 64 such a shape plans and computes the transform
// of its last dimension, on a thread with a 256 KiB stack; above, every operation answers
// an invalid request without building anything (create used to overflow that stack from
// rank 800, and the main thread's at 30000).
TEST(SizeLimits, DeepRanksOfLengthOne) {
    constexpr int64_t n = 8;
    const FftBatch three{3, 0, 0};
    for (uint64_t rank : {64, 65, 1000, 100000}) {
        std::vector<FftDim> dims(rank, FftDim{1, 0, 0});
        dims.back().n = n;
        const bool served = rank <= 64;
        // The answers of a host's plan p (a HostPlan or a RealHostPlan) and of the factory's
        // other operations on the shape.
        const auto answers = [&](auto& f, const auto& p, bool outOfPlace) {
            if (served) EXPECT_EQ(p.list.size(), 2 * rank);
            else EXPECT_EQ(p.list, Record{0});
            EXPECT_EQ(outOfPlace ? f.twiddleSizeOoplace(rank, dims.data(), p.list.data())
                                 : f.twiddleSizeInplace(rank, dims.data(), p.list.data()),
                      p.twiddles.size);
            std::vector<FftDim> rounded = dims;
            EXPECT_FALSE(outOfPlace ? f.roundUpOoplace(rank, rounded.data()) : f.roundUpInplace(rank, rounded.data()));
            EXPECT_EQ(bool(p), served);
        };
        for (bool real : {false, true})
            for (bool outOfPlace : {false, true}) {
                SCOPED_TRACE(::testing::Message() << "rank " << rank << (real ? " real" : " complex")
                                                  << (outOfPlace ? " out of place" : " in place"));
                // Everything, the transforms included, runs on the small thread, as a host
                // would run it.
                onThreadWithStack(256 << 10, [&] {
                    if (real) {
                        const auto f = makeReal();
                        const RealHostPlan p = createRealPlan(*f, RealRequest{dims, three, outOfPlace});
                        answers(*f, p, outOfPlace);
                        // The split stage of the same lengths, on the out-of-place list.
                        FactorList stageList;
                        TwiddleBuffer<T> cached;
                        HostTwiddles stageTwiddles(f->queryOoplace(rank, dims.data(), 0, stageList, cached));
                        std::vector<FftDim> stage = dims;
                        stage.back() = {n, 1, 1};
                        EXPECT_EQ(f->createSplitC2R(rank, stage.data(), &three, stageList.data(), stageTwiddles.handle) !=
                                      nullptr,
                                  served);
                        if (!p) return;
                        // Each item is the real transform of its row.
                        const std::vector<T> x = randomValues(size_t(3 * n), 11);
                        const std::vector<T> spectra = executeReal(p, true, nullptr, x);
                        std::vector<Wide> forward, backward;
                        for (int64_t t = 0; t < 3; ++t) {
                            const auto X = realForwardReference(std::vector<T>(x.begin() + t * n, x.begin() + (t + 1) * n), {n});
                            for (Wide v : interleaved(X)) forward.push_back(v);
                            std::vector<WComplex> Y;
                            for (int64_t k = 0; k <= n / 2; ++k)
                                Y.emplace_back(Wide(spectra[size_t(t * (n + 2) + 2 * k)]),
                                               Wide(spectra[size_t(t * (n + 2) + 2 * k + 1)]));
                            for (Wide v : realBackwardReference(Y, {n})) backward.push_back(v);
                        }
                        EXPECT_LE(normwiseDistance(spectra, forward), errorBound(n, 6.0)) << "forward";
                        EXPECT_LE(normwiseDistance(executeReal(p, false, nullptr, spectra), backward), errorBound(n, 6.0))
                            << "backward";
                    } else {
                        const auto f = makeComplex();
                        const HostPlan p = createPlan(*f, Layout{n, 3, 0, 0, dims}, outOfPlace);
                        answers(*f, p, outOfPlace);
                        if (!p) return;
                        // Each item is the transform of its row.
                        Items x;
                        for (uint32_t t = 0; t < 3; ++t) x.push_back(randomValues(size_t(2 * n), 20 + t));
                        for (bool forward : {true, false}) {
                            const Items y = execute(p, forward, nullptr, x);
                            for (size_t t = 0; t < 3; ++t)
                                EXPECT_LE(relativeError(y[t].data(), referenceDft(x[t].data(), n, forward)),
                                          errorBound(n, 4.0))
                                    << "item " << t << (forward ? " forward" : " backward");
                        }
                    }
                });
            }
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
