// Brightness and contrast, arithmetic with a constant, colour balance,
// colour levels and the colour matrix by name.
#include "adjust/AdjustExecutors.h"
#include "catalogue/Registrars.h"
#include "qorspi/Conventions.h"

#include "qorimg/ImgColorTone.h"
#include "qorimg/ImgLevels.h"
#include "qorimg/LentImage.h"

#include <array>
#include <optional>

namespace lumivex::spi {

namespace {

// The mean grey level on the display scale: a colour image adds its plane
// means in float (green, red, blue in that order) and divides in double.
double mean_grey(CZylImage& image) {
    // More than two dimensions counts as colour here, and planes 0 to 2 are then read; otherwise
    // plane 0 alone gives the mean.
    if (image.GetDimension() > 2) {
        // Float addition rounds after each step, so another order of the planes can change the
        // last bits of the mean and with them the result. Plane means of 100, 50 and 30 add up to
        // 180 and give 60.
        const float sum = image.GetAvrGray256f(1) + image.GetAvrGray256f(0) + image.GetAvrGray256f(2);
        return double(sum) / 3.0;
    }
    return image.GetAvrGray256f(0);
}

// The registry checks no planes on an out-of-place run, and the colour
// classes write nothing from a source that is not colour.
bool colour_source(const CZylImage* image) { return image && image->GetPlanes() == 3; }

// The colour preparation leaves the levels of a destination as it found
// them: the defaults of a new image in a run by name, the source's in a
// replay or a dialog's copy. The classes work through the destination's
// levels, so it takes the source's first and every run gives the same.
void take_source_levels(CZylImage& dst, const CZylImage& src) {
    // The loop stops at the smaller plane count, so neither image is asked for a plane it lacks.
    // With one plane in the destination and three in the source, only plane 0 is set.
    for (int p = 0; p < dst.GetPlanes() && p < src.GetPlanes(); ++p)
        (void)dst.SetLevel(p, src.GetLevelMin(p), src.GetLevelMax(p));
}

// The parameters of the colour matrix in the form CImgColorCorrect::Do takes them, shared by the
// out-of-place and the in-place executor so that both read and reject alike.
struct ColourMatrixArgs {
    tagMATRIX matrix{};
    double strength = 0.0;
    ToneOffset tone = ToneOffset::NONE;
    // Stays 0 when no tone_offset is given, which read_colour_matrix allows for each tone except
    // VALUE.
    float offset = 0.0f;
    int round_zero = 0;
};

// Returns nothing when the parameters do not fit, which both callers turn into InvalidParameters.
// No image is involved, so a rejected set leaves the images as they were.
std::optional<ColourMatrixArgs> read_colour_matrix(const ImageParameters& params) {
    const auto m = params.get("matrix").get_float64_array();
    // This must come before the matrix is filled, as the elements are then indexed from 0 to 8
    // without a further test.
    if (m.size() != 9) return std::nullopt;
    ColourMatrixArgs a;
    a.matrix = {m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8]};
    a.strength = params.get("strength").get_float64();
    const auto tone = read_enum<ToneOffset>(params, "tone");
    if (!tone) return std::nullopt;
    a.tone = *tone;
    // A given offset is read whatever the tone is; a missing one is an error for VALUE alone. So
    // tone NONE without tone_offset passes with offset 0, while VALUE without it is rejected.
    if (params.contains("tone_offset"))
        a.offset = params.get("tone_offset").get_float32();
    else if (a.tone == ToneOffset::VALUE)
        return std::nullopt;
    a.round_zero = params.get("round_zero").get_bool() ? 1 : 0;
    return a;
}

}  // namespace

// Accepts either one number each for brightness and contrast or a list of three each, and brings
// both forms to three floats per setting. One of each form is refused with InvalidParameters. The
// mean grey of the source goes along with them to the class.
Result execute_brightness_adjustment(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                                     ImageProcExecuteContext* ctx) {
    if (!src) return Result::Failed;
    const auto b = params.get("brightness"), c = params.get("contrast");
    // Taken from the source, not the destination, and only after the null test above, since
    // mean_grey needs a real image.
    const double mean = mean_grey(*src);
    float brightness[3], contrast[3];
    if (b.is_float64_array() && c.is_float64_array()) {
        const auto bl = b.get_float64_array(), cl = c.get_float64_array();
        // Checked before the copy loop, which reads three elements of both lists. Lists of lengths
        // 3 and 2 are refused.
        if (bl.size() != 3 || cl.size() != 3) return Result::InvalidParameters;
        for (int i = 0; i < 3; ++i) brightness[i] = float(bl[std::size_t(i)]), contrast[i] = float(cl[std::size_t(i)]);
    } else if (b.is_float64() && c.is_float64()) {
        // One number serves all three entries: brightness 10 with contrast 1.5 becomes {10, 10,
        // 10} and {1.5, 1.5, 1.5}.
        for (int i = 0; i < 3; ++i) brightness[i] = float(b.get_float64()), contrast[i] = float(c.get_float64());
    } else {
        return Result::InvalidParameters;
    }
    lumivex::LentImage<CImgBright> lent(dst);
    lent->Do(brightness, contrast, mean, lent.Arg(src), ctx, 0);
    return Result::Success;
}

Result execute_arithmetic_calculation(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                                      ImageProcExecuteContext* ctx) {
    const double value = params.get("value").get_float64();
    const auto method = read_enum<CImgCalculation::Operator>(params, "method");
    const int cut = params.get("cut_zero").get_bool() ? 1 : 0;
    // The test has to stand before Run, because the optional is dereferenced there.
    if (!method) return Result::InvalidParameters;
    CImgCalculation::Run(*dst, value, *method, cut, src, ctx, 0);
    return Result::Success;
}

