// The two factory classes of a plug-in and its exported entry points.
#pragma once

#include <complex>
#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <string>

#include "factory/checked_size.h"
#include "factory/planning.h"
#include "kernels/precision.h"
#include "plans/complex/plan.h"
#include "zelk/core.h"
#include "zelk/fft/factory.h"

namespace zelk::fft::sve256 {

// "FftSeqFactoryCC<float32_t>(<architecture>)": the family ("CC" or "RC"), the width of T
// and the host's name of the architecture.
template <class T>
std::string factoryName(const char* family);

template <class T>
class FftSeqFactoryCC;

// The highest rank that the factories plan. Each dimension of length 2 or more at least
// doubles an array's elements and no array holds 2^62 of them, so only length-1 dimensions
// reach beyond it; but create builds one composite per dimension, recursively (out of place
// with split stages of every lower rank), so such a shape would take the stack and the memory
// of create without bound. A higher rank, a negative signed reading included, is an invalid
// request, answered before any dimension or record is read.
inline constexpr uint64_t maxRank = 64;
constexpr bool rankServed(uint64_t rank) {
    return rank <= maxRank;
}

// What both factories share. The host interface has an in-place and an out-of-place slot for
// each question; both forward to one function of the derived factory D that takes the
// placement as an argument: query, roundUp and twiddleSizeFor.
template <class T, class In, class D>
class FftSeqFactory : public Factory<T, In, std::complex<T>> {
   public:
    int64_t queryInplace(uint64_t rank, const FftDim* dims, int flags, FactorList& list,
                         TwiddleBuffer<T>& cached) final {
        return self().query(rank, dims, false, flags, list, cached);
    }
    int64_t queryOoplace(uint64_t rank, const FftDim* dims, int flags, FactorList& list,
                         TwiddleBuffer<T>& cached) final {
        return self().query(rank, dims, true, flags, list, cached);
    }
    std::unique_ptr<Plan<T, fft::Placement::Inplace>> createInplace(
        uint64_t rank, const FftDim* dims, const FftBatch* batch, int flags, const int32_t* factors,
        TwiddleBuffer<T>& buffer) final {
        return create<fft::Placement::Inplace>(rank, dims, batch, flags, factors, buffer);
    }
    std::unique_ptr<Plan<T, fft::Placement::Ooplace>> createOoplace(
        uint64_t rank, const FftDim* dims, const FftBatch* batch, int flags, const int32_t* factors,
        TwiddleBuffer<T>& buffer) final {
        return create<fft::Placement::Ooplace>(rank, dims, batch, flags, factors, buffer);
    }
    bool roundUpInplace(uint64_t rank, FftDim* dims) const final {
        return self().roundUp(rank, dims, false);
    }
    bool roundUpOoplace(uint64_t rank, FftDim* dims) const final {
        return self().roundUp(rank, dims, true);
    }
    bool alwaysTrue() const final { return true; }
    std::string name() const final { return factoryName<T>(D::familyName); }
    int64_t twiddleSizeInplace(uint64_t rank, const FftDim* dims,
                               const int32_t* factors) const final {
        return twiddleSizeOf(rank, dims, factors, false);
    }
    int64_t twiddleSizeOoplace(uint64_t rank, const FftDim* dims,
                               const int32_t* factors) const final {
        return twiddleSizeOf(rank, dims, factors, true);
    }
    // Complex transforms have no backward split stage.
    std::unique_ptr<SplitC2RPlan<T>> createSplitC2R(uint64_t, const FftDim*, const FftBatch*,
                                                    const int32_t*, TwiddleBuffer<T>&) override {
        return nullptr;
    }

   protected:
    // Whether the host's list holds exactly the records that this factory's query gives the
    // shape in the placement; if so, records holds them. A list that a host can get wrong (of
    // another shape, placement, factory or precision, or corrupted) would size passes that
    // its data does not have. A rank above maxRank gets no records.
    bool ownRecords(uint64_t rank, const FftDim* dims, bool outOfPlace, const int32_t* factors,
                    FactorList& records) {
        if (!rankServed(rank)) return false;
        self().factorRecords(rank, dims, outOfPlace, records);
        return sameRecords(records, factors);
    }

   private:
    D& self() { return static_cast<D&>(*this); }
    const D& self() const { return static_cast<const D&>(*this); }

    // A list with a record that the factorisers never write is answered as an invalid
    // request, before any word past its header is read; so is a rank above maxRank, before
    // any record or dimension is read.
    int64_t twiddleSizeOf(uint64_t rank, const FftDim* dims, const int32_t* factors,
                          bool outOfPlace) const {
        if (!rankServed(rank) || !wellFormedRecords<T>(rank, factors)) return 0;
        return self().twiddleSizeFor(rank, dims, factors, outOfPlace);
    }

