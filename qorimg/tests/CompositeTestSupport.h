// Helpers of the composite and stacking tests: both kinds of pixel store,
// smooth test planes, and the oracle script (composite_oracle.py) driven by a
// JSON request.
#pragma once

#include "ChildProcess.h"
#include "ZylTestSupport.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#ifndef LUMIVEX_PYTHON
#define LUMIVEX_PYTHON "/usr/bin/python3"
#endif

namespace comptest {

// Block-wise (4 KB blocks under a 1 MB limit, so blocks really swap) and one
// block per plane.
inline std::shared_ptr<CVmManager> Manager(bool wholePlanes) {
    static const std::shared_ptr<CVmManager> managers[2] = {
        zyltest::MakeManager(CVmManager::AllocationPolicy::FixedSize, 4, 1),
        zyltest::MakeManager(CVmManager::AllocationPolicy::PerPlane, 4, 256)};
    return managers[wholePlanes ? 1 : 0];
}

// A smooth plane set (sums of slow waves between lo and hi), so that
// bilinear samples at positions a rounding apart stay close.
inline std::unique_ptr<CZylImage> Smooth(const std::shared_ptr<CVmManager>& m, int w, int h, int planes, unsigned seed,
                                         float lo = 10.f, float hi = 900.f) {
    auto image = std::make_unique<CZylImage>(m, DataTypeReal32, w, h, planes, 1.0, 0.0, 1);
    std::vector<float> v(std::size_t(w) * h * planes);
    for (int p = 0; p < planes; ++p)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const double s =
                    0.5 + 0.25 * std::sin(0.21 * x + 0.7 * seed + p) + 0.25 * std::cos(0.17 * y - 0.3 * seed + 2.0 * p);
                v[(std::size_t(p) * h + y) * w + x] = float(lo + (hi - lo) * s);
            }
    zyltest::Write(*image, v);
    return image;
}

inline std::string Num(double v) {
    if (std::isnan(v)) return "NaN";
    char text[64];
    const auto r = std::to_chars(text, text + sizeof text, v);
    return std::string(text, r.ptr);
}

inline std::vector<float> ReadFloats(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return {};
    const auto size = std::size_t(in.tellg());
    std::vector<float> v(size / sizeof(float));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(v.data()), std::streamsize(v.size() * sizeof(float)));
    return v;
}

inline std::filesystem::path TempDir() {
    static const auto dir = lumivex::test::MakeTempDir("composite");
    return dir;
}

// Writes the image's planes for the oracle and gives the file name.
inline std::string Dump(const CZylImage& image) {
    static int counter = 0;
    const auto path = TempDir() / ("img" + std::to_string(counter++) + ".f32");
    const auto v = zyltest::Read(image);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(v.data()), std::streamsize(v.size() * sizeof(float)));
    return path.string();
}

inline std::string Shape(const CZylImage& image) {
    return "[" + std::to_string(image.GetPlanes()) + "," + std::to_string(image.GetHeight()) + "," +
           std::to_string(image.GetWidth()) + "]";
}

inline std::string Levels(const CZylImage& image, bool range) {
    std::string s = "[";
    for (int p = 0; p < 3; ++p) {
        const int q = p < image.GetPlanes() ? p : 0;
        s += (p ? "," : "") + Num(range ? image.GetLevelRange(q) : image.GetLevelMin(q));
    }
    return s + "]";
}

// Runs the oracle on the request (a JSON object without "out"); the expected
// values, and their classes when `classes` is given.
inline std::vector<float> Oracle(std::string request, std::vector<float>* classes = nullptr) {
    static int counter = 0;
    const auto out = TempDir() / ("out" + std::to_string(counter) + ".f32");
    const auto json = TempDir() / ("request" + std::to_string(counter++) + ".json");
    request.insert(request.size() - 1, ",\"out\":\"" + out.string() + "\"");
    std::ofstream(json) << request;
    const auto result = lumivex::test::RunChild({LUMIVEX_PYTHON, LUMIVEX_COMPOSITE_ORACLE, json.string()});
    EXPECT_EQ(result.exit_code, 0) << request;
    if (classes) *classes = ReadFloats(out.string() + ".cls");
    return ReadFloats(out);
}

}  // namespace comptest

namespace comptest {

// Runs many requests in one oracle process; the expected values of each, and
// their classes.
inline std::vector<std::vector<float>> OracleBatch(const std::vector<std::string>& requests,
                                                   std::vector<std::vector<float>>* classes = nullptr) {
    static int counter = 0;
    const int batch = counter++;
    std::string all = "{\"command\":\"batch\",\"items\":[";
    std::vector<std::filesystem::path> outs;
    for (std::size_t i = 0; i < requests.size(); ++i) {
        outs.push_back(TempDir() / ("batch" + std::to_string(batch) + "_" + std::to_string(i) + ".f32"));
        std::string request = requests[i];
        request.insert(request.size() - 1, ",\"out\":\"" + outs.back().string() + "\"");
        all += (i ? "," : "") + request;
    }
    all += "]}";
    const auto json = TempDir() / ("batch" + std::to_string(batch) + ".json");
    std::ofstream(json) << all;
    const auto result = lumivex::test::RunChild({LUMIVEX_PYTHON, LUMIVEX_COMPOSITE_ORACLE, json.string()});
    EXPECT_EQ(result.exit_code, 0);
    std::vector<std::vector<float>> values;
    for (const auto& out : outs) {
        values.push_back(ReadFloats(out));
        if (classes) classes->push_back(ReadFloats(out.string() + ".cls"));
    }
    return values;
}

}  // namespace comptest
