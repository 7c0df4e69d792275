// The multi-band filters by name: the six-band unsharp mask with its bands
// given one by one or derived from one radius, weight and detail, under the
// sharpening filters' guards; and the five-level Daubechies wavelet whose
// detail levels are weighted by depths in percent.
#include "catalogue/Registrars.h"
#include "filters/FilterExecutors.h"
#include "filters/SizeGuards.h"
#include "filters/ThresholdGuards.h"
#include "qorspi/Conventions.h"

#include "qorcim/VmManager.h"
#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImgFilterSharp.h"
#include "qorimg/ImgWavelet.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace lumivex::spi {

namespace {

// The wavelet engine's failure (a level that did not complete).
constexpr auto kWaveletFailure = static_cast<Result>(8);
// Sets the number of depth parameters, the buffer size and both transform calls, which must all
// agree on it.
constexpr int kWaveletLevels = 5;

// Index k names band k + 1, so kRadii[0] is "radius1". The same index runs through kWeights and
// the band arrays.
const char* const kRadii[6] = {"radius1", "radius2", "radius3", "radius4", "radius5", "radius6"};
const char* const kWeights[6] = {"weight1", "weight2", "weight3", "weight4", "weight5", "weight6"};

// Twelve band triples (radius and weight of bands 1 to 6) and the guards.
struct ChannelBands {
    // Indexed by band first and plane second, so radius[k].data() is the run of three plane values
    // that the class takes for band k. Both start at zero, which is what a band left out keeps.
    std::array<std::array<double, 3>, 6> radius{}, weight{};
    ChannelGuards guards;
};

// Passes radius and weight in turn for bands 1 to 6, then the guards. The pointers lead into b, so
// b must outlive the call.
void call_channels(CImgFilterSharp& f, const ChannelBands& b, CZylImage* src, ImageProcExecuteContext* ctx) {
    const auto& g = b.guards;
    f.SubBandUnSharpMask(b.radius[0].data(), b.weight[0].data(), b.radius[1].data(), b.weight[1].data(),
                         b.radius[2].data(), b.weight[2].data(), b.radius[3].data(), b.weight[3].data(),
                         b.radius[4].data(), b.weight[4].data(), b.radius[5].data(), b.weight[5].data(),
                         g.use_dark.data(), g.dark.data(), g.dark_buffer.data(), g.use_highlight.data(),
                         g.highlight.data(), g.highlight_buffer.data(), g.use_brighter.data(), g.brighter.data(), src,
                         ctx, 0);
}

// The single-value counterpart of call_channels, with the same argument order. Both per-band and
// derived bands end here.
void call_scalars(CImgFilterSharp& f, const std::array<MultibandBand, 6>& b, const ScalarGuards& g, CZylImage* src,
                  ImageProcExecuteContext* ctx) {
    f.SubBandUnSharpMask(b[0].radius, b[0].weight, b[1].radius, b[1].weight, b[2].radius, b[2].weight, b[3].radius,
                         b[3].weight, b[4].radius, b[4].weight, b[5].radius, b[5].weight, g.use_dark, g.dark,
                         g.dark_buffer, g.use_highlight, g.highlight, g.highlight_buffer, g.use_brighter, g.brighter,
                         src, ctx, 0);
}

// Presence is tested first, so get is not called for an absent name.
bool holds_float64_array(const ImageParameters& params, const char* name) {
    return params.contains(name) && params.get(name).is_float64_array();
}

// A list of three replaces its triple and marks the call as having read
// something; any other value leaves the triple at zero.
void take_triple(const ImageParameters& params, const char* name, std::array<double, 3>& into, bool& accepted) {
    if (const auto t = read_triple(params, name)) {
        into = *t;
        accepted = true;
    }
}

// Takes no `accepted` argument, unlike take_triple: flags alone do not count as having read
// something.
void take_flags(const ImageParameters& params, const char* name, std::array<int, 3>& into) {
    if (const auto t = read_flag_triple(params, name)) into = *t;
}

// Decides by the use_ names, which the scalar set does not define, and then by the weights. The
// radii and the guard values are not consulted, so a list among those does not choose this form.
bool multiband_channel_form(const ImageParameters& params) {
    for (const char* name : {"use_dark_threshold", "use_highlight_threshold", "use_brighter"})
        if (params.contains(name)) return true;
    for (const char* name : kWeights)
        if (holds_float64_array(params, name)) return true;
    return false;
}

// The lenient form: absent bands and guards are skipped and keep their starting values, and the
// call fails only when no list of three numbers was read at all.
Result run_multiband_channels(CImgFilterSharp& f, CZylImage* src, const ImageParameters& params,
                              ImageProcExecuteContext* ctx) {
    ChannelBands b;
    bool accepted = false;
    for (int k = 0; k < 6; ++k) {
        // A band needs both names. With radius3 but no weight3, band 3 stays at radius 0 and
        // weight 0.
        if (!params.contains(kRadii[k]) || !params.contains(kWeights[k])) continue;
        take_triple(params, kRadii[k], b.radius[k], accepted);
        take_triple(params, kWeights[k], b.weight[k], accepted);
    }
    auto& g = b.guards;
    // The dark guard is taken as a group of flags, threshold and buffer; if a name is missing,
    // none of the three is read.
    if (params.contains("use_dark_threshold") && pair_present(params, "dark_threshold", "dark_buffer")) {
        take_flags(params, "use_dark_threshold", g.use_dark);
        take_triple(params, "dark_threshold", g.dark, accepted);
        take_triple(params, "dark_buffer", g.dark_buffer, accepted);
    }
    if (params.contains("use_highlight_threshold") && pair_present(params, "highlight_threshold", "highlight_buffer")) {
        take_flags(params, "use_highlight_threshold", g.use_highlight);
        take_triple(params, "highlight_threshold", g.highlight, accepted);
        take_triple(params, "highlight_buffer", g.highlight_buffer, accepted);
    }
    // This guard has no buffer, so the flags and the values make the whole group.
    if (pair_present(params, "use_brighter", "brighter")) {
        take_flags(params, "use_brighter", g.use_brighter);
        take_triple(params, "brighter", g.brighter, accepted);
    }
    // A call holding only flag lists also ends here, because take_flags never sets accepted.
    if (!accepted) return Result::InvalidParameters;
    call_channels(f, b, src, ctx);
    return Result::Success;
}

Result run_multiband_scalar(CImgFilterSharp& f, CZylImage* src, const ImageParameters& params,
                            ImageProcExecuteContext* ctx) {
    std::array<MultibandBand, 6> bands{};
    for (int k = 0; k < 6; ++k) bands[k] = {params.get(kRadii[k]).get_float64(), params.get(kWeights[k]).get_float64()};
    call_scalars(f, bands, read_scalar_guards(params, sharp_guard_names(), true), src, ctx);
    return Result::Success;
}

// Tells the lists from the single values for the smart form. `use_brighter` is not consulted, but
// the per-channel set requires the other lists, so any one of them decides.
bool smart_channel_form(const ImageParameters& params) {
    if (params.contains("use_dark_threshold") || params.contains("use_highlight_threshold")) return true;
    for (const char* name : {"radius", "weight", "detail", "dark_threshold", "dark_buffer", "highlight_threshold",
                             "highlight_buffer", "brighter"})
        if (holds_float64_array(params, name)) return true;
    return false;
}

// The per-channel form's brighten-only guard is on only where a
// `use_brighter` list of three says so (the dialog records one, so its
// steps need the name); without that list its flags stay off and the
// `brighter` list is not read.
Result run_smart_channels(CImgFilterSharp& f, CZylImage* src, const ImageParameters& params,
                          ImageProcExecuteContext* ctx) {
    // Nine lists are read first and judged together below. Unlike in run_multiband_channels, one
    // missing list or one of the wrong length refuses the whole call.
    const auto radius = read_triple(params, "radius");
    const auto weight = read_triple(params, "weight");
    const auto detail = read_triple(params, "detail");
    const auto ud = read_flag_triple(params, "use_dark_threshold");
    const auto d = read_triple(params, "dark_threshold");
    const auto db = read_triple(params, "dark_buffer");
    const auto uh = read_flag_triple(params, "use_highlight_threshold");
    const auto h = read_triple(params, "highlight_threshold");
    const auto hb = read_triple(params, "highlight_buffer");
    if (!radius || !weight || !detail || !ud || !d || !db || !uh || !h || !hb) return Result::InvalidParameters;
    ChannelBands b;
    // Each plane gets its own six bands, and the indices are swapped on storing: the helper
    // returns bands for one plane, while ChannelBands wants planes within a band. A radius of 8 in
    // plane 1 gives radius[0][1] = 8 and radius[1][1] = 4.
    for (int p = 0; p < 3; ++p) {
        const auto bands = smart_multiband_bands((*radius)[p], (*weight)[p], (*detail)[p]);
        for (int k = 0; k < 6; ++k) b.radius[k][p] = bands[k].radius, b.weight[k][p] = bands[k].weight;
    }
    auto& g = b.guards;
    g.use_dark = *ud, g.dark = *d, g.dark_buffer = *db;
    g.use_highlight = *uh, g.highlight = *h, g.highlight_buffer = *hb;
    if (params.contains("use_brighter")) {
        const auto ub = read_flag_triple(params, "use_brighter");
        const auto br = read_triple(params, "brighter");
        // Once the flags are named, both lists must be readable; the guard is not dropped
        // silently.
        if (!ub || !br) return Result::InvalidParameters;
        g.use_brighter = *ub, g.brighter = *br;
    }
    call_channels(f, b, src, ctx);
    return Result::Success;
}

// Derives the six bands once for all planes, then takes the same route as run_multiband_scalar.
Result run_smart_scalar(CImgFilterSharp& f, CZylImage* src, const ImageParameters& params,
                        ImageProcExecuteContext* ctx) {
    const auto bands = smart_multiband_bands(params.get("radius").get_float64(), params.get("weight").get_float64(),
                                             params.get("detail").get_float64());
    call_scalars(f, bands, read_scalar_guards(params, sharp_guard_names(), true), src, ctx);
    return Result::Success;
}

// In the scalar set the bands default to 0.0, so a call may give just radius1 and weight1 and
// leave the other ten values out. In the per-channel set every name may be absent, and
// run_multiband_channels sorts out which groups are complete.
ImageProcParameterSet multiband_set() {
    ImageProcParameterSet one;
    for (int k = 0; k < 6; ++k)
        one.def(kRadii[k], Type::Float64, ImageParameterValue(0.0))
            .def(kWeights[k], Type::Float64, ImageParameterValue(0.0));
    for (const char* name : {"dark_threshold", "dark_buffer", "highlight_threshold", "highlight_buffer", "brighter"})
        one.def_nullable(name, Type::Float64);
    ImageProcParameterSet each;
    for (int k = 0; k < 6; ++k)
        each.def_nullable(kRadii[k], Type::Float64Array).def_nullable(kWeights[k], Type::Float64Array);
    each.def_nullable("use_dark_threshold", Type::BoolArray)
        .def_nullable("dark_threshold", Type::Float64Array)
        .def_nullable("dark_buffer", Type::Float64Array)
        .def_nullable("use_highlight_threshold", Type::BoolArray)
        .def_nullable("highlight_threshold", Type::Float64Array)
        .def_nullable("highlight_buffer", Type::Float64Array)
        .def_nullable("use_brighter", Type::BoolArray)
        .def_nullable("brighter", Type::Float64Array);
    // A list of another length would leave its channels at zero unasked.
    fix_array_lengths(each, 3);
    return ImageProcParameterSet{one, each};
}

// Radius, weight and detail are required in both forms. In the per-channel form `use_brighter` is
// the one name that may be absent, which matches the nine lists that run_smart_channels insists
// on.
ImageProcParameterSet smart_set() {
    ImageProcParameterSet one;
    one.def("radius", Type::Float64).def("weight", Type::Float64).def("detail", Type::Float64);
    for (const char* name : {"dark_threshold", "dark_buffer", "highlight_threshold", "highlight_buffer", "brighter"})
        one.def_nullable(name, Type::Float64);
    ImageProcParameterSet each;
    each.def("radius", Type::Float64Array)
        .def("weight", Type::Float64Array)
        .def("detail", Type::Float64Array)
        .def("use_dark_threshold", Type::BoolArray)
        .def("dark_threshold", Type::Float64Array)
        .def("dark_buffer", Type::Float64Array)
        .def("use_highlight_threshold", Type::BoolArray)
        .def("highlight_threshold", Type::Float64Array)
        .def("highlight_buffer", Type::Float64Array)
        .def_nullable("use_brighter", Type::BoolArray)
        .def("brighter", Type::Float64Array);
    // With a fixed length of 3, each list has one entry for each plane index used in
    // run_smart_channels.
    fix_array_lengths(each, 3);
    return ImageProcParameterSet{one, each};
}

ImageProcParameterSet wavelet_set() {
    ImageProcParameterSet one;
    def_enum<CImgWavelet::WaveletType>(one, "type");
    // Gives depth1 to depth5. execute_multiband_wavelet builds the same names, so a change of
    // pattern must be made in both places.
    for (int k = 1; k <= kWaveletLevels; ++k) one.def("depth" + std::to_string(k), Type::Int32);
    one.def("delete_lowest", Type::Bool);
    return one;
}

}  // namespace

