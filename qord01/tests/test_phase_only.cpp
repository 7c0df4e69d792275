// The phase-only correlation dialog's host over a fake document list: the
// transform sizes, the refused second images and titles, the surface of an
// image with itself peaking at the window's centre, a shifted star field
// peaking at its shift, colour pairs through grey copies, and no script.
#include "ChildProcess.h"
#include "DialogFakes.h"
#include "ImageTestSupport.h"
#include "TestSupport.h"

#include "qorcst/Services.h"
#include "qord01/PhaseOnlyModel.h"
#include "qordcm/QorDoc.h"
#include "qorimg/ZylImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

namespace {

using lumivex::dlg::PhaseOnlyHost;

class Doc : public dcmtest::FakeDoc {
public:
    ImagePtr image;
    ImagePtr GetImage() override { return image; }
    void SetImage(const ImagePtr& i) override { image = i; }
};

class Factory : public IQorDocFactory {
public:
    std::vector<std::unique_ptr<Doc>> docs;
    std::vector<CLumivexDocInterface*> GetDocuments() const override {
        std::vector<CLumivexDocInterface*> out;
        for (const auto& d : docs) out.push_back(d.get());
        return out;
    }
    CLumivexDocInterface* MakeDocument() override {
        docs.push_back(std::make_unique<Doc>());
        docs.back()->title.clear();
        return docs.back().get();
    }
    void DiscardDocument(CLumivexDocInterface* doc) override {
        for (std::size_t i = 0; i < docs.size(); ++i)
            if (docs[i].get() == doc) return (void)docs.erase(docs.begin() + std::ptrdiff_t(i));
    }
    void InitialUpdateFrame(CLumivexDocInterface*) override {}
    lumivex::msg::WindowHandle MainWindow() const override { return {}; }
    Doc* Add(const std::string& title) {
        docs.push_back(std::make_unique<Doc>());
        docs.back()->title = title;
        return docs.back().get();
    }
};

struct Boxes {
    std::vector<std::string> texts;
    Boxes() {
        lumivex::SetMessageHandler([this](const std::string& text, unsigned) {
            texts.push_back(text);
            return 1;
        });
    }
    ~Boxes() { lumivex::SetMessageHandler({}); }
};

class PhaseOnly : public ::testing::Test {
protected:
    void SetUp() override { CQorDoc::SetDocumentFactory(&factory); }
    void TearDown() override { CQorDoc::SetDocumentFactory(nullptr); }
    Factory factory;
};

// Gaussian stars on a faint background, shifted by (sx, sy).
std::shared_ptr<CZylImage> Stars(int w, int h, int planes, double sx, double sy) {
    static auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::PerPlane);
    auto image = std::make_shared<CZylImage>(manager, DataTypeReal32, w, h, planes, 1.0, 0.0, 1);
    const double stars[][3] = {{12, 9, 900}, {40, 30, 600}, {25, 20, 400}, {50, 12, 700}, {8, 36, 500}};
    for (int p = 0; p < planes; ++p) {
        (void)image->SetLevel(p, 0.0, 1000.0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                double v = 10.0 + p;
                for (const auto& s : stars) {
                    const double dx = x - s[0] - sx, dy = y - s[1] - sy;
                    v += s[2] * std::exp(-(dx * dx + dy * dy) / (2 * 1.5 * 1.5));
                }
                image->SetPixelGrayRaw(x, y, float(v), p);
            }
    }
    return image;
}

struct Peak {
    int x = -1, y = -1;
};

Peak ArgMax(const CZylImage& s) {
    Peak p;
    float best = -1e30f;
    for (int y = 0; y < s.GetHeight(); ++y)
        for (int x = 0; x < s.GetWidth(); ++x)
            if (const float v = float(s.GetPixelGrayRaw(x, y, 0)); v > best) best = v, p = {x, y};
    return p;
}

TEST_F(PhaseOnly, TransformSidesAreUpwardPowersOfTwo) {
    const int cases[][2] = {{1000, 1024}, {600, 1024}, {512, 512}, {513, 1024}, {1, 1}, {3, 4}, {48, 64}};
    for (const auto& c : cases) EXPECT_EQ(lumivex::dlg::PhaseOnlyModel::TransformSide(c[0]), c[1]) << c[0];
}

