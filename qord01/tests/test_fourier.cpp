// The Fourier transform dialog's host over a fake document list: the square
// and the titles, the refusals, the forward amplitude and phase against
// numpy's transform of the same crop, the inverse of a forward pair back to
// the crop, a square of one pixel, a failed run's windows closed, the
// log-polar's smallest square and its single document.
#include "ChildProcess.h"
#include "DialogFakes.h"
#include "ImageTestSupport.h"
#include "TestSupport.h"

#include "qorcst/Services.h"
#include "qord01/FourierModel.h"
#include "qordcm/QorDoc.h"
#include "qorimg/ZylImage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

namespace {

using lumivex::dlg::FourierHost;
using lumivex::dlg::FourierModel;

// The fake document a test can inspect. OnCloseDocument only raises the flag and leaves the object
// in the factory's list, so a test can still look at a document after its window was closed.
class Doc : public dcmtest::FakeDoc {
public:
    ImagePtr image;
    bool closed = false;
    ImagePtr GetImage() override { return image; }
    void SetImage(const ImagePtr& i) override { image = i; }
    void OnCloseDocument() override { closed = true; }
};

// Owns the documents through unique_ptr, so the raw pointers it hands out stay good while the
// vector grows. Erasing one entry or calling docs.clear() ends the life of the documents
// concerned, and pointers to them must then be dropped.
class Factory : public IQorDocFactory {
public:
    std::vector<std::unique_ptr<Doc>> docs;
    // Closed documents are listed too, in the order they were made, because nothing here looks at
    // the closed flag.
    std::vector<CLumivexDocInterface*> GetDocuments() const override {
        std::vector<CLumivexDocInterface*> out;
        for (const auto& d : docs) out.push_back(d.get());
        return out;
    }
    // Documents made from now on before the factory refuses one (-1: none refused).
    int allowed = -1;
    // Counts allowed down to 0 and then refuses: with allowed = 1 the first call makes a document
    // and the second returns null. At -1 neither branch is taken, so the count stays as it is.
    CLumivexDocInterface* MakeDocument() override {
        if (allowed == 0) return nullptr;
        if (allowed > 0) --allowed;
        docs.push_back(std::make_unique<Doc>());
        // A made document starts without a title, whatever title FakeDoc gives itself.
        docs.back()->title.clear();
        return docs.back().get();
    }
    // Finds the document by address and destroys it. The return straight after the erase matters,
    // since the later entries have moved down by one; an unknown pointer changes nothing.
    void DiscardDocument(CLumivexDocInterface* doc) override {
        for (std::size_t i = 0; i < docs.size(); ++i)
            if (docs[i].get() == doc) return (void)docs.erase(docs.begin() + std::ptrdiff_t(i));
    }
    void InitialUpdateFrame(CLumivexDocInterface*) override {}
    lumivex::msg::WindowHandle MainWindow() const override { return {}; }
    // Counts the documents not marked closed. This differs from docs.size() when a failed run
    // closed a window but left its document in the list.
    int Open() const {
        int n = 0;
        for (const auto& d : docs) n += d->closed ? 0 : 1;
        return n;
    }
    // Puts a ready document in the list without touching allowed, so tests can set up sources and
    // title clashes freely. The factory keeps ownership of the returned pointer.
    Doc* Add(const std::string& title, std::shared_ptr<CZylImage> image = {}) {
        docs.push_back(std::make_unique<Doc>());
        docs.back()->title = title;
        docs.back()->image = std::move(image);
        return docs.back().get();
    }
};

// Collects message texts instead of showing them, for as long as the object lives. The handler
// captures this, so the object must stay where it was built. The destructor installs an empty
// handler and not an earlier one, so two of these must not be nested.
struct Boxes {
    std::vector<std::string> texts;
    Boxes() {
        lumivex::SetMessageHandler([this](const std::string& text, unsigned) {
            texts.push_back(text);
            // The answer given to each message box.
            return 1;
        });
    }
    ~Boxes() { lumivex::SetMessageHandler({}); }
};

// GoogleTest builds a new fixture for each test, so no document passes from one test to the next.
class Fourier : public ::testing::Test {
protected:
    void SetUp() override { CQorDoc::SetDocumentFactory(&factory); }
    // The static pointer in CQorDoc is cleared before the factory member is destroyed, or it would
    // be left dangling between tests.
    void TearDown() override { CQorDoc::SetDocumentFactory(nullptr); }
    Factory factory;
};

// Makes a float image with values from 0 to 1000, plane after plane. The generator is built anew
// from the seed on each call, so two calls with the same size and seed give the same pixels, which
// the round trip test relies on.
std::shared_ptr<CZylImage> Random(int w, int h, int planes, unsigned seed = 7) {
    // One manager serves all the images made here and, being static, outlives the test that first
    // asked for it.
    static auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::PerPlane);
    auto image = std::make_shared<CZylImage>(manager, DataTypeReal32, w, h, planes, 1.0, 0.0, 1);
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> d(0.0f, 1000.0f);
    for (int p = 0; p < planes; ++p) {
        (void)image->SetLevel(p, 0.0, 1000.0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) image->SetPixelGrayRaw(x, y, d(gen), p);
    }
    return image;
}