// Expands one setting into six bands, each with half the radius of the one before. Radius 8,
// weight 100 and detail 0 give radii 8, 4, 2, 1, 0.5 and 0.25 with weights 100, 200, 300, 400, 500
// and 0.
std::array<MultibandBand, 6> smart_multiband_bands(double radius, double weight, double detail) {
    std::array<MultibandBand, 6> bands{};
    for (int k = 0; k < 6; ++k) {
        const double r = radius * std::pow(0.5, k);
        // Judged on the radius before clamping: a band under 0.3 is switched off by its weight,
        // even though the clamp below may raise its radius to 0.1.
        const double w = r < 0.3 ? 0.0 : weight;
        // A radius of 80 gives 50 for the first band but 40 for the second, since the halving
        // starts from the unclamped value.
        bands[k].radius = std::clamp(r, 0.1, 50.0);
        // The clamp covers the weight alone, not the product: with detail 1 and weight 200 the
        // sixth band gets 36 * 200 = 7200, if its radius is not too small. Detail -1 makes the
        // factor 1 for every band.
        bands[k].weight = std::pow(k + 1.0, detail + 1.0) * std::clamp(w, 0.0, 200.0);
    }
    return bands;
}

Result execute_multiband_sharp(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                               ImageProcExecuteContext* ctx) {
    // Each band's radius is the sigma of its Gaussian.
    require_sizes(params, {kRadii[0], kRadii[1], kRadii[2], kRadii[3], kRadii[4], kRadii[5]}, kLargestSigma);
    // The wrapper around dst is made after the size check and lives until the chosen run function
    // has returned.
    lumivex::LentImage<CImgFilterSharp> lent(dst);
    auto& f = *lent;
    src = lent.Arg(src);
    return multiband_channel_form(params) ? run_multiband_channels(f, src, params, ctx)
                                          : run_multiband_scalar(f, src, params, ctx);
}

