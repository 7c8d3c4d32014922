// Host functions that write the twiddle tables of a plan into its twiddle range.
#pragma once

#include <cstdint>

#include "zelk/core.h"

namespace zelk::fft {

// Row twiddles of a split plan (real = false, n = 0), the chirp tables of a Bluestein plan
// (real = false, n = its length) or the post-processing twiddles of a real transform
// (real = true, n = half length), for the factor record at record, written from dst on.
template <int L, class T>
ZELK_CORE_API void writeRowTwidTable(bool real, int64_t n, const int32_t* record, T* dst);

// Column twiddles of the record's column passes, written from dst on.
template <class T>
ZELK_CORE_API void writeColTwidTable(const int32_t* record, T* dst);

}  // namespace zelk::fft
