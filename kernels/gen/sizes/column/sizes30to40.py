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
forms them.
"""
from blocks import (Lazy, dft3_of, dft4, dft7, dft8, dft9, dft32_groups, dft32_outputs,
                    pfa_2xPx3, pfa_groups, sympair, with_scale)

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

def dft5_per_run(k, u):
    """The 5-point DFT of a second stage whose pool entries are loaded for the run of full
    steps and again for the last step (none when no step runs)."""
    return sympair(k, u, pool_level='phase')


def size_30(k):
    # 2 x 5 x 3: butterflies on (n, n + 15), 5-point DFTs of the sums and of the differences
    # of each class n mod 3, then the 3-point DFTs; input (15 c2 + 10 c3 + 6 c5) mod 30,
    # outputs {r, r + 10, r + 20}.
    k.store_groups(pfa_2xPx3(k, k.lazy_points(), sympair, scaled=True))


def size_32(k):
    # The pool entries and real constants are formed for the run of full steps and again for
    # the last step. Every first-stage group is formed where the second stage first needs
    # it: groups 2, 6, 0, 4 for the sums of the even groups, then 1, 5, 3, 7 for the first
    # output group, each output group after the other.
    k.const_level = 'phase'
    z = k.lazy_points()
    D = Lazy(8, lambda j: dft32_groups(k, z, scaled=True, order=(j,), sums_first=True)[j])
    k.store_groups(dft32_outputs(k, D, scaled=True, order=range(4)))


def size_33(k):
    # 3 x 11: 11-point DFTs of x_((11 a + 3 b) mod 33) over b, then 3-point DFTs;
    # outputs {d, d + 11, d + 22}.
    k.store_groups(pfa_groups(k, k.lazy_points(), 3, 11, dft3_of, with_scale(sympair),
                              a_first=False))


def size_35(k):
    # 7 x 5: 7-point DFTs of x_((5 p + 7 q) mod 35) over p, then 5-point DFTs; outputs
    # {h, h + 7, .., h + 28}.
    k.store_groups(pfa_groups(k, k.lazy_points(), 7, 5, with_scale(dft7), dft5_per_run,
                              a_first=True))


def size_36(k):
    # 4 x 9: 9-point DFTs of x_((9 a + 4 m) mod 36) over m, then 4-point DFTs; outputs
    # {k, k + 9, k + 18, k + 27}.
    k.store_groups(pfa_groups(k, k.lazy_points(), 4, 9, dft4,
                              lambda k_, u: dft9(k_, u, scaled=True, shared_sum=True),
                              a_first=False))


def size_40(k):
    # 8 x 5: 8-point DFTs of x_((5 p + 8 q) mod 40) over p, then 5-point DFTs; outputs
    # {h, h + 8, .., h + 32}.
    k.store_groups(pfa_groups(k, k.lazy_points(), 8, 5, with_scale(dft8), dft5_per_run,
                              a_first=True))
