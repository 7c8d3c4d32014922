"""The block family: whole-transform kernels (kernels/block/), eight per size.

A block description builds one transform of N contiguous points with predicated loads and
stores of consecutive points (or single values of T); the loop shell
(kernels/block/shell.h) runs it over the transforms of a call. Expected counts: complex
multiply-adds of one transform of a plain kernel, at most ({n: {bits: count}}).
"""
from emit import Body
from ir import Kernel
import sim

from families.base import HEADER, Family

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

    def expr(self, v, body):
        if v.op == 'ld':
            p, w = v.imm
            return 'O::ld<%d>(in + %d)' % (w, 2 * p)
        if v.op == 'lds':
            return 'in[%d]' % v.imm
        return None

    def stmt(self, v, body):
        if v.op == 'st':
            p, w = v.imm
            return 'O::st<%d>(out + %d, %s);' % (w, 2 * p, body.n(v.args[0]))
        return 'out[%d] = %s;' % (v.imm, body.n(v.args[0]))

    def emit(self, kernel, tables, source):
        body = Body(kernel, tables, self)
        lines = body.open_run('%d-point transform (%s).' % (kernel.n, source), 'BlockBody',
                              'bool F, bool S, class Loop', 'Loop&& loop')
        lines.append('        loop([&](const T* in, T* out) ZK_LAMBDA_INLINE {')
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
