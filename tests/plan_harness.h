// Driving complex plans the way a host does: query, allocate exactly the queried twiddles
// with the unwritten marker in front and a guard zone behind, create, and execute batches
// between guard zones with exactly workspaceSize elements of NaN-filled work memory.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <typeinfo>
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

// The class of a placement among an in-place class and its out-of-place twin, to compare
// with the class of a plan that a builder chose.
template <template <class> class In, template <class> class Out>
const std::type_info& twin(bool outOfPlace) {
    return outOfPlace ? typeid(Out<T>) : typeid(In<T>);
}

// The dynamic class of a host's plan (a HostPlan or a RealHostPlan).
template <class HostPlanType>
const std::type_info& planClass(const HostPlanType& p) {
    if (p.out) {
        const OutPlan& plan = *p.out;
        return typeid(plan);
    }
    const InPlan& plan = *p.in;
    return typeid(plan);
}

// The points of every item of a batch, interleaved, in row-major order of their indices.
using Items = std::vector<std::vector<T>>;

// Runs one execute operation of an in-place plan (out null) on in, or of an out-of-place
// plan from in to out, at the guard offset of both, with exactly ws elements of NaN work
// memory; checks that nothing behind the work memory and, out of place, nothing in the input
// changed.
inline void runOnGuardedWork(const InPlan* inPlan, const OutPlan* outPlan, uint64_t ws, bool forward, const T* scale,
                             std::vector<T>& in, std::vector<T>& out) {
    std::vector<T> work(size_t(ws) + guardElements, guardValue());
    std::fill(work.begin(), work.begin() + ptrdiff_t(ws), T(NAN));
    T* const w = work.data();
    if (outPlan) {
        const std::vector<T> inBefore = in;
        const T* x = in.data() + guardElements;
        T* y = out.data() + guardElements;
        if (forward) scale ? outPlan->executeForwardScaled(scale, x, y, w) : outPlan->executeForward(x, y, w);
        else scale ? outPlan->executeBackwardScaled(scale, x, y, w) : outPlan->executeBackward(x, y, w);
        EXPECT_TRUE(sameBits(in, inBefore)) << "input written";
    } else {
        T* d = in.data() + guardElements;
        if (forward) scale ? inPlan->executeForwardScaled(scale, d, w) : inPlan->executeForward(d, w);
        else scale ? inPlan->executeBackwardScaled(scale, d, w) : inPlan->executeBackward(d, w);
    }
    EXPECT_EQ(touchedGuards(work, size_t(ws), work.size()), std::vector<size_t>{}) << "written behind the work memory";
}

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
    std::vector<T> outBuf(p.outOfPlace ? l.span(writesOutputSide) + 2 * guardElements : 0, guardValue());
    runOnGuardedWork(p.in.get(), p.out.get(), p.workspace(), forward, scale, in, outBuf);
    std::vector<T>& result = p.outOfPlace ? outBuf : in;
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

// ---- Real-to-complex plans ----

// A real request: the shape with its strides (the last dimension real), the batch and the
// placement.
struct RealRequest {
    std::vector<FftDim> dims;
    FftBatch batch{1, 0, 0};
    bool outOfPlace = false;

    int64_t rank() const { return int64_t(dims.size()); }
    int64_t n() const { return dims.back().n; }
    int64_t bins() const { return n() / 2 + 1; }
    int64_t items() const { return std::max<int64_t>(batch.count, 1); }
    int64_t rows() const {
        int64_t p = 1;
        for (size_t d = 0; d + 1 < dims.size(); ++d) p *= dims[d].n;
        return p;
    }
    std::vector<int64_t> lengths() const {
        std::vector<int64_t> l;
        for (const FftDim& d : dims) l.push_back(d.n);
        return l;
    }
};

// Where the values of every item lie, in elements of T: the real values (rows in row-major
// order, each n values) and the complex bins (rows in the same order, each h + 1 bins; the
// offset of the real part). A stride or distance of 0 is the packed default: in place rows of
// (n|1) + 1 values, out of place real rows of n values and half spectra of (n|1) + 1.
struct RealLayout {
    std::vector<int64_t> real, bins;
    std::vector<int64_t> rowStarts;  // in place: the first value of every row
};

inline RealLayout realLayout(const RealRequest& q, bool complexSide) {
    const int64_t r = q.rank(), n = q.n(), rowLen = (n | 1) + 1;
    const bool realSide = !complexSide;
    // The strides of the side: the complex side of an out-of-place request reads outStride.
    const bool output = q.outOfPlace && complexSide;
    std::vector<int64_t> stride(size_t(r), 0);
    const int64_t lastStride = q.outOfPlace && realSide ? (q.dims.back().inStride ? q.dims.back().inStride : 1) : 0;
    int64_t inner = q.outOfPlace && realSide ? n * lastStride : rowLen;
    for (int64_t d = r - 2; d >= 0; --d) {
        const int64_t s = output ? q.dims[size_t(d)].outStride : q.dims[size_t(d)].inStride;
        stride[size_t(d)] = s ? s : inner;
        inner = q.dims[size_t(d)].n * stride[size_t(d)];
    }
    const int64_t given = output ? q.batch.outDist : q.batch.inDist;
    const int64_t dist = given ? given : inner;
    RealLayout l;
    for (int64_t b = 0; b < q.items(); ++b)
        for (int64_t row = 0; row < q.rows(); ++row) {
            int64_t base = b * dist, rest = row;
            for (int64_t d = r - 2; d >= 0; --d) {
                base += (rest % q.dims[size_t(d)].n) * stride[size_t(d)];
                rest /= q.dims[size_t(d)].n;
            }
            l.rowStarts.push_back(base);
            for (int64_t j = 0; j < n; ++j) l.real.push_back(base + j * (lastStride ? lastStride : 1));
            for (int64_t k = 0; k <= n / 2; ++k) l.bins.push_back(base + 2 * k);
        }
    return l;
}

