"""C++ emitter: one `BlockBody<N>` specialisation per size and element width.

The emitted body is straight-line code on named locals. Values that depend only on
constants are computed once per call, before the loop; everything else belongs to the
per-transform function that the loop shell calls. Unused values are dropped.
"""
from fractions import Fraction

import exact

ROT_EXPR = {'0': '0', '90': '90', '180': '180', '270': '270', 'P90': 'P90', 'M90': 'M90'}


class Tables:
    """The constant entries that the kernels of one build reference."""

    POOL_ANGLES = [Fraction(1, 5), Fraction(1, 6), Fraction(1, 7), Fraction(1, 9), Fraction(2, 9),
                   Fraction(4, 9), Fraction(1, 10), Fraction(1, 11), Fraction(2, 11),
                   Fraction(1, 13), Fraction(2, 13), Fraction(3, 13), Fraction(1, 14),
                   Fraction(3, 14), Fraction(1, 16), Fraction(3, 16), Fraction(1, 18),
                   Fraction(1, 22), Fraction(3, 22), Fraction(5, 22)] + \
        [Fraction(k, 25) for k in (1, 2, 3, 4, 6, 8, 9, 12)] + \
        [Fraction(k, 26) for k in (1, 3, 5)] + \
        [Fraction(k, 27) for k in (1, 2, 4, 5, 7, 8, 10, 11, 13)] + \
        [Fraction(k, 32) for k in (1, 3, 5, 7)] + \
        [Fraction(k, 64) for k in (1, 3, 5, 7, 9, 11, 15)]

    def __init__(self, bits):
        assert len(self.POOL_ANGLES) == 51 and len(set(self.POOL_ANGLES)) == 51
        self.bits = bits
        self.L = 32 // (2 * (bits // 8))
        self.twids = []            # list of rounded lane values (tuples of (re, im) Fractions)
        self._twid_index = {}

    def pool_index(self, turns):
        return self.POOL_ANGLES.index(Fraction(turns))

    def twid_index(self, modulus, exps):
        lanes = []
        for e in exps:
            c, s = exact.unit_root(Fraction(e, modulus))
            lanes.append((exact.round_to(c, self.bits), exact.round_to(s, self.bits)))
        lanes += [(Fraction(0), Fraction(0))] * (self.L - len(lanes))
        key = tuple(lanes)
        if key not in self._twid_index:
            self._twid_index[key] = len(self.twids)
            self.twids.append((key, (modulus, tuple(exps))))
        return self._twid_index[key]


def _short(f):
    return '%d_%d' % (f.numerator, f.denominator)


