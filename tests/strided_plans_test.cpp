// One-dimensional transforms over strided points, driven as a host drives a factory: query,
// a fresh twiddle buffer with the unwritten marker, create, execute with work memory of
// exactly the plan's size, compare every transform with a long-double reference. Data, work
// and twiddles lie between guard zones, and the cells between strided points and between
// columns are guards as well: nothing but the output cells may change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "factory/builders.h"
#include "host/core/standin.h"
#include "plans/complex/blocked.h"
#include "plans/complex/strided.h"
#include "plans/complex/vec_bluestein.h"
#include "plans/complex/vec_radix16.h"
#include "plans/complex/vec_split.h"
#include "tests/reference.h"
#include "tests/test_support.h"

namespace zelk::fft::testing {
namespace {

using namespace sve256;

// Every byte of a guard zone holds this value, so a guard reads as NaN at any alignment.
constexpr unsigned char guardByte = 0xFF;
constexpr size_t guardBytes = 256;

// Elements of T between guard zones, the first at a chosen byte offset past a 64-byte
// boundary (possibly not aligned to T).
class Region {
   public:
    Region(int64_t elements, size_t offsetBytes)
        : bytes(size_t(elements) * sizeof(T) + 2 * guardBytes + 64 + offsetBytes, guardByte),
          size(elements) {
            const uintptr_t start = reinterpret_cast<uintptr_t>(bytes.data()) + guardBytes;
            begin = reinterpret_cast<unsigned char*>(((start + 63) & ~uintptr_t(63)) + offsetBytes);
    }
    T* data() { return reinterpret_cast<T*>(begin); }
    T get(int64_t i) const {
        T v;
        std::memcpy(&v, begin + i * int64_t(sizeof(T)), sizeof(T));
        return v;
    }
    void set(int64_t i, T v) { std::memcpy(begin + i * int64_t(sizeof(T)), &v, sizeof(T)); }
    bool isGuard(int64_t i) const {
        for (size_t b = 0; b < sizeof(T); ++b)
            if (begin[i * int64_t(sizeof(T)) + int64_t(b)] != guardByte) return false;
        return true;
    }
    void blank(int64_t i) { std::memset(begin + i * int64_t(sizeof(T)), guardByte, sizeof(T)); }
    // The element index of the first changed guard byte outside [from, to) elements, or
    // "none".
    std::string touchedOutside(int64_t from = 0, int64_t to = 0) const {
        static const std::vector<unsigned char> guards(4096, guardByte);
        const unsigned char* const first = bytes.data();
        const unsigned char* const last = first + bytes.size();
        const unsigned char* lo = to > from ? begin + from * int64_t(sizeof(T)) : last;
        const unsigned char* hi = to > from ? begin + to * int64_t(sizeof(T)) : last;
        for (const unsigned char* p = first; p < last;) {
            if (p == lo) p = hi;
            const unsigned char* end = std::min({p + guards.size(), p < lo ? lo : last, last});
            if (p < end && std::memcmp(p, guards.data(), size_t(end - p)) != 0) {
                while (*p == guardByte) ++p;
                return std::to_string((p - begin) / int64_t(sizeof(T)));
            }
            p = end;
        }
        return "none";
    }
    int64_t elements() const { return size; }

