/*
 * Feeds small random mosaics to the batch that turns raw images into RGB and checks the result
 * flags, the summary text and the developed pixels. The expected pixels come from Developed, which
 * calls the conversion directly on a copy, and they are compared bit for bit. Images are developed
 * in place, so a test computes its expectation before it starts the batch. The batch takes options
 * from a registry section that the fixture clears before each test.
 */
#include "ChildProcess.h"
#include "DialogFakes.h"
#include "ImageTestSupport.h"
#include "TestSupport.h"
#include "qordbt/BayerBatch.h"

#include "qordng/DngLibrary.h"
#include "qorimg/ImgBayerToRgb.h"
#include "qorios/ImageReaders.h"
#include "qorios/ReadParam.h"
#include "qorios/ZylImageIO.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"
#include "qorreg/Registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>

namespace {

using namespace lumivex::bt;
using lumivex::CRegistry;

// One manager for the whole program, built on the first call, so the mosaics, their copies and the
// batch share it.
std::shared_ptr<CVmManager> Manager() {
    static auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::PerPlane);
    return manager;
}

// Records what the batch does to a document: whether it marks it modified or closes it.
class Doc : public dcmtest::FakeDoc {
public:
    ImagePtr image;
    bool modified = false, closed = false;
    ImagePtr GetImage() override { return image; }
    std::string GetPathName() const override { return "/data/" + title; }
    void SetModifiedFlag(bool m) override { modified = m; }
    void OnCloseDocument() override { closed = true; }
};

// The same seed gives the same pixels, which lets a test rebuild an undeveloped mosaic at will.
// The display range 0 to 4095 is wider than the values, 100 to 4000, so it can be told apart from
// one derived from the pixels.
std::shared_ptr<CZylImage> Mosaic(bool bayer, bool honeycomb, unsigned seed) {
    auto image = std::make_shared<CZylImage>(Manager(), DataTypeReal32, 16, 12, 1, 1.0, 0.0, 1);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> value(100.0f, 4000.0f);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) image->SetPixelGrayRaw(x, y, value(rng), 0);
    (void)image->SetLevel(0, 0.0, 4095.0);
    image->SetBayerImage(bayer);
    image->SetHoneyCombImage(honeycomb);
    return image;
}

// The development called directly on a copy of `mosaic` with the batch's
// defaults (automatic gains, since the header has none) and an optional
// preview for the colour tone.
std::shared_ptr<CZylImage> Developed(const CZylImage& mosaic, CImage* preview) {
    // Two copies are needed: the conversion writes its result into expected while it reads the
    // mosaic from source, and the caller's image stays untouched.
    auto expected = std::make_shared<CZylImage>(mosaic, CImage::ProgressPtr{});
    auto source = std::make_unique<CZylImage>(*expected, CImage::ProgressPtr{});
    tagImgRawToRgb_InterfaceDevParam p = CImgRawToRgbBase::DefaultDevParam();
    p.WBGainValue = eIMGRAWTORGB_WBGAIN_VALUE::AUTO;
    lumivex::LentImage<CImgBayerToRgb> lent(*source);
    auto& src = *lent;
    tagBayerStruct a;
    a.cfa = BayerCFA::RGGB;
    a.subtract_min = src.GetSubMinCount(&p, &a, nullptr);
    double gains[4] = {1, 1, 1, 1};
    EXPECT_EQ(src.GetWBGainAuto(a.cfa, a.cfa_min, gains), 1);
    // The parameters refer to the local array, so gains has to live until Do returns.
    a.cfa_gain = gains;
    a.gain_correction = 1;
    a.manufacturer_curve = a.correction_curve = 1;
    a.pre_gamma = 1.78;
    a.thumbnail_adjust = preview ? 1 : 0;
    a.thumbnail_image = preview;
    EXPECT_EQ(lumivex::LentImage<CImgBayerToRgb>(*expected)->Do(a, &src, 0), 1);
    return expected;
}

void ExpectSamePixels(const CZylImage& got, const CZylImage& expected) {
    ASSERT_EQ(got.GetPlanes(), 3);
    ASSERT_EQ(got.GetWidth(), expected.GetWidth());
    ASSERT_EQ(got.GetHeight(), expected.GetHeight());
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < got.GetHeight(); ++y)
            for (int x = 0; x < got.GetWidth(); ++x) {
                // Compares the bytes of the two floats, so a last-bit difference fails, and so
                // would 0.0 against -0.0.
                const float a = got.GetPixelGrayRaw(x, y, p), b = expected.GetPixelGrayRaw(x, y, p);
                ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << p << "," << y << "," << x;
            }
}

