// Vector routines of the Bluestein plans: products of complex sequences with a chirp or with
// the transformed chirp filter. Counts are complex values; pointers address interleaved
// (re, im) values of T; every routine works on whole vectors of L complex values.
#pragma once

#include <cstdint>

#include "kernels/precision.h"

namespace zelk::fft::sve256 {

// x[i] = w[i] x[i] (or conj(w[i]) x[i]) for i < count, count a multiple of L; nothing for
// count < 1.
void pointwiseMultiply(int64_t count, const Element* w, Element* x);
void pointwiseMultiplyConj(int64_t count, const Element* w, Element* x);

// out[i] = chirp[i] in[i] (or conj(chirp[i]) in[i]) for i < n and 0 for n <= i < mPadded
// (mPadded a multiple of L, at least n). The chirp is read in whole vectors (it is padded);
// the input only up to n.
void chirpPremultiply(int64_t n, int64_t mPadded, const Element* chirp, const Element* in,
                      Element* out);
void chirpPremultiplyConj(int64_t n, int64_t mPadded, const Element* chirp, const Element* in,
                          Element* out);

// out[i] = chirp[i] work[i] (or conj(chirp[i]) work[i]) for i < n; exactly n values are
// written, while chirp and work are read in whole vectors.
void chirpPostmultiply(int64_t n, const Element* chirp, const Element* work, Element* out);
void chirpPostmultiplyConj(int64_t n, const Element* chirp, const Element* work, Element* out);

// The same products with the input points (pre-multiply) or the output points
// (post-multiply) stride elements of T apart: in[i stride] and out[i stride] are the complex
// values at element offset i stride. Each vector of L points is gathered from (or scattered
// to) its strided positions; exactly the n points are read and written there, while the
// contiguous chirp, work and scratch sequences are read and written in whole vectors.
void chirpPremultiplyStrided(int64_t n, int64_t stride, int64_t mPadded, const Element* chirp,
                             const Element* in, Element* out);
void chirpPremultiplyConjStrided(int64_t n, int64_t stride, int64_t mPadded, const Element* chirp,
                                 const Element* in, Element* out);
void chirpPostmultiplyStrided(int64_t n, int64_t stride, const Element* chirp, const Element* work,
                              Element* out);
void chirpPostmultiplyConjStrided(int64_t n, int64_t stride, const Element* chirp,
                                  const Element* work, Element* out);

}  // namespace zelk::fft::sve256
