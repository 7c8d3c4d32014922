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

// A batch of count transforms (at least one item) at distances in T elements, 0 meaning
// packed. A one-dimensional contiguous transform is given by its length n alone; `shape`
// gives the lengths and the strides of both sides of any other (0: the packed default).
struct Layout {
    int64_t n, count, inDist, outDist;
    std::vector<FftDim> shape = {};

    std::vector<FftDim> dims() const { return shape.empty() ? std::vector<FftDim>{{n, 0, 0}} : shape; }
    int64_t points() const {
        int64_t total = 1;
        for (const FftDim& d : dims()) total *= d.n;
        return total;
    }
    int64_t items() const { return std::max<int64_t>(count, 1); }

    // Where the points of an item lie on one side, in elements of T from the item's start,
    // in row-major order of their indices. A zero stride is the packed default: one complex
    // value in the last dimension, the next dimension's length times its stride elsewhere.
    std::vector<int64_t> offsets(bool output) const {
        const std::vector<FftDim> d = dims();
        const std::vector<int64_t> e = effectiveStrides(output);
        std::vector<int64_t> at{0};
        for (size_t j = 0; j < d.size(); ++j) {
            std::vector<int64_t> next;
            for (int64_t base : at)
                for (int64_t i = 0; i < d[j].n; ++i) next.push_back(base + i * e[j]);
            at.swap(next);
        }
        return at;
    }
    // The distance between items on one side.
    int64_t step(bool output) const {
        const int64_t dist = output ? outDist : inDist;
        return dist != 0 ? dist : dims()[0].n * effectiveStrides(output)[0];
    }
    size_t span(bool output) const {
        const std::vector<int64_t> at = offsets(output);
        return size_t((items() - 1) * step(output) + *std::max_element(at.begin(), at.end()) + 2);
    }

   private:
    std::vector<int64_t> effectiveStrides(bool output) const {
        const std::vector<FftDim> d = dims();
        std::vector<int64_t> e(d.size());
        int64_t packed = 2;
        for (size_t i = d.size(); i-- > 0;) {
            const int64_t s = output ? d[i].outStride : d[i].inStride;
            e[i] = s != 0 ? s : packed;
            packed = d[i].n * e[i];
        }
        return e;
    }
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
    const std::vector<FftDim> dims = layout.dims();
    const uint64_t rank = dims.size();
    TwiddleBuffer<T> cached;
    const int64_t size = outOfPlace ? factory.queryOoplace(rank, dims.data(), flags, p.list, cached)
                                    : factory.queryInplace(rank, dims.data(), flags, p.list, cached);
    p.twiddles = HostTwiddles(size);
    if (cached) p.twiddles.handle = cached;
    const FftBatch batch{layout.count, layout.inDist, layout.outDist};
    if (outOfPlace)
        p.out = factory.createOoplace(rank, dims.data(), &batch, flags, p.list.data(), p.twiddles.handle);
    else
        p.in = factory.createInplace(rank, dims.data(), &batch, flags, p.list.data(), p.twiddles.handle);
    return p;
}

// The points of every item of a batch, interleaved, in row-major order of their indices.
using Items = std::vector<std::vector<T>>;

// Runs one execute operation (scale null: the plain one) on the items, laid out as the
// direction reads them between guard zones (before, after, and in every gap between
// points, rows, planes and items), with exactly workspaceSize elements of work memory;
// returns the items read back from where the direction writes. Checks that nothing outside
// the output points, behind the work memory or in an out-of-place input changed.
inline Items execute(const HostPlan& p, bool forward, const T* scale, const Items& inputs) {
    const Layout& l = p.layout;
    // Out of place, backward runs from the output layout back to the input layout.
    const bool readsOutputSide = p.outOfPlace && !forward, writesOutputSide = p.outOfPlace && forward;
    const std::vector<int64_t> src = l.offsets(readsOutputSide), dst = l.offsets(writesOutputSide);
    const int64_t inStep = l.step(readsOutputSide), outStep = l.step(writesOutputSide);
    std::vector<T> in(l.span(readsOutputSide) + 2 * guardElements, guardValue());
    for (int64_t t = 0; t < l.items(); ++t)
        for (size_t k = 0; k < src.size(); ++k) {
            const size_t at = size_t(int64_t(guardElements) + t * inStep + src[k]);
            in[at] = inputs[size_t(t)][2 * k];
            in[at + 1] = inputs[size_t(t)][2 * k + 1];
        }
    const std::vector<T> inBefore = in;
    std::vector<T> outBuf(p.outOfPlace ? l.span(writesOutputSide) + 2 * guardElements : 0, guardValue());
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
    std::vector<T>& result = p.outOfPlace ? outBuf : in;
    EXPECT_EQ(touchedGuards(work, ws, work.size()), std::vector<size_t>{}) << "written behind the work memory";
    Items outputs(size_t(l.items()));
    for (int64_t t = 0; t < l.items(); ++t)
        for (int64_t at : dst) {
            const size_t cell = size_t(int64_t(guardElements) + t * outStep + at);
            outputs[size_t(t)].push_back(result[cell]);
            outputs[size_t(t)].push_back(result[cell + 1]);
            result[cell] = result[cell + 1] = guardValue();
        }
    const std::vector<size_t> touched = touchedGuards(result, 0, result.size());
    EXPECT_TRUE(touched.empty()) << touched.size() << " elements outside the transforms written, the first "
                                 << (touched.empty() ? 0 : touched[0]);
    return outputs;
}

}  // namespace zelk::fft::testing
