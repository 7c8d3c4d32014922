"""Shared building blocks of the block kernels: small DFTs, prime-factor stages, lane
arrangements and the loads and stores around them, written once on the intermediate form.

Every DFT here works lane by lane on whole vectors (or on scalars where noted) and is
written in the backward form; the forward kernels follow from the symbolic rotations
(P90/M90) and the exchanged sums and differences (addF/subF). A `scaled` stage takes the
scale factor of a scaled kernel (and computes the plain DFT in the plain kernels).
"""
from fractions import Fraction

from ir import P90, M90

SQRT1_2 = 'sqrt1_2'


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


def root_product(k, x, P, m, scaled=False):
    """w_P^m x (conjugated in the forward kernels) by two complex multiply-adds on a zeroed
    accumulator with one first-quadrant pool entry (times s when `scaled`), the quadrant of
    m / P given by the rotations."""
    t, rc, rs = pool_term(P, m)
    p = k.pool(t, scaled)
    return k.cmla(k.cmla(k.zero(), p, x, P90 if rs == '90' else M90), p, x, rc)


def twiddle(k, v, modulus, exps):
    """v times the twiddle block w_modulus^(exps) (conjugated in the forward kernels)."""
    return k.cmul(k.twid(modulus, exps), v)


def twiddle_rows(k, Y, lanes):
    """The twiddle step of a Cooley-Tukey kernel (N = k.n): Y[i], i >= 1, times the twiddle
    block whose lane j holds w_N^(i lanes[j]); Y[0] is not multiplied."""
    return [Y[0]] + [twiddle(k, Y[i], k.n, [i * r for r in lanes]) for i in range(1, len(Y))]


def quarter_twiddle(k, x, modulus, exps, quarter):
    """x times w_modulus^(e + quarter modulus / 4) for e in exps, from the block of exps
    alone. Quarter 0: the plain product. Quarter 1: the conjugating product with the
    block's exchanged-parts form, -i w^e x, which is minus the wanted product. Quarter 2:
    the plain product w^e x, minus the wanted one as w^(modulus / 2) = -1. Returns the
    value and whether it is negated."""
    if quarter == 1:
        return k.cmul_swapped(k.twid(modulus, exps, swapped=True), x), True
    return twiddle(k, x, modulus, exps), quarter == 2


def tilt(k, z):
    """z + i tan(pi/8) z = w16 z / cos(pi/8): one complex multiply-add of z onto itself;
    the factor cos(pi/8) is left to the consumer."""
    return k.cmla(z, k.rconst('tan_pi_8'), z, P90)


# ------------------------------------------------------------------- butterflies
def joins(k, scaled):
    """(a + b, a - b, a +- i b) as the operations of a stage that takes the scale factor on
    b (fused multiply-adds with s and complex multiply-adds with the scale vector) or as the
    plain additions."""
    return (k.sfma, k.sfms, k.scadd) if scaled else (k.add, k.sub, k.cadd)


def bfly2(k, a, b, b_negated=False):
    """(a + b, a - b); when b holds minus its value, (a - b, a + b)."""
    if b_negated:
        return k.sub(a, b), k.add(a, b)
    return k.add(a, b), k.sub(a, b)


def dft4(k, u, scaled=False, negated=None, sums_first=False):
    """4-point butterfly: a = u0 + u2, b = u0 - u2, c = u1 + u3, d = u1 - u3;
    y0 = a + c, y2 = a - c, y1 = b + i d, y3 = b - i d. Scaled: s u2 by a multiply, a and b
    fused with s, y0 and y2 fused with s on c, y1 and y3 complex multiply-adds with the
    scale vector. `negated` (2 or 3, unscaled only) names an input that holds minus its
    value: the addition and the subtraction that take it trade places. With `sums_first`
    y0 and y2 are formed before y1 and y3, so that a and c end before b and d are used."""
    u0, u1, u2, u3 = u
    c, d = bfly2(k, u1, u3, negated == 3)
    if scaled:
        assert negated is None
        su2 = k.smul(u2)
        a = k.sfma(su2, u0)
        b = k.snms(su2, u0)
    else:
        a, b = bfly2(k, u0, u2, negated == 2)
    plus, minus, add_i = joins(k, scaled)
    return outputs4(lambda: plus(a, c), lambda: add_i(b, d, P90), lambda: minus(a, c),
                    lambda: add_i(b, d, M90), sums_first)


def outputs4(y0, y1, y2, y3, sums_first):
    """[y0(), y1(), y2(), y3()], formed in that order, or y0, y2, y1, y3 with `sums_first`."""
    if sums_first:
        r0, r2 = y0(), y2()
        return [r0, y1(), r2, y3()]
    return [y0(), y1(), y2(), y3()]


def dft4_rot45(k, u, sums_first=False):
    """4-point butterfly that gives outputs 1 and 3 already multiplied by 1 + i and 1 - i:
    with h = b - d and g = b + d, (1 + i) y1 = h + i g and (1 - i) y3 = h - i g.
    `sums_first` as for `dft4`."""
    a, b = bfly2(k, u[0], u[2])
    c, d = bfly2(k, u[1], u[3])
    h, g = k.sub(b, d), k.add(b, d)
    return outputs4(lambda: k.add(a, c), lambda: k.cadd(h, g, P90), lambda: k.sub(a, c),
                    lambda: k.cadd(h, g, M90), sums_first)


def dft3(k, a, b, c, scaled=False, u0_scaled=False, pool_level=None):
    """3-point DFT with pool entry 1/6: s = b + c, d = b - c; y0 = a + s; y1 and y2 built on
    a by adding +-i sin(60) d and subtracting cos(60) s. Scaled: the entry times s, a times
    s (unless the caller already scaled it) and y0 = a + s s fused. `pool_level` as for
    Kernel.pool."""
    p = k.pool(F(1, 6), scaled, level=pool_level)
    s = k.add(b, c)
    d = k.sub(b, c)
    a0 = k.smul(a) if scaled and not u0_scaled else a
    y0 = joins(k, scaled)[0](a0, s)
    y1 = k.cmla(k.cmla(a0, p, d, P90), p, s, '180')
    y2 = k.cmla(k.cmla(a0, p, d, M90), p, s, '180')
    return [y0, y1, y2]


def dft3_of(k, u, scaled=False, u0_scaled=False, pool_level=None):
    """The 3-point DFT of the list u."""
    return dft3(k, *u, scaled=scaled, u0_scaled=u0_scaled, pool_level=pool_level)


def with_scale(f):
    """The DFT f(k, u, scaled) with the scale factor folded in (the plain DFT in the plain
    kernels), as a function of (k, u)."""
    return lambda k, u: f(k, u, scaled=True)


def sympair_start(k, u, scaled, u0_scaled, y0_order):
    """(P, (P-1)/2, u0 with the scale factor where it takes it) of a symmetric-pair DFT."""
    P = len(u)
    assert P % 2 == 1
    h = (P - 1) // 2
    assert y0_order is None or sorted(y0_order) == list(range(1, h + 1))
    u0 = u[0]
    if scaled and not u0_scaled:
        u0 = k.smul(u0)
    return P, h, u0


