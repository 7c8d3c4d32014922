// The complex and real factories: construction from the host configuration, the queries,
// roundings and twiddle sizes, and the twiddle cache under its reader-writer lock.
#include "factory/factories.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <new>
#include <vector>

#include "factory/builders.h"
#include "factory/planning.h"

namespace zelk::fft::sve256 {
namespace {

constexpr int64_t int64Max = std::numeric_limits<int64_t>::max();

template <class T>
using Family = typename TwiddleCache<T>::Family;

// A positive configured size wins; zero or a negative value falls back to the detected size of
// that cache level.
int32_t cacheSizeKiB(const Configuration& config, Parameter parameter, int level) {
    const int configured = config.get(parameter);
    return configured > 0 ? configured : detectDataCache(level).sizeKiB;
}

// Query answer shared by both factories once the records of the shape are in the list from
// start on: a shape whose sizes or tables are not addressable is answered as an invalid one;
// then a cache lookup or the size.
template <class T, class D>
int64_t answerQuery(FftSeqFactoryCC<T>& cacheOwner, Family<T> family, const D& factory, uint64_t rank,
                    const FftDim* dims, bool outOfPlace, bool contiguous, int flags,
                    FactorList& list, size_t start, TwiddleBuffer<T>& cached) {
    // A null batch checks only the shape's own sizes; a negative result means some size or table
    // is not addressable.
    int64_t size = factory.checkedTwiddleSize(rank, dims, nullptr, list.data() + start, outOfPlace);
    if (size < 0) {
        // Dropping the records from start on and pushing one 0 header leaves the same invalid form
        // buildFactorList gives, which the builders refuse through factors[0] == 0.
        list.resize(start);
        list.push_back(0);
        size = 0;
    }
    // On a hit, cached holds the shared tables and the query asks for no twiddle storage; on a
    // miss it asks for the full size.
    if (flags & useTwiddleCache) {
        cacheOwner.lookupTwiddleCache(family, rank, dims, contiguous, cached);
        if (cached) return 0;
    }
    return size;
}

// The twiddle size of the records, or -1 when some size of the request is not addressable.
template <class T>
int64_t fittingTwiddleSize(uint64_t rank, const FftDim* dims, DataLayout layout, const FftBatch* batch,
                           bool outOfPlace, int factorMode, const int32_t* factors) {
    // -1 here is what checkedTwiddleSize callers read as an unaddressable request; twiddleSize is
    // only reached once every size fits.
    if (!requestSizesFit<T>(rank, dims, layout, batch, outOfPlace)) return -1;
    return twiddleSize<T>(rank, dims, factorMode, factors);
}

// Sets n to next (a length >= n, or -1 when there is none to move to); true when n changed.
bool raise(int64_t& n, int64_t next) {
    // For n = 12, next 12 leaves n unchanged and returns false; next 16 sets n to 16 and returns
    // true.
    if (next < 0 || next == n) return false;
    n = next;
    return true;
}

// Rounds every dimension but the last to the next strided split length.
template <class T>
bool roundOuterDims(uint64_t rank, FftDim* dims) {
    bool changed = false;
    // The last dimension is left to the caller, which rounds it by its own rule (contiguous,
    // strided or real).
    for (uint64_t i = 0; i + 1 < rank; ++i)
        changed |= raise(dims[i].n, nextStridedLength<T>(dims[i].n));
    return changed;
}

// Twice the next contiguous split length of half the even length n, or -1.
template <class T>
int64_t nextRealLength(int64_t n) {
    // For n = 30 and a next contiguous length h of 15, the result is 2h; h above int64Max / 2
    // gives -1 instead of an overflowing product.
    const int64_t h = nextContiguousLength<T>(n / 2);
    return h < 0 || h > int64Max / 2 ? -1 : 2 * h;
}

}  // namespace

template <class T>
bool TwiddleCache<T>::matches(Family f, uint64_t r, const FftDim* dims, bool c) const {
    // Only lengths, rank, family and contiguity are compared, so shapes that differ only in their
    // strides share one entry.
    if (r != rank || c != contiguous || f != family) return false;
    for (uint64_t i = 0; i < r; ++i)
        if (lengths[i] != dims[i].n) return false;
    return true;
}

template <class T>
std::string factoryName(const char* family) {
    return std::string("FftSeqFactory") + family + "<float" + std::to_string(Precision<T>::bits) +
           "_t>(" + toString(Architecture::Sve256) + ")";
}

// ---- FftSeqFactoryCC ----

template <class T>
FftSeqFactoryCC<T>::FftSeqFactoryCC(const Configuration& config)
    : l1CacheSize(cacheSizeKiB(config, Parameter::L1DataCacheKiB, 1)),
      l2CacheSize(cacheSizeKiB(config, Parameter::L2DataCacheKiB, 2)),
      conflictModulus(detectDataCache(3).sets) {}

template <class T>
int64_t FftSeqFactoryCC<T>::query(uint64_t rank, const FftDim* dims, bool outOfPlace, int flags,
                                  FactorList& list, TwiddleBuffer<T>& cached) {
    // Rank 0 needs no records and no tables; an unserved rank gets a lone 0 header, which the
    // builders turn into no plan.
    if (rank == 0) return 0;
    if (!rankServed(rank)) {
        list.push_back(0);
        return 0;
    }
    const size_t start = list.size();
    // The mode says whether the last dimension was factored for contiguous data, and it keys the
    // cache lookup as contiguity.
    const int mode = factorRecords(rank, dims, outOfPlace, list);
    return answerQuery<T>(*this, Family::Complex, *this, rank, dims, outOfPlace, mode == contiguousLast,
                          flags, list, start, cached);
}

template <class T>
int FftSeqFactoryCC<T>::factorRecords(uint64_t rank, const FftDim* dims, bool outOfPlace,
                                      FactorList& list) const {
    // With a contiguous last dimension only that one uses contiguous factoring; otherwise every
    // dimension is factored as strided.
    const int mode = lastContiguous(rank, dims, outOfPlace) ? contiguousLast : allStrided;
    buildFactorList<T>(rank, dims, mode, &list);
    return mode;
}

template <class T>
bool FftSeqFactoryCC<T>::roundUp(uint64_t rank, FftDim* dims, bool outOfPlace) const {
    if (rank == 0 || !rankServed(rank)) return false;
    const bool changed = roundOuterDims<T>(rank, dims);
    int64_t& n = dims[rank - 1].n;
    const int64_t next = lastContiguous(rank, dims, outOfPlace) ? nextContiguousLength<T>(n)
                                                                : nextStridedLength<T>(n);
    // raise is evaluated first so the last dimension is rounded even when an outer one already
    // changed; swapping the operands would skip it.
    return raise(n, next) || changed;
}

template <class T>
int64_t FftSeqFactoryCC<T>::twiddleSizeFor(uint64_t rank, const FftDim* dims,
                                           const int32_t* factors, bool outOfPlace) const {
    // Clamping turns the -1 of an unaddressable shape into a twiddle size of 0.
    return std::max<int64_t>(checkedTwiddleSize(rank, dims, nullptr, factors, outOfPlace), 0);
}

template <class T>
int64_t FftSeqFactoryCC<T>::checkedTwiddleSize(uint64_t rank, const FftDim* dims, const FftBatch* batch,
                                               const int32_t* factors, bool outOfPlace) const {
    if (rank == 0) return 0;
    const bool contiguous = lastContiguous(rank, dims, outOfPlace);
    // A strided rank-1 shape is checked as complex columns, every other shape as plain complex
    // data.
    const DataLayout layout = rank == 1 && !contiguous ? DataLayout::ComplexColumns : DataLayout::Complex;
    return fittingTwiddleSize<T>(rank, dims, layout, batch, outOfPlace, contiguous ? contiguousLast : allStrided,
                                 factors);
}

template <class T>
typename FftSeqFactoryCC<T>::Lock FftSeqFactoryCC<T>::lockTwiddleCache(uint64_t rank,
                                                                       const FftDim* dims,
                                                                       bool contiguous,
                                                                       TwiddleBuffer<T>& buffer) {
    return lockTwiddleCache(Family::Complex, rank, dims, contiguous, buffer);
}

template <class T>
void FftSeqFactoryCC<T>::lookupTwiddleCache(Family family, uint64_t rank, const FftDim* dims,
                                            bool contiguous, TwiddleBuffer<T>& out) {
    // The shared side lets lookups run together; lockTwiddleCache changes the entry only under the
    // exclusive side.
    std::shared_lock lock(cacheMutex);
    if (cache.matches(family, rank, dims, contiguous)) out = cache.buffer;
}

template <class T>
typename FftSeqFactoryCC<T>::Lock FftSeqFactoryCC<T>::lockTwiddleCache(Family family, uint64_t rank,
                                                                       const FftDim* dims,
                                                                       bool contiguous,
                                                                       TwiddleBuffer<T>& buffer) {
    Lock lock(cacheMutex);
    // On a hit the caller gets the cached tables and the lock back already released, so no one
    // waits while it builds.
    if (cache.matches(family, rank, dims, contiguous)) {
        buffer = cache.buffer;
        lock.unlock();
        return lock;
    }
    // On a miss the entry takes the caller's buffer before its tables are written, and the lock
    // stays held so no lookup sees them half written.
    cache.buffer = buffer;
    cache.contiguous = contiguous;
    cache.family = family;
    // The lengths array is only reallocated when the rank changes; an entry of the same rank
    // reuses it.
    if (rank != cache.rank) {
        // A failed allocation (or a rank whose byte count overflows) empties the cache; the
        // caller still holds the exclusive side and builds with its own buffer.
        int64_t* lengths = rank <= std::numeric_limits<size_t>::max() / sizeof(int64_t)
                               ? new (std::nothrow) int64_t[rank]
                               : nullptr;
        if (!lengths) {
            cache.buffer.reset();
            cache.lengths.reset();
            cache.rank = 0;
            return lock;
        }
        cache.lengths.reset(lengths);
        cache.rank = rank;
    }
    // These lengths are what later calls to matches compare against.
    for (uint64_t i = 0; i < rank; ++i) cache.lengths[i] = dims[i].n;
    return lock;
}

template <class T>
void FftSeqFactoryCC<T>::dropTwiddleCacheEntry() {
    // An emptied entry holds no buffer, so even a rank-0 match hands out nothing that answerQuery
    // counts as a hit.
    cache.buffer.reset();
    cache.lengths.reset();
    cache.rank = 0;
}

template <class T>
bool FftSeqFactoryCC<T>::cacheContiguity(uint64_t rank, const FftDim* dims, fft::Placement p) const {
    // Uses the same contiguity rule as query, so entries made by building and by querying key
    // alike.
    return lastContiguous(rank, dims, p == fft::Placement::Ooplace);
}

template <class T>
template <fft::Placement P>
std::unique_ptr<Plan<T, P>> FftSeqFactoryCC<T>::build(uint64_t rank, const FftDim* dims,
                                                      const FftBatch* batch, int32_t* factors,
                                                      TwiddleBuffer<T>& buffer) {
    // Stays empty when the builder finds no class for the request.
    std::unique_ptr<Plan<T, P>> plan;
    if constexpr (P == fft::Placement::Inplace)
        buildInplaceCC<T>(plan, *this, int64_t(rank), dims, batch, factors, &buffer);
    else
        buildOoplaceCC<T>(plan, *this, int64_t(rank), dims, batch, factors, &buffer);
    return plan;
}

// ---- FftSeqFactoryRC ----

template <class T>
FftSeqFactoryRC<T>::FftSeqFactoryRC(const Configuration& config)
    : innerFactory(new FftSeqFactoryCC<T>(config)) {}

template <class T>
int64_t FftSeqFactoryRC<T>::query(uint64_t rank, const FftDim* dims, bool outOfPlace, int flags,
                                  FactorList& list, TwiddleBuffer<T>& cached) {
    if (rank == 0) return 0;
    if (!rankServed(rank)) {
        list.push_back(0);
        return 0;
    }
    const size_t start = list.size();
    const int mode = factorRecords(rank, dims, outOfPlace, list);
    // An unsupported layout already pushed its 0 header and returns without a cache lookup.
    if (mode == unsupportedLayout) return 0;
    // Real entries live in the inner complex factory's cache; the Real family keeps them apart
    // from complex entries of equal lengths, and contiguity is always passed as true.
    return answerQuery<T>(*innerFactory, Family<T>::Real, *this, rank, dims, outOfPlace, true, flags,
                          list, start, cached);
}

template <class T>
int FftSeqFactoryRC<T>::factorRecords(uint64_t rank, const FftDim* dims, bool outOfPlace,
                                      FactorList& list) const {
    // Real data must be unit-stride in the last dimension, and out of place the half
    // spectrum must be contiguous complex values.
    const FftDim& last = dims[rank - 1];
    // A stride of 0 is accepted beside 1 and 2 as the default; out of place 2 is the stride of
    // interleaved complex values counted in reals.
    const bool supported = !(rank > 1 && last.n < 2) &&
                           (last.inStride == 0 || last.inStride == 1) &&
                           (!outOfPlace || last.outStride == 0 || last.outStride == 2);
    if (!supported) {
        list.push_back(0);
        return unsupportedLayout;
    }
    // realFactorMode decides whether the last length is factored at half length or as it stands.
    const int mode = realFactorMode<T>(last.n);
    buildFactorList<T>(rank, dims, mode, &list);
    return mode;
}

template <class T>
bool FftSeqFactoryRC<T>::roundUp(uint64_t rank, FftDim* dims, bool) const {
    if (rank == 0 || !rankServed(rank)) return false;
    const bool changed = roundOuterDims<T>(rank, dims);
    int64_t& n = dims[rank - 1].n;
    constexpr int64_t E = elementsPerVector<T>;
    int64_t next = n;
    // A half-length n moves to the next even length whose half splits; an n that factors directly
    // stays; otherwise, for example n = 7, the search starts from max(8, E + 2).
    if (realHalfLength<T>(n)) {
        next = nextRealLength<T>(n);
    } else if (!factorContiguousDim<T>(n, nullptr)) {
        // The smallest even length above n that is factored at half length.
        next =
            n > int64Max - 2 ? -1 : nextRealLength<T>(std::max(n % 2 == 0 ? n + 2 : n + 1, E + 2));
    }
    // As in the complex roundUp, raise comes first so the last dimension is always rounded.
    return raise(n, next) || changed;
}

template <class T>
int64_t FftSeqFactoryRC<T>::twiddleSizeFor(uint64_t rank, const FftDim* dims,
                                           const int32_t* factors, bool outOfPlace) const {
    return std::max<int64_t>(checkedTwiddleSize(rank, dims, nullptr, factors, outOfPlace), 0);
}

template <class T>
int64_t FftSeqFactoryRC<T>::checkedTwiddleSize(uint64_t rank, const FftDim* dims, const FftBatch* batch,
                                               const int32_t* factors, bool outOfPlace) const {
    if (rank == 0) return 0;
    // Both the layout and the factoring mode follow from the placement and the last length, as in
    // query.
    return fittingTwiddleSize<T>(rank, dims, outOfPlace ? DataLayout::RealOoplace : DataLayout::RealInplace,
                                 batch, outOfPlace, realFactorMode<T>(dims[rank - 1].n), factors);
}

template <class T>
typename FftSeqFactoryRC<T>::Lock FftSeqFactoryRC<T>::lockTwiddleCache(uint64_t rank,
                                                                       const FftDim* dims,
                                                                       bool contiguous,
                                                                       TwiddleBuffer<T>& buffer) {
    // Real tables go through the inner factory's single cache and lock under the Real family.
    return innerFactory->lockTwiddleCache(Family<T>::Real, rank, dims, contiguous, buffer);
}

template <class T>
template <fft::Placement P>
std::unique_ptr<Plan<T, P>> FftSeqFactoryRC<T>::build(uint64_t rank, const FftDim* dims,
                                                      const FftBatch* batch, int32_t* factors,
                                                      TwiddleBuffer<T>& buffer) {
    std::unique_ptr<Plan<T, P>> plan;
    if constexpr (P == fft::Placement::Inplace)
        buildInplaceRC<T>(plan, *this, int64_t(rank), dims, batch, factors, &buffer);
    else
        buildOoplaceRC<T>(plan, *this, int64_t(rank), dims, batch, factors, &buffer);
    return plan;
}

template <class T>
std::unique_ptr<SplitC2RPlan<T>> FftSeqFactoryRC<T>::createSplitC2R(uint64_t rank, const FftDim* dims,
                                                                   const FftBatch* batch,
                                                                   const int32_t* factors,
                                                                   TwiddleBuffer<T>& buffer) {
    // A null batch is refused here, since the stage's sizes depend on it.
    if (rank == 0 || !rankServed(rank) || !batch) return nullptr;
    if (!requestSizesFit<T>(rank, dims, DataLayout::SplitStage, batch, true)) return nullptr;
    // A stage's strides place its rows and lastBins entries and are no real layout: its
    // records are those that the out-of-place query gives its lengths at the default strides
    // (a negative stride, which no query accepts, is kept and gives none). The last
    // dimension's inStride is read by no stage and is not compared: a host may leave it unset.
    std::vector<FftDim> lengths(dims, dims + rank);
    for (FftDim& d : lengths) {
        // For example a stride of 5 becomes 0 and a stride of -3 stays -3.
        d.inStride = std::min<int64_t>(d.inStride, 0);
        d.outStride = std::min<int64_t>(d.outStride, 0);
    }
    lengths.back().inStride = 0;
    FactorList own;
    // The stage is built from own, the records computed here, not from the given factors.
    if (!this->ownRecords(rank, lengths.data(), true, factors, own)) return nullptr;
    auto stage = sve256::createSplitC2R<T>(*this, int64_t(rank), dims, batch, own.data(), buffer);
    // A stage whose workspace bytes do not fit in int64 is dropped, so the host never receives
    // that size.
    if (stage && !workspaceFits<T>(stage->workspaceSize())) stage.reset();
    return stage;
}

template std::string factoryName<Element>(const char*);
template struct TwiddleCache<Element>;
template class FftSeqFactoryCC<Element>;
template class FftSeqFactoryRC<Element>;

// Instantiates build for each factory and placement, four combinations in all.
#define ZELK_INSTANTIATE_BUILD(FACTORY, PLACEMENT)                                             \
    template std::unique_ptr<Plan<Element, fft::Placement::PLACEMENT>>                         \
    FACTORY<Element>::build<fft::Placement::PLACEMENT>(uint64_t, const FftDim*, const FftBatch*, \
                                                       int32_t*, TwiddleBuffer<Element>&);
ZELK_INSTANTIATE_BUILD(FftSeqFactoryCC, Inplace)
ZELK_INSTANTIATE_BUILD(FftSeqFactoryCC, Ooplace)
ZELK_INSTANTIATE_BUILD(FftSeqFactoryRC, Inplace)
ZELK_INSTANTIATE_BUILD(FftSeqFactoryRC, Ooplace)
#undef ZELK_INSTANTIATE_BUILD

}  // namespace zelk::fft::sve256