// Writes plane 0 as text that numpy's loadtxt reads, one image row per line. A negative w selects
// the whole image and replaces h as well; otherwise x0, y0, w and h must lie inside the image.
void Write(const std::filesystem::path& path, const CZylImage& image, int x0 = 0, int y0 = 0, int w = -1, int h = -1) {
    if (w < 0) w = image.GetWidth(), h = image.GetHeight();
    std::ofstream out(path);
    out.imbue(std::locale::classic());
    // Nine significant digits are enough to bring a 32-bit float back unchanged.
    out.precision(9);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) out << image.GetPixelGrayRaw(x0 + x, y0 + y, 0) << (x == w - 1 ? "\n" : " ");
}

// Builds a host on the active document's image. The method and components go in before Init,
// because the titles a test reads right after this call depend on them. The caller owns the host,
// which must not be used after its document is gone.
std::unique_ptr<FourierHost> Open(Doc* active, int method, int components) {
    auto host = std::make_unique<FourierHost>();
    host->Set(active, active->image, std::make_shared<CZylImage>(), nullptr, 0, 1);
    host->Model().method = method;
    host->Model().components = components;
    host->Model().Init(*host);
    return host;
}

TEST_F(Fourier, SquareSidesAndTitles) {
    // The third number is the largest power of two that fits the shorter side: 600 gives 512, 24
    // gives 16, and 1 stays 1.
    const int sides[][3] = {{1000, 600, 512}, {600, 1000, 512}, {256, 256, 256}, {40, 24, 16}, {1, 1, 1}};
    for (const auto& c : sides) EXPECT_EQ(FourierModel::TransformSide(c[0], c[1]), c[2]) << c[0] << "x" << c[1];
    Doc* active = factory.Add("M42.fts", Random(8, 8, 1));
    auto host = Open(active, FourierModel::Forward, 1);
    EXPECT_EQ(host->Model().FirstTitle(), "M42_Amp.fts");
    EXPECT_EQ(host->Model().SecondTitle(), "M42_Phs.fts");
    host->Model().components = 0;
    // The titles are made again from the changed components: 1 gives _Amp and _Phs, 0 gives _Re
    // and _Im.
    host->Model().MakeTitles(*host);
    EXPECT_EQ(host->Model().FirstTitle(), "M42_Re.fts");
    EXPECT_EQ(host->Model().SecondTitle(), "M42_Im.fts");
    factory.Add("M42_Amp.fts");
    host->Model().components = 1;
    // With M42_Amp.fts now taken by another document, the new title gets a number before its
    // extension.
    host->Model().MakeTitles(*host);
    EXPECT_EQ(host->Model().FirstTitle(), "M42_Amp1.fts");
    EXPECT_EQ(host->SetCmd(), 1);
    EXPECT_TRUE(host->GetScript().empty());
}

