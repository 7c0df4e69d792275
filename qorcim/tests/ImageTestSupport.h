// Helpers of the image object tests: a block memory whose limit (set in the
// settings store) is far below the test images, so that their blocks swap;
// pixel patterns written and checked through the store; and read access to
// the image's protected state.
#pragma once

#include "qorreg/Config.h"
#include "qorcim/Image.h"
#include "qorcim/ImageHistoryNode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace imagetest {

// Names the protected members of CImage, so that tests can read the state
// that has no public accessor (pointers to members of the base are legal to
// form through a derived class).
struct Probe : CImage {
    static double Ratio(const CImage& i) { return i.*(&Probe::m_fHistogramCullRatio); }
    static std::uint64_t Minimum(const CImage& i) { return i.*(&Probe::m_nHistogramCullMin); }
    static std::mt19937& Random(CImage& i) { return i.*(&Probe::m_HistogramCullRand); }
    static const std::mt19937& Random(const CImage& i) { return i.*(&Probe::m_HistogramCullRand); }
    static double& RatioRef(CImage& i) { return i.*(&Probe::m_fHistogramCullRatio); }
    static std::uint64_t& MinimumRef(CImage& i) { return i.*(&Probe::m_nHistogramCullMin); }
};

// A manager with a memory limit of `limitMB` MB in 64 KB blocks and a swap
// limit of `diskMB` MB, configured through the user's settings.
class ImageMemory : public ::testing::Test {
protected:
    void UseManager(std::int32_t limitMB, std::int32_t diskMB) {
        manager.reset();
        store->set("VMManager", "BlockSize", std::int32_t{64});
        store->set("VMManager", "MemoryRatio", std::int32_t{0});
        store->set("VMManager", "MinMemorySize", limitMB);
        store->set("VMManager", "MaxDiskSize", diskMB);
        manager = CVmManager::Create();
    }
    void SetUp() override { UseManager(1, 64); }
    void TearDown() override {
        manager.reset();
        for (const char* name : {"BlockSize", "MemoryRatio", "MinMemorySize", "MaxDiskSize", "AcquiredMemory"})
            store->remove("VMManager", name);
    }

    std::shared_ptr<lumivex::Config> store = lumivex::Config::DefaultConfig();
    std::shared_ptr<CVmManager> manager;
};

// Deterministic byte `index` of pattern `seed` (splitmix64).
inline std::uint8_t PatternByte(std::uint64_t seed, std::uint64_t index) {
    std::uint64_t z = seed * 0x9E3779B97F4A7C15ULL + index;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return static_cast<std::uint8_t>(z ^ (z >> 31));
}

// Writes the pattern over every pixel byte, line by line.
inline void FillPattern(CImage& image, std::uint64_t seed) {
    CVmImage& vm = *image.GetVmImage();
    const std::int64_t bpl = vm.GetBytesPerLine();
    std::uint64_t index = 0;
    for (std::int64_t p = 0; p < vm.GetPlanes(); ++p)
        for (std::int64_t y = 0; y < vm.GetHeight(); ++y) {
            std::uint8_t* line = vm.GetImageAdr(0, y, p, false, false);
            for (std::int64_t x = 0; x < bpl; ++x) line[x] = PatternByte(seed, index++);
        }
}

// FNV-1a of every pixel byte in store order; 0 for an image without pixels.
inline std::uint64_t PixelDigest(const CImage& image) {
    CVmImage* vm = image.GetVmImage();
    if (!vm) return 0;
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (std::int64_t p = 0; p < vm->GetPlanes(); ++p)
        for (std::int64_t y = 0; y < vm->GetHeight(); ++y) {
            const std::uint8_t* line = vm->GetImageAdr(0, y, p, true, false);
            for (std::int64_t x = 0; x < vm->GetBytesPerLine(); ++x) h = (h ^ line[x]) * 0x100000001b3ULL;
        }
    return h;
}

inline std::uint64_t PatternDigest(std::uint64_t seed, std::uint64_t bytes) {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (std::uint64_t i = 0; i < bytes; ++i) h = (h ^ PatternByte(seed, i)) * 0x100000001b3ULL;
    return h;
}

inline std::vector<double> Levels(std::initializer_list<double> v) { return v; }

}  // namespace imagetest
