// Planes, zero-dimensional results and spectra for the tests of the
// noise-reduction and measurement kernels, and the numpy/scipy oracle
// (measure_oracle.py), which gets the planes and numbers of each case and
// returns the expected values.
#pragma once

#include <HalideRuntime.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "GeometryTestSupport.h"

namespace lumivex::test {

// A zero-dimensional buffer over one value.
template <typename T>
class Scalar {
public:
    explicit Scalar(T initial = T()) : value_(initial) {
        buf_.host = reinterpret_cast<uint8_t*>(&value_);
        buf_.type = HalideTypeOf<T>();
        if constexpr (std::is_same_v<T, double>) buf_.type = halide_type_t(halide_type_float, 64);
        buf_.dimensions = 0;
    }
    Scalar(const Scalar&) = delete;
    Scalar& operator=(const Scalar&) = delete;
    halide_buffer_t* get() { return &buf_; }
    T value() const { return value_; }

private:
    T value_;
    halide_buffer_t buf_{};
};

// A number exactly and whatever the process locale: hexadecimal
// floating point ("1.8p+3"), which the oracle reads with float.fromhex.
inline std::string Num(double v) {
    char text[64];
    const auto r = std::to_chars(text, text + sizeof text, v, std::chars_format::hex);
    return std::string(text, r.ptr);
}

// A one-dimensional float buffer of taps, dense from index 0.
class Taps {
public:
    explicit Taps(std::vector<float> v) : v_(std::move(v)) {
        dim_ = halide_dimension_t(0, int32_t(v_.size()), 1);
        buf_.host = reinterpret_cast<uint8_t*>(v_.data());
        buf_.type = halide_type_t(halide_type_float, 32);
        buf_.dimensions = 1;
        buf_.dim = &dim_;
    }
    halide_buffer_t* get() { return &buf_; }
    const std::vector<float>& values() const { return v_; }
    // "t0,t1,..." as the oracle reads them.
    std::string Text() const {
        std::string s;
        for (float t : v_) s += (s.empty() ? "" : ",") + Num(double(t));
        return s;
    }

private:
    std::vector<float> v_;
    halide_dimension_t dim_;
    halide_buffer_t buf_{};
};

// Cases for measure_oracle.py; Run() computes them all in one process.
class MeasureOracle {
public:
    MeasureOracle() : folder_(MakeTempDir("measure-oracle")) {}

    // A plane argument: the block's region (every channel of a pixel, so a
    // spectrum gives rows of 2 w floats) as dense rows.
    std::string Plane(const Block<float>& b, int channels = 1) {
        const std::string file = "p" + std::to_string(files_++) + ".f32";
        std::vector<float> rows;
        for (int y = b.y0(); y < b.y0() + b.height(); ++y)
            for (int x = b.x0(); x < b.x0() + b.width(); ++x)
                for (int c = 0; c < channels; ++c) rows.push_back(b.at(x, y, c));
        std::ofstream f(folder_ / file, std::ios::binary);
        f.write(reinterpret_cast<const char*>(rows.data()), std::streamsize(rows.size() * sizeof(float)));
        if (!f) throw std::runtime_error("cannot write " + file);
        return file + ":" + std::to_string(b.width() * channels) + ":" + std::to_string(b.height());
    }

    // One case: "name=value" arguments; returns its id.
    int Add(const std::string& kernel, const std::vector<std::string>& args) {
        const int id = next_++;
        std::string line = std::to_string(id) + " " + kernel;
        for (const std::string& a : args) line += " " + a;
        cases_ += line + "\n";
        return id;
    }

    bool Run(std::string* error) {
        std::ofstream(folder_ / "cases.txt") << cases_;
        const ChildResult r = RunChild({LUMIVEX_PYTHON, LUMIVEX_MEASURE_ORACLE, folder_.string()});
        if (r.exit_code != 0) {
            *error = "measure_oracle.py failed with exit code " + std::to_string(r.exit_code) + " in " +
                     folder_.string() + "\n" + r.out;
            return false;
        }
        return true;
    }

    template <typename T>
    std::vector<T> Expected(int id) const {
        std::ifstream f(folder_ / (std::to_string(id) + ".out"), std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(f)), {});
        std::vector<T> v(bytes.size() / sizeof(T));
        std::memcpy(v.data(), bytes.data(), v.size() * sizeof(T));
        return v;
    }

private:
    std::filesystem::path folder_;
    std::string cases_;
    int next_ = 0, files_ = 0;
};

// The region of a block as dense rows.
inline std::vector<float> Region(const Block<float>& b) {
    std::vector<float> v;
    for (int y = b.y0(); y < b.y0() + b.height(); ++y)
        for (int x = b.x0(); x < b.x0() + b.width(); ++x) v.push_back(b.at(x, y));
    return v;
}

}  // namespace lumivex::test
