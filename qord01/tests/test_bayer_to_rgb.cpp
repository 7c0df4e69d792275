// The Bayer-to-RGB dialog's model and window-less host: the script line and
// its display text written out by hand, the read-back rules, the records the
// development is called with, a replayed line against the development
// called directly with the replay's messages, and the thumbnail tone of a
// DNG's preview against a numpy model.
#include "ChildProcess.h"
#include "DialogFakes.h"
#include "ImageTestSupport.h"
#include "LeadingNames.h"
#include "TestSupport.h"

#include "qorcim/Header.h"
#include "qorcim/ImageHistoryNode.h"
#include "qordng/Dng.h"
#include "qordng/DngLibrary.h"
#include "qorios/ImageReaders.h"
#include "qord01/BayerToRgbModel.h"
#include "qord01/ReplayDialogs.h"
#include "qorimg/ImgBayerToRgb.h"
#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <locale>
#include <random>

namespace {

using lumivex::CRegistry;
using lumivex::dlg::BayerToRgbHost;
using lumivex::dlg::BayerToRgbModel;
using Policy = CVmManager::AllocationPolicy;

// Makes a one-plane mosaic of seeded random values. The policy picks one of two long-lived
// managers, and it matters to the tests: with FixedSize the Bayer records carry a margin of 3,
// with PerPlane none.
std::shared_ptr<CZylImage> Mosaic(Policy policy, int w, int h, std::uint32_t seed) {
    static auto fixed = lumivex::test::MakeManager(Policy::FixedSize);
    static auto plane = lumivex::test::MakeManager(Policy::PerPlane);
    auto image =
        std::make_shared<CZylImage>(policy == Policy::FixedSize ? fixed : plane, DataTypeReal32, w, h, 1, 1.0, 0.0, 1);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(100.f, 4000.f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image->SetPixelGrayRaw(x, y, d(rng), 0);
    (void)image->SetLevel(0, 50.0, 4095.0);
    // The flag marks the image as undeveloped. Develop clears it on success and leaves it set on a
    // refusal, and the tests check both.
    image->SetBayerImage(true);
    return image;
}

TEST(BayerToRgbModel, ScriptLineAndDisplayText) {
    using V = eIMGRAWTORGB_WBGAIN_VALUE;
    using M = eIMGRAWTORGB_SUBMINCOUNT_METHOD;
    // The rows show which items depend on others. Mode 0 writes PixelOrder=Auto whatever the
    // pattern; Direction appears for honeycomb patterns but not for Bayer ones; the curve value
    // needs the curve method, and the three gains need the manual mode.
    struct Case {
        int output, mode;
        CFAPattern pattern;
        int direction, wb;
        eIMGRAWTORGB_WBGAIN_METHOD method;
        V value;
        int gamma;
        M sub;
        int thumb;
        const char* line;
        const char* display;
    };
    const auto curve = eIMGRAWTORGB_WBGAIN_METHOD::CURVE, linear = eIMGRAWTORGB_WBGAIN_METHOD::LINEAR;
    const Case cases[] = {
        {0, 0, CFAPattern::RGGB, 2, 1, curve, V::AS_SHOT, 0, M::BY_WHITE_BALANCE, 0,
         "BayerToRGB Output=Color PixelOrder=Auto WhiteBalance=True WBMethod=Curve WBMethodCurve=1.78 "
         "WBMode=FromImage SubMinCount=DependWBGain CorrectByThumbnail=False",
         "ベイヤー・RGB変換 出力=カラー画像 配列=自動認識  WB調整(方式)=曲線 WB調整(曲線値)=1.78 "
         "WB調整(値)=撮影時 最小値減算=ホワイトバランス調整に依存 サムネイル色調=なし"},
        {1, 1, CFAPattern::HC_GBGR, 0, 1, linear, V::MANUAL, 1, M::PER_COLOR, 1,
         "BayerToRGB Output=GrayScale PixelOrder=hGBGR Direction=Horz WhiteBalance=True WBMethod=Linear "
         "WBMode=Manual WBModeValue=2,1,0.5 Gamma=2.2 SubMinCount=Color CorrectByThumbnail=True",
         "ベイヤー・RGB変換 出力=モノクロ画像 配列=ハニカム(GBGR) 展開方向=水平  WB調整(方式)=線形  "
         "WB調整(値・手動)=2,1,0.5 ガンマ調整値=2.2 最小値減算=色別 サムネイル色調=あり"},
        {0, 1, CFAPattern::HC_RGBG, 2, 0, curve, V::AUTO, 0, M::NONE, 0,
         "BayerToRGB Output=Color PixelOrder=hRGBG Direction=HorzVert WhiteBalance=False SubMinCount=Non "
         "CorrectByThumbnail=False",
         "ベイヤー・RGB変換 出力=カラー画像 配列=ハニカム(RGBG) 展開方向=水平・垂直 WB調整=行わない "
         "最小値減算=しない サムネイル色調=なし"},
        {0, 1, CFAPattern::GBRG, 1, 1, curve, V::AUTO, 0, M::COMMON, 0,
         "BayerToRGB Output=Color PixelOrder=GBRG WhiteBalance=True WBMethod=Curve WBMethodCurve=1.78 WBMode=Auto "
         "SubMinCount=Common CorrectByThumbnail=False",
         "ベイヤー・RGB変換 出力=カラー画像 配列=ベイヤー(GBRG)  WB調整(方式)=曲線 WB調整(曲線値)=1.78 "
         "WB調整(値)=自動 最小値減算=共通 サムネイル色調=なし"},
    };
    for (const Case& c : cases) {
        BayerToRgbModel m;
        m.output = c.output;
        m.filterMode = c.mode;
        m.pattern = c.pattern;
        m.direction = c.direction;
        auto& s = m.Settings();
        s.WBGain = c.wb;
        s.WBGainMethod = c.method;
        s.WBGainValue = c.value;
        // The gains and the gamma value are set in each row, though the text shows them just where
        // manual mode or gamma is on. The other rows thereby prove that unused values stay out of
        // the line.
        s.WBGainValueR = 2.0;
        s.WBGainValueG = 1.0;
        s.WBGainValueB = 0.5;
        s.Gamma = c.gamma;
        s.GammaValue = 2.2;
        s.SubMinCountMethod = c.sub;
        s.ThumbnailAdjust = c.thumb;
        const std::string line = m.ScriptLine();
        EXPECT_EQ(line, c.line);
        EXPECT_EQ(BayerToRgbModel::ScriptToCmd(line), c.display);

        // The line reads back to the same line.
        BayerToRgbModel back;
        // SetScriptParam takes what follows the command name, so the name is cut off and the
        // leading space stays, as in a replay.
        back.SetScriptParam(line.substr(std::string("BayerToRGB").size()), nullptr);
        // A line with Auto does not name the pattern, so it is carried over by hand before the two
        // models are compared.
        if (c.mode == 0) back.pattern = c.pattern;
        EXPECT_EQ(back.ScriptLine(), line);
    }
}

TEST(BayerToRgbModel, ReadBackDefaultsOfMissingOrOddItems) {
    struct Case {
        const char* params;
        int wb, gamma, direction, output;
        CFAPattern pattern;
        double r, g, b;
        eIMGRAWTORGB_SUBMINCOUNT_METHOD sub;
    };
    using M = eIMGRAWTORGB_SUBMINCOUNT_METHOD;
    // Missing and unknown items fall back alike: no direction gives 2, XYZW gives RGGB, and
    // SubMinCount=Odd gives BY_WHITE_BALANCE. WhiteBalance=yes still counts as on, and a Gamma
    // item switches gamma on by being there.
    const Case cases[] = {
        {" PixelOrder=hGRGB", 1, 0, 2, 0, CFAPattern::HC_GRGB, 9, 9, 9, M::BY_WHITE_BALANCE},
        {" Output=grayscale PixelOrder=bggr WBMode=Manual WBModeValue=3,4", 1, 0, 2, 1, CFAPattern::BGGR, 1, 1, 1,
         M::BY_WHITE_BALANCE},
        {" PixelOrder=XYZW WhiteBalance=yes WBMode=manual WBModeValue=1.5,2,0.25 Direction=vert SubMinCount=Odd", 1, 0,
         1, 0, CFAPattern::RGGB, 1.5, 2, 0.25, M::BY_WHITE_BALANCE},
        {" PixelOrder=Auto WhiteBalance=false Gamma=1.8 SubMinCount=non", 0, 1, 2, 0, CFAPattern::RGGB, 9, 9, 9,
         M::NONE},
    };
    for (const Case& c : cases) {
        BayerToRgbModel m;
        // None of the lines contains 9, so a 9 afterwards means the gains were not touched. The
        // manual line with just two values gives 1, 1, 1: an incomplete list is replaced as a
        // whole, and its 3 and 4 are not used.
        m.Settings().WBGainValueR = m.Settings().WBGainValueG = m.Settings().WBGainValueB = 9.0;
        m.SetScriptParam(c.params, nullptr);
        EXPECT_EQ(m.Settings().WBGain, c.wb) << c.params;
        EXPECT_EQ(m.Settings().Gamma, c.gamma) << c.params;
        EXPECT_EQ(m.direction, c.direction) << c.params;
        EXPECT_EQ(m.output, c.output) << c.params;
        EXPECT_EQ(m.pattern, c.pattern) << c.params;
        EXPECT_EQ(m.Settings().WBGainValueR, c.r) << c.params;
        EXPECT_EQ(m.Settings().WBGainValueG, c.g) << c.params;
        EXPECT_EQ(m.Settings().WBGainValueB, c.b) << c.params;
        EXPECT_EQ(m.Settings().SubMinCountMethod, c.sub) << c.params;
    }
}

TEST(BayerToRgbModel, DevelopmentRecordsMarginsGainsAndLevels) {
    struct Case {
        Policy policy;
        eIMGRAWTORGB_WBGAIN_VALUE value;
        CFAPattern pattern;
        int margin;
        double gains[4];
    };
    using V = eIMGRAWTORGB_WBGAIN_VALUE;
    // As shot copies the header's sites; manual lays red, green, blue out
    // over the pattern's sites.
    const Case cases[] = {
        {Policy::FixedSize, V::AS_SHOT, CFAPattern::RGGB, 3, {1.9, 1.0, 1.1, 1.6}},
        {Policy::PerPlane, V::MANUAL, CFAPattern::RGGB, 0, {2.0, 1.0, 1.0, 0.5}},
        {Policy::PerPlane, V::MANUAL, CFAPattern::BGGR, 0, {0.5, 1.0, 1.0, 2.0}},
        {Policy::FixedSize, V::MANUAL, CFAPattern::GRBG, 3, {1.0, 2.0, 0.5, 1.0}},
    };
    for (const Case& c : cases) {
        auto image = Mosaic(c.policy, 12, 10, 3);
        // The four site gains all differ, so two exchanged sites would be noticed.
        const double shot[4] = {1.9, 1.0, 1.1, 1.6};
        image->GetHeader()->SetWBShootingGainBayer(shot);
        // This marks the header as carrying shooting gains. Without the mark AdjustForHeader turns
        // as-shot into automatic.
        image->GetHeader()->SetWBShootingGain(1);
        BayerToRgbModel m;
        m.filterMode = 1;
        m.pattern = c.pattern;
        m.Settings().WBGainValue = c.value;
        // Manual gains follow the pattern's sites: red 2, green 1 and blue 0.5 become 1, 2, 0.5, 1
        // for GRBG and 0.5, 1, 1, 2 for BGGR. Green is not set here, so the expected 1.0 is the
        // model's own value.
        m.Settings().WBGainValueR = 2.0;
        m.Settings().WBGainValueB = 0.5;
        m.Settings().WBGainMethod = eIMGRAWTORGB_WBGAIN_METHOD::LINEAR;
        int calls = 0;
        // bayerDo is the function Develop calls for Bayer patterns. Replacing it lets the test
        // look at the record and decide the result; the counter makes sure that the checks inside
        // really ran.
        m.bayerDo = [&](CZylImage& target, const tagBayerStruct& a, CZylImage*) {
            ++calls;
            for (int k = 0; k < 4; ++k) EXPECT_EQ(a.cut_exterior[k], c.margin);
            for (int k = 0; k < 4; ++k) EXPECT_DOUBLE_EQ(a.cfa_gain[k], c.gains[k]) << k;
            EXPECT_EQ(static_cast<int>(a.cfa), static_cast<int>(c.pattern));
            EXPECT_EQ(a.manufacturer_curve, 0);
            EXPECT_EQ(a.gain_correction, 1);
            // A three-plane result with its own levels.
            CZylImage colour(target.VmManager(), DataTypeReal32, 12, 10, 3, 1.0, 0.0, 1);
            // The levels 0 to 1 and the Bayer flag set below are wrong for a finished result on
            // purpose. The checks after Develop then show that it put the mosaic's 50 to 4095 back
            // on each plane and cleared the flag.
            for (int p = 0; p < 3; ++p) (void)colour.SetLevel(p, 0.0, 1.0);
            static_cast<CZylImage&>(target) = colour;
            target.SetBayerImage(true);
            return 1;
        };
        // Develop works on the image in place and takes the untouched mosaic as a separate
        // argument, so a copy is made first.
        CZylImage source(*image);
        ASSERT_EQ(m.Develop(*image, source), 1);
        EXPECT_EQ(calls, 1);
        ASSERT_EQ(image->GetPlanes(), 3);
        for (int p = 0; p < 3; ++p) {
            EXPECT_EQ(image->GetLevelMin(p), 50.0);
            EXPECT_EQ(image->GetLevelMax(p), 4095.0);
        }
        EXPECT_FALSE(image->IsBayerImage());
        EXPECT_FALSE(image->IsHoneyCombImage());
    }

    // Neither kind, or a failed development: refused, the image as it was.
    BayerToRgbModel m;
    auto image = Mosaic(Policy::PerPlane, 8, 8, 4);
    CZylImage source(*image);
    // NONE belongs to neither the Bayer nor the honeycomb patterns, so there is no development to
    // call.
    m.pattern = CFAPattern::NONE;
    EXPECT_EQ(m.Develop(*image, source), 0);
    m.pattern = CFAPattern::RGGB;
    m.bayerDo = [](CZylImage&, const tagBayerStruct&, CZylImage*) { return 0; };
    EXPECT_EQ(m.Develop(*image, source), 0);
    // The second refusal comes after the development was called, so Develop must not clear the
    // flag before it knows the result.
    EXPECT_TRUE(image->IsBayerImage());
    EXPECT_EQ(image->GetPlanes(), 1);
}

TEST(BayerToRgbModel, ResultOriginIsTheCutMarginOnlyForAWindowOfTheMosaic) {
    // The blend after the development meets each result pixel with the
    // mosaic pixel under it: known only when the result is the mosaic less
    // its margins.
    struct Case {
        const char* name;
        CFAPattern pattern;
        eBAYER_DISPOSEMETHOD dispose;
        int width, height;  // of the result; 0 keeps the mosaic's
        std::optional<CPoint> origin;
    };
    const auto normal = eBAYER_DISPOSEMETHOD::NORMAL, roundUp = eBAYER_DISPOSEMETHOD::ROUNDUP;
    // With the FixedSize policy the Bayer margin is 3 a side, so a 16 pixel mosaic has to shrink
    // to 16 - 2 * 3 = 10 for the origin (3, 3). A result of 12 does not fit that margin, and the
    // half size of 8 is no window of the mosaic at all.
    const Case cases[] = {
        {"Bayer less 3 a side", CFAPattern::RGGB, normal, 10, 10, CPoint{3, 3}},
        {"round-up half size", CFAPattern::RGGB, roundUp, 8, 8, std::nullopt},
        {"honeycomb less 8 a side", CFAPattern::HC_BGRG, normal, 0, 0, std::nullopt},
        {"Bayer of another size", CFAPattern::RGGB, normal, 12, 12, std::nullopt},
    };
    for (const Case& c : cases) {
        auto image = Mosaic(Policy::FixedSize, 16, 16, 6);
        CZylImage source(*image);
        BayerToRgbModel m;
        m.pattern = c.pattern;
        m.Settings().DisposeMethod = c.dispose;
        // The conditional covers the whole expression: width 0 succeeds without touching the
        // target, and any other width succeeds if both changes do.
        const auto resize = [&](CZylImage& target) {
            return c.width == 0 || (target.ChangePlanes(3) && target.ChangeSize(c.width, c.height)) ? 1 : 0;
        };
        // Both functions are replaced in each row, and the pattern decides which of them Develop
        // calls.
        m.bayerDo = [&](CZylImage& target, const tagBayerStruct&, CZylImage*) { return resize(target); };
        m.honeycombDo = [&](CZylImage& target, const tagHoneyCombStruct&, CZylImage*) { return resize(target); };
        ASSERT_EQ(m.Develop(*image, source), 1) << c.name;
        EXPECT_EQ(m.ResultOrigin().has_value(), c.origin.has_value()) << c.name;
        // The coordinates are compared just when both sides have an origin; the line above has
        // already reported a difference in presence.
        if (c.origin && m.ResultOrigin()) {
            EXPECT_EQ(m.ResultOrigin()->x, c.origin->x) << c.name;
            EXPECT_EQ(m.ResultOrigin()->y, c.origin->y) << c.name;
        }
    }
}

// The dialog counts its radios from 0 and the development record its directions from 1, so radios
// 0, 1, 2 must arrive as 1, 2, 3.
TEST(BayerToRgbModel, HoneycombDirectionIsRadioPlusOne) {
    auto image = Mosaic(Policy::PerPlane, 16, 16, 5);
    CZylImage source(*image);
    for (int radio = 0; radio < 3; ++radio) {
        BayerToRgbModel m;
        m.pattern = CFAPattern::HC_BGRG;
        m.direction = radio;
        // Both start at -1, so a function that was never called cannot pass the checks.
        int direction = -1, margin = -1;
        m.honeycombDo = [&](CZylImage&, const tagHoneyCombStruct& a, CZylImage*) {
            direction = static_cast<int>(a.direction);
            margin = a.cut_exterior[0];
            return 1;
        };
        ASSERT_EQ(m.Develop(*image, source), 1);
        EXPECT_EQ(direction, radio + 1);
        // The honeycomb margin is 8 even with the PerPlane policy, where a Bayer development gets
        // 0.
        EXPECT_EQ(margin, 8);
    }
}

TEST(BayerToRgbHost, ReplayMatchesTheDevelopmentAndKeepsStoredSettings) {
    const std::string section = std::string(BayerToRgbModel::kSection) + BayerToRgbModel::kCorrectSuffix;
    // The stored gain mode and gamma are both 0, while the script line asks for manual gains and a
    // gamma of 1.5. If the replay saved its settings, the reads at the end would not find 0.
    ASSERT_TRUE(CRegistry::Write(section, "WBGainValue", 0, CRegistry::TYPE_INT));
    ASSERT_TRUE(CRegistry::Write(section, "Gamma", 0, CRegistry::TYPE_BOOL));

    auto image = Mosaic(Policy::FixedSize, 14, 12, 7);
    // The same mosaic is developed directly with a record written by hand, which gives the pixels
    // the replay has to match.
    CImgBayerToRgb direct;
    static_cast<CZylImage&>(direct) = *image;
    tagBayerStruct a{};
    a.cfa = BayerCFA::GBRG;
    // This is the margin the model passes for a FixedSize mosaic.
    for (auto& m : a.cut_exterior) m = 3;
    // These are the line's WBModeValue=2,1,0.5 laid over GBRG: green 1, blue 0.5, red 2, green 1.
    // The record holds just a pointer to the array, so the array must live until Do has returned.
    double gains[4] = {1.0, 0.5, 2.0, 1.0};
    a.gain_correction = 1;
    a.cfa_gain = gains;
    a.use_post_gamma = 1;
    a.post_gamma = 1.5;
    a.pre_gamma = 1.78;
    ASSERT_EQ(direct.Do(a, 0), 1);

    const auto* row = lumivex::dlg::FindReplayDialog("BayerToRGB");
    ASSERT_NE(row, nullptr);
    auto dialog = row->make();
    // The table hands out the common dialog type; the cast checks that the name leads to this host
    // and not to another dialog.
    auto* host = dynamic_cast<BayerToRgbHost*>(dialog.get());
    ASSERT_NE(host, nullptr);
    host->Set(nullptr, image, std::make_shared<CZylImage>(), nullptr, 0, 1);
    std::string params =
        " Output=Color PixelOrder=GBRG WhiteBalance=True WBMethod=Linear WBMode=Manual WBModeValue=2,1,0.5 "
        "Gamma=1.5 SubMinCount=Non CorrectByThumbnail=False";
    // The three calls must come in this order, and 1 from each means that the step was carried
    // out.
    ASSERT_EQ(host->PreScriptProc(), 1);
    ASSERT_EQ(host->ScriptProc(params), 1);
    ASSERT_EQ(host->AfterScriptProc(), 1);
    ASSERT_EQ(image->GetPlanes(), 3);
    for (int p = 0; p < 3; ++p) {
        EXPECT_EQ(image->GetLevelMin(p), 50.0);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 14; ++x)
                ASSERT_EQ(image->GetPixelGrayRaw(x, y, p), direct.GetPixelGrayRaw(x, y, p)) << x << "," << y;
    }
    ASSERT_TRUE(image->HistoryNode());
    EXPECT_EQ(image->HistoryNode()->name(), "bayer_to_rgb");

    // The line changed only the run's record.
    int value = -1, gamma = -1;
    // The variables start at -1 and the default is 5, so a 0 can come just from the stored entry.
    ASSERT_TRUE(CRegistry::Read(section, "WBGainValue", 5, &value, CRegistry::TYPE_INT));
    ASSERT_TRUE(CRegistry::Read(section, "Gamma", 5, &gamma, CRegistry::TYPE_BOOL));
    EXPECT_EQ(value, 0);
    EXPECT_EQ(gamma, 0);

    // A colour image is not developed again.
    std::string again = params;
    EXPECT_EQ(host->ScriptProc(again), 0);
}

TEST(BayerToRgbModel, GainlessHeaderTurnsAsShotIntoAutomaticForTheRunOnly) {
    auto image = Mosaic(Policy::PerPlane, 8, 8, 9);
    BayerToRgbModel m;
    m.Settings().WBGainValue = eIMGRAWTORGB_WBGAIN_VALUE::AS_SHOT;
    // The random mosaic's header was never marked as having shooting gains, so there is nothing
    // for as-shot to use.
    m.AdjustForHeader(*image);
    EXPECT_EQ(m.Settings().WBGainValue, eIMGRAWTORGB_WBGAIN_VALUE::AUTO);
    // The text state has to change together with the setting, or the two would name different
    // modes.
    EXPECT_EQ(m.StringState().WBGainValue, CImgRawToRgbBase::GetStringWBGainValue(eIMGRAWTORGB_WBGAIN_VALUE::AUTO));
    image->GetHeader()->SetWBShootingGain(1);
    // A second model is needed because m already holds AUTO. This one must keep as-shot once the
    // header is marked.
    BayerToRgbModel shot;
    shot.AdjustForHeader(*image);
    EXPECT_EQ(shot.Settings().WBGainValue, eIMGRAWTORGB_WBGAIN_VALUE::AS_SHOT);
}

}  // namespace

