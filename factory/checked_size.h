// Sizes that a host's numbers enter (lengths, strides, counts, distances and the extents,
// workspaces and tables that follow from them): int64 sums and products that are either
// exact or known not to fit. A size that does not fit stays so through every later step,
// so one test at the end decides whether a request can be served at all. A count of
// elements of T is served only when its bytes fit in int64 as well: no array holds more,
// and every pointer offset the plans form must be a valid byte offset.
#pragma once

#include <cstdint>
#include <limits>

namespace zelk::fft::sve256 {

class CheckedSize {
   public:
    constexpr CheckedSize(int64_t value) : v(value) {}

    static constexpr CheckedSize tooLarge() {
        CheckedSize s(0);
        s.ok = false;
        return s;
    }
    // A workspace as the plans report it: unsigned, and beyond int64 it does not fit.
    static constexpr CheckedSize ofWorkspace(uint64_t w) {
        return w <= uint64_t(std::numeric_limits<int64_t>::max()) ? CheckedSize(int64_t(w)) : tooLarge();
    }

    constexpr bool fits() const { return ok; }
    // Whether this many elements of T fit in an array: their bytes fit in int64.
    template <class T>
    constexpr bool addressable() const {
        return (*this * int64_t(sizeof(T))).fits();
    }
    // The workspace that a plan reports: the value, or a count above every int64, which the
    // factories never hand out (a plan of that workspace is refused).
    constexpr uint64_t workspace() const { return ok ? uint64_t(v) : std::numeric_limits<uint64_t>::max(); }

    constexpr CheckedSize magnitude() const { return v < 0 ? CheckedSize(0) - *this : *this; }

    friend constexpr CheckedSize operator+(CheckedSize a, CheckedSize b) {
        CheckedSize r(0);
        r.ok = a.ok && b.ok && !__builtin_add_overflow(a.v, b.v, &r.v);
        return r;
    }
    friend constexpr CheckedSize operator-(CheckedSize a, CheckedSize b) {
        CheckedSize r(0);
        r.ok = a.ok && b.ok && !__builtin_sub_overflow(a.v, b.v, &r.v);
        return r;
    }
    friend constexpr CheckedSize operator*(CheckedSize a, CheckedSize b) {
        CheckedSize r(0);
        r.ok = a.ok && b.ok && !__builtin_mul_overflow(a.v, b.v, &r.v);
        return r;
    }
    CheckedSize& operator+=(CheckedSize b) { return *this = *this + b; }
    CheckedSize& operator*=(CheckedSize b) { return *this = *this * b; }

   private:
    int64_t v;
    bool ok = true;
};

// Whether a workspace of elements of T that a plan reports can be handed to a host.
template <class T>
constexpr bool workspaceFits(uint64_t w) {
    return CheckedSize::ofWorkspace(w).addressable<T>();
}

}  // namespace zelk::fft::sve256
