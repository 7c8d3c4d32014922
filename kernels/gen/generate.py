#!/usr/bin/env python3
"""Generates the kernel sources of the three libraries.

Every size description (kernels/gen/sizes/<family>/) is first run on the numerical model
for all its arithmetic variants and checked against a direct DFT, against the family's
memory contract and against the operation counts it is meant to take; only then is its
C++ body written.

    generate.py            write the generated sources (kernels/<family>/gen/, the shared
                           constants kernels/constants_fp*.cpp, kernels/generated_sources.cmake)
    generate.py --check    regenerate in memory and fail on any difference
    generate.py --counts   print the operation counts against the expected ones

While a description is being written, `--module FAMILY/NAME --out DIR` checks and writes
only the sizes of kernels/gen/sizes/FAMILY/NAME.py into a scratch tree DIR that mirrors the
repository layout (the other rows of its table stay empty).

Kernel families. A family is one kind of kernel with its own loop shell: block
(whole transforms), column (transforms down a stride, L columns per vector step), row
(the last pass of split plans). The IR (ir.py), the shared DFT building blocks (blocks.py),
the constant pool (emit.Tables) and the numerical model (sim.evaluate) serve every family;
what is the family's own lives in kernels/gen/families/<family>.py. To add a family:
  1. families/<family>.py: a Kernel subclass with the family's memory operations (loads,
     stores, twiddles: operations on `self._new(..., level='step')`), their expressions for
     the emitter (`value_name`, `expr`, `stmt`) and their model in sim.py (a memory class with
     `op(v, args, pos)` and a `check_<family>` rule); a Family subclass with its output
     directory, source groups, table rows (`sizes`), the emitted body struct and kernel
     instantiation (`emit`), the table include (`table`) and its checks of the expected
     counts (`check`, `counts`, `expected_counts`);
  2. list it in families/__init__.py;
  3. descriptions in sizes/<family>/*.py (functions size_<N>(k) and a table EXPECTED);
  4. the hand-written shell header the generated sources include, and the table include
     in kernels/codelet_table.cpp.
The build picks the sources up from kernels/generated_sources.cmake, and the check test
covers every family.
"""
import argparse
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)

import exact  # noqa: E402
from emit import Tables  # noqa: E402
from families import FAMILIES  # noqa: E402
from families.base import HEADER  # noqa: E402
import sizes  # noqa: E402

CONSTANTS = os.path.join('kernels', 'constants_fp%d.cpp')
SOURCES_CMAKE = os.path.join('kernels', 'generated_sources.cmake')


