// Real-to-complex transforms driven as a host drives the real factory: plans of every rank in
// both placements, both directions, plain and scaled, against the long-double real reference;
// the backward split stages of the factory's slot 13; the builders' handling of the records,
// the twiddle buffer and the twiddle cache.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include "factory/builders.h"
#include "plans/real/composites.h"
#include "plans/real/rows.h"
#include "plans/real/split_c2r.h"
#include "tests/plan_harness.h"

namespace zelk::fft::testing {
namespace {

using namespace sve256;

// The real plan classes; None: the placement is not run.
enum class Kind {
    None, PairPacked, HalfLength,
    Kernel2d, Plan2d, KernelFlat, PlanFlat, KernelStrided, PlanStrided, KernelGeneral, PlanGeneral,
};

// The flat classes have no out-of-place twin.
const std::type_info& classOf(Kind k, bool outOfPlace) {
    switch (k) {
        case Kind::PairPacked: return twin<InplaceRCPairPacked, OoplaceRCPairPacked>(outOfPlace);
        case Kind::HalfLength: return twin<InplaceRCHalfLength, OoplaceRCHalfLength>(outOfPlace);
        case Kind::Kernel2d: return twin<InplaceRCOuterKernel2d, OoplaceRCOuterKernel2d>(outOfPlace);
        case Kind::Plan2d: return twin<InplaceRCOuterPlan2d, OoplaceRCOuterPlan2d>(outOfPlace);
        case Kind::KernelFlat: return twin<InplaceRCOuterKernelFlat, InplaceRCOuterKernelFlat>(outOfPlace);
        case Kind::PlanFlat: return twin<InplaceRCOuterPlanFlat, InplaceRCOuterPlanFlat>(outOfPlace);
        case Kind::KernelStrided: return twin<InplaceRCOuterKernelStrided, OoplaceRCOuterKernelStrided>(outOfPlace);
        case Kind::PlanStrided: return twin<InplaceRCOuterPlanStrided, OoplaceRCOuterPlanStrided>(outOfPlace);
        case Kind::KernelGeneral: return twin<InplaceRCOuterKernelGeneral, OoplaceRCOuterKernelGeneral>(outOfPlace);
        case Kind::PlanGeneral: return twin<InplaceRCOuterPlanGeneral, OoplaceRCOuterPlanGeneral>(outOfPlace);
        case Kind::None: break;
    }
    return typeid(void);
}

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

// The batch count as the plan prints it: rows store a count below 1 as 1, composites keep
// it as given and print only 0 as 1.
std::string expectedName(const RealRequest& q) {
    std::string body;
    for (const FftDim& d : q.dims) body += (body.empty() ? "" : "x") + std::to_string(d.n);
    const int64_t count = q.rank() == 1 ? q.items() : q.batch.count == 0 ? 1 : q.batch.count;
    return std::string(q.outOfPlace ? "OoplaceRC" : "InplaceRC") + "<float" + std::to_string(bits) + "_t>(" + body +
           "_b" + std::to_string(count) + ")";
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

// A plan of the request with a fresh twiddle buffer: its class, its workspace size (-1: not
// checked), and its results against the reference data.
void checkRequest(RealFactory& factory, const RealRequest& q, const RealData& d, Kind kind,
                  int64_t workspace = -1) {
    SCOPED_TRACE(describe(q));
    const RealHostPlan p = createRealPlan(factory, q);
    ASSERT_TRUE(p);
    EXPECT_EQ(planClass(p), classOf(kind, q.outOfPlace)) << planClass(p).name();
    if (workspace >= 0) EXPECT_EQ(p.workspace(), uint64_t(workspace));
    EXPECT_EQ(p.name(), expectedName(q));
    p.twiddles.expectWrittenExactly();
    checkTransforms(p, d);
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
            for (const FftBatch& batch : batches) {
                const RealRequest q{{{n, 0, 0}}, batch, outOfPlace};
                const Kind kind = n % 2 == 1 || n <= E ? Kind::PairPacked : Kind::HalfLength;
                checkRequest(*factory, q, realData(q.lengths(), q.items(), uint32_t(n)), kind);
            }
        }
}

// Elements of T rounded up to whole vectors: the work of pair-packed rows of n points
// over a block kernel is up(2n), and lastBins of P rows take up(2P) in front of the work
// memory of an out-of-place composite.
constexpr int64_t up(int64_t x) {
    return (x + E - 1) & -int64_t(E);
}

// Columns of 70 points under a level-1 cache of 1 KiB and a level-2 cache of 128 KiB are
// taken in chunks of E times max(v / 4E, 1) columns (v the columns of the pass), so the
// forward pass over the h + 1 columns of rows of wideColumns values needs more work memory
// than the backward passes over h columns and over one: in place its need is the plan's, out
// of place it comes behind lastBins.
const int64_t wideColumns = PerBuild<int64_t>{255, 255, 63}.get();
const int64_t wideWork = 2 * 70 * E * PerBuild<int64_t>{2, 4, 2}.get();

// Composites of rank 2 to 4: one-factor and split outer lengths (70, whose out-of-place
// column plans each need the tables), equal outer lengths sharing their tables (70x70),
// packed and padded middle strides, batches with gaps, a negative count; the class of each
// placement and, on the rows where it follows from the rows' and columns' own needs, the
// workspace size.
TEST(RealPlans, Composites) {
    const struct {
        std::vector<FftDim> dims;
        FftBatch batch;
        Kind inPlace, outOfPlace;
        int64_t inWork = -1, outWork = -1;
        int32_t l1 = 0, l2 = 0;  // factory cache sizes in KiB, 0: not set
    } cases[] = {
        {{{8, 0, 0}, {64, 0, 0}}, {3, 0, 0}, Kind::Kernel2d, Kind::Kernel2d, 0, up(2 * 8)},
        {{{6, 0, 0}, {9, 0, 0}}, {0, 0, 0}, Kind::Kernel2d, Kind::Kernel2d, up(2 * 9), up(2 * 6) + up(2 * 9)},
        {{{5, 0, 0}, {2, 0, 0}}, {2, 23, 0}, Kind::Kernel2d, Kind::None, up(2 * 2)},
        {{{5, 0, 0}, {2, 0, 0}}, {2, 13, 25}, Kind::None, Kind::Kernel2d, -1, up(2 * 5) + up(2 * 2)},
        {{{1, 0, 0}, {64, 0, 0}}, {-2, 0, 0}, Kind::Kernel2d, Kind::Kernel2d, 0, up(2 * 1)},
        {{{70, 0, 0}, {64, 0, 0}}, {1, 0, 0}, Kind::Plan2d, Kind::Plan2d},
        {{{70, 0, 0}, {wideColumns, 0, 0}}, {1, 0, 0}, Kind::Plan2d, Kind::Plan2d, wideWork, up(2 * 70) + wideWork,
         1, 128},
        {{{4, 0, 0}, {8, 0, 0}, {64, 0, 0}}, {1, 0, 0}, Kind::KernelFlat, Kind::KernelStrided, 0, up(2 * 4 * 8)},
        {{{4, 0, 0}, {8, 70, 0}, {64, 0, 0}}, {2, 0, 0}, Kind::KernelStrided, Kind::None},
        {{{4, 0, 0}, {8, 70, 72}, {64, 1, 0}}, {2, 0, 0}, Kind::None, Kind::KernelStrided},
        {{{70, 0, 0}, {70, 0, 0}, {10, 0, 0}}, {1, 0, 0}, Kind::PlanFlat, Kind::PlanStrided},
        {{{70, 0, 0}, {8, 70, 0}, {64, 0, 0}}, {1, 0, 0}, Kind::PlanStrided, Kind::PlanStrided},
        {{{4, 0, 0}, {8, 0, 0}, {10, 0, 0}}, {1, 0, 0}, Kind::None, Kind::KernelStrided},
        {{{3, 0, 0}, {4, 0, 0}, {5, 0, 0}, {64, 0, 0}}, {1, 0, 0}, Kind::KernelFlat, Kind::KernelGeneral, 0,
         up(2 * 3 * 4 * 5)},
        {{{3, 0, 0}, {4, 0, 0}, {5, 70, 0}, {64, 0, 0}}, {1, 0, 0}, Kind::KernelGeneral, Kind::None},
        {{{3, 0, 0}, {4, 0, 0}, {5, 0, 0}, {9, 0, 0}}, {2, 0, 0}, Kind::None, Kind::KernelGeneral},
        {{{70, 0, 0}, {3, 0, 0}, {4, 70, 0}, {10, 0, 0}}, {1, 0, 0}, Kind::PlanGeneral, Kind::PlanGeneral},
        // Its split stage transforms the 70 points of dimension 1 by column plans over dense
        // lastBins.
        {{{3, 0, 0}, {70, 0, 0}, {4, 0, 0}, {10, 0, 0}}, {1, 0, 0}, Kind::None, Kind::KernelGeneral},
    };
    uint32_t seed = 1;
    for (const auto& c : cases) {
        Configuration config;
        if (c.l1) config.set(Parameter::L1DataCacheKiB, c.l1);
        if (c.l2) config.set(Parameter::L2DataCacheKiB, c.l2);
        auto factory = makeReal(config);
        const RealRequest q{c.dims, c.batch, false};
        const RealData d = realData(q.lengths(), q.items(), ++seed);
        for (bool outOfPlace : {false, true}) {
            const Kind kind = outOfPlace ? c.outOfPlace : c.inPlace;
            if (kind != Kind::None)
                checkRequest(*factory, {c.dims, c.batch, outOfPlace}, d, kind, outOfPlace ? c.outWork : c.inWork);
        }
    }
}

// The imaginary parts of bin 0, and of bin n/2 of an even n, in the half spectra of the
// rows of every item (row-major, h + 1 bins a row) that touched(row) selects, set to values
// that no spectrum of real rows has there.
std::vector<T> withImaginaryRealBins(std::vector<T> spectra, int64_t n, int64_t rows, int64_t items,
                                     bool (*touched)(int64_t row)) {
    const int64_t bins = n / 2 + 1;
    for (int64_t b = 0; b < items; ++b)
        for (int64_t row = 0; row < rows; ++row) {
            if (!touched(row)) continue;
            const size_t at = size_t(2 * bins * (b * rows + row));
            spectra[at + 1] = T(0.25 + 0.125 * double(row % 4));
            if (n % 2 == 0) spectra[at + size_t(2 * bins - 1)] = T(-0.375 - 0.125 * double(b % 3));
        }
    return spectra;
}

bool everyRow(int64_t) { return true; }
// In a composite the outer passes carry every row's bins into every other row before the rows
// are made real. Row 0's bins reach the others unchanged, so imaginary parts given there stay
// imaginary parts of real bins; any other row's carry information of the transform.
bool firstRow(int64_t row) { return row == 0; }

// A backward transform reads no imaginary part of a real bin (bin 0, and bin n/2 of an even
// n): whatever a host leaves there changes no bit of any row, not of the row itself nor of
// the other row of a pair, in every real class, in place and out of place, plain and scaled.
TEST(RealPlans, BackwardIgnoresImaginaryPartsOfRealBins) {
    auto factory = makeReal();
    const struct {
        std::vector<FftDim> dims;
        int64_t count;
    } cases[] = {
        // Pair-packed rows (odd, even up to E, the Bluestein 127; pairs and an odd last row)
        // and half-length rows (a block-kernel, a two-factor and a Bluestein half length).
        {{{1, 0, 0}}, 3}, {{{2, 0, 0}}, 3}, {{{4, 0, 0}}, 4}, {{{6, 0, 0}}, 3}, {{{8, 0, 0}}, 2},
        {{{9, 0, 0}}, 3}, {{{E + 2, 0, 0}}, 2}, {{{100, 0, 0}}, 3}, {{{127, 0, 0}}, 2}, {{{254, 0, 0}}, 2},
        // Composites of pair-packed rows of 4 (their out-of-place backward direction ends in a
        // split stage) and of half-length rows of 64: outer kernels and outer plans of rank 2,
        // flat and strided outer passes of rank 3, general ones of rank 4.
        {{{6, 0, 0}, {4, 0, 0}}, 2},
        {{{70, 0, 0}, {4, 0, 0}}, 1},
        {{{8, 0, 0}, {64, 0, 0}}, 2},
        {{{3, 0, 0}, {5, 0, 0}, {4, 0, 0}}, 2},
        {{{3, 0, 0}, {5, 8, 0}, {4, 0, 0}}, 1},
        {{{70, 0, 0}, {5, 0, 0}, {4, 0, 0}}, 1},
        {{{70, 0, 0}, {5, 8, 0}, {4, 0, 0}}, 1},
        {{{2, 0, 0}, {3, 0, 0}, {5, 8, 0}, {4, 0, 0}}, 1},
        {{{2, 0, 0}, {3, 0, 0}, {5, 0, 0}, {4, 0, 0}}, 1},
    };
    const T quarter = T(0.25);
    for (const auto& c : cases)
        for (bool outOfPlace : {false, true}) {
            const RealRequest q{c.dims, {c.count, 0, 0}, outOfPlace};
            SCOPED_TRACE(describe(q));
            const RealHostPlan p = createRealPlan(*factory, q);
            ASSERT_TRUE(p);
            const std::vector<T> spectra = realData(q.lengths(), q.items(), uint32_t(q.n() + 3)).spectra;
            const std::vector<T> perturbed =
                withImaginaryRealBins(spectra, q.n(), q.rows(), q.items(), q.rank() == 1 ? everyRow : firstRow);
            for (const T* scale : {static_cast<const T*>(nullptr), &quarter})
                EXPECT_TRUE(sameBits(executeReal(p, false, scale, spectra), executeReal(p, false, scale, perturbed)))
                    << (scale ? "scaled" : "plain");
        }
}

// One composite plan run by eight threads at once, each with its own data and work memory,
// gives every thread the result of a single run.
TEST(RealPlans, ConcurrentExecution) {
    auto factory = makeReal();
    const RealRequest q{{{70, 0, 0}, {64, 0, 0}}, {2, 0, 0}, true};
    const RealHostPlan p = createRealPlan(*factory, q);
    ASSERT_TRUE(p);
    const RealData d = realData(q.lengths(), q.items(), 8);
    const std::vector<T> want[2] = {executeReal(p, true, nullptr, d.x), executeReal(p, false, nullptr, d.spectra)};
    std::vector<std::vector<T>> got(16);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int dir = 0; dir < 2; ++dir) got[size_t(2 * t + dir)] = executeReal(p, dir == 0, nullptr, dir == 0 ? d.x : d.spectra);
        });
    for (std::thread& t : threads) t.join();
    for (size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(sameBits(got[i], want[i % 2])) << "thread " << i / 2;
}

