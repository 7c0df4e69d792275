// The noise reductions and smoothers by name: the brightness-following noise
// cut, the non-local means in Lab and on the image itself, the smoothing of
// the faint background and the nebula smoother that spares stars.
#include "catalogue/Registrars.h"
#include "filters/FilterExecutors.h"
#include "filters/SizeGuards.h"
#include "qorspi/Conventions.h"

#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImgAutoLevel.h"
#include "qorimg/ImgFilterMisc.h"
#include "qorimg/ImgFilterSpecial.h"
#include "qorimg/ParameterEnums.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace lumivex::spi {

namespace {

// The partial rectangle of the context, copied; none without one.
std::optional<CRect> partial_rect_of(const ImageProcExecuteContext* ctx) {
    // The copy lets callers pass a pointer to their own rectangle, so the context's one cannot be
    // changed through it.
    if (ctx && ctx->partial_rect()) return *ctx->partial_rect();
    return std::nullopt;
}

// Spreads a single value over the three entries that the per-plane filter calls take by pointer.
std::array<double, 3> widened(double v) { return {v, v, v}; }

}  // namespace

// Turns the mask choice into the factor the nebula filter multiplies with or compares by its own
// rules; NONE gives 0.
double mask_size_factor(MaskSize size) {
    switch (size) {
        case MaskSize::NONE: return 0.0;
        case MaskSize::SMALL: return 1.0;
        case MaskSize::MEDIUM: return 1.5;
        case MaskSize::LARGE: return 2.0;
    }
    // Reached only by a value outside the four named sizes, which is then treated like SMALL.
    return 1.0;
}

// Measures the source's mode first, because the noise cut takes the background brightness as an
// input rather than finding it from the parameters.
Result execute_denoise(CZylImage* dst, CZylImage* src, const ImageParameters& params, ImageProcExecuteContext* ctx) {
    require_sizes(params, {"radius", "laplacian_radius"});
    const double radius = params.get("radius").get_float64(), weight = params.get("weight").get_float64();
    const int laplacian_radius = params.get("laplacian_radius").get_int32();
    float mode = 0.0f;
    // This wrapper is a temporary and ends with the statement, before src is passed to the second
    // wrapper below.
    lumivex::LentImage<CImgAutoLevel>(src)->GetMode(mode, nullptr, nullptr, 0, 0, nullptr);
    // The background in the 0..255 display scale of the first plane.
    const float background = float((double(mode) - src->GetLevelMin(0)) / src->GetLevelRange(0) * 255.0);
    // With a first-plane minimum of 1000, a level range of 4000 and a mode of 2000, the background
    // passed on is 63.75. It is not clamped, so a mode below the minimum gives a negative value.
    lumivex::LentImage<CImgFilterMisc> lent(dst);
    lent->NoiseCutWithBrightness(background, radius, weight, laplacian_radius, lent.Arg(src), ctx, 0);
    return Result::Success;
}

Result execute_lab_denoise(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                           ImageProcExecuteContext* ctx) {
    require_sizes(params, {"l_blur_radius", "ab_blur_radius"});
    const double l_blur = params.get("l_blur_radius").get_float64();
    const double ab_blur = params.get("ab_blur_radius").get_float64();
    const double l_min = params.get("l_min_trimmed").get_float64();
    const double l_max = params.get("l_max_trimmed").get_float64();
    // A source without pixels (or memory for the copy) has no Lab image;
    // the class would make its own and fail the same way, writing nothing.
    const std::unique_ptr<CZylImage> lab = src->MakeLabPlane2();
    if (!lab) return Result::MemoryError;
    // Declared after lab and therefore destroyed before it, so the Lab image outlives both the
    // call and the wrapper that was handed its pointer.
    lumivex::LentImage<CImgFilterMisc> lent(dst);
    lent->LabDenoise(l_blur, ab_blur, l_min, l_max, lent.Arg(src), lent.Arg(lab.get()), ctx, 0);
    return Result::Success;
}

Result execute_nl_means_denoise(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                                ImageProcExecuteContext* ctx) {
    require_sizes(params, {"radius"});
    const double strength = params.get("strength").get_float64();
    const double threshold = params.get("threshold").get_float64();
    const double radius = params.get("radius").get_float64();
    // This filter takes a rectangle and not the context, so the partial area has to be drawn out
    // here. The local copy must live until the call returns.
    auto rect = partial_rect_of(ctx);
    lumivex::LentImage<CImgFilterMisc> lent(dst);
    // A null rectangle is passed when the context sets no partial area.
    lent->NlMeansDenoise(strength, threshold, radius, 0, 0, lent.Arg(src), rect ? &*rect : nullptr, 0);
    return Result::Success;
}

