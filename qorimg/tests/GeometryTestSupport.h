// Buffers of any element type and dimension count (two, or three with the
// channel first) with their own minimums inside sentinel-filled blocks, and
// the numpy oracle of the geometry kernels (geometry_oracle.py), which gets
// the input block and the output block as it was before the call and
// returns the whole block as the kernel must leave it.
#pragma once

#include <HalideRuntime.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "ChildProcess.h"
#include "TestSupport.h"

#ifndef LUMIVEX_PYTHON
#define LUMIVEX_PYTHON "/usr/bin/python3"
#endif

namespace lumivex::test {

template <typename T>
constexpr halide_type_t HalideTypeOf() {
    if constexpr (std::is_same_v<T, float>) return halide_type_t(halide_type_float, 32);
    if constexpr (std::is_same_v<T, int32_t>) return halide_type_t(halide_type_int, 32);
    if constexpr (std::is_same_v<T, double>) return halide_type_t(halide_type_float, 64);
    return halide_type_t(halide_type_uint, uint8_t(8 * sizeof(T)));
}

template <typename T>
const char* OracleTypeOf() {
    if constexpr (std::is_same_v<T, float>) return "f32";
    if constexpr (std::is_same_v<T, int32_t>) return "i32";
    if constexpr (std::is_same_v<T, double>) return "f64";
    if constexpr (std::is_same_v<T, uint32_t>) return "u32";
    if constexpr (std::is_same_v<T, uint16_t>) return "u16";
    return "u8";
}

// The sentinel every block starts with: for float a NaN no kernel produces.
template <typename T>
T Sentinel() {
    if constexpr (std::is_same_v<T, float>) return std::bit_cast<float>(0x7fa5a5a5u);
    if constexpr (std::is_same_v<T, int32_t>) return int32_t(0x5a5a5a5a);
    return T(0xa5a5a5a5u);
}

// A buffer over a block: region (x0, y0, width, height), `channels` > 0 for a
// three-dimensional buffer (channel, x, y) with `pixelStride` elements per
// pixel; a margin of kMargin sentinel pixels on every side and longer rows.
template <typename T>
class Block {
public:
    static constexpr int kMargin = 3;

    Block(int x0, int y0, int width, int height, int channels = 0, int pixelStride = 1)
        : x0_(x0),
          y0_(y0),
          width_(width),
          height_(height),
          channels_(channels),
          sx_(channels > 0 ? pixelStride : 1),
          sy_((width + 2 * kMargin + 5) * sx_),
          data_(size_t(height + 2 * kMargin) * size_t(sy_), Sentinel<T>()),
          offset_(size_t(kMargin) * size_t(sy_) + size_t(kMargin) * size_t(sx_)) {
        int d = 0;
        if (channels > 0) dim_[d++] = halide_dimension_t(0, channels, 1);
        dim_[d++] = halide_dimension_t(x0, width, sx_);
        dim_[d++] = halide_dimension_t(y0, height, sy_);
        buf_.host = reinterpret_cast<uint8_t*>(data_.data() + offset_);
        buf_.type = HalideTypeOf<T>();
        buf_.dimensions = d;
        buf_.dim = dim_;
    }
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;

    halide_buffer_t* get() { return &buf_; }
    T& at(int x, int y, int c = 0) { return data_[index(x, y, c)]; }
    T at(int x, int y, int c = 0) const { return data_[index(x, y, c)]; }
    std::vector<T>& data() { return data_; }
    const std::vector<T>& data() const { return data_; }
    int x0() const { return x0_; }
    int y0() const { return y0_; }
    int width() const { return width_; }
    int height() const { return height_; }

    // Fills the region (every channel of a pixel, also beyond `channels`)
    // from gen().
    template <typename Gen>
    void Fill(Gen gen) {
        for (int y = y0_; y < y0_ + height_; ++y)
            for (int x = x0_; x < x0_ + width_; ++x)
                for (int c = 0; c < sx_; ++c) data_[index(x, y, 0) + size_t(c)] = gen();
    }

    // "<channels>/<x0>/<y0>/<w>/<h>/<sx>/<sy>/<offset>" for the oracle.
    std::string Layout() const {
        char text[160];
        std::snprintf(text, sizeof text, "%d/%d/%d/%d/%d/%d/%d/%zu", channels_, x0_, y0_, width_, height_, sx_, sy_,
                      offset_);
        return text;
    }

private:
    size_t index(int x, int y, int c) const {
        return offset_ + size_t(c) + size_t(x - x0_) * size_t(sx_) + size_t(y - y0_) * size_t(sy_);
    }

