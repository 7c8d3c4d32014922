"""Block kernels of sizes 72 to 128, half precision only.

Each is a two-pass Cooley-Tukey transform N = R x M, decimation in time, on a grid whose
row r holds the M consecutive points M r .. M r + M - 1: the R-point DFT runs lane by lane
across the row vectors (one lane per column), lane twiddles w_N^(c k1) correct the phases,
8 x 8 transposes by three rounds of complex-lane interleaves turn columns into vectors, and
the M-point DFT runs lane by lane across those; the result vector of output k2 holds the
consecutive points R k2 .. R k2 + R - 1 and is stored as it is.
"""
from fractions import Fraction

from blocks import (P90, M90, dft3, dft4, dft8, pfa10, pfa12, pfa15, pfa_2xP, pool_term, sympair,
                    twiddle)

EXPECTED_MULTADDS = {
    72: {16: 36}, 75: {16: 76}, 80: {16: 34}, 90: {16: 80},
    96: {16: 38}, 108: {16: 98}, 120: {16: 72}, 128: {16: 34},
}


# ----------------------------------------------------------------- lane arrangements
def interleave_rounds(k, rows):
    """Transpose by rounds of complex-lane interleaves: round 1 pairs rows m and m + R/2,
    each later round the results of the previous one at half the distance. Eight rows give
    the eight columns, one per vector (lane = row); four rows give four vectors holding
    columns 2p (lanes 0-3) and 2p + 1 (lanes 4-7). Results nobody uses are never emitted."""
    if len(rows) == 1:
        return list(rows)
    h = len(rows) // 2
    lo = [k.zip1(rows[m], rows[m + h]) for m in range(h)]
    hi = [k.zip2(rows[m], rows[m + h]) for m in range(h)]
    return interleave_rounds(k, lo) + interleave_rounds(k, hi)


def transpose8(k, rows):
    """Columns of up to eight row vectors (missing rows are zero)."""
    return interleave_rounds(k, list(rows) + [k.zero()] * (8 - len(rows)))


def transpose4x8(k, rows):
    """Columns of four row vectors, each in lanes 0-3 with zeros above: the interleaves
    leave two columns per vector, which compactions split."""
    cols = []
    for v in interleave_rounds(k, rows):
        cols += [k.compact(0, 4, v), k.compact(4, 8, v)]
    return cols


def lane_twiddles(k, vecs, exps_of):
    """vecs[i] times the twiddle vector w_N^exps_of(i) for i >= 1; vecs[0] unchanged."""
    return [vecs[0]] + [twiddle(k, v, k.n, exps_of(i)) for i, v in enumerate(vecs) if i]


def split_rows(k, R, M):
    """Row r of an R x M grid as a full vector of points M r .. M r + 7 and a partial one of
    the M - 8 points after them."""
    full = [k.load(M * r, 8) for r in range(R)]
    part = [k.load(M * r + 8, M - 8) for r in range(R)]
    return full, part


def store_rows(k, Y, R, width, offset=0):
    for k2, y in enumerate(Y):
        k.store(R * k2 + offset, width, y)


# ----------------------------------------------------------------- sub-DFTs
def dft9(k, u, scaled=False):
    """9-point DFT by symmetric pairs with the pair (3, 6) folded into the accumulators'
    starting values: C0 = u0 - a3/2 and t3 = i sin60 b3 start the cosine and sine sums of
    the outputs (1, 8), (7, 2), (4, 5); U = u0 + a3 and A = a1 + a2 + a4 give y0 = U + A and,
    with B = b1 - b2 + b4, y3, y6 = (U - A/2) +- i sin60 B. Scaled: pool entries times s,
    u0 times s, U and y0 fused with s."""
    p = k.pool(Fraction(1, 6), scaled)
    u0 = k.smul(u[0]) if scaled else u[0]
    a = {j: k.add(u[j], u[9 - j]) for j in range(1, 5)}
    b = {j: k.sub(u[j], u[9 - j]) for j in range(1, 5)}
    plus = k.sfma if scaled else k.add
    U = plus(u0, a[3])
    C0 = k.cmla(u0, p, a[3], '180')
    t3 = k.cmla(k.zero(), p, b[3], '90')
    A = k.add(k.add(a[1], a[2]), a[4])
    B = k.add(k.sub(b[1], b[2]), b[4])
    y = [None] * 9
    y[0] = plus(U, A)
    P = k.cmla(U, p, A, '180')
    Q = k.cmla(k.zero(), p, B, '90')
    y[3], y[6] = k.addF(P, Q), k.subF(P, Q)
    for r in (1, 4, 7):
        C, S = C0, t3
        for j in (1, 2, 4):
            t, rc, rs = pool_term(9, j * r)
            q = k.pool(t, scaled)
            C = k.cmla(C, q, a[j], rc)
            S = k.cmla(S, q, b[j], rs)
        y[r], y[9 - r] = k.addF(C, S), k.subF(C, S)
    return y


