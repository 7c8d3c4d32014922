#!/usr/bin/env bash
# Runs an AArch64 program of this project under qemu-user with 256-bit SVE vectors, against
# the cross sysroot only (its library directory pinned, so arm64 multiarch libraries that a
# machine may also have are never mixed in).
set -euo pipefail
sysroot=/usr/aarch64-linux-gnu
exec qemu-aarch64 -cpu max,sve256=on -L "$sysroot" -E LD_LIBRARY_PATH="$sysroot/lib" "$@"
