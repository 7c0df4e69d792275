// The flattening window on the offscreen platform: the kind rules through
// the combo boxes, sample points clicked on the point thumbnail whose
// fitted mesh lies on the relief of a sky that is an exact plane, OK
// leaving a flat image and one planar_flattening step with the points; a
// history step reopening with its points, its previews leaving the original;
// the profile graph's handle dragged with the mouse; the resize settling on
// a fake clock; a parameter file saved and read back.
#include "CappedSave.h"
#include "DialogFakes.h"
#include "QtTestMain.h"

#include "qorcim/HistoryScriptLines.h"
#include "qorcim/ImageHistoryNode.h"
#include "qorcim/ImageParameterValue.h"
#include "qord01/qt/CtrlFlatGraph.h"
#include "qord01/qt/CtrlThumbnail.h"
#include "qord01/qt/DlgFlat.h"
#include "qorimg/ZylImage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cmath>

using namespace dcmtest;
using lumivex::dlg::FlatModel;

namespace {

// The last pixel is (255, 191), where Sky gives 800 + 127.5 + 47.75 = 975.25. The whole image
// therefore lies inside the 700 to 1100 display range that MakeImage sets.
constexpr int kWidth = 256, kHeight = 192;

// Linear in x and y, so a planar fit can remove it completely. The slopes are a half and a
// quarter, so each value is exact in a 32-bit float and pixels can be compared with this function
// directly.
double Sky(int x, int y) { return 800.0 + 0.5 * x + 0.25 * y; }

// Builds a one-channel image filled from Sky. The memory manager is a function-local static: the
// first call creates it and later images share it.
std::shared_ptr<CZylImage> MakeImage() {
    static auto manager = [] {
        auto c = CVmManagerConfiguration::DefaultConfiguration();
        c->vm_drive = std::filesystem::temp_directory_path().string();
        return CVmManager::Create(std::move(c));
    }();
    auto image = std::make_shared<CZylImage>(manager, DataTypeReal32, kWidth, kHeight, 1, 1.0, 0.0, 1);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) image->SetPixelGrayRaw(x, y, float(Sky(x, y)), 0);
    (void)image->SetLevel(0, 700.0, 1100.0);
    return image;
}

// A failed QVERIFY inside a timer lambda returns from the lambda only, which would leave
// DoModeless waiting. This guard rejects a dialog that is still open when the lambda ends, by
// whatever path. After OK the dialog is hidden, so the guard does nothing and the result stays 1.
struct Closer {
    QDialog& d;
    ~Closer() {
        if (d.isVisible()) d.reject();
    }
};

// Peak-to-peak value of channel 0. The start values are beyond any pixel, so the first pixel read
// replaces both; an image without pixels would give a huge negative number.
double Spread(const CZylImage& image) {
    double lo = 1e300, hi = -1e300;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x) {
            const double v = image.GetPixelGrayRaw(x, y, 0);
            lo = std::min(lo, v), hi = std::max(hi, v);
        }
    return hi - lo;
}

// Qt emits activated only when a user picks an entry, not for setCurrentIndex, so it is emitted by
// hand after the index has changed.
void Choose(QComboBox* combo, int index) {
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

}  // namespace