Result execute_color_balance(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                             ImageProcExecuteContext* ctx) {
    // Also covers a null source, so the lines below may dereference it.
    if (!colour_source(src)) return Result::UnexpectedImage;
    // Has to run before Do, which works through the levels the destination holds at that moment.
    take_source_levels(*dst, *src);
    lumivex::LentImage<CImgColorBalance> lent(dst);
    lent->Do(params.get("red").get_float64(), params.get("green").get_float64(), params.get("blue").get_float64(),
             lent.Arg(src), ctx, 0);
    return Result::Success;
}

Result execute_color_level_balance(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                                   ImageProcExecuteContext*) {
    const double red = params.get("red").get_float64(), green = params.get("green").get_float64(),
                 blue = params.get("blue").get_float64();
    if (!colour_source(src)) return Result::UnexpectedImage;
    // The copy fills the destination before the class is set on it; when it fails, nothing is
    // balanced. It gets an empty progress target and a null pointer, so it reports no progress.
    if (!dst->CopyImage(*src, CZylImage::ProgressTarget{}, nullptr)) return Result::MemoryError;
    lumivex::LentImage<CImgColorLevelBalance> lent(dst);
    lent->Do(red, green, blue, lent.Arg(src), 0);
    return Result::Success;
}

Result execute_color_adjustment(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                                ImageProcExecuteContext* ctx) {
    const auto a = read_colour_matrix(params);
    if (!a) return Result::InvalidParameters;
    if (!colour_source(src)) return Result::UnexpectedImage;
    take_source_levels(*dst, *src);
    lumivex::LentImage<CImgColorCorrect> lent(dst);
    // Do tells by its return value whether it worked, and a false one becomes Failed. The
    // parameters and the planes have been ruled out as causes by then.
    return lent->Do(&a->matrix, a->strength, a->tone, a->offset, a->round_zero, lent.Arg(src), ctx, 0) ? Result::Success
                                                                                                       : Result::Failed;
}

Result execute_color_adjustment_in_place(CZylImage* image, const ImageParameters& params, ImageProcExecuteContext*) {
    const auto a = read_colour_matrix(params);
    if (!a) return Result::InvalidParameters;
    if (!colour_source(image)) return Result::UnexpectedImage;
    // The temporary LentImage lives until the end of the full return expression, so it outlasts
    // the call to Do. This overload takes no source and no context, and no levels are carried over
    // because the image already has its own.
    return lumivex::LentImage<CImgColorCorrect>(image)->Do(&a->matrix, a->strength, a->tone, a->offset, a->round_zero,
                                                           0)
               ? Result::Success
               : Result::Failed;
}

// --- Registrars ---

void register_brightness_adjustment_spec() {
    // The two sets are alternatives and match the two branches of the executor: both settings as
    // numbers or both as lists. A change to one side needs the same change on the other.
    ImageProcParameterSet scalar, lists;
    scalar.def("brightness", Type::Float64).def("contrast", Type::Float64);
    lists.def("brightness", Type::Float64Array).def("contrast", Type::Float64Array);
    fix_array_lengths(lists, 3);
    registry().add_unary("brightness_adjustment", ImageProcParameterSet{scalar, lists},
                         UnaryFunction(execute_brightness_adjustment), Edit::Editable);
}

void register_arithmetic_calculation_spec() {
    ImageProcParameterSet set;
    set.def("value", Type::Float64);
    def_enum<CImgCalculation::Operator>(set, "method");
    // The executor reads cut_zero without testing whether it is there, so it relies on this
    // default having been filled in when a caller leaves it out.
    set.def("cut_zero", Type::Bool, false);
    registry().add_unary("arithmetic_calculation", set, UnaryFunction(execute_arithmetic_calculation), Edit::Editable);
}

void register_color_balance_spec() {
    ImageProcParameterSet set;
    set.def("red", Type::Float64).def("green", Type::Float64).def("blue", Type::Float64);
    registry().add_unary("color_balance", Response::Color, {Planes::Color}, set, UnaryFunction(execute_color_balance),
                         Edit::Editable);
}

void register_color_level_balance_spec() {
    ImageProcParameterSet set;
    set.def("red", Type::Float64).def("green", Type::Float64).def("blue", Type::Float64);
    registry().add_unary("color_level_balance", Response::Color, {Planes::Color}, set,
                         UnaryFunction(execute_color_level_balance), Edit::Editable);
}

void register_color_adjustment_spec() {
    ImageProcParameterSet set;
    // A 3 × 3 matrix by rows.
    set.def("matrix", Type::Float64Array).fix_length("matrix", 9).def("strength", Type::Float64);
    def_enum<ToneOffset>(set, "tone");
    set.def_nullable("tone_offset", Type::Float32).def("round_zero", Type::Bool);
    // States the same rule that read_colour_matrix enforces: tone VALUE needs a tone_offset. The
    // reader keeps its own check because the executors can also be called without the registry.
    need_with(set, "tone_offset", "tone", ToneOffset::VALUE);
    registry().add_unary("color_adjustment", Response::Color, {Planes::Color}, set,
                         UnaryFunction(execute_color_adjustment), InplaceFunction(execute_color_adjustment_in_place),
                         Edit::Editable);
}

}  // namespace lumivex::spi
