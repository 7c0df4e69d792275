// The digital development by name: the levels to set, the highlight and
// edge, the gamma before or after the division, from scalars or from one
// value per plane.
#include "catalogue/Registrars.h"
#include "filters/FilterExecutors.h"
#include "qorspi/Conventions.h"

#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImgFilterSpecial.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace lumivex::spi {

namespace {

// A list padded to the three values the class's triples read.
template <class T>
std::vector<T> padded(std::vector<T> list) {
    // Repeats the last value: {5} becomes {5, 5, 5} and {1, 2} becomes {1, 2, 2}. An empty list
    // stays empty, as it has no last value to repeat, so callers must rule it out first; a list of
    // three or more is left alone.
    if (!list.empty() && list.size() < 3) list.resize(3, list.back());
    return list;
}

// A level list: the array as given, or the scalar placed at the same
// relative position of every plane's range (a grey source: repeated).
std::optional<std::vector<double>> level_list(const ImageParameters& params, const char* name, const CZylImage& src,
                                              std::size_t planes) {
    const auto v = params.get(name);
    if (v.is_float64_array()) {
        // The length is compared before padding, so a single value for a three-plane source is
        // refused and not stretched over the planes.
        if (v.get_float64_array().size() != planes) return std::nullopt;
        return padded(v.get_float64_array());
    }
    const double x = v.get_float64();
    if (!src.IsColor() || src.GetPlanes() < 3) return std::vector<double>{x, x, x};
    // With plane 0 running from 0 over a range of 1000, x = 250 gives t = 0.25; a plane 1 that
    // starts at 100 with a range of 2000 then gets 0.25 * 2000 + 100 = 600. Plane 0 keeps x
    // itself.
    const double t = (x - src.GetLevelMin(0)) / src.GetLevelRange(0);
    return std::vector<double>{x, t * src.GetLevelRange(1) + src.GetLevelMin(1),
                               t * src.GetLevelRange(2) + src.GetLevelMin(2)};
}

// A per-plane list given as an array of `length` values or as a scalar.
std::optional<std::vector<double>> plane_list(const ImageParameterValue& v, std::size_t length) {
    if (v.is_float64_array()) {
        if (v.get_float64_array().size() != length) return std::nullopt;
        return padded(v.get_float64_array());
    }
    // Unlike a level, a scalar here is the same number for each plane and is not rescaled to the
    // plane's range.
    const double x = v.get_float64();
    return std::vector<double>{x, x, x};
}

}  // namespace

