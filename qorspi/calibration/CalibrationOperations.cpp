// The calibration operations by name: dark subtraction, flat division, both
// in one pass, the dark of an exposure between two darks and the repair of
// the pixels a defect map marks.
//
// The calibration methods refuse a frame that does not fit the light frame
// without a word; the executors answer 5 for it before anything changes, so
// that no step is recorded for a run that changed nothing.
#include "calibration/CalibrationExecutors.h"
#include "catalogue/Registrars.h"
#include "qorspi/Conventions.h"

#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImgDark.h"
#include "qorimg/ImgFilterMisc.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"

#include <algorithm>
#include <array>

namespace lumivex::spi {

namespace {

// A frame fits the light frame when it has its width and height and, being
// a colour frame, at least its planes.
bool frame_fits(const CZylImage& light, const CZylImage* frame) {
    if (!frame || frame->IsEmpty()) return false;
    if (frame->GetWidth() != light.GetWidth() || frame->GetHeight() != light.GetHeight()) return false;
    return !(frame->IsColor() && frame->GetPlanes() < light.GetPlanes());
}

// Whether the map marks a pixel (a value above 0) that the repair reaches:
// inside the context's partial rectangle (the whole image without one), on
// a map plane the repair reads. A float map only: the repair reads no other.
bool marks_a_pixel(const CZylImage& image, const CZylImage& map, bool sites, const ImageProcExecuteContext* ctx) {
    if (map.GetBitsPixel() != DataTypeReal32 || !map.GetVmImage()) return false;
    const int w = std::min(image.GetWidth(), map.GetWidth()), h = std::min(image.GetHeight(), map.GetHeight());
    int left = 0, top = 0, right = w, bottom = h;
    if (const CRect* r = ctx ? ctx->partial_rect() : nullptr) {
        left = std::clamp(r->left, 0, w), right = std::clamp(r->right, left, w);
        top = std::clamp(r->top, 0, h), bottom = std::clamp(r->bottom, top, h);
    }
    const int planes = sites ? 1 : std::min(image.GetPlanes(), map.GetPlanes());
    for (int p = 0; p < planes; ++p)
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                if (map.GetPixelGrayRaw(x, y, p) > 0.0f) return true;
    return false;
}

}  // namespace

Result execute_dark_calibration(CZylImage* image, CZylImage* dark, const ImageParameters& params,
                                ImageProcExecuteContext*) {
    const int protect = params.get("protected_minus_count").get_bool() ? 1 : 0;
    if (!image || image->IsEmpty() || !frame_fits(*image, dark)) return Result::UnexpectedImage;
    image->DarkClbrtn(dark, protect, 0);
    return Result::Success;
}

Result execute_flat_calibration(CZylImage* image, CZylImage* flat, const ImageParameters& params,
                                ImageProcExecuteContext*) {
    const double offset = params.get("offset").get_float64();
    const double gamma = params.get("gamma").get_float64();
    if (!image || image->IsEmpty() || !frame_fits(*image, flat)) return Result::UnexpectedImage;
    // A gamma of 0 or below leaves the image as it is.
    image->FlatClbrtn(flat, float(offset), gamma, 0);
    return Result::Success;
}

Result execute_dark_flat_calibration(CZylImage* dst, CZylImage* light, CZylImage* dark, CZylImage* flat,
                                     const ImageParameters& params, ImageProcExecuteContext* ctx) {
    const int protect = params.get("protected_minus_count").get_bool() ? 1 : 0;
    const double offset = params.get("offset").get_float64();
    const double gamma = params.get("gamma").get_float64();
    if (!dst || !light || light->IsEmpty() || !frame_fits(*light, dark) || !frame_fits(*light, flat))
        return Result::UnexpectedImage;
    flat->CalcMinMax();
    std::array<float, 3> minima{}, maxima{}, means{};
    for (int p = 0; p < 3; ++p) {
        const auto [lo, hi, mean] = flat->GetMinMaxAvr(flat->IsColor() ? p : 0);
        minima[std::size_t(p)] = float(lo), maxima[std::size_t(p)] = float(hi), means[std::size_t(p)] = float(mean);
    }
    (void)dst->DarkFlat(light, dark, protect, flat, minima.data(), maxima.data(), means.data(), float(offset), gamma,
                        ctx, 0);
    return Result::Success;
}

Result execute_exposure_interpolation(CZylImage* dst, CZylImage* under, CZylImage* over, const ImageParameters& params,
                                      ImageProcExecuteContext*) {
    const double target = params.get("target").get_float64();
    const double low = params.get("under").get_float64();
    const double high = params.get("over").get_float64();
    // The interpolation divides by the difference of the scores.
    if (!(low != high)) return Result::InvalidParameters;
    if (!dst || !under || !over || under->IsEmpty() || over->IsEmpty() || over->GetWidth() != under->GetWidth() ||
        over->GetHeight() != under->GetHeight() || over->GetPlanes() != under->GetPlanes())
        return Result::UnexpectedImage;
    if (!dst->CopyImage(*under, CZylImage::ProgressTarget{}, nullptr)) return Result::MemoryError;
    lumivex::LentImage<CImgDark> lent(dst);
    return lent->DoInterpolateByScore(lent.Arg(over), target, low, high, 0) ? Result::Success : Result::Failed;
}

Result execute_pixel_mapping(CZylImage* dst, CZylImage* image, CZylImage* map, const ImageParameters& params,
                             ImageProcExecuteContext* ctx) {
    CFAPattern pattern = CFAPattern::NONE;
    if (params.contains("cfa")) {
        const auto cfa = read_enum<CFAPattern>(params, "cfa");
        if (!cfa) return Result::InvalidParameters;
        pattern = *cfa;
    }
    if (!dst || !image || image->IsEmpty() || !frame_fits(*image, map)) return Result::UnexpectedImage;
    // The site-by-site repair works on one-plane mosaics only.
    if (pattern != CFAPattern::NONE && image->GetPlanes() != 1) return Result::UnexpectedImage;
    // Only float pixels are repaired; any other image or map leaves the
    // destination unwritten.
    if (image->GetBitsPixel() != DataTypeReal32 || map->GetBitsPixel() != DataTypeReal32)
        return Result::UnexpectedImage;
    // A map that marks nothing the repair reaches changes nothing: such a
    // run records no step.
    if (!marks_a_pixel(*image, *map, pattern != CFAPattern::NONE, ctx)) return Result::Failed;
    lumivex::LentImage<CImgFilterMisc> lent(dst);
    lent->PixelMapping(lent.Arg(map), pattern, lent.Arg(image), ctx, 0);
    return Result::Success;
}

void register_dark_calibration_spec() {
    ImageProcParameterSet set;
    set.def("protected_minus_count", Type::Bool);
    registry().add_binary("dark_calibration", set, BinaryInplaceFunction(execute_dark_calibration), Edit::Editable);
}

void register_flat_calibration_spec() {
    ImageProcParameterSet set;
    set.def("offset", Type::Float64).def("gamma", Type::Float64);
    registry().add_binary("flat_calibration", set, BinaryInplaceFunction(execute_flat_calibration), Edit::Editable);
}

void register_dark_flat_calibration_spec() {
    ImageProcParameterSet set;
    set.def("protected_minus_count", Type::Bool).def("offset", Type::Float64).def("gamma", Type::Float64);
    registry().add_ternary("dark_flat_calibration", set, TernaryFunction(execute_dark_flat_calibration),
                           Edit::Editable);
}

void register_exposure_interpolation_spec() {
    ImageProcParameterSet set;
    set.def("target", Type::Float64).def("under", Type::Float64).def("over", Type::Float64);
    registry().add_binary("exposure_interpolation", set, BinaryFunction(execute_exposure_interpolation),
                          Edit::Editable);
}

void register_pixel_mapping_spec() {
    ImageProcParameterSet with_cfa;
    def_enum<CFAPattern>(with_cfa, "cfa");
    registry().add_binary("pixel_mapping", ImageProcParameterSet{ImageProcParameterSet{}, with_cfa},
                          BinaryFunction(execute_pixel_mapping), Edit::Editable);
}

}  // namespace lumivex::spi
