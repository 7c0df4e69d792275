// The raw development operations by name: Bayer mosaics (with the preview
// of the camera file for the thumbnail adjustment) and honeycomb mosaics,
// from a one-plane raw source into a three-plane destination.
#include "calibration/CalibrationExecutors.h"
#include "catalogue/Registrars.h"
#include "qorspi/Conventions.h"

#include "qorios/ReadParam.h"
#include "qorios/ZylImageIO.h"

#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace lumivex::spi {

namespace {

// The registry skips the planes check on an out-of-place run; a source of
// other than one plane would be developed as a mosaic it is not.
bool raw_source(const CZylImage* src) { return src && !src->IsEmpty() && src->GetPlanes() == 1; }

// A gamma after development only when one other than 1 is given.
void read_post_gamma(const ImageParameters& params, int& use, double& value) {
    // The value read here counts only when the parameter is present, which the next line checks.
    const double g = params.get("post_gamma").get_float64();
    // An absent gamma and a gamma of 1.0 both give use 0 and value 1.0; a gamma of 2.2 gives use 1
    // and value 2.2. So value is 1.0 whenever use is 0.
    use = params.contains("post_gamma") && g != 1.0 ? 1 : 0;
    value = use ? g : 1.0;
}

// The camera files whose embedded preview the adjustment reads.
bool has_readable_preview(int type) {
    namespace T = ImageFileType;
    // For any other type read_preview returns null, and the development goes on without the
    // adjustment.
    for (int t : {T::kNef, T::kCrw, T::kRaf, T::kOrf, T::kPef, T::kArw, T::kDng})
        if (type == t) return true;
    return false;
}

// The preview comes from the file path the source remembers, not from its pixels. A null result
// means an unlisted file type or a failed read; fill_bayer_run treats neither as an error. The
// caller owns the image.
std::unique_ptr<CZylImage> read_preview(const CZylImage& src) {
    const std::string name = src.GetOrgFilePath();
    const int type = CZylImageIO::GetFileType(name);
    if (!has_readable_preview(type)) return nullptr;
    CReadParam options;
    options.SetFileTypeDefaulted(type);
    auto preview = std::make_unique<CZylImage>();
    int unused = 0;
    if (!CZylImageIO::ReadViewImage(src.VmManager(), preview.get(), name, &options, DataTypeReal32, &unused, 0, 0, 1))
        return nullptr;
    return preview;
}

// Four zeros cut nothing from any edge, which makes this the default rectangle of both operations.
ImageParameterValue zero_rectangle() { return ImageParameterValue(std::vector<std::int32_t>{0, 0, 0, 0}); }

}  // namespace

// The checks run in order and return at the first rejected parameter, which leaves run partly
// filled. A caller may use run.args only after Success.
Result fill_bayer_run(const ImageParameters& params, const CZylImage& src, BayerRun& run) {
    auto& a = run.args;
    // A run may be filled again, so the record is reset first; pointers to earlier gains or an
    // earlier preview do not survive in it.
    a = tagBayerStruct{};
    a.pre_gamma = 0.0;
    a.post_gamma = 0.0;
    const auto cfa = read_enum<CFAPattern>(params, "cfa");
    // CFAPattern also holds NONE and the honeycomb patterns. The range check keeps these out, and
    // the cast to BayerCFA below relies on it, since it carries the number over unchanged.
    if (!cfa || int(*cfa) < int(CFAPattern::RGGB) || int(*cfa) > int(CFAPattern::GMYC))
        return Result::InvalidParameters;
    a.cfa = BayerCFA(int(*cfa));
    const auto bits = read_enum<ImageSourceType>(params, "bits");
    if (!bits) return Result::InvalidParameters;
    a.bits = *bits;
    const auto cut = params.get("cut_exterior").get_int32_array();
    // The length is checked before the copy, which writes as many values as the list holds into a
    // fixed array.
    if (cut.size() != 4) return Result::InvalidParameters;
    std::copy(cut.begin(), cut.end(), a.cut_exterior);
    const auto color_bits = read_enum<ImageSourceType>(params, "color_bits");
    if (!color_bits) return Result::InvalidParameters;
    a.color_bits = *color_bits;
    a.brightness = params.get("brightness").get_bool() ? 1 : 0;
    a.dynamic_range = params.get("dynamic_range").get_bool() ? 1 : 0;
    a.gain_correction = params.get("gain_correction").get_bool() ? 1 : 0;
    a.manufacturer_curve = params.get("manufacturer_curve").get_bool() ? 1 : 0;
    a.correction_curve = params.get("correction_curve").get_bool() ? 1 : 0;
    a.pre_gamma = params.get("pre_gamma").get_float64();
    run.gains = {1.0, 1.0, 1.0, 1.0};
    // Only a list of exactly four gains is used. Any other length, an empty one included, is no
    // error and leaves cfa_gain as the reset made it. The pointer names storage inside run, so run
    // must stay in place and alive as long as args is used; a copied or moved run would still
    // point into the old one.
    if (const auto gains = params.get("cfa_gain").get_float64_array(); gains.size() == 4) {
        std::copy(gains.begin(), gains.end(), run.gains.begin());
        a.cfa_gain = run.gains.data();
    }
    read_post_gamma(params, a.use_post_gamma, a.post_gamma);
    a.level_cut = params.get("level_cut").get_bool() ? 1 : 0;
    a.subtract_min = params.get("subtract_min").get_bool() ? 1 : 0;
    // The minima follow the rule of the gains: four values are taken and narrowed to float, and
    // any other length is passed over.
    if (const auto minima = params.get("cfa_min").get_float64_array(); minima.size() == 4)
        for (int i = 0; i < 4; ++i) a.cfa_min[i] = float(minima[std::size_t(i)]);
    const auto dispose = read_enum<eBAYER_DISPOSEMETHOD>(params, "dispose_method");
    if (!dispose) return Result::InvalidParameters;
    a.dispose_method = *dispose;
    const auto roundup = read_enum<eBAYER_ROUNDUPGMETHOD>(params, "roundup_g_method");
    if (!roundup) return Result::InvalidParameters;
    a.roundup_g_method = *roundup;
    // The old preview can be released here because the reset of the record has already dropped the
    // pointer to it.
    run.preview.reset();
    if (params.get("thumbnail_adjust").get_bool()) {
        run.preview = read_preview(src);
        // The flag and the pointer are set together, so thumbnail_adjust is 1 only with an image
        // behind it. A preview that cannot be read still ends in Success. The record borrows the
        // image and run.preview keeps owning it.
        if (run.preview) {
            a.thumbnail_adjust = 1;
            a.thumbnail_image = run.preview.get();
        }
    }
    return Result::Success;
}

