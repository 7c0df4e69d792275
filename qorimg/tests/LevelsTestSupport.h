// Helpers of the level and tone tests: the enum registrations the operation
// catalogue makes, images on both kinds of pixel store, and the numpy and
// scipy models of levels_oracle.py, which runs once per batch of cases.
#pragma once

#include "ChildProcess.h"
#include "ZylTestSupport.h"
#include "qorcim/EnumManager.h"
#include "qorimg/ImgAutoLevel.h"
#include "qorimg/ImgLevels.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifndef LUMIVEX_PYTHON
#define LUMIVEX_PYTHON "/usr/bin/python3"
#endif

namespace levelstest {

inline void RegisterLevelEnums() {
    static const bool registered = [] {
        lumivex::EnumManager::define<CImgCalculation::Operator>("ArithmeticOperator")
            ->add("ADD", CImgCalculation::ADD)
            .add("SUB", CImgCalculation::SUB)
            .add("MUL", CImgCalculation::MUL)
            .add("DIV", CImgCalculation::DIV);
        lumivex::EnumManager::define<CImgAutoLevel::Method>("AutoLevelMethod")
            ->add("NORMAL", CImgAutoLevel::NORMAL)
            .add("MEAN", CImgAutoLevel::MEAN)
            .add("MEDIAN", CImgAutoLevel::MEDIAN)
            .add("HISTOGRAM", CImgAutoLevel::HISTOGRAM)
            .add("ALL", CImgAutoLevel::ALL);
        lumivex::EnumManager::define<CImgAutoLevel::LevelColor>("AutoLevelColor")
            ->add("LEVEL_COLOR", CImgAutoLevel::LEVEL_COLOR)
            .add("LEVEL", CImgAutoLevel::LEVEL)
            .add("COLOR", CImgAutoLevel::COLOR)
            .add("NON", CImgAutoLevel::NON);
        return true;
    }();
    (void)registered;
}

using Policy = CVmManager::AllocationPolicy;

// Block-wise with blocks that really swap, one block per plane, one block
// for the whole image: the three layouts the forms are chosen by.
inline std::shared_ptr<CVmManager> Manager(Policy policy) {
    static const std::shared_ptr<CVmManager> managers[3] = {zyltest::MakeManager(Policy::FixedSize, 4, 1),
                                                            zyltest::MakeManager(Policy::PerPlane, 4, 64),
                                                            zyltest::MakeManager(Policy::WholeImage, 4, 64)};
    return managers[policy == Policy::FixedSize ? 0 : policy == Policy::PerPlane ? 1 : 2];
}

inline const char* PolicyName(Policy p) {
    return p == Policy::FixedSize ? "blockwise" : p == Policy::PerPlane ? "per-plane" : "whole-image";
}

// A float image of the given shape whose pixels are `values` (plane after
// plane) and whose levels are (lo, hi) on every plane.
template <class Image = CZylImage>
std::unique_ptr<Image> MakeImage(Policy policy, int w, int h, int planes, const std::vector<float>& values,
                                 double lo = 0.0, double hi = 1000.0) {
    auto image = std::make_unique<Image>();
    static_cast<CZylImage&>(*image) = CZylImage(Manager(policy), DataTypeReal32, w, h, planes, 1.0, 0.0, 1);
    zyltest::Write(*image, values);
    for (int p = 0; p < planes; ++p) (void)image->SetLevel(p, lo, hi);
    return image;
}

inline std::string Num(double v) {
    char text[64];
    const auto r = std::to_chars(text, text + sizeof text, v);
    return std::string(text, r.ptr);
}

template <class T>
std::vector<T> ReadValues(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return {};
    const auto size = std::size_t(in.tellg());
    std::vector<T> v(size / sizeof(T));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(v.data()), std::streamsize(v.size() * sizeof(T)));
    return v;
}

// A batch of cases for levels_oracle.py. Add() gives the case's id; Run()
// runs the script once; Floats()/Doubles() read one case's result.
class Oracle {
public:
    Oracle() : dir_(lumivex::test::MakeTempDir("levels")) {}

    template <class T>
    std::string File(const std::vector<T>& values) {
        const auto path = dir_ / ("a" + std::to_string(files_++) + ".bin");
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(values.data()), std::streamsize(values.size() * sizeof(T)));
        return path.string();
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
        const auto r = lumivex::test::RunChild({LUMIVEX_PYTHON, LUMIVEX_LEVELS_ORACLE, list.string()});
        return r.exit_code == 0;
    }

    std::vector<float> Floats(int id) const { return ReadValues<float>(Out(id)); }
    std::vector<double> Doubles(int id) const { return ReadValues<double>(Out(id)); }

private:
    std::filesystem::path Out(int id) const { return dir_ / ("out" + std::to_string(id) + ".bin"); }
    std::filesystem::path dir_;
    std::string text_;
    int files_ = 0, cases_ = 0;
};

// Distance in representable floats (0 for equal bits; NaN only matches NaN).
inline std::int64_t Ulps(float a, float b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b) ? 0 : INT32_MAX;
    std::int32_t ia, ib;
    std::memcpy(&ia, &a, 4), std::memcpy(&ib, &b, 4);
    if (ia < 0) ia = INT32_MIN - ia;
    if (ib < 0) ib = INT32_MIN - ib;
    return std::llabs(std::int64_t(ia) - std::int64_t(ib));
}

// The first element further than `ulps` apart, described; empty when none.
inline std::string FirstMismatch(const std::vector<float>& got, const std::vector<float>& want, std::int64_t ulps) {
    if (got.size() != want.size()) return "size " + std::to_string(got.size()) + " vs " + std::to_string(want.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        if (Ulps(got[i], want[i]) > ulps) return "at " + std::to_string(i) + ": " + Num(got[i]) + " vs " + Num(want[i]);
    return {};
}

}  // namespace levelstest
