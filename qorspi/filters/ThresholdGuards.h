// The brightness guards of the filter operations, read from their
// parameters: a dark threshold with its buffer, a highlight threshold with
// its buffer and, for sharpening, a brighten-only limit.
//
// Scalar forms: a pair is on only when both of its names are present (a
// null value counts as present and reads as 0); a pair that is off passes
// threshold 0 (the highlight's as the caller says) and buffer 0.
// Per-channel forms: every list holds exactly three values, element p for
// plane p; the bool lists become int triples (1 for true).
#pragma once

#include "qorcim/ImageParameters.h"

#include <array>
#include <optional>
#include <string>

namespace lumivex::spi {

// The parameter names of a guard family and the highlight threshold a
// scalar form passes while its pair is off.
struct GuardNames {
    std::string dark_buffer;
    std::string highlight_buffer;
    double highlight_off = 0.0;
};

struct ScalarGuards {
    int use_dark = 0;
    double dark = 0.0, dark_buffer = 0.0;
    int use_highlight = 0;
    double highlight = 0.0, highlight_buffer = 0.0;
    int use_brighter = 0;
    double brighter = 0.0;
};

struct ChannelGuards {
    std::array<int, 3> use_dark{};
    std::array<double, 3> dark{}, dark_buffer{};
    std::array<int, 3> use_highlight{};
    std::array<double, 3> highlight{}, highlight_buffer{};
    std::array<int, 3> use_brighter{};
    std::array<double, 3> brighter{};
};

// Both names present.
inline bool pair_present(const ImageParameters& params, const std::string& a, const std::string& b) {
    return params.contains(a) && params.contains(b);
}

// The per-channel form is chosen by both "use_" lists being present.
inline bool per_channel_guards(const ImageParameters& params) {
    return pair_present(params, "use_dark_threshold", "use_highlight_threshold");
}

// The scalar guards; `brighter` also reads the brighten-only limit.
inline ScalarGuards read_scalar_guards(const ImageParameters& params, const GuardNames& names, bool brighter) {
    ScalarGuards g;
    if (pair_present(params, "dark_threshold", names.dark_buffer)) {
        g.use_dark = 1;
        g.dark = params.get("dark_threshold").get_float64();
        g.dark_buffer = params.get(names.dark_buffer).get_float64();
    }
    g.highlight = names.highlight_off;
    if (pair_present(params, "highlight_threshold", names.highlight_buffer)) {
        g.use_highlight = 1;
        g.highlight = params.get("highlight_threshold").get_float64();
        g.highlight_buffer = params.get(names.highlight_buffer).get_float64();
    }
    if (brighter && params.contains("brighter")) {
        g.use_brighter = 1;
        g.brighter = params.get("brighter").get_float64();
    }
    return g;
}

// A float64 list of exactly three values.
inline std::optional<std::array<double, 3>> read_triple(const ImageParameters& params, const std::string& name) {
    const auto v = params.get(name).get_float64_array();
    if (v.size() != 3) return std::nullopt;
    return std::array<double, 3>{v[0], v[1], v[2]};
}

// A bool list of exactly three values as ints.
inline std::optional<std::array<int, 3>> read_flag_triple(const ImageParameters& params, const std::string& name) {
    const auto v = params.get(name).get_bool_array();
    if (v.size() != 3) return std::nullopt;
    return std::array<int, 3>{v[0] ? 1 : 0, v[1] ? 1 : 0, v[2] ? 1 : 0};
}

// The per-channel guards; empty when any list has another length.
inline std::optional<ChannelGuards> read_channel_guards(const ImageParameters& params, const GuardNames& names,
                                                        bool brighter) {
    ChannelGuards g;
    const auto ud = read_flag_triple(params, "use_dark_threshold");
    const auto d = read_triple(params, "dark_threshold");
    const auto db = read_triple(params, names.dark_buffer);
    const auto uh = read_flag_triple(params, "use_highlight_threshold");
    const auto h = read_triple(params, "highlight_threshold");
    const auto hb = read_triple(params, names.highlight_buffer);
    if (!ud || !d || !db || !uh || !h || !hb) return std::nullopt;
    g.use_dark = *ud, g.dark = *d, g.dark_buffer = *db;
    g.use_highlight = *uh, g.highlight = *h, g.highlight_buffer = *hb;
    if (brighter) {
        const auto ub = read_flag_triple(params, "use_brighter");
        const auto b = read_triple(params, "brighter");
        if (!ub || !b) return std::nullopt;
        g.use_brighter = *ub, g.brighter = *b;
    }
    return g;
}

// The names of the blur filters and of the sharpening filters.
inline GuardNames blur_guard_names() { return {"dark_threshold_buffer", "highlight_threshold_buffer", 255.0}; }
inline GuardNames sharp_guard_names() { return {"dark_buffer", "highlight_buffer", 0.0}; }

}  // namespace lumivex::spi
