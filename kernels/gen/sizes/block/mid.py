"""Block kernels of sizes 13 to 25."""
from blocks import (dft3, dft4, dft8, dft9, gather, halves, lane, lane_pairs, pack_pair, pfa10,
                    pfa12, pfa_2xP_packed, singles, store_pairs, store_rows, sympair, transpose2,
                    transpose4, twiddle, twiddle_rows)

EXPECTED = {
    13: {16: 72, 32: 72, 64: 72}, 14: {16: 18, 32: 18, 64: 18}, 15: {16: 28, 32: 28, 64: 28},
    16: {16: 6, 32: 6, 64: 8}, 18: {16: 22, 32: 22, 64: 22}, 20: {16: 14, 32: 14, 64: 26},
    21: {16: 34, 32: 34, 64: 64}, 24: {16: 22, 32: 22, 64: 28}, 25: {16: 40, 32: 40, 64: 64},
}


def size_13(k):
    store_rows(k, sympair(k, singles(k), scaled=True), 1, 1)


def size_14(k):
    # 2 x 7 prime factor on [sum, difference] pairs of singles.
    pfa_2xP_packed(k, sympair)


def size_18(k):
    # 2 x 9 prime factor on [sum, difference] pairs of singles.
    pfa_2xP_packed(k, dft9)


def size_15(k):
    # 3 x 5 prime factor: n = (5 n1 + 3 n2) mod 15, k = (10 k1 + 6 k2) mod 15.
    x = singles(k)
    triple = lambda n2: [x[(5 * n1 + 3 * n2) % 15] for n1 in range(3)]
    # n2 = 0 and 1 share 2-wide blocks, so do n2 = 2 and 3; n2 = 4 runs on singles.
    A = dft3(k, *[pack_pair(k, p, q) for p, q in zip(triple(0), triple(1))])
    B = dft3(k, *[pack_pair(k, p, q) for p, q in zip(triple(2), triple(3))])
    C = dft3(k, *triple(4))
    # Regroup: blocks over n2 with lanes k1 = 0, 1; singles for k1 = 2.
    W = []
    for G in (A, B):
        W += lane_pairs(k, G[0], G[1], 2)   # [Y(n2, 0), Y(n2, 1)], [Y(n2+1, 0), Y(n2+1, 1)]
    W.append(pack_pair(k, C[0], C[1]))
    S = [A[2], lane(k, A[2], 1), B[2], lane(k, B[2], 1), C[2]]
    YW = sympair(k, W, scaled=True)
    YS = sympair(k, S, scaled=True)
    store_pairs(k, YW, lambda k2: (6 * k2) % 15, lambda k2: (10 + 6 * k2) % 15)
    for k2 in range(5):
        k.store((5 + 6 * k2) % 15, 1, YS[k2])


def size_16(k):
    if k.L == 2:
        # 2 x 8: lanes are the parity r; an 8-point DFT over q, then 2-point butterflies.
        v = [k.load(2 * q, 2) for q in range(8)]
        Y = dft8(k, v, scaled=True)
        w01 = k.twid(16, (0, 1))
        w23 = k.twid(16, (2, 3))
        tw = [w01, w23, k.cadd(k.zero(), w01, '90'), k.cadd(k.zero(), w23, '90')]
        for j in range(4):
            E, O = transpose2(k, Y[2 * j], Y[2 * j + 1])
            W = k.cmul(tw[j], O)
            k.store(2 * j, 2, k.add(E, W))
            k.store(2 * j + 8, 2, k.sub(E, W))
        return
    # 4 x 4: 4-point butterflies over the rows, transpose, twiddles, 4-point butterflies.
    v = [k.load(4 * q, 4) for q in range(4)]
    R = twiddle_rows(k, transpose4(k, dft4(k, v, scaled=True)), range(4))
    store_rows(k, dft4(k, R), 4, 4)


def size_20(k):
    if k.L == 2:
        # 10 x 2: a 2-point stage between the halves, twiddles on the differences, then a
        # 10-point prime-factor stage over r on lanes k1 = 0, 1.
        store_rows(k, pfa10(k, halves(k), scaled=True), 2, 2)
        return
    # 5 x 4: 4-point butterflies over q on the points r = 1..4 (vectors) and r = 0
    # (singles), twiddles before the transpose, then a 5-point DFT over r.
    v = dft4(k, [k.load(5 * q + 1, 4) for q in range(4)])
    s = dft4(k, [k.load(5 * q, 1) for q in range(4)])
    v = twiddle_rows(k, v, (1, 2, 3, 4))
    R = [gather(k, s)] + transpose4(k, v)
    store_rows(k, sympair(k, R, scaled=True), 4, 4)