Result execute_smart_multiband_sharp(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                                     ImageProcExecuteContext* ctx) {
    // Checking the one radius is enough here, because the band radii are derived from it by
    // halving and are then clamped to 50 at most.
    require_sizes(params, {"radius"});
    lumivex::LentImage<CImgFilterSharp> lent(dst);
    auto& f = *lent;
    src = lent.Arg(src);
    return smart_channel_form(params) ? run_smart_channels(f, src, params, ctx) : run_smart_scalar(f, src, params, ctx);
}

// Copies the area into a float buffer, splits it into levels, puts it together again with weighted
// details and copies it to dst. As dst is touched only in the last step, a failed level returns
// without anything written there.
Result execute_multiband_wavelet(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                                 ImageProcExecuteContext* ctx) {
    const auto type = params.get("type").get_enum<CImgWavelet::WaveletType>();
    std::array<int, kWaveletLevels> depth{};
    for (int k = 0; k < kWaveletLevels; ++k) depth[k] = params.get("depth" + std::to_string(k + 1)).get_int32();
    const bool delete_lowest = params.get("delete_lowest").get_bool();
    // An unreadable type ends the call before the wavelet object and the buffer are made.
    if (!type) return Result::InvalidParameters;

    // Without a context or a partial rectangle, the whole source is worked on.
    const CRect* partial = ctx ? ctx->partial_rect() : nullptr;
    const CRect area = partial ? *partial : CRect{0, 0, src->GetWidth(), src->GetHeight()};
    CImgWavelet wavelet;
    wavelet.SetDaubechyParams(*type);
    CRect size{0, 0, 0, 0};
    // The buffer takes its dimensions from this result, not from the area, so this call must come
    // before the allocation.
    wavelet.CalcBufferSize(&area, kWaveletLevels, &size);

    // The buffer shares the source's manager where there is one; otherwise a new manager is made
    // for it.
    std::shared_ptr<CVmManager> manager = src->VmManager();
    if (!manager) manager = CVmManager::Create();
    const auto buffer = std::make_shared<CZylImage>(manager, DataTypeReal32, size.Width(), size.Height(),
                                                    src->GetPlanes(), 1.0, 0.0, 1);
    // The constructor returns no status, so a shortfall in memory is recognised by dimensions that
    // differ from those asked for. It is thrown, while a failed transform is returned as a result.
    if (buffer->GetWidth() != size.Width() || buffer->GetHeight() != size.Height() ||
        buffer->GetPlanes() != src->GetPlanes())
        throw std::bad_alloc();
    // Gives each buffer plane the level limits of the matching source plane.
    for (int p = 0; p < src->GetPlanes(); ++p) (void)buffer->SetLevel(p, src->GetLevelMin(p), src->GetLevelMax(p));

    wavelet.CopyToBuffer(buffer.get(), src, &area);
    if (wavelet.DoMultiResSubbandDecomposition(buffer.get(), kWaveletLevels, 1) == 0) return kWaveletFailure;
    std::vector<float> weights(kWaveletLevels);
    // Percent become factors, and depth1 lands in weights[0]: 100 keeps a level as it is, 50
    // halves it and 0 removes it.
    for (int k = 0; k < kWaveletLevels; ++k) weights[k] = static_cast<float>(depth[k] * 0.01);
    // The coarsest remainder is either kept whole or dropped; it has no percentage of its own.
    const float low = delete_lowest ? 0.0f : 1.0f;
    // The same list is passed for all three weight arguments, so a level's depth applies to each
    // of them alike.
    if (wavelet.DoMultiResSubbandComposition(buffer.get(), kWaveletLevels, low, weights, weights, weights, 1) == 0)
        return kWaveletFailure;
    // Writes back the same area that was copied in.
    wavelet.CopyFromBuffer(dst, &area, buffer.get());
    return Result::Success;
}

void register_multiband_sharp_spec() {
    registry().add_unary("multiband_sharp", multiband_set(), UnaryFunction(execute_multiband_sharp), Edit::Editable);
}

void register_smart_multiband_sharp_spec() {
    registry().add_unary("smart_multiband_sharp", smart_set(), UnaryFunction(execute_smart_multiband_sharp),
                         Edit::Editable);
}

void register_multiband_wavelet_spec() {
    registry().add_unary("multiband_wavelet", wavelet_set(), UnaryFunction(execute_multiband_wavelet), Edit::Editable);
}

}  // namespace lumivex::spi
