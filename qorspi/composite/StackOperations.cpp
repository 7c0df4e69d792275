// The three-plane composite (cyan, magenta, yellow) and the two-image stack
// by name.
//
// Every check of a call (enum names, centre lists, the weight and neighbour
// parameters, the destination's planes) comes before the first standard
// centre is stored into a source: sources are often open documents, and a
// refused call leaves them as they were.
#include "adjust/AdjustExecutors.h"
#include "catalogue/Registrars.h"
#include "composite/CompositeSupport.h"
#include "qorspi/CompositeGeometry.h"
#include "qorspi/Conventions.h"

#include "qorimg/ImgComposit.h"
#include "qorimg/ImgRgbCmpst.h"
#include "qorimg/LentImage.h"

#include <string>

namespace lumivex::spi {

// Composes three single-plane sources into a colour image, or stacks two images by a chosen
// method, and registers both operations. The executors follow one route: read placements and
// centres, convert the enum names, refuse NONE where sampling is needed, then store the centres
// and run the image class on the lent destination. The registrars at the end declare the
// parameters under the very names the executors read, so a name has to change in both places.
Result execute_cmy_composite(CZylImage* dst, CZylImage* c, CZylImage* m, CZylImage* y, const ImageParameters& params,
                             ImageProcExecuteContext* ctx) {
    const auto pc = read_placement(params, "c_", true), pm = read_placement(params, "m_", true),
               py = read_placement(params, "y_", true);
    const CentreSlot slots[] = {{"c_center", c}, {"m_center", m}, {"y_center", y}};
    const auto centres = CentrePlan::read(params, slots);
    // The plan's own result goes back, so a caller can tell a missing centre from a malformed one.
    if (!centres.ok()) return centres.result();
    const auto interpolation = read_enum<CInterp::Method>(params, "interpolation");
    if (!interpolation) return Result::InvalidParameters;
    // Throws RefusedChoice instead of returning a result. With NONE, a c_shift_x of 3.0 passes
    // when nothing is turned or scaled, while 0.5 is refused.
    require_sampling(*interpolation, "interpolation", {pc, pm, py});
    // Last of the checks because it can itself change the destination's plane count; a call
    // refused earlier leaves the planes alone.
    if (!three_planes(*dst)) return Result::Failed;
    centres.store();
    lumivex::LentImage<CImgCmyComposit> lent(dst);
    lent->Do(lent.Arg(c), pc.shift_x, pc.shift_y, pc.rotate, pc.scale, lent.Arg(m), pm.shift_x, pm.shift_y, pm.rotate,
             pm.scale, lent.Arg(y), py.shift_x, py.shift_y, py.rotate, py.scale, centres.flag(), *interpolation, ctx, 0,
             0);
    return Result::Success;
}

Result execute_stack(CZylImage* dst, CZylImage* first, CZylImage* second, const ImageParameters& params,
                     ImageProcExecuteContext* ctx) {
    // Both sources are needed: the second's size is read below, before any drawing starts.
    if (!first || !second) return Result::Failed;
    const double shift_x = params.get("shift_x").get_float64(), shift_y = params.get("shift_y").get_float64(),
                 rotate = params.get("rotate").get_float64();
    const CentreSlot slot[] = {{"center", second}};
    const auto centre = CentrePlan::read(params, slot);
    // With a single slot the centre cannot be partly given, so the failure left is a list that
    // does not hold two numbers.
    if (!centre.ok()) return Result::InvalidParameters;
    if (centre.flag()) {
        const auto xy = params.get("center").get_float64_array();
        // The negated form also refuses NaN. For a second image 100 wide, x = 99.5 passes and x =
        // 100 does not.
        if (!(xy[0] < second->GetWidth() && xy[1] < second->GetHeight())) return Result::InvalidParameters;
    }
    const auto method = read_enum<CImgComposit::Method>(params, "method");
    const auto interpolation = read_enum<CInterp::Method>(params, "interpolation_method");
    if (!method || !interpolation) return Result::InvalidParameters;
    // The scale of 1.0 stands in for an absent one in the sampling check, so a whole-pixel shift
    // without rotation may still run by NONE.
    ChannelPlacement placed{shift_x, shift_y, rotate, 1.0};
    if (params.contains("scale")) placed.scale = params.get("scale").get_float64();
    require_sampling(*interpolation, "interpolation_method", {placed});
    const int use_level = params.get("use_level").get_bool() ? 1 : 0;
    const int round_zero = params.get("round_zero").get_bool() ? 1 : 0;
    // Passed on as it is for the other methods: a weight of 0.8 given with NBR is not read, and
    // 0.5 goes to the class.
    double weight = 0.5;
    if (*method == CImgComposit::WEIGHTED_MEAN) {
        if (!params.contains("weight")) return Result::InvalidParameters;
        weight = params.get("weight").get_float64();
    }
    double nbr_level = 1.0;
    int nbr_pixel = 0;
    // The registrar states the same need, but the parameters are nullable there; testing here
    // keeps the rule for a direct call to the executor too.
    if (*method == CImgComposit::NBR) {
        if (!params.contains("nbr_level") || !params.contains("nbr_pixel")) return Result::InvalidParameters;
        nbr_level = params.get("nbr_level").get_float64();
        nbr_pixel = params.get("nbr_pixel").get_int32();
    }
    // Nothing after this line returns a refusal, which is what lets the centre be written into the
    // second image here.
    centre.store();
    lumivex::LentImage<CImgComposit> lent(dst);
    auto& op = *lent;
    // From here both names mean what Arg hands back for this lent destination; the centre was
    // stored through the caller's own pointer.
    first = lent.Arg(first);
    second = lent.Arg(second);
    // Presence decides, not value: a given scale of 1.0 still takes DoMag.
    if (params.contains("scale"))
        op.DoMag(first, second, shift_x, shift_y, rotate, centre.flag(), params.get("scale").get_float64(), *method,
                 *interpolation, weight, use_level, round_zero, nbr_level, nbr_pixel, ctx, 0, -1);
    else
        op.Do(first, second, shift_x, shift_y, rotate, centre.flag(), *method, *interpolation, weight, use_level,
              round_zero, nbr_level, nbr_pixel, ctx, 0, -1);
    return Result::Success;
}

// --- Registrars ---

void register_cmy_composite_spec() {
    // The loops build twelve names, c_shift_x to y_scale, matching the prefixes that
    // read_placement is given with its scale flag set.
    ImageProcParameterSet set;
    for (const char* p : {"c_", "m_", "y_"})
        for (const char* v : {"shift_x", "shift_y", "rotate", "scale"}) set.def(std::string(p) + v, Type::Float64);
    for (const char* name : {"c_center", "m_center", "y_center"})
        set.def_nullable(name, Type::Float64Array).fix_length(name, 2);
    // One centre given turns every source about its own.
    set.need_together({"c_center", "m_center", "y_center"});
    def_enum<CInterp::Method>(set, "interpolation");
    // The source order here is the executor's argument order: c, m, y.
    registry().add_ternary("cmy_composite", Response::Color, {Planes::Mono, Planes::Mono, Planes::Mono}, set,
                           TernaryFunction(execute_cmy_composite), Edit::Editable);
}

void register_stack_spec() {
    ImageProcParameterSet set;
    set.def("shift_x", Type::Float64).def("shift_y", Type::Float64).def("rotate", Type::Float64);
    // Scale is nullable rather than defaulted to 1.0, because leaving it out selects Do over
    // DoMag.
    set.def_nullable("center", Type::Float64Array).fix_length("center", 2).def_nullable("scale", Type::Float64);
    def_enum<CImgComposit::Method>(set, "method");
    def_enum<CInterp::Method>(set, "interpolation_method");
    set.def("use_level", Type::Bool, false).def("round_zero", Type::Bool, false);
    set.def_nullable("weight", Type::Float64)
        .def_nullable("nbr_level", Type::Float64)
        .def_nullable("nbr_pixel", Type::Int32);
    // These three rules mirror the checks in execute_stack; a method that starts to use one of the
    // values needs both changed.
    need_with(set, "weight", "method", CImgComposit::WEIGHTED_MEAN);
    need_with(set, "nbr_level", "method", CImgComposit::NBR);
    need_with(set, "nbr_pixel", "method", CImgComposit::NBR);
    registry().add_binary("stack", set, BinaryFunction(execute_stack), Edit::Editable);
}

}  // namespace lumivex::spi
