// Typed pixel kernels of the image class library: statistics, histograms,
// fill and pixel-type conversion of two-dimensional arrays of any stored
// element type (uint8, int16, uint16, int32, uint32, float32, float64).
//
// Two levels:
// - The pipelines themselves, one function per pipeline named after it, with
//   the pipeline's arguments in its order (Halide buffer descriptors and
//   scalars), through qorcim's dispatchers (AVX or SSE4.1 build, see
//   KernelRuntime.h).
// - Plane helpers (at the end) that take plain memory with 64-bit sizes,
//   pick the member by element type, split planes too large for one call
//   into bands of rows and combine the bands' results.
//
// Rules every pipeline follows:
// - Arrays are Halide buffers with stride 1 in dimension 0 (x); dimension 1
//   (y) may have any stride. Results of reductions are zero-dimensional
//   buffers of one element; a histogram is a one-dimensional int32 buffer.
// - The result is 0, or the runtime's negative halide_error_code_t of the
//   first failing entry check (element type, dimension count, stride, an
//   input not covering the region read, sizes of 2^31 or more, a mins
//   requirement below) or of a failed allocation of an intermediate. Then no
//   output is written (the runtime's error handler gets the message). The
//   result code must be checked: a refused call leaves the caller's result
//   storage as it was.
// - Every size is computed, 0 x 0 and 1 x 1 included; no schedule needs a
//   minimum width or height. An empty buffer still needs a host pointer: a
//   buffer without host memory makes the call a bounds query, which writes
//   the region it would access into the buffer, returns 0 and computes
//   nothing (Halide::Runtime::Buffer allocates no memory for zero extents).
// - Sums, quotients and bin numbers work on each value converted exactly to
//   float64; minima and maxima compare the values in their own type.
// - Thread-safe; nothing is kept between calls.
//
// NaN (float and double arrays):
// - never enters a minimum or a maximum. When no value of the array is a
//   number (all NaN, or the array is empty), the minimum is the starting
//   value +infinity and the maximum -infinity, as for an empty array;
// - enters sums: means and deviations of an array holding NaN are NaN;
// - counts in bin 0 of a histogram (plain and inverse).
#pragma once

#include "qorcim/Export.h"

#include <cstdint>

struct halide_buffer_t;

