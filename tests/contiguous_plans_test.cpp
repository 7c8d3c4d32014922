// Contiguous one-dimensional transforms of every length, driven as a host drives a factory:
// the split, three-factor, radix-16 and Bluestein plans (and the block-kernel lengths
// among them), with their twiddle tables, work memory, batches, directions and scales.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <atomic>
#include <cmath>
#include <new>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "tests/plan_harness.h"

// Aligned allocations fail on request: the Bluestein constructor takes the temporary work
// of its filter transform from here (nothing else of a plan asks for over-aligned memory).
namespace {
std::atomic<bool> failAlignedAllocation{false};
}

void* operator new(std::size_t bytes, std::align_val_t align) {
    if (failAlignedAllocation.exchange(false)) throw std::bad_alloc();
    void* p = std::aligned_alloc(size_t(align), (bytes + size_t(align) - 1) / size_t(align) * size_t(align));
    if (!p) throw std::bad_alloc();
    return p;
}
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace zelk::fft::testing {
namespace {

// The C of the error bound C eps log2(2n) for every plan of this family.
constexpr double accuracy = 4.0;

// exp(sign 2 pi i e / n) for every e < n, computed once per length as products of two
// roots from tables of about sqrt(n) entries each (the long-double trigonometry is slow
// under the emulator; one long-double product adds nothing visible).
class Roots {
   public:
    explicit Roots(int64_t n) : w(static_cast<size_t>(n)) {
        const int64_t b = int64_t(std::sqrt(double(n))) + 1;
        std::vector<LComplex> low(static_cast<size_t>(b)), high(static_cast<size_t>(n / b + 1));
        for (int64_t e = 0; e < b; ++e) low[size_t(e)] = unitRoot(e, n, 1);
        for (int64_t e = 0; e * b < n; ++e) high[size_t(e)] = unitRoot(e * b, n, 1);
        for (int64_t e = 0; e < n; ++e) w[size_t(e)] = WComplex(high[size_t(e / b)] * low[size_t(e % b)]);
    }
    WComplex operator()(int64_t e, int sign) const {
        const WComplex z = w[size_t(e % int64_t(w.size()))];
        return sign > 0 ? z : std::conj(z);
    }

   private:
    std::vector<WComplex> w;
};

// exp(sign 2 pi i t k / n) X[k]: the transform of the input cyclically shifted by t.
std::vector<WComplex> shifted(const std::vector<WComplex>& X, const Roots& w, int64_t t, int sign) {
    std::vector<WComplex> y(X.size());
    for (size_t k = 0; k < X.size(); ++k) y[k] = X[k] * w(t * int64_t(k), sign);
    return y;
}

std::vector<WComplex> widen(const std::vector<T>& v) {
    std::vector<WComplex> z(v.size() / 2);
    for (size_t i = 0; i < z.size(); ++i) z[i] = {Wide(v[2 * i]), Wide(v[2 * i + 1])};
    return z;
}

// Normwise relative distance of the n points y (interleaved) from scale times want.
double distance(const std::vector<T>& y, const std::vector<WComplex>& want, Wide scale = 1) {
    Wide err = 0, norm = 0;
    for (size_t k = 0; k < want.size(); ++k) {
        const WComplex w = want[k] * scale;
        err += std::norm(WComplex(Wide(y[2 * k]), Wide(y[2 * k + 1])) - w);
        norm += std::norm(w);
    }
    return double(std::sqrt(err / (norm > 0 ? norm : 1)));
}

std::vector<T> shiftInput(const std::vector<T>& x, int64_t t) {
    const int64_t n = int64_t(x.size() / 2);
    std::vector<T> y(x.size());
    for (int64_t j = 0; j < n; ++j) {
        y[size_t(2 * ((j + t) % n))] = x[size_t(2 * j)];
        y[size_t(2 * ((j + t) % n) + 1)] = x[size_t(2 * j + 1)];
    }
    return y;
}

int64_t roundUp(int64_t x, int64_t q) { return (x + q - 1) / q * q; }

// Work memory that the plan of a record needs: one transform for the split and radix-16
// classes, the padded scratch and the sub-plan's work for the Bluestein ones.
uint64_t expectedWorkspace(const FactorList& list, int64_t n) {
    const int count = sve256::recordFactorCount(list[0]);
    if (!(list[0] & sve256::recordBluestein)) return count == 1 ? 0 : uint64_t(2 * n);
    const int64_t m = sve256::recordLength(list.data());
    return uint64_t(2 * roundUp(m, L) + (count == 1 ? 0 : 2 * m));
}

std::string describe(const FactorList& list) {
    std::string s;
    for (int32_t w : list) s += (s.empty() ? "" : " ") + std::to_string(w);
    return "record " + s;
}

// The lengths that every precision checks against the direct reference; single precision
// checks every length from 1 to 300.
std::vector<int> referenceLengths() {
    if (bits == 32) {
        std::vector<int> all(300);
        std::iota(all.begin(), all.end(), 1);
        return all;
    }
    return {1, 2, 7, 16, 17, 22, 23, 29, 45, 60, 64, 70, 97, 100, 121, 127, 128, 143, 168, 210, 256, 275, 300};
}

class ContiguousPlans : public ::testing::TestWithParam<int> {};

// Against the long-double DFT, for both placements: one transform given as count 0 and as
// count 1, and three transforms with gaps (the items cyclic shifts of one input, whose
// transforms follow from its reference); forward and backward, plain and scaled by 3 and
// by 0. The plan's name, work memory and twiddle range are checked as well.
TEST_P(ContiguousPlans, MatchTheReference) {
    const int64_t n = GetParam();
    auto factory = makeComplex();
    const Layout layouts[] = {{n, 0, 0, 0}, {n, 1, 0, 0}, {n, 3, 2 * n + 6, 2 * n + 10}};
    const Roots w(n);
    const std::vector<T> x = randomValues(size_t(2 * n), uint32_t(1000 + n));
    const std::vector<WComplex> fwd = sweepReferenceDft(x.data(), n, true);
    std::vector<WComplex> bwd(fwd.size());
    for (int64_t k = 0; k < n; ++k) bwd[size_t(k)] = fwd[size_t((n - k) % n)];
    Items inputs;
    std::vector<std::vector<WComplex>> wantFwd, wantBwd;
    for (int64_t t = 0; t < 3; ++t) {
        inputs.push_back(shiftInput(x, t));
        wantFwd.push_back(shifted(fwd, w, t, -1));
        wantBwd.push_back(shifted(bwd, w, t, 1));
    }
    const T three = T(3), zero = T(0);

    // Every plan is created on the cached road: the first writes the tables, the others
    // receive its buffer from the twiddle cache.
    std::shared_ptr<std::vector<T>> written;
    for (bool outOfPlace : {false, true})
        for (const Layout& layout : layouts) {
            HostPlan p = createPlan(*factory, layout, outOfPlace, useTwiddleCache);
            SCOPED_TRACE(describe(p.list) + (outOfPlace ? " out of place" : " in place") + " count " +
                         std::to_string(layout.count));
            ASSERT_TRUE(p);
            EXPECT_EQ(p.name(), std::string(outOfPlace ? "OoplaceCC" : "InplaceCC") + "<float" +
                                    std::to_string(bits) + "_t>(" + std::to_string(n) + "_b" +
                                    std::to_string(layout.items()) + ")");
            EXPECT_EQ(p.workspace(), expectedWorkspace(p.list, n));
            if (!written) {
                p.twiddles.expectWrittenExactly();
                written = p.twiddles.storage;
            } else {
                EXPECT_EQ(p.twiddles.size, 0) << "not answered from the twiddle cache";
            }
            if (p.list[0] == 2 || p.list[0] == 3) EXPECT_EQ(p.twiddles.handle, nullptr) << "handle not taken over";
            const std::vector<T> tables = *written;
            for (bool forward : {true, false})
                for (const T* scale : {static_cast<const T*>(nullptr), &three, &zero}) {
                    SCOPED_TRACE(std::string(forward ? "forward" : "backward") +
                                 (scale ? " scaled by " + std::to_string(float(*scale)) : ""));
                    const Items out = execute(p, forward, scale, inputs);
                    for (size_t t = 0; t < out.size(); ++t) {
                        if (scale == &zero) {
                            for (T v : out[t]) ASSERT_EQ(float(v), 0.0f) << "item " << t;
                            continue;
                        }
                        EXPECT_LE(distance(out[t], (forward ? wantFwd : wantBwd)[t], scale ? 3 : 1),
                                  errorBound(n, accuracy))
                            << "item " << t;
                    }
                }
            EXPECT_TRUE(sameBits(*written, tables)) << "twiddles written during execution";
        }
}

INSTANTIATE_TEST_SUITE_P(Lengths, ContiguousPlans, ::testing::ValuesIn(referenceLengths()),
                         [](const auto& info) { return "N" + std::to_string(info.param); });

class LongPlans : public ::testing::TestWithParam<int> {};

// Lengths whose direct reference is too slow under the emulator: impulse responses (plain
// both ways, and scaled), a linear combination, a cyclic shift and a round trip, on two
// transforms with gaps, in both placements.
TEST_P(LongPlans, SatisfyTheTransformIdentities) {
    const int64_t n = GetParam();
    auto factory = makeComplex();
    const Layout layout{n, 2, 2 * n + 4, 2 * n + 12};
    std::mt19937_64 rng{uint64_t(n)};
    const int64_t at[2] = {int64_t(rng() % uint64_t(n)), int64_t(rng() % uint64_t(n))};
    const int64_t s = int64_t(rng() % uint64_t(n));
    const double bound = errorBound(n, accuracy);
    Items impulses(2, std::vector<T>(size_t(2 * n), T(0)));
    impulses[0][size_t(2 * at[0])] = T(1);
    impulses[1][size_t(2 * at[1])] = T(1);
    const std::vector<T> x = randomValues(size_t(2 * n), uint32_t(n)), y = randomValues(size_t(2 * n), uint32_t(n + 1));
    const T a = T(0.75), b = T(-0.5);
    std::vector<T> combined(x.size());
    for (size_t i = 0; i < x.size(); ++i) combined[i] = T(a * x[i] + b * y[i]);
    const T three = T(3), inverse = T(1.0 / double(n));
    const Roots w(n);
    // The impulse responses exp(-+2 pi i j k / n), by direction and item.
    std::vector<WComplex> response[2][2];
    for (int dir = 0; dir < 2; ++dir)
        for (int t = 0; t < 2; ++t)
            for (int64_t k = 0; k < n; ++k) response[dir][t].push_back(w(at[t] * k, dir ? 1 : -1));

    for (bool outOfPlace : {false, true}) {
        // The out-of-place plan receives the in-place plan's tables from the twiddle cache.
        HostPlan p = createPlan(*factory, layout, outOfPlace, useTwiddleCache);
        SCOPED_TRACE(describe(p.list) + (outOfPlace ? " out of place" : " in place"));
        ASSERT_TRUE(p);
        EXPECT_EQ(p.workspace(), expectedWorkspace(p.list, n));
        if (!outOfPlace) p.twiddles.expectWrittenExactly();
        const struct {
            bool forward;
            const T* scale;
        } runs[] = {{true, nullptr}, {false, nullptr}, {true, &three}};
        for (const auto& r : runs) {
            const Items out = execute(p, r.forward, r.scale, impulses);
            for (int t = 0; t < 2; ++t)
                EXPECT_LE(distance(out[size_t(t)], response[r.forward ? 0 : 1][t], r.scale ? 3 : 1), bound)
                    << (r.forward ? "forward" : "backward") << " impulse " << t << (r.scale ? " scaled" : "");
        }
        // F(a x + b y) = a F(x) + b F(y), F(x shifted by s) = exp(-2 pi i s k / n) F(x).
        const Items xy = execute(p, true, nullptr, {x, y});
        const Items more = execute(p, true, nullptr, {combined, shiftInput(x, s)});
        const std::vector<WComplex> X = widen(xy[0]), Y = widen(xy[1]);
        std::vector<WComplex> lin(X.size());
        for (size_t k = 0; k < X.size(); ++k) lin[k] = Wide(a) * X[k] + Wide(b) * Y[k];
        EXPECT_LE(distance(more[0], lin), 2 * bound) << "linearity";
        EXPECT_LE(distance(more[1], shifted(X, w, s, -1)), 2 * bound) << "shift";
        // Backward, scaled by 1/n, restores the inputs.
        const Items back = execute(p, false, &inverse, xy);
        for (int t = 0; t < 2; ++t)
            EXPECT_LE(distance(back[size_t(t)], widen(t ? y : x), Wide(inverse) * Wide(n)), 2 * bound)
                << "round trip " << t;
    }
}

// The record examples of the radix-16 and split classes, a length with three factors and
// the Bluestein prime 4099; the longest in single precision only.
std::vector<int> longLengths() {
    std::vector<int> lengths{1000, 1024, 4096, 4099, 20480, 22528, 32768};
    if (bits == 32) lengths.push_back(131072);
    return lengths;
}

INSTANTIATE_TEST_SUITE_P(Lengths, LongPlans, ::testing::ValuesIn(longLengths()),
                         [](const auto& info) { return "N" + std::to_string(info.param); });

// One length of each class, the first of the candidates that has it. Only the half- and
// single-precision builds pad some length to a block-kernel length.
struct ClassCase {
    const char* what;
    std::vector<int> candidates;
    bool inThisBuild = true;
};
const ClassCase classCases[] = {
    {"two factors", {70}},
    {"three factors", {1000}},
    {"radix-16 run", {10240}},
    {"Bluestein over a split", {17}},
    {"Bluestein over a block kernel", {23}, bits != 64},
};

bool hasClass(const FactorList& list, const char* what) {
    const std::string w = what;
    const int count = sve256::recordFactorCount(list[0]);
    if (list[0] & sve256::recordBluestein) return w == (count == 1 ? "Bluestein over a block kernel" : "Bluestein over a split");
    if (count == 2) return w == "two factors";
    if (count == 3) return w == (list[2] >= 0x10000 ? "radix-16 run" : "three factors");
    return false;
}

// The length of the class in this build, or 0 when the build has none.
int64_t lengthOf(ComplexFactory& factory, const ClassCase& c) {
    for (int n : c.candidates)
        if (hasClass(queryRecord(factory, n), c.what)) return n;
    EXPECT_FALSE(c.inThisBuild) << "no " << c.what << " among the candidates";
    return 0;
}

// In-place forward results of a plan on one input.
std::vector<T> forwardOf(const InPlan& plan, const std::vector<T>& x) {
    std::vector<T> d = x, work(plan.workspaceSize() + 1);
    plan.executeForward(d.data(), work.data());
    return d;
}

// A second plan on an already written range writes nothing and computes the same; so does
// the plan that the twiddle cache hands the first one's buffer, whose own fresh buffer
// stays unwritten.
TEST(ContiguousPlanTwiddles, WrittenOnceAndShared) {
    for (const ClassCase& c : classCases) {
        auto factory = makeComplex();
        const int64_t n = lengthOf(*factory, c);
        if (n == 0) continue;
        SCOPED_TRACE(std::string(c.what) + " n " + std::to_string(n));
        const std::vector<T> x = randomValues(size_t(2 * n), 9);
        const FftDim dim{n, 0, 0};
        const FftBatch batch{1, 0, 0};

        HostPlan first = createPlan(*factory, {n, 1, 0, 0}, false);
        ASSERT_TRUE(first);
        const std::vector<T> tables = *first.twiddles.storage;
        TwiddleBuffer<T> again(first.twiddles.storage, first.twiddles.storage->data());
        auto second = factory->createInplace(1, &dim, &batch, 0, first.list.data(), again);
        ASSERT_NE(second, nullptr);
        EXPECT_TRUE(sameBits(*first.twiddles.storage, tables)) << "a written range was written again";
        EXPECT_TRUE(sameBits(forwardOf(*second, x), forwardOf(*first.in, x)));

        HostPlan cachedFirst = createPlan(*factory, {n, 1, 0, 0}, false, useTwiddleCache);
        HostPlan cachedSecond = createPlan(*factory, {n, 1, 0, 0}, false, useTwiddleCache);
        ASSERT_TRUE(cachedFirst);
        ASSERT_TRUE(cachedSecond);
        EXPECT_EQ(cachedSecond.twiddles.size, 0) << "the query did not answer from the cache";
        EXPECT_TRUE(sameBits(forwardOf(*cachedSecond.in, x), forwardOf(*cachedFirst.in, x)));

        // A create on the cached road with a fresh buffer of its own receives the cached one.
        HostTwiddles own(first.twiddles.size);
        auto third = factory->createInplace(1, &dim, &batch, useTwiddleCache, first.list.data(), own.handle);
        ASSERT_NE(third, nullptr);
        EXPECT_TRUE(isGuard((*own.storage)[1]) && float((*own.storage)[0]) < 0) << "the fresh buffer was written";
        EXPECT_TRUE(sameBits(forwardOf(*third, x), forwardOf(*cachedFirst.in, x)));
    }
}

// Plans keep the twiddle storage alive after the host drops its handle and release it with
// themselves.
TEST(ContiguousPlanTwiddles, PlanHoldsTheStorageUntilDestroyed) {
    for (const ClassCase& c : classCases) {
        auto factory = makeComplex();
        const int64_t n = lengthOf(*factory, c);
        if (n == 0) continue;
        SCOPED_TRACE(std::string(c.what) + " n " + std::to_string(n));
        for (bool outOfPlace : {false, true}) {
            HostPlan p = createPlan(*factory, {n, 1, 0, 0}, outOfPlace);
            ASSERT_TRUE(p);
            const std::vector<T> x = randomValues(size_t(2 * n), 3);
            const Items before = execute(p, true, nullptr, {x});
            std::weak_ptr<std::vector<T>> storage = p.twiddles.storage;
            p.twiddles.storage.reset();
            p.twiddles.handle.reset();
            ASSERT_FALSE(storage.expired()) << "the plan holds no reference";
            EXPECT_TRUE(sameBits(execute(p, true, nullptr, {x})[0], before[0]));
            p.in.reset();
            p.out.reset();
            EXPECT_TRUE(storage.expired()) << "the plan did not release its reference";
        }
    }
}

// The Bluestein constructor reads the caller's factor list only: it may lie in read-only
// memory, and it is the same to the byte afterwards.
TEST(BluesteinPlans, LeaveTheFactorListUntouched) {
    auto factory = makeComplex();
    const int64_t n = lengthOf(*factory, classCases[3]);
    ASSERT_NE(n, 0);
    const FftDim dim{n, 0, 0};
    FactorList list;
    TwiddleBuffer<T> none;
    const int64_t size = factory->queryInplace(1, &dim, 0, list, none);
    const long page = sysconf(_SC_PAGESIZE);
    void* mem = mmap(nullptr, size_t(page), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mem, MAP_FAILED);
    std::memcpy(mem, list.data(), list.size() * sizeof(int32_t));
    ASSERT_EQ(mprotect(mem, size_t(page), PROT_READ), 0);
    const FftBatch batch{2, 0, 0};
    for (bool outOfPlace : {false, true}) {
        HostTwiddles tw(size);
        const int32_t* records = static_cast<const int32_t*>(mem);
        const bool made = outOfPlace ? bool(factory->createOoplace(1, &dim, &batch, 0, records, tw.handle))
                                     : bool(factory->createInplace(1, &dim, &batch, 0, records, tw.handle));
        EXPECT_TRUE(made);
        EXPECT_EQ(std::memcmp(mem, list.data(), list.size() * sizeof(int32_t)), 0);
    }
    munmap(mem, size_t(page));
}

// When the work memory for transforming the filter cannot be had, create fails and the
// range reads as unwritten again, so that the next plan on it writes every table.
TEST(BluesteinPlans, FailedFilterTransformLeavesTheRangeUnwritten) {
    auto factory = makeComplex();
    const int64_t n = lengthOf(*factory, classCases[3]);
    ASSERT_NE(n, 0);
    const FftDim dim{n, 0, 0};
    const FftBatch batch{1, 0, 0};
    FactorList list;
    TwiddleBuffer<T> none;
    HostTwiddles tw(factory->queryInplace(1, &dim, 0, list, none));
    failAlignedAllocation = true;
    EXPECT_THROW(factory->createInplace(1, &dim, &batch, 0, list.data(), tw.handle), std::bad_alloc);
    EXPECT_FALSE(failAlignedAllocation) << "no aligned work memory was asked for";
    EXPECT_LT(float((*tw.storage)[0]), 0.0f) << "the range was left marked as written";

    TwiddleBuffer<T> retry(tw.storage, tw.storage->data());
    auto plan = factory->createInplace(1, &dim, &batch, 0, list.data(), retry);
    ASSERT_NE(plan, nullptr);
    const std::vector<T> x = randomValues(size_t(2 * n), 4);
    EXPECT_LE(relativeError(forwardOf(*plan, x).data(), referenceDft(x.data(), n, true)),
              errorBound(n, accuracy));
}

// The padded length of some Bluestein length is not a multiple of L, so the scratch
// sequence has entries that the sub-plan never reads.
TEST(BluesteinPlans, SomeSweptLengthPadsToAnOddMultiple) {
    auto factory = makeComplex();
    bool found = false;
    for (int n : referenceLengths()) {
        const FactorList list = queryRecord(*factory, n);
        found |= (list[0] & sve256::recordBluestein) && sve256::recordLength(list.data()) % L != 0;
    }
    EXPECT_TRUE(found);
}

}  // namespace
}  // namespace zelk::fft::testing
