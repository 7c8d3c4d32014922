"""The block family: whole-transform kernels (kernels/block/), eight per size.

A block description builds one transform of N contiguous points with predicated loads and
stores of consecutive points (or single values of T); the loop shell
(kernels/block/shell.h) runs it over the transforms of a call. Expected counts: complex
multiply-adds of one transform of a plain kernel, at most ({n: {bits: count}}).
"""
from emit import Body
from ir import Kernel
import sim

from families.base import HEADER, VNUM_REACH, Family, window

# In a transform of at least WINDOWS_FROM vectors, the loads and stores at a multiple of the
# vector length address their point with the immediate vector offsets 0 .. 7, from `in` or
# `out` or from a pointer 8 vectors further on for each further 8 (formed once per
# transform): with an offset register per position, as the smaller ones have, a 64-point
# double-precision transform would hold 31 offsets in general registers and spill them and
# the stack pointer's offset. The smaller ones keep their offset registers, which cost
# nothing per transform.
WINDOWS_FROM = 32

BLOCK_SIZES = {
    32: [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18, 20, 21, 24, 25, 27, 28, 30,
         32, 36, 40, 45, 48, 50, 54, 60, 64],
}
BLOCK_SIZES[16] = BLOCK_SIZES[32] + [72, 75, 80, 90, 96, 108, 120, 128]
BLOCK_SIZES[64] = [n for n in BLOCK_SIZES[32] if n not in (45, 50, 54, 60)]


class BlockKernel(Kernel):
    family = 'block'

    def load(self, point, width):
        """Predicated load of `width` consecutive complex points starting at `point`;
        lanes above `width` read as zero."""
        assert 1 <= width <= self.L and 0 <= point and point + width <= self.n
        return self._new('v', 'ld', (), (point, width), level='step')

    def store(self, point, width, v):
        assert 1 <= width <= self.L and 0 <= point and point + width <= self.n
        self._new(None, 'st', (v,), (point, width), level='step')

    def load_scalar(self, index):
        """One value of T: the real (index even) or imaginary part of a point."""
        assert 0 <= index < 2 * self.n
        return self._new('s', 'lds', (), index, level='step')

    def store_scalar(self, index, v):
        assert 0 <= index < 2 * self.n
        self._new(None, 'sts', (v,), index, level='step')


class BlockFamily(Family):
    name = 'block'
    out_dir = 'kernels/block/gen'
    shell = 'kernels/block/shell.h'
    Kernel = BlockKernel
    # Each group holds roughly the same amount of code.
    groups = [(1, 12), (13, 25), (27, 40), (45, 54), (60, 64), (72, 90), (96, 128)]
    source_prefix = 'block'
    table_prefix = 'block_table'

    def sizes(self, bits):
        return BLOCK_SIZES[bits]

    def check(self, kernel, expected):
        sim.check_block(kernel, inplace_identity_ok=(kernel.n == 1))
        want = (expected or {}).get(kernel.bits)
        cm = kernel.count('cmla')
        if want is not None and cm > want:
            raise sim.DescriptionError('N=%d bits=%d: %d complex multiply-adds, at most %d expected'
                                       % (kernel.n, kernel.bits, cm, want))

    def counts(self, kernel):
        return '%3d' % kernel.count('cmla')

    def expected_counts(self, expected, bits):
        want = (expected or {}).get(bits)
        return None if want is None else '%3d' % want

    # Memory operations for the emitter.
    def value_name(self, v):
        if v.op == 'ld':
            p, w = v.imm
            return 'x%d' % p if w == 1 else 'x%d_%d' % (p, p + w - 1)
        if v.op == 'lds':
            return 'x%d%s' % (v.imm // 2, 'r' if v.imm % 2 == 0 else 'i')
        return None

    def directional(self, v):
        return False

    @staticmethod
    def _vnum(kernel, v):
        """(window, vector offset) of a load or store at a multiple of the vector length in a
        transform of at least WINDOWS_FROM vectors, else None."""
        if v.op not in ('ld', 'st') or kernel.n < WINDOWS_FROM * kernel.L:
            return None
        p = v.imm[0]
        if p % kernel.L:
            return None
        return divmod(p // kernel.L, VNUM_REACH)

    def expr(self, v, body):
        if v.op == 'ld':
            p, w = v.imm
            at = self._vnum(body.kernel, v)
            if at is not None:
                return 'O::ldAt<%d>(%s, %d)' % (w, window('in', at[0]), at[1])
            return 'O::ld<%d>(in + %d)' % (w, 2 * p)
        if v.op == 'lds':
            return 'in[%d]' % v.imm
        return None

    def stmt(self, v, body):
        if v.op == 'st':
            p, w = v.imm
            at = self._vnum(body.kernel, v)
            if at is not None:
                return 'O::stAt<%d>(%s, %d, %s);' % (w, window('out', at[0]), at[1],
                                                     body.n(v.args[0]))
            return 'O::st<%d>(out + %d, %s);' % (w, 2 * p, body.n(v.args[0]))
        return 'out[%d] = %s;' % (v.imm, body.n(v.args[0]))

    def windows(self, kernel, body):
        """The declarations of the window pointers that the transform's memory operations use."""
        decls = {}
        for v in kernel.ops:
            at = self._vnum(kernel, v) if v.id in body.live else None
            if at is None or at[0] == 0:
                continue
            ptr, const = ('in', 'const ') if v.op == 'ld' else ('out', '')
            name = window(ptr, at[0])
            decls[name] = '%sT* const %s = opaque(%s + %d);' % (const, name, ptr,
                                                       2 * kernel.L * VNUM_REACH * at[0])
        return [decls[n] for n in sorted(decls)]

    def emit(self, kernel, tables, source):
        body = Body(kernel, tables, self)
        lines = body.open_run('%d-point transform (%s).' % (kernel.n, source), 'BlockBody',
                              'bool F, bool S, class Loop', 'Loop&& loop')
        lines.append('        loop([&](const T* in, T* out) ZK_LAMBDA_INLINE {')
        lines += ['            ' + d for d in self.windows(kernel, body)]
        lines += body.level_lines('step', ' ' * 12)
        lines += ['        });', '    }', '};']
        return '\n'.join(lines) + '\n' + '\nZELK_BLOCK_KERNELS(%d)\n' % kernel.n

    def table(self, bits, described):
        lines = [HEADER,
                 '// The block sizes of this build and the rows of blockCodeletTable.\n']
        for n in described:
            lines.append('ZELK_DECLARE_BLOCK_KERNELS(%d)\n' % n)
        lines.append('inline constexpr int32_t generatedBlockSizes[] = {%s};\n'
                     % ', '.join(map(str, self.sizes(bits))))
        lines.append('#define ZELK_BLOCK_TABLE_ROWS \\\n')
        for n in self.sizes(bits):
            lines.append('    %s \\\n' % ('ZELK_BLOCK_ROW(%d)' % n if n in described
                                          else 'ZELK_BLOCK_EMPTY_ROW'))
        lines.append('\n')
        return ''.join(lines)
