"""Block kernels of sizes 48 to 64.

All are two-stage block Cooley-Tukey transforms: N = N1 x N2, input point r + N1 q (r the
position within a row of N1 points, q the row), output point k1 + N2 k2; stage 1 is a DFT of
size N2 over q on whole vectors, then the twiddles w_N^(r k1), a transpose, and stage 2 a DFT
of size N1 over r. The arrangement changes with the number of lanes L.
"""
from blocks import (dft3, dft4, dft8, dft9, gather4, pack_pair, pfa6, pfa10, pfa12, pfa15,
                    pool_term, sympair, transpose4, twiddle)
from ir import M90, P90

EXPECTED_MULTADDS = {
    48: {16: 34, 32: 34, 64: 56}, 50: {16: 74, 32: 74}, 54: {16: 48, 32: 88},
    60: {16: 62, 32: 68}, 64: {16: 14, 32: 34, 64: 66},
}

SQRT1_2 = 'sqrt1_2'


# ----------------------------------------------------------------- twiddles
def root_product(k, x, P, m):
    """w_P^m x (conjugated in the forward kernels) by two complex multiply-adds with one
    first-quadrant pool entry, the quadrant of m / P given by the rotations."""
    t, rc, rs = pool_term(P, m)
    p = k.pool(t)
    return k.cmla(k.cmla(k.zero(), p, x, P90 if rs == '90' else M90), p, x, rc)


def quarter_twiddle(k, x, modulus, exps, quarter):
    """x times w_modulus^(e + quarter modulus / 4) for e in exps, from the block of exps
    alone. Quarter 0: the plain product. Quarter 1: the conjugating product with the
    block's exchanged-parts form, -i w^e x, which is minus the wanted product. Quarter 2:
    the plain product w^e x, minus the wanted one as w^(modulus / 2) = -1. Returns the
    value and whether it is negated."""
    if quarter == 1:
        return k.cmul_swapped(k.twid(modulus, exps, swapped=True), x), True
    return twiddle(k, x, modulus, exps), quarter == 2


# ----------------------------------------------------------------- butterflies
def first_level(k, u, negated=None):
    """a = u0 + u2, b = u0 - u2, c = u1 + u3, d = u1 - u3 of a 4-point butterfly; where the
    input `negated` (2 or 3) holds minus its value, the addition and the subtraction that
    take it trade places."""
    def pm(x, y, sign):
        return k.add(x, y) if sign > 0 else k.sub(x, y)
    s2 = -1 if negated == 2 else 1
    s3 = -1 if negated == 3 else 1
    return pm(u[0], u[2], s2), pm(u[0], u[2], -s2), pm(u[1], u[3], s3), pm(u[1], u[3], -s3)


def dft4_signed(k, u, negated):
    """4-point butterfly whose input `negated` (2, 3 or None) holds minus its value."""
    a, b, c, d = first_level(k, u, negated)
    return [k.add(a, c), k.cadd(b, d, P90), k.sub(a, c), k.cadd(b, d, M90)]


def dft4_rot45(k, u):
    """4-point butterfly that gives outputs 1 and 3 already multiplied by 1 + i and 1 - i:
    with h = b - d and g = b + d, (1 + i) y1 = h + i g and (1 - i) y3 = h - i g."""
    a, b, c, d = first_level(k, u)
    h, g = k.sub(b, d), k.add(b, d)
    return [k.add(a, c), k.cadd(h, g, P90), k.sub(a, c), k.cadd(h, g, M90)]


def tilt(k, z):
    """z + i tan(pi/8) z, that is w16 z / cos(pi/8): one complex multiply-add of z onto
    itself."""
    return k.cmla(z, k.rconst('tan_pi_8'), z, P90)


