"""Block kernels of sizes 13 to 25."""
from fractions import Fraction

from blocks import (dft3, dft4, dft8, dft9, gather4, lane, pack_pair, pfa10, pfa12, sympair,
                    transpose2, transpose4, twiddle)

EXPECTED_MULTADDS = {
    13: {16: 72, 32: 72, 64: 72}, 14: {16: 18, 32: 18, 64: 18}, 15: {16: 28, 32: 28, 64: 28},
    16: {16: 6, 32: 6, 64: 8}, 18: {16: 22, 32: 22, 64: 22}, 20: {16: 14, 32: 14, 64: 26},
    21: {16: 34, 32: 34, 64: 64}, 24: {16: 22, 32: 22, 64: 28}, 25: {16: 40, 32: 40, 64: 64},
}


def singles(k):
    return [k.load(p, 1) for p in range(k.n)]


def store_pairs(k, blocks, lane0_pos, lane1_pos):
    """Store lane 0 and lane 1 of each 2-wide result block as singles."""
    for i, v in enumerate(blocks):
        k.store(lane0_pos(i), 1, v)
        k.store(lane1_pos(i), 1, lane(k, v, 1))


def pfa_2x_odd(k, inner):
    """Prime-factor 2 x P (sizes 14, 18): butterflies on x(2 n2) and x(2 n2 + P), packed as
    [sum, difference] blocks, then the P-point DFT `inner` on the blocks (scaled)."""
    n = k.n
    P = n // 2
    x = singles(k)
    V = []
    for n2 in range(P):
        i, j = (2 * n2) % n, (2 * n2 + P) % n
        V.append(pack_pair(k, k.add(x[i], x[j]), k.sub(x[i], x[j])))
    Y = inner(k, V, scaled=True)
    store_pairs(k, Y, lambda k2: ((P + 1) * k2) % n, lambda k2: (P + (P + 1) * k2) % n)


def size_13(k):
    for p, y in enumerate(sympair(k, singles(k), scaled=True)):
        k.store(p, 1, y)


def size_14(k):
    pfa_2x_odd(k, sympair)


def size_18(k):
    pfa_2x_odd(k, dft9)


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
        z = k.zip1(G[0], G[1])          # [Y(n2, 0), Y(n2, 1), Y(n2+1, 0), Y(n2+1, 1)]
        W += [z, k.zip2(G[0], G[1]) if k.L == 2 else k.ext(z, z, 2)]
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
    R = transpose4(k, dft4(k, v, scaled=True))
    R = [R[0]] + [twiddle(k, R[r], 16, [r * c for c in range(4)]) for r in (1, 2, 3)]
    for k2, y in enumerate(dft4(k, R)):
        k.store(4 * k2, 4, y)


def size_20(k):
    if k.L == 2:
        # 10 x 2: a 2-point stage between the halves, twiddles on the differences, then a
        # 10-point prime-factor stage over r on lanes k1 = 0, 1.
        b = [k.load(2 * j, 2) for j in range(10)]
        v = []
        for j in range(5):
            s = k.add(b[j], b[j + 5])
            d = twiddle(k, k.sub(b[j], b[j + 5]), 20, (2 * j, 2 * j + 1))
            v += list(transpose2(k, s, d))
        for k2, y in enumerate(pfa10(k, v, scaled=True)):
            k.store(2 * k2, 2, y)
        return
    # 5 x 4: 4-point butterflies over q on the points r = 1..4 (vectors) and r = 0
    # (singles), twiddles before the transpose, then a 5-point DFT over r.
    v = dft4(k, [k.load(5 * q + 1, 4) for q in range(4)])
    s = dft4(k, [k.load(5 * q, 1) for q in range(4)])
    v = [v[0]] + [twiddle(k, v[k1], 20, [k1 * r for r in (1, 2, 3, 4)]) for k1 in (1, 2, 3)]
    R = [gather4(k, s)] + transpose4(k, v)
    for k2, y in enumerate(sympair(k, R, scaled=True)):
        k.store(4 * k2, 4, y)


def size_21(k):
    if k.L == 2:
        # 3 x 7 with r = 1, 2 in 2-wide blocks and r = 0 in singles; twiddles before the
        # regrouping; 3-point DFTs over r on pairs of k1.
        Z = sympair(k, [k.load(3 * q + 1, 2) for q in range(7)], scaled=True)
        S = sympair(k, [k.load(3 * q, 1) for q in range(7)], scaled=True)
        Z = [Z[0]] + [twiddle(k, Z[k1], 21, (k1, 2 * k1)) for k1 in range(1, 7)]
        for k1 in (0, 2, 4):
            r1, r2 = transpose2(k, Z[k1], Z[k1 + 1])
            out = dft3(k, pack_pair(k, S[k1], S[k1 + 1]), r1, r2)
            for k2 in range(3):
                k.store(k1 + 7 * k2, 2, out[k2])
        out = dft3(k, S[6], Z[6], lane(k, Z[6], 1))
        for k2 in range(3):
            k.store(6 + 7 * k2, 1, out[k2])
        return
    # 3 x 7: a 7-point DFT over the rows of 3, transpose, twiddles, 3-point DFTs over r.
    Y = sympair(k, [k.load(3 * q, 3) for q in range(7)], scaled=True)
    lo = transpose4(k, Y[0:4])                    # r = 0, 1, 2: lanes k1 = 0..3
    hi = transpose4(k, Y[4:7] + [k.zero()])       # r = 0, 1, 2: lanes k1 = 4..6
    lo = [lo[0], twiddle(k, lo[1], 21, (0, 1, 2, 3)), twiddle(k, lo[2], 21, (0, 2, 4, 6))]
    hi = [hi[0], twiddle(k, hi[1], 21, (4, 5, 6)), twiddle(k, hi[2], 21, (8, 10, 12))]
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
        A = [A[0]] + [twiddle(k, A[k1], 25, (k1, 2 * k1)) for k1 in range(1, 5)]
        B = [B[0]] + [twiddle(k, B[k1], 25, (3 * k1, 4 * k1)) for k1 in range(1, 5)]
        Y0 = sympair(k, [S[0], A[0], lane(k, A[0], 1), B[0], lane(k, B[0], 1)])
        for k2 in range(5):
            k.store(5 * k2, 1, Y0[k2])
        for k1 in (1, 3):
            r12 = transpose2(k, A[k1], A[k1 + 1])
            r34 = transpose2(k, B[k1], B[k1 + 1])
            R = [pack_pair(k, S[k1], S[k1 + 1])] + list(r12) + list(r34)
            for k2, y in enumerate(sympair(k, R)):
                k.store(k1 + 5 * k2, 2, y)
        return
    # 5 x 5: 5-point DFTs over the rows (r = 1..4 in vectors, r = 0 in singles), twiddles
    # before the transpose, then 5-point DFTs over r.
    V = sympair(k, [k.load(5 * q + 1, 4) for q in range(5)], scaled=True)
    S = sympair(k, [k.load(5 * q, 1) for q in range(5)], scaled=True)
    V = [V[0]] + [twiddle(k, V[k1], 25, [k1 * r for r in (1, 2, 3, 4)]) for k1 in (1, 2, 3, 4)]
    R = [gather4(k, S[1:5])] + transpose4(k, V[1:5])
    Y = sympair(k, R)
    Y0 = sympair(k, [S[0]] + [lane(k, V[0], r) for r in range(4)])
    for k2 in range(5):
        k.store(5 * k2, 1, Y0[k2])
        k.store(5 * k2 + 1, 4, Y[k2])
