// Cut-off, the pinpoint tone curve, equalisation, channel selection, pseudo
// colour, hue, Lab colour and posterisation by name.
#include "adjust/AdjustExecutors.h"
#include "catalogue/Registrars.h"
#include "qorspi/Conventions.h"

#include "qorimg/ImgColorTone.h"
#include "qorimg/LentImage.h"

namespace lumivex::spi {

// The bounds are single precision here and in the registered set, and the class is given them
// unchanged. Bounds passed as float64 are refused with InvalidParameters.
Result execute_cutoff(CZylImage* dst, CZylImage* src, const ImageParameters& params, ImageProcExecuteContext* ctx) {
    lumivex::LentImage<CImgCutOff> lent(dst);
    lent->Do(lent.Arg(src), params.get("min").get_float32(), params.get("max").get_float32(), ctx, 0);
    return Result::Success;
}

Result execute_pinpoint_tone_curve_adjustment(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                                              ImageProcExecuteContext* ctx) {
    // Read into named locals because the order of the names differs from the order of the class's
    // arguments, and five doubles in the wrong places would still compile.
    const double stretch = params.get("stretch_point").get_float64();
    const double shadow = params.get("shadow").get_float64();
    const double highlight = params.get("highlight").get_float64();
    const double strength = params.get("strength").get_float64();
    const double local = params.get("local_contrast").get_float64();
    // The class takes the curve's shape first and its points after.
    lumivex::LentImage<CImgPinpointToneCurve> lent(dst);
    lent->Do(strength, local, stretch, shadow, highlight, lent.Arg(src), ctx, 0);
    return Result::Success;
}

// Do takes the source and the flag but no context, so the context parameter stays unnamed. The
// class sets levels on its source, which matters to a caller that uses the source again.
Result execute_histogram_equalization(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                                      ImageProcExecuteContext*) {
    lumivex::LentImage<CImgHstEql> lent(dst);
    // Here the class reports its outcome, and false becomes Failed.
    return lent->Do(lent.Arg(src), params.get("DEBUG").get_bool()) ? Result::Success : Result::Failed;
}

// Everything that can be refused is checked before the destination changes shape, so a refused
// call leaves its pixels and planes as they were.
Result execute_select_channel(CZylImage* dst, CZylImage* src, const ImageParameters& params, ImageProcExecuteContext*) {
    // Empty when the value belongs to another enumeration, such as BLUE of the pseudo-colour
    // palette, even though a channel may bear the same name.
    const auto channel = read_enum<CImgSeparation::SelectChannel>(params, "channel");
    if (!channel) return Result::InvalidParameters;
    // The registry does not check the planes of an out-of-place run, and the
    // class writes nothing from another source.
    if (!src || src->GetPlanes() != 3) return Result::UnexpectedImage;
    // Must come before the class runs, which writes a single plane. A destination that already has
    // one plane skips the change.
    if (dst->GetPlanes() != 1 && !dst->ChangePlanes(1)) return Result::Failed;
    lumivex::LentImage<CImgSeparation> lent(dst);
    lent->Do(lent.Arg(src), *channel, 0);
    return Result::Success;
}

// The palette and both pointers are checked before ToColor, the first step that alters the
// destination.
Result execute_pseudo_color(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                            ImageProcExecuteContext* ctx) {
    const double min = params.get("min").get_float64(), max = params.get("max").get_float64();
    const auto palette = read_enum<CImgFalseColor::Palette>(params, "palette");
    // Handed on as it is, 0 included.
    const int repeat = params.get("repeat").get_int32();
    if (!palette) return Result::InvalidParameters;
    // The palette's colours go into three planes, and the class writes
    // nothing into a grey destination: as the pseudo-colour dialog does, a
    // grey one becomes colour first, holding the source's grey values and
    // levels, which a partial rectangle leaves outside it.
    if (!dst || !src) return Result::UnexpectedImage;
    // A destination that is already colour keeps its pixels here, so outside a partial rectangle
    // it shows its own content and not the source's grey.
    if (!dst->IsColor() && !dst->ToColor(src, 0)) return Result::Failed;
    lumivex::LentImage<CImgFalseColor> lent(dst);
    lent->Do(min, max, *palette, repeat, lent.Arg(src), ctx, 0);
    return Result::Success;
}

// The three doubles go to the class in the order in which they are registered: hue, range, adjust.
Result execute_hue_adjustment(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                              ImageProcExecuteContext* ctx) {
    lumivex::LentImage<CImgHueAdjust> lent(dst);
    lent->Do(params.get("hue").get_float64(), params.get("range").get_float64(), params.get("adjust").get_float64(),
             lent.Arg(src), ctx, 0);
    return Result::Success;
}

Result execute_lab_color_adjustment(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                                    ImageProcExecuteContext* ctx) {
    const double ap = params.get("ap").get_float64(), am = params.get("am").get_float64();
    const double bp = params.get("bp").get_float64(), bm = params.get("bm").get_float64();
    // The plane is made from the source before the destination is written, and lab owns it until
    // Do has returned. A null source gives a null plane too and so ends in MemoryError.
    const auto lab = src ? src->MakeLabPlane() : nullptr;
    if (!lab) return Result::MemoryError;
    // The colour class writes three planes and nothing into a grey
    // destination: a grey image is refused rather than answered with
    // success and no result.
    if (!dst || src->GetPlanes() != 3 || dst->GetPlanes() != 3) return Result::UnexpectedImage;
    // The class works from the Lab plane, so the source itself is not passed and the lent image
    // can be a temporary of this one statement.
    lumivex::LentImage<CImgLabColorEnhance>(dst)->Do(lab.get(), ap, am, bp, bm, ctx, 0);
    return Result::Success;
}

// The step is not checked here: 0 reaches the class, which treats it as 1, so the result equals
// that of step 1.
Result execute_posterize(CZylImage* dst, CZylImage* src, const ImageParameters& params, ImageProcExecuteContext* ctx) {
    lumivex::LentImage<CImgReduceTone> lent(dst);
    lent->Do(params.get("step").get_int32(), lent.Arg(src), ctx, 0);
    return Result::Success;
}

// --- Registrars ---

void register_cutoff_spec() {
    // Names and types must agree with what the executor reads: Float32 here goes with get_float32
    // there. The same holds for each pair of registrar and executor below.
    ImageProcParameterSet set;
    set.def("min", Type::Float32).def("max", Type::Float32);
    registry().add_unary("cutoff", set, UnaryFunction(execute_cutoff), Edit::Editable);
}

void register_pinpoint_tone_curve_adjustment_spec() {
    // Registered in the order of the names; the executor rearranges the values for the class.
    ImageProcParameterSet set;
    set.def("stretch_point", Type::Float64)
        .def("shadow", Type::Float64)
        .def("highlight", Type::Float64)
        .def("strength", Type::Float64)
        .def("local_contrast", Type::Float64);
    registry().add_unary("pinpoint_tone_curve_adjustment", set, UnaryFunction(execute_pinpoint_tone_curve_adjustment),
                         Edit::Editable);
}

void register_histogram_equalization_spec() {
    ImageProcParameterSet set;
    // The one parameter in these registrars with a default: a call without DEBUG runs with false,
    // the variant over distinct values.
    set.def("DEBUG", Type::Bool, false);
    registry().add_unary("histogram_equalization", set, UnaryFunction(execute_histogram_equalization), Edit::Editable);
}

void register_select_channel_spec() {
    ImageProcParameterSet set;
    def_enum<CImgSeparation::SelectChannel>(set, "channel");
    // Unlike the other registrations here, this one states a mono response and colour planes and
    // is Instant, not Editable. The executor still checks the source's planes itself.
    registry().add_unary("select_channel", Response::Mono, {Planes::Color}, set, UnaryFunction(execute_select_channel),
                         Edit::Instant);
}

void register_pseudo_color_spec() {
    ImageProcParameterSet set;
    set.def("min", Type::Float64).def("max", Type::Float64);
    // Ties the parameter to this one enumeration, so a value of SelectChannel is refused even
    // where the text matches.
    def_enum<CImgFalseColor::Palette>(set, "palette");
    set.def("repeat", Type::Int32);
    registry().add_unary("pseudo_color", set, UnaryFunction(execute_pseudo_color), Edit::Editable);
}

void register_hue_adjustment_spec() {
    ImageProcParameterSet set;
    set.def("hue", Type::Float64).def("range", Type::Float64).def("adjust", Type::Float64);
    registry().add_unary("hue_adjustment", set, UnaryFunction(execute_hue_adjustment), Edit::Editable);
}

void register_lab_color_adjustment_spec() {
    ImageProcParameterSet set;
    set.def("ap", Type::Float64).def("am", Type::Float64).def("bp", Type::Float64).def("bm", Type::Float64);
    registry().add_unary("lab_color_adjustment", set, UnaryFunction(execute_lab_color_adjustment), Edit::Editable);
}

void register_posterize_spec() {
    ImageProcParameterSet set;
    // No range is declared, so a step of 0 passes through to the executor.
    set.def("step", Type::Int32);
    registry().add_unary("posterize", set, UnaryFunction(execute_posterize), Edit::Editable);
}

}  // namespace lumivex::spi
