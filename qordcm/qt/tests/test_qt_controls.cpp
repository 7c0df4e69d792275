// The preview window, the graph controls, the property sheet and the sample
// dialog on the offscreen platform: their pictures against numpy renderings
// and the core's places, their documents and their messages.
#include "ChildProcess.h"
#include "DialogFakes.h"
#include "QtTestMain.h"
#include "TestSupport.h"

#include "qordcm/DialogText.h"
#include "qordcm/QorDoc.h"
#include "qordcm/qt/CtrlGraph.h"
#include "qordcm/qt/QorImageView.h"
#include "qordcm/qt/QorPropertySheet.h"

#include "qorcst/qt/QorControls.h"
#include "qorimg/Dib.h"
#include "qorimg/ZylImage.h"

#include <QApplication>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <filesystem>
#include <fstream>
#include <random>

#ifndef LUMIVEX_PYTHON
// A build that defines this macro itself picks the interpreter for the numpy script; otherwise
// this path is used.
#define LUMIVEX_PYTHON "/usr/bin/python3"
#endif

using namespace dcmtest;

namespace {

// The local static is built on the first call and then shared, so all images of these tests draw
// on one manager, with its drive set to the temporary directory.
std::shared_ptr<CVmManager> Manager() {
    static auto manager = [] {
        auto c = CVmManagerConfiguration::DefaultConfiguration();
        c->vm_drive = std::filesystem::temp_directory_path().string();
        return CVmManager::Create(std::move(c));
    }();
    return manager;
}

// Fills every pixel of every plane from f(x, y, plane), so a test can work out any expected value
// from its coordinates.
std::shared_ptr<CZylImage> MakeImage(int w, int h, int planes, const std::function<float(int, int, int)>& f) {
    auto image = std::make_shared<CZylImage>(Manager(), DataTypeReal32, w, h, planes, 1.0, 0.0, 1);
    for (int p = 0; p < planes; ++p)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) image->SetPixelGrayRaw(x, y, f(x, y, p), p);
    // Black goes to 0 and white to 255 on each plane. The profile test looks for its dotted lines
    // at these two values, and the sample test relies on a value being shown as the same grey.
    for (int p = 0; p < planes; ++p) (void)image->SetLevel(p, 0.0, 255.0, 1.0);
    return image;
}

// A 24-bit bitmap and the same pixels as red, green, blue bytes.
struct Picture {
    CMemoryDIB dib;
    // Rows run top to bottom without padding, so pixel (x, y) starts at byte (y * w + x) * 3.
    std::vector<std::uint8_t> rgb;
    int w = 0, h = 0;
};

// The result goes through a reference because QVERIFY needs a function that returns void. Smooth
// gives slow gradients, otherwise each channel is noise.
void MakePicture(Picture& p, int w, int h, bool smooth) {
    p.w = w, p.h = h;
    QVERIFY(p.dib.CreateBits(w, h, 24));
    p.rgb.resize(std::size_t(w * h * 3));
    // A fixed seed gives the same noise on every run, so a mismatch can be reproduced.
    std::mt19937 rng(9);
    std::uniform_int_distribution<int> any(0, 255);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // With w = 600, x = 300 gives a red of 300 * 255 / 600 = 127. Neighbouring pixels
            // differ by little, so two smoothing filters stay close, while noise exposes a copy
            // that is off by one pixel.
            const int r = smooth ? x * 255 / w : any(rng), g = smooth ? y * 255 / h : any(rng),
                      b = smooth ? (x + y) * 127 / (w + h) : any(rng);
            std::uint8_t* d = p.dib.GetImageAdr24(x, y);
            // The bitmap holds blue first, whereas the raw copy below holds red first.
            d[0] = std::uint8_t(b), d[1] = std::uint8_t(g), d[2] = std::uint8_t(r);
            std::uint8_t* s = &p.rgb[std::size_t((y * w + x) * 3)];
            s[0] = std::uint8_t(r), s[1] = std::uint8_t(g), s[2] = std::uint8_t(b);
        }
}

