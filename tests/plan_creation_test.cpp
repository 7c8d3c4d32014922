// The create operations: requests without a plan, rank 0, the twiddle-cache road, the
// binary slot order a host calls, and plans shared between threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "factory/builders.h"
#include "tests/reference.h"
#include "tests/test_support.h"

namespace zelk::fft::testing {
namespace {

using InPlan = Plan<T, Placement::Inplace>;
using OutPlan = Plan<T, Placement::Ooplace>;

// A host-allocated twiddle buffer of `size` elements with the unwritten marker in front.
TwiddleBuffer<T> freshTwiddles(size_t size) {
    TwiddleBuffer<T> b(new T[size], std::default_delete<T[]>());
    std::fill(b.get(), b.get() + size, T(0));
    b.get()[0] = T(-1);
    return b;
}

TEST(PlanCreation, RankZeroGivesNullPlansThatTouchNothing) {
    auto factory = makeComplex();
    for (int64_t count : {1, 0, -3}) {
        const FftBatch batch{count, 0, 0};
        TwiddleBuffer<T> handle = freshTwiddles(8);
        const T* before = handle.get();
        auto in = factory->createInplace(0, nullptr, &batch, useTwiddleCache, nullptr, handle);
        auto out = factory->createOoplace(0, nullptr, &batch, useTwiddleCache, nullptr, handle);
        ASSERT_NE(in, nullptr);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(handle.get(), before);
        EXPECT_EQ(in->name(), "InplaceCCNull");
        EXPECT_EQ(out->name(), "OoplaceCCNull");
        EXPECT_EQ(in->workspaceSize(), 0u);
        EXPECT_EQ(out->workspaceSize(), 0u);
        std::vector<T> a(8, guardValue()), b(8, guardValue());
        const T s = T(2);
        in->executeForward(a.data(), nullptr);
        in->executeBackwardScaled(&s, a.data(), nullptr);
        out->executeForward(a.data(), b.data(), nullptr);
        out->executeBackwardScaled(&s, a.data(), b.data(), nullptr);
        EXPECT_TRUE(touchedGuards(a, 0, 8).empty());
        EXPECT_TRUE(touchedGuards(b, 0, 8).empty());
    }
    // The real factory makes no plan at rank 0.
    auto real = makeReal();
    const FftBatch batch{1, 0, 0};
    TwiddleBuffer<T> none;
    EXPECT_EQ(real->createInplace(0, nullptr, &batch, 0, nullptr, none), nullptr);
    EXPECT_EQ(real->createOoplace(0, nullptr, &batch, 0, nullptr, none), nullptr);
}

TEST(PlanCreation, UnsupportedRequestsGiveNoPlan) {
    auto factory = makeComplex();
    const FftDim dim{16, 0, 0};
    const int32_t good[] = {1, 16}, invalid[] = {0};
    struct Case {
        const char* what;
        FftBatch batch;
        const int32_t* factors;
    } cases[] = {{"negative count", {-1, 0, 0}, good}, {"invalid factor list", {1, 0, 0}, invalid}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TwiddleBuffer<T> none;
        EXPECT_EQ(factory->createInplace(1, &dim, &c.batch, 0, c.factors, none), nullptr);
        EXPECT_EQ(factory->createOoplace(1, &dim, &c.batch, 0, c.factors, none), nullptr);
    }
}

// The cached road: the first create of a shape with a fresh buffer makes it the cache
// entry; the next create of that shape receives it instead of its own, and so does a
// query. A create that makes no plan must not leave its unwritten buffer in the cache.
TEST(PlanCreation, TwiddleCacheRoad) {
    auto factory = makeComplex();
    const FftDim dim{16, 0, 0};
    const FftBatch batch{1, 0, 0};
    const int32_t record[] = {1, 16};

    TwiddleBuffer<T> first = freshTwiddles(8);
    auto a = factory->createInplace(1, &dim, &batch, useTwiddleCache, record, first);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(first, nullptr);
    TwiddleBuffer<T> second = freshTwiddles(8);
    auto b = factory->createOoplace(1, &dim, &batch, useTwiddleCache, record, second);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(second.get(), first.get()) << "the second create did not receive the cached buffer";
    TwiddleBuffer<T> queried;
    FactorList list;
    EXPECT_EQ(factory->queryInplace(1, &dim, useTwiddleCache, list, queried), 0);
    EXPECT_EQ(queried.get(), first.get());

    // Without the flag the cache is neither read nor written.
    const FftDim other{32, 0, 0};
    const int32_t record32[] = {1, 32};
    TwiddleBuffer<T> uncached = freshTwiddles(8);
    ASSERT_NE(factory->createInplace(1, &other, &batch, 0, record32, uncached), nullptr);
    TwiddleBuffer<T> probe;
    list.clear();
    factory->queryInplace(1, &other, useTwiddleCache, list, probe);
    EXPECT_EQ(probe, nullptr);

    // A failed create on a miss leaves no entry behind.
    const FftBatch negative{-1, 0, 0};
    TwiddleBuffer<T> failed = freshTwiddles(8);
    EXPECT_EQ(factory->createInplace(1, &other, &negative, useTwiddleCache, record32, failed), nullptr);
    list.clear();
    factory->queryInplace(1, &other, useTwiddleCache, list, probe);
    EXPECT_EQ(probe, nullptr) << "the unwritten buffer of a failed create stayed in the cache";
    // Nor does the failure keep the lock: a later cached create of the shape proceeds.
    TwiddleBuffer<T> again = freshTwiddles(8);
    EXPECT_NE(factory->createInplace(1, &other, &batch, useTwiddleCache, record32, again), nullptr);
}

// Calls slot i of an object's virtual table with the given signature, as a host binary
// built against the interface headers does.
template <class Fn>
Fn slot(const void* object, int i) {
    const auto* table = *static_cast<void* const* const*>(object);
    return reinterpret_cast<Fn>(table[i]);
}

TEST(PlanCreation, SlotOrderAsTheHostCallsIt) {
    auto factory = makeComplex();
    const void* f = factory.get();
    EXPECT_TRUE((slot<bool (*)(const void*)>(f, 8)(f)));
    EXPECT_EQ((slot<std::string (*)(const void*)>(f, 9)(f)), factory->name());
    EXPECT_EQ((slot<void* (*)(const void*)>(f, 14)(f)), nullptr);
    const FftDim dim{8, 0, 0};
    FactorList list;
    TwiddleBuffer<T> none;
    using Query = int64_t (*)(const void*, uint64_t, const FftDim*, int, FactorList&, TwiddleBuffer<T>&);
    EXPECT_EQ((slot<Query>(f, 2)(f, 1, &dim, 0, list, none)), 0);
    EXPECT_EQ(list, (FactorList{1, 8}));

    const FftBatch batch{1, 0, 0};
    auto plan = factory->createInplace(1, &dim, &batch, 0, list.data(), none);
    ASSERT_NE(plan, nullptr);
    const void* p = plan.get();
    EXPECT_EQ((slot<std::string (*)(const void*)>(p, 8)(p)), plan->name());
    EXPECT_TRUE((slot<bool (*)(const void*)>(p, 7)(p)));
    EXPECT_EQ((slot<uint64_t (*)(const void*)>(p, 6)(p)), 0u);
    // Slots 0 to 3: forward, backward, forward scaled, backward scaled.
    const T scale = T(0.25);
    const auto x = randomValues(16, 5);
    using Exec = void (*)(const void*, T*, T*);
    using ExecScaled = void (*)(const void*, const T*, T*, T*);
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE("slot " + std::to_string(s));
        std::vector<T> d = x;
        if (s < 2) slot<Exec>(p, s)(p, d.data(), nullptr);
        else slot<ExecScaled>(p, s)(p, &scale, d.data(), nullptr);
        const bool forward = s % 2 == 0;
        EXPECT_LE(relativeError(d.data(), referenceDft(x.data(), 8, forward), s < 2 ? 1 : (long double)scale),
                  errorBound(8));
    }
}

// Threads that create plans of one shape through the twiddle cache at the same moment, each
// on a fresh buffer of its own as a host allocates it after its query, all compute with
// complete tables: one of them writes the tables while the cache's lock keeps the others
// waiting, and they receive that buffer. Meanwhile one plan made before serves every thread
// at once, each with its own data and work memory. Shapes with twiddle tables of every
// kind: row twiddles of a split length, radix-16 stages, Bluestein's chirps (whose plan
// runs its sub-plan while it is built), column twiddles of a composite, real twiddles.
TEST(PlanCreation, ConcurrentCreatesAndExecutes) {
    struct Shape {
        bool real;
        std::vector<FftDim> dims;
        int64_t count;
    };
    const Shape shapes[] = {
        {false, shape({1000}), 2},
        {false, shape({8192}), 1},
        {false, shape({4099}), 1},
        {false, shape({70, 64}), 1},
        {true, shape({64, 1000}), 1},
    };
    for (const Shape& s : shapes) {
        std::string lengths;
        for (const FftDim& d : s.dims) lengths += (lengths.empty() ? "" : "x") + std::to_string(d.n);
        SCOPED_TRACE((s.real ? "r" : "c") + lengths);
        withFactory(s.real, [&](auto& factory) {
            const uint64_t rank = s.dims.size();
            const FftBatch batch{s.count, 0, 0};
            int64_t points = s.count;
            for (const FftDim& d : s.dims) points *= d.n;
            // Room for complex points, or for real rows and their half spectra (two values
            // more a row).
            const auto x = randomValues(size_t(2 * points), 77);
            const size_t outSize = size_t(2 * points + 2 * points / s.dims.back().n);

            // As a host does: the query (through the cache when asked), the queried storage
            // with the unwritten marker unless the cache answered, the create.
            const auto create = [&](int flags) {
                FactorList list;
                TwiddleBuffer<T> handle;
                const int64_t size = factory.queryOoplace(rank, s.dims.data(), flags, list, handle);
                if (size > 0) handle = freshTwiddles(size_t(size));
                return factory.createOoplace(rank, s.dims.data(), &batch, flags, list.data(), handle);
            };
            const auto forward = [&](const auto& plan, std::vector<T>& y) {
                std::vector<T> work(size_t(plan->workspaceSize()) + 1);
                y.assign(outSize, T(0));
                plan->executeForward(x.data(), y.data(), work.data());
            };
            const auto shared = create(0);
            ASSERT_NE(shared, nullptr);
            std::vector<T> want;
            forward(shared, want);

            constexpr int threads = 8;
            std::vector<std::vector<T>> own(threads), concurrent(threads);
            std::vector<std::string> names(threads);
            std::atomic<int> waiting{threads};
            std::vector<std::thread> pool;
            for (int t = 0; t < threads; ++t) {
                pool.emplace_back([&, t] {
                    waiting.fetch_sub(1);
                    while (waiting.load() > 0) std::this_thread::yield();
                    const auto plan = create(useTwiddleCache);
                    if (!plan) return;
                    names[size_t(t)] = plan->name();
                    forward(plan, own[size_t(t)]);
                    for (int rep = 0; rep < 4; ++rep) forward(shared, concurrent[size_t(t)]);
                });
            }
            for (auto& th : pool) th.join();
            for (int t = 0; t < threads; ++t) {
                EXPECT_EQ(names[size_t(t)], shared->name()) << "thread " << t;
                EXPECT_EQ(own[size_t(t)], want) << "plan of thread " << t;
                EXPECT_EQ(concurrent[size_t(t)], want) << "shared plan in thread " << t;
            }
        });
    }
}

// The stride-conflict test of the builders: wide passes over large strides that are
// multiples of 64 bytes and fall on few residues modulo the cache's modulus.
TEST(PlanBuilders, StrideConflicts) {
    constexpr int64_t wide = 256 / int64_t(sizeof(T));
    constexpr int64_t far = (int64_t(1) << 20) / int64_t(sizeof(T));
    constexpr int64_t aligned = 64 / int64_t(sizeof(T));
    struct Case {
        int64_t columns, stride, outStride;
        uint32_t modulus;
        bool conflict;
    } cases[] = {
        {wide, far, aligned, 1024, true},             // every multiple on one residue
        {wide, far + aligned, aligned, 1024, false},  // many residues
        {wide - 1, far, aligned, 1024, false},        // too few columns
        {wide, far - aligned, aligned, 1024, false},  // too close
        {wide, far + 2, aligned, 1024, false},        // not 64-byte aligned
        {wide, far, aligned, 0, true},                // no modulus: every aligned far stride
        {wide, far, 2, 1024, false},                  // output stride not 64-byte aligned
        {wide, 0, 0, 1024, false},                    // default strides are adjacent values
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("columns " + std::to_string(c.columns) + " stride " + std::to_string(c.stride) +
                     " out " + std::to_string(c.outStride) + " modulus " + std::to_string(c.modulus));
        const FftDim dim{16, c.stride, c.outStride};
        EXPECT_EQ(sve256::outerStrideConflictsOoplace<T>(1, &dim, c.columns, c.modulus), c.conflict);
    }
    // Rank 3: the stride of dimension 0 defaults to the packed size of the other two.
    constexpr int64_t n1 = 2048, n2 = wide;
    const FftDim packed[3] = {{4, 0, 0}, {n1, 0, 0}, {n2, 0, 0}};
    static_assert(2 * n1 * n2 == far);
    EXPECT_TRUE(sve256::outerStrideConflicts<T>(packed, n2, 1024));
    const FftDim set[3] = {{4, 0, 0}, {n1, far / n1, 0}, {n2, 0, 0}};
    EXPECT_TRUE(sve256::outerStrideConflicts<T>(set, n2, 0));
    EXPECT_FALSE(sve256::outerStrideConflicts<T>(set, n2 - 1, 0));
}

}  // namespace
}  // namespace zelk::fft::testing
