// Length factorisers: split one length into at most three kernel sizes (or a run of
// radix-16 stages), first from the split tables, then by fixed searches over the size lists.
#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <span>
#include <tuple>

#include "factory/planning.h"
#include "kernels/sizes.h"

namespace zelk::fft::sve256 {
namespace {

// Column-kernel sizes that can be a stage of a split: all but the trivial size 1.
constexpr std::span<const int32_t> stageSizes = std::span(colCodeletSizes).subspan(1);

// Products of two and of three of the largest kernel sizes: no split search beyond these.
constexpr int64_t twoFactorLimit = 64 * 64;
constexpr int64_t threeFactorLimit = 64 * 64 * 64;

constexpr int64_t int64Max = std::numeric_limits<int64_t>::max();

bool isStageSize(int64_t n) {
    return n >= 2 && contains(colCodeletSizes, n);
}
bool isPowerOfTwo(int64_t n) {
    return n > 0 && (n & (n - 1)) == 0;
}

int log2Exact(int64_t powerOfTwo) {
    int k = 0;
    while ((int64_t(1) << k) < powerOfTwo) ++k;
    return k;
}

// Appends the record words to list (when given) and returns the factor count.
int appendRecord(FactorList* list, std::initializer_list<int64_t> words) {
    if (list)
        for (int64_t w : words) list->push_back(int32_t(w));
    return int(words.size()) - 1;
}

int splitFromTable(const SplitTable& table, int64_t n, FactorList* list) {
    const auto it = table.find(n);
    if (it == table.end()) return 0;
    const SizeSplit& s = it->second;
    switch (s.kind) {
        case 0: return 0;
        case 1: return appendRecord(list, {2, s.middle, s.inner});
        case 2: return appendRecord(list, {3, s.outer, s.middle, s.inner});
        default: std::abort();  // the built-in tables hold kinds 1 and 2 only
    }
}

// One split found by a search: n = a * b * c (c = 1 for two factors), a being the factor
// searched first. Ties go to the smaller sum, then the smaller a, then the smaller b; with
// preferLanes > 0, an a that is a multiple of preferLanes beats any a that is not.
struct Candidate {
    int64_t a, b, c;
    int64_t sum() const { return a + b + c; }
};

bool replaces(const Candidate& x, const Candidate& best, int preferLanes) {
    if (preferLanes > 0) {
        const bool xAligned = x.a % preferLanes == 0;
        const bool bestAligned = best.a % preferLanes == 0;
        if (xAligned != bestAligned) return xAligned;
    }
    return std::make_tuple(x.sum(), x.a, x.b) < std::make_tuple(best.sum(), best.a, best.b);
}

// n = a * t with a from firsts and t a stage size; record [2, t, a].
int searchTwo(int64_t n, std::span<const int32_t> firsts, int preferLanes, FactorList* list) {
    bool found = false;
    Candidate best{};
    for (int64_t a : firsts) {
        if (n % a != 0 || !isStageSize(n / a)) continue;
        const Candidate x{a, n / a, 1};
        if (!found || replaces(x, best, preferLanes)) best = x;
        found = true;
    }
    return found ? appendRecord(list, {2, best.b, best.a}) : 0;
}

// n = a * b * c with a from firsts, b and c stage sizes; record [3, c, b, a].
int searchThree(int64_t n, std::span<const int32_t> firsts, int preferLanes, FactorList* list) {
    bool found = false;
    Candidate best{};
    for (int64_t a : firsts) {
        if (n % a != 0) continue;
        for (int64_t b : stageSizes) {
            if ((n / a) % b != 0 || !isStageSize(n / a / b)) continue;
            const Candidate x{a, b, n / a / b};
            if (!found || replaces(x, best, preferLanes)) best = x;
            found = true;
        }
    }
    return found ? appendRecord(list, {3, best.c, best.b, best.a}) : 0;
}

// Contiguous radix-16 tail: n = w * 2^k with w in 8..15 (k >= 9 since n >= 4096).
int splitRadix16Tail(int64_t n, FactorList* list) {
    for (int64_t w = 8; w <= 15; ++w) {
        if (n % w != 0 || !isPowerOfTwo(n / w)) continue;
        const int u = log2Exact(n / w) - 4;
        const int64_t run = radix16Run + u / 4;
        switch (u % 4) {
            case 0: return appendRecord(list, {3, w, run, 16});
            case 1: return appendRecord(list, {3, 2 * w, run, 16});
            case 2: return appendRecord(list, {3, 2 * w, run, 32});
            default:
                return w <= 10 ? appendRecord(list, {3, 4 * w, run, 32})
                               : appendRecord(list, {3, 2 * w, run, 64});
        }
    }
    return 0;
}

// Stage cost of the strided radix-16 search: the cheapest stages are 18 to 30.
int64_t stageCost(int64_t x) {
    return std::max(x / 16, 2 * (16 / x));
}

// Calls visit(u, d) for every pair of the strided radix-16 search (u, d stage sizes,
// u >= L, d a multiple of L not above u), in search order.
template <class T, class Visit>
void forEachRadix16Pair(Visit visit) {
    constexpr int L = lanesPerVector<T>;
    for (int64_t u : stageSizes) {
        if (u < L) continue;
        for (int64_t d = L; d <= u; d += L)
            if (isStageSize(d)) visit(u, d);
    }
}

// Strided radix-16 split: n = u * 16^j * d with j >= 1; record [3, u, 16^j, d].
template <class T>
int splitStridedRadix16(int64_t n, FactorList* list) {
    int64_t bestCost = 512;
    int64_t bestU = 0, bestD = 0, bestJ = 0;
    forEachRadix16Pair<T>([&](int64_t u, int64_t d) {
        if (n % u != 0 || (n / u) % d != 0) return;
        int64_t v = n / u / d;
        int64_t j = 0;
        while (v >= 16 && v % 16 == 0) v /= 16, ++j;
        const int64_t cost = stageCost(u) + stageCost(d);
        if (v == 1 && j >= 1 && cost < bestCost) bestCost = cost, bestU = u, bestD = d, bestJ = j;
    });
    return bestJ ? appendRecord(list, {3, bestU, radix16Run + bestJ, bestD}) : 0;
}

// Smallest start * growth^j (j >= 0) that is >= n, capped at int64Max + 1.
using Wide = unsigned __int128;
Wide smallestGrowthAtLeast(int64_t n, Wide start, int64_t growth) {
    Wide v = start;
    while (v < Wide(n)) v *= Wide(growth);
    return std::min(v, Wide(int64Max) + 1);
}

int64_t narrow(Wide v) {
    return v > Wide(int64Max) ? -1 : int64_t(v);
}

// Steps up from n while the searches can still succeed; above that range the factoriser
// splits exactly the lengths that above() enumerates, so the answer is computed directly.
template <class Split, class Above>
int64_t nextSplitLength(int64_t n, Split split, Above above) {
    // No length below 1 splits, and 1 always does.
    for (n = std::max<int64_t>(n, 1); n <= threeFactorLimit; ++n)
        if (split(n, nullptr)) return n;
    return above(n);
}

}  // namespace

template <class T>
int factorContiguousDim(int64_t n, FactorList* list) {
    if (int k = splitFromTable(contiguousSplitTable, n, list)) return k;
    constexpr auto& block = blockCodeletSizes<T>;
    if (n <= block.back() && contains(block, n)) return appendRecord(list, {1, n});
    if (n >= twoFactorLimit) {
        if (int k = splitRadix16Tail(n, list)) return k;
    }
    if (n <= twoFactorLimit) {
        if (int k = searchTwo(n, rowCodeletSizes, lanesPerVector<T>, list)) return k;
    }
    if (n > threeFactorLimit) return 0;
    return searchThree(n, rowCodeletSizes, lanesPerVector<T>, list);
}

template <class T>
int factorStridedDim(int64_t n, FactorList* list) {
    if (int k = splitFromTable(stridedSplitTable, n, list)) return k;
    if (n <= 64 && contains(colCodeletSizes, n)) return appendRecord(list, {1, n});
    if (n >= twoFactorLimit) {
        if (int k = splitStridedRadix16<T>(n, list)) return k;
    }
    if (n <= twoFactorLimit) {
        if (int k = searchTwo(n, stageSizes, 0, list)) return k;
    }
    if (n > threeFactorLimit) return 0;
    return searchThree(n, stageSizes, 0, list);
}

template <class T>
int64_t nextContiguousLength(int64_t n) {
    // Above the search range only w * 2^k (w from 8 to 15) split.
    return nextSplitLength(n, factorContiguousDim<T>, [](int64_t from) {
        Wide best = Wide(int64Max) + 1;
        for (int64_t w = 8; w <= 15; ++w) best = std::min(best, smallestGrowthAtLeast(from, w, 2));
        return narrow(best);
    });
}

template <class T>
int64_t nextStridedLength(int64_t n) {
    // Above the search range only u * 16^j * d of the radix-16 search split.
    return nextSplitLength(n, factorStridedDim<T>, [](int64_t from) {
        Wide best = Wide(int64Max) + 1;
        forEachRadix16Pair<T>([&](int64_t u, int64_t d) {
            best = std::min(best, smallestGrowthAtLeast(from, Wide(u * d) * 16, 16));
        });
        return narrow(best);
    });
}

template <class T>
int64_t bluesteinLength(int64_t n) {
    if (n > (int64Max - 1) / 2 + 1) return -1;  // 2n - 1 itself does not fit
    return nextContiguousLength<T>(2 * n - 1);
}

template int factorContiguousDim<Element>(int64_t, FactorList*);
template int factorStridedDim<Element>(int64_t, FactorList*);
template int64_t nextContiguousLength<Element>(int64_t);
template int64_t nextStridedLength<Element>(int64_t);
template int64_t bluesteinLength<Element>(int64_t);

}  // namespace zelk::fft::sve256