// This follows fill_bayer_run with eight sites in place of four, a direction in place of the two
// Bayer methods, and no preview, which is why it needs no source image. Here too run.args is valid
// only after Success.
Result fill_honeycomb_run(const ImageParameters& params, HoneycombRun& run) {
    auto& a = run.args;
    a = tagHoneyCombStruct{};
    const auto cfa = read_enum<CFAPattern>(params, "cfa");
    // Only the honeycomb part of CFAPattern passes, so a Bayer pattern is rejected before the cast
    // to HoneycombCFA.
    if (!cfa || int(*cfa) < int(CFAPattern::HC_BGRG) || int(*cfa) > int(CFAPattern::HC_GRGB))
        return Result::InvalidParameters;
    a.cfa = HoneycombCFA(int(*cfa));
    const auto bits = read_enum<ImageSourceType>(params, "bits");
    if (!bits) return Result::InvalidParameters;
    a.bits = *bits;
    // An empty rectangle cuts nothing.
    const auto cut = params.get("cut_exterior").get_int32_array();
    // Unlike the Bayer record, this one accepts an empty list; the copy then writes nothing and
    // the rectangle keeps its reset values. A list of, say, two values is rejected.
    if (!cut.empty() && cut.size() != 4) return Result::InvalidParameters;
    std::copy(cut.begin(), cut.end(), a.cut_exterior);
    const auto color_bits = read_enum<ImageSourceType>(params, "color_bits");
    if (!color_bits) return Result::InvalidParameters;
    a.color_bits = *color_bits;
    a.brightness = params.get("brightness").get_bool() ? 1 : 0;
    a.dynamic_range = params.get("dynamic_range").get_bool() ? 1 : 0;
    a.gain_correction = params.get("gain_correction").get_bool() ? 1 : 0;
    a.manufacturer_curve = params.get("manufacturer_curve").get_bool() ? 1 : 0;
    a.correction_curve = params.get("correction_curve").get_bool() ? 1 : 0;
    a.pre_gamma = params.get("pre_gamma").get_float64();
    run.gains.fill(1.0);
    // Eight gains are needed for the list to count; four, as for a Bayer mosaic, are passed over
    // without an error. The pointer again names storage inside run.
    if (const auto gains = params.get("cfa_gain").get_float64_array(); gains.size() == 8) {
        std::copy(gains.begin(), gains.end(), run.gains.begin());
        a.cfa_gain = run.gains.data();
    }
    read_post_gamma(params, a.use_post_gamma, a.post_gamma);
    a.level_cut = params.get("level_cut").get_bool() ? 1 : 0;
    a.subtract_min = params.get("subtract_min").get_bool() ? 1 : 0;
    if (const auto minima = params.get("cfa_min").get_float64_array(); minima.size() == 8)
        for (int i = 0; i < 8; ++i) a.cfa_min[i] = float(minima[std::size_t(i)]);
    const auto direction = read_enum<eHONEYCOMB_DIRECT>(params, "direction");
    if (!direction) return Result::InvalidParameters;
    a.direction = *direction;
    return Result::Success;
}

