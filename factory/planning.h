// Planning helpers shared by the factories, the plan builders and the tests: factor
// records, the length factorisers with their split tables, shape rounding and twiddle sizes.
#pragma once

#include <cstdint>
#include <span>
#include <unordered_map>

#include "factory/checked_size.h"
#include "kernels/precision.h"
#include "zelk/fft/types.h"

namespace zelk::fft::sve256 {

// Factor record layout: a header word (low byte = number of factors that follow, plus
// recordBluestein for a padded Bluestein length; 0 marks an invalid or unsupported request)
// followed by the factors. A factor of radix16Run + c stands for c radix-16 stages.
inline constexpr int32_t recordBluestein = 0x100;
inline constexpr int32_t radix16Run = 16 << 16;

inline constexpr int recordFactorCount(int32_t header) {
    return header & 0xFF;
}

// The record of the next dimension, behind the header and the factors of this one.
template <class Word>
Word* nextRecord(Word* record) {
    return record + 1 + recordFactorCount(record[0]);
}

// How the dimensions of a shape are factored and their twiddles sized.
enum FactorMode : int {
    allStrided = 0,      // every dimension, the last included, is strided
    contiguousLast = 1,  // the last dimension is contiguous complex
    realHalfLast = 2,    // the last dimension is real, even and above E: factored at n/2
};

// Complex data is contiguous in the last dimension when its strides are the default (0) or
// one complex value (2); a last length of 1 counts only at rank 1. Out of place the output
// stride is tested as well.
inline bool lastContiguous(int64_t rank, const FftDim* dims, bool outOfPlace) {
    const FftDim& last = dims[rank - 1];
    const auto unit = [](int64_t stride) { return stride == 0 || stride == 2; };
    return (rank == 1 || last.n >= 2) && unit(last.inStride) &&
           (!outOfPlace || unit(last.outStride));
}

// A real last dimension of even length above E is transformed at half length (factored
// at n/2, factorMode 2); any other is pair-packed (factored at n, factorMode 1).
template <class T>
constexpr bool realHalfLength(int64_t n) {
    return n % 2 == 0 && n > elementsPerVector<T>;
}
template <class T>
constexpr int realFactorMode(int64_t n) {
    return realHalfLength<T>(n) ? realHalfLast : contiguousLast;
}

// A fixed split of one length: [2, middle, inner] (kind 1) or [3, outer, middle, inner]
// (kind 2); kind 0 is no entry.
struct SizeSplit {
    int32_t inner;
    int32_t middle;
    int32_t outer;
    uint8_t kind;
};

struct SplitEntry {
    int64_t n;
    SizeSplit split;
};

using SplitTable = std::unordered_map<int64_t, SizeSplit>;

// Filled once at load time from this build's lists; read-only afterwards.
extern SplitTable contiguousSplitTable;
extern SplitTable stridedSplitTable;

// This build's constant split lists, in ascending order of length.
std::span<const SplitEntry> contiguousSplitList();
std::span<const SplitEntry> stridedSplitList();

// Refills table from list; when a length occurs twice, its first split stays.
void fillSplitTable(std::span<const SplitEntry> list, SplitTable& table);
void initSplitTables();

// Append the record of n to list (when not null) and return its factor count, or return 0
// and append nothing when n does not split into kernel sizes.
template <class T>
int factorContiguousDim(int64_t n, FactorList* list);
template <class T>
int factorStridedDim(int64_t n, FactorList* list);

// Smallest length >= n that the factoriser splits, or -1 when none fits in int64.
template <class T>
int64_t nextContiguousLength(int64_t n);
template <class T>
int64_t nextStridedLength(int64_t n);

// Padded Bluestein length of n: the smallest contiguous split length >= 2n - 1, or -1
// when none fits in int64.
template <class T>
int64_t bluesteinLength(int64_t n);

// Appends one record per dimension, or the single 0 when the shape is invalid (a length
// below 1, a negative stride) or some dimension has no representable split. rank >= 1.
template <class T>
void buildFactorList(uint64_t rank, const FftDim* dims, int factorMode, FactorList* list);

// Whether given starts with exactly the words of own, a list of records that is not the
// single 0: compared word by word up to the first difference, so that nothing past own's
// length is read, nor past a word of given that differs.
bool sameRecords(const FactorList& own, const int32_t* given);

// Whether the rank records at factors (up to a 0 header, which ends a list) have the forms
// that the factorisers write: 1 to 3 factors, no header bit but the Bluestein bit, factors
// from 1 to the largest kernel size, and runs of 1 to 15 radix-16 stages only in the middle
// of three. No word past a malformed header is read.
template <class T>
bool wellFormedRecords(uint64_t rank, const int32_t* factors);

// How the data of a request lies, for the sizes that requestSizesFit forms.
enum class DataLayout : uint8_t {
    Complex,         // complex points on both sides, 2 elements of T each
    ComplexColumns,  // rank 1 over strided complex points: distances 0 and 2 are adjacent columns
    RealInplace,     // real rows of (n|1) + 1 values that hold their half spectra
    RealOoplace,     // real rows of n values in, half spectra of (n|1) + 1 values out
    SplitStage,      // backward split stage: input strides in the real rows, output ones in
                     // lastBins, the last dimension {n, unused, lastBins columns}
};

// Whether every size that the plans of a request form from its numbers is addressable
// (its bytes fit in int64), on both sides: the elements of one transform, each dimension's
// length times its stride (zero strides standing for the packed default), the highest
// offset that a transform reaches and, with a batch, the count times each distance and the
// offsets of the whole batch. A rank whose signed reading is negative fits nothing.
template <class T>
bool requestSizesFit(uint64_t rank, const FftDim* dims, DataLayout layout, const FftBatch* batch,
                     bool outOfPlace);

// Row-twiddle count that the last pass of radix r reserves for each of the m mod L
// trailing values of a last pass.
template <class T>
int64_t pad(int64_t r);

// Twiddle elements of T for the records at factors (one per dimension of dims). Always a
// multiple of 2L; -1 when the tables would not be addressable (their bytes do not fit in
// int64), and the request is refused.
template <class T>
int64_t twiddleSize(uint64_t rank, const FftDim* dims, int factorMode, const int32_t* factors);

// Twiddle elements of T of the tables of one contiguous record without its Bluestein
// additions: the middle-pass groups or radix-16 stage tables, then the row table of the
// last pass (0 for a single factor). A Bluestein plan's chirp tables start behind them.
template <class T>
int64_t splitTwiddleSize(const int32_t* record);

// Where the row table of a contiguous record starts behind the tables of its middle
// stages, in elements of T: their size rounded up to a multiple of 2L (0 below three
// factors).
template <class T>
int64_t rowTwiddleOffset(const int32_t* record);

// The length a record's factors multiply to (a run of c radix-R stages counting R^c).
int64_t recordLength(const int32_t* record);

// Twiddle elements of the last dimension of a real shape of half length h with the given
// record; with offsetOnly, where its real post-processing twiddles begin.
template <class T>
int64_t rcTwiddleSize(int64_t h, const int32_t* record, bool offsetOnly);

}  // namespace zelk::fft::sve256
