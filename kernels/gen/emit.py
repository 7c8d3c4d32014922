"""C++ emitter: the straight-line body of one kernel on named locals.

`Body` names the live values of a kernel (those that reach a store) and writes each as one
C++ statement; the families (kernels/gen/families/) wrap the statements of each level
(call constants, phase values, step values) into their body struct and loop-shell glue,
and supply the expressions of their own memory operations. Unused values are dropped.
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


class Body:
    """The live values of one kernel with their C++ names and expressions. `family`
    supplies `value_name(v)`, `expr(v, body)` and `stmt(v, body)` for its own operations (each
    returns None for the operations it does not own)."""

    def __init__(self, kernel, tables, family):
        self.kernel = kernel
        self.tables = tables
        self.family = family
        ops = kernel.ops
        # Liveness: everything that reaches an operation without a result (a store).
        live = set()
        stack = [v for v in ops if v.kind is None]
        while stack:
            v = stack.pop()
            if v.id in live:
                continue
            live.add(v.id)
            stack.extend(v.args)
        self.live = live
        self.names = {}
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

        for v in ops:
            if v.id in live and v.kind is not None:
                base = v.name or family.value_name(v) or self._default_name(v)
                if base is None:
                    counter[0] += 1
                    base = 't%d' % counter[0]
                self.names[v.id] = fresh(base)

    @staticmethod
    def _default_name(v):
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
        return None

    def n(self, v):
        return self.names[v.id]

    def uses(self, pred):
        """Whether a live value satisfies pred."""
        return any(pred(v) for v in self.kernel.ops if v.id in self.live)

    def uses_direction_rotations(self):
        return self.uses(lambda v: v.imm in ('P90', 'M90') or self.family.directional(v))

    def expr(self, v):
        e = self.family.expr(v, self)
        if e is not None:
            return e
        n, op, a = self.n, v.op, v.args
        bits = self.kernel.bits
        tables = self.tables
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
        if op in ('add', 'sub', 'neg', 'mul', 'fma', 'fms', 'zip1', 'zip2', 'uzp1', 'uzp2',
                  'trn1', 'trn2', 'insr0'):
            return 'O::%s(%s)' % (op, ', '.join(n(x) for x in a))
        if op == 'xparts':
            return 'O::swapParts(%s)' % n(a[0])
        if op == 'cadd':
            return 'O::cadd<%s>(%s, %s)' % (ROT_EXPR[v.imm], n(a[0]), n(a[1]))
        if op == 'cmla':
            return 'O::cmla<%s>(%s, %s, %s)' % (ROT_EXPR[v.imm], n(a[0]), n(a[1]), n(a[2]))
        if op in ('addF', 'subF'):
            return 'O::%s<F>(%s, %s)' % (op, n(a[0]), n(a[1]))
        if op == 'dsel':
            return 'O::pick<F>(%s, %s)' % (n(a[0]), n(a[1]))
        if op == 'ssel':
            return 'O::pick<S>(%s, %s)' % (n(a[0]), n(a[1]))
        if op in ('smul', 'sfma', 'sfms', 'snms'):
            return 'O::%s<S>(%s)' % (op, ', '.join(n(x) for x in a))
        if op == 'scadd':
            return 'O::scadd<S, %s>(%s, %s, %s)' % (ROT_EXPR[v.imm], n(a[0]), n(a[1]), n(a[2]))
        if op == 'ext':
            return 'O::ext<%d>(%s, %s)' % (v.imm, n(a[0]), n(a[1]))
        if op == 'sel':
            return 'O::sel<%d>(%s, %s)' % (v.imm, n(a[0]), n(a[1]))
        if op == 'compact':
            return 'O::compact<%d, %d>(%s)' % (v.imm[0], v.imm[1], n(a[0]))
        if op == 'dupl':
            return 'O::dupLane<%d>(%s)' % (v.imm, n(a[0]))
        raise ValueError(op)

    @staticmethod
    def ctype(v):
        return 'V' if v.kind == 'v' else 'T'

    def decl(self, v, indent):
        return '%sconst %s %s = %s;' % (indent, self.ctype(v), self.n(v), self.expr(v))

    def open_run(self, comment, struct, params, shell, extra=()):
        """The opening of `template <> struct <struct><N>` with its function
        `template <params> static void run(const void* aux, <shell>)`, its type names,
        `extra` lines, the direction's rotations where the body uses them, and its call
        constants."""
        lines = ['// ' + comment,
                 'template <>',
                 'struct %s<%d> {' % (struct, self.kernel.n),
                 '    template <%s>' % params,
                 '    static ZK_INLINE void run([[maybe_unused]] const void* aux, %s) {' % shell,
                 '        using T = Element;',
                 '        using O = VecOps<T>;',
                 '        using V = O::V;']
        lines += list(extra)
        if self.uses_direction_rotations():
            lines += ['        constexpr int P90 = F ? 270 : 90;',
                      '        constexpr int M90 = F ? 90 : 270;']
        return lines + self.call_lines(' ' * 8)

    def call_lines(self, indent):
        """The call constants: the scale factors first (read from aux only in scaled
        kernels), then the others; members of the steps when these read them."""
        consts = [v for v in self.kernel.ops if v.const and v.id in self.live]
        scale_vals = [v for v in consts if v.op in ('sv', 'svs')]
        lines = []
        for v in scale_vals + [v for v in consts if v.op not in ('sv', 'svs')]:
            lines.append(self.decl(v, indent))
            if v.op in ('sv', 'svs'):
                lines.append('%s(void)%s;' % (indent, self.n(v)))
        return lines

    def level_lines(self, level, indent):
        """The values and stores of one level ('phase' or 'step') in program order."""
        lines = []
        for v in self.kernel.ops:
            if v.level != level or v.id not in self.live:
                continue
            if v.kind is None:
                lines.append(indent + self.family.stmt(v, self))
            else:
                lines.append(self.decl(v, indent))
        return lines