def sympair(k, u, scaled=False, u0_scaled=False, y0_order=None, pool_level=None):
    """Odd-size DFT by symmetric pairs: a_j = u_j + u_(P-j), b_j = u_j - u_(P-j); one
    cosine accumulator (from u0) and one sine accumulator (from zero) per output pair, fed
    pair after pair; y_r = C + S and y_(P-r) = C - S (exchanged in the forward kernels).
    y0 is u0 plus the a_j taken in the order j = 1 .. (P-1)/2, or in `y0_order`. Scaled:
    pool entries times s, u0 times s (unless the caller already scaled it), y0 by fused
    multiply-adds with s. `pool_level` as for Kernel.pool."""
    P, h, u0 = sympair_start(k, u, scaled, u0_scaled, y0_order)
    C = [u0] * (h + 1)
    S = [None] * (h + 1)
    a = [None] * (h + 1)
    y0 = u0
    for j in range(1, h + 1):
        a[j] = k.add(u[j], u[P - j])
        b = k.sub(u[j], u[P - j])
        if y0_order is None:
            y0 = joins(k, scaled)[0](y0, a[j])
        for r in range(1, h + 1):
            t, rc, rs = pool_term(P, j * r)
            p = k.pool(t, scaled, level=pool_level)
            C[r] = k.cmla(C[r], p, a[j], rc)
            S[r] = k.cmla(S[r] if S[r] is not None else k.zero(), p, b, rs)
    for j in y0_order or ():
        y0 = joins(k, scaled)[0](y0, a[j])
    y = [None] * P
    y[0] = y0
    for r in range(1, h + 1):
        y[r] = k.addF(C[r], S[r])
        y[P - r] = k.subF(C[r], S[r])
    return y


def sympair_groups(k, u, scaled=False, u0_scaled=False, y0_order=None, pool_level=None,
                   reread=()):
    """The outputs of `sympair` by the same operations, formed output pair by output pair:
    every point is read and joined into a_j and b_j first, then y0 is formed, then y_r and
    y_(P-r) for r = 1 .. (P-1)/2, each cosine and sine sum taking the pairs in the same
    order as there. Yields ([0], [y0]) and then ([r, P - r], [y_r, y_(P-r)]), so that a
    caller can finish what each pair completes before the next is formed: the step then
    holds the pair sums and differences, not one accumulator per output, while the later
    outputs are formed. The pool entries are read again before each r in `reread` (with
    `pool_level` 'step')."""
    P, h, u0 = sympair_start(k, u, scaled, u0_scaled, y0_order)
    a, b = [None] * (h + 1), [None] * (h + 1)
    for j in range(1, h + 1):
        a[j] = k.add(u[j], u[P - j])
        b[j] = k.sub(u[j], u[P - j])
    y0 = u0
    for j in y0_order or range(1, h + 1):
        y0 = joins(k, scaled)[0](y0, a[j])
    yield [0], [y0]
    for r in range(1, h + 1):
        if r in reread:
            k.reread_constants()
        C, S = u0, k.zero()
        for j in range(1, h + 1):
            t, rc, rs = pool_term(P, j * r)
            p = k.pool(t, scaled, level=pool_level)
            C = k.cmla(C, p, a[j], rc)
            S = k.cmla(S, p, b[j], rs)
        yield [r, P - r], [k.addF(C, S), k.subF(C, S)]


