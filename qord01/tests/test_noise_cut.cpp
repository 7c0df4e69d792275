// The noise reduction with brightness dialog's model and its window-less
// host: the line and display text against an independent Python model, the
// clamps of the handlers, the read-back of lines and steps, the background
// level, the operation's arguments through a recording stand-in and a
// replay against the operation called directly.
#include "ChildProcess.h"
#include "ImageTestSupport.h"
#include "TestSupport.h"

#include "qorcim/ImageHistoryNode.h"
#include "qord01/NoiseCutModel.h"
#include "qord01/ReplayDialogs.h"
#include "qord01/ScriptText.h"
#include "qorimg/ImgFilterMisc.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"
#include "qorreg/Registry.h"

#include <gtest/gtest.h>

#include <fstream>
#include <locale>
#include <random>

namespace {

using lumivex::ImageParameters;
using lumivex::dlg::NoiseCutCalls;
using lumivex::dlg::NoiseCutHost;
using lumivex::dlg::NoiseCutModel;
using Field = NoiseCutModel::Field;

std::string Real17(double v) { return lumivex::dlg::FormatReal("%.17g", v); }

struct Recorded : NoiseCutCalls {
    int calls = 0;
    double threshold = 0, radius = 0, weight = 0;
    int laplacian = 0;
    void NoiseCut(CZylImage&, double t, double r, double w, int l, CZylImage*, lumivex::ImageProcExecuteContext*,
                  int) override {
        ++calls;
        threshold = t;
        radius = r;
        weight = w;
        laplacian = l;
    }
};

std::shared_ptr<CZylImage> Noisy(int planes, unsigned seed) {
    static auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::PerPlane);
    auto image = std::make_shared<CZylImage>(manager, DataTypeReal32, 24, 20, planes, 1.0, 0.0, 1);
    std::mt19937 rng(seed);
    std::normal_distribution<float> noise(0.0f, 30.0f);
    for (int p = 0; p < planes; ++p) {
        (void)image->SetLevel(p, 0.0, 65535.0);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 24; ++x)
                image->SetPixelGrayRaw(x, y, 4100.0f + (x > 15 ? 20000.0f : 0.0f) + noise(rng), p);
    }
    return image;
}

TEST(NoiseCutModel, LineAndDisplayTextAgainstPython) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> d(-1, 6);
    const auto dir = lumivex::test::MakeTempDir("noise-cut-oracle");
    std::ofstream in(dir / "in.txt");
    in.imbue(std::locale::classic());
    std::vector<std::string> rows;
    for (int i = 0; i < 60; ++i) {
        NoiseCutModel m;
        const Field f[] = {Field::Strength, Field::Blur, Field::Edge};
        for (Field k : f) {
            if (i % 3 == 0)
                m.OnSlider(k, static_cast<int>(d(rng) * (k == Field::Strength ? 25 : 1)));
            else
                m.OnEdit(k, i % 4 == 0 ? d(rng) / 7 : d(rng));
        }
        in << Real17(m.strength) << ' ' << Real17(m.blurRadius) << ' ' << Real17(m.edgeRadius) << '\n';
        const std::string line = m.ScriptLine();
        rows.push_back(line + "\t" + NoiseCutModel::ScriptToCmd(line));
    }
    in.close();
    const auto run = lumivex::test::RunChild({LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qord01/tests/noise_cut_oracle.py",
                                              (dir / "in.txt").string(), (dir / "out.txt").string()});
    ASSERT_EQ(run.exit_code, 0) << run.out;
    std::ifstream out(dir / "out.txt");
    std::string row;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ASSERT_TRUE(std::getline(out, row));
        EXPECT_EQ(row, rows[i]) << i;
    }
}

TEST(NoiseCutModel, HandlerClampsAndReadBack) {
    NoiseCutModel m;
    const struct {
        Field f;
        double typed, shown;
        int slider;
    } edits[] = {{Field::Strength, 1.5, 1.0, 100}, {Field::Strength, -0.2, 0.0, 0}, {Field::Blur, 2.5, 2.5, 2},
                 {Field::Blur, 0.0, 1.0, 1},       {Field::Edge, 3.7, 3.7, 3},      {Field::Edge, 9.0, 4.0, 4}};
    for (const auto& e : edits) {
        m.OnEdit(e.f, e.typed);
        EXPECT_EQ(m.Value(e.f), e.shown) << e.typed;
        EXPECT_EQ(m.SliderPos(e.f), e.slider) << e.typed;
    }
    // The spin subtracts its delta (x 0.01 for the strength); the ends hold.
    m.OnEdit(Field::Strength, 0.995);
    m.OnSpin(Field::Strength, -1);
    EXPECT_EQ(m.strength, 1.0);
    m.OnSpin(Field::Strength, 3);
    EXPECT_DOUBLE_EQ(m.strength, 0.97);
    m.OnEdit(Field::Blur, 1.5);
    m.OnSpin(Field::Blur, 1);
    EXPECT_EQ(m.blurRadius, 1.0);
    m.OnSpin(Field::Blur, -2);
    EXPECT_EQ(m.blurRadius, 3.0);
    m.OnSlider(Field::Strength, 37);
    EXPECT_EQ(m.strength, 0.37);

    // A line reads the stored values first and takes its own unclamped.
    (void)lumivex::CRegistry::RemoveRegKey(NoiseCutModel::kSection);
    NoiseCutModel s;
    s.strength = 0.1;
    s.SetScriptParam(" Strength=0.5 ", nullptr);
    EXPECT_EQ(s.strength, 0.5);
    EXPECT_EQ(s.blurRadius, 2.0);
    EXPECT_EQ(s.edgeRadius, 3.0);
    NoiseCutModel stored;
    stored.blurRadius = 3.5;
    stored.UpdateRegistry(1);
    s.SetScriptParam(" strength=7 edgeradius=0.5 ", nullptr);
    EXPECT_EQ(s.strength, 7.0);
    EXPECT_EQ(s.blurRadius, 3.5);
    EXPECT_EQ(s.edgeRadius, 0.5);
    (void)lumivex::CRegistry::RemoveRegKey(NoiseCutModel::kSection);

    // A step's values are taken unclamped; missing or other types read 0.
    ImageParameters p;
    p.set("radius", 6.0);
    p.set("laplacian_radius", std::int32_t{2});
    NoiseCutModel h;
    h.SetImageParameters(p);
    EXPECT_EQ(h.blurRadius, 6.0);
    EXPECT_EQ(h.strength, 0.0);
    EXPECT_EQ(h.edgeRadius, 2.0);
}