# Terms of the sums in the second levels of the 16- and 32-point DFTs. A term
# (sign, rot, x, const) stands for sign * i^rot * const * x (const a real constant's name,
# or None for 1); `put` adds a list of terms to an accumulator that carries the scale
# factor, so each term enters with s in the scaled kernels: a fused multiply-add with s, a
# complex multiply-add with the broadcast scale vector, or the constant times s.
def term(x):
    return x if isinstance(x, list) else [(1, 0, x, None)]


def times_i(terms):
    return [(sign, 1, x, c) if rot == 0 else (-sign, 0, x, c) for sign, rot, x, c in terms]


def put(k, acc, terms, sign):
    for ts, rot, x, c in term(terms):
        plus = ts * sign > 0
        if c is None and rot == 0:
            acc = k.sfma(acc, x) if plus else k.sfms(acc, x)
        elif c is None:
            acc = k.scadd(acc, x, P90 if plus else M90)
        elif rot == 0:
            cv = k.rconst(c, scaled=True)
            acc = k.fma(acc, x, cv) if plus else k.fms(acc, x, cv)
        else:
            acc = k.cmla(acc, k.rconst(c, scaled=True), x, P90 if plus else M90)
    return acc


def bfly4_terms(k, u0, u2, c, d):
    """4-point butterfly of the scaled stage from u0 (which carries s) and the terms of u2,
    of c = u1 + u3 and of d = u1 - u3: a = u0 + u2, b = u0 - u2; y0 = a + c, y2 = a - c,
    y1 = b + i d, y3 = b - i d."""
    a, b = put(k, u0, u2, 1), put(k, u0, u2, -1)
    di = times_i(term(d))
    return [put(k, a, c, 1), put(k, b, di, 1), put(k, a, c, -1), put(k, b, di, -1)]


def classes16(k, v):
    """First level of the 4 x 4 16-point DFT of v_0 .. v_15 (q = c + 4 j): a 4-point
    butterfly over j per class c, giving Z(c, f). Class 0 takes the scale factor; class 2
    gives Z(2, 1) and Z(2, 3) times 1 + i and 1 - i."""
    return [dft4(k, v[0::4], scaled=True), dft4(k, v[1::4]), dft4_rot45(k, v[2::4]),
            dft4(k, v[3::4])]


def level16(k, Z, f):
    """Second level of the 16-point DFT at f: Z(c, f) times the inner twiddle w16^(c f),
    then a 4-point butterfly over c; returns the outputs f, f + 4, f + 8, f + 12. No inner
    twiddle takes a product with a twiddle block: w^4 = i is a rotation; sqrt(1/2) completes
    class 2 at f = 1, 3; classes 1 and 3 at f = 2 meet as sqrt(1/2) (u - v) +
    i sqrt(1/2) (u + v); w^1 and w^9 = -w^1 are the tilt by tan(pi/8), with cos(pi/8) where
    the classes meet; w^3 is a product with pool entry 3/16. The other classes take the
    scale factor where they meet class 0."""
    Z0, Z1, Z2, Z3 = Z
    kappa = k.rconst('cos_pi_8')
    if f == 0:
        u2, c, d = Z2[0], k.add(Z1[0], Z3[0]), k.sub(Z1[0], Z3[0])
    elif f == 1:
        # d = kappa T1 - P3 enters as minus (P3 - kappa T1).
        T1, P3 = tilt(k, Z1[1]), root_product(k, Z3[1], 16, 3)
        u2 = [(1, 0, Z2[1], SQRT1_2)]
        c, d = k.fma(P3, T1, kappa), [(-1, 0, k.fms(P3, T1, kappa), None)]
    elif f == 2:
        D, S = k.sub(Z1[2], Z3[2]), k.add(Z1[2], Z3[2])
        u2 = [(1, 1, Z2[2], None)]
        c = [(1, 0, D, SQRT1_2), (1, 1, S, SQRT1_2)]
        d = [(1, 0, S, SQRT1_2), (1, 1, D, SQRT1_2)]
    else:
        # Class 3 times w^9 = -w^1: minus kappa T3.
        P1, T3 = root_product(k, Z1[3], 16, 3), tilt(k, Z3[3])
        u2 = [(-1, 0, Z2[3], SQRT1_2)]
        c, d = k.fms(P1, T3, kappa), k.fma(P1, T3, kappa)
    return bfly4_terms(k, Z0[f], u2, c, d)


