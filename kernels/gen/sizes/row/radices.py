"""The row-pass kernels of the 19 radices and the 16-point DFT of the radix-16 group pass.

Each DFT works lane by lane on the twiddled point vectors, in the backward form (P90/M90
and addF/subF give the forward one): it takes the Kernel k and the R point vectors and
returns the R outputs. size_R(k) builds the row kernel of radix R around its DFT
(families/row.py); EXPECTED holds the complex multiply-adds of one block of L columns,
the twiddle step's 2 (R - 1) included.
"""
from blocks import (SQRT1_2, dft3, dft3_of, dft4, dft8, dft9, pfa, pfa6, pfa12, pfa15, pfa_2xP,
                    root_product, sympair, tilt)
from ir import M90, P90


def dft2(k, a):
    return [k.add(a[0], a[1]), k.sub(a[0], a[1])]


def dft16_dit(k, y):
    """16 = 2 x 8 by decimation in time: X_k = E_k + w16^k O_k, E the 8-point DFT of the
    even points, O from two 4-point DFTs of the odd points (y_r, y_r+4, y_r+8, y_r+12),
    r = 1, 3. The rotation by w16^k of O is built from sqrt(1/2), the tilt by tan(pi/8)
    with cos(pi/8) where the halves meet, and one product with pool entry 3/16."""
    s, c = k.rconst(SQRT1_2), k.rconst('cos_pi_8')
    E = dft8(k, y[0::2])
    F1 = dft4(k, [y[1], y[5], y[9], y[13]])
    F3 = dft4(k, [y[3], y[7], y[11], y[15]])
    X = [None] * 16
    S0, D0 = k.add(F1[0], F3[0]), k.sub(F1[0], F3[0])
    X[0], X[8] = k.add(E[0], S0), k.sub(E[0], S0)
    X[4], X[12] = k.cadd(E[4], D0, P90), k.cadd(E[4], D0, M90)
    P, M = k.add(F1[2], F3[2]), k.sub(F1[2], F3[2])
    X[2] = k.fma(k.cmla(E[2], s, P, P90), M, s)
    X[10] = k.fms(k.cmla(E[2], s, P, M90), M, s)
    X[6] = k.fms(k.cmla(E[6], s, P, P90), M, s)
    X[14] = k.fma(k.cmla(E[6], s, P, M90), M, s)
    H1, H3 = tilt(k, F1[1]), tilt(k, F3[3])
    Wa, Wb = root_product(k, F1[3], 16, 3), root_product(k, F3[1], 16, 3)
    Q1 = k.fma(Wb, H1, c)
    Q5n = k.fms(Wb, H1, c)          # minus Q5 = c H1 - Wb
    Q3, Q7 = k.fms(Wa, H3, c), k.fma(Wa, H3, c)
    X[1], X[9] = k.add(E[1], Q1), k.sub(E[1], Q1)
    X[5], X[13] = k.cadd(E[5], Q5n, M90), k.cadd(E[5], Q5n, P90)
    X[3], X[11] = k.add(E[3], Q3), k.sub(E[3], Q3)
    X[7], X[15] = k.cadd(E[7], Q7, P90), k.cadd(E[7], Q7, M90)
    return X


