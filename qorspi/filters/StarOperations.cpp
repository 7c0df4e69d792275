// The star operations by name: sharpening and enhancing stars, removing
// them by inpainting and repairing a blemish in the partial rectangle.
#include "catalogue/Registrars.h"
#include "filters/FilterExecutors.h"
#include "filters/SizeGuards.h"
#include "qorspi/Conventions.h"

#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImgFilterSpecial.h"
#include "qorimg/ImgStarRemoval.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"

#include <algorithm>
#include <array>

namespace lumivex::spi {

namespace {

using Triple = std::array<double, 3>;

// Each executor reads its parameters, brings them into the units its class expects, and runs the
// class on the lent destination. Star sharpening and star enhancement accept numbers or lists of
// three; a number is widened to three equal values so that one array call serves both forms. Star
// removal and inpainting take single values only. Inpainting also depends on the execute context,
// whose partial rectangle marks the area to repair.
Triple widened(double v) { return {v, v, v}; }

// A single entry that is not a list makes this false, so a mix of numbers and lists is treated as
// the scalar form.
bool all_lists(const ImageParameters& params, std::initializer_list<const char*> names) {
    for (const char* name : names)
        if (!params.get(name).is_float64_array()) return false;
    return true;
}

}  // namespace

// Radii outside 1 to 20 are pulled to the nearer end: 0.4 becomes 1 and 35 becomes 20.
double star_sharp_radius(double radius) { return std::clamp(radius, 1.0, 20.0); }

// Maps size 0.1 to 1.0 linearly onto the lowest 60 percent of the filter indices available for
// this radius. With 11 filters top is 10, so size 0.1 gives 0, 0.55 gives 0.5 * 0.6 * 10 = 3, and
// 1.0 gives 6. The result stays fractional; it is not rounded.
double star_sharp_size_index(double size, double radius) {
    const int n = CImgFilterSpecial::GetStarSharpFilterNum(radius);
    const double top = double(n - 1);
    const double s = (size - 0.1) / 0.9 * 0.6 * top;
    // Sizes beyond 1.0 can pass the 60 percent mark but stop at the last index. The inner max
    // matters when there are no filters: top is then -1, and std::clamp requires an upper bound no
    // lower than the lower one.
    return std::clamp(s, 0.0, std::max(top, 0.0));
}

Result execute_star_sharp(CZylImage* dst, CZylImage* src, const ImageParameters& params, ImageProcExecuteContext* ctx) {
    require_sizes(params, {"radius", "size"});
    Triple radius{}, size{}, threshold{};
    // Read ahead of the branch because it is one Bool in both parameter forms, never a list.
    const int leave_center = params.get("leave_center").get_bool() ? 1 : 0;
    if (all_lists(params, {"radius", "size", "threshold"})) {
        const auto r = read_float64_triple(params, "radius");
        const auto s = read_float64_triple(params, "size");
        const auto t = read_float64_triple(params, "threshold");
        // An empty result from any of the three reads ends the call before the dereferences below
        // and before the destination is lent.
        if (!r || !s || !t) return Result::InvalidParameters;
        radius = *r, size = *s, threshold = *t;
        // Only the source's planes are mapped; the others pass as given.
        const int planes = std::clamp(src->GetPlanes(), 0, 3);
        for (int i = 0; i < planes; ++i) {
            // The radius has to be clamped first: the next line looks up the number of filters
            // with it, and that must be the radius the filter is given.
            radius[std::size_t(i)] = star_sharp_radius(radius[std::size_t(i)]);
            size[std::size_t(i)] = star_sharp_size_index(size[std::size_t(i)], radius[std::size_t(i)]);
        }
    } else {
        const double r = star_sharp_radius(params.get("radius").get_float64());
        radius = widened(r);
        // Uses the clamped r for the same reason as the list form, then repeats the one index for
        // all planes.
        size = widened(star_sharp_size_index(params.get("size").get_float64(), r));
        threshold = widened(params.get("threshold").get_float64());
    }
    // Percent to fraction for both forms, so 50 becomes 0.5. This covers all three entries,
    // including those of planes the source does not have.
    for (double& t : threshold) t /= 100.0;
    lumivex::LentImage<CImgFilterSpecial> lent(dst);
    lent->StarSharpFilter(radius.data(), size.data(), threshold.data(), leave_center, lent.Arg(src), ctx, 0);
    return Result::Success;
}

// Built like star sharpening, but radius and weight reach the filter as given, with no clamp and
// no index mapping; only the threshold is rescaled.
Result execute_star_enhance(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                            ImageProcExecuteContext* ctx) {
    require_sizes(params, {"radius"});
    Triple radius{}, weight{}, threshold{};
    if (all_lists(params, {"radius", "weight", "threshold"})) {
        const auto r = read_float64_triple(params, "radius");
        const auto w = read_float64_triple(params, "weight");
        const auto t = read_float64_triple(params, "threshold");
        if (!r || !w || !t) return Result::InvalidParameters;
        radius = *r, weight = *w, threshold = *t;
    } else {
        radius = widened(params.get("radius").get_float64());
        weight = widened(params.get("weight").get_float64());
        threshold = widened(params.get("threshold").get_float64());
    }
    for (double& t : threshold) t /= 100.0;
    lumivex::LentImage<CImgFilterSpecial> lent(dst);
    lent->StarEnhanceFilter2(radius.data(), weight.data(), threshold.data(), 0, lent.Arg(src), ctx, 0);
    return Result::Success;
}

Result execute_star_removal(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                            ImageProcExecuteContext* ctx) {
    // mask_size is an integer and inpaint_radius a double; require_sizes compares both as doubles
    // against the same bound.
    require_sizes(params, {"mask_size", "inpaint_radius"});
    const int edge = params.get("edge_detection").get_int32();
    const int brightness = params.get("brightness_threshold").get_int32();
    const int mask_size = params.get("mask_size").get_int32();
    const int mask_threshold = params.get("mask_threshold").get_int32();
    const double inpaint_radius = params.get("inpaint_radius").get_float64();
    lumivex::LentImage<CImgStarRemoval> lent(dst);
    // The thresholds go through unscaled, unlike the percentages of the two star filters above.
    lent->RemoveStars(edge, brightness, mask_size, mask_threshold, inpaint_radius, 0, 0, lent.Arg(src), ctx, 0);
    return Result::Success;
}

// The context test comes before the size check, so a call without a rectangle returns
// MissingParameter even when its radius is too large, where it would otherwise throw.
Result execute_inpaint(CZylImage* dst, CZylImage* src, const ImageParameters& params, ImageProcExecuteContext* ctx) {
    // The area to repair is the partial rectangle; without one there is
    // nothing to repair and the class would only copy the source.
    if (!ctx || !ctx->partial_rect()) return Result::MissingParameter;
    require_sizes(params, {"radius", "blur_radius"});
    const double radius = params.get("radius").get_float64();
    const double blur_radius = params.get("blur_radius").get_float64();
    const double blur_weight = params.get("blur_weight").get_float64();
    lumivex::LentImage<CImgStarRemoval> lent(dst);
    lent->RemoveDusts(radius, blur_radius, blur_weight, 1, lent.Arg(src), ctx, 0);
    return Result::Success;
}

void register_star_sharp_spec() {
    ImageProcParameterSet scalar, lists;
    scalar.def("radius", Type::Float64)
        .def("size", Type::Float64)
        .def("threshold", Type::Float64)
        .def("leave_center", Type::Bool);
    lists.def("radius", Type::Float64Array)
        .def("size", Type::Float64Array)
        .def("threshold", Type::Float64Array)
        .def("leave_center", Type::Bool);
    // Changes lists in place, so it must come before the two sets are combined for registration.
    // The length of 3 matches the triples the executor reads.
    fix_array_lengths(lists, 3);
    registry().add_unary("star_sharp", ImageProcParameterSet{scalar, lists}, UnaryFunction(execute_star_sharp),
                         Edit::Editable);
}

void register_star_enhance_spec() {
    ImageProcParameterSet scalar, lists;
    scalar.def("radius", Type::Float64).def("weight", Type::Float64).def("threshold", Type::Float64);
    lists.def("radius", Type::Float64Array).def("weight", Type::Float64Array).def("threshold", Type::Float64Array);
    fix_array_lengths(lists, 3);
    registry().add_unary("star_enhance", ImageProcParameterSet{scalar, lists}, UnaryFunction(execute_star_enhance),
                         Edit::Editable);
}

void register_star_removal_spec() {
    ImageProcParameterSet set;
    // Everything but the inpaint radius is Int32, matching the get_int32 reads in the executor.
    set.def("edge_detection", Type::Int32)
        .def("brightness_threshold", Type::Int32)
        .def("mask_size", Type::Int32)
        .def("mask_threshold", Type::Int32)
        .def("inpaint_radius", Type::Float64);
    registry().add_unary("star_removal", set, UnaryFunction(execute_star_removal), Edit::Editable);
}

void register_inpaint_spec() {
    ImageProcParameterSet set;
    // The rectangle is not among the parameters, since the executor takes it from the context; a
    // caller has to set it there as well as pass these three values.
    set.def("radius", Type::Float64).def("blur_radius", Type::Float64).def("blur_weight", Type::Float64);
    registry().add_unary("inpaint", set, UnaryFunction(execute_inpaint), Edit::Editable);
}

}  // namespace lumivex::spi
