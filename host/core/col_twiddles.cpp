// Stand-in for the host's column-twiddle writer: the column twiddles of the strided split,
// strided radix-16, blocked and two-pass plans, for the factor record they are given.
//
// A record [k, f1, ..., fk] (k >= 2) is run as k column passes (a radix-16 run as its
// stages); the regions of passes 2 .. k follow one another from dst on (host/core/
// col_groups.h), and zeros fill the rest of the last vector of 2L values of T, so that
// exactly the range that the planner reserves for the record is written. A single-factor
// record has no twiddles. Every value is computed in binary128 and rounded once.
#include <cstdint>

#include "host/core/col_groups.h"
#include "zelk/fft/twiddle_writers.h"

namespace zelk::fft {

template <class T>
void writeColTwidTable(const int32_t* record, T* dst) {
    const int k = record[0] & 0xFF;
    if (k < 2) return;
    T* const start = dst;
    dst = standin::writeColumnPasses(record + 1, k, dst);
    // Values of T per vector: 2L = 32 bytes.
    constexpr int64_t perVector = 32 / int64_t(sizeof(T));
    while ((dst - start) % perVector != 0) *dst++ = T(0);
}

template void writeColTwidTable<_Float16>(const int32_t*, _Float16*);
template void writeColTwidTable<float>(const int32_t*, float*);
template void writeColTwidTable<double>(const int32_t*, double*);

}  // namespace zelk::fft