// The slots that open a dialog queue their actions on a zero timer, because DoModeless returns
// only once the window has closed. What they see is copied into locals and checked afterwards,
// while the dialog object still exists but its window is gone.
class QtFlatTests : public QObject {
    Q_OBJECT
private slots:
    void pointsClickedThenOkFlattenThePlane() {
        FakeMain main;
        FakeDoc doc;
        FakeView view(kWidth, kHeight, 2);
        doc.views.push_back(&view);
        auto image = MakeImage();
        CDlgFlat dlg;
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 1, 1);
        const std::vector<CPoint> clicks{{30, 20}, {220, 25}, {40, 170}, {210, 160}, {128, 96}};
        struct Rules {
            int func, calc;
            bool point, pointEnabled;
        } vignetting{}, custom{}, pollution{};
        // Starts far above the tolerance and is set to 0 only when the mesh is reached, so a
        // lambda that stops early fails the check.
        double meshError = 1e9;
        std::size_t meshNodes = 0;
        QTimer::singleShot(0, &dlg, [&] {
            Closer closer{dlg};
            auto* method = qobject_cast<QComboBox*>(dlg.GetDlgItem(CDlgFlat::kMethod));
            auto* point = qobject_cast<QCheckBox*>(dlg.GetDlgItem(CDlgFlat::kPoint));
            // Takes a snapshot, since each later choice in the method box overwrites the model and
            // the check box.
            auto rules = [&] {
                return Rules{dlg.Model().func, dlg.Model().calc, point->isChecked(), point->isEnabled()};
            };
            Choose(method, FlatModel::kCustom);
            custom = rules();
            Choose(method, FlatModel::kVignetting);
            vignetting = rules();
            // The box is cleared here so that the single click after the light pollution choice
            // turns point mode on. Left checked, the same click would turn it off and the
            // thumbnail clicks would be pointless.
            if (point->isChecked()) QTest::mouseClick(point, Qt::LeftButton);
            Choose(method, FlatModel::kLightPollution);
            pollution = rules();
            QTest::mouseClick(point, Qt::LeftButton);
            CCtrlFlatPointThumbnail* thumb = dlg.PointThumbnail(0);
            (void)thumb->grab();  // shown before it is clicked
            // Each image pixel is mapped to a widget position and clicked there. The recorded
            // points are later compared exactly with this list, so the way back from widget to
            // image must land on the same pixel, for example (30, 20) again.
            for (const CPoint& q : clicks) {
                CPoint c;
                QVERIFY(thumb->OriginalToClient(q, c));
                QTest::mouseClick(thumb, Qt::LeftButton, {}, QPoint(c.x, c.y));
                // Lets work queued by one click finish before the next point is placed.
                QCoreApplication::processEvents();
            }
            // The fitted mesh lies on the relief of an exact plane.
            CCtrlFlatPointGraph* graph = dlg.PointGraph(0);
            // The fitted mesh and the relief grid are compared node by node, in height only. The
            // loop stops at the shorter of the two, and the node count is kept because an empty
            // mesh would otherwise pass with an error of 0.
            const auto& fitted = graph->FittedGrid();
            meshNodes = fitted.size();
            meshError = 0;
            for (std::size_t i = 0; i < fitted.size() && i < graph->Grid().size(); ++i)
                meshError = std::max(meshError, double(std::abs(fitted[i].y - graph->Grid()[i].y)));
            QTest::mouseClick(qobject_cast<QPushButton*>(dlg.GetDlgItem(lumivex::CQorDialog::IDOK)), Qt::LeftButton);
        });
        // Measured before the dialog runs, because OK writes the flattened result into this same
        // image.
        const double before = Spread(*image);
        QCOMPARE(dlg.DoModeless(), 1);
        // Custom switches point mode on and greys the box, so the user can't leave it. Light
        // pollution, checked below, keeps the box usable.
        QCOMPARE(custom.func, int(FlatModel::kCubic));
        QVERIFY(custom.point);
        QVERIFY(!custom.pointEnabled);
        QCOMPARE(vignetting.func, int(FlatModel::kParabolic));
        QCOMPARE(vignetting.calc, 1);
        QCOMPARE(pollution.func, int(FlatModel::kPlanar));
        QCOMPARE(pollution.calc, 0);
        QVERIFY(pollution.pointEnabled);
        QVERIFY(meshNodes > 4);
        QVERIFY2(meshError <= 2, qPrintable(QString::number(meshError)));
        // 0.5 x 255 + 0.25 x 191 across the image before, nothing after.
        QVERIFY(before > 170.0);
        // 32-bit floats near 900 are about 0.00006 apart, so 0.05 leaves ample room for rounding
        // in the fit while still showing any remaining slope.
        QVERIFY2(Spread(*image) < 0.05, qPrintable(QString::number(Spread(*image))));
        const auto& p = image->HistoryNode()->params();
        // The step stores its points as one flat list of x, y pairs in click order: 30, 20, 220,
        // 25 and so on, ten numbers for five points.
        std::vector<std::int32_t> flat;
        for (const CPoint& q : clicks) flat.insert(flat.end(), {q.x, q.y});
        QCOMPARE(p.get("points").get_int32_array(), flat);
        int steps = 0;
        // The comparison adds 0 or 1 per history line. A total of 1 means that neither the earlier
        // method choices nor the previews left a step of their own.
        for (const auto& l : lumivex::history_script_lines(image->HistoryNode()))
            steps += l.find("planar_flattening") != std::string::npos;
        QCOMPARE(steps, 1);
        // The script may carry the list with or without quotes; the numbers and their order are
        // fixed.
        QVERIFY(dlg.GetScript().find("PointRGB=\"30,20,220,25,40,170,210,160,128,96\"") != std::string::npos ||
                dlg.GetScript().find("PointRGB=30,20,220,25,40,170,210,160,128,96") != std::string::npos);
    }

    void historyStepReopensWithItsPoints() {
        FakeMain main;
        FakeDoc doc;
        FakeView view(kWidth, kHeight, 1);
        doc.views.push_back(&view);
        auto image = MakeImage();
        lumivex::ImageParameters params;
        // Four x, y pairs in the stored form; the dialog has to turn them back into (10, 20),
        // (200, 30), (60, 150) and (128, 96).
        const std::vector<std::int32_t> flat{10, 20, 200, 30, 60, 150, 128, 96};
        params.set("points", flat);
        CDlgFlat dlg;
        dlg.SetOperation("planar_flattening");
        // As the document gives it: the undo image a copy of the image.
        auto undo = std::make_shared<CZylImage>(*image);
        dlg.Set(&doc, image, undo, &params, 0, 0);
        std::vector<CPoint> shown;
        bool pointMode = false;
        int page = -1;
        // Nothing is clicked here. Closer rejects the dialog when the lambda ends, which is why
        // DoModeless gives 2.
        QTimer::singleShot(0, &dlg, [&] {
            Closer closer{dlg};
            (void)dlg.PointThumbnail(0)->GetPoints(shown);
            pointMode = qobject_cast<QCheckBox*>(dlg.GetDlgItem(CDlgFlat::kPoint))->isChecked();
            page = dlg.PointThumbnail(0)->isVisible() ? 1 : 0;
        });
        QCOMPARE(dlg.DoModeless(), 2);
        // The previews wrote the image only; the original stays for Cancel.
        QCOMPARE(double(undo->GetPixelGrayRaw(255, 191, 0)), Sky(255, 191));
        QCOMPARE(double(undo->GetPixelGrayRaw(0, 0, 0)), Sky(0, 0));
        QCOMPARE(shown, (std::vector<CPoint>{{10, 20}, {200, 30}, {60, 150}, {128, 96}}));
        QVERIFY(pointMode);
        QCOMPARE(page, 1);
        QCOMPARE(dlg.Model().func, int(FlatModel::kPlanar));
    }

    // Drives the graph widget alone, without a dialog around it.
    void profileHandleDraggedByTheMouse() {
        CCtrlFlatGraph graph;
        // 301 columns put the borders at x = 0 and x = 300, the positions expected of the edge
        // handles.
        graph.resize(301, 121);
        auto image = MakeImage();
        graph.Init(image, 1, QCursor(Qt::ArrowCursor));
        graph.SetFittingFunc(1, 0x0000FF);
        graph.SetPoint(CPoint{128, 96});
        graph.show();
        QVERIFY(QTest::qWaitForWindowExposed(&graph));
        (void)graph.grab();
        CPoint centre, left, right;
        graph.GetHandlePoint(centre, left, right);
        // A flat curve at the middle of the display range, edge handles on
        // the borders.
        QCOMPARE(left.x, 0);
        QCOMPARE(right.x, 300);
        const CRect r{0, 0, 301, 121};
        // 900 is halfway between the display limits 700 and 1100. The curve is still flat, so the
        // centre handle has the same height as the right one.
        QCOMPARE(right.y, graph.GetY(900.0, 0, r));
        QCOMPARE(centre.y, right.y);
        // The press lands one pixel inside the handle at x = 300, so it also relies on the handle
        // being caught from a neighbouring pixel. Moving to y - 30 drags it upwards, as widget
        // rows count down.
        QTest::mousePress(&graph, Qt::LeftButton, {}, QPoint(right.x - 1, right.y));
        QTest::mouseMove(&graph, QPoint(right.x - 1, right.y - 30));
        QTest::mouseRelease(&graph, Qt::LeftButton, {}, QPoint(right.x - 1, right.y - 30));
        double f[4];
        graph.GetFactor(f);
        // The expected curve is f[0] * (x - xc)^2 + f[1]. Lifting its edge by rise while the
        // centre stays put gives f[0] = rise / (xr - xc)^2 and leaves f[1] at 900. The handle
        // positions read before the drag still serve, because only the height of the edge changes.
        const double xc = graph.GetValX(centre.x, r), xr = graph.GetValX(right.x, r);
        const double rise = graph.GetValY(right.y - 30, 0, r) - graph.GetValY(centre.y, 0, r);
        QVERIFY(rise > 0);
        QCOMPARE(f[0], rise / ((xr - xc) * (xr - xc)));
        QCOMPARE(f[1], 900.0);
    }

    void resizeSettlesOnceAndKeepsThePoints() {
        FakeMain main;
        FakeDoc doc;
        FakeView view(kWidth, kHeight, 1);
        doc.views.push_back(&view);
        auto image = MakeImage();
        CDlgFlat dlg;
        std::int64_t now = 0;
        // The dialog reads the time through this reference, so assigning to now moves its clock
        // without any real waiting.
        dlg.SetClock([&] { return now; });
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 0, 1);
        QTemporaryDir dir;
        const std::string file = dir.filePath("flat1.txt").toStdString();
        bool early = true, settled = false, kept = false, saved = false, loaded = false;
        QTimer::singleShot(0, &dlg, [&] {
            Closer closer{dlg};
            auto* point = qobject_cast<QCheckBox*>(dlg.GetDlgItem(CDlgFlat::kPoint));
            if (!point->isChecked()) QTest::mouseClick(point, Qt::LeftButton);
            const std::vector<CPoint> points{{10, 10}, {100, 20}, {50, 150}};
            (void)dlg.PointThumbnail(0)->SetPoints(points);
            // Kept only to compare addresses: a different pointer later means the small image was
            // built anew. It doesn't own the image and must not be dereferenced after the resize.
            const CZylImage* first = dlg.SmallImage(0).get();
            // The resize happens at 1000. At 1100 the old small image must still be in place and
            // at 1200 a new one must be there, so the settling delay has to be longer than 100 and
            // at most 200.
            now = 1000;
            dlg.resize(dlg.width() + 40, dlg.height() + 30);
            now = 1100;
            dlg.SettleResize();
            early = dlg.SmallImage(0).get() == first;
            now = 1200;
            dlg.SettleResize();
            settled = dlg.SmallImage(0).get() != first;
            std::vector<CPoint> after;
            (void)dlg.PointThumbnail(0)->GetPoints(after);
            kept = after == points;
            saved = dlg.SaveParamFile(file) == 1;
            (void)dlg.PointThumbnail(0)->SetPoints(std::vector<CPoint>{});
            // The points were emptied just before, so they can come only from the file. GetPoints
            // has to replace the contents of the vector, which still holds the three earlier
            // points.
            loaded = dlg.LoadParamFile(file) == 1;
            (void)dlg.PointThumbnail(0)->GetPoints(after);
            loaded = loaded && after == points;
        });
        (void)dlg.DoModeless();
        QVERIFY(early);
        QVERIFY(settled);
        QVERIFY(kept);
        QVERIFY(saved);
        QVERIFY(loaded);
    }

    // 保存(V)... where the file cannot be written: the box names the file
    // and why, no file is left, and the dialog stays open with its points.
    void saveThatCannotBeWrittenShowsWhyAndKeepsTheDialog() {
        FakeMain main;
        FakeDoc doc;
        FakeView view(kWidth, kHeight, 1);
        doc.views.push_back(&view);
        auto image = MakeImage();
        CDlgFlat dlg;
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 0, 1);
        QTemporaryDir dir;
        lumivex::test::SaveBox box;
        bool open = false;
        const std::vector<CPoint> points{{10, 10}, {100, 20}, {50, 150}};
        QTimer::singleShot(0, &dlg, [&] {
            Closer closer{dlg};
            auto* point = qobject_cast<QCheckBox*>(dlg.GetDlgItem(CDlgFlat::kPoint));
            if (!point->isChecked()) QTest::mouseClick(point, Qt::LeftButton);
            (void)dlg.PointThumbnail(0)->SetPoints(points);
            auto* save = qobject_cast<QPushButton*>(dlg.GetDlgItem(CDlgFlat::kSave));
            // The click is handed over as a callable, so the helper can prepare the refused write
            // first and collect what the message box showed.
            box = lumivex::test::SaveIntoCappedFile([&] { QTest::mouseClick(save, Qt::LeftButton); }, "flat-not-saved",
                                                    dir.path(), "flat1.txt");
            std::vector<CPoint> after;
            (void)dlg.PointThumbnail(0)->GetPoints(after);
            // Read inside the lambda, because Closer hides the dialog as soon as the lambda ends.
            open = dlg.isVisible() && after == points;
        });
        (void)dlg.DoModeless();
        QVERIFY(box.fileDialog);
        LUMIVEX_VERIFY_REFUSED_WRITE_BOX(box, dir.filePath("flat1.txt"));
        QVERIFY(open);
        // Hidden entries are listed too, so a leftover temporary file whose name starts with a dot
        // would also fail the test.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }
};

int main(int argc, char** argv) { return lumivex::test::RunQtTests<QtFlatTests>(argc, argv, "qord01-qt-flat"); }
#include "test_qt_flat.moc"