    // The plan is built from the factory's own records of the shape, which the host's list
    // must match (rank 0 has none). The cached road is taken for a fresh buffer only: the
    // plan that builds on it writes its twiddles while the factory's cache lock keeps every
    // other creator and query of the factory waiting. Otherwise the builder runs directly.
    template <fft::Placement P>
    std::unique_ptr<Plan<T, P>> create(uint64_t rank, const FftDim* dims, const FftBatch* batch,
                                       int flags, const int32_t* factors,
                                       TwiddleBuffer<T>& buffer) {
        // Every request but rank 0 is read with its batch: none given, no plan.
        FactorList own;
        if (rank != 0 && (!batch || !ownRecords(rank, dims, P == fft::Placement::Ooplace, factors, own)))
            return nullptr;
        int32_t* const records = own.data();
        // A request some of whose sizes are not addressable gets no plan, as its query
        // answered it as an invalid one (or the batch or the plan's work memory are too large).
        if (self().checkedTwiddleSize(rank, dims, batch, records, P == fft::Placement::Ooplace) < 0)
            return nullptr;
        if (rank == 0 || !(flags & useTwiddleCache) || !buffer || !isUnwritten(buffer.get()))
            return buildWithin<P>(rank, dims, batch, records, buffer);
        auto& cache = self().cacheOwner();
        auto lock = cache.lockTwiddleCache(D::cacheFamily, rank, dims,
                                           self().cacheContiguity(rank, dims, P), buffer);
        if (!lock.owns_lock()) return buildWithin<P>(rank, dims, batch, records, buffer);
        // A miss made the caller's unwritten buffer the cache entry. If no plan comes of it
        // (or the build throws), the entry goes before the lock is released: a later
        // request would otherwise be handed the marked buffer and write it outside the lock.
        struct DropUnlessBuilt {
            FftSeqFactoryCC<T>& cache;
            bool built = false;
            ~DropUnlessBuilt() {
                if (!built) cache.dropTwiddleCacheEntry();
            }
        } guard{cache};
        auto plan = buildWithin<P>(rank, dims, batch, records, buffer);
        guard.built = plan != nullptr;
        return plan;
    }

    // The plan of the builder, unless its work memory is not addressable.
    template <fft::Placement P>
    std::unique_ptr<Plan<T, P>> buildWithin(uint64_t rank, const FftDim* dims, const FftBatch* batch,
                                            int32_t* records, TwiddleBuffer<T>& buffer) {
        auto plan = self().template build<P>(rank, dims, batch, records, buffer);
        if (plan && !workspaceFits<T>(plan->workspaceSize())) plan.reset();
        return plan;
    }
};

// The one-entry twiddle cache of a complex factory. The key is the family of the requests
// (real and complex twiddle tables differ in size and layout even for equal lengths), their
// rank, every length and the contiguity of the last dimension.
template <class T>
struct TwiddleCache {
    enum class Family : uint8_t { Complex, Real };

    uint64_t rank = 0;  // 0: empty
    std::unique_ptr<int64_t[]> lengths;
    TwiddleBuffer<T> buffer;
    bool contiguous = false;
    Family family = Family::Complex;