// A real plan created as a host creates it.
struct RealHostPlan {
    RealRequest request;
    FactorList list;
    HostTwiddles twiddles{0};
    std::unique_ptr<InPlan> in;
    std::unique_ptr<OutPlan> out;

    uint64_t workspace() const { return request.outOfPlace ? out->workspaceSize() : in->workspaceSize(); }
    std::string name() const { return request.outOfPlace ? out->name() : in->name(); }
    explicit operator bool() const { return request.outOfPlace ? bool(out) : bool(in); }
};

inline int64_t queryReal(RealFactory& factory, const RealRequest& q, int flags, FactorList& list,
                         TwiddleBuffer<T>& cached) {
    const uint64_t rank = uint64_t(q.rank());
    return q.outOfPlace ? factory.queryOoplace(rank, q.dims.data(), flags, list, cached)
                        : factory.queryInplace(rank, q.dims.data(), flags, list, cached);
}

inline RealHostPlan createRealPlan(RealFactory& factory, const RealRequest& q, int flags = 0) {
    RealHostPlan p;
    p.request = q;
    TwiddleBuffer<T> cached;
    p.twiddles = HostTwiddles(queryReal(factory, q, flags, p.list, cached));
    if (cached) p.twiddles.handle = cached;
    const uint64_t rank = uint64_t(q.rank());
    if (q.outOfPlace)
        p.out = factory.createOoplace(rank, q.dims.data(), &q.batch, flags, p.list.data(), p.twiddles.handle);
    else
        p.in = factory.createInplace(rank, q.dims.data(), &q.batch, flags, p.list.data(), p.twiddles.handle);
    return p;
}

// Values placed at the offsets of a layout, in a buffer of guard values with a guard zone
// before and behind; offset(i) is the position of value i.
inline std::vector<T> placed(const std::vector<int64_t>& offsets, const std::vector<T>& values, int64_t span) {
    std::vector<T> buf(size_t(span) + 2 * guardElements, guardValue());
    for (size_t i = 0; i < offsets.size(); ++i) buf[guardElements + size_t(offsets[i])] = values[i];
    return buf;
}

// The largest offset a layout reaches, plus one.
inline int64_t spanOf(const std::vector<int64_t>& offsets, int64_t width) {
    int64_t end = 0;
    for (int64_t o : offsets) end = std::max(end, o + width);
    return end;
}

// The offsets of the parts of complex bins.
inline std::vector<int64_t> partOffsets(const std::vector<int64_t>& bins) {
    std::vector<int64_t> parts;
    for (int64_t o : bins) {
        parts.push_back(o);
        parts.push_back(o + 1);
    }
    return parts;
}

// Runs one execute operation of a real plan (scale null: the plain one) on the values of
// every item, flat and in row-major order (forward: the real values; backward: the bins as
// interleaved parts), laid out as the direction reads them between guard zones, with exactly
// workspaceSize elements of NaN work memory; returns the values the direction writes, in
// the same order. Checks that nothing outside the written rows, behind the work memory or in
// an out-of-place input changed. In place the written rows are whole rows of (n|1) + 1 values;
// their values beyond the result are returned in `spare` (per row, in row order).
inline std::vector<T> executeReal(const RealHostPlan& p, bool forward, const T* scale, const std::vector<T>& input,
                                  std::vector<T>* spare = nullptr) {
    const RealRequest& q = p.request;
    const RealLayout realL = realLayout(q, false), binL = realLayout(q, true);
    const std::vector<int64_t> realAt = realL.real, binAt = partOffsets(binL.bins);
    const std::vector<int64_t>& readAt = forward ? realAt : binAt;
    const std::vector<int64_t>& writeAt = forward ? binAt : realAt;
    const int64_t rowLen = (q.n() | 1) + 1;
    std::vector<T> in = placed(readAt, input, std::max(spanOf(readAt, 1), q.outOfPlace ? 0 : spanOf(realL.rowStarts, rowLen)));
    std::vector<T> outBuf = q.outOfPlace ? std::vector<T>(size_t(spanOf(writeAt, 1)) + 2 * guardElements, guardValue())
                                         : std::vector<T>();
    runOnGuardedWork(p.in.get(), p.out.get(), p.workspace(), forward, scale, in, outBuf);
    const std::vector<T>& result = q.outOfPlace ? outBuf : in;
    std::vector<bool> inside(result.size(), false);
    if (q.outOfPlace) {
        for (int64_t o : writeAt) inside[guardElements + size_t(o)] = true;
    } else {
        for (int64_t o : realL.rowStarts)
            std::fill_n(inside.begin() + guardElements + o, rowLen, true);
    }
    for (size_t i = 0; i < result.size(); ++i)
        if (!inside[i]) EXPECT_TRUE(isGuard(result[i])) << "element " << i << " outside the rows written";
    std::vector<T> output;
    for (int64_t o : writeAt) output.push_back(result[guardElements + size_t(o)]);
    if (spare)
        for (int64_t o : realL.rowStarts)
            for (int64_t j = forward ? rowLen : q.n(); j < rowLen; ++j) spare->push_back(result[guardElements + size_t(o + j)]);
    return output;
}

