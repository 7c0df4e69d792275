// The 256-colour palette against a Python model (palette_oracle.py) on
// random images of several colour spreads, and its edge cases.
#include "LevelsTestSupport.h"
#include "qorimg/ImgColorPalette.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <fstream>
#include <random>

#ifndef LUMIVEX_PALETTE_ORACLE
#define LUMIVEX_PALETTE_ORACLE ""
#endif

namespace {

using Histogram = std::vector<std::int32_t>;

int Bin(int r, int g, int b) { return ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3); }

struct Built {
    tagPaletteColor palette[256];
    Histogram map;
};

Built Build(Histogram h) {
    Built out;
    std::memset(out.palette, 0, sizeof out.palette);
    MakePalette256FromHistogram(h.data(), out.palette);
    out.map = std::move(h);
    return out;
}

// Pixels drawn around a few centres with a spread; `n` pixels.
Histogram Image(std::uint32_t seed, int n, int centres, double spread, int* colours) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> any(0, 255);
    std::normal_distribution<double> jitter(0.0, spread);
    std::vector<std::array<int, 3>> c(static_cast<std::size_t>(centres));
    for (auto& v : c) v = {any(rng), any(rng), any(rng)};
    Histogram h(kPaletteHistogramBins, 0);
    int k = 0;
    for (int i = 0; i < n; ++i) {
        const auto& m = c[std::size_t(i) % c.size()];
        auto ch = [&](int v) { return std::uint8_t(std::clamp(int(std::lround(v + jitter(rng))), 0, 255)); };
        k = AddColorToHistogram15(h.data(), k, ch(m[0]), ch(m[1]), ch(m[2]));
    }
    if (colours) *colours = k;
    return h;
}

}  // namespace

// Images of one to many colour clusters, narrow and wide: the palette and
// the index map equal the model's exactly.
TEST(ColorPalette, MatchesThePythonModel) {
    struct Spread {
        int centres;
        double sigma;
        int pixels;
    };
    const Spread spreads[] = {{1, 3.0, 2000},   {3, 10.0, 20000}, {8, 20.0, 40000},
                              {40, 6.0, 30000}, {2, 60.0, 30000}, {200, 0.0, 5000}};
    const auto dir = lumivex::test::MakeTempDir("palette");
    std::string cases;
    std::vector<Built> built;
    int id = 0;
    for (const Spread& s : spreads) {
        int colours = 0;
        const Histogram h = Image(std::uint32_t(17 + id), s.pixels, s.centres, s.sigma, &colours);
        EXPECT_EQ(colours, int(std::count_if(h.begin(), h.end(), [](std::int32_t c) { return c > 0; })));
        const auto in = dir / ("h" + std::to_string(id) + ".bin");
        std::ofstream(in, std::ios::binary)
            .write(reinterpret_cast<const char*>(h.data()), std::streamsize(h.size() * 4));
        cases += "palette " + in.string() + " " + (dir / ("p" + std::to_string(id) + ".bin")).string() + "\n";
        built.push_back(Build(h));
        ++id;
    }
    std::ofstream(dir / "cases.txt") << cases;
    ASSERT_EQ(lumivex::test::RunChild({LUMIVEX_PYTHON, LUMIVEX_PALETTE_ORACLE, (dir / "cases.txt").string()}).exit_code,
              0);
    for (int i = 0; i < id; ++i) {
        const auto model = levelstest::ReadValues<std::uint8_t>(dir / ("p" + std::to_string(i) + ".bin"));
        ASSERT_EQ(model.size(), 1024u + 4u * kPaletteHistogramBins) << i;
        EXPECT_EQ(std::memcmp(model.data(), built[std::size_t(i)].palette, 1024), 0) << "palette of case " << i;
        Histogram map(kPaletteHistogramBins);
        std::memcpy(map.data(), model.data() + 1024, map.size() * 4);
        EXPECT_EQ(map, built[std::size_t(i)].map) << "index map of case " << i;
    }
}

TEST(ColorPalette, EdgeCases) {
    // One colour: its bin centre in entry 0, every other entry (4, 4, 4).
    {
        Histogram h(kPaletteHistogramBins, 0);
        int n = 0;
        for (int i = 0; i < 40000; ++i) n = AddColorToHistogram15(h.data(), n, 200, 100, 50);
        EXPECT_EQ(n, 1);
        EXPECT_EQ(h[Bin(200, 100, 50)], 32000) << "the count saturates";
        const Built b = Build(h);
        EXPECT_EQ(b.palette[0].red, 204);
        EXPECT_EQ(b.palette[0].green, 100);
        EXPECT_EQ(b.palette[0].blue, 52);
        for (int e = 1; e < 256; ++e)
            ASSERT_TRUE(b.palette[e].red == 4 && b.palette[e].green == 4 && b.palette[e].blue == 4) << e;
        EXPECT_EQ(b.map[Bin(200, 100, 50)], 0);
    }
    // All colours in band 0 (greys 224 to 255 and near), fewer than 240:
    // each its own entry in order of decreasing count.
    {
        Histogram h(kPaletteHistogramBins, 0);
        const int greys[] = {224, 232, 240, 248};
        int n = 0;
        for (int k = 0; k < 4; ++k)
            for (int i = 0; i <= k * 10; ++i) n = AddColorToHistogram15(h.data(), n, greys[k], greys[k], greys[k]);
        const Built b = Build(h);
        for (int e = 0; e < 4; ++e) {
            const int want = greys[3 - e] / 8 * 8 + 4;
            EXPECT_EQ(b.palette[e].red, want) << e;
            EXPECT_EQ(b.map[Bin(greys[3 - e], greys[3 - e], greys[3 - e])], e) << e;
        }
        for (int e = 4; e < 256; ++e) ASSERT_EQ(b.palette[e].red, 4) << e;
    }
    // No colour at all: no division by a zero sum, every entry (4, 4, 4);
    // every bin holds 0 but bin 0, which every entry took in turn.
    {
        const Built b = Build(Histogram(kPaletteHistogramBins, 0));
        for (int e = 0; e < 256; ++e) ASSERT_EQ(b.palette[e].green, 4) << e;
        EXPECT_EQ(b.map[0], 255);
        for (int i = 1; i < kPaletteHistogramBins; ++i) ASSERT_EQ(b.map[std::size_t(i)], 0) << i;
    }
    // Entries, the reserved byte and the nearest entry (ties to the lowest).
    tagPaletteColor p[256];
    for (auto& e : p) e = {0, 0, 0, 7};
    SetPaletteColor(&p[3], 10, 20, 30);
    EXPECT_EQ(p[3].red, 10);
    EXPECT_EQ(p[3].green, 20);
    EXPECT_EQ(p[3].blue, 30);
    EXPECT_EQ(p[3].reserved, 7);
    SetPaletteColor(&p[9], 10, 20, 30);
    EXPECT_EQ(FindNearestPaletteColor(p, 11, 21, 29), 3);
    EXPECT_EQ(FindNearestPaletteColor(p, 1, 1, 1), 0);
}