def dft16_dif(k, y):
    """16-point DFT of the group pass: a radix-2 stage at distance 8, the 8-point DFT of the
    sums and the odd outputs from the differences, with sqrt(1/2), cos(pi/8), tan(pi/8) and
    pool entry 3/16."""
    s, c = k.rconst(SQRT1_2), k.rconst('cos_pi_8')
    t = k.rconst('tan_pi_8')
    a = [k.add(y[n], y[n + 8]) for n in range(8)]
    b = [k.sub(y[n], y[n + 8]) for n in range(8)]
    e = [k.add(a[n], a[n + 4]) for n in range(4)]
    f = [k.sub(a[n], a[n + 4]) for n in range(4)]
    X = [None] * 16
    e02, d02 = k.add(e[0], e[2]), k.sub(e[0], e[2])
    e13, d13 = k.add(e[1], e[3]), k.sub(e[1], e[3])
    X[0], X[8] = k.add(e02, e13), k.sub(e02, e13)
    X[4], X[12] = k.cadd(d02, d13, P90), k.cadd(d02, d13, M90)
    p, q = k.cadd(f[0], f[2], P90), k.cadd(f[0], f[2], M90)
    u, v = k.add(f[1], f[3]), k.sub(f[1], f[3])
    X[2] = k.fma(k.cmla(p, s, u, P90), v, s)
    X[10] = k.fms(k.cmla(p, s, u, M90), v, s)
    X[6] = k.fms(k.cmla(q, s, u, P90), v, s)
    X[14] = k.fma(k.cmla(q, s, u, M90), v, s)
    P0, M0 = k.cadd(b[0], b[4], P90), k.cadd(b[0], b[4], M90)
    P1, M1 = k.cadd(b[1], b[5], P90), k.cadd(b[1], b[5], M90)
    P3, M3 = k.cadd(b[3], b[7], P90), k.cadd(b[3], b[7], M90)
    d26, s26 = k.sub(b[2], b[6]), k.add(b[2], b[6])
    Q, Qc = k.cadd(d26, s26, P90), k.cadd(d26, s26, M90)
    A0, A1 = k.fma(P0, Q, s), k.fms(P0, Q, s)
    A2, A3 = k.fma(M0, Qc, s), k.fms(M0, Qc, s)
    R1 = k.cmla(P1, t, P1, P90)
    R3 = k.cmla(M3, t, M3, P90)
    W1, W3 = root_product(k, P3, 16, 3), root_product(k, M1, 16, 3)
    B0 = k.fma(W1, R1, c)
    B1n = k.fms(W1, R1, c)          # minus B1 = c R1 - W1
    B2, B3 = k.fma(W3, R3, c), k.fms(W3, R3, c)
    X[1], X[9] = k.add(A0, B0), k.sub(A0, B0)
    X[5], X[13] = k.cadd(A1, B1n, M90), k.cadd(A1, B1n, P90)
    X[3], X[11] = k.add(A3, B3), k.sub(A3, B3)
    X[7], X[15] = k.cadd(A2, B2, P90), k.cadd(A2, B2, M90)
    return X


# ----------------------------------------------------------------- split radix 32 and 64
def d4(k, p, fused=False):
    """4-point DFT of p0..p3; fused: outputs 1 and 3 times (1 + i) and (1 - i)."""
    a, b = k.add(p[0], p[2]), k.sub(p[0], p[2])
    e, f = k.add(p[1], p[3]), k.sub(p[1], p[3])
    if fused:
        h, g = k.sub(b, f), k.add(b, f)
        return [k.add(a, e), k.cadd(h, g, P90), k.sub(a, e), k.cadd(h, g, M90)]
    return [k.add(a, e), k.cadd(b, f, P90), k.sub(a, e), k.cadd(b, f, M90)]


def h8(k, Da, Db):
    """DFT-8 of the sequence whose even positions are Da's points and odd positions Db's
    (Db in the fused form): H_k = Da_k + w8^k Db_k."""
    s = k.rconst(SQRT1_2)
    H = [None] * 8
    H[0], H[4] = k.add(Da[0], Db[0]), k.sub(Da[0], Db[0])
    H[1], H[5] = k.fma(Da[1], Db[1], s), k.fms(Da[1], Db[1], s)
    H[2], H[6] = k.cadd(Da[2], Db[2], P90), k.cadd(Da[2], Db[2], M90)
    H[3], H[7] = k.fms(Da[3], Db[3], s), k.fma(Da[3], Db[3], s)
    return H


def split_outputs(k, E, Y1, Y5, Y3, Y7, X):
    """The split-radix butterflies of a length 8q (q = len(Y1)): outputs u, u + 2q, u + 4q,
    u + 6q from E_u, E_u+2q and the sums of the odd quarters, u + q, u + 3q, u + 5q, u + 7q
    from their differences (which carry w8 and w8^3)."""
    q = len(Y1)
    s = k.rconst(SQRT1_2)
    for u in range(q):
        Ulo, Uhi = k.add(Y1[u], Y5[u]), k.sub(Y1[u], Y5[u])
        Zlo, Zhi = k.add(Y3[u], Y7[u]), k.sub(Y3[u], Y7[u])
        S0, D0 = k.add(Ulo, Zlo), k.sub(Ulo, Zlo)
        X[u], X[u + 4 * q] = k.add(E[u], S0), k.sub(E[u], S0)
        X[u + 2 * q] = k.cadd(E[u + 2 * q], D0, P90)
        X[u + 6 * q] = k.cadd(E[u + 2 * q], D0, M90)
        S, T = k.add(Uhi, Zhi), k.sub(Uhi, Zhi)
        Ap, Am = k.cadd(T, S, P90), k.cadd(T, S, M90)
        X[u + q], X[u + 5 * q] = k.fma(E[u + q], Ap, s), k.fms(E[u + q], Ap, s)
        X[u + 3 * q], X[u + 7 * q] = k.fms(E[u + 3 * q], Am, s), k.fma(E[u + 3 * q], Am, s)