// On the cached road the second plan of a shape receives the first one's tables: its query
// answers 0, its own fresh buffer stays unwritten, and it computes the same.
TEST(RealPlans, CachedTwiddles) {
    for (bool outOfPlace : {false, true}) {
        auto factory = makeReal();
        const RealRequest q{{{70, 0, 0}, {100, 0, 0}}, {1, 0, 0}, outOfPlace};
        SCOPED_TRACE(describe(q));
        const RealHostPlan first = createRealPlan(*factory, q, useTwiddleCache);
        const RealHostPlan second = createRealPlan(*factory, q, useTwiddleCache);
        ASSERT_TRUE(first);
        ASSERT_TRUE(second);
        first.twiddles.expectWrittenExactly();
        EXPECT_EQ(second.twiddles.size, 0) << "the query did not answer from the cache";
        const RealData d = realData(q.lengths(), 1, 11);
        for (bool forward : {true, false})
            EXPECT_TRUE(sameBits(executeReal(first, forward, nullptr, forward ? d.x : d.spectra),
                                 executeReal(second, forward, nullptr, forward ? d.x : d.spectra)));

        // A create on the cached road with a fresh buffer of its own receives the cached one.
        HostTwiddles own(first.twiddles.size);
        const uint64_t rank = uint64_t(q.rank());
        const bool made = outOfPlace ? bool(factory->createOoplace(rank, q.dims.data(), &q.batch, useTwiddleCache,
                                                                   first.list.data(), own.handle))
                                     : bool(factory->createInplace(rank, q.dims.data(), &q.batch, useTwiddleCache,
                                                                   first.list.data(), own.handle));
        EXPECT_TRUE(made);
        EXPECT_TRUE(float((*own.storage)[0]) < 0 && isGuard((*own.storage)[1])) << "the fresh buffer was written";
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

// The leaves of slot 13.
using PairLeaf = SplitC2RPairPacked<T>;
using HalfLeaf = SplitC2RHalfLength<T>;

const std::type_info& typeOf(const SplitC2RPlan<T>& stage) {
    return typeid(stage);
}

// The split stage of a request, made through slot 13 on the list and buffer of its query.
struct HostStage {
    FactorList list;
    HostTwiddles twiddles{0};
    std::unique_ptr<SplitC2RPlan<T>> stage;
};

// A stage request with the lengths its list is queried for.
struct QueriedStage {
    StageRequest stage;
    std::vector<FftDim> queried;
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
            EXPECT_EQ(typeOf(*s.stage), n % 2 == 1 || n <= E ? typeid(PairLeaf) : typeid(HalfLeaf));
            s.twiddles.expectWrittenExactly();
            const RealData d = realData({n}, q.items(), uint32_t(7 * n));
            EXPECT_LE(normwiseDistance(executeStage(*s.stage, q, d.spectra), d.backward),
                      errorBound(n, accuracy));
        }
    }
}

