// Real-to-complex transforms driven as a host drives the real factory: plans of every rank in
// both placements, both directions, plain and scaled, against the long-double real reference;
// the backward split stages of the factory's slot 13; the builders' handling of the records,
// the twiddle buffer and the twiddle cache.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "factory/builders.h"
#include "tests/plan_harness.h"

namespace zelk::fft::testing {
namespace {

// The C of the error bound C eps log2(2N) of the real plans.
constexpr double accuracy = 6.0;

// Random real items, their reference half spectra, a backward input (the half spectra / N,
// rounded to T: consistent up to rounding, and small enough for half precision unscaled) and
// its reference backward transform; all flat over the items.
struct RealData {
    std::vector<T> x, spectra;
    std::vector<Wide> forward, backward;
    int64_t total = 1;
};

RealData realData(const std::vector<int64_t>& lengths, int64_t items, uint32_t seed) {
    RealData d;
    for (int64_t n : lengths) d.total *= n;
    d.x = randomValues(size_t(d.total * items), seed);
    for (int64_t b = 0; b < items; ++b) {
        const std::vector<T> item(d.x.begin() + b * d.total, d.x.begin() + (b + 1) * d.total);
        std::vector<WComplex> X = realForwardReference(item, lengths);
        for (Wide v : interleaved(X)) d.forward.push_back(v);
        for (WComplex& z : X) {
            z = {Wide(T(z.real() / Wide(d.total))), Wide(T(z.imag() / Wide(d.total)))};
            d.spectra.push_back(T(z.real()));
            d.spectra.push_back(T(z.imag()));
        }
        for (Wide v : realBackwardReference(X, lengths)) d.backward.push_back(v);
    }
    return d;
}

std::string describe(const RealRequest& q) {
    std::string s;
    for (const FftDim& d : q.dims)
        s += (s.empty() ? "" : "x") + std::to_string(d.n) + (d.inStride || d.outStride ? "(" + std::to_string(d.inStride) + "," + std::to_string(d.outStride) + ")" : "");
    return s + " count " + std::to_string(q.batch.count) + " dist " + std::to_string(q.batch.inDist) + "," +
           std::to_string(q.batch.outDist) + (q.outOfPlace ? " out of place" : " in place");
}

std::string expectedName(const RealRequest& q) {
    std::string body;
    for (const FftDim& d : q.dims) body += (body.empty() ? "" : "x") + std::to_string(d.n);
    return std::string(q.outOfPlace ? "OoplaceRC" : "InplaceRC") + "<float" + std::to_string(bits) + "_t>(" + body +
           "_b" + std::to_string(q.items()) + ")";
}

// Both directions, plain and scaled by a quarter, against the reference; the twiddles are
// not written while the plan runs.
void checkTransforms(const RealHostPlan& p, const RealData& d) {
    const RealRequest& q = p.request;
    const double bound = errorBound(d.total, accuracy);
    const T quarter = T(0.25);
    const std::vector<T> tables = *p.twiddles.storage;
    for (bool forward : {true, false})
        for (const T* scale : {static_cast<const T*>(nullptr), &quarter}) {
            SCOPED_TRACE(std::string(forward ? "forward" : "backward") + (scale ? " scaled" : ""));
            std::vector<T> spare;
            const std::vector<T> out = executeReal(p, forward, scale, forward ? d.x : d.spectra, &spare);
            EXPECT_LE(normwiseDistance(out, forward ? d.forward : d.backward, Wide(scale ? 0.25 : 1)), bound);
            if (q.rank() == 1 && forward) {
                // Bin 0, and bin n/2 of an even n, are real.
                const int64_t bins = q.bins();
                for (int64_t t = 0; t < q.items(); ++t) {
                    EXPECT_EQ(float(out[size_t(2 * bins * t + 1)]), 0.0f) << "item " << t;
                    if (q.n() % 2 == 0) EXPECT_EQ(float(out[size_t(2 * bins * (t + 1) - 1)]), 0.0f) << "item " << t;
                }
            }
            if (q.rank() == 1 && !forward && !q.outOfPlace && sve256::realHalfLength<T>(q.n())) {
                // In place, bin n/2 stays in the last two values of the row.
                const int64_t bins = q.bins();
                for (int64_t t = 0; t < q.items(); ++t)
                    for (int part = 0; part < 2; ++part)
                        EXPECT_TRUE(sameBits({spare[size_t(2 * t + part)]}, {d.spectra[size_t(2 * bins * (t + 1) - 2 + part)]}))
                            << "bin n/2 of row " << t;
            }
        }
    EXPECT_TRUE(sameBits(*p.twiddles.storage, tables)) << "twiddles written during execution";
}

// A plan of the request with a fresh twiddle buffer, checked against the reference.
void checkRequest(RealFactory& factory, const RealRequest& q, uint32_t seed) {
    SCOPED_TRACE(describe(q));
    const RealHostPlan p = createRealPlan(factory, q);
    ASSERT_TRUE(p);
    EXPECT_EQ(p.name(), expectedName(q));
    p.twiddles.expectWrittenExactly();
    checkTransforms(p, realData(q.lengths(), q.items(), seed));
}

// One-dimensional rows: pair-packed (odd, short, and the Bluestein prime 127) and half
// length (a half length of a block kernel, of two factors, and the Bluestein 127), one row,
// an odd count with gaps between the rows and a negative count.
TEST(RealPlans, OneDimensional) {
    auto factory = makeReal();
    for (int64_t n : {1, 8, 9, 10, 100, 127, 200, 254})
        for (bool outOfPlace : {false, true}) {
            const int64_t rowLen = (n | 1) + 1;
            const FftBatch batches[] = {{0, 0, 0}, {3, outOfPlace ? n + 5 : rowLen + 3, rowLen + 3}, {-2, 0, 0}};
            for (const FftBatch& batch : batches)
                checkRequest(*factory, {{{n, 0, 0}}, batch, outOfPlace}, uint32_t(n));
        }
}

// The class follows the length: pair packing for odd lengths and up to E, half length above.
TEST(RealPlans, WorkMemoryFollowsTheClass) {
    auto factory = makeReal();
    for (int64_t n : {E - 2, E - 1, E, E + 2, E + 3}) {
        const RealHostPlan p = createRealPlan(*factory, {{{n, 0, 0}}, {1, 0, 0}, false});
        ASSERT_TRUE(p);
        const bool half = n % 2 == 0 && n > E;
        // A pair-packed plan keeps its complex sequence in front of the sub-plan's work; a
        // half-length one transforms in the row.
        EXPECT_EQ(p.workspace() >= uint64_t(2 * n), !half) << "n " << n;
    }
}

// ---- Builders and split stages ----

sve256::FftSeqFactoryRC<T>& rcFactory(RealFactory& f) { return static_cast<sve256::FftSeqFactoryRC<T>&>(f); }

// Rank 0 gives no plan before any record is read (the list of a rank-0 query is empty), and
// a 0 header gives none; createSplitC2R does the same.
TEST(RealBuilders, RankZeroAndInvalidRecordsGiveNothing) {
    auto factory = makeReal();
    auto& rc = rcFactory(*factory);
    const FftBatch batch{1, 0, 0};
    TwiddleBuffer<T> none;
    std::unique_ptr<InPlan> in;
    std::unique_ptr<OutPlan> out;
    sve256::buildInplaceRC<T>(in, rc, 0, nullptr, &batch, nullptr, &none);
    sve256::buildOoplaceRC<T>(out, rc, 0, nullptr, &batch, nullptr, &none);
    EXPECT_EQ(in, nullptr);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(factory->createSplitC2R(0, nullptr, &batch, nullptr, none), nullptr);
    const FftDim dim{8, 0, 0};
    const int32_t invalid[] = {0};
    EXPECT_EQ(factory->createInplace(1, &dim, &batch, 0, invalid, none), nullptr);
    EXPECT_EQ(factory->createOoplace(1, &dim, &batch, 0, invalid, none), nullptr);
    EXPECT_EQ(factory->createSplitC2R(1, &dim, &batch, invalid, none), nullptr);
}

// The split stage of a request, made through slot 13 on the list and buffer of its query.
struct HostStage {
    FactorList list;
    HostTwiddles twiddles{0};
    std::unique_ptr<SplitC2RPlan<T>> stage;
};

HostStage createStage(RealFactory& factory, const StageRequest& q, const std::vector<FftDim>& queried) {
    HostStage s;
    TwiddleBuffer<T> none;
    s.twiddles = HostTwiddles(factory.queryOoplace(queried.size(), queried.data(), 0, s.list, none));
    s.stage = factory.createSplitC2R(q.dims.size(), q.dims.data(), &q.batch, s.list.data(), s.twiddles.handle);
    return s;
}

// Leaves of rank 1 made directly on a fresh buffer write the tables they read, and compute
// the backward transform of rows whose last bin lies apart, at default and explicit distances.
TEST(SplitStages, LeavesOnAFreshBuffer) {
    auto factory = makeReal();
    for (int64_t n : {1, 9, 10, 100, 254}) {
        const FftBatch batches[] = {{3, 0, 0}, {0, n + 3, 6}};
        for (const FftBatch& batch : batches) {
            const StageRequest q{{{n, 1, 1}}, batch, 0};
            SCOPED_TRACE("n " + std::to_string(n) + " rows distance " + std::to_string(batch.inDist));
            HostStage s = createStage(*factory, q, {{n, 0, 0}});
            ASSERT_NE(s.stage, nullptr);
            s.twiddles.expectWrittenExactly();
            const RealData d = realData({n}, q.items(), uint32_t(7 * n));
            EXPECT_LE(normwiseDistance(executeStage(*s.stage, q, d.spectra), d.backward),
                      errorBound(n, accuracy));
        }
    }
}

// A half-length leaf keeps the twiddle storage alive after the host drops its handle.
TEST(SplitStages, LeafHoldsTheStorage) {
    auto factory = makeReal();
    const int64_t n = 200;
    const StageRequest q{{{n, 1, 1}}, {2, 0, 0}, 0};
    HostStage s = createStage(*factory, q, {{n, 0, 0}});
    ASSERT_NE(s.stage, nullptr);
    const RealData d = realData({n}, 2, 5);
    const std::vector<T> before = executeStage(*s.stage, q, d.spectra);
    std::weak_ptr<std::vector<T>> storage = s.twiddles.storage;
    s.twiddles.storage.reset();
    s.twiddles.handle.reset();
    ASSERT_FALSE(storage.expired());
    EXPECT_TRUE(sameBits(executeStage(*s.stage, q, d.spectra), before));
    s.stage.reset();
    EXPECT_TRUE(storage.expired());
}

}  // namespace
}  // namespace zelk::fft::testing
