"""Numerical model of the intermediate form, used to prove each description correct.

`evaluate` runs a kernel's operation list on complex numbers for one arithmetic variant;
the operations it shares with every family are modelled here, the memory operations of a
family by that family's memory model (`BlockMemory`, `ColumnMemory`), which also records
what was read and written. The family rules (`check_block`, `check_column`) run every
variant on random inputs against a direct DFT and check the family's memory contract.
"""
import cmath
import math
import random
from fractions import Fraction

import exact


class DescriptionError(Exception):
    pass


class Variant:
    """One arithmetic variant: direction, scale factor (None when unscaled) and, for the
    column twiddle kind, the group of twiddles tw[0] .. tw[N-2] (None otherwise)."""

    def __init__(self, fwd, s=None, twiddles=None):
        self.fwd = fwd
        self.s = s
        self.twiddles = twiddles

    @property
    def scaled(self):
        return self.s is not None

    def tag(self, kernel):
        kind = 'Scale' if self.scaled else 'ColTwid' if self.twiddles is not None else 'plain'
        return '%s N=%d bits=%d %s %s' % (kernel.family, kernel.n, kernel.bits,
                                          'Fwd' if self.fwd else 'Bwd', kind)


def _rot(rot, fwd):
    if rot == 'P90':
        return 270 if fwd else 90
    if rot == 'M90':
        return 90 if fwd else 270
    return int(rot)


def _unit(turns):
    return cmath.exp(2j * math.pi * float(Fraction(turns)))


def _ew(a, c):
    # element-wise product of real and imaginary positions
    return complex(a.real * c.real, a.imag * c.imag)


def _cmla(rot, acc, c, x):
    if rot == 0:
        return acc + c.real * x
    if rot == 180:
        return acc - c.real * x
    if rot == 90:
        return acc + 1j * c.imag * x
    return acc - 1j * c.imag * x


def _constant(v, variant, L):
    op = v.op
    s = variant.s
    if op == 'zero':
        return [0j] * L
    if op == 'sv':
        return [complex(s, s) if variant.scaled else complex(math.nan, math.nan)] * L
    if op == 'svs':
        return s if variant.scaled else math.nan
    if op == 'pool':
        turns, sc = v.imm
        w = _unit(turns)
        if sc and variant.scaled:
            w = w * s
        return [w] * L
    if op == 'twid':
        m, exps = v.imm
        return [_unit(Fraction(e, m)) for e in exps] + [0j] * (L - len(exps))
    if op in ('rconst', 'sconst'):
        name, sc = v.imm
        c = float(exact.real_constant(name))
        if sc and variant.scaled:
            c *= s
        return [complex(c, c)] * L if op == 'rconst' else c
    return None


