// The correction filters by name: false colour around bright stars, guiding
// trails, hot and cool pixels (by radius or by mosaic pattern) and the
// brightness contours. Percentages become fractions here.
#include "catalogue/Registrars.h"
#include "filters/FilterExecutors.h"
#include "filters/SizeGuards.h"
#include "qorspi/Conventions.h"
#include "qorspi/EnumParameters.h"

#include "qorimg/ImgFilterMisc.h"
#include "qorimg/LentImage.h"

namespace lumivex::spi {

// Works in one step from source to destination once the plane count allows it; a source of one or
// two planes comes out as a copy.
Result execute_false_color_correction(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                                      ImageProcExecuteContext* ctx) {
    const int r = params.get("r").get_int32(), g = params.get("g").get_int32(), b = params.get("b").get_int32();
    // Given in percent: 25 becomes 0.25. The weight is passed on as it is.
    const double threshold = params.get("threshold").get_float64() / 100.0;
    const double weight = params.get("weight").get_float64();
    // The class writes nothing into fewer than three planes: the result is
    // then the source as it stands.
    if (src->GetPlanes() < 3)
        return dst->CopyImage(*src, CZylImage::ProgressTarget{}, nullptr) ? Result::Success : Result::MemoryError;
    // Lent only after the plane check, so the copy above goes straight into dst.
    lumivex::LentImage<CImgFilterMisc> lent(dst);
    lent->FalseColorCut(r, g, b, threshold, weight, lent.Arg(src), ctx, 0);
    return Result::Success;
}

Result execute_guide_error_correction(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                                      ImageProcExecuteContext* ctx) {
    require_sizes(params, {"radius"});
    const double radius = params.get("radius").get_float64(), angle = params.get("angle").get_float64();
    // The parameter is the amount above 1: 0 gives a factor of 1.0 and 0.5 gives 1.5.
    const double brighter = params.get("brighter").get_float64() + 1.0;
    const double strength = params.get("strength").get_float64();
    lumivex::LentImage<CImgFilterMisc> lent(dst);
    lent->GuideErrorCanceller(radius, angle, brighter, strength, lent.Arg(src), ctx, 0);
    return Result::Success;
}

// Serves two registered forms, by "radius" or by "cfa", with the same two thresholds in both. At
// least one threshold has to be present.
Result execute_defective_pixel_correction(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                                          ImageProcExecuteContext* ctx) {
    require_sizes(params, {"radius"});
    // The presence of a threshold switches its side on, not its value, so a cool_threshold of 0
    // still counts as a cut to make.
    const int cool = params.contains("cool_threshold") ? 1 : 0;
    const int hot = params.contains("hot_threshold") ? 1 : 0;
    // Refused before the destination is lent, so nothing has been touched when both thresholds are
    // missing.
    if (!cool && !hot) return Result::InvalidParameters;
    // Read for both sides whatever is present; the value of a missing side travels with a flag of
    // 0.
    const double cool_fraction = params.get("cool_threshold").get_float64() / 100.0;
    const double hot_fraction = params.get("hot_threshold").get_float64() / 100.0;
    lumivex::LentImage<CImgFilterMisc> lent(dst);
    auto& f = *lent;
    src = lent.Arg(src);
    // A radius decides for the first form and ends the call here; "cfa" is read only when there is
    // none.
    if (params.contains("radius")) {
        f.NoiseCut(params.get("radius").get_float64(), cool, cool_fraction, hot, hot_fraction, src, ctx, 0);
        return Result::Success;
    }
    const auto cfa = read_enum<CFAPattern>(params, "cfa");
    if (!cfa) return Result::InvalidParameters;
    // Applies to the pattern form alone, and either image can fail it. The radius form has
    // returned by now and takes images of any dimension.
    if (f.GetDimension() > 2 || src->GetDimension() > 2) return Result::UnsupportedImage;
    f.CFANoiseCut(*cfa, cool, cool_fraction, hot, hot_fraction, src, ctx, 0);
    return Result::Success;
}

Result execute_contour(CZylImage* dst, CZylImage* src, const ImageParameters& params, ImageProcExecuteContext* ctx) {
    const int step = params.get("step").get_int32();
    // The class takes the choice as an int flag, so the bool becomes 1 or 0.
    const int outside = params.get("proc_outside_of_level").get_bool() ? 1 : 0;
    lumivex::LentImage<CImgFilterMisc> lent(dst);
    lent->ContourFilter(step, outside, lent.Arg(src), ctx, 0);
    return Result::Success;
}

void register_false_color_correction_spec() {
    ImageProcParameterSet set;
    set.def("r", Type::Int32)
        .def("g", Type::Int32)
        .def("b", Type::Int32)
        .def("threshold", Type::Float64)
        .def("weight", Type::Float64);
    registry().add_unary("false_color_correction", set, UnaryFunction(execute_false_color_correction), Edit::Editable);
}

void register_guide_error_correction_spec() {
    ImageProcParameterSet set;
    set.def("radius", Type::Float64)
        .def("angle", Type::Float64)
        .def("brighter", Type::Float64)
        .def("strength", Type::Float64);
    registry().add_unary("guide_error_correction", set, UnaryFunction(execute_guide_error_correction), Edit::Editable);
}

void register_defective_pixel_correction_spec() {
    // The default of 1.0 lets a caller leave the radius out of this form; "cfa" in the other form
    // is defined without one. The default lives in the set, so an executor called directly has to
    // be given its radius.
    ImageProcParameterSet by_radius;
    by_radius.def("radius", Type::Float64, 1.0)
        .def_nullable("cool_threshold", Type::Float64)
        .def_nullable("hot_threshold", Type::Float64);
    ImageProcParameterSet by_pattern;
    def_enum<CFAPattern>(by_pattern, "cfa");
    // Same names and nullability as in the first form, because the executor reads the thresholds
    // before it knows which form it has.
    by_pattern.def_nullable("cool_threshold", Type::Float64).def_nullable("hot_threshold", Type::Float64);
    registry().add_unary("defective_pixel_correction", ImageProcParameterSet{by_radius, by_pattern},
                         UnaryFunction(execute_defective_pixel_correction), Edit::Editable);
}

void register_contour_spec() {
    ImageProcParameterSet set;
    set.def("step", Type::Int32).def("proc_outside_of_level", Type::Bool);
    registry().add_unary("contour", set, UnaryFunction(execute_contour), Edit::Editable);
}

}  // namespace lumivex::spi
