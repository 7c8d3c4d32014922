// The create operations build only on the factor list that the query of the same factory
// gives the shape in the placement. Lists a host can get wrong (of another precision,
// factory, placement or length, with a flipped bit, with a bad header, none at all) give no
// plan and write nothing; the query's own list gives a working plan also when it ends right
// before an inaccessible page, so that no word past it is read.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "tests/plan_harness.h"

namespace zelk::fft::testing {
namespace {

enum class Family { Complex, Real, Stage };

// A request with the list that the query of each build gives it. A stage (slot 13) takes
// its own dimensions and batch; its list is what the real out-of-place query gives the
// lengths of `stageOf`.
struct Request {
    const char* what;
    Family family;
    std::vector<FftDim> dims;
    FftBatch batch;
    bool outOfPlace;
    PerBuild<Record> records;
    std::vector<FftDim> stageOf = {};
    int stageMode = 0;

    bool real() const { return family != Family::Complex; }
    bool queriedOoplace() const { return family == Family::Stage || outOfPlace; }
    const std::vector<FftDim>& queried() const { return family == Family::Stage ? stageOf : dims; }
};

void PrintTo(const Request& r, std::ostream* os) {
    *os << r.what;
}

FactorList queryList(bool real, const std::vector<FftDim>& dims, bool outOfPlace, int64_t* size = nullptr) {
    FactorList list;
    TwiddleBuffer<T> none;
    int64_t s = 0;
    withFactory(real, [&](auto& f) {
        s = outOfPlace ? f.queryOoplace(dims.size(), dims.data(), 0, list, none)
                       : f.queryInplace(dims.size(), dims.data(), 0, list, none);
    });
    if (size) *size = s;
    return list;
}

// Whether a list starts with the words of the genuine one: a create reads no further.
bool startsWith(const FactorList& list, const FactorList& genuine) {
    return list.size() >= genuine.size() && std::equal(genuine.begin(), genuine.end(), list.begin());
}

struct Foreign {
    std::string what;
    FactorList list;
};

// The lists a host can hand over instead of the request's own.
std::vector<Foreign> foreignLists(const Request& r, const FactorList& own) {
    std::vector<Foreign> lists;
    const PerBuild<Record>& per = r.records;
    for (const auto& [b, list] : {std::pair{16, per.fp16}, {32, per.fp32}, {64, per.fp64}})
        if (b != bits) lists.push_back({"the list of fp" + std::to_string(b), list});
    const bool oop = r.queriedOoplace();
    lists.push_back({"the other factory's list", queryList(!r.real(), r.queried(), oop)});
    lists.push_back({"the other placement's list", queryList(r.real(), r.queried(), !oop)});
    for (size_t d = 0; d < r.queried().size(); ++d)
        for (int64_t delta : {-1, 1}) {
            std::vector<FftDim> near = r.queried();
            near[d].n += delta;
            if (near[d].n >= 1)
                lists.push_back({"dimension " + std::to_string(d) + " of length " + std::to_string(near[d].n),
                                 queryList(r.real(), near, oop)});
        }
    for (size_t w = 0; w < own.size(); ++w)
        for (int bit = 0; bit < 32; ++bit) {
            FactorList flipped = own;
            flipped[w] ^= int32_t(uint32_t(1) << bit);
            lists.push_back({"bit " + std::to_string(bit) + " of word " + std::to_string(w) + " flipped", flipped});
        }
    FactorList zeroFirst = own;
    zeroFirst.insert(zeroFirst.begin(), 0);
    lists.push_back({"a 0 header", {0}});
    lists.push_back({"a 0 header before the records", zeroFirst});
    lists.push_back({"no list", {}});
    return lists;
}

// The outcome of one create: whether a plan came, and the plan of each kind.
struct Created {
    std::unique_ptr<InPlan> in;
    std::unique_ptr<OutPlan> out;
    std::unique_ptr<SplitC2RPlan<T>> stage;
    explicit operator bool() const { return in || out || stage; }
};

Created create(const Request& r, auto& factory, const std::vector<FftDim>& dims, const int32_t* list, int flags,
               TwiddleBuffer<T>& handle, bool withBatch = true) {
    Created c;
    const uint64_t rank = dims.size();
    const FftBatch* batch = withBatch ? &r.batch : nullptr;
    if (r.family == Family::Stage) {
        if constexpr (std::is_same_v<std::remove_reference_t<decltype(factory)>, RealFactory>)
            c.stage = factory.createSplitC2R(rank, dims.data(), batch, list, handle);
    } else if (r.outOfPlace) {
        c.out = factory.createOoplace(rank, dims.data(), batch, flags, list, handle);
    } else {
        c.in = factory.createInplace(rank, dims.data(), batch, flags, list, handle);
    }
    return c;
}

// Creates the request on a new factory from a list placed right before an inaccessible
// page, with the twiddle storage that its query asks for; the list must give no plan and
// leave the list, the storage (marker included), the handle and the factory's cache as
// they were. Returns whether a plan came.
bool createsFrom(const Request& r, const std::vector<FftDim>& dims, const FactorList& list, int flags,
                 int64_t twiddleSize) {
    const PageEndWords words(list);
    HostTwiddles tw(twiddleSize);
    bool made = false;
    withFactory(r.real(), [&](auto& f) {
        made = bool(create(r, f, dims, words.data(), flags, tw.handle));
        if (made || !(flags & useTwiddleCache)) return;
        FactorList probeList;
        TwiddleBuffer<T> probe;
        const std::vector<FftDim>& q = r.queried();
        if (r.queriedOoplace()) f.queryOoplace(q.size(), q.data(), useTwiddleCache, probeList, probe);
        else f.queryInplace(q.size(), q.data(), useTwiddleCache, probeList, probe);
        EXPECT_EQ(probe, nullptr) << "the refused create left its buffer in the cache";
    });
    EXPECT_TRUE(words.holds(list)) << "the list was written";
    if (!made && twiddleSize > 0) {
        EXPECT_EQ(tw.handle.get(), tw.storage->data()) << "the handle changed";
        EXPECT_LT(float((*tw.storage)[0]), 0.0f) << "the marker was overwritten";
        EXPECT_EQ(touchedGuards(*tw.storage, 1, tw.storage->size()), std::vector<size_t>{})
            << "twiddles written";
    }
    return made;
}

// Creates the request into a plan of the harness on a new factory, from the list and on
// twiddle storage of the given size.
template <class HostPlanT>
void createInto(HostPlanT& p, const Request& r, const int32_t* list, int flags, int64_t size) {
    p.twiddles = HostTwiddles(size);
    withFactory(r.real(), [&](auto& f) {
        Created c = create(r, f, r.dims, list, flags, p.twiddles.handle);
        p.in = std::move(c.in);
        p.out = std::move(c.out);
    });
}

class ForeignLists : public ::testing::TestWithParam<Request> {};

// Every list but the request's own (or one that starts with its words) gives no plan, on
// the plain and the cached road, and writes nothing; a negative stride with the list of the
// shape without it gives none either, but in the one field that nothing reads (the
// inStride of a stage's last dimension).
TEST_P(ForeignLists, GiveNoPlanAndWriteNothing) {
    const Request& r = GetParam();
    int64_t size = 0;
    const FactorList own = queryList(r.real(), r.queried(), r.queriedOoplace(), &size);
    ASSERT_EQ(own, r.records.get()) << "the table's list of this build";
    for (const Foreign& f : foreignLists(r, own)) {
        SCOPED_TRACE(f.what);
        const bool genuine = startsWith(f.list, own);
        for (int flags : {0, useTwiddleCache}) EXPECT_EQ(createsFrom(r, r.dims, f.list, flags, size), genuine);
    }
    for (size_t d = 0; d < r.dims.size(); ++d)
        for (bool output : {false, true}) {
            SCOPED_TRACE("negative stride in dimension " + std::to_string(d) + (output ? " out" : " in"));
            std::vector<FftDim> negative = r.dims;
            (output ? negative[d].outStride : negative[d].inStride) = -2;
            const bool unread = r.family == Family::Stage && d + 1 == r.dims.size() && !output;
            EXPECT_EQ(createsFrom(r, negative, own, 0, size), unread);
        }
}

// A request without its batch gets no plan, even with its own list, and its twiddle
// storage stays unwritten.
TEST_P(ForeignLists, NoBatchGivesNoPlan) {
    const Request& r = GetParam();
    int64_t size = 0;
    const FactorList own = queryList(r.real(), r.queried(), r.queriedOoplace(), &size);
    for (int flags : {0, useTwiddleCache}) {
        HostTwiddles tw(size);
        withFactory(r.real(), [&](auto& f) {
            EXPECT_FALSE(create(r, f, r.dims, own.data(), flags, tw.handle, false));
        });
        if (size > 0) EXPECT_LT(float((*tw.storage)[0]), 0.0f) << "the marker was overwritten";
    }
}

// The request's own list, ending right before an inaccessible page, gives the plan that the
// list of the query gives: same name, same bits of every result, its twiddles written.
TEST_P(ForeignLists, OwnListAtAPageEndGivesTheQueriedPlan) {
    const Request& r = GetParam();
    int64_t size = 0;
    const FactorList own = queryList(r.real(), r.queried(), r.queriedOoplace(), &size);
    const PageEndWords words(own);
    for (int flags : {0, useTwiddleCache}) {
        SCOPED_TRACE(flags ? "cached road" : "plain road");
        switch (r.family) {
            case Family::Complex: {
                auto factory = makeComplex();
                const Layout layout{r.dims[0].n, r.batch.count, r.batch.inDist, r.batch.outDist, r.dims};
                const HostPlan queried = createPlan(*factory, layout, r.outOfPlace);
                ASSERT_TRUE(queried);
                HostPlan p;
                p.layout = layout;
                p.outOfPlace = r.outOfPlace;
                createInto(p, r, words.data(), flags, size);
                ASSERT_TRUE(p);
                p.twiddles.expectWrittenExactly();
                EXPECT_EQ(p.name(), queried.name());
                Items x(size_t(layout.items()));
                for (size_t t = 0; t < x.size(); ++t) x[t] = randomValues(size_t(2 * layout.points()), uint32_t(t + 1));
                for (bool forward : {true, false}) {
                    const Items want = execute(queried, forward, nullptr, x), got = execute(p, forward, nullptr, x);
                    for (size_t t = 0; t < x.size(); ++t) EXPECT_TRUE(sameBits(got[t], want[t])) << "item " << t;
                }
                break;
            }
            case Family::Real: {
                auto factory = makeReal();
                const RealRequest q{r.dims, r.batch, r.outOfPlace};
                const RealHostPlan queried = createRealPlan(*factory, q);
                ASSERT_TRUE(queried);
                RealHostPlan p;
                p.request = q;
                createInto(p, r, words.data(), flags, size);
                ASSERT_TRUE(p);
                p.twiddles.expectWrittenExactly();
                EXPECT_EQ(p.name(), queried.name());
                const int64_t rows = q.rows() * q.items();
                for (bool forward : {true, false}) {
                    const auto x = randomValues(size_t(rows * (forward ? q.n() : 2 * q.bins())), 9);
                    EXPECT_TRUE(sameBits(executeReal(p, forward, nullptr, x), executeReal(queried, forward, nullptr, x)));
                }
                break;
            }
            case Family::Stage: {
                auto factory = makeReal();
                const StageRequest q{r.dims, r.batch, r.stageMode};
                HostTwiddles queriedTw(size), ownTw(size);
                auto queried = factory->createSplitC2R(r.dims.size(), r.dims.data(), &r.batch, own.data(), queriedTw.handle);
                ASSERT_NE(queried, nullptr);
                Created c = create(r, *factory, r.dims, words.data(), flags, ownTw.handle);
                ASSERT_NE(c.stage, nullptr);
                ownTw.expectWrittenExactly();
                int64_t rows = q.items();
                for (size_t d = 0; d + 1 < r.dims.size(); ++d) rows *= r.dims[d].n;
                const auto spectra = randomValues(size_t(rows * 2 * (q.n() / 2 + 1)), 5);
                EXPECT_TRUE(sameBits(executeStage(*c.stage, q, spectra), executeStage(*queried, q, spectra)));
                break;
            }
        }
    }
}

std::vector<Request> requests() {
    const auto all = [](Record list) { return PerBuild<Record>{list, list, list}; };
    return {
        {"Contiguous128", Family::Complex, shape({128}), {2, 0, 0}, false, {{1, 128}, {2, 16, 8}, {2, 8, 16}}},
        {"Contiguous60OutOfPlace", Family::Complex, shape({60}), {1, 0, 0}, true, {{1, 60}, {1, 60}, {2, 10, 6}}},
        {"Split1000OutOfPlace", Family::Complex, shape({1000}), {1, 0, 0}, true,
         {{3, 10, 5, 20}, {3, 10, 5, 20}, {3, 10, 10, 10}}},
        {"Radix16Run32768", Family::Complex, shape({32768}), {1, 0, 0}, false, all({3, 8, run16(2), 16})},
        {"Bluestein127", Family::Complex, shape({127}), {2, 0, 0}, true, all({0x102, 16, 16})},
        {"Strided72", Family::Complex, {{72, 6, 0}}, {3, 2, 0}, false, all({2, 12, 6})},
        {"StridedBluestein97", Family::Complex, {{97, 6, 6}}, {2, 2, 2}, true, all({0x102, 13, 15})},
        {"Rank2_6x100", Family::Complex, shape({6, 100}), {2, 0, 0}, false,
         {{1, 6, 2, 5, 20}, {1, 6, 2, 25, 4}, {1, 6, 2, 10, 10}}},
        {"Rank3_4x8x70OutOfPlace", Family::Complex, shape({4, 8, 70}), {1, 0, 0}, true, all({1, 4, 1, 8, 2, 7, 10})},
        {"RealHalfLength100", Family::Real, shape({100}), {2, 0, 0}, false, {{1, 50}, {1, 50}, {2, 10, 5}}},
        {"RealPairPacked9", Family::Real, shape({9}), {3, 0, 0}, false, all({1, 9})},
        {"Real10OutOfPlace", Family::Real, shape({10}), {1, 0, 0}, true, {{1, 10}, {1, 5}, {1, 5}}},
        {"Real6x100OutOfPlace", Family::Real, shape({6, 100}), {1, 0, 0}, true,
         {{1, 6, 1, 50}, {1, 6, 1, 50}, {1, 6, 2, 10, 5}}},
        {"StageLeaf100", Family::Stage, {{100, 1, 1}}, {3, 0, 0}, true, {{1, 50}, {1, 50}, {2, 10, 5}}, shape({100})},
        // The stage of the out-of-place 4 x 8 x 10 plan: 4 columns of lastBins side by side.
        {"StageRank2_8x10", Family::Stage, {{8, 10, 8}, {10, 1, 4}}, {4, 80, 2}, true,
         {{1, 8, 1, 10}, {1, 8, 1, 5}, {1, 8, 1, 5}}, shape({8, 10}), 2},
    };
}

INSTANTIATE_TEST_SUITE_P(Requests, ForeignLists, ::testing::ValuesIn(requests()),
                         [](const auto& info) { return std::string(info.param.what); });

// A rank whose signed reading is negative describes no array of dimensions: the create
// operations give no plan for it (the builders' column-plan rank is theirs alone).
TEST(ForeignRanks, SignedNegativeRanksGiveNoPlan) {
    auto complex = makeComplex();
    auto real = makeReal();
    const FftDim dim{8, 6, 6};
    const FftBatch batch{2, 2, 2};
    const FactorList list = queryList(false, {dim}, false);
    for (uint64_t rank : {std::numeric_limits<uint64_t>::max(), uint64_t(1) << 63}) {
        TwiddleBuffer<T> none;
        EXPECT_EQ(complex->createInplace(rank, &dim, &batch, 0, list.data(), none), nullptr);
        EXPECT_EQ(complex->createOoplace(rank, &dim, &batch, 0, list.data(), none), nullptr);
        EXPECT_EQ(real->createInplace(rank, &dim, &batch, 0, list.data(), none), nullptr);
        EXPECT_EQ(real->createSplitC2R(rank, &dim, &batch, list.data(), none), nullptr);
    }
}

}  // namespace
}  // namespace zelk::fft::testing
