"""Exact and high-precision constants for the kernel generator.

Every constant that a kernel multiplies by is computed here far beyond the precision of
any element type and rounded once, to the nearest value of the target type.
"""
from decimal import Decimal, getcontext
from fractions import Fraction
import functools

getcontext().prec = 80

# (mantissa bits including the implicit one, minimum normal exponent) per element width.
FORMATS = {16: (11, -14), 32: (24, -126), 64: (53, -1022)}


@functools.lru_cache(maxsize=None)
def _pi():
    # Machin: pi = 16 atan(1/5) - 4 atan(1/239)
    def atan_inv(x):
        x = Decimal(x)
        x2 = x * x
        term = Decimal(1) / x
        total = term
        n = 1
        sign = -1
        eps = Decimal(10) ** -(getcontext().prec + 2)
        while True:
            term /= x2
            n += 2
            t = term / n
            if t < eps:
                break
            total += sign * t
            sign = -sign
        return total
    return 16 * atan_inv(5) - 4 * atan_inv(239)


def _cos_sin(x):
    """cos and sin of a Decimal x with |x| <= pi."""
    eps = Decimal(10) ** -(getcontext().prec + 2)
    x2 = x * x
    c, s = Decimal(1), x
    term_c, term_s = Decimal(1), x
    n = 0
    while True:
        n += 2
        term_c = -term_c * x2 / (n * (n - 1))
        term_s = -term_s * x2 / ((n + 1) * n)
        c += term_c
        s += term_s
        if abs(term_c) < eps and abs(term_s) < eps:
            return c, s


@functools.lru_cache(maxsize=None)
def unit_root(turns):
    """(cos 2 pi t, sin 2 pi t) for a rational t, as exact Fractions where the value is
    rational (multiples of 1/4 and 1/12 ... handled by exact symmetry) and high-precision
    Fractions otherwise."""
    t = Fraction(turns) % 1
    # Exact values where they exist, so that rounding never sees a near-tie.
    exact = {Fraction(0): (1, 0), Fraction(1, 4): (0, 1), Fraction(1, 2): (-1, 0),
             Fraction(3, 4): (0, -1), Fraction(1, 6): (Fraction(1, 2), None),
             Fraction(1, 3): (Fraction(-1, 2), None), Fraction(2, 3): (Fraction(-1, 2), None),
             Fraction(5, 6): (Fraction(1, 2), None), Fraction(1, 12): (None, Fraction(1, 2)),
             Fraction(5, 12): (None, Fraction(1, 2)), Fraction(7, 12): (None, Fraction(-1, 2)),
             Fraction(11, 12): (None, Fraction(-1, 2))}
    # Reduce to [-1/2, 1/2) turns for the series.
    r = t if t < Fraction(1, 2) else t - 1
    x = _pi() * 2 * Decimal(r.numerator) / Decimal(r.denominator)
    c, s = _cos_sin(x)
    c, s = Fraction(c), Fraction(s)
    if t in exact:
        ec, es = exact[t]
        if ec is not None:
            c = Fraction(ec)
        if es is not None:
            s = Fraction(es)
    return c, s


def sqrt_frac(q):
    """High-precision square root of a positive Fraction."""
    d = Decimal(q.numerator) / Decimal(q.denominator)
    return Fraction(d.sqrt())


def real_constant(name):
    """The real constants used by the kernels, by name."""
    if name == 'sqrt1_2':
        return sqrt_frac(Fraction(1, 2))
    if name == 'cos_pi_8':
        return unit_root(Fraction(1, 16))[0]
    if name == 'tan_pi_8':
        c, s = unit_root(Fraction(1, 16))
        return s / c
    if name == 'sqrt3_2':
        return unit_root(Fraction(1, 6))[1]
    if name == 'msqrt3_2':
        return -unit_root(Fraction(1, 6))[1]
    if name == 'mhalf':
        return Fraction(-1, 2)
    raise KeyError(name)


def _exponent(a):
    """The e with 2^e <= a < 2^(e+1) for a positive Fraction a."""
    e = a.numerator.bit_length() - a.denominator.bit_length()
    while Fraction(2) ** e > a:
        e -= 1
    while Fraction(2) ** (e + 1) <= a:
        e += 1
    return e


def round_to(value, bits):
    """Nearest value of the binary format of the given width (ties to even), as a Fraction."""
    p, emin = FORMATS[bits]
    v = Fraction(value)
    if v == 0:
        return Fraction(0)
    sign = -1 if v < 0 else 1
    a = abs(v)
    e = max(_exponent(a), emin)
    q = Fraction(2) ** (e - p + 1)          # spacing of representable values near a
    m = a / q
    n = m.numerator // m.denominator
    rem = m - n
    if rem > Fraction(1, 2) or (rem == Fraction(1, 2) and n % 2 == 1):
        n += 1
    return sign * n * q


def hex_literal(value, bits):
    """C++ literal that denotes exactly the already rounded value in type T."""
    v = Fraction(value)
    if v == 0:
        body = '0x0p+0'
    else:
        sign = '-' if v < 0 else ''
        a = abs(v)
        e = _exponent(a)
        m = a / Fraction(2) ** e               # 1 <= m < 2, exactly 52 fraction bits at most
        frac = m - 1
        scaled = frac * 2 ** 52
        assert scaled.denominator == 1, 'value needs more than 53 bits'
        body = '%s0x1.%013xp%+d' % (sign, scaled.numerator, e)
    if bits == 32:
        return body + 'f'
    if bits == 16:
        return 'T(' + body + ')'
    return body
