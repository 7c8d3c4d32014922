"""Shared building blocks of the block kernels: small DFTs, prime-factor stages and lane
arrangements, written once on the intermediate form.

Every DFT here works lane by lane on whole vectors (or on scalars where noted) and is
written in the backward form; the forward kernels follow from the symbolic rotations
(P90/M90) and the exchanged sums and differences (addF/subF). A `scaled` stage takes the
scale factor of a scaled kernel (and computes the plain DFT in the plain kernels).
"""
from fractions import Fraction

from ir import P90, M90


def F(a, b):
    return Fraction(a, b)


# ------------------------------------------------------------------- unit roots
def pool_term(P, m):
    """(pool angle, cosine rotation, sine rotation) of exp(2 pi i m / P) for an exponent
    that is no multiple of P/4: one first-quadrant entry, its signs from the rotations."""
    m %= P
    assert 4 * m != P and 4 * m != 3 * P and m != 0 and 2 * m != P
    if 4 * m < P:
        return F(m, P), '0', '90'
    if 2 * m < P:
        return F(P - 2 * m, 2 * P), '180', '90'
    if 4 * m < 3 * P:
        return F(2 * m - P, 2 * P), '180', '270'
    return F(P - m, P), '0', '270'


# ------------------------------------------------------------------- butterflies
def bfly2(k, a, b):
    return k.add(a, b), k.sub(a, b)


def dft4(k, u, scaled=False):
    """4-point butterfly: a = u0 + u2, b = u0 - u2, c = u1 + u3, d = u1 - u3;
    y0 = a + c, y2 = a - c, y1 = b + i d, y3 = b - i d. Scaled: s u2 by a multiply, a and b
    fused with s, y0 and y2 fused with s on c, y1 and y3 complex multiply-adds with the
    scale vector."""
    u0, u1, u2, u3 = u
    c = k.add(u1, u3)
    d = k.sub(u1, u3)
    if scaled:
        su2 = k.smul(u2)
        a = k.sfma(su2, u0)
        b = k.snms(su2, u0)
        return [k.sfma(a, c), k.scadd(b, d, P90), k.sfms(a, c), k.scadd(b, d, M90)]
    a = k.add(u0, u2)
    b = k.sub(u0, u2)
    return [k.add(a, c), k.cadd(b, d, P90), k.sub(a, c), k.cadd(b, d, M90)]


def dft3(k, a, b, c, scaled=False):
    """3-point DFT with pool entry 1/6: s = b + c, d = b - c; y0 = a + s; y1 and y2 built on
    a by adding +-i sin(60) d and subtracting cos(60) s."""
    p = k.pool(F(1, 6), scaled)
    s = k.add(b, c)
    d = k.sub(b, c)
    a0 = k.smul(a) if scaled else a
    y0 = k.sfma(a0, s) if scaled else k.add(a0, s)
    y1 = k.cmla(k.cmla(a0, p, d, P90), p, s, '180')
    y2 = k.cmla(k.cmla(a0, p, d, M90), p, s, '180')
    return [y0, y1, y2]


def sympair(k, u, scaled=False, u0_scaled=False):
    """Odd-size DFT by symmetric pairs: a_j = u_j + u_(P-j), b_j = u_j - u_(P-j); one
    cosine accumulator (from u0) and one sine accumulator (from zero) per output pair, fed
    pair after pair; y_r = C + S and y_(P-r) = C - S (exchanged in the forward kernels).
    Scaled: pool entries times s, u0 times s (unless the caller already scaled it), y0 by
    fused multiply-adds with s."""
    P = len(u)
    assert P % 2 == 1
    h = (P - 1) // 2
    u0 = u[0]
    if scaled and not u0_scaled:
        u0 = k.smul(u0)
    C = [u0] * (h + 1)
    S = [None] * (h + 1)
    y0 = u0
    for j in range(1, h + 1):
        a = k.add(u[j], u[P - j])
        b = k.sub(u[j], u[P - j])
        y0 = k.sfma(y0, a) if scaled else k.add(y0, a)
        for r in range(1, h + 1):
            t, rc, rs = pool_term(P, j * r)
            p = k.pool(t, scaled)
            C[r] = k.cmla(C[r], p, a, rc)
            S[r] = k.cmla(S[r] if S[r] is not None else k.zero(), p, b, rs)
    y = [None] * P
    y[0] = y0
    for r in range(1, h + 1):
        y[r] = k.addF(C[r], S[r])
        y[P - r] = k.subF(C[r], S[r])
    return y


