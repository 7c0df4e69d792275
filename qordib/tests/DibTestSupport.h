// Helpers of the bitmap tests: packed bitmaps built from parts or read from
// .bmp files, the Python oracles' fixture folders, and byte files.
#pragma once

#include "ChildProcess.h"
#include "qordib/DibTypes.h"
#include "qordib/QorDib.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace dibtest {

using Bytes = std::vector<std::uint8_t>;

inline BITMAPINFOHEADER Header(std::int32_t width, std::int32_t height, int bits, std::uint32_t compression = BI_RGB,
                               std::uint32_t clrUsed = 0) {
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<std::uint16_t>(bits);
    h.biCompression = compression;
    h.biClrUsed = clrUsed;
    return h;
}

// The bytes of a packed bitmap: header, then `rest` (table, masks, rows).
inline Bytes DibBytes(const BITMAPINFOHEADER& h, const Bytes& rest) {
    Bytes b(sizeof h + rest.size());
    std::memcpy(b.data(), &h, sizeof h);
    if (!rest.empty()) std::memcpy(b.data() + sizeof h, rest.data(), rest.size());
    return b;
}

inline HDIB ToBlock(const Bytes& bytes) {
    HDIB dib = HDIB::Allocate(bytes.size(), false);
    if (!dib) return dib;
    lumivex::BlockLock lock(dib);
    if (!bytes.empty()) std::memcpy(lock.data(), bytes.data(), bytes.size());
    return dib;
}

inline HDIB MakeDib(const BITMAPINFOHEADER& h, const Bytes& rest) { return ToBlock(DibBytes(h, rest)); }

inline Bytes BlockBytes(const HDIB& dib) {
    lumivex::ConstBlockLock lock(dib);
    return lock.data() ? Bytes(lock.data(), lock.data() + lock.size()) : Bytes{};
}

inline BITMAPINFOHEADER HeaderOf(const HDIB& dib) {
    lumivex::ConstBlockLock lock(dib);
    return lumivex::dib::ReadStruct<BITMAPINFOHEADER>(lock.data());
}

// A colour table of (red, green, blue) entries.
inline Bytes Table(const std::vector<std::array<std::uint8_t, 3>>& rgb) {
    Bytes b;
    for (const auto& c : rgb) b.insert(b.end(), {c[2], c[1], c[0], 0});
    return b;
}

inline Bytes ReadFile(const std::filesystem::path& path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// The packed bitmap of a .bmp file (its 14-byte file header dropped).
inline HDIB LoadBmp(const std::filesystem::path& path) {
    const Bytes file = ReadFile(path);
    if (file.size() < BITMAPFILEHEADER_SIZE) return {};
    return ToBlock(Bytes(file.begin() + BITMAPFILEHEADER_SIZE, file.end()));
}

// Runs a Python oracle script into a new folder and returns its manifest
// lines split into words; an empty list when it failed.
inline std::vector<std::vector<std::string>> RunOracle(const char* script, std::filesystem::path& dir) {
    dir = lumivex::test::MakeTempDir("dib-oracle");
    const auto r = lumivex::test::RunChild({LUMIVEX_PYTHON, script, dir.string()});
    std::vector<std::vector<std::string>> lines;
    if (r.exit_code != 0) return lines;
    std::ifstream m(dir / "manifest.txt");
    std::string line;
    while (std::getline(m, line)) {
        std::istringstream is(line);
        std::vector<std::string> words;
        for (std::string w; is >> w;) words.push_back(w);
        if (!words.empty()) lines.push_back(words);
    }
    return lines;
}

}  // namespace dibtest
