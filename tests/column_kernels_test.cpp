// The column kernels, reached through codeletTable as the plans reach them: every row and
// slot against a long-double DFT over the count rules, signed and zero strides and guard
// cells; an impulse at every point; the promises that hold bit for bit; masked reads at the
// end of mapped memory.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <map>
#include <set>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "kernels/codelet.h"
#include "tests/reference.h"

namespace zelk::fft::testing {
namespace {

using namespace sve256;
using T = Elem;
using Inplace = ColCodeletInplace<T>;
using Ooplace = ColCodeletOoplace<T>;

constexpr int64_t L = lanesPerVector<T>;
constexpr int rows = int(colCodeletSizes.size());
// The most columns a case transforms: two full steps and the longest predicated one.
constexpr int64_t C = 3 * L - 1;
const T scale = T(0.75);

// Sizes whose forward kernels give at point k exactly what the backward ones give at point
// (N - k) mod N (with the conjugated group in the column-twiddle kind): their stages are
// symmetric pairs, prime-factor maps and butterflies whose forward form exchanges outputs
// k and -k operation for operation. Cooley-Tukey sizes with inner twiddles round otherwise.
bool mirrorsExactly(int64_t n) {
    return n <= 12 || n == 26 || n == 35 || n == 36 || n == 40 || n == 42 || n == 45;
}

bool sameBits(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

KernelPtr entry(int row, int slot) { return codeletTable.col[row * colSlotsPerRow + slot]; }

struct Slot {
    Direction dir;
    ColKind kind;
    sve256::Placement place;
    int index() const { return colSlot(dir, kind, place); }
    std::string name() const {
        static const char* kinds[] = {"", "Scale", "ColTwid"};
        return std::string(place == sve256::Placement::Inplace ? "Inplace" : "Ooplace") +
               kinds[int(kind)] + (dir == Direction::Fwd ? "Fwd" : "Bwd");
    }
};

std::vector<Slot> allSlots() {
    std::vector<Slot> slots;
    for (int d = 0; d < 2; ++d)
        for (int k = 0; k < 3; ++k)
            for (int p = 0; p < 2; ++p)
                slots.push_back({Direction(d), ColKind(k), sve256::Placement(p)});
    return slots;
}

// Calls the kernel of a slot: in place on `out` (with the input stride), or from in to out.
void call(int64_t n, Slot s, int64_t count, int64_t inStride, int64_t outStride, const void* aux,
          const T* in, T* out) {
    if (s.place == sve256::Placement::Inplace)
        colKernel<Inplace>(n, s.index())(count, inStride, aux, out);
    else
        colKernel<Ooplace>(n, s.index())(count, inStride, outStride, aux, in, out);
}

// Columns of N points laid out at a stride inside a buffer whose other cells hold the guard
// pattern: point k of column b at origin + 2b + k * stride.
struct Grid {
    int64_t n, stride;
    size_t origin;
    std::vector<T> buf;
    static constexpr size_t pad = 16;
    Grid(int64_t n_, int64_t stride_) : n(n_), stride(stride_) {
        const int64_t span = n > 1 ? (n - 1) * std::abs(stride) : 0;
        origin = pad + size_t(stride < 0 ? span : 0);
        buf.assign(size_t(span + 2 * C) + 2 * pad, guardValue());
    }
    size_t cell(int64_t b, int64_t k) const { return size_t(int64_t(origin) + 2 * b + k * stride); }
    T* at() { return buf.data() + origin; }
    // Every cell of the first `columns` columns (points coincide when the stride is 0).
    std::set<size_t> cells(int64_t columns) const {
        std::set<size_t> s;
        for (int64_t b = 0; b < columns; ++b)
            for (int64_t k = 0; k < n; ++k) s.insert({cell(b, k), cell(b, k) + 1});
        return s;
    }
    void put(const std::vector<std::vector<std::complex<T>>>& x) {
        for (int64_t b = 0; b < C; ++b)
            for (int64_t k = 0; k < n; ++k) {
                buf[cell(b, k)] = x[size_t(b)][size_t(k)].real();
                buf[cell(b, k) + 1] = x[size_t(b)][size_t(k)].imag();
            }
    }
    std::vector<std::complex<T>> column(int64_t b) const {
        std::vector<std::complex<T>> v(static_cast<size_t>(n));
        for (int64_t k = 0; k < n; ++k) v[size_t(k)] = {buf[cell(b, k)], buf[cell(b, k) + 1]};
        return v;
    }
};

using Columns = std::vector<std::vector<std::complex<T>>>;

Columns randomColumns(int64_t n, uint32_t seed) {
    const std::vector<T> v = randomValues(size_t(2 * n * C), seed);
    Columns x(static_cast<size_t>(C), std::vector<std::complex<T>>(static_cast<size_t>(n)));
    for (int64_t b = 0; b < C; ++b)
        for (int64_t k = 0; k < n; ++k)
            x[size_t(b)][size_t(k)] = {v[size_t(2 * (b * n + k))], v[size_t(2 * (b * n + k) + 1)]};
    return x;
}

// A group of n - 1 twiddles of modulus 1 (rounded to T), as interleaved values.
std::vector<T> randomGroup(int64_t n, uint32_t seed) {
    const std::vector<T> a = randomValues(size_t(n), seed);
    std::vector<T> g;
    for (int64_t m = 1; m < n; ++m) {
        const long double angle = 3.14159265358979323846L * (long double)a[size_t(m)];
        g.push_back(T(cosl(angle)));
        g.push_back(T(sinl(angle)));
    }
    return g;
}

// exp(sign 2 pi i m / n) for m = 0 .. n-1, computed once per size and direction.
const std::vector<LComplex>& roots(int64_t n, bool fwd) {
    static std::map<std::pair<int64_t, bool>, std::vector<LComplex>> cache;
    std::vector<LComplex>& r = cache[{n, fwd}];
    if (r.empty())
        for (int64_t m = 0; m < n; ++m) r.push_back(unitRoot(m, n, fwd ? -1 : 1));
    return r;
}

// What a slot multiplies input point k by before the transform: its twiddle (conjugated
// Fwd) in the column-twiddle kind, 1 otherwise.
LComplex twiddleOf(Slot s, const std::vector<T>& group, int64_t k) {
    if (s.kind != ColKind::ColTwid || k == 0) return 1;
    const LComplex w((long double)group[size_t(2 * k - 2)], (long double)group[size_t(2 * k - 1)]);
    return s.dir == Direction::Fwd ? std::conj(w) : w;
}

// What a slot multiplies its results by.
long double factorOf(Slot s) { return s.kind == ColKind::Scale ? (long double)scale : 1; }

// The long-double result of one column: twiddled (for ColTwid), transformed, scaled.
std::vector<LComplex> expected(const std::vector<std::complex<T>>& col, Slot s,
                               const std::vector<T>& group) {
    const int64_t n = int64_t(col.size());
    const std::vector<LComplex>& w = roots(n, s.dir == Direction::Fwd);
    std::vector<LComplex> x(col.size()), y(col.size());
    for (int64_t k = 0; k < n; ++k)
        x[size_t(k)] = LComplex((long double)col[size_t(k)].real(),
                                (long double)col[size_t(k)].imag()) * twiddleOf(s, group, k);
    for (int64_t k = 0; k < n; ++k) {
        LComplex acc = 0;
        for (int64_t j = 0; j < n; ++j) acc += x[size_t(j)] * w[size_t(j * k % n)];
        y[size_t(k)] = acc * factorOf(s);
    }
    return y;
}

double columnError(const std::vector<std::complex<T>>& got, const std::vector<LComplex>& want,
                   long double factor = 1) {
    std::vector<T> flat;
    for (const auto& z : got) flat.insert(flat.end(), {z.real(), z.imag()});
    return relativeError(flat.data(), want, factor);
}

class ColumnKernel : public ::testing::TestWithParam<int> {
   protected:
    int64_t n = colCodeletSizes[size_t(GetParam())];
};

struct Layout {
    const char* name;
    int64_t inStride, outStride;  // out of place; in place uses inStride
};

// Every slot, every count rule, signed and zero strides, guard cells around and between the
// points; the input of an out-of-place call is untouched, and columns beyond the count keep
// their values.
TEST_P(ColumnKernel, EverySlotMatchesTheReference) {
    const std::vector<int64_t> counts = {0, -3, 1, L - 1, L, L + 1, 3 * L - 1};
    const Layout inplaceLayouts[] = {{"gaps between points", 2 * C + 6, 0},
                                     {"negative stride", -(2 * C + 6), 0}};
    const Layout ooplaceLayouts[] = {
        {"distinct strides, negative output", 2 * C + 4, -(2 * C + 10)},
        {"input stride 0", 0, 2 * C + 2}};
    const Columns x = randomColumns(n, uint32_t(n));
    Columns equalPoints = x;
    for (auto& col : equalPoints) col.assign(col.size(), col[0]);
    const std::vector<T> group = randomGroup(n, uint32_t(n + 1000));
    std::map<std::tuple<int, int, bool>, std::vector<std::vector<LComplex>>> references;
    for (const Slot s : allSlots()) {
        if (n == 1 && s.kind == ColKind::ColTwid) continue;  // the plain kernels, tested as such
        const bool inplace = s.place == sve256::Placement::Inplace;
        const void* aux = s.kind == ColKind::Scale     ? (const void*)&scale
                          : s.kind == ColKind::ColTwid ? (const void*)group.data()
                                                       : nullptr;
        for (const Layout& lay : inplace ? std::span(inplaceLayouts) : std::span(ooplaceLayouts)) {
            const Columns& input = lay.inStride == 0 ? equalPoints : x;
            // The reference depends on the direction, the kind and the input only, and Scale
            // differs from plain by the factor, applied in the comparison.
            const Slot unscaled{s.dir, s.kind == ColKind::Scale ? ColKind::Plain : s.kind, s.place};
            auto& want = references[{int(s.dir), int(unscaled.kind), lay.inStride == 0}];
            if (want.empty())
                for (int64_t b = 0; b < C; ++b)
                    want.push_back(expected(input[size_t(b)], unscaled, group));
            for (int64_t count : counts) {
                SCOPED_TRACE("N=" + std::to_string(n) + " " + s.name() + ", " + lay.name +
                             ", count " + std::to_string(count));
                Grid in(n, lay.inStride), out(n, inplace ? lay.inStride : lay.outStride);
                in.put(input);
                if (inplace) out = in;
                const std::vector<T> inBefore = in.buf, outBefore = out.buf;
                call(n, s, count, lay.inStride, lay.outStride, aux, in.at(), out.at());
                EXPECT_TRUE(sameBits(in.buf, inBefore)) << "input written";
                const int64_t done = std::max<int64_t>(count, 0);
                const std::set<size_t> written = out.cells(done);
                bool untouched = true;
                for (size_t i = 0; i < out.buf.size(); ++i)
                    if (!written.count(i))
                        untouched &= std::memcmp(&out.buf[i], &outBefore[i], sizeof(T)) == 0;
                EXPECT_TRUE(untouched) << "a value outside the transformed cells changed";
                for (int64_t b = 0; b < done; ++b)
                    EXPECT_LE(columnError(out.column(b), want[size_t(b)], factorOf(s)), errorBound(n))
                        << "column " << b;
            }
        }
    }
}

// Bit-for-bit promises: the predicated step computes a column as a full step does; Scale
// with s = 1 and ColTwid with a group of ones compute what the plain kernel does (the latter
// up to the sign of a zero); Ooplace with out == in gives the Inplace result, since every
// step loads all its points before it stores; Fwd is Bwd with i replaced by -i, so
// Fwd(x) = conj(Bwd(conj(x))) with the same twiddles (up to the sign of a zero: a
// difference that cancels exactly is +0 in both directions); where the size promises it,
// Fwd output k is Bwd output -k.
TEST_P(ColumnKernel, PromisesHoldBitForBit) {
    const int64_t stride = 2 * C + 2;
    const Columns x = randomColumns(n, uint32_t(7 * n));
    Columns conjX = x;
    for (auto& col : conjX)
        for (auto& z : col) z = std::conj(z);
    const std::vector<T> group = randomGroup(n, uint32_t(n + 2000));
    std::vector<T> conjGroup = group;
    for (size_t i = 1; i < conjGroup.size(); i += 2) conjGroup[i] = -conjGroup[i];
    std::vector<T> ones;
    for (int64_t m = 1; m < n; ++m) ones.insert(ones.end(), {T(1), T(0)});
    const T one = T(1);
    // The slot on input x, in place or into a separate output.
    auto run = [&](Slot s, const void* aux, const Columns& input, int64_t count = C) {
        Grid in(n, stride), out(n, stride);
        in.put(input);
        if (s.place == sve256::Placement::Inplace) out = in;
        call(n, s, count, stride, stride, aux, in.at(), out.at());
        return out;
    };
    // a equals b point by point, or b conjugated, or b at the mirrored point (N - k) mod N.
    auto same = [&](const Grid& a, const Grid& b, bool signOfZeroMayDiffer,
                    bool conjugate = false, bool mirror = false) {
        for (int64_t col = 0; col < C; ++col)
            for (int64_t k = 0; k < n; ++k) {
                const auto u = a.column(col)[size_t(k)];
                const auto w = b.column(col)[size_t(mirror ? (n - k) % n : k)];
                const auto v = conjugate ? std::conj(w) : w;
                const bool eq = signOfZeroMayDiffer ? u == v : std::memcmp(&u, &v, sizeof u) == 0;
                if (!eq) return false;
            }
        return true;
    };
    for (int d = 0; d < 2; ++d) {
        for (int p = 0; p < 2; ++p) {
            const auto dir = Direction(d);
            const auto place = sve256::Placement(p);
            const Slot plain{dir, ColKind::Plain, place}, scaled{dir, ColKind::Scale, place},
                twid{dir, n == 1 ? ColKind::Plain : ColKind::ColTwid, place};
            SCOPED_TRACE("N=" + std::to_string(n) + " " + plain.name());
            const Grid ref = run(plain, nullptr, x);
            EXPECT_TRUE(same(run(scaled, &one, x), ref, false)) << "Scale with s = 1";
            EXPECT_TRUE(same(run(twid, ones.data(), x), ref, true))
                << "ColTwid with a group of ones";
            for (const Slot s : {plain, scaled, twid}) {
                const void* aux = s.kind == ColKind::Scale ? (const void*)&scale : group.data();
                const Grid all = run(s, aux, x);
                // Column b alone, in a predicated step of one column.
                Grid in(n, stride), each(n, stride);
                in.put(x);
                if (place == sve256::Placement::Inplace) each = in;
                for (int64_t b = 0; b < C; ++b)
                    call(n, s, 1, stride, stride, aux, in.at() + 2 * b, each.at() + 2 * b);
                EXPECT_TRUE(same(all, each, false)) << s.name() << ": steps of one column";
                if (place == sve256::Placement::Ooplace) {
                    Grid io(n, stride);
                    io.put(x);
                    call(n, s, C, stride, stride, aux, io.at(), io.at());
                    const Slot inplace{dir, s.kind, sve256::Placement::Inplace};
                    EXPECT_TRUE(same(run(inplace, aux, x), io, false)) << s.name() << ": out == in";
                }
                if (dir == Direction::Bwd) {
                    const Slot f{Direction::Fwd, s.kind, place};
                    const Grid fwd = run(f, aux, x);
                    EXPECT_TRUE(same(fwd, run(s, aux, conjX), true, true))
                        << f.name() << " against the conjugate of " << s.name();
                    if (mirrorsExactly(n)) {
                        const void* mirrorAux =
                            s.kind == ColKind::ColTwid ? conjGroup.data() : aux;
                        EXPECT_TRUE(same(fwd, run(s, mirrorAux, x), false, false, true))
                            << f.name() << " against " << s.name() << " mirrored";
                    }
                }
            }
        }
    }
}

// An impulse at every point, one column each (column j holds the impulse at point j, the
// columns packed): the outputs are the roots w^(jk), times the twiddle of point j in the
// column-twiddle kind and times s when scaled, so a wrong index map or a constant or twiddle
// in the wrong place shows at once. The impulse at point 0 gives exactly 1 (s) everywhere.
TEST_P(ColumnKernel, ImpulsesAtEveryPoint) {
    const int64_t S = 2 * n;
    const std::vector<T> group = randomGroup(n, uint32_t(n + 3000));
    std::vector<T> impulses(size_t(2 * n * n), T(0));
    for (int64_t j = 0; j < n; ++j) impulses[size_t(2 * j + j * S)] = T(1);
    for (const Slot s : allSlots()) {
        if (n == 1 && s.kind == ColKind::ColTwid) continue;
        SCOPED_TRACE("N=" + std::to_string(n) + " " + s.name());
        const bool inplace = s.place == sve256::Placement::Inplace;
        const void* aux = s.kind == ColKind::Scale ? (const void*)&scale : group.data();
        std::vector<T> in = impulses, out(impulses.size(), guardValue());
        call(n, s, n, S, S, aux, in.data(), inplace ? in.data() : out.data());
        const std::vector<T>& y = inplace ? in : out;
        const T one = s.kind == ColKind::Scale ? scale : T(1);
        const std::vector<LComplex>& w = roots(n, s.dir == Direction::Fwd);
        for (int64_t j = 0; j < n; ++j) {
            std::vector<std::complex<T>> got(static_cast<size_t>(n));
            std::vector<LComplex> want(static_cast<size_t>(n));
            for (int64_t k = 0; k < n; ++k) {
                got[size_t(k)] = {y[size_t(2 * j + k * S)], y[size_t(2 * j + k * S + 1)]};
                want[size_t(k)] = factorOf(s) * twiddleOf(s, group, j) * w[size_t(j * k % n)];
                if (j == 0)
                    EXPECT_TRUE(got[size_t(k)] == std::complex<T>(one, T(0))) << "point 0 to " << k;
            }
            EXPECT_LE(columnError(got, want), errorBound(n)) << "impulse at point " << j;
        }
    }
}

// Mapped memory followed by an inaccessible page: a kernel that reads or writes a value it
// should not faults.
class EdgeOfMemory {
   public:
    EdgeOfMemory() {
        page_ = size_t(sysconf(_SC_PAGESIZE));
        const size_t bytes = 4 * page_;
        base_ = static_cast<char*>(
            mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        mprotect(base_ + 3 * page_, page_, PROT_NONE);
    }
    ~EdgeOfMemory() { munmap(base_, 4 * page_); }
    // `values` values of T that end where the inaccessible page begins.
    T* last(size_t values) { return reinterpret_cast<T*>(base_ + 3 * page_) - values; }
    T* inaccessible() { return reinterpret_cast<T*>(base_ + 3 * page_); }

   private:
    size_t page_;
    char* base_;
};

// A predicated step reads and writes only its columns: the columns and the twiddle group end
// at an inaccessible page. A count of 0 reads no data and no twiddle; a negative count reads
// no data.
TEST_P(ColumnKernel, ReadsNothingOutsideItsColumns) {
    EdgeOfMemory inMem, outMem, auxMem;
    T* group = auxMem.last(size_t(2 * (n - 1)));
    const std::vector<T> g = randomGroup(n, 5);
    std::copy(g.begin(), g.end(), group);
    T* s = auxMem.last(1);
    for (const Slot slot : allSlots()) {
        if (n == 1 && slot.kind == ColKind::ColTwid) continue;
        SCOPED_TRACE("N=" + std::to_string(n) + " " + slot.name());
        const void* aux = slot.kind == ColKind::Plain   ? nullptr
                          : slot.kind == ColKind::Scale ? (const void*)s
                                                        : (const void*)group;
        if (slot.kind == ColKind::Scale) *s = scale;
        for (int64_t count = 1; count < L; ++count) {
            // Points packed one after the other: the last point of the step ends at the page.
            const int64_t stride = 2 * count;
            T* in = inMem.last(size_t(n * stride));
            T* out = outMem.last(size_t(n * stride));
            const std::vector<T> x = randomValues(size_t(n * stride), uint32_t(count));
            std::copy(x.begin(), x.end(), in);
            call(n, slot, count, stride, stride, aux, in,
                 slot.place == sve256::Placement::Inplace ? in : out);
        }
        const void* noTwiddles =
            slot.kind == ColKind::ColTwid ? (const void*)auxMem.inaccessible() : aux;
        call(n, slot, 0, 2, 2, noTwiddles, inMem.inaccessible(), outMem.inaccessible());
        call(n, slot, -3, 2, 2, aux, inMem.inaccessible(), outMem.inaccessible());
    }
}

std::string sizeName(const ::testing::TestParamInfo<int>& info) {
    return "N" + std::to_string(colCodeletSizes[size_t(info.param)]);
}

INSTANTIATE_TEST_SUITE_P(AllRows, ColumnKernel, ::testing::Range(0, rows), sizeName);

// Every slot of every row holds a kernel of its own, except that size 1's column-twiddle
// slots hold its plain kernels: 12 distinct kernels a row, 8 in row 0.
TEST(ColCodeletTable, EveryRowHoldsDistinctKernels) {
    std::set<KernelPtr> seen;
    for (int r = 0; r < rows; ++r) {
        for (int s = 0; s < colSlotsPerRow; ++s) {
            SCOPED_TRACE("size " + std::to_string(colCodeletSizes[size_t(r)]) + " slot " +
                         std::to_string(s));
            ASSERT_NE(entry(r, s), nullptr);
            const bool twid = s % 6 >= 4;
            if (r == 0 && twid)
                EXPECT_EQ(entry(r, s), entry(r, s - 4));
            else
                EXPECT_TRUE(seen.insert(entry(r, s)).second) << "a kernel serves two slots";
        }
    }
    EXPECT_EQ(seen.size(), size_t(12 * rows - 4));
}

}  // namespace
}  // namespace zelk::fft::testing
