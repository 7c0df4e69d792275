// The flattening operations by name: the four fitted surfaces and the two
// given ones, their parameter sets and executors.
#include "catalogue/Registrars.h"
#include "flatten/FlatExecutors.h"
#include "qorspi/Conventions.h"
#include "qorspi/Flattening.h"

#include "qorimg/ImgColorTone.h"
#include "qorimg/ImgFlat.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace lumivex::spi {

namespace {

using Points = std::vector<std::int32_t>;
using Kind = FlatSurface::Kind;

// Carries out the flattening operations by name. An executor calls run_on, which calls flatten;
// that picks the fitted or the given path, and either one fills a FlatSurface from the source and
// the parameters and hands it to a callback. The callback lends the destination and draws the
// surface through apply_flat_surface. Since the callback comes last, an error result means that
// nothing was drawn. The registrars publish the same names with their parameter sets, so names and
// parameters must agree in both places.
enum class Model { Parabolic, Planar, Cubic, Quartic };

// The per-plane minimum of the source as CalcMinMax leaves it.
void source_floors(CZylImage& source, FlatSurface& surface) {
    // The minima must be calculated before GetMinPixel is read. A source with one plane fills just
    // element 0; the other elements keep what FlatSurface starts with.
    source.CalcMinMax();
    for (int p = 0; p < 3 && p < source.GetPlanes(); ++p) surface.sourceFloor[p] = double(source.GetMinPixel(p));
}

// A history of version "10.0" stored the points in sampled-image
// coordinates; they become full-image ones by the scale of today's sampling.
Points from_version_10(const Points& points, const CZylImage& image) {
    // Dividing undoes the reduction: at a scale of 0.25 a stored 100 becomes 400, which the
    // sampling then brings back to 100. If the image needs no reduction the scale is 1 and the
    // points stay as they are.
    const double s = flattening_sample_scale(&image, false);
    Points out(points.size());
    for (std::size_t i = 0; i < points.size(); ++i)
        out[i] =
            std::int32_t(std::clamp(std::trunc(double(points[i]) / s), double(std::numeric_limits<std::int32_t>::min()),
                                    double(std::numeric_limits<std::int32_t>::max())));
    return out;
}

// One fit into slot `slot` (or every slot when `slot` < 0).
bool fit_into(Model model, CZylImage& image, const ImageParameters& params, const std::string& name,
              ImageProcExecuteContext* ctx, bool compatible, FlatSurface& surface, int slot) {
    // Points are read from the parameter called `name`, so one function serves the shared list and
    // the colour lists.
    Points points = params.get(name).get_int32_array();
    // Only the quartic converts old points; the other models take them as stored, whatever the
    // version.
    if (model == Model::Quartic && params.serialized_version() == "10.0") points = from_version_10(points, image);
    // The cubic and quartic fits return no floor, so the 0 set here is what reaches the surface
    // for them.
    double k[15] = {}, floor = 0.0;
    bool ok = false;
    int terms = 0;
    switch (model) {
        case Model::Parabolic:
            // The order is a, b, c, d: squared radius, x, y, constant. apply_flat_surface hands
            // the rows on in this same order.
            ok = fit_parabolic_surface(&image, points, ctx, k[0], k[1], k[2], k[3], floor, compatible);
            terms = 4;
            break;
        case Model::Planar:
            // A plane has no squared term, so slot 0 already holds the x coefficient and slot 2
            // the constant.
            ok = fit_planar_surface(&image, points, ctx, k[0], k[1], k[2], floor, compatible);
            terms = 3;
            break;
        case Model::Cubic:
            ok = fit_cubic_surface(&image, points, ctx, k);
            terms = 10;
            break;
        case Model::Quartic:
            ok = fit_quartic_surface(&image, points, ctx, k);
            terms = 15;
            break;
    }
    // Leaves before the surface is touched, so a failed fit writes no coefficients.
    if (!ok) return false;
    for (int p = 0; p < 3; ++p) {
        // With slot 1 only plane 1 is written; with slot -1 the one fit is copied to all three
        // planes.
        if (slot >= 0 && p != slot) continue;
        // The term is the first index and the plane the second, so k[t] is a triple with one value
        // per plane.
        for (int t = 0; t < terms; ++t) surface.k[t][p] = k[t];
        surface.surfaceFloor[p] = floor;
    }
    return true;
}

// Fits one surface for all planes or one for each, then calls `pass` once, after every fit has
// succeeded.
Result flatten_fitted(Model model, CZylImage* src, const ImageParameters& params, ImageProcExecuteContext* ctx,
                      const FlatSurfacePass& pass) {
    if (!src || src->IsEmpty()) return Result::MemoryError;
    // Indexed by the value of Model, so the entries must keep the order of that enum.
    static constexpr Kind kKind[] = {Kind::ParabolicPoint, Kind::FlatPoint, Kind::CubicPoint, Kind::QuarticPoint};
    FlatSurface surface;
    surface.kind = kKind[int(model)];
    source_floors(*src, surface);
    // The flag is read for the parabola and the plane only; the other two fits have no such
    // argument, and the parameter is ignored for them.
    const bool takesCompatible = model == Model::Parabolic || model == Model::Planar;
    const bool compatible =
        takesCompatible && params.contains("QO9_COMPATIBLE") && params.get("QO9_COMPATIBLE").get_bool();
    // The lists for red and green choose the per-colour form. The plane asks for the blue list
    // too, and without it falls back to the shared "points".
    bool perColour = params.contains("points_r") && params.contains("points_g");
    if (model == Model::Planar) perColour = perColour && params.contains("points_b");
    if (perColour) {
        std::unique_ptr<CZylImage> plane;
        CZylImage* fitted = src;
        // With fewer than three planes nothing is separated: the three lists are all fitted on the
        // source itself, each into its own slot.
        const bool colour = src->GetPlanes() >= 3;
        const char* names[3] = {"points_r", "points_g", "points_b"};
        for (int p = 0; p < 3; ++p) {
            if (colour) {
                // One single-plane image is allocated on the first pass and overwritten for each
                // later channel, which saves two allocations.
                if (!plane) {
                    plane = std::make_unique<CZylImage>(src->VmManager(), src->GetBitsPixel(), src->GetWidth(),
                                                        src->GetHeight(), 1, 1.0, 0.0, src->IsSigned() ? 1 : 0);
                    if (plane->IsEmpty()) return Result::MemoryError;
                }
                {
                    // The inner block ends the wrapper's life before the plane is sampled by the
                    // fit.
                    lumivex::LentImage<CImgSeparation> lent(plane.get());
                    lent->Do(lent.Arg(src), CImgSeparation::SelectChannel(p), 0);
                }
                fitted = plane.get();
            }
            // A separated channel has one plane, so its samples are that channel's own medians and
            // not the weighted brightness.
            if (!fit_into(model, *fitted, params, names[p], ctx, compatible, surface, p)) return Result::Failed;
        }
    } else {
        // A missing list and a failed fit give different results, so a caller can tell a wrong
        // call from points that determine no surface.
        if (!params.contains("points")) return Result::MissingParameter;
        if (!fit_into(model, *src, params, "points", ctx, compatible, surface, -1)) return Result::Failed;
    }
    surface.division = params.get("division").get_bool() ? 1 : 0;
    pass(surface);
    return Result::Success;
}

// Takes the surface from the parameters instead of fitting it; only its floor is computed here.
// Row 0 of k holds the coefficient and row 1 the constant.
Result flatten_given(bool parabolic, CZylImage* src, const ImageParameters& params, ImageProcExecuteContext* ctx,
                     const FlatSurfacePass& pass) {
    if (!src || src->IsEmpty()) return Result::MemoryError;
    FlatSurface surface;
    surface.kind = parabolic ? Kind::Parabolic : Kind::Flat;
    source_floors(*src, surface);
    // The base of the parameter names: the colour suffixes are appended to it, giving for example
    // "center_r" or "left_g".
    const std::string first = parabolic ? "center" : "left";
    // Stores the points and the floor straight into the given slot of the surface. The second
    // point list is ignored for the parabola.
    const auto floor_of = [&](const Points& a, const Points& b, double coefficient, double constant, int slot) {
        if (parabolic)
            return simple_parabolic_corner_minimum(src, a, coefficient, constant, ctx, surface.first[slot],
                                                   surface.surfaceFloor[slot]);
        return simple_planar_corner_minimum(src, a, b, coefficient, constant, ctx, surface.first[slot],
                                            surface.second[slot], surface.surfaceFloor[slot]);
    };
    if (params.contains(first + "_r") && params.contains(first + "_g")) {
        // The lists of coefficients and constants are checked before any
        // point is read.
        const auto coefficients = params.get("coefficient").get_float64_array();
        const auto constants = params.get("constant").get_float64_array();
        // Each list is indexed by plane below, so any length but three is refused first.
        if (coefficients.size() != 3 || constants.size() != 3) return Result::InvalidParameters;
        const char* colours[3] = {"_r", "_g", "_b"};
        for (int p = 0; p < 3; ++p) {
            const Points a = params.get(first + colours[p]).get_int32_array();
            Points b;
            // Lengths are checked here although the floor functions check them too, so that a
            // wrong length is reported as InvalidParameters and not as Failed.
            if (a.size() != 2) return Result::InvalidParameters;
            if (!parabolic) {
                b = params.get(std::string("right") + colours[p]).get_int32_array();
                if (b.size() != 2) return Result::InvalidParameters;
            }
            // Both numbers must be in place before floor_of is called, because it reads them back
            // from the surface.
            surface.k[0][p] = coefficients[std::size_t(p)];
            surface.k[1][p] = constants[std::size_t(p)];
            if (!floor_of(a, b, surface.k[0][p], surface.k[1][p], p)) return Result::Failed;
        }
    } else {
        if (!params.contains(first)) return Result::MissingParameter;
        const Points a = params.get(first).get_int32_array();
        Points b;
        if (!parabolic) b = params.get("right").get_int32_array();
        // The right point is read and checked for the plane only; for the parabola b stays empty.
        if (a.size() != 2 || (!parabolic && b.size() != 2)) return Result::InvalidParameters;
        const double coefficient = params.get("coefficient").get_float64();
        const double constant = params.get("constant").get_float64();
        // The floor is worked out once in slot 0 and then copied, since all planes share the same
        // points and numbers.
        if (!floor_of(a, b, coefficient, constant, 0)) return Result::Failed;
        for (int p = 0; p < 3; ++p) {
            surface.first[p] = surface.first[0];
            surface.second[p] = surface.second[0];
            surface.surfaceFloor[p] = surface.surfaceFloor[0];
            surface.k[0][p] = coefficient;
            surface.k[1][p] = constant;
        }
    }
    surface.division = params.get("division").get_bool() ? 1 : 0;
    pass(surface);
    return Result::Success;
}

// The destination is lent inside the callback, so it is left alone when flatten fails before
// reaching it. The source passes through lent.Arg so that both images are handed over by the same
// wrapper.
Result run_on(const std::string& op, CZylImage* dst, CZylImage* src, const ImageParameters& params,
              ImageProcExecuteContext* ctx) {
    return flatten(op, src, params, ctx, [&](const FlatSurface& s) {
        lumivex::LentImage<CImgFlat> lent(dst);
        apply_flat_surface(*lent, lent.Arg(src), s, ctx);
    });
}

// Builds the two forms flatten_fitted accepts, one shared list or three colour lists. `division`
// is the default of that parameter, and `compatible` adds the flag for the models that read it.
ImageProcParameterSet fitted_sets(bool division, bool compatible) {
    ImageProcParameterSet single, perColour;
    single.def("points", Type::Int32Array).def("division", Type::Bool, division);
    perColour.def("points_r", Type::Int32Array)
        .def("points_g", Type::Int32Array)
        .def("points_b", Type::Int32Array)
        .def("division", Type::Bool, division);
    if (compatible) {
        single.def("QO9_COMPATIBLE", Type::Bool, false);
        perColour.def("QO9_COMPATIBLE", Type::Bool, false);
    }
    return ImageProcParameterSet{single, perColour};
}

}  // namespace

