// Helpers of the tests that read and write image files: block memory
// managers of a given layout or memory, a file's bytes and an image's pixels as one
// interleaved byte string.
#pragma once

#include "qorcim/Image.h"
#include "qorcim/VmManager.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace lumivex::test {

inline std::shared_ptr<CVmManager> MakeManager(CVmManager::AllocationPolicy policy, std::int64_t blockBytes = 4096) {
    auto config = CVmManagerConfiguration::DefaultConfiguration();
    config->block_size = blockBytes;
    auto manager = CVmManager::Create(std::move(config));
    manager->SetAllocationPolicy(policy);
    return manager;
}

// A manager that keeps `megabytes` in memory whatever the machine has, so a
// benchmark's images never swap and its figures do not depend on the
// memory free when it runs.
inline std::shared_ptr<CVmManager> MakeFixedMemoryManager(CVmManager::AllocationPolicy policy, std::int32_t megabytes) {
    auto config = CVmManagerConfiguration::DefaultConfiguration();
    config->memory_ratio = 0;
    config->min_memory_size = megabytes;
    config->avail_phys_memory = false;
    auto manager = CVmManager::Create(std::move(config));
    manager->SetAllocationPolicy(policy);
    return manager;
}

inline std::string ReadBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Pixels in file order: planes interleaved per pixel, rows top to bottom.
inline std::string InterleavedBytes(const CImage& image) {
    const int w = image.GetWidth(), h = image.GetHeight(), planes = image.GetPlanes(), bytes = image.GetBytesPixel();
    std::string out(std::size_t(w) * h * planes * bytes, '\0');
    for (int p = 0; p < planes; ++p) {
        for (int y = 0; y < h; ++y) {
            const auto* line = image.GetVmImage()->GetImageAdr(0, y, p, true, false);
            for (int x = 0; x < w; ++x) {
                std::memcpy(&out[((std::size_t(y) * w + x) * planes + p) * bytes], line + std::size_t(x) * bytes,
                            bytes);
            }
        }
    }
    return out;
}

}  // namespace lumivex::test
