// The statistics and tone kernels as a table of entry points (one table per
// build a test program can reach), one-dimensional sentinel-filled buffers,
// and the numpy oracle of these kernels (tone_oracle.py).
#pragma once

#include <HalideRuntime.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "GeometryTestSupport.h"

namespace lumivex::test {

using Buf = halide_buffer_t*;

// Entry points of one build, in the pipelines' argument orders.
struct ToneKernels {
    // Runtime data that picks the seeds, so a table whose string does not match its function
    // pointers would be checked against the wrong dither values.
    std::string build;  // "avx" or "sse41": selects the dither seeds
    int (*getminmax_float)(Buf, Buf, Buf);
    int (*getminmax_brightness_float)(Buf, Buf, Buf, int32_t, int32_t, int32_t, int32_t, Buf, Buf);
    int (*histogram[2])(Buf, int32_t, int32_t, int32_t, int32_t, double, double, int32_t, Buf);
    int (*histogram_rgb[2])(Buf, Buf, Buf, int32_t, int32_t, int32_t, int32_t, double, double, int32_t, Buf, Buf, Buf);
    int (*histogram_brightness[2])(Buf, Buf, Buf, int32_t, int32_t, int32_t, int32_t, double, double, double, double,
                                   double, double, double, double, int32_t, Buf);
    int (*tone_curve_gray_float)(Buf, float, float, Buf, Buf);
    int (*tone_curve_color_float)(Buf, float, float, Buf, Buf, Buf);
    int (*gamma_correct_float)(float, float, float, Buf);
    int (*stretch_float)(Buf, float, float, float, float, Buf);
    int (*todib32_float)(Buf, Buf, Buf, double, double, double, double, double, double, Buf);
};

// Defined by each test program: the builds it reaches.
std::vector<ToneKernels> ToneKernelSets();

// A one-dimensional buffer of `extent` elements from `min`, with kMargin
// sentinels on both sides.
template <typename T>
class Vec {
public:
    static constexpr int kMargin = 3;
    // Storage holds extent + 6 elements, all sentinels at first, so an element the kernel leaves
    // unwritten still shows the sentinel. With min -2 and extent 5 there are 11 elements, and
    // coordinates -2 to 2 are data_[3] to data_[7].
    Vec(int min, int extent) : min_(min), extent_(extent), data_(size_t(extent + 2 * kMargin), Sentinel<T>()) {
        dim_ = halide_dimension_t(min, extent, 1);
        // Halide's host pointer addresses the element at the buffer's minimum, so it skips the
        // left margin. It stays valid because data_ is never resized after construction.
        buf_.host = reinterpret_cast<uint8_t*>(data_.data() + kMargin);
        buf_.type = HalideTypeOf<T>();
        buf_.dimensions = 1;
        buf_.dim = &dim_;
    }
    // buf_ points into this object's own data_ and dim_, so a member-wise copy would still refer
    // to the source object.
    Vec(const Vec&) = delete;
    Vec& operator=(const Vec&) = delete;
    halide_buffer_t* get() { return &buf_; }
    // Takes the pipeline's coordinate, not an index from 0. There is no range check: i must lie in
    // min() to min() + extent() - 1, or up to kMargin beyond to reach a sentinel.
    T& at(int i) { return data_[size_t(i - min_ + kMargin)]; }
    std::vector<T> Region() const { return std::vector<T>(data_.begin() + kMargin, data_.begin() + kMargin + extent_); }
    const std::vector<T>& data() const { return data_; }
    // Compares bit patterns, because a floating-point comparison would call a NaN sentinel changed
    // and could miss a change of sign on zero. The cast to uint32_t requires T to be four bytes
    // wide.
    bool MarginsIntact() const {
        for (int i = 0; i < kMargin; ++i)
            if (std::bit_cast<uint32_t>(data_[size_t(i)]) != std::bit_cast<uint32_t>(Sentinel<T>()) ||
                std::bit_cast<uint32_t>(data_[data_.size() - 1 - size_t(i)]) != std::bit_cast<uint32_t>(Sentinel<T>()))
                return false;
        return true;
    }
    int min() const { return min_; }
    int extent() const { return extent_; }

private:
    int min_, extent_;
    std::vector<T> data_;
    halide_dimension_t dim_;
    halide_buffer_t buf_{};
};

// Passes the exact bits to the oracle, so NaN payloads and -0 survive where decimal text could
// lose them: 1.0f becomes "f32:3f800000" and -0.0f "f32:80000000".
inline std::string F32(float v) {
    char text[24];
    std::snprintf(text, sizeof text, "f32:%x", std::bit_cast<uint32_t>(v));
    return text;
}
// The 64-bit counterpart: 1.0 becomes "f64:3ff0000000000000". Kernel parameters declared double
// need this form, those declared float need F32.
inline std::string F64(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "f64:%llx", (unsigned long long)std::bit_cast<uint64_t>(v));
    return text;
}
inline std::string I32(int32_t v) { return "i32:" + std::to_string(v); }

