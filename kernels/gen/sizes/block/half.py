"""Block kernels of sizes 72 to 128, half precision only.

Each is a two-pass Cooley-Tukey transform N = R x M, decimation in time, on a grid whose
row r holds the M consecutive points M r .. M r + M - 1: the R-point DFT runs lane by lane
across the row vectors (one lane per column), lane twiddles w_N^(c k1) correct the phases,
8 x 8 transposes by three rounds of complex-lane interleaves turn columns into vectors, and
the M-point DFT runs lane by lane across those; the result vector of output k2 holds the
consecutive points R k2 .. R k2 + R - 1 and is stored as it is.
"""
from blocks import (dft16, dft3_of, dft8, dft9, gather, pfa10, pfa12, pfa15, pfa_2xP,
                    quarter_twiddle, store_rows, sympair, transpose8, transpose_4x8, twiddle,
                    twiddle_rows, with_scale)

EXPECTED = {
    72: {16: 36}, 75: {16: 76}, 80: {16: 34}, 90: {16: 80},
    96: {16: 38}, 108: {16: 98}, 120: {16: 72}, 128: {16: 34},
}


# ----------------------------------------------------------------- rows
def split_rows(k, R, M):
    """Row r of an R x M grid as a full vector of points M r .. M r + 7 and a partial one of
    the M - 8 points after them."""
    full = [k.load(M * r, 8) for r in range(R)]
    part = [k.load(M * r + 8, M - 8) for r in range(R)]
    return full, part


def rows_of_15(k, R, first, second):
    """R x 15 with n = 15 r + c (R <= 8): row r as a full vector of columns 0..7 and a
    partial one of columns 8..14; the R-point DFT `first` across the rows of each set, lane
    twiddles before the transposes, the 15-point DFT `second` across the 15 columns, and
    output row k2 stored as the R points R k2 .. R k2 + R - 1."""
    full, part = split_rows(k, R, 15)
    # The partial set first: its columns are final before the full set starts.
    P = twiddle_rows(k, first(k, part), range(8, 15))
    ZP = transpose8(k, P)[:7]
    F = twiddle_rows(k, first(k, full), range(8))
    store_rows(k, second(k, transpose8(k, F) + ZP), R, R)


# ----------------------------------------------------------------- sizes
def size_72(k):
    # 8 x 9, n = 9 a + b: row a as the full vector of columns 1..8 and the single of column 0.
    assert k.bits == 16
    # The single points first: their results shrink to one vector at once.
    U0 = gather(k, dft8(k, [k.load(9 * a, 1) for a in range(8)]))
    full = [k.load(9 * a + 1, 8) for a in range(8)]
    F = twiddle_rows(k, dft8(k, full), range(1, 9))
    U = [U0] + transpose8(k, F)
    store_rows(k, dft9(k, U, scaled=True, shared_sum=True), 8, 8)


def size_75(k):
    # 5 x 15, n = 15 r + c; the scale enters the 5-point DFTs of the rows.
    assert k.bits == 16
    rows_of_15(k, 5, with_scale(sympair), pfa15)


def size_80(k):
    # 8 x 10, n = 10 r + c: columns 0..7 and 8, 9; twiddles after the transpose.
    assert k.bits == 16
    full, part = split_rows(k, 8, 10)
    Z = transpose8(k, dft8(k, full, scaled=True)) + transpose8(k, dft8(k, part, scaled=True))[:2]
    Z = twiddle_rows(k, Z, range(8))
    store_rows(k, pfa10(k, Z), 8, 8)


def size_90(k):
    # 6 x 15, n = 15 r + c; lanes k1 = 6, 7 of the transposes are not used.
    assert k.bits == 16
    rows_of_15(k, 6, lambda k, v: pfa_2xP(k, v, dft3_of), with_scale(pfa15))


def size_96(k):
    # 12 x 8, n = 8 r + c: outputs k1 = 0..7 in full vectors, k1 = 8..11 in half vectors.
    assert k.bits == 16
    V = [k.load(8 * r, 8) for r in range(12)]
    T = twiddle_rows(k, pfa12(k, V, scaled=True), range(8))
    store_rows(k, dft8(k, transpose8(k, T[:8])), 12, 8)
    store_rows(k, dft8(k, transpose_4x8(k, T[8:])), 12, 4, 8)


def size_108(k):
    # 12 x 9, n = 9 r + c: row r as the full vector of columns 1..8 and the single of
    # column 0; the single-point results need no twiddle and are packed by interleaves.
    assert k.bits == 16
    # The single points first: their results shrink to two vectors at once.
    z = pfa12(k, [k.load(9 * r, 1) for r in range(12)], scaled=True)
    R0, R20 = gather(k, z[:8]), gather(k, z[8:])
    V = [k.load(9 * r + 1, 8) for r in range(12)]
    T = twiddle_rows(k, pfa12(k, V, scaled=True), range(1, 9))
    R = [R0] + transpose8(k, T[:8])
    R2 = [R20] + transpose_4x8(k, T[8:])
    store_rows(k, dft9(k, R, shared_sum=True), 12, 8)
    store_rows(k, dft9(k, R2, shared_sum=True), 12, 4, 8)


def size_120(k):
    # 8 x 15, n = 15 t + c; the scale enters the 5-point DFTs of the columns.
    assert k.bits == 16
    rows_of_15(k, 8, dft8, with_scale(pfa15))


def size_128(k):
    # 16 x 8, n = 8 k + j: the 16-point DFT across the 16 vectors, then per half g
    # (outputs m = 8 g .. 8 g + 7) the transpose, the twiddles w128^(j m) and 8-point DFTs.
    assert k.bits == 16
    x = [k.load(8 * r, 8) for r in range(16)]
    Y = dft16(k, x, f2_cadd=True)
    for g in range(2):
        V = transpose8(k, Y[8 * g:8 * g + 8])
        W = [V[0]]
        negated = False
        for j in range(1, 8):
            if g == 1 and j == 4:
                # w128^(32 + 4 m) = i w128^(4 m): the exchanged-parts entry of w128^(4 m)
                # gives minus the product; the 8-point DFT exchanges V0 +- V4 to match.
                w, negated = quarter_twiddle(k, V[4], 128, [4 * m for m in range(8)], 1)
            else:
                w = twiddle(k, V[j], 128, [j * (8 * g + m) for m in range(8)])
            W.append(w)
        store_rows(k, dft8(k, W, odd='pairs', negated4=negated), 16, 8, 8 * g)