def dft9(k, u, scaled=False):
    """9-point DFT: the pair (3, 6), whose multipliers depend only on k mod 3, folded into
    the starting values of the accumulators; pairs 1, 2, 4 by pool terms."""
    p = k.pool(F(1, 6), scaled)
    u0 = k.smul(u[0]) if scaled else u[0]
    a3 = k.add(u[3], u[6])
    b3 = k.sub(u[3], u[6])
    T0 = k.sfma(u0, a3) if scaled else k.add(u0, a3)
    Tc = k.cmla(u0, p, a3, '180')
    Ts = k.cmla(k.zero(), p, b3, '90')
    a, b = {}, {}
    for j in (1, 2, 4):
        a[j] = k.add(u[j], u[9 - j])
        b[j] = k.sub(u[j], u[9 - j])
    y = [None] * 9
    y0 = T0
    for j in (1, 2, 4):
        y0 = k.sfma(y0, a[j]) if scaled else k.add(y0, a[j])
    y[0] = y0
    A = k.add(k.add(a[1], a[2]), a[4])
    D = k.add(k.sub(b[1], b[2]), b[4])
    X = k.cmla(T0, p, A, '180')
    Y = k.cmla(k.zero(), p, D, '90')
    y[3] = k.addF(X, Y)
    y[6] = k.subF(X, Y)
    for r in (1, 4, 7):
        C, S = Tc, Ts
        for j in (1, 2, 4):
            t, rc, rs = pool_term(9, j * r)
            q = k.pool(t, scaled)
            C = k.cmla(C, q, a[j], rc)
            S = k.cmla(S, q, b[j], rs)
        y[r] = k.addF(C, S)
        y[9 - r] = k.subF(C, S)
    return y


def dft8(k, u, scaled=False):
    """8-point DFT without complex multiply-adds: 4-point butterfly on the sums, the odd
    outputs from e = b0 + i b2, f = b0 - i b2, p = h + i g, p' = h - i g and fused
    multiply-adds with sqrt(1/2). Scaled: s enters through u4 (fused into a0 and b0) and
    every later meeting with a0 and b0."""
    a = [None] * 4
    b = [None] * 4
    if scaled:
        su4 = k.smul(u[4])
        a[0] = k.sfma(su4, u[0])
        b[0] = k.snms(su4, u[0])
    else:
        a[0] = k.add(u[0], u[4])
        b[0] = k.sub(u[0], u[4])
    for j in (1, 2, 3):
        a[j] = k.add(u[j], u[j + 4])
        b[j] = k.sub(u[j], u[j + 4])
    c = k.rconst('sqrt1_2', scaled)
    y = [None] * 8
    s13 = k.add(a[1], a[3])
    d13 = k.sub(a[1], a[3])
    if scaled:
        t = k.sfma(a[0], a[2])
        t2 = k.sfms(a[0], a[2])
        y[0] = k.sfma(t, s13)
        y[4] = k.sfms(t, s13)
        y[2] = k.scadd(t2, d13, P90)
        y[6] = k.scadd(t2, d13, M90)
        e = k.scadd(b[0], b[2], P90)
        f = k.scadd(b[0], b[2], M90)
    else:
        t = k.add(a[0], a[2])
        t2 = k.sub(a[0], a[2])
        y[0] = k.add(t, s13)
        y[4] = k.sub(t, s13)
        y[2] = k.cadd(t2, d13, P90)
        y[6] = k.cadd(t2, d13, M90)
        e = k.cadd(b[0], b[2], P90)
        f = k.cadd(b[0], b[2], M90)
    g = k.add(b[1], b[3])
    h = k.sub(b[1], b[3])
    p = k.cadd(h, g, P90)
    p2 = k.cadd(h, g, M90)
    y[1] = k.fma(e, p, c)
    y[5] = k.fms(e, p, c)
    y[3] = k.fms(f, p2, c)
    y[7] = k.fma(f, p2, c)
    return y


# ------------------------------------------------------------------- prime-factor stages
def pfa6(k, v, scaled=False):
    """6-point prime-factor DFT (2 x 3): butterflies on (v0, v3), (v4, v1), (v2, v5); the
    3-point DFT of the sums gives outputs 0, 2, 4, of the differences 3, 5, 1."""
    pairs = [(0, 3), (4, 1), (2, 5)]
    s = [k.add(v[i], v[j]) for i, j in pairs]
    d = [k.sub(v[i], v[j]) for i, j in pairs]
    ys = dft3(k, *s, scaled=scaled)
    yd = dft3(k, *d, scaled=scaled)
    y = [None] * 6
    for o, val in zip((0, 2, 4), ys):
        y[o] = val
    for o, val in zip((3, 5, 1), yd):
        y[o] = val
    return y


