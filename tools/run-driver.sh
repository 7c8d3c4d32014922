#!/usr/bin/env bash
# Sets up, builds the plug-ins and the driver, and runs the driver under qemu-user with the
# given arguments (none: its default set of shapes in all three precisions).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/build.sh" fftrun
exec "$root/tools/emulate.sh" "$root/out/build/bin/fftrun" "$@"
