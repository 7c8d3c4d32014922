#!/usr/bin/env python3
"""Guest instructions per complex transform, counted under qemu-user.

Runs `fftrun --bench R` (R forward transforms of one batch, nothing printed that depends
on R) twice per shape, with R1 and R2 repetitions, under the instruction-counting qemu
plugin (tools/insncount.c, built here with the host's C compiler), and reports
(count(R2) - count(R1)) / ((R2 - R1) * batch) next to the bound

    A = 5 n log2(n) / (2E) + 4n / E

(E real values per vector: every arithmetic instruction a full-width multiply-add, one load
and one store per data vector). Counts are exact and repeatable; they stand in for speed
where no SVE hardware is at hand.

usage: tools/bench.py [--lib fp16|fp32|fp64]... [--outofplace] [N*BATCH]...
       (default: fp32 and fp64, n = 64 256 1024 4096 32768 1000 4099, batches 1 and 64)
"""
import math
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(ROOT, "out", "build")
ELEMENTS = {"fp16": 16, "fp32": 8, "fp64": 4}
DEFAULT_SHAPES = [(n, b) for n in (64, 256, 1024, 4096, 32768, 1000, 4099) for b in (1, 64)]


def plugin():
    """The counting plugin, compiled for the host next to the build."""
    source = os.path.join(ROOT, "tools", "insncount.c")
    library = os.path.join(BUILD, "libinsncount.so")
    if not os.path.exists(library) or os.path.getmtime(library) < os.path.getmtime(source):
        cc = os.environ.get("CC", "cc")
        subprocess.run([cc, "-O2", "-shared", "-fPIC", "-o", library, source], check=True)
    return library


def count(lib, shape, repetitions, outofplace, counter):
    """Guest instructions of one fftrun run, and the lines it printed."""
    if os.path.exists(counter):
        os.unlink(counter)
    # Equal-length arguments in both runs keep the initial stack, and so start-up, alike.
    args = [os.path.join(ROOT, "tools", "emulate.sh"), os.path.join(BUILD, "bin", "fftrun"),
            "--lib", lib, "--outofplace" if outofplace else "--inplace",
            "--bench", "%06d" % repetitions, shape]
    env = dict(os.environ, QEMU_PLUGIN="file=" + plugin(), INSNCOUNT_OUT=counter)
    out = subprocess.run(args, env=env, check=True, capture_output=True, text=True).stdout
    with open(counter) as f:
        insns = [int(line.split()[1]) for line in f if line.startswith("insns:")]
    return insns[-1], out


def field(output, name):
    for line in output.splitlines():
        if line.strip().startswith(name):
            return line.strip()[len(name):].strip()
    return "?"


def main(argv):
    libs, shapes, outofplace = [], [], False
    args = iter(argv)
    for a in args:
        if a == "--lib":
            libs.append(next(args))
        elif a == "--outofplace":
            outofplace = True
        elif a in ("-h", "--help"):
            print(__doc__)
            return 0
        else:
            n, _, b = a.partition("*")
            shapes.append((int(n), int(b or 1)))
    libs = libs or ["fp32", "fp64"]
    shapes = shapes or DEFAULT_SHAPES
    subprocess.run([os.path.join(ROOT, "tools", "build.sh"), "fftrun"], check=True,
                   stdout=subprocess.DEVNULL)
    print("%-5s %7s %5s  %-28s %12s %10s %7s" % ("lib", "n", "batch", "factors", "insns/transf",
                                                   "bound A", "x A"))
    with tempfile.TemporaryDirectory() as tmp:
        counter = os.path.join(tmp, "insns")
        for lib in libs:
            E = ELEMENTS[lib]
            for n, batch in shapes:
                shape = "c%d*%d" % (n, batch)
                extra = max(1, min(16, (1 << 18) // (n * batch)))
                low, out = count(lib, shape, 1, outofplace, counter)
                high, _ = count(lib, shape, 1 + extra, outofplace, counter)
                per = (high - low) / (extra * batch)
                bound = 5 * n * math.log2(n) / (2 * E) + 4 * n / E
                print("%-5s %7d %5d  %-28s %12.0f %10.0f %7.2f" % (
                    lib, n, batch, field(out, "factors"), per, bound, per / bound), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
