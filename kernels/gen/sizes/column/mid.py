"""Column kernels of sizes 13 to 20: one vector step, every point a whole vector.

13 is evaluated directly by symmetric pairs; 14 (2 x 7), 15 (5 x 3), 18 (2 x 9) and
20 (5 x 4) are prime-factor transforms without twiddles; 16 is 4 x 4 with decimation in
time, its inner twiddles folded into the second level. Every output is stored as soon as
the last stage forms it.

The scale factor enters: 13 the whole DFT (scaled pool entries, x0 times s); 14 the first
2-point butterfly (through x7) and the 7-point DFTs after it; 15 and 20 the 5-point DFTs
(scaled entries, each centre times s); 16 column 0 of the first level and the places where
the other columns meet it; 18 each 9-point DFT (all four entries scaled, its first point
times s).
"""
from blocks import (dft3_of, dft4, dft7, dft9, dft16, pair_two_last, pfa_2xP, pfa_outputs,
                    sympair)

EXPECTED = {
    13: {'plain': {'add': 30, 'cmla': 72}, 'scale': {'add': 24, 'mul': 1, 'fma': 6, 'cmla': 72}},
    14: {'plain': {'add': 44, 'cmla': 36}, 'scale': {'add': 36, 'mul': 1, 'fma': 8, 'cmla': 36}},
    15: {'plain': {'add': 45, 'cmla': 44}, 'scale': {'add': 39, 'mul': 3, 'fma': 6, 'cmla': 44}},
    16: {'plain': {'add': 38, 'cadd': 16, 'cmla': 10, 'fma': 12},
         'scale': {'add': 26, 'cadd': 6, 'mul': 1, 'fma': 24, 'cmla': 20}},
    18: {'plain': {'add': 62, 'cmla': 44}, 'scale': {'add': 58, 'mul': 2, 'fma': 4, 'cmla': 44}},
    20: {'plain': {'add': 70, 'cadd': 10, 'cmla': 32},
         'scale': {'add': 62, 'cadd': 10, 'mul': 4, 'fma': 8, 'cmla': 32}},
}


def size_13(k):
    k.store_all(sympair(k, k.points(), scaled=True, y0_order=pair_two_last(13)))


def size_14(k):
    # Prime factor 2 x 7: butterflies on (x(2g), x(2g + 7)), the first one taking the scale
    # factor, then the 7-point DFTs of the sums (y0, y8, y2, ...) and of the differences
    # (y7, y1, y9, ...).
    k.store_all(pfa_2xP(k, k.points(), dft7, scaled=True))


def size_15(k):
    # Prime factor 5 x 3: 5-point DFTs over the points (5g + 3a) mod 15, then 3-point DFTs
    # over g; output (6 k1 + 10 k2) mod 15.
    k.store_each(pfa_outputs(k, k.points(), 3, 5, dft3_of,
                             lambda k_, u: sympair(k_, u, scaled=True), a_first=False))


def size_16(k):
    # 4 x 4: radix-2 butterflies (e, e + 8) and 4-point DFTs over the points a + 4 j, the
    # twiddles of column 2 up to sqrt(1/2) by the rotation 45 form, then 4-point DFTs
    # across the columns; output f + 4 g.
    k.store_all(dft16(k, k.points(), i_first=True))


def size_18(k):
    # Prime factor 2 x 9: unscaled butterflies on (x(2e), x(2e + 9)), then the 9-point DFTs
    # of the sums (y0, y10, y2, ...) and of the differences (y9, y1, y11, ...).
    k.store_all(pfa_2xP(k, k.points(),
                        lambda k_, u: dft9(k_, u, scaled=True, shared_sum=True)))


def size_20(k):
    # Prime factor 5 x 4: 5-point DFTs over the points (4a + 5g) mod 20, then 4-point DFTs
    # over g; output (16 k1 + 5 k2) mod 20.
    k.store_each(pfa_outputs(k, k.points(), 5, 4,
                             lambda k_, u: sympair(k_, u, scaled=True), dft4, a_first=True))
