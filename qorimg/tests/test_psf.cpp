// Star widths against astropy Gaussian fits of numpy star fields, exact
// widths of pyramid stars for the set's statistics, and the settings and
// border failures as tables.
#include "StarTestSupport.h"
#include "qorimg/Psf.h"
#include "qorreg/Registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using levelstest::Policy;
using lumivex::CRegistry;

class Psf : public ::testing::Test {
protected:
    void SetUp() override { (void)CRegistry::RemoveRegKey("Psf"); }
    void TearDown() override { (void)CRegistry::RemoveRegKey("Psf"); }
};

TEST_F(Psf, GaussianStarsAgainstAstropyFits) {
    const std::vector<startest::Star> stars = {
        {40, 40, 1000, 1.5, 1.5, 0},  {100, 40, 900, 2.0, 2.0, 0},   {160, 40, 800, 3.0, 3.0, 0},
        {40, 110, 1000, 3.0, 1.5, 0}, {100, 110, 1000, 1.5, 3.0, 0}, {160, 110, 1000, 3.0, 1.5, 45},
    };
    levelstest::Oracle files;
    for (const int planes : {1, 3}) {
        const auto f = startest::MakeField(files, 200, 150, planes, 7, 1.0, 100.0, stars);
        ASSERT_EQ(f.fits.size(), stars.size());
        auto image = levelstest::MakeImage<CZylImage>(Policy::PerPlane, f.w, f.h, planes, f.values);
        PSF set(image.get());
        std::vector<double> fitted;
        for (std::size_t i = 0; i < stars.size(); ++i) {
            const startest::Fit& fit = f.fits[i];
            SCOPED_TRACE("star " + std::to_string(i) + ", " + std::to_string(planes) + " planes");
            // From a point beside the star: the climb reaches its peak.
            const CPoint near{int(stars[i].x) + 2, int(stars[i].y) - 1};
            double l = 0, r = 0, u = 0, d = 0;
            CPoint peak{-5, -5};
            ASSERT_EQ(set.GetFWHMXY(near, &l, &r, &u, &d, &peak), 1);
            EXPECT_EQ(peak.x, fit.peakX);
            EXPECT_EQ(peak.y, fit.peakY);
            const double major = PSF::kToFwhm * std::max(fit.sx, fit.sy);
            const double minor = PSF::kToFwhm * std::min(fit.sx, fit.sy);
            const double across = l + r, along = u + d;  // the walks' two spans
            if (stars[i].theta == 45) {
                // Diagonal: the 45 degree walks; up-left to down-right is the
                // long axis.
                EXPECT_NEAR(along, major, 0.08 * major);
                EXPECT_NEAR(across, minor, 0.08 * minor);
            } else {
                const double fx = PSF::kToFwhm * fit.sx, fy = PSF::kToFwhm * fit.sy;
                EXPECT_NEAR(across, fx, 0.08 * fx);
                EXPECT_NEAR(along, fy, 0.08 * fy);
            }
            const int before = set.GetCount();
            ASSERT_EQ(set.Add(near), 1);
            ASSERT_EQ(set.GetCount(), before + 1);
            if (stars[i].theta == 0) {
                // The axis widths' mean, as a sigma.
                const double want = 0.5 * (fit.sx + fit.sy);
                EXPECT_NEAR(set.GetWidths().back(), want, 0.06 * want);
                fitted.push_back(want);
            }
        }
        // The set's mean over the axis-aligned stars and the diagonal one.
        double mean = 0;
        ASSERT_EQ(set.GetMeanPSF(&mean), 1);
        double sum = 0;
        for (const double s : set.GetWidths()) sum += s;
        EXPECT_DOUBLE_EQ(mean, sum / set.GetCount());
    }
}

TEST_F(Psf, ExactWidthsMeanAndMedian) {
    const int w = 120, h = 60;
    struct Row {
        const char* name;
        std::vector<double> sigmas;
        double mean, median;
    } const rows[] = {
        {"one and three", {1.0, 3.0}, 2.0, 3.0},
        {"upper middle", {3.0, 1.0, 2.5, 1.5}, 2.0, 2.5},
        {"odd count", {2.0, 1.2, 4.0}, 2.4, 2.0},
    };
    for (const Row& row : rows) {
        std::vector<float> v = startest::Checker(w, h);
        int x = 12;
        for (const double s : row.sigmas) {
            startest::AddPyramid(v, w, h, x, 30, 1000.0, s / PSF::kToSigma);
            x += 26;
        }
        auto image = levelstest::MakeImage<CZylImage>(Policy::FixedSize, w, h, 1, v);
        PSF set(image.get());
        x = 12;
        for (std::size_t i = 0; i < row.sigmas.size(); ++i, x += 26) {
            ASSERT_EQ(set.Add(CPoint{x + 1, 31}), 1) << row.name << " " << i;
            EXPECT_NEAR(set.GetWidths().back(), row.sigmas[i], 1e-5) << row.name << " " << i;
        }
        double mean = 0, median = 0, meanF = 0, medianF = 0;
        ASSERT_EQ(set.GetMeanPSF(&mean), 1);
        ASSERT_EQ(set.GetMeanFWHM(&meanF), 1);
        ASSERT_EQ(set.GetMedianPSF(&median), 1);
        ASSERT_EQ(set.GetMedianFWHM(&medianF), 1);
        EXPECT_NEAR(mean, row.mean, 1e-5) << row.name;
        EXPECT_NEAR(meanF, row.mean * 2.35482004, 1e-4) << row.name;
        EXPECT_NEAR(median, row.median, 1e-5) << row.name;
        EXPECT_NEAR(medianF, row.median * 2.35482004, 1e-4) << row.name;
    }
    // The example numbers: sigma 1 and 3 give a mean FWHM of 4.70964008.
    EXPECT_DOUBLE_EQ(PSF::PsfToFwhm(2.0), 4.70964008);
}