    int x0_, y0_, width_, height_, channels_, sx_, sy_;
    std::vector<T> data_;
    size_t offset_;
    halide_dimension_t dim_[3];
    halide_buffer_t buf_{};
};

// Random floats in [lo, hi] with about one in `specialEvery` replaced by one
// of `specials`.
inline std::vector<float> RandomFloats(size_t n, uint32_t seed, float lo, float hi,
                                       const std::vector<float>& specials = {}, int specialEvery = 12) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> uniform(lo, hi);
    std::vector<float> v(n);
    for (float& s : v) {
        s = uniform(rng);
        if (!specials.empty() && int(rng() % uint32_t(specialEvery)) == 0) s = specials[rng() % specials.size()];
    }
    return v;
}

// Same bits (floats: or both NaN) element by element; "" or the first
// difference. maxUlp > 0 allows finite floats that far apart.
template <typename T>
std::string FirstBlockDifference(const std::vector<T>& got, const std::vector<T>& want, int maxUlp = 0) {
    if (got.size() != want.size()) return "size " + std::to_string(got.size()) + " vs " + std::to_string(want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        bool same;
        if constexpr (std::is_same_v<T, float>) {
            const uint32_t a = std::bit_cast<uint32_t>(got[i]), b = std::bit_cast<uint32_t>(want[i]);
            same = a == b || (std::isnan(got[i]) && std::isnan(want[i]));
            if (!same && maxUlp > 0 && std::isfinite(got[i]) && std::isfinite(want[i])) {
                auto ordered = [](uint32_t u) { return (u & 0x80000000u) ? -int64_t(u & 0x7fffffffu) : int64_t(u); };
                same = std::llabs(ordered(a) - ordered(b)) <= maxUlp;
            }
        } else {
            same = got[i] == want[i];
        }
        if (!same) {
            char text[200];
            if constexpr (std::is_same_v<T, float>) {
                std::snprintf(text, sizeof text, "element %zu: got %.9g (0x%08x), want %.9g (0x%08x)", i,
                              double(got[i]), std::bit_cast<uint32_t>(got[i]), double(want[i]),
                              std::bit_cast<uint32_t>(want[i]));
            } else {
                std::snprintf(text, sizeof text, "element %zu: got %lld, want %lld", i, (long long)got[i],
                              (long long)want[i]);
            }
            return text;
        }
    }
    return "";
}

inline std::string OracleF32(float v) {
    char text[24];
    std::snprintf(text, sizeof text, "f32:%x", std::bit_cast<uint32_t>(v));
    return text;
}
inline std::string OracleI32(int32_t v) { return std::string("i32:").append(std::to_string(v)); }

// Cases for geometry_oracle.py (or another script that reads the same
// cases); Run() computes them all in one process.
class GeometryOracle {
public:
    explicit GeometryOracle(std::string script = LUMIVEX_GEOMETRY_ORACLE)
        : folder_(MakeTempDir("geometry-oracle")), script_(std::move(script)) {}

    // Writes the input block (nullptr: none) and the output block as it is
    // now; returns the case's id.
    template <typename TIn, typename TOut>
    int Add(const std::string& kernel, const Block<TIn>* input, const Block<TOut>& output,
            const std::vector<std::pair<std::string, std::string>>& scalars) {
        const int id = next_++;
        std::string line = std::to_string(id) + " " + kernel + " ";
        line += input ? Write(*input, id, "in") : std::string("-");
        line += " " + Write(output, id, "out") + " ";
        std::string list;
        for (const auto& [name, value] : scalars) list += (list.empty() ? "" : ",") + name + "=" + value;
        line += list.empty() ? "-" : list;
        cases_ += line + "\n";
        return id;
    }

    bool Run(std::string* error) {
        std::ofstream(folder_ / "cases.txt") << cases_;
        const ChildResult r = RunChild({LUMIVEX_PYTHON, script_, folder_.string()});
        if (r.exit_code != 0) {
            *error = script_ + " failed with exit code " + std::to_string(r.exit_code) + " in " + folder_.string();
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
    template <typename T>
    std::string Write(const Block<T>& b, int id, const char* what) {
        const std::string file = std::to_string(id) + "." + what;
        std::ofstream f(folder_ / file, std::ios::binary);
        f.write(reinterpret_cast<const char*>(b.data().data()), std::streamsize(b.data().size() * sizeof(T)));
        if (!f) throw std::runtime_error("cannot write " + file);
        return file + ":" + OracleTypeOf<T>() + ":" + b.Layout();
    }

    std::filesystem::path folder_;
    std::string script_;
    std::string cases_;
    int next_ = 0;
};

}  // namespace lumivex::test