namespace {

// A main window whose answer to message 1166 the test can choose.
class AnsweringMain : public dcmtest::FakeMain {
public:
    dcmtest::msg::LRESULT users = 0;
    dcmtest::msg::LRESULT on_message(std::uint32_t m, dcmtest::msg::WPARAM w, dcmtest::msg::LPARAM l) override {
        // The base class gets each message first, 1166 included, so its own handling still takes
        // place; just the returned answer is exchanged.
        const auto base = FakeMain::on_message(m, w, l);
        return m == 1166 ? users : base;
    }
};

// The numpy model's display ranges for a developed image and the JPEG of
// its view image.
std::vector<std::pair<double, double>> ToneOracle(const CZylImage& developed, const std::filesystem::path& jpeg) {
    const auto dir = lumivex::test::MakeTempDir("thumbnail-tone");
    {
        std::ofstream in(dir / "in.txt");
        in.imbue(std::locale::classic());
        // Nine significant digits are enough to bring a 32-bit float back exactly.
        in.precision(9);
        in << developed.GetWidth() << ' ' << developed.GetHeight() << ' ' << jpeg.string() << '\n';
        // The values go plane after plane, then by row and column, following the header line with
        // the two sizes and the path of the JPEG.
        for (int p = 0; p < 3; ++p)
            for (int y = 0; y < developed.GetHeight(); ++y)
                for (int x = 0; x < developed.GetWidth(); ++x) in << developed.GetPixelGrayRaw(x, y, p) << '\n';
    }
    const auto run =
        lumivex::test::RunChild({LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qord01/tests/thumbnail_tone_oracle.py", "tone",
                                 (dir / "in.txt").string(), (dir / "out.txt").string()});
    // This function returns a value, so a fatal ASSERT is not possible here. A failed run gives an
    // empty list, which the caller's check for three ranges catches.
    EXPECT_EQ(run.exit_code, 0) << run.out;
    std::ifstream out(dir / "out.txt");
    out.imbue(std::locale::classic());
    std::vector<std::pair<double, double>> ranges;
    // One pair of low and high is read for each plane until the numbers end.
    for (double lo, hi; out >> lo >> hi;) ranges.emplace_back(lo, hi);
    return ranges;
}

}  // namespace

