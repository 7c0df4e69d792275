// The three sharpening filters by name: the sharpening kernel, edge
// sharpening and the unsharp mask, with their dark, highlight and
// brighten-only guards as scalars or one value per plane.
#include "catalogue/Registrars.h"
#include "filters/FilterExecutors.h"
#include "filters/SizeGuards.h"
#include "filters/ThresholdGuards.h"
#include "qorspi/Conventions.h"

#include "qorimg/ImgFilterSharp.h"
#include "qorimg/LentImage.h"

namespace lumivex::spi {

namespace {

// Three filters share one guarded route: the kind picks the member function, and the form of the
// parameters picks its overload, taking either scalars or lists of three. run_guarded checks the
// radius, lends the destination and chooses between the two forms. The unsharp mask uses both
// forms too but has its own executor, because it also accepts a plain threshold, as a number or a
// list, and holds its radius to a different bound. The parameter sets declare these forms as
// alternatives for registration.
enum class Sharp { Kernel, Edge, Unsharp };

// The guarded call with ten lists of three.
Result run_channel_form(Sharp kind, CImgFilterSharp& f, CZylImage* src, const ImageParameters& params,
                        ImageProcExecuteContext* ctx) {
    const auto radius = read_triple(params, "radius");
    const auto weight = read_triple(params, "weight");
    const auto g = read_channel_guards(params, sharp_guard_names(), true);
    // All three reads are optional results, so they are tested together before the call
    // dereferences any of them.
    if (!radius || !weight || !g) return Result::InvalidParameters;
    // Taking the method as a parameter keeps the long argument list in one place for all three
    // filters. The pointers lead into radius, weight and g, which are locals of this function, so
    // they hold only for the duration of the call.
    const auto call = [&](auto method) {
        (f.*method)(radius->data(), weight->data(), g->use_dark.data(), g->dark.data(), g->dark_buffer.data(),
                    g->use_highlight.data(), g->highlight.data(), g->highlight_buffer.data(), g->use_brighter.data(),
                    g->brighter.data(), src, ctx, 0);
    };
    using Lists = void (CImgFilterSharp::*)(const double*, const double*, const int*, const double*, const double*,
                                            const int*, const double*, const double*, const int*, const double*,
                                            CZylImage*, ImageProcExecuteContext*, int);
    switch (kind) {
        // Each of these methods is overloaded, so its bare name cannot be deduced for the auto
        // parameter. The cast to Lists selects the overload that takes pointers.
        case Sharp::Kernel: call(static_cast<Lists>(&CImgFilterSharp::SharpFilter)); break;
        case Sharp::Edge: call(static_cast<Lists>(&CImgFilterSharp::SharpEdgeFilter)); break;
        case Sharp::Unsharp: call(static_cast<Lists>(&CImgFilterSharp::UnSharpMask)); break;
    }
    return Result::Success;
}

// The guarded call with ten scalars; a pair given by half stays off.
Result run_scalar_form(Sharp kind, CImgFilterSharp& f, CZylImage* src, const ImageParameters& params,
                       ImageProcExecuteContext* ctx) {
    const double radius = params.get("radius").get_float64();
    const double weight = params.get("weight").get_float64();
    // The result is used without a test, unlike the list form's: guards that are not in use arrive
    // with their flag off.
    const auto g = read_scalar_guards(params, sharp_guard_names(), true);
    const auto call = [&](auto method) {
        (f.*method)(radius, weight, g.use_dark, g.dark, g.dark_buffer, g.use_highlight, g.highlight, g.highlight_buffer,
                    g.use_brighter, g.brighter, src, ctx, 0);
    };
    using Scalars = void (CImgFilterSharp::*)(double, double, int, double, double, int, double, double, int, double,
                                              CZylImage*, ImageProcExecuteContext*, int);
    switch (kind) {
        // The same choice as in the list form, with Scalars selecting the overload that takes
        // plain numbers and int flags.
        case Sharp::Kernel: call(static_cast<Scalars>(&CImgFilterSharp::SharpFilter)); break;
        case Sharp::Edge: call(static_cast<Scalars>(&CImgFilterSharp::SharpEdgeFilter)); break;
        case Sharp::Unsharp: call(static_cast<Scalars>(&CImgFilterSharp::UnSharpMask)); break;
    }
    return Result::Success;
}

Result run_guarded(Sharp kind, CZylImage* dst, CZylImage* src, const ImageParameters& params,
                   ImageProcExecuteContext* ctx) {
    // One check serves both forms, since require_sizes accepts a number or a list and tests every
    // element. It throws before the destination is lent.
    require_sizes(params, {"radius"});
    lumivex::LentImage<CImgFilterSharp> lent(dst);
    // f refers to the object that lent holds, so lent has to stay in scope until the filter has
    // returned.
    auto& f = *lent;
    src = lent.Arg(src);
    return per_channel_guards(params) ? run_channel_form(kind, f, src, params, ctx)
                                      : run_scalar_form(kind, f, src, params, ctx);
}

ImageProcParameterSet scalar_guarded_set() {
    ImageProcParameterSet set;
    set.def("radius", Type::Float64).def("weight", Type::Float64);
    // Each guard value may be left out on its own, which is how the scalar form expresses a guard
    // that is off.
    for (const char* name : {"dark_threshold", "dark_buffer", "highlight_threshold", "highlight_buffer", "brighter"})
        set.def_nullable(name, Type::Float64);
    return set;
}

// Nothing is nullable here, so whether a guard applies is carried by its own list of flags:
// use_dark_threshold of true, false, false turns the dark guard on for the first entry only. The
// values of unused guards must still be supplied.
ImageProcParameterSet channel_guarded_set() {
    ImageProcParameterSet set;
    set.def("radius", Type::Float64Array)
        .def("weight", Type::Float64Array)
        .def("use_dark_threshold", Type::BoolArray)
        .def("dark_threshold", Type::Float64Array)
        .def("dark_buffer", Type::Float64Array)
        .def("use_highlight_threshold", Type::BoolArray)
        .def("highlight_threshold", Type::Float64Array)
        .def("highlight_buffer", Type::Float64Array)
        .def("use_brighter", Type::BoolArray)
        .def("brighter", Type::Float64Array);
    // The length matches the triples that run_channel_form reads.
    return fix_array_lengths(set, 3);
}

ImageProcParameterSet guarded_set() { return ImageProcParameterSet{scalar_guarded_set(), channel_guarded_set()}; }

// Two plain forms join the guarded ones. In the scalar form the threshold is nullable, so radius
// and weight alone are enough; in the list form it is required.
ImageProcParameterSet unsharp_set() {
    ImageProcParameterSet plain;
    plain.def("radius", Type::Float64).def("weight", Type::Float64).def_nullable("threshold", Type::Float64);
    ImageProcParameterSet plain_lists;
    plain_lists.def("radius", Type::Float64Array)
        .def("weight", Type::Float64Array)
        .def("threshold", Type::Float64Array);
    fix_array_lengths(plain_lists, 3);
    return ImageProcParameterSet{plain, plain_lists, scalar_guarded_set(), channel_guarded_set()};
}

}  // namespace

Result execute_sharp_filter(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                            ImageProcExecuteContext* ctx) {
    return run_guarded(Sharp::Kernel, dst, src, params, ctx);
}

Result execute_sharp_edge_filter(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                                 ImageProcExecuteContext* ctx) {
    return run_guarded(Sharp::Edge, dst, src, params, ctx);
}

Result execute_unsharp_masking(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                               ImageProcExecuteContext* ctx) {
    // The unsharp mask's radius is the sigma of its Gaussian.
    require_sizes(params, {"radius"}, kLargestSigma);
    lumivex::LentImage<CImgFilterSharp> lent(dst);
    auto& f = *lent;
    src = lent.Arg(src);
    // The tests run from the most specific form to the plainest. The full list form must be caught
    // first, because the code at the end reads radius and weight as single numbers.
    if (per_channel_guards(params)) return run_channel_form(Sharp::Unsharp, f, src, params, ctx);
    // A threshold may be a number or a list, and only the list belongs here; a single number falls
    // through to the plain call further down.
    if (params.contains("threshold") && params.get("threshold").is_float64_array()) {
        const auto radius = read_triple(params, "radius");
        const auto weight = read_triple(params, "weight");
        const auto threshold = read_triple(params, "threshold");
        if (!radius || !weight || !threshold) return Result::InvalidParameters;
        f.UnSharpMask(radius->data(), weight->data(), threshold->data(), src, ctx, 0);
        return Result::Success;
    }
    // The buffers are not asked about: a dark_buffer without its dark_threshold is half a pair,
    // which would stay off in the scalar form as well.
    if (params.contains("dark_threshold") || params.contains("highlight_threshold") || params.contains("brighter"))
        return run_scalar_form(Sharp::Unsharp, f, src, params, ctx);
    const double radius = params.get("radius").get_float64();
    const double weight = params.get("weight").get_float64();
    // With a threshold the short overload runs. Without one the guarded overload is called with
    // all three flags 0, so the zeros beside them serve only as fillers.
    if (params.contains("threshold"))
        f.UnSharpMask(radius, weight, params.get("threshold").get_float64(), src, ctx, 0);
    else
        f.UnSharpMask(radius, weight, 0, 0.0, 0.0, 0, 0.0, 0.0, 0, 0.0, src, ctx, 0);
    return Result::Success;
}

void register_sharp_filter_spec() {
    registry().add_unary("sharp_filter", guarded_set(), UnaryFunction(execute_sharp_filter), Edit::Editable);
}

void register_sharp_edge_filter_spec() {
    registry().add_unary("sharp_edge_filter", guarded_set(), UnaryFunction(execute_sharp_edge_filter), Edit::Editable);
}

void register_unsharp_masking_spec() {
    registry().add_unary("unsharp_masking", unsharp_set(), UnaryFunction(execute_unsharp_masking), Edit::Editable);
}

}  // namespace lumivex::spi