// A backward split stage as a host calls it: rank r dimensions {length, rows stride,
// lastBins stride} (the last {n, unused, lastBins columns per pass}), the batch {items, rows
// distance, lastBins distance} and the mode. The rows of an item lie at
// b * rows distance + sum i_d * rows stride(d), their bins h at b * lastBins distance +
// sum i_d * lastBins stride(d); a leaf reads distances of 0 as n and 2.
struct StageRequest {
    std::vector<FftDim> dims;
    FftBatch batch{1, 0, 0};
    int mode = 1;

    int64_t n() const { return dims.back().n; }
    int64_t items() const { return std::max<int64_t>(batch.count, 1); }
    std::vector<int64_t> lengths() const {
        std::vector<int64_t> l;
        for (const FftDim& d : dims) l.push_back(d.n);
        return l;
    }
};

// Runs a stage on the half spectra of every item (flat, row-major, h + 1 bins a row as
// interleaved parts) and returns the real rows, checking that nothing outside the rows'
// n values, the lastBins entries or the work memory changed.
inline std::vector<T> executeStage(const SplitC2RPlan<T>& stage, const StageRequest& q, const std::vector<T>& spectra) {
    const int64_t r = int64_t(q.dims.size()), n = q.n(), h = n / 2;
    const bool leaf = r == 1;
    const int64_t rowsDist = leaf && q.batch.inDist == 0 ? n : q.batch.inDist;
    const int64_t binsDist = leaf && q.batch.outDist == 0 ? 2 : q.batch.outDist;
    std::vector<int64_t> rowAt, binAt;
    for (int64_t b = 0; b < q.items(); ++b) {
        int64_t rows = 1;
        for (int64_t d = 0; d + 1 < r; ++d) rows *= q.dims[size_t(d)].n;
        for (int64_t row = 0; row < rows; ++row) {
            int64_t rowBase = b * rowsDist, binBase = b * binsDist, rest = row;
            for (int64_t d = r - 2; d >= 0; --d) {
                const int64_t i = rest % q.dims[size_t(d)].n;
                rest /= q.dims[size_t(d)].n;
                rowBase += i * q.dims[size_t(d)].inStride;
                binBase += i * q.dims[size_t(d)].outStride;
            }
            rowAt.push_back(rowBase);
            binAt.push_back(binBase);
        }
    }
    std::vector<int64_t> realAt, binPartAt;
    for (int64_t o : rowAt)
        for (int64_t j = 0; j < n; ++j) realAt.push_back(o + j);
    for (int64_t o : binAt) {
        binPartAt.push_back(o);
        binPartAt.push_back(o + 1);
    }
    std::vector<T> rows(size_t(spanOf(realAt, 1)) + 2 * guardElements, guardValue());
    std::vector<T> bins(size_t(spanOf(binPartAt, 1)) + 2 * guardElements, guardValue());
    const int64_t bins1 = h + 1;
    for (size_t row = 0; row < rowAt.size(); ++row) {
        const T* x = spectra.data() + row * size_t(2 * bins1);
        std::copy(x, x + 2 * h, rows.begin() + guardElements + rowAt[row]);
        std::copy(x + 2 * h, x + 2 * h + 2, bins.begin() + guardElements + binAt[row]);
    }
    const size_t ws = size_t(stage.workspaceSize());
    std::vector<T> work(ws + guardElements, guardValue());
    std::fill(work.begin(), work.begin() + ws, T(NAN));
    stage.execute(q.mode, rows.data() + guardElements, bins.data() + guardElements, work.data());
    EXPECT_EQ(touchedGuards(work, ws, work.size()), std::vector<size_t>{}) << "written behind the work memory";
    const auto untouched = [](const std::vector<T>& buf, const std::vector<int64_t>& at, const char* what) {
        std::vector<bool> inside(buf.size(), false);
        for (int64_t o : at) inside[guardElements + size_t(o)] = true;
        for (size_t i = 0; i < buf.size(); ++i)
            if (!inside[i]) EXPECT_TRUE(isGuard(buf[i])) << what << " element " << i << " written";
    };
    untouched(rows, realAt, "rows");
    untouched(bins, binPartAt, "lastBins");
    std::vector<T> out;
    for (int64_t o : realAt) out.push_back(rows[guardElements + size_t(o)]);
    return out;
}

}  // namespace zelk::fft::testing
