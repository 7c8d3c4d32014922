#!/usr/bin/env bash
# Prints a fingerprint of every result over a broad set of shapes (complex of every rank,
# strided, batched, Bluestein, real), in all three precisions, in place and out of place,
# in both directions, plain and scaled: one line per run with the plan's name and a hash of
# its whole output array. Two builds compute bit-identical results exactly when their
# outputs are equal:
#
#     tools/fingerprint.sh > before.txt
#     ... change the code ...
#     tools/fingerprint.sh | diff before.txt -
#
# --plugins DIR takes the three plug-ins from DIR instead of the build (for instance a copy
# of an earlier build's bin directory); --quick runs a smaller set; --no-build uses the
# driver as it is built.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
plugins=$root/out/build/bin
build=1
quick=0
while [[ $# -gt 0 ]]; do
    case $1 in
        --plugins) plugins=$(cd "$2" && pwd); shift 2 ;;
        --no-build) build=0; shift ;;
        --quick) quick=1; shift ;;
        *) echo "usage: tools/fingerprint.sh [--plugins DIR] [--no-build] [--quick]" >&2; exit 2 ;;
    esac
done
[[ $build == 1 ]] && "$root/tools/build.sh" fftrun >&2

shapes=()
# Every length up to 130: every whole-transform kernel, two-factor splits over every row
# radix, Bluestein primes.
for n in $(seq 1 130); do shapes+=("c$n*3"); done
# Longer lengths: three-factor splits, radix-16 runs, composite kernel sizes, Bluestein.
for n in 192 243 256 343 360 500 512 625 729 1000 1024 1331 1344 2048 2197 2500 4096 4099 \
         5000 8192 10000 16384 32768 65536 97 127 1009; do
    shapes+=("c$n")
done
# Batches with distances.
shapes+=("c64*100" "c60*16" "c70*8" "c1000*3" "c1024*5:s1:d1100" "c12*3:s5:d100")
# Strided columns of every column-kernel size, with a narrow last step.
for n in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 18 20 21 22 24 25 26 27 28 30 32 33 35 36 \
         40 42 45 64; do
    shapes+=("c$n*7:s$((n + 9))")
done
shapes+=("c72*9:s10" "c343*5:s6" "c5632*4:s8" "c17*3:s4" "c1024*4:s4" "c4096*9:s9"
         "c44*128:b1048576" "c8*6:s8" "c65536*2:s2")
# Three-factor splits over every middle factor that a split table holds, contiguous and
# strided, and row passes of radix 32 and 64.
for n in 385 468 520 550 624 728 780 800 875 880 896 924 936 968 972 1050 1120 1152 1176 \
         1225 1232 1260 1352 1372 1512 1600 1792 1980 2250 2352 2560 2970 3072 3300 3780 \
         4480 4704 5488 6600 6804 6860 7920 8748 9240 9360 16000 24000 29400 38400 \
         704 832 1056 1408 1664 2112; do
    shapes+=("c$n")
done
for n in 256 500 528 640 729 735 770 784 945 990 1024 1620 1815 2304 2500 2704 3456 5120 \
         5625 5880 6750 8100 10000 21000; do
    shapes+=("c$n*2:s3")
done
shapes+=("c704*3" "c832*5:s1:d900" "c2112*3:s1:d2200" "c1408x3" "c3x1664" "r1408" "r2816"
         "r1664*2" "r4224")
# Two and more dimensions.
shapes+=("c64x48" "c64x64" "c128x128" "c33x35" "c45x42" "c8x70x16" "c3x4x5x64" "c97x64"
         "c4x8x70:s0,72,0" "c48x8x16*2" "c2x3x4x70*2:s0,0,74,0:d2000" "c16x16x16")
# Real rows: pair-packed, half length, composites.
for n in 1 2 3 4 5 6 7 8 9 10 12 15 16 17 18 30 32 33 64 100 128 130 1000 1024 4096 4099; do
    shapes+=("r$n*3")
done
shapes+=("r8x64" "r100x64" "r4x8x64" "r3x4x5x64" "r16x130" "r64x64*2" "r6x10")

if [[ $quick == 1 ]]; then
    scales=("")
else
    scales=("" "--scale 0.5")
fi
# The runs go in parallel, one per core; their outputs are printed in a fixed order.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
runs=()
status=0
for lib in fp16 fp32 fp64; do
    for placement in --inplace --outofplace; do
        for direction in "" --backward; do
            for scale in "${scales[@]}"; do
                runs+=("$lib $placement $direction $scale")
            done
        done
    done
done
for i in "${!runs[@]}"; do
    while [[ $(jobs -rp | wc -l) -ge $(nproc) ]]; do wait -n || status=1; done
    # shellcheck disable=SC2086
    set -- ${runs[$i]}
    lib=$1
    shift
    "$root/tools/emulate.sh" "$root/out/build/bin/fftrun" --fingerprint \
        --lib "$plugins/libzelk_fft_sve256_$lib.so" "$@" "${shapes[@]}" >"$tmp/$i" 2>&1 &
done

for pid in $(jobs -p); do wait "$pid" || status=1; done
for i in "${!runs[@]}"; do
    echo "== ${runs[$i]}"
    cat "$tmp/$i"
done
exit $status