def _arith(v, args, variant, L):
    """The value of a shared arithmetic or lane operation."""
    op = v.op
    fwd, scaled, ss = variant.fwd, variant.scaled, variant.s
    vector = v.kind == 'v'

    def lw(f, *xs):
        if vector:
            return [f(*t) for t in zip(*xs)]
        return f(*xs)

    if op == 'add':
        return lw(lambda p, q: p + q, *args)
    if op == 'sub':
        return lw(lambda p, q: p - q, *args)
    if op == 'neg':
        return lw(lambda p: -p, *args)
    if op == 'mul':
        return lw(_ew, *args) if vector else args[0] * args[1]
    if op == 'fma':
        return lw(lambda c, p, q: c + _ew(p, q), *args) if vector else args[0] + args[1] * args[2]
    if op == 'fms':
        return lw(lambda c, p, q: c - _ew(p, q), *args) if vector else args[0] - args[1] * args[2]
    if op == 'cadd':
        f = 1j if _rot(v.imm, fwd) == 90 else -1j
        return lw(lambda p, q: p + f * q, *args)
    if op == 'cmla':
        rot = _rot(v.imm, fwd)
        return lw(lambda acc, c, x: _cmla(rot, acc, c, x), *args)
    if op == 'addF':
        return lw((lambda p, q: p - q) if fwd else (lambda p, q: p + q), *args)
    if op == 'subF':
        return lw((lambda p, q: p + q) if fwd else (lambda p, q: p - q), *args)
    if op == 'dsel':
        return args[1] if fwd else args[0]
    if op == 'ssel':
        return args[1] if scaled else args[0]
    if op == 'smul':
        return lw(lambda p: p * ss, *args[:1]) if scaled else args[0]
    if op == 'sfma':
        return lw((lambda p, q: p + ss * q) if scaled else (lambda p, q: p + q), *args[:2])
    if op == 'sfms':
        return lw((lambda p, q: p - ss * q) if scaled else (lambda p, q: p - q), *args[:2])
    if op == 'snms':
        return lw((lambda p, q: ss * q - p) if scaled else (lambda p, q: q - p), *args[:2])
    if op == 'scadd':
        f = 1j if _rot(v.imm, fwd) == 90 else -1j
        if scaled:
            return lw(lambda p, q: p + f * ss * q, *args[:2])
        return lw(lambda p, q: p + f * q, *args[:2])
    if op == 'xparts':
        return [complex(c.imag, c.real) for c in args[0]]
    if op in ('zip1', 'zip2'):
        p, q = args
        base = 0 if op == 'zip1' else L // 2
        r = []
        for j in range(L // 2):
            r += [p[base + j], q[base + j]]
        return r
    if op in ('uzp1', 'uzp2'):
        cat = args[0] + args[1]
        return cat[(0 if op == 'uzp1' else 1)::2]
    if op in ('trn1', 'trn2'):
        p, q = args
        o = 0 if op == 'trn1' else 1
        r = []
        for j in range(0, L, 2):
            r += [p[j + o], q[j + o]]
        return r
    if op == 'ext':
        cat = args[0] + args[1]
        return cat[v.imm:v.imm + L]
    if op == 'sel':
        return args[0][:v.imm] + args[1][v.imm:]
    if op == 'compact':
        lo, hi = v.imm
        return args[0][lo:hi] + [0j] * (L - (hi - lo))
    if op == 'insr0':
        return [0j] + args[0][:-1]
    if op == 'dupl':
        return [args[0][v.imm]] * L
    raise DescriptionError('unknown op ' + op)


def evaluate(kernel, memory, variant):
    """Run the operations of `kernel` for `variant`; the family's `memory` model evaluates
    its memory operations (`memory.op(v, args, pos)` returns NotImplemented for the
    others). Returns the memory model with its record of the run."""
    L = kernel.L
    val = {}
    for pos, v in enumerate(kernel.ops):
        args = [val[t.id] for t in v.args]
        r = memory.op(v, args, pos)
        if r is NotImplemented:
            r = _constant(v, variant, L)
            if r is None:
                r = _arith(v, args, variant, L)
        val[v.id] = r
    return memory


def dft(x, fwd):
    n = len(x)
    sgn = -1 if fwd else 1
    return [sum(x[j] * cmath.exp(sgn * 2j * math.pi * j * k / n) for j in range(n))
            for k in range(n)]


def _compare(tag, out, ref, scale=1.0):
    n = len(ref)
    if any(o is None for o in out):
        raise DescriptionError('%s: outputs %s not written' % (tag, [k for k in range(n) if out[k] is None]))
    err = max(abs(o - scale * e) for o, e in zip(out, ref))
    norm = max(1.0, max(abs(e) for e in ref))
    if not err <= 1e-9 * norm:
        bad = [k for k in range(n) if abs(out[k] - scale * ref[k]) > 1e-9 * norm]
        raise DescriptionError('%s: wrong outputs %s (max error %g)' % (tag, bad, err))


def _check_access(tag, memory, reads_once=True, load_before_store=True):
    if any(w != 1 for w in memory.writes):
        raise DescriptionError('%s: writes per point %s' % (tag, memory.writes))
    if reads_once and any(r != 1 for r in memory.reads):
        raise DescriptionError('%s: reads per point %s' % (tag, memory.reads))
    if load_before_store and memory.first_store is not None and memory.first_store < memory.last_load:
        raise DescriptionError('%s: a store precedes the last load' % tag)


# ------------------------------------------------------------------- block family
class BlockMemory:
    """One transform of N points read at `x` and written to `out`, by predicated loads
    and stores of consecutive points or by single values of T."""

    def __init__(self, kernel, x):
        n = kernel.n
        self.L = kernel.L
        self.x = x
        self.out = [None] * n
        self.writes = [0] * n
        self.reads = [0] * n
        self.scalar_out = [None] * (2 * n)
        self.scalar_reads = [0] * (2 * n)
        self.first_store = None
        self.last_load = -1

    def op(self, v, args, pos):
        op = v.op
        if op == 'ld':
            p, w = v.imm
            for j in range(w):
                self.reads[p + j] += 1
            self.last_load = pos
            return [self.x[p + j] for j in range(w)] + [0j] * (self.L - w)
        if op == 'lds':
            i = v.imm
            self.scalar_reads[i] += 1
            self.last_load = pos
            return self.x[i // 2].real if i % 2 == 0 else self.x[i // 2].imag
        if op == 'st':
            p, w = v.imm
            for j in range(w):
                self.out[p + j] = args[0][j]
                self.writes[p + j] += 1
            if self.first_store is None:
                self.first_store = pos
            return None
        if op == 'sts':
            self.scalar_out[v.imm] = args[0]
            if self.first_store is None:
                self.first_store = pos
            return None
        return NotImplemented

    def finish(self):
        """Join the values of T stored one by one into points."""
        n = len(self.out)
        if any(c is not None for c in self.scalar_out):
            for k in range(n):
                re, im = self.scalar_out[2 * k], self.scalar_out[2 * k + 1]
                if re is not None or im is not None:
                    if re is None or im is None or self.out[k] is not None:
                        raise DescriptionError('point %d half written' % k)
                    self.out[k] = complex(re, im)
                    self.writes[k] += 1
            for k in range(n):
                c = self.scalar_reads[2 * k] + self.scalar_reads[2 * k + 1]
                if c:
                    self.reads[k] += c / 2
        return self


def check_block(kernel, trials=2, inplace_identity_ok=False):
    """Raise DescriptionError unless the body computes the DFT in all four variants and
    follows the block contract: every input point read exactly once, every output point
    written exactly once, all reads before the first write."""
    rng = random.Random(kernel.n * 1009 + kernel.bits)
    n = kernel.n
    for t in range(trials):
        x = [complex(rng.uniform(-1, 1), rng.uniform(-1, 1)) for _ in range(n)]
        for fwd in (False, True):
            for s in (None, -0.8125):
                variant = Variant(fwd, s)
                mem = evaluate(kernel, BlockMemory(kernel, x), variant).finish()
                if n == 1 and s is None and inplace_identity_ok and all(w == 0 for w in mem.writes):
                    continue
                tag = variant.tag(kernel)
                _check_access(tag, mem)
                _compare(tag, mem.out, dft(x, fwd), 1.0 if s is None else s)


# ------------------------------------------------------------------- column family
class ColumnMemory:
    """One vector step of a column kernel: point p of every lane at `x[p]` (a list of L
    complex values, one per column); outputs collected per point."""

    def __init__(self, kernel, x, variant):
        n = kernel.n
        self.x = x
        self.variant = variant
        self.out = [None] * n
        self.writes = [0] * n
        self.reads = [0] * n
        self.first_store = None
        self.last_load = -1
        self.work = {}

    def op(self, v, args, pos):
        op = v.op
        if op == 'pld':
            self.reads[v.imm] += 1
            self.last_load = pos
            return list(self.x[v.imm])
        if op == 'pst':
            self.out[v.imm] = list(args[0])
            self.writes[v.imm] += 1
            if self.first_store is None:
                self.first_store = pos
            return None
        if op in ('wst', 'wld'):
            return _work_op(self, v, args)
        if op == 'gtw':
            tw = self.variant.twiddles
            return [tw[v.imm - 1] if tw is not None else complex(math.nan, math.nan)] * len(self.x[0])
        if op == 'twmul':
            x, g, zero = args
            if self.variant.twiddles is None:
                return x
            # On the zeroed accumulator: rotation 90 (270 forward), then rotation 0.
            r = _rot('P90', self.variant.fwd)
            return [_cmla(0, _cmla(r, z, c, a), c, a) for a, c, z in zip(x, g, zero)]
        return NotImplemented


def _work_op(memory, v, args):
    """A store to or a load from the working array `memory.work` ({entry: value})."""
    if v.op == 'wst':
        memory.work[v.imm] = list(args[0])
        return None
    if v.imm not in memory.work:
        raise DescriptionError('working array entry %d read before it is written' % v.imm)
    return list(memory.work[v.imm])


def check_column(kernel, trials=2):
    """Raise DescriptionError unless one step computes, lane by lane, the DFT of its
    column in all six variants (direction by plain, scaled and column-twiddle kind) and
    follows the column contract: every point loaded once (or, where the kernel allows it,
    more often) and stored once, and all loads before the first store unless the kernel
    says otherwise."""
    rng = random.Random(kernel.n * 1013 + kernel.bits)
    n, L = kernel.n, kernel.L

    def rnd():
        return complex(rng.uniform(-1, 1), rng.uniform(-1, 1))

    for t in range(trials):
        x = [[rnd() for _ in range(L)] for _ in range(n)]
        tw = [cmath.exp(1j * rng.uniform(-math.pi, math.pi)) for _ in range(n - 1)]
        for fwd in (False, True):
            for variant in (Variant(fwd), Variant(fwd, s=-0.8125), Variant(fwd, twiddles=tw)):
                mem = evaluate(kernel, ColumnMemory(kernel, x, variant), variant)
                tag = variant.tag(kernel)
                _check_access(tag, mem, kernel.reads_once, kernel.load_before_store)
                for lane in range(L):
                    col = [x[p][lane] for p in range(n)]
                    if variant.twiddles is not None:
                        col = [col[0]] + [c * (w.conjugate() if fwd else w)
                                          for c, w in zip(col[1:], tw)]
                    _compare('%s lane %d' % (tag, lane), [o[lane] for o in mem.out],
                             dft(col, fwd), 1.0 if variant.s is None else variant.s)


# ------------------------------------------------------------------- row family
# The model's twiddles are powers of w = exp(2 pi i / ROW_MODULUS): in a block w^e(i, m) for
# column i and point m >= 1, in a tail row w^e(t, m) for every m (so that a kernel that
# leaves point 0 of a row from m = 0 unmultiplied fails), in class g of the group pass
# w^e(g, k); filler entries get an exponent of the check's choosing.
ROW_MODULUS = 997


def row_block_exp(i, m):
    return (7 * i + 3) * m + 1


def row_tail_exp(t, m):
    return (5 * t + 2) * m + t + 4


def group_exp(g, k):
    return 3 * g * k + 2


def _power(e, fwd):
    z = cmath.exp(2j * math.pi * e / ROW_MODULUS)
    return z.conjugate() if fwd else z


class RowMemory:
    """One section of a row kernel or group pass: input points x (column i, point m at
    x[i R + m]; in the group pass row k, lane j at x[k L + j]), the tail's `rem` columns,
    the value of filler entries and the group class g. Memory operations of the other
    sections read zeros and store nothing. Outputs: output k of lane j at out[k L + j]."""

    def __init__(self, kernel, x, section, rem=None, filler=0, g=0):
        self.kernel, self.x, self.section = kernel, x, section
        self.rem, self.filler, self.g = rem, filler, g
        self.L = kernel.L
        self.out = [None] * len(x)
        self.writes = [0] * len(x)
        self.work = {}

    def op(self, v, args, pos):
        L = self.L
        mine = self.kernel.sections[v.id] in (self.section, 'class')
        if v.op == 'mld':
            _, w, _, (what, where, t) = v.imm
            if not mine or (t is not None and t >= self.rem):
                return [0j] * L
            if what == 'x':
                return [self.x[where + j] for j in range(w)] + [0j] * (L - w)
            return [_power(self.filler if e is None else e, False) for e in where] + [0j] * (L - w)
        if v.op == 'mbc':
            return [_power(group_exp(self.g, v.imm[1]), False)] * L
        if v.op in ('wst', 'wld'):
            return _work_op(self, v, args)
        if v.op == 'mst':
            if mine:
                _, tail, point = v.imm
                for j in range(self.rem if tail else L):
                    self.out[point * L + j] = args[0][j]
                    self.writes[point * L + j] += 1
            return None
        return NotImplemented


def _row_expect(points, exps, fwd):
    """DFT (sign by direction) of the points times w^e (conjugated forward; None: 1)."""
    R = len(points)
    a = [p * (1 if e is None else _power(e, fwd)) for p, e in zip(points, exps)]
    return dft(a, fwd)


def _row_compare(tag, mem, want, lanes):
    L = mem.L
    for k in range(len(want[0])):
        for j in range(L):
            written = mem.writes[k * L + j]
            if written != (1 if j < lanes else 0):
                raise DescriptionError('%s: output %d of lane %d written %d times' % (tag, k, j, written))
    _compare(tag, [mem.out[k * L + j] for j in range(lanes) for k in range(len(want[0]))],
             [w for col in want for w in col])


def check_row(kernel, from_one):
    """Raise DescriptionError unless the block section computes, for every column, the DFT
    of its points times their twiddles (point 0 untwiddled), and the tail section does so
    for each width 1 .. L-1 of the tail (point 0 times its row entry unless the rows start
    at m = 1) whatever the filler entries hold, writing only the first rem lanes."""
    R, L = kernel.n, kernel.L
    rng = random.Random(R * 31 + kernel.bits)
    x = [complex(rng.uniform(-1, 1), rng.uniform(-1, 1)) for _ in range(R * L)]
    for fwd in (False, True):
        variant = Variant(fwd)
        tag = 'row R=%d bits=%d %s' % (R, kernel.bits, 'Fwd' if fwd else 'Bwd')
        mem = evaluate(kernel, RowMemory(kernel, x, 'block', L), variant)
        want = [_row_expect(x[i * R:(i + 1) * R], [None] + [row_block_exp(i, m) for m in range(1, R)], fwd)
                for i in range(L)]
        _row_compare(tag + ' block', mem, want, L)
        for rem in range(1, L):
            outs = []
            for filler in (0, 411):
                mem = evaluate(kernel, RowMemory(kernel, x, 'tail', rem, filler), variant)
                want = [_row_expect(x[t * R:(t + 1) * R],
                                    [None if m == 0 and from_one else row_tail_exp(t, m) for m in range(R)], fwd)
                        for t in range(rem)]
                _row_compare('%s tail of %d' % (tag, rem), mem, want, rem)
                outs.append(mem.out)
            if outs[0] != outs[1]:
                raise DescriptionError('%s tail of %d: a filler entry reaches an output' % (tag, rem))


def check_group(kernel):
    """Raise DescriptionError unless the untwiddled step and the twiddled step of class g
    compute, lane by lane, the 16-point DFT of the rows (times w^e(g, k) for k >= 1)."""
    L = kernel.L
    rng = random.Random(16 * 31 + kernel.bits)
    x = [complex(rng.uniform(-1, 1), rng.uniform(-1, 1)) for _ in range(16 * L)]
    for fwd in (False, True):
        for g, section in ((0, 'plain'), (3, 'twiddled')):
            mem = evaluate(kernel, RowMemory(kernel, x, section, L, g=g), Variant(fwd))
            exps = [None] + [group_exp(g, k) if g else None for k in range(1, 16)]
            want = [_row_expect([x[k * L + j] for k in range(16)], exps, fwd) for j in range(L)]
            _row_compare('group bits=%d class %d %s' % (kernel.bits, g, 'Fwd' if fwd else 'Bwd'),
                         mem, want, L)
