// Star detection and the guide-error measure on numpy star fields: the
// positions against photutils' DAOStarFinder and SExtractor's catalogue,
// the measure of round and elongated stars, colour frames and starless
// frames.
#include "StarTestSupport.h"
#include "qorimg/ImgEvaluateGuideError.h"
#include "qorreg/Registry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using levelstest::Policy;

// Twelve stars in each of the four search windows (full-resolution
// coordinates), on a grid at fractional centres and of falling brightness,
// so that every round of the detection meets a star.
std::vector<startest::Star> WindowStars(int w, int h, double sx, double sy, double theta) {
    const int bin = std::max(1, int(w / 1024.0));
    const int dW = w / bin, dH = h / bin, fw = int(dW / 5.0), fh = int(dH / 5.0);
    const double lefts[4] = {1.5 * fw, 3.0 * fw, 3.0 * fw, 1.5 * fw},
                 tops[4] = {1.5 * fh, 1.5 * fh, 3.0 * fh, 3.0 * fh};
    std::vector<startest::Star> stars;
    for (int k = 0; k < 4; ++k) {
        const double x0 = int(lefts[k]) * bin, y0 = int(tops[k]) * bin;
        const double dx = int(0.5 * fw) * bin / 4.0, dy = int(0.5 * fh) * bin / 3.0;
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 4; ++i)
                stars.push_back({x0 + (i + 0.5) * dx + 0.2 * (i - 1.5), y0 + (j + 0.5) * dy - 0.15 * (j - 1),
                                 1500.0 - 60.0 * (j * 4 + i), sx, sy, theta});
    }
    return stars;
}

struct Result {
    double measure;
    int success;
    CStarPosEx stars;
};

// Managers with room for the frames and the evaluation's working images.
std::unique_ptr<CImgEvaluateGuideError> Make(const startest::Field& f, Policy policy) {
    static const auto whole = zyltest::MakeManager(Policy::PerPlane, 1024, 2048);
    static const auto blocks = zyltest::MakeManager(Policy::FixedSize, 64, 256);
    auto image = std::make_unique<CImgEvaluateGuideError>();
    static_cast<CZylImage&>(*image) =
        CZylImage(policy == Policy::FixedSize ? blocks : whole, DataTypeReal32, f.w, f.h, f.planes, 1.0, 0.0, 1);
    zyltest::Write(*image, f.values);
    for (int p = 0; p < f.planes; ++p) (void)image->SetLevel(p, 0.0, 2000.0);
    return image;
}

Result Evaluate(const startest::Field& f, Policy policy) {
    auto image = Make(f, policy);
    Result r{};
    r.measure = image->Do(image.get(), &r.success, &r.stars);
    return r;
}

// Every measured star lies within `tolerance` of one position of the list.
void ExpectNear(const std::vector<CStarPos>& stars, const std::vector<std::vector<double>>& positions, double tolerance,
                const std::string& what) {
    ASSERT_FALSE(stars.empty()) << what;
    for (const CStarPos& s : stars) {
        double best = 1e9;
        // Our positions are pixel centres (index + 0.5); theirs count from
        // the pixel centre at 0.
        for (const auto& p : positions) best = std::min(best, std::hypot(s.x - 0.5 - p[0], s.y - 0.5 - p[1]));
        EXPECT_LT(best, tolerance) << what << " star at " << s.x << ", " << s.y;
    }
}

class GuideError : public ::testing::Test {
protected:
    void SetUp() override { (void)lumivex::CRegistry::RemoveRegKey("Psf"); }
};

struct FieldRow {
    const char* name;
    int w, h, planes;
    double sx, sy, theta;
    double measure, tolerance;
} const kFields[] = {
    {"round", 1200, 900, 1, 2.0, 2.0, 0, 1.0, 0.05},
    {"along x", 1200, 900, 1, 3.0, 1.5, 0, std::sqrt(2.0), 0.1},
    {"along y", 1200, 900, 1, 1.5, 3.0, 0, std::sqrt(2.0), 0.1},
    {"along a diagonal", 1200, 900, 1, 3.0, 1.5, 45, std::sqrt(2.0), 0.1},
    {"colour", 1200, 900, 3, 2.0, 2.0, 0, 1.0, 0.05},
    {"4096 wide", 4096, 1400, 1, 2.5, 2.5, 0, 1.0, 0.06},
};

// One field per case, so that the cases run side by side.
class GuideErrorField : public GuideError, public ::testing::WithParamInterface<int> {};

