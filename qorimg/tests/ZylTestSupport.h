// Helpers of the processing-image tests: block memories whose blocks really
// swap (fixed-size blocks far below the image, a small memory limit) or keep
// each plane in one block, and float planes written and read through them.
#pragma once

#include "TestSupport.h"
#include "qorimg/ZylImage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace zyltest {

// Policy FixedSize with `blockKB` blocks and a `limitMB` memory limit, or a
// whole-plane policy (the limit then only matters for large images).
inline std::shared_ptr<CVmManager> MakeManager(CVmManager::AllocationPolicy policy, std::int64_t blockKB = 4,
                                               std::int32_t limitMB = 1) {
    auto c = CVmManagerConfiguration::DefaultConfiguration();
    c->memory_ratio = 0;
    c->min_memory_size = limitMB;
    c->block_size = blockKB * 1024;
    c->avail_phys_memory = false;
    c->vm_drive = lumivex::test::MakeTempDir("zyl-swap").string();
    auto m = CVmManager::Create(std::move(c));
    m->SetAllocationPolicy(policy);
    return m;
}

inline std::vector<float> RandomPlane(std::size_t n, std::uint32_t seed, float lo = -50.f, float hi = 1000.f) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(lo, hi);
    std::vector<float> v(n);
    for (auto& x : v) x = d(rng);
    return v;
}

// Writes plane after plane, row after row.
inline void Write(CZylImage& image, const std::vector<float>& values) {
    const int w = image.GetWidth(), h = image.GetHeight();
    for (int p = 0; p < image.GetPlanes(); ++p)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) image.SetPixelGrayRaw(x, y, values[(std::size_t(p) * h + y) * w + x], p);
}

inline std::vector<float> Read(const CZylImage& image) {
    const int w = image.GetWidth(), h = image.GetHeight();
    std::vector<float> out(std::size_t(w) * h * image.GetPlanes());
    for (int p = 0; p < image.GetPlanes(); ++p)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) out[(std::size_t(p) * h + y) * w + x] = image.GetPixelGrayRaw(x, y, p);
    return out;
}

inline std::unique_ptr<CZylImage> MakeImage(const std::shared_ptr<CVmManager>& m, int w, int h, int planes,
                                            std::uint32_t seed) {
    auto image = std::make_unique<CZylImage>(m, DataTypeReal32, w, h, planes, 1.0, 0.0, 1);
    Write(*image, RandomPlane(std::size_t(w) * h * planes, seed));
    for (int p = 0; p < planes; ++p) image->SetLevel(p, 0.0, 1000.0);
    return image;
}

// Bit patterns, so that NaN and -0 compare as themselves.
inline std::vector<std::uint32_t> Bits(const std::vector<float>& v) {
    std::vector<std::uint32_t> b(v.size());
    std::memcpy(b.data(), v.data(), v.size() * sizeof(float));
    return b;
}

}  // namespace zyltest
