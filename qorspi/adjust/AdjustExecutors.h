// The executors of the adjusting and assembling operations: brightness and
// colour, tone and palette, the tone curve, geometry, the colour composites,
// the stack and the mosaic, for the tests that call them without the
// registry. They are what the registry runs (resolved parameters, progress
// 0, no history of their own).
#pragma once

#include "qorspi/Export.h"

#include "qorimg/ImageProcOperationRecord.h"

#include "qorcim/ImageParameters.h"

// The executors take images and the context by pointer only, so these forward declarations are
// enough here. Code that builds an image or calls its methods must include the full headers
// itself.
class CZylImage;

namespace lumivex {
class ImageProcExecuteContext;
}

namespace lumivex::spi {

using ExecResult = ImageProcExecResult;

// Brightness, arithmetic and colour balance.
QORSPI_EXPORT ExecResult execute_brightness_adjustment(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                                                       ImageProcExecuteContext* ctx);
// Reads `value`, `method` and `cut_zero`. A method that cannot be read gives InvalidParameters
// before the destination is touched. The destination is dereferenced without a test, so it must
// not be null.
QORSPI_EXPORT ExecResult execute_arithmetic_calculation(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                                                        ImageProcExecuteContext* ctx);
// The source must have exactly three planes: a null source or one with another plane count gives
// UnexpectedImage and leaves the destination untouched. Otherwise the destination takes the
// source's levels before the balance is applied.
QORSPI_EXPORT ExecResult execute_color_balance(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                                               ImageProcExecuteContext* ctx);
// Unlike execute_color_balance, this first copies the whole source into the destination and then
// balances the copy; a copy that fails gives MemoryError. The context is ignored, so nothing set
// in it affects the run.
QORSPI_EXPORT ExecResult execute_color_level_balance(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                                                     ImageProcExecuteContext* ctx);
// The parameters are checked before the image, so a bad matrix together with a grey source gives
// InvalidParameters, not UnexpectedImage.
QORSPI_EXPORT ExecResult execute_color_adjustment(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                                                  ImageProcExecuteContext* ctx);
// Takes the same parameters, with the same checks in the same order, as execute_color_adjustment,
// but the one image is both source and result. It keeps its own levels, and the context is
// ignored.
QORSPI_EXPORT ExecResult execute_color_adjustment_in_place(CZylImage* image, const ImageParameters& params,
                                                           ImageProcExecuteContext* ctx);

// Three-plane composite and stacking.
QORSPI_EXPORT ExecResult execute_cmy_composite(CZylImage* dst, CZylImage* c, CZylImage* m, CZylImage* y,
                                               const ImageParameters& params, ImageProcExecuteContext* ctx);
// Both inputs have the same type as the destination, so the compiler cannot catch a wrong order:
// the destination comes first, then `first`, then `second`.
QORSPI_EXPORT ExecResult execute_stack(CZylImage* dst, CZylImage* first, CZylImage* second,
                                       const ImageParameters& params, ImageProcExecuteContext* ctx);

// Geometry.
QORSPI_EXPORT ExecResult execute_crop(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                                      ImageProcExecuteContext* ctx);
// The destination comes before the source, as in the other executors here that take both. A call
// with the two exchanged still compiles, and then names the input as the image to write.
QORSPI_EXPORT ExecResult execute_change_resolution(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                                                   ImageProcExecuteContext* ctx);
QORSPI_EXPORT ExecResult execute_rotate(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                                        ImageProcExecuteContext* ctx);
QORSPI_EXPORT ExecResult execute_rotate90(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                                          ImageProcExecuteContext* ctx);
QORSPI_EXPORT ExecResult execute_flip(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                                      ImageProcExecuteContext* ctx);
QORSPI_EXPORT ExecResult execute_resize(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                                        ImageProcExecuteContext* ctx);
QORSPI_EXPORT ExecResult execute_soft_binning(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                                              ImageProcExecuteContext* ctx);
QORSPI_EXPORT ExecResult execute_roll(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                                      ImageProcExecuteContext* ctx);

// Tone and palette.
QORSPI_EXPORT ExecResult execute_cutoff(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                                        ImageProcExecuteContext* ctx);
// The signature is that of execute_tone_curve_adjustment, and parameters are looked up by name at
// run time. Handing one executor the set meant for the other is therefore not a compile error.
QORSPI_EXPORT ExecResult execute_pinpoint_tone_curve_adjustment(CZylImage* dst, CZylImage* src,
                                                                const ImageParameters& params,
                                                                ImageProcExecuteContext* ctx);
QORSPI_EXPORT ExecResult execute_histogram_equalization(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                                                        ImageProcExecuteContext* ctx);
QORSPI_EXPORT ExecResult execute_select_channel(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                                                ImageProcExecuteContext* ctx);
QORSPI_EXPORT ExecResult execute_pseudo_color(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                                              ImageProcExecuteContext* ctx);
QORSPI_EXPORT ExecResult execute_hue_adjustment(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                                                ImageProcExecuteContext* ctx);
QORSPI_EXPORT ExecResult execute_lab_color_adjustment(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                                                      ImageProcExecuteContext* ctx);
QORSPI_EXPORT ExecResult execute_posterize(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                                           ImageProcExecuteContext* ctx);

// The tone curve.
QORSPI_EXPORT ExecResult execute_tone_curve_adjustment(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                                                       ImageProcExecuteContext* ctx);

// Colour composites and mosaic.
QORSPI_EXPORT ExecResult execute_rgb_composite(CZylImage* dst, CZylImage* r, CZylImage* g, CZylImage* b,
                                               const ImageParameters& params, ImageProcExecuteContext* ctx);
// This takes two inputs where execute_rgb_composite takes three: the `l` image comes first and the
// `rgb` image second, both after the destination.
QORSPI_EXPORT ExecResult execute_lrgb_composite(CZylImage* dst, CZylImage* l, CZylImage* rgb,
                                                const ImageParameters& params, ImageProcExecuteContext* ctx);
QORSPI_EXPORT ExecResult execute_lab_composit(CZylImage* dst, CZylImage* l, CZylImage* ab,
                                              const ImageParameters& params, ImageProcExecuteContext* ctx);
// Has the same signature as execute_lrgb_composite, so a caller can switch between the two without
// changing its arguments.
QORSPI_EXPORT ExecResult execute_lrgb_composite_preview(CZylImage* dst, CZylImage* l, CZylImage* rgb,
                                                        const ImageParameters& params, ImageProcExecuteContext* ctx);
QORSPI_EXPORT ExecResult execute_mosaic(CZylImage* dst, CZylImage* first, CZylImage* second,
                                        const ImageParameters& params, ImageProcExecuteContext* ctx);

}  // namespace lumivex::spi
