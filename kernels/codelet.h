// Kernel function types and the constant kernel table.
//
// Every DFT kernel is reached through `codeletTable` (the radix-16 group passes excepted):
// three arrays of function pointers back to back, one row per entry of the matching size
// list. Plans look their kernels up once, when they are constructed.
#pragma once

#include <cassert>
#include <cstdint>

#include "kernels/precision.h"
#include "kernels/sizes.h"

namespace zelk::fft::sve256 {

template <class T>
using BlockCodeletInplace = void (*)(int64_t count, int64_t dist, const void* aux, T* data);
template <class T>
using BlockCodeletOoplace = void (*)(int64_t count, int64_t inDist, int64_t outDist,
                                     const void* aux, const T* in, T* out);
template <class T>
using ColCodeletInplace = void (*)(int64_t count, int64_t stride, const void* aux, T* data);
template <class T>
using ColCodeletOoplace = void (*)(int64_t count, int64_t inStride, int64_t outStride,
                                   const void* aux, const T* in, T* out);
template <class T>
using RowCodelet = void (*)(int64_t count, int64_t outStride, const T* tw, const T* in, T* out);

// One level of the radix-16 recursion on the 16 rows data + k stride (k = 0 .. 15), each of
// groups classes of cols complex values (cols a multiple of L; less than L transforms
// nothing): class g > 0 twiddled by group g - 1 of tw (15 values; conjugated by Fwd), then
// 16-point DFTs in place. Returns tw + 15 (groups - 1) complex values. Called by name.
const Element* radix16GroupPassBwd(int64_t groups, int64_t cols, int64_t stride, const Element* tw,
                                   Element* data);
const Element* radix16GroupPassFwd(int64_t groups, int64_t cols, int64_t stride, const Element* tw,
                                   Element* data);

// Table entries are stored type-erased; the slot decides the real type.
using KernelPtr = void (*)();

inline constexpr int blockSlotsPerRow = 8;
inline constexpr int colSlotsPerRow = 12;
inline constexpr int rowSlotsPerRow = 2;

enum class Direction : int { Bwd = 0, Fwd = 1 };
enum class BlockKind : int { Plain = 0, Scale = 1 };
enum class ColKind : int { Plain = 0, Scale = 1, ColTwid = 2 };
enum class Placement : int { Inplace = 0, Ooplace = 1 };

constexpr int blockSlot(Direction d, BlockKind k, Placement p) {
    return 4 * int(d) + 2 * int(k) + int(p);
}
constexpr int colSlot(Direction d, ColKind k, Placement p) {
    return 6 * int(d) + 2 * int(k) + int(p);
}

template <class T>
struct CodeletTable {
    static constexpr int blockRows = int(blockCodeletSizes<T>.size());
    static constexpr int colRows = int(colCodeletSizes.size());
    static constexpr int rowRows = int(rowCodeletSizes.size());

    KernelPtr block[blockRows * blockSlotsPerRow];
    KernelPtr col[colRows * colSlotsPerRow];
    KernelPtr row[rowRows * rowSlotsPerRow];
};

// Defined once per library, for its element type, by kernels/codelet_table.cpp.
extern const CodeletTable<Element> codeletTable;

// Kernel of size n (looked up by lower bound) in the given slot of blockCodeletTable.
template <class Fn>
Fn blockKernel(int64_t n, int slot) {
    const int64_t row = lowerBound(blockCodeletSizes<Element>, n);
    assert(row < int64_t(blockCodeletSizes<Element>.size()) &&
           blockCodeletSizes<Element>[size_t(row)] == n);
    return reinterpret_cast<Fn>(codeletTable.block[row * blockSlotsPerRow + slot]);
}

template <class Fn>
Fn colKernel(int64_t n, int slot) {
    const int64_t row = lowerBound(colCodeletSizes, n);
    assert(row < int64_t(colCodeletSizes.size()) && colCodeletSizes[size_t(row)] == n);
    return reinterpret_cast<Fn>(codeletTable.col[row * colSlotsPerRow + slot]);
}

template <class Fn>
Fn rowKernel(int64_t radix, int slot) {
    const int64_t row = lowerBound(rowCodeletSizes, radix);
    assert(row < int64_t(rowCodeletSizes.size()) && rowCodeletSizes[size_t(row)] == radix);
    return reinterpret_cast<Fn>(codeletTable.row[row * rowSlotsPerRow + slot]);
}

}  // namespace zelk::fft::sve256