// Draws a finished surface. What a row of k means depends on the kind: row 1 is the constant of a
// given surface but the x coefficient of a fitted parabola, so kind and coefficients must come
// from the same path.
void apply_flat_surface(CImgFlat& dst, CZylImage* src, const FlatSurface& s, ImageProcExecuteContext* ctx) {
    // The first four terms cover every kind except the cubic and the quartic, which take the whole
    // table s.k. Each a[t] is one triple, an entry per plane.
    double a[4][3];
    for (int t = 0; t < 4; ++t)
        for (int p = 0; p < 3; ++p) a[t][p] = s.k[t][p];
    switch (s.kind) {
        case Kind::Parabolic:
            // A given parabola needs its centres along with the coefficient and the constant; the
            // fitted one below has its position inside the x and y terms.
            dst.DoParabolic(src, s.first, a[0], a[1], s.surfaceFloor, s.sourceFloor, s.division, ctx, 0);
            break;
        case Kind::Flat:
            dst.DoFlat(src, s.first, s.second, a[0], a[1], s.surfaceFloor, s.sourceFloor, s.division, ctx, 0);
            break;
        case Kind::ParabolicPoint:
            dst.DoParabolicPoint(src, a[0], a[1], a[2], a[3], s.surfaceFloor, s.sourceFloor, s.division, ctx, 0);
            break;
        case Kind::FlatPoint:
            dst.DoFlatPoint(src, a[0], a[1], a[2], s.surfaceFloor, s.sourceFloor, s.division, ctx, 0);
            break;
        case Kind::CubicPoint: dst.DoCubicPoint(src, s.k, s.surfaceFloor, s.sourceFloor, s.division, ctx, 0); break;
        case Kind::QuarticPoint: dst.DoQuarticPoint(src, s.k, s.surfaceFloor, s.sourceFloor, s.division, ctx, 0); break;
    }
}

