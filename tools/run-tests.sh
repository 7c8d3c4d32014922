#!/usr/bin/env bash
# Sets up, builds everything and runs every test (under qemu-user, through ctest).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/build.sh"
ctest --test-dir "$root/out/build" --output-on-failure --parallel "$(nproc)"
