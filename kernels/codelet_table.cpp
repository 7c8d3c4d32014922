// The kernel table of this library: every kernel the plans can call, by size and slot.
#include "kernels/block/shell.h"
#include "kernels/codelet.h"

namespace zelk::fft::sve256 {

#if ZELK_FFT_BITS == 16
#include "kernels/block/gen/block_table_fp16.inc"
#elif ZELK_FFT_BITS == 32
#include "kernels/block/gen/block_table_fp32.inc"
#else
#include "kernels/block/gen/block_table_fp64.inc"
#endif

namespace {
constexpr bool generatedSizesMatch() {
    const auto& sizes = blockCodeletSizes<Element>;
    if (std::size(generatedBlockSizes) != sizes.size()) return false;
    for (size_t i = 0; i < sizes.size(); ++i)
        if (generatedBlockSizes[i] != sizes[i]) return false;
    return true;
}
static_assert(generatedSizesMatch(), "the generated rows must follow blockCodeletSizes");
}  // namespace

const CodeletTable<Element> codeletTable = {
    {ZELK_BLOCK_TABLE_ROWS},
    {},
    {},
};

}  // namespace zelk::fft::sve256