// The names must match those of the executors and registrars letter for letter. An unknown name
// returns NotImplemented without looking at the source or calling `pass`.
Result flatten(const std::string& op, CZylImage* src, const ImageParameters& params, ImageProcExecuteContext* ctx,
               const FlatSurfacePass& pass) {
    if (op == "parabolic_flattening") return flatten_fitted(Model::Parabolic, src, params, ctx, pass);
    if (op == "planar_flattening") return flatten_fitted(Model::Planar, src, params, ctx, pass);
    if (op == "cubic_flattening") return flatten_fitted(Model::Cubic, src, params, ctx, pass);
    if (op == "quartic_flattening") return flatten_fitted(Model::Quartic, src, params, ctx, pass);
    if (op == "simple_parabolic_flattening") return flatten_given(true, src, params, ctx, pass);
    if (op == "simple_planar_flattening") return flatten_given(false, src, params, ctx, pass);
    return Result::NotImplemented;
}

// --- Executors ---

Result execute_parabolic_flattening(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                                    ImageProcExecuteContext* ctx) {
    return run_on("parabolic_flattening", dst, src, params, ctx);
}
Result execute_planar_flattening(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                                 ImageProcExecuteContext* ctx) {
    return run_on("planar_flattening", dst, src, params, ctx);
}
Result execute_cubic_flattening(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                                ImageProcExecuteContext* ctx) {
    return run_on("cubic_flattening", dst, src, params, ctx);
}
Result execute_quartic_flattening(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                                  ImageProcExecuteContext* ctx) {
    return run_on("quartic_flattening", dst, src, params, ctx);
}
Result execute_simple_parabolic_flattening(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                                           ImageProcExecuteContext* ctx) {
    return run_on("simple_parabolic_flattening", dst, src, params, ctx);
}
Result execute_simple_planar_flattening(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                                        ImageProcExecuteContext* ctx) {
    return run_on("simple_planar_flattening", dst, src, params, ctx);
}

