// Twiddle storage of a plan tree, in elements of T, from the factor records of its shape.
// The plan constructors write exactly the tables counted here.
#include <algorithm>
#include <limits>

#include "factory/planning.h"

namespace zelk::fft::sve256 {
namespace {

// Sizes are summed in 128 bits: lengths up to 2^63 cannot overflow. The total of a shape is
// exact or refused; the parts of it that plans place (always within an accepted total) are
// saturated.
using Wide = __int128;

template <class T>
constexpr int L = lanesPerVector<T>;

Wide roundUp(Wide x, Wide q) {
    return (x + q - 1) / q * q;
}

template <class T>
int64_t saturate(Wide total) {
    constexpr int64_t cap = std::numeric_limits<int64_t>::max() / (2 * L<T>)*(2 * L<T>);
    return int64_t(std::min(total, Wide(cap)));
}

// Walks the factors of one record, a run (radix << 16 | count) counting as count factors.
// Calls stage(m, f) for every factor f after the running product m of the ones before it
// and returns the product of all.
template <class Stage>
Wide walkFactors(const int32_t* record, int count, Stage stage) {
    Wide m = 1;
    for (int i = 1; i <= count; ++i) {
        const int32_t f = record[i];
        const Wide radix = f >= 0x10000 ? f >> 16 : f;
        const int stages = f >= 0x10000 ? f & 0xFFFF : 1;
        for (int s = 0; s < stages; ++s) {
            stage(m, radix);
            m *= radix;
        }
    }
    return m;
}

// Complex twiddles of the stages after the first: (m - 1)(f - 1) for a stage of radix f
// after a running product m.
Wide stageSum(const int32_t* record, int count) {
    Wide sum = 0;
    walkFactors(record, count, [&](Wide m, Wide f) { sum += (m - 1) * (f - 1); });
    return sum;
}

Wide wideLength(const int32_t* record) {
    return walkFactors(record, recordFactorCount(record[0]), [](Wide, Wide) {});
}

// The last pass reads rows of L values: full rows take fk - 1 twiddles per value, the
// m mod L trailing values pad(fk) each.
template <class T>
Wide contiguousPart(const int32_t* record) {
    const int k = recordFactorCount(record[0]);
    if (k < 2) return 0;
    const Wide m = walkFactors(record, k - 1, [](Wide, Wide) {});
    const Wide fk = record[k];
    const Wide lastPass = roundUp(stageSum(record, k - 1), L<T>) +
                          (fk - 1) * (m - m % L<T>)+(m % L<T>)*pad<T>(int64_t(fk));
    return roundUp(2 * lastPass, 2 * L<T>);
}

template <class T>
Wide stridedPart(const int32_t* record) {
    const int k = recordFactorCount(record[0]);
    return k < 2 ? 0 : roundUp(2 * stageSum(record, k), 2 * L<T>);
}

// Chirp of length n and transformed chirp of the padded length.
template <class T>
Wide bluesteinPart(int64_t n, const int32_t* record) {
    return roundUp(2 * Wide(n), 2 * L<T>) + roundUp(2 * wideLength(record), 2 * L<T>);
}

template <class T>
Wide contiguousWithBluestein(int64_t n, const int32_t* record) {
    const Wide blue = (record[0] & recordBluestein) ? bluesteinPart<T>(n, record) : 0;
    return contiguousPart<T>(record) + blue;
}

template <class T>
Wide realLastPart(int64_t h, const int32_t* record, bool offsetOnly) {
    const Wide post = offsetOnly ? 0 : roundUp(h - h % 2, 2 * L<T>);
    return contiguousWithBluestein<T>(h, record) + post;
}

// The headers first: when b is the shorter record, the list may end right behind it.
bool sameRecord(const int32_t* a, const int32_t* b) {
    return a[0] == b[0] && std::equal(a + 1, a + recordFactorCount(a[0]) + 1, b + 1);
}

}  // namespace

template <class T>
int64_t pad(int64_t r) {
    if (r % L<T> == 1) return r - 1;
    int64_t p = r;
    while ((p & (p - 1)) != 0 && p % L<T> != 0) ++p;
    return p;
}

template <class T>
int64_t splitTwiddleSize(const int32_t* record) {
    return saturate<T>(contiguousPart<T>(record));
}

template <class T>
int64_t rowTwiddleOffset(const int32_t* record) {
    const int k = recordFactorCount(record[0]);
    return k < 3 ? 0 : saturate<T>(roundUp(2 * stageSum(record, k - 1), 2 * L<T>));
}

int64_t recordLength(const int32_t* record) {
    return int64_t(wideLength(record));
}

template <class T>
int64_t twiddleSize(uint64_t rank, const FftDim* dims, int factorMode, const int32_t* factors) {
    Wide total = 0;
    const int32_t* record = factors;
    for (uint64_t i = 0; i < rank; ++i) {
        if (record[0] == 0) break;
        const bool last = i + 1 == rank;
        if (last && factorMode == contiguousLast) {
            total += contiguousWithBluestein<T>(dims[i].n, record);
            break;
        }
        if (last && factorMode == realHalfLast) {
            total += realLastPart<T>(dims[i].n / 2, record, false);
            break;
        }
        const int32_t* next = record + recordFactorCount(record[0]) + 1;
        const bool beforeContiguousLast = i + 2 == rank && factorMode != allStrided;
        // An outer dimension shares the tables of the next one when both have the same
        // record and the same length; equal records alone are not enough, since distinct
        // lengths can pad to the same Bluestein record.
        const bool shared = !last && !beforeContiguousLast && sameRecord(record, next) &&
                            dims[i].n == dims[i + 1].n;
        if (!shared) {
            total += (record[0] & recordBluestein) ? contiguousWithBluestein<T>(dims[i].n, record)
                                                   : stridedPart<T>(record);
        }
        record = next;
    }
    const bool fits = total <= Wide(std::numeric_limits<int64_t>::max());
    return fits && CheckedSize(int64_t(total)).addressable<T>() ? int64_t(total) : -1;
}

template <class T>
int64_t rcTwiddleSize(int64_t h, const int32_t* record, bool offsetOnly) {
    return saturate<T>(realLastPart<T>(h, record, offsetOnly));
}

template int64_t pad<Element>(int64_t);
template int64_t twiddleSize<Element>(uint64_t, const FftDim*, int, const int32_t*);
template int64_t rcTwiddleSize<Element>(int64_t, const int32_t*, bool);
template int64_t splitTwiddleSize<Element>(const int32_t*);
template int64_t rowTwiddleOffset<Element>(const int32_t*);

}  // namespace zelk::fft::sve256
