// Driving complex plans the way a host does: query, allocate exactly the queried twiddles
// with the unwritten marker in front and a guard zone behind, create, and execute batches
// between guard zones with exactly workspaceSize elements of NaN-filled work memory.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/reference.h"
#include "tests/test_support.h"

namespace zelk::fft::testing {

using InPlan = Plan<T, Placement::Inplace>;
using OutPlan = Plan<T, Placement::Ooplace>;

inline constexpr size_t guardElements = 16;

// Bit-for-bit equality (the guard pattern is a NaN, which compares unequal to itself).
inline bool sameBits(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

// Twiddle storage as a host allocates it: the queried size with the marker in element 0,
// the rest and a guard zone behind it holding the guard pattern. The handle shares
// ownership of the storage; plans may take it over or keep further references.
struct HostTwiddles {
    std::shared_ptr<std::vector<T>> storage;
    int64_t size = 0;
    TwiddleBuffer<T> handle;

    explicit HostTwiddles(int64_t size)
        : storage(std::make_shared<std::vector<T>>(size_t(size) + guardElements, guardValue())),
          size(size) {
        if (size > 0) {
            (*storage)[0] = T(-1);
            handle = TwiddleBuffer<T>(storage, storage->data());
        }
    }

    // Every element of the range is written (finite, the marker gone) and none behind it.
    void expectWrittenExactly() const {
        for (int64_t i = 0; i < size; ++i)
            ASSERT_TRUE(std::isfinite(float((*storage)[size_t(i)]))) << "twiddle " << i << " of " << size;
        if (size > 0) EXPECT_GE(float((*storage)[0]), 0.0f);
        EXPECT_EQ(touchedGuards(*storage, size_t(size), storage->size()), std::vector<size_t>{})
            << "written behind the twiddle range";
    }
};

// The record that the in-place query gives a contiguous length.
inline FactorList queryRecord(ComplexFactory& factory, int64_t n) {
    FactorList list;
    TwiddleBuffer<T> none;
    const FftDim dim{n, 0, 0};
    factory.queryInplace(1, &dim, 0, list, none);
    return list;
}

// A batch of count transforms of n points (at least one) at distances in T elements, 0
// meaning packed.
struct Layout {
    int64_t n, count, inDist, outDist;

    int64_t items() const { return std::max<int64_t>(count, 1); }
    int64_t step(int64_t dist) const { return dist == 0 ? 2 * n : dist; }
    size_t span(int64_t dist) const { return size_t((items() - 1) * step(dist) + 2 * n); }
};

// A plan created as a host creates it, with its factor list and twiddles.
struct HostPlan {
    Layout layout;
    bool outOfPlace = false;
    FactorList list;
    HostTwiddles twiddles{0};
    std::unique_ptr<InPlan> in;
    std::unique_ptr<OutPlan> out;

    uint64_t workspace() const { return outOfPlace ? out->workspaceSize() : in->workspaceSize(); }
    std::string name() const { return outOfPlace ? out->name() : in->name(); }
    explicit operator bool() const { return outOfPlace ? bool(out) : bool(in); }
};

inline HostPlan createPlan(ComplexFactory& factory, const Layout& layout, bool outOfPlace,
                           int flags = 0) {
    HostPlan p;
    p.layout = layout;
    p.outOfPlace = outOfPlace;
    const FftDim dim{layout.n, 0, 0};
    TwiddleBuffer<T> cached;
    const int64_t size = outOfPlace ? factory.queryOoplace(1, &dim, flags, p.list, cached)
                                    : factory.queryInplace(1, &dim, flags, p.list, cached);
    p.twiddles = HostTwiddles(size);
    if (cached) p.twiddles.handle = cached;
    const FftBatch batch{layout.count, layout.inDist, layout.outDist};
    if (outOfPlace)
        p.out = factory.createOoplace(1, &dim, &batch, flags, p.list.data(), p.twiddles.handle);
    else
        p.in = factory.createInplace(1, &dim, &batch, flags, p.list.data(), p.twiddles.handle);
    return p;
}

// The n points of every item of a batch, interleaved.
using Items = std::vector<std::vector<T>>;

// Runs one execute operation (scale null: the plain one) on the items, laid out at the
// distance that the direction reads and between guard zones, with exactly workspaceSize
// elements of work memory; returns the items read back at the distance it writes. Checks
// that nothing outside the output items, behind the work memory or in an out-of-place
// input changed.
inline Items execute(const HostPlan& p, bool forward, const T* scale, const Items& inputs) {
    const Layout& l = p.layout;
    const int64_t readDist = !p.outOfPlace || forward ? l.inDist : l.outDist;
    const int64_t writeDist = !p.outOfPlace || forward ? l.outDist : l.inDist;
    const int64_t inStep = l.step(readDist);
    const int64_t outStep = l.step(p.outOfPlace ? writeDist : readDist);
    std::vector<T> in(l.span(readDist) + 2 * guardElements, guardValue());
    for (int64_t t = 0; t < l.items(); ++t)
        std::copy(inputs[size_t(t)].begin(), inputs[size_t(t)].end(), in.begin() + guardElements + t * inStep);
    const std::vector<T> inBefore = in;
    std::vector<T> outBuf(p.outOfPlace ? l.span(writeDist) + 2 * guardElements : 0, guardValue());
    const size_t ws = size_t(p.workspace());
    std::vector<T> work(ws + guardElements, guardValue());
    std::fill(work.begin(), work.begin() + ws, T(NAN));

    T* const w = work.data();
    if (p.outOfPlace) {
        const T* x = in.data() + guardElements;
        T* y = outBuf.data() + guardElements;
        if (forward) scale ? p.out->executeForwardScaled(scale, x, y, w) : p.out->executeForward(x, y, w);
        else scale ? p.out->executeBackwardScaled(scale, x, y, w) : p.out->executeBackward(x, y, w);
        EXPECT_TRUE(sameBits(in, inBefore)) << "input written";
    } else {
        T* d = in.data() + guardElements;
        if (forward) scale ? p.in->executeForwardScaled(scale, d, w) : p.in->executeForward(d, w);
        else scale ? p.in->executeBackwardScaled(scale, d, w) : p.in->executeBackward(d, w);
    }
    const std::vector<T>& result = p.outOfPlace ? outBuf : in;
    EXPECT_EQ(touchedGuards(work, ws, work.size()), std::vector<size_t>{}) << "written behind the work memory";
    std::vector<bool> inside(result.size(), false);
    Items outputs;
    for (int64_t t = 0; t < l.items(); ++t) {
        const auto first = result.begin() + guardElements + t * outStep;
        outputs.emplace_back(first, first + 2 * l.n);
        std::fill(inside.begin() + guardElements + t * outStep, inside.begin() + guardElements + t * outStep + 2 * l.n, true);
    }
    for (size_t i = 0; i < result.size(); ++i)
        if (!inside[i]) EXPECT_TRUE(isGuard(result[i])) << "element " << i << " outside the transforms written";
    return outputs;
}

}  // namespace zelk::fft::testing
