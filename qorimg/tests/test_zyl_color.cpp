// Colour values, points, the monitor gamma set and its settings, and the
// quicksorts.
#include "ZylTestSupport.h"
#include "qorreg/Registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

TEST(ZylColor, FixedPoints) {
    CColor c;
    // White gives three equal components, which is why the Lab conversion of the same colour below
    // has a and b at 0 and L at 100.
    c.RgbToXyz(1, 1, 1);
    EXPECT_NEAR(c.GetX(), 5.6508, 1e-12);
    EXPECT_NEAR(c.GetY(), 5.6508, 1e-12);
    EXPECT_NEAR(c.GetZ(), 5.6508, 1e-12);
    c.RgbToLab(1, 1, 1);
    EXPECT_NEAR(c.GetL(), 100.0, 1e-9);
    EXPECT_NEAR(c.Geta(), 0.0, 1e-9);
    EXPECT_NEAR(c.Getb(), 0.0, 1e-9);
    c.RgbToXyz(0, 0, 0);
    EXPECT_EQ(c.GetX(), 0.0);
    c.XyzToRgb(0, 0, 0);
    EXPECT_EQ(c.GetR(), 0.0);
    // Out of gamut: negative components are clamped before the weighting.
    c.XyzToRgb(0.0, 0.0, 5.0);
    EXPECT_GE(c.GetR(), 0.0);
    EXPECT_GE(c.GetG(), 0.0);
    EXPECT_GT(c.GetB(), 0.0);
}

// The components stay between 0.05 and 1, so no clamping can spoil the way back. LabToRgb takes no
// arguments: it works on the Lab values that RgbToLab left in the object.
TEST(ZylColor, LabRoundTripsInGamut) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> d(0.05, 1.0);
    for (int i = 0; i < 200; ++i) {
        const double r = d(rng), g = d(rng), b = d(rng);
        CColor c;
        c.RgbToLab(r, g, b);
        c.LabToRgb();
        EXPECT_NEAR(c.GetR(), r, 1e-9);
        EXPECT_NEAR(c.GetG(), g, 1e-9);
        EXPECT_NEAR(c.GetB(), b, 1e-9);
    }
}

TEST(ZylColor, PointsSetBothPairs) {
    // The integer pair is cut from the floating pair, and setting integers must refresh the
    // floating pair as well, or the two would disagree.
    CfPoint p(2.75, -3.5);
    EXPECT_EQ(p.x, 2);
    EXPECT_EQ(p.y, -3);  // toward zero
    EXPECT_EQ(p.fy, -3.5);
    p.Set(4, 5);
    EXPECT_EQ(p.fx, 4.0);
    CfPoint q = p;
    EXPECT_EQ(q.fy, 5.0);
}

TEST(ZylGamma, IdentityAndWindowedTables) {
    CGamma g;
    EXPECT_EQ(g.GetState(), 1);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i) ASSERT_EQ(g.GetGammaTbl(c)[i], i);
    EXPECT_TRUE(g.IsPure());
    // Convert limits its input to 0..255 and then drops the fraction: 300 gives 255, -5 gives 0,
    // 17.9 gives 17.
    EXPECT_EQ(g.Convert(300, 0), 255);
    EXPECT_EQ(g.Convert(-5, 1), 0);
    EXPECT_EQ(g.Convert(17.9, 2), 17);

    g.SetBlack(10, 10, 10);
    g.SetWhite(200, 200, 200);
    // The tables are read only after Calc. Entry i is i / 255 * (white - black) + black,
    // truncated: entry 128 gives 95.37 + 10, so 105.
    g.Calc();
    EXPECT_FALSE(g.IsPure());
    EXPECT_EQ(g.GetGammaTbl(0)[0], 10);
    EXPECT_EQ(g.GetGammaTbl(0)[255], 200);
    EXPECT_EQ(g.GetGammaTbl(1)[128], std::trunc(128.0 / 255.0 * 190.0 + 10.0));

    g.Init();
    g.SetGamma(2.0);
    EXPECT_TRUE(g.IsPure());  // the gray gamma is not looked at
    // Each channel's exponent is the gray gamma times its own colour value, here 2, 1 and 3. Entry
    // 64 becomes 16 in the first table and 4 in the third.
    g.SetColor(1.0, 0.5, 1.5);
    g.Calc();
    EXPECT_FALSE(g.IsPure());
    for (int i : {1, 64, 200}) {
        EXPECT_EQ(g.GetGammaTbl(0)[i], std::trunc(std::pow(i / 255.0, 2.0) * 255.0));
        EXPECT_EQ(g.GetGammaTbl(1)[i], std::trunc(std::pow(i / 255.0, 1.0) * 255.0));
        EXPECT_EQ(g.GetGammaTbl(2)[i], std::trunc(std::pow(i / 255.0, 3.0) * 255.0));
    }
}

