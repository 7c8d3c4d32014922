"""Block kernels of sizes 48 to 64.

All are two-stage block Cooley-Tukey transforms: N = N1 x N2, input point r + N1 q (r the
position within a row of N1 points, q the row), output point k1 + N2 k2; stage 1 is a DFT of
size N2 over q on whole vectors, then the twiddles w_N^(r k1), a transpose, and stage 2 a DFT
of size N1 over r. The arrangement changes with the number of lanes L.
"""
from blocks import (SQRT1_2, dft16, dft16_classes, dft16_level, dft3_of, dft4, dft8, dft9,
                    gather, halves, lane_pairs, pack_pair, pfa10, pfa12, pfa15, pfa6, pfa_outputs,
                    put, quarter_twiddle, root_product, store_rows, sympair, transpose4,
                    transpose8, transpose_4x8, twiddle, twiddle_rows, with_scale)
from ir import M90, P90

EXPECTED = {
    48: {16: 34, 32: 34, 64: 56}, 50: {16: 74, 32: 74}, 54: {16: 48, 32: 88},
    60: {16: 62, 32: 68}, 64: {16: 14, 32: 34, 64: 66},
}


# ----------------------------------------------------------------- 32-point DFT
def dft32(k, v):
    """32-point DFT of v_0 .. v_31 lane by lane, 8 x 4 with decimation in time: r = c + 8 j;
    a 4-point butterfly over j per class c, the inner twiddles w32^(c f), an 8-point DFT
    over c per f (output f + 4 g). The even classes, their twiddles and the even half of
    each 8-point DFT are the 16-point DFT (dft16_classes, dft16_level) on the even points;
    the odd classes take full products with pool entries (quadrant by the rotations) and
    enter the odd half of the 8-point DFTs, meeting the even half with the scale factor.
    Yields (K, X(K)) f after f, so that the outputs can be stored as they are formed."""
    E = dft16_classes(k, v[0::2])
    Z = [dft4(k, v[c::8]) for c in (1, 3, 5, 7)]
    for f in range(4):
        even = dft16_level(k, E, f)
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


# ----------------------------------------------------------------- sizes
def size_48(k):
    if k.L == 2:
        # 24 x 2; stage 2 a 24-point prime-factor DFT 8 x 3 on v index (3 a + 8 b) mod 24:
        # 8-point DFTs over a (scaled), 3-point DFTs over b, output (9 ka + 16 kb) mod 24.
        for K, x in pfa_outputs(k, halves(k), 8, 3, with_scale(dft8), dft3_of, a_first=True):
            k.store(2 * K, 2, x)
        return
    # 4 x 12: a 12-point prime-factor DFT over the rows, transposes, twiddles on lanes k1.
    # r = 3 of k1 = 4 .. 11 takes minus its product (exchanged parts, then w48^24 = -1).
    Y = pfa12(k, [k.load(4 * q, 4) for q in range(12)], scaled=True)
    for g in range(3):
        R = transpose4(k, Y[4 * g:4 * g + 4])
        R[1] = twiddle(k, R[1], 48, range(4 * g, 4 * g + 4))
        R[2] = twiddle(k, R[2], 48, range(8 * g, 8 * g + 8, 2))
        R[3], negated = quarter_twiddle(k, R[3], 48, (0, 3, 6, 9), g)
        store_rows(k, dft4(k, R, negated=3 if negated else None), 12, 4, 4 * g)


def size_50(k):
    # 5 x 10: 10-point prime-factor DFTs over the rows (r = 1..4 in vectors, r = 0 in
    # singles), twiddles before the transpose, 5-point DFTs over r.
    V = pfa10(k, [k.load(5 * q + 1, 4) for q in range(10)], scaled=True)
    S = pfa10(k, [k.load(5 * q, 1) for q in range(10)], scaled=True)
    V = twiddle_rows(k, V, (1, 2, 3, 4))
    groups = [(0, 2, [pack_pair(k, S[0], S[1])] + lane_pairs(k, V[0], V[1], 4)),
              (2, 4, [gather(k, S[2:6])] + transpose4(k, V[2:6])),
              (6, 4, [gather(k, S[6:10])] + transpose4(k, V[6:10]))]
    for offset, width, R in groups:
        store_rows(k, sympair(k, R), 10, width, offset)


