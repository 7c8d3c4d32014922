"""Block kernels of sizes 1 to 12."""
from blocks import (dft3, dft4, dft9, lane_pairs, pack_pair, pfa_2xP_packed, singles, store_pairs,
                    store_rows, sympair, transpose2, twiddle)

EXPECTED = {
    1: {16: 0, 32: 0, 64: 0}, 2: {16: 0, 32: 0, 64: 0}, 3: {16: 0, 32: 0, 64: 0},
    4: {16: 0, 32: 0, 64: 0}, 5: {16: 8, 32: 8, 64: 8}, 6: {16: 0, 32: 0, 64: 0},
    7: {16: 18, 32: 18, 64: 18}, 8: {16: 2, 32: 2, 64: 4}, 9: {16: 22, 32: 22, 64: 22},
    10: {16: 8, 32: 8, 64: 8}, 11: {16: 50, 32: 50, 64: 50}, 12: {16: 8, 32: 8, 64: 8},
}


# ----------------------------------------------------------------- scalar helpers
class Cx:
    """A complex value held as two scalars."""

    def __init__(self, re, im):
        self.re, self.im = re, im


def load_cx(k, p):
    return Cx(k.load_scalar(2 * p), k.load_scalar(2 * p + 1))


def store_cx(k, p, z):
    k.store_scalar(2 * p, z.re)
    k.store_scalar(2 * p + 1, z.im)


def cx(k, op, *zs):
    f = getattr(k, op)
    return Cx(f(*[z.re for z in zs]), f(*[z.im for z in zs]))


def scalar_dft3(k, a, b, c, scaled):
    """3-point DFT on scalars with the constants -1/2 and +-sqrt(3)/2 (times s when
    scaled, with a times s and y0 = s (b + c) + s a fused)."""
    mh = k.sconst('mhalf', scaled)
    sp = k.sconst('sqrt3_2', scaled)
    sm = k.sconst('msqrt3_2', scaled)
    p = cx(k, 'add', b, c)
    q = cx(k, 'sub', b, c)
    a0 = cx(k, 'smul', a) if scaled else a
    y0 = cx(k, 'sfma', a0, p) if scaled else cx(k, 'add', a0, p)
    m = Cx(k.fma(a0.re, p.re, mh), k.fma(a0.im, p.im, mh))
    # y1 = m + i sqrt(3)/2 q, y2 = m - i sqrt(3)/2 q; the forward kernel exchanges the roles
    # of the two sine constants.
    c1 = k.dsel(sp, sm)
    c2 = k.dsel(sm, sp)
    y1 = Cx(k.fma(m.re, q.im, c2), k.fma(m.im, q.re, c1))
    y2 = Cx(k.fma(m.re, q.im, c1), k.fma(m.im, q.re, c2))
    return y0, y1, y2


def size_1(k):
    x = load_cx(k, 0)
    store_cx(k, 0, cx(k, 'smul', x))


def size_2(k):
    x0, x1 = load_cx(k, 0), load_cx(k, 1)
    s1 = cx(k, 'smul', x1)
    store_cx(k, 0, cx(k, 'sfma', s1, x0))
    store_cx(k, 1, cx(k, 'snms', s1, x0))


def size_3(k):
    x = [load_cx(k, p) for p in range(3)]
    for p, y in enumerate(scalar_dft3(k, *x, scaled=True)):
        store_cx(k, p, y)


def size_4(k):
    x = [load_cx(k, p) for p in range(4)]
    # s enters the butterfly of x1 and x3 and the combining layer.
    s3 = cx(k, 'smul', x[3])
    c = cx(k, 'sfma', s3, x[1])
    d = cx(k, 'snms', s3, x[1])
    a = cx(k, 'add', x[0], x[2])
    b = cx(k, 'sub', x[0], x[2])
    y0 = cx(k, 'sfma', c, a)
    y2 = cx(k, 'snms', c, a)
    plus = Cx(k.snms(d.im, b.re), k.sfma(d.re, b.im))      # b + i d
    minus = Cx(k.sfma(d.im, b.re), k.snms(d.re, b.im))     # b - i d
    y1 = Cx(k.dsel(plus.re, minus.re), k.dsel(plus.im, minus.im))
    y3 = Cx(k.dsel(minus.re, plus.re), k.dsel(minus.im, plus.im))
    for p, y in enumerate((y0, y1, y2, y3)):
        store_cx(k, p, y)