// With the thumbnail tone on, the development of a DNG's mosaic takes the
// tone of the file's preview (whose colours are nothing like the mosaic's
// ramp): its pixels are the plain development's and its display ranges the
// numpy model's of the preview. A DNG without a preview, or the option off,
// keeps the mosaic's range on every plane.
TEST(BayerToRgbModel, ThumbnailToneTakesTheRawFilesViewImage) {
    lumivex::dng::RegisterDngLibrary();
    const auto dir = lumivex::test::MakeTempDir("bayer-thumbnail");
    const auto made = lumivex::test::RunChild({LUMIVEX_PYTHON, DNG_FIXTURE_SCRIPT, dir.string()});
    ASSERT_EQ(made.exit_code, 0) << made.out;
    static auto manager = lumivex::test::MakeManager(Policy::PerPlane);
    // The flag tone says whether the preview should be used. That takes both the option and a file
    // that has a preview, so the other two cases each lack one of the two.
    struct Case {
        const char* file;
        bool option;
        bool tone;
    };
    for (const Case c :
         {Case{"preview.dng", true, true}, Case{"preview.dng", false, false}, Case{"cfa_rggb.dng", true, false}}) {
        SCOPED_TRACE(std::string(c.file) + (c.option ? " on" : " off"));
        auto image = std::make_shared<CZylImage>();
        // Read reports success as 0, whereas Develop reports it as 1.
        ASSERT_EQ(CDng::Read(manager, image.get(), dir / c.file, 0, RawReadType::RAW, nullptr), 0);
        ASSERT_EQ(image->GetPlanes(), 1);
        (void)image->SetLevel(0, 100.0, 3000.0);
        CZylImage source(*image);
        BayerToRgbModel m;
        m.filterMode = 1;
        m.pattern = CFAPattern::RGGB;
        m.Settings().ThumbnailAdjust = c.option ? 1 : 0;
        CZylImage plain(source);
        {
            // A second model develops a copy of the same mosaic without asking for the thumbnail
            // tone, which gives the reference pixels.
            BayerToRgbModel without;
            without.filterMode = 1;
            without.pattern = CFAPattern::RGGB;
            ASSERT_EQ(without.Develop(plain, source), 1);
        }
        bool viewed = false;
        // The wrapper notes what Develop passed and then runs the real development. The capture
        // copies the current function before the assignment replaces it; calling m.bayerDo from
        // inside would call the wrapper itself without end.
        m.bayerDo = [&, inner = m.bayerDo](CZylImage& target, const tagBayerStruct& a, CZylImage* from) {
            viewed = a.thumbnail_adjust == 1 && a.thumbnail_image != nullptr;
            return inner(target, a, from);
        };
        ASSERT_EQ(m.Develop(*image, source), 1);
        EXPECT_EQ(viewed, c.tone);
        ASSERT_EQ(image->GetPlanes(), 3);
        for (int p = 0; p < 3; ++p)
            for (int y = 0; y < image->GetHeight(); ++y)
                for (int x = 0; x < image->GetWidth(); ++x)
                    ASSERT_EQ(image->GetPixelGrayRaw(x, y, p), plain.GetPixelGrayRaw(x, y, p)) << p << "," << x;
        // Without the tone, the 100 and 3000 set on the mosaic must be found on the three planes.
        if (!c.tone) {
            for (int p = 0; p < 3; ++p) {
                EXPECT_EQ(image->GetLevelMin(p), 100.0);
                EXPECT_EQ(image->GetLevelMax(p), 3000.0);
            }
            continue;
        }
        const auto ranges = ToneOracle(*image, dir / "preview.jpg");
        ASSERT_EQ(ranges.size(), 3u);
        for (int p = 0; p < 3; ++p) {
            const double span = ranges[std::size_t(p)].second - ranges[std::size_t(p)].first;
            // The tolerance is a millionth of the plane's own range, so it follows the scale of
            // the data.
            EXPECT_NEAR(image->GetLevelMin(p), ranges[std::size_t(p)].first, 1e-6 * span) << p;
            EXPECT_NEAR(image->GetLevelMax(p), ranges[std::size_t(p)].second, 1e-6 * span) << p;
        }
        // Each plane's own tone: the preview's colours are not one grey.
        EXPECT_NE(image->GetLevelMax(0) - image->GetLevelMin(0), image->GetLevelMax(2) - image->GetLevelMin(2));
    }
    lumivex::ImageReaders::Reset();
}

