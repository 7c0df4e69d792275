// The self-flat window on the offscreen platform: the opening values, the
// radius and LevelHigh spins, the marker thumb's release, the zoom buttons,
// a level picked with the eyedropper and the view's menu through a fake
// view, and OK leaving one step with the shown values.
#include "DialogFakes.h"
#include "QtTestMain.h"

#include "qorcim/HistoryScriptLines.h"
#include "qorcim/ImageHistoryNode.h"
#include "qorcim/ImageParameterValue.h"
#include "qorcst/CustomControls.h"
#include "qorcst/qt/QorCustomControls.h"
#include "qordcm/PrcSpuit.h"
#include "qordcm/qt/DlgHelperSettings.h"
#include "qord01/qt/DlgSelfFlat.h"
#include "qorimg/ZylImage.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QtTest>

using namespace dcmtest;

namespace {

// Runs one long session of CDlgSelfFlat on a small synthetic image. A timer queued before
// DoModeless works through the spins, marker, zoom, eyedropper and menu in turn, and each step
// starts from the values the last one left. The readings go into locals and are checked after the
// window has closed, together with the step in the image's history.
std::shared_ptr<CZylImage> MakeImage() {
    static auto manager = [] {
        auto c = CVmManagerConfiguration::DefaultConfiguration();
        c->vm_drive = std::filesystem::temp_directory_path().string();
        return CVmManager::Create(std::move(c));
    }();
    auto image = std::make_shared<CZylImage>(manager, DataTypeReal32, 48, 36, 1, 1.0, 0.0, 1);
    // A vignetted sky on display levels 0..1000.
    for (int y = 0; y < 36; ++y)
        for (int x = 0; x < 48; ++x) {
            // The brightness falls with the squared distance from (24, 18): 800 there, and 800 *
            // (1 - 0.7 * 0.5) = 520 at the corner (0, 0).
            const double u = (x - 24) / 48.0, v = (y - 18) / 36.0;
            image->SetPixelGrayRaw(x, y, float(800 * (1 - 0.7 * (u * u + v * v))), 0);
        }
    (void)image->SetLevel(0, 0.0, 1000.0, 1.0);
    return image;
}

// Gives null for an unknown id or a control of another class; the callers use the result without a
// test.
template <class W>
W* Item(const lumivex::CQorDialog& dlg, int id) {
    return qobject_cast<W*>(dlg.GetDlgItem(id));
}

// Closes the window when the timer body ends and OK has not done so. Otherwise DoModeless would
// never return and the test would hang instead of failing.
struct Closer {
    QDialog& d;
    ~Closer() {
        if (d.isVisible()) d.reject();
    }
};

int Steps(const CZylImage& image) {
    int n = 0;
    // Each history line adds 0 or 1, so a line naming the operation twice still counts once.
    for (const auto& l : lumivex::history_script_lines(image.HistoryNode()))
        n += l.find("self_flat") != std::string::npos;
    return n;
}

// A view that answers the pixel-value question with a fixed brightness.
class SampleView : public FakeView {
public:
    SampleView() : FakeView(48, 36, 3) {}
    int samples = 0, menus = 0;
    lumivex::msg::LRESULT on_message(std::uint32_t m, lumivex::msg::WPARAM w, lumivex::msg::LPARAM l) override {
        // The sample and menu messages are counted and end here with 0; all others go on to
        // FakeView.
        if (m == CDlgSelfFlat::WM_SPUIT_SAMPLE) {
            ++samples;
            return 0;
        }
        if (m == CDlgSelfFlat::WM_SPUIT_MENU) {
            ++menus;
            return 0;
        }
        return FakeView::on_message(m, w, l);
    }
};

}  // namespace