def rotated(k, V, N, t):
    """w_N^(t u) V[u] for u >= 1 by pool products; V[0] as it is."""
    return [V[0]] + [root_product(k, V[u], N, t * u) for u in range(1, len(V))]


def dft32_from(k, D):
    """DFT-32 from the eight 4-point DFTs D_r over z_r, z_r+8, z_r+16, z_r+24 (D_4 fused)."""
    s, c = k.rconst(SQRT1_2), k.rconst('cos_pi_8')
    F = h8(k, D[0], D[4])
    E = [None] * 16
    D2, D6 = D[2], D[6]
    sm, df = k.add(D2[0], D6[0]), k.sub(D2[0], D6[0])
    E[0], E[8] = k.add(F[0], sm), k.sub(F[0], sm)
    E[4], E[12] = k.cadd(F[4], df, P90), k.cadd(F[4], df, M90)
    T2, W6 = tilt(k, D2[1]), root_product(k, D6[1], 16, 3)
    sm, dfn = k.fma(W6, T2, c), k.fms(W6, T2, c)     # dfn = minus (W2 - W6)
    E[1], E[9] = k.add(F[1], sm), k.sub(F[1], sm)
    E[5], E[13] = k.cadd(F[5], dfn, M90), k.cadd(F[5], dfn, P90)
    u, v = k.add(D2[2], D6[2]), k.sub(D2[2], D6[2])
    E[2] = k.fma(k.cmla(F[2], s, u, P90), v, s)
    E[10] = k.fms(k.cmla(F[2], s, u, M90), v, s)
    E[6] = k.fms(k.cmla(F[6], s, u, P90), v, s)
    E[14] = k.fma(k.cmla(F[6], s, u, M90), v, s)
    W2, T6 = root_product(k, D2[3], 16, 3), tilt(k, D6[3])
    sm, df = k.fms(W2, T6, c), k.fma(W2, T6, c)
    E[3], E[11] = k.add(F[3], sm), k.sub(F[3], sm)
    E[7], E[15] = k.cadd(F[7], df, P90), k.cadd(F[7], df, M90)
    X = [None] * 32
    split_outputs(k, E, *(rotated(k, D[t], 32, t) for t in (1, 5, 3, 7)), X)
    return X


def dft32(k, z):
    return dft32_from(k, [d4(k, z[r::8], fused=(r == 4)) for r in range(8)])


def dft64(k, y):
    D = [d4(k, y[j::16], fused=j in (8, 9, 11, 13, 15)) for j in range(16)]
    E = dft32_from(k, D[0::2])
    G = {t: h8(k, D[t], D[t + 8]) for t in (1, 3, 5, 7)}
    X = [None] * 64
    split_outputs(k, E, *(rotated(k, G[t], 64, t) for t in (1, 5, 3, 7)), X)
    return X


# ----------------------------------------------------------------- the radices
DFTS = {
    2: dft2,
    3: lambda k, a: dft3(k, *a),
    4: dft4,
    5: sympair,
    6: pfa6,
    7: sympair,
    8: dft8,
    9: dft9,
    10: lambda k, a: pfa_2xP(k, a, sympair),
    12: pfa12,
    14: lambda k, a: pfa_2xP(k, a, sympair),
    15: pfa15,
    16: dft16_dit,
    18: lambda k, a: pfa_2xP(k, a, dft9),
    20: lambda k, a: pfa(k, a, 5, 4, sympair, dft4, a_first=True),
    21: lambda k, a: pfa(k, a, 7, 3, sympair, dft3_of, a_first=True),
    24: lambda k, a: pfa(k, a, 8, 3, dft8, dft3_of, a_first=True),
    32: dft32,
    64: dft64,
}

# Complex multiply-adds of the DFT of one block.
DFT_MULTADDS = {2: 0, 3: 4, 4: 0, 5: 8, 6: 8, 7: 18, 8: 0, 9: 22, 10: 16, 12: 16, 14: 36,
                15: 44, 16: 10, 18: 44, 20: 32, 21: 82, 24: 32, 32: 34, 64: 90}
EXPECTED = {R: 2 * (R - 1) + m for R, m in DFT_MULTADDS.items()}


def _describe(dft):
    return lambda k: k.row_pass(dft)


for _R, _dft in DFTS.items():
    globals()['size_%d' % _R] = _describe(_dft)