Result execute_background_smoothing(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                                    ImageProcExecuteContext* ctx) {
    std::vector<double> max, buffer, strength;
    // The type of "max" alone chooses the form; the other two are then held to it in the loop.
    if (params.get("max").is_float64_array()) {
        // One value per plane in each of the three lists.
        const std::size_t planes = std::size_t(std::max(src->GetPlanes(), 0));
        // One pass treats the three lists alike, so a wrong type or length in any of them ends the
        // call before dst is wrapped.
        for (auto [name, list] : {std::pair{"max", &max}, {"buffer", &buffer}, {"strength", &strength}}) {
            const auto v = params.get(name);
            // The length must equal the plane count exactly: a one-plane image takes lists of one
            // value, and lists of three are refused for it.
            if (!v.is_float64_array() || v.get_float64_array().size() != planes) return Result::InvalidParameters;
            *list = v.get_float64_array();
            // Pads short lists with zeros to three entries, so {v} becomes {v, 0, 0}. Four planes
            // keep their four values, as the size is never reduced.
            list->resize(std::max<std::size_t>(planes, 3), 0.0);
        }
    } else {
        // The single form gives three equal entries per list, whatever the plane count.
        for (auto [name, list] : {std::pair{"max", &max}, {"buffer", &buffer}, {"strength", &strength}}) {
            const auto t = widened(params.get(name).get_float64());
            list->assign(t.begin(), t.end());
        }
    }
    lumivex::LentImage<CImgFilterMisc> lent(dst);
    lent->BkgSmooth(max.data(), buffer.data(), 0, strength.data(), 0.0, lent.Arg(src), ctx, 0);
    return Result::Success;
}

// Brings both forms to three radii, thresholds and factors, so that one call at the end serves
// both.
Result execute_nebula_smoothing(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                                ImageProcExecuteContext* ctx) {
    require_sizes(params, {"radius"});
    const auto rect = partial_rect_of(ctx);
    std::array<double, 3> radius{}, threshold{}, factor{};
    if (params.get("radius").is_float64_array()) {
        const auto r = read_float64_triple(params, "radius");
        const auto sizes = get_enum_array_parameter<MaskSize>(params.get("mask_size"));
        const auto t = read_float64_triple(params, "threshold");
        // The order of the tests matters: the size is asked for only once the mask list is known
        // to have been read.
        if (!r || !sizes || sizes->size() != 3 || !t) return Result::InvalidParameters;
        radius = *r;
        threshold = *t;
        for (std::size_t i = 0; i < 3; ++i) factor[i] = mask_size_factor((*sizes)[i]);
    } else {
        // An enum value that cannot be read is refused before the remaining parameters are used.
        const auto size = read_enum<MaskSize>(params, "mask_size");
        if (!size) return Result::InvalidParameters;
        radius = widened(params.get("radius").get_float64());
        factor = widened(mask_size_factor(*size));
        threshold = widened(params.get("threshold").get_float64());
    }
    // Thresholds arrive in percent in both forms and are divided once, after the branches meet: 25
    // becomes 0.25.
    for (double& t : threshold) t /= 100.0;
    lumivex::LentImage<CImgFilterSpecial> lent(dst);
    // The class takes the threshold before the factor, and all three arrays are locals that must
    // last through the call.
    lent->NebularSmootherFilter(radius.data(), threshold.data(), factor.data(), 0, lent.Arg(src),
                                rect ? &*rect : nullptr, 0);
    return Result::Success;
}

void register_denoise_spec() {
    ImageProcParameterSet set;
    set.def("radius", Type::Float64).def("weight", Type::Float64).def("laplacian_radius", Type::Int32);
    registry().add_unary("denoise", set, UnaryFunction(execute_denoise), Edit::Editable);
}

void register_lab_denoise_spec() {
    ImageProcParameterSet set;
    set.def("l_blur_radius", Type::Float64)
        .def("ab_blur_radius", Type::Float64)
        .def("l_min_trimmed", Type::Float64)
        .def("l_max_trimmed", Type::Float64);
    registry().add_unary("lab_denoise", set, UnaryFunction(execute_lab_denoise), Edit::Editable);
}

void register_nl_means_denoise_spec() {
    ImageProcParameterSet set;
    set.def("strength", Type::Float64).def("threshold", Type::Float64).def("radius", Type::Float64);
    registry().add_unary("nl_means_denoise", set, UnaryFunction(execute_nl_means_denoise), Edit::Editable);
}

// No list length is fixed here, because it depends on the planes of the image;
// execute_background_smoothing checks it once the source is known.
void register_background_smoothing_spec() {
    ImageProcParameterSet scalar, lists;
    scalar.def("max", Type::Float64).def("buffer", Type::Float64).def("strength", Type::Float64);
    lists.def("max", Type::Float64Array).def("buffer", Type::Float64Array).def("strength", Type::Float64Array);
    registry().add_unary("background_smoothing", ImageProcParameterSet{scalar, lists},
                         UnaryFunction(execute_background_smoothing), Edit::Editable);
}

// The list form names MaskSize through its type id, since EnumArray alone does not say which enum
// it holds. Its lists are fixed at three entries, the count that execute_nebula_smoothing tests
// again for the masks.
void register_nebula_smoothing_spec() {
    ImageProcParameterSet scalar, lists;
    scalar.def("radius", Type::Float64);
    def_enum<MaskSize>(scalar, "mask_size").def("threshold", Type::Float64);
    lists.def("radius", Type::Float64Array)
        .def("mask_size", Type::EnumArray, typeid(MaskSize))
        .def("threshold", Type::Float64Array);
    fix_array_lengths(lists, 3);
    registry().add_unary("nebula_smoothing", ImageProcParameterSet{scalar, lists},
                         UnaryFunction(execute_nebula_smoothing), Edit::Editable);
}

}  // namespace lumivex::spi
