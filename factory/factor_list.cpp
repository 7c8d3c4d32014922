// Factor lists of whole shapes: one record per dimension, with the Bluestein fallback for
// lengths that do not split.
#include "factory/planning.h"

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

}  // namespace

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

}  // namespace zelk::fft::sve256
