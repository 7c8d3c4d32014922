"""Numerical model of the intermediate form, used to prove each description correct.

Every description is run on random inputs for the four arithmetic variants (backward or
forward, plain or scaled) and compared with a direct DFT; the checks also cover the
memory contract: every input point read exactly once, every output point written exactly
once, all reads before the first write.
"""
import cmath
import math
import random
from fractions import Fraction

import exact


class DescriptionError(Exception):
    pass


def _rot(rot, fwd):
    if rot == 'P90':
        return 270 if fwd else 90
    if rot == 'M90':
        return 90 if fwd else 270
    return int(rot)


def _unit(turns):
    return cmath.exp(2j * math.pi * float(Fraction(turns)))


def evaluate(kernel, x, fwd, scaled, s):
    """Run the body on the input points x (list of complex); returns the output points
    (None where nothing was stored) and the access log."""
    L = kernel.L
    n = kernel.n
    out = [None] * n
    writes = [0] * n
    reads = [0] * n
    scalar_out = [None] * (2 * n)
    scalar_reads = [0] * (2 * n)
    first_store = None
    last_load = -1
    val = {}
    sv = complex(s, s) if scaled else complex(math.nan, math.nan)
    ss = s if scaled else math.nan

    def lanes(v):
        return val[v.id]

    def ew(a, c):
        # element-wise product of real and imaginary positions
        return complex(a.real * c.real, a.imag * c.imag)

    for pos, v in enumerate(kernel.ops):
        op, a = v.op, v.args
        r = None
        if op == 'zero':
            r = [0j] * L
        elif op == 'sv':
            r = [sv] * L
        elif op == 'svs':
            r = ss
        elif op == 'pool':
            turns, sc = v.imm
            w = _unit(turns)
            if sc and scaled:
                w = w * s
            r = [w] * L
        elif op == 'twid':
            m, exps = v.imm
            r = [_unit(Fraction(e, m)) for e in exps] + [0j] * (L - len(exps))
        elif op in ('rconst', 'sconst'):
            name, sc = v.imm
            c = float(exact.real_constant(name))
            if sc and scaled:
                c *= s
            r = [complex(c, c)] * L if op == 'rconst' else c
        elif op == 'ld':
            p, w = v.imm
            r = [x[p + j] for j in range(w)] + [0j] * (L - w)
            for j in range(w):
                reads[p + j] += 1
            last_load = pos
        elif op == 'lds':
            i = v.imm
            scalar_reads[i] += 1
            r = x[i // 2].real if i % 2 == 0 else x[i // 2].imag
            last_load = pos
        elif op == 'st':
            p, w = v.imm
            data = lanes(a[0])
            for j in range(w):
                out[p + j] = data[j]
                writes[p + j] += 1
            if first_store is None:
                first_store = pos
        elif op == 'sts':
            i = v.imm
            scalar_out[i] = lanes(a[0])
            if first_store is None:
                first_store = pos
        else:
            args = [lanes(t) for t in a]
            vector = v.kind == 'v'

            def lw(f, *xs):
                if vector:
                    return [f(*t) for t in zip(*xs)]
                return f(*xs)

            if op == 'add':
                r = lw(lambda p, q: p + q, *args)
            elif op == 'sub':
                r = lw(lambda p, q: p - q, *args)
            elif op == 'neg':
                r = lw(lambda p: -p, *args)
            elif op == 'mul':
                r = lw(ew, *args) if vector else args[0] * args[1]
            elif op == 'fma':
                r = lw(lambda c, p, q: c + ew(p, q), *args) if vector else args[0] + args[1] * args[2]
            elif op == 'fms':
                r = lw(lambda c, p, q: c - ew(p, q), *args) if vector else args[0] - args[1] * args[2]
            elif op == 'cadd':
                rot = _rot(v.imm, fwd)
                f = 1j if rot == 90 else -1j
                r = lw(lambda p, q: p + f * q, *args)
            elif op == 'cmla':
                rot = _rot(v.imm, fwd)

                def one(acc, c, xx):
                    if rot == 0:
                        return acc + c.real * xx
                    if rot == 180:
                        return acc - c.real * xx
                    if rot == 90:
                        return acc + 1j * c.imag * xx
                    return acc - 1j * c.imag * xx
                r = lw(one, *args)
            elif op == 'addF':
                r = lw((lambda p, q: p - q) if fwd else (lambda p, q: p + q), *args)
            elif op == 'subF':
                r = lw((lambda p, q: p + q) if fwd else (lambda p, q: p - q), *args)
            elif op == 'dsel':
                r = args[1] if fwd else args[0]
            elif op == 'ssel':
                r = args[1] if scaled else args[0]
            elif op == 'smul':
                r = lw(lambda p: p * ss, *args[:1]) if scaled else args[0]
            elif op == 'sfma':
                r = lw((lambda p, q: p + ss * q) if scaled else (lambda p, q: p + q), *args[:2])
            elif op == 'sfms':
                r = lw((lambda p, q: p - ss * q) if scaled else (lambda p, q: p - q), *args[:2])
            elif op == 'snms':
                r = lw((lambda p, q: ss * q - p) if scaled else (lambda p, q: q - p), *args[:2])
            elif op == 'scadd':
                rot = _rot(v.imm, fwd)
                f = 1j if rot == 90 else -1j
                if scaled:
                    r = lw(lambda p, q: p + f * ss * q, *args[:2])
                else:
                    r = lw(lambda p, q: p + f * q, *args[:2])
            elif op == 'xparts':
                r = [complex(c.imag, c.real) for c in args[0]]
            elif op in ('zip1', 'zip2'):
                p, q = args
                base = 0 if op == 'zip1' else L // 2
                r = []
                for j in range(L // 2):
                    r += [p[base + j], q[base + j]]
            elif op in ('uzp1', 'uzp2'):
                cat = args[0] + args[1]
                r = cat[(0 if op == 'uzp1' else 1)::2]
            elif op in ('trn1', 'trn2'):
                p, q = args
                o = 0 if op == 'trn1' else 1
                r = []
                for j in range(0, L, 2):
                    r += [p[j + o], q[j + o]]
            elif op == 'ext':
                cat = args[0] + args[1]
                r = cat[v.imm:v.imm + L]
            elif op == 'sel':
                r = args[0][:v.imm] + args[1][v.imm:]
            elif op == 'compact':
                lo, hi = v.imm
                r = args[0][lo:hi] + [0j] * (L - (hi - lo))
            elif op == 'insr0':
                r = [0j] + args[0][:-1]
            elif op == 'dupl':
                r = [args[0][v.imm]] * L
            else:
                raise DescriptionError('unknown op ' + op)
        val[v.id] = r

    if any(c is not None for c in scalar_out):
        for k in range(n):
            re, im = scalar_out[2 * k], scalar_out[2 * k + 1]
            if re is not None or im is not None:
                if re is None or im is None or out[k] is not None:
                    raise DescriptionError('point %d half written' % k)
                out[k] = complex(re, im)
                writes[k] += 1
        for k in range(n):
            c = scalar_reads[2 * k] + scalar_reads[2 * k + 1]
            if c:
                reads[k] += c / 2
    return out, writes, reads, first_store, last_load


def dft(x, fwd):
    n = len(x)
    sgn = -1 if fwd else 1
    return [sum(x[j] * cmath.exp(sgn * 2j * math.pi * j * k / n) for j in range(n))
            for k in range(n)]


def check(kernel, trials=2, inplace_identity_ok=False):
    """Raise DescriptionError unless the body computes the DFT in all four variants and
    follows the memory contract."""
    rng = random.Random(kernel.n * 1009 + kernel.bits)
    n = kernel.n
    for t in range(trials):
        x = [complex(rng.uniform(-1, 1), rng.uniform(-1, 1)) for _ in range(n)]
        for fwd in (False, True):
            for scaled in (False, True):
                s = -0.8125 if scaled else 1.0
                out, writes, reads, first_store, last_load = evaluate(kernel, x, fwd, scaled, s)
                ref = dft(x, fwd)
                tag = 'N=%d bits=%d %s %s' % (n, kernel.bits, 'Fwd' if fwd else 'Bwd',
                                              'Scale' if scaled else 'plain')
                if n == 1 and not scaled and inplace_identity_ok and all(w == 0 for w in writes):
                    continue
                if any(w != 1 for w in writes):
                    raise DescriptionError('%s: writes per point %s' % (tag, writes))
                if any(r != 1 for r in reads):
                    raise DescriptionError('%s: reads per point %s' % (tag, reads))
                if first_store is not None and first_store < last_load:
                    raise DescriptionError('%s: a store precedes the last load' % tag)
                err = max(abs(o - s * e) for o, e in zip(out, ref))
                norm = max(1.0, max(abs(e) for e in ref))
                if not err <= 1e-9 * norm:
                    bad = [k for k in range(n) if abs(out[k] - s * ref[k]) > 1e-9 * norm]
                    raise DescriptionError('%s: wrong outputs %s (max error %g)' % (tag, bad, err))
