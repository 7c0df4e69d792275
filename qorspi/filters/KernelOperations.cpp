// The rank filter and the custom kernel by name: the disc's rank per plane
// (counted from 1 in the parameters, from 0 by the class) and a caller's
// square kernel, divided by its scale, under the sharpening filters' guards.
#include "catalogue/Registrars.h"
#include "filters/FilterExecutors.h"
#include "filters/SizeGuards.h"
#include "filters/ThresholdGuards.h"
#include "qorspi/Conventions.h"

#include "qorimg/ImgFilterMisc.h"
#include "qorimg/LentImage.h"

#include <array>
#include <vector>

namespace lumivex::spi {

namespace {

// A rank the class can take: 1 to the element count of the radius's disc
// (others would give the plane no value at all).
bool rank_in_disc(double radius, int index) {
    // The upper end is inclusive because the rank still counts from 1 here. For a disc of 9
    // elements, 1 to 9 pass, and execute_rank_filter later hands the class 0 to 8.
    return index >= 1 && index <= CImgFilterMisc::GetMinMaxFilterNmax(radius);
}

// The kernel of `radius` holds (2 radius + 1)^2 values.
bool kernel_fits(int radius, const std::vector<double>& kernel) {
    // Squaring would hide the sign: radius -2 gives side -3 and 9 values, the count that belongs
    // to radius 1.
    if (radius < 0) return false;
    // The widening comes before the doubling, since 2 * radius + 1 can leave the range of int.
    const auto side = 2 * static_cast<long long>(radius) + 1;
    // Radius 0 needs exactly 1 value and radius 2 needs 25, so an empty kernel is refused for
    // every radius.
    return static_cast<long long>(kernel.size()) == side * side;
}

// Divides the kernel by a present scale; a zero scale is refused.
bool apply_scale(const ImageParameters& params, const char* name, std::vector<double>& kernel) {
    // Without the parameter the kernel is used as given, and that counts as success.
    if (!params.contains(name)) return true;
    const double scale = params.get(name).get_float64();
    // Tested before the loop, so a refused scale leaves the kernel unchanged.
    if (scale == 0.0) return false;
    // Nine ones with a scale of 9 become 1/9 each and then sum to 1. A negative scale is accepted
    // and turns the signs round.
    for (double& v : kernel) v /= scale;
    return true;
}

// Chooses between the two parameter sets of custom_set. The use_ names exist only in the
// per-channel set, so their presence decides whatever they hold.
bool custom_channel_form(const ImageParameters& params) {
    for (const char* name : {"use_dark_threshold", "use_highlight_threshold", "use_brighter"})
        if (params.contains(name)) return true;
    // These names occur in both sets, so here the type decides: a list means one value per
    // channel, a single number leaves the scalar form.
    for (const char* name : {"dark_threshold", "dark_buffer", "highlight_threshold", "highlight_buffer", "brighter"})
        if (params.contains(name) && params.get(name).is_float64_array()) return true;
    return false;
}

// Index p stands for the same plane in the name tables, radii, kernels and guards. Everything is
// read and checked before the one call to Custom, so a bad value in one plane stops all three.
Result run_custom_channels(CImgFilterMisc& f, CZylImage* src, const ImageParameters& params,
                           ImageProcExecuteContext* ctx) {
    static const char* const radii[3] = {"radius_r", "radius_g", "radius_b"};
    static const char* const filters[3] = {"filter_r", "filter_g", "filter_b"};
    static const char* const scales[3] = {"scale_r", "scale_g", "scale_b"};
    std::array<int, 3> radius{};
    // Planes may have different radii, so each kernel has its own length and its own vector.
    std::array<std::vector<double>, 3> kernel;
    for (int p = 0; p < 3; ++p) {
        radius[p] = params.get(radii[p]).get_int32();
        kernel[p] = params.get(filters[p]).get_float64_array();
    }
    for (int p = 0; p < 3; ++p)
        if (!kernel_fits(radius[p], kernel[p])) return Result::InvalidParameters;
    // Works on the local copies, so the caller's parameters keep their undivided values.
    for (int p = 0; p < 3; ++p)
        if (!apply_scale(params, scales[p], kernel[p])) return Result::InvalidParameters;
    const auto g = read_channel_guards(params, sharp_guard_names(), true);
    if (!g) return Result::InvalidParameters;
    // These point into the local vectors, which must not be resized from here on and must live
    // until Custom returns.
    double* const kernels[3] = {kernel[0].data(), kernel[1].data(), kernel[2].data()};
    f.Custom(radius.data(), kernels, g->use_dark.data(), g->dark.data(), g->dark_buffer.data(), g->use_highlight.data(),
             g->highlight.data(), g->highlight_buffer.data(), g->use_brighter.data(), g->brighter.data(), src, ctx, 0);
    return Result::Success;
}

// One radius, kernel and guard set goes to the scalar overload of Custom. The kernel is a local
// copy because apply_scale divides it in place.
Result run_custom_scalar(CImgFilterMisc& f, CZylImage* src, const ImageParameters& params,
                         ImageProcExecuteContext* ctx) {
    const int radius = params.get("radius").get_int32();
    auto kernel = params.get("filter").get_float64_array();
    // The order matters only for work done: a kernel of the wrong size is refused before any
    // scaling.
    if (!kernel_fits(radius, kernel) || !apply_scale(params, "scale", kernel)) return Result::InvalidParameters;
    const auto g = read_scalar_guards(params, sharp_guard_names(), true);
    f.Custom(radius, kernel.data(), g.use_dark, g.dark, g.dark_buffer, g.use_highlight, g.highlight, g.highlight_buffer,
             g.use_brighter, g.brighter, src, ctx, 0);
    return Result::Success;
}

// Both sets use the same names and differ in type: two single values or two lists of three.
// execute_rank_filter makes the same split when it reads them.
ImageProcParameterSet rank_set() {
    ImageProcParameterSet scalar;
    scalar.def("radius", Type::Float64).def("index", Type::Int32);
    ImageProcParameterSet lists;
    lists.def("radius", Type::Float64Array).def("index", Type::Int32Array);
    fix_array_lengths(lists, 3);
    return ImageProcParameterSet{scalar, lists};
}

// "filter" is a list even in the single form, so its type cannot tell the forms apart;
// custom_channel_form looks at the guards instead. Kernel lengths follow the radius and are
// checked by kernel_fits at run time.
ImageProcParameterSet custom_set() {
    ImageProcParameterSet one;
    one.def("radius", Type::Int32).def("filter", Type::Float64Array);
    for (const char* name :
         {"scale", "dark_threshold", "dark_buffer", "highlight_threshold", "highlight_buffer", "brighter"})
        one.def_nullable(name, Type::Float64);
    ImageProcParameterSet each;
    // The names built here must match the tables in run_custom_channels.
    for (const char* plane : {"r", "g", "b"}) {
        const std::string p = plane;
        each.def("radius_" + p, Type::Int32)
            .def("filter_" + p, Type::Float64Array)
            .def_nullable("scale_" + p, Type::Float64);
    }
    each.def("use_dark_threshold", Type::BoolArray)
        .def("dark_threshold", Type::Float64Array)
        .def("dark_buffer", Type::Float64Array)
        .def("use_highlight_threshold", Type::BoolArray)
        .def("highlight_threshold", Type::Float64Array)
        .def("highlight_buffer", Type::Float64Array)
        .def("use_brighter", Type::BoolArray)
        .def("brighter", Type::Float64Array);
    return ImageProcParameterSet{one, each};
}

}  // namespace

Result execute_rank_filter(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                           ImageProcExecuteContext* ctx) {
    require_sizes(params, {"radius"});
    std::array<double, 3> radius{};
    std::array<int, 3> rank{};
    const auto& r = params.get("radius");
    const auto& i = params.get("index");
    // Single values are spread over the three planes, so both forms share the check and the call
    // below.
    if (r.is_float64() && i.is_int32()) {
        radius.fill(r.get_float64());
        rank.fill(i.get_int32());
    } else {
        const auto radii = r.get_float64_array();
        const auto ranks = i.get_int32_array();
        // The lengths must be known before the loop below indexes both lists up to 2.
        if (radii.size() != 3 || ranks.size() != 3) return Result::InvalidParameters;
        for (int p = 0; p < 3; ++p) radius[p] = radii[p], rank[p] = ranks[p];
    }
    for (int p = 0; p < 3; ++p) {
        if (!rank_in_disc(radius[p], rank[p])) return Result::InvalidParameters;
        // Only shifted after its own check: rank 5 of 9, the median, becomes 4.
        rank[p] -= 1;
    }
    lumivex::LentImage<CImgFilterMisc> lent(dst);
    lent->MinMaxFilter(radius.data(), rank.data(), lent.Arg(src), ctx, 0);
    return Result::Success;
}

Result execute_custom_filter(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                             ImageProcExecuteContext* ctx) {
    // The names of both forms are listed because the form is chosen only further down.
    require_sizes(params, {"radius", "radius_r", "radius_g", "radius_b"});
    lumivex::LentImage<CImgFilterMisc> lent(dst);
    auto& f = *lent;
    // From here on src is what the wrapper returned for it, and both run functions receive that
    // one. The wrapper has to stay alive until they return.
    src = lent.Arg(src);
    return custom_channel_form(params) ? run_custom_channels(f, src, params, ctx)
                                       : run_custom_scalar(f, src, params, ctx);
}

void register_custom_filter_spec() {
    registry().add_unary("custom_filter", custom_set(), UnaryFunction(execute_custom_filter), Edit::Editable);
}

void register_rank_filter_spec() {
    registry().add_unary("rank_filter", rank_set(), UnaryFunction(execute_rank_filter), Edit::Editable);
}

}  // namespace lumivex::spi