def dft3_inner(k, u, scaled, u0_scaled):
    return dft3(k, *u)


def dft8_pairs(k, V, neg4=False):
    """8-point DFT whose odd outputs pair sqrt(1/2) with the differences first:
    P, Q = B0 +- h (B1 - B3), R, S = B2 +- h (B1 + B3); y1, y7 = P +- i R, y3, y5 = Q -+ i S.
    With `neg4` the vector V4 is held negated (its sum and difference with V0 exchange)."""
    h = k.rconst('sqrt1_2')
    plus, minus = (k.sub, k.add) if neg4 else (k.add, k.sub)
    A = [plus(V[0], V[4])] + [k.add(V[j], V[j + 4]) for j in (1, 2, 3)]
    B = [minus(V[0], V[4])] + [k.sub(V[j], V[j + 4]) for j in (1, 2, 3)]
    s02, d02 = k.add(A[0], A[2]), k.sub(A[0], A[2])
    s13, d13 = k.add(A[1], A[3]), k.sub(A[1], A[3])
    u, v = k.sub(B[1], B[3]), k.add(B[1], B[3])
    P, Q = k.fma(B[0], u, h), k.fms(B[0], u, h)
    R, S = k.fma(B[2], v, h), k.fms(B[2], v, h)
    return [k.add(s02, s13), k.cadd(P, R, P90), k.cadd(d02, d13, P90), k.cadd(Q, S, M90),
            k.sub(s02, s13), k.cadd(Q, S, P90), k.cadd(d02, d13, M90), k.cadd(P, R, M90)]


