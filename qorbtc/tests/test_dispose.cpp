// The single-frame development: an RGGB mosaic with a dark and a flat
// against the same operations called by hand, the flow of images between
// instrumented stages for every combination of stages, the argument check,
// an abort at each check and the progress sequence.
#include "qorbtc/ImgRawDevDispose.h"

#include "LogTestSupport.h"
#include "ChildProcess.h"
#include "ImageTestSupport.h"
#include "TestSupport.h"
#include "platform/CLocaleText.h"
#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImgFilterMisc.h"
#include "qorimg/ImgHoneyCombToRgb.h"
#include "qorios/ReadParam.h"
#include "qorios/ZylImageIO.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>

using lumivex::text::format_c;

namespace {

using lumivex::test::Texts;

using Policy = CVmManager::AllocationPolicy;
using Ptr = std::shared_ptr<CZylImage>;

// The generator is seeded on each call and read plane by plane, row by row, so the same arguments
// give the same pixels in each run of a test. The levels are fixed at 0 to 4095 whatever lo and hi
// are, so they do not depend on the random values.
Ptr MakeFrame(const std::shared_ptr<CVmManager>& m, int w, int h, int planes, unsigned seed, float lo, float hi) {
    auto image = std::make_shared<CZylImage>(m, DataTypeReal32, w, h, planes, 1.0, 0.0, 0);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(lo, hi);
    for (int p = 0; p < planes; ++p) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) image->SetPixelGrayRaw(x, y, d(rng), p);
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot
        // stand in a function that returns an image.
        EXPECT_TRUE(image->SetLevel(p, 0.0, 4095.0));
    }
    return image;
}

// Compares levels and pixels for exact equality, without a tolerance. The sizes are asserted first
// because the loops index b by the bounds of a. A fatal failure ends only this helper, so the
// calling test continues with its next statement.
void ExpectSamePixels(const CZylImage& a, const CZylImage& b) {
    ASSERT_EQ(a.GetWidth(), b.GetWidth());
    ASSERT_EQ(a.GetHeight(), b.GetHeight());
    ASSERT_EQ(a.GetPlanes(), b.GetPlanes());
    for (int p = 0; p < a.GetPlanes(); ++p) {
        EXPECT_EQ(a.GetLevelMin(p), b.GetLevelMin(p)) << p;
        EXPECT_EQ(a.GetLevelMax(p), b.GetLevelMax(p)) << p;
        for (int y = 0; y < a.GetHeight(); ++y)
            for (int x = 0; x < a.GetWidth(); ++x)
                ASSERT_EQ(a.GetPixelGrayRaw(x, y, p), b.GetPixelGrayRaw(x, y, p)) << x << "," << y << "," << p;
    }
}

// An RGGB mosaic with its dark and flat, written by astropy.
const char* kMakeMosaic = R"PY(
import sys, numpy as np
from astropy.io import fits
d = sys.argv[1]
rng = np.random.default_rng(11)
def put(name, data, bayer):
    h = fits.Header()
    if bayer: h['BAYERPAT'] = 'RGGB'
    fits.PrimaryHDU(data.astype(np.float32), h).writeto(d + '/' + name, overwrite=True)
put('light.fts', rng.uniform(800, 3000, (30, 40)), True)
put('dark.fts', rng.uniform(90, 110, (30, 40)), False)
put('flat.fts', rng.uniform(0.8, 1.2, (30, 40)), False)
)PY";