// The namespace keeps these symbols apart from qorimg's kernels of the same
// names (average_float, getminmax_float): a program loading both libraries
// must reach each library's own pipelines and runtime.
namespace lumivex::kernels::cim {

// ---------------------------------------------------------------------------
// Mean over a rectangle: average_<T> (input T, 2 dimensions; average float64,
// 0 dimensions).
//
// The columns start_x <= x < end_x and rows start_y <= y < end_y, in the
// input's own coordinates (ends exclusive); the rectangle must lie inside
// `input`. N = (end_x - start_x) x (end_y - start_y). Each value is divided by
// N and the quotients are summed per row (rows in parallel), then the row sums
// in increasing y. An empty rectangle (either end not above its start) gives
// 0 and reads nothing. average_float is the same pipeline as qorimg's.
QORCIM_EXPORT int average_uint8(halide_buffer_t* input, int32_t start_x, int32_t end_x, int32_t start_y, int32_t end_y,
                                halide_buffer_t* average);
QORCIM_EXPORT int average_int16(halide_buffer_t* input, int32_t start_x, int32_t end_x, int32_t start_y, int32_t end_y,
                                halide_buffer_t* average);
QORCIM_EXPORT int average_uint16(halide_buffer_t* input, int32_t start_x, int32_t end_x, int32_t start_y, int32_t end_y,
                                 halide_buffer_t* average);
QORCIM_EXPORT int average_int32(halide_buffer_t* input, int32_t start_x, int32_t end_x, int32_t start_y, int32_t end_y,
                                halide_buffer_t* average);
QORCIM_EXPORT int average_uint32(halide_buffer_t* input, int32_t start_x, int32_t end_x, int32_t start_y, int32_t end_y,
                                 halide_buffer_t* average);
QORCIM_EXPORT int average_float(halide_buffer_t* input, int32_t start_x, int32_t end_x, int32_t start_y, int32_t end_y,
                                halide_buffer_t* average);
QORCIM_EXPORT int average_double(halide_buffer_t* input, int32_t start_x, int32_t end_x, int32_t start_y, int32_t end_y,
                                 halide_buffer_t* average);

// ---------------------------------------------------------------------------
// Whole-array statistics. `input` (T, 2 dimensions) is read whole, columns
// and rows from 0: both mins must be 0 (other mins are refused with
// halide_error_code_access_out_of_bounds, or constraint_violated for an empty
// array). Minima and maxima are zero-dimensional buffers of T, means and
// deviations of float64.
//
// getminmax_<T>: the minimum and maximum (outputs minmax.0 and minmax.1 of
// the metadata), scanned on the calling thread. Starting values (also the
// result of an empty array): uint8 255 / 0, int16 32767 / -32768, uint16
// 65535 / 0, int32 2147483647 / -2147483648, uint32 4294967295 / 0, float
// and double +inf / -inf.
QORCIM_EXPORT int getminmax_uint8(halide_buffer_t* input, halide_buffer_t* minimum, halide_buffer_t* maximum);
QORCIM_EXPORT int getminmax_int16(halide_buffer_t* input, halide_buffer_t* minimum, halide_buffer_t* maximum);
QORCIM_EXPORT int getminmax_uint16(halide_buffer_t* input, halide_buffer_t* minimum, halide_buffer_t* maximum);
QORCIM_EXPORT int getminmax_int32(halide_buffer_t* input, halide_buffer_t* minimum, halide_buffer_t* maximum);
QORCIM_EXPORT int getminmax_uint32(halide_buffer_t* input, halide_buffer_t* minimum, halide_buffer_t* maximum);
QORCIM_EXPORT int getminmax_float(halide_buffer_t* input, halide_buffer_t* minimum, halide_buffer_t* maximum);
QORCIM_EXPORT int getminmax_double(halide_buffer_t* input, halide_buffer_t* minimum, halide_buffer_t* maximum);

// getminmaxavr_<T>: the minimum and maximum as getminmax_<T>, and the mean:
// each value divided by N = width x height, summed per row (rows in
// parallel), then over the rows. Metadata names minmaxavr.0, .1, .2. An
// empty array gives the starting values and mean 0.
QORCIM_EXPORT int getminmaxavr_uint8(halide_buffer_t* input, halide_buffer_t* minimum, halide_buffer_t* maximum,
                                     halide_buffer_t* mean);
QORCIM_EXPORT int getminmaxavr_int16(halide_buffer_t* input, halide_buffer_t* minimum, halide_buffer_t* maximum,
                                     halide_buffer_t* mean);
QORCIM_EXPORT int getminmaxavr_uint16(halide_buffer_t* input, halide_buffer_t* minimum, halide_buffer_t* maximum,
                                      halide_buffer_t* mean);
QORCIM_EXPORT int getminmaxavr_int32(halide_buffer_t* input, halide_buffer_t* minimum, halide_buffer_t* maximum,
                                     halide_buffer_t* mean);
QORCIM_EXPORT int getminmaxavr_uint32(halide_buffer_t* input, halide_buffer_t* minimum, halide_buffer_t* maximum,
                                      halide_buffer_t* mean);
QORCIM_EXPORT int getminmaxavr_float(halide_buffer_t* input, halide_buffer_t* minimum, halide_buffer_t* maximum,
                                     halide_buffer_t* mean);
QORCIM_EXPORT int getminmaxavr_double(halide_buffer_t* input, halide_buffer_t* minimum, halide_buffer_t* maximum,
                                      halide_buffer_t* mean);

// getdev_<T>: sqrt(S - average x average) with S the sum over the rows of
// (sum over the row of v x v / N). With `average` the array's mean this is
// the population standard deviation (divisor N). Nothing is clamped: a
// negative difference from rounding gives NaN. An empty array gives
// sqrt(-average^2) (0 for average 0, else NaN).
QORCIM_EXPORT int getdev_uint8(halide_buffer_t* input, double average, halide_buffer_t* output);
QORCIM_EXPORT int getdev_int16(halide_buffer_t* input, double average, halide_buffer_t* output);
QORCIM_EXPORT int getdev_uint16(halide_buffer_t* input, double average, halide_buffer_t* output);
QORCIM_EXPORT int getdev_int32(halide_buffer_t* input, double average, halide_buffer_t* output);
QORCIM_EXPORT int getdev_uint32(halide_buffer_t* input, double average, halide_buffer_t* output);
QORCIM_EXPORT int getdev_float(halide_buffer_t* input, double average, halide_buffer_t* output);
QORCIM_EXPORT int getdev_double(halide_buffer_t* input, double average, halide_buffer_t* output);

// ---------------------------------------------------------------------------
// Histograms: histogram_<T>, histogram_inverse_<T> (input T, 2 dimensions,
// both mins 0; histogram int32, 1 dimension).
//
// Bin width w = (fMax - fMin) / nBins; for each value v: s = (f64(v) - fMin)
// / w, b = s truncated toward zero and limited to 0 ... nBins - 1. Values
// below fMin count in bin 0, values at or above fMax in bin nBins - 1
// (whatever their size, infinities included); a NaN s counts in bin 0.
// With fMax == fMin, values above the bound count in the last bin, values
// below it and at it in bin 0. The inverse histogram counts each value in
// bin nBins - 1 - b instead, a NaN value in bin 0 (so the value at fMin
// counts in the last bin and the value at fMax in bin 0).
//
// The pipeline zeroes `histogram` itself and writes every bin of its region:
// bins 0 ... nBins - 1 that the buffer holds receive their counts, the
// buffer's other bins 0; counts of bins beyond the buffer are dropped. nBins
// = 1 counts every value in bin 0; nBins <= 0 counts nothing.
//
// Planes of any height are counted: partial histograms per strip of rows
// (strips in parallel, fewer of them the more bins there are), summed at the
// end. One partial histogram needs 4 bytes per bin, so a call fails with
// halide_error_code_buffer_allocation_too_large when nBins reaches 2^29.
QORCIM_EXPORT int histogram_uint8(halide_buffer_t* input, double fMin, double fMax, int32_t nBins,
                                  halide_buffer_t* histogram);
QORCIM_EXPORT int histogram_int16(halide_buffer_t* input, double fMin, double fMax, int32_t nBins,
                                  halide_buffer_t* histogram);
QORCIM_EXPORT int histogram_uint16(halide_buffer_t* input, double fMin, double fMax, int32_t nBins,
                                   halide_buffer_t* histogram);
QORCIM_EXPORT int histogram_int32(halide_buffer_t* input, double fMin, double fMax, int32_t nBins,
                                  halide_buffer_t* histogram);
QORCIM_EXPORT int histogram_uint32(halide_buffer_t* input, double fMin, double fMax, int32_t nBins,
                                   halide_buffer_t* histogram);
QORCIM_EXPORT int histogram_float(halide_buffer_t* input, double fMin, double fMax, int32_t nBins,
                                  halide_buffer_t* histogram);
QORCIM_EXPORT int histogram_double(halide_buffer_t* input, double fMin, double fMax, int32_t nBins,
                                   halide_buffer_t* histogram);

QORCIM_EXPORT int histogram_inverse_uint8(halide_buffer_t* input, double fMin, double fMax, int32_t nBins,
                                          halide_buffer_t* histogram);
QORCIM_EXPORT int histogram_inverse_int16(halide_buffer_t* input, double fMin, double fMax, int32_t nBins,
                                          halide_buffer_t* histogram);
QORCIM_EXPORT int histogram_inverse_uint16(halide_buffer_t* input, double fMin, double fMax, int32_t nBins,
                                           halide_buffer_t* histogram);
QORCIM_EXPORT int histogram_inverse_int32(halide_buffer_t* input, double fMin, double fMax, int32_t nBins,
                                          halide_buffer_t* histogram);
QORCIM_EXPORT int histogram_inverse_uint32(halide_buffer_t* input, double fMin, double fMax, int32_t nBins,
                                           halide_buffer_t* histogram);
QORCIM_EXPORT int histogram_inverse_float(halide_buffer_t* input, double fMin, double fMax, int32_t nBins,
                                          halide_buffer_t* histogram);
QORCIM_EXPORT int histogram_inverse_double(halide_buffer_t* input, double fMin, double fMax, int32_t nBins,
                                           halide_buffer_t* histogram);

// ---------------------------------------------------------------------------
// Fill: fill_<T> (fill T, 2 dimensions, any mins): every pixel of the region
// of `fill` becomes `value`.
QORCIM_EXPORT int fill_uint8(uint8_t value, halide_buffer_t* fill);
QORCIM_EXPORT int fill_int16(int16_t value, halide_buffer_t* fill);
QORCIM_EXPORT int fill_uint16(uint16_t value, halide_buffer_t* fill);
QORCIM_EXPORT int fill_int32(int32_t value, halide_buffer_t* fill);
QORCIM_EXPORT int fill_uint32(uint32_t value, halide_buffer_t* fill);
QORCIM_EXPORT int fill_float(float value, halide_buffer_t* fill);
QORCIM_EXPORT int fill_double(double value, halide_buffer_t* fill);

// ---------------------------------------------------------------------------
// Pixel-type conversion: changebits_<kind>_<S>_to_<D> (input S, 2
// dimensions; changebits D, 2 dimensions).
//
// `changebits` is written over its whole region (any mins) and
// changebits(x, y) depends on input(x, y) only, so `input` must cover that
// region. Input and output are distinct arrays, or the same memory with the
// same layout when S and D have the same size (each pixel is read once, then
// written once). All arithmetic of the first two kinds is float64; the
// conversion to an integer D truncates toward zero.
//
// Normalize mapping (S: double float int16 int32 uint8 uint16 uint32; D:
// int16 int32 uint8 uint16 uint32):
//   v = f64(input) x bscale + bzero
//   t = (v - minimum) / (maximum - minimum), limited to 0 ... 1; a NaN t
//       (NaN v, or 0/0) gives 1. maximum == minimum: v below minimum gives 0,
//       any other v 1.
//   uint8 t x 255, int16 t x 65535 - 32768, uint16 t x 65535,
//   int32 t x 4294967295 - 2147483648, uint32 t x 4294967295; truncated.
QORCIM_EXPORT int changebits_normalize_mapping_double_to_int16(halide_buffer_t* input, double bscale, double bzero,
                                                               double minimum, double maximum,
                                                               halide_buffer_t* changebits);
QORCIM_EXPORT int changebits_normalize_mapping_double_to_int32(halide_buffer_t* input, double bscale, double bzero,
                                                               double minimum, double maximum,
                                                               halide_buffer_t* changebits);
QORCIM_EXPORT int changebits_normalize_mapping_double_to_uint8(halide_buffer_t* input, double bscale, double bzero,
                                                               double minimum, double maximum,
                                                               halide_buffer_t* changebits);
QORCIM_EXPORT int changebits_normalize_mapping_double_to_uint16(halide_buffer_t* input, double bscale, double bzero,
                                                                double minimum, double maximum,
                                                                halide_buffer_t* changebits);
QORCIM_EXPORT int changebits_normalize_mapping_double_to_uint32(halide_buffer_t* input, double bscale, double bzero,
                                                                double minimum, double maximum,
                                                                halide_buffer_t* changebits);
QORCIM_EXPORT int changebits_normalize_mapping_float_to_int16(halide_buffer_t* input, double bscale, double bzero,
                                                              double minimum, double maximum,
                                                              halide_buffer_t* changebits);
QORCIM_EXPORT int changebits_normalize_mapping_float_to_int32(halide_buffer_t* input, double bscale, double bzero,
                                                              double minimum, double maximum,
                                                              halide_buffer_t* changebits);
QORCIM_EXPORT int changebits_normalize_mapping_float_to_uint8(halide_buffer_t* input, double bscale, double bzero,
                                                              double minimum, double maximum,
                                                              halide_buffer_t* changebits);
QORCIM_EXPORT int changebits_normalize_mapping_float_to_uint16(halide_buffer_t* input, double bscale, double bzero,
                                                               double minimum, double maximum,
                                                               halide_buffer_t* changebits);
QORCIM_EXPORT int changebits_normalize_mapping_float_to_uint32(halide_buffer_t* input, double bscale, double bzero,
                                                               double minimum, double maximum,
                                                               halide_buffer_t* changebits);
QORCIM_EXPORT int changebits_normalize_mapping_int16_to_int16(halide_buffer_t* input, double bscale, double bzero,
                                                              double minimum, double maximum,
                                                              halide_buffer_t* changebits);
QORCIM_EXPORT int changebits_normalize_mapping_int16_to_int32(halide_buffer_t* input, double bscale, double bzero,
                                                              double minimum, double maximum,
                                                              halide_buffer_t* changebits);
QORCIM_EXPORT int changebits_normalize_mapping_int16_to_uint8(halide_buffer_t* input, double bscale, double bzero,
                                                              double minimum, double maximum,
                                                              halide_buffer_t* changebits);
QORCIM_EXPORT int changebits_normalize_mapping_int16_to_uint16(halide_buffer_t* input, double bscale, double bzero,
                                                               double minimum, double maximum,
                                                               halide_buffer_t* changebits);
QORCIM_EXPORT int changebits_normalize_mapping_int16_to_uint32(halide_buffer_t* input, double bscale, double bzero,
                                                               double minimum, double maximum,
                                                               halide_buffer_t* changebits);
QORCIM_EXPORT int changebits_normalize_mapping_int32_to_int16(halide_buffer_t* input, double bscale, double bzero,
                                                              double minimum, double maximum,
                                                              halide_buffer_t* changebits);
QORCIM_EXPORT int changebits_normalize_mapping_int32_to_int32(halide_buffer_t* input, double bscale, double bzero,
                                                              double minimum, double maximum,
                                                              halide_buffer_t* changebits);
QORCIM_EXPORT int changebits_normalize_mapping_int32_to_uint8(halide_buffer_t* input, double bscale, double bzero,
                                                              double minimum, double maximum,
                                                              halide_buffer_t* changebits);
QORCIM_EXPORT int changebits_normalize_mapping_int32_to_uint16(halide_buffer_t* input, double bscale, double bzero,
                                                               double minimum, double maximum,
                                                               halide_buffer_t* changebits);
QORCIM_EXPORT int changebits_normalize_mapping_int32_to_uint32(halide_buffer_t* input, double bscale, double bzero,
                                                               double minimum, double maximum,
                                                               halide_buffer_t* changebits);
QORCIM_EXPORT int changebits_normalize_mapping_uint8_to_int16(halide_buffer_t* input, double bscale, double bzero,
                                                              double minimum, double maximum,
                                                              halide_buffer_t* changebits);
QORCIM_EXPORT int changebits_normalize_mapping_uint8_to_int32(halide_buffer_t* input, double bscale, double bzero,
                                                              double minimum, double maximum,
                                                              halide_buffer_t* changebits);
QORCIM_EXPORT int changebits_normalize_mapping_uint8_to_uint8(halide_buffer_t* input, double bscale, double bzero,
                                                              double minimum, double maximum,
                                                              halide_buffer_t* changebits);
QORCIM_EXPORT int changebits_normalize_mapping_uint8_to_uint16(halide_buffer_t* input, double bscale, double bzero,
                                                               double minimum, double maximum,
                                                               halide_buffer_t* changebits);
QORCIM_EXPORT int changebits_normalize_mapping_uint8_to_uint32(halide_buffer_t* input, double bscale, double bzero,
                                                               double minimum, double maximum,
                                                               halide_buffer_t* changebits);
QORCIM_EXPORT int changebits_normalize_mapping_uint16_to_int16(halide_buffer_t* input, double bscale, double bzero,
                                                               double minimum, double maximum,
                                                               halide_buffer_t* changebits);
QORCIM_EXPORT int changebits_normalize_mapping_uint16_to_int32(halide_buffer_t* input, double bscale, double bzero,
                                                               double minimum, double maximum,
                                                               halide_buffer_t* changebits);
QORCIM_EXPORT int changebits_normalize_mapping_uint16_to_uint8(halide_buffer_t* input, double bscale, double bzero,
                                                               double minimum, double maximum,
                                                               halide_buffer_t* changebits);
QORCIM_EXPORT int changebits_normalize_mapping_uint16_to_uint16(halide_buffer_t* input, double bscale, double bzero,
                                                                double minimum, double maximum,
                                                                halide_buffer_t* changebits);
QORCIM_EXPORT int changebits_normalize_mapping_uint16_to_uint32(halide_buffer_t* input, double bscale, double bzero,
                                                                double minimum, double maximum,
                                                                halide_buffer_t* changebits);
QORCIM_EXPORT int changebits_normalize_mapping_uint32_to_int16(halide_buffer_t* input, double bscale, double bzero,
                                                               double minimum, double maximum,
                                                               halide_buffer_t* changebits);
QORCIM_EXPORT int changebits_normalize_mapping_uint32_to_int32(halide_buffer_t* input, double bscale, double bzero,
                                                               double minimum, double maximum,
                                                               halide_buffer_t* changebits);
QORCIM_EXPORT int changebits_normalize_mapping_uint32_to_uint8(halide_buffer_t* input, double bscale, double bzero,
                                                               double minimum, double maximum,
                                                               halide_buffer_t* changebits);
QORCIM_EXPORT int changebits_normalize_mapping_uint32_to_uint16(halide_buffer_t* input, double bscale, double bzero,
                                                                double minimum, double maximum,
                                                                halide_buffer_t* changebits);
QORCIM_EXPORT int changebits_normalize_mapping_uint32_to_uint32(halide_buffer_t* input, double bscale, double bzero,
                                                                double minimum, double maximum,
                                                                halide_buffer_t* changebits);

// Shift and clamp (the same S and D):
//   v = (f64(input) x bscale + bzero) + shift, limited to D's range (uint8
//   0 ... 255, int16 -32768 ... 32767, uint16 0 ... 65535, int32
//   -2147483648 ... 2147483647, uint32 0 ... 4294967295); a NaN v gives D's
//   highest value; then truncated.
QORCIM_EXPORT int changebits_shift_clamp_double_to_int16(halide_buffer_t* input, double bscale, double bzero,
                                                         double shift, halide_buffer_t* changebits);
QORCIM_EXPORT int changebits_shift_clamp_double_to_int32(halide_buffer_t* input, double bscale, double bzero,
                                                         double shift, halide_buffer_t* changebits);
QORCIM_EXPORT int changebits_shift_clamp_double_to_uint8(halide_buffer_t* input, double bscale, double bzero,
                                                         double shift, halide_buffer_t* changebits);
QORCIM_EXPORT int changebits_shift_clamp_double_to_uint16(halide_buffer_t* input, double bscale, double bzero,
                                                          double shift, halide_buffer_t* changebits);
QORCIM_EXPORT int changebits_shift_clamp_double_to_uint32(halide_buffer_t* input, double bscale, double bzero,
                                                          double shift, halide_buffer_t* changebits);
QORCIM_EXPORT int changebits_shift_clamp_float_to_int16(halide_buffer_t* input, double bscale, double bzero,
                                                        double shift, halide_buffer_t* changebits);
QORCIM_EXPORT int changebits_shift_clamp_float_to_int32(halide_buffer_t* input, double bscale, double bzero,
                                                        double shift, halide_buffer_t* changebits);
QORCIM_EXPORT int changebits_shift_clamp_float_to_uint8(halide_buffer_t* input, double bscale, double bzero,
                                                        double shift, halide_buffer_t* changebits);
QORCIM_EXPORT int changebits_shift_clamp_float_to_uint16(halide_buffer_t* input, double bscale, double bzero,
                                                         double shift, halide_buffer_t* changebits);
QORCIM_EXPORT int changebits_shift_clamp_float_to_uint32(halide_buffer_t* input, double bscale, double bzero,
                                                         double shift, halide_buffer_t* changebits);
QORCIM_EXPORT int changebits_shift_clamp_int16_to_int16(halide_buffer_t* input, double bscale, double bzero,
                                                        double shift, halide_buffer_t* changebits);
QORCIM_EXPORT int changebits_shift_clamp_int16_to_int32(halide_buffer_t* input, double bscale, double bzero,
                                                        double shift, halide_buffer_t* changebits);
QORCIM_EXPORT int changebits_shift_clamp_int16_to_uint8(halide_buffer_t* input, double bscale, double bzero,
                                                        double shift, halide_buffer_t* changebits);
QORCIM_EXPORT int changebits_shift_clamp_int16_to_uint16(halide_buffer_t* input, double bscale, double bzero,
                                                         double shift, halide_buffer_t* changebits);
QORCIM_EXPORT int changebits_shift_clamp_int16_to_uint32(halide_buffer_t* input, double bscale, double bzero,
                                                         double shift, halide_buffer_t* changebits);
QORCIM_EXPORT int changebits_shift_clamp_int32_to_int16(halide_buffer_t* input, double bscale, double bzero,
                                                        double shift, halide_buffer_t* changebits);
QORCIM_EXPORT int changebits_shift_clamp_int32_to_int32(halide_buffer_t* input, double bscale, double bzero,
                                                        double shift, halide_buffer_t* changebits);
QORCIM_EXPORT int changebits_shift_clamp_int32_to_uint8(halide_buffer_t* input, double bscale, double bzero,
                                                        double shift, halide_buffer_t* changebits);
QORCIM_EXPORT int changebits_shift_clamp_int32_to_uint16(halide_buffer_t* input, double bscale, double bzero,
                                                         double shift, halide_buffer_t* changebits);
QORCIM_EXPORT int changebits_shift_clamp_int32_to_uint32(halide_buffer_t* input, double bscale, double bzero,
                                                         double shift, halide_buffer_t* changebits);
QORCIM_EXPORT int changebits_shift_clamp_uint8_to_int16(halide_buffer_t* input, double bscale, double bzero,
                                                        double shift, halide_buffer_t* changebits);
QORCIM_EXPORT int changebits_shift_clamp_uint8_to_int32(halide_buffer_t* input, double bscale, double bzero,
                                                        double shift, halide_buffer_t* changebits);
QORCIM_EXPORT int changebits_shift_clamp_uint8_to_uint8(halide_buffer_t* input, double bscale, double bzero,
                                                        double shift, halide_buffer_t* changebits);
QORCIM_EXPORT int changebits_shift_clamp_uint8_to_uint16(halide_buffer_t* input, double bscale, double bzero,
                                                         double shift, halide_buffer_t* changebits);
QORCIM_EXPORT int changebits_shift_clamp_uint8_to_uint32(halide_buffer_t* input, double bscale, double bzero,
                                                         double shift, halide_buffer_t* changebits);
QORCIM_EXPORT int changebits_shift_clamp_uint16_to_int16(halide_buffer_t* input, double bscale, double bzero,
                                                         double shift, halide_buffer_t* changebits);
QORCIM_EXPORT int changebits_shift_clamp_uint16_to_int32(halide_buffer_t* input, double bscale, double bzero,
                                                         double shift, halide_buffer_t* changebits);
QORCIM_EXPORT int changebits_shift_clamp_uint16_to_uint8(halide_buffer_t* input, double bscale, double bzero,
                                                         double shift, halide_buffer_t* changebits);
QORCIM_EXPORT int changebits_shift_clamp_uint16_to_uint16(halide_buffer_t* input, double bscale, double bzero,
                                                          double shift, halide_buffer_t* changebits);
QORCIM_EXPORT int changebits_shift_clamp_uint16_to_uint32(halide_buffer_t* input, double bscale, double bzero,
                                                          double shift, halide_buffer_t* changebits);
QORCIM_EXPORT int changebits_shift_clamp_uint32_to_int16(halide_buffer_t* input, double bscale, double bzero,
                                                         double shift, halide_buffer_t* changebits);
QORCIM_EXPORT int changebits_shift_clamp_uint32_to_int32(halide_buffer_t* input, double bscale, double bzero,
                                                         double shift, halide_buffer_t* changebits);
QORCIM_EXPORT int changebits_shift_clamp_uint32_to_uint8(halide_buffer_t* input, double bscale, double bzero,
                                                         double shift, halide_buffer_t* changebits);
QORCIM_EXPORT int changebits_shift_clamp_uint32_to_uint16(halide_buffer_t* input, double bscale, double bzero,
                                                          double shift, halide_buffer_t* changebits);
QORCIM_EXPORT int changebits_shift_clamp_uint32_to_uint32(halide_buffer_t* input, double bscale, double bzero,
                                                          double shift, halide_buffer_t* changebits);

// Static cast: input converted to D. Integers to double are exact; uint8,
// int16 and uint16 to float exact, int32 and uint32 to the nearest float
// (ties to even); double to float to the nearest (ties to even, overflow to
// infinity, NaN stays NaN); float to double exact.
QORCIM_EXPORT int changebits_static_cast_int16_to_float(halide_buffer_t* input, halide_buffer_t* changebits);
QORCIM_EXPORT int changebits_static_cast_int16_to_double(halide_buffer_t* input, halide_buffer_t* changebits);
QORCIM_EXPORT int changebits_static_cast_int32_to_float(halide_buffer_t* input, halide_buffer_t* changebits);
QORCIM_EXPORT int changebits_static_cast_int32_to_double(halide_buffer_t* input, halide_buffer_t* changebits);
QORCIM_EXPORT int changebits_static_cast_uint8_to_float(halide_buffer_t* input, halide_buffer_t* changebits);
QORCIM_EXPORT int changebits_static_cast_uint8_to_double(halide_buffer_t* input, halide_buffer_t* changebits);
QORCIM_EXPORT int changebits_static_cast_uint16_to_float(halide_buffer_t* input, halide_buffer_t* changebits);
QORCIM_EXPORT int changebits_static_cast_uint16_to_double(halide_buffer_t* input, halide_buffer_t* changebits);
QORCIM_EXPORT int changebits_static_cast_uint32_to_float(halide_buffer_t* input, halide_buffer_t* changebits);
QORCIM_EXPORT int changebits_static_cast_uint32_to_double(halide_buffer_t* input, halide_buffer_t* changebits);
QORCIM_EXPORT int changebits_static_cast_double_to_float(halide_buffer_t* input, halide_buffer_t* changebits);
QORCIM_EXPORT int changebits_static_cast_float_to_double(halide_buffer_t* input, halide_buffer_t* changebits);

// ---------------------------------------------------------------------------
// Plane helpers.
//
// A plane is `width` x `height` elements of one type, rows one after the
// other without gaps (element (x, y) at index y x width + x). Sizes are
// 64-bit; a plane of 2^31 elements or more is handed to the pipelines in
// bands of whole rows, whose results are combined (then minima and maxima are
// exact, means and deviations may differ from one call in the last bits).
//
// Every helper returns 0 or a negative halide_error_code_t (HalideRuntime.h):
// the first code a pipeline call returned, or one of these refusals, made
// before any pipeline runs:
// - halide_error_code_buffer_extents_negative: a negative width or height;
// - halide_error_code_buffer_extents_too_large: a width of 2^31 or more;
// - halide_error_code_host_is_null: null data for a non-empty plane;
// - halide_error_code_bad_type: a type the operation has no member for;
// - halide_error_code_access_out_of_bounds: conversions whose two planes
//   differ in width or height.
// Results are written only on success (0). Empty planes are valid.

enum class KernelType : uint8_t { UInt8, Int16, UInt16, Int32, UInt32, Float, Double };

// The element type of a pixel type: bits 8 (the signed flag is ignored),
// 16 (int16 when signed, else uint16), 32 (int32 / uint32), -32 (float), -64
// (double). False for any other bits, *type unchanged.
QORCIM_EXPORT bool KernelTypeOf(int bits, bool isSigned, KernelType* type);
// Bytes per element (1, 2, 4 or 8).
QORCIM_EXPORT int KernelTypeBytes(KernelType type);
// The type's word in pipeline names: "uint8", "int16", "uint16", "int32",
// "uint32", "float", "double".
QORCIM_EXPORT const char* KernelTypeName(KernelType type);

struct QORCIM_EXPORT ConstPlane {
    const void* data = nullptr;
    KernelType type = KernelType::UInt8;
    int64_t width = 0;
    int64_t height = 0;
};

struct QORCIM_EXPORT MutablePlane {
    void* data = nullptr;
    KernelType type = KernelType::UInt8;
    int64_t width = 0;
    int64_t height = 0;
};

// Minimum and maximum (getminmax_<T>), converted to double (exact for every
// type). NaN ignored; no number at all gives the starting values.
QORCIM_EXPORT int PlaneMinMax(const ConstPlane& plane, double* minimum, double* maximum);

// Minimum, maximum and mean (getminmaxavr_<T>).
QORCIM_EXPORT int PlaneMinMaxMean(const ConstPlane& plane, double* minimum, double* maximum, double* mean);

// Mean of the whole plane (average_<T> over 0, width, 0, height); 0 for an
// empty plane.
QORCIM_EXPORT int PlaneAverage(const ConstPlane& plane, double* mean);

// Deviation about `average` (getdev_<T>).
QORCIM_EXPORT int PlaneDeviation(const ConstPlane& plane, double average, double* deviation);

// Histogram of nBins bins (histogram_<T>, or histogram_inverse_<T> when
// `inverse`) into counts[0 ... nBins - 1]. The counts are overwritten, not
// added to. A band-split plane adds its bands' counts, limited to INT32_MAX.
// nBins <= 0 writes nothing and returns 0.
QORCIM_EXPORT int PlaneHistogram(const ConstPlane& plane, double fMin, double fMax, int32_t nBins, bool inverse,
                                 int32_t* counts);

// Fills every element with `value` converted to the element type without
// clamping: uint8, int16, uint16 and int32 take it truncated toward zero to a
// 32-bit integer and keep its low 8, 16 or 32 bits; uint32 truncated toward
// zero to a 64-bit integer, keeping the low 32 bits; float rounded to the
// nearest; double unchanged (300.7 -> 44 in uint8, -1 -> 65535 in uint16).
// A NaN or a value beyond the range of the intermediate integer becomes that
// integer's lowest value (-2^31, or -2^63), as the processor's truncating
// conversion does. On failure some bands may already be filled.
QORCIM_EXPORT int FillPlane(const MutablePlane& plane, double value);
// The converted value as fill_<T> receives it, as the low bytes of a
// uint64_t (the element's bit pattern).
QORCIM_EXPORT uint64_t FillValueBits(KernelType type, double value);

// Conversions of a plane into another of the same width and height (the
// pipelines of the three kinds above; `in` and `out` distinct, or the same
// memory when both types have the same size). Types without a member are
// refused (bad type). On failure some bands may already be written.
QORCIM_EXPORT int NormalizeMapping(const ConstPlane& in, const MutablePlane& out, double bscale, double bzero,
                                   double minimum, double maximum);
QORCIM_EXPORT int ShiftClamp(const ConstPlane& in, const MutablePlane& out, double bscale, double bzero, double shift);
QORCIM_EXPORT int StaticCast(const ConstPlane& in, const MutablePlane& out);

}  // namespace lumivex::kernels::cim
