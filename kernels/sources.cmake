# Kernel sources of one plug-in. Included by the per-precision plug-in target with
# ZELK_BITS set to 16, 32 or 64; sets ZELK_KERNEL_SOURCES (paths relative to the
# repository root).
include(${CMAKE_CURRENT_LIST_DIR}/generated_sources.cmake)
set(ZELK_KERNEL_SOURCES
    kernels/codelet_table.cpp
    ${ZELK_GENERATED_SOURCES_${ZELK_BITS}})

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
