"""The row family: the row-pass kernels of the split plans and the radix-16 group pass
(kernels/row/).

A row kernel is two straight-line programs, the sections of one RowKernel: 'block' (L
columns: contiguous loads of each column, the in-register transpose, the twiddle step with
one whole twiddle vector per point m >= 1, the DFT of the radix, one whole store per output)
and 'tail' (the count mod L last columns, 1 .. L-1 of them: each column's points and
twiddle row loaded under a predicate that is empty past the remainder, multiplied, regrouped
by the same interleaves into one vector per point, the same DFT, stores of the first
count mod L lanes). A description (sizes/row/) gives the DFT; `row_pass` builds the rest.
A block of 32 or 64 points, more point vectors than there are registers, is described in
stages instead: its points formed where the description reads them (`BlockPoints`), values
kept in the block's working array between the stages (a stack array of whole vectors, which
the compiler keeps in registers where they fit), its outputs stored as they are formed; the
family checks that it computes every output by the same operations as the plain block.
The group pass has the sections 'plain' (an untwiddled 16-point step), 'class' (the 15
broadcast twiddles of one class, level 'phase') and 'twiddled'. The hand-written shells
(kernels/row/shell.h) run the sections over blocks, tails and classes.

Addresses: a memory operation carries (pointer, offset in elements of T) for a load and
(pointer, point k) for a store at pointer + k stride; the emitter turns a block's whole-vector
loads into immediate vector-length offsets (from pointers VNUM_REACH vectors apart), and the
stores and the group step's rows into k stride held in a register (the offsets are call
constants, the pointers of far points formed once per block). A block that reads the same
input again does so through a copy of the input pointer ('in_again'), so that the compiler
reads the memory again instead of holding the earlier values.

Expected counts: complex multiply-adds of one block ({R: count}), the same in every build.
"""
import hashlib
import os

from blocks import interleave_rounds, transpose2
from emit import Body
from ir import Kernel
import sim

from families.base import HEADER, VNUM_REACH, Family, window, work_access, work_declaration

ROW_SIZES = [2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 14, 15, 16, 18, 20, 21, 24, 32, 64]
GROUP_MULTADDS = 30 + 10
# The group twiddles that a class holds in registers; its steps read the others from the
# class's entries, which costs no more than refilling a spilled register would.
GROUP_HELD = (1, 2, 3, 4)
# Radices whose block needs about as many vector registers as there are, with the builds
# (element bits) in which they read the pool entries that they use in every block, from a
# pointer that the compiler may not hoist out of the loop (a read from the pool costs no more
# than the refill of a spilled register would, and needs no spill). In 32 it only moves the
# spills and takes more instructions; in 64 half precision, 3 more per block.
POOL_PER_BLOCK = {18: (16, 32, 64), 20: (16, 32, 64), 21: (16, 32, 64), 24: (16, 32, 64),
                  64: (32, 64)}
# Radices among those that read the pool entries from pointers 8 entries apart, each entry at an
# immediate offset; the others address them from the pool's start.
POOL_WINDOWS = (64,)
# From this radix on, the loads at offsets that are no multiple of the vector length go
# through a pointer per residue as well (an add per block each) instead of an offset
# register each: the stores' stride multiples leave too few general registers for those.
RESIDUE_POINTERS = 20
# Stores of points k >= STORE_SPAN go through a pointer out + (k - k mod STORE_SPAN) stride
# formed once per block, so that a kernel holds at most STORE_SPAN - 1 stride multiples.
STORE_SPAN = 16


