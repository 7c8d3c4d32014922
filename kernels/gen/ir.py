"""The kernel generator's intermediate form: straight-line code on SVE vectors.

A kernel description calls the methods of a `Kernel` to build one step of a kernel (one
transform of a block kernel, one vector step of a column kernel) as a list of operations
on named values. A value is either a vector (`v`: one 256-bit register of L complex lanes)
or a scalar (`s`: one value of T). The same list serves every arithmetic variant of a
size: direction, scaling and column twiddles appear only as symbolic rotations and as
operations whose meaning depends on the variant (`addF`, `smul`, `sfma`, ...), which the
emitter turns into compile-time choices and the simulator evaluates for each variant.

`Kernel` holds what every family shares: constants and arithmetic. Each family subclasses
it with its own memory operations (kernels/gen/families/). Every value has a level, the
place where the emitter computes it: 'call' (once per call, before any step: constants),
'phase' (once per run of steps, e.g. the broadcast column twiddles) or 'step' (in every
step: loads, stores and everything computed from them); a value takes the highest level of
its arguments unless its operation fixes one.
"""

# Rotations of complex additions and complex multiply-adds. 'P90' multiplies by +i in the
# backward kernel and by -i in the forward one; 'M90' the reverse. '90' and '270' are the
# same in both directions.
ROTATIONS = ('0', '90', '180', '270', 'P90', 'M90')
P90, M90 = 'P90', 'M90'

CONST_OPS = {'zero', 'sv', 'svs', 'pool', 'twid', 'rconst', 'sconst'}
LEVELS = ('call', 'phase', 'step')


class Value:
    __slots__ = ('id', 'kind', 'op', 'args', 'imm', 'name', 'level')

    def __init__(self, vid, kind, op, args, imm, level):
        self.id = vid
        self.kind = kind
        self.op = op
        self.args = args
        self.imm = imm
        self.level = level
        self.name = None

    @property
    def const(self):
        """Computed once per call, before the steps."""
        return self.level == 'call'

    def __repr__(self):
        return 'Value(%s %s %s)' % (self.id, self.op, self.imm)