TEST_F(Fourier, RefusalsLeaveNoDocument) {
    Boxes boxes;
    Doc* wide = factory.Add("wide.fts", Random(32, 16, 1));
    // Both 32 and 16 are powers of two, so it is the unequal sides that make the inverse refuse
    // this image.
    auto host = Open(wide, FourierModel::Inverse, 0);
    EXPECT_EQ(host->CheckValue(), 0);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], FourierModel::kNotPowerOf2);

    Doc* square = factory.Add("sq.fts", Random(16, 16, 3));
    host = Open(square, FourierModel::Inverse, 0);
    // Each second image breaks the match with 16 x 16 x 3 in its own way: a smaller square,
    // another width, and one plane in place of three.
    for (auto second : {Random(8, 8, 3), Random(32, 16, 3), Random(16, 16, 1)}) {
        host->Model().SetSecondImage(*host, second);
        EXPECT_EQ(host->CheckValue(), 0);
        EXPECT_EQ(boxes.texts.back(), FourierModel::kSecondOther);
    }
    host->Model().SetSecondImage(*host, Random(16, 16, 3));
    EXPECT_EQ(host->CheckValue(), 1);
    // Both taken titles are listed, whatever the method.
    factory.Add("sq_Re.fts");
    factory.Add("sq_Im.fts");
    // The two clashing documents were added after Open had settled the titles, so no number was
    // appended and the clash is still there for CheckValue to find.
    host->Model().method = FourierModel::LogPolar;
    EXPECT_EQ(host->CheckValue(), 0);
    EXPECT_EQ(boxes.texts.back(), "指定されたタイトルのウィンドウがすで存在します。\nsq_Re.fts\nsq_Im.fts\n");
    // The four documents are those added by the test itself; no refusal made one.
    EXPECT_EQ(factory.docs.size(), 4u);
}

