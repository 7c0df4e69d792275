// Small float images for the processing helpers' tests.
#pragma once

#include "ImageTestSupport.h"

#include "qorimg/ZylImage.h"

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace helpertest {

// Created on first use and then shared by the images of the whole test program, so they all draw
// on the same allocation policy.
inline std::shared_ptr<CVmManager> Manager() {
    static auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::PerPlane);
    return manager;
}

// Pixels plane after plane, row after row; levels 0..255 on every plane.
inline std::shared_ptr<CZylImage> MakeImage(int w, int h, int planes, const std::vector<float>& values) {
    auto image = std::make_shared<CZylImage>(Manager(), DataTypeReal32, w, h, planes, 1.0, 0.0, 1);
    // Runs on across rows and planes. A list that is too short leaves the remaining pixels 0, and
    // surplus values are ignored.
    std::size_t i = 0;
    for (int p = 0; p < planes; ++p)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) image->SetPixelGrayRaw(x, y, i < values.size() ? values[i++] : 0.f, p);
    for (int p = 0; p < planes; ++p) (void)image->SetLevel(p, 0.0, 255.0);
    return image;
}

// The generator starts afresh from the seed on each call, so equal arguments give equal values
// within one build and two images can be compared.
inline std::vector<float> RandomValues(std::size_t n, std::uint32_t seed, float lo = 0.f, float hi = 1000.f) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(lo, hi);
    std::vector<float> v(n);
    for (float& x : v) x = d(rng);
    return v;
}

}  // namespace helpertest
