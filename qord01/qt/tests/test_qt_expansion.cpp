// The planetary map projection window on the offscreen platform: the
// registration, the values a source opens with, the pad and spin steps and
// bounds, the object list's axis ratios, a recorded step reopened, the
// projection's arguments, and a source that never stands in for the map's
// pixels.
#include "QtTestMain.h"

#include "ImageTestSupport.h"
#include "qorcim/ImageParameters.h"
#include "qord01/qt/CtrlThumbnail.h"
#include "qord01/qt/Dialogs.h"
#include "qord01/qt/DlgExpansion.h"
#include "qorimg/ZylImage.h"

#include <QComboBox>
#include <QtTest>

#include <memory>

using lumivex::dlg::ExpansionModel;

namespace {

// A flat image of 7.0. The tests here compare sizes, pointers and parameters, so the pixel pattern
// does not matter. The manager is shared by all images made here.
std::shared_ptr<CZylImage> Image(int w, int h) {
    static const auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy(0));
    auto image = std::make_shared<CZylImage>(manager, DataTypeReal32, w, h, 1, 1.0, 0.0, 1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image->SetPixelGrayRaw(x, y, 7.0f, 0);
    return image;
}

// Takes the place of the projection: it computes nothing, counts the calls and keeps the arguments
// of the last one. The raw pointers are not owned and serve to compare identity.
class RecordingCompute : public lumivex::dlg::ExpansionCompute {
public:
    int calls = 0;
    CZylImage *map = nullptr, *source = nullptr;
    double v[6] = {};
    // -1 marks a value that no call has set yet.
    int grid = -1, progress = -1;
    void Do(CZylImage* m, CZylImage* s, double cx, double cy, double r, double lat, double roll, double ratio, int g,
            lumivex::ImageProcExecuteContext*, int p) override {
        ++calls, map = m, source = s, grid = g, progress = p;
        // Fixes the order the checks rely on: centre x, centre y, radius, latitude, roll, axis
        // ratio. So v[2] is the radius and v[5] the ratio.
        const double a[6] = {cx, cy, r, lat, roll, ratio};
        std::copy(a, a + 6, v);
    }
};

}  // namespace

// Some tests use the model alone; those with a dialog show it, read its state directly and hide it
// again, with no modal loop.
class ExpansionDialogTest : public QObject {
    Q_OBJECT
private slots:
    // Builds the dialog through its table row and checks the real type, not just the name. A
    // missing row gives 0 and a doubled one 2, and both fail. The object made lives until the end
    // of the statement, long enough for the cast.
    void registeredUnderItsClassName() {
        int found = 0;
        for (const auto& row : lumivex::dlg::Dialogs())
            if (std::string(row.dialogClass) == "CDlgExpansion")
                found += dynamic_cast<CDlgExpansion*>(row.make().get()) != nullptr;
        QCOMPARE(found, 1);
    }

    void opensOnTheSourcesCentre() {
        // The centre is half the size in whole numbers, so a width of 641 still gives 320. The
        // radius is a quarter of the shorter side: 480 / 4 = 120, and 100 / 4 = 25 for the tall
        // image.
        const struct {
            int w, h;
            double x, y, r;
        } rows[] = {{640, 480, 320, 240, 120}, {641, 480, 320, 240, 120}, {100, 300, 50, 150, 25}};
        for (const auto& r : rows) {
            ExpansionModel m;
            m.Init(r.w, r.h);
            QCOMPARE(m.centreX, r.x);
            QCOMPARE(m.centreY, r.y);
            QCOMPARE(m.radius, r.r);
            QCOMPARE(m.axisRatio, 1.0);
        }
    }

    // CTRL steps by 0.1 and SHIFT by 10; with both held CTRL wins. From (320, 240), left by 0.1
    // gives 319.9, up by 10 gives 230 and down by 0.1 gives 230.1. Direction 7 does not exist and
    // moves nothing.
    void stepsAndBounds() {
        constexpr int S = ExpansionModel::kShiftKey, C = ExpansionModel::kControlKey;
        ExpansionModel m;
        m.Init(640, 480);
        m.Pad(3, C);
        m.Pad(0, S);
        m.Pad(1, S | C);
        m.Pad(7, 0);
        QCOMPARE(m.centreX, 319.9);
        QCOMPARE(m.centreY, 230.1);
        m.radius = 0.5;
        // Argument 1 steps down and stops at 0, not below it. Further on, 9995 + 10 stops at
        // 10000, 175 + 10 at 180 and -355 - 10 at -360.
        m.StepRadius(1, 0);
        QCOMPARE(m.radius, 0.0);
        m.radius = 9995;
        m.StepRadius(-1, S);
        QCOMPARE(m.radius, 10000.0);
        m.centralLatitude = 175;
        m.StepLatitude(0, S);
        QCOMPARE(m.centralLatitude, 180.0);
        m.StepLatitude(1, C);
        QCOMPARE(m.centralLatitude, 179.9);
        m.roll = -355;
        m.StepRoll(1, S);
        QCOMPARE(m.roll, -360.0);
    }

