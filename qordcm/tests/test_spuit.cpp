// The eyedropper against numpy statistics (spuit_oracle.py) on random
// windows and rectangles, many of them clipped at the image's edges.
#include "ChildProcess.h"
#include "TestSupport.h"

#include "qordcm/PrcSpuit.h"

#include "qorimg/ZylImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <locale>
#include <random>
#include <sstream>

#ifndef LUMIVEX_PYTHON
#define LUMIVEX_PYTHON "/usr/bin/python3"
#endif

namespace {

// The image manager is static: the first call makes it, and the images of later calls share it.
// The fixed seed makes a failing case repeatable, and the range from -100 brings in negative
// pixels.
std::shared_ptr<CZylImage> RandomImage(int w, int h, int planes, std::uint32_t seed) {
    auto c = CVmManagerConfiguration::DefaultConfiguration();
    c->vm_drive = lumivex::test::MakeTempDir("spuit").string();
    static auto manager = CVmManager::Create(std::move(c));
    auto image = std::make_shared<CZylImage>(manager, DataTypeReal32, w, h, planes, 1.0, 0.0, 1);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-100.f, 4000.f);
    for (int p = 0; p < planes; ++p)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) image->SetPixelGrayRaw(x, y, d(rng), p);
    return image;
}

TEST(Spuit, StatisticsMatchNumpy) {
    for (const int planes : {1, 3}) {
        SCOPED_TRACE(planes);
        const int W = 37, H = 29;
        auto image = RandomImage(W, H, planes, 17u + planes);
        const auto dir = lumivex::test::MakeTempDir("spuit-case");
        {
            // The block closes the stream before the child process reads the file. Pixels are
            // written plane by plane and row by row as raw floats, 37 * 29 * 4 = 4292 bytes a
            // plane, and are taken from the image itself so that both sides measure the same
            // values.
            std::ofstream out(dir / "image.raw", std::ios::binary);
            for (int p = 0; p < planes; ++p)
                for (int y = 0; y < H; ++y)
                    for (int x = 0; x < W; ++x) {
                        const float v = image->GetPixelGrayRaw(x, y, p);
                        out.write(reinterpret_cast<const char*>(&v), 4);
                    }
        }
        struct Case {
            bool window;
            CPoint point;
            int size;
            CRect rect;
            int statistic;
        };
        std::vector<Case> cases;
        std::mt19937 rng(5);
        // Positions go up to 6 pixels beyond each edge, so an area may be clipped or miss the
        // image altogether.
        std::uniform_int_distribution<int> px(-6, W + 5), py(-6, H + 5), sz(1, 15), st(0, 3);
        for (int i = 0; i < 60; ++i) {
            if (i % 2) {
                // Braced lists are evaluated from left to right, so the random draws come in a
                // fixed order; function arguments in parentheses would not promise that.
                cases.push_back({true, CPoint{px(rng), py(rng)}, sz(rng), {}, st(rng)});
            } else {
                const int l = px(rng), t = py(rng);
                cases.push_back({false, {}, 0, CRect{l, t, l + sz(rng), t + sz(rng)}, st(rng)});
            }
        }
        cases.push_back({true, CPoint{0, 0}, 1, {}, 3});
        // Nine pixels about the last one reach from 32 to 40 across, and only 32 to 36 exist, so a
        // 5 x 5 corner is measured.
        cases.push_back({true, CPoint{W - 1, H - 1}, 9, {}, 2});
        cases.push_back({false, {}, 0, CRect{-3, -3, W + 3, H + 3}, 3});
        {
            std::ofstream out(dir / "cases.txt");
            out.imbue(std::locale::classic());
            for (const auto& c : cases) {
                // The oracle knows rectangles only, so a window is turned into one with its right
                // and bottom edges excluded. Size 9 gives half 4 and 4 + 1 + 4 = 9 pixels; an even
                // size grows by one, 4 becoming 5.
                const int half = std::max(c.size, 1) / 2;
                const CRect r =
                    c.window ? CRect{c.point.x - half, c.point.y - half, c.point.x + half + 1, c.point.y + half + 1}
                             : c.rect;
                out << r.left << " " << r.top << " " << r.right << " " << r.bottom << " " << c.statistic << "\n";
            }
        }
        const auto run = lumivex::test::RunChild(
            {LUMIVEX_PYTHON, (lumivex::test::SourceRoot() / "qordcm/tests/spuit_oracle.py").string(),
             (dir / "image.raw").string(), std::to_string(planes), std::to_string(H), std::to_string(W),
             (dir / "cases.txt").string()});
        ASSERT_EQ(run.exit_code, 0) << run.out;
        // The oracle prints "C" numbers; the stream would read them in the
        // test's own locale.
        std::istringstream expected(run.out);
        expected.imbue(std::locale::classic());
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const auto& c = cases[i];
            CPrcSpuit spuit;
            // Goes through slots 0 to 10, the whole range that Set can fill.
            const int slot = int(i % 11);
            if (c.window)
                spuit.Set(*image, c.point, c.size, c.statistic, slot);
            else
                spuit.Set(*image, c.rect, c.statistic, slot);
            // This has to hold for an area wholly outside the image as well, such as a one-pixel
            // window at x = -6.
            ASSERT_EQ(spuit.Exist(slot), 1);
            float got[4];
            spuit.Get(&got[0], &got[1], &got[2], &got[3], slot);
            for (int k = 0; k < 4; ++k) {
                double e = 0;
                // The oracle's numbers are read in step with the cases, four for each, so every
                // case has to use up its four even when one does not match.
                expected >> e;
                // The tolerance is relative for large values and absolute below 1: 2 for an
                // expected 2000, but 0.001 for an expected 0.
                EXPECT_NEAR(got[k], e, 1e-3 * std::max(1.0, std::fabs(e)))
                    << "case " << i << " value " << k << " window " << c.window << " at " << c.point.x << ","
                    << c.point.y << " size " << c.size << " rect " << c.rect.left << "," << c.rect.top << ","
                    << c.rect.right << "," << c.rect.bottom << " statistic " << c.statistic;
            }
        }
    }
}