class BayerRun : public ::testing::Test {
protected:
    void SetUp() override {
        (void)CRegistry::RemoveRegKey(std::string(BayerBatch::kSection) + BayerBatch::kCorrectSuffix);
        // With m_nFilter 1 the pattern is taken from m_nFilterManual; 0 means automatic, and 2 is
        // refused, as the failure test shows.
        batch.m_nFilter = 1;
        batch.m_nFilterManual = 1;  // RGGB
        batch.Frame().m_nOutput = 0;
        for (Doc* d : {&plain, &bayer, &honeycomb}) d->title = "x";
        plain.image = Mosaic(false, false, 1);
        plain.title = "plain.fts";
        bayer.image = Mosaic(true, false, 2);
        bayer.title = "bayer.fts";
        honeycomb.image = Mosaic(false, true, 3);
        honeycomb.title = "honeycomb.fts";
    }
    BayerBatch batch{Manager()};
    Doc plain, bayer, honeycomb;
};

TEST(BayerBatchTexts, DescriptionsFollowTheFlags) {
    std::vector<std::string> t;
    BayerBatch::GetDescriptionProcResult(BayerBatch::kNotRaw, &t);
    EXPECT_EQ(t, std::vector<std::string>{"対象画像はRAW画像ではありません"});
    // The same vector is passed each time: old texts are replaced, not added to.
    BayerBatch::GetDescriptionProcResult(BayerBatch::kAutoGainsUsed, &t);
    EXPECT_EQ(t, std::vector<std::string>{"撮影時のホワイトバランスを取得できませんでしたので自動で処理しました"});
    // When both flags are set, only the failure is described, not the note about gains.
    BayerBatch::GetDescriptionProcResult(BayerBatch::kAutoGainsUsed | BayerBatch::kDevelopFailed, &t);
    EXPECT_EQ(t, std::vector<std::string>{"対象画像のRGB変換処理に失敗しました"});
    BayerBatch::GetDescriptionProcResult(0, &t);
    EXPECT_TRUE(t.empty());
    BayerBatch::GetDescriptionProcResult(1, nullptr);  // no array: nothing
}

TEST_F(BayerRun, MixedTargetsGiveTheirFlagsAndTheDevelopedPixelsMatchTheDevelopment) {
    // Taken before Run, which replaces the mosaic in bayer.image with the RGB result.
    const auto expected = Developed(*bayer.image, nullptr);
    batch.Frame().Targets().AddImage(&plain);
    batch.Frame().Targets().AddImage(&bayer);
    batch.Frame().Targets().AddImage(&honeycomb);
    // Run succeeds although two targets fail; failures are reported per target in Results, in the
    // order the targets were added.
    ASSERT_TRUE(batch.Run());
    ASSERT_EQ(batch.Results().size(), 3u);
    EXPECT_EQ(batch.Results()[0].result, BayerBatch::kNotRaw);
    EXPECT_EQ(batch.Results()[1].result, BayerBatch::kAutoGainsUsed);
    EXPECT_EQ(batch.Results()[2].result, BayerBatch::kKindMismatch);
    EXPECT_FALSE(plain.modified);
    EXPECT_TRUE(bayer.modified);
    EXPECT_FALSE(honeycomb.modified);

    const CZylImage& got = *bayer.image;
    EXPECT_FALSE(got.IsBayerImage());
    ExpectSamePixels(got, *expected);
    for (int p = 0; p < 3; ++p) {
        EXPECT_EQ(got.GetLevelMin(p), 0.0);
        EXPECT_EQ(got.GetLevelMax(p), 4095.0);
    }

    // The summary lists all three targets but counts two as failed: the automatic-gain flag is a
    // note on an image that was developed.
    const std::string summary = batch.Summary();
    EXPECT_EQ(summary,
              "以下を確認ください。\n\n処理できなかった画像 ： 2 / 3 枚\n\n"
              "[1 ： plain.fts]\n\u3000\u30FB対象画像はRAW画像ではありません\n"
              "[2 ： bayer.fts]\n\u3000\u30FB撮影時のホワイトバランスを取得できませんでしたので自動で処理しました\n"
              "[3 ： honeycomb.fts]\n\u3000\u30FB対象画像のRAWの種類と選択されたカラーフィルターの種類が不一致です");
}

