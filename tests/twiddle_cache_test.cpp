// The factory's one-entry twiddle cache and its reader-writer lock.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <vector>

#include "tests/test_support.h"

namespace zelk::fft::testing {
namespace {

// A host-allocated buffer whose first element marks it unwritten.
TwiddleBuffer<T> freshBuffer() {
    TwiddleBuffer<T> b(new T[16], std::default_delete<T[]>());
    b.get()[0] = T(-1);
    return b;
}

struct Answer {
    int64_t size;
    TwiddleBuffer<T> handle;
};

// In-place query with an empty list and handle, as the host makes it.
template <class F>
Answer query(F& factory, const std::vector<FftDim>& dims, int flags = useTwiddleCache) {
    FactorList list;
    Answer a;
    a.size = factory.queryInplace(dims.size(), dims.data(), flags, list, a.handle);
    return a;
}

// Makes buffer the factory's cache entry for dims, as a create on the cached road does.
template <class F>
void store(F& factory, const std::vector<FftDim>& dims, bool contiguous, TwiddleBuffer<T>& buffer) {
    const auto lock = factory.lockTwiddleCache(dims.size(), dims.data(), contiguous, buffer);
    EXPECT_TRUE(lock.owns_lock());
}

TEST(TwiddleCache, LookupHitsOnlyItsKey) {
    const auto factory = makeComplex();
    const auto dims = shape({64, 70});
    const int64_t size = query(*factory, dims).size;
    ASSERT_GT(size, 0);
    EXPECT_EQ(query(*factory, dims).handle, nullptr);  // empty cache

    TwiddleBuffer<T> buffer = freshBuffer();
    store(*factory, dims, true, buffer);

    struct Case {
        const char* label;
        std::vector<FftDim> dims;
        int flags;
        bool hit;
    };
    const Case cases[] = {
        {"same shape", dims, useTwiddleCache, true},
        {"other strides, same contiguity", {{64, 200, 0}, {70, 2, 2}}, useTwiddleCache, true},
        {"invalid request, same lengths", {{64, -2, 0}, {70, 0, 0}}, useTwiddleCache, true},
        {"without useTwiddleCache", dims, 0, false},
        {"other lengths", shape({70, 70}), useTwiddleCache, false},
        {"other rank", shape({70}), useTwiddleCache, false},
        {"strided last dimension", {{64, 0, 0}, {70, 4, 0}}, useTwiddleCache, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Answer a = query(*factory, c.dims, c.flags);
        if (c.hit) {
            EXPECT_EQ(a.size, 0);
            EXPECT_EQ(a.handle, buffer);
        } else {
            EXPECT_EQ(a.size, query(*factory, c.dims, 0).size);
            EXPECT_EQ(a.handle, nullptr);
        }
    }
    // The placement is no part of the key.
    FactorList list;
    TwiddleBuffer<T> handle;
    EXPECT_EQ(factory->queryOoplace(2, dims.data(), useTwiddleCache, list, handle), 0);
    EXPECT_EQ(handle, buffer);
}

TEST(TwiddleCache, LockStoresOnMissAndHandsOutOnHit) {
    const auto factory = makeComplex();
    const auto dims = shape({1024});

    TwiddleBuffer<T> first = freshBuffer();
    {
        const auto lock = factory->lockTwiddleCache(1, dims.data(), true, first);
        EXPECT_TRUE(lock.owns_lock());
        EXPECT_EQ(first.use_count(), 2);  // the caller and the cache
    }
    TwiddleBuffer<T> second = freshBuffer();
    const std::weak_ptr<T> secondStorage = second;
    {
        const auto lock = factory->lockTwiddleCache(1, dims.data(), true, second);
        EXPECT_FALSE(lock.owns_lock());
        EXPECT_EQ(second, first);
        EXPECT_TRUE(secondStorage.expired());  // the caller's own buffer is released
    }
    // One entry: a miss of another shape replaces it.
    TwiddleBuffer<T> other = freshBuffer();
    store(*factory, shape({32, 32}), true, other);
    EXPECT_EQ(first.use_count(), 2);  // the caller and `second`
    EXPECT_EQ(query(*factory, dims).handle, nullptr);
    EXPECT_EQ(query(*factory, shape({32, 32})).handle, other);
}

// The real factory keeps its entries in its inner factory's cache, keyed by the real
// lengths; complex requests of the same lengths must not receive them, nor the reverse.
TEST(TwiddleCache, RealAndComplexEntriesAreApart) {
    const auto real = makeReal();
    auto& inner = *real->complexFactory();
    const auto dims = shape({100});

    TwiddleBuffer<T> realBuffer = freshBuffer();
    store(*real, dims, true, realBuffer);
    EXPECT_EQ(query(*real, dims).handle, realBuffer);
    EXPECT_EQ(query(inner, dims).handle, nullptr);

    TwiddleBuffer<T> complexBuffer = freshBuffer();
    store(inner, dims, true, complexBuffer);
    EXPECT_EQ(query(inner, dims).handle, complexBuffer);
    EXPECT_EQ(query(*real, dims).handle, nullptr);
}

TEST(TwiddleCache, EachFactoryHasItsOwn) {
    const auto a = makeComplex();
    const auto b = makeComplex();
    const auto dims = shape({1024});
    TwiddleBuffer<T> buffer = freshBuffer();
    store(*a, dims, true, buffer);
    EXPECT_EQ(query(*a, dims).handle, buffer);
    EXPECT_EQ(query(*b, dims).handle, nullptr);
}

// While a miss holds the exclusive side, lookups wait; then they receive the buffer.
TEST(TwiddleCache, HeldLockBlocksReaders) {
    const auto factory = makeComplex();
    const auto dims = shape({1024});
    TwiddleBuffer<T> buffer = freshBuffer();
    auto lock = factory->lockTwiddleCache(1, dims.data(), true, buffer);
    ASSERT_TRUE(lock.owns_lock());

    auto reader = std::async(std::launch::async, [&] { return query(*factory, dims); });
    EXPECT_EQ(reader.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    lock.unlock();
    const Answer a = reader.get();
    EXPECT_EQ(a.size, 0);
    EXPECT_EQ(a.handle, buffer);
}

// A key whose lengths array cannot be allocated empties the cache; the caller keeps the
// exclusive side and its own buffer.
TEST(TwiddleCache, FailedKeyAllocationEmptiesTheCache) {
    const auto factory = makeComplex();
    const auto dims = shape({1024});
    TwiddleBuffer<T> buffer = freshBuffer();
    store(*factory, dims, true, buffer);

    TwiddleBuffer<T> huge = freshBuffer();
    {
        const auto lock = factory->lockTwiddleCache(uint64_t(1) << 62, dims.data(), true, huge);
        EXPECT_TRUE(lock.owns_lock());
        EXPECT_EQ(huge.use_count(), 1);
        EXPECT_EQ(buffer.use_count(), 1);
    }
    EXPECT_EQ(query(*factory, dims).handle, nullptr);
}

}  // namespace
}  // namespace zelk::fft::testing