// The thumbnail tone reads the view image of the file the source's name led
// to when it was read, not the name again: after the working folder changes
// (to one holding a file of that name without a preview) and after a link
// on the name's way is renamed.
TEST(BayerToRgbModel, ThumbnailToneReadsTheFileTheNameLedTo) {
    namespace fs = std::filesystem;
    lumivex::dng::RegisterDngLibrary();
    const auto dir = lumivex::test::MakeTempDir("bayer-thumbnail-names");
    const auto made = lumivex::test::RunChild({LUMIVEX_PYTHON, DNG_FIXTURE_SCRIPT, dir.string()});
    ASSERT_EQ(made.exit_code, 0) << made.out;
    fs::create_directories(dir / "deep");
    // Two files now share the name own.dng: the one in deep has a preview, the one above it has
    // none. Which of them was opened can thus be told from whether a thumbnail arrives.
    fs::rename(dir / "preview.dng", dir / "deep" / "own.dng");
    fs::copy_file(dir / "cfa_rggb.dng", dir / "own.dng");  // no preview
    static auto manager = lumivex::test::MakeManager(Policy::PerPlane);
    // The image is declared outside because one lambda reads it and the other develops it after
    // the name has come to lead elsewhere.
    std::shared_ptr<CZylImage> image;
    // The lambda returns nothing, which lets it use ASSERT. A failure there leaves just the
    // lambda.
    const auto read = [&](const std::string& name) {
        image = std::make_shared<CZylImage>();
        ASSERT_EQ(CDng::Read(manager, image.get(), name, 0, RawReadType::RAW, nullptr), 0);
    };
    lumivex::test::ForEachNameThatLeadsElsewhere(dir, ".dng", read, [&] {
        ASSERT_EQ(image->GetPlanes(), 1);
        CZylImage source(*image);
        BayerToRgbModel m;
        m.filterMode = 1;
        m.pattern = CFAPattern::RGGB;
        m.Settings().ThumbnailAdjust = 1;
        bool viewed = false;
        // As in the test before, the wrapper copies the real function first, records whether a
        // thumbnail came along and passes the call on.
        m.bayerDo = [&, inner = m.bayerDo](CZylImage& target, const tagBayerStruct& a, CZylImage* from) {
            viewed = a.thumbnail_adjust == 1 && a.thumbnail_image != nullptr;
            return inner(target, a, from);
        };
        ASSERT_EQ(m.Develop(*image, source), 1);
        // A thumbnail can come just from the file in deep, so this fails if the name was looked up
        // a second time and led to the other file.
        EXPECT_TRUE(viewed);
    });
    lumivex::ImageReaders::Reset();
}