   private:
    std::vector<unsigned char> bytes;
    unsigned char* begin;
    int64_t size;
};

enum class Kind { Direct, Loop, Split2, Split3, Radix16, Bluestein, Split2Blocked, Split3Blocked };

const std::type_info& classOf(Kind k, bool outOfPlace) {
    switch (k) {
        case Kind::Direct: return outOfPlace ? typeid(OoplaceCCVecDirect<T>) : typeid(InplaceCCVecDirect<T>);
        case Kind::Loop: return outOfPlace ? typeid(OoplaceCCVecLoop<T>) : typeid(InplaceCCVecLoop<T>);
        case Kind::Split2: return outOfPlace ? typeid(OoplaceCCVecSplit2<T>) : typeid(InplaceCCVecSplit2<T>);
        case Kind::Split3: return outOfPlace ? typeid(OoplaceCCVecSplit3<T>) : typeid(InplaceCCVecSplit3<T>);
        case Kind::Radix16: return outOfPlace ? typeid(OoplaceCCVecRadix16<T>) : typeid(InplaceCCVecRadix16<T>);
        case Kind::Bluestein:
            return outOfPlace ? typeid(OoplaceCCVecBluestein<T>) : typeid(InplaceCCVecBluestein<T>);
        case Kind::Split2Blocked:
            return outOfPlace ? typeid(OoplaceCCVecSplit2Blocked<T>) : typeid(InplaceCCVecSplit2Blocked<T>);
        case Kind::Split3Blocked:
            return outOfPlace ? typeid(OoplaceCCVecSplit3Blocked<T>) : typeid(InplaceCCVecSplit3Blocked<T>);
    }
    return typeid(void);
}

// A stride of 1 MiB of elements of T.
constexpr int64_t mebibyteStride = (int64_t(1) << 20) / int64_t(sizeof(T));
// The fewest adjacent columns whose passes run cache-blocked over such strides.
constexpr int64_t blockedColumns = 256 / int64_t(sizeof(T));

struct Case {
    const char* name;
    Kind kind;
    int rank;  // 1, or -1 for a column plan
    bool outOfPlace;
    int64_t n, inStride, outStride;
    int64_t count, inDist, outDist;
    int64_t columnBlock = 0;  // expected chunk width (its workspace), 0: not checked
    int32_t l1 = 0, l2 = 0;   // factory cache parameters, 0: not set
    size_t inOffset = 0, outOffset = 0;  // bytes past a 64-byte boundary
    bool twoSlots = false;    // long cases: forward, then the scaled backward of its result
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// Where transform t's point k lies on one side: t step + k stride elements.
struct Side {
    int64_t stride, step;
    int64_t span(int64_t n, int64_t count) const { return (count - 1) * step + (n - 1) * stride + 2; }
    int64_t at(int64_t t, int64_t k) const { return t * step + k * stride; }
};

// A stride of 0 is one complex step; transforms are adjacent columns when the distances
// are 0 or 2 (both, out of place), otherwise a distance apart, 0 standing for n strides.
Side sideOf(const Case& c, bool inputSide) {
    const auto unit = [](int64_t d) { return d == 0 || d == 2; };
    const bool adjacent = unit(c.inDist) && (!c.outOfPlace || unit(c.outDist));
    const bool in = inputSide || !c.outOfPlace;
    const int64_t s = (in ? c.inStride : c.outStride) == 0 ? 2 : (in ? c.inStride : c.outStride);
    const int64_t d = in ? c.inDist : c.outDist;
    return {s, adjacent ? 2 : d == 0 ? c.n * s : d};
}

std::string planName(const Case& c) {
    return std::string(c.outOfPlace ? "OoplaceCC<float" : "InplaceCC<float") + std::to_string(bits) +
           "_t>(" + std::to_string(c.n) + "_v" + std::to_string(std::max<int64_t>(c.count, 1)) + ")";
}

// A plan of the case, built as a host builds it (a column plan as a composite builds it,
// through the builder at rank -1), with its twiddle storage and guard.
struct Built {
    std::unique_ptr<InplacePlan<T>> in;
    std::unique_ptr<OoplacePlan<T>> out;
    std::shared_ptr<std::vector<T>> twiddles;
    int64_t twiddleSize = 0;
    FactorList list;
    uint64_t workspace() const { return in ? in->workspaceSize() : out->workspaceSize(); }
    std::string name() const { return in ? in->name() : out->name(); }
    const std::type_info& type() const {
        if (in) {
            const InplacePlan<T>& p = *in;
            return typeid(p);
        }
        const OoplacePlan<T>& p = *out;
        return typeid(p);
    }
};

Built build(const Case& c, ComplexFactory& factory) {
    Built b;
    const FftDim dim{c.n, c.inStride, c.outStride};
    // A column plan's record comes from the strided factoriser, as its composite asks.
    TwiddleBuffer<T> none;
    const FftDim queried = c.rank < 0 ? FftDim{c.n, 6, 6} : dim;
    b.twiddleSize = c.outOfPlace ? factory.queryOoplace(1, &queried, 0, b.list, none)
                                 : factory.queryInplace(1, &queried, 0, b.list, none);
    b.twiddles = std::make_shared<std::vector<T>>(size_t(b.twiddleSize) + 16, guardValue());
    if (b.twiddleSize > 0) (*b.twiddles)[0] = T(-1);
    TwiddleBuffer<T> handle;
    if (b.twiddleSize > 0) handle = TwiddleBuffer<T>(b.twiddles, b.twiddles->data());
    const FftBatch batch{c.count, c.inDist, c.outDist};
    if (c.rank == sve256::columnPlanRank) {
        auto& cc = static_cast<sve256::FftSeqFactoryCC<T>&>(factory);
        if (c.outOfPlace) sve256::buildOoplaceCC<T>(b.out, cc, c.rank, &dim, &batch, b.list.data(), &handle);
        else sve256::buildInplaceCC<T>(b.in, cc, c.rank, &dim, &batch, b.list.data(), &handle);
    } else if (c.outOfPlace) {
        b.out = factory.createOoplace(uint64_t(c.rank), &dim, &batch, 0, b.list.data(), handle);
    } else {
        b.in = factory.createInplace(uint64_t(c.rank), &dim, &batch, 0, b.list.data(), handle);
    }
    return b;
}

enum Slot { Forward, Backward, ForwardScaled, BackwardScaled };

const T scale = T(0.5);

bool isForward(Slot s) {
    return s == Forward || s == ForwardScaled;
}
long double scaleOf(Slot s) {
    return s == ForwardScaled || s == BackwardScaled ? (long double)scale : 1;
}

// The input and output values of every transform of one execution, transform after
// transform.
struct Values {
    std::vector<T> x, y;
};

// Runs one execute slot with the given input values (transform after transform) and checks
// that nothing but the output cells changed: not the input out of place, not the cells
// between points and columns, not the work memory beyond its size.
Values runSlot(const Case& c, const Built& b, Slot slot, const std::vector<T>& values) {
    const bool fwd = isForward(slot);
    // Out of place, backward runs from the output layout back to the input layout.
    const Side src = sideOf(c, fwd), dst = sideOf(c, !fwd);
    const int64_t count = std::max<int64_t>(c.count, 1);
    Region in(src.span(c.n, count), fwd ? c.inOffset : c.outOffset);
    std::unique_ptr<Region> outRegion;
    if (c.outOfPlace) outRegion = std::make_unique<Region>(dst.span(c.n, count), fwd ? c.outOffset : c.inOffset);
    Region& out = c.outOfPlace ? *outRegion : in;
    // Cells shared by several transforms (overlapping input columns out of place) keep the
    // first value.
    std::vector<T> x(values.size());
    for (int64_t t = 0; t < count; ++t)
        for (int64_t k = 0; k < c.n; ++k)
            for (int64_t part = 0; part < 2; ++part) {
                const int64_t cell = src.at(t, k) + part;
                if (in.isGuard(cell)) in.set(cell, values[size_t(2 * (t * c.n + k) + part)]);
                x[size_t(2 * (t * c.n + k) + part)] = in.get(cell);
            }
    const int64_t ws = int64_t(b.workspace());
    Region work(ws, 0);
    T* w = ws > 0 ? work.data() : nullptr;
    if (b.in) {
        T* d = in.data();
        switch (slot) {
            case Forward: b.in->executeForward(d, w); break;
            case Backward: b.in->executeBackward(d, w); break;
            case ForwardScaled: b.in->executeForwardScaled(&scale, d, w); break;
            case BackwardScaled: b.in->executeBackwardScaled(&scale, d, w); break;
        }
    } else {
        const T* s = in.data();
        T* d = out.data();
        switch (slot) {
            case Forward: b.out->executeForward(s, d, w); break;
            case Backward: b.out->executeBackward(s, d, w); break;
            case ForwardScaled: b.out->executeForwardScaled(&scale, s, d, w); break;
            case BackwardScaled: b.out->executeBackwardScaled(&scale, s, d, w); break;
        }
    }
    std::vector<T> y(x.size());
    for (int64_t t = 0; t < count; ++t)
        for (int64_t k = 0; k < c.n; ++k)
            for (int64_t part = 0; part < 2; ++part) y[size_t(2 * (t * c.n + k) + part)] = out.get(dst.at(t, k) + part);
    EXPECT_EQ(work.touchedOutside(0, ws), "none") << "work memory written outside its size";
    if (c.outOfPlace) {
        for (int64_t i = 0; i < int64_t(x.size()); ++i) {
            const int64_t cell = src.at(i / 2 / c.n, (i / 2) % c.n) + i % 2;
            const T kept = in.get(cell);
            if (std::memcmp(&x[size_t(i)], &kept, sizeof(T)) != 0) {
                ADD_FAILURE() << "input cell " << cell << " written";
                break;
            }
        }
        for (int64_t t = 0; t < count; ++t)
            for (int64_t k = 0; k < c.n; ++k) in.blank(src.at(t, k)), in.blank(src.at(t, k) + 1);
        EXPECT_EQ(in.touchedOutside(), "none") << "input written";
    }
    for (int64_t t = 0; t < count; ++t)
        for (int64_t k = 0; k < c.n; ++k) out.blank(dst.at(t, k)), out.blank(dst.at(t, k) + 1);
    EXPECT_EQ(out.touchedOutside(), "none") << "written outside the output cells";
    return {std::move(x), std::move(y)};
}

std::vector<T> randomInput(const Case& c, uint32_t seed) {
    return randomValues(size_t(2 * c.n * std::max<int64_t>(c.count, 1)), seed);
}

// Every transform (or only the first and the last) against the long-double reference of its
// input.
void expectTransforms(const Case& c, const Values& v, Slot slot, bool firstAndLast = false) {
    const int64_t count = std::max<int64_t>(c.count, 1);
    for (int64_t t = 0; t < count; t += firstAndLast ? std::max<int64_t>(count - 1, 1) : 1) {
        const auto ref = referenceFft<Wide>(v.x.data() + 2 * t * c.n, c.n, isForward(slot));
        EXPECT_LE(relativeError(v.y.data() + 2 * t * c.n, ref, scaleOf(slot)), errorBound(c.n))
            << "transform " << t;
    }
}

// Runs the slots and checks their results: every slot against the reference, or, for the
// long cases, the first and last transform of a forward execution against the reference
// and the scaled backward transform of every result against the scaled input times n.
void checkSlots(const Case& c, const Built& b) {
    if (!c.twoSlots) {
        for (Slot s : {Forward, Backward, ForwardScaled, BackwardScaled}) {
            SCOPED_TRACE("slot " + std::to_string(int(s)));
            expectTransforms(c, runSlot(c, b, s, randomInput(c, uint32_t(c.n + 7 * s))), s);
        }
        return;
    }
    const Values forward = runSlot(c, b, Forward, randomInput(c, uint32_t(c.n)));
    expectTransforms(c, forward, Forward, true);
    const Values back = runSlot(c, b, BackwardScaled, forward.y);
    for (int64_t t = 0; t < std::max<int64_t>(c.count, 1); ++t) {
        std::vector<LComplex> want(size_t(c.n));
        for (int64_t k = 0; k < c.n; ++k)
            want[size_t(k)] = {(long double)forward.x[size_t(2 * (t * c.n + k))],
                               (long double)forward.x[size_t(2 * (t * c.n + k) + 1)]};
        EXPECT_LE(relativeError(back.y.data() + 2 * t * c.n, want, scale * (long double)c.n),
                  2 * errorBound(c.n))
            << "round trip of transform " << t;
    }
}

std::unique_ptr<ComplexFactory> factoryFor(const Case& c) {
    Configuration config;
    if (c.l1) config.set(Parameter::L1DataCacheKiB, c.l1);
    if (c.l2) config.set(Parameter::L2DataCacheKiB, c.l2);
    return makeComplex(config);
}

class StridedPlans : public ::testing::TestWithParam<Case> {};

TEST_P(StridedPlans, ClassResultsAndUntouchedMemory) {
    const Case& c = GetParam();
    auto factory = factoryFor(c);
    const Built b = build(c, *factory);
    ASSERT_TRUE(b.in || b.out) << "no plan";
    EXPECT_EQ(b.type(), classOf(c.kind, c.outOfPlace)) << b.type().name();
    EXPECT_EQ(b.name(), planName(c));
    if (c.kind == Kind::Direct || c.kind == Kind::Loop) EXPECT_EQ(b.workspace(), 0u);
    if (c.kind == Kind::Split2Blocked || c.kind == Kind::Split3Blocked) EXPECT_EQ(b.workspace(), uint64_t(4 * E * c.n));
    if (c.columnBlock) EXPECT_EQ(b.workspace(), uint64_t(2 * c.n * c.columnBlock));
    checkSlots(c, b);
    const std::vector<T>& tw = *b.twiddles;
    for (size_t i = size_t(b.twiddleSize); i < tw.size(); ++i) EXPECT_TRUE(isGuard(tw[i])) << "twiddle guard " << i;
    if (b.twiddleSize > 0) EXPECT_FALSE(tw[0] < T(0)) << "twiddles not written";
}

// Lengths whose records hold a run of two radix-16 stages: [3, 11, 16^2, 8] in half
// precision, [3, 12, 16^2, 12] in the other two.
const int64_t radixRunLength = PerBuild<int64_t>{22528, 36864, 36864}.get();

std::vector<Case> cases() {
    const int64_t W = blockedColumns, M = mebibyteStride;
    return {
        // One column kernel: all adjacent columns in one call, or one call per transform.
        {"DirectDist0", Kind::Direct, 1, false, 8, 2 * (2 * L + 1) + 4, 0, 2 * L + 1, 0, 0},
        {"DirectDist2Count0", Kind::Direct, 1, false, 12, 6, 0, 0, 2, 0},
        {"LoopDistLarger", Kind::Loop, 1, false, 12, 10, 0, 3, 12 * 10 + 6, 0},
        {"LoopInterleaved", Kind::Loop, 1, false, 8, 4, 0, 3, 18, 0},
        {"OoplaceLoopOutDist100", Kind::Loop, 1, true, 8, 6, 4, 3, 0, 100},
        {"OoplaceLoopOutDist16", Kind::Loop, 1, true, 8, 4, 10, 2, 2, 16},
        {"OoplaceDirectContiguousInput", Kind::Direct, 1, true, 8, 0, 6, 1, 0, 0},
        {"OoplaceLoopContiguousOutput", Kind::Loop, 1, true, 5, 2 * L + 6, 0, L, 2, 10},
        // Two factors: several chunks of E columns and a narrow last one; a distance that
        // makes each chunk one transform; fewer transforms than one chunk.
        {"Split2ChunksOfE", Kind::Split2, 1, false, 72, 2 * (2 * E + 3) + 2, 0, 2 * E + 3, 0, 0, E, 1, 1},
        // Chunks sized by the caches (64 n bytes a group of E columns): half of a level-1 cache
        // of 32 KiB holds 3 groups of 72 points; with a level-1 cache of 1 KiB a quarter of a
        // level-2 cache of 64 KiB holds 3, a quarter of the 8E + 3 columns 2, and the last
        // chunk is 3 columns wide; a quarter of 32 KiB holds 1. A group of 48 points fills a
        // level-1 cache of 3 KiB exactly, which still counts as fitting (one group); one of 49
        // points does not (two groups).
        {"Split2ChunksByLevel1", Kind::Split2, 1, false, 72, 2 * (3 * E + 5) + 2, 0, 3 * E + 5, 0, 0, 3 * E, 32},
        {"Split2ChunksByLevel2", Kind::Split2, 1, false, 72, 2 * (8 * E + 3) + 2, 0, 8 * E + 3, 0, 0, 2 * E, 1, 64},
        {"Split2ChunksBySmallLevel2", Kind::Split2, 1, false, 72, 2 * (8 * E + 3) + 2, 0, 8 * E + 3, 0, 0, E, 1, 32},
        {"Split2AtLevel1Bound", Kind::Split2, 1, false, 48, 2 * (8 * E + 3) + 2, 0, 8 * E + 3, 0, 0, E, 3, 64},
        {"Split2AboveLevel1Bound", Kind::Split2, 1, false, 49, 2 * (8 * E + 3) + 2, 0, 8 * E + 3, 0, 0, 2 * E, 3, 64},
        {"Split2DistanceOneColumn", Kind::Split2, 1, false, 72, 8, 0, 3, 72 * 8 + 10, 0, 1},
        {"Split2FewerThanChunk", Kind::Split2, 1, false, 44, 7, 0, 3, 2, 0},
        {"OoplaceSplit2InDist0OutDist", Kind::Split2, 1, true, 72, 6, 0, 3, 0, 2 * 72 + 8, 1},
        {"OoplaceSplit2ContiguousInput", Kind::Split2, 1, true, 72, 0, 2 * 3, 3, 2 * 72, 2, 1},
        // Three factors.
        {"Split3ChunksOfE", Kind::Split3, 1, false, 343, 2 * (E + 2), 0, E + 2, 0, 0, E, 16, 1},
        {"OoplaceSplit3", Kind::Split3, 1, true, 343, 10, 6, 3, 0, 0},
        // Long lengths: three factors from the split table, radix-16 runs of one and two
        // stages ([3, 22, 16, 16]).
        {"Split3Strided4096", Kind::Split3, 1, false, 4096, 2 * L + 2, 0, L + 1, 0, 0, 0, 0, 0, 0, 0, true},
        {"OoplaceSplit3Strided8192", Kind::Split3, 1, true, 8192, 4, 2 * L, L, 8192 * 4 + 6, 0, 1, 0, 0, 0, 0, true},
        {"Radix16OneStage", Kind::Radix16, 1, false, 5632, 2 * L + 2, 0, L + 1, 0, 0, 0, 0, 0, 0, 0, true},
        {"OoplaceRadix16OneStage", Kind::Radix16, 1, true, 5632, 6, 4, 2, 0, 5632 * 4 + 2, 1, 0, 0, 0, 0, true},
        {"Radix16TwoStages", Kind::Radix16, 1, false, radixRunLength, 2 * L + 4, 0, L + 1, 0, 0, 0, 0, 0, 0, 0, true},
        // Bluestein lengths (17: the padded length 33 is no multiple of L either), taken one
        // transform at a time. Distances 0 and 2 mean adjacent columns here too: a split
        // length with the same request writes the same cells.
        {"BluesteinAdjacentDist0", Kind::Bluestein, 1, false, 17, 2 * (L + 1) + 2, 0, L + 1, 0, 0},
        {"Split2SameLayoutAsBluestein", Kind::Split2, 1, false, 72, 2 * (L + 1) + 2, 0, L + 1, 0, 0},
        {"BluesteinDistanceLarger", Kind::Bluestein, 1, false, 17, 4, 0, 3, 17 * 4 + 2, 0},
        {"OoplaceBluesteinContiguousInput", Kind::Bluestein, 1, true, 17, 0, 6, 3, 0, 17 * 6 + 4},
        {"OoplaceBluesteinAdjacent", Kind::Bluestein, 1, true, 127, 2 * L + 2, 2 * L + 4, L, 2, 0},
        // Cache-blocked: 1 MiB strides over W adjacent columns, the data on a 64-byte
        // boundary, 8 bytes past it and 4 bytes past it; W - 1 columns are not blocked.
        {"BlockedAligned", Kind::Split2Blocked, 1, false, 44, M, 0, W, 0, 0, 0, 0, 0, 0, 0, true},
        {"BlockedOffset8", Kind::Split2Blocked, 1, false, 44, M, 0, W, 2, 0, 0, 0, 0, 8, 0, true},
        {"BlockedOffset4", Kind::Split2Blocked, 1, false, 44, M, 0, W + 3, 0, 0, 0, 0, 0, 4, 0, true},
        {"BlockedFewerColumns", Kind::Split2, 1, false, 44, M, 0, W - 1, 0, 0, 0, 0, 0, 0, 0, true},
        {"OoplaceBlockedUnalignedInput", Kind::Split2Blocked, 1, true, 44, M, M, W + 5, 0, 0, 0, 0, 0, 4, 0, true},
        // Column plans of composites: rank -1, adjacent columns at distance 2.
        {"ColumnPlanDirect", Kind::Direct, -1, false, 8, 2 * (L + 3), 0, L + 3, 2, 0},
        {"ColumnPlanSplit2", Kind::Split2, -1, false, 72, 2 * (E + 1), 0, E + 1, 2, 0},
        {"ColumnPlanSplit3", Kind::Split3, -1, false, 343, 2 * 3, 0, 3, 2, 0},
        {"ColumnPlanRadix16", Kind::Radix16, -1, false, 5632, 2 * 3, 0, 3, 2, 0, 0, 0, 0, 0, 0, true},
        {"OoplaceColumnPlanSplit2", Kind::Split2, -1, true, 72, 2 * 5, 2 * 7, 5, 2, 2},
        {"ColumnPlanBluestein", Kind::Bluestein, -1, false, 17, 2 * 4, 0, 4, 2, 0},
        {"OoplaceColumnPlanBluestein", Kind::Bluestein, -1, true, 17, 2 * 4, 2 * 5, 4, 2, 2},
    };
}

INSTANTIATE_TEST_SUITE_P(Cases, StridedPlans, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The builders send wide passes over conflicting strides to the blocked classes, two and
// three factors alike, and only adjacent columns of at least W: creating the plans does
// not touch the data, so the 1 MiB strides of long three-factor lengths need no memory.
TEST(StridedPlans, BlockedClassesFromTheConflictTest) {
    const int64_t W = blockedColumns, M = mebibyteStride;
    const Case cases[] = {
        {"ThreeFactors", Kind::Split3Blocked, 1, false, 343, M, 0, W, 0, 0},
        {"ThreeFactorsColumnPlan", Kind::Split3Blocked, -1, false, 343, M, 0, W, 2, 0},
        {"ThreeFactorsOutOfPlace", Kind::Split3Blocked, 1, true, 343, M, M + 2 * E, W, 0, 0},
        {"ThreeFactorsFewerColumns", Kind::Split3, 1, false, 343, M, 0, W - 1, 0, 0},
        {"Distance16", Kind::Split2, 1, false, 44, M, 0, W, 16, 0},
        {"StrideNotOf64Bytes", Kind::Split2, 1, false, 44, M + 2, 0, W, 0, 0},
        {"OutputStrideNotOf64Bytes", Kind::Split2, 1, true, 44, M, M + 2, W, 0, 0},
        {"RadixRunNotBlocked", Kind::Radix16, 1, false, radixRunLength, M, 0, W, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto factory = makeComplex();
        const Built b = build(c, *factory);
        ASSERT_TRUE(b.in || b.out);
        EXPECT_EQ(b.type(), classOf(c.kind, c.outOfPlace)) << b.type().name();
    }
}

// The blocked classes compute exactly what the unblocked class computes for the same
// request: every column passes through the same kernels with the same twiddles. A modulus
// that the stride's multiples do not crowd makes the builder choose the unblocked class.
TEST(StridedPlans, BlockedResultsEqualUnblocked) {
    const Case c{"InPlace", Kind::Split2Blocked, 1, false, 44, mebibyteStride, 0, blockedColumns + 3,
                 0, 0, 0, 0, 0, 8, 0, true};
    auto blocked = factoryFor(c);
    standin::overrideDataCache(3, {32768, 64, 16, 3 * 5 * 7 * 11});
    auto unblocked = factoryFor(c);
    standin::resetDataCaches();
    const Built a = build(c, *blocked), b = build(c, *unblocked);
    ASSERT_TRUE(a.in && b.in);
    ASSERT_EQ(a.type(), classOf(Kind::Split2Blocked, false));
    ASSERT_EQ(b.type(), classOf(Kind::Split2, false));
    for (Slot s : {Forward, BackwardScaled}) {
        const Values va = runSlot(c, a, s, randomInput(c, 5)), vb = runSlot(c, b, s, randomInput(c, 5));
        expectTransforms(c, va, s);
        EXPECT_EQ(0, std::memcmp(va.y.data(), vb.y.data(), va.y.size() * sizeof(T))) << "slot " << int(s);
    }
}

// The three-factor blocked classes, constructed directly over a 64-byte-multiple stride
// small enough to allocate, against the unblocked classes on the same twiddles: head,
// swapped full blocks and tail in place with the data on a boundary, 8 and 4 bytes past it,
// out of place from an unaligned input.
TEST(StridedPlans, ThreeFactorBlockedEqualsUnblocked) {
    const int64_t n = 343, count = 2 * E + 5, stride = 2 * E * (2 + (2 * count) / (2 * E));
    const Case cases[] = {
        {"Aligned", Kind::Split3Blocked, 1, false, n, stride, 0, count, 0, 0},
        {"Offset8", Kind::Split3Blocked, 1, false, n, stride, 0, count, 0, 0, 0, 0, 0, 8},
        {"Offset4", Kind::Split3Blocked, 1, false, n, stride, 0, count, 0, 0, 0, 0, 0, 4},
        {"OutOfPlace", Kind::Split3Blocked, 1, true, n, stride + 2 * E, stride, count, 0, 0, 0, 0, 0, 4},
    };
    auto factory = makeComplex();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FftDim dim{c.n, c.inStride, c.outStride};
        const FftBatch batch{c.count, c.inDist, c.outDist};
        // The builder's class for this stride, which writes the twiddles both share.
        const Built unblocked = build(c, *factory);
        ASSERT_EQ(unblocked.type(), classOf(Kind::Split3, c.outOfPlace));
        Built blocked;
        blocked.twiddles = unblocked.twiddles;
        blocked.twiddleSize = unblocked.twiddleSize;
        blocked.list = unblocked.list;
        TwiddleBuffer<T> handle(blocked.twiddles, blocked.twiddles->data());
        if (c.outOfPlace)
            blocked.out = std::make_unique<OoplaceCCVecSplit3Blocked<T>>(&dim, &batch, blocked.list.data(), handle);
        else
            blocked.in = std::make_unique<InplaceCCVecSplit3Blocked<T>>(n, c.inStride, &batch, blocked.list.data(), handle);
        EXPECT_EQ(handle, nullptr) << "handle not taken over";
        for (Slot s : {Forward, BackwardScaled}) {
            const Values va = runSlot(c, blocked, s, randomInput(c, 9));
            const Values vb = runSlot(c, unblocked, s, randomInput(c, 9));
            expectTransforms(c, va, s, true);
            EXPECT_EQ(0, std::memcmp(va.y.data(), vb.y.data(), va.y.size() * sizeof(T))) << "slot " << int(s);
        }
    }
}

}  // namespace
}  // namespace zelk::fft::testing