// Cases for tone_oracle.py, computed together by Run().
class ToneOracle {
public:
    ToneOracle() : folder_(MakeTempDir("tone-oracle")) {}

    // One case: args are "name=value" from Arg() and the scalar helpers.
    int Add(const std::string& kernel, const std::vector<std::string>& args) {
        // Only queues the case. The returned id starts the line in cases.txt and later names the
        // result file, so Expected(id) has something to read only after Run().
        const int id = next_++;
        std::string line = std::to_string(id) + " " + kernel;
        for (const std::string& a : args) line += " " + a;
        cases_ += line + "\n";
        return id;
    }

    template <typename T>
    std::string Arg(const std::string& name, const Block<T>& b) {
        return name + "=" + Write(b.data(), OracleTypeOf<T>(), b.Layout());
    }
    template <typename T>
    std::string Arg(const std::string& name, const Vec<T>& v) {
        // The file written here includes the sentinels on both sides, so the layout ends with
        // kMargin, the index in the file of the element at min().
        char layout[64];
        std::snprintf(layout, sizeof layout, "0/%d/0/%d/1/1/0/%d", v.min(), v.extent(), Vec<T>::kMargin);
        return name + "=" + Write(v.data(), OracleTypeOf<T>(), layout);
    }

    bool Run(std::string* error) {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // cases.txt before the child process starts to read it.
        std::ofstream(folder_ / "cases.txt") << cases_;
        const ChildResult r = RunChild({LUMIVEX_PYTHON, LUMIVEX_TONE_ORACLE, folder_.string()});
        if (r.exit_code != 0) {
            *error = "tone_oracle.py failed with exit code " + std::to_string(r.exit_code) + " in " + folder_.string() +
                     ": " + r.out;
            return false;
        }
        return true;
    }

    template <typename T>
    std::vector<T> Expected(int id) const {
        // A result file that cannot be opened yields an empty vector, not an error, so callers see
        // it as a size mismatch.
        std::ifstream f(folder_ / (std::to_string(id) + ".out"), std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(f)), {});
        std::vector<T> v(bytes.size() / sizeof(T));
        // Copying the bytes avoids reading T through a char buffer that carries no alignment
        // guarantee for T.
        std::memcpy(v.data(), bytes.data(), v.size() * sizeof(T));
        return v;
    }

private:
    template <typename T>
    std::string Write(const std::vector<T>& data, const char* type, const std::string& layout) {
        // Input files are numbered by their own counter, apart from the case ids, since one case
        // may use several buffers.
        const std::string file = std::to_string(files_++) + ".bin";
        std::ofstream f(folder_ / file, std::ios::binary);
        f.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size() * sizeof(T)));
        if (!f) throw std::runtime_error("cannot write " + file);
        return file + ":" + type + ":" + layout;
    }

    std::filesystem::path folder_;
    std::string cases_;
    int next_ = 0;
    int files_ = 0;
};

// A zero-dimensional float32 buffer over one value.
struct Scalar {
    float value;
    halide_buffer_t buf{};
    // The default bits form a NaN, so a result the kernel never wrote compares unequal to every
    // expected number.
    explicit Scalar(float v = std::bit_cast<float>(0x7fa5a5a5u)) : value(v) {
        buf.host = reinterpret_cast<uint8_t*>(&value);
        buf.type = halide_type_t(halide_type_float, 32);
        buf.dimensions = 0;
    }
    // buf.host points at this object's own value, so a copy would make the kernel write into the
    // original.
    Scalar(const Scalar&) = delete;
    Scalar& operator=(const Scalar&) = delete;
    halide_buffer_t* get() { return &buf; }
};

}  // namespace lumivex::test
