// Factor lists of whole shapes: one record per dimension, with the Bluestein fallback for
// lengths that do not split.
#include <algorithm>

#include "factory/planning.h"
#include "kernels/sizes.h"

namespace zelk::fft::sve256 {
namespace {

bool validShape(uint64_t rank, const FftDim* dims) {
    for (uint64_t i = 0; i < rank; ++i)
        if (dims[i].n < 1 || dims[i].inStride < 0 || dims[i].outStride < 0) return false;
    return true;
}

// Appends the record of n from factorise, or else the Bluestein record of its padded
// length; false when not even a padded length fits in int64.
template <class T>
bool appendDimension(int64_t n, int (*factorise)(int64_t, FactorList*), FactorList* list) {
    if (factorise(n, list)) return true;
    const int64_t m = bluesteinLength<T>(n);
    if (m < 0) return false;
    const size_t header = list->size();
    factorContiguousDim<T>(m, list);
    (*list)[header] |= recordBluestein;
    return true;
}

// A factor word in position i of a record of count factors.
template <class T>
bool wellFormedFactor(int32_t f, int i, int count) {
    constexpr int32_t largest = std::max(blockCodeletSizes<T>.back(), colCodeletSizes.back());
    if (f >= 1 && f <= largest) return true;
    // A run longer than 15 stages is a length beyond int64 on its own.
    const int64_t stages = int64_t(f) - radix16Run;
    return count == 3 && i == 2 && stages >= 1 && stages <= 15;
}

}  // namespace

bool sameRecords(const FactorList& own, const int32_t* given) {
    if (!given || own.empty() || own[0] == 0) return false;
    for (size_t i = 0; i < own.size(); ++i)
        if (given[i] != own[i]) return false;
    return true;
}

template <class T>
bool wellFormedRecords(uint64_t rank, const int32_t* factors) {
    if (rank == 0) return true;
    if (!factors) return false;
    const int32_t* record = factors;
    for (uint64_t d = 0; d < rank; ++d) {
        const int32_t header = record[0];
        if (header == 0) return true;
        const int count = recordFactorCount(header);
        if ((header & ~(0xFF | recordBluestein)) != 0 || count < 1 || count > 3) return false;
        for (int i = 1; i <= count; ++i)
            if (!wellFormedFactor<T>(record[i], i, count)) return false;
        record = nextRecord(record);
    }
    return true;
}

template <class T>
void buildFactorList(uint64_t rank, const FftDim* dims, int factorMode, FactorList* list) {
    const size_t start = list->size();
    bool ok = validShape(rank, dims);
    for (uint64_t i = 0; ok && i < rank; ++i) {
        if (i + 1 < rank || factorMode == allStrided) {
            ok = appendDimension<T>(dims[i].n, factorStridedDim<T>, list);
        } else {
            const int64_t n = factorMode == realHalfLast ? dims[i].n / 2 : dims[i].n;
            ok = appendDimension<T>(n, factorContiguousDim<T>, list);
        }
    }
    if (!ok) {
        list->resize(start);
        list->push_back(0);
    }
}

template void buildFactorList<Element>(uint64_t, const FftDim*, int, FactorList*);
template bool wellFormedRecords<Element>(uint64_t, const int32_t*);

}  // namespace zelk::fft::sve256