TEST(NoiseCutModel, BackgroundLevelIsTheModeOnPlaneZerosRange) {
    // Display 0..65535 with the histogram peaking at 4096: about 15.94.
    auto image = Noisy(1, 1);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 16; ++x) image->SetPixelGrayRaw(x, y, 4096.0f, 0);
    const double level = NoiseCutModel::ModeLevel(*image);
    EXPECT_NEAR(level, 4096.0 / 65535.0 * 255.0, 0.3);
    EXPECT_EQ(level, double(float(level)));
}

TEST(NoiseCutHost, ReplayHandsTheArgumentsAndRecordsOneStep) {
    (void)lumivex::CRegistry::RemoveRegKey(NoiseCutModel::kSection);
    auto image = Noisy(3, 2);
    const double mode = NoiseCutModel::ModeLevel(*image);
    const auto* row = lumivex::dlg::FindReplayDialog("colornoisecut");
    ASSERT_NE(row, nullptr);
    NoiseCutHost host;
    Recorded rec;
    host.SetCalls(&rec);
    host.Set(nullptr, image, std::make_shared<CZylImage>(), nullptr, 0, 1);
    std::string params = " Strength=0.5 Radius=2.5 EdgeRadius=3.7 ";
    ASSERT_EQ(host.PreScriptProc(), 1);
    EXPECT_EQ(host.ScriptProc(params), 1);
    EXPECT_EQ(host.AfterScriptProc(), 1);
    EXPECT_EQ(rec.calls, 1);
    EXPECT_EQ(rec.threshold, mode);
    EXPECT_EQ(rec.radius, 2.5);
    EXPECT_EQ(rec.weight, 0.5);
    EXPECT_EQ(rec.laplacian, 3);
    const auto head = image->HistoryNode();
    ASSERT_TRUE(head);
    EXPECT_EQ(head->name(), "denoise");
    EXPECT_EQ(head->params().get("radius").get_float64(), 2.5);
    EXPECT_EQ(head->params().get("weight").get_float64(), 0.5);
    EXPECT_EQ(head->params().get("laplacian_radius").get_int32(), 3);
    EXPECT_EQ(host.SetCmd(), 1);
    EXPECT_EQ(host.GetScript(), "ColorNoiseCut Strength=0.5 Radius=2.5 EdgeRadius=3.7 ");
}

TEST(NoiseCutHost, ReplayEqualsTheOperationCalledDirectly) {
    (void)lumivex::CRegistry::RemoveRegKey(NoiseCutModel::kSection);
    auto replayed = Noisy(3, 4);
    auto direct = std::shared_ptr<CZylImage>(replayed->Clone());
    auto original = std::shared_ptr<CZylImage>(replayed->Clone());
    const auto* row = lumivex::dlg::FindReplayDialog("ColorNoiseCut");
    ASSERT_NE(row, nullptr);
    auto host = row->make();
    host->Set(nullptr, replayed, std::make_shared<CZylImage>(), nullptr, 0, 1);
    std::string params = " Strength=0.8 Radius=2 EdgeRadius=2.9 ";
    ASSERT_EQ(host->PreScriptProc(), 1);
    EXPECT_EQ(host->ScriptProc(params), 1);
    EXPECT_EQ(host->AfterScriptProc(), 1);
    lumivex::LentImage<CImgFilterMisc>(*direct)->NoiseCutWithBrightness(NoiseCutModel::ModeLevel(*original), 2.0, 0.8,
                                                                        2, original.get(), nullptr, 0);
    int differ = 0, changed = 0;
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 24; ++x) {
                differ += replayed->GetPixelGrayRaw(x, y, p) != direct->GetPixelGrayRaw(x, y, p);
                changed += replayed->GetPixelGrayRaw(x, y, p) != original->GetPixelGrayRaw(x, y, p);
            }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(changed, 100);
}

}  // namespace
