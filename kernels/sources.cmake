# Kernel sources of one plug-in. Included by the per-precision plug-in target with
# ZELK_BITS set to 16, 32 or 64; sets ZELK_KERNEL_SOURCES (paths relative to the
# repository root).
include(${CMAKE_CURRENT_LIST_DIR}/generated_sources.cmake)
set(ZELK_KERNEL_SOURCES
    kernels/codelet_table.cpp
    ${ZELK_GENERATED_SOURCES_${ZELK_BITS}})
