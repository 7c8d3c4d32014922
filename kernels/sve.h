// Vector operations of the generated kernels, for the three element types.
//
// The generated bodies are written against `VecOps<T>`: one name per operation whatever T
// is, each a single SVE instruction (or, for the double-precision lane moves that have no
// 128-bit form in the base instruction set, a short fixed sequence). Operations on complex
// lanes reinterpret a vector as one unsigned element per complex value (32 bits in half
// precision, 64 bits in single precision). Values are the sizeless ACLE types: the kernels
// keep them in locals (captured by reference where a loop body needs them), which clang
// keeps in registers. The fixed-length vector type `Stored` serves only the elements of a
// step's working array, which clang keeps in registers or in stack slots of its own as
// register pressure asks.
#pragma once

#include <arm_fp16.h>
#include <arm_sve.h>

#include <cstdint>

#include "kernels/precision.h"

#if !defined(__ARM_FEATURE_SVE_BITS) || __ARM_FEATURE_SVE_BITS != 256
#error "the kernels are built for 256-bit SVE vectors (-msve-vector-bits=256)"
#endif

#define ZK_INLINE inline __attribute__((always_inline))
#define ZK_LAMBDA_INLINE __attribute__((always_inline))

namespace zelk::fft::sve256 {

// Constants shared by every kernel of a library (kernels/constants_*.cpp): 16-byte unit
// roots replicated into every 128-bit segment by the loads, and per-lane twiddle vectors.
template <class T>
struct KernelConstants {
    static constexpr int poolEntries = 51;
    static constexpr int perEntry = 16 / int(sizeof(T));
    static constexpr int perVector = 32 / int(sizeof(T));
};
extern const Element unitRootPool[KernelConstants<Element>::poolEntries][KernelConstants<Element>::perEntry];
extern const Element blockTwidVectors[][KernelConstants<Element>::perVector];
extern const int blockTwidVectorCount;

template <class T>
struct Ops;

// What differs between the element types: vector types, predicates and lane moves.
template <>
struct Ops<float> {
    using T = float;
    using V = svfloat32_t;
    // A whole vector as an object (an element of a step's working array).
    typedef svfloat32_t Stored __attribute__((arm_sve_vector_bits(256)));
    using C = svuint64_t;  // one complex value per element
    static constexpr int L = 4;
    static ZK_INLINE svbool_t all() { return svptrue_b32(); }
    template <int W>
    static ZK_INLINE svbool_t pw() {
        if constexpr (W == L) return svptrue_b32();
        else return svwhilelt_b32(0, 2 * W);
    }
    template <int W>
    static ZK_INLINE svbool_t cw() { return svwhilelt_b64(0, W); }
    static ZK_INLINE svbool_t firstElements(int64_t n) { return svwhilelt_b32(int64_t(0), n); }
    // One complex value broadcast to every lane (a 64-bit replicating load).
    static ZK_INLINE V dupComplex(const T* p) {
        uint64_t bits;
        __builtin_memcpy(&bits, p, sizeof(bits));
        return asV(svdup_u64(bits));
    }
    static ZK_INLINE C asC(V v) { return svreinterpret_u64(v); }
    static ZK_INLINE V asV(C c) { return svreinterpret_f32(c); }
    static ZK_INLINE V dup(T x) { return svdup_f32(x); }
    static ZK_INLINE const T* mem(const T* p) { return p; }
    static ZK_INLINE T* mem(T* p) { return p; }
    static ZK_INLINE T fmaS(T acc, T a, T c) { return __builtin_fmaf(a, c, acc); }
    static ZK_INLINE T fmsS(T acc, T a, T c) { return __builtin_fmaf(-a, c, acc); }
    static ZK_INLINE T nmsS(T a, T b, T c) { return __builtin_fmaf(b, c, -a); }
    static ZK_INLINE V swapParts(V a) { return asV(svrevw_x(svptrue_b64(), asC(a))); }
    static ZK_INLINE V insr0(V a) { return asV(svinsr(asC(a), uint64_t(0))); }
    template <int I>
    static ZK_INLINE V dupLane(V a) { return asV(svdup_lane(asC(a), I)); }
};

template <>
struct Ops<_Float16> {
    using T = _Float16;
    using V = svfloat16_t;
    // A whole vector as an object (an element of a step's working array).
    typedef svfloat16_t Stored __attribute__((arm_sve_vector_bits(256)));
    using C = svuint32_t;
    static constexpr int L = 8;
    static ZK_INLINE svbool_t all() { return svptrue_b16(); }
    template <int W>
    static ZK_INLINE svbool_t pw() {
        if constexpr (W == L) return svptrue_b16();
        else return svwhilelt_b16(0, 2 * W);
    }
    template <int W>
    static ZK_INLINE svbool_t cw() { return svwhilelt_b32(0, W); }
    static ZK_INLINE svbool_t firstElements(int64_t n) { return svwhilelt_b16(int64_t(0), n); }
    // One complex value broadcast to every lane (a 32-bit replicating load).
    static ZK_INLINE V dupComplex(const T* p) {
        uint32_t bits;
        __builtin_memcpy(&bits, p, sizeof(bits));
        return asV(svdup_u32(bits));
    }
    static ZK_INLINE C asC(V v) { return svreinterpret_u32(v); }
    static ZK_INLINE V asV(C c) { return svreinterpret_f16(c); }
    static ZK_INLINE V dup(T x) { return svdup_f16(x); }
    // The intrinsics take the storage type float16_t; _Float16 has the same layout.
    static ZK_INLINE const float16_t* mem(const T* p) { return reinterpret_cast<const float16_t*>(p); }
    static ZK_INLINE float16_t* mem(T* p) { return reinterpret_cast<float16_t*>(p); }
    static ZK_INLINE T fmaS(T acc, T a, T c) { return vfmah_f16(acc, a, c); }
    static ZK_INLINE T fmsS(T acc, T a, T c) { return vfmsh_f16(acc, a, c); }
    static ZK_INLINE T nmsS(T a, T b, T c) { return vfmah_f16(-a, b, c); }
    static ZK_INLINE V swapParts(V a) { return asV(svrevh_x(svptrue_b32(), asC(a))); }
    static ZK_INLINE V insr0(V a) { return asV(svinsr(asC(a), uint32_t(0))); }
    template <int I>
    static ZK_INLINE V dupLane(V a) { return asV(svdup_lane(asC(a), I)); }
};

template <>
struct Ops<double> {
    using T = double;
    using V = svfloat64_t;
    // A whole vector as an object (an element of a step's working array).
    typedef svfloat64_t Stored __attribute__((arm_sve_vector_bits(256)));
    static constexpr int L = 2;
    static ZK_INLINE svbool_t all() { return svptrue_b64(); }
    template <int W>
    static ZK_INLINE svbool_t pw() {
        if constexpr (W == L) return svptrue_b64();
        else return svwhilelt_b64(0, 2 * W);
    }
    static ZK_INLINE V dup(T x) { return svdup_f64(x); }
    static ZK_INLINE svbool_t firstElements(int64_t n) { return svwhilelt_b64(int64_t(0), n); }
    // One complex value broadcast to both lanes (a 128-bit replicating load).
    static ZK_INLINE V dupComplex(const T* p) { return svld1rq(svptrue_b64(), p); }
    static ZK_INLINE const T* mem(const T* p) { return p; }
    static ZK_INLINE T* mem(T* p) { return p; }
    static ZK_INLINE T fmaS(T acc, T a, T c) { return __builtin_fma(a, c, acc); }
    static ZK_INLINE T fmsS(T acc, T a, T c) { return __builtin_fma(-a, c, acc); }
    static ZK_INLINE T nmsS(T a, T b, T c) { return __builtin_fma(b, c, -a); }
    static ZK_INLINE V swapParts(V a) { return svtrn1(svtrn2(a, a), a); }
    static ZK_INLINE V insr0(V a) { return svext(svdup_f64(0), a, 2); }
    template <int I>
    static ZK_INLINE V dupLane(V a) { return svdupq_lane(a, I); }
};

// x as a value the optimiser knows nothing about: it can neither rebuild it from the values
// it was formed from nor move work that uses it out of a loop. The loop shells pass their
// advancing pointers and offsets through it once per step, so that clang addresses each
// point from a base and a register offset (or an immediate vector offset) instead of
// deriving one pointer per point (an add chain in every step, or pointers that spill), and
// loop strength reduction does not turn scaled register offsets back into adds. It emits no
// instruction.
template <class X>
ZK_INLINE X opaque(X x) {
    asm("" : "+r"(x));
    return x;
}

// The operations the generated bodies call, written once on top of the per-type parts.
template <class T>
struct VecOps : Ops<T> {
    using B = Ops<T>;
    using V = typename B::V;
    using Stored = typename B::Stored;
    using B::all;
    using B::L;

