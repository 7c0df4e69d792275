// Helpers of the geometric operation tests: the enum registrations the
// operation catalogue makes at start-up, both kinds of pixel store, and the
// oracle script (geomop_oracle.py) run on one plane.
#pragma once

#include "ChildProcess.h"
#include "ZylTestSupport.h"
#include "qorcim/EnumManager.h"
#include "qorimg/ImgGeometry.h"

#include <gtest/gtest.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifndef LUMIVEX_PYTHON
#define LUMIVEX_PYTHON "/usr/bin/python3"
#endif

namespace geomtest {

// The static's initialiser runs on the first call only, so every test can call this without
// defining the enums again.
inline void RegisterGeometryEnums() {
    static const bool registered = [] {
        lumivex::EnumManager::define<CInterp::Method>("InterpolationMethod")
            ->add("NONE", CInterp::NONE)
            .add("BILINEAR", CInterp::BILINEAR)
            .add("BICUBIC", CInterp::BICUBIC)
            .add("LANCZOS2", CInterp::LANCZOS2)
            .add("LANCZOS3", CInterp::LANCZOS3)
            .add("NEAREST", CInterp::NEAREST);
        lumivex::EnumManager::define<CImgResize::Align>("ResizeAlign")
            ->add("LEFT_TOP", CImgResize::LEFT_TOP)
            .add("CENTER_TOP", CImgResize::CENTER_TOP)
            .add("RIGHT_TOP", CImgResize::RIGHT_TOP)
            .add("LEFT_CENTER", CImgResize::LEFT_CENTER)
            .add("CENTER_CENTER", CImgResize::CENTER_CENTER)
            .add("RIGHT_CENTER", CImgResize::RIGHT_CENTER)
            .add("LEFT_BOTTOM", CImgResize::LEFT_BOTTOM)
            .add("CENTER_BOTTOM", CImgResize::CENTER_BOTTOM)
            .add("RIGHT_BOTTOM", CImgResize::RIGHT_BOTTOM);
        lumivex::EnumManager::define<CImgFlip::Method>("FlipMethod")
            ->add("UPDOWN", CImgFlip::UPDOWN)
            .add("MIRROR", CImgFlip::MIRROR);
        return true;
    }();
    (void)registered;
}

// Block-wise (4 KB blocks under a 1 MB limit, so blocks really swap) and one
// block per plane.
struct StoreKind {
    const char* name;
    CVmManager::AllocationPolicy policy;
};
// Tests can loop over this table to run the same check on both stores; the policy is what
// Manager() selects by.
inline const StoreKind kStores[] = {{"blockwise", CVmManager::AllocationPolicy::FixedSize},
                                    {"whole-plane", CVmManager::AllocationPolicy::PerPlane}};

// One manager per kind for the whole program: images keep no manager alive.
inline std::shared_ptr<CVmManager> Manager(const StoreKind& kind) {
    // The first call builds both managers, whichever kind is asked for. The whole-plane one gets a
    // larger limit because a block there is an entire plane: 1024 x 1024 floats alone take 4 MB.
    static const std::shared_ptr<CVmManager> managers[2] = {
        zyltest::MakeManager(CVmManager::AllocationPolicy::FixedSize, 4, 1),
        zyltest::MakeManager(CVmManager::AllocationPolicy::PerPlane, 4, 64)};
    // FixedSize picks the first entry and any other policy the second, so the order of the array
    // above must stay as it is.
    return managers[kind.policy == CVmManager::AllocationPolicy::FixedSize ? 0 : 1];
}

// One plane of an image, line after line.
inline std::vector<float> Plane(const CZylImage& image, int plane) {
    const int w = image.GetWidth(), h = image.GetHeight();
    // Row-major, the layout Oracle() takes as its input: with w = 5, pixel (2, 3) lands at index
    // 17. The cast comes before the product so that it is not computed in int.
    std::vector<float> v(std::size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) v[std::size_t(y) * w + x] = image.GetPixelGrayRaw(x, y, plane);
    return v;
}

// Without a precision, to_chars writes the shortest text that reads back as the same double,
// independent of locale. A float is widened first, so 0.1f prints as 0.10000000149011612.
inline std::string Num(double v) {
    char text[64];
    const auto r = std::to_chars(text, text + sizeof text, v);
    // to_chars writes no terminating zero, so the end pointer bounds the string.
    return std::string(text, r.ptr);
}

// The stream closes on return, so the data is written out before Oracle() starts the script.
inline void WriteFile(const std::filesystem::path& path, const void* data, std::size_t bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(static_cast<const char*>(data), std::streamsize(bytes));
}

// A file that cannot be opened gives an empty vector, which FirstDifference() then reports as a
// size mismatch against a non-empty plane.
inline std::vector<float> ReadFloats(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return {};
    // The file was opened at its end, so the position is its size in bytes; the read has to seek
    // back to the start first.
    const auto size = std::size_t(in.tellg());
    std::vector<float> v(size / sizeof(float));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(v.data()), std::streamsize(v.size() * sizeof(float)));
    return v;
}

// Runs the oracle command on the plane (h x w); its expected output plane.
inline std::vector<float> Oracle(const std::string& command, const std::vector<float>& plane, int h, int w,
                                 const std::vector<std::string>& args, std::vector<float>* classes = nullptr) {
    static int counter = 0;
    const auto dir = lumivex::test::MakeTempDir("geomop");
    const auto in = dir / ("in" + std::to_string(counter) + ".f32");
    // The increment belongs to the second name, so both files of a run share a number: in0.f32
    // with out0.f32, then in1.f32 with out1.f32.
    const auto out = dir / ("out" + std::to_string(counter++) + ".f32");
    WriteFile(in, plane.data(), plane.size() * sizeof(float));
    // The script takes these by position, height before width, and the command's own arguments
    // follow the output path.
    std::vector<std::string> argv = {LUMIVEX_PYTHON,    LUMIVEX_GEOMOP_ORACLE, command,     in.string(),
                                     std::to_string(h), std::to_string(w),     out.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    const auto result = lumivex::test::RunChild(argv);
    // A failed expectation does not end the function: the test is marked as failed, and the reads
    // below return empty vectors if the script left no files.
    EXPECT_EQ(result.exit_code, 0) << command;
    // The second result lies beside the output under its full name plus a suffix, as in
    // out0.f32.cls, and is read only when the caller passes a vector.
    if (classes) *classes = ReadFloats(out.string() + ".cls");
    return ReadFloats(out);
}

inline std::string FirstDifference(const std::vector<float>& got, const std::vector<float>& want) {
    if (got.size() != want.size()) return "size " + std::to_string(got.size()) + " vs " + std::to_string(want.size());
    // Equality is decided on what Bits() returns, not by comparing floats, where a NaN would
    // differ even from itself. An empty result means no difference.
    const auto a = zyltest::Bits(got), b = zyltest::Bits(want);
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return "at " + std::to_string(i) + ": " + Num(got[i]) + " vs " + Num(want[i]);
    return {};
}

}  // namespace geomtest