def pair_two_last(P):
    """A `y0_order` of the P-point symmetric-pair DFT: the pairs 1, 3, 4, ..., 2 last."""
    return [1] + list(range(3, (P + 1) // 2)) + [2]


def dft7(k, u, scaled=False, u0_scaled=False, pool_level=None):
    """7-point DFT by symmetric pairs (`sympair`) whose zero-order output takes pair 2 last:
    ((u0 + a1) + a3) + a2."""
    return sympair(k, u, scaled, u0_scaled, y0_order=pair_two_last(7), pool_level=pool_level)


def dft9(k, u, scaled=False, u0_scaled=False, shared_sum=False):
    """9-point DFT by symmetric pairs a_j = u_j + u_(9-j), b_j = u_j - u_(9-j). The pair
    (3, 6), whose multipliers depend only on k mod 3, is folded into the starting values:
    T0 = u0 + a3, and Tc = u0 - a3/2 and Ts = i sin(60) b3 start the cosine and sine sums of
    the outputs (1, 8), (4, 5), (7, 2), which take pairs 1, 2, 4 by pool terms. With
    A = a1 + a2 + a4 and D = b1 - b2 + b4, y3, y6 = (T0 - A/2) +- i sin(60) D. y0 is T0 plus
    a1, a2, a4 one after another, or with `shared_sum` T0 + A. Scaled: pool entries times
    s, u0 times s (unless the caller already scaled it), T0 and y0 fused with s."""
    return collect(9, dft9_groups(k, u, scaled, u0_scaled, shared_sum))


def dft9_groups(k, u, scaled=False, u0_scaled=False, shared_sum=False, pool_level=None,
                reread=(), late_d=False):
    """`dft9` output group by output group, as it forms them: ([0], [y0]), ([3, 6], ..), then
    ([r, 9 - r], ..) for r = 1, 4, 7. With `late_d`, D is formed only after y0's group is
    handed out and X is formed, so that it is not held while a caller finishes that group.
    `pool_level` places its pool entries (Kernel.pool); they are read again before each
    output group in `reread` (named by its first index, 3 or r)."""
    p = k.pool(F(1, 6), scaled, level=pool_level)
    u0 = k.smul(u[0]) if scaled and not u0_scaled else u[0]
    plus = joins(k, scaled)[0]
    a3 = k.add(u[3], u[6])
    b3 = k.sub(u[3], u[6])
    T0 = plus(u0, a3)
    Tc = k.cmla(u0, p, a3, '180')
    Ts = k.cmla(k.zero(), p, b3, '90')
    a, b = {}, {}
    for j in (1, 2, 4):
        a[j] = k.add(u[j], u[9 - j])
        b[j] = k.sub(u[j], u[9 - j])
    if not shared_sum:
        y0 = T0
        for j in (1, 2, 4):
            y0 = plus(y0, a[j])
    A = k.add(k.add(a[1], a[2]), a[4])

    def form_d():
        return k.add(k.sub(b[1], b[2]), b[4])

    if not late_d:
        D = form_d()
    if shared_sum:
        y0 = plus(T0, A)
    yield [0], [y0]
    if 3 in reread:
        k.reread_constants()
        p = k.pool(F(1, 6), scaled, level=pool_level)
    X = k.cmla(T0, p, A, '180')
    if late_d:
        D = form_d()
    Y = k.cmla(k.zero(), p, D, '90')
    yield [3, 6], [k.addF(X, Y), k.subF(X, Y)]
    for r in (1, 4, 7):
        if r in reread:
            k.reread_constants()
        C, S = Tc, Ts
        for j in (1, 2, 4):
            t, rc, rs = pool_term(9, j * r)
            q = k.pool(t, scaled, level=pool_level)
            C = k.cmla(C, q, a[j], rc)
            S = k.cmla(S, q, b[j], rs)
        yield [r, 9 - r], [k.addF(C, S), k.subF(C, S)]


def dft8(k, u, scaled=False, u0_scaled=False, odd='rotations', negated4=False):
    """8-point DFT: a_j = u_j + u_(j+4), b_j = u_j - u_(j+4); the even outputs are the
    4-point butterfly of the a_j, the odd ones `dft8_odd` of the b_j in the form `odd`.
    Scaled: s enters through u4, fused into a0 and b0 (s u4 by a multiply, or, with
    `u0_scaled`, u0 already carrying s and a0, b0 = u0 +- s u4 fused), and every later
    meeting with a0 and b0. `negated4` (unscaled only): u4 holds minus its value, so a0 and
    b0 trade their addition and subtraction."""
    return collect(8, dft8_groups(k, u, scaled, u0_scaled, odd, negated4))


def dft8_groups(k, u, scaled=False, u0_scaled=False, odd='rotations', negated4=False):
    """`dft8` output group by output group, as it forms them: ([0, 4], ..), ([2, 6], ..),
    ([1, 3, 5, 7], ..)."""
    a = [None] * 4
    b = [None] * 4
    if scaled:
        assert not negated4
        if u0_scaled:
            a[0] = k.sfma(u[0], u[4])
            b[0] = k.sfms(u[0], u[4])
        else:
            su4 = k.smul(u[4])
            a[0] = k.sfma(su4, u[0])
            b[0] = k.snms(su4, u[0])
    else:
        a[0], b[0] = bfly2(k, u[0], u[4], negated4)
    for j in (1, 2, 3):
        a[j] = k.add(u[j], u[j + 4])
        b[j] = k.sub(u[j], u[j + 4])
    s13 = k.add(a[1], a[3])
    d13 = k.sub(a[1], a[3])
    plus, minus, add_i = joins(k, scaled)
    t = plus(a[0], a[2])
    t2 = minus(a[0], a[2])
    yield [0, 4], [plus(t, s13), minus(t, s13)]
    yield [2, 6], [add_i(t2, d13, P90), add_i(t2, d13, M90)]
    yield [1, 3, 5, 7], dft8_odd(k, b, scaled, odd)


def dft8_odd(k, b, scaled=False, form='rotations'):
    """Odd outputs y1, y3, y5, y7 of the 8-point DFT from the differences b_j = u_j - u_(j+4),
    with g = b1 + b3, h = b1 - b3 and c = sqrt(1/2): y1, y5 = (b0 + i b2) +- c (h + i g) and
    y3, y7 = (b0 - i b2) -+ c (h - i g). Three forms, none with a product by a pool entry:
    'rotations': e, f = b0 +- i b2 and p, p' = h +- i g by complex additions, then c by
    fused multiply-adds; 'cmla': e and f as before, each output taking c h by a fused
    multiply-add and +- i c g by a complex multiply-add with c; 'pairs' (unscaled only):
    P, Q = b0 +- c h and R, S = b2 +- c g by fused multiply-adds first, then
    y1, y7 = P +- i R and y3, y5 = Q -+ i S by complex additions. Scaled: b0 carries s; e
    and f by complex multiply-adds with the scale vector, c times s."""
    c = k.rconst(SQRT1_2, scaled)
    if form == 'pairs':
        assert not scaled
        h, g = k.sub(b[1], b[3]), k.add(b[1], b[3])
        P, Q = k.fma(b[0], h, c), k.fms(b[0], h, c)
        R, S = k.fma(b[2], g, c), k.fms(b[2], g, c)
        return [k.cadd(P, R, P90), k.cadd(Q, S, M90), k.cadd(Q, S, P90), k.cadd(P, R, M90)]
    add_i = joins(k, scaled)[2]
    e = add_i(b[0], b[2], P90)
    f = add_i(b[0], b[2], M90)
    g = k.add(b[1], b[3])
    h = k.sub(b[1], b[3])
    if form == 'cmla':
        y1 = k.cmla(k.fma(e, h, c), c, g, P90)
        y5 = k.cmla(k.fms(e, h, c), c, g, M90)
        y3 = k.cmla(k.fms(f, h, c), c, g, P90)
        y7 = k.cmla(k.fma(f, h, c), c, g, M90)
        return [y1, y3, y5, y7]
    assert form == 'rotations'
    p = k.cadd(h, g, P90)
    p2 = k.cadd(h, g, M90)
    y1 = k.fma(e, p, c)
    y5 = k.fms(e, p, c)
    y3 = k.fms(f, p2, c)
    y7 = k.fma(f, p2, c)
    return [y1, y3, y5, y7]


# ------------------------------------------------------------------- 16-point DFT
# Terms of the sums in the second level of the 16-point DFT (and of DFTs built on it). A
# term (sign, rot, x, const) stands for sign * i^rot * const * x (const a real constant's
# name, or None for 1); `put` adds a list of terms to an accumulator that carries the scale
# factor, so each term enters with s in the scaled kernels: a fused multiply-add with s, a
# complex multiply-add with the broadcast scale vector, or the constant times s.
def term(x):
    return x if isinstance(x, list) else [(1, 0, x, None)]


def times_i(terms):
    return [(sign, 1, x, c) if rot == 0 else (-sign, 0, x, c) for sign, rot, x, c in terms]


def put(k, acc, terms, sign):
    """acc plus (sign 1) or minus (sign -1) the terms, each taking the scale factor."""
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


def bfly4_out(k, a, b, c, d, sums_first=False):
    """Last additions of a 4-point butterfly of the scaled stage, from a = u0 + u2 and
    b = u0 - u2 (which carry s) and the terms of c = u1 + u3 and d = u1 - u3: y0 = a + c,
    y2 = a - c, y1 = b + i d, y3 = b - i d; with `sums_first` y0 and y2 are formed before
    y1 and y3."""
    di = times_i(term(d))
    if sums_first:
        y0, y2 = put(k, a, c, 1), put(k, a, c, -1)
        return [y0, put(k, b, di, 1), y2, put(k, b, di, -1)]
    return [put(k, a, c, 1), put(k, b, di, 1), put(k, a, c, -1), put(k, b, di, -1)]


def dft16_classes(k, v):
    """First level of the 4 x 4 16-point DFT of v_0 .. v_15 (q = c + 4 j): a 4-point
    butterfly over j per class c, giving Z(c, f). Class 0 takes the scale factor; class 2
    gives Z(2, 1) and Z(2, 3) times 1 + i and 1 - i."""
    return [dft4(k, v[0::4], scaled=True), dft4(k, v[1::4]), dft4_rot45(k, v[2::4]),
            dft4(k, v[3::4])]


def dft16_terms(k, Z, f, f2_cadd=False, i_first=False):
    """Second level of the 16-point DFT at f up to its last additions: Z(c, f) times the
    inner twiddle w16^(c f) and the first additions of the 4-point butterfly over c,
    returned as (a, b, c, d) for `bfly4_out` (a and b carry the scale factor, c and d as
    terms). No inner twiddle takes a product with a twiddle block: w^4 = i is a rotation;
    sqrt(1/2) completes class 2 at f = 1, 3; w^1 and w^9 = -w^1 are the tilt by tan(pi/8),
    with cos(pi/8) where the classes meet; w^3 is a product with pool entry 3/16. Classes 1
    and 3 at f = 2 meet as sqrt(1/2) (u - v) + i sqrt(1/2) (u + v): each output takes the
    two terms by one fused multiply-add and one complex multiply-add with sqrt(1/2); with
    `f2_cadd` the two are first joined as (u - v) +- i (u + v) by complex additions and each
    output takes sqrt(1/2) by one fused multiply-add; with `i_first` (and not `f2_cadd`) every
    output takes its term with i before the other. Classes 1 and 3 take the scale factor where they meet
    classes 0 and 2."""
    Z0, Z1, Z2, Z3 = Z
    kappa = k.rconst('cos_pi_8')
    if f == 0:
        u2 = Z2[0]
    elif f == 1:
        T1, P3 = tilt(k, Z1[1]), root_product(k, Z3[1], 16, 3)
        u2 = [(1, 0, Z2[1], SQRT1_2)]
    elif f == 2:
        u2 = [(1, 1, Z2[2], None)]
    else:
        P1, T3 = root_product(k, Z1[3], 16, 3), tilt(k, Z3[3])
        u2 = [(-1, 0, Z2[3], SQRT1_2)]
    a, b = put(k, Z0[f], u2, 1), put(k, Z0[f], u2, -1)
    if f == 0:
        c, d = k.add(Z1[0], Z3[0]), k.sub(Z1[0], Z3[0])
    elif f == 1:
        # d = kappa T1 - P3 enters as minus (P3 - kappa T1).
        c, d = k.fma(P3, T1, kappa), [(-1, 0, k.fms(P3, T1, kappa), None)]
    elif f == 2:
        D, S = k.sub(Z1[2], Z3[2]), k.add(Z1[2], Z3[2])
        if f2_cadd:
            c = [(1, 0, k.cadd(D, S, P90), SQRT1_2)]
            d = [(1, 1, k.cadd(D, S, M90), SQRT1_2)]
        elif i_first:
            c = [(1, 1, S, SQRT1_2), (1, 0, D, SQRT1_2)]
            d = [(1, 0, S, SQRT1_2), (1, 1, D, SQRT1_2)]
        else:
            c = [(1, 0, D, SQRT1_2), (1, 1, S, SQRT1_2)]
            d = [(1, 0, S, SQRT1_2), (1, 1, D, SQRT1_2)]
    else:
        # Class 3 times w^9 = -w^1: minus kappa T3.
        c, d = k.fms(P1, T3, kappa), k.fma(P1, T3, kappa)
    return a, b, c, d


def dft16_level(k, Z, f, f2_cadd=False, i_first=False):
    """Second level of the 16-point DFT at f: the outputs f, f + 4, f + 8, f + 12."""
    return bfly4_out(k, *dft16_terms(k, Z, f, f2_cadd, i_first))


def dft16(k, v, f2_cadd=False, i_first=False):
    """16-point DFT of v_0 .. v_15 lane by lane, 4 x 4 with decimation in time (the classes
    and second levels above); output f + 4 g. Scaled. `f2_cadd` and `i_first` as in
    dft16_terms. The levels f = 0, 1, 3 are formed up to their last additions before any of
    their outputs, and f = 2 last: in this order the kernels built on it keep fewer values
    on the stack."""
    Z = dft16_classes(k, v)
    y = [None] * 16
    t = {f: dft16_terms(k, Z, f, f2_cadd, i_first) for f in (0, 1, 3)}
    for f in (0, 1, 3, 2):
        y[f::4] = bfly4_out(k, *(t[f] if f in t else dft16_terms(k, Z, f, f2_cadd, i_first)),
                            sums_first=True)
    return y


# ------------------------------------------------------------------- radix-4 DFTs of 32 and 64
# Cooley-Tukey with constant twiddles, decimation in time: 4-point DFTs over the points a
# quarter apart, then the sums across the groups, where every eighth-turn factor is a fold
# by 1 +- i and a fused multiply-add with sqrt(1/2), the factors w16 and w16^7 a tilt by
# tan(pi/8) completed by cos(pi/8), and the others products with pool entries. Scaled: the
# groups named by the callers take s in their 4-point DFTs (`dft4`), and s enters the sums
# across the groups where a scaled group meets an unscaled one.
def dft4_groups(k, y, step, order, scaled=(), folded=(), sums_first=False):
    """The 4-point DFTs of y_j, y_(j+step), y_(j+2 step), y_(j+3 step) for j = 0 .. step-1,
    formed in the order `order` (a lazily read y is read group by group in that order);
    the groups in `scaled` take the scale factor, those in `folded` give their outputs 1
    and 3 times 1 + i and 1 - i (`dft4_rot45`). `sums_first` as for `dft4`."""
    D = [None] * step
    for j in order:
        u = [y[j + m * step] for m in range(4)]
        D[j] = (dft4_rot45(k, u, sums_first) if j in folded else
                dft4(k, u, scaled=j in scaled, sums_first=sums_first))
    return D


class Lazy:
    """A list whose item i is formed by form(i) where a description first reads it, so that
    its operations follow the reads."""

    def __init__(self, n, form):
        self.n = n
        self.form = form
        self.made = {}

    def __len__(self):
        return self.n

    def __getitem__(self, i):
        if i not in self.made:
            self.made[i] = self.form(i)
        return self.made[i]


def pair8_at(k, Da, Db, m, scaled=False):
    """(H_m, H_(m+4)) of `pair8` for m < 4."""
    plus, minus, add_i = joins(k, scaled)
    c = k.rconst(SQRT1_2, scaled)
    if m == 0:
        return plus(Da[0], Db[0]), minus(Da[0], Db[0])
    if m == 1:
        return k.fma(Da[1], Db[1], c), k.fms(Da[1], Db[1], c)
    if m == 2:
        return add_i(Da[2], Db[2], P90), add_i(Da[2], Db[2], M90)
    return k.fms(Da[3], Db[3], c), k.fma(Da[3], Db[3], c)


def pair8(k, Da, Db, scaled=False, lazy=False):
    """H_m = Da_m + w8^m Db_m, m = 0 .. 7, from the 4-point DFTs Da and Db (Db folded): w8
    and w8^3 by sqrt(1/2) on the fold, w8^2 by a complex addition. Scaled: Db takes s.
    `lazy`: H_m and H_(m+4) formed together where H_m or H_(m+4) is first read."""
    pairs = Lazy(4, lambda m: pair8_at(k, Da, Db, m, scaled))
    H = Lazy(8, lambda u: pairs[u % 4][u // 4])
    return H if lazy else [H[u] for u in range(8)]


def rotated(k, V, N, t, lazy=False):
    """w_N^(t u) V[u] for u >= 1 by pool products; V[0] as it is. `lazy`: each product
    formed where it is first read."""
    R = Lazy(len(V), lambda u: V[0] if u == 0 else root_product(k, V[u], N, t * u))
    return R if lazy else [R[u] for u in range(len(V))]


def split_groups(k, E, Y1, Y5, Y3, Y7, interleaved=True, order=None):
    """The last radix-2 stage of a length 8q (q = len(Y1)) with its odd half split again:
    outputs v, v + 2q, v + 4q, v + 6q from E_v, E_(v+2q) and the twiddled odd quarters. For
    v = u < q, E_u +- (Y1 + Y5 + Y3 + Y7)_u and E_(u+2q) +- i (Y1 + Y5 - Y3 - Y7)_u; for
    v = u + q, the differences fold by 1 +- i and meet E_(u+q), E_(u+3q) with sqrt(1/2).
    Yields (indices, values) per v: with `interleaved` v = u and v = u + q for each u in
    turn (u in `order`, ascending by default), otherwise v = 0, 1, .., 2q - 1. E is read
    where each output needs it."""
    q = len(Y1)
    c = k.rconst(SQRT1_2)
    sums, diffs = {}, {}

    def low(u):
        Ulo, Zlo = sums[u]
        S0, D0 = k.add(Ulo, Zlo), k.sub(Ulo, Zlo)
        Xa, Xe = k.add(E[u], S0), k.sub(E[u], S0)
        Xc, Xg = k.cadd(E[u + 2 * q], D0, P90), k.cadd(E[u + 2 * q], D0, M90)
        return [u + j * q for j in (0, 2, 4, 6)], [Xa, Xc, Xe, Xg]

    def high(u):
        Uhi, Zhi = diffs[u]
        S, T = k.add(Uhi, Zhi), k.sub(Uhi, Zhi)
        Ap, Am = k.cadd(T, S, P90), k.cadd(T, S, M90)
        Xb, Xf = k.fma(E[u + q], Ap, c), k.fms(E[u + q], Ap, c)
        Xd, Xh = k.fms(E[u + 3 * q], Am, c), k.fma(E[u + 3 * q], Am, c)
        return [u + j * q for j in (1, 3, 5, 7)], [Xb, Xd, Xf, Xh]

    for u in order or range(q):
        if interleaved:
            Ulo, Uhi = k.add(Y1[u], Y5[u]), k.sub(Y1[u], Y5[u])
            Zlo, Zhi = k.add(Y3[u], Y7[u]), k.sub(Y3[u], Y7[u])
            sums[u], diffs[u] = (Ulo, Zlo), (Uhi, Zhi)
            yield low(u)
            yield high(u)
        else:
            sums[u] = k.add(Y1[u], Y5[u]), k.add(Y3[u], Y7[u])
            yield low(u)
    if not interleaved:
        for u in range(q):
            diffs[u] = k.sub(Y1[u], Y5[u]), k.sub(Y3[u], Y7[u])
            yield high(u)


def collect(n, groups):
    """The values of (indices, values) groups as one list in index order."""
    y = [None] * n
    for idx, vals in groups:
        for i, val in zip(idx, vals):
            y[i] = val
    return y


DFT32_SCALED = (0, 1, 3, 5, 7)


def dft32_groups(k, z, scaled=False, order=range(8), sums_first=False):
    """First stage of the 32-point DFT: the 4-point DFTs of z_r, z_r+8, z_r+16, z_r+24,
    group 4 folded; scaled: groups 0, 1, 3, 5 and 7 take s."""
    return dft4_groups(k, z, 8, order, DFT32_SCALED if scaled else (), (4,), sums_first)


def dft32_outputs(k, D, scaled=False, interleaved=True, order=None, lazy_even=False):
    """The 32-point DFT (4 x 8) from the eight 4-point DFTs D_r of `dft32_groups`: the
    twiddles w32^(r j) on D_r(j) and the 8-point DFTs across the groups. The even groups make
    the 16-point DFT of the even points: D_0 with D_4 by `pair8`; D_2(1) by the tilt and
    D_6(1) by pool entry 3/16, joined with cos(pi/8); D_2(3) and D_6(3) the other way
    round; D_2(2) and D_6(2) by sqrt(1/2) rotations; the odd groups are twiddled by pool
    products and joined by `split_groups`. Scaled (D from dft32_groups with scaled): the
    even groups 2, 4, 6 meet group 0 through s, the odd half is unchanged. Yields the
    output groups of `split_groups`. With an `order` (of u, interleaved) every value of the
    odd groups is formed where the output group u first needs it; with `lazy_even` also
    the even values E_m, E_(m+4), E_(m+8), E_(m+12) of each class m, where its output group
    first reads them (else all of E first, classes 0 to 3)."""
    c, kappa = k.rconst(SQRT1_2, scaled), k.rconst('cos_pi_8')
    plus, minus, add_i = joins(k, scaled)
    lazy = order is not None
    F = pair8(k, D[0], D[4], scaled, lazy)
    D2, D6 = D[2], D[6]

    def even_class(m):
        """[E_m, E_(m+4), E_(m+8), E_(m+12)]."""
        if m == 0:
            sm, df = k.add(D2[0], D6[0]), k.sub(D2[0], D6[0])
            e0, e8 = plus(F[0], sm), minus(F[0], sm)
            e4, e12 = add_i(F[4], df, P90), add_i(F[4], df, M90)
            return [e0, e4, e8, e12]
        if m == 1:
            T2, W6 = tilt(k, D2[1]), root_product(k, D6[1], 16, 3)
            sm, dfn = k.fma(W6, T2, kappa), k.fms(W6, T2, kappa)     # dfn = minus (W2 - W6)
            e1, e9 = plus(F[1], sm), minus(F[1], sm)
            e5, e13 = add_i(F[5], dfn, M90), add_i(F[5], dfn, P90)
            return [e1, e5, e9, e13]
        if m == 2:
            u, v = k.add(D2[2], D6[2]), k.sub(D2[2], D6[2])
            e2 = k.fma(k.cmla(F[2], c, u, P90), v, c)
            e10 = k.fms(k.cmla(F[2], c, u, M90), v, c)
            e6 = k.fms(k.cmla(F[6], c, u, P90), v, c)
            e14 = k.fma(k.cmla(F[6], c, u, M90), v, c)
            return [e2, e6, e10, e14]
        W2, T6 = root_product(k, D2[3], 16, 3), tilt(k, D6[3])
        sm, df = k.fms(W2, T6, kappa), k.fma(W2, T6, kappa)
        e3, e11 = plus(F[3], sm), minus(F[3], sm)
        e7, e15 = add_i(F[7], df, P90), add_i(F[7], df, M90)
        return [e3, e7, e11, e15]

    classes = Lazy(4, even_class)
    if not lazy_even:
        for m in range(4):
            classes[m]
    E = Lazy(16, lambda v: classes[v % 4][v // 4])
    yield from split_groups(k, E, *(rotated(k, D[t], 32, t, lazy) for t in (1, 5, 3, 7)),
                            interleaved=interleaved, order=order)


def dft32(k, z, scaled=False):
    """The 32-point DFT of z_0 .. z_31 (list), in natural order."""
    return collect(32, dft32_outputs(k, dft32_groups(k, z, scaled), scaled))


DFT64_SCALED = (0, 1, 2, 3, 5, 6, 7, 10, 14)
DFT64_FOLDED = (8, 9, 11, 13, 15)


def dft64_groups(k, y, scaled=False, order=range(16), sums_first=False):
    """First stage of the 64-point DFT (4 x 4 x 4): the 4-point DFTs of y_j, y_j+16, y_j+32,
    y_j+48, groups 8, 9, 11, 13 and 15 folded; scaled: groups 0, 1, 2, 3, 5, 6, 7, 10 and
    14 take s."""
    return dft4_groups(k, y, 16, order, DFT64_SCALED if scaled else (), DFT64_FOLDED,
                       sums_first)


def dft64_even(k, D, scaled=False):
    """The 32-point DFT of the even points from the even groups of `dft64_groups`: E[v]
    for v < 16 is the even half's sum at v, E[v + 16] its difference."""
    return collect(32, dft32_outputs(k, D[0::2], scaled))


def dft64_outputs(k, D, E, scaled=False, interleaved=True, order=None):
    """The last stage of the 64-point DFT: the odd groups r, r + 4 with r + 8, r + 12
    (r = 1, 3) by `pair8` (the later ones through s when scaled), twiddled by w64 powers in
    pool products and joined with the even half E (`dft64_even`, read where needed) by
    `split_groups`, whose output groups it yields. With an `order` (of u, interleaved) every
    value is formed where the output group u first needs it."""
    lazy = order is not None
    G = {t: pair8(k, D[t], D[t + 8], scaled, lazy) for t in (1, 3, 5, 7)}
    yield from split_groups(k, E, *(rotated(k, G[t], 64, t, lazy) for t in (1, 5, 3, 7)),
                            interleaved=interleaved, order=order)


def dft64(k, y, scaled=False):
    """The 64-point DFT of y_0 .. y_63 (list), in natural order."""
    D = dft64_groups(k, y, scaled)
    return collect(64, dft64_outputs(k, D, dft64_even(k, D, scaled), scaled))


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


def halves_2(k, v, scaled=False, centres=(0,)):
    """First stage of a prime-factor DFT of size N = 2P (P odd): butterflies on
    (v_2b, v_(2b+P) mod N), b = 0 .. P-1, the difference first minus second; returns the
    sums and the differences by b. Scaled: the butterflies b in `centres`, whose sums and
    differences pass unmultiplied into the DFTs after them, take s as s v_2b + s v_(2b+P)
    and s v_2b - s v_(2b+P) (one multiply, two fused multiply-adds)."""
    pairs = [halve(k, v, b, scaled and b in centres) for b in range(len(v) // 2)]
    return [p[0] for p in pairs], [p[1] for p in pairs]


def halve(k, v, b, scaled=False):
    """Butterfly b of `halves_2`: (sum, difference)."""
    N = len(v)
    i, j = (2 * b) % N, (2 * b + N // 2) % N
    if scaled:
        sj = k.smul(v[j])
        return k.sfma(sj, v[i]), k.snms(sj, v[i])
    return k.add(v[i], v[j]), k.sub(v[i], v[j])


class Halves:
    """The butterflies of `halves_2`, each formed (and its two points read) where its sum
    or difference is first used: `half(0)` gives the sums by b, `half(1)` the differences."""

    def __init__(self, k, v, scaled=False, centres=(0,)):
        self.k, self.v, self.scaled, self.centres = k, v, scaled, centres
        self.formed = {}

    def pair(self, b):
        if b not in self.formed:
            self.formed[b] = halve(self.k, self.v, b, self.scaled and b in self.centres)
        return self.formed[b]

    def half(self, h):
        return Gathered(lambda b: self.pair(b)[h], range(len(self.v) // 2))


class Gathered:
    """Entries index[i] of x (a sequence, or a function of the index), each read from x only
    where it is first used, so that a lazily read x is read in the order of first use."""

    def __init__(self, x, index):
        self.get = x if callable(x) else x.__getitem__
        self.index = list(index)

    def __len__(self):
        return len(self.index)

    def __getitem__(self, i):
        return self.get(self.index[i])


def pfa_2xP(k, v, inner, scaled=False):
    """Prime-factor DFT of size 2P (P odd): butterflies on (v_2b, v_(2b+P) mod 2P), the
    difference first minus second, then the P-point DFT `inner(k, u)` of the sums and of
    the differences; output index (P k1 + (P+1) k2) mod 2P. Scaled: s enters the P-point
    DFTs, called as inner(k, u, scaled=True, u0_scaled=True): their pass-through inputs are
    formed directly as s v0 + s vP and s v0 - s vP."""
    N = len(v)
    P = N // 2
    sums, diffs = halves_2(k, v, scaled)
    if scaled:
        ys = inner(k, sums, scaled=True, u0_scaled=True)
        yd = inner(k, diffs, scaled=True, u0_scaled=True)
    else:
        ys, yd = inner(k, sums), inner(k, diffs)
    y = [None] * N
    for k2 in range(P):
        y[((P + 1) * k2) % N] = ys[k2]
        y[(P + (P + 1) * k2) % N] = yd[k2]
    return y


def pfa_2xPx3(k, v, dft_p, scaled=False, last=None, diffs_first=False, pool_level=None):
    """Prime-factor DFT of size N = 6P (P odd, prime to 3) in three stages without twiddles:
    input point (N/2 c2 + N/3 c3 + N/P cP) mod N. Stage 1: the butterflies over c2 (pairs
    n, n + N/2, the one with c2 = 0 first); stage 2: for each c3 the P-point DFT
    `dft_p(k, u)` over cP of the sums and of the differences; stage 3: for each output class
    r = 0 .. 2P-1 (r mod 2 and r mod P select the results of stage 2) the 3-point DFT over
    c3, whose result k3 is the output index of {r, r + 2P, r + 4P} congruent to k3 mod 3.
    Yields (indices, values) for r = 0 .. 2P-1, the indices ascending. Scaled: s enters the
    P-point DFTs, called as dft_p(k, u, scaled=True, u0_scaled=True), and the butterflies
    whose sum and difference are their pass-through inputs (cP = 0).

    With `last` (the output groups of dft_p as they are formed, as `sympair_groups` gives
    them, called alike), every butterfly is formed where its DFT needs it, and the P-point
    DFTs of c3 = 2 are formed by `last`, the sums' first (the differences' with
    `diffs_first`): the 3-point DFTs of the classes that each output group completes follow
    it, in that order. `pool_level` places the pool entry of the 3-point DFTs
    (Kernel.pool)."""
    N = len(v)
    P = N // 6
    kw = {'scaled': True, 'u0_scaled': True} if scaled else {}
    # Stage 1 pairs butterfly b with (2b, 2b + N/2): 2b = N/3 c3 + N/P cP (mod N).
    centres = [P * c3 for c3 in range(3)]
    if last is None:
        halves = halves_2(k, v, scaled, centres)
    else:
        lazy = Halves(k, v, scaled, centres)
        halves = (lazy.half(0), lazy.half(1))

    def inputs(half, c3):
        return Gathered(halves[half], [(P * c3 + 3 * cp) % (3 * P) for cp in range(P)])

    Y = [[], []]
    for c3 in range(3 if last is None else 2):
        for half in (0, 1):
            Y[half].append(dft_p(k, inputs(half, c3), **kw))

    def classes(r, values):
        Z = dft3(k, *values, pool_level=pool_level)
        idx = [r + 2 * P * t for t in range(3)]
        return idx, [Z[i % 3] for i in idx]

    if last is None:
        for r in range(2 * P):
            yield classes(r, [Y[r % 2][c3][r % P] for c3 in range(3)])
        return
    for half in (1, 0) if diffs_first else (0, 1):
        for ms, vals in last(k, inputs(half, 2), **kw):
            for m, val in zip(ms, vals):
                r = m if m % 2 == half else m + P
                yield classes(r, [Y[half][0][m], Y[half][1][m], val])


def pfa_2xP_packed(k, inner):
    """Whole transform of size 2P (P odd) on singles: butterflies on x(2 n2) and
    x((2 n2 + P) mod 2P), each packed as a 2-wide [sum, difference] block, then the scaled
    P-point DFT `inner` on the blocks; lane 0 of output k2 is X((P+1) k2 mod 2P), lane 1
    X((P + (P+1) k2) mod 2P), each stored as a single."""
    n = k.n
    P = n // 2
    x = singles(k)
    V = []
    for n2 in range(P):
        i, j = (2 * n2) % n, (2 * n2 + P) % n
        V.append(pack_pair(k, k.add(x[i], x[j]), k.sub(x[i], x[j])))
    Y = inner(k, V, scaled=True)
    store_pairs(k, Y, lambda k2: ((P + 1) * k2) % n, lambda k2: (P + (P + 1) * k2) % n)


def pfa10(k, v, scaled=False):
    """10-point prime-factor DFT (2 x 5): sums give outputs 0, 6, 2, 8, 4, differences
    5, 1, 7, 3, 9."""
    return pfa_2xP(k, v, sympair, scaled)


def pfa_groups(k, v, P1, P2, dft_a, dft_b, a_first, last=None, reread=False):
    """Prime-factor DFT of size N = P1 P2 (P1, P2 coprime) on v index (P2 a + P1 b) mod N,
    a < P1, b < P2: the P1-point DFT dft_a(k, u) over a for every b and the P2-point DFT
    dft_b(k, u) over b for every a, the one over a first when `a_first`; output index
    (P2 (P2^-1 mod P1) ka + P1 (P1^-1 mod P2) kb) mod N. Yields (indices, values) per DFT
    of the second stage as it forms them, so that a caller can store its outputs at once.
    Each DFT of the first stage reads its points where it first uses them (when v is read
    lazily).

    With `last` (the output groups of the first-stage DFT as it forms them, as
    `sympair_groups` gives them), the first-stage DFT of the last group is formed by `last`
    and each second-stage DFT follows the output group that completes its inputs. With
    `reread`, the constants that the step reads where it uses them are read again for each
    first-stage DFT."""
    N = P1 * P2
    ca, cb = P2 * pow(P2, -1, P1), P1 * pow(P1, -1, P2)
    first_dft, second_dft = (dft_a, dft_b) if a_first else (dft_b, dft_a)
    inner, outer = (P1, P2) if a_first else (P2, P1)

    def ab(i, g):
        return (i, g) if a_first else (g, i)

    def points(g):
        return Gathered(v, [(P2 * a + P1 * b) % N for a, b in (ab(i, g) for i in range(inner))])

    def second(i, values):
        return [(ca * ka + cb * kb) % N for ka, kb in (ab(i, g) for g in range(outer))], \
            second_dft(k, values)

    first = []
    for g in range(outer if last is None else outer - 1):
        if reread:
            k.reread_constants()
        first.append(first_dft(k, points(g)))
    if last is None:
        for i in range(inner):
            yield second(i, [f[i] for f in first])
        return
    if reread:
        k.reread_constants()
    for idx, vals in last(k, points(outer - 1)):
        for i, val in zip(idx, vals):
            yield second(i, [f[i] for f in first] + [val])


def pfa_outputs(k, v, P1, P2, dft_a, dft_b, a_first):
    """The outputs of `pfa_groups` one by one, as (index, value)."""
    for idx, vals in pfa_groups(k, v, P1, P2, dft_a, dft_b, a_first):
        yield from zip(idx, vals)


def pfa(k, v, P1, P2, dft_a, dft_b, a_first):
    """The outputs of `pfa_outputs` as a list in natural order."""
    y = [None] * (P1 * P2)
    for i, val in pfa_outputs(k, v, P1, P2, dft_a, dft_b, a_first):
        y[i] = val
    return y


def pfa12(k, v, scaled=False):
    """12-point prime-factor DFT (4 x 3) on v index (3a + 4b) mod 12: 4-point butterflies
    over a for b = 0, 1, 2 (the groups {0, 3, 6, 9}, {4, 7, 10, 1}, {8, 11, 2, 5}), then
    3-point DFTs over b; output (9 ka + 4 kb) mod 12. Scaled in the 4-point butterflies."""
    return pfa(k, v, 4, 3, lambda k_, u: dft4(k_, u, scaled), dft3_of, a_first=True)


def pfa15(k, v, scaled=False):
    """15-point prime-factor DFT (3 x 5) on v index (5a + 3b) mod 15: 5-point DFTs over b
    for a = 0, 1, 2, then 3-point DFTs over a; output (10 ka + 6 kb) mod 15. Scaled in the
    5-point DFTs."""
    return pfa(k, v, 3, 5, dft3_of, lambda k_, u: sympair(k_, u, scaled), a_first=False)


# ------------------------------------------------------------------- Cooley-Tukey stages
def pool_twiddle(k, x, N, e, level='phase'):
    """w_N^e x (conjugated in the forward kernels) by two complex multiply-adds on a zeroed
    accumulator with the pool entry of angle e/N below half a turn, or, for e/N above it,
    with the conjugate of the entry (N - e)/N: rotations 90 then 0, or 270 then 0. The
    entry is loaded once per run of steps (level 'phase') unless `level` says otherwise."""
    t = F(e % N, N)
    assert 0 < t and t != F(1, 2)
    conj = t > F(1, 2)
    p = k.pool(1 - t if conj else t, level=level)
    return k.cmla(k.cmla(k.zero(), p, x, M90 if conj else P90), p, x, '0')


def cooley_tukey_outputs(k, v, n1, stage1, stage2, product=pool_twiddle, last=None,
                         early=False, residues=None):
    """Cooley-Tukey DFT of size N = n1 n2 with decimation in time on v (index n1 q + r,
    r < n1): the n2-point DFT stage1(k, u) over q for every residue r gives Y_r(k1); Y_r(k1)
    for r, k1 >= 1 is multiplied by w_N^(r k1) (product(k, y, N, r k1)); the n1-point DFT
    stage2(k, u) over r for every k1 gives output k1 + n2 k2. Yields (index, value) as
    stage 2 forms them, k1 = 0, 1, ..., so that a caller can store each output at once.
    Each DFT of stage 1 reads its points where it first uses them (when v is read lazily).

    Stage 1 takes the residues in the order `residues` (ascending by default). With `early`,
    each Y_r is multiplied by its twiddles as soon as stage 1 has formed it. With `last`
    (the output groups of stage1 as it forms them, as `sympair_groups` gives them), Y of the
    last residue is formed by `last`, and the stage-2 DFTs for the k1 of each of its output
    groups follow that group."""
    N = len(v)
    n2 = N // n1
    assert n1 * n2 == N
    residues = list(range(n1)) if residues is None else list(residues)
    assert sorted(residues) == list(range(n1))

    def twiddled(r, k1, y):
        return y if r == 0 or k1 == 0 else product(k, y, N, r * k1)

    def points(r):
        return Gathered(v, [n1 * q + r for q in range(n2)])

    Y = {}
    for r in residues if last is None else residues[:-1]:
        y = stage1(k, points(r))
        Y[r] = [twiddled(r, k1, y[k1]) for k1 in range(n2)] if early else y

    def column(k1, staged):
        """The inputs of stage 2 at k1; `staged` is Y(k1) of the residue that `last` forms."""
        return [twiddled(r, k1, staged) if r not in Y else Y[r][k1] if early
                else twiddled(r, k1, Y[r][k1]) for r in range(n1)]

    groups = last(k, points(residues[-1])) if last else (([k1], [None]) for k1 in range(n2))
    for k1s, vals in groups:
        for k1, staged in zip(k1s, vals):
            for k2, val in enumerate(stage2(k, column(k1, staged))):
                yield k1 + n2 * k2, val


# ------------------------------------------------------------------- lane arrangements
def interleave_rounds(k, rows, split=None):
    """Transpose of R = len(rows) rows (1, 2, 4 or 8; row i, lane j) by rounds of
    complex-lane interleaves: round 1 interleaves rows m and m + R/2 (low halves and high
    halves), each later round the results of the previous one at half the distance. Result
    p holds in lane l the lane p L/R + l // R of row l % R: with R = L result j is lane j
    of every row (lane i = row i); with R < L each result holds L/R consecutive columns of
    R lanes. A row given as None (at the end) stands for a missing one: its partner is
    interleaved with itself, and the lanes that the missing row would fill are undefined.
    `split(result)` (a list) replaces each result as soon as it is formed. The emitter drops
    the results that nothing uses."""
    if len(rows) == 1:
        return [rows[0]] if split is None or rows[0] is None else split(rows[0])
    h = len(rows) // 2
    pairs = [(a, a if b is None else b) for a, b in zip(rows[:h], rows[h:])]
    lo = [None if a is None else k.zip1(a, b) for a, b in pairs]
    hi = [None if a is None else k.zip2(a, b) for a, b in pairs]
    return interleave_rounds(k, lo, split) + interleave_rounds(k, hi, split)


def transpose8(k, rows):
    """Transpose of up to eight 8-wide rows (vector i, lane j) into eight vectors (vector j,
    lane i) by three rounds of interleaves; missing rows (at the end) leave their lanes
    undefined. Rows of fewer valid lanes give that many valid results."""
    return interleave_rounds(k, list(rows) + [None] * (8 - len(rows)))


def transpose_4x8(k, rows):
    """Four 8-wide rows (vector q, lane r) into eight 4-wide vectors (vector r, lane q): two
    rounds of interleaves leave columns 2p and 2p + 1 in the low and high halves of one
    vector, and a lane shift by four moves the high half down (the high halves of the
    results hold other columns)."""
    assert len(rows) == 4 and k.L == 8
    return interleave_rounds(k, rows, lambda z: [z, k.ext(z, z, 4)])


def transpose4(k, v):
    """Transpose of four 4-wide blocks (vector q, lane r) into four 4-wide blocks (vector r,
    lane q) by complex-lane interleaves."""
    assert len(v) == 4
    if k.L == 4:
        return interleave_rounds(k, v)
    return transpose_4x8(k, v)[:4]


def transpose2(k, a, b):
    """2 x 2 transpose of two vectors of two complex values: [a0, b0] and [a1, b1] by one
    lane shift and two selects (an interleave of two complex doubles takes two
    instructions)."""
    assert k.L == 2
    t = k.ext(a, b, 1)                            # [a1, b0]
    return k.sel(1, a, t), k.sel(1, t, b)


def lane_pairs(k, a, b, w):
    """The 2-wide vectors [a_r, b_r], r = 0 .. w-1, from lanes r of a and b: the 2 x 2
    transpose on vectors of two complex values; otherwise an interleave of the two (the
    high-half one as well where w > L/2), each further pair moved down by a lane shift.
    Lanes from 2 up may hold anything."""
    if k.L == 2:
        return list(transpose2(k, a, b))[:w]
    half = k.L // 2
    z = [k.zip1(a, b)] + ([k.zip2(a, b)] if w > half else [])
    return [z[r // half] if r % half == 0 else k.ext(z[r // half], z[r // half], 2 * (r % half))
            for r in range(w)]


def pack_pair(k, p, q):
    """[p, q] from two singles (lane 0 of each)."""
    if k.L == 2:
        return k.sel(1, p, k.dup_lane(q, 0))
    return k.sel(1, p, k.insr0(q))


def gather(k, s):
    """One block of up to L singles (lane i = s[i], from lane 0 of each) by rounds of
    low-half interleaves: round 1 pairs s_i with s_(i + R/2) (R the count rounded up to a
    power of two), each later round the results at half the distance; a single without a
    partner passes to the next round as it is. Lanes from len(s) up may hold anything."""
    R = 1
    while R < len(s):
        R *= 2
    assert R <= k.L
    rows = list(s) + [None] * (R - len(s))
    while len(rows) > 1:
        h = len(rows) // 2
        rows = [rows[m] if rows[m + h] is None else k.zip1(rows[m], rows[m + h])
                for m in range(h)]
    return rows[0]


def lane(k, v, i):
    """Lane i of v as a single in lane 0."""
    if i == 0:
        return v
    return k.compact(i, i + 1, v)


# ------------------------------------------------------------------- loads and stores
def singles(k):
    """Every point of the transform as a single."""
    return [k.load(p, 1) for p in range(k.n)]


def store_rows(k, Y, step, width, offset=0):
    """Y[i] stored as the block of `width` points from step i + offset."""
    for i, y in enumerate(Y):
        k.store(step * i + offset, width, y)


def store_pairs(k, blocks, lane0_pos, lane1_pos):
    """Lane 0 and lane 1 of each 2-wide block i stored as singles at lane0_pos(i) and
    lane1_pos(i)."""
    for i, v in enumerate(blocks):
        k.store(lane0_pos(i), 1, v)
        k.store(lane1_pos(i), 1, lane(k, v, 1))


def halves(k):
    """First stage of N = N/2 x 2 on vectors of two complex values: 2-point butterflies
    between the two halves of the transform on 2-wide blocks (lanes r = 2j, 2j+1; when N/2
    is odd the point r = 0 comes first as a single), the difference in lane r times w_N^r,
    then 2 x 2 transposes into one vector per r with lanes k1 = 0, 1. Each pair of blocks is
    loaded where it is used, so that the loads are not held across the whole stage."""
    n = k.n
    h = n // 2
    first = h % 2
    v = []
    for r, w in [(0, 1)] * first + [(r, 2) for r in range(first, h, 2)]:
        lo, hi = k.load(r, w), k.load(r + h, w)
        d = k.sub(lo, hi)
        if w == 2:
            d = twiddle(k, d, n, (r, r + 1))
        v += transpose2(k, k.add(lo, hi), d)[:w]
    return v
