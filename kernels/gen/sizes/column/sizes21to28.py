"""Column kernels of sizes 21 to 28: one vector step, every point a whole vector.

21 (7 x 3), 22 (11 x 2), 24 (8 x 3), 26 (13 x 2) and 28 (7 x 4) are prime-factor
transforms without twiddles, their odd factors evaluated by symmetric pairs; 25 (5 x 5) and
27 (3 x 9) are Cooley-Tukey transforms with decimation in time whose inner twiddles are pool
entries, read in the step where they are used.

A step reads the points of each first-stage DFT where that DFT first uses them. The last
first-stage DFT is formed output group by output group once all its points are read (the
outputs of a pair from the pair sums and differences), and each group at once finishes
the second-stage DFTs that it completes, whose outputs are stored: when the last point is
read, the step holds about one value per point and little else, and every group stored
gives its registers back. Where the pool entries do not fit beside those values, the plain
kernels read them in the step where they are used, again for the first output pairs of the
last DFT; the scaled kernels form their scaled entries once per call.

The scale factor enters the first stage: the 7-, 11- and 13-point DFTs of 21, 22, 26 and 28
and the 5-point DFTs of 25 through scaled pool entries and a centre times s; the 8-point DFTs
of 24 through their point 4; the 9-point DFTs of 27 through their scaled entries and first
point.
"""
from blocks import (bfly2, collect, cooley_tukey_outputs, dft3_of, dft4, dft7, dft8_groups,
                    dft9_groups, pair_two_last, pfa_groups, pool_twiddle, sympair,
                    sympair_groups)

EXPECTED = {
    21: {'plain': {'add': 66, 'cmla': 82}, 'scale': {'add': 57, 'mul': 3, 'fma': 9, 'cmla': 82}},
    22: {'plain': {'add': 72, 'cmla': 100},
         'scale': {'add': 62, 'mul': 2, 'fma': 10, 'cmla': 100}},
    24: {'plain': {'add': 72, 'cadd': 18, 'fma': 12, 'cmla': 32},
         'scale': {'add': 54, 'cadd': 6, 'mul': 3, 'fma': 30, 'cmla': 44}},
    25: {'plain': {'add': 100, 'cmla': 112},
         'scale': {'add': 90, 'mul': 5, 'fma': 10, 'cmla': 112}},
    26: {'plain': {'add': 86, 'cmla': 144},
         'scale': {'add': 74, 'mul': 2, 'fma': 12, 'cmla': 144}},
    27: {'plain': {'add': 93, 'cmla': 134}, 'scale': {'add': 87, 'mul': 3, 'fma': 6, 'cmla': 134}},
    28: {'plain': {'add': 102, 'cadd': 14, 'cmla': 72},
         'scale': {'add': 90, 'cadd': 14, 'mul': 4, 'fma': 12, 'cmla': 72}},
}


def scaled_pairs(k, u, level=None):
    return sympair(k, u, scaled=True, pool_level=level)


def pairs_by_output(level=None, reread=(), y0_order=None):
    """The scaled symmetric-pair DFT output pair by output pair (`sympair_groups`)."""
    return lambda k, u: sympair_groups(k, u, scaled=True, y0_order=y0_order, pool_level=level,
                                       reread=reread)


def dft2(k, u):
    return list(bfly2(k, *u))


def dft9_in_step(k, u):
    """The scaled 9-point DFT with the pair (3, 6) shared, its entries read in the step."""
    return collect(9, dft9_groups(k, u, scaled=True, shared_sum=True, pool_level='step'))


def dft9_by_output(k, u):
    """`dft9_in_step` output group by output group, D formed late and the entries read
    again for y3 and y6."""
    return dft9_groups(k, u, scaled=True, shared_sum=True, pool_level='step', reread=(3,),
                       late_d=True)


def step_twiddle(k, x, N, e):
    """An inner twiddle with its pool entry read in the step."""
    return pool_twiddle(k, x, N, e, level='step')


def size_21(k):
    # Prime factor 7 x 3: 7-point DFTs over the points (3 j1 + 7 j2) mod 21, then 3-point
    # DFTs over j2; output (15 k1 + 7 k2) mod 21.
    k.store_groups(pfa_groups(k, k.lazy_points(), 7, 3, scaled_pairs, dft3_of, a_first=True,
                              last=pairs_by_output()))


def size_22(k):
    # Prime factor 11 x 2: 11-point DFTs over the even points and over 11, 13, ..., 9, then
    # 2-point butterflies; output (12 k1 + 11 k2) mod 22.
    k.store_groups(pfa_groups(k, k.lazy_points(), 11, 2, scaled_pairs, dft2, a_first=True,
                              last=pairs_by_output()))


def size_24(k):
    # Prime factor 8 x 3: 8-point DFTs over the points (3 n1 + 8 n2) mod 24 (odd outputs by
    # sqrt(1/2) after the rotations), then 3-point DFTs over n2; output (9 k1 + 16 k2) mod 24.
    k.store_groups(pfa_groups(k, k.lazy_points(), 8, 3,
                              lambda k_, u: collect(8, dft8_groups(k_, u, scaled=True)), dft3_of,
                              a_first=True,
                              last=lambda k_, u: dft8_groups(k_, u, scaled=True)))


def size_25(k):
    # 5 x 5, decimation in time: 5-point DFTs over the points of each residue mod 5, inner
    # twiddles w25^(r k1) (exponent 16 as the conjugate of entry 9/25), 5-point DFTs over r;
    # output k1 + 5 k2. The scaled kernels read the scale vector and the unscaled entries of
    # the second stage in the step.
    k.scale_in_step = True
    k.entry_levels = (None, 'step')
    k.store_each(cooley_tukey_outputs(k, k.lazy_points(), 5, scaled_pairs, sympair,
                                      product=step_twiddle))


def size_26(k):
    # Prime factor 13 x 2: 13-point DFTs over the even points and over 13, 15, ..., 11, then
    # 2-point butterflies; output (14 j + 13 h) mod 26. The scaled kernels read the scale
    # vector in the step.
    k.scale_in_step = True
    k.store_groups(pfa_groups(k, k.lazy_points(), 13, 2,
                              lambda k_, u: scaled_pairs(k_, u, 'step'), dft2, a_first=True,
                              last=pairs_by_output('step', reread=(1, 2, 3))))


def size_27(k):
    # 3 x 9, decimation in time: 9-point DFTs over the points of each residue mod 3 (the pair
    # (3, 6) shared), those of residues 1 and 2 first, then that of residue 0 output group by
    # output group, each followed by the 3-point DFTs over j that it completes, whose inputs
    # from residues 1 and 2 are twiddled there by w27^(j k1) (exponents 14 and 16 as the
    # conjugates of entries 13/27 and 11/27); output k1 + 9 k2. The scaled kernels read the
    # scale vector in the step.
    k.scale_in_step = True
    k.store_each(cooley_tukey_outputs(
        k, k.lazy_points(), 3, dft9_in_step, lambda k_, u: dft3_of(k_, u, pool_level='step'),
        product=step_twiddle, last=dft9_by_output, residues=(1, 2, 0)))


def size_28(k):
    # Prime factor 7 x 4: 7-point DFTs over the points (4 r + 7 g) mod 28 (y0 taking pair 2
    # last), then 4-point DFTs over g; output (8 k1 + 21 k2) mod 28.
    k.store_groups(pfa_groups(k, k.lazy_points(), 7, 4,
                              lambda k_, u: dft7(k_, u, scaled=True, pool_level='step'), dft4,
                              a_first=True,
                              last=pairs_by_output('step', (1, 2), pair_two_last(7))))