def pfa_2xP(k, v, inner, scaled=False):
    """Prime-factor DFT of size 2P (P odd): butterflies on (v_2b, v_(2b+P) mod 2P), the
    difference first minus second, then the P-point DFT `inner` of the sums and of the
    differences; output index (P k1 + (P+1) k2) mod 2P. Scaled: s enters the P-point DFTs,
    whose pass-through inputs are formed directly as s v0 + s vP and s v0 - s vP."""
    N = len(v)
    P = N // 2
    pairs = [((2 * b) % N, (2 * b + P) % N) for b in range(P)]
    sums, diffs = [], []
    for idx, (i, j) in enumerate(pairs):
        if scaled and idx == 0:
            sj = k.smul(v[j])
            sums.append(k.sfma(sj, v[i]))
            diffs.append(k.snms(sj, v[i]))
        else:
            sums.append(k.add(v[i], v[j]))
            diffs.append(k.sub(v[i], v[j]))
    ys = inner(k, sums, scaled, True)
    yd = inner(k, diffs, scaled, True)
    y = [None] * N
    for k2 in range(P):
        y[((P + 1) * k2) % N] = ys[k2]
        y[(P + (P + 1) * k2) % N] = yd[k2]
    return y


def sympair_inner(k, u, scaled, u0_scaled):
    return sympair(k, u, scaled=scaled, u0_scaled=u0_scaled)


def pfa10(k, v, scaled=False):
    """10-point prime-factor DFT (2 x 5): sums give outputs 0, 6, 2, 8, 4, differences
    5, 1, 7, 3, 9."""
    return pfa_2xP(k, v, sympair_inner, scaled)


def pfa12(k, v, scaled=False):
    """12-point prime-factor DFT (4 x 3) on q = (3a + 4b) mod 12: 4-point butterflies over a
    for b = 0, 1, 2 (the groups {0, 3, 6, 9}, {4, 7, 10, 1}, {8, 11, 2, 5}), then 3-point
    DFTs over b; output (9c + 4d) mod 12. Scaled in the 4-point butterflies."""
    G = []
    for b in range(3):
        G.append(dft4(k, [v[(3 * a + 4 * b) % 12] for a in range(4)], scaled))
    y = [None] * 12
    for c in range(4):
        out = dft3(k, G[0][c], G[1][c], G[2][c])
        for d in range(3):
            y[(9 * c + 4 * d) % 12] = out[d]
    return y


def pfa15(k, v, scaled=False):
    """15-point prime-factor DFT (3 x 5) on v index (5a + 3b) mod 15: 5-point DFTs over b
    for a = 0, 1, 2, then 3-point DFTs over a; output (10 ka + 6 kb) mod 15. Scaled in the
    5-point DFTs."""
    Y = []
    for a in range(3):
        Y.append(sympair(k, [v[(5 * a + 3 * b) % 15] for b in range(5)], scaled))
    y = [None] * 15
    for kb in range(5):
        out = dft3(k, Y[0][kb], Y[1][kb], Y[2][kb])
        for ka in range(3):
            y[(10 * ka + 6 * kb) % 15] = out[ka]
    return y


# ------------------------------------------------------------------- lane arrangements
def transpose4(k, v):
    """Transpose of four 4-wide blocks (vector q, lane r) into four 4-wide blocks (vector r,
    lane q) by complex-lane interleaves."""
    assert len(v) == 4
    t0 = k.zip1(v[0], v[2])
    t1 = k.zip1(v[1], v[3])
    if k.L == 4:
        t2 = k.zip2(v[0], v[2])
        t3 = k.zip2(v[1], v[3])
        return [k.zip1(t0, t1), k.zip2(t0, t1), k.zip1(t2, t3), k.zip2(t2, t3)]
    assert k.L == 8
    lo = k.zip1(t0, t1)
    hi = k.zip2(t0, t1)
    return [lo, k.ext(lo, lo, 4), hi, k.ext(hi, hi, 4)]


def transpose2(k, a, b):
    """2 x 2 transpose of two vectors of two complex values: [a0, b0] and [a1, b1] by one
    lane shift and two selects."""
    assert k.L == 2
    t = k.ext(a, b, 1)                            # [a1, b0]
    return k.sel(1, a, t), k.sel(1, t, b)


def pack_pair(k, p, q):
    """[p, q] from two singles (lane 0 of each)."""
    if k.L == 2:
        return k.sel(1, p, k.dup_lane(q, 0))
    return k.sel(1, p, k.insr0(q))


def gather4(k, s):
    """One 4-wide block from four singles by two rounds of low-half interleaves."""
    assert len(s) == 4 and k.L >= 4
    return k.zip1(k.zip1(s[0], s[2]), k.zip1(s[1], s[3]))


def lane(k, v, i):
    """Lane i of v as a single in lane 0."""
    if i == 0:
        return v
    return k.compact(i, i + 1, v)


def twiddle(k, v, modulus, exps):
    """v times the twiddle block w_modulus^(exps) (conjugated in the forward kernels)."""
    return k.cmul(k.twid(modulus, exps), v)