// A non-square image: the centred 16 x 16 square of a 40 x 24 image against
// numpy's shifted transform of the same crop. The engine's forward kernel is
// exp(+i...), numpy's exp(-i...): the phase is the negative of numpy's.
TEST_F(Fourier, ForwardMatchesNumpyAndInverseRestoresTheCrop) {
    Doc* active = factory.Add("rnd.fts", Random(40, 24, 1));
    auto host = Open(active, FourierModel::Forward, 1);
    ASSERT_EQ(host->CheckValue(), 1);
    ASSERT_EQ(host->Model().TransformWidth(), 16);
    ASSERT_EQ(host->ImageProc(nullptr, 0), 1);
    // The source and the two outputs.
    ASSERT_EQ(factory.docs.size(), 3u);
    const auto amp = host->Model().FirstOutput(), phs = host->Model().SecondOutput();
    ASSERT_TRUE(amp && phs);
    EXPECT_EQ(amp->GetWidth(), 16);
    EXPECT_EQ(amp->GetHeight(), 16);

    const auto dir = lumivex::test::MakeTempDir("fourier-numpy");
    // The square's corner is half of what is left over on each axis: (40 - 16) / 2 = 12 and (24 -
    // 16) / 2 = 4.
    Write(dir / "crop.txt", *active->image, 12, 4, 16, 16);
    Write(dir / "amp.txt", *amp);
    Write(dir / "phs.txt", *phs);
    // The script fits one scale k by least squares, so the engine's normalisation need not be
    // known. Phases are compared only where the amplitude exceeds a thousandth of the largest, as
    // they are mostly rounding noise elsewhere. The two phases have opposite signs, so their sum
    // should vanish; passing it through exp and angle makes a sum near 2 pi count as near 0.
    const std::string script =
        "import sys, numpy as np\n"
        "d = sys.argv[1]\n"
        "c = np.loadtxt(d + '/crop.txt'); a = np.loadtxt(d + '/amp.txt'); p = np.loadtxt(d + '/phs.txt')\n"
        "F = np.fft.fftshift(np.fft.fft2(c))\n"
        "k = (a * np.abs(F)).sum() / (np.abs(F) ** 2).sum()\n"
        "rel = np.abs(a - k * np.abs(F)).max() / (k * np.abs(F)).max()\n"
        "m = np.abs(F) > 1e-3 * np.abs(F).max()\n"
        "dp = np.angle(np.exp(1j * (p + np.angle(F))))[m]\n"
        "print('%.3e %.3e' % (rel, np.abs(dp).max()))\n";
    const auto run = lumivex::test::RunChild({LUMIVEX_PYTHON, "-c", script, dir.string()});
    ASSERT_EQ(run.exit_code, 0) << run.out;
    // If the child prints nothing, both keep the value 1, which is above both limits below.
    double rel = 1, dphase = 1;
    std::istringstream in(run.out);
    in.imbue(std::locale::classic());
    in >> rel >> dphase;
    EXPECT_LT(rel, 1e-4) << run.out;
    EXPECT_LT(dphase, 1e-3) << run.out;

    // Real and imaginary parts of the crop, then their inverse.
    factory.docs.clear();
    // The list was just cleared, so the old pointer is dead and must be replaced before use. The
    // fixed seed gives the same pixels as before.
    active = factory.Add("rnd.fts", Random(40, 24, 1));
    host = Open(active, FourierModel::Forward, 0);
    ASSERT_EQ(host->CheckValue(), 1);
    ASSERT_EQ(host->ImageProc(nullptr, 0), 1);
    // The real part becomes the active document of the inverse, and the imaginary part is handed
    // over as its second image.
    Doc* re = factory.Add("re.fts", host->Model().FirstOutput());
    auto im = host->Model().SecondOutput();
    auto inverse = Open(re, FourierModel::Inverse, 0);
    inverse->Model().SetSecondImage(*inverse, im);
    ASSERT_EQ(inverse->CheckValue(), 1);
    ASSERT_EQ(inverse->ImageProc(nullptr, 0), 1);
    const auto back = inverse->Model().FirstOutput(), backIm = inverse->Model().SecondOutput();
    // Least squares again: k = sum(back * c) / sum(c * c) is the scale that best maps the crop
    // onto the restored image.
    double num = 0, den = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const double c = active->image->GetPixelGrayRaw(12 + x, 4 + y, 0);
            num += back->GetPixelGrayRaw(x, y, 0) * c, den += c * c;
        }
    const double k = num / den;
    // The tolerances below are multiples of k, so they mean something only for a positive scale.
    EXPECT_GT(k, 0.0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const double c = active->image->GetPixelGrayRaw(12 + x, 4 + y, 0);
            // The tolerance works out as k itself, which is one unit on the crop's 0 to 1000
            // scale.
            EXPECT_NEAR(back->GetPixelGrayRaw(x, y, 0), k * c, 1e-3 * k * 1000) << x << "," << y;
            // The crop is real, so nothing but rounding may remain in the imaginary part.
            EXPECT_NEAR(backIm->GetPixelGrayRaw(x, y, 0), 0.0, 1e-3 * k * 1000) << x << "," << y;
        }
    RecordProperty("inverse_scale", std::to_string(k));
}

// An image whose transform square is one pixel (1 x 1, one row or one
// column): the transform of one sample is the sample itself, in both
// component forms, with no message.
TEST_F(Fourier, OnePixelSquareIsTransformed) {
    struct Case {
        int w, h, x, y;  // the image and its centre pixel
    };
    // The centre is at half the side, rounded down: 64 gives 32, 2 gives 1, and 1 gives 0.
    for (const Case& c : {Case{1, 1, 0, 0}, Case{64, 1, 32, 0}, Case{1, 64, 0, 32}, Case{2, 1, 1, 0}})
        for (int components : {0, 1}) {
            const std::string what =
                std::to_string(c.w) + "x" + std::to_string(c.h) + " components " + std::to_string(components);
            Boxes boxes;
            factory.docs.clear();
            auto image = Random(c.w, c.h, 1);
            // A known value marks the centre pixel, so the result shows which sample was taken.
            image->SetPixelGrayRaw(c.x, c.y, 777.0f, 0);
            Doc* active = factory.Add("one.fts", image);
            auto host = Open(active, FourierModel::Forward, components);
            ASSERT_EQ(host->CheckValue(), 1) << what;
            EXPECT_EQ(host->Model().TransformWidth(), 1) << what;
            ASSERT_EQ(host->ImageProc(nullptr, 0), 1) << what;
            EXPECT_TRUE(boxes.texts.empty()) << what << ": " << (boxes.texts.empty() ? "" : boxes.texts[0]);
            ASSERT_EQ(factory.Open(), 3) << what;
            const auto first = host->Model().FirstOutput(), second = host->Model().SecondOutput();
            ASSERT_TRUE(first && second) << what;
            ASSERT_EQ(first->GetWidth(), 1) << what;
            ASSERT_EQ(first->GetHeight(), 1) << what;
            // Compared exactly: the amplitude or real part of the single sample 777 is 777, with
            // no scale applied, and the phase or imaginary part is 0.
            EXPECT_EQ(first->GetPixelGrayRaw(0, 0, 0), 777.0f) << what;
            EXPECT_EQ(second->GetPixelGrayRaw(0, 0, 0), 0.0f) << what;
        }
}

