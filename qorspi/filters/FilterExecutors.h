// The executors of the blur, sharpening, multi-band, wavelet, deconvolution, rank,
// custom-kernel, correction, rotational, noise-reduction, smoothing, star,
// projection, H-alpha and self-flat filters, of the colour shift, the starry mask and the digital
// development, for the tests that call them without the registry. They are
// what the registry runs (resolved parameters, progress 0, no history of
// their own).
#pragma once

#include "qorspi/Export.h"

#include "qorimg/ImageProcOperationRecord.h"

#include "qorcim/ImageParameters.h"

#include <array>
#include <cstdint>

// Declared only, since the functions here take images by pointer or reference. A caller that
// creates or inspects one includes the image header itself.
class CZylImage;
// The fixed underlying type makes the enum usable by value without its enumerators. It has to
// match the type in the full definition, or the two declarations do not compile together.
enum class MaskSize : std::int32_t;

namespace lumivex {
// Declared in the outer namespace on purpose: lumivex::spi finds the name there, while a
// declaration inside spi would make a second, unrelated class.
class ImageProcExecuteContext;
}

namespace lumivex::spi {

// Takes "radius" and "weight" as scalars with four nullable guards, or everything as lists of
// three with use_ flags. InvalidParameters means a list could not be read; Failed means the filter
// itself answered 0, which only this one of the four blurs passes on.
QORSPI_EXPORT ImageProcExecResult execute_mean_filter(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                                                      ImageProcExecuteContext* ctx);
// Same parameters as the mean filter. Once they are read the answer is Success, whatever the
// filter did.
QORSPI_EXPORT ImageProcExecResult execute_mean_without_edge_filter(CZylImage* dst, CZylImage* src,
                                                                   const ImageParameters& params,
                                                                   ImageProcExecuteContext* ctx);
// The mean filter's parameters without "weight"; a weight is neither read nor needed.
QORSPI_EXPORT ImageProcExecResult execute_median_filter(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                                                        ImageProcExecuteContext* ctx);
// Parameters as for the median, but the radius is held to the limit for a sigma and not to the one
// for a window size.
QORSPI_EXPORT ImageProcExecResult execute_gaussian_filter(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                                                          ImageProcExecuteContext* ctx);
QORSPI_EXPORT ImageProcExecResult execute_sharp_filter(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                                                       ImageProcExecuteContext* ctx);
QORSPI_EXPORT ImageProcExecResult execute_sharp_edge_filter(CZylImage* dst, CZylImage* src,
                                                            const ImageParameters& params,
                                                            ImageProcExecuteContext* ctx);
QORSPI_EXPORT ImageProcExecResult execute_unsharp_masking(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                                                          ImageProcExecuteContext* ctx);
QORSPI_EXPORT ImageProcExecResult execute_rank_filter(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                                                      ImageProcExecuteContext* ctx);
QORSPI_EXPORT ImageProcExecResult execute_custom_filter(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                                                        ImageProcExecuteContext* ctx);
QORSPI_EXPORT ImageProcExecResult execute_multiband_sharp(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                                                          ImageProcExecuteContext* ctx);
QORSPI_EXPORT ImageProcExecResult execute_smart_multiband_sharp(CZylImage* dst, CZylImage* src,
                                                                const ImageParameters& params,
                                                                ImageProcExecuteContext* ctx);
QORSPI_EXPORT ImageProcExecResult execute_multiband_wavelet(CZylImage* dst, CZylImage* src,
                                                            const ImageParameters& params,
                                                            ImageProcExecuteContext* ctx);
// One unsharp-mask band of the multi-band sharpening.
struct MultibandBand {
    // Both members start at zero, so a band nobody fills in carries no weight.
    double radius = 0.0;
    double weight = 0.0;
};
// The six bands of one radius, weight and detail: each band halves the
// radius (kept to 0.1 .. 50), a radius below 0.3 gets no weight, and band
// k + 1 weighs (k + 1)^(detail + 1) times the weight kept to 0 .. 200.
QORSPI_EXPORT std::array<MultibandBand, 6> smart_multiband_bands(double radius, double weight, double detail);
// In place: the image is the restoration object.
QORSPI_EXPORT ImageProcExecResult execute_deconvolution_wiener(CZylImage* image, const ImageParameters& params,
                                                               ImageProcExecuteContext* ctx);
// Needs "radius" and "noise" above 0 and an "iteration" from 1 up to CImgMem::kLargestIteration. A
// null image gives MemoryError. "auto_level" is read after a successful restoration; its default
// of false is part of the registered set and not of the executor, so a direct call has to supply
// it.
QORSPI_EXPORT ImageProcExecResult execute_deconvolution_mem(CZylImage* image, const ImageParameters& params,
                                                            ImageProcExecuteContext* ctx);
// As the maximum-entropy executor, with a positive "adu" in addition and the iteration limit of
// CImgLucy. NaN in any of the three real values gives InvalidParameters, like zero or a negative
// number.
QORSPI_EXPORT ImageProcExecResult execute_deconvolution_lucy(CZylImage* image, const ImageParameters& params,
                                                             ImageProcExecuteContext* ctx);
// Below three planes the result is a copy of the source, with MemoryError if the copy fails.
// "threshold" is a percentage, so a test that wants the fraction 0.1 passes 10.
QORSPI_EXPORT ImageProcExecResult execute_false_color_correction(CZylImage* dst, CZylImage* src,
                                                                 const ImageParameters& params,
                                                                 ImageProcExecuteContext* ctx);
// "brighter" is counted from zero: the filter receives the value plus 1, so 0 stands for a factor
// of 1.
QORSPI_EXPORT ImageProcExecResult execute_guide_error_correction(CZylImage* dst, CZylImage* src,
                                                                 const ImageParameters& params,
                                                                 ImageProcExecuteContext* ctx);
// Give either "radius" or "cfa"; with both, the radius wins and the pattern is not looked at.
// "cool_threshold" and "hot_threshold" are percentages, and leaving one out switches its side off.
// Both missing gives InvalidParameters, as does an unreadable pattern. UnsupportedImage can come
// only from the pattern form, when either image has more than two dimensions.
QORSPI_EXPORT ImageProcExecResult execute_defective_pixel_correction(CZylImage* dst, CZylImage* src,
                                                                     const ImageParameters& params,
                                                                     ImageProcExecuteContext* ctx);
// Reads an integer "step" and the bool "proc_outside_of_level", and passes both on without
// checking a range here.
QORSPI_EXPORT ImageProcExecResult execute_contour(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                                                  ImageProcExecuteContext* ctx);
QORSPI_EXPORT ImageProcExecResult execute_rotational_gradient(CZylImage* dst, CZylImage* src,
                                                              const ImageParameters& params,
                                                              ImageProcExecuteContext* ctx);
QORSPI_EXPORT ImageProcExecResult execute_rotational_unsharp_masking(CZylImage* dst, CZylImage* src,
                                                                     const ImageParameters& params,
                                                                     ImageProcExecuteContext* ctx);

QORSPI_EXPORT ImageProcExecResult execute_denoise(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                                                  ImageProcExecuteContext* ctx);
QORSPI_EXPORT ImageProcExecResult execute_lab_denoise(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                                                      ImageProcExecuteContext* ctx);
QORSPI_EXPORT ImageProcExecResult execute_nl_means_denoise(CZylImage* dst, CZylImage* src,
                                                           const ImageParameters& params, ImageProcExecuteContext* ctx);
QORSPI_EXPORT ImageProcExecResult execute_background_smoothing(CZylImage* dst, CZylImage* src,
                                                               const ImageParameters& params,
                                                               ImageProcExecuteContext* ctx);
QORSPI_EXPORT ImageProcExecResult execute_nebula_smoothing(CZylImage* dst, CZylImage* src,
                                                           const ImageParameters& params, ImageProcExecuteContext* ctx);
// The nebula smoother's factor of a mask size (1 for a number outside the type).
QORSPI_EXPORT double mask_size_factor(MaskSize size);

QORSPI_EXPORT ImageProcExecResult execute_star_sharp(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                                                     ImageProcExecuteContext* ctx);
QORSPI_EXPORT ImageProcExecResult execute_star_enhance(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                                                       ImageProcExecuteContext* ctx);
QORSPI_EXPORT ImageProcExecResult execute_star_removal(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                                                       ImageProcExecuteContext* ctx);
QORSPI_EXPORT ImageProcExecResult execute_inpaint(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                                                  ImageProcExecuteContext* ctx);
// The star sharpening's radius (1 .. 20) and the size index of a size for
// that radius (0 .. the window count - 1).
QORSPI_EXPORT double star_sharp_radius(double radius);
QORSPI_EXPORT double star_sharp_size_index(double size, double radius);

QORSPI_EXPORT ImageProcExecResult execute_planetary_projection(CZylImage* dst, CZylImage* src,
                                                               const ImageParameters& params,
                                                               ImageProcExecuteContext* ctx);
QORSPI_EXPORT ImageProcExecResult execute_halpha_adjustment(CZylImage* dst, CZylImage* src,
                                                            const ImageParameters& params,
                                                            ImageProcExecuteContext* ctx);
QORSPI_EXPORT ImageProcExecResult execute_self_flat(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                                                    ImageProcExecuteContext* ctx);
// The self flat's cut: |level_max - lo| / |hi - lo| over the source's
// smallest display minimum and largest display maximum; NaN for a span of 0.
QORSPI_EXPORT double self_flat_level(const CZylImage& src, double level_max);

// Always leaves dst with three planes: a source with fewer than three is copied once for each
// colour, and dst is widened before the composite is written. A plane that cannot be made gives
// MemoryError before dst is changed; a dst that cannot be widened gives Failed. The shifts and the
// angle are also recorded in dst through SetColorScrollGauge.
QORSPI_EXPORT ImageProcExecResult execute_color_shift(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                                                      ImageProcExecuteContext* ctx);
// The colour shift's (x, y) offsets of the three planes: red and blue along
// degmal(up_angle + 270) degrees, the middle plane in place.
QORSPI_EXPORT std::array<std::array<double, 2>, 3> color_shift_offsets(double up_angle, double red, double blue);

QORSPI_EXPORT ImageProcExecResult execute_starry_mask(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                                                      ImageProcExecuteContext* ctx);

// "level_min", "level_max" and "channel_mask" are required; as arrays they need exactly one value
// per source plane, or the answer is InvalidParameters. "highlight" acts only together with
// "edge", and "gamma" only together with "post_gamma"; half a pair is ignored without an error.
// The context may be null here, and a partial rectangle in it is handed to the final stage alone,
// while the levels are set for whole planes.
QORSPI_EXPORT ImageProcExecResult execute_digital_development_misc(CZylImage* dst, CZylImage* src,
                                                                   const ImageParameters& params,
                                                                   ImageProcExecuteContext* ctx);

}  // namespace lumivex::spi
