// Complex transforms of rank 2 and more, driven as a host drives a factory: the direct two-
// and three-dimensional plans and the outer-kernel, two-pass and outer-plan composites in
// every walk shape, both placements, both directions, plain and scaled, against the
// multi-dimensional long-double reference. Data lies between guard cells (before, after,
// and in every gap between rows, planes and batch items), work memory is exactly
// workspaceSize NaNs, and nothing may be written outside the queried twiddle range.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "plans/complex/composite.h"
#include "plans/complex/direct_md.h"
#include "plans/complex/outer_composites.h"
#include "tests/plan_harness.h"

namespace zelk::fft::testing {
namespace {

using namespace sve256;

// The C of the error bound C eps log2(2N), N the points of one item.
constexpr double accuracy = 4.0;

enum class Kind {
    Direct2d, Direct3d, Direct3dStrided,
    Kernel2d, KernelFlat, KernelStrided, KernelGeneral,
    TwoPass2d, TwoPassFlat, TwoPassStrided,
    Plan2d, PlanFlat, PlanStrided, PlanGeneral,
};

const std::type_info& classOf(Kind k, bool outOfPlace) {
    switch (k) {
        case Kind::Direct2d: return twin<InplaceCCDirect2d, OoplaceCCDirect2d>(outOfPlace);
        case Kind::Direct3d: return twin<InplaceCCDirect3d, OoplaceCCDirect3d>(outOfPlace);
        case Kind::Direct3dStrided: return twin<InplaceCCDirect3dStrided, OoplaceCCDirect3dStrided>(outOfPlace);
        case Kind::Kernel2d: return twin<InplaceCCOuterKernel2d, OoplaceCCOuterKernel2d>(outOfPlace);
        case Kind::KernelFlat: return twin<InplaceCCOuterKernelFlat, OoplaceCCOuterKernelFlat>(outOfPlace);
        case Kind::KernelStrided: return twin<InplaceCCOuterKernelStrided, OoplaceCCOuterKernelStrided>(outOfPlace);
        case Kind::KernelGeneral: return twin<InplaceCCOuterKernelGeneral, OoplaceCCOuterKernelGeneral>(outOfPlace);
        case Kind::TwoPass2d: return twin<InplaceCCOuterTwoPass2d, OoplaceCCOuterTwoPass2d>(outOfPlace);
        case Kind::TwoPassFlat: return twin<InplaceCCOuterTwoPassFlat, OoplaceCCOuterTwoPassFlat>(outOfPlace);
        case Kind::TwoPassStrided: return twin<InplaceCCOuterTwoPassStrided, OoplaceCCOuterTwoPassStrided>(outOfPlace);
        case Kind::Plan2d: return twin<InplaceCCOuterPlan2d, OoplaceCCOuterPlan2d>(outOfPlace);
        case Kind::PlanFlat: return twin<InplaceCCOuterPlanFlat, OoplaceCCOuterPlanFlat>(outOfPlace);
        case Kind::PlanStrided: return twin<InplaceCCOuterPlanStrided, OoplaceCCOuterPlanStrided>(outOfPlace);
        case Kind::PlanGeneral: return twin<InplaceCCOuterPlanGeneral, OoplaceCCOuterPlanGeneral>(outOfPlace);
    }
    return typeid(void);
}

struct Case {
    const char* name;
    std::vector<FftDim> shape;  // lengths, input and output strides
    int64_t count, inDist, outDist;
    Kind inPlace, outOfPlace;  // the class of each placement
    int32_t l1 = 0, l2 = 0;    // factory cache sizes in KiB, 0: not set
    int64_t workspace = -1;    // expected workspace size, -1: not checked
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// "<lengths joined by x>_b<count>" in the frame of the placement.
std::string expectedName(const Case& c, bool outOfPlace) {
    std::string body;
    for (const FftDim& d : c.shape) body += (body.empty() ? "" : "x") + std::to_string(d.n);
    return std::string(outOfPlace ? "OoplaceCC<float" : "InplaceCC<float") + std::to_string(bits) + "_t>(" + body +
           "_b" + std::to_string(std::max<int64_t>(c.count, 1)) + ")";
}

std::vector<int64_t> lengthsOf(const Case& c) {
    std::vector<int64_t> n;
    for (const FftDim& d : c.shape) n.push_back(d.n);
    return n;
}

// A stride of 1 MiB of elements of T, and the fewest adjacent columns that a pass over it
// runs cache-blocked: a two-factor outer dimension of such a stride conflicts in the cache.
constexpr int64_t mebibyteStride = (int64_t(1) << 20) / int64_t(sizeof(T));
constexpr int64_t conflictColumns = 256 / int64_t(sizeof(T));

std::vector<Case> cases() {
    // Rows of 70 and 8 points padded by two and three complex values.
    const int64_t row70 = 2 * 70 + 4, row8 = 2 * 8 + 6;
    return {
        // Every length a kernel size: rows by block kernels, columns by column kernels.
        {"Direct2d16x8", {{16, 0, 0}, {8, 0, 0}}, 3, 2 * 16 * 8 + 6, 2 * 16 * 8 + 10, Kind::Direct2d, Kind::Direct2d},
        {"Direct3dPacked", {{4, 0, 0}, {6, 0, 0}, {8, 0, 0}}, 2, 0, 0, Kind::Direct3d, Kind::Direct3d},
        {"Direct3dPaddedRows", {{4, 0, 0}, {6, row8, row8 + 2}, {8, 0, 0}}, 2, 0, 0, Kind::Direct3dStrided,
         Kind::Direct3dStrided},
        // Packed rows given explicitly; in place a set output stride counts as not packed.
        {"Direct3dExplicitRows", {{4, 2 * 6 * 8 + 4, 0}, {6, 16, 16}, {8, 2, 0}}, 0, 0, 0, Kind::Direct3dStrided,
         Kind::Direct3d},
        // An outer length of 1: the size-1 column kernel leaves the inner transform as it is.
        {"Kernel2dOuterLength1", {{1, 0, 0}, {70, 0, 0}}, 2, 0, 0, Kind::Kernel2d, Kind::Kernel2d},
        // Dimension 0 of one factor over inner dimensions with twiddles.
        {"Kernel2d8x70", {{8, 0, 0}, {70, 0, 0}}, 0, 0, 0, Kind::Kernel2d, Kind::Kernel2d},
        {"KernelFlat4x8x70", {{4, 0, 0}, {8, 0, 0}, {70, 0, 0}}, 2, 0, 0, Kind::KernelFlat, Kind::KernelFlat},
        {"KernelStrided4x8x70", {{4, 8 * row70 + 6, 0}, {8, row70, row70 + 2}, {70, 0, 0}}, 1, 0, 0,
         Kind::KernelStrided, Kind::KernelStrided},
        {"KernelFlat2x3x4x70", {{2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {70, 0, 0}}, 1, 0, 0, Kind::KernelFlat,
         Kind::KernelFlat},
        // A padded middle dimension, the one outside it of stride 0, or of that stride given.
        {"KernelGeneralMiddleStride0", {{2, 0, 0}, {3, 0, 0}, {4, row70, row70 + 2}, {70, 0, 0}}, 2, 0, 0,
         Kind::KernelGeneral, Kind::KernelGeneral},
        {"KernelGeneralMiddleExplicit", {{2, 0, 0}, {3, 4 * row70, 4 * (row70 + 2)}, {4, row70, row70 + 2}, {70, 0, 0}},
         2, 0, 0, Kind::KernelGeneral, Kind::KernelGeneral},
        // Dimension 0 of two factors: 70 = 14 x 5, 48 = 4 x 12.
        {"TwoPass2d70x64", {{70, 0, 0}, {64, 0, 0}}, 2, 0, 2 * 70 * 64 + 4, Kind::TwoPass2d, Kind::TwoPass2d},
        // Tiny caches make chunks of E columns; 18 columns leave a narrower last chunk.
        {"TwoPass2dNarrowLastChunk", {{70, 0, 0}, {18, 0, 0}}, 1, 0, 0, Kind::TwoPass2d, Kind::TwoPass2d, 1, 1,
         2 * 70 * E},
        {"TwoPassFlat48x8x16", {{48, 0, 0}, {8, 0, 0}, {16, 0, 0}}, 2, 0, 0, Kind::TwoPassFlat, Kind::TwoPassFlat},
        {"TwoPassSharedTables48x48x16", {{48, 0, 0}, {48, 0, 0}, {16, 0, 0}}, 1, 0, 0, Kind::TwoPassFlat,
         Kind::TwoPassFlat},
        {"TwoPassStrided48x8x16", {{48, 0, 0}, {8, 2 * 16 + 2, 0}, {16, 0, 0}}, 1, 0, 0, Kind::TwoPassStrided,
         Kind::TwoPassStrided},
        // Any other dimension 0: Bluestein lengths (97, 19, 17, 37, 38), and two factors
        // over an outer stride that conflicts in the cache (out of place only the input
        // stride does: the column plans of the two sides are of different classes).
        {"Plan2dBluestein97x64", {{97, 0, 0}, {64, 0, 0}}, 2, 0, 0, Kind::Plan2d, Kind::Plan2d},
        {"PlanFlatConflictingStride", {{39, mebibyteStride, 0}, {2, 0, 0}, {conflictColumns, 0, 0}}, 1, 0, 0,
         Kind::PlanFlat, Kind::PlanFlat},
        {"PlanStrided19x3x8", {{19, 0, 0}, {3, row8, row8}, {8, 0, 0}}, 2, 0, 0, Kind::PlanStrided,
         Kind::PlanStrided},
        {"PlanGeneral17x17x17x8", {{17, 0, 0}, {17, 0, 0}, {17, row8, 0}, {8, 0, 0}}, 1, 0, 0, Kind::PlanGeneral,
         Kind::PlanGeneral},
        // Equal Bluestein records for different lengths: each outer stage keeps its tables.
        {"PlanFlat37x38x8", {{37, 0, 0}, {38, 0, 0}, {8, 0, 0}}, 1, 0, 0, Kind::PlanFlat, Kind::PlanFlat},
        {"PlanFlat37x37x8", {{37, 0, 0}, {37, 0, 0}, {8, 0, 0}}, 1, 0, 0, Kind::PlanFlat, Kind::PlanFlat},
    };
}

enum Slot { Forward, Backward, ForwardScaled, BackwardScaled };

const T scale = T(0.5);

class MultiDimPlans : public ::testing::TestWithParam<Case> {};

TEST_P(MultiDimPlans, ClassNameResultsAndUntouchedMemory) {
    const Case& c = GetParam();
    Layout layout{0, c.count, c.inDist, c.outDist, c.shape};
    // Backward slots transform the conjugated inputs, whose backward transform is the
    // conjugated forward one: one reference per item serves every slot.
    Items inputs[2];
    std::vector<std::vector<LComplex>> reference[2];
    for (int64_t t = 0; t < layout.items(); ++t) {
        const std::vector<T> x = randomValues(size_t(2 * layout.points()), uint32_t(7 + t));
        std::vector<T> conjugated = x;
        for (size_t i = 1; i < x.size(); i += 2) conjugated[i] = -x[i];
        inputs[1].push_back(x);
        inputs[0].push_back(conjugated);
        reference[1].push_back(referenceFftMd<Wide>(x.data(), lengthsOf(c), true));
        reference[0].push_back(reference[1].back());
        for (LComplex& z : reference[0].back()) z = std::conj(z);
    }
    Configuration config;
    if (c.l1) config.set(Parameter::L1DataCacheKiB, c.l1);
    if (c.l2) config.set(Parameter::L2DataCacheKiB, c.l2);
    auto factory = makeComplex(config);
    for (bool outOfPlace : {false, true}) {
        SCOPED_TRACE(outOfPlace ? "out of place" : "in place");
        const HostPlan p = createPlan(*factory, layout, outOfPlace);
        ASSERT_TRUE(p) << "no plan";
        EXPECT_EQ(planClass(p), classOf(outOfPlace ? c.outOfPlace : c.inPlace, outOfPlace)) << planClass(p).name();
        EXPECT_EQ(p.name(), expectedName(c, outOfPlace));
        if (c.workspace >= 0) EXPECT_EQ(p.workspace(), uint64_t(c.workspace));
        for (Slot s : {Forward, Backward, ForwardScaled, BackwardScaled}) {
            SCOPED_TRACE("slot " + std::to_string(int(s)));
            const bool forward = s == Forward || s == ForwardScaled;
            const bool scaled = s == ForwardScaled || s == BackwardScaled;
            const Items out = execute(p, forward, scaled ? &scale : nullptr, inputs[forward]);
            for (int64_t t = 0; t < layout.items(); ++t)
                EXPECT_LE(relativeError(out[size_t(t)].data(), reference[forward][size_t(t)],
                                        scaled ? (long double)scale : 1),
                          errorBound(layout.points(), accuracy))
                    << "item " << t;
        }
        p.twiddles.expectWrittenExactly();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, MultiDimPlans, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A second plan created through the twiddle cache receives the first one's buffer, writes
// nothing into it and computes the same bits.
TEST(MultiDimPlans, CachedTwiddlesAreReusedUnchanged) {
    const std::vector<FftDim> shapes[] = {{{48, 0, 0}, {48, 0, 0}, {16, 0, 0}},
                                          {{97, 0, 0}, {64, 0, 0}},
                                          {{37, 0, 0}, {37, 0, 0}, {8, 0, 0}}};
    for (const auto& shape : shapes) {
        for (bool outOfPlace : {false, true}) {
            SCOPED_TRACE(std::to_string(shape[0].n) + (outOfPlace ? " out of place" : " in place"));
            auto factory = makeComplex();
            const Layout layout{0, 1, 0, 0, shape};
            const HostPlan first = createPlan(*factory, layout, outOfPlace, useTwiddleCache);
            ASSERT_TRUE(first);
            const std::vector<T> tables = *first.twiddles.storage;
            const HostPlan second = createPlan(*factory, layout, outOfPlace, useTwiddleCache);
            ASSERT_TRUE(second);
            EXPECT_EQ(second.twiddles.size, 0) << "the query found no cached buffer";
            EXPECT_TRUE(sameBits(*first.twiddles.storage, tables)) << "cached tables written again";
            const Items x{randomValues(size_t(2 * layout.points()), 3)};
            for (bool forward : {true, false})
                EXPECT_TRUE(sameBits(execute(first, forward, nullptr, x)[0], execute(second, forward, nullptr, x)[0]));
        }
    }
}

// The name of a composite is its inner sub-plan's, spliced: the batch count of the inner
// plan (dimension 0's length) moves in front of its lengths. A count of 0 prints as 1, a
// negative one (the real factory passes it on) as it is.
TEST(MultiDimPlans, NameSplice) {
    EXPECT_EQ(spliceBody("InplaceCC<float32_t>(64_b8)", 1), "8x64_b1");
    EXPECT_EQ(spliceBody("InplaceCC<float32_t>(8x64_b4)", 0), "4x8x64_b1");
    EXPECT_EQ(spliceBody("OoplaceCC<float16_t>(8x16_b48)", 2), "48x8x16_b2");
    EXPECT_EQ(spliceBody("InplaceRC<float64_t>(64_b8)", -3), "8x64_b-3");
}

// The index walk of the general composites visits the middle indices with the last one
// fastest, by the strides of the side it is given, running the operation it is given.
TEST(MultiDimPlans, IndexWalkOverMiddleDimensions) {
    // Records the operation and the element offset of every call.
    struct Recorder final : InPlan {
        T* base = nullptr;
        mutable std::vector<std::string> calls;
        void note(const char* op, const T* scale, T* data) const {
            calls.push_back(std::string(op) + (scale ? "*" : "") + std::to_string(data - base));
        }
        void executeForward(T* d, T*) const override { note("F", nullptr, d); }
        void executeBackward(T* d, T*) const override { note("B", nullptr, d); }
        void executeForwardScaled(const T* s, T* d, T*) const override { note("F", s, d); }
        void executeBackwardScaled(const T* s, T* d, T*) const override { note("B", s, d); }
        uint64_t workspaceSize() const override { return 0; }
        bool alwaysTrue() const override { return true; }
        std::string name() const override { return ""; }
    };
    using Calls = std::vector<std::string>;
    const std::vector<FftDim> middle{{2, 100, 30}, {3, 10, 4}}, withEmptyLevel{{2, 100, 30}, {0, 10, 4}};
    struct Walk {
        const std::vector<FftDim>& dims;
        size_t levels;
        StrideSide side;
        Slot slot;
        int64_t start;
        Calls calls;
    };
    const Walk walks[] = {
        {middle, 2, StrideSide::Input, Forward, 1, {"F1", "F11", "F21", "F101", "F111", "F121"}},
        {middle, 2, StrideSide::Output, BackwardScaled, 0, {"B*0", "B*4", "B*8", "B*30", "B*34", "B*38"}},
        {middle, 1, StrideSide::Output, Backward, 0, {"B0", "B30"}},
        {middle, 2, StrideSide::Input, ForwardScaled, 0, {"F*0", "F*10", "F*20", "F*100", "F*110", "F*120"}},
        {withEmptyLevel, 2, StrideSide::Input, Forward, 0, {}},  // a level of length 0 visits nothing
        {middle, 0, StrideSide::Input, Forward, 5, {"F5"}},     // no middle dimension: one call
    };
    std::vector<T> data(256);
    Recorder plan;
    plan.base = data.data();
    for (const Walk& w : walks) {
        plan.calls.clear();
        const FftDim *first = w.dims.data(), *last = first + w.levels;
        T* const p = data.data() + w.start;
        switch (w.slot) {
            case Forward: forEachIndexPlan<true, false, T>(first, last, w.side, plan, nullptr, p, nullptr); break;
            case Backward: forEachIndexPlan<false, false, T>(first, last, w.side, plan, nullptr, p, nullptr); break;
            case ForwardScaled: forEachIndexPlan<true, true, T>(first, last, w.side, plan, &scale, p, nullptr); break;
            case BackwardScaled: forEachIndexPlan<false, true, T>(first, last, w.side, plan, &scale, p, nullptr); break;
        }
        EXPECT_EQ(plan.calls, w.calls) << "slot " << int(w.slot) << ", " << w.levels << " levels";
    }
}

// Requests of rank 2 and more that no class computes.
TEST(MultiDimPlans, RefusedRequests) {
    struct Refused {
        const char* name;
        std::vector<FftDim> shape;
        int64_t count;
    };
    const Refused refused[] = {
        {"StridedLastDimension", {{8, 0, 0}, {70, 4, 4}}, 1},
        {"LastLengthOne", {{8, 0, 0}, {1, 0, 0}}, 1},
        {"NegativeCount", {{8, 0, 0}, {70, 0, 0}}, -1},
        {"NegativeCountRank4", {{2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {70, 0, 0}}, -2},
    };
    auto factory = makeComplex();
    for (const Refused& r : refused) {
        for (bool outOfPlace : {false, true}) {
            SCOPED_TRACE(std::string(r.name) + (outOfPlace ? " out of place" : " in place"));
            EXPECT_FALSE(createPlan(*factory, Layout{0, r.count, 0, 0, r.shape}, outOfPlace));
        }
    }
}

}  // namespace
}  // namespace zelk::fft::testing
