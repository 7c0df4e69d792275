// Crop, resolution change, rotations, flip, canvas resize, soft binning and
// roll by name.
//
// Sizes and rectangles that the classes cannot use are refused by the
// classes themselves (0, nothing recorded), so those calls answer failure
// here; the executors add only what the classes cannot see: enum names,
// colour list lengths, sizes that do not fit an int, and the colour scale
// of the canvas resize.
#include "adjust/AdjustExecutors.h"
#include "catalogue/Registrars.h"
#include "qorspi/CompositeGeometry.h"
#include "qorspi/Conventions.h"
#include "qorimg/ParameterEnums.h"

#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImgGeometry.h"
#include "qorimg/ImgMapping.h"
#include "qorimg/LentImage.h"
#include "qorimg/RefusedParameter.h"

#include <climits>
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace lumivex::spi {

namespace {

Result by(int ok) { return ok ? Result::Success : Result::Failed; }

// A size from a real value, truncated toward zero; empty when it does not
// fit an int.
std::optional<int> truncated(double v) {
    if (!(v > double(INT_MIN) - 1.0 && v < double(INT_MAX) + 1.0)) return std::nullopt;
    return int(v);
}

// A resampling's method from a script or a replayed history: NONE names no
// way of sampling, so every pixel of the result would be 0 (the dialogs
// never give it); refused as a RefusedChoice (std::invalid_argument), a
// ValueError in scripts and a step's refused parameter in a replay.
void require_sampling(CInterp::Method method, const char* name) {
    if (method != CInterp::NONE) return;
    throw lumivex::RefusedChoice(name, std::string("argument '") + name +
                                           "' NONE does not resample: give BILINEAR, BICUBIC, LANCZOS2, "
                                           "LANCZOS3 or NEAREST");
}

}  // namespace

Result execute_crop(CZylImage* dst, CZylImage* src, const ImageParameters& params, ImageProcExecuteContext*) {
    const CRect rect{params.get("left").get_int32(), params.get("top").get_int32(), params.get("right").get_int32(),
                     params.get("bottom").get_int32()};
    lumivex::LentImage<CImgCrop> lent(dst);
    return by(lent->Do(rect, lent.Arg(src), 0));
}

Result execute_change_resolution(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                                 ImageProcExecuteContext*) {
    int width = 0, height = 0;
    if (params.contains("unit")) {
        const double w = params.get("width").get_float64(), h = params.get("height").get_float64();
        const auto unit = read_enum<ResolutionUnit>(params, "unit");
        if (!unit) return Result::InvalidParameters;
        std::optional<int> pw, ph;
        if (*unit == ResolutionUnit::PERCENT) {
            if (!src) return Result::Failed;
            pw = truncated(double(src->GetWidth()) * w / 100.0);
            ph = truncated(double(src->GetHeight()) * h / 100.0);
        } else {
            pw = truncated(w);
            ph = truncated(h);
        }
        if (!pw || !ph) return Result::InvalidParameters;
        width = *pw;
        height = *ph;
    } else {
        width = params.get("width").get_int32();
        height = params.get("height").get_int32();
    }
    const auto method = read_enum<CInterp::Method>(params, "method");
    if (!method) return Result::InvalidParameters;
    require_sampling(*method, "method");
    lumivex::LentImage<CImgResolution> lent(dst);
    return by(lent->DoChange(lent.Arg(src), width, height, *method, 0));
}

Result execute_rotate(CZylImage* dst, CZylImage* src, const ImageParameters& params, ImageProcExecuteContext*) {
    const double degrees = params.get("degrees").get_float64();
    const int expand = params.get("expand").get_bool() ? 1 : 0;
    const auto method = read_enum<CInterp::Method>(params, "interpolation_method");
    // The rotation reads one value per plane of the source: one value is
    // repeated into every plane, three fill the colours (any further plane
    // 0), and one per plane, the list the rotation itself records, is taken
    // as it stands so that its step replays.
    const int planes = src ? src->GetPlanes() : 0;
    std::vector<double> values(std::size_t(std::max(3, planes)), 0.0);
    if (params.contains("outside")) {
        const auto list = params.get("outside").get_float64_array();
        if (list.size() == 3 || (planes > 0 && list.size() == std::size_t(planes))) {
            std::copy(list.begin(), list.end(), values.begin());
        } else if (list.size() == 1) {
            std::fill(values.begin(), values.end(), list[0]);
        } else {
            return Result::InvalidParameters;
        }
    } else if (src && src->GetPlanes() == 3) {
        for (int i = 0; i < 3; ++i) values[std::size_t(i)] = src->GetLevelMin(i);
    } else if (src && src->GetPlanes() == 1) {
        std::fill(values.begin(), values.end(), src->GetLevelMin(0));
    }
    const double* outside = values.data();
    if (!method) return Result::InvalidParameters;
    require_sampling(*method, "interpolation_method");
    lumivex::LentImage<CImgRotate> lent(dst);
    return by(lent->Do(degrees, outside, lent.Arg(src), expand, *method, 0));
}

Result execute_rotate90(CZylImage* dst, CZylImage* src, const ImageParameters& params, ImageProcExecuteContext*) {
    lumivex::LentImage<CImgRotate> lent(dst);
    return by(lent->Do90(params.get("clockwise").get_bool() ? 1 : 0, lent.Arg(src), 0));
}

Result execute_flip(CZylImage* dst, CZylImage* src, const ImageParameters& params, ImageProcExecuteContext*) {
    const auto method = read_enum<CImgFlip::Method>(params, "method");
    if (!method) return Result::InvalidParameters;
    lumivex::LentImage<CImgFlip> lent(dst);
    lent->Do(*method, lent.Arg(src), 0);
    return Result::Success;
}

Result execute_resize(CZylImage* dst, CZylImage* src, const ImageParameters& params, ImageProcExecuteContext* ctx) {
    const int width = params.get("width").get_int32(), height = params.get("height").get_int32();
    const auto align = read_enum<CImgResize::Align>(params, "align");
    const auto list = params.get("outside").as_float64_array();
    if (!src) return Result::Failed;
    const int planes = src->GetPlanes();
    if (width <= 0 || height <= 0 || !align || list.empty() || list.size() < std::size_t(planes))
        return Result::InvalidParameters;
    // At most one colour per plane reaches the class; further elements are
    // left out.
    float outside[3] = {0.0f, 0.0f, 0.0f};
    for (std::size_t i = 0; i < list.size() && i < 3; ++i) outside[i] = float(list[i]);
    if (!colours_are_display(ctx)) {
        for (int i = 0; i < planes && i < 3; ++i) {
            const auto v = raw_to_display(*src, i, double(outside[i]));
            if (!v) return Result::InvalidParameters;
            outside[i] = float(*v);
        }
    }
    lumivex::LentImage<CImgResize> lent(dst);
    return by(lent->Do(width, height, *align, outside, lent.Arg(src), 0));
}

Result execute_soft_binning(CZylImage* dst, CZylImage* src, const ImageParameters& params, ImageProcExecuteContext*) {
    const int x = params.get("x").get_int32(), y = params.get("y").get_int32();
    const int ceiling = params.get("ceiling").get_bool() ? 1 : 0;
    const int update = params.get("update_level").get_bool() ? 1 : 0;
    if (x <= 0 || y <= 0) return Result::InvalidParameters;
    lumivex::LentImage<CImgSoftBinning> lent(dst);
    return by(lent->Do(x, y, ceiling, update, lent.Arg(src), 0));
}

Result execute_roll(CZylImage* dst, CZylImage* src, const ImageParameters& params, ImageProcExecuteContext*) {
    int shift = params.get("shift").get_int32();
    const bool horizontal = params.get("horizontal").get_bool();
    const bool fits = params.get("fits_coord").get_bool();
    // The class rolls vertically in FITS coordinates (line 0 at the bottom);
    // a shift in screen coordinates runs the other way. INT_MIN has no
    // negative and stays as it is (a whole number of turns either way).
    if (!fits && !horizontal && shift != INT_MIN) shift = -shift;
    lumivex::LentImage<CImgScroll> lent(dst);
    lent->Do(shift, horizontal ? 1 : 0, lent.Arg(src), 0);
    return Result::Success;
}

// --- Registrars ---

void register_crop_spec() {
    ImageProcParameterSet set;
    set.def("left", Type::Int32).def("top", Type::Int32).def("right", Type::Int32).def("bottom", Type::Int32);
    registry().add_unary("crop", set, UnaryFunction(execute_crop), Edit::Editable);
}

void register_change_resolution_spec() {
    ImageProcParameterSet pixels, real;
    pixels.def("width", Type::Int32).def("height", Type::Int32);
    def_enum<CInterp::Method>(pixels, "method", make_interpolation_method_default(CInterp::BICUBIC));
    real.def("width", Type::Float64).def("height", Type::Float64);
    def_enum<ResolutionUnit>(real, "unit");
    def_enum<CInterp::Method>(real, "method", make_interpolation_method_default(CInterp::BICUBIC));
    registry().add_unary("change_resolution", ImageProcParameterSet{pixels, real},
                         UnaryFunction(execute_change_resolution), Edit::Editable);
}

void register_rotate_spec() {
    ImageProcParameterSet set;
    set.def("degrees", Type::Float64).def_nullable("outside", Type::Float64Array).def("expand", Type::Bool, true);
    def_enum<CInterp::Method>(set, "interpolation_method", make_interpolation_method_default(CInterp::BICUBIC));
    registry().add_unary("rotate", set, UnaryFunction(execute_rotate), Edit::Editable);
}

void register_rotate90_spec() {
    ImageProcParameterSet set;
    set.def("clockwise", Type::Bool, true);
    registry().add_unary("rotate90", set, UnaryFunction(execute_rotate90), Edit::Instant);
}

void register_flip_spec() {
    ImageProcParameterSet set;
    def_enum<CImgFlip::Method>(set, "method");
    registry().add_unary("flip", set, UnaryFunction(execute_flip), Edit::Instant);
}

void register_resize_spec() {
    ImageProcParameterSet set;
    set.def("width", Type::Int32).def("height", Type::Int32);
    def_enum<CImgResize::Align>(set, "align");
    set.def("outside", Type::Float64Array);
    registry().add_unary("resize", set, UnaryFunction(execute_resize), Edit::Editable);
}

void register_soft_binning_spec() {
    ImageProcParameterSet set;
    set.def("x", Type::Int32).def("y", Type::Int32).def("ceiling", Type::Bool).def("update_level", Type::Bool);
    registry().add_unary("soft_binning", set, UnaryFunction(execute_soft_binning), Edit::Editable);
}

void register_roll_spec() {
    ImageProcParameterSet set;
    set.def("shift", Type::Int32).def("horizontal", Type::Bool).def("fits_coord", Type::Bool, true);
    registry().add_unary("roll", set, UnaryFunction(execute_roll), Edit::Editable);
}

}  // namespace lumivex::spi
