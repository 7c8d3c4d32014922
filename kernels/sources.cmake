# Kernel sources of one plug-in. Included by the per-precision plug-in target with
# ZELK_BITS set to 16, 32 or 64; sets ZELK_KERNEL_SOURCES (paths relative to the
# repository root).
include(${CMAKE_CURRENT_LIST_DIR}/generated_sources.cmake)
set(ZELK_KERNEL_SOURCES
    kernels/codelet_table.cpp
    ${ZELK_GENERATED_SOURCES_${ZELK_BITS}})

# Sources compiled in the order they are written (clang's scheduler before register
# allocation off). Their steps and blocks are written in an order that keeps them within
# the vector registers or close to it: each first-stage group or DFT formed where the next
# stage needs it, the last stage output group by output group, storing its outputs as they
# are formed, values between stages of the 32- and 64-point row blocks in a working array.
# The scheduler would move loads, column-twiddle products and whole chains of multiply-adds
# far ahead of their use (it formed the first 13-point DFT of size 26 output by output,
# holding its pair sums) and spill what it moved: about 30 instructions per step in the
# 32-point and 120 in the 64-point column-twiddle kernels, 10 per transform in the 64-point
# double-precision block. The sizes in question have sources of their own for this (the
# double-precision build has no 60-point block).
set(ZELK_IN_ORDER_SOURCES
    kernels/row/gen/row_fp${ZELK_BITS}_32_32.cpp
    kernels/row/gen/row_fp${ZELK_BITS}_64_64.cpp)
foreach(range 21_24 25_27 28_30 32_32 33_36 40_42 45_45 64_64)
    list(APPEND ZELK_IN_ORDER_SOURCES kernels/column/gen/col_fp${ZELK_BITS}_${range}.cpp)
endforeach()
if(ZELK_BITS EQUAL 64)
    list(APPEND ZELK_IN_ORDER_SOURCES kernels/block/gen/block_fp64_60_64.cpp)
endif()
list(TRANSFORM ZELK_IN_ORDER_SOURCES PREPEND ${PROJECT_SOURCE_DIR}/)
set_source_files_properties(${ZELK_IN_ORDER_SOURCES}
    PROPERTIES COMPILE_OPTIONS "-mllvm;-enable-misched=false")
