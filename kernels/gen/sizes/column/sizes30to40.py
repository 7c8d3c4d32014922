"""Column kernels of sizes 30, 32, 33, 35, 36 and 40: one vector step, every point a whole
vector, read where the first stage needs it.

30, 33, 35, 36 and 40 are prime-factor DFTs without twiddles between the stages; every odd
factor is a DFT by symmetric pairs, 9 the module that folds its pair at distance 3 into
shared start values, 8 the module of two radix-2 levels with sqrt(1/2) on the folded odd
outputs. The scale factor enters the first stage that multiplies (the P-point DFTs of 30
with the butterflies that feed their pass-through inputs, the 11-, 7-, 9- and 8-point
DFTs of 33, 35, 36 and 40). 32 is the radix-4 Cooley-Tukey DFT (4 x 8) with constant
twiddles; the scale factor enters five of its first 4-point DFTs and the even half of the
8-point DFTs across them. Each step stores its outputs group by group as the last stage
forms them. The step of 32 holds more values than there are vector registers where its last
first-stage group is formed (every output group needs one value of each group), so a few
of them wait on the stack.

In 30, 33, 35 and 36 the last first-stage DFT (in 30 the two of the last class mod 3) is
formed output group by output group once its points are read, each group finishing at once
the DFTs of the last stage that it completes (as in sizes21to28.py), and the plain kernels
read the pool entries of the first stage in the step where they are used. From 33 on the
values held when the last point is read outnumber the vector registers, so these steps
keep some of them on the stack.
"""
from blocks import (Lazy, dft3_of, dft4, dft7, dft8, dft32_groups, dft32_outputs, pair_two_last,
                    pfa_2xPx3, pfa_groups, sympair, sympair_groups, with_scale)
from sizes.column.sizes21to28 import dft9_by_output, dft9_in_step

EXPECTED = {
    30: {'plain': {'add': 120, 'cmla': 88},
         'scale': {'add': 102, 'mul': 3, 'fma': 18, 'cmla': 88}},
    32: {'plain': {'add': 102, 'cadd': 40, 'cmla': 34, 'fma': 28},
         'scale': {'add': 74, 'cadd': 22, 'cmla': 52, 'fma': 56, 'mul': 5}},
    33: {'plain': {'add': 108, 'cmla': 194},
         'scale': {'add': 93, 'mul': 3, 'fma': 15, 'cmla': 194}},
    35: {'plain': {'add': 145, 'cmla': 146},
         'scale': {'add': 130, 'mul': 5, 'fma': 15, 'cmla': 146}},
    36: {'plain': {'add': 142, 'cadd': 18, 'cmla': 88},
         'scale': {'add': 134, 'cadd': 18, 'mul': 4, 'fma': 8, 'cmla': 88}},
    40: {'plain': {'add': 160, 'cadd': 30, 'cmla': 64, 'fma': 20},
         'scale': {'add': 130, 'cadd': 10, 'mul': 5, 'fma': 50, 'cmla': 84}},
}


def dft5_in_step(k, u):
    """The 5-point DFT of a second stage, its pool entries read in the step."""
    return sympair(k, u, pool_level='step')


def size_30(k):
    # 2 x 5 x 3: butterflies on (n, n + 15), 5-point DFTs of the sums and of the differences
    # of each class n mod 3, then the 3-point DFTs; input (15 c2 + 10 c3 + 6 c5) mod 30,
    # outputs {r, r + 10, r + 20}. Class 2 last, its 5-point DFTs output pair by output pair
    # (the entries read again for the first two pairs).
    k.store_groups(pfa_2xPx3(
        k, k.lazy_points(), lambda k_, u, **kw: sympair(k_, u, pool_level='step', **kw),
        scaled=True, pool_level='step',
        last=lambda k_, u, **kw: sympair_groups(k_, u, pool_level='step', reread=(1, 2), **kw)))


def size_32(k):
    # The pool entries are read in the step where they are used; the real constants are
    # written in the step too, and clang forms them once before the steps. The odd first-stage
    # groups are formed first (1, 3, 5, 7), then each output group u = 0, 2, 3, 1 with the
    # even values of its class (`even_lazy`: the even groups are formed for the first).
    k.const_level = 'step'
    z = k.lazy_points()
    D = Lazy(8, lambda j: dft32_groups(k, z, scaled=True, order=(j,), sums_first=True)[j])
    for j in (1, 3, 5, 7):
        D[j]
    k.store_groups(dft32_outputs(k, D, scaled=True, order=(0, 2, 3, 1), even_lazy=True))


def size_33(k):
    # 3 x 11: 11-point DFTs of x_((11 a + 3 b) mod 33) over b, then 3-point DFTs;
    # outputs {d, d + 11, d + 22}.
    k.store_groups(pfa_groups(
        k, k.lazy_points(), 3, 11, dft3_of,
        lambda k_, u: sympair(k_, u, scaled=True, pool_level='step'), a_first=False,
        last=lambda k_, u: sympair_groups(k_, u, scaled=True, pool_level='step',
                                          reread=(1, 2, 3))))


def size_35(k):
    # 7 x 5: 7-point DFTs of x_((5 p + 7 q) mod 35) over p, then 5-point DFTs; outputs
    # {h, h + 7, .., h + 28}.
    k.store_groups(pfa_groups(
        k, k.lazy_points(), 7, 5, lambda k_, u: dft7(k_, u, scaled=True, pool_level='step'),
        dft5_in_step, a_first=True, reread=True,
        last=lambda k_, u: sympair_groups(k_, u, scaled=True, y0_order=pair_two_last(7),
                                          pool_level='step')))


def size_36(k):
    # 4 x 9: 9-point DFTs of x_((9 a + 4 m) mod 36) over m, then 4-point DFTs; outputs
    # {k, k + 9, k + 18, k + 27}.
    k.store_groups(pfa_groups(k, k.lazy_points(), 4, 9, dft4, dft9_in_step, a_first=False,
                              reread=True, last=dft9_by_output))


def size_40(k):
    # 8 x 5: 8-point DFTs of x_((5 p + 8 q) mod 40) over p, then 5-point DFTs; outputs
    # {h, h + 8, .., h + 32}.
    k.store_groups(pfa_groups(k, k.lazy_points(), 8, 5, with_scale(dft8), dft5_in_step,
                              a_first=True))