// The numpy rendering of the view's full composition; `drawn` tells which
// pixels the copy covers.
QImage Oracle(const Picture& p, const lumivex::ViewBlit& b, QSize size, const char* mode, std::vector<bool>& drawn) {
    // Being static, the directory outlives the call and is removed at program exit. Each call
    // overwrites the same img.raw in it.
    static QTemporaryDir tmp;
    const std::filesystem::path dir = tmp.path().toStdString();
    {
        // The inner block closes the stream, which flushes it, before the child process opens the
        // file.
        std::ofstream raw(dir / "img.raw", std::ios::binary);
        raw.write(reinterpret_cast<const char*>(p.rgb.data()), std::streamsize(p.rgb.size()));
    }
    auto n = [](int v) { return std::to_string(v); };
    // Sizes are passed as height before width, for the picture and then for the view, followed by
    // the source and the target rectangle of the copy.
    const auto run = lumivex::test::RunChild(
        {LUMIVEX_PYTHON, (lumivex::test::SourceRoot() / "qordcm/qt/tests/view_oracle.py").string(),
         (dir / "img.raw").string(), n(p.h), n(p.w), n(size.height()), n(size.width()), n(b.sx), n(b.sy), n(b.sw),
         n(b.sh), n(b.dx), n(b.dy), n(b.dw), n(b.dh), mode});
    const std::size_t px = std::size_t(size.width() * size.height());
    // The child answers with three colour bytes per pixel and then one coverage byte per pixel. A
    // 200 by 160 view has 32000 pixels and so needs 128000 bytes. Any other length or a failed run
    // yields a null image, which the caller must test for.
    if (run.exit_code != 0 || run.out.size() != px * 4) return {};
    QImage out(size, QImage::Format_RGB32);
    drawn.assign(px, false);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const std::size_t i = std::size_t(y * size.width() + x);
            const auto* c = reinterpret_cast<const std::uint8_t*>(run.out.data()) + i * 3;
            out.setPixel(x, y, qRgb(c[0], c[1], c[2]));
            // The coverage bytes start after all the colours, at px * 3.
            drawn[i] = run.out[px * 3 + i] != 0;
        }
    return out;
}

// Turns a colour with red in its lowest byte into Qt's form: 0x0000FF is pure red, and 0xB49100
// has red 0, green 0x91 and blue 0xB4.
QRgb Ref(std::uint32_t c) { return qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

// A document factory that keeps what it makes.
class Factory : public IQorDocFactory {
public:
    // Holds an image in memory in place of a real document. Starting a flow edit simply takes the
    // first image and ignores the second.
    struct Doc : FakeDoc {
        ImagePtr image;
        bool closed = false;
        ImagePtr GetImage() override { return image; }
        void SetImage(const ImagePtr& i) override { image = i; }
        void BeginFlowEdit(const ImagePtr& i, const ImagePtr&) override { image = i; }
        void OnCloseDocument() override { closed = true; }
        int updates = 0;
        void UpdateAllViews(lumivex::msg::LPARAM) override { ++updates; }
    };
    // The factory owns the documents and hands out raw pointers. Each sits in its own allocation,
    // so those pointers stay valid when the vector grows.
    std::vector<std::unique_ptr<Doc>> docs;
    std::vector<CLumivexDocInterface*> GetDocuments() const override {
        std::vector<CLumivexDocInterface*> out;
        for (const auto& d : docs) out.push_back(d.get());
        return out;
    }
    CLumivexDocInterface* MakeDocument() override {
        docs.push_back(std::make_unique<Doc>());
        // An empty title replaces whatever the fake base class starts with.
        docs.back()->title.clear();
        return docs.back().get();
    }
    // Nothing is removed here, so a test can still inspect each document that was made.
    void DiscardDocument(CLumivexDocInterface*) override {}
    void InitialUpdateFrame(CLumivexDocInterface*) override {}
    lumivex::msg::WindowHandle MainWindow() const override { return {}; }
};

// Answers the size question with the proposal, or a given size.
class Prompt : public CGraphSizePrompt {
public:
    // A width of 0 accepts the proposed size; the height is then ignored even if it is set.
    int width = 0, height = 0;
    std::string caption, title;
    bool Ask(QWidget*, const std::string& c, std::string& t, int& w, int& h) override {
        // The caption and the proposed title are kept for the test to compare; the title itself is
        // handed back unchanged.
        caption = c, title = t;
        if (width > 0) w = width, h = height;
        return true;
    }
};

// Being both a widget and a message target, it can be the view's parent and record what the view
// reports to it.
class ViewParent : public QWidget, public lumivex::msg::MessageTarget {
public:
    std::vector<int> codes;
    lumivex::msg::LRESULT on_message(std::uint32_t m, lumivex::msg::WPARAM w, lumivex::msg::LPARAM) override {
        // The number matches the one given to SetNotifyMessageID in the test below; other messages
        // are dropped.
        if (m == 3000) codes.push_back(int(w));
        return 0;
    }
};

}  // namespace