// A run that fails after its first window was made (here the second cannot
// be had) leaves no window behind and reports the failure.
TEST_F(Fourier, FailedRunClosesTheWindowsItMade) {
    Doc* active = factory.Add("rnd.fts", Random(16, 16, 1));
    auto host = Open(active, FourierModel::Forward, 0);
    ASSERT_EQ(host->CheckValue(), 1);
    // Set only now, so that the first output is granted and the second refused.
    factory.allowed = 1;
    EXPECT_EQ(host->ImageProc(nullptr, 0), 0);
    // Only the source is still open. The count passes whether the first output was closed or
    // discarded.
    EXPECT_EQ(factory.Open(), 1);
    EXPECT_FALSE(host->Model().FirstOutput());
    EXPECT_FALSE(host->Model().SecondOutput());
}

// A square too small for one log-polar ring is refused before any window
// is made, with a message that names the size; the smallest that has one
// runs.
TEST_F(Fourier, LogPolarOfATooSmallSquareIsRefused) {
    for (int side : {1, 2, 3, 4}) {
        // Made inside the loop so that each side starts with an empty list of messages.
        Boxes boxes;
        factory.docs.clear();
        // The images are 1 x 6, 2 x 7, 3 x 8 and 4 x 9, so the transform sides are 1, 2, 2 and 4,
        // and only the last is large enough.
        Doc* active = factory.Add("lp.fts", Random(side, side + 5, 1));
        auto host = Open(active, FourierModel::LogPolar, 0);
        if (side >= FourierModel::kLogPolarSideMin) {
            ASSERT_EQ(host->CheckValue(), 1) << side;
            ASSERT_EQ(host->ImageProc(nullptr, 0), 1) << side;
            EXPECT_TRUE(boxes.texts.empty()) << side;
            EXPECT_EQ(factory.Open(), 2) << side;
            continue;
        }
        EXPECT_EQ(host->CheckValue(), 0) << side;
        char want[512];
        // The message names the image's own size, not that of its square, followed by the smallest
        // side that works.
        std::snprintf(want, sizeof want, FourierModel::kLogPolarTooSmall, side, side + 5, 4);
        // Comparing the whole list also proves that there was just one message.
        EXPECT_EQ(boxes.texts, std::vector<std::string>{want}) << side;
        EXPECT_EQ(factory.Open(), 1) << side;
    }
}

TEST_F(Fourier, LogPolarMakesOneFloatDocument) {
    Doc* active = factory.Add("lp.fts", Random(70, 40, 3));
    auto host = Open(active, FourierModel::LogPolar, 0);
    EXPECT_FALSE(host->Model().ComponentsEnabled());
    ASSERT_EQ(host->CheckValue(), 1);
    ASSERT_EQ(host->ImageProc(nullptr, 0), 1);
    EXPECT_EQ(factory.docs.size(), 2u);
    const auto out = host->Model().FirstOutput();
    ASSERT_TRUE(out);
    // The shorter side, 40, gives a square of 32; all three planes are kept.
    EXPECT_EQ(out->GetWidth(), 32);
    EXPECT_EQ(out->GetHeight(), 32);
    EXPECT_EQ(out->GetPlanes(), 3);
    EXPECT_FALSE(host->Model().SecondOutput());
}

}  // namespace