def tail_row_length(R, L):
    """Entries of a tail row: R - 1 (from m = 1) when R - 1 is a multiple of L, otherwise R
    rounded up to a multiple of min(L, the least power of two >= R)."""
    if R % L == 1:
        return R - 1
    q = min(L, 1 << (R - 1).bit_length())
    return -(-R // q) * q


class RowKernel(Kernel):
    """Memory operations carry their C++ address, an optional run-time condition (an empty
    predicate when false) and what the model reads or writes in their place; every value
    records its section."""

    family = 'row'

    def __init__(self, n, bits):
        super().__init__(n, bits)
        self.section = None
        self.sections = {}
        self.staged_from = None   # the DFT of the plain block that a staged one stands for

    def _new(self, kind, op, args=(), imm=None, level=None):
        v = super()._new(kind, op, args, imm, level)
        self.sections[v.id] = None if v.const else self.section
        return v

    def pool(self, turns, scaled=False, level=None):
        """A pool entry; read in every block or tail in the radices POOL_PER_BLOCK."""
        if self.bits in POOL_PER_BLOCK.get(self.n, ()):
            level = 'step'
        return super().pool(turns, scaled, level)

    def _const(self, key, kind, op, imm=None, args=(), level=None):
        # A value read in a section belongs to that section: the block and the tail read
        # their own.
        if level in ('phase', 'step'):
            key = key + (self.section,)
        return super()._const(key, kind, op, imm, args, level)

    def mload(self, addr, width, cond, model):
        """`width` complex values at addr = (pointer, offset in elements) (zeros above;
        nothing read and zero when the C++ condition cond is false). model: ('x', point, t) input points from `point` on, of
        tail column t (None: always present); ('t', exps, t) twiddles w^e, e in exps."""
        return self._new('v', 'mld', (), (addr, width, cond, model), level='step')

    def mbroadcast(self, k, held):
        """The group twiddle of point k (entry k - 1 of the class) in every lane: read once per
        class and held in a register when `held`, else read from the class's entries in
        every step."""
        return self._new('v', 'mbc', (), (held, k), level='phase' if held else 'step')

    def mstore(self, addr, v, tail, point):
        """v stored at addr = (pointer, k): pointer + k stride (in the tail its first rem
        lanes); the model's output `point`."""
        self._new(None, 'mst', (v,), (addr, tail, point), level='step')

    def block_column(self, i, q, again=False):
        """Column i's points q L .. q L + L - 1 of a block (fewer at the end of the row);
        `again`: through a copy of the input pointer that the compiler cannot tell from
        another, so that it reads the memory again rather than holding an earlier read."""
        R, L = self.n, self.L
        return self.mload(('in_again' if again else 'in', 2 * (i * R + q * L)), min(L, R - q * L),
                          None, ('x', i * R + q * L, None))

    def block_twiddle(self, m, x):
        """Point vector m >= 1 of a block times its twiddle vector."""
        L = self.L
        return self.cmul(self.mload(('tw', 2 * (m - 1) * L), L, None,
                                    ('t', [sim.row_block_exp(i, m) for i in range(L)], None)), x)

    def row_pass(self, dft, staged=None):
        """The block and the tail around `dft`. With `staged`, the block is
        `staged(k, points)` instead: its output groups (indices, values), stored as they
        come, from the twiddled points of a `BlockPoints`; it must compute what the block
        around `dft` computes, operation by operation (the family checks it)."""
        R, L = self.n, self.L
        self.section = 'block'
        nq = -(-R // L)
        self.staged_from = dft if staged is not None else None
        if staged is not None:
            groups = staged(self, BlockPoints(self))
        else:
            cols = [[self.block_column(i, q) for q in range(nq)] for i in range(L)]
            pts = []
            for q in range(nq):
                pts += self.transpose([c[q] for c in cols])[:min(L, R - q * L)]
            a = [pts[0]] + [self.block_twiddle(m, pts[m]) for m in range(1, R)]
            groups = enumerate(dft(self, a))
            groups = (([k], [y]) for k, y in groups)
        for idx, vals in groups:
            for k, y in zip(idx, vals):
                self.mstore(('out', k), y, False, k)
        self.section = 'tail'
        P = tail_row_length(R, L)
        base = 1 if P == R - 1 else 0
        npts = R - base
        nq = -(-npts // L)
        prods, firsts = [], []
        for t in range(L - 1):
            cond = None if t == 0 else 'rem > %d' % t
            row = []
            for q in range(nq):
                w, first = min(L, npts - q * L), base + q * L
                x = self.mload(('in', 2 * (t * R + first)), w, cond, ('x', t * R + first, t))
                tw = self.mload(('tw', 2 * (t * P + q * L)), w, cond,
                                ('t', [sim.row_tail_exp(t, first + j) for j in range(w)], t))
                row.append(self.cmul(tw, x))
            prods.append(row)
            if base:
                firsts.append(self.mload(('in', 2 * t * R), 1, cond, ('x', t * R, t)))
        pts = [interleave_rounds(self, firsts + [None])[0]] if base else []
        for q in range(nq):
            pts += interleave_rounds(self, [r[q] for r in prods] + [None])[:min(L, npts - q * L)]
        for k, y in enumerate(dft(self, pts)):
            self.mstore(('out', k), y, True, k)

    def transpose(self, rows):
        """Point vector j of a block from lane j of the L column vectors `rows`: by rounds of
        interleaves, or with two complex lanes by one lane shift and two selects (an interleave
        of complex doubles takes two instructions)."""
        if self.L == 2:
            return list(transpose2(self, *rows))
        return interleave_rounds(self, rows)

    def group_pass(self, dft16):
        L = self.L

        def step(tw):
            y = [self.mload(('d', k), L, None, ('x', k * L, None)) for k in range(16)]
            if tw:
                y = [y[0]] + [self.cmul(tw[k - 1] or self.mbroadcast(k, False), y[k])
                              for k in range(1, 16)]
            for q, x in enumerate(dft16(self, y)):
                self.mstore(('d', q), x, False, q)

        self.section = 'plain'
        step(None)
        self.section = 'class'
        tw = [self.mbroadcast(k, True) if k in GROUP_HELD else None for k in range(1, 16)]
        self.section = 'twiddled'
        step(tw)

    def multadds(self, section):
        return sum(1 for v in self.ops if v.op == 'cmla' and self.sections[v.id] == section)


class BlockPoints:
    """The twiddled point vectors of a block, each formed where a description first reads
    it: the L column vectors that hold it are loaded and transposed (the transpose's other
    points serve later reads), and the point is multiplied by its twiddle vector. After
    `release`, a point not read before is formed from columns loaded again (loads and lane
    interleaves cost less than holding the transpose's other points: the emitter drops the
    interleaves whose results nothing reads)."""

    def __init__(self, k):
        self.k = k
        self.rows = {}
        self.formed = {}
        self.reads = {}

    def __len__(self):
        return self.k.n

    def __getitem__(self, m):
        k, L = self.k, self.k.L
        if m not in self.formed:
            q = m // L
            if q not in self.rows:
                # A read alternates between the input pointer and its copy.
                again = self.reads.get(q, 0) % 2 == 1
                self.reads[q] = self.reads.get(q, 0) + 1
                self.rows[q] = k.transpose([k.block_column(i, q, again) for i in range(L)])
            x = self.rows[q][m % L]
            self.formed[m] = x if m == 0 else k.block_twiddle(m, x)
        return self.formed[m]

    def release(self):
        self.rows = {}


def store_trees(kernel):
    """{(section, output): digest of the expression stored there}: equal digests mean the
    same operations in the same order on the same values, so the same bits. Working-array
    round trips are transparent, a load is its address (whichever pointer copy it goes
    through), a pool entry its angle (wherever it is read)."""
    digest, work, trees = {}, {}, {}
    for v in kernel.ops:
        if v.op == 'wst':
            work[v.imm] = digest[v.args[0].id]
            continue
        if v.op == 'wld':
            digest[v.id] = work[v.imm]
            continue
        if v.op == 'mld':
            (ptr, c), width, cond, _ = v.imm
            key = (v.op, ptr.replace('_again', ''), c, width, cond, kernel.sections[v.id])
        elif v.op == 'pool':
            key = (v.op, v.imm)
        else:
            key = (v.op, v.imm, tuple(digest[a.id] for a in v.args))
        h = hashlib.sha1(repr(key).encode()).hexdigest()
        if v.op == 'mst':
            trees[(kernel.sections[v.id], v.imm[2])] = h
        else:
            digest[v.id] = h
    return trees


class RowFamily(Family):
    name = 'row'
    out_dir = 'kernels/row/gen'
    shell = 'kernels/row/shell.h'
    Kernel = RowKernel
    groups = [(2, 9), (10, 16), (18, 24), (32, 32), (64, 64)]
    source_prefix = 'row'
    table_prefix = 'row_table'

    def sizes(self, bits):
        return ROW_SIZES

    def check(self, kernel, expected):
        sim.check_row(kernel, tail_row_length(kernel.n, kernel.L) == kernel.n - 1)
        if kernel.staged_from is not None:
            plain = RowKernel(kernel.n, kernel.bits)
            plain.row_pass(kernel.staged_from)
            if store_trees(plain) != store_trees(kernel):
                raise sim.DescriptionError('row R=%d bits=%d: the staged block does not compute its '
                                           'outputs by the operations of the plain one'
                                           % (kernel.n, kernel.bits))
        got = kernel.multadds('block')
        if expected is not None and got != expected:
            raise sim.DescriptionError('row R=%d bits=%d: %d complex multiply-adds per block, %d expected'
                                       % (kernel.n, kernel.bits, got, expected))

    def counts(self, kernel):
        return '%3d' % kernel.multadds('block')

    def expected_counts(self, expected, bits):
        return None if expected is None else '%3d' % expected

    # Memory operations for the emitter.
    def value_name(self, v):
        return None

    def directional(self, v):
        return False

    def expr(self, v, body):
        if v.op == 'mld':
            _, w, cond, _ = v.imm
            at = self._vnum(body.kernel, v)
            if at is not None:
                return 'O::ldAt<%d>(%s, %d)' % (w, window(at[0], at[2], at[1]), at[3])
            if cond is None:
                return 'O::ld<%d>(%s)' % (w, self._addr(v))
            return 'rowLoad<%d>(%s, %s)' % (w, cond, self._addr(v))
        if v.op == 'pool' and v.level == 'step':
            i = body.tables.pool_index(v.imm[0])
            return 'rowPool(%s, %d)' % self._pool(body.kernel, i)
        if v.op == 'wld':
            return work_access(v, body)
        if v.op == 'mbc':
            held, k = v.imm
            if held:
                return 'rowBroadcast(tw + %d)' % (2 * (k - 1))
            return 'rowBroadcast(t + %d)' % (2 * (k - 1))
        return None

    def stmt(self, v, body):
        if v.op == 'wst':
            return work_access(v, body)
        _, tail, _ = v.imm
        if tail:
            return 'rowStoreFirst(pr, %s, %s);' % (self._addr(v), body.n(v.args[0]))
        return 'O::st<O::L>(%s, %s);' % (self._addr(v), body.n(v.args[0]))

    # Addresses. A block's load at complex offset r + L n (r < L): vector n mod VNUM_REACH
    # from the pointer of residue r and window j = n div VNUM_REACH (r complex values and
    # VNUM_REACH j vectors on); below radix RESIDUE_POINTERS only for r = 0. Every other
    # load: pointer + elements (an offset in a register). A store of point k, or a group row k: k stride from the
    # pointer, or from the pointer of its span of STORE_SPAN points.
    @staticmethod
    def _vnum(kernel, v):
        """(pointer, residue, window, vector offset) of a block's load, else None."""
        (ptr, c), _, _, _ = v.imm
        if kernel.sections[v.id] != 'block':
            return None
        r = c // 2 % kernel.L
        if r and kernel.n < RESIDUE_POINTERS:
            return None
        n = (c // 2 - r) // kernel.L
        return ptr, r, n // VNUM_REACH, n % VNUM_REACH

    @staticmethod
    def _pool(kernel, i):
        """(pointer, entry from it) of pool entry i: in the radices POOL_WINDOWS, entries
        8 j .. 8 j + 7 from a pointer of their own (immediate offsets), otherwise from the
        pool's start."""
        if kernel.n not in POOL_WINDOWS or i < VNUM_REACH:
            return 'pool', i
        return 'pool%d' % (i - i % VNUM_REACH), i % VNUM_REACH

    @staticmethod
    def _addr(v):
        ptr, c = v.imm[0]
        if v.op == 'mld' and ptr != 'd':
            return '%s + %d' % (ptr, c) if c else ptr
        if ptr == 'd':
            return 'd + s%d' % c if c else 'd'
        j, r = divmod(c, STORE_SPAN)
        base = 'out%d' % j if j else 'out'
        return '%s + o%d' % (base, r) if r else base

    def pointers(self, kernel, body):
        """The call constants of the addresses (the stride multiples) and, per section, the
        pointers that its operations address from (declared at the section's start)."""
        offsets, local, slots = set(), {}, {}
        for v in kernel.ops:
            if v.id not in body.live:
                continue
            self._pointers_of(kernel, body, v, local.setdefault(kernel.sections[v.id], {}),
                              offsets, slots)
        for sec, n in slots.items():
            local[sec]['work'] = work_declaration(n, 'block')
        calls = ['        const int64_t %s%d = %s;' % o for o in sorted(offsets)]
        return calls, local

    def _pointers_of(self, kernel, body, v, sec, offsets, slots):
        """Adds the call constants and the local pointers (name: declaration) of v."""
        if v.op == 'pool' and v.level == 'step':
            ptr, j = self._pool(kernel, body.tables.pool_index(v.imm[0]))
            sec[ptr] = 'const T* const %s = opaque(&unitRootPool[%d][0]);' % (
                ptr, body.tables.pool_index(v.imm[0]) - j)
        if v.op == 'wst':
            slots[kernel.sections[v.id]] = max(slots.get(kernel.sections[v.id], 0), v.imm + 1)
        if v.op not in ('mld', 'mst'):
            return
        ptr, c = v.imm[0]
        if v.op == 'mld' and ptr != 'd':
            at = self._vnum(kernel, v)
            if ptr == 'in_again':
                # A copy of its own (the compiler merges copies of the same value).
                sec[ptr] = 'const T* const in_again = opaque(in);'
            if at is not None and (at[1] or at[2]):
                name = window(at[0], at[2], at[1])
                sec[name] = 'const T* const %s = opaque(%s + %d);' % (
                    name, ptr, 2 * (at[1] + at[2] * VNUM_REACH * kernel.L))
            return
        if ptr == 'd':
            if c:
                offsets.add(('s', c, 'shell.rowOffset(%d)' % c))
            return
        j, r = divmod(c, STORE_SPAN)
        if r:
            offsets.add(('o', r, 'shell.outOffset(%d)' % r))
        if j:
            offsets.add(('o', j * STORE_SPAN, 'shell.outOffset(%d)' % (j * STORE_SPAN)))
            sec['out%d' % j] = 'T* const out%d = out + o%d;' % (j, j * STORE_SPAN)

    def emit_sections(self, kernel, body, comment, struct, opens):
        """The body struct: call constants, then one lambda per section; `opens` lists
        (section, opening line, lines after it, nested) in order."""
        calls, local = self.pointers(kernel, body)
        lines = body.open_run(comment, struct, 'bool F, class Shell', 'Shell&& shell', calls)
        depth = 2
        for sec, opening, after, nested in opens:
            ind = '    ' * depth
            lines.append(ind + opening)
            decls = local.get(sec, {})
            lines += [ind + '    ' + a for a in after + [decls[n] for n in sorted(decls)]]
            for v in kernel.ops:
                if kernel.sections[v.id] != sec or v.id not in body.live or v.const:
                    continue
                lines.append(ind + '    ' + self.stmt(v, body) if v.kind is None
                             else body.decl(v, ind + '    '))
            if nested:
                depth += 1
            else:
                while depth >= 2:
                    lines.append('    ' * depth + '});')
                    depth -= 1
                depth = 2
        lines += ['    }', '};']
        return '\n'.join(lines) + '\n'

    def emit(self, kernel, tables, source):
        body = Body(kernel, tables, self)
        return self.emit_sections(kernel, body, 'Radix %d (%s).' % (kernel.n, source), 'RowBody', [
            ('block', 'shell.blocks([&](const T* in, const T* tw, T* out) ZK_LAMBDA_INLINE {',
             [], False),
            ('tail', 'shell.tail([&](const T* in, const T* tw, T* out, int64_t rem) '
             'ZK_LAMBDA_INLINE {', ['const svbool_t pr = rowFirst(rem);'], False),
        ]) + '\nZELK_ROW_KERNELS(%d)\n' % kernel.n

    def table(self, bits, described):
        lines = [HEADER, '// The row-pass radices and the rows of rowCodeletTable.\n']
        lines += ['ZELK_DECLARE_ROW_KERNELS(%d)\n' % n for n in described]
        lines.append('inline constexpr int32_t generatedRowSizes[] = {%s};\n'
                     % ', '.join(map(str, ROW_SIZES)))
        lines.append('#define ZELK_ROW_TABLE_ROWS \\\n')
        lines += ['    %s \\\n' % ('ZELK_ROW_ROW(%d)' % n if n in described else 'ZELK_ROW_EMPTY_ROW')
                  for n in ROW_SIZES]
        lines.append('\n')
        return ''.join(lines)

    def render(self, bits, tables, registry):
        files, sources, counts = super().render(bits, tables, registry)
        from sizes.row.radices import dft16_dif
        k = RowKernel(16, bits)
        k.group_pass(dft16_dif)
        sim.check_group(k)
        if k.multadds('twiddled') != GROUP_MULTADDS:
            raise sim.DescriptionError('group pass bits=%d: %d complex multiply-adds per step'
                                       % (bits, k.multadds('twiddled')))
        text = self.emit_sections(k, Body(k, tables, self), 'The 16-point step of the radix-16 group '
                                  'pass (kernels/gen/sizes/row/radices.py).', 'GroupBody', [
            ('plain', 'shell.plain([&](T* d) ZK_LAMBDA_INLINE {', [], False),
            ('class', 'shell.twiddled([&](const T* tw, auto&& steps) ZK_LAMBDA_INLINE {', [], True),
            ('twiddled', 'steps([&](T* d, const T* t) ZK_LAMBDA_INLINE {', [], False),
        ])
        path = os.path.join(self.out_dir, 'group_fp%d.cpp' % bits)
        files[path] = ''.join([HEADER, '#include "%s"\n\n' % self.shell,
                               'namespace zelk::fft::sve256 {\n\n', text,
                               '\nZELK_GROUP_PASSES\n\n}  // namespace zelk::fft::sve256\n'])
        sources.append(path)
        return files, sources, counts

