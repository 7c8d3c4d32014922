// The kernel table of this library: every kernel the plans can call, by size and slot.
#include "kernels/block/shell.h"
#include "kernels/codelet.h"
#include "kernels/column/shell.h"
#include "kernels/row/shell.h"

namespace zelk::fft::sve256 {

#if ZELK_FFT_BITS == 16
#include "kernels/block/gen/block_table_fp16.inc"
#include "kernels/column/gen/col_table_fp16.inc"
#include "kernels/row/gen/row_table_fp16.inc"
#elif ZELK_FFT_BITS == 32
#include "kernels/block/gen/block_table_fp32.inc"
#include "kernels/column/gen/col_table_fp32.inc"
#include "kernels/row/gen/row_table_fp32.inc"
#else
#include "kernels/block/gen/block_table_fp64.inc"
#include "kernels/column/gen/col_table_fp64.inc"
#include "kernels/row/gen/row_table_fp64.inc"
#endif

namespace {
// Compares two size lists at compile time; lists of different length never match, so a generated
// table with a missing or extra row is caught.
constexpr bool sameSizes(std::span<const int32_t> generated, std::span<const int32_t> sizes) {
    if (generated.size() != sizes.size()) return false;
    for (size_t i = 0; i < sizes.size(); ++i)
        if (generated[i] != sizes[i]) return false;
    return true;
}
// Each generated size list must equal the shared list in length and order, since the row lookup
// finds a size's row by its position in that list; only the block list depends on Element.
static_assert(sameSizes(generatedBlockSizes, blockCodeletSizes<Element>),
              "the generated rows must follow blockCodeletSizes");
static_assert(sameSizes(generatedColSizes, colCodeletSizes),
              "the generated rows must follow colCodeletSizes");
static_assert(sameSizes(generatedRowSizes, rowCodeletSizes),
              "the generated rows must follow rowCodeletSizes");
}  // namespace

// Aggregate initialisation fills the table's members in declaration order with the rows that the
// included generated files define for this build's Element.
const CodeletTable<Element> codeletTable = {
    {ZELK_BLOCK_TABLE_ROWS},
    {ZELK_COL_TABLE_ROWS},
    {ZELK_ROW_TABLE_ROWS},
};

}  // namespace zelk::fft::sve256
