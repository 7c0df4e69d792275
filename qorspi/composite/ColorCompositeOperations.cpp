// The RGB, LRGB and Lab composites, the LRGB alignment preview and the
// mosaic by name.
//
// Every check of a call (enum names, centre lists, the planes of the
// images, the destination's planes or canvas) comes before the first
// standard centre is stored into a source: sources are often open documents,
// and a refused call leaves them as they were.
#include "adjust/AdjustExecutors.h"
#include "catalogue/Registrars.h"
#include "composite/CompositeForms.h"
#include "composite/CompositeSupport.h"
#include "qorspi/CompositeGeometry.h"
#include "qorspi/Conventions.h"

#include "qorimg/ImgLrgbCmpst.h"
#include "qorimg/ImgMosaic.h"
#include "qorimg/ImgRgbCmpst.h"
#include "qorimg/LentImage.h"

#include <array>
#include <string>
#include <vector>

namespace lumivex::spi {

namespace {

// Calls the overload without scale arguments. The scale fields of c are not passed on, which loses
// nothing because run_rgb_composite picks this form when all three are exactly 1.0.
void rgb_unscaled(CZylImage& dst, const std::array<CZylImage*, 3>& s, const std::array<ChannelPlacement, 3>& c,
                  int use_center, CInterp::Method interpolation, ImageProcExecuteContext* ctx) {
    lumivex::LentImage<CImgRgbCmpst>(dst)->Do(s[0], c[0].shift_x, c[0].shift_y, c[0].rotate, s[1], c[1].shift_x,
                                              c[1].shift_y, c[1].rotate, s[2], c[2].shift_x, c[2].shift_y, c[2].rotate,
                                              use_center, interpolation, ctx, nullptr, 0, std::string());
}

void rgb_scaled(CZylImage& dst, const std::array<CZylImage*, 3>& s, const std::array<ChannelPlacement, 3>& c,
                int use_center, CInterp::Method interpolation, ImageProcExecuteContext* ctx) {
    // Each source's scale follows its rotation; the arguments are otherwise those of rgb_unscaled,
    // so a change to the shared ones belongs in both.
    lumivex::LentImage<CImgRgbCmpst>(dst)->Do(s[0], c[0].shift_x, c[0].shift_y, c[0].rotate, c[0].scale, s[1],
                                              c[1].shift_x, c[1].shift_y, c[1].rotate, c[1].scale, s[2], c[2].shift_x,
                                              c[2].shift_y, c[2].rotate, c[2].scale, use_center, interpolation, ctx,
                                              nullptr, 0, std::string());
}

// The arguments shared by the two-source composites: a placement for each side and a single scale
// that belongs to the pair.
struct LabArgs {
    ChannelPlacement l, colour;
    double scale = 1.0;
};

// second_prefix must be the one the operation's registrar gave to lab_side_parameters: "rgb_" for
// the LRGB composite and its preview, "ab_" for the Lab composite. Another prefix would ask for
// parameters the operation does not define.
LabArgs read_lab_args(const ImageParameters& params, const char* second_prefix) {
    LabArgs a;
    // The last argument is false because no scale is defined per side; the RGB composite, which
    // defines r_scale, g_scale and b_scale, passes true.
    a.l = read_placement(params, "l_", false);
    a.colour = read_placement(params, second_prefix, false);
    a.scale = params.get("scale").get_float64();
    return a;
}

// The shifts and rotations of both sides, the two centres and the scale.
ImageProcParameterSet lab_side_parameters(const char* second) {
    ImageProcParameterSet set;
    for (const std::string& prefix : {std::string("l_"), std::string(second)})
        set.def(prefix + "shift_x", Type::Float64, 0.0)
            .def(prefix + "shift_y", Type::Float64, 0.0)
            .def(prefix + "rotate", Type::Float64, 0.0);
    // With "ab_" this gives "ab_center", which must match the name in the executor's centre slots.
    const std::string centre = std::string(second) + "center";
    set.def_nullable("l_center", Type::Float64Array).def_nullable(centre, Type::Float64Array);
    // Each centre is a point; one given turns both sides about their own.
    set.fix_length("l_center", 2).fix_length(centre, 2).need_together({"l_center", centre});
    set.def("scale", Type::Float64, 1.0);
    return set;
}

}  // namespace

// The default pair of composite calls. The pair is an argument of run_rgb_composite, so another
// pair can run behind the same parameter checks and centre handling.
const RgbCompositeForms& rgb_composite_class_forms() {
    static const RgbCompositeForms forms{&rgb_unscaled, &rgb_scaled};
    return forms;
}

// Reads and checks the parameters, stores the centres, then hands over to one of the two forms.
// dst must not be null, as it is dereferenced without a test.
Result run_rgb_composite(CZylImage* dst, CZylImage* r, CZylImage* g, CZylImage* b, const ImageParameters& params,
                         ImageProcExecuteContext* ctx, const RgbCompositeForms& forms) {
    const std::array<ChannelPlacement, 3> channels = {
        read_placement(params, "r_", true), read_placement(params, "g_", true), read_placement(params, "b_", true)};
    const auto interpolation = read_enum<CInterp::Method>(params, "interpolation");
    // An interpolation that could not be read ends the call here, before the value is dereferenced
    // below.
    if (!interpolation) return Result::InvalidParameters;
    require_sampling(*interpolation, "interpolation", {channels[0], channels[1], channels[2]});
    const CentreSlot slots[] = {{"r_center", r}, {"g_center", g}, {"b_center", b}};
    // Only reads and checks the centre lists; the sources are not written until store() further
    // down.
    const auto centres = CentrePlan::read(params, slots);
    if (!centres.ok()) return centres.result();
    if (!three_planes(*dst)) return Result::Failed;
    centres.store();
    // The comparison is exact, which suits the default of 1.0. Scales of 1.0, 1.0 and 1.0 take the
    // unscaled form, while 1.0, 1.0 and 1.001 send all three sources through the scaled one.
    const bool unit = channels[0].scale == 1.0 && channels[1].scale == 1.0 && channels[2].scale == 1.0;
    (unit ? forms.unscaled : forms.scaled)(*dst, {r, g, b}, channels, centres.flag(), *interpolation, ctx);
    return Result::Success;
}

// Has the plain signature the registry's ternary function takes, and supplies the default forms.
Result execute_rgb_composite(CZylImage* dst, CZylImage* r, CZylImage* g, CZylImage* b, const ImageParameters& params,
                             ImageProcExecuteContext* ctx) {
    return run_rgb_composite(dst, r, g, b, params, ctx, rgb_composite_class_forms());
}

// Composes from planes derived from the sources: an L plane from l and an ab plane image from rgb.
// The sources themselves are not passed to the composite.
Result execute_lrgb_composite(CZylImage* dst, CZylImage* l, CZylImage* rgb, const ImageParameters& params,
                              ImageProcExecuteContext* ctx) {
    const auto a = read_lab_args(params, "rgb_");
    const auto interpolation = read_enum<CInterp::Method>(params, "interpolation");
    // The same flag goes to MakeAbPlane and to DoLab, so that both steps work under one setting.
    const int level_cut = params.get("level_cut").get_bool() ? 1 : 0;
    if (!interpolation) return Result::InvalidParameters;
    require_sampler(*interpolation, "interpolation");
    const CentreSlot slots[] = {{"l_center", l}, {"rgb_center", rgb}};
    const auto centres = CentrePlan::read(params, slots);
    if (!centres.ok()) return centres.result();
    // The colour source must have exactly three planes, because the ab planes are derived from it.
    if (!l || !rgb || rgb->GetPlanes() != 3) return Result::Failed;
    if (!three_planes(*dst)) return Result::Failed;
    centres.store();
    // Both results are owned by locals and passed on as raw pointers, so they must outlive the
    // DoLab call. If either cannot be made, the call ends with MemoryError before anything is
    // composed.
    const auto lPlane = l->MakeLPlane();
    const auto abPlanes = rgb->MakeAbPlane(level_cut);
    if (!lPlane || !abPlanes) return Result::MemoryError;
    lumivex::LentImage<CImgLrgbCmpst>(dst)->DoLab(lPlane.get(), a.l.shift_x, a.l.shift_y, a.l.rotate, abPlanes.get(),
                                                  a.colour.shift_x, a.colour.shift_y, a.colour.rotate, centres.flag(),
                                                  a.scale, *interpolation, level_cut, ctx, 0);
    return Result::Success;
}

// Unlike the LRGB composite, this takes the second source as ab data already, so no planes are
// derived and both sources go to DoLab through the lent image.
Result execute_lab_composit(CZylImage* dst, CZylImage* l, CZylImage* ab, const ImageParameters& params,
                            ImageProcExecuteContext* ctx) {
    const auto a = read_lab_args(params, "ab_");
    const auto interpolation = read_enum<CInterp::Method>(params, "interpolation");
    if (!interpolation) return Result::InvalidParameters;
    require_sampler(*interpolation, "interpolation");
    const CentreSlot slots[] = {{"l_center", l}, {"ab_center", ab}};
    const auto centres = CentrePlan::read(params, slots);
    if (!centres.ok()) return centres.result();
    if (!three_planes(*dst)) return Result::Failed;
    centres.store();
    // The operation defines no level cut; the composite always runs without.
    lumivex::LentImage<CImgLrgbCmpst> lent(dst);
    lent->DoLab(lent.Arg(l), a.l.shift_x, a.l.shift_y, a.l.rotate, lent.Arg(ab), a.colour.shift_x, a.colour.shift_y,
                a.colour.rotate, centres.flag(), a.scale, *interpolation, 0, ctx, 0);
    return Result::Success;
}

// Composes the sources directly with DoLrgb, without deriving planes. That call takes no
// interpolation method, so none is read here and none is defined by the registrar.
Result execute_lrgb_composite_preview(CZylImage* dst, CZylImage* l, CZylImage* rgb, const ImageParameters& params,
                                      ImageProcExecuteContext* ctx) {
    const auto a = read_lab_args(params, "rgb_");
    const CentreSlot slots[] = {{"l_center", l}, {"rgb_center", rgb}};
    const auto centres = CentrePlan::read(params, slots);
    if (!centres.ok()) return centres.result();
    if (!three_planes(*dst)) return Result::Failed;
    centres.store();
    lumivex::LentImage<CImgLrgbCmpst> lent(dst);
    lent->DoLrgb(lent.Arg(l), a.l.shift_x, a.l.shift_y, a.l.rotate, lent.Arg(rgb), a.colour.shift_x, a.colour.shift_y,
                 a.colour.rotate, centres.flag(), a.scale, ctx, 0, 0, 0);
    return Result::Success;
}

Result execute_mosaic(CZylImage* dst, CZylImage* first, CZylImage* second, const ImageParameters& params,
                      ImageProcExecuteContext* ctx) {
    // Tested first because both sources are dereferenced below, for plane count, size and standard
    // centre.
    if (!first || !second) return Result::Failed;
    const double shift_x = params.get("shift_x").get_float64(), shift_y = params.get("shift_y").get_float64(),
                 rotate = params.get("rotate").get_float64();
    const auto method = read_enum<CImgMosaic::METHOD>(params, "method");
    auto outside = params.get("outside_color").get_float64_array();
    const bool use_level = params.get("use_level").get_bool();
    // Presence is recorded apart from the value, since the colour is optional and is demanded
    // further down for the TRANSPARENT method alone.
    const bool has_transparent = params.contains("transparent_color");
    auto transparent = params.get("transparent_color").get_float64_array();
    if (!method) return Result::InvalidParameters;
    // Colours given as raw values are converted to display values, unless use_level is set or the
    // context says they are display values already. Both lists are converted against the first
    // image, entry i with plane i.
    if (!use_level && !colours_are_display(ctx)) {
        const int planes = first->GetPlanes();
        // Stops at the shorter of the list and the plane count. With a mono first image and three
        // entries, entry 0 is converted and entries 1 and 2 stay as given.
        for (auto* list : {&outside, &transparent})
            for (std::size_t i = 0; i < list->size() && i < std::size_t(planes); ++i) {
                const auto v = raw_to_display(*first, int(i), (*list)[i]);
                // Returns before dst is touched; the lists being changed are local copies.
                if (!v) return Result::InvalidParameters;
                (*list)[i] = *v;
            }
    }
    // Brings a list to the three floats the mosaic call takes: {0.5} becomes {0.5, 0, 0}, an empty
    // list gives zeros, and entries past the third are dropped.
    const auto triple = [](const std::vector<double>& list) {
        std::array<float, 3> t = {0.0f, 0.0f, 0.0f};
        for (std::size_t i = 0; i < list.size() && i < 3; ++i) t[i] = float(list[i]);
        return t;
    };
    const auto out3 = triple(outside);
    std::array<float, 3> trans3 = {0.0f, 0.0f, 0.0f};
    // For any other method trans3 stays zero, even when a transparent colour was given.
    if (*method == CImgMosaic::TRANSPARENT) {
        if (!has_transparent) return Result::MissingParameter;
        trans3 = triple(transparent);
    }
    // The centre comes from the second image itself, not from a parameter, and this operation
    // stores nothing into its sources.
    const CfPoint centre = second->GetStdCtr();
    const auto canvas = mosaic_canvas(first->GetWidth(), first->GetHeight(), second->GetWidth(), second->GetHeight(),
                                      centre.x, centre.y, shift_x, shift_y, rotate);
    if (!canvas) return Result::InvalidParameters;
    // The canvas is compared with the first image, not with dst, so dst is expected to arrive in
    // the first image's size. For a first image of 1000 by 800, a canvas of 1200 by 800 resizes
    // dst, and one of 1000 by 800 leaves it alone.
    if ((canvas->canvas.Width() != first->GetWidth() || canvas->canvas.Height() != first->GetHeight()) &&
        !dst->ChangeSize(canvas->canvas.Width(), canvas->canvas.Height()))
        return Result::Failed;
    // Created after the resize, so the mosaic is drawn on dst in its final size.
    lumivex::LentImage<CImgMosaic> lent(dst);
    lent->Do(lent.Arg(first), canvas->base_x, canvas->base_y, lent.Arg(second), shift_x, shift_y, rotate, *method,
             trans3.data(), out3.data(), use_level ? 1 : 0, 0, nullptr, 0);
    return Result::Success;
}

// --- Registrars ---

void register_rgb_composite_spec() {
    ImageProcParameterSet set;
    for (const char* p : {"r_", "g_", "b_"}) {
        const std::string prefix = p;
        // For "r_" this defines r_shift_x, r_shift_y, r_rotate and r_scale. The default scale of
        // 1.0 makes a call without scales take the unscaled form.
        set.def(prefix + "shift_x", Type::Float64, 0.0)
            .def(prefix + "shift_y", Type::Float64, 0.0)
            .def(prefix + "rotate", Type::Float64, 0.0)
            .def(prefix + "scale", Type::Float64, 1.0);
    }
    for (const char* name : {"r_center", "g_center", "b_center"})
        set.def_nullable(name, Type::Float64Array).fix_length(name, 2);
    // One centre given turns every source about its own.
    set.need_together({"r_center", "g_center", "b_center"});
    // The default here is bilinear, whereas the LRGB and Lab composites default to bicubic.
    def_enum<CInterp::Method>(set, "interpolation", make_interpolation_method_default(CInterp::BILINEAR));
    registry().add_ternary("rgb_composite", Response::Color, {Planes::Mono, Planes::Mono, Planes::Mono}, set,
                           TernaryFunction(execute_rgb_composite), Edit::Editable);
}

void register_lrgb_composite_spec() {
    // The prefix must stay the same as in execute_lrgb_composite, in read_lab_args and in the
    // centre slot.
    auto set = lab_side_parameters("rgb_");
    def_enum<CInterp::Method>(set, "interpolation", make_interpolation_method_default(CInterp::BICUBIC));
    set.def("level_cut", Type::Bool, false);
    registry().add_binary("lrgb_composite", Response::Color, {Planes::Mono, Planes::Color}, set,
                          BinaryFunction(execute_lrgb_composite), Edit::Editable);
}

void register_lab_composit_spec() {
    auto set = lab_side_parameters("ab_");
    def_enum<CInterp::Method>(set, "interpolation", make_interpolation_method_default(CInterp::BICUBIC));
    // The second source may have any plane count as far as the registration goes, in contrast to
    // the colour source of the LRGB composite.
    registry().add_binary("lab_composit", Response::Color, {Planes::Mono, Planes::Any}, set,
                          BinaryFunction(execute_lab_composit), Edit::Editable);
}

void register_lrgb_composite_preview_spec() {
    registry().add_binary("lrgb_composite_preview", Response::Color, {Planes::Mono, Planes::Color},
                          lab_side_parameters("rgb_"), BinaryFunction(execute_lrgb_composite_preview), Edit::Editable);
}

void register_mosaic_spec() {
    ImageProcParameterSet set;
    // Shifts and rotation have no default here, unlike in the composites above, where each
    // defaults to 0.0.
    set.def("shift_x", Type::Float64).def("shift_y", Type::Float64).def("rotate", Type::Float64);
    def_enum<CImgMosaic::METHOD>(set, "method");
    set.def("outside_color", Type::Float64Array).def("use_level", Type::Bool);
    set.def_nullable("transparent_color", Type::Float64Array);
    // Ties the colour to the TRANSPARENT method at the parameter level; execute_mosaic makes the
    // same demand itself and answers MissingParameter.
    need_with(set, "transparent_color", "method", CImgMosaic::TRANSPARENT);
    registry().add_binary("mosaic", set, BinaryFunction(execute_mosaic), Edit::Editable);
}

}  // namespace lumivex::spi