// The stage of an out-of-place composite, made through slot 13 with the layout the composite
// gives it (lastBins dense, dimension 0 of the composite fastest, mode 2 above rank 2), on
// the buffer the composite wrote and on a fresh one, which the stage writes itself: both
// compute the backward transform of the composite's inner dimensions, item by item. The
// stage's class follows its rank and its dimension 0 (the composite's dimension 1): leaves,
// then one column kernel or column plans over dense lastBins.
TEST(SplitStages, CompositeLayoutsFromSlot13) {
    auto factory = makeReal();
    const struct {
        std::vector<int64_t> lengths;
        const std::type_info& stage;
    } shapes[] = {
        {{70, 64}, typeid(HalfLeaf)},
        {{6, 9}, typeid(PairLeaf)},
        {{4, 8, 10}, typeid(SplitC2RComposite<T, true, false>)},
        {{70, 70, 10}, typeid(SplitC2RComposite<T, false, false>)},
        {{3, 4, 5, 9}, typeid(SplitC2RComposite<T, true, false>)},
        {{3, 4, 5, 64}, typeid(SplitC2RComposite<T, true, false>)},
        {{3, 70, 4, 10}, typeid(SplitC2RComposite<T, false, false>)},
    };
    for (const auto& shape : shapes) {
        const std::vector<int64_t>& lengths = shape.lengths;
        const int64_t r = int64_t(lengths.size()), n0 = lengths[0], n = lengths.back();
        std::vector<FftDim> dims;
        for (int64_t len : lengths) dims.push_back({len, 0, 0});
        // The stage's dimensions: the middle ones with their packed row strides and lastBins
        // strides 2 n0 N(d+1) ..., then the real one with n0 columns of bins.
        std::vector<FftDim> stageDims;
        int64_t rowStride = n, binStride = 2 * n0;
        for (int64_t d = r - 2; d >= 1; --d) {
            stageDims.insert(stageDims.begin(), {lengths[size_t(d)], rowStride, binStride});
            rowStride *= lengths[size_t(d)];
            binStride *= lengths[size_t(d)];
        }
        stageDims.push_back({n, 1, r > 2 ? n0 : 0});
        const StageRequest q{stageDims, {n0, rowStride, 2}, r > 2 ? 2 : 0};
        SCOPED_TRACE("shape " + describe({dims, {1, 0, 0}, true}));
        const RealData d = realData(q.lengths(), q.items(), uint32_t(r * 100 + n));
        const double bound = errorBound(d.total, accuracy);

        const RealHostPlan plan = createRealPlan(*factory, {dims, {1, 0, 0}, true});
        ASSERT_TRUE(plan);
        TwiddleBuffer<T> written(plan.twiddles.storage, plan.twiddles.storage->data());
        FactorList list = plan.list;
        int32_t* const inner = sve256::nextRecord(list.data());
        auto onWritten = factory->createSplitC2R(uint64_t(r - 1), stageDims.data(), &q.batch, inner, written);
        ASSERT_NE(onWritten, nullptr);
        EXPECT_EQ(typeOf(*onWritten), shape.stage) << typeOf(*onWritten).name();
        EXPECT_LE(normwiseDistance(executeStage(*onWritten, q, d.spectra), d.backward), bound) << "written buffer";

        HostTwiddles fresh(plan.twiddles.size);
        auto onFresh = factory->createSplitC2R(uint64_t(r - 1), stageDims.data(), &q.batch, inner, fresh.handle);
        ASSERT_NE(onFresh, nullptr);
        EXPECT_LE(normwiseDistance(executeStage(*onFresh, q, d.spectra), d.backward), bound) << "fresh buffer";
        EXPECT_EQ(touchedGuards(*fresh.storage, size_t(fresh.size), fresh.storage->size()), std::vector<size_t>{})
            << "written behind the twiddle range";
    }
}

