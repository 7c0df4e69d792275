// The tone curve by name: four tables (master, red, green, blue), each from
// control points or a preset, into CImgToneCurve.
#include "adjust/AdjustExecutors.h"
#include "catalogue/Registrars.h"
#include "qorspi/Conventions.h"
#include "qorspi/ToneCurveTable.h"

#include "qorimg/ImgLevels.h"
#include "qorimg/LentImage.h"

#include <array>
#include <vector>

namespace lumivex::spi {

namespace {

struct TableNames {
    const char* curve;
    const char* preset;
};
constexpr TableNames kTables[4] = {{"curve", "preset"},
                                   {"curve_r", "preset_r"},
                                   {"curve_g", "preset_g"},
                                   {"curve_b", "preset_b"}};

// Four tables of this many entries are built before anything is written;
// beyond it a replayed or scripted value would only exhaust the memory (a
// finer table gives no visible change).
constexpr std::int32_t kMaxResolution = 1 << 24;

}  // namespace

Result execute_tone_curve_adjustment(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                                     ImageProcExecuteContext* ctx) {
    const std::int32_t resolution = params.get("resolution").get_int32();
    // The lookups need an even table of at least 256 entries.
    if (resolution < 256 || resolution % 2 != 0 || resolution > kMaxResolution) return Result::InvalidParameters;
    const auto n = std::size_t(resolution);
    std::array<std::vector<float>, 4> tables;
    for (std::size_t i = 0; i < 4; ++i) {
        if (params.contains(kTables[i].curve)) {
            auto points = params.get(kTables[i].curve).get_float64_array();
            if (points.empty()) points = {0.0, 0.0, 1.0, 1.0};
            tables[i] = build_curve_table(n, points);
            if (tables[i].empty()) return Result::InvalidParameters;
        } else {
            const auto preset = read_enum<ToneCurvePreset>(params, kTables[i].preset);
            tables[i] = CImgToneCurve::MakePresetTable(n, preset.value_or(ToneCurvePreset::LINEAR));
        }
    }
    const std::array<const float*, 4> set = {tables[0].data(), tables[1].data(), tables[2].data(), tables[3].data()};
    lumivex::LentImage<CImgToneCurve> lent(dst);
    lent->Do(set, resolution, lent.Arg(src), ctx, 0, 0);
    return Result::Success;
}

void register_tone_curve_adjustment_spec() {
    ImageProcParameterSet set;
    set.def("resolution", Type::Int32);
    for (const char* name : {"preset", "preset_r", "preset_g", "preset_b"})
        def_enum<ToneCurvePreset>(set, name, make_tone_curve_preset_default());
    for (const char* name : {"curve", "curve_r", "curve_g", "curve_b"}) set.def_nullable(name, Type::Float64Array);
    registry().add_unary("tone_curve_adjustment", set, UnaryFunction(execute_tone_curve_adjustment), Edit::Editable);
}

}  // namespace lumivex::spi
