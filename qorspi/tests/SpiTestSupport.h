// Shared pieces of the catalogue's tests: the catalogue set up once per
// program with its own memory manager, small images, fixture paths and the
// registry's and enumeration registry's private doors for the tests that
// need a fresh one.
#pragma once

#include "qorspi/Catalogue.h"

#include "qorimg/ImageProcRegistry.h"
#include "qorimg/ZylImage.h"

#include "qorcim/EnumManager.h"
#include "qorcim/VmManager.h"

#include "ImageTestSupport.h"
#include "TestSupport.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lumivex {
struct ImageProcSpecificationManagerTestAccess {
    static void Reset() { ImageProcSpecificationManager::ResetInstance(); }
};
struct EnumManagerTestAccess {
    static void Reset() { EnumManager::ResetInstance(); }
    static const std::map<std::string, EnumManager::DefinePtr>& ByName() {
        return EnumManager::Instance().by_type_name_;
    }
    static const std::map<std::uint64_t, EnumManager::DefinePtr>& ById() { return EnumManager::Instance().by_type_id_; }
};
}  // namespace lumivex

namespace spitest {

namespace fs = std::filesystem;

inline const std::shared_ptr<CVmManager>& Manager() {
    static const auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::FixedSize, 1 << 16);
    return manager;
}

// The catalogue as the program sets it up, once per test program.
inline void EnsureCatalogue() {
    static const bool done = [] {
        SetupSpec(Manager());
        return true;
    }();
    (void)done;
}

inline fs::path FixtureDir() { return fs::path(SPI_TEST_DIR) / "fixtures"; }
inline fs::path Fixture(const std::string& name) { return FixtureDir() / name; }

// A float image whose pixel (x, y) of plane p is f(x, y, p), levels [lo, hi].
inline std::unique_ptr<CZylImage> MakeImage(int width, int height, int planes,
                                            const std::function<float(int, int, int)>& f, double lo = 0.0,
                                            double hi = 255.0) {
    auto image = std::make_unique<CZylImage>(Manager(), DataTypeReal32, width, height, planes, 1.0, 0.0, 1,
                                             CZylImage::ProgressTarget{}, nullptr);
    for (int p = 0; p < planes; ++p)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) image->SetPixelGrayRaw(x, y, f(x, y, p), p);
    for (int p = 0; p < planes; ++p) image->SetLevel(p, lo, hi);
    return image;
}

// The pixels of every plane, row by row, as floats.
inline std::vector<float> Pixels(const CZylImage& image) {
    std::vector<float> out;
    for (int p = 0; p < image.GetPlanes(); ++p)
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x) out.push_back(image.GetPixelGrayRaw(x, y, p));
    return out;
}

}  // namespace spitest
