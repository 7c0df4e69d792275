// The planetary projection, the H-alpha adjustment and the self flat by
// name.
#include "catalogue/Registrars.h"
#include "filters/FilterExecutors.h"
#include "filters/SizeGuards.h"
#include "qorspi/Conventions.h"

#include "qorimg/ImgLevels.h"
#include "qorimg/ImgMapping.h"
#include "qorimg/ImgSelfFlat.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"

#include <cmath>

namespace lumivex::spi {

// Each executor reads its named parameters, borrows the destination through LentImage as the image
// class that does the work, and runs that class's routine on the source. The register functions at
// the end declare the parameter names and types the executors read and bind each executor to its
// operation name. The projection resizes and clears the destination before lending it, the H-alpha
// adjustment sets the curve's levels before applying it, and the self flat first converts an
// absolute level into a fraction of the source's display range.
Result execute_planetary_projection(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                                    ImageProcExecuteContext* ctx) {
    require_sizes(params, {"radius"});
    const int width = params.get("width").get_int32(), height = params.get("height").get_int32();
    const double cx = params.get("center_x").get_float64(), cy = params.get("center_y").get_float64();
    const double radius = params.get("radius").get_float64();
    const double latitude = params.get("center_latitude").get_float64();
    const double roll = params.get("roll").get_float64();
    const double flattening = params.get("flattening").get_float64();
    const int grid = params.get("grid").get_bool() ? 1 : 0;
    // Refused ahead of ChangeSize, so on this return the destination still has its old size and
    // pixels.
    if (width <= 0 || height <= 0) return Result::InvalidParameters;
    // A destination already of the requested size skips ChangeSize; otherwise only a failed change
    // ends the call here.
    if ((width != dst->GetWidth() || height != dst->GetHeight()) && !dst->ChangeSize(width, height))
        return Result::Failed;
    // The projection writes only the disc; the rest of the plane is black.
    if (!dst->Fill(-1, 0.0)) return Result::MemoryError;
    lumivex::LentImage<CImgExpansion> lent(dst);
    // The class takes the complement of the flattening: the default 0.0 is passed as 1.0, and 0.1
    // as 0.9.
    lent->Do(lent.Arg(src), cx, cy, radius, latitude, roll, 1.0 - flattening, grid, ctx, 0);
    return Result::Success;
}

Result execute_halpha_adjustment(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                                 ImageProcExecuteContext* ctx) {
    lumivex::LentImage<CImgToneCurve> curve(dst);
    // From here on src is what Arg returned, so the level reads and both curve calls work on the
    // same object.
    src = curve.Arg(src);
    if (params.contains("max_mag")) {
        curve->DoHAlphaLevel(params.get("max_mag").get_float64(), src);
    } else {
        for (int p = 0; p < curve->GetPlanes(); ++p) {
            // A destination plane the source lacks borrows the levels of source plane 0: with one
            // source plane and three destination planes, planes 1 and 2 both read from 0.
            const int from = p < src->GetPlanes() ? p : 0;
            (void)curve->SetLevelMin(p, src->GetLevelMin(from));
            (void)curve->SetLevelMax(p, src->GetLevelMax(from));
        }
    }
    const double threshold = params.get("threshold").get_float64();
    const double brightness = params.get("brightness").get_float64();
    // The threshold is a percentage, so 25 is passed as 0.25; the brightness goes through
    // unscaled.
    curve->DoHAlpha(threshold / 100.0, brightness, src, ctx, 0);
    return Result::Success;
}

// Expresses level_max as a fraction of the span from the lowest minimum to the highest maximum
// over the planes. With a span of 100 to 1100, a level_max of 600 gives 500 / 1000 = 0.5. The
// result is not clamped: 1600 gives 1.5.
double self_flat_level(const CZylImage& src, double level_max) {
    double lo = src.GetLevelMin(0), hi = src.GetLevelMax(0);
    for (int p = 1; p < src.GetPlanes(); ++p) {
        if (src.GetLevelMin(p) < lo) lo = src.GetLevelMin(p);
        if (src.GetLevelMax(p) > hi) hi = src.GetLevelMax(p);
    }
    // NaN is the signal for "no usable span". It covers a zero divisor as well as infinite or NaN
    // levels, and the caller must test for it before using the result.
    if (hi == lo || !std::isfinite(hi - lo)) return std::nan("");
    return std::fabs(level_max - lo) / std::fabs(hi - lo);
}

Result execute_self_flat(CZylImage* dst, CZylImage* src, const ImageParameters& params, ImageProcExecuteContext* ctx) {
    require_sizes(params, {"radius"});
    const double radius = params.get("radius").get_float64();
    const double level = self_flat_level(*src, params.get("level_max").get_float64());
    // A source of one display level has no span to place the cut in.
    if (std::isnan(level)) return Result::InvalidParameters;
    lumivex::LentImage<CImgSelfFlat> lent(dst);
    (void)lent->Do(radius / 100.0, level, lent.Arg(src), ctx);
    return Result::Success;
}

void register_planetary_projection_spec() {
    ImageProcParameterSet set;
    // Only flattening and grid carry defaults; the executor reads all nine without asking whether
    // they are present.
    set.def("width", Type::Int32)
        .def("height", Type::Int32)
        .def("center_x", Type::Float64)
        .def("center_y", Type::Float64)
        .def("radius", Type::Float64)
        .def("center_latitude", Type::Float64)
        .def("roll", Type::Float64)
        .def("flattening", Type::Float64, 0.0)
        .def("grid", Type::Bool, false);
    registry().add_unary("planetary_projection", set, UnaryFunction(execute_planetary_projection), Edit::Editable);
}

void register_halpha_adjustment_spec() {
    ImageProcParameterSet set;
    // max_mag is nullable because its absence is meaningful: the executor then copies the source's
    // levels instead of calling DoHAlphaLevel.
    set.def("threshold", Type::Float64).def("brightness", Type::Float64).def_nullable("max_mag", Type::Float64);
    registry().add_unary("halpha_adjustment", set, UnaryFunction(execute_halpha_adjustment), Edit::Editable);
}

void register_self_flat_spec() {
    ImageProcParameterSet set;
    set.def("radius", Type::Float64).def("level_max", Type::Float64);
    registry().add_unary("self_flat", set, UnaryFunction(execute_self_flat), Edit::Editable);
}

}  // namespace lumivex::spi
