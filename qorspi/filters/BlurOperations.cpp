// The four blur filters by name: the weighted disc mean, the mean without
// edges, the disc median and the Gaussian, each with its dark and highlight
// guards as scalars or one value per plane.
#include "catalogue/Registrars.h"
#include "filters/FilterExecutors.h"
#include "filters/SizeGuards.h"
#include "filters/ThresholdGuards.h"
#include "qorspi/Conventions.h"

#include "qorimg/ImgFilterBlur.h"
#include "qorimg/LentImage.h"

#include <optional>

namespace lumivex::spi {

namespace {

// Picks the filter call in both switches of run_blur. Neither switch has a default, so an
// enumerator added here needs a case in each; without one no filter would run and done would stay
// 1, which reads as Success.
enum class Blur { Mean, MeanWithoutEdge, Median, Gaussian };

// Must agree with the flag the register functions pass to blur_set: a kind for which this is true
// has "weight" read from its parameters, so its registered sets have to define it.
bool weighted(Blur b) { return b == Blur::Mean || b == Blur::MeanWithoutEdge; }

// Shared body of the four executors. The parameters come either as scalars or as lists of three,
// and each form calls the overload of the same filter that takes doubles or pointers. Both
// branches end at the one return below.
Result run_blur(Blur kind, CZylImage* dst, CZylImage* src, const ImageParameters& params,
                ImageProcExecuteContext* ctx) {
    // Checked before the destination is lent, so a refused radius leaves it untouched. The
    // Gaussian has a limit of its own, kLargestSigma; the other three share kLargestSize.
    require_sizes(params, {"radius"}, kind == Blur::Gaussian ? kLargestSigma : kLargestSize);
    lumivex::LentImage<CImgFilterBlur> f(dst);
    // From here on src is the pointer the lent object hands back, and both branches must pass that
    // one to the filter.
    src = f.Arg(src);
    const auto names = blur_guard_names();
    // Only MeanFilter's answer is stored here. The other three leave the 1 in place, so once their
    // parameters are read they report Success.
    int done = 1;
    if (per_channel_guards(params)) {
        const auto radius = read_triple(params, "radius");
        // Median and Gaussian sets hold no "weight". Three zeros stand in for it, so the check
        // below fails only on a weight list that was wanted and could not be read; the zeros are
        // never passed to a filter.
        const auto weight =
            weighted(kind) ? read_triple(params, "weight") : std::make_optional(std::array<double, 3>{});
        const auto g = read_channel_guards(params, names, false);
        // One unreadable list stops the call before any filtering. The pointers taken next point
        // into radius, weight and g, which live to the end of this branch and so outlast the
        // filter call.
        if (!radius || !weight || !g) return Result::InvalidParameters;
        const double* r = radius->data();
        const double* w = weight->data();
        switch (kind) {
            case Blur::Mean:
                done = f->MeanFilter(r, w, g->use_dark.data(), g->dark.data(), g->dark_buffer.data(),
                                     g->use_highlight.data(), g->highlight.data(), g->highlight_buffer.data(), src, ctx,
                                     0);
                break;
            case Blur::MeanWithoutEdge:
                f->MeanWithoutEdgeFilter(r, w, g->use_dark.data(), g->dark.data(), g->dark_buffer.data(),
                                         g->use_highlight.data(), g->highlight.data(), g->highlight_buffer.data(), src,
                                         ctx, 0);
                break;
            case Blur::Median:
                f->MedianFilter(r, g->use_dark.data(), g->dark.data(), g->dark_buffer.data(), g->use_highlight.data(),
                                g->highlight.data(), g->highlight_buffer.data(), src, ctx, 0);
                break;
            case Blur::Gaussian:
                f->GaussianFilter(r, g->use_dark.data(), g->dark.data(), g->dark_buffer.data(), g->use_highlight.data(),
                                  g->highlight.data(), g->highlight_buffer.data(), src, ctx, 0);
                break;
        }
    } else {
        const double r = params.get("radius").get_float64();
        // Looked up only for the kinds that define it; the 0.0 of the others goes nowhere.
        const double w = weighted(kind) ? params.get("weight").get_float64() : 0.0;
        const auto g = read_scalar_guards(params, names, false);
        switch (kind) {
            case Blur::Mean:
                done = f->MeanFilter(r, w, g.use_dark, g.dark, g.dark_buffer, g.use_highlight, g.highlight,
                                     g.highlight_buffer, src, ctx, 0);
                break;
            case Blur::MeanWithoutEdge:
                f->MeanWithoutEdgeFilter(r, w, g.use_dark, g.dark, g.dark_buffer, g.use_highlight, g.highlight,
                                         g.highlight_buffer, src, ctx, 0);
                break;
            case Blur::Median:
                f->MedianFilter(r, g.use_dark, g.dark, g.dark_buffer, g.use_highlight, g.highlight, g.highlight_buffer,
                                src, ctx, 0);
                break;
            case Blur::Gaussian:
                (void)f->GaussianFilter(r, g.use_dark, g.dark, g.dark_buffer, g.use_highlight, g.highlight,
                                        g.highlight_buffer, src, ctx, 0);
                break;
        }
    }
    return done ? Result::Success : Result::Failed;
}

// Radius (and weight) with the four nullable guard values, or every one as
// a list of three.
ImageProcParameterSet blur_set(bool weight) {
    // The scalar form has no use_ flags: its four guards are nullable instead. The list form below
    // cannot leave out a single plane that way, so it carries a separate list of flags for each
    // guard.
    ImageProcParameterSet scalar;
    scalar.def("radius", Type::Float64);
    if (weight) scalar.def("weight", Type::Float64);
    for (const char* name :
         {"dark_threshold", "dark_threshold_buffer", "highlight_threshold", "highlight_threshold_buffer"})
        scalar.def_nullable(name, Type::Float64);
    ImageProcParameterSet lists;
    lists.def("radius", Type::Float64Array);
    if (weight) lists.def("weight", Type::Float64Array);
    lists.def("use_dark_threshold", Type::BoolArray)
        .def("dark_threshold", Type::Float64Array)
        .def("dark_threshold_buffer", Type::Float64Array)
        .def("use_highlight_threshold", Type::BoolArray)
        .def("highlight_threshold", Type::Float64Array)
        .def("highlight_threshold_buffer", Type::Float64Array);
    // Comes after the last def, when every list is in the set. The length 3 matches the
    // three-value arrays run_blur reads.
    fix_array_lengths(lists, 3);
    return ImageProcParameterSet{scalar, lists};
}

}  // namespace

Result execute_mean_filter(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                           ImageProcExecuteContext* ctx) {
    return run_blur(Blur::Mean, dst, src, params, ctx);
}

Result execute_mean_without_edge_filter(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                                        ImageProcExecuteContext* ctx) {
    return run_blur(Blur::MeanWithoutEdge, dst, src, params, ctx);
}

Result execute_median_filter(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                             ImageProcExecuteContext* ctx) {
    return run_blur(Blur::Median, dst, src, params, ctx);
}

Result execute_gaussian_filter(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                               ImageProcExecuteContext* ctx) {
    return run_blur(Blur::Gaussian, dst, src, params, ctx);
}

void register_mean_filter_spec() {
    // The true here goes with weighted(Blur::Mean); with false, run_blur would ask for a "weight"
    // no set defines.
    registry().add_unary("mean_filter", blur_set(true), UnaryFunction(execute_mean_filter), Edit::Editable);
}

void register_mean_without_edge_filter_spec() {
    registry().add_unary("mean_without_edge_filter", blur_set(true), UnaryFunction(execute_mean_without_edge_filter),
                         Edit::Editable);
}

void register_median_filter_spec() {
    // No "weight" is defined, since run_blur neither reads nor passes one for the median.
    registry().add_unary("median_filter", blur_set(false), UnaryFunction(execute_median_filter), Edit::Editable);
}

void register_gaussian_filter_spec() {
    registry().add_unary("gaussian_filter", blur_set(false), UnaryFunction(execute_gaussian_filter), Edit::Editable);
}

}  // namespace lumivex::spi
