// Helpers of the FITS tests: block memory, images with deterministic pixels,
// FITS files built card by card, and the oracle programs.
#pragma once

#include "ChildProcess.h"
#include "qorfts/Fits.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace fitstest {

namespace fs = std::filesystem;

// A manager with small blocks, so that images of a few kilobytes already
// span several blocks (and blocks hold lines of two planes).
inline std::shared_ptr<CVmManager> MakeManager(CVmManager::AllocationPolicy policy, std::int64_t blockBytes = 4096) {
    auto config = CVmManagerConfiguration::DefaultConfiguration();
    config->block_size = blockBytes;
    auto manager = CVmManager::Create(std::move(config));
    manager->SetAllocationPolicy(policy);
    return manager;
}

// A card padded with blanks to 80 bytes.
inline std::string Card(const std::string& text) {
    std::string card = text.substr(0, 80);
    card.resize(80, ' ');
    return card;
}

// Cards (each padded) and, when asked, END, padded to whole blocks.
inline std::string HeaderBytes(const std::vector<std::string>& cards, bool end = true) {
    std::string bytes;
    for (const std::string& c : cards) bytes += Card(c);
    if (end) bytes += Card("END");
    bytes.resize((bytes.size() + 2879) / 2880 * 2880, ' ');
    return bytes;
}

inline void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The 80-byte cards of a file's primary header, END excluded.
inline std::vector<std::string> HeaderCards(const fs::path& path) {
    const std::string bytes = ReadBytes(path);
    std::vector<std::string> cards;
    for (std::size_t at = 0; at + 80 <= bytes.size(); at += 80) {
        std::string card = bytes.substr(at, 80);
        if (card.compare(0, 10, "END       ") == 0) break;
        cards.push_back(card);
    }
    return cards;
}

// Every pixel byte of the image, plane by plane, line by line (memory order).
inline std::vector<std::uint8_t> PixelBytes(const CImage& image) {
    std::vector<std::uint8_t> out;
    const std::size_t line =
        static_cast<std::size_t>(image.GetWidth()) * static_cast<std::size_t>(image.GetBytesPixel());
    for (int p = 0; p < image.GetPlanes(); ++p)
        for (int y = 0; y < image.GetHeight(); ++y) {
            const std::uint8_t* a = image.GetVmImage()->GetImageAdr(0, y, p, true, false);
            out.insert(out.end(), a, a + line);
        }
    return out;
}

// Deterministic pixel values of every type: integers over their whole range,
// reals of many magnitudes and signs (finite; `withNaN` adds NaN and
// infinities to real images).
inline void FillPattern(CImage& image, std::uint32_t seed, bool withNaN = false) {
    std::mt19937_64 rng(seed);
    const int bpp = image.GetBytesPixel();
    for (int p = 0; p < image.GetPlanes(); ++p)
        for (int y = 0; y < image.GetHeight(); ++y) {
            std::uint8_t* a = image.GetVmImage()->GetImageAdr(0, y, p, false, false);
            for (int x = 0; x < image.GetWidth(); ++x) {
                const std::uint64_t bits = rng();
                if (image.GetBitsPixel() == DataTypeReal32) {
                    float v = static_cast<float>(std::ldexp(double(bits % 2000001) - 1000000.0, int(bits >> 59) - 16));
                    if (withNaN && bits % 17 == 0) v = bits % 2 ? NAN : -INFINITY;
                    std::memcpy(a + x * 4, &v, 4);
                } else if (image.GetBitsPixel() == DataTypeReal64) {
                    double v = std::ldexp(double(bits % 2000000001) - 1e9, int(bits >> 58) - 32);
                    if (withNaN && bits % 13 == 0) v = bits % 2 ? NAN : INFINITY;
                    std::memcpy(a + x * 8, &v, 8);
                } else {
                    std::memcpy(a + x * bpp, &bits, static_cast<std::size_t>(bpp));
                }
            }
        }
}

inline std::unique_ptr<CImage> MakeImage(const std::shared_ptr<CVmManager>& manager, ImageDataType type, int width,
                                         int height, int planes, std::uint32_t seed, double bscale = 1.0,
                                         double bzero = 0.0, bool isSigned = true) {
    auto image = std::make_unique<CImage>(manager, type, width, height, planes, bscale, bzero, isSigned);
    FillPattern(*image, seed);
    image->SetDefaultLevel();
    return image;
}

// Debian's python3 running one of this folder's scripts.
inline lumivex::test::ChildResult RunPython(const std::vector<std::string>& args) {
    std::vector<std::string> argv{LUMIVEX_PYTHON};
    argv.insert(argv.end(), args.begin(), args.end());
    return lumivex::test::RunChild(argv);
}

inline std::string Script(const char* name) { return (fs::path(FITS_TEST_DIR) / name).string(); }
inline fs::path Fixture(const char* name) { return fs::path(FITS_TEST_DIR) / "fixtures" / name; }

}  // namespace fitstest