TEST(RawDevDispose, MosaicWithDarkAndFlatEqualsTheStagesByHand) {
    const auto dir = lumivex::test::MakeTempDir("mosaic");
    ASSERT_EQ(lumivex::test::RunChild({LUMIVEX_PYTHON, "-c", kMakeMosaic, dir.string()}).exit_code, 0);
    // The allocation policy changes the result and not just the memory layout: under FixedSize the
    // development cuts 3 pixels from each side, under WholeImage none.
    for (const Policy policy : {Policy::FixedSize, Policy::WholeImage}) {
        SCOPED_TRACE(int(policy));
        auto m = lumivex::test::MakeManager(policy, 1 << 14);
        auto open = [&](const char* name) {
            auto image = std::make_shared<CZylImage>();
            CReadParam param;
            param.SetFileTypeDefaulted((dir / name).string());
            int autoLevel = 0;
            EXPECT_EQ(
                CZylImageIO::ReadFile(m, image.get(), (dir / name).string(), &param, DataTypeReal32, &autoLevel, 0, 0),
                1)
                << name;
            return image;
        };
        const int W = 40, H = 30;
        auto light = open("light.fts"), dark = open("dark.fts"), flat = open("flat.fts");
        ASSERT_TRUE(light->IsBayerImage());
        ASSERT_EQ(light->GetWidth(), W);
        // Read before the run, since the hand calculation below needs the levels the frame had
        // when it came from the file.
        const double lightMin = light->GetLevelMin(0), lightMax = light->GetLevelMax(0);

        CImgRawDevDisposeParam p;
        p.pSrcImage = light;
        p.pDarkImage = dark;
        p.pFlatImage = flat;
        p.pDstImage = std::make_shared<CZylImage>();
        p.nCFABayer = 0;  // from the file's BAYERPAT
        p.dFlatOffset = 0.05;
        // The record has three slots for the flat's statistics, but this flat has a single plane,
        // so plane 0 fills all of them. The same arrays go to the DarkFlat call by hand, which
        // keeps both sides on identical float values.
        for (int i = 0; i < 3; ++i) {
            const auto [lo, hi, avr] = flat->GetMinMaxAvrRaw(0);
            p.fFlatMin[i] = float(lo), p.fFlatMax[i] = float(hi), p.fFlatAvr[i] = float(avr);
        }
        CImgRawDevLog log;
        CImgRawDevDispose dispose;
        dispose.SetLog(&log);
        ASSERT_EQ(dispose.ImageProc(&p), RAWDEVRESULT_OK);
        EXPECT_EQ(p.devParam.WBGainValue, eIMGRAWTORGB_WBGAIN_VALUE::AUTO);  // no recorded gains

        // By hand, in the same order with the same arguments.
        const CRect whole{0, 0, W, H};
        auto context = lumivex::ImageProcExecuteContext::make_partial_context(&whole);
        // DarkFlat reads one image and writes another, so the hand calculation works from a copy
        // into an image that Create has given the light frame's shape.
        CZylImage copy(*light), calibrated;
        ASSERT_TRUE(calibrated.Create(*light));
        ASSERT_EQ(calibrated.DarkFlat(&copy, dark.get(), 1, flat.get(), p.fFlatMin, p.fFlatMax, p.fFlatAvr, 0.05f, 1.0,
                                      &context, 1),
                  1);
        const double darkAvr = dark->GetAvrGrayRaw(0);
        // The levels have to follow the pixels through the dark subtraction. With a dark average
        // of 100, for example, a level of 1100 becomes 1000 / 1.0005, about 999.5. They are
        // carried on to the developed planes below, ahead of the level stage.
        ASSERT_TRUE(calibrated.SetLevel(0, (lightMin - darkAvr) / 1.0005, (lightMax - darkAvr) / 1.0005));
        CImgBayerToRgb developed;
        float cfaMin[4] = {};
        std::vector<std::string> minLines;
        double gains[4] = {1, 1, 1, 1};
        int subMin = 0;
        {
            // The minima and gains are methods of the converter and work on the pixels it holds,
            // so a separate probe receives the calibrated frame and developed stays empty for Do.
            // GetSubMinCount must run first: it fills cfaMin, which GetWBGainAuto then reads.
            CImgBayerToRgb probe;
            // The cast selects the assignment of the base class, which replaces only the image
            // part of the converter.
            static_cast<CZylImage&>(probe) = calibrated;
            subMin = probe.GetSubMinCount(eIMGRAWTORGB_SUBMINCOUNT_METHOD::BY_WHITE_BALANCE, BayerCFA::RGGB, 0, 2.6,
                                          cfaMin, &minLines);
            ASSERT_EQ(probe.GetWBGainAuto(BayerCFA::RGGB, cfaMin, gains), 1);
        }
        tagBayerStruct args;
        args.cfa = BayerCFA::RGGB;
        // With a margin of 3 the 40 by 30 frame develops to 34 by 24. The region of the level
        // stage further down is reduced by the same 2 * margin, so the two must change together.
        const int margin = policy == Policy::FixedSize ? 3 : 0;
        for (int& e : args.cut_exterior) e = margin;
        args.subtract_min = subMin;
        std::copy(cfaMin, cfaMin + 4, args.cfa_min);
        args.gain_correction = 1;
        args.manufacturer_curve = 1;
        args.correction_curve = 1;
        args.pre_gamma = 1.78;
        args.cfa_gain = gains;
        args.use_post_gamma = 0;
        args.post_gamma = 1.0;
        ASSERT_EQ(developed.Do(args, &calibrated, 0), 1);
        for (int i = 0; i < developed.GetPlanes(); ++i)
            ASSERT_TRUE(developed.SetLevel(i, calibrated.GetLevelMin(0), calibrated.GetLevelMax(0)));
        {
            // The level stage: the automatic levels of the manual record over
            // the region the margins left. Its level colour (colour only)
            // concerns the histogram method alone: the percent method still
            // sets the levels.
            const CRect cut{0, 0, W - 2 * margin, H - 2 * margin};
            auto levelContext = lumivex::ImageProcExecuteContext::make_partial_context(&cut);
            tagAutoLevel record;
            record.nLevelColor = CImgAutoLevel::COLOR;
            CPrcAutoLevel::Do(&developed, &levelContext, record);
        }
        ExpectSamePixels(*p.pDstImage, developed);
        // Only the result loses its mosaic mark. The caller's frame keeps its own and can be
        // developed again.
        EXPECT_FALSE(p.pDstImage->IsBayerImage());
        EXPECT_TRUE(light->IsBayerImage());

        std::vector<std::string> expected = {
            "<現像処理：開始>",
            " -ホワイトバランスゲインが撮影時を選択しましたが、この画像は撮影時のホワイトバランスゲインがありません。"
            "*****ホワイトバランスゲインを自動に変更します。",
            " -ダーク・フラット補正開始",
            "  フラット補正パラメータ(ガンマ：1.00 オフセット：5%)",
            " -ダーク・フラット補正終了",
            " -ホワイトバランス及びRGBへ変換開始",
        };
        // How many lines the minimum search reports is its own affair, so they are taken from the
        // hand call and indented by two blanks, as the stage logs them.
        for (const std::string& l : minLines) expected.push_back("  " + l);
        expected.push_back(
            format_c("  ホワイトバランス(方式：曲線 値：自動)：%f %f %f %f / CFAパターン : "
                     "ベイヤー(RGGB)(1)",
                     gains[0], gains[1], gains[2], gains[3]));
        expected.push_back(" -ホワイトバランス及びRGBへ変換終了");
        expected.push_back(" -レベル調整開始(手動)");
        expected.push_back(
            "  手動レベル調整パラメータ：Method = 0, Min = 0.000000, Max = 0.000000, bPlane=False, nLevelColor=2");
        // Built from the levels of developed after the level stage has run on it, not from those
        // set before it. Each of the three planes adds a group with a trailing blank, which is
        // part of the expected text.
        std::string levels = "  レベル : ";
        for (int i = 0; i < 3; ++i)
            levels += format_c("(%d : %f - %f) ", i, developed.GetLevelMin(i), developed.GetLevelMax(i));
        expected.push_back(levels);
        expected.push_back(" -レベル調整終了(手動)");
        expected.push_back("<現像処理：完了>");
        // The whole log is compared, so an extra line, a missing one or a changed order fails the
        // test.
        EXPECT_EQ(Texts(log), expected);
        for (std::int64_t i = 0; i < log.GetCount(); ++i) EXPECT_EQ(log.GetLog(i).nKind, 0) << i;
    }
}