class ControlsQtTests : public QObject {
    Q_OBJECT
private slots:
    void viewMatchesNumpyAboveAndBelowOne() {
        // Two cases: noise enlarged four times and compared with nearest sampling, then a gradient
        // halved and compared with area means.
        for (const bool below : {false, true}) {
            Picture pic;
            MakePicture(pic, below ? 600 : 64, below ? 520 : 48, below);
            CQorImageView view;
            view.resize(200, 160);
            view.show();
            view.Init();
            view.CopyImage(&pic.dib, nullptr);
            view.SetLimitAreaType(0);
            // Both pictures become larger than the 200 by 160 view: 64 * 4 = 256 wide and 600 *
            // 0.5 = 300 wide.
            view.SetImageMag(&view, below ? 0.5 : 4.0, false, false);
            view.SetImageCenterPos(&view, CPointF(below ? 0.4 : 0.5, 0.5), false, false, false);
            QVERIFY(view.Draw(false, nullptr));
            std::vector<bool> drawn;
            // The rectangles come from the view itself, so the comparison tests how pixels are
            // resampled, not whether the placement is right.
            const QImage want = Oracle(pic, view.FullBlit(), view.size(), below ? "area" : "nearest", drawn);
            QVERIFY(!want.isNull());
            const QImage got = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
            QCOMPARE(got.size(), want.size());
            int worst = 0;
            // The outermost row and column on each side are left out of the comparison.
            for (int y = 1; y < 159; ++y)
                for (int x = 1; x < 199; ++x) {
                    const QRgb a = got.pixel(x, y);
                    // Where the copy does not reach, the view has to be black, whatever colour the
                    // script put there.
                    const QRgb b = drawn[std::size_t(y * 200 + x)] ? want.pixel(x, y) : qRgb(0, 0, 0);
                    // Keeps the largest difference of any channel, so one bad pixel is enough to
                    // fail the case.
                    worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                      std::abs(qBlue(a) - qBlue(b))});
                }
            // Nearest copies are exact; the smooth reduction of a gradient
            // stays within a few levels of the area mean.
            QVERIFY2(worst <= (below ? 6 : 0), qPrintable(QString("worst %1").arg(worst)));
        }
    }

    void overlaysAndNavigatorAtTheirPlaces() {
        CMemoryDIB dib;
        QVERIFY(dib.CreateBits(400, 300, 24));  // black
        ViewParent parent;
        parent.resize(320, 240);
        auto* view = new CQorImageView;
        QVERIFY(view->Create(QRect(0, 0, 200, 160), &parent, 1));
        parent.show();
        view->CopyImage(&dib, nullptr);
        view->SetImageMag(view, 1.0, false, false);
        view->ShowDrawFrame(true);
        view->SetDrawFrameColor(0x00FF00);
        const auto l = view->AddDrawLine(CPointF(150, 150), CPointF(250, 150), 0x0000FF, true);
        // The first line added gets index 0.
        QCOMPARE(int(l), 0);
        // The count is set before circle 0 is filled in.
        view->SetDrawCircleCount(1);
        view->AddDrawCircle(0, CPointF(200, 120), 20, 0xFF0000, true);
        view->ShowImageMag(true);
        QVERIFY(view->Draw(false, nullptr));
        // Reads the view's own buffer, the one that Draw has just composed.
        const QImage img = view->BackBuffer();
        QCOMPARE(img.pixel(0, 0), Ref(0x00FF00));
        // The far corner of a 200 by 160 view is (199, 159), so the frame covers the last row and
        // column.
        QCOMPARE(img.pixel(199, 159), Ref(0x00FF00));
        // Image point (160, 150) lies on the line, 10 pixels in from its start at 150.
        const CPoint a = view->ToControlPos(CPointF(160, 150));
        QCOMPARE(img.pixel(a.x, a.y), Ref(0x0000FF));
        const CPoint c = view->ToControlPos(CPointF(200, 120));
        // At magnification 1 the radius of 20 is also 20 pixels on screen, so the outline's top is
        // 20 above the centre. The centre stays black because the circle is not filled.
        QCOMPARE(img.pixel(c.x, c.y - 20), Ref(0xFF0000));
        QCOMPARE(img.pixel(c.x, c.y), qRgb(0, 0, 0));
        // The label's text colour lies inside its corner, 3 pixels in.
        int maxX = -1, maxY = -1;
        for (int y = 0; y < 160; ++y)
            for (int x = 0; x < 200; ++x)
                if (img.pixel(x, y) == Ref(0x4040D8)) maxX = std::max(maxX, x), maxY = std::max(maxY, y);
        // Both maxima start at -1, so a label that was not drawn at all fails here.
        QVERIFY(maxX > 100 && maxY > 100);
        QVERIFY(maxX <= 199 - 3 && maxY <= 159 - 3);

        // The navigator shows after a step; its box colour frames the thumb.
        view->ImageMagUp();
        QVERIFY(view->NavigatorShown());
        const auto n = view->Navigator();
        const QImage nav = view->BackBuffer();
        // The box is drawn one pixel outside the thumbnail, hence left - 1.
        QCOMPARE(nav.pixel(n.thumb.left - 1, n.thumb.top + 5), Ref(0xB49100));
        // The marker of the visible part uses another colour and starts exactly at that
        // rectangle's corner.
        QCOMPARE(nav.pixel(n.visible.left, n.visible.top), Ref(0x0091B4));
        // The hidden part of a black thumbnail is washed lighter: 48/255 white.
        const QRgb wash = nav.pixel(n.thumb.left + 1, n.thumb.bottom - 2);
        // White at 48/255 over black gives 255 * 48 / 255 = 48; one level is allowed for rounding.
        QVERIFY(std::abs(qRed(wash) - 48) <= 1);
        // The timer's end hides it.
        view->OnTimer(lumivex::kNavigatorTimer);
        QVERIFY(!view->NavigatorShown());

        // Notifications reach the parent as the owner's message.
        view->SetNotifyMessageID(3000);
        // A press has to report 1 and the release 3. How many codes the move adds is left open, so
        // just the first and the last are compared.
        QTest::mousePress(view, Qt::LeftButton, {}, QPoint(50, 50));
        QTest::mouseMove(view, QPoint(60, 55));
        QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(60, 55));
        QVERIFY(parent.codes.size() >= 2);
        QCOMPARE(parent.codes.front(), 1);
        QCOMPARE(parent.codes.back(), 3);
    }

    void partialCopiesAndRefreshes() {
        CMemoryDIB a, b;
        QVERIFY(a.CreateBits(40, 30, 24));
        QVERIFY(b.CreateBits(40, 30, 24));
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) std::fill_n(b.GetImageAdr24(x, y), 3, std::uint8_t(200));
        CQorImageView view;
        view.resize(80, 60);
        view.show();
        view.Init();
        view.CopyImage(&a, nullptr);
        // 40 by 30 in a view of 80 by 60 fits at exactly 2 in both directions.
        QCOMPARE(view.Mag(), 2.0);
        // Same size and format: only the rectangle is taken.
        CRect part{10, 5, 20, 15};
        view.CopyImage(&b, &part);
        QCOMPARE(view.Picture().pixel(12, 7), qRgb(200, 200, 200));
        QCOMPARE(view.Picture().pixel(25, 7), qRgb(0, 0, 0));
        // A refresh of that rectangle draws it and leaves the rest.
        QVERIFY(view.Draw(false, &part));
        const QImage img = view.BackBuffer();
        const CPoint in = view.ToControlPos(CPointF(12, 7)), out = view.ToControlPos(CPointF(25, 7));
        QCOMPARE(img.pixel(in.x, in.y), qRgb(200, 200, 200));
        QCOMPARE(img.pixel(out.x, out.y), qRgb(0, 0, 0));
        // Another size: the whole bitmap, refitted and centred.
        CMemoryDIB c;
        QVERIFY(c.CreateBits(20, 10, 24));
        // Moving away from the fitted size first makes the later check meaningful: without a refit
        // the value would still be 3.
        view.SetImageMag(&view, 3.0, false, false);
        view.CopyImage(&c, &part);
        QCOMPARE(view.ImageWidth(), 20);
        // The width allows 80 / 20 = 4 and the height 60 / 10 = 6; the smaller one is taken so
        // that the whole picture fits.
        QCOMPARE(view.Mag(), 4.0);
        QVERIFY(view.IsImagePosCenter());
        // Emptied: magnification and centre stay, operations wait.
        CMemoryDIB empty;
        view.CopyImage(&empty, nullptr);
        view.ImageMagUp();
        QCOMPARE(view.Mag(), 4.0);
    }

    void profileCurvesAndLevelLines() {
        // The ramp runs from 0 in column 0 to 49 * 5 = 245 in the last one.
        auto image = MakeImage(50, 20, 1, [](int x, int, int) { return float(x * 5); });
        CCtrlGraph2D graph;
        graph.resize(200, 101);
        graph.show();
        graph.SetImage(image, 0.0);
        graph.FitRectH(true);
        graph.VrtScale(2);
        // The range from -20 to 300 encloses both 0 and 255, so both level lines fall inside the
        // control.
        graph.VrtScaleRange(-20, 300, 0);
        const QImage img = graph.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const CRect r{0, 0, 200, 101};
        // Samples the first and last column and two between. The graph itself supplies the
        // coordinates, so this checks that the painted curve passes through the places it reports.
        for (int j : {0, 7, 33, 49}) {
            const int x = graph.GetX(j, r), y = graph.GetY(graph.Value(0, j), 0, r);
            QCOMPARE(img.pixel(x, y), Ref(0x989898));
        }
        // Dotted lines at the image's black and white points.
        for (float level : {0.f, 255.f}) {
            const int y = graph.GetY(level, 0, r);
            int dots = 0;
            for (int x = 0; x < 200; ++x) dots += img.pixel(x, y) == Ref(0x989898);
            // Of 200 columns, more than 30 but fewer than 170 must carry the colour: a missing
            // line fails the lower bound and a solid one the upper.
            QVERIFY2(dots > 30 && dots < 170, qPrintable(QString("dots %1 at %2").arg(dots).arg(y)));
        }
        QCOMPARE(img.pixel(199, 50), Ref(0x404040));
        // No level lines in mode 0.
        graph.VrtScale(0);
        const QImage plain = graph.grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The row is asked for again because the change of mode may have moved the value 0. Column
        // 150 is far from the ramp's start, so the curve cannot be mistaken for a line.
        const int y0 = graph.GetY(0.0, 0, r);
        QCOMPARE(plain.pixel(150, y0), Ref(0x404040));
        // Colour curves on a colour image.
        auto colour = MakeImage(20, 10, 3, [](int x, int, int p) { return float(x * 10 + p * 30); });
        graph.Calc(colour, CPoint{0, 5}, CPoint{19, 5}, false);
        const QImage c3 = graph.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(c3.pixel(graph.GetX(10, r), graph.GetY(graph.Value(1, 10), 1, r)), Ref(0x00C500));
    }

    void surfaceColours() {
        auto image = MakeImage(60, 30, 1, [](int x, int y, int) { return float((x * y) % 255); });
        CCtrlGraph3D graph;
        graph.resize(240, 160);
        graph.show();
        graph.SetPitch(30);
        graph.SetRoll(20);
        graph.SetLevel(1);
        graph.Calc(image.get(), CPoint{0, 0}, CPoint{59, 29}, nullptr);
        const QImage img = graph.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(img.pixel(0, 0), Ref(0x404040));
        // Where a given facet lands depends on the projection, so the test counts pixels of the
        // pen and fill colours instead of checking single places.
        int pen = 0, fill = 0;
        for (int y = 0; y < 160; ++y)
            for (int x = 0; x < 240; ++x)
                pen += img.pixel(x, y) == Ref(0xB6B6B6), fill += img.pixel(x, y) == Ref(0x545454);
        QVERIFY(pen > 50);
        QVERIFY(fill > 50);
    }

    void graphsMakeDocumentsOfTheirRendering() {
        Factory factory;
        // The document class is handed a pointer to a local object, so the test takes it back at
        // its end.
        CQorDoc::SetDocumentFactory(&factory);
        auto image = MakeImage(40, 12, 1, [](int x, int, int) { return float(x * 6); });
        Prompt prompt;
        CCtrlGraph2D profile;
        profile.resize(160, 80);
        profile.SetSizePrompt(&prompt);
        profile.SetImage(image, 0.0);
        // 40 samples have 39 steps between them; at 4 pixels each they span 156, and the last
        // pixel makes 157.
        profile.HrzMag(4.0);
        prompt.width = 157, prompt.height = 81;  // (w + 1) is 157: no change of scale
        QVERIFY(profile.MakeImage(image, "/d/ab.fts"));
        QCOMPARE(prompt.caption, lumivex::dcm::LoadString(lumivex::dcm::IDS_GRAPH2D_CAPTURE));
        // The suffix goes in front of the extension, and the folder is kept.
        QCOMPARE(QString::fromStdString(prompt.title), QStringLiteral("/d/ab-2Dgraph.fts"));
        QCOMPARE(factory.docs.size(), std::size_t(1));
        auto made = factory.docs[0]->image;
        QVERIFY(made);
        QCOMPARE(made->GetWidth(), 157);
        QCOMPARE(made->GetPlanes(), 1);  // a grey picture
        QCOMPARE(made->GetOrgFileFormat(), std::string("(2Dグラフ)"));
        // Renders once more at the same size as a reference. Comparing red alone is enough because
        // the picture is grey.
        const QImage own = profile.Render(157, 81);
        for (int y = 0; y < 81; y += 4)
            for (int x = 0; x < 157; x += 3) {
                const QRgb c = own.pixel(x, y);
                QCOMPARE(made->GetPixelGrayRaw(x, y, 0), float(qRed(c)));
            }

        CCtrlGraph3D surface;
        surface.resize(200, 140);
        surface.SetSizePrompt(&prompt);
        surface.SetPitch(40);
        surface.SetLevel(1);
        surface.Calc(image.get(), CPoint{0, 0}, CPoint{39, 11}, nullptr);
        // Remembered because making the image may change the view's bounds, which must be back to
        // this afterwards.
        const CRect before = surface.Bounds();
        prompt.width = 0;  // the proposal: the bounds' size
        QVERIFY(surface.MakeImage(image.get(), "/d/ab.fts"));
        QCOMPARE(surface.Bounds(), before);  // restored
        auto made3 = factory.docs.back()->image;
        QCOMPARE(made3->GetWidth(), before.Width());
        QCOMPARE(made3->GetOrgFileFormat(), std::string("(3Dグラフ)"));
        const QImage own3 = surface.Render(before.Width(), before.Height());
        int same = 0, total = 0;
        for (int y = 0; y < own3.height(); ++y)
            for (int x = 0; x < own3.width(); ++x, ++total)
                same += made3->GetPixelGrayRaw(x, y, 0) == float(qRed(own3.pixel(x, y)));
        // Every pixel is counted and compared once at the end, so a failure shows how many differ.
        QCOMPARE(same, total);
        // The view sits at the bitmap's top-left: the first row holds pen.
        int pen = 0;
        // Counts whatever differs from the background colour in the top row.
        for (int x = 0; x < own3.width(); ++x) pen += own3.pixel(x, 0) != Ref(0x404040);
        QVERIFY(pen > 0);
        CQorDoc::SetDocumentFactory(nullptr);
    }

    void propertySheetTellsTheMainWindow() {
        FakeMain main;
        CQorPropertySheet sheet("シート");
        sheet.AddPage(new QWidget, "1");
        sheet.AddPage(new QWidget, "2");
        FakeDoc doc;
        auto image = MakeImage(8, 6, 1, [](int x, int, int) { return float(x); });
        auto undo = std::make_shared<CZylImage>();
        sheet.Set(&doc, image.get(), undo.get(), 1, 0);
        QCOMPARE(QString::fromStdString(sheet.DocTitle()), QStringLiteral("a.fts"));
        QVERIFY(sheet.PrepareUndoBuf(1));
        // Each pixel holds its column number, so reading 5 in column 5 shows that the image was
        // copied into the undo buffer, which was empty before.
        QCOMPARE(undo->GetPixelGrayRaw(5, 3, 0), 5.f);
        sheet.Create(main.handle());
        QCOMPARE(main.Count(lumivex::dcm::WM_PREVIEW_DIALOG_BEGIN), 1);
        QCOMPARE(main.Codes(lumivex::dcm::WM_PREVIEW_DIALOG_BEGIN).front(), lumivex::msg::WPARAM(0));
        // Creating the sheet announces the beginning alone; the end follows when the sheet is
        // closed by reject.
        QCOMPARE(main.Count(lumivex::dcm::WM_PREVIEW_DIALOG_END), 0);
        sheet.reject();
        QCOMPARE(main.Count(lumivex::dcm::WM_PREVIEW_DIALOG_END), 1);
    }

    void sampleDialogScrollsItsSample() {
        FakeMain main;
        FakeDoc doc;
        auto image = MakeImage(500, 400, 1, [](int x, int y, int) { return float((x + 2 * y) % 256); });
        CQorSampleDialog dlg(Manager(), 0);
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 0, 0);
        // The size is fixed before the dialog is shown, because the start position and the bar
        // ranges checked below depend on it.
        dlg.SampleArea()->setFixedSize(120, 100);
        dlg.show();
        // The sample is not ready at once after show, so the event loop runs until it is, for up
        // to 30 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(dlg.Sample().Valid(), 30000);
        const auto& s = dlg.Sample();
        // The sample starts centred: half of 500 less half of 120 is 190.
        QCOMPARE(s.PosX(), 250 - 60);
        // The last position at which 120 columns still fit into 500 is 380.
        QCOMPARE(dlg.HorizontalBar()->maximum(), 500 - 120);
        dlg.OnScroll(false, lumivex::kScrollPageDown, 0);
        // A page step moves by 5, from 190 to 195, and the bar follows.
        QCOMPARE(s.PosX(), 195);
        QCOMPARE(dlg.HorizontalBar()->value(), 195);
        // The bar's own page step goes through the same rule.
        dlg.VerticalBar()->triggerAction(QAbstractSlider::SliderPageStepSub);
        // The vertical start is 200 - 50 = 150, and one page step back makes it 145.
        QCOMPARE(s.PosY(), 200 - 50 - 5);
        const QImage pic = dlg.SamplePicture();
        for (int y = 0; y < 100; y += 7)
            for (int x = 0; x < 120; x += 5) {
                // Recomputes the image's formula from the scrolled origin (195, 145). At x = y = 0
                // it gives (195 + 290) % 256 = 229.
                const int v = (195 + x + 2 * (145 + y)) % 256;
                QCOMPARE(qRed(pic.pixel(x, y)), v);
            }
        dlg.reject();
    }
};

int main(int argc, char** argv) { return lumivex::test::RunQtTests<ControlsQtTests>(argc, argv, "qordcm-controls"); }

#include "test_qt_controls.moc"
