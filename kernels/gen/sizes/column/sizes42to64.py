"""Column kernels of sizes 42, 45 and 64: one vector step, every point a whole vector.

42 = 2 x 7 x 3 and 45 = 9 x 5 are prime-factor DFTs without twiddles between the stages;
the scale factor enters the 7-point DFTs of 42 (with the butterflies that feed their
pass-through inputs) and the 9-point DFTs of 45. Their last first-stage DFTs (in 42 the two
of the last class mod 3) are formed output group by output group, each group finishing the
last stage's DFTs that it completes (as in sizes21to28.py), and the plain kernels read the
pool entries of the first stage in the step; these steps hold more values than there are
vector registers when the last point is read, and keep some of them on the stack.
64 = 4 x 4 x 4 is the radix-4
Cooley-Tukey DFT with constant twiddles: the even half of its last stage (the 32-point DFT
of the even points) goes to the step's working array before the odd points are read, and
the outputs are written as the last stage forms them, eight at a time. Its column twiddles
are read in every step.
"""
from blocks import (Lazy, dft7, dft32_outputs, dft64_groups, dft64_outputs, pair_two_last,
                    pfa_2xPx3, pfa_groups, sympair_groups)
from sizes.column.sizes21to28 import dft9_by_output, dft9_in_step
from sizes.column.sizes30to40 import dft5_in_step

EXPECTED = {
    42: {'plain': {'add': 174, 'cmla': 164},
         'scale': {'add': 150, 'mul': 3, 'fma': 24, 'cmla': 164}},
    45: {'plain': {'add': 200, 'cmla': 182},
         'scale': {'add': 190, 'mul': 5, 'fma': 10, 'cmla': 182}},
    64: {'plain': {'add': 246, 'cadd': 96, 'cmla': 90, 'fma': 76},
         'scale': {'add': 194, 'cadd': 62, 'cmla': 124, 'fma': 128, 'mul': 9}},
}


def size_42(k):
    # 2 x 7 x 3: butterflies on (n, n + 21), 7-point DFTs of the sums and of the differences
    # of each class n mod 3, then the 3-point DFTs; input (21 c2 + 14 c3 + 6 c7) mod 42,
    # outputs {r, r + 14, r + 28}. Class 2 last, its 7-point DFTs output pair by output pair,
    # the differences' first.
    k.store_groups(pfa_2xPx3(
        k, k.lazy_points(), lambda k_, u, **kw: dft7(k_, u, pool_level='step', **kw),
        scaled=True, diffs_first=True,
        last=lambda k_, u, **kw: sympair_groups(k_, u, y0_order=pair_two_last(7),
                                                pool_level='step', reread=(1, 2), **kw)))


def size_45(k):
    # 9 x 5: 9-point DFTs of x_((5 j + 9 m) mod 45) over j, then 5-point DFTs; outputs
    # {q, q + 9, .., q + 36}.
    k.store_groups(pfa_groups(k, k.lazy_points(), 9, 5, dft9_in_step, dft5_in_step,
                              a_first=True, reread=True, last=dft9_by_output))


class EvenHalf:
    """E[v] of the 32-point DFT of the even points, read back from the working array: the
    sum E+[v] at entry 2v, the difference E-[v] (E[v + 16]) at entry 2v + 1."""

    def __init__(self, k):
        self.k = k
        self.read = {}

    @staticmethod
    def slot(v):
        return 2 * v if v < 16 else 2 * (v - 16) + 1

    def __getitem__(self, v):
        if v not in self.read:
            self.read[v] = self.k.work_load(self.slot(v))
        return self.read[v]


def size_64(k):
    # Constants formed for the run of full steps and again for the last step; the column
    # twiddles read in every step. Every first-stage group is formed where a later stage
    # first needs it: the even half (groups 4, 12, 0, 8, then 2, 10, 6, 14 for its first
    # output group) goes to the working array output group by output group; then the odd
    # half, output groups u and u + 4 after each other as they share their first-stage
    # values (all odd groups are formed for the first).
    k.const_level = 'phase'
    k.twiddles_every_step = True
    z = k.lazy_points()
    D = Lazy(16, lambda j: dft64_groups(k, z, scaled=True, order=(j,), sums_first=True)[j])
    even = Lazy(8, lambda r: D[2 * r])
    for idx, vals in dft32_outputs(k, even, scaled=True, order=range(4)):
        for v, val in zip(idx, vals):
            k.work_store(EvenHalf.slot(v), val)
    k.store_groups(dft64_outputs(k, D, EvenHalf(k), scaled=True, order=(0, 4, 1, 5, 2, 6, 3, 7)))