// A honeycomb mosaic (samples where column plus line is odd) with its
// pattern card, written by astropy.
const char* kMakeHoneycomb = R"PY(
import sys, numpy as np
from astropy.io import fits
rng = np.random.default_rng(5)
y, x = np.mgrid[0:44, 0:48]
data = np.where((x + y) % 2 == 1, rng.uniform(800, 3000, (44, 48)), 0)
h = fits.Header()
h['QO-CFAPT'] = 'BGRG'
h['QO-MTYPE'] = 'Honeycomb'
fits.PrimaryHDU(data.astype(np.float32), h).writeto(sys.argv[1] + '/light.fts', overwrite=True)
)PY";

// The honeycomb development stage: the minima, automatic gains and the
// development called by hand on the source give the same pixels and the
// same log lines.
TEST(RawDevDispose, HoneycombMosaicEqualsTheDevelopmentByHand) {
    const auto dir = lumivex::test::MakeTempDir("honeycomb");
    ASSERT_EQ(lumivex::test::RunChild({LUMIVEX_PYTHON, "-c", kMakeHoneycomb, dir.string()}).exit_code, 0);
    auto m = lumivex::test::MakeManager(Policy::FixedSize, 1 << 14);
    auto light = std::make_shared<CZylImage>();
    CReadParam param;
    param.SetFileTypeDefaulted((dir / "light.fts").string());
    int autoLevel = 0;
    ASSERT_EQ(
        CZylImageIO::ReadFile(m, light.get(), (dir / "light.fts").string(), &param, DataTypeReal32, &autoLevel, 0, 0),
        1);
    ASSERT_TRUE(light->IsHoneyCombImage());
    const int W = light->GetWidth(), H = light->GetHeight();

    CImgRawDevDisposeParam p;
    p.pSrcImage = light;
    p.pDstImage = std::make_shared<CZylImage>();
    p.nCFAHoneyComb = 11;
    // Automatic gains are asked for outright. The mosaic test above leaves this field alone and
    // gets a log line about the switch to automatic, because its frame records no gains.
    p.devParam.WBGainValue = eIMGRAWTORGB_WBGAIN_VALUE::AUTO;
    CImgRawDevLog log;
    CImgRawDevDispose dispose;
    dispose.SetLog(&log);
    ASSERT_EQ(dispose.ImageProc(&p), RAWDEVRESULT_OK);

    // Eight entries here against four for the Bayer mosaic; the log line below prints all eight
    // gains as well.
    float cfaMin[8] = {};
    std::vector<std::string> minLines;
    double gains[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    int subMin = 0;
    {
        CImgHoneyCombToRgb probe;
        // No dark or flat is given, so the conversion is the first stage to change pixels and the
        // probe can take the light frame itself.
        static_cast<CZylImage&>(probe) = *light;
        subMin = probe.GetSubMinCount(eIMGRAWTORGB_SUBMINCOUNT_METHOD::BY_WHITE_BALANCE, HoneycombCFA::BGRG, 0, 2.6,
                                      cfaMin, &minLines);
        ASSERT_EQ(probe.GetWBGainAuto(HoneycombCFA::BGRG, cfaMin, gains), 1);
    }
    EXPECT_EQ(subMin, 1);
    tagHoneyCombStruct args;
    args.cfa = HoneycombCFA::BGRG;
    // Cutting 8 pixels from each side takes 16 off the width and the height. The size checks and
    // the region of the level stage below rely on the same 16.
    for (auto& e : args.cut_exterior) e = 8;
    args.subtract_min = subMin;
    std::copy(cfaMin, cfaMin + 8, args.cfa_min);
    args.gain_correction = 1, args.manufacturer_curve = 1, args.correction_curve = 1, args.pre_gamma = 1.78;
    args.cfa_gain = gains;
    CImgHoneyCombToRgb developed;
    ASSERT_EQ(developed.Do(args, light.get(), 0), 1);
    ASSERT_EQ(developed.GetWidth(), W - 16);
    ASSERT_EQ(developed.GetHeight(), H - 16);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(developed.SetLevel(i, light->GetLevelMin(0), light->GetLevelMax(0)));
    {
        const CRect cut{0, 0, W - 16, H - 16};
        auto levelContext = lumivex::ImageProcExecuteContext::make_partial_context(&cut);
        tagAutoLevel record;
        record.nLevelColor = CImgAutoLevel::COLOR;
        CPrcAutoLevel::Do(&developed, &levelContext, record);
    }
    ExpectSamePixels(*p.pDstImage, developed);
    EXPECT_FALSE(p.pDstImage->IsHoneyCombImage());
    EXPECT_TRUE(light->IsHoneyCombImage());

    const auto texts = Texts(log);
    std::vector<std::string> stage = {" -ホワイトバランス及びRGBへ変換開始"};
    for (const std::string& l : minLines) stage.push_back("  " + l);
    stage.push_back(
        format_c("  ホワイトバランス(方式：曲線 値：自動)：%f %f %f %f %f %f %f %f / CFAパターン : "
                 "ハニカム(BGRG)(11)",
                 gains[0], gains[1], gains[2], gains[3], gains[4], gains[5], gains[6], gains[7]));
    stage.push_back(" -ホワイトバランス及びRGBへ変換終了");
    // Looks for the conversion stage's lines as one unbroken run within the log. The lines before
    // and after it are left out of the comparison, unlike in the mosaic test, which compares all
    // of them.
    const auto at = std::search(texts.begin(), texts.end(), stage.begin(), stage.end());
    EXPECT_NE(at, texts.end()) << ::testing::PrintToString(texts);
}

// The hot/cool and pixel-mapping stages are the defect operations on the
// stage's destination, which first takes the source's shape and pixels:
// the same pixels as the operations called by hand, for mosaics (site by
// site) and for developed images (by the disc median).
TEST(RawDevDispose, DefectStagesEqualTheOperationsByHand) {
    const CRect part{3, 5, 33, 27};
    for (const Policy policy : {Policy::FixedSize, Policy::WholeImage})
        for (const int cfa : {0, 1, 4, 12})
            for (const CRect* rect : {static_cast<const CRect*>(nullptr), &part}) {
                SCOPED_TRACE(testing::Message() << int(policy) << " cfa " << cfa << (rect ? " part" : " whole"));
                auto m = lumivex::test::MakeManager(policy, 1 << 14);
                // A pattern of 0 stands for a developed image, here with three planes; any other
                // pattern goes with a mosaic of a single plane.
                const int planes = cfa ? 1 : 3;
                auto src = MakeFrame(m, 40, 30, planes, 11, 900, 1100);
                for (int p = 0; p < planes; ++p) {
                    src->SetPixelGrayRaw(7, 8, 4000.0f, p);   // hot (a honeycomb site too)
                    src->SetPixelGrayRaw(20, 12, 100.0f, p);  // cool
                    src->SetPixelGrayRaw(13, 20, 0.0f, p);    // dead
                }
                auto map = MakeFrame(m, 40, 30, 1, 12, -1, 1);  // about half marked
                auto context = lumivex::ImageProcExecuteContext::make_partial_context(rect);
                CRawDevStages stages;

                CZylImage cut;  // blank: the stage gives it the source's shape
                ASSERT_EQ(stages.NoiseCut(&cut, src.get(), cfa, 1, 0.3, 1, 0.4, &context), 1);
                // The operation by hand starts from a full copy of the source and reads src as a
                // separate image. ExpectSamePixels covers the whole frame, so the partial runs
                // also compare the pixels outside the rectangle.
                CImgFilterMisc handCut;
                ASSERT_TRUE(handCut.CopyImage(*src, CImage::ProgressTarget{}, nullptr));
                if (cfa)
                    handCut.CFANoiseCut(CFAPattern(cfa), 1, 0.3, 1, 0.4, src.get(), &context, 1);
                else
                    handCut.NoiseCut(1.0, 1, 0.3, 1, 0.4, src.get(), &context, 1);
                ExpectSamePixels(cut, handCut);
                // Equality alone would also hold if both sides had done nothing. This shows that
                // the planted value was really replaced.
                EXPECT_NE(cut.GetPixelGrayRaw(7, 8, 0), 4000.0f) << "the hot pixel stayed";

                CZylImage mapped;
                ASSERT_EQ(stages.PixelMapping(&mapped, src.get(), map.get(), cfa, &context), 1);
                CImgFilterMisc handMap;
                ASSERT_TRUE(handMap.CopyImage(*src, CImage::ProgressTarget{}, nullptr));
                handMap.PixelMapping(map.get(), CFAPattern(cfa), src.get(), &context, 1);
                ExpectSamePixels(mapped, handMap);
            }
    // A map of another size fails the stage.
    auto m = lumivex::test::MakeManager(Policy::WholeImage, 1 << 14);
    auto src = MakeFrame(m, 40, 30, 1, 11, 900, 1100), small = MakeFrame(m, 20, 30, 1, 1, 0, 1);
    CZylImage out;
    CRawDevStages stages;
    EXPECT_EQ(stages.PixelMapping(&out, src.get(), small.get(), 1, nullptr), 0);
}

// Stages that copy their source and record which images they read and
// wrote.
struct Watch : CRawDevStages {
    // Overriding the stages leaves the order and the choice of buffers to CImgRawDevDispose and
    // takes the arithmetic out. Since the copies keep the pixels, a value in the result can be
    // compared directly with the source. The addresses in a Step serve for identity only and
    // should not be followed, as an intermediate image may be gone once ImageProc returns.
    struct Step {
        std::string name;
        const CZylImage* src;
        const CZylImage* dst;
    };
    std::vector<Step> steps;
    // The step is recorded before the copy, so a stage whose copy fails still appears in the list.
    // The result of CopyImage becomes the result of the stage.
    int Copy(const char* name, CZylImage* dst, CZylImage* src) {
        steps.push_back({name, src, dst});
        return dst->CopyImage(*src, CImage::ProgressTarget{}, nullptr);
    }
    int DarkFlat(CZylImage* d, CZylImage* s, CImgRawDevDisposeParam*, lumivex::ImageProcExecuteContext*) override {
        return Copy("dark-flat", d, s);
    }
    int CoolFile(CZylImage* d, CZylImage* s, CZylImage*) override { return Copy("cool-file", d, s); }
    int PixelMapping(CZylImage* d, CZylImage* s, CZylImage*, int, lumivex::ImageProcExecuteContext*) override {
        return Copy("pixel-map", d, s);
    }
    int NoiseCut(CZylImage* d, CZylImage* s, int, int, double, int, double,
                 lumivex::ImageProcExecuteContext*) override {
        return Copy("hot-cool", d, s);
    }
    int BayerToRgb(CZylImage* d, CZylImage* s, const tagBayerStruct&) override { return Copy("rgb", d, s); }
    // Levels are set in place, so source and destination are the same image and there is nothing
    // to copy.
    void AutoLevel(CZylImage* image, lumivex::ImageProcExecuteContext*, const tagAutoLevel&) override {
        steps.push_back({"level", image, image});
    }
    int AutoStretch(CZylImage* d, CZylImage* s, const double*, const double*, const double*,
                    lumivex::ImageProcExecuteContext*) override {
        return Copy("stretch", d, s);
    }
};

TEST(RawDevDispose, EveryStageCombinationEndsInTheCallersImage) {
    auto m = lumivex::test::MakeManager(Policy::WholeImage, 1 << 14);
    auto mosaic = MakeFrame(m, 16, 12, 1, 7, 100, 900);
    mosaic->SetBayerImage(true);
    auto colour = MakeFrame(m, 16, 12, 3, 8, 100, 900);
    auto mono = MakeFrame(m, 16, 12, 1, 9, 100, 900);
    // Six independent switches give 2^6 = 64 combinations. For example, 37 = 32 + 4 + 1 turns on
    // the stretch, the pixel map and the dark.
    for (int bits = 0; bits < 64; ++bits) {
        const bool dark = bits & 1, cool = bits & 2, map = bits & 4, hot = bits & 8, rgb = bits & 16,
                   stretch = bits & 32;
        SCOPED_TRACE(bits);
        CImgRawDevDisposeParam p;
        // The mosaic mark on the source is what brings in the conversion; the three-plane image
        // goes through without it.
        p.pSrcImage = rgb ? mosaic : colour;
        p.pDstImage = std::make_shared<CZylImage>();
        if (dark) p.pDarkImage = mono;
        if (cool) p.pCoolImage = mono;
        if (map) p.pPixelMappingImage = mono;
        // A value for the cool pixels alone is enough to bring in the hot/cool stage.
        if (hot) p.dCool = 0.5;
        p.nCFABayer = 2;
        p.bAutoStretch = stretch;
        // Frames this small hold no automatic sky block: the whole frame is
        // the background.
        p.rcASBackGroundArea = {0, 0, 16, 12};
        Watch watch;
        CImgRawDevDispose dispose;
        dispose.SetStages(&watch);
        ASSERT_EQ(dispose.ImageProc(&p), RAWDEVRESULT_OK);
        std::vector<std::string> names;
        for (const auto& s : watch.steps) names.push_back(s.name);
        std::vector<std::string> want;
        if (dark) want.push_back("dark-flat");
        if (cool) want.push_back("cool-file");
        if (map) want.push_back("pixel-map");
        if (hot) want.push_back("hot-cool");
        if (rgb) want.push_back("rgb");
        want.push_back("level");
        if (stretch) want.push_back("stretch");
        ASSERT_EQ(names, want);
        // latest is the image the last writing stage produced. For combination 37 the dark stage
        // writes A, the pixel map must read A and write B, the levels must be set on B, and the
        // stretch must read B and write the caller's destination. The first stage has no
        // predecessor, so it is only checked not to work on the caller's source.
        const CZylImage* latest = nullptr;
        const CZylImage* lastWriter = nullptr;
        for (const auto& s : watch.steps) {
            EXPECT_NE(s.src, p.pSrcImage.get()) << s.name;
            // The level stage works in place and passes the same image on, so latest stays as it
            // is.
            if (s.name == "level") {
                if (latest) {
                    EXPECT_EQ(s.src, latest);
                }
                continue;
            }
            EXPECT_NE(s.src, s.dst) << s.name;
            if (latest) {
                EXPECT_EQ(s.src, latest) << s.name;
            }
            latest = lastWriter = s.dst;
        }
        if (lastWriter) {
            EXPECT_EQ(lastWriter, p.pDstImage.get());
        }
        // With no counted stage the copy itself is the result.
        ASSERT_FALSE(p.pDstImage->IsEmpty());
        EXPECT_EQ(p.pDstImage->GetPixelGrayRaw(3, 4, 0), p.pSrcImage->GetPixelGrayRaw(3, 4, 0));
        // After the run, a request for the source image to display is answered with the result.
        EXPECT_EQ(dispose.GetImagePtrForDisp(RAWDEVDISPOSE_DISP_IMG_SRC), p.pDstImage);
    }
}

// The check does not stop at the first fault: one record with ten faults gives ten lines in a
// fixed order. The first of them comes from the destination, which is left null here.
TEST(RawDevDispose, CheckArgLogsEveryFault) {
    auto m = lumivex::test::MakeManager(Policy::WholeImage, 1 << 14);
    auto light = MakeFrame(m, 8, 6, 1, 1, 0, 1);
    light->SetBayerImage(true);
    auto small = MakeFrame(m, 4, 6, 1, 1, 0, 1);
    CImgRawDevDisposeParam p;
    p.pSrcImage = light;
    p.pDarkImage = small;
    p.pFlatImage = std::make_shared<CZylImage>();
    p.pCoolImage = small;
    p.pPixelMappingImage = small;
    p.dHot = 1.5;
    p.dCool = -0.25;
    p.nCFABayer = 7;
    p.devParam.DisposeMethod = eBAYER_DISPOSEMETHOD::ROUNDUP;
    p.devParam.RoundUpMethod = static_cast<eBAYER_ROUNDUPGMETHOD>(-1);
    p.bAutoStretch = 1;
    // Given as left, top, right, bottom, with top below bottom. CheckArg puts the edges in order
    // in the caller's record, giving (5, 2, 5, 9), and still refuses the area, which has a width
    // of 5 - 5 = 0. The logged line shows the ordered values.
    p.rcASBackGroundArea = {5, 9, 5, 2};
    CImgRawDevLog log;
    CImgRawDevDispose dispose;
    dispose.SetLog(&log);
    EXPECT_EQ(dispose.CheckArg(&p), 0);
    const std::vector<std::string> expected = {
        "処理結果の画像が不正です",
        "ダーク画像のサイズがライト画像と一致しません(4x6),(8x6)",
        "フラット画像が不正です",
        "クール画像のサイズがライト画像と一致しません / Cool(4x6),Light(8x6)",
        "ピクセルマッピング画像のサイズがライト画像と一致しません / PixelMapping(4x6),Light(8x6)",
        "ホットピクセル除去の値は、0.00から1.00までです。現在の値は1.50です",
        "クールピクセル除去の値は、0.00から1.00までです。現在の値は-0.25です",
        "CFAパターン(ベイヤー)の値が不正です。現在の値は7です",
        "RGB変換時の処理方法がかき集めですが、かき集め方法が不正です。現在の値は-1です",
        "オートストレッチでバックグラウンドの範囲が正しくありません。現在の値は(5, 2)-(5, 9)です",
    };
    EXPECT_EQ(Texts(log), expected);
    for (std::int64_t i = 0; i < log.GetCount(); ++i) EXPECT_EQ(log.GetLog(i).nKind, 1);
    EXPECT_EQ(p.rcASBackGroundArea, (lumivex::Rect{5, 2, 5, 9}));

    log.RemoveAll();
    EXPECT_EQ(dispose.CheckArg(nullptr), 0);
    EXPECT_EQ(Texts(log), std::vector<std::string>{"現像処理のパラメータが不正です"});
    // A default record reaches the check only after the start line has been logged. The run ends
    // with the error lines and logs no line for its end.
    CImgRawDevDisposeParam none;
    log.RemoveAll();
    EXPECT_EQ(dispose.ImageProc(&none), RAWDEVRESULT_ERROR);
    EXPECT_EQ(Texts(log),
              (std::vector<std::string>{"<現像処理：開始>", "処理対象の画像が不正です", "処理結果の画像が不正です"}));
}

TEST(RawDevDispose, PatternFromTheFrameOrAnErrorLine) {
    auto m = lumivex::test::MakeManager(Policy::WholeImage, 1 << 14);
    struct Case {
        std::optional<CFAPattern> stored;
        eRAWDEVRESULT result;
        const char* line;  // the error line, if any
    } cases[] = {
        {CFAPattern(3), RAWDEVRESULT_OK, nullptr},
        {std::nullopt, RAWDEVRESULT_ERROR, "CFAパターン(Bayer)が取得できませんでした。"},
        {CFAPattern(5), RAWDEVRESULT_ERROR, "CFAパターン(Bayer)が取得できませんでした。"},
    };
    for (const Case& c : cases) {
        auto light = MakeFrame(m, 16, 12, 1, 4, 100, 900);
        light->SetBayerImage(true);
        // The record's own pattern field stays at its default, so the pattern has to come from
        // this header. An absent value and a stored 5 are refused with the same line, while 3 is
        // accepted.
        if (c.stored) light->GetHeader()->SetCFAPattern(*c.stored);
        const float before = light->GetPixelGrayRaw(5, 5, 0);
        CImgRawDevDisposeParam p;
        p.pSrcImage = light;
        p.pDstImage = std::make_shared<CZylImage>();
        CImgRawDevLog log;
        Watch watch;
        CImgRawDevDispose dispose;
        dispose.SetLog(&log);
        dispose.SetStages(&watch);
        EXPECT_EQ(dispose.ImageProc(&p), c.result);
        // The frame is left as it was, header included.
        EXPECT_EQ(light->GetPixelGrayRaw(5, 5, 0), before);
        EXPECT_EQ(light->GetHeader()->GetCFAPattern(), c.stored);
        if (c.line) {
            // The error must be the last line, so nothing may be logged after it. For the accepted
            // case there is no such line to look for.
            EXPECT_EQ(log.GetLog(log.GetCount() - 1).strText, c.line);
            EXPECT_EQ(log.GetLog(log.GetCount() - 1).nKind, 1);
        }
    }
}

// Raises the flag on exactly one call, counted from 1. With raiseAt at 0 no call matches and the
// run is left alone.
struct CountingPump : IRawDevEventPump {
    int calls = 0, raiseAt = 0;
    std::int32_t* flag = nullptr;
    void Pump() override {
        if (++calls == raiseAt) *flag = 1;
    }
};

// Keeps a copy of each report in order of arrival, so the test can compare the sequence after the
// run has ended.
struct ProgressRecorder : CRawDevReceiver {
    std::vector<tagImgRawDevProgress> got;
    lumivex::msg::LRESULT OnRawDevProgress(std::uint32_t, std::int32_t kind, const tagImgRawDevProgress& r,
                                           bool) override {
        EXPECT_EQ(kind, RAWDEVPROGRESS_DEVELOP);
        got.push_back(r);
        return 0;
    }
};

TEST(RawDevDispose, AbortAtEachCheckAndTheProgressSequence) {
    auto m = lumivex::test::MakeManager(Policy::WholeImage, 1 << 14);
    auto colour = MakeFrame(m, 16, 12, 3, 8, 100, 900);
    auto mono = MakeFrame(m, 16, 12, 1, 9, 100, 900);
    // Two counted stages (cool file and stretch) and the level stage: eight
    // abort checks.
    for (int at = 1; at <= 9; ++at) {
        SCOPED_TRACE(at);
        CImgRawDevDisposeParam p;
        p.pSrcImage = colour;
        p.pDstImage = std::make_shared<CZylImage>();
        p.pCoolImage = mono;
        p.bAutoStretch = 1;
        p.rcASBackGroundArea = {0, 0, 16, 12};  // too small for an automatic sky block
        std::int32_t flag = 0;
        CountingPump pump;
        pump.flag = &flag;
        pump.raiseAt = at;
        Watch watch;
        CImgRawDevLog log;
        ProgressRecorder receiver;
        CImgRawDevDispose dispose;
        dispose.SetStages(&watch);
        dispose.SetLog(&log);
        dispose.SetEventPump(&pump);
        dispose.SetAbortSettings(&flag, 1);
        dispose.Progress().SetProgressMessage(&receiver, 0x700, 1);
        const eRAWDEVRESULT r = dispose.ImageProc(&p);
        const auto texts = Texts(log);
        if (at <= 8) {
            EXPECT_EQ(r, RAWDEVRESULT_ABORT);
            // No pump call may follow the one that raised the flag, so the run must notice the
            // abort at that very check. The line count below makes sure the abort is logged once
            // and not again by an outer level.
            EXPECT_EQ(pump.calls, at);
            EXPECT_EQ(texts.back(), "現像処理を中断しました");
            EXPECT_EQ(std::count(texts.begin(), texts.end(), "現像処理を中断しました"), 1);
            continue;
        }
        ASSERT_EQ(r, RAWDEVRESULT_OK);
        EXPECT_EQ(pump.calls, 8);
        // The positions fit 5 + 95 * done / 2 for the two counted stages, cut to whole numbers: 5,
        // then 52 from 52.5, then 100. After that the position stays at 100 until the end report.
        const std::vector<std::pair<std::string, std::int64_t>> want = {
            {"現像開始...", 0},       {"現像中(5%)...", 5},     {"現像中(52%)...", 52},
            {"現像中(100%)...", 100}, {"現像中(100%)...", 100}, {"現像中(100%)...", 100},
            {"現像中(100%)...", 100}, {"現像中(100%)...", 100}, {"現像終了...", 100}};
        ASSERT_EQ(receiver.got.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(receiver.got[i].strText, want[i].first) << i;
            EXPECT_EQ(receiver.got[i].nPos, want[i].second) << i;
            EXPECT_EQ(receiver.got[i].nRange, 100) << i;
        }
    }
    // No counted stage: every stage position is 100.
    CImgRawDevDisposeParam p;
    p.pSrcImage = colour;
    p.pDstImage = std::make_shared<CZylImage>();
    ProgressRecorder receiver;
    CImgRawDevDispose dispose;
    dispose.Progress().SetProgressMessage(&receiver, 0x700, 1);
    ASSERT_EQ(dispose.ImageProc(&p), RAWDEVRESULT_OK);
    // Asserted and not just expected, because the loop below indexes the list. Entries 0 and 8 are
    // the start and end reports, so only 1 to 7 carry the stage text.
    ASSERT_EQ(receiver.got.size(), 9u);
    for (std::size_t i = 1; i < 8; ++i) EXPECT_EQ(receiver.got[i].strText, "現像中(100%)...") << i;
}

}  // namespace