class Kernel:
    """Builder of one kernel body for one element width; the families subclass it with
    their memory operations."""

    family = None

    def __init__(self, n, bits):
        self.n = n
        self.bits = bits
        self.L = 32 // (2 * (bits // 8))
        self.ops = []          # values in program order
        self._zero = None
        self._cache = {}
        # The level of the unscaled pool entries and real constants when a description
        # names none: None (once per call) or 'phase' (once per run of steps).
        self.const_level = None
        # Copies of the constants read in the step: `reread_constants` starts a new one.
        self.generation = 0

    # ----------------------------------------------------------------- infrastructure
    def _new(self, kind, op, args=(), imm=None, level=None):
        for a in args:
            assert isinstance(a, Value), (op, args)
        if level is None:
            if op in CONST_OPS:
                level = 'call'
            else:
                level = max((a.level for a in args), key=LEVELS.index, default='call')
        v = Value(len(self.ops), kind, op, tuple(args), imm, level)
        self.ops.append(v)
        return v

    def _scale_of(self, a):
        return self.scale_vec() if a.kind == 'v' else self.scale_scalar()

    def _const(self, key, kind, op, imm=None, args=(), level=None):
        if key not in self._cache:
            self._cache[key] = self._new(kind, op, args, imm, level)
        return self._cache[key]

    # ----------------------------------------------------------------- working array
    def work_store(self, slot, v):
        """v to entry `slot` of the working array of a step or block (a stack array of whole
        vectors)."""
        self._new(None, 'wst', (v,), slot, level='step')

    def work_load(self, slot):
        """Entry `slot` of the working array, as stored there earlier in the step or block."""
        return self._new('v', 'wld', (), slot, level='step')

    # ----------------------------------------------------------------- constants
    def zero(self):
        return self._const(('zero',), 'v', 'zero')

    def scale_vec(self):
        """s in every real and imaginary position (scaled kernels only)."""
        return self._const(('sv',), 'v', 'sv')

    def pool(self, turns, scaled=False, level=None):
        """unitRootPool entry of the angle `turns` (a Fraction below 1/2), times s in the
        scaled kernels when `scaled`. Loaded once per call, or at `level`: 'phase' once per
        run of steps (so a call that makes no step does not load it), 'step' in the step
        where it is first used and held until its last use there (`reread_constants` starts
        a new copy). Unscaled entries default to `const_level`. A scaled entry is formed once
        per call; its `level` places the plain entry that the unscaled kernels read instead."""
        if scaled and level is not None:
            return self.ssel(self.pool(turns, level=level), self.pool(turns, True))
        args = (self.scale_vec(),) if scaled else ()
        level = level or (None if scaled else self.const_level)
        key = ('pool', turns, scaled, level) + ((self.generation,) if level == 'step' else ())
        return self._const(key, 'v', 'pool', (turns, scaled), args, level=level)

    def reread_constants(self):
        """The constants that the step reads where it uses them are read again for the uses
        from here on, so that the earlier copy need not be held in a register meanwhile."""
        self.generation += 1

    def twid(self, modulus, exps, swapped=False):
        """blockTwidVectors entry holding w_modulus^e in lane j for e = exps[j]; with
        `swapped` the same entry with real and imaginary parts exchanged in every lane."""
        exps = tuple(exps)
        assert len(exps) <= self.L
        v = self._const(('twid', modulus, exps), 'v', 'twid', (modulus, exps))
        if swapped:
            return self._const(('twidx', modulus, exps), 'v', 'xparts', None, (v,))
        return v

    def rconst(self, name, scaled=False):
        """A real constant broadcast to every element, times s when `scaled`; unscaled, at
        `const_level`."""
        args = (self.scale_vec(),) if scaled else ()
        level = None if scaled else self.const_level
        return self._const(('rconst', name, scaled, level), 'v', 'rconst', (name, scaled), args,
                           level=level)

    def sconst(self, name, scaled=False):
        """A real constant as a scalar, times s when `scaled`."""
        args = (self.scale_scalar(),) if scaled else ()
        return self._const(('sconst', name, scaled), 's', 'sconst', (name, scaled), args)

    def scale_scalar(self):
        return self._const(('svs',), 's', 'svs')

    # ----------------------------------------------------------------- arithmetic
    def add(self, a, b):
        return self._new(a.kind, 'add', (a, b))

    def sub(self, a, b):
        return self._new(a.kind, 'sub', (a, b))

    def neg(self, a):
        return self._new(a.kind, 'neg', (a,))

    def mul(self, a, c):
        """a times the real broadcast (or scalar) c."""
        return self._new(a.kind, 'mul', (a, c))

    def fma(self, acc, a, c):
        """acc + a c, fused (c a real broadcast or scalar)."""
        return self._new(acc.kind, 'fma', (acc, a, c))

    def fms(self, acc, a, c):
        """acc - a c, fused."""
        return self._new(acc.kind, 'fms', (acc, a, c))

    def cadd(self, a, b, rot):
        """a + i b (rotation 90) or a - i b (rotation 270), as one complex add."""
        assert rot in ('90', '270', P90, M90)
        return self._new('v', 'cadd', (a, b), rot)

    def cmla(self, acc, c, x, rot):
        """Complex multiply-add with c as the first multiplicand: rotation 0 adds re(c) x,
        180 subtracts it, 90 adds i im(c) x, 270 subtracts it."""
        assert rot in ROTATIONS
        return self._new('v', 'cmla', (acc, c, x), rot)

    def cmul(self, c, x):
        """c x (backward) or conj(c) x (forward), on a zeroed accumulator."""
        t = self.cmla(self.zero(), c, x, P90)
        return self.cmla(t, c, x, '0')

    def cmul_swapped(self, c, x):
        """The conjugating product with a swapped-parts entry: minus the wanted product."""
        t = self.cmla(self.zero(), c, x, M90)
        return self.cmla(t, c, x, '0')

    # Variant-dependent operations.
    def addF(self, a, b):
        """a + b in the backward kernel, a - b in the forward one."""
        return self._new(a.kind, 'addF', (a, b))

    def subF(self, a, b):
        """a - b in the backward kernel, a + b in the forward one."""
        return self._new(a.kind, 'subF', (a, b))

    def dsel(self, bwd, fwd):
        """bwd in the backward kernel, fwd in the forward one (no code of its own)."""
        return self._new(bwd.kind, 'dsel', (bwd, fwd))

    def ssel(self, plain, scaled):
        """plain in the unscaled kernels, scaled in the scaled ones (no code of its own)."""
        return self._new(plain.kind, 'ssel', (plain, scaled))

    def smul(self, a):
        """s a in the scaled kernels, a otherwise."""
        return self._new(a.kind, 'smul', (a, self._scale_of(a)))

    def sfma(self, a, b):
        """a + s b (fused) in the scaled kernels, a + b otherwise."""
        return self._new(a.kind, 'sfma', (a, b, self._scale_of(a)))

    def sfms(self, a, b):
        """a - s b (fused) in the scaled kernels, a - b otherwise."""
        return self._new(a.kind, 'sfms', (a, b, self._scale_of(a)))

    def snms(self, a, b):
        """s b - a (fused) in the scaled kernels, b - a otherwise."""
        return self._new(a.kind, 'snms', (a, b, self._scale_of(a)))

    def scadd(self, a, b, rot):
        """a +- i s b as a complex multiply-add with the scale vector in the scaled kernels,
        the plain complex add a +- i b otherwise."""
        assert rot in ('90', '270', P90, M90)
        return self._new('v', 'scadd', (a, b, self._scale_of(a)), rot)

    # ----------------------------------------------------------------- lanes
    # All lane operations work on whole complex values (L lanes per vector).
    def zip1(self, a, b):
        return self._new('v', 'zip1', (a, b))

    def zip2(self, a, b):
        return self._new('v', 'zip2', (a, b))

    def uzp1(self, a, b):
        return self._new('v', 'uzp1', (a, b))

    def uzp2(self, a, b):
        return self._new('v', 'uzp2', (a, b))

    def trn1(self, a, b):
        return self._new('v', 'trn1', (a, b))

    def trn2(self, a, b):
        return self._new('v', 'trn2', (a, b))

    def ext(self, a, b, k):
        """Lanes k .. L-1 of a followed by lanes 0 .. k-1 of b."""
        assert 0 < k < self.L
        return self._new('v', 'ext', (a, b), k)

    def sel(self, w, a, b):
        """Lanes 0 .. w-1 from a, the others from b."""
        assert 0 < w < self.L
        return self._new('v', 'sel', (a, b), w)

    def compact(self, lo, hi, a):
        """Lanes lo .. hi-1 of a moved down to lanes 0 .., the rest zero."""
        assert 0 <= lo < hi <= self.L
        return self._new('v', 'compact', (a,), (lo, hi))

    def insr0(self, a):
        """a shifted up by one lane, zero in lane 0."""
        return self._new('v', 'insr0', (a,))

    def dup_lane(self, a, i):
        assert 0 <= i < self.L
        return self._new('v', 'dupl', (a,), i)

    # ----------------------------------------------------------------- queries
    def body_ops(self):
        """The operations of a step and of a phase: everything but the call constants."""
        return [v for v in self.ops if not v.const]

    def const_ops(self):
        return [v for v in self.ops if v.const]

    def count(self, op):
        return sum(1 for v in self.body_ops() if v.op == op)