    static ZK_INLINE V zero() { return B::dup(T(0)); }

    // Loads and stores of the first W complex values of a block.
    template <int W>
    static ZK_INLINE V ld(const T* p) { return svld1(B::template pw<W>(), B::mem(p)); }
    template <int W>
    static ZK_INLINE void st(T* p, V v) { svst1(B::template pw<W>(), B::mem(p), v); }
    // The same, `n` vector lengths from p (0 <= n < 8: an immediate offset of the instruction).
    template <int W>
    static ZK_INLINE V ldAt(const T* p, int64_t n) { return svld1_vnum(B::template pw<W>(), B::mem(p), n); }
    template <int W>
    static ZK_INLINE void stAt(T* p, int64_t n, V v) { svst1_vnum(B::template pw<W>(), B::mem(p), n, v); }

    // Constants.
    static ZK_INLINE V pool(int entry) { return poolAt(&unitRootPool[entry][0]); }
    // The pool entry at p, in every 128-bit segment.
    static ZK_INLINE V poolAt(const T* p) { return svld1rq(all(), B::mem(p)); }
    template <int W>
    static ZK_INLINE V twid(int entry) { return svld1(B::template pw<W>(), B::mem(&blockTwidVectors[entry][0])); }
    template <bool S>
    static ZK_INLINE V scaleVec(const void* aux) {
        if constexpr (S) return B::dup(*static_cast<const T*>(aux));
        else return zero();
    }
    template <bool S>
    static ZK_INLINE T scaleScalar(const void* aux) {
        if constexpr (S) return *static_cast<const T*>(aux);
        else return T(0);
    }