Result execute_digital_development_misc(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                                        ImageProcExecuteContext* ctx) {
    // At least 1, so an array accepted by the length checks is never empty and padded can always
    // fill it to three.
    const std::size_t planes = std::size_t(std::max(src->GetPlanes(), 1));
    auto level_min = level_list(params, "level_min", *src, planes);
    auto level_max = level_list(params, "level_max", *src, planes);
    const auto mask = params.get("channel_mask").get_int32_array();
    // The mask needs one entry per plane in every form, the scalar one included.
    if (!level_min || !level_max || mask.size() != planes) return Result::InvalidParameters;
    const std::vector<int> channel = padded(std::vector<int>(mask.begin(), mask.end()));

    // Highlight and edge work only as a pair. With one of them missing the other is ignored, the
    // highlight is plane 0's maximum level and the edges are zero.
    const bool edge_on = params.contains("highlight") && params.contains("edge");
    double highlight = src->GetLevelMax(0);
    std::vector<double> edge = {0.0, 0.0, 0.0};
    if (edge_on) {
        const auto h = params.get("highlight");
        // Only the first value of a highlight list counts; an empty list gives 0.0.
        highlight =
            h.is_float64_array() ? (h.get_float64_array().empty() ? 0.0 : h.get_float64_array()[0]) : h.get_float64();
        const auto e = plane_list(params.get("edge"), planes);
        if (!e) return Result::InvalidParameters;
        edge = *e;
    }
    // Also a pair: a gamma without "post_gamma" is ignored, and the gammas then stay at 1.0 with
    // post_gamma taken as true.
    const bool gamma_on = params.contains("gamma") && params.contains("post_gamma");
    const bool post_gamma = gamma_on ? params.get("post_gamma").get_bool() : true;
    std::vector<double> gamma = {1.0, 1.0, 1.0};
    if (gamma_on) {
        // Before the division the class reads a whole triple.
        const auto g = plane_list(params.get("gamma"), post_gamma ? planes : std::max<std::size_t>(planes, 3));
        // For a one-plane source an array of one value passes when post_gamma is true, but with
        // post_gamma false it must hold three. A scalar fits both cases.
        if (!g) return Result::InvalidParameters;
        gamma = *g;
    }
    std::optional<CRect> rect;
    if (ctx && ctx->partial_rect()) rect = *ctx->partial_rect();

    lumivex::LentImage<CImgFilterSpecial> f(dst);
    src = f.Arg(src);
    // The gamma follows the division only when it is given, wanted after it, and the edge pair is
    // present. A post gamma without the edge pair takes the other route.
    const bool after = post_gamma && gamma_on && edge_on;
    // Gets writable pointers to the level lists, so it has to come before the loop that sets the
    // levels from them.
    if (!after) f->DigitalDvlpGetLevel(gamma.data(), 1, src, level_min->data(), level_max->data());
    for (int p = 0; p < src->GetPlanes(); ++p)
        (void)f->SetLevel(p, (*level_min)[std::size_t(p)], (*level_max)[std::size_t(p)]);
    // Shared by the two stages: DigitalDvlp1 is handed these and the second stage takes them over,
    // so the order of the calls is fixed.
    float lower[3] = {}, range[3] = {}, mul[3] = {}, a = 0.0f;
    double triple[3] = {1.0, 1.0, 1.0};
    // Copies three values, which the default and plane_list both provide. With a post gamma the
    // first stage gets ones instead.
    if (!post_gamma) std::copy_n(gamma.begin(), 3, triple);
    f->DigitalDvlp1(highlight, 0, edge.data(), 0.0, triple, 1, src, lower, range, a, mul, post_gamma ? 1 : 0);
    // Null when the context is missing or has no partial rectangle.
    const CRect* r = rect ? &*rect : nullptr;
    if (after)
        f->DigitalDvlpGmAftrDdp(edge_on ? 1 : 0, gamma.data(), src, channel.data(), lower, range, a, mul, r, 0);
    else
        f->DigitalDvlp2(edge_on ? 1 : 0, gamma.data(), src, channel.data(), lower, range, a, mul, r, 0);
    return Result::Success;
}

void register_digital_development_misc_spec() {
    // Three forms that differ in what is a list: none but the mask, all per-plane values, or these
    // and the highlight too. The executor looks at each value's own type and not at the form, so a
    // new mixture needs only a new set.
    ImageProcParameterSet scalar, lists, all_lists;
    scalar.def("level_min", Type::Float64)
        .def("level_max", Type::Float64)
        .def("channel_mask", Type::Int32Array)
        .def_nullable("highlight", Type::Float64)
        .def_nullable("edge", Type::Float64)
        .def_nullable("gamma", Type::Float64)
        .def_nullable("post_gamma", Type::Bool);
    lists.def("level_min", Type::Float64Array)
        .def("level_max", Type::Float64Array)
        .def("channel_mask", Type::Int32Array)
        .def_nullable("highlight", Type::Float64)
        .def_nullable("edge", Type::Float64Array)
        .def_nullable("gamma", Type::Float64Array)
        .def_nullable("post_gamma", Type::Bool);
    all_lists.def("level_min", Type::Float64Array)
        .def("level_max", Type::Float64Array)
        .def("channel_mask", Type::Int32Array)
        .def_nullable("highlight", Type::Float64Array)
        .def_nullable("edge", Type::Float64Array)
        .def_nullable("gamma", Type::Float64Array)
        .def_nullable("post_gamma", Type::Bool);
    registry().add_unary("digital_development_misc", ImageProcParameterSet{scalar, lists, all_lists},
                         UnaryFunction(execute_digital_development_misc), Edit::Editable);
}

}  // namespace lumivex::spi