    void recordedStepReopensOnTheNearestEntry() {
        // The step stores a flattening, and the axis ratio is 1 minus it. The dialog takes the
        // nearest list entry and that entry's own ratio: 0.02 means 0.98, closer to 1.0 than to
        // 0.935, while 0.3 means 0.7 and lands on 0.935.
        const struct {
            double flattening;
            int object;
            double ratio;
        } rows[] = {{0.0, 0, 1.0}, {0.065, 1, 0.935}, {0.02, 0, 1.0}, {0.3, 1, 0.935}};
        for (const auto& r : rows) {
            lumivex::ImageParameters p;
            p.set("center_x", 12.5).set("center_y", 30.0).set("radius", 8.0).set("center_latitude", -20.0);
            p.set("roll", 15.0).set("flattening", r.flattening).set("grid", true);
            auto map = Image(64, 32);
            CDlgExpansion dlg;
            // The recorded values must win over the source's. From the 80 × 60 source alone the
            // centre x would be 40 and the radius 15, not 12.5 and 8.
            dlg.Set(nullptr, map, Image(80, 60), &p, 0, 1);
            dlg.show();
            QCOMPARE(dlg.Model().centreX, 12.5);
            QCOMPARE(dlg.Model().radius, 8.0);
            QCOMPARE(dlg.Model().centralLatitude, -20.0);
            QCOMPARE(dlg.Model().grid, 1);
            QCOMPARE(dlg.Model().object, r.object);
            QCOMPARE(dlg.Model().axisRatio, r.ratio);
            auto* combo = dlg.findChild<QComboBox*>();
            QVERIFY(combo);
            QCOMPARE(combo->currentIndex(), r.object);
            dlg.hide();
        }
    }

    // The map and the source differ in size, so a mix-up between them shows in the numbers as well
    // as in the pointers.
    void projectionArgumentsAndTheMapsOwnPixels() {
        auto map = Image(64, 32);
        auto source = Image(80, 60);
        // Declared before the dialog, which is given its address, so it is destroyed after the
        // dialog.
        RecordingCompute rec;
        CDlgExpansion dlg;
        // Set before the images, so that a preview started by them also goes to the recorder.
        dlg.SetCompute(&rec);
        dlg.Set(nullptr, map, source, nullptr, 0, 1);
        dlg.show();
        QCOMPARE(dlg.Source(), source);
        // The preview restores from the map's own blank copy, never from
        // the source (whose size differs).
        QVERIFY(dlg.GetUndoImage() != source);
        QCOMPARE(dlg.GetUndoImage()->GetWidth(), 64);
        auto* combo = dlg.findChild<QComboBox*>();
        // Changing the index by program is enough to move the model to the entry's ratio of 0.935.
        // The entry's text shows the flattening of 0.065 rounded to 0.07.
        combo->setCurrentIndex(1);
        QCOMPARE(combo->itemText(1), QStringLiteral("木星(0.07)"));
        QCOMPARE(dlg.Model().axisRatio, 0.935);
        QCOMPARE(dlg.ImageProc(nullptr, 1), 1);
        // At least one call, not exactly one, as previews may have called the recorder too. The
        // arguments checked below are those of the last call.
        QVERIFY(rec.calls >= 1);
        QCOMPARE(rec.map, map.get());
        QCOMPARE(rec.source, source.get());
        // Taken from the source: 80 / 2, 60 / 2 and 60 / 4. The 64 × 32 map would have given 32,
        // 16 and 8.
        QCOMPARE(rec.v[0], 40.0);
        QCOMPARE(rec.v[1], 30.0);
        QCOMPARE(rec.v[2], 15.0);
        QCOMPARE(rec.v[5], 0.935);
        QCOMPARE(rec.progress, 1);
        // Direction 2 is to the right, and CTRL makes the step 0.1, so 40 becomes 40.1.
        dlg.OnDirection(2, ExpansionModel::kControlKey);
        QCOMPARE(dlg.Model().centreX, 40.1);
        dlg.hide();
    }
};

int main(int argc, char** argv) {
    return lumivex::test::RunQtTests<ExpansionDialogTest>(argc, argv, "qord01-qt-expansion");
}
#include "test_qt_expansion.moc"
