# Kernel sources of one plug-in. Included by the per-precision plug-in target with
# ZELK_BITS set to 16, 32 or 64; sets ZELK_KERNEL_SOURCES (paths relative to the
# repository root).
include(${CMAKE_CURRENT_LIST_DIR}/generated_sources.cmake)
set(ZELK_KERNEL_SOURCES
    kernels/codelet_table.cpp
    ${ZELK_GENERATED_SOURCES_${ZELK_BITS}})

# The 32- and 64-point column steps are written in an order that keeps them within the
# vector registers (each first-stage group formed where the next stage needs it, each output
# group finished before the next). Clang's scheduler before register allocation would move
# the loads and column-twiddle products of many groups ahead of the arithmetic that consumes
# them and spill what it moved (about 30 instructions per step in the 32-point and 120 in the
# 64-point column-twiddle kernels); these sources, which hold these two sizes alone, are
# compiled in the order they are written.
set_source_files_properties(
    ${PROJECT_SOURCE_DIR}/kernels/column/gen/col_fp${ZELK_BITS}_32_32.cpp
    ${PROJECT_SOURCE_DIR}/kernels/column/gen/col_fp${ZELK_BITS}_64_64.cpp
    PROPERTIES COMPILE_OPTIONS "-mllvm;-enable-misched=false")

# The same for the 64-point double-precision block transform (the source holds that size
# alone): its 32 vectors of the first stage outlive the registers, and in the order written
# it keeps fewer of them and of its constants on the stack (512 instructions per transform
# instead of 522).
if(ZELK_BITS EQUAL 64)
    set_source_files_properties(
        ${PROJECT_SOURCE_DIR}/kernels/block/gen/block_fp64_60_64.cpp
        PROPERTIES COMPILE_OPTIONS "-mllvm;-enable-misched=false")
endif()

# The column steps of sizes 21 to 45 (not 32) are written in an order that keeps them within
# the vector registers or close to it: the points of each first-stage DFT read where it uses
# them, the last one formed output group by output group, each group finishing the last
# stage's DFTs that it completes and storing their outputs. Clang's scheduler before register
# allocation moves loads and whole chains of multiply-adds far from where they are written
# (it formed the first 13-point DFT of size 26 output by output, holding its pair sums) and
# spills what it moved; these sources are compiled in the order they are written.
foreach(range 21_24 25_27 28_30 33_36 40_42 45_45)
  set_source_files_properties(
      ${PROJECT_SOURCE_DIR}/kernels/column/gen/col_fp${ZELK_BITS}_${range}.cpp
      PROPERTIES COMPILE_OPTIONS "-mllvm;-enable-misched=false")
endforeach()

# The 32- and 64-point row blocks are written in stages through a working array that keep
# them within the vector registers; these sources, which hold these two radices alone, are
# compiled in the order they are written.
set_source_files_properties(
    ${PROJECT_SOURCE_DIR}/kernels/row/gen/row_fp${ZELK_BITS}_32_32.cpp
    ${PROJECT_SOURCE_DIR}/kernels/row/gen/row_fp${ZELK_BITS}_64_64.cpp
    PROPERTIES COMPILE_OPTIONS "-mllvm;-enable-misched=false")
