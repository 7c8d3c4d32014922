# Cross toolchain: clang 16 for AArch64 with 256-bit SVE, against the Debian aarch64
# sysroot and libstdc++; target programs run under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(ZELK_TARGET aarch64-linux-gnu)
set(CMAKE_C_COMPILER clang-16)
set(CMAKE_CXX_COMPILER clang++-16)
set(CMAKE_C_COMPILER_TARGET ${ZELK_TARGET})
set(CMAKE_CXX_COMPILER_TARGET ${ZELK_TARGET})

set(ZELK_ARCH_FLAGS "-march=armv8.2-a+sve+fp16 -msve-vector-bits=256 -O2 -ffp-contract=off")
set(CMAKE_C_FLAGS_INIT "${ZELK_ARCH_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${ZELK_ARCH_FLAGS}")

set(CMAKE_FIND_ROOT_PATH /usr/${ZELK_TARGET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# A vector length of 32 bytes, as the libraries are built for. The library path is pinned to
# the cross sysroot: on a machine that also has arm64 multiarch libraries (an arm64 libc6
# pulled in by some package), `-L` alone lets the program's libc come from there while the
# loader comes from the sysroot, and programs then hang in timed waits.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -cpu max,sve256=on -L /usr/${ZELK_TARGET}
    -E LD_LIBRARY_PATH=/usr/${ZELK_TARGET}/lib)