def size_5(k):
    store_rows(k, sympair(k, singles(k), scaled=True), 1, 1)


def size_6(k):
    x = [load_cx(k, p) for p in range(6)]
    # 2-point stage (takes s) on (x0, x3), (x2, x5), (x4, x1); 3-point DFTs unscaled.
    p, q = [], []
    for i, j in ((0, 3), (2, 5), (4, 1)):
        sj = cx(k, 'smul', x[j])
        p.append(cx(k, 'sfma', sj, x[i]))
        q.append(cx(k, 'snms', sj, x[i]))
    y = [None] * 6
    for o, v in zip((0, 4, 2), scalar_dft3(k, *p, scaled=False)):
        y[o] = v
    for o, v in zip((3, 1, 5), scalar_dft3(k, *q, scaled=False)):
        y[o] = v
    for o in range(6):
        store_cx(k, o, y[o])


def size_7(k):
    store_rows(k, sympair(k, singles(k), scaled=True), 1, 1)


def size_8(k):
    if k.L == 2:
        # 4 x 2, decimation in time: lane 0 the even points, lane 1 the odd points.
        blocks = [k.load(2 * j, 2) for j in range(4)]
        R = dft4(k, blocks, scaled=True)
        E01, O01 = transpose2(k, R[0], R[1])
        E23, O23 = transpose2(k, R[2], R[3])
        W01 = twiddle(k, O01, 8, (0, 1))
        W23 = twiddle(k, O23, 8, (2, 3))
        k.store(0, 2, k.add(E01, W01))
        k.store(4, 2, k.sub(E01, W01))
        k.store(2, 2, k.add(E23, W23))
        k.store(6, 2, k.sub(E23, W23))
        return
    # 2 x 4, decimation in frequency, on blocks of 4.
    V0, V1 = k.load(0, 4), k.load(4, 4)
    S = k.add(V0, V1)
    T = twiddle(k, k.sub(V0, V1), 8, (0, 1, 2, 3))
    B = lane_pairs(k, S, T, 4)    # (s0, t0), (s1, t1), ...
    store_rows(k, dft4(k, B, scaled=True), 2, 2)


def size_9(k):
    store_rows(k, dft9(k, singles(k), scaled=True), 1, 1)


def size_10(k):
    # 2 x 5 prime factor on [sum, difference] pairs of singles.
    pfa_2xP_packed(k, sympair)


def size_11(k):
    store_rows(k, sympair(k, singles(k), scaled=True), 1, 1)


def size_12(k):
    x = singles(k)
    # Lane 0 holds the 4-point group of n2 = 0, lane 1 that of n2 = 1; n2 = 2 on singles.
    U = [pack_pair(k, x[i], x[j]) for i, j in ((0, 4), (3, 7), (6, 10), (9, 1))]
    G01 = dft4(k, U, scaled=True)
    G2 = dft4(k, [x[8], x[11], x[2], x[5]], scaled=True)
    # Blocks (G[0] | G[1]) and (G[2] | G[3]) of each group.
    A, B = [None] * 3, [None] * 3
    for half, dst in ((0, A), (2, B)):
        dst[0], dst[1] = lane_pairs(k, G01[half], G01[half + 1], 2)
        dst[2] = pack_pair(k, G2[half], G2[half + 1])
    for dst, (k1a, k1b) in ((A, (0, 1)), (B, (2, 3))):
        store_pairs(k, dft3(k, *dst), lambda k2: (9 * k1a + 4 * k2) % 12,
                    lambda k2: (9 * k1b + 4 * k2) % 12)