def render_constants(tables, bits):
    lines = [HEADER, '#include "kernels/sve.h"\n\n', 'namespace zelk::fft::sve256 {\n\n']
    T = {16: '_Float16', 32: 'float', 64: 'double'}[bits]
    per_entry = 16 // (bits // 8)
    lines.append('// Unit roots (cos 2 pi t, sin 2 pi t), repeated to fill 16 bytes.\n')
    lines.append('alignas(16) const %s unitRootPool[51][%d] = {\n' % (T, per_entry))
    for t in tables.POOL_ANGLES:
        c, s = exact.unit_root(t)
        pair = [exact.hex_literal(exact.round_to(c, bits), bits).replace('T(', T + '('),
                exact.hex_literal(exact.round_to(s, bits), bits).replace('T(', T + '(')]
        lines.append('    {%s},  // %s\n' % (', '.join(pair * (per_entry // 2)), t))
    lines.append('};\n\n')
    lines.append('// Twiddle vectors: lane j of an entry holds w_M^(e_j); unused lanes are zero.\n')
    count = max(1, len(tables.twids))
    lines.append('alignas(32) const %s blockTwidVectors[%d][%d] = {\n' % (T, count, 2 * tables.L))
    for lanes, (m, exps) in tables.twids:
        vals = []
        for re, im in lanes:
            vals += [exact.hex_literal(re, bits).replace('T(', T + '('),
                     exact.hex_literal(im, bits).replace('T(', T + '(')]
        lines.append('    {%s},  // w%d^(%s)\n' % (', '.join(vals), m, ', '.join(map(str, exps))))
    if not tables.twids:
        lines.append('    {},\n')
    lines.append('};\n')
    lines.append('const int blockTwidVectorCount = %d;\n' % len(tables.twids))
    lines.append('\n}  // namespace zelk::fft::sve256\n')
    return ''.join(lines)


def render_all():
    """{path: text} of every generated file, and {family: {bits: {n: counts}}}."""
    files, counts, sources = {}, {}, {}
    for bits in (16, 32, 64):
        tables = Tables(bits)
        for fam in FAMILIES:
            f, src, c = fam.render(bits, tables, sizes)
            files.update(f)
            sources.setdefault(bits, []).extend(src)
            counts.setdefault(fam.name, {})[bits] = c
        files[CONSTANTS % bits] = render_constants(tables, bits)
        sources[bits].append(CONSTANTS % bits)
    cm = [HEADER.replace('//', '#'), '# Generated kernel sources per element width.\n']
    for bits in (16, 32, 64):
        cm.append('set(ZELK_GENERATED_SOURCES_%d\n' % bits)
        cm += ['    %s\n' % s for s in sources[bits][:-1]]
        cm.append('    %s)\n' % sources[bits][-1])
    files[SOURCES_CMAKE] = ''.join(cm)
    return files, counts


def print_counts(counts):
    for fam in FAMILIES:
        by_bits = counts[fam.name]
        ns = sorted(set(n for b in by_bits for n in by_bits[b]))
        if not ns:
            continue
        print('%s kernels: size, then per build (fp16, fp32, fp64) the counts [expected]' % fam.name)
        for n in ns:
            cells = []
            for bits in (16, 32, 64):
                if n in by_bits[bits]:
                    want = fam.expected_counts(sizes.EXPECTED.get(fam.name, {}).get(n), bits)
                    cells.append('%s [%s]' % (by_bits[bits][n], '?' if want is None else want))
                else:
                    cells.append('-')
            if len(set(cells)) == 1:
                print('%4d  every build: %s' % (n, cells[0]))
            else:
                print('%4d  %s' % (n, '  '.join(cells)))


def generated_dirs():
    return [fam.out_dir for fam in FAMILIES]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--check', action='store_true')
    ap.add_argument('--counts', action='store_true')
    ap.add_argument('--module', action='append',
                    help='load only these description modules (FAMILY/NAME)')
    ap.add_argument('--out', help='write into this scratch tree instead of the repository')
    args = ap.parse_args()
    if args.module and not (args.out or args.check or args.counts):
        # Writing a subset into the repository would delete every other generated source.
        ap.error('--module writes only into a scratch tree: give --out DIR (or --check/--counts)')
    sizes.load(args.module)
    files, counts = render_all()
    if args.counts:
        print_counts(counts)
        return 0
    root = args.out or ROOT
    if args.check:
        bad = []
        for path, text in files.items():
            full = os.path.join(root, path)
            if not os.path.exists(full) or open(full).read() != text:
                bad.append(path)
        for d in generated_dirs():
            if os.path.isdir(os.path.join(root, d)):
                existing = {os.path.join(d, f) for f in os.listdir(os.path.join(root, d))}
                bad += sorted(existing - set(files))
        if bad:
            print('generated kernel sources differ from the generator output:', *bad, sep='\n  ')
            return 1
        print('generated kernel sources are up to date (%d files)' % len(files))
        return 0
    for d in generated_dirs():
        os.makedirs(os.path.join(root, d), exist_ok=True)
        for f in os.listdir(os.path.join(root, d)):
            if os.path.join(d, f) not in files:
                os.remove(os.path.join(root, d, f))
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        if not os.path.exists(full) or open(full).read() != text:
            with open(full, 'w') as fh:
                fh.write(text)
    return 0


if __name__ == '__main__':
    sys.exit(main())
