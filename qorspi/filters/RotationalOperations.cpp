// The rotational gradient and the rotational unsharp mask by name: filters
// that compare each pixel with its neighbours turned about a centre. Both
// classes take 3.1 - strength in place of the strength, and the sharpening
// filters' guards with the highlight threshold 0 while its pair is off.
#include "catalogue/Registrars.h"
#include "filters/FilterExecutors.h"
#include "filters/SizeGuards.h"
#include "filters/ThresholdGuards.h"
#include "qorspi/Conventions.h"

#include "qorimg/ImgRotational.h"
#include "qorimg/LentImage.h"

namespace lumivex::spi {

namespace {

// Both filters follow one path: check the radius, read the angle, strength and centre, gather the
// optional guards into a single set of flags and values, and run the class on the lent
// destination. The guard parameters are the same for both, so def_guards appends them to whichever
// set it is given and returns that same set, which lets the register functions pass the result
// straight on. They are nullable, so a call may leave them out.
ImageProcParameterSet& def_guards(ImageProcParameterSet& set) {
    for (const char* name : {"dark_threshold", "dark_buffer", "highlight_threshold", "highlight_buffer", "brighter"})
        set.def_nullable(name, Type::Float64);
    return set;
}

}  // namespace

Result execute_rotational_gradient(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                                   ImageProcExecuteContext* ctx) {
    // Throws instead of returning a Result, and does so before the destination is lent or written.
    require_sizes(params, {"radius"});
    const double angle = params.get("angle").get_float64(), strength = params.get("strength").get_float64();
    const double cx = params.get("center_x").get_float64(), cy = params.get("center_y").get_float64();
    const double radius = params.get("radius").get_float64();
    const auto g = read_scalar_guards(params, sharp_guard_names(), true);
    lumivex::LentImage<CImgRttnGrdnt> lent(dst);
    // The inverted strength means a larger setting gives a smaller argument: strength 1.0 is
    // passed as 2.1 and 3.0 as 0.1. Each guard travels as a flag followed by its values.
    lent->Do(angle, 3.1 - strength, cx, cy, radius, g.use_dark, g.dark, g.dark_buffer, g.use_highlight, g.highlight,
             g.highlight_buffer, g.use_brighter, g.brighter, 0, lent.Arg(src), ctx, 0);
    return Result::Success;
}

Result execute_rotational_unsharp_masking(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                                          ImageProcExecuteContext* ctx) {
    require_sizes(params, {"radius"});
    const double angle = params.get("angle").get_float64(), strength = params.get("strength").get_float64();
    const int step = params.get("step").get_int32();
    // The class takes this switch as an int, so the bool is turned into 1 or 0 here.
    const int lrgb = params.get("lrgb").get_bool() ? 1 : 0;
    const double cx = params.get("center_x").get_float64(), cy = params.get("center_y").get_float64();
    const double radius = params.get("radius").get_float64();
    const auto g = read_scalar_guards(params, sharp_guard_names(), true);
    lumivex::LentImage<CImgRUsm> lent(dst);
    // The argument order differs from the gradient's: step and lrgb stand between the strength and
    // the centre, and two zeros instead of one precede the source. Most arguments are plain
    // numbers that convert silently, so a swapped pair would still compile.
    lent->Do(angle, 3.1 - strength, step, lrgb, cx, cy, radius, g.use_dark, g.dark, g.dark_buffer, g.use_highlight,
             g.highlight, g.highlight_buffer, g.use_brighter, g.brighter, 0, 0, lent.Arg(src), ctx, 0);
    return Result::Success;
}

void register_rotational_gradient_spec() {
    ImageProcParameterSet set;
    // These names and types must agree with the get calls in the executor, which looks parameters
    // up by the same strings.
    set.def("angle", Type::Float64)
        .def("strength", Type::Float64)
        .def("center_x", Type::Float64)
        .def("center_y", Type::Float64)
        .def("radius", Type::Float64);
    registry().add_unary("rotational_gradient", def_guards(set), UnaryFunction(execute_rotational_gradient),
                         Edit::Editable);
}

void register_rotational_unsharp_masking_spec() {
    ImageProcParameterSet set;
    // step and lrgb have no default and are not nullable, unlike the guards that def_guards adds
    // below.
    set.def("angle", Type::Float64)
        .def("strength", Type::Float64)
        .def("step", Type::Int32)
        .def("lrgb", Type::Bool)
        .def("center_x", Type::Float64)
        .def("center_y", Type::Float64)
        .def("radius", Type::Float64);
    registry().add_unary("rotational_unsharp_masking", def_guards(set),
                         UnaryFunction(execute_rotational_unsharp_masking), Edit::Editable);
}

}  // namespace lumivex::spi
