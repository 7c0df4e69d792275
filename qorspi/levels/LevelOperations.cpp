// The level operations: set_level and the automatic colour, levels and
// stretch. Only auto_stretch writes pixels; the others change the display
// levels of the image in place.
#include "catalogue/Registrars.h"
#include "levels/LevelExecutors.h"

#include "qorspi/Conventions.h"

#include "qordcm/PrcAutoLevel.h"
#include "qorimg/ImgAutoLevel.h"
#include "qorimg/ImgColorTone.h"
#include "qorimg/ImgPixelInfo.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"

#include <algorithm>
#include <array>
#include <vector>

namespace lumivex::spi {

// The parameters come in two shapes, three scalars or three lists, and the list shape splits again
// by length: 3 gives a level per plane, 4 puts a common level in front of the planes' own.
// SetLevel changes the display levels of the image passed in, so there is no destination image.
Result execute_set_level(CZylImage* image, const ImageParameters& params, ImageProcExecuteContext*) {
    if (!image) return Result::MemoryError;
    const auto min = params.get("min"), max = params.get("max"), gamma = params.get("gamma");
    if (min.is_float64_array() && max.is_float64_array() && gamma.is_float64_array()) {
        const auto lo = min.get_float64_array(), hi = max.get_float64_array(), g = gamma.get_float64_array();
        // The three lists are indexed together below, so they must be equally long before any
        // element is read.
        if (lo.size() != hi.size() || lo.size() != g.size()) return Result::InvalidParameters;
        if (lo.size() == 3) {
            for (int p = 0; p < 3; ++p) image->SetLevel(p, lo[p], hi[p], g[p]);
        } else if (lo.size() == 4) {
            // Element 0 is one level for every plane on the scale of
            // element 1's; elements 1 to 3 are the planes' own.
            const double r = hi[1] - lo[1];
            // The range of element 1 is the divisor for both fractions, so an empty range has to
            // be refused first.
            if (r == 0.0) return Result::InvalidParameters;
            // The common level becomes two fractions of element 1's range, which are then applied
            // to each plane's own range. With lo = {120, 100, 200, 300} and hi = {180, 200, 400,
            // 700}, r is 100, a is 0.2 and b is -0.2. Plane 0 then gets 120 to 180, exactly the
            // common level, and plane 1 gets 200 + 200 * 0.2 = 240 to 400 - 200 * 0.2 = 360.
            const double a = (lo[0] - lo[1]) / r, b = (hi[0] - hi[1]) / r;
            for (int p = 0; p < 3; ++p) {
                // List elements are one ahead of the planes because element 0 is the common level;
                // gamma is taken per plane in the same way, so g[0] takes no part.
                const int c = p + 1;
                image->SetLevel(p, lo[c] + (hi[c] - lo[c]) * a, hi[c] + (hi[c] - lo[c]) * b, g[c]);
            }
        }
        return Result::Success;
    }
    // The scalar shape makes one call with -1 in place of a plane index.
    image->SetLevel(-1, min.get_float64(), max.get_float64(), gamma.get_float64());
    return Result::Success;
}

Result execute_auto_color(CZylImage* image, const ImageParameters&, ImageProcExecuteContext*) {
    if (!image) return Result::MemoryError;
    // The temporary lender lives until the end of the return expression, so it still exists while
    // Do works on the image.
    return lumivex::LentImage<CImgAutoColor>(image)->Do(0) ? Result::Success : Result::Failed;
}

Result execute_auto_level_adjustment(CZylImage* image, const ImageParameters& params,
                                     ImageProcExecuteContext* context) {
    if (!image) return Result::MemoryError;
    // An empty parameter set is a form of its own, the first one registered below; the null record
    // tells CPrcAutoLevel that no settings were given.
    if (params.size() == 0) {
        CPrcAutoLevel::Do(image, context, nullptr);
        return Result::Success;
    }
    // The limits arrive as percentages and the record holds fractions: 0.5 becomes 0.005.
    const double lo = params.get("min").as_float64() / 100.0;
    const double hi = params.get("max").as_float64() / 100.0;
    const bool plane = params.get("plane").get_bool();
    const auto method = read_enum<CImgAutoLevel::Method>(params, "method");
    const auto color = read_enum<CImgAutoLevel::LevelColor>(params, "level_color");
    if (!method) return Result::MissingParameter;
    // A level colour is required for HISTOGRAM alone; other methods go on without one and the
    // record then carries NON.
    if (*method == CImgAutoLevel::HISTOGRAM && !color) return Result::MissingParameter;
    CPrcAutoLevel::tagAutoLevel record;
    record.nMethod = *method;
    record.bPlane = plane ? 1 : 0;
    record.nLevelColor = color ? *color : CImgAutoLevel::NON;
    record.dMin = lo;
    record.dMax = hi;
    // The record lives on this stack frame and is passed by address for the duration of the call.
    CPrcAutoLevel::Do(image, context, &record);
    return Result::Success;
}

namespace {

// Steps 3 to 6 of both forms: every plane's new range from plane 0's gain
// about its background, then the stretch.
void Stretch(CZylImage* destination, CZylImage* source, bool neutral, const std::array<double, 3>& filter,
             const std::array<double, 3>& bg, const std::array<double, 3>& sigma, const std::array<double, 3>& offset,
             ImageProcExecuteContext* context) {
    // The gain scales plane 0 up to the widest spread and then by its filter factor. With sigma =
    // {10, 20, 15} and filter[0] = 1.5 it is 20 / 10 * 1.5 = 3. sigma[0] must not be 0 here: the
    // first form refuses it and the second replaces it by 1.
    const double g = std::max({sigma[0], sigma[1], sigma[2]}) / sigma[0] * filter[0];
    // The background is the fixed point of the scaling. With a gain of 3, a background of 100 and
    // source levels 90 to 200, the new range is 70 to 400.
    const double lo = (source->GetLevelMin(0) - bg[0]) * g + bg[0];
    const double hi = (source->GetLevelMax(0) - bg[0]) * g + bg[0];
    // Both limits are already computed from the source, so setting the destination's levels cannot
    // disturb them. Each plane receives the same range.
    for (int p = 0; p < destination->GetPlanes(); ++p) destination->SetLevel(p, lo, hi);
    lumivex::LentImage<CImgAutoStretch> lent(destination);
    lent->DoStretch(lent.Arg(source), neutral ? 1 : 0, filter.data(), bg.data(), sigma.data(), offset.data(), context);
}

}  // namespace

Result execute_auto_stretch(CZylImage* destination, CZylImage* source, const ImageParameters& params,
                            ImageProcExecuteContext* context) {
    if (!destination || !source) return Result::MemoryError;
    // The registry does not check the source on this path.
    if (source->GetPlanes() != 3) return Result::UnexpectedImage;
    // The presence of "background" selects the form. Without it the caller supplies finished
    // statistics; with it they are measured from the source further down.
    if (!params.contains("background")) {
        const auto filter = read_float64_triple(params, "filter");
        const auto bg = read_float64_triple(params, "bg_mean");
        const auto sigma = read_float64_triple(params, "sigma");
        const auto offset = read_float64_triple(params, "offset");
        if (!filter || !bg || !sigma || !offset) return Result::InvalidParameters;
        // Plane 0's spread divides the gain.
        if (!((*sigma)[0] > 0.0)) return Result::InvalidParameters;
        Stretch(destination, source, params.get("neutral_gray").get_bool(), *filter, *bg, *sigma, *offset, context);
        return Result::Success;
    }
    // Four edges are read by index below, so any other length is refused.
    const auto background = params.get("background").get_int32_array();
    if (background.size() != 4) return Result::InvalidParameters;
    const auto offsetIn = read_float64_triple(params, "offset");
    if (!offsetIn) return Result::InvalidParameters;
    std::array<double, 3> filter{params.get("filter_r").get_float64(), params.get("filter_g").get_float64(),
                                 params.get("filter_b").get_float64()};
    const int crop = params.get("crop").get_int32();
    const int w = source->GetWidth(), h = source->GetHeight();
    // A margin of half the image leaves nothing to measure.
    if (crop < 0 || 2 * crop >= w || 2 * crop >= h) return Result::InvalidParameters;
    // The measured area leaves out a border of crop pixels on each side: crop 50 on a 1000 x 800
    // image gives (50, 50, 950, 750).
    const CRect measure{crop, crop, w - crop, h - crop};
    CRect sky;
    // Four zeros mean that no sky was chosen; sky then stays empty and is refused below.
    if (background[0] != 0 || background[1] != 0 || background[2] != 0 || background[3] != 0) {
        const auto clamp = [](int v, int lo, int hi) { return v > hi ? hi : (v < lo ? lo : v); };
        // The sky is pulled inside the measured area. With crop 50 and a width of 1000, left 20
        // becomes 50 and right 990 becomes 950. A rectangle lying wholly in the border collapses
        // to no width or height and is reset to empty.
        sky = CRect{clamp(background[0], crop, w - crop), clamp(background[1], crop, h - crop),
                    clamp(background[2], crop, w - crop), clamp(background[3], crop, h - crop)};
        if (!(sky.left < sky.right && sky.top < sky.bottom)) sky = CRect{};
    }
    if (sky == CRect{}) return Result::InvalidParameters;
    std::array<double, 3> mx{}, mn{}, mean{}, sigma{}, median{};
    // The spreads come from the whole measured area, while the backgrounds come from the sky
    // rectangle in the next call.
    CImgPixelInfo::Calc(*source, measure, mx.data(), mn.data(), mean.data(), sigma.data(), median.data());
    std::array<double, 3> smx{}, smn{}, bg{}, ssd{}, smed{};
    CImgPixelInfo::CalcSky(*source, sky, 0.0, 1.0, smx.data(), smn.data(), bg.data(), ssd.data(), smed.data());
    std::array<double, 3> offset{};
    // Offsets are given as percentages of twice plane 0's spread: with sigma[0] = 50, an offset of
    // 10 becomes 10.0. This must use the measured spread, so it comes before the reset below.
    for (int p = 0; p < 3; ++p) offset[p] = 2.0 * sigma[0] * (*offsetIn)[p] / 100.0;
    // One flat plane switches the scaling off for all three. Spreads and filters of 1 make the
    // gain 1, so Stretch hands the source's plane 0 levels on as they are.
    if (sigma[0] == 0.0 || sigma[1] == 0.0 || sigma[2] == 0.0) {
        sigma = {1.0, 1.0, 1.0};
        filter = {1.0, 1.0, 1.0};
        offset = {0.0, 0.0, 0.0};
    }
    Stretch(destination, source, true, filter, bg, sigma, offset, context);
    return Result::Success;
}

// Both shapes use the same names, so execute_set_level tells them apart by value type.
void register_set_level_spec() {
    ImageProcParameterSet scalars, arrays;
    scalars.def("min", Type::Float64).def("max", Type::Float64).def("gamma", Type::Float64);
    arrays.def("min", Type::Float64Array).def("max", Type::Float64Array).def("gamma", Type::Float64Array);
    registry().add_unary("set_level", ImageProcParameterSet{scalars, arrays}, InplaceFunction(execute_set_level),
                         Edit::Editable);
}

void register_auto_color_spec() {
    ImageProcParameterSet set;
    set.def("progress", Type::Bool, false);
    registry().add_unary("auto_color", Response::Color, {Planes::Color}, set, InplaceFunction(execute_auto_color),
                         Edit::Editable);
}

// The empty set stands beside the full one so that a call without arguments is accepted and
// reaches the null record branch.
void register_auto_level_adjustment_spec() {
    ImageProcParameterSet none, record;
    record.def("min", Type::Float64).def("max", Type::Float64).def("plane", Type::Bool);
    def_enum<CImgAutoLevel::Method>(record, "method");
    def_enum<CImgAutoLevel::LevelColor>(record, "level_color", make_auto_level_color_default());
    registry().add_unary("auto_level_adjustment", Response::Same, {Planes::Any}, ImageProcParameterSet{none, record},
                         InplaceFunction(execute_auto_level_adjustment), Edit::Instant);
}

void register_auto_stretch_spec() {
    ImageProcParameterSet given, measured;
    given.def("neutral_gray", Type::Bool)
        .def("filter", Type::Float64Array)
        .def("bg_mean", Type::Float64Array)
        .def("sigma", Type::Float64Array)
        .def("offset", Type::Float64Array);
    // This holds the four lists to three elements, matching the triples that the executor reads.
    fix_array_lengths(given, 3);
    measured.def("filter_r", Type::Float64)
        .def("filter_g", Type::Float64)
        .def("filter_b", Type::Float64)
        .def("background", Type::Int32Array)
        .def("crop", Type::Int32)
        .def("offset", Type::Float64Array);
    // The sky's rectangle (left, top, right, bottom) and an offset per channel.
    measured.fix_length("background", 4).fix_length("offset", 3);
    registry().add_unary("auto_stretch", Response::Color, {Planes::Color}, ImageProcParameterSet{given, measured},
                         UnaryFunction(execute_auto_stretch), Edit::Editable);
}

}  // namespace lumivex::spi