    bool matches(Family f, uint64_t r, const FftDim* dims, bool c) const;
};

template <class T>
class alignas(64) FftSeqFactoryCC final
    : public FftSeqFactory<T, std::complex<T>, FftSeqFactoryCC<T>> {
   public:
    using Lock = typename Factory<T, std::complex<T>, std::complex<T>>::Lock;
    using Family = typename TwiddleCache<T>::Family;
    static constexpr const char* familyName = "CC";
    static constexpr Family cacheFamily = Family::Complex;

    explicit FftSeqFactoryCC(const Configuration& config);

    Lock lockTwiddleCache(uint64_t rank, const FftDim* dims, bool contiguous,
                          TwiddleBuffer<T>& buffer) override;
    Factory<T, std::complex<T>, std::complex<T>>* complexFactory() override { return nullptr; }

    int64_t query(uint64_t rank, const FftDim* dims, bool outOfPlace, int flags, FactorList& list,
                  TwiddleBuffer<T>& cached);
    // Appends the query's records of a shape of rank >= 1 and returns their factorMode.
    int factorRecords(uint64_t rank, const FftDim* dims, bool outOfPlace, FactorList& list) const;
    bool roundUp(uint64_t rank, FftDim* dims, bool outOfPlace) const;
    int64_t twiddleSizeFor(uint64_t rank, const FftDim* dims, const int32_t* factors,
                           bool outOfPlace) const;
    // The twiddle size of the records of a request (with or without its batch), or -1 when
    // some size of the request is not addressable; 0 at rank 0. The rank is at most maxRank:
    // the host-facing operations refuse the others first.
    int64_t checkedTwiddleSize(uint64_t rank, const FftDim* dims, const FftBatch* batch,
                               const int32_t* factors, bool outOfPlace) const;

    // On a cache hit, out shares the cached buffer; otherwise it is left as it was.
    void lookupTwiddleCache(Family family, uint64_t rank, const FftDim* dims, bool contiguous,
                            TwiddleBuffer<T>& out);
    // On a hit, buffer receives the cached buffer and the returned lock owns nothing. On a
    // miss, buffer becomes the cache entry and the lock owns the exclusive side, to be held
    // until the plan has written its twiddles.
    Lock lockTwiddleCache(Family family, uint64_t rank, const FftDim* dims, bool contiguous,
                          TwiddleBuffer<T>& buffer);

    // Empties the cache; only under the exclusive side of its lock.
    void dropTwiddleCacheEntry();

    FftSeqFactoryCC& cacheOwner() { return *this; }
    bool cacheContiguity(uint64_t rank, const FftDim* dims, fft::Placement p) const;
    template <fft::Placement P>
    std::unique_ptr<Plan<T, P>> build(uint64_t rank, const FftDim* dims, const FftBatch* batch,
                                      int32_t* factors, TwiddleBuffer<T>& buffer);

    // Cache sizes in KiB for the cache-blocked plans, and the modulus of the stride-conflict
    // tests of the builders.
    int32_t l1CacheSize;
    int32_t l2CacheSize;
    int32_t conflictModulus;

   private:
    std::shared_mutex cacheMutex;
    TwiddleCache<T> cache;
};

template <class T>
class alignas(64) FftSeqFactoryRC final : public FftSeqFactory<T, T, FftSeqFactoryRC<T>> {
   public:
    using Lock = typename Factory<T, T, std::complex<T>>::Lock;
    static constexpr const char* familyName = "RC";
    static constexpr typename TwiddleCache<T>::Family cacheFamily = TwiddleCache<T>::Family::Real;

    explicit FftSeqFactoryRC(const Configuration& config);

    Lock lockTwiddleCache(uint64_t rank, const FftDim* dims, bool contiguous,
                          TwiddleBuffer<T>& buffer) override;
    Factory<T, std::complex<T>, std::complex<T>>* complexFactory() override {
        return innerFactory.get();
    }
    std::unique_ptr<SplitC2RPlan<T>> createSplitC2R(uint64_t rank, const FftDim* dims, const FftBatch* batch,
                                                    const int32_t* factors, TwiddleBuffer<T>& buffer) override;

    int64_t query(uint64_t rank, const FftDim* dims, bool outOfPlace, int flags, FactorList& list,
                  TwiddleBuffer<T>& cached);
    // Appends the query's records of a shape of rank >= 1 and returns their factorMode, or
    // appends the single 0 and returns unsupportedLayout for a layout without real plans.
    static constexpr int unsupportedLayout = -1;
    int factorRecords(uint64_t rank, const FftDim* dims, bool outOfPlace, FactorList& list) const;
    // Both placements round alike and never look at strides.
    bool roundUp(uint64_t rank, FftDim* dims, bool outOfPlace) const;
    int64_t twiddleSizeFor(uint64_t rank, const FftDim* dims, const int32_t* factors,
                           bool outOfPlace) const;
    // The twiddle size of the records of a request (with or without its batch), or -1 when
    // some size of the request is not addressable; 0 at rank 0. The rank is at most maxRank:
    // the host-facing operations refuse the others first.
    int64_t checkedTwiddleSize(uint64_t rank, const FftDim* dims, const FftBatch* batch,
                               const int32_t* factors, bool outOfPlace) const;

    // Real requests share the inner factory's cache under their own family, always with
    // the contiguity flag set.
    FftSeqFactoryCC<T>& cacheOwner() { return *innerFactory; }
    bool cacheContiguity(uint64_t, const FftDim*, fft::Placement) const { return true; }
    template <fft::Placement P>
    std::unique_ptr<Plan<T, P>> build(uint64_t rank, const FftDim* dims, const FftBatch* batch,
                                      int32_t* factors, TwiddleBuffer<T>& buffer);

    // Builds the complex sub-plans of real plans and owns the twiddle cache they share.
    std::unique_ptr<FftSeqFactoryCC<T>> innerFactory;
};

}  // namespace zelk::fft::sve256

namespace zelk::fft::seq {

// The plug-in's entry points, instantiated for (T, complex T, complex T) (complex factory)
// and (T, T, complex T) (real factory) of the library's element type.
template <class T, class In, class Out>
std::unique_ptr<Factory<T, In, Out>> makeFactory_sve256(const Configuration& config);

}  // namespace zelk::fft::seq
