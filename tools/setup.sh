#!/usr/bin/env bash
# Installs what building and testing need and this machine lacks: the clang 16 cross
# compiler with LLVM's tools, the aarch64 sysroot and libstdc++, qemu-user, CMake, a build
# tool and the GoogleTest sources. Quick when everything is there.
set -euo pipefail

missing=()
need() {  # need <package> <file or command that the package provides>
    if [[ $2 == /* ]]; then [[ -e $2 ]] || missing+=("$1"); else command -v "$2" >/dev/null || missing+=("$1"); fi
}
need clang-16 clang++-16
need llvm-16 llvm-nm-16
need g++-aarch64-linux-gnu aarch64-linux-gnu-g++
need qemu-user qemu-aarch64
need cmake cmake
need python3 python3
need googletest /usr/src/googletest/CMakeLists.txt
command -v ninja >/dev/null || need make make

if ((${#missing[@]})); then
    sudo=()
    ((EUID == 0)) || sudo=(sudo)
    echo "setup: installing ${missing[*]}"
    "${sudo[@]}" apt-get update
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi
