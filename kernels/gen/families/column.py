"""The column family: transforms down a stride, L columns per vector step (kernels/column/).

A column description builds one vector step: every point is one whole vector (lane j is
column j of the step), loaded with `k.load(p)` and stored with `k.store(p, v)`; all
arithmetic is lane-wise. One description serves the twelve kernels of its size: the loop
shell (kernels/column/shell.h) supplies the addresses and the predicate of each step, the
direction and kind are compile-time parameters, and in the column-twiddle kind `k.load(p)`
gives point p (p >= 1) already multiplied by its twiddle of the group at aux (two complex
multiply-adds on a zeroed vector, rotation 90 then 0, 270 then 0 forward), so that the
plain algorithm follows unchanged. Pool entries of level 'step' are read in the step where
they are used, through pointers that the shell hides from the optimiser in every step.

Expected counts, per size: {'plain': {...}, 'scale': {...}} with the vector operations of
one step of the plain and the scaled kernels by class ('add' additions and subtractions,
'cmla' complex multiply-adds, 'cadd' complex additions with rotation, 'mul' multiplies,
'fma' fused multiply-adds and -subtracts with a real value); a class not listed must not
occur. The generator requires these counts exactly, the same in both directions and in
every build, and the column-twiddle kernels to add exactly 2(N - 1) complex multiply-adds
to the plain ones.
"""
from emit import Body
from ir import P90, Kernel
import sim

from families.base import HEADER, Family, work_access, work_declaration

COL_SIZES = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18, 20, 21, 22, 24, 25, 26,
             27, 28, 30, 32, 33, 35, 36, 40, 42, 45, 64]

KINDS = ('plain', 'scale', 'twid')


class ColumnKernel(Kernel):
    """One vector step. Settings a description may change before its first load:
    `load_before_store` (all points of a step are loaded before the first store),
    `reads_once` (every point is loaded exactly once) and `twiddles_every_step` (the
    column twiddles are read in every step instead of being broadcast once per run of steps:
    the double-precision build always does so, and the others from size 13 on, where the N - 1
    twiddles held across the steps leave too few vector registers for the step and clang
    would spill them and fill them again in every step)."""

    TWIDDLES_HELD_UP_TO = 12

    family = 'column'

    def __init__(self, n, bits):
        super().__init__(n, bits)
        self.load_before_store = True
        self.reads_once = True
        self.twiddles_every_step = bits == 64 or n > self.TWIDDLES_HELD_UP_TO
        # The scale vector of the step's own operations (scaled points, fused joins) read
        # in the step where it is used instead of held across the steps; the scaled pool
        # entries are still formed once per call from the one read before the steps.
        self.scale_in_step = False
        # (plain, scaled): the levels of the unscaled pool entries that a description places
        # at no level of its own, in the unscaled kernels and in the scaled ones, where these
        # differ in what they hold across the steps (None: the kernel's `const_level`).
        self.entry_levels = None

    def pool(self, turns, scaled=False, level=None):
        if self.entry_levels and not scaled and level is None:
            plain, scaled_level = (super(ColumnKernel, self).pool(turns, level=lv)
                                   for lv in self.entry_levels)
            return self.ssel(plain, scaled_level)
        return super().pool(turns, scaled, level)

    def _scale_of(self, a):
        if a.kind != 'v' or not self.scale_in_step:
            return super()._scale_of(a)
        return self._const(('sv', 'step', self.generation), 'v', 'sv', level='step')

    def group_twiddle(self, p):
        """Twiddle tw[p-1] of the group at aux, broadcast to every lane."""
        level = 'step' if self.twiddles_every_step else 'phase'
        return self._const(('gtw', p), 'v', 'gtw', p, level=level)

    def load(self, p):
        """Point p of the step's columns (times its twiddle in the column-twiddle kind)."""
        assert 0 <= p < self.n
        x = self._new('v', 'pld', (), p, level='step')
        if p == 0:
            return x
        return self._new('v', 'twmul', (x, self.group_twiddle(p), self.zero()), level='step')

    def points(self):
        return [self.load(p) for p in range(self.n)]

    def lazy_points(self):
        """The points of the step, each loaded where the description first uses it."""
        return LazyPoints(self)

    def store(self, p, v):
        assert 0 <= p < self.n
        self._new(None, 'pst', (v,), p, level='step')

    def store_all(self, y):
        self.store_each(enumerate(y))

    def store_each(self, outputs):
        """Store the (point, value) pairs in the order given."""
        for p, v in outputs:
            self.store(p, v)

    def store_groups(self, groups):
        """Stores (indices, values) groups as they come, each in ascending index order."""
        for idx, vals in groups:
            self.store_each(sorted(zip(idx, vals), key=lambda t: t[0]))


class LazyPoints:
    """Point p of a step, loaded (and twiddled) the first time a description reads it."""

    def __init__(self, kernel):
        self.kernel = kernel
        self.loaded = {}

    def __len__(self):
        return self.kernel.n

    def __getitem__(self, p):
        if p not in self.loaded:
            self.loaded[p] = self.kernel.load(p)
        return self.loaded[p]


# ------------------------------------------------------------------- operation counts
def _classes(v, fwd, kind):
    """Instruction classes of one operation in one variant."""
    scaled = kind == 'scale'
    op = v.op
    if op in ('add', 'sub', 'addF', 'subF', 'neg'):
        return ['add']
    if op in ('cadd', 'cmla', 'mul'):
        return [op]
    if op in ('fma', 'fms'):
        return ['fma']
    if op == 'smul':
        return ['mul'] if scaled else []
    if op in ('sfma', 'sfms', 'snms'):
        return ['fma'] if scaled else ['add']
    if op == 'scadd':
        return ['cmla'] if scaled else ['cadd']
    if op == 'twmul':
        return ['cmla', 'cmla'] if kind == 'twid' else []
    if op == 'pld':
        return ['ld']
    if op == 'pst':
        return ['st']
    if op in ('dsel', 'ssel', 'gtw'):
        return []
    if op in ('wst', 'wld'):
        return ['work']
    if op in ('pool', 'sv', 'rconst'):
        return ['const']
    return ['perm']


def profile(kernel, fwd, kind):
    """{class: count} of the vector operations of one step in one variant."""
    scaled = kind == 'scale'
    live, stack = set(), [v for v in kernel.ops if v.kind is None]
    while stack:
        v = stack.pop()
        if v.id in live:
            continue
        live.add(v.id)
        if v.op == 'dsel':
            stack.append(v.args[1 if fwd else 0])
        elif v.op == 'ssel':
            stack.append(v.args[1 if scaled else 0])
        else:
            stack.extend(v.args)
    counts = {}
    for v in kernel.ops:
        if v.id in live and v.level == 'step':
            for c in _classes(v, fwd, kind):
                counts[c] = counts.get(c, 0) + 1
    return counts


def _show(counts):
    return ' '.join('%s %d' % (c, counts[c]) for c in ('add', 'cmla', 'cadd', 'mul', 'fma', 'perm')
                    if counts.get(c))


class ColumnFamily(Family):
    name = 'column'
    out_dir = 'kernels/column/gen'
    shell = 'kernels/column/shell.h'
    Kernel = ColumnKernel
    # Sizes 32 and 64 have a source each, and sizes 21 to 45 are split so that the build can
    # compile them with options of their own (kernels/sources.cmake).
    groups = [(1, 8), (9, 12), (13, 16), (18, 20), (21, 24), (25, 27), (28, 30), (32, 32),
              (33, 36), (40, 42), (45, 45), (64, 64)]
    source_prefix = 'col'
    table_prefix = 'col_table'

    def sizes(self, bits):
        return COL_SIZES

    def check(self, kernel, expected):
        sim.check_column(kernel)
        n = kernel.n
        tag = 'column N=%d bits=%d' % (n, kernel.bits)
        for kind in KINDS:
            bwd, fwd = profile(kernel, False, kind), profile(kernel, True, kind)
            if bwd != fwd:
                raise sim.DescriptionError('%s %s: Bwd %s, Fwd %s' % (tag, kind, bwd, fwd))
            if bwd.get('ld', 0) != n or bwd.get('st', 0) != n:
                if kernel.reads_once or bwd.get('st', 0) != n:
                    raise sim.DescriptionError('%s %s: %d loads and %d stores per step'
                                               % (tag, kind, bwd.get('ld', 0), bwd.get('st', 0)))
        plain = profile(kernel, False, 'plain')
        twid = profile(kernel, False, 'twid')
        extra = {c: twid.get(c, 0) - plain.get(c, 0) for c in set(twid) | set(plain)}
        if {c: d for c, d in extra.items() if d} != ({'cmla': 2 * (n - 1)} if n > 1 else {}):
            raise sim.DescriptionError('%s: the column twiddles add %s' % (tag, extra))
        if expected is None:
            return
        for kind in ('plain', 'scale'):
            got = {c: d for c, d in profile(kernel, False, kind).items()
                   if c not in ('ld', 'st', 'work', 'const')}
            want = {c: d for c, d in expected.get(kind, {}).items() if d}
            if kind in expected and got != want:
                raise sim.DescriptionError('%s %s: %s per step, expected %s'
                                           % (tag, kind, _show(got), _show(want)))

    def counts(self, kernel):
        return 'plain: %s / scale: %s' % (_show(profile(kernel, False, 'plain')),
                                          _show(profile(kernel, False, 'scale')))

    def expected_counts(self, expected, bits):
        if expected is None:
            return None
        return 'plain: %s / scale: %s' % (_show(expected.get('plain', {})),
                                          _show(expected.get('scale', {})))

    # Memory operations for the emitter.
    def value_name(self, v):
        if v.op == 'pld':
            return 'x%d' % v.imm
        if v.op == 'gtw':
            return 'tw%d' % v.imm
        if v.op == 'twmul':
            return 'x%dt' % v.args[0].imm
        if v.op == 'wld':
            return 'e%d' % v.imm
        return None

    def directional(self, v):
        return v.op == 'twmul'

    def expr(self, v, body):
        n = body.n
        if v.op == 'pld':
            return 'io.template ld<%d>()' % v.imm
        if v.op == 'gtw':
            if v.level == 'step':
                return 'io.template colTwid<W, %d>()' % (v.imm - 1)
            return 'O::template colTwid<W>(aux, %d)' % (v.imm - 1)
        if v.op == 'twmul':
            return 'O::template twmul<W, %s>(%s)' % (P90, ', '.join(n(a) for a in v.args))
        if v.op == 'wld':
            return work_access(v, body)
        if v.op == 'sv' and v.level == 'step':
            return 'io.template scaleVec<S>()'
        if v.op == 'pool' and v.level == 'step':
            turns, scaled = v.imm
            assert not scaled
            return 'io.template poolEntry<%d>()' % body.tables.pool_index(turns)
        return None

    def stmt(self, v, body):
        if v.op == 'wst':
            return work_access(v, body)
        return 'io.template st<%d>(%s);' % (v.imm, body.n(v.args[0]))

    def emit(self, kernel, tables, source):
        body = Body(kernel, tables, self)
        extra = ['        [[maybe_unused]] constexpr bool S = K == colScale;',
                 '        [[maybe_unused]] constexpr bool W = K == colTwid;']
        slots = [v.imm for v in kernel.ops if v.op == 'wst' and v.id in body.live]
        if slots:
            extra.append('        ' + work_declaration(max(slots) + 1, 'step'))
        lines = body.open_run(
            '%d-point column transform, one vector step (%s).' % (kernel.n, source), 'ColBody',
            'bool F, int K, class Shell', 'Shell&& shell', extra)
        lines.append('        shell([&](auto&& steps) ZK_LAMBDA_INLINE {')
        lines += body.level_lines('phase', ' ' * 12)
        lines.append('            steps([&](const auto& io) ZK_LAMBDA_INLINE {')
        lines += body.level_lines('step', ' ' * 16)
        lines += ['            });', '        });', '    }']
        # What the body reads in the step rather than once per call or run of steps, for
        # the shell to hide the pointers it reads them through in every step.
        for op, flag, what in (('pool', 'poolInStep', 'pool entries'),
                               ('gtw', 'twiddlesInStep', 'column twiddles'),
                               ('sv', 'scaleInStep', 'the scale factor')):
            if any(v.op == op and v.level == 'step' and v.id in body.live for v in kernel.ops):
                lines.append('    static constexpr bool %s = true;  // reads %s in the step'
                             % (flag, what))
        lines.append('};')
        inst = 'ZELK_COL_KERNELS(%d)' if kernel.n > 1 else 'ZELK_COL_KERNELS_WITHOUT_TWIDDLES(%d)'
        return '\n'.join(lines) + '\n\n' + inst % kernel.n + '\n'

    def table(self, bits, described):
        lines = [HEADER, '// The column sizes and the rows of colCodeletTable.\n']
        for n in described:
            lines.append(('ZELK_DECLARE_COL_KERNELS(%d)\n' if n > 1 else
                          'ZELK_DECLARE_COL_KERNELS_WITHOUT_TWIDDLES(%d)\n') % n)
        lines.append('inline constexpr int32_t generatedColSizes[] = {%s};\n'
                     % ', '.join(map(str, self.sizes(bits))))
        lines.append('#define ZELK_COL_TABLE_ROWS \\\n')
        for n in self.sizes(bits):
            if n not in described:
                row = 'ZELK_COL_EMPTY_ROW'
            elif n == 1:
                row = 'ZELK_COL_ROW_WITHOUT_TWIDDLES(1)'
            else:
                row = 'ZELK_COL_ROW(%d)' % n
            lines.append('    %s \\\n' % row)
        lines.append('\n')
        return ''.join(lines)
