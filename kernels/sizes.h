// The sorted kernel size lists and the lower-bound row lookup shared by every table.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace zelk::fft::sve256 {

// Sizes of the whole-transform (block) kernels. The half-precision library adds eight
// sizes above 64; the double-precision one lacks 45, 50, 54 and 60.
template <class T>
struct BlockSizes;

template <>
struct BlockSizes<float> {
    static constexpr std::array<int32_t, 33> list{1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                                  12, 13, 14, 15, 16, 18, 20, 21, 24, 25, 27,
                                                  28, 30, 32, 36, 40, 45, 48, 50, 54, 60, 64};
};
template <>
struct BlockSizes<_Float16> {
    static constexpr std::array<int32_t, 41> list{
        1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 18, 20, 21, 24, 25,
        27, 28, 30, 32, 36, 40, 45, 48, 50, 54, 60, 64, 72, 75, 80, 90, 96, 108, 120, 128};
};
template <>
struct BlockSizes<double> {
    static constexpr std::array<int32_t, 29> list{1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                                                  11, 12, 13, 14, 15, 16, 18, 20, 21, 24,
                                                  25, 27, 28, 30, 32, 36, 40, 48, 64};
};

template <class T>
inline constexpr auto& blockCodeletSizes = BlockSizes<T>::list;

// Sizes of the column kernels, the same in every build.
inline constexpr std::array<int32_t, 34> colCodeletSizes{
    1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 18,
    20, 21, 22, 24, 25, 26, 27, 28, 30, 32, 33, 35, 36, 40, 42, 45, 64};

// Radices of the row-pass kernels, the same in every build.
inline constexpr std::array<int32_t, 19> rowCodeletSizes{2,  3,  4,  5,  6,  7,  8,  9,  10, 12,
                                                         14, 15, 16, 18, 20, 21, 24, 32, 64};

// Index of the first entry not less than n (branch-free bisection over the whole list).
// No equality check: callers only look up sizes that the list holds.
inline constexpr int64_t lowerBound(std::span<const int32_t> list, int64_t n) {
    int64_t first = 0;
    int64_t len = int64_t(list.size());
    while (len > 0) {
        const int64_t half = len / 2;
        const bool less = list[size_t(first + half)] < n;
        first = less ? first + half + 1 : first;
        len = less ? len - half - 1 : half;
    }
    return first;
}

// Exact membership test on a sorted list.
inline constexpr bool contains(std::span<const int32_t> list, int64_t n) {
    const int64_t i = lowerBound(list, n);
    return i < int64_t(list.size()) && list[size_t(i)] == n;
}

}  // namespace zelk::fft::sve256
