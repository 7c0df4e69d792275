// Corpus rows of the brightness, colour, tone, geometry and composite
// operations: one run of each through the registry on fixture sources,
// replayed from its saved history.
#include "AdjustTestSupport.h"
#include "ReplayCorpus.h"

#include <vector>

namespace spitest {

// Returns the table by value, one row per registry run. A row gives the operation name, its source
// files in the order the operation takes them and, where settings are needed, a callable that
// builds them. rotate90 has no callable, so it covers a run without settings. An initializer list
// copies its elements into the vector, so a row has to stay copyable.
std::vector<CorpusRow> AdjustCorpusRows() {
    using V = std::vector<double>;
    // Makes the settings for three differently placed planes. The one grey fixture is used for all
    // of them, so differences between the planes come from the centres set below. The lambda takes
    // no argument and can stand in the row directly as its callable.
    const auto cmy = [] {
        Params p;
        for (const char* c : {"c_", "m_", "y_"}) {
            // The prefix has to become a std::string first, because two C strings cannot be joined
            // with +. With "c_" the keys are c_shift_x, c_shift_y, c_rotate and c_scale.
            const std::string k = c;
            p.set(k + "shift_x", 0.5).set(k + "shift_y", -1.0).set(k + "rotate", 2.0).set(k + "scale", 1.0);
        }
        p.set("c_center", V{4, 3}).set("m_center", V{4.5, 3}).set("y_center", V{4, 2.5});
        // The lambda's return type is deduced as a plain value, so the caller gets its own object
        // even where set hands back a reference to the local p.
        return p.set("interpolation", Enum("InterpolationMethod", "BILINEAR"));
    };
    // Shared by both stack rows. The argument means a row has to wrap the call in a lambda, and
    // that lambda captures by copy because the rows outlive this function.
    const auto stack = [](bool scaled) {
        auto p = Params()
                     .set("shift_x", 1.5)
                     .set("shift_y", -0.5)
                     .set("rotate", 3.0)
                     .set("center", V{4, 3})
                     .set("method", Enum("StackingMethod", "WEIGHTED_MEAN"))
                     .set("interpolation_method", Enum("InterpolationMethod", "BICUBIC"))
                     .set("weight", 0.3);
        // The colour row leaves the scale key out altogether and the grey row sets it to 1.1, so
        // the history is replayed both without and with it.
        if (scaled) p.set("scale", 1.1);
        return p;
    };
    return {
        {"brightness_adjustment",
         {"color.fits"},
         [] {
             // One entry per channel, with a rise, a zero and a cut in the same list, so that
             // signs and order both have to survive the history.
             return Params().set("brightness", V{10, 0, -10}).set("contrast", V{1.2, 1, 0.9});
         }},
        {"arithmetic_calculation",
         {"gray.fits"},
         [] {
             return Params().set("value", 150.0).set("method", Enum("ArithmeticOperator", "SUB")).set("cut_zero", true);
         }},
        {"cmy_composite", {"gray.fits", "gray.fits", "gray.fits"}, cmy},
        {"color_balance", {"color.fits"}, [] { return Params().set("red", 5.0).set("green", -2.5).set("blue", 1.0); }},
        {"color_level_balance",
         {"color.fits"},
         [] { return Params().set("red", 1.5).set("green", 0.0).set("blue", 0.75); }},
        {"color_adjustment",
         {"color.fits"},
         [] {
             // Nine matrix entries, three for each row. Each group of three adds up to 1, for
             // example 0.05 + 0.9 + 0.05, while the columns add up to 0.95, 1.2 and 0.85, so a
             // transposed matrix would give another result.
             return Params()
                 .set("matrix", V{0.9, 0.1, 0, 0.05, 0.9, 0.05, 0, 0.2, 0.8})
                 .set("strength", 0.8)
                 .set("tone", Enum("ToneMode", "VALUE"))
                 .set("tone_offset", 250.0f)
                 .set("round_zero", true);
         }},
        {"stack", {"color.fits", "color.fits"}, [=] { return stack(false); }},
        {"stack", {"gray.fits", "gray.fits"}, [=] { return stack(true); }},
        {"crop", {"gray.fits"}, [] { return Params().set("left", 1).set("top", 2).set("right", 8).set("bottom", 6); }},
        {"cutoff", {"color.fits"}, [] { return Params().set("min", 300.0f).set("max", 700.0f); }},
        {"pinpoint_tone_curve_adjustment",
         {"color.fits"},
         [] {
             // The three levels keep their order: shadow 250, stretch point 400, highlight 800.
             return Params()
                 .set("stretch_point", 400.0)
                 .set("shadow", 250.0)
                 .set("highlight", 800.0)
                 .set("strength", 2.0)
                 .set("local_contrast", 0.5);
         }},
        // Equal values would be ordered by random keys without DEBUG.
        {"histogram_equalization", {"gray.fits"}, [] { return Params().set("DEBUG", true); }},
        {"change_resolution",
         {"gray.fits"},
         [] {
             // The unit is percent, so 150 and 70 enlarge the width and shrink the height in one
             // run.
             return Params()
                 .set("width", 150.0)
                 .set("height", 70.0)
                 .set("unit", Enum("ResolutionUnit", "PERCENT"))
                 .set("method", Enum("InterpolationMethod", "LANCZOS3"));
         }},
        {"rgb_composite",
         {"gray.fits", "gray.fits", "gray.fits"},
         [] {
             // Each plane gets a different kind of change, a shift for r, a rotation for g and a
             // scale for b, so planes taken in the wrong order would show although the sources are
             // the same file.
             return Params()
                 .set("r_shift_x", 1.0)
                 .set("g_rotate", 5.0)
                 .set("b_scale", 0.9)
                 .set("r_center", V{4, 3})
                 .set("g_center", V{4, 3})
                 .set("b_center", V{5, 3});
         }},
        {"select_channel", {"color.fits"}, [] { return Params().set("channel", Enum("SelectChannel", "GREEN")); }},
        {"rotate", {"gray.fits"}, [] { return Params().set("degrees", 20.0).set("outside", V{50}); }},
        {"rotate90", {"color.fits"}},
        {"pseudo_color",
         {"color.fits"},
         [] {
             return Params()
                 .set("min", 250.0)
                 .set("max", 900.0)
                 .set("palette", Enum("PseudoColorPalette", "BLACK_BODY"))
                 .set("repeat", 1);
         }},
        {"flip", {"gray.fits"}, [] { return Params().set("method", Enum("FlipMethod", "MIRROR")); }},
        {"hue_adjustment",
         {"color.fits"},
         [] { return Params().set("hue", 30.0).set("range", 90.0).set("adjust", 15.0); }},
        {"lab_color_adjustment",
         {"color.fits"},
         [] { return Params().set("ap", 1.4).set("am", 1.1).set("bp", 0.9).set("bm", 1.2); }},
        {"lrgb_composite",
         {"gray.fits", "color.fits"},
         [] {
             return Params().set("rgb_shift_x", 0.5).set("l_center", V{4, 3}).set("rgb_center", V{4, 3});
         }},
        {"lab_composit", {"gray.fits", "color.fits"}, [] { return Params().set("ab_rotate", 2.0); }},
        {"lrgb_composite_preview", {"gray.fits", "color.fits"}, [] { return Params().set("l_shift_y", 1.0); }},
        {"mosaic",
         {"gray.fits", "gray.fits"},
         [] {
             // The shift is negative and fractional on one axis and whole on the other. V{120} is
             // a list holding the single value 120; written with parentheses it would be 120
             // zeros.
             return Params()
                 .set("shift_x", -3.4)
                 .set("shift_y", 2.0)
                 .set("rotate", 10.0)
                 .set("method", Enum("MosaicMethod", "BRIGHT"))
                 .set("outside_color", V{120})
                 .set("use_level", false);
         }},
        {"posterize", {"color.fits"}, [] { return Params().set("step", 5); }},
        {"resize",
         {"color.fits"},
         [] {
             // Three outside values, one per plane and all different, make a mixed-up plane order
             // visible in the added border.
             return Params()
                 .set("width", 13)
                 .set("height", 5)
                 .set("align", Enum("ResizeAlign", "RIGHT_TOP"))
                 .set("outside", V{300, 400, 500});
         }},
        {"soft_binning",
         {"gray.fits"},
         [] { return Params().set("x", 2).set("y", 2).set("ceiling", false).set("update_level", true); }},
        {"tone_curve_adjustment",
         {"color.fits"},
         [] {
             // The curve is a flat list of x and y in turn: (0, 0), (0.3, 0.4), (0.7, 0.75), (1,
             // 1). Red and green name a preset, while blue brings its own two points, (0.1, 0) and
             // (0.9, 1).
             return Params()
                 .set("resolution", 4096)
                 .set("curve", V{0, 0, 0.3, 0.4, 0.7, 0.75, 1, 1})
                 .set("preset_r", Enum("ToneCurvePreset", "SQRT"))
                 .set("preset_g", Enum("ToneCurvePreset", "HIGH_CONTRAST"))
                 .set("curve_b", V{0.1, 0, 0.9, 1});
         }},
        {"roll",
         {"gray.fits"},
         [] { return Params().set("shift", 3).set("horizontal", false).set("fits_coord", false); }},
    };
}

}  // namespace spitest
