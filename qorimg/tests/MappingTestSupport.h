// Helpers of the mapping tests: integer-valued planes, the oracle script
// (mapping_oracle.py) and the history lines checked as Python.
#pragma once

#include "GeomopTestSupport.h"
#include "qorcim/HistoryScriptLines.h"

#include <random>
#include <string>
#include <vector>

#ifndef LUMIVEX_MAPPING_ORACLE
#define LUMIVEX_MAPPING_ORACLE "mapping_oracle.py"
#endif

namespace maptest {

// Every plane, plane after plane.
inline std::vector<float> AllPlanes(const CZylImage& image) {
    std::vector<float> all;
    for (int p = 0; p < image.GetPlanes(); ++p) {
        const auto v = geomtest::Plane(image, p);
        all.insert(all.end(), v.begin(), v.end());
    }
    return all;
}

// Whole numbers 0..999 (sums stay exact in float), levels 10..900.
inline std::unique_ptr<CZylImage> IntegerImage(const geomtest::StoreKind& store, int w, int h, int planes,
                                               std::uint32_t seed) {
    auto image = std::make_unique<CZylImage>(geomtest::Manager(store), DataTypeReal32, w, h, planes, 1.0, 0.0, 1);
    std::mt19937 rng(seed);
    for (int p = 0; p < planes; ++p) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) image->SetPixelGrayRaw(x, y, float(rng() % 1000), p);
        image->SetLevel(p, 10.0 + p, 900.0 - p);
    }
    return image;
}

// Runs the oracle with the planes written to a file; its output planes.
inline std::vector<float> Oracle(const std::string& command, const std::vector<float>& planes,
                                 const std::vector<std::string>& args, const std::vector<double>& levels = {},
                                 std::vector<float>* classes = nullptr) {
    static int counter = 0;
    const auto dir = lumivex::test::MakeTempDir("mapping");
    const auto in = dir / ("in" + std::to_string(counter) + ".f32");
    const auto out = dir / ("out" + std::to_string(counter++) + ".f32");
    geomtest::WriteFile(in, planes.data(), planes.size() * sizeof(float));
    if (!levels.empty()) geomtest::WriteFile(out.string() + ".levels", levels.data(), levels.size() * sizeof(double));
    std::vector<std::string> argv = {LUMIVEX_PYTHON, LUMIVEX_MAPPING_ORACLE, command, in.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back(out.string());
    const auto result = lumivex::test::RunChild(argv);
    EXPECT_EQ(result.exit_code, 0) << command << result.out;
    if (classes) *classes = geomtest::ReadFloats(out.string() + ".cls");
    return geomtest::ReadFloats(out);
}

// The image's history as script lines, each of which must parse as Python.
inline std::vector<std::string> HistoryLines(const CZylImage& image) {
    const auto lines = lumivex::history_script_lines(image.HistoryNode());
    const auto dir = lumivex::test::MakeTempDir("history");
    const auto file = dir / "lines.py";
    {
        std::ofstream out(file);
        for (const auto& l : lines) out << l << "\n";
    }
    const auto result = lumivex::test::RunChild({LUMIVEX_PYTHON, LUMIVEX_MAPPING_ORACLE, "ast", file.string()});
    EXPECT_EQ(result.exit_code, 0) << result.out;
    return lines;
}

}  // namespace maptest