def dft16(k, x, scaled=False):
    """16-point DFT, 4 x 4 decimation in time over k = r + 4 q: a 4-point butterfly per
    branch r on x_r, x_(r+4), x_(r+8), x_(r+12), the internal twiddles w16^(r m1), then per
    m1 the 4-point DFT over r (pairs (0, 2) and (1, 3), then the +-i level).

    Twiddles: w16^4 is a rotated addition; w16^2 and w16^6 = -(1 - i) sqrt(1/2) are rotated
    additions whose sqrt(1/2) the consuming fused multiply-adds apply; w16^3 is a full product
    by the 3/16 pool entry; w16 = cos(pi/8) (1 + i tan(pi/8)) is one complex multiply-add
    onto the value, its cosine applied by the consuming fused multiply-adds, and
    w16^9 = -w16. A factor formed with the opposite sign exchanges its butterfly's sum and
    difference. Scaled: branch 0 in its butterfly, everything meeting it afterwards fused
    with s (sqrt(1/2) becomes s sqrt(1/2)); branches 1 and 3 meet unscaled."""
    U = [dft4(k, [x[r], x[r + 4], x[r + 8], x[r + 12]], scaled and r == 0) for r in range(4)]
    # Where branches 1 and 3 meet the (scaled) branches 0 and 2.
    join_add, join_sub, join_rot = (k.sfma, k.sfms, k.scadd) if scaled else (k.add, k.sub, k.cadd)
    hs = k.rconst('sqrt1_2', scaled)
    cos8, tan8 = k.rconst('cos_pi_8'), k.rconst('tan_pi_8')
    w3 = k.pool(Fraction(3, 16))

    def tilt(v):                       # (1 + i tan(pi/8)) v
        return k.cmla(v, tan8, v, P90)

    def odd(m1):
        """(c0, c1, d0, d1, d1 negated) of m1 = 1 or 3: c from branch 0 and branch 2 times
        w16^(2 m1), d from branch m1 times w16^(m1 m1) (the tilt) and branch 4 - m1 times
        w16^3. For m1 = 3, w16^6 and w16^9 are formed with the opposite sign, so both sums
        and differences exchange; for m1 = 1 the difference d1 is held negated, since no
        fused operation forms cos(pi/8) v - t."""
        first, second = (k.fma, k.fms) if m1 == 1 else (k.fms, k.fma)
        p = k.cadd(U[2][m1], U[2][m1], P90 if m1 == 1 else M90)
        t = k.cmul(w3, U[4 - m1][m1])
        v = tilt(U[m1][m1])
        return (first(U[0][m1], p, hs), second(U[0][m1], p, hs),
                first(t, v, cos8), second(t, v, cos8), m1 == 1)

    # Per m1: (c0, c1) from the branch pair (0, 2), (d0, d1) from (1, 3).
    pairs = {0: (join_add(U[0][0], U[2][0]), join_sub(U[0][0], U[2][0]),
                 k.add(U[1][0], U[3][0]), k.sub(U[1][0], U[3][0]), False),
             1: odd(1), 3: odd(3)}
    Y = [None] * 16
    for m1, (c0, c1, d0, d1, d1_neg) in pairs.items():
        Y[m1], Y[m1 + 8] = join_add(c0, d0), join_sub(c0, d0)
        up, dn = (M90, P90) if d1_neg else (P90, M90)
        Y[m1 + 4], Y[m1 + 12] = join_rot(c1, d1, up), join_rot(c1, d1, dn)
    # m1 = 2: w16^4 on branch 2 is a rotated addition; with s and t the sum and difference of
    # U(1, 2) and U(3, 2), Y2, Y10 = c0 +- h (t + i s) and Y6, Y14 = c1 -+ h (t - i s).
    c0, c1 = join_rot(U[0][2], U[2][2], P90), join_rot(U[0][2], U[2][2], M90)
    s = k.add(U[1][2], U[3][2])
    t = k.sub(U[1][2], U[3][2])
    dp, dm = k.cadd(t, s, P90), k.cadd(t, s, M90)
    Y[2], Y[10] = k.fma(c0, dp, hs), k.fms(c0, dp, hs)
    Y[6], Y[14] = k.fms(c1, dm, hs), k.fma(c1, dm, hs)
    return Y


def rows_of_15(k, R, first, second):
    """R x 15 with n = 15 r + c (R <= 8): row r as a full vector of columns 0..7 and a
    partial one of columns 8..14; the R-point DFT `first` across the rows of each set, lane
    twiddles before the transposes, the 15-point DFT `second` across the 15 columns, and
    output row k2 stored as the R points R k2 .. R k2 + R - 1."""
    full, part = split_rows(k, R, 15)
    # The partial set first: its columns are final before the full set starts.
    P = lane_twiddles(k, first(k, part), lambda k1: [k1 * (j + 8) for j in range(7)])
    ZP = transpose8(k, P)[:7]
    F = lane_twiddles(k, first(k, full), lambda k1: [k1 * j for j in range(8)])
    store_rows(k, second(k, transpose8(k, F) + ZP), R, R)


# ----------------------------------------------------------------- sizes
def size_72(k):
    # 8 x 9, n = 9 a + b: row a as the full vector of columns 1..8 and the single of column 0.
    assert k.bits == 16
    # The single points first: their results shrink to one vector at once.
    U0 = transpose8(k, dft8(k, [k.load(9 * a, 1) for a in range(8)]))[0]
    full = [k.load(9 * a + 1, 8) for a in range(8)]
    F = lane_twiddles(k, dft8(k, full), lambda k1: [k1 * (j + 1) for j in range(8)])
    U = [U0] + transpose8(k, F)
    store_rows(k, dft9(k, U, scaled=True), 8, 8)


