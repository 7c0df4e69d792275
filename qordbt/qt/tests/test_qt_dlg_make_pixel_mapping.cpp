// The pixel-mapping analysis dialog on the offscreen platform: the buttons
// follow the list and the records, an analysis of frames with planted hot
// pixels plots them apart from the cloud in the graph's back buffer, a box
// dragged over them lists them in the pixel check dialog, whose checks
// become the defects drawn orange red, counted and written to the map.
#include "CappedSave.h"
#include "QtTestMain.h"

#include "ImageTestSupport.h"
#include "qordbt/qt/DlgMakePixelMapping.h"
#include "qordbt/qt/PixelMapGraphStatic.h"
#include "qorthm_dialogs/qt/TargetControls.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdlib>

namespace {

using namespace lumivex::bt;

constexpr int kW = 13, kH = 450, kFrames = 5;

int CountColour(const QImage& image, QRgb colour, int x0 = 0) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = x0; x < image.width(); ++x) n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return n;
}

}  // namespace

class QtDlgMakePixelMappingTests : public QObject {
    Q_OBJECT
private slots:
    void analysePickAndMark() {
        QTemporaryDir dir;
        const std::string folder = dir.path().toStdString();
        const std::string command = std::string(LUMIVEX_PYTHON) + " " + LUMIVEX_SOURCE_DIR +
                                    "/qordbt/tests/pixel_map_oracle.py frames " + folder + " " +
                                    std::to_string(kFrames) + " " + std::to_string(kW) + " " + std::to_string(kH);
        QCOMPARE(std::system(command.c_str()), 0);
        auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::PerPlane);
        CDlgMakePixelMapping dialog(manager);
        dialog.resize(900, 560);
        dialog.show();
        auto on = [&](int id) { return dialog.GetDlgItem(id)->isEnabled(); };
        QVERIFY(!on(CDlgMakePixelMapping::kBtnAnalyse) && !on(CDlgMakePixelMapping::kBtnSaveMap) &&
                !on(CDlgMakePixelMapping::kBtnSaveCsv) && on(CDlgMakePixelMapping::kBtnLoadCsv));
        for (int m = kFrames - 1; m >= 0; --m) {
            char name[16];
            std::snprintf(name, sizeof name, "/f%02d.fts", m);
            dialog.TargetList()->AddFile(folder + name);
        }
        dialog.UpdateStatus();
        QVERIFY(on(CDlgMakePixelMapping::kBtnAnalyse));
        dialog.OnMakePixelMapping();
        QVERIFY(dialog.Analysis().HasRecords());
        QVERIFY(on(CDlgMakePixelMapping::kBtnSaveMap) && on(CDlgMakePixelMapping::kBtnSaveCsv));
        auto* pixels = qobject_cast<QLabel*>(dialog.GetDlgItem(CDlgMakePixelMapping::kLblPixels));
        QCOMPARE(pixels->text(), QString("0/5850 (0.0000%)"));

        // The cloud in light green; the hot pixels alone at the right end.
        const QImage& graph = dialog.Graph()->Image();
        const int w = graph.width(), h = graph.height();
        QVERIFY(CountColour(graph, qRgb(0x40, 0xFF, 0x40)) > 50);
        QCOMPARE(CountColour(graph, qRgb(0x40, 0xFF, 0x40), w - 20), 1);  // three pixels on one point

        RubberBand& band = dialog.Graph()->Band();
        band.SetSize(w, h);
        band.Press(w - 15, 0);
        QVERIFY(band.Move(w + 50, h + 50));  // clamped to the control
        band.Release();
        int rows = -1;
        QString count, checked;
        dialog.PickUpPixel([&](CDlgMakePixelMappingPixel& check) {
            check.show();
            rows = int(check.Model().Rows().size());
            count = check.CountText();
            check.OnBtnCheckAll(true);
            checked = check.CountText();
            check.DrawTimeSeries();
            check.OnOK();
            return int(CDlgMakePixelMappingPixel::IDOK);
        });
        QCOMPARE(rows, 3);
        QCOMPARE(count, QString("0 / 3"));
        QCOMPARE(checked, QString("3 / 3"));
        QCOMPARE(dialog.Analysis().DefectCount(), 3);
        QCOMPARE(pixels->text(), QString("3/5850 (0.0513%)"));
        QCOMPARE(CountColour(dialog.Graph()->Image(), qRgb(0xFF, 0x40, 0x00)), 1);

        const std::string map = folder + "/map.fts";
        QVERIFY(dialog.SaveMap(map, 0));
        const std::string check = std::string(LUMIVEX_PYTHON) + " " + LUMIVEX_SOURCE_DIR +
                                  "/qordbt/tests/pixel_map_oracle.py map " + map + " 13 450 68 2623 5837";
        QCOMPARE(std::system((check + " >&2").c_str()), 0);

        // 解析データ保存(Y)... where the file cannot be written: the box
        // names the file and why, and the earlier analysis stays whole.
        const std::string csv = folder + "/analysis.csv";
        QVERIFY(dialog.SaveAnalysis(csv));
        const std::string earlier = lumivex::test::ReadBytes(csv);
        auto* save = qobject_cast<QPushButton*>(dialog.GetDlgItem(CDlgMakePixelMapping::kBtnSaveCsv));
        const auto box = lumivex::test::SaveIntoCappedFile([&] { QTest::mouseClick(save, Qt::LeftButton); },
                                                           "pixel-map-analysis-not-saved", dir.path(), "analysis.csv");
        QVERIFY(box.fileDialog);
        LUMIVEX_VERIFY_REFUSED_WRITE_BOX(box, QString::fromStdString(csv));
        QVERIFY(dialog.isVisible());
        QCOMPARE(lumivex::test::ReadBytes(csv), earlier);
    }
};

int main(int argc, char** argv) {
    return lumivex::test::RunQtTests<QtDlgMakePixelMappingTests>(argc, argv, "qordbt-pixmap");
}

#include "test_qt_dlg_make_pixel_mapping.moc"
