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

With --profile, the instructions per transform are also split by the plug-in function
they run in (the plugin counts them per translation block as well; the plug-in's symbols
place the blocks), the rest being the driver's loop and the runtime.

usage: tools/bench.py [--lib fp16|fp32|fp64]... [--outofplace] [--profile] [N*BATCH[:...]]...
       (default: fp32 and fp64, n = 64 256 1024 4096 32768 1000 4099, batches 1 and 64;
       N may be the lengths of a multi-dimensional shape, e.g. 64x64, n being their
       product; a shape may end in fftrun's strides and distances, e.g. 1024*64:s64,
       44*64:b1048576 or 4x8x70:s0,72,0)
"""
import bisect
import re
import math
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(ROOT, "out", "build")
ELEMENTS = {"fp16": 16, "fp32": 8, "fp64": 4}
DEFAULT_SHAPES = [(str(n), b, "") for n in (64, 256, 1024, 4096, 32768, 1000, 4099) for b in (1, 64)]


def plugin():
    """The counting plugin, compiled for the host next to the build."""
    source = os.path.join(ROOT, "tools", "insncount.c")
    library = os.path.join(BUILD, "libinsncount.so")
    if not os.path.exists(library) or os.path.getmtime(library) < os.path.getmtime(source):
        cc = os.environ.get("CC", "cc")
        subprocess.run([cc, "-O2", "-shared", "-fPIC", "-o", library, source], check=True)
    return library


def run(lib, shape, repetitions, outofplace, env):
    """fftrun in its counting mode under a plugin; the lines it printed."""
    # Equal-length arguments in both runs keep the initial stack, and so start-up, alike.
    args = [os.path.join(ROOT, "tools", "emulate.sh"), os.path.join(BUILD, "bin", "fftrun"),
            "--lib", lib, "--outofplace" if outofplace else "--inplace",
            "--bench", "%06d" % repetitions, shape]
    env = dict(os.environ, QEMU_PLUGIN="file=" + plugin(), **env)
    return subprocess.run(args, env=env, check=True, capture_output=True, text=True).stdout


def count(lib, shape, repetitions, outofplace, counter):
    """Guest instructions of one fftrun run, and the lines it printed."""
    if os.path.exists(counter):
        os.unlink(counter)
    out = run(lib, shape, repetitions, outofplace, {"INSNCOUNT_OUT": counter})
    with open(counter) as f:
        insns = [int(line.split()[1]) for line in f if line.startswith("insns:")]
    return insns[-1], out


def profile(lib, shape, repetitions, outofplace, counter):
    """Instructions per translation block of one run (address -> count), and the plug-in's
    load address."""
    out = run(lib, shape, repetitions, outofplace, {"INSNCOUNT_OUT": counter + ".total", "INSNPROFILE_OUT": counter})
    blocks = {}
    with open(counter) as f:
        for line in f:
            address, n = line.split()
            blocks[int(address, 16)] = blocks.get(int(address, 16), 0) + int(n)
    base = int(re.search(r"loaded at (0x[0-9a-f]+)", out).group(1), 16)
    return blocks, base


def short(name):
    """A function name without namespaces, template arguments of classes and parameters."""
    name = re.sub(r"zelk::fft::sve256::|zelk::fft::|\(anonymous namespace\)::", "", name)
    name = re.sub(r"\(.*\)( const)?$", "", name)
    return re.sub(r"^[\w:<>]+( const)?\*? (?=\w)", "", name)


class Symbols:
    """The functions of a plug-in library by address."""

    def __init__(self, library):
        nm = subprocess.run(["llvm-nm-16", "-C", "--defined-only", "--print-size", library],
                            check=True, capture_output=True, text=True).stdout
        entries = []
        for line in nm.splitlines():
            parts = line.split(None, 3)
            if len(parts) == 4 and parts[2] in "tTwW":
                entries.append((int(parts[0], 16), int(parts[1], 16), short(parts[3])))
        entries.sort()
        self.starts = [e[0] for e in entries]
        self.entries = entries

    def name(self, offset):
        i = bisect.bisect_right(self.starts, offset) - 1
        if i >= 0 and offset < self.entries[i][0] + self.entries[i][1]:
            return self.entries[i][2]
        return None


def breakdown(lib, shape, extra, batch, outofplace, counter, symbols):
    """Instructions per transform by plug-in function, most first."""
    low, base = profile(lib, shape, 1, outofplace, counter)
    high, _ = profile(lib, shape, 1 + extra, outofplace, counter)
    per = {}
    for address in set(low) | set(high):
        n = high.get(address, 0) - low.get(address, 0)
        if n:
            name = symbols.name(address - base) or "(driver loop and runtime)"
            per[name] = per.get(name, 0) + n / (extra * batch)
    return sorted(per.items(), key=lambda item: -item[1])


def field(output, name):
    for line in output.splitlines():
        if line.strip().startswith(name):
            return line.strip()[len(name):].strip()
    return "?"


def main(argv):
    libs, shapes, outofplace, by_function = [], [], False, False
    args = iter(argv)
    for a in args:
        if a == "--lib":
            libs.append(next(args))
        elif a == "--outofplace":
            outofplace = True
        elif a == "--profile":
            by_function = True
        elif a in ("-h", "--help"):
            print(__doc__)
            return 0
        else:
            size, _, layout = a.partition(":")
            lengths, _, b = size.partition("*")
            shapes.append((lengths, int(b or 1), ":" + layout if layout else ""))
    libs = libs or ["fp32", "fp64"]
    shapes = shapes or DEFAULT_SHAPES
    subprocess.run([os.path.join(ROOT, "tools", "build.sh"), "fftrun"], check=True,
                   stdout=subprocess.DEVNULL)
    print("%-5s %9s %5s %-12s %-26s %12s %10s %7s" % ("lib", "n", "batch", "layout", "factors",
                                                      "insns/transf", "bound A", "x A"))
    with tempfile.TemporaryDirectory() as tmp:
        counter = os.path.join(tmp, "insns")
        for lib in libs:
            E = ELEMENTS[lib]
            symbols = Symbols(os.path.join(BUILD, "bin", "libzelk_fft_sve256_%s.so" % lib)) if by_function else None
            for lengths, batch, layout in shapes:
                shape = "c%s*%d%s" % (lengths, batch, layout)
                n = math.prod(int(length) for length in lengths.split("x"))
                extra = max(1, min(16, (1 << 18) // (n * batch)))
                bound = 5 * n * math.log2(n) / (2 * E) + 4 * n / E
                try:
                    low, out = count(lib, shape, 1, outofplace, counter)
                    high, _ = count(lib, shape, 1 + extra, outofplace, counter)
                except subprocess.CalledProcessError as e:
                    print("%-5s %9s %5d %-12s fftrun failed (%s)" % (lib, lengths, batch, layout, e.returncode), flush=True)
                    continue
                per = (high - low) / (extra * batch)
                print("%-5s %9s %5d %-12s %-26s %12.0f %10.0f %7.2f" % (
                    lib, lengths, batch, layout, field(out, "factors"), per, bound, per / bound), flush=True)
                if by_function:
                    for name, insns in breakdown(lib, shape, extra, batch, outofplace, counter, symbols):
                        if insns >= 0.005 * per:
                            print("%52s %10.0f %5.1f%%  %s" % ("", insns, 100 * insns / per, name))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
