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
of the even points) goes to the step's working array before the odd half is formed, and
the outputs are written as X_k, X_k+16, X_k+32, X_k+48 for k = 0 .. 15. Its column
twiddles are read in every step.
"""
from blocks import (dft7, dft64_even, dft64_groups, dft64_outputs, groups_in_order,
                    pair_two_last, pfa_2xPx3, pfa_groups, sympair_groups)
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


# Points and first-stage groups of 64 in the order they are read (and twiddled): groups 8
# and 0, 4 and 12, then 2, 6, 10, 14, then the odd groups in the pairs 7 and 15, 5 and 13,
# 3 and 11, 1 and 9, the points of a stage in ascending order.
STAGES_64 = [((8, 24, 40, 56, 0, 16, 32, 48), (8, 0)), (range(4, 64, 8), (4, 12)),
             (range(2, 64, 4), (2, 6, 10, 14)), (range(7, 64, 8), (7, 15)),
             (range(5, 64, 8), (5, 13)), (range(3, 64, 8), (3, 11)), (range(1, 64, 8), (1, 9))]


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
    # twiddles read in every step.
    k.const_level = 'phase'
    k.twiddles_every_step = True
    D = groups_in_order(k, k.lazy_points(),
                        lambda k_, z, order: dft64_groups(k_, z, scaled=True, order=order),
                        STAGES_64)
    E = dft64_even(k, D, scaled=True)
    for v in range(16):
        k.work_store(EvenHalf.slot(v), E[v])
        k.work_store(EvenHalf.slot(v + 16), E[v + 16])
    k.store_groups(dft64_outputs(k, D, EvenHalf(k), scaled=True, interleaved=False))