    // Column twiddle m of the group at aux, broadcast to every lane (column-twiddle kernels
    // only), and the product of a point with it: rotation R (90, or 270 forward) and then
    // rotation 0 on a zeroed accumulator.
    template <bool W>
    static ZK_INLINE V colTwid(const void* aux, int m) {
        if constexpr (W) return B::dupComplex(static_cast<const T*>(aux) + 2 * m);
        else return zero();
    }
    template <bool W, int R>
    static ZK_INLINE V twmul(V x, V tw, V z) {
        if constexpr (W) return cmla<0>(cmla<R>(z, tw, x), tw, x);
        else return x;
    }

    // Arithmetic on whole vectors.
    static ZK_INLINE V add(V a, V b) { return svadd_x(all(), a, b); }
    static ZK_INLINE V sub(V a, V b) { return svsub_x(all(), a, b); }
    static ZK_INLINE V neg(V a) { return svneg_x(all(), a); }
    static ZK_INLINE V mul(V a, V c) { return svmul_x(all(), a, c); }
    static ZK_INLINE V fma(V acc, V a, V c) { return svmla_x(all(), acc, a, c); }
    static ZK_INLINE V fms(V acc, V a, V c) { return svmls_x(all(), acc, a, c); }
    template <int R>
    static ZK_INLINE V cadd(V a, V b) { return svcadd_x(all(), a, b, R); }
    template <int R>
    static ZK_INLINE V cmla(V acc, V c, V x) { return svcmla_x(all(), acc, c, x, R); }

