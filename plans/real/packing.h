// Packing routines of the real-to-complex plans, on SVE vectors. Counts are int64; rows are
// pointers to real values, spectra and sequences pointers to interleaved complex values.
//
// A half spectrum of a real row of n values holds floor(n/2) + 1 bins X[0 .. n/2]. Two real
// rows are transformed together as one complex sequence z = row0 + i row1 (pair packing);
// a row of even length n is transformed as n/2 complex values z[j] = x[2j] + i x[2j+1],
// whose h-point spectrum Z is post-processed into X with the twiddles
// tw[k - 1] = exp(-i pi k / h), k = 1 .. floor(h/2) (half-length packing).
//
// The spectral routines move L bins from the low end and the L mirrored bins from the high
// end per step, and one predicated step for what remains; only the bins a routine is given
// are read and written.
#pragma once

#include <cstdint>

#include "kernels/precision.h"

namespace zelk::fft::sve256 {

// z[k] = row0[k] + i row1[k] (row1 absent: + i 0), k < n.
void interleaveRows(int64_t n, const Element* row0, const Element* row1, Element* z);
void interleaveRowSingle(int64_t n, const Element* row, Element* z);

// row0[k] = Re z[k], row1[k] = Im z[k], k < n.
void splitComplexToRows(int64_t n, const Element* z, Element* row0, Element* row1);
void splitComplexToRowSingle(int64_t n, const Element* z, Element* row);

// From z, the n-point DFT of row0 + i row1, the half spectra X of row0 and Y of row1.
// Bin 0 (and bin n/2 of an even n) have an imaginary part of exactly 0.
void splitSpectra(int64_t n, const Element* z, Element* X, Element* Y);

// The half spectrum of a single real row from z, the DFT of row + i 0: the first n + 1
// values of z, with the imaginary parts of bin 0 (and of bin n/2 of an even n) set to 0.
void copyRow(int64_t n, const Element* src, Element* dst);

// The full spectrum z whose backward DFT has the real rows of the half spectra X and Y as its
// real and imaginary parts, or the Hermitian extension of X alone; the imaginary parts of
// bin 0 and of bin n/2 of an even n are ignored (those bins of a real row are real). The
// Bins forms read bin floor(n/2) from binX and binY (or bin) and the half spectra only at
// bins 0 .. floor(n/2) - 1.
void mergeHalfSpectra(int64_t n, const Element* X, const Element* Y, Element* z);
void mergeHalfSpectraSingle(int64_t n, const Element* X, Element* z);
void mergeHalfSpectraBins(int64_t n, const Element* X, const Element* binX, const Element* Y,
                          const Element* binY, Element* z);
void mergeHalfSpectraSingleBins(int64_t n, const Element* X, const Element* bin, Element* z);

// Forward post-processing in place: Z[0 .. h-1], the h-point forward DFT of the packed
// row, becomes X[0 .. h], whose bins 0 and h have an imaginary part of exactly 0.
void rcPostprocess(int64_t h, const Element* tw, Element* row);

// Backward pre-processing: X[0 .. h] becomes Z[0 .. h-1], whose backward h-point DFT is
// x[2j] + i x[2j+1] (unnormalised); the imaginary parts of X[0] and X[h] are ignored and
// X[h] stays in place. The Bins form reads X[h] from bin, the Ooplace form reads X from in
// and writes Z to out.
void rcPreprocess(int64_t h, const Element* tw, Element* row);
void rcPreprocessBins(int64_t h, const Element* tw, Element* row, const Element* bin);
void rcPreprocessOoplace(int64_t h, const Element* tw, const Element* in, Element* out);

}  // namespace zelk::fft::sve256
