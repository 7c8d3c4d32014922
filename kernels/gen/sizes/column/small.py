"""Column kernels of sizes 1 to 12: one vector step, every point a whole vector.

The scale factor enters: size 1 and 2 the outputs directly; 3, 5, 7, 9 and 11 the whole
DFT (scaled pool entries, x0 times s); 4 and 8 the radix-4 and radix-2 butterflies through
x2 or x4; 6 and 10 the 2-point stage through x3 or x5 and the 3- and 5-point DFTs after
it; 12 the three 4-point butterflies.
"""
from blocks import dft3_of, dft4, dft8, dft9, pfa10, pfa12, pfa_2xP, sympair

EXPECTED = {
    1: {'plain': {}, 'scale': {'mul': 1}},
    2: {'plain': {'add': 2}, 'scale': {'mul': 1, 'fma': 2}},
    3: {'plain': {'add': 3, 'cmla': 4}, 'scale': {'add': 2, 'mul': 1, 'fma': 1, 'cmla': 4}},
    4: {'plain': {'add': 6, 'cadd': 2}, 'scale': {'add': 2, 'mul': 1, 'fma': 4, 'cmla': 2}},
    5: {'plain': {'add': 10, 'cmla': 8}, 'scale': {'add': 8, 'mul': 1, 'fma': 2, 'cmla': 8}},
    6: {'plain': {'add': 12, 'cmla': 8}, 'scale': {'add': 8, 'mul': 1, 'fma': 4, 'cmla': 8}},
    7: {'plain': {'add': 15, 'cmla': 18}, 'scale': {'add': 12, 'mul': 1, 'fma': 3, 'cmla': 18}},
    8: {'plain': {'add': 16, 'cadd': 6, 'fma': 4},
        'scale': {'add': 10, 'cadd': 2, 'mul': 1, 'fma': 10, 'cmla': 4}},
    9: {'plain': {'add': 22, 'cmla': 22}, 'scale': {'add': 20, 'mul': 1, 'fma': 2, 'cmla': 22}},
    10: {'plain': {'add': 30, 'cmla': 16}, 'scale': {'add': 24, 'mul': 1, 'fma': 6, 'cmla': 16}},
    11: {'plain': {'add': 25, 'cmla': 50}, 'scale': {'add': 20, 'mul': 1, 'fma': 5, 'cmla': 50}},
    12: {'plain': {'add': 30, 'cmla': 16, 'cadd': 6},
         'scale': {'add': 18, 'mul': 3, 'fma': 12, 'cmla': 22}},
}


def size_1(k):
    k.store(0, k.smul(k.load(0)))


def size_2(k):
    x0, x1 = k.points()
    s1 = k.smul(x1)
    k.store_all([k.sfma(s1, x0), k.snms(s1, x0)])


def size_3(k):
    k.store_all(dft3_of(k, k.points(), scaled=True))


def size_4(k):
    k.store_all(dft4(k, k.points(), scaled=True))


def size_5(k):
    k.store_all(sympair(k, k.points(), scaled=True))


def size_6(k):
    # Prime factor 2 x 3: butterflies on (x0, x3), (x2, x5), (x4, x1), then the 3-point DFT
    # of the sums (y0, y4, y2) and of the differences (y3, y1, y5).
    k.store_all(pfa_2xP(k, k.points(), dft3_of, scaled=True))


def size_7(k):
    k.store_all(sympair(k, k.points(), scaled=True))


def size_8(k):
    k.store_all(dft8(k, k.points(), scaled=True))


def size_9(k):
    k.store_all(dft9(k, k.points(), scaled=True, shared_sum=True))


def size_10(k):
    # Prime factor 2 x 5: butterflies on (x0, x5), (x2, x7), (x4, x9), (x6, x1), (x8, x3),
    # then the 5-point DFTs of the sums (y0, y6, y2, y8, y4) and differences (y5, y1, ...).
    k.store_all(pfa10(k, k.points(), scaled=True))


def size_11(k):
    # Its symmetric pairs need more registers than the smaller sizes: the ten twiddles are
    # read in every step rather than held.
    k.twiddles_every_step = True
    k.store_all(sympair(k, k.points(), scaled=True))


def size_12(k):
    # Prime factor 4 x 3: 4-point butterflies on {0, 3, 6, 9}, {4, 7, 10, 1}, {8, 11, 2, 5},
    # then 3-point DFTs; output (9 k1 + 4 k2) mod 12.
    k.store_all(pfa12(k, k.points(), scaled=True))