class QtSelfFlatTests : public QObject {
    Q_OBJECT
private slots:
    void controlsThenOkLeaveOneStep() {
        FakeMain main;
        FakeDoc doc;
        SampleView view;
        doc.views.push_back(&view);
        auto image = MakeImage();
        // Declared before the window and so destroyed after it, because the window is given its
        // address.
        CPrcSpuit spuit;
        CDlgSelfFlat dlg;
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 1, 1);
        dlg.AfterSet(&spuit);
        // Stands for a view whose corner lies at (100, 100) on the screen. Only x decides whether
        // the point is inside: (105, 106) becomes (5, 6) and is accepted, while x = 50 is refused.
        dlg.SetViewPointMapper([](QPoint screen, QPoint& client) {
            client = screen - QPoint(100, 100);
            return screen.x() >= 100;
        });
        QString levelOpened, radiusOpened;
        double afterSpins[2] = {0, 0}, afterMarker = 0, zoomInLow = 0, zoomOutLow = 0, picked = 0;
        bool pickCleared = false;
        int menus = 0;
        QTimer::singleShot(0, &dlg, [&] {
            Closer closer{dlg};
            levelOpened = Item<QLineEdit>(dlg, CDlgSelfFlat::kEditLevelHigh)->text();
            radiusOpened = Item<QLineEdit>(dlg, CDlgSelfFlat::kEditRadius)->text();
            auto* radiusSpin = Item<lumivex::CDeltaSpin>(dlg, CDlgSelfFlat::kSpinRadius);
            auto* levelSpin = Item<lumivex::CDeltaSpin>(dlg, CDlgSelfFlat::kSpinLevelHigh);
            emit radiusSpin->deltaPos(-1, false);  // the up arrow
            emit radiusSpin->deltaPos(-1, false);
            emit levelSpin->deltaPos(1, false);  // the down arrow
            // Two steps up take the radius from 20 to 22, and one step down takes the level from
            // 500 to 499.9.
            afterSpins[0] = dlg.Model().radius;
            afterSpins[1] = dlg.Model().levelHigh;
            // Only the release of the second thumb moves the level.
            auto* marker = Item<lumivex::CMinMaxSlider>(dlg, CDlgSelfFlat::kMarker);
            emit marker->Notify(lumivex::kSliderMessage2, CDlgSelfFlat::kMarker, 10, lumivex::kSliderMoved);
            // The position equals the histogram's width, so the thumb is let go at the right end.
            emit marker->Notify(lumivex::kSliderMessage2, CDlgSelfFlat::kMarker, dlg.Model().histWidth,
                                lumivex::kSliderReleased);
            afterMarker = dlg.Model().levelHigh;
            Item<QPushButton>(dlg, CDlgSelfFlat::kZoomIn)->click();
            // Read between the two clicks, since zooming out moves the lower end again.
            zoomInLow = dlg.Model().histLow;
            Item<QPushButton>(dlg, CDlgSelfFlat::kZoomOut)->click();
            zoomOutLow = dlg.Model().histLow;
            // "レベル最大値に設定" with a sample of brightness 612.345.
            spuit.Set(*image, CPoint{24, 18}, 1, 0, CDlgSelfFlat::kPickSlot);
            float b = 0, r = 0, g = 0, bl = 0;
            // The sample has to be read before the message below, because the window empties the
            // slot once it has taken the level.
            spuit.Get(&b, &r, &g, &bl, CDlgSelfFlat::kPickSlot);
            (void)dlg.OnViewMessage(CDlgSelfFlat::WM_DIALOG_SPUIT, 0, 0);
            // The level is taken over rounded to one decimal; a brightness of 799.96 would become
            // 800.0. The difference should therefore be about 0.
            picked = dlg.Model().levelHigh - std::round(b * 10) / 10;
            pickCleared = !spuit.Exist(CDlgSelfFlat::kPickSlot);
            // The right button over the view asks for its menu; beside it not.
            (void)dlg.OnViewMessage(CDlgSelfFlat::WM_NCRBUTTONUP, 0, lumivex::msg::LPARAM(105 | (106 << 16)));
            (void)dlg.OnViewMessage(CDlgSelfFlat::WM_NCRBUTTONUP, 0, lumivex::msg::LPARAM(50 | (106 << 16)));
            // The coordinates are packed with x in the low 16 bits and y in the high 16. Of the
            // two points only the first maps into the view, so one menu is expected.
            menus = view.menus;
            // The radius typed, then OK.
            auto* radius = Item<QLineEdit>(dlg, CDlgSelfFlat::kEditRadius);
            // Without the selection the keys would be added to the 22 left by the spins.
            radius->selectAll();
            QTest::keyClicks(radius, "35");
            // The field is not left separately beforehand, so the typed 35 has to be taken over as
            // part of pressing OK.
            QTest::mouseClick(qobject_cast<QPushButton*>(dlg.GetDlgItem(lumivex::CQorDialog::IDOK)), Qt::LeftButton);
        });
        QCOMPARE(dlg.DoModeless(), 1);
        QCOMPARE(levelOpened, QStringLiteral("500"));
        QCOMPARE(radiusOpened, QStringLiteral("20"));
        QCOMPARE(afterSpins[0], 22.0);
        QCOMPARE(afterSpins[1], 499.9);
        // The right end of -120..1134.4 lies above the maximum 1000.
        QCOMPARE(afterMarker, 1000.0);
        QVERIFY(zoomInLow > -120.0);
        QVERIFY(zoomOutLow < zoomInLow);
        // A small tolerance, because the sample is a float while the level is a double.
        QVERIFY(std::fabs(picked) < 1e-3);
        QVERIFY(pickCleared);
        QCOMPARE(menus, 1);
        // The spins, marker, zoom and eyedropper may leave no step of their own; only OK adds one.
        QCOMPARE(Steps(*image), 1);
        const auto& p = image->HistoryNode()->params();
        QCOMPARE(p.get("radius").get_float64(), 35.0);
        // The window object outlives its closing, so its model still holds the level that OK used.
        QCOMPARE(p.get("level_max").get_float64(), dlg.Model().levelHigh);
    }
};

int main(int argc, char** argv) {
    return lumivex::test::RunQtTests<QtSelfFlatTests>(argc, argv, "qord01-qt-self-flat");
}
#include "test_qt_self_flat.moc"