def dft16_4x4(k, v):
    """16-point DFT of v_0 .. v_15 lane by lane, 4 x 4 with decimation in time; output
    f + 4 g. Scaled."""
    Z = classes16(k, v)
    y = [None] * 16
    for f in range(4):
        y[f::4] = level16(k, Z, f)
    return y


def dft32(k, v):
    """32-point DFT of v_0 .. v_31 lane by lane, 8 x 4 with decimation in time: r = c + 8 j;
    a 4-point butterfly over j per class c, the inner twiddles w32^(c f), an 8-point DFT
    over c per f (output f + 4 g). The even classes, their twiddles and the even half of
    each 8-point DFT are the 16-point DFT above on the even points; the odd classes take
    full products with pool entries (quadrant by the rotations) and enter the odd half of
    the 8-point DFTs, meeting the even half with the scale factor. Yields (K, X(K)) f after
    f, so that the outputs can be stored as they are formed."""
    E = classes16(k, v[0::2])
    Z = [dft4(k, v[c::8]) for c in (1, 3, 5, 7)]
    for f in range(4):
        even = level16(k, E, f)
        u1, u3, u5, u7 = [z[f] if f == 0 else root_product(k, z[f], 32, c * f)
                          for c, z in zip((1, 3, 5, 7), Z)]
        a1, b1 = k.add(u1, u5), k.sub(u1, u5)
        a3, b3 = k.add(u3, u7), k.sub(u3, u7)
        g, h = k.add(b1, b3), k.sub(b1, b3)
        odd = [k.add(a1, a3), [(1, 0, k.cadd(h, g, P90), SQRT1_2)],
               [(1, 1, k.sub(a1, a3), None)], [(-1, 0, k.cadd(h, g, M90), SQRT1_2)]]
        for j, (e, t) in enumerate(zip(even, odd)):
            yield f + 4 * j, put(k, e, t, 1)
            yield f + 4 * j + 16, put(k, e, t, -1)


# ----------------------------------------------------------------- lane arrangements
def transpose8x8(k, rows):
    """Transpose of up to eight 8-wide vectors (vector i, lane j) into eight vectors (vector
    j, lane i) by three rounds of interleaves; missing rows (at the end) leave their
    lanes undefined."""
    rows = list(rows) + [None] * (8 - len(rows))
    for _ in range(3):
        nxt = []
        for i in range(4):
            a, b = rows[i], rows[i + 4]
            b = a if b is None else b
            nxt += [k.zip1(a, b), k.zip2(a, b)]
        rows = nxt
    return rows


def transpose_4x8(k, v):
    """Four 8-wide vectors (vector q, lane r) into eight 4-wide vectors (vector r, lane q)."""
    t = [k.zip1(v[0], v[2]), k.zip1(v[1], v[3]), k.zip2(v[0], v[2]), k.zip2(v[1], v[3])]
    out = []
    for lo, hi in ((t[0], t[1]), (t[2], t[3])):
        for z in (k.zip1(lo, hi), k.zip2(lo, hi)):
            out += [z, k.ext(z, z, 4)]
    return out