    // Scalar arithmetic (the smallest sizes work on real and imaginary parts directly).
    static ZK_INLINE T add(T a, T b) { return a + b; }
    static ZK_INLINE T sub(T a, T b) { return a - b; }
    static ZK_INLINE T neg(T a) { return -a; }
    static ZK_INLINE T mul(T a, T c) { return a * c; }
    static ZK_INLINE T fma(T acc, T a, T c) { return B::fmaS(acc, a, c); }
    static ZK_INLINE T fms(T acc, T a, T c) { return B::fmsS(acc, a, c); }
    static ZK_INLINE T nms(T a, T b, T c) { return B::nmsS(a, b, c); }
    static ZK_INLINE V nms(V a, V b, V c) { return svnmls_x(all(), a, b, c); }

    // Direction: the forward kernels exchange sum and difference where the backward ones
    // form U + V and U - V.
    template <bool F, class X>
    static ZK_INLINE X addF(X a, X b) {
        if constexpr (F) return sub(a, b);
        else return add(a, b);
    }
    template <bool F, class X>
    static ZK_INLINE X subF(X a, X b) {
        if constexpr (F) return add(a, b);
        else return sub(a, b);
    }
    template <bool Second, class X>
    static ZK_INLINE X pick(X a, X b) {
        if constexpr (Second) return b;
        else return a;
    }

    // Scaling folded into a stage: each degenerates to the plain operation when !S.
    template <bool S, class X>
    static ZK_INLINE X smul(X a, X s) {
        if constexpr (S) return mul(a, s);
        else return a;
    }
    template <bool S, class X>
    static ZK_INLINE X sfma(X a, X b, X s) {
        if constexpr (S) return fma(a, b, s);
        else return add(a, b);
    }
    template <bool S, class X>
    static ZK_INLINE X sfms(X a, X b, X s) {
        if constexpr (S) return fms(a, b, s);
        else return sub(a, b);
    }
    // s b - a (fused) when scaled, b - a otherwise.
    template <bool S, class X>
    static ZK_INLINE X snms(X a, X b, X s) {
        if constexpr (S) return nms(a, b, s);
        else return sub(b, a);
    }
    template <bool S, int R>
    static ZK_INLINE V scadd(V a, V b, V s) {
        if constexpr (S) return cmla<R>(a, s, b);
        else return cadd<R>(a, b);
    }

    // Lane moves on whole complex values.
    static ZK_INLINE V zip1(V a, V b) {
        if constexpr (L == 2) return svsel(B::template pw<1>(), a, svext(b, b, 2));
        else return B::asV(svzip1(B::asC(a), B::asC(b)));
    }
    static ZK_INLINE V zip2(V a, V b) {
        if constexpr (L == 2) return svsel(B::template pw<1>(), svext(a, a, 2), b);
        else return B::asV(svzip2(B::asC(a), B::asC(b)));
    }
    static ZK_INLINE V uzp1(V a, V b) {
        if constexpr (L == 2) return zip1(a, b);
        else return B::asV(svuzp1(B::asC(a), B::asC(b)));
    }
    static ZK_INLINE V uzp2(V a, V b) {
        if constexpr (L == 2) return zip2(a, b);
        else return B::asV(svuzp2(B::asC(a), B::asC(b)));
    }
    static ZK_INLINE V trn1(V a, V b) {
        if constexpr (L == 2) return zip1(a, b);
        else return B::asV(svtrn1(B::asC(a), B::asC(b)));
    }
    static ZK_INLINE V trn2(V a, V b) {
        if constexpr (L == 2) return zip2(a, b);
        else return B::asV(svtrn2(B::asC(a), B::asC(b)));
    }
    template <int K>
    static ZK_INLINE V ext(V a, V b) { return svext(a, b, 2 * K); }
    template <int W>
    static ZK_INLINE V sel(V a, V b) { return svsel(B::template pw<W>(), a, b); }
    // Lanes Lo .. Hi-1 moved to the bottom, zeros above.
    template <int Lo, int Hi>
    static ZK_INLINE V compact(V a) {
        if constexpr (Lo == 0) return sel<Hi>(a, zero());
        else if constexpr (L == 2) return svext(a, zero(), 2);
        else return B::asV(svcompact(svbic_z(svptrue_b8(), B::template cw<Hi>(), B::template cw<Lo>()),
                                     B::asC(a)));
    }
};

}  // namespace zelk::fft::sve256
