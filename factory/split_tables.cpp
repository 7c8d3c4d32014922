// The per-build split tables and their load-time initialisation.
#include <span>

#include "factory/planning.h"

namespace zelk::fft::sve256 {
namespace {

#if ZELK_FFT_BITS == 16
#include "factory/split_data_fp16.inc"
#elif ZELK_FFT_BITS == 32
#include "factory/split_data_fp32.inc"
#elif ZELK_FFT_BITS == 64
#include "factory/split_data_fp64.inc"
#endif

}  // namespace

// Defined before the initialiser below, so that both maps exist when it runs and are
// destroyed (strided first) when the library is unloaded.
SplitTable contiguousSplitTable;
SplitTable stridedSplitTable;

std::span<const SplitEntry> contiguousSplitList() {
    return contiguousSplits;
}
std::span<const SplitEntry> stridedSplitList() {
    return stridedSplits;
}

void fillSplitTable(std::span<const SplitEntry> list, SplitTable& table) {
    table.clear();
    for (const SplitEntry& entry : list) table.emplace(entry.n, entry.split);
}

void initSplitTables() {
    fillSplitTable(contiguousSplits, contiguousSplitTable);
    fillSplitTable(stridedSplits, stridedSplitTable);
}

namespace {
// Runs among the library's initialisers, before any factory can be made.
const bool splitTablesReady = (initSplitTables(), true);
}  // namespace

}  // namespace zelk::fft::sve256
