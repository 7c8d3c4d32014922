// Selection of the complex plan classes. Cases that a single step decides (strided
// one-dimensional records, ranks 3 and above) form a plan-kind code that one table maps to
// a class; the others are decided directly.
#include "factory/builders.h"

#include <numeric>

#include "factory/factories.h"
#include "factory/planning.h"
#include "plans/complex/blocked.h"
#include "plans/complex/bluestein.h"
#include "plans/complex/composite.h"
#include "plans/complex/direct.h"
#include "plans/complex/direct_md.h"
#include "plans/complex/null_plans.h"
#include "plans/complex/outer_composites.h"
#include "plans/complex/split.h"
#include "plans/complex/strided.h"
#include "plans/complex/vec_bluestein.h"
#include "plans/complex/vec_radix16.h"
#include "plans/complex/vec_split.h"

namespace zelk::fft::sve256 {
namespace {

// Parts of a plan-kind code: (rank class << 8) | (kind << 4) | strided | flag.
constexpr int codeStrided = 0x8;
constexpr int codeFlag = 0x4;  // stride conflict (one-dimensional), not packed (rank >= 3)

// The radix of a run in the middle factor of a three-factor record (16 or 8), else 0.
int middleRun(const int32_t* record) {
    if (record[0] != 3) return 0;
    const int16_t radix = int16_t(uint32_t(record[2]) >> 16);
    return radix == 16 || radix == 8 ? radix : 0;
}

// Kind of a one-dimensional record: 2 two factors, 3 three, 4 a radix-8 run, 5 a radix-16
// run, 8 anything else (Bluestein).
int recordKind(const int32_t* record) {
    switch (record[0]) {
        case 2: return 2;
        case 3: return middleRun(record) == 16 ? 5 : middleRun(record) == 8 ? 4 : 3;
        default: return 8;
    }
}

// Every middle dimension d (1 .. r-2) has the packed stride 0 or 2 n_(d+1) ... n_(r-1); out
// of place both strides must be packed, in place the output stride must be 0.
bool innerPacked(int64_t rank, const FftDim* dims, bool outOfPlace) {
    int64_t product = 1;
    for (int64_t d = rank - 2; d >= 1; --d) {
        product *= dims[d + 1].n;
        const auto packed = [&](int64_t s) { return s == 0 || s == 2 * product; };
        if (!packed(dims[d].inStride)) return false;
        if (outOfPlace ? !packed(dims[d].outStride) : dims[d].outStride != 0) return false;
    }
    return true;
}

// The cache-set test on one stride: at least W columns of at least 1 MiB apart, 64-byte
// aligned, whose multiples fall on fewer than 8 residues modulo M (M = 0: always).
template <class T>
bool conflicts(int64_t columns, int64_t stride, uint32_t modulus) {
    constexpr int64_t wide = 256 / int64_t(sizeof(T));
    constexpr int64_t far = (int64_t(1) << 20) / int64_t(sizeof(T));
    constexpr int64_t aligned = 64 / int64_t(sizeof(T));
    if (columns < wide || stride < far || stride % aligned != 0) return false;
    const uint64_t g = std::gcd(uint64_t(modulus), uint64_t(stride));
    return uint64_t(modulus) / g < 8;
}

// A Bluestein record: the Bluestein bit, and factors that give its sub-plan a class.
bool bluesteinRecord(const int32_t* record) {
    const int count = recordFactorCount(record[0]);
    return (record[0] & recordBluestein) && count >= 1 && count <= 3 &&
           !(count == 3 && middleRun(record) == 8);
}

// Rank 1, contiguous, by the record: one factor the block kernel, two or three factors the
// split classes, a radix-16 run the radix-16 classes (a radix-8 run has no class), a
// Bluestein record the Bluestein classes. The classes with twiddles need the storage that
// the query sized.
template <class T, bool OutOfPlace>
std::unique_ptr<PlanOf<T, OutOfPlace>> contiguousPlan(FftSeqFactoryCC<T>& factory, const FftDim* dims,
                                                      const FftBatch* batch, int32_t* factors,
                                                      TwiddleBuffer<T>& buffer) {
    const int64_t n = dims[0].n;
    const int64_t count = batch->count, dist = batch->inDist;
    const int32_t header = factors[0];
    if (header == 1) {
        if constexpr (OutOfPlace) return std::make_unique<OoplaceCCDirect<T>>(n, batch);
        else return std::make_unique<InplaceCCDirect<T>>(n, count, dist);
    }
    if (!buffer) return nullptr;
    if (header == 2) {
        if constexpr (OutOfPlace) return std::make_unique<OoplaceCCSplit2<T>>(dims, batch, factors, buffer);
        else return std::make_unique<InplaceCCSplit2<T>>(dims, count, dist, factors, buffer);
    }
    if (header == 3 && middleRun(factors) == 16) {
        if constexpr (OutOfPlace) return std::make_unique<OoplaceCCRadix16<T>>(n, batch, factors, buffer);
        else return std::make_unique<InplaceCCRadix16<T>>(n, count, dist, factors, buffer);
    }
    if (header == 3 && middleRun(factors) == 0) {
        if constexpr (OutOfPlace) return std::make_unique<OoplaceCCSplit3<T>>(dims, batch, factors, buffer);
        else return std::make_unique<InplaceCCSplit3<T>>(dims, count, dist, factors, buffer);
    }
    if (!bluesteinRecord(factors)) return nullptr;
    if constexpr (OutOfPlace) return std::make_unique<OoplaceCCBluestein<T>>(factory, n, batch, factors, buffer);
    else return std::make_unique<InplaceCCBluestein<T>>(factory, n, batch, factors, buffer);
}

// A one-dimensional transform over strided points (rank 1 with a dimension that is not
// contiguous, or a column plan at rank -1): count transforms of dims[0] at the batch's
// distances. A single-factor record runs one column kernel over all adjacent columns, or one
// call per transform; any other record forms a plan-kind code from its kind and the
// stride-conflict test.
template <class T, bool OutOfPlace>
std::unique_ptr<PlanOf<T, OutOfPlace>> stridedPlan(FftSeqFactoryCC<T>& factory, const FftDim* dims,
                                                   const FftBatch* batch, int32_t* factors,
                                                   TwiddleBuffer<T>& buffer) {
    const FftDim& d = dims[0];
    const bool adjacent = adjacentColumns(*batch, OutOfPlace);
    if (factors[0] == 1) {
        if constexpr (OutOfPlace) {
            if (adjacent) return std::make_unique<OoplaceCCVecDirect<T>>(dims, batch);
            return std::make_unique<OoplaceCCVecLoop<T>>(dims, batch);
        } else {
            if (adjacent) return std::make_unique<InplaceCCVecDirect<T>>(d.n, d.inStride, batch->count);
            return std::make_unique<InplaceCCVecLoop<T>>(d.n, d.inStride, batch->count, batch->inDist);
        }
    }
    bool conflict = false;
    if (adjacent) {
        const uint32_t m = uint32_t(factory.conflictModulus);
        if constexpr (OutOfPlace) {
            conflict = outerStrideConflictsOoplace<T>(1, dims, batch->count, m);
        } else {
            conflict = d.inStride != 0 && conflicts<T>(batch->count, d.inStride, m);
        }
    }
    const int code = 0x100 | codeStrided | (conflict ? codeFlag : 0) | (recordKind(factors) << 4);
    // Every class below reads twiddles: the range that the query sized must be there.
    if (!buffer) return nullptr;
    const int32_t l1 = factory.l1CacheSize, l2 = factory.l2CacheSize;
    switch (code) {
        case 0x128:
            if constexpr (OutOfPlace) return std::make_unique<OoplaceCCVecSplit2<T>>(l1, l2, dims, batch, factors, buffer);
            else return std::make_unique<InplaceCCVecSplit2<T>>(l1, l2, d.n, d.inStride, batch->count, batch->inDist, factors, buffer);
        case 0x12C:
            if constexpr (OutOfPlace) return std::make_unique<OoplaceCCVecSplit2Blocked<T>>(dims, batch, factors, buffer);
            else return std::make_unique<InplaceCCVecSplit2Blocked<T>>(d.n, d.inStride, batch, factors, buffer);
        case 0x138:
            if constexpr (OutOfPlace) return std::make_unique<OoplaceCCVecSplit3<T>>(l1, l2, dims, batch, factors, buffer);
            else return std::make_unique<InplaceCCVecSplit3<T>>(l1, l2, dims, batch->count, batch->inDist, factors, buffer);
        case 0x13C:
            if constexpr (OutOfPlace) return std::make_unique<OoplaceCCVecSplit3Blocked<T>>(dims, batch, factors, buffer);
            else return std::make_unique<InplaceCCVecSplit3Blocked<T>>(d.n, d.inStride, batch, factors, buffer);
        case 0x158:
        case 0x15C:
            if constexpr (OutOfPlace) return std::make_unique<OoplaceCCVecRadix16<T>>(l1, l2, dims, batch, factors, buffer);
            else return std::make_unique<InplaceCCVecRadix16<T>>(l1, l2, d.n, d.inStride, batch->count, batch->inDist, factors, buffer);
        case 0x188:
        case 0x18C:
            if (!bluesteinRecord(factors)) return nullptr;
            if constexpr (OutOfPlace) return std::make_unique<OoplaceCCVecBluestein<T>>(factory, dims, batch, factors, buffer);
            else return std::make_unique<InplaceCCVecBluestein<T>>(factory, dims, batch, factors, buffer);
        default:
            // Radix-8 runs have no class.
            return nullptr;
    }
}

// A request of rank 2 or more, as the builder received it.
template <class T, bool OutOfPlace>
struct MultiDimRequest {
    FftSeqFactoryCC<T>& factory;
    int64_t rank;
    const FftDim* dims;
    const FftBatch* batch;
    int32_t* factors;
    TwiddleBuffer<T>& buffer;
};

template <template <class> class In, template <class> class Out, class T, bool OutOfPlace>
std::unique_ptr<PlanOf<T, OutOfPlace>> direct(const MultiDimRequest<T, OutOfPlace>& r) {
    if constexpr (OutOfPlace) return std::make_unique<Out<T>>(r.dims, r.batch);
    else return std::make_unique<In<T>>(r.dims, r.batch);
}

// A composite of the placement, or nothing when one of its sub-plans has no class. The
// two-pass and outer-plan composites read twiddles: the range that the query sized must be
// there.
template <template <class> class In, template <class> class Out, class T, bool OutOfPlace>
std::unique_ptr<PlanOf<T, OutOfPlace>> composite(const MultiDimRequest<T, OutOfPlace>& r,
                                                 bool readsTwiddles) {
    using C = std::conditional_t<OutOfPlace, Out<T>, In<T>>;
    if (readsTwiddles && !r.buffer) return nullptr;
    auto plan = std::make_unique<C>(r.factory, r.rank, r.dims, r.batch, r.factors, r.buffer);
    if (!plan->complete()) return nullptr;
    return plan;
}

// Rank 2 and more with a contiguous last dimension. Rank 2 is decided from the records
// directly; ranks 3 and more form a plan-kind code from the kind of dimension 0 and the
// packing of the middle dimensions.
template <class T, bool OutOfPlace>
std::unique_ptr<PlanOf<T, OutOfPlace>> multiDimPlan(const MultiDimRequest<T, OutOfPlace>& r) {
    const int32_t* const record0 = r.factors;
    const int32_t* const record1 = nextRecord(record0);
    if (r.rank == 2) {
        if (record0[0] == 2) return composite<InplaceCCOuterTwoPass2d, OoplaceCCOuterTwoPass2d>(r, true);
        if (record0[0] != 1) return composite<InplaceCCOuterPlan2d, OoplaceCCOuterPlan2d>(r, true);
        if (record1[0] == 1) return direct<InplaceCCDirect2d, OoplaceCCDirect2d>(r);
        return composite<InplaceCCOuterKernel2d, OoplaceCCOuterKernel2d>(r, false);
    }
    const int notPacked = innerPacked(r.rank, r.dims, OutOfPlace) ? 0 : codeFlag;
    int code = 0x400 | notPacked | (record0[0] == 1 ? 0x10 : 0x30);
    if (r.rank == 3) {
        int kind = 3;
        if (record0[0] == 1) {
            kind = record1[0] == 1 && nextRecord(record1)[0] == 1 ? 0 : 1;
        } else if (record0[0] == 2) {
            const uint32_t m = uint32_t(r.factory.conflictModulus);
            const bool conflict = OutOfPlace ? outerStrideConflictsOoplace<T>(3, r.dims, r.dims[2].n, m)
                                             : outerStrideConflicts<T>(r.dims, r.dims[2].n, m);
            kind = conflict ? 3 : 2;
        }
        code = 0x300 | notPacked | (kind << 4);
    }
    switch (code) {
        case 0x300: return direct<InplaceCCDirect3d, OoplaceCCDirect3d>(r);
        case 0x304: return direct<InplaceCCDirect3dStrided, OoplaceCCDirect3dStrided>(r);
        case 0x310:
        case 0x410: return composite<InplaceCCOuterKernelFlat, OoplaceCCOuterKernelFlat>(r, false);
        case 0x314: return composite<InplaceCCOuterKernelStrided, OoplaceCCOuterKernelStrided>(r, false);
        case 0x414: return composite<InplaceCCOuterKernelGeneral, OoplaceCCOuterKernelGeneral>(r, false);
        case 0x320: return composite<InplaceCCOuterTwoPassFlat, OoplaceCCOuterTwoPassFlat>(r, true);
        case 0x324: return composite<InplaceCCOuterTwoPassStrided, OoplaceCCOuterTwoPassStrided>(r, true);
        case 0x330:
        case 0x430: return composite<InplaceCCOuterPlanFlat, OoplaceCCOuterPlanFlat>(r, true);
        case 0x334: return composite<InplaceCCOuterPlanStrided, OoplaceCCOuterPlanStrided>(r, true);
        case 0x434: return composite<InplaceCCOuterPlanGeneral, OoplaceCCOuterPlanGeneral>(r, true);
        default: return nullptr;
    }
}

template <class T, bool OutOfPlace>
std::unique_ptr<PlanOf<T, OutOfPlace>> build(FftSeqFactoryCC<T>& factory, int64_t rank,
                                             const FftDim* dims, const FftBatch* batch,
                                             int32_t* factors, TwiddleBuffer<T>* buffer) {
    if (rank == 0) {
        if constexpr (OutOfPlace) return std::make_unique<OoplaceCCNull<T>>();
        else return std::make_unique<InplaceCCNull<T>>();
    }
    if (factors[0] == 0 || batch->count < 0) return nullptr;

    bool strided = rank == columnPlanRank;
    if (!strided) {
        if (!lastContiguous(rank, dims, OutOfPlace)) {
            if (rank >= 2) return nullptr;
            strided = true;
        }
    }
    if (strided) return stridedPlan<T, OutOfPlace>(factory, dims, batch, factors, *buffer);
    if (rank == 1) return contiguousPlan<T, OutOfPlace>(factory, dims, batch, factors, *buffer);
    return multiDimPlan(MultiDimRequest<T, OutOfPlace>{factory, rank, dims, batch, factors, *buffer});
}

}  // namespace

template <class T>
bool outerStrideConflicts(const FftDim* dims, int64_t columns, uint32_t conflictModulus) {
    return conflicts<T>(columns, effectiveOuterStride(3, dims, StrideSide::Input), conflictModulus);
}

template <class T>
bool outerStrideConflictsOoplace(int64_t rank, const FftDim* dims, int64_t columns,
                                 uint32_t conflictModulus) {
    const int64_t out = effectiveOuterStride(rank, dims, StrideSide::Output);
    return out % (64 / int64_t(sizeof(T))) == 0 &&
           conflicts<T>(columns, effectiveOuterStride(rank, dims, StrideSide::Input), conflictModulus);
}

template <class T>
void buildInplaceCC(std::unique_ptr<InplacePlan<T>>& result, FftSeqFactoryCC<T>& factory,
                    int64_t rank, const FftDim* dims, const FftBatch* batch, int32_t* factors,
                    TwiddleBuffer<T>* buffer) {
    result = build<T, false>(factory, rank, dims, batch, factors, buffer);
}

template <class T>
void buildOoplaceCC(std::unique_ptr<OoplacePlan<T>>& result, FftSeqFactoryCC<T>& factory,
                    int64_t rank, const FftDim* dims, const FftBatch* batch, int32_t* factors,
                    TwiddleBuffer<T>* buffer) {
    result = build<T, true>(factory, rank, dims, batch, factors, buffer);
}

template void buildInplaceCC<Element>(std::unique_ptr<InplacePlan<Element>>&,
                                      FftSeqFactoryCC<Element>&, int64_t, const FftDim*,
                                      const FftBatch*, int32_t*, TwiddleBuffer<Element>*);
template void buildOoplaceCC<Element>(std::unique_ptr<OoplacePlan<Element>>&,
                                      FftSeqFactoryCC<Element>&, int64_t, const FftDim*,
                                      const FftBatch*, int32_t*, TwiddleBuffer<Element>*);
template bool outerStrideConflicts<Element>(const FftDim*, int64_t, uint32_t);
template bool outerStrideConflictsOoplace<Element>(int64_t, const FftDim*, int64_t, uint32_t);

}  // namespace zelk::fft::sve256