Result execute_bayer_to_rgb(CZylImage* dst, CZylImage* src, const ImageParameters& params, ImageProcExecuteContext*) {
    // The source is checked first because fill_bayer_run takes it by reference.
    if (!dst || !raw_source(src)) return Result::UnexpectedImage;
    // The run is local and outlives the call of Do, so the gains and the preview that args points
    // to stay valid throughout the development.
    BayerRun run;
    // A rejected parameter returns before the destination is lent, so dst is left untouched.
    if (const auto r = fill_bayer_run(params, *src, run); r != Result::Success) return r;
    lumivex::LentImage<CImgBayerToRgb> lent(dst);
    return lent->Do(run.args, lent.Arg(src), 0) ? Result::Success : Result::Failed;
}

Result execute_honeycomb_to_rgb(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                                ImageProcExecuteContext*) {
    // The same order as for Bayer: check the images, fill the record, and only then lend the
    // destination.
    if (!dst || !raw_source(src)) return Result::UnexpectedImage;
    HoneycombRun run;
    if (const auto r = fill_honeycomb_run(params, run); r != Result::Success) return r;
    lumivex::LentImage<CImgHoneyCombToRgb> lent(dst);
    return lent->Do(run.args, lent.Arg(src), 0) ? Result::Success : Result::Failed;
}

// The names defined here are the ones fill_bayer_run reads, so a parameter renamed in one place
// must be renamed in the other.
void register_bayer_to_rgb_spec() {
    ImageProcParameterSet set;
    def_enum<CFAPattern>(set, "cfa");
    def_enum<ImageSourceType>(set, "bits");
    // The rectangle (left, top, right, bottom) cut from each edge.
    set.def("cut_exterior", Type::Int32Array, zero_rectangle()).fix_length("cut_exterior", 4);
    def_enum<ImageSourceType>(set, "color_bits");
    for (const char* flag :
         {"brightness", "dynamic_range", "gain_correction", "manufacturer_curve", "correction_curve"})
        set.def(flag, Type::Bool, ImageParameterValue(false));
    // post_gamma may be left out, and read_post_gamma then turns the step off. The two lists have
    // no fixed length here; fill_bayer_run decides by their size whether they are used.
    set.def_nullable("pre_gamma", Type::Float64)
        .def("cfa_gain", Type::Float64Array)
        .def_nullable("post_gamma", Type::Float64)
        .def("level_cut", Type::Bool)
        .def("subtract_min", Type::Bool)
        .def("cfa_min", Type::Float64Array);
    def_enum<eBAYER_DISPOSEMETHOD>(set, "dispose_method");
    def_enum<eBAYER_ROUNDUPGMETHOD>(set, "roundup_g_method");
    set.def_nullable("thumbnail_adjust", Type::Bool);
    // The operation is registered for one-plane sources with a colour result; raw_source checks
    // the planes again at run time.
    registry().add_unary("bayer_to_rgb", Response::Color, {Planes::Mono}, set, UnaryFunction(execute_bayer_to_rgb),
                         Edit::Editable);
}

void register_honeycomb_to_rgb_spec() {
    ImageProcParameterSet set;
    def_enum<CFAPattern>(set, "cfa");
    def_enum<ImageSourceType>(set, "bits", make_source_type_default());
    // No length is fixed here, in contrast to the Bayer operation, because fill_honeycomb_run also
    // accepts an empty rectangle.
    set.def("cut_exterior", Type::Int32Array, zero_rectangle());
    def_enum<ImageSourceType>(set, "color_bits", make_source_type_default());
    for (const char* flag :
         {"brightness", "dynamic_range", "gain_correction", "manufacturer_curve", "correction_curve"})
        set.def(flag, Type::Bool, ImageParameterValue(false));
    // The empty default of cfa_min does not have eight values, so the minima keep their reset
    // values unless a full list is given.
    set.def_nullable("pre_gamma", Type::Float64)
        .def("cfa_gain", Type::Float64Array)
        .def_nullable("post_gamma", Type::Float64)
        .def("level_cut", Type::Bool, ImageParameterValue(false))
        .def("subtract_min", Type::Bool, ImageParameterValue(false))
        .def("cfa_min", Type::Float64Array, ImageParameterValue(std::vector<double>{}));
    def_enum<eHONEYCOMB_DIRECT>(set, "direction");
    registry().add_unary("honeycomb_to_rgb", Response::Color, {Planes::Mono}, set,
                         UnaryFunction(execute_honeycomb_to_rgb), Edit::Editable);
}

}  // namespace lumivex::spi
