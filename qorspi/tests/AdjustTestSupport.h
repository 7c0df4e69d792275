// Helpers of the tests of the adjusting and assembling operations: random
// float images, parameters completed as the registry completes them, images
// compared bit for bit, and the numpy and scipy models of adjust_oracle.py,
// run once per batch of cases.
#pragma once

#include "SpiTestSupport.h"

#include "qorimg/ImageProcRegistry.h"
#include "qorimg/ZylImage.h"

#include "qorcim/ImageParameters.h"

#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace spitest {

using Params = lumivex::ImageParameters;
using R = lumivex::ImageProcExecResult;

inline lumivex::ImageProcSpecificationManager& Registry() {
    EnsureCatalogue();
    return lumivex::ImageProcSpecificationManager::Instance();
}

// Uniform noise in [lo, hi) with levels [lo, hi].
inline std::unique_ptr<CZylImage> Noise(int w, int h, int planes, std::uint32_t seed, float lo = 0.0f,
                                        float hi = 1000.0f) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(lo, hi);
    std::vector<float> v(std::size_t(w) * h * planes);
    for (auto& x : v) x = d(rng);
    std::size_t i = 0;
    return MakeImage(
        w, h, planes, [&](int, int, int) { return v[i++]; }, lo, hi);
}

// A copy (pixels, levels, centre, history) of the image.
inline std::unique_ptr<CZylImage> Copy(const CZylImage& image) {
    auto c = std::make_unique<CZylImage>();
    EXPECT_TRUE(c->CopyImage(image, CZylImage::ProgressTarget{}, nullptr));
    return c;
}

// The parameters as the registry hands them to the executor of `op`.
inline Params Resolved(const std::string& op, const Params& given) {
    return Registry().get(op)->record().parameters().resolved(given, nullptr);
}

// The first difference of pixels (bit patterns), size or levels; empty when
// the images are the same.
inline std::string Difference(const CZylImage& a, const CZylImage& b) {
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight() || a.GetPlanes() != b.GetPlanes())
        return "shape " + std::to_string(a.GetWidth()) + "x" + std::to_string(a.GetHeight()) + "x" +
               std::to_string(a.GetPlanes()) + " vs " + std::to_string(b.GetWidth()) + "x" +
               std::to_string(b.GetHeight()) + "x" + std::to_string(b.GetPlanes());
    const auto pa = Pixels(a), pb = Pixels(b);
    for (std::size_t i = 0; i < pa.size(); ++i)
        if (std::memcmp(&pa[i], &pb[i], sizeof(float)) != 0)
            return "sample " + std::to_string(i) + ": " + std::to_string(pa[i]) + " vs " + std::to_string(pb[i]);
    for (int p = 0; p < a.GetPlanes(); ++p)
        if (a.GetLevelMin(p) != b.GetLevelMin(p) || a.GetLevelMax(p) != b.GetLevelMax(p))
            return "levels of plane " + std::to_string(p);
    return {};
}

template <class T>
std::vector<T> ReadValues(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return {};
    std::vector<T> v(std::size_t(in.tellg()) / sizeof(T));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(v.data()), std::streamsize(v.size() * sizeof(T)));
    return v;
}

// A batch of cases for adjust_oracle.py (or another script of this folder
// taking the same case list): Add() gives the case's id, Run() runs the
// script once, Floats()/Ints()/Doubles() read one case's result.
class Oracle {
public:
    explicit Oracle(std::string script = "adjust_oracle.py")
        : dir_(lumivex::test::MakeTempDir("adjust")), script_(std::move(script)) {}

    template <class T>
    std::string File(const std::vector<T>& values) {
        const auto path = dir_ / ("a" + std::to_string(files_++) + ".bin");
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(values.data()), std::streamsize(values.size() * sizeof(T)));
        return path.string();
    }
    // The image's planes as an "in" file with its shape.
    std::vector<std::pair<std::string, std::string>> Image(const CZylImage& image) {
        return {{"in", File(Pixels(image))},
                {"w", std::to_string(image.GetWidth())},
                {"h", std::to_string(image.GetHeight())},
                {"planes", std::to_string(image.GetPlanes())}};
    }

    int Add(const std::string& command, const std::vector<std::pair<std::string, std::string>>& args) {
        const int id = cases_++;
        text_ += command + " " + Out(id).string();
        for (const auto& [k, v] : args) text_ += " " + k + "=" + v;
        text_ += "\n";
        return id;
    }

    bool Run() {
        const auto list = dir_ / "cases.txt";
        std::ofstream(list) << text_;
        const auto r = lumivex::test::RunChild(
            {LUMIVEX_PYTHON, (std::filesystem::path(SPI_TEST_DIR) / script_).string(), list.string()});
        if (r.exit_code != 0) ADD_FAILURE() << r.out;
        return r.exit_code == 0;
    }

    std::vector<float> Floats(int id) const { return ReadValues<float>(Out(id)); }
    std::vector<std::int32_t> Ints(int id) const { return ReadValues<std::int32_t>(Out(id)); }
    std::vector<double> Doubles(int id) const { return ReadValues<double>(Out(id)); }

private:
    std::filesystem::path Out(int id) const { return dir_ / ("out" + std::to_string(id) + ".bin"); }
    std::filesystem::path dir_;
    std::string script_;
    std::string text_;
    int files_ = 0, cases_ = 0;
};

// The shortest text that reads back as the same double.
inline std::string Num(double v) {
    char text[64];
    const auto r = std::to_chars(text, text + sizeof text, v);
    return std::string(text, r.ptr);
}

// An enum value by its registered type and value name.
inline lumivex::ImageParameterValue Enum(const std::string& type, const std::string& value) {
    EnsureCatalogue();
    return lumivex::ImageParameterValue::from_enum_name("lumivex." + type + "." + value);
}

}  // namespace spitest
