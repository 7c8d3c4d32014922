// The block copies of the blocked strided plans: each row piece is 64 bytes, two vectors.
#include "plans/complex/blocked.h"

#include "kernels/sve.h"

namespace zelk::fft::sve256 {
namespace {

using O = VecOps<Element>;
using V = O::V;
constexpr int64_t E = elementsPerVector<Element>;

// Whole-vector load of E elements; each 64-byte row piece is two such vectors, at p and p + E.
ZK_INLINE V load(const Element* p) { return svld1(O::all(), O::mem(p)); }
ZK_INLINE void store(Element* p, V v) { svst1(O::all(), O::mem(p), v); }
// Non-temporal store hint, used for every write back into the strided rows.
ZK_INLINE void storeStreaming(Element* p, V v) { svstnt1(O::all(), O::mem(p), v); }

}  // namespace

void gatherBlock(int64_t count, int64_t stride, const Element* rows, Element* buf) {
    int64_t r = 0;
    // Two rows per iteration, four loads before four stores, with buffer rows kept 2E apart. For
    // count 5 the loop copies rows 0 to 3 and the check below copies row 4.
    for (; r + 2 <= count; r += 2, rows += 2 * stride, buf += 4 * E) {
        const V a0 = load(rows), a1 = load(rows + E);
        const V b0 = load(rows + stride), b1 = load(rows + stride + E);
        store(buf, a0);
        store(buf + E, a1);
        store(buf + 2 * E, b0);
        store(buf + 3 * E, b1);
    }
    if (r < count) {
        const V a0 = load(rows), a1 = load(rows + E);
        store(buf, a0);
        store(buf + E, a1);
    }
}

void scatterBlock(int64_t count, int64_t stride, const Element* buf, Element* rows) {
    int64_t r = 0;
    // Mirror of gatherBlock: buffer rows are read contiguously and streamed into rows stride
    // apart.
    for (; r + 2 <= count; r += 2, rows += 2 * stride, buf += 4 * E) {
        const V a0 = load(buf), a1 = load(buf + E), b0 = load(buf + 2 * E), b1 = load(buf + 3 * E);
        storeStreaming(rows, a0);
        storeStreaming(rows + E, a1);
        storeStreaming(rows + stride, b0);
        storeStreaming(rows + stride + E, b1);
    }
    if (r < count) {
        const V a0 = load(buf), a1 = load(buf + E);
        storeStreaming(rows, a0);
        storeStreaming(rows + E, a1);
    }
}

void swapBlock(int64_t count, int64_t stride, Element* buf, Element* rows) {
    // Buffer row r is read before it is refilled, so one 2E-value slot first gives up the finished
    // piece and then takes the row's next piece, 2E values further on.
    for (int64_t r = 0; r < count; ++r, rows += stride, buf += 2 * E) {
        storeStreaming(rows, load(buf));
        storeStreaming(rows + E, load(buf + E));
        const V next0 = load(rows + 2 * E), next1 = load(rows + 3 * E);
        store(buf, next0);
        store(buf + E, next1);
    }
}

}  // namespace zelk::fft::sve256