TEST(Spuit, Slots) {
    auto image = RandomImage(5, 5, 1, 3);
    CPrcSpuit s;
    for (int statistic = 0; statistic < 4; ++statistic) {
        // With a single pixel each of the four statistics must give that pixel. For an image of
        // one plane the first two values agree and the third is 0.
        s.Set(*image, CPoint{2, 3}, 1, statistic, 0);
        float b, r, g, bl;
        s.Get(&b, &r, &g, &bl, 0);
        EXPECT_FLOAT_EQ(r, image->GetPixelGrayRaw(2, 3, 0)) << "a window of one pixel is the pixel";
        EXPECT_FLOAT_EQ(b, r);
        EXPECT_EQ(g, 0.f);
    }
    // Set brings a slot that is too high down to the last one, but Exist does not: it answers 0
    // for 15 although the value went into slot 10.
    s.Set(*image, CPoint{1, 1}, 3, 1, 15);
    EXPECT_EQ(s.Exist(10), 1) << "slot 15 is slot 10";
    EXPECT_EQ(s.Exist(15), 0);
    EXPECT_EQ(s.Exist(-1), 0);
    float before[4], after[4];
    s.Get(&before[0], &before[1], &before[2], &before[3], 10);
    // Statistics run from 0 to 3. Any change here would show that an unknown one overwrites what
    // the slot already held.
    s.Set(*image, CPoint{4, 4}, 3, 4, 10);
    s.Get(&after[0], &after[1], &after[2], &after[3], 10);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(before[k], after[k]) << "statistic 4 stores nothing";
    s.Set(*image, CRect{0, 0, 2, 2}, 0, 3);
    s.Clear(3);
    EXPECT_EQ(s.Exist(3), 0);
    // Get writes zeros for an empty slot; it does not leave the caller's variables as they were.
    s.Get(&after[0], &after[1], &after[2], &after[3], 3);
    for (float v : after) EXPECT_EQ(v, 0.f);
    s.Clear();
    EXPECT_EQ(s.Exist(0), 0);
    EXPECT_EQ(s.Exist(10), 0);
    // Every slot is empty by now, so GetNum does not count the filled ones.
    EXPECT_EQ(CPrcSpuit::GetNum(), 5);
}

}  // namespace
