#!/usr/bin/env python3
"""Guest instructions per transform, counted under qemu-user.

Runs `fftrun --bench R` (R forward transforms of one batch, nothing printed that depends
on R) twice per shape, with R1 and R2 repetitions, under the instruction-counting qemu
plugin (tools/insncount.c, built here with the host's C compiler), and reports
(count(R2) - count(R1)) / ((R2 - R1) * batch) next to the bound

    A = 5 n log2(n) / (2E) + 4n / E

(E real values per vector: every arithmetic instruction a full-width multiply-add, one load
and one store per data vector), n being the product of the lengths; a real transform is
held to half that bound. Counts are exact and repeatable; they stand in for speed where no
SVE hardware is at hand. A shape that cannot be counted (a malformed one, one that fftrun
refuses or that the factory makes no plan for) gets one line saying why.

With --profile, the instructions per transform are also split by the plug-in function
they run in (the plugin counts them per translation block as well; the plug-in's symbols
place the blocks), the rest being the driver's loop and the runtime.

usage: tools/bench.py [--lib fp16|fp32|fp64]... [--outofplace] [--profile] [SHAPE]...
       (default: fp32 and fp64, complex n = 64 256 1024 4096 32768 1000 4099, batches 1
       and 64). SHAPE is fftrun's: c (complex, the default) or r (real), the lengths
       joined by x, an optional *BATCH (1 when absent), and for complex shapes fftrun's
       strides and distances: c1024*64, c64x64*1, r1024*1, 1024*64:s64, c44*64:b1048576,
       c4x8x70:s0,72,0, c2x3x4x70*2:s0,0,74,0:d2000.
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
DEFAULT_SHAPES = ["c%d*%d" % (n, b) for n in (64, 256, 1024, 4096, 32768, 1000, 4099) for b in (1, 64)]
SHAPE = re.compile(r"([cr]?)([0-9]+(?:x[0-9]+)*)(?:\*([0-9]+))?((?::[sbd][0-9]+(?:,[0-9]+)*)*)")


class Uncountable(Exception):
    """A shape or run that gives no count, with the reason."""


class Shape:
    """A shape in fftrun's syntax: family, lengths, batch and the layout suffix."""

    def __init__(self, text):
        m = SHAPE.fullmatch(text)
        if not m:
            raise Uncountable("not a shape like c1024*64, c64x64*1, r1024*1 or c1024*64:s64")
        self.real = m.group(1) == "r"
        self.lengths = [int(length) for length in m.group(2).split("x")]
        if min(self.lengths) < 1:
            raise Uncountable("a length below 1")
        self.batch = int(m.group(3) or 1)
        self.text = "%s%s*%d%s" % ("r" if self.real else "c", m.group(2), self.batch, m.group(4))
        self.n = math.prod(self.lengths)
        # fftrun computes one transform for a batch of 0.
        self.transforms = max(self.batch, 1)

    def bound(self, E):
        a = 5 * self.n * math.log2(self.n) / (2 * E) + 4 * self.n / E
        return a / 2 if self.real else a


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
    done = subprocess.run(args, env=env, capture_output=True, text=True)
    if done.returncode != 0:
        lines = done.stderr.strip().splitlines()
        raise Uncountable(lines[-1] if lines else "fftrun failed with status %d" % done.returncode)
    plan = field(done.stdout, "plan")
    if plan.startswith("none"):
        raise Uncountable("no plan: " + plan)
    return done.stdout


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
    libs, texts, outofplace, by_function = [], [], False, False
    args = iter(argv)
    for a in args:
        if a == "--lib":
            lib = next(args, None)
            if lib not in ELEMENTS:
                print("bench.py: --lib takes fp16, fp32 or fp64", file=sys.stderr)
                return 2
            libs.append(lib)
        elif a == "--outofplace":
            outofplace = True
        elif a == "--profile":
            by_function = True
        elif a in ("-h", "--help"):
            print(__doc__)
            return 0
        elif a.startswith("-"):
            print("bench.py: unknown option %s (see --help)" % a, file=sys.stderr)
            return 2
        else:
            texts.append(a)
    libs = libs or ["fp32", "fp64"]
    shapes = []
    failed = False
    for text in texts or DEFAULT_SHAPES:
        try:
            shapes.append(Shape(text))
        except Uncountable as e:
            print("bench.py: cannot count %s: %s" % (text, e), file=sys.stderr)
            failed = True
    if not shapes:
        return 1
    try:
        subprocess.run([os.path.join(ROOT, "tools", "build.sh"), "fftrun"], check=True,
                       stdout=subprocess.DEVNULL)
        plugin()
    except (OSError, subprocess.CalledProcessError) as e:
        print("bench.py: cannot build fftrun and the counting plugin: %s" % e, file=sys.stderr)
        return 1
    print("%-5s %-24s %-26s %12s %10s %7s" % ("lib", "shape", "factors", "insns/transf", "bound A", "x A"))
    with tempfile.TemporaryDirectory() as tmp:
        counter = os.path.join(tmp, "insns")
        for lib in libs:
            E = ELEMENTS[lib]
            symbols = Symbols(os.path.join(BUILD, "bin", "libzelk_fft_sve256_%s.so" % lib)) if by_function else None
            for shape in shapes:
                extra = max(1, min(16, (1 << 18) // (shape.n * shape.transforms)))
                bound = shape.bound(E)
                try:
                    low, out = count(lib, shape.text, 1, outofplace, counter)
                    high, _ = count(lib, shape.text, 1 + extra, outofplace, counter)
                except (Uncountable, OSError, ValueError, IndexError) as e:
                    print("%-5s %-24s cannot count: %s" % (lib, shape.text, e), flush=True)
                    failed = True
                    continue
                per = (high - low) / (extra * shape.transforms)
                print("%-5s %-24s %-26s %12.0f %10.2f %7.2f" % (
                    lib, shape.text, field(out, "factors"), per, bound, per / bound), flush=True)
                if by_function:
                    for name, insns in breakdown(lib, shape.text, extra, shape.transforms, outofplace, counter,
                                                 symbols):
                        if insns >= 0.005 * per:
                            print("%52s %10.0f %5.1f%%  %s" % ("", insns, 100 * insns / per, name))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