// A layout given to slot 13 whose lastBins groups are not dense (an odd stride of 17 between
// the groups of 8 bins of the last middle dimension, halved by a shift to 8) is transformed
// where its bins are, by the strided-bins class whatever the record, and nothing between
// them is written; so are layouts with a gap at the last middle dimension and at dimension
// 0. The dense layout gets the column kernel of dimension 0.
TEST(SplitStages, LastBinsWithGaps) {
    auto factory = makeReal();
    const int64_t n = 10, items = 8;
    const struct {
        int64_t outer, middle;
        bool dense;
    } strides[] = {{4 * 17, 17, false}, {4 * 18, 18, false}, {4 * 16 + 6, 16, false}, {4 * 16, 16, true}};
    for (const auto& s : strides) {
        SCOPED_TRACE("lastBins strides " + std::to_string(s.outer) + ", " + std::to_string(s.middle));
        const std::vector<FftDim> stageDims = {{3, 4 * 12, s.outer}, {4, 12, s.middle}, {n, 1, items}};
        const StageRequest q{stageDims, {items, 3 * 4 * 12 + 2, 2}, 2};
        HostStage st = createStage(*factory, q, {{3, 0, 0}, {4, 0, 0}, {n, 0, 0}});
        ASSERT_NE(st.stage, nullptr);
        EXPECT_EQ(typeOf(*st.stage), s.dense ? typeid(SplitC2RComposite<T, true, false>)
                                             : typeid(SplitC2RComposite<T, false, true>));
        const RealData d = realData(q.lengths(), items, 17);
        EXPECT_LE(normwiseDistance(executeStage(*st.stage, q, d.spectra), d.backward), errorBound(d.total, accuracy));
    }
}