// The replay asks about masks and other documents' mask references before
// (1166, then 1167 on Yes; No skips the step) and tells the main window that
// the image changed kind after (1200).
TEST(BayerToRgbHost, ReplayAsksAboutMaskUsersAndReportsTheNewKind) {
    struct Case {
        dcmtest::msg::LRESULT users;
        int pre;
        bool released;
    };
    // IDNO makes PreScriptProc return 0 and ends the step, IDYES lets it go on after one 1167, and
    // 0 goes on without a 1167.
    for (const Case& c : {Case{lumivex::IDNO, 0, false}, Case{lumivex::IDYES, 1, true}, Case{0, 1, false}}) {
        // Window, document and host are made anew for each case, so the message counts below
        // belong to that case alone.
        AnsweringMain main;
        main.users = c.users;
        dcmtest::FakeDoc doc;
        auto image = Mosaic(Policy::PerPlane, 14, 12, 9);
        BayerToRgbHost host;
        host.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 0, 1);
        EXPECT_EQ(host.PreScriptProc(), c.pre);
        EXPECT_EQ(main.Count(1166), 1);
        EXPECT_EQ(main.Count(1167), c.released ? 1 : 0);
        if (!c.pre) continue;
        // The change of kind must not be announced before the development has taken place.
        EXPECT_EQ(main.Count(1200), 0);
        std::string params = " Output=Color PixelOrder=RGGB WhiteBalance=False SubMinCount=Non";
        ASSERT_EQ(host.ScriptProc(params), 1);
        ASSERT_EQ(host.AfterScriptProc(), 1);
        EXPECT_EQ(main.Count(1200), 1);
        const auto sent = main.Codes(1200);
        ASSERT_EQ(sent.size(), 1u);
        // The message carries the document as a pointer to its interface. The cast to that base
        // comes first because a base's address can differ from the address of the object itself,
        // and the receiver would then get the wrong one.
        EXPECT_EQ(sent[0], reinterpret_cast<dcmtest::msg::WPARAM>(static_cast<CLumivexDocInterface*>(&doc)));
        EXPECT_EQ(image->GetPlanes(), 3);
    }
}