// --- Registrars ---

void register_parabolic_flattening_spec() {
    // Division is on by default for this fitted surface and off for the other three. Stored
    // parameters may rely on the default, so changing it can change results.
    registry().add_unary("parabolic_flattening", fitted_sets(true, true), UnaryFunction(execute_parabolic_flattening),
                         Edit::Editable);
}

void register_planar_flattening_spec() {
    registry().add_unary("planar_flattening", fitted_sets(false, true), UnaryFunction(execute_planar_flattening),
                         Edit::Editable);
}

void register_cubic_flattening_spec() {
    // Without the compatible flag, as flatten_fitted would not read it for this model.
    registry().add_unary("cubic_flattening", fitted_sets(false, false), UnaryFunction(execute_cubic_flattening),
                         Edit::Editable);
}

void register_quartic_flattening_spec() {
    registry().add_unary("quartic_flattening", fitted_sets(false, false), UnaryFunction(execute_quartic_flattening),
                         Edit::Editable);
}

// The parameter names are those flatten_given builds from "center" and the colour suffixes. In the
// colour form the coefficient and the constant turn from single numbers into lists.
void register_simple_parabolic_flattening_spec() {
    ImageProcParameterSet single, perColour;
    single.def("center", Type::Int32Array)
        .def("coefficient", Type::Float64)
        .def("constant", Type::Float64)
        .def("division", Type::Bool, true);
    perColour.def("center_r", Type::Int32Array)
        .def("center_g", Type::Int32Array)
        .def("center_b", Type::Int32Array)
        .def("coefficient", Type::Float64Array)
        .def("constant", Type::Float64Array)
        .def("division", Type::Bool, true);
    // A point is its x and y; the per-colour numbers are one per channel.
    fix_array_lengths(single, 2);
    // The general length of 2 comes first and the two number lists are then set to 3; in the other
    // order the 2 would be applied last. flatten_given repeats the checks, which also covers
    // executors called without the registry.
    fix_array_lengths(perColour, 2).fix_length("coefficient", 3).fix_length("constant", 3);
    registry().add_unary("simple_parabolic_flattening", ImageProcParameterSet{single, perColour},
                         UnaryFunction(execute_simple_parabolic_flattening), Edit::Editable);
}

// Division is off by default here, while the given parabola has it on.
void register_simple_planar_flattening_spec() {
    ImageProcParameterSet single, perColour;
    single.def("left", Type::Int32Array)
        .def("right", Type::Int32Array)
        .def("coefficient", Type::Float64)
        .def("constant", Type::Float64)
        .def("division", Type::Bool, false);
    // Six point lists, a left and a right one per colour. flatten_given picks this form by
    // "left_r" and "left_g" and then reads the right point of each colour as well.
    for (const char* name : {"left_r", "left_g", "left_b", "right_r", "right_g", "right_b"})
        perColour.def(name, Type::Int32Array);
    perColour.def("coefficient", Type::Float64Array)
        .def("constant", Type::Float64Array)
        .def("division", Type::Bool, false);
    // A point is its x and y; the per-colour numbers are one per channel.
    fix_array_lengths(single, 2);
    fix_array_lengths(perColour, 2).fix_length("coefficient", 3).fix_length("constant", 3);
    registry().add_unary("simple_planar_flattening", ImageProcParameterSet{single, perColour},
                         UnaryFunction(execute_simple_planar_flattening), Edit::Editable);
}

}  // namespace lumivex::spi