TEST(ZylGamma, SettingsSaveAndLoad) {
    std::string text;
    // A missing "ON" loads as off although a new set is on.
    CGamma fresh;
    // This load has to come before any Save in the test, because it needs a settings store without
    // the "ON" entry.
    fresh.Load();
    EXPECT_EQ(fresh.GetState(), 0);

    CGamma g;
    g.SetGamma(1.25);
    g.SetColor(1.5, 0.75, 2.0);
    g.SetWhite(250, 240, 230);
    g.SetBlack(5, 6, 7);
    g.SetState(1);
    g.Save();
    ASSERT_EQ(lumivex::CRegistry::Read("Gamma", "ON", "", text), 1);
    EXPECT_EQ(text, "yes");
    lumivex::CRegistry::Read("Gamma", "GreenMAX", "", text);
    EXPECT_EQ(text, " 2.400000e+02");  // "%13.6e"

    CGamma back;
    back.Load();
    EXPECT_EQ(back.GetState(), 1);
    double r, gr, b;
    back.GetColor(r, gr, b);
    EXPECT_EQ(gr, 0.75);
    back.GetBlack(r, gr, b);
    EXPECT_EQ(b, 7);
    EXPECT_EQ(back.GetGamma(), 1.25);
    // The exponent is 1.25 * 1.5 = 1.875 and the window runs from 5 to 250, hence the factor 245.
    // Load must have rebuilt the tables, since Calc is not called here.
    EXPECT_EQ(back.GetGammaTbl(0)[100], std::trunc(std::pow(100 / 255.0, 1.875) * 245.0 + 5.0));

    // An off set writes only "ON".
    CGamma off;
    // Gamma 3.0 is set but not stored while the set is off, so the load below still finds the 1.25
    // saved earlier.
    off.SetGamma(3.0);
    off.SetState(0);
    off.Save();
    lumivex::CRegistry::Read("Gamma", "ON", "", text);
    EXPECT_EQ(text, "no");
    CGamma again;
    again.Load();
    EXPECT_EQ(again.GetState(), 0);
    EXPECT_EQ(again.GetGamma(), 1.25);
}

template <class T>
static void CheckSort(std::vector<T> v) {
    std::vector<T> expect = v;
    std::sort(expect.begin(), expect.end());
    // Both bounds are inclusive, so the last index is size - 1. An empty vector is skipped because
    // it has no valid range.
    if (!v.empty()) QuickSort(v.data(), 0, static_cast<int>(v.size()) - 1);
    EXPECT_EQ(v, expect);
}

TEST(ZylQuickSort, AgreesWithStdSort) {
    std::mt19937 rng(11);
    for (int n : {0, 1, 2, 3, 10, 257, 5000}) {
        SCOPED_TRACE(n);
        std::vector<float> f(static_cast<std::size_t>(n));
        std::uniform_real_distribution<float> d(-1e3f, 1e3f);
        for (auto& x : f) x = d(rng);
        CheckSort(f);
        std::vector<float> sorted = f;
        std::sort(sorted.begin(), sorted.end());
        // Sorted, reversed, few-valued and constant inputs are the classic hard cases for a
        // quicksort, as a poor pivot choice gives lopsided partitions there.
        CheckSort(sorted);
        std::vector<float> reversed(sorted.rbegin(), sorted.rend());
        CheckSort(reversed);
        std::vector<double> few(static_cast<std::size_t>(n));
        std::uniform_int_distribution<int> k(0, 3);
        for (auto& x : few) x = k(rng);
        CheckSort(few);
        CheckSort(std::vector<double>(static_cast<std::size_t>(n), 2.5));
    }
    // Only the given range moves.
    std::vector<float> part{9, 8, 7, 6, 5, 4};
    // Indices 1 to 4 are sorted, both included: 8, 7, 6, 5 become 5, 6, 7, 8, while the 9 and the
    // 4 at the ends stay.
    QuickSort(part.data(), 1, 4);
    EXPECT_EQ(part, (std::vector<float>{9, 5, 6, 7, 8, 4}));
    // A range of one element and a range whose end lies before its start both leave the data as it
    // is.
    QuickSort(part.data(), 3, 3);
    QuickSort(part.data(), 4, 2);
    EXPECT_EQ(part, (std::vector<float>{9, 5, 6, 7, 8, 4}));
}