// Slot 13 reads no inStride in a stage's last dimension ({n, unused, c}): whatever a host
// leaves there, it gets the stage of the documented value, which computes the same bits.
TEST(SplitStages, LastInStrideIsNotRead) {
    auto factory = makeReal();
    const QueriedStage cases[] = {
        {{{{100, 1, 1}}, {3, 0, 0}, 0}, {{100, 0, 0}}},
        {{{{5, 4, 6}, {4, 1, 3}}, {3, 5 * 4, 2}, 2}, {{5, 0, 0}, {4, 0, 0}}},
        {{{{3, 4 * 6, 4 * 17}, {4, 6, 17}, {4, 1, 8}}, {8, 3 * 4 * 6 + 2, 2}, 2},
         {{3, 0, 0}, {4, 0, 0}, {4, 0, 0}}},
    };
    for (const auto& c : cases) {
        const StageRequest& q = c.stage;
        SCOPED_TRACE("stage of rank " + std::to_string(q.dims.size()) + " over n " + std::to_string(q.n()));
        const HostStage documented = createStage(*factory, q, c.queried);
        ASSERT_NE(documented.stage, nullptr);
        const std::vector<T> spectra = realData(q.lengths(), q.items(), uint32_t(q.n())).spectra;
        const std::vector<T> want = executeStage(*documented.stage, q, spectra);
        for (int64_t unset : {int64_t(0), int64_t(-2), std::numeric_limits<int64_t>::min(),
                              std::numeric_limits<int64_t>::max()}) {
            SCOPED_TRACE("last inStride " + std::to_string(unset));
            StageRequest u = q;
            u.dims.back().inStride = unset;
            const HostStage s = createStage(*factory, u, c.queried);
            ASSERT_NE(s.stage, nullptr);
            EXPECT_EQ(typeOf(*s.stage), typeOf(*documented.stage));
            EXPECT_TRUE(sameBits(executeStage(*s.stage, u, spectra), want));
        }
    }
}

