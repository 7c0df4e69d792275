// Corpus rows of the calibration, raw development, blur, sharpening,
// multi-band, wavelet, deconvolution, custom-kernel, rank, correction, edge, rotational, noise-reduction and smoothing
// filters: one run of each through the registry on fixture sources, replayed from its saved history; the developments
// with and without their optional parameters.
#include "AdjustTestSupport.h"
#include "ReplayCorpus.h"

#include <cstdint>
#include <vector>

namespace spitest {

// Builds the table from literal rows and three helpers, bayer, honeycomb and lists, which hold the
// settings that several rows share. Many operations appear twice, once with scalar settings and
// once with a list entry per channel, or once with few keys and once with many, because the two
// forms are recorded differently in the history. The rows do not depend on one another, so one can
// be added or taken out without touching the rest.
std::vector<CorpusRow> CalibrationCorpusRows() {
    using V = std::vector<double>;
    using B = std::vector<bool>;
    using I = std::vector<std::int32_t>;
    // Starts from a base set that both rows share and adds the optional keys on request. The base
    // already names cfa_gain and cfa_min with empty lists, so the plain row covers empty lists in
    // the history as well.
    const auto bayer = [](bool optional) {
        auto p = Params()
                     .set("cfa", Enum("CFAPattern", "RGGB"))
                     .set("bits", Enum("SourceType", "REAL32"))
                     .set("color_bits", Enum("SourceType", "REAL32"))
                     .set("cfa_gain", V{})
                     .set("level_cut", false)
                     .set("subtract_min", false)
                     .set("cfa_min", V{})
                     .set("dispose_method", Enum("BayerDisposeMethod", "NORMAL"))
                     .set("roundup_g_method", Enum("BayerRoundUpGMethod", "AVERAGE"));
        // The whole chain is one statement under an if without braces; a semicolon in its middle
        // would make the remaining keys unconditional. cfa_gain, subtract_min and cfa_min are set
        // a second time here and have to replace the base values, while the other six keys are
        // new. The four gains and minima follow the order of RGGB, so the two middle entries, both
        // green, are equal.
        if (optional)
            p.set("cut_exterior", I{2, 2, 2, 2})
                .set("gain_correction", true)
                .set("cfa_gain", V{1.1, 1.0, 1.0, 1.4})
                .set("subtract_min", true)
                .set("cfa_min", V{20, 10, 10, 30})
                .set("correction_curve", true)
                .set("pre_gamma", 0.8)
                .set("post_gamma", 2.2)
                .set("thumbnail_adjust", true);
        return p;
    };
    // Works like bayer with a smaller base: bits is left out of the plain row altogether and comes
    // in only with the optional keys.
    const auto honeycomb = [](bool optional) {
        auto p = Params()
                     .set("cfa", Enum("CFAPattern", "HC_BGRG"))
                     .set("cfa_gain", V{})
                     .set("direction", Enum("HoneycombDirection", "BOTH"));
        // The gain list has eight entries, with 1 in every second place and 1.2 and 0.9 trading
        // places between its halves; the minima repeat 5, 6, 7, 8. cut_exterior is present but
        // empty, unlike the four numbers in the bayer row. Setting direction again has to turn
        // BOTH into VERTICAL.
        if (optional)
            p.set("bits", Enum("SourceType", "REAL32"))
                .set("cut_exterior", I{})
                .set("gain_correction", true)
                .set("cfa_gain", V{1.2, 1, 0.9, 1, 0.9, 1, 1.2, 1})
                .set("subtract_min", true)
                .set("cfa_min", V{5, 6, 7, 8, 5, 6, 7, 8})
                .set("post_gamma", 1.8)
                .set("direction", Enum("HoneycombDirection", "VERTICAL"));
        return p;
    };
    // Settings with one entry per channel for the filters that share this threshold scheme. The
    // buffer keys are arguments because the operations spell them differently:
    // dark_threshold_buffer for the mean and median filters, dark_buffer for sharp_edge_filter.
    // Both names are plain C strings, so the compiler would not notice if a call swapped them.
    const auto lists = [](bool weight, bool brighter, const char* dark_buffer, const char* highlight_buffer) {
        // The use_ lists switch each limit per channel: dark is on for the first and third,
        // highlight for the second and third. A channel that is switched off still has a number,
        // such as 30 in dark_threshold, which keeps the lists equally long.
        auto p = Params()
                     .set("radius", V{1.5, 2, 2.5})
                     .set("use_dark_threshold", B{true, false, true})
                     .set("dark_threshold", V{20, 30, 40})
                     .set(dark_buffer, V{10, 10, 5})
                     .set("use_highlight_threshold", B{false, true, true})
                     .set("highlight_threshold", V{200, 220, 240})
                     .set(highlight_buffer, V{10, 5, 5});
        // The median row passes false here, so its settings hold no weight key at all.
        if (weight) p.set("weight", V{0.8, 1.0, 1.2});
        // Only the first channel is switched on, with 50; the zeros fill the places of the other
        // two.
        if (brighter) p.set("use_brighter", B{true, false, false}).set("brighter", V{50, 0, 0});
        return p;
    };
    // Members are given by position, so a row that sets the fourth value must also supply the
    // callable before it. The first two rows differ only in protected_minus_count, which puts both
    // values of the flag through the same pair of sources.
    return {
        {"dark_calibration",
         {"gray.fits", "dark.fits"},
         [] { return Params().set("protected_minus_count", false); },
         true},
        {"dark_calibration",
         {"gray.fits", "dark.fits"},
         [] { return Params().set("protected_minus_count", true); },
         true},
        {"flat_calibration",
         {"gray.fits", "flat.fits"},
         [] { return Params().set("offset", 0.05).set("gamma", 1.2); },
         true},
        {"dark_flat_calibration",
         {"color.fits", "dark.fits", "flat.fits"},
         [] { return Params().set("protected_minus_count", false).set("offset", 0.0).set("gamma", 1.0); }},
        {"exposure_interpolation",
         {"dark.fits", "dark_long.fits"},
         [] { return Params().set("target", 90.0).set("under", 60.0).set("over", 120.0); }},
        {"pixel_mapping", {"gray.fits", "map.fits"}},
        {"pixel_mapping", {"gray.fits", "map.fits"}, [] { return Params().set("cfa", Enum("CFAPattern", "RGGB")); }},
        {"bayer_to_rgb", {"bayer.fits"}, [=] { return bayer(false); }},
        {"bayer_to_rgb", {"bayer.fits"}, [=] { return bayer(true); }},
        {"honeycomb_to_rgb", {"honeycomb.fits"}, [=] { return honeycomb(false); }},
        {"honeycomb_to_rgb", {"honeycomb.fits"}, [=] { return honeycomb(true); }},
        {"mean_filter",
         {"color.fits"},
         [] {
             // Scalar form with only a dark limit and no use_ flag; the highlight keys stay unset.
             // The next row runs the same filter with lists.
             return Params()
                 .set("radius", 1.0)
                 .set("weight", 0.7)
                 .set("dark_threshold", 30.0)
                 .set("dark_threshold_buffer", 10.0);
         }},
        {"mean_filter",
         {"color.fits"},
         [=] { return lists(true, false, "dark_threshold_buffer", "highlight_threshold_buffer"); }},
        {"mean_without_edge_filter",
         {"color.fits"},
         [] {
             // The counterpart of the scalar mean_filter row, with the highlight limit set and the
             // dark one left out.
             return Params()
                 .set("radius", 2.0)
                 .set("weight", 1.0)
                 .set("highlight_threshold", 200.0)
                 .set("highlight_threshold_buffer", 20.0);
         }},
        {"median_filter", {"color.fits"}, [] { return Params().set("radius", 2.5); }},
        {"median_filter",
         {"color.fits"},
         [=] { return lists(false, false, "dark_threshold_buffer", "highlight_threshold_buffer"); }},
        {"gaussian_filter", {"sky.fits"}, [] { return Params().set("radius", 1.5); }},
        {"sharp_filter",
         {"color.fits"},
         [] {
             // The buffer key is dark_buffer here, not dark_threshold_buffer as for the mean
             // filter, and brighter is a plain number without a use_brighter flag.
             return Params()
                 .set("radius", 1.0)
                 .set("weight", 0.5)
                 .set("dark_threshold", 20.0)
                 .set("dark_buffer", 10.0)
                 .set("brighter", 30.0);
         }},
        {"sharp_edge_filter", {"color.fits"}, [=] { return lists(true, true, "dark_buffer", "highlight_buffer"); }},
        {"unsharp_masking",
         {"color.fits"},
         [] { return Params().set("radius", 1.5).set("weight", 0.8).set("threshold", 0.01); }},
        {"unsharp_masking",
         {"color.fits"},
         [] {
             // Whole numbers inside V become doubles, so V{0, 0, 0} is a list of three double
             // zeros, as long as the radius and weight lists beside it.
             return Params().set("radius", V{1, 1.5, 2}).set("weight", V{0.5, 0.8, 1}).set("threshold", V{0, 0, 0});
         }},
        {"unsharp_masking",
         {"color.fits"},
         [] {
             // Uses a highlight limit and leaves out the threshold key that the two rows before it
             // set.
             return Params()
                 .set("radius", 1.5)
                 .set("weight", 0.8)
                 .set("highlight_threshold", 220.0)
                 .set("highlight_buffer", 15.0);
         }},
        {"multiband_sharp",
         {"color.fits"},
         [] {
             // Sets the first and second band by scalars and leaves the keys of the third out.
             return Params()
                 .set("radius1", 1.0)
                 .set("weight1", 40.0)
                 .set("radius2", 2.5)
                 .set("weight2", 20.0)
                 .set("dark_threshold", 20.0)
                 .set("dark_buffer", 10.0)
                 .set("brighter", 60.0);
         }},
        {"multiband_sharp",
         {"color.fits"},
         [] {
             // Sets the first and third band and skips the second, so a gap between the bands is
             // covered. Only the first channel has its highlight limit on, at 210.
             return Params()
                 .set("radius1", V{1, 1.5, 2})
                 .set("weight1", V{30, 40, 50})
                 .set("radius3", V{3, 3, 3})
                 .set("weight3", V{10, 20, 10})
                 .set("use_highlight_threshold", B{true, false, false})
                 .set("highlight_threshold", V{210, 0, 0})
                 .set("highlight_buffer", V{10, 0, 0});
         }},
        {"multiband_wavelet",
         {"color.fits"},
         [] {
             // Five depths that fall from 150 to 60, all positive and all different, so an
             // exchange of two levels would change the settings.
             return Params()
                 .set("type", Enum("WaveletType", "Daubechies4"))
                 .set("depth1", 150)
                 .set("depth2", 120)
                 .set("depth3", 100)
                 .set("depth4", 80)
                 .set("depth5", 60)
                 .set("delete_lowest", false);
         }},
        {"multiband_wavelet",
         {"gray.fits"},
         [] {
             // Covers what the row above does not: a depth of zero, a negative one of -50, and
             // delete_lowest switched on.
             return Params()
                 .set("type", Enum("WaveletType", "Haar"))
                 .set("depth1", 0)
                 .set("depth2", 200)
                 .set("depth3", 100)
                 .set("depth4", -50)
                 .set("depth5", 100)
                 .set("delete_lowest", true);
         }},
        {"smart_multiband_sharp",
         {"color.fits"},
         [] {
             // Scalar form with a highlight limit only; the row after it gives the same operation
             // lists and all of the use_ flags.
             return Params()
                 .set("radius", 4.0)
                 .set("weight", 30.0)
                 .set("detail", 0.5)
                 .set("highlight_threshold", 220.0)
                 .set("highlight_buffer", 15.0);
         }},
        {"smart_multiband_sharp",
         {"color.fits"},
         [] {
             // The flags differ by channel: the first has the dark limit, the second has brighter,
             // and the third has nothing switched on. The highlight list is false throughout, so
             // its keys are recorded while no channel uses them. detail takes 0, 1 and a value
             // between them.
             return Params()
                 .set("radius", V{2, 3, 4})
                 .set("weight", V{20, 30, 40})
                 .set("detail", V{0, 1, 0.5})
                 .set("use_dark_threshold", B{true, false, false})
                 .set("dark_threshold", V{25, 0, 0})
                 .set("dark_buffer", V{5, 0, 0})
                 .set("use_highlight_threshold", B{false, false, false})
                 .set("highlight_threshold", V{0, 0, 0})
                 .set("highlight_buffer", V{0, 0, 0})
                 .set("use_brighter", B{false, true, false})
                 .set("brighter", V{0, 40, 0});
         }},
        {"deconvolution_wiener", {"sky.fits"}, [] { return Params().set("radius", 1.5).set("gamma", 0.05); }, true},
        {"deconvolution_mem",
         {"sky.fits"},
         [] { return Params().set("radius", 1.5).set("noise", 5.0).set("iteration", 2); },
         true},
        {"deconvolution_lucy",
         {"sky.fits"},
         [] { return Params().set("radius", 1.5).set("adu", 1.0).set("noise", 3.0).set("iteration", 3); },
         true},
        {"custom_filter",
         {"color.fits"},
         [] {
             // A radius of 1 needs (2 * 1 + 1) squared, that is nine, filter entries. They add up
             // to 6 - 4 = 2, the same number as scale. A change of radius has to change the length
             // of the filter too.
             return Params()
                 .set("radius", 1)
                 .set("filter", V{0, -1, 0, -1, 6, -1, 0, -1, 0})
                 .set("scale", 2.0)
                 .set("dark_threshold", 20.0)
                 .set("dark_buffer", 10.0);
         }},
        {"custom_filter",
         {"color.fits"},
         [] {
             // Each channel has its own kernel under suffixed keys, and each length follows its
             // radius: nine entries for red and blue, one for green with radius 0. Only red sets a
             // scale, 9 for nine ones; scale_g and scale_b are left out. The highlight limit is on
             // for red alone, and the dark limit and brighter for blue alone.
             return Params()
                 .set("radius_r", 1)
                 .set("filter_r", V{1, 1, 1, 1, 1, 1, 1, 1, 1})
                 .set("scale_r", 9.0)
                 .set("radius_g", 0)
                 .set("filter_g", V{1.0})
                 .set("radius_b", 1)
                 .set("filter_b", V{0, 0, 0, 0, 2, 0, 0, 0, 0})
                 .set("use_dark_threshold", B{false, false, true})
                 .set("dark_threshold", V{0, 0, 30})
                 .set("dark_buffer", V{0, 0, 10})
                 .set("use_highlight_threshold", B{true, false, false})
                 .set("highlight_threshold", V{200, 0, 0})
                 .set("highlight_buffer", V{20, 0, 0})
                 .set("use_brighter", B{false, false, true})
                 .set("brighter", V{0, 0, 50});
         }},
        {"rank_filter", {"color.fits"}, [] { return Params().set("radius", 1.5).set("index", 1); }},
        {"rank_filter",
         {"color.fits"},
         [] {
             // The radii are a list of doubles and the indexes a list of 32-bit integers, paired
             // by position: radius 2 goes with index 7.
             return Params().set("radius", V{1, 2, 1.5}).set("index", I{3, 7, 9});
         }},
        {"false_color_correction",
         {"color.fits"},
         [] { return Params().set("r", 255).set("g", 200).set("b", 180).set("threshold", 15.0).set("weight", 0.8); }},
        {"guide_error_correction",
         {"color.fits"},
         [] { return Params().set("radius", 2.0).set("angle", 30.0).set("brighter", 0.5).set("strength", 0.7); }},
        {"defective_pixel_correction",
         {"color.fits"},
         [] { return Params().set("radius", 1.5).set("cool_threshold", 30.0).set("hot_threshold", 20.0); }},
        {"defective_pixel_correction",
         {"bayer.fits"},
         [] { return Params().set("cfa", Enum("CFAPattern", "RGGB")).set("hot_threshold", 20.0); }},
        {"edge_detection", {"gray.fits"}, [] { return Params().set("type", Enum("EdgeFilterType", "LAPLACIAN2")); }},
        {"rotational_gradient",
         {"color.fits"},
         [] {
             // The centre is given as two scalars, center_x and center_y, not as one list as in
             // the composite rows. Only the dark limit is set.
             return Params()
                 .set("angle", 3.0)
                 .set("strength", 1.0)
                 .set("center_x", 10.0)
                 .set("center_y", 8.0)
                 .set("radius", 2.0)
                 .set("dark_threshold", 20.0)
                 .set("dark_buffer", 10.0);
         }},
        {"rotational_unsharp_masking",
         {"color.fits"},
         [] {
             // Sets brighter without any dark or highlight limit, the reverse of the gradient row
             // above.
             return Params()
                 .set("angle", 4.0)
                 .set("strength", 2.0)
                 .set("step", 3)
                 .set("lrgb", true)
                 .set("center_x", 9.0)
                 .set("center_y", 7.0)
                 .set("radius", 1.0)
                 .set("brighter", 40.0);
         }},
        {"contour", {"gray.fits"}, [] { return Params().set("step", 6).set("proc_outside_of_level", true); }},
        {"planetary_projection",
         {"color.fits"},
         [] {
             // The disc has its centre at (4, 3) and a radius of 3, so before flattening it spans
             // 1 to 7 across and 0 to 6 down. The 12 by 10 size is given separately and does not
             // follow from the disc.
             return Params()
                 .set("width", 12)
                 .set("height", 10)
                 .set("center_x", 4.0)
                 .set("center_y", 3.0)
                 .set("radius", 3.0)
                 .set("center_latitude", 15.0)
                 .set("roll", 10.0)
                 .set("flattening", 0.1)
                 .set("grid", true);
         }},
        {"halpha_adjustment", {"color.fits"}, [] { return Params().set("threshold", 30.0).set("brightness", 1.4); }},
        {"halpha_adjustment",
         {"color.fits"},
         [] { return Params().set("threshold", 25.0).set("brightness", 1.2).set("max_mag", 0.9); }},
        {"color_shift",
         {"color.fits"},
         [] { return Params().set("up_angle", 30.0).set("red", 1.5).set("blue", -1.0); }},
        {"color_shift", {"gray.fits"}, [] { return Params().set("up_angle", 0.0).set("red", 2.0).set("blue", -2.0); }},
        {"digital_development_misc",
         {"sky.fits"},
         [] {
             // post_gamma is a flag here, whereas the bayer and honeycomb settings use the same
             // key for a number such as 2.2. The levels are scalars although the mask has three
             // entries.
             return Params()
                 .set("level_min", 20.0)
                 .set("level_max", 900.0)
                 .set("channel_mask", std::vector<int>{1, 1, 1})
                 .set("highlight", 800.0)
                 .set("edge", 2.0)
                 .set("gamma", 0.8)
                 .set("post_gamma", true);
         }},
        {"digital_development_misc",
         {"gray.fits"},
         [] {
             // The grey source gets lists of one entry, which have to come back from the history
             // as lists and not as scalars. The highlight, edge and gamma keys stay unset.
             return Params()
                 .set("level_min", std::vector<double>{10.0})
                 .set("level_max", std::vector<double>{900.0})
                 .set("channel_mask", std::vector<int>{1});
         }},
        {"starry_mask",
         {"sky.fits"},
         [] { return Params().set("radius", 2.0).set("multiplier", 1.5).set("threshold", 30.0); }},
        {"starry_mask",
         {"gray.fits"},
         [] { return Params().set("radius", 1.0).set("multiplier", 2.0).set("threshold", 50.0); }},
        {"self_flat", {"sky.fits"}, [] { return Params().set("radius", 10.0).set("level_max", 600.0); }},
        {"star_sharp",
         {"color.fits"},
         [] { return Params().set("radius", 3.0).set("size", 0.5).set("threshold", 30.0).set("leave_center", true); }},
        {"star_sharp",
         {"color.fits"},
         [] {
             // Radius, size and threshold are lists by channel, but leave_center remains one flag
             // for the whole image. It is false here and true in the scalar row before, so both
             // values are run.
             return Params()
                 .set("radius", std::vector<double>{1.0, 2.0, 3.0})
                 .set("size", std::vector<double>{0.3, 0.5, 0.8})
                 .set("threshold", std::vector<double>{10.0, 20.0, 30.0})
                 .set("leave_center", false);
         }},
        {"star_enhance",
         {"color.fits"},
         [] { return Params().set("radius", 2.0).set("weight", 1.2).set("threshold", 40.0); }},
        {"star_removal",
         {"color.fits"},
         [] {
             // The settings are integers apart from inpaint_radius, which is a double.
             return Params()
                 .set("edge_detection", 1)
                 .set("brightness_threshold", 60)
                 .set("mask_size", 2)
                 .set("mask_threshold", 30)
                 .set("inpaint_radius", 3.0);
         }},
        {"star_separation",
         {"gray.fits", "dark.fits"},
         [] { return Params().set("method", Enum("StarSeparationMethod", "UNSCREEN")); }},
        {"denoise",
         {"color.fits"},
         [] { return Params().set("radius", 2.0).set("weight", 0.6).set("laplacian_radius", 2); }},
        {"lab_denoise",
         {"color.fits"},
         [] {
             // The lightness and colour parts have separate blur radii, 2 and 10, so exchanging
             // them would change the result. The lower trim limit stays below the upper one.
             return Params()
                 .set("l_blur_radius", 2.0)
                 .set("ab_blur_radius", 10.0)
                 .set("l_min_trimmed", 1.0)
                 .set("l_max_trimmed", 99.0);
         }},
        {"nl_means_denoise",
         {"gray.fits"},
         [] { return Params().set("strength", 0.3).set("threshold", 70.0).set("radius", 1.0); }},
        {"background_smoothing",
         {"color.fits"},
         [] { return Params().set("max", 800.0).set("buffer", 10.0).set("strength", 2.0); }},
        {"background_smoothing",
         {"gray.fits"},
         [] {
             // One-entry lists for the grey source, where the colour row before it uses plain
             // scalars for the same three keys.
             return Params()
                 .set("max", std::vector<double>{900.0})
                 .set("buffer", std::vector<double>{20.0})
                 .set("strength", std::vector<double>{1.5});
         }},
        {"nebula_smoothing",
         {"color.fits"},
         [] {
             // A single enum value goes with scalar radius and threshold; the next row has a list
             // for each of the three.
             return Params().set("radius", 1.5).set("mask_size", Enum("MaskSize", "MEDIUM")).set("threshold", 20.0);
         }},
        {"nebula_smoothing",
         {"color.fits"},
         [] {
             // Enum builds one value, so the list of mask sizes is made from bracketed text with
             // fully qualified names. Its order has to match the other lists: NONE goes with
             // radius 1 and threshold 10, LARGE with radius 0.5 and threshold 5.
             return Params()
                 .set("radius", std::vector<double>{1.0, 2.0, 0.5})
                 .set("mask_size", lumivex::ImageParameterValue::from_enum_names(
                                       "[lumivex.MaskSize.NONE, lumivex.MaskSize.SMALL, lumivex.MaskSize.LARGE]"))
                 .set("threshold", std::vector<double>{10.0, 30.0, 5.0});
         }},
    };
}

}  // namespace spitest