def size_54(k):
    # 9 x 6: 6-point prime-factor DFTs over the rows (r = 0 in singles), twiddles before
    # the transpose, 9-point DFTs over r (scaled).
    S = pfa6(k, [k.load(9 * q, 1) for q in range(6)])
    if k.L == 8:
        A = pfa6(k, [k.load(9 * q + 1, 8) for q in range(6)])
        A = twiddle_rows(k, A, range(1, 9))
        # The six r = 0 singles into one vector by three rounds of low-half interleaves
        # (lanes 6 and 7, where the missing seventh and eighth would go, are not used).
        R = [gather(k, S)]
        store_rows(k, dft9(k, R + transpose8(k, A), scaled=True), 6, 6)
        return
    A = twiddle_rows(k, pfa6(k, [k.load(9 * q + 1, 4) for q in range(6)]), (1, 2, 3, 4))
    B = twiddle_rows(k, pfa6(k, [k.load(9 * q + 5, 4) for q in range(6)]), (5, 6, 7, 8))
    R4 = [gather(k, S[0:4])] + transpose4(k, A[0:4]) + transpose4(k, B[0:4])
    R2 = [pack_pair(k, S[4], S[5])] + lane_pairs(k, A[4], A[5], 4) + lane_pairs(k, B[4], B[5], 4)
    store_rows(k, dft9(k, R4, scaled=True), 6, 4)
    store_rows(k, dft9(k, R2, scaled=True), 6, 2, 4)


def size_60(k):
    # 15 x 4: 4-point butterflies over the rows on each lane group, twiddles before the
    # transposes, a 15-point prime-factor DFT over r (its 5-point DFTs scaled).
    groups = [(0, 8), (8, 4), (12, 3)] if k.L == 8 else [(0, 4), (4, 4), (8, 4), (12, 3)]
    R = []
    for offset, width in groups:
        Y = dft4(k, [k.load(15 * q + offset, width) for q in range(4)])
        Y = twiddle_rows(k, Y, range(offset, offset + width))
        R += (transpose_4x8(k, Y) if width == 8 else transpose4(k, Y))[:width]
    store_rows(k, pfa15(k, R, scaled=True), 4, 4)


def size_64(k):
    if k.L == 8:
        # 8 x 8: 8-point DFTs over the rows (scaled), one 8 x 8 transpose, twiddles on
        # lanes k1, 8-point DFTs over r.
        Y = dft8(k, [k.load(8 * q, 8) for q in range(8)], scaled=True)
        R = twiddle_rows(k, transpose8(k, Y), range(8))
        store_rows(k, dft8(k, R), 8, 8)
        return
    if k.L == 2:
        # 32 x 2: stage 2 the 32-point DFT over r (scaled).
        for K, x in dft32(k, halves(k)):
            k.store(2 * K, 2, x)
        return
    # 4 x 16: the 16-point DFT over the rows (scaled), transposes, twiddles on lanes k1.
    # r = 2 of k1 = 8 .. 15 takes minus its product (exchanged parts).
    Y = dft16(k, [k.load(4 * q, 4) for q in range(16)])
    for g in range(4):
        R = transpose4(k, Y[4 * g:4 * g + 4])
        R[1] = twiddle(k, R[1], 64, range(4 * g, 4 * g + 4))
        R[2], negated = quarter_twiddle(k, R[2], 64, range(8 * (g % 2), 8 * (g % 2) + 8, 2),
                                        g // 2)
        R[3] = twiddle(k, R[3], 64, range(12 * g, 12 * g + 12, 3))
        store_rows(k, dft4(k, R, negated=2 if negated else None), 16, 4, 4 * g)