TEST_P(GuideErrorField, RoundAndElongatedStarsAgainstPhotutilsAndSExtractor) {
    levelstest::Oracle files;
    const FieldRow& r = kFields[GetParam()];
    {
        SCOPED_TRACE(r.name);
        const auto stars = WindowStars(r.w, r.h, r.sx, r.sy, r.theta);
        const auto f = startest::MakeField(files, r.w, r.h, r.planes, 5, 2.0, 100.0, stars);
        for (const Policy policy : {Policy::PerPlane, Policy::FixedSize}) {
            // The block-wise paths (scan, row high pass) once in grey and
            // once in colour.
            if (policy == Policy::FixedSize && r.sx != r.sy) continue;
            if (policy == Policy::FixedSize && r.w > 2000) continue;
            const Result got = Evaluate(f, policy);
            const std::string what = std::string(r.name) + ", " + levelstest::PolicyName(policy);
            EXPECT_EQ(got.success, 1) << what;
            EXPECT_NEAR(got.measure, r.measure, r.tolerance) << what;
            EXPECT_EQ(got.stars.windows.size(), 4u) << what;
            EXPECT_EQ(got.stars.stars.size(), 40u) << what;  // ten rounds in each window
            for (const CStarPos& s : got.stars.stars) {
                EXPECT_EQ(s.measured, 1) << what;
                EXPECT_EQ(s.x, std::trunc(s.x) + 0.5) << what;  // a peak's centre
            }
            if (r.planes == 1 && policy == Policy::PerPlane) {
                const std::string file = f.file, W = std::to_string(r.w), H = std::to_string(r.h);
                const auto dao = startest::Positions(
                    {"dao", file, W, H, startest::Text(2.3548 * std::sqrt(r.sx * r.sy)), "50", "0", "0", W, H});
                const auto sex = startest::Positions({"sex", file, W, H, "0", "0", W, H});
                ExpectNear(got.stars.stars, sex, 0.75, what + " against SExtractor");
                if (r.sx == r.sy) ExpectNear(got.stars.stars, dao, 0.75, what + " against DAOStarFinder");
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fields, GuideErrorField, ::testing::Range(0, int(std::size(kFields))));

TEST_F(GuideError, StarlessFramesAndDetectionRounds) {
    levelstest::Oracle files;
    const auto none = startest::MakeField(files, 1100, 800, 1, 9, 0.0, 100.0, {});
    const Result got = Evaluate(none, Policy::PerPlane);
    EXPECT_EQ(got.measure, 0.0);
    EXPECT_EQ(got.success, 0);
    EXPECT_TRUE(got.stars.stars.empty());
    // A flat frame: nothing above the mean, nothing detected.
    auto flat = levelstest::MakeImage<CImgEvaluateGuideError>(Policy::FixedSize, 300, 200, 1,
                                                              std::vector<float>(60000, 50.f), 0.0, 255.0);
    int success = 7;
    CStarPosEx out;
    out.windows.push_back({1, 2, 3, 4});
    EXPECT_EQ(flat->Do(flat.get(), &success, &out), 0.0);
    EXPECT_EQ(success, 0);
    EXPECT_TRUE(out.windows.empty());

    // Detection on an almost noiseless frame itself (the base walks need
    // some texture): bright stars first, every candidate on a star.
    const auto f = startest::MakeField(files, 400, 300, 1, 2, 0.02, 100.0,
                                       {{100, 100, 1000, 2, 2, 0}, {300, 200, 600, 2, 2, 0}, {200, 60, 800, 2, 2, 0}});
    const double order[3][2] = {{100, 100}, {200, 60}, {300, 200}};
    for (const Policy policy : {Policy::PerPlane, Policy::FixedSize}) {
        SCOPED_TRACE(levelstest::PolicyName(policy));
        auto det = levelstest::MakeImage<CImgEvaluateGuideError>(policy, f.w, f.h, 1, f.values, 0.0, 2000.0);
        auto grey = levelstest::MakeImage<CZylImage>(policy, f.w, f.h, 1, f.values, 0.0, 2000.0);
        std::vector<CStarPos> found;
        const auto n = det->DetectStars(grey.get(), 1, nullptr, 10, found);
        // Wings beyond a blanked square can be found again; the stars come
        // first, brightest first.
        ASSERT_GE(n, 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(found[std::size_t(i)].x - 0.5, order[i][0], 0.3) << i;
            EXPECT_NEAR(found[std::size_t(i)].y - 0.5, order[i][1], 0.3) << i;
        }
        for (std::size_t i = 0; i < found.size(); ++i) {
            double best = 1e9;
            for (const auto& o : order)
                best = std::min(best, std::hypot(found[i].x - 0.5 - o[0], found[i].y - 0.5 - o[1]));
            EXPECT_LT(best, 5.0) << i;  // on one of the stars
            EXPECT_EQ(found[i].measured, 0);
        }
        EXPECT_NEAR(found[0].x - 0.5, 100, 0.3);  // the brightest first
        // One round finds the brightest only; a window holds its own stars.
        ASSERT_EQ(det->DetectStars(grey.get(), 1, nullptr, 1, found), 1);
        EXPECT_NEAR(found[0].y - 0.5, 100, 0.3);
        CRect window{250, 150, 400, 300};
        ASSERT_GE(det->DetectStars(grey.get(), 1, &window, 10, found), 1);
        EXPECT_NEAR(found[0].x - 0.5, 300, 0.3);
    }
}

// Memory running out while the working images are made: -1, flag 0.
TEST_F(GuideError, NoMemoryForTheWorkingImages) {
    auto c = CVmManagerConfiguration::DefaultConfiguration();
    c->memory_ratio = 0;
    c->min_memory_size = 1;  // megabytes: the frame, and no room to swap
    c->block_size = 64 * 1024;
    c->avail_phys_memory = false;
    c->vm_drive = "/nonexistent/lumivex-no-swap";
    auto m = CVmManager::Create(std::move(c));
    m->SetAllocationPolicy(Policy::PerPlane);
    const int w = 500, h = 400;
    CZylImage image(m, DataTypeReal32, w, h, 1, 1.0, 0.0, 1);
    ASSERT_FALSE(image.IsEmpty());
    zyltest::Write(image, std::vector<float>(std::size_t(w) * h, 10.f));
    int success = 5;
    CStarPosEx out;
    EXPECT_EQ(CImgEvaluateGuideError::Evaluate(&image, &success, &out), -1.0);
    EXPECT_EQ(success, 0);
}

}  // namespace
