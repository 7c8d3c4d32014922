"""The row-pass kernels of the 19 radices and the 16-point DFT of the radix-16 group pass.

Each DFT works lane by lane on the twiddled point vectors, in the backward form (P90/M90
and addF/subF give the forward one): it takes the Kernel k and the R point vectors and
returns the R outputs. size_R(k) builds the row kernel of radix R around its DFT
(families/row.py); EXPECTED holds the complex multiply-adds of one block of L columns,
the twiddle step's 2 (R - 1) included.
"""
from blocks import (SQRT1_2, Lazy, dft3, dft3_of, dft4, dft8, dft9, dft32, dft32_groups,
                    dft32_outputs, dft64, dft64_groups, dft64_outputs, pfa, pfa6, pfa12, pfa15,
                    pfa_2xP, root_product, sympair, tilt)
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


# ----------------------------------------------------------------- 32 and 64 in stages
# A block of 32 or 64 points holds more point vectors than there are vector registers. Its
# radix-4 first stage (4-point DFTs of the points a quarter apart) runs in passes of four
# groups, each reading its points afresh from the columns, and puts its outputs D_j(u) in the
# block's working array; the rest of the DFT then takes, for u = 0 .. 3 in turn, the values
# D_j(u) alone (a 16-point DFT of 64 points, an 8-point one of 32), reads them back and
# stores its outputs u + 4 v as it forms them.
class Pulled:
    """Item v of the output groups (indices, values) of a generator, advancing it where v
    is first read."""

    def __init__(self, groups):
        self.groups = iter(groups)
        self.got = {}

    def __getitem__(self, v):
        while v not in self.got:
            idx, vals = next(self.groups)
            self.got.update(zip(idx, vals))
        return self.got[v]


def first_stage(k, x, groups):
    """The first-stage groups of a 4 q-point block (groups(order) forms the 4-point DFTs of
    the groups in order), four at a time, through the working array (entry 4 j + u for
    D_j(u)); returns the groups as read back from it."""
    q = k.n // 4
    for g in range(0, q, 4):
        formed = groups(range(g, g + 4))
        for j in range(g, g + 4):
            for u in range(4):
                k.work_store(4 * j + u, formed[j][u])
        x.release()
    return [Lazy(4, lambda u, j=j: k.work_load(4 * j + u)) for j in range(q)]


def staged32(k, x):
    D = first_stage(k, x, lambda order: dft32_groups(k, x, order=order))
    return dft32_outputs(k, D, order=range(4), even_lazy=True)


def staged64(k, x):
    D = first_stage(k, x, lambda order: dft64_groups(k, x, order=order))
    E = Pulled(dft32_outputs(k, D[0::2], order=range(4), even_lazy=True))
    return dft64_outputs(k, D, E, order=(0, 4, 1, 5, 2, 6, 3, 7))


STAGED = {32: staged32, 64: staged64}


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


def _describe(dft, staged):
    return lambda k: k.row_pass(dft, staged)


for _R, _dft in DFTS.items():
    globals()['size_%d' % _R] = _describe(_dft, STAGED.get(_R))