def emit_body(kernel, tables, source):
    """C++ text of `template <> struct BlockBody<N>` for one description."""
    ops = kernel.ops
    by_id = {v.id: v for v in ops}
    # Liveness: everything that reaches a store.
    live = set()
    stack = [v for v in ops if v.op in ('st', 'sts')]
    while stack:
        v = stack.pop()
        if v.id in live:
            continue
        live.add(v.id)
        stack.extend(v.args)

    names = {}
    taken = set()
    counter = [0]

    def fresh(base):
        name = base
        i = 2
        while name in taken:
            name = '%s_%d' % (base, i)
            i += 1
        taken.add(name)
        return name

    def default_name(v):
        if v.name:
            return v.name
        if v.op == 'ld':
            p, w = v.imm
            return 'x%d' % p if w == 1 else 'x%d_%d' % (p, p + w - 1)
        if v.op == 'lds':
            return 'x%d%s' % (v.imm // 2, 'r' if v.imm % 2 == 0 else 'i')
        if v.op == 'pool':
            t, sc = v.imm
            return 'p' + _short(t) + ('s' if sc else '')
        if v.op == 'twid':
            m, exps = v.imm
            return 'w%d_%s' % (m, '_'.join(str(e) for e in exps))
        if v.op == 'xparts' and v.args[0].op == 'twid':
            m, exps = v.args[0].imm
            return 'w%d_%s_x' % (m, '_'.join(str(e) for e in exps))
        if v.op in ('rconst', 'sconst'):
            name, sc = v.imm
            return 'c_' + name + ('s' if sc else '')
        if v.op == 'zero':
            return 'zero'
        if v.op == 'sv':
            return 'sv'
        if v.op == 'svs':
            return 'ss'
        counter[0] += 1
        return 't%d' % counter[0]

    for v in ops:
        if v.id in live and v.kind is not None:
            names[v.id] = fresh(default_name(v))

    def n(v):
        return names[v.id]

    def rot(r):
        return ROT_EXPR[r]

    bits = kernel.bits

    def expr(v):
        op, a = v.op, v.args
        if op == 'zero':
            return 'O::zero()'
        if op == 'sv':
            return 'O::scaleVec<S>(aux)'
        if op == 'svs':
            return 'O::scaleScalar<S>(aux)'
        if op == 'pool':
            t, sc = v.imm
            e = 'O::pool(%d)' % tables.pool_index(t)
            return 'O::smul<S>(%s, %s)' % (e, n(a[0])) if sc else e
        if op == 'twid':
            m, exps = v.imm
            return 'O::twid<%d>(%d)' % (len(exps), tables.twid_index(m, exps))
        if op in ('rconst', 'sconst'):
            name, sc = v.imm
            lit = exact.hex_literal(exact.round_to(exact.real_constant(name), bits), bits)
            if bits == 16 and not lit.startswith('T('):
                lit = 'T(%s)' % lit
            e = 'O::dup(%s)' % lit if op == 'rconst' else 'T(%s)' % lit
            if sc:
                e = 'O::smul<S>(%s, %s)' % (e, n(a[0]))
            return e
        if op == 'ld':
            p, w = v.imm
            return 'O::ld<%d>(in + %d)' % (w, 2 * p)
        if op == 'lds':
            return 'in[%d]' % v.imm
        if op in ('add', 'sub', 'neg', 'mul', 'fma', 'fms', 'zip1', 'zip2', 'uzp1', 'uzp2',
                  'trn1', 'trn2', 'insr0'):
            return 'O::%s(%s)' % (op, ', '.join(n(x) for x in a))
        if op == 'xparts':
            return 'O::swapParts(%s)' % n(a[0])
        if op == 'cadd':
            return 'O::cadd<%s>(%s, %s)' % (rot(v.imm), n(a[0]), n(a[1]))
        if op == 'cmla':
            return 'O::cmla<%s>(%s, %s, %s)' % (rot(v.imm), n(a[0]), n(a[1]), n(a[2]))
        if op in ('addF', 'subF'):
            return 'O::%s<F>(%s, %s)' % (op, n(a[0]), n(a[1]))
        if op == 'dsel':
            return 'O::pick<F>(%s, %s)' % (n(a[0]), n(a[1]))
        if op == 'ssel':
            return 'O::pick<S>(%s, %s)' % (n(a[0]), n(a[1]))
        if op in ('smul', 'sfma', 'sfms', 'snms'):
            return 'O::%s<S>(%s)' % (op, ', '.join(n(x) for x in a))
        if op == 'scadd':
            return 'O::scadd<S, %s>(%s, %s, %s)' % (rot(v.imm), n(a[0]), n(a[1]), n(a[2]))
        if op == 'ext':
            return 'O::ext<%d>(%s, %s)' % (v.imm, n(a[0]), n(a[1]))
        if op == 'sel':
            return 'O::sel<%d>(%s, %s)' % (v.imm, n(a[0]), n(a[1]))
        if op == 'compact':
            return 'O::compact<%d, %d>(%s)' % (v.imm[0], v.imm[1], n(a[0]))
        if op == 'dupl':
            return 'O::dupLane<%d>(%s)' % (v.imm, n(a[0]))
        raise ValueError(op)

    def ctype(v):
        return 'V' if v.kind == 'v' else 'T'

    # Constants: members when the body reads them, locals of the constructor otherwise.
    # The scale factors are always computed first, from aux, and only in scaled kernels.
    consts = [v for v in ops if v.const and v.id in live]
    scale_vals = [v for v in consts if v.op in ('sv', 'svs')]

    lines = []
    lines.append('// %d-point transform (%s).' % (kernel.n, source))
    lines.append('template <>')
    lines.append('struct BlockBody<%d> {' % kernel.n)
    lines.append('    template <bool F, bool S, class Loop>')
    lines.append('    static ZK_INLINE void run([[maybe_unused]] const void* aux, Loop&& loop) {')
    lines.append('        using T = Element;')
    lines.append('        using O = VecOps<T>;')
    lines.append('        using V = O::V;')
    if any(v.op in ('cadd', 'cmla', 'scadd') and v.imm in ('P90', 'M90') for v in ops if v.id in live):
        lines.append('        constexpr int P90 = F ? 270 : 90;')
        lines.append('        constexpr int M90 = F ? 90 : 270;')
    emitted = set()
    for v in scale_vals + [v for v in consts if v.op not in ('sv', 'svs')]:
        if v.id in emitted:
            continue
        emitted.add(v.id)
        lines.append('        const %s %s = %s;' % (ctype(v), n(v), expr(v)))
        if v.op in ('sv', 'svs'):
            lines.append('        (void)%s;' % n(v))
    lines.append('        loop([&](const T* in, T* out) ZK_LAMBDA_INLINE {')
    for v in ops:
        if v.const or v.id not in live:
            continue
        if v.op == 'st':
            p, w = v.imm
            lines.append('            O::st<%d>(out + %d, %s);' % (w, 2 * p, n(v.args[0])))
        elif v.op == 'sts':
            lines.append('            out[%d] = %s;' % (v.imm, n(v.args[0])))
        else:
            lines.append('            const %s %s = %s;' % (ctype(v), n(v), expr(v)))
    lines.append('        });')
    lines.append('    }')
    lines.append('};')
    return '\n'.join(lines) + '\n'