TEST_F(PhaseOnly, SelfCorrelationPeaksAtTheCentreAndShiftsFollow) {
    struct Case {
        double sx, sy;
        int planes;
    } cases[] = {{0, 0, 1}, {3, -2, 1}, {-4, 5, 1}, {2, 3, 3}};
    for (const Case& c : cases) {
        Boxes boxes;
        Doc* active = factory.Add("m31.fts");
        active->image = Stars(60, 44, c.planes, 0, 0);
        PhaseOnlyHost host;
        host.Set(active, active->image, std::make_shared<CZylImage>(), nullptr, 0, 1);
        host.Model().Init(host);
        EXPECT_EQ(host.Model().OutputTitle(), "m31_POC_Re.fts");
        if (c.sx != 0 || c.sy != 0) host.Model().SetSecondImage(host, Stars(60, 44, c.planes, c.sx, c.sy));
        ASSERT_EQ(host.CheckValue(), 1) << (boxes.texts.empty() ? "" : boxes.texts[0]);
        EXPECT_EQ(host.Model().TransformWidth(), 64);
        EXPECT_EQ(host.Model().TransformHeight(), 64);
        ASSERT_EQ(host.ImageProc(nullptr, 0), 1);
        ASSERT_TRUE(host.Model().Output());
        EXPECT_EQ(host.Model().Output()->GetWidth(), 64);
        EXPECT_EQ(host.Model().Output()->GetHeight(), 64);
        EXPECT_EQ(host.Model().Output()->GetPlanes(), 1);
        const Peak p = ArgMax(*host.Model().Output());
        EXPECT_EQ(p.x, 32 + int(c.sx)) << c.sx << "," << c.sy;
        EXPECT_EQ(p.y, 32 + int(c.sy)) << c.sx << "," << c.sy;
        EXPECT_TRUE(boxes.texts.empty());
        EXPECT_EQ(host.SetCmd(), 1);
        EXPECT_TRUE(host.GetScript().empty());
        factory.docs.clear();
    }
}

// A sub-pixel shift: the surface peaks at the whole-pixel shift that
// scikit-image's registration measures (its shift moves image 2 back onto
// image 1, so the sign is the opposite).
TEST_F(PhaseOnly, SubPixelShiftPeaksWhereScikitImageSays) {
    Doc* active = factory.Add("m31.fts");
    active->image = Stars(60, 44, 1, 0, 0);
    auto moved = Stars(60, 44, 1, 2.4, -1.6);
    const auto dir = lumivex::test::MakeTempDir("poc-skimage");
    for (auto [name, image] : {std::pair{"a.txt", active->image.get()}, std::pair{"b.txt", moved.get()}}) {
        std::ofstream out(dir / name);
        out.imbue(std::locale::classic());
        for (int y = 0; y < 44; ++y)
            for (int x = 0; x < 60; ++x) out << image->GetPixelGrayRaw(x, y, 0) << (x == 59 ? "\n" : " ");
    }
    const std::string script =
        "import sys, numpy as np\n"
        "from skimage.registration import phase_cross_correlation\n"
        "a = np.loadtxt(sys.argv[1]); b = np.loadtxt(sys.argv[2])\n"
        "s = phase_cross_correlation(a, b, upsample_factor=20)[0]\n"
        "print('%.3f %.3f' % (s[1], s[0]))\n";
    const auto run =
        lumivex::test::RunChild({LUMIVEX_PYTHON, "-c", script, (dir / "a.txt").string(), (dir / "b.txt").string()});
    ASSERT_EQ(run.exit_code, 0) << run.out;
    double sx = 0, sy = 0;
    std::istringstream in(run.out);
    in.imbue(std::locale::classic());
    in >> sx >> sy;
    EXPECT_NEAR(sx, -2.4, 0.2);
    EXPECT_NEAR(sy, 1.6, 0.2);

    PhaseOnlyHost host;
    host.Set(active, active->image, std::make_shared<CZylImage>(), nullptr, 0, 1);
    host.Model().Init(host);
    host.Model().SetSecondImage(host, moved);
    ASSERT_EQ(host.CheckValue(), 1);
    ASSERT_EQ(host.ImageProc(nullptr, 0), 1);
    const Peak p = ArgMax(*host.Model().Output());
    EXPECT_EQ(p.x, 32 - int(std::lround(sx)));
    EXPECT_EQ(p.y, 32 - int(std::lround(sy)));
}

TEST_F(PhaseOnly, OtherSizesAndTakenTitlesAreRefused) {
    Boxes boxes;
    Doc* active = factory.Add("m31.fts");
    active->image = Stars(60, 44, 1, 0, 0);
    PhaseOnlyHost host;
    host.Set(active, active->image, std::make_shared<CZylImage>(), nullptr, 0, 1);
    host.Model().Init(host);
    for (auto [w, h] : {std::pair{64, 44}, std::pair{60, 40}, std::pair{30, 22}}) {
        host.Model().SetSecondImage(host, Stars(w, h, 1, 0, 0));
        EXPECT_EQ(host.CheckValue(), 0) << w << "x" << h;
    }
    ASSERT_EQ(boxes.texts.size(), 3u);
    EXPECT_EQ(boxes.texts[0], lumivex::dlg::PhaseOnlyModel::kOtherSize);
    // Choosing the active image takes its undo image; the size is right.
    host.Model().SetSecondImage(host, active->image);
    EXPECT_EQ(host.Model().SecondImage(), active->image);  // the undo image is empty here
    EXPECT_EQ(host.CheckValue(), 1);
    factory.Add("m31_POC_Re.fts");
    EXPECT_EQ(host.CheckValue(), 0);
    EXPECT_EQ(boxes.texts.back(), "指定されたタイトルのウィンドウがすで存在します。\nm31_POC_Re.fts\n");
    EXPECT_EQ(factory.docs.size(), 2u);  // nothing made
}

}  // namespace