TEST_F(Psf, SettingsBordersAndEmptySets) {
    const int w = 100, h = 50;
    struct Row {
        const char* name;
        const char* max;  // stored "Max", null: none
        int cx, cy;
        double fwhm;
        int xy, add;  // results of GetFWHMXY and Add
        double wantMax;
    } const rows[] = {
        {"defaults", nullptr, 50, 25, 6.0, 1, 1, 64},
        {"zero takes the default", "0", 50, 25, 6.0, 1, 1, 64},
        {"negative takes the default", "-3", 50, 25, 6.0, 1, 1, 64},
        {"width above the bound", "5.99", 50, 25, 6.0, 1, 0, 5.99},
        {"width below the bound", "6.5", 50, 25, 6.0, 1, 1, 6.5},
        {"walk too long", "2", 50, 25, 8.0, 0, 0, 2},
        {"peak in column 0", nullptr, 0, 25, 6.0, 0, 0, 64},
        {"peak in row 0", nullptr, 50, 0, 6.0, 0, 0, 64},
        {"walk reaches the right edge", nullptr, 98, 25, 8.0, 0, 0, 64},
        {"walk reaches the bottom edge", nullptr, 50, 48, 8.0, 0, 0, 64},
    };
    for (const Row& r : rows) {
        (void)CRegistry::RemoveRegKey("Psf");
        if (r.max) ASSERT_EQ(CRegistry::Write("Psf", "Max", std::string(r.max)), 1);
        std::vector<float> v = startest::Checker(w, h);
        startest::AddPyramid(v, w, h, r.cx, r.cy, 500.0, r.fwhm);
        auto image = levelstest::MakeImage<CZylImage>(Policy::PerPlane, w, h, 1, v);
        PSF set(image.get());
        EXPECT_EQ(set.GetMax(), r.wantMax) << r.name;
        double l = -1, rt = -1, u = -1, d = -1;
        EXPECT_EQ(set.GetFWHMXY(CPoint{r.cx, r.cy}, &l, &rt, &u, &d, nullptr), r.xy) << r.name;
        if (r.xy) {
            // A pyramid's diagonal walks are longer: the axes are reported
            // only when they are more elongated, here they are equal.
            EXPECT_GT(l + rt, 0.0) << r.name;
        } else {
            EXPECT_EQ(l, -1.0) << r.name;  // untouched
        }
        EXPECT_EQ(set.Add(CPoint{r.cx, r.cy}), r.add) << r.name;
        EXPECT_EQ(set.GetCount(), r.add) << r.name;
    }
    // A flat frame has no base samples; an empty set reports nothing.
    auto flat = levelstest::MakeImage<CZylImage>(Policy::PerPlane, w, h, 1, std::vector<float>(std::size_t(w) * h, 7));
    PSF set(flat.get());
    EXPECT_EQ(set.Add(CPoint{50, 25}), 0);
    double value = -1;
    EXPECT_EQ(set.GetMeanPSF(&value), 0);
    EXPECT_EQ(set.GetMedianPSF(&value), 0);
    EXPECT_EQ(value, -1.0);
    EXPECT_EQ(set.GetMedianFWHM(&value), 0);
    EXPECT_EQ(value, 0.0);
    value = -1;
    EXPECT_EQ(set.GetMeanFWHM(&value), 0);
    EXPECT_EQ(value, 0.0);
}

TEST_F(Psf, StarsOnAFlatNoiselessSky) {
    // Every walk away from the star descends to the border without rising
    // again; the border pixels it ends on give the sky as the base, so the
    // star is measured as on a noisy sky.
    const int w = 100, h = 50;
    struct Row {
        const char* name;
        int cx, cy;
        double fwhm;
    } const rows[] = {
        {"in the middle", 50, 25, 6.0},
        {"near the left border", 4, 25, 6.0},
        {"near the bottom border", 50, 45, 4.0},
        {"wide", 40, 20, 12.0},
    };
    for (const Row& r : rows) {
        std::vector<float> v(std::size_t(w) * h, 100.0f);
        startest::AddPyramid(v, w, h, r.cx, r.cy, 500.0, r.fwhm);
        auto image = levelstest::MakeImage<CZylImage>(Policy::PerPlane, w, h, 1, v);
        PSF set(image.get());
        ASSERT_EQ(set.Add(CPoint{r.cx + 1, r.cy}), 1) << r.name;
        EXPECT_NEAR(set.GetWidths().back(), r.fwhm * PSF::kToSigma, 1e-5) << r.name;
        double l = 0, rt = 0, u = 0, d = 0;
        ASSERT_EQ(set.GetFWHMXY(CPoint{r.cx, r.cy}, &l, &rt, &u, &d, nullptr), 1) << r.name;
    }
}

}  // namespace