def lane_pairs(k, a, b):
    """The 2-wide vectors [a_r, b_r], r = 0 .. 3, from lanes r of the 4-wide a and b: an
    interleave of the two, then each pair moved down by a lane shift."""
    zs = [k.zip1(a, b)] if k.L == 8 else [k.zip1(a, b), k.zip2(a, b)]
    out = []
    for z in zs:
        out += [z] + [k.ext(z, z, 2 * i) for i in range(1, 4 // len(zs))]
    return out


def transpose2x2(k, a, b):
    """[a0, b0] and [a1, b1] from two 2-wide vectors: one lane shift and two selects (an
    interleave of two complex doubles takes two instructions)."""
    t = k.ext(a, b, 1)
    return k.sel(1, a, t), k.sel(1, t, b)


def halves(k):
    """N/2 x 2 first stage of the double-precision kernels: 2-point butterflies between the
    two halves of the transform on 2-wide blocks (lanes r = 2j, 2j+1), the differences
    times w_N^(2j, 2j+1), then 2 x 2 transposes into one vector per r with lanes
    k1 = 0, 1."""
    n = k.n
    m = n // 4
    v = []
    for j in range(m):
        # Each pair of blocks is loaded where it is used, so that the loads are not held
        # across the whole stage.
        lo, hi = k.load(2 * j, 2), k.load(2 * (j + m), 2)
        d = twiddle(k, k.sub(lo, hi), n, (2 * j, 2 * j + 1))
        v += transpose2x2(k, k.add(lo, hi), d)
    return v


def twiddle_rows(k, Y, modulus, lanes):
    """Stage-1 results Y(k1) with lanes over the positions `lanes` times
    w_modulus^(k1 r), k1 = 1 ..; Y(0) is not multiplied."""
    return [Y[0]] + [twiddle(k, Y[k1], modulus, [k1 * r for r in lanes])
                     for k1 in range(1, len(Y))]


def store_rows(k, Y, step, offset, width):
    for k2, y in enumerate(Y):
        k.store(step * k2 + offset, width, y)


# ----------------------------------------------------------------- sizes
def size_48(k):
    if k.L == 2:
        # 24 x 2; stage 2 a 24-point prime-factor DFT 8 x 3 on v index (3 a + 8 b) mod 24:
        # 8-point DFTs over a (scaled), 3-point DFTs over b, output (9 ka + 16 kb) mod 24.
        v = halves(k)
        Y = [dft8(k, [v[(3 * a + 8 * b) % 24] for a in range(8)], scaled=True)
             for b in range(3)]
        for ka in range(8):
            out = dft3(k, Y[0][ka], Y[1][ka], Y[2][ka])
            for kb in range(3):
                k.store(2 * ((9 * ka + 16 * kb) % 24), 2, out[kb])
        return
    # 4 x 12: a 12-point prime-factor DFT over the rows, transposes, twiddles on lanes k1.
    # r = 3 of k1 = 4 .. 11 takes minus its product (exchanged parts, then w48^24 = -1).
    Y = pfa12(k, [k.load(4 * q, 4) for q in range(12)], scaled=True)
    for g in range(3):
        R = transpose4(k, Y[4 * g:4 * g + 4])
        R[1] = twiddle(k, R[1], 48, range(4 * g, 4 * g + 4))
        R[2] = twiddle(k, R[2], 48, range(8 * g, 8 * g + 8, 2))
        R[3], negated = quarter_twiddle(k, R[3], 48, (0, 3, 6, 9), g)
        store_rows(k, dft4_signed(k, R, 3 if negated else None), 12, 4 * g, 4)


def size_50(k):
    # 5 x 10: 10-point prime-factor DFTs over the rows (r = 1..4 in vectors, r = 0 in
    # singles), twiddles before the transpose, 5-point DFTs over r.
    V = pfa10(k, [k.load(5 * q + 1, 4) for q in range(10)], scaled=True)
    S = pfa10(k, [k.load(5 * q, 1) for q in range(10)], scaled=True)
    V = twiddle_rows(k, V, 50, (1, 2, 3, 4))
    groups = [(0, 2, [pack_pair(k, S[0], S[1])] + lane_pairs(k, V[0], V[1])),
              (2, 4, [gather4(k, S[2:6])] + transpose4(k, V[2:6])),
              (6, 4, [gather4(k, S[6:10])] + transpose4(k, V[6:10]))]
    for offset, width, R in groups:
        store_rows(k, sympair(k, R), 10, offset, width)


def size_54(k):
    # 9 x 6: 6-point prime-factor DFTs over the rows (r = 0 in singles), twiddles before
    # the transpose, 9-point DFTs over r (scaled).
    S = pfa6(k, [k.load(9 * q, 1) for q in range(6)])
    if k.L == 8:
        A = pfa6(k, [k.load(9 * q + 1, 8) for q in range(6)])
        A = twiddle_rows(k, A, 54, range(1, 9))
        # The six r = 0 singles into one vector by three rounds of low-half interleaves
        # (lanes 6 and 7, where the missing seventh and eighth would go, are not used).
        R = [k.zip1(k.zip1(k.zip1(S[0], S[4]), S[2]), k.zip1(k.zip1(S[1], S[5]), S[3]))]
        store_rows(k, dft9(k, R + transpose8x8(k, A), scaled=True), 6, 0, 6)
        return
    A = twiddle_rows(k, pfa6(k, [k.load(9 * q + 1, 4) for q in range(6)]), 54, (1, 2, 3, 4))
    B = twiddle_rows(k, pfa6(k, [k.load(9 * q + 5, 4) for q in range(6)]), 54, (5, 6, 7, 8))
    R4 = [gather4(k, S[0:4])] + transpose4(k, A[0:4]) + transpose4(k, B[0:4])
    R2 = [pack_pair(k, S[4], S[5])] + lane_pairs(k, A[4], A[5]) + lane_pairs(k, B[4], B[5])
    store_rows(k, dft9(k, R4, scaled=True), 6, 0, 4)
    store_rows(k, dft9(k, R2, scaled=True), 6, 4, 2)


def size_60(k):
    # 15 x 4: 4-point butterflies over the rows on each lane group, twiddles before the
    # transposes, a 15-point prime-factor DFT over r (its 5-point DFTs scaled).
    groups = [(0, 8), (8, 4), (12, 3)] if k.L == 8 else [(0, 4), (4, 4), (8, 4), (12, 3)]
    R = []
    for offset, width in groups:
        Y = dft4(k, [k.load(15 * q + offset, width) for q in range(4)])
        Y = twiddle_rows(k, Y, 60, range(offset, offset + width))
        R += (transpose_4x8(k, Y) if width == 8 else transpose4(k, Y))[:width]
    store_rows(k, pfa15(k, R, scaled=True), 4, 0, 4)


def size_64(k):
    if k.L == 8:
        # 8 x 8: 8-point DFTs over the rows (scaled), one 8 x 8 transpose, twiddles on
        # lanes k1, 8-point DFTs over r.
        Y = dft8(k, [k.load(8 * q, 8) for q in range(8)], scaled=True)
        R = transpose8x8(k, Y)
        R = [R[0]] + [twiddle(k, R[r], 64, [r * k1 for k1 in range(8)]) for r in range(1, 8)]
        store_rows(k, dft8(k, R), 8, 0, 8)
        return
    if k.L == 2:
        # 32 x 2: stage 2 the 32-point DFT over r (scaled).
        for K, x in dft32(k, halves(k)):
            k.store(2 * K, 2, x)
        return
    # 4 x 16: the 16-point DFT over the rows (scaled), transposes, twiddles on lanes k1.
    # r = 2 of k1 = 8 .. 15 takes minus its product (exchanged parts).
    Y = dft16_4x4(k, [k.load(4 * q, 4) for q in range(16)])
    for g in range(4):
        R = transpose4(k, Y[4 * g:4 * g + 4])
        R[1] = twiddle(k, R[1], 64, range(4 * g, 4 * g + 4))
        R[2], negated = quarter_twiddle(k, R[2], 64, range(8 * (g % 2), 8 * (g % 2) + 8, 2),
                                        g // 2)
        R[3] = twiddle(k, R[3], 64, range(12 * g, 12 * g + 12, 3))
        store_rows(k, dft4_signed(k, R, 2 if negated else None), 16, 4 * g, 4)
