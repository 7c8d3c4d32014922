"""Block kernels of sizes 27 to 45.

Every size is a two-stage Cooley-Tukey transform N = N1 x N2 on blocks of points: input
n = r + N1 q, output k = k1 + N2 k2. Each row q of N1 consecutive points is loaded as a
few blocks (lanes r); stage 1 is a DFT of size N2 over q, lane by lane across the rows;
Y(r, k1) is multiplied by w_N^(r k1); a transpose turns the lanes from r to k1; stage 2
is a DFT of size N1 over r; every stage-2 output vector holds consecutive outputs
X(N2 k2 + k1) and is stored as one block. The sizes differ in the factorisation, the
blocks of a row and of an output row, the two sub-transforms and the side of the
transpose that the twiddle step sits on (the side with fewer twiddle products).
"""

from blocks import (bfly2, dft3_of, dft4, dft8, dft8_odd, dft9, halves, lane, lane_pairs, pfa,
                    pfa10, pfa15, pfa6, pfa_2xP, quarter_twiddle, root_product, store_rows, sympair,
                    tilt, transpose4, transpose8, twiddle, with_scale)
from ir import M90, P90

EXPECTED = {
    27: {16: 42, 32: 42, 64: 80},
    28: {16: 30, 32: 30, 64: 50},
    30: {16: 42, 32: 42, 64: 58},
    32: {16: 6, 32: 12, 64: 26},
    36: {16: 34, 32: 34, 64: 62},
    40: {16: 34, 32: 34, 64: 52},
    45: {16: 76, 32: 76},
}


# ----------------------------------------------------------------- lane arrangements
def subtranspose(k, vecs, w):
    """The m = len(vecs) vectors hold lanes 0 .. w-1 (one per r) of consecutive k1; returns
    w vectors (one per r) holding those m values of k1 in lanes 0 .. m-1. Lanes above the
    block width may hold anything: they are never stored and never moved into a block."""
    m = len(vecs)
    if m == 1:
        return [lane(k, vecs[0], i) for i in range(w)]
    if m == 2:
        return lane_pairs(k, *vecs, w)
    if m == 8:
        # Eight 4-wide blocks into four 8-wide vectors.
        return transpose8(k, vecs)[:w]
    # Three values of k1 are interleaved with a zero vector as the fourth.
    assert m in (3, 4) and k.L >= 4
    return transpose4(k, list(vecs) + [k.zero()] * (4 - m))[:w]


# ----------------------------------------------------------------- Cooley-Tukey driver
def cooley_tukey(k, n1, rblocks, kblocks, stage1, stage2, before, twid=None, stage2_at=None):
    """One transform of size k.n = n1 x n2.

    rblocks: (first r, width) of the blocks of every input row; kblocks: (first k1, width)
    of the blocks of every output row. stage1(k, vecs) and stage2(k, vecs) are the DFTs
    across the rows and across r. `before` puts the twiddle step before the transpose.
    `twid(k, v, exps)` replaces the twiddle product, `stage2_at[first k1]` the stage-2 DFT
    of one output block."""
    n = k.n
    n2 = n // n1
    twid = twid or (lambda k_, v, exps: twiddle(k_, v, n, exps))
    stage2_at = stage2_at or {}

    def times(v, exps):
        exps = tuple(e % n for e in exps)
        return v if not any(exps) else twid(k, v, exps)

    # Each lane group is loaded just before its stage 1 (and twiddled right after it), so
    # that its loads are not held while the groups before it are transformed.
    Y = []
    for r0, w in rblocks:
        Yg = stage1(k, [k.load(n1 * q + r0, w) for q in range(n2)])
        if before:
            Yg = [times(v, [k1 * (r0 + j) for j in range(w)]) for k1, v in enumerate(Yg)]
        Y.append(Yg)
    for c0, m in kblocks:
        col = []                                               # col[r], lanes k1
        for (r0, w), Yg in zip(rblocks, Y):
            col += subtranspose(k, Yg[c0:c0 + m], w)
        if not before:
            col = [times(v, [r * (c0 + j) for j in range(m)]) for r, v in enumerate(col)]
        store_rows(k, stage2_at.get(c0, stage2)(k, col), n2, m, c0)


def blocks_of(width, first, end):
    """(first r, width) of the blocks covering first .. end-1."""
    return [(r, min(width, end - r)) for r in range(first, end, width)]


# ----------------------------------------------------------------- stages
def butterfly(k, v):
    return list(bfly2(k, *v))


def pfa20(k, v):
    """20-point prime-factor DFT (4 x 5) on v index (5a + 4b) mod 20: scaled 5-point DFTs
    over b for a = 0 .. 3, then 4-point butterflies over a; output (5 ka + 16 kb) mod 20."""
    return pfa(k, v, 4, 5, dft4, with_scale(sympair), a_first=False)


def pfa18(k, v):
    """18-point prime-factor DFT (2 x 9) with the scale factor in the 9-point DFTs."""
    return pfa_2xP(k, v, dft9, scaled=True)