def size_75(k):
    # 5 x 15, n = 15 r + c; the scale enters the 5-point DFTs of the rows.
    assert k.bits == 16
    rows_of_15(k, 5, lambda k, v: sympair(k, v, scaled=True), pfa15)


def size_80(k):
    # 8 x 10, n = 10 r + c: columns 0..7 and 8, 9; twiddles after the transpose.
    assert k.bits == 16
    full, part = split_rows(k, 8, 10)
    Z = transpose8(k, dft8(k, full, scaled=True)) + transpose8(k, dft8(k, part, scaled=True))[:2]
    Z = lane_twiddles(k, Z, lambda c: [c * j for j in range(8)])
    store_rows(k, pfa10(k, Z), 8, 8)


def size_90(k):
    # 6 x 15, n = 15 r + c; rows k1 = 6, 7 of the transposes are zero.
    assert k.bits == 16
    rows_of_15(k, 6, lambda k, v: pfa_2xP(k, v, dft3_inner),
               lambda k, v: pfa15(k, v, scaled=True))


def size_96(k):
    # 12 x 8, n = 8 r + c: outputs k1 = 0..7 in full vectors, k1 = 8..11 in half vectors.
    assert k.bits == 16
    V = [k.load(8 * r, 8) for r in range(12)]
    T = lane_twiddles(k, pfa12(k, V, scaled=True), lambda k1: [c * k1 for c in range(8)])
    store_rows(k, dft8(k, transpose8(k, T[:8])), 12, 8)
    store_rows(k, dft8(k, transpose4x8(k, T[8:])), 12, 4, 8)


def size_108(k):
    # 12 x 9, n = 9 r + c: row r as the full vector of columns 1..8 and the single of
    # column 0; the single-point results need no twiddle and are packed by interleaves.
    assert k.bits == 16
    # The single points first: their results shrink to two vectors at once.
    z = pfa12(k, [k.load(9 * r, 1) for r in range(12)], scaled=True)
    R0, R20 = transpose8(k, z[:8])[0], interleave_rounds(k, z[8:])[0]
    V = [k.load(9 * r + 1, 8) for r in range(12)]
    T = lane_twiddles(k, pfa12(k, V, scaled=True), lambda k1: [(c + 1) * k1 for c in range(8)])
    R = [R0] + transpose8(k, T[:8])
    R2 = [R20] + transpose4x8(k, T[8:])
    store_rows(k, dft9(k, R), 12, 8)
    store_rows(k, dft9(k, R2), 12, 4, 8)


def size_120(k):
    # 8 x 15, n = 15 t + c; the scale enters the 5-point DFTs of the columns.
    assert k.bits == 16
    rows_of_15(k, 8, dft8, lambda k, v: pfa15(k, v, scaled=True))


def size_128(k):
    # 16 x 8, n = 8 k + j: the 16-point DFT across the 16 vectors, then per half g
    # (outputs m = 8 g .. 8 g + 7) the transpose, the twiddles w128^(j m) and 8-point DFTs.
    assert k.bits == 16
    x = [k.load(8 * r, 8) for r in range(16)]
    Y = dft16(k, x, scaled=True)
    for g in range(2):
        V = transpose8(k, Y[8 * g:8 * g + 8])
        W = [V[0]]
        for j in range(1, 8):
            if g == 1 and j == 4:
                # w128^(32 + 4 m) = i w128^(4 m): the exchanged-parts entry of w128^(4 m)
                # gives minus the product; the 8-point DFT exchanges V0 +- V4 to match.
                W.append(k.cmul_swapped(k.twid(128, [4 * m for m in range(8)], swapped=True), V[4]))
            else:
                W.append(twiddle(k, V[j], 128, [j * (8 * g + m) for m in range(8)]))
        store_rows(k, dft8_pairs(k, W, neg4=(g == 1)), 16, 8, 8 * g)