// Slot 13's stages read no imaginary part of a real bin either, neither in the rows nor in
// lastBins: leaves of pair-packed and half-length rows, whose every row is perturbed, and
// composite stages with dense and with strided lastBins, perturbed at the rows of index 0 in
// the dimensions they transform.
TEST(SplitStages, IgnoreImaginaryPartsOfRealBins) {
    auto factory = makeReal();
    const QueriedStage cases[] = {
        {{{{2, 1, 1}}, {3, 0, 0}, 0}, {{2, 0, 0}}},
        {{{{4, 1, 1}}, {3, 0, 0}, 0}, {{4, 0, 0}}},
        {{{{9, 1, 1}}, {3, 0, 0}, 0}, {{9, 0, 0}}},
        {{{{100, 1, 1}}, {3, 0, 0}, 0}, {{100, 0, 0}}},
        {{{{5, 4, 6}, {4, 1, 3}}, {3, 5 * 4, 2}, 2}, {{5, 0, 0}, {4, 0, 0}}},
        {{{{70, 4, 2}, {4, 1, 1}}, {2, 70 * 4, 2 * 70}, 1}, {{70, 0, 0}, {4, 0, 0}}},
        {{{{3, 4 * 6, 4 * 17}, {4, 6, 17}, {4, 1, 8}}, {8, 3 * 4 * 6 + 2, 2}, 2},
         {{3, 0, 0}, {4, 0, 0}, {4, 0, 0}}},
    };
    for (const auto& c : cases) {
        const StageRequest& q = c.stage;
        int64_t rows = 1;
        for (size_t d = 0; d + 1 < q.dims.size(); ++d) rows *= q.dims[d].n;
        SCOPED_TRACE("stage of rank " + std::to_string(q.dims.size()) + " over n " + std::to_string(q.n()));
        HostStage s = createStage(*factory, q, c.queried);
        ASSERT_NE(s.stage, nullptr);
        const std::vector<T> spectra = realData(q.lengths(), q.items(), uint32_t(q.n())).spectra;
        const std::vector<T> perturbed =
            withImaginaryRealBins(spectra, q.n(), rows, q.items(), q.dims.size() == 1 ? everyRow : firstRow);
        EXPECT_TRUE(sameBits(executeStage(*s.stage, q, spectra), executeStage(*s.stage, q, perturbed)));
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