def dft16(k, u):
    """16-point DFT with the scale factor in its first butterflies. s_q = u_q + u_(q+8),
    D_q = u_q - u_(q+8); the even outputs are the 8-point DFT of the s_q with its odd part
    e +- c h +- i c g (c = sqrt(1/2)); the odd outputs combine the even-indexed differences
    as the odd part of an 8-point DFT (through c), and the odd-indexed ones through
    w16 = kappa (1 + i tau) and the pool entry w16^3 (kappa = cos(pi/8), tau = tan(pi/8)).

    Scaled: s u8 by a multiply, s_0 and D_0 fused with s; every later meeting with s_0, D_0
    or their descendants takes s: fused operations and scale-vector rotations where no
    constant is met, s c, s kappa and s w16^3 where one is."""
    su8 = k.smul(u[8])
    s = [k.sfma(su8, u[0])] + [k.add(u[q], u[q + 8]) for q in range(1, 8)]
    D = [k.snms(su8, u[0])] + [k.sub(u[q], u[q + 8]) for q in range(1, 8)]
    y = [None] * 16
    # The odd outputs first: the differences are then done with before the sums are
    # transformed, which keeps fewer values live at once.
    # Odd outputs, even-indexed differences.
    P1, P3, P5, P7 = dft8_odd(k, D[0::2], scaled=True)
    # Odd-indexed differences.
    Gp, Gm = k.cadd(D[1], D[5], P90), k.cadd(D[1], D[5], M90)
    Hp, Hm = k.cadd(D[3], D[7], P90), k.cadd(D[3], D[7], M90)
    kappa = k.rconst('cos_pi_8', True)
    TGp = tilt(k, Gp)                              # (1 + i tau) G+
    THm = tilt(k, Hm)                              # (1 + i tau) H-
    WHp = root_product(k, Hp, 16, 3, scaled=True)  # w16^3 H+
    WGm = root_product(k, Gm, 16, 3, scaled=True)  # w16^3 G-
    Q1 = k.fma(WHp, TGp, kappa)
    R5n = k.fms(WHp, TGp, kappa)                   # minus R5 = w16^3 H+ - kappa (1 + i tau) G+
    Q3 = k.fms(WGm, THm, kappa)
    R7 = k.fma(WGm, THm, kappa)
    y[1], y[9] = k.add(P1, Q1), k.sub(P1, Q1)
    y[3], y[11] = k.add(P3, Q3), k.sub(P3, Q3)
    y[5], y[13] = k.cadd(P5, R5n, M90), k.cadd(P5, R5n, P90)
    y[7], y[15] = k.cadd(P7, R7, P90), k.cadd(P7, R7, M90)
    # Even outputs: 8-point DFT on s_0 .. s_7.
    y[0::2] = dft8(k, s, scaled=True, u0_scaled=True, odd='cmla')
    return y


# ----------------------------------------------------------------- sizes
def two_rows(k, stage2):
    """N = N/2 x 2 on vectors of two complex values: the first stage `halves` (2-point
    butterflies between the two halves, twiddles, 2 x 2 transposes), then the DFT of size
    N/2 across r on vectors of k1 = 0, 1, whose outputs are stored as 2-wide blocks."""
    store_rows(k, stage2(k, halves(k)), 2, 2)


def pfa14(k, v):
    return pfa_2xP(k, v, sympair, scaled=True)


def size_27(k):
    if k.L == 2:
        # 3 x 9, the point r = 0 of every row as a single and r = 1, 2 as one block.
        cooley_tukey(k, 3, [(0, 1), (1, 2)], [(0, 1)] + blocks_of(2, 1, 9),
                     with_scale(dft9), dft3_of, before=False)
    else:
        # 3 x 9 on 3-wide rows; output rows of a single and two 4-wide blocks.
        cooley_tukey(k, 3, [(0, 3)], [(0, 1), (1, 4), (5, 4)], with_scale(dft9), dft3_of,
                     before=False)


def size_28(k):
    if k.L == 2:
        two_rows(k, pfa14)
    else:
        cooley_tukey(k, 7, [(0, 4), (4, 3)], [(0, 4)], dft4, with_scale(sympair), before=False)


def size_30(k):
    if k.L == 2:
        two_rows(k, with_scale(pfa15))
    else:
        cooley_tukey(k, 5, [(0, 1), (1, 4)], [(0, 2), (2, 4)], pfa6, with_scale(sympair),
                     before=True)


def size_32(k):
    if k.L == 2:
        # 2 x 16: the 16-point DFT on the pairs of even and odd points.
        cooley_tukey(k, 2, [(0, 2)], blocks_of(2, 0, 16), dft16, butterfly, before=False)
    elif k.L == 8:
        # 4 x 8 with output rows of 8 points: one transpose of the eight stage-1 outputs.
        cooley_tukey(k, 4, [(0, 4)], [(0, 8)], with_scale(dft8), dft4, before=False)
    else:
        # 4 x 8. The product with w32^(8, 10, 12, 14) = i w32^(0, 2, 4, 6) uses the entry
        # of w32^(0, 2, 4, 6) with its parts exchanged, which gives minus the product; the
        # stage-2 butterfly of those outputs takes the sign back.
        def twid(k_, v, exps):
            if exps == (8, 10, 12, 14):
                return quarter_twiddle(k_, v, 32, (0, 2, 4, 6), 1)[0]
            return twiddle(k_, v, 32, exps)
        cooley_tukey(k, 4, [(0, 4)], [(0, 4), (4, 4)], with_scale(dft8), dft4, before=False,
                     twid=twid, stage2_at={4: lambda k_, v: dft4(k_, v, negated=2)})


def size_36(k):
    if k.L == 2:
        two_rows(k, pfa18)
    else:
        cooley_tukey(k, 9, [(0, 1), (1, 4), (5, 4)], [(0, 4)], dft4, with_scale(dft9),
                     before=True)


def size_40(k):
    if k.L == 2:
        two_rows(k, pfa20)
    else:
        cooley_tukey(k, 10, blocks_of(4, 0, 10), [(0, 4)], dft4, with_scale(pfa10),
                     before=False)


def size_45(k):
    # 15 x 3; the rows as three 4-wide blocks and a 3-wide one, output rows 3-wide.
    cooley_tukey(k, 15, blocks_of(4, 0, 15), [(0, 3)], dft3_of, with_scale(pfa15), before=True)