TEST_F(BayerRun, AutomaticPatternWithoutHeaderOrCameraFails) {
    // Each choice below is refused before the mosaic is developed, so one image serves all the
    // calls.
    batch.m_nFilter = 0;
    EXPECT_EQ(batch.ImageDispose(*bayer.image), BayerBatch::kNoAutoPattern);
    batch.m_nFilter = 2;
    EXPECT_EQ(batch.ImageDispose(*bayer.image), BayerBatch::kBadFilterChoice);
    batch.m_nFilter = 1;
    batch.m_nFilterManual = 14;  // GRGB on a Bayer mosaic
    EXPECT_EQ(batch.ImageDispose(*bayer.image), BayerBatch::kKindMismatch);
    batch.m_nFilterManual = 0;
    EXPECT_EQ(batch.ImageDispose(*bayer.image), BayerBatch::kNoPattern);
    batch.m_nFilterManual = 7;
    EXPECT_EQ(batch.ImageDispose(*bayer.image), BayerBatch::kUnknownKind);
    EXPECT_TRUE(bayer.image->IsBayerImage());  // nothing developed
}

TEST_F(BayerRun, AFileThatCannotBeReadIsRecordedAndADevelopedRunHasNoSummary) {
    batch.Frame().Targets().m_bShowErrors = 0;
    batch.Frame().Targets().AddFile("/nonexistent/frame.fts");
    ASSERT_TRUE(batch.Run());
    ASSERT_EQ(batch.Results().size(), 1u);
    EXPECT_EQ(batch.Results()[0].result, BayerBatch::kNoImage);

    BayerBatch clean(Manager());
    clean.m_nFilter = 1;
    (void)CRegistry::Write(clean.CorrectSection(), "WBGainValue", 1, 1);  // automatic: no warning
    // The bayer image gave kAutoGainsUsed under the default setting; with automatic gains chosen
    // it leaves no entry, so both Results and the summary stay empty.
    clean.Frame().Targets().AddImage(&bayer);
    ASSERT_TRUE(clean.Run());
    EXPECT_TRUE(clean.Results().empty());
    EXPECT_EQ(clean.Summary(), "");
}

// With the thumbnail-colour option the preview of a camera-raw source sets
// the colour tone; a source without a preview, or not a camera-raw file,
// keeps the mosaic's display range.
TEST_F(BayerRun, ThumbnailColourFollowsTheRawFilesPreview) {
    lumivex::dng::RegisterDngLibrary();
    const std::filesystem::path dir = lumivex::test::MakeTempDir("bayerthumb");
    const auto made = lumivex::test::RunChild({LUMIVEX_PYTHON, DNG_FIXTURE_SCRIPT, dir.string()});
    ASSERT_EQ(made.exit_code, 0) << made.out;
    tagImgRawToRgb_InterfaceDevParam param = CImgRawToRgbBase::DefaultDevParam();
    // Reads the current options with 0 and writes them back with 1, so ThumbnailAdjust is the only
    // one that changes.
    BayerBatch::UpdateRegistry2(batch.CorrectSection(), 0, &param);
    param.ThumbnailAdjust = 1;
    BayerBatch::UpdateRegistry2(batch.CorrectSection(), 1, &param);

    const std::string withPreview = (dir / "preview.dng").string();
    CZylImage preview;
    CReadParam read;
    read.SetFileTypeDefaulted(withPreview);
    int autoLevel = 0;
    ASSERT_EQ(CZylImageIO::ReadViewImage(Manager(), &preview, withPreview, &read, DataTypeReal32, &autoLevel, 0, 0, 1),
              1);
    for (const std::string source : {withPreview, (dir / "cfa_rggb.dng").string(), std::string("/data/bayer.fts")}) {
        auto image = Mosaic(true, false, 2);
        // Only the file name differs between the cases; the pixels are the same mosaic. The name
        // decides whether a preview is found, so tone is true for the first source alone.
        image->SetOrgFileName(source);
        const bool tone = source == withPreview;
        const auto expected = Developed(*image, tone ? &preview : nullptr);
        EXPECT_EQ(batch.ImageDispose(*image), BayerBatch::kAutoGainsUsed) << source;
        ExpectSamePixels(*image, *expected);
        for (int p = 0; p < 3; ++p) {
            EXPECT_EQ(image->GetLevelMin(p), tone ? expected->GetLevelMin(p) : 0.0) << source;
            EXPECT_EQ(image->GetLevelMax(p), tone ? expected->GetLevelMax(p) : 4095.0) << source;
        }
        // Guards the check above: if the tone left the upper level at 4095, the cases would look
        // alike.
        if (tone) EXPECT_NE(image->GetLevelMax(0), 4095.0);
    }
    lumivex::ImageReaders::Reset();
}

}  // namespace