def size_21(k):
    if k.L == 2:
        # 3 x 7 with r = 1, 2 in 2-wide blocks and r = 0 in singles; twiddles before the
        # regrouping; 3-point DFTs over r on pairs of k1.
        Z = sympair(k, [k.load(3 * q + 1, 2) for q in range(7)], scaled=True)
        S = sympair(k, [k.load(3 * q, 1) for q in range(7)], scaled=True)
        Z = twiddle_rows(k, Z, (1, 2))
        for k1 in (0, 2, 4):
            r1, r2 = transpose2(k, Z[k1], Z[k1 + 1])
            store_rows(k, dft3(k, pack_pair(k, S[k1], S[k1 + 1]), r1, r2), 7, 2, k1)
        store_rows(k, dft3(k, S[6], Z[6], lane(k, Z[6], 1)), 7, 1, 6)
        return
    # 3 x 7: a 7-point DFT over the rows of 3, transpose, twiddles, 3-point DFTs over r.
    Y = sympair(k, [k.load(3 * q, 3) for q in range(7)], scaled=True)
    lo = transpose4(k, Y[0:4])                    # r = 0, 1, 2: lanes k1 = 0..3
    hi = transpose4(k, Y[4:7] + [k.zero()])       # r = 0, 1, 2: lanes k1 = 4..6
    lo = twiddle_rows(k, lo[:3], range(4))
    hi = twiddle_rows(k, hi[:3], (4, 5, 6))
    out_lo = dft3(k, *lo)
    out_hi = dft3(k, *hi)
    for k2 in range(3):
        k.store(7 * k2, 4, out_lo[k2])
        k.store(7 * k2 + 4, 3, out_hi[k2])


def size_24(k):
    # 2 x 12: lanes are the parity r; a 12-point prime-factor DFT over q, twiddles on the
    # odd half, then 2-point butterflies.
    Y = pfa12(k, [k.load(2 * q, 2) for q in range(12)], scaled=True)
    w = k.L if k.L == 2 else 4
    for k1 in range(0, 12, w):
        if k.L == 2:
            E, O = transpose2(k, Y[k1], Y[k1 + 1])
        else:
            P = k.zip1(Y[k1], Y[k1 + 1])      # [a0, b0, a1, b1]
            Q = k.zip1(Y[k1 + 2], Y[k1 + 3])  # [c0, d0, c1, d1]
            E = k.sel(2, P, k.ext(Q, Q, k.L - 2))
            O = k.sel(2, k.ext(P, P, 2), Q)
        W = twiddle(k, O, 24, range(k1, k1 + w))
        k.store(k1, w, k.add(E, W))
        k.store(k1 + 12, w, k.sub(E, W))


def size_25(k):
    if k.L == 2:
        # 5 x 5 with r = 1, 2 and r = 3, 4 in 2-wide blocks and r = 0 in singles.
        A = sympair(k, [k.load(5 * q + 1, 2) for q in range(5)], scaled=True)
        B = sympair(k, [k.load(5 * q + 3, 2) for q in range(5)], scaled=True)
        S = sympair(k, [k.load(5 * q, 1) for q in range(5)], scaled=True)
        A = twiddle_rows(k, A, (1, 2))
        B = twiddle_rows(k, B, (3, 4))
        Y0 = sympair(k, [S[0], A[0], lane(k, A[0], 1), B[0], lane(k, B[0], 1)])
        store_rows(k, Y0, 5, 1)
        for k1 in (1, 3):
            r12 = transpose2(k, A[k1], A[k1 + 1])
            r34 = transpose2(k, B[k1], B[k1 + 1])
            R = [pack_pair(k, S[k1], S[k1 + 1])] + list(r12) + list(r34)
            store_rows(k, sympair(k, R), 5, 2, k1)
        return
    # 5 x 5: 5-point DFTs over the rows (r = 1..4 in vectors, r = 0 in singles), twiddles
    # before the transpose, then 5-point DFTs over r.
    V = sympair(k, [k.load(5 * q + 1, 4) for q in range(5)], scaled=True)
    S = sympair(k, [k.load(5 * q, 1) for q in range(5)], scaled=True)
    V = twiddle_rows(k, V, (1, 2, 3, 4))
    R = [gather(k, S[1:5])] + transpose4(k, V[1:5])
    Y = sympair(k, R)
    Y0 = sympair(k, [S[0]] + [lane(k, V[0], r) for r in range(4)])
    for k2 in range(5):
        k.store(5 * k2, 1, Y0[k2])
        k.store(5 * k2 + 1, 4, Y[k2])
