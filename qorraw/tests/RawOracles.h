// The camera-raw tests' fixtures and oracles: the DNG generator script, and
// LibRaw's tools and dcraw run as child processes, their PGM output parsed.
#pragma once

#include "ChildProcess.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

namespace lumivex::test::raw {

// The generated fixture folder (made once per program).
inline const std::filesystem::path& Fixtures() {
    static const std::filesystem::path dir = [] {
        const auto d = MakeTempDir("rawfx");
        const auto r = RunChild({"/usr/bin/python3", DNG_FIXTURE_SCRIPT, d.string()});
        EXPECT_EQ(r.exit_code, 0) << "fixture script failed";
        return d;
    }();
    return dir;
}
inline std::filesystem::path Fixture(const std::string& name) { return Fixtures() / name; }

struct Pgm {
    int width = 0, height = 0;
    std::vector<std::uint16_t> samples;  // row after row
    std::uint16_t at(int x, int y) const { return samples[std::size_t(y) * width + x]; }
};

// A binary PGM of 8 or 16 bits (big-endian samples).
inline Pgm ParsePgm(const std::string& data) {
    Pgm p;
    std::istringstream in(data);
    in.imbue(std::locale::classic());
    std::string magic;
    int maxval = 0;
    in >> magic >> p.width >> p.height >> maxval;
    in.get();
    if (magic != "P5" || p.width <= 0 || p.height <= 0) return {};
    const std::size_t n = std::size_t(p.width) * p.height;
    const std::size_t bytes = maxval > 255 ? 2 : 1;
    const std::size_t start = std::size_t(in.tellg());
    if (data.size() < start + n * bytes) return {};
    p.samples.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const auto* s = reinterpret_cast<const unsigned char*>(data.data() + start + i * bytes);
        p.samples[i] = bytes == 2 ? std::uint16_t(s[0] << 8 | s[1]) : s[0];
    }
    return p;
}

// dcraw's undeveloped mosaic of the visible area: no LibRaw inside.
inline Pgm DcrawMosaic(const std::filesystem::path& file) {
    return ParsePgm(RunChild({"/usr/bin/dcraw", "-D", "-4", "-j", "-t", "0", "-c", file.string()}).out);
}

// LibRaw's unprocessed_raw: the whole raw area, written beside a copy.
inline Pgm UnprocessedRaw(const std::filesystem::path& file) {
    const auto dir = MakeTempDir("unproc");
    const auto copy = dir / file.filename();
    std::filesystem::copy_file(file, copy);
    (void)RunChild({"/usr/bin/unprocessed_raw", copy.string()});
    std::ifstream in(copy.string() + ".pgm", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return ParsePgm(s.str());
}

// raw-identify -v as "name: value" lines (the first of each name).
inline std::map<std::string, std::string> RawIdentify(const std::filesystem::path& file) {
    std::map<std::string, std::string> out;
    std::istringstream in(RunChild({"/usr/bin/raw-identify", "-v", file.string()}).out);
    std::string line;
    while (std::getline(in, line)) {
        const auto colon = line.find(':');
        if (colon == std::string::npos) {
            // "  As shot  2 1 1.49993 0 ..."
            const auto as = line.find("As shot");
            if (as != std::string::npos && !out.count("As shot")) out["As shot"] = line.substr(as + 7);
            continue;
        }
        auto key = line.substr(0, colon);
        auto value = line.substr(colon + 1);
        const auto b = value.find_first_not_of(" \t");
        value = b == std::string::npos ? "" : value.substr(b);
        if (!out.count(key)) out[key] = value;
    }
    return out;
}

}  // namespace lumivex::test::raw
