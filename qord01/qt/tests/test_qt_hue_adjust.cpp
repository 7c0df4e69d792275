// The hue adjustment window and its hue bar on the offscreen platform: the
// table makes the dialog; a fresh opening ignores the stored values, an
// edited step's opening shows its line's values; edits, spins and sliders; the pointer's
// hue line and the numbered markers painted on the bar; a hue picked with
// the eyedropper; the right button asking for the hue menu; OK leaving one
// step with the shown values and Cancel none.
#include "DialogFakes.h"
#include "QtFieldInput.h"
#include "QtTestMain.h"

#include "qorcim/HistoryScriptLines.h"
#include "qorcim/ImageHistoryNode.h"
#include "qorcim/ImageParameterValue.h"
#include "qorreg/Registry.h"
#include "qordcm/PrcSpuit.h"
#include "qordcm/qt/DlgHelperSettings.h"
#include "qord01/qt/Dialogs.h"
#include "qord01/qt/DlgHueAdjustment.h"
#include "qord01/qt/HueStatic.h"
#include "qorimg/ZylImage.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QtTest>

using namespace dcmtest;
using lumivex::dlg::HueAdjustModel;
using lumivex::dlg::HueBarLayout;

namespace {

// Red, green and blue bands on display levels 0..4000.
std::shared_ptr<CZylImage> MakeImage() {
    // Created on the first call and shared by the images of all the slots.
    static auto manager = [] {
        auto c = CVmManagerConfiguration::DefaultConfiguration();
        c->vm_drive = std::filesystem::temp_directory_path().string();
        return CVmManager::Create(std::move(c));
    }();
    auto image = std::make_shared<CZylImage>(manager, DataTypeReal32, 24, 12, 3, 1.0, 0.0, 1);
    // x / 8 gives the channel that is bright in a column: 0 to 7 red, 8 to 15 green, 16 to 23
    // blue. At (12, 3) green is 3000 + 60 = 3060 and the other two are 400 + 120 = 520. Those two
    // are equal at any pixel, so each band has one clear hue.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 24; ++x)
            for (int p = 0; p < 3; ++p)
                image->SetPixelGrayRaw(x, y, float(p == x / 8 ? 3000 + 20 * y : 400 + 10 * x), p);
    for (int p = 0; p < 3; ++p) (void)image->SetLevel(p, 0.0, 4000.0, 1.0);
    return image;
}

// Gives null when the control is missing or of another class.
template <class W>
W* Item(const lumivex::CQorDialog& dlg, int id) {
    return qobject_cast<W*>(dlg.GetDlgItem(id));
}

struct Closer {
    QDialog& d;
    ~Closer() {
        if (d.isVisible()) d.reject();
    }
};

// Counts the history lines that name the operation, each at most once.
int Steps(const CZylImage& image) {
    int n = 0;
    for (const auto& l : lumivex::history_script_lines(image.HistoryNode()))
        n += l.find("hue_adjustment") != std::string::npos;
    return n;
}

// Selecting everything makes the keys replace the old text. The field is then left, so that the
// dialog takes over the typed value and limits it.
void Type(QLineEdit* edit, const char* text) {
    edit->selectAll();
    QTest::keyClicks(edit, text);
    lumivex::test::LeaveField(edit);
}

// A view that answers a sample request with the pixel at the client point.
struct SamplingView : FakeView {
    using FakeView::FakeView;
    // Must be set before the first sample request, which dereferences it.
    std::shared_ptr<CZylImage> image;
    QPoint lastPoint;
    int samples = 0;
    lumivex::msg::LRESULT on_message(std::uint32_t m, lumivex::msg::WPARAM w, lumivex::msg::LPARAM l) override {
        if (m == CDlgHueAdjustment::WM_SPUIT_SAMPLE) {
            // The position is packed as x in the low 16 bits and y in the high 16, so (10, 5)
            // arrives as 10 + 5 * 65536 = 327690.
            lastPoint = QPoint(int(l & 0xFFFF), int((l >> 16) & 0xFFFF));
            ++samples;
            // The request passes the address of the sender's own sampler in w. The view fills slot
            // 0 of it in place, and returning 1 reports that a sample was taken.
            reinterpret_cast<CPrcSpuit*>(w)->Set(*image, CPoint{lastPoint.x(), lastPoint.y()}, 1, 2, 0);
            return 1;
        }
        return FakeView::on_message(m, w, l);
    }
};

}  // namespace

class QtHueAdjustTests : public QObject {
    Q_OBJECT
private slots:
    void tableMakesTheDialog() {
        const auto& rows = lumivex::dlg::Dialogs();
        const auto it = std::find_if(rows.begin(), rows.end(),
                                     [](const auto& r) { return std::string(r.dialogClass) == "CDlgHueAdjustment"; });
        QVERIFY(it != rows.end());
        auto dlg = it->make();
        // Only a typed look at the dialog; dlg keeps the ownership.
        auto* hue = dynamic_cast<CDlgHueAdjustment*>(dlg.get());
        QVERIFY(hue != nullptr);
        QCOMPARE(hue->GetType(), CQorModelessDialog::TYPE_HUE);
    }

    void freshOpeningIgnoresStoredValuesAndAnEditedStepReadsItsLine() {
        (void)lumivex::CRegistry::RemoveRegKey(HueAdjustModel::kSection);
        // 33, 44 and 55 differ from every value expected below, so a stored value that slipped
        // into the fields would be noticed.
        QVERIFY(lumivex::CRegistry::Write(HueAdjustModel::kSection, "Hue", 33.0));
        QVERIFY(lumivex::CRegistry::Write(HueAdjustModel::kSection, "Range", 44.0));
        QVERIFY(lumivex::CRegistry::Write(HueAdjustModel::kSection, "Adjust", 55.0));
        // The order matters: the fresh opening runs last, so its values, 0 and 90, are the ones
        // left in the registry for the final checks.
        for (int fresh : {0, 1}) {
            FakeMain main;
            FakeDoc doc;
            FakeView view(24, 12, 3);
            doc.views.push_back(&view);
            auto image = MakeImage();
            CDlgHueAdjustment dlg;
            dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 1, fresh);
            // A recorded step being edited; its missing key takes the default.
            std::string step = " Hue=-200 Adjust=12.5";
            // Range is missing from the line, so it must become the default 90 and not the stored
            // 44.
            if (!fresh) QCOMPARE(dlg.SetScriptParamOnEdit(step), 1);
            // Index 0 is the hue, 1 the adjustment and 2 the range.
            QString texts[3];
            int pos[3] = {};
            QTimer::singleShot(0, &dlg, [&] {
                Closer closer{dlg};
                for (int i = 0; i < 3; ++i) {
                    texts[i] = Item<QLineEdit>(dlg, CDlgHueAdjustment::kEdit[std::size_t(i)])->text();
                    pos[i] = Item<QSlider>(dlg, CDlgHueAdjustment::kSlider[std::size_t(i)])->value();
                }
                dlg.reject();
            });
            QCOMPARE(dlg.DoModeless(), 2);
            QCOMPARE(Steps(*image), 0);
            if (fresh) {
                QCOMPARE(texts[0], QStringLiteral("0"));
                QCOMPARE(texts[1], QStringLiteral("0"));
                QCOMPARE(texts[2], QStringLiteral("90"));
                // The hue slider is shifted by 180 and the adjustment slider by 90, so a value of
                // 0 stands at 180 and 90. The range slider has no shift.
                QCOMPARE(pos[0], 180);
                QCOMPARE(pos[1], 90);
                QCOMPARE(pos[2], 90);
            } else {
                // Taken unclamped; the slider stops at its end.
                QCOMPARE(texts[0], QStringLiteral("-200"));
                QCOMPARE(texts[1], QStringLiteral("12.5"));
                QCOMPARE(texts[2], QStringLiteral("90"));
                // -200 + 180 would be -20, below the slider's start, so it stops at 0 while the
                // text keeps -200. The adjustment 12.5 + 90 = 102.5 becomes the whole position
                // 102.
                QCOMPARE(pos[0], 0);
                QCOMPARE(pos[1], 102);
            }
        }
        // The values shown when the window closed are stored.
        double hue = -1, range = -1;
        (void)lumivex::CRegistry::Read(HueAdjustModel::kSection, "Hue", -1.0, &hue);
        (void)lumivex::CRegistry::Read(HueAdjustModel::kSection, "Range", -1.0, &range);
        // The reads fall back to -1, so 0 and 90 prove that the keys were written, replacing 33
        // and 44.
        QCOMPARE(hue, 0.0);
        QCOMPARE(range, 90.0);
    }

    void valuesPointerPickMenuThenOkLeaveOneStep() {
        FakeMain main;
        FakeDoc doc;
        SamplingView view(24, 12, 3);
        doc.views.push_back(&view);
        auto image = MakeImage();
        view.image = image;
        CPrcSpuit spuit;
        spuit.Set(*image, CPoint{2, 2}, 1, 2, 0);   // a red sample
        spuit.Set(*image, CPoint{20, 2}, 1, 2, 2);  // a blue one
        CDlgHueAdjustment dlg;
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 1, 1);
        // The dialog works on this sampler and not on a copy: slots changed here later are seen by
        // it, and it clears one itself. The sampler is declared before the dialog and so outlives
        // it.
        dlg.AfterSet(&spuit);
        // Places the view 100 pixels from the left of the screen. Screen (110, 5) becomes client
        // (10, 5), while screen x = 50 becomes -50 and is refused as outside.
        dlg.SetViewPointMapper([](QPoint screen, QPoint& client) {
            client = screen - QPoint(100, 0);
            return client.x() >= 0;
        });
        std::vector<std::pair<int, QPoint>> menus;
        // Records the request instead of opening a menu, which would wait for a user.
        dlg.SetSpuitMenuRequest([&](int menu, QPoint client) { menus.push_back({menu, client}); });
        QString rangeShown, hueAfterSpins, hueAfterPick;
        int adjustSlider = 0;
        bool pixelShown = false, pixelErased = false, pickCleared = false, markerWhite = false;
        bool markersOn[5] = {};
        double pickedHue = 0;
        QPoint sampled;
        QImage bar;
        int lineX = -1;
        QTimer::singleShot(0, &dlg, [&] {
            Closer closer{dlg};
            auto* hueEdit = Item<QLineEdit>(dlg, CDlgHueAdjustment::kEdit[0]);
            Type(Item<QLineEdit>(dlg, CDlgHueAdjustment::kEdit[2]), "200");
            rangeShown = Item<QLineEdit>(dlg, CDlgHueAdjustment::kEdit[2])->text();
            // One step down from -179.5 would be -180.5 and is held at -180; one step up then
            // gives -179. Without the limit the field would end at -179.5 again.
            Type(hueEdit, "-179.5");
            auto* spin = Item<lumivex::CDeltaSpin>(dlg, CDlgHueAdjustment::kSpin[0]);
            emit spin->deltaPos(1, false);  // down, held at -180
            emit spin->deltaPos(0, false);  // a delta of 0 goes up
            hueAfterSpins = hueEdit->text();
            // Position 120 less the shift of 90 is an adjustment of 30, the value checked in the
            // model and in the recorded step.
            Item<QSlider>(dlg, CDlgHueAdjustment::kSlider[1])->setValue(120);
            adjustSlider = Item<QSlider>(dlg, CDlgHueAdjustment::kSlider[1])->value();
            // The markers of slots 0 and 2 stand on the bar.
            for (int i = 0; i < 5; ++i) markersOn[i] = dlg.HueBar().Layout().MarkerOn(i);
            // The pointer over the view shows its hue; another hit-test code
            // removes the line.
            (void)dlg.OnViewMessage(CDlgHueAdjustment::WM_NCMOUSEMOVE, 1, lumivex::msg::LPARAM(110 | (5 << 16)));
            sampled = view.lastPoint;
            pixelShown = dlg.HueBar().Layout().PixelOn();
            // repaint draws at once, where update would only queue the drawing, so the image
            // grabbed next surely holds the pointer's line.
            dlg.HueBar().repaint();
            bar = dlg.HueBar().grab().toImage();
            // The column is taken from the bar's own layout, so the colour check works at any bar
            // width.
            lineX = dlg.HueBar().Layout().HueToX(dlg.HueBar().Layout().PixelHue());
            {
                const int x = dlg.HueBar().Layout().HueToX(dlg.HueBar().Layout().MarkerHue(0));
                markerWhite = dlg.HueBar().Offscreen().pixelColor(x, dlg.HueBar().height() - 1) == QColor(Qt::white);
            }
            (void)dlg.OnViewMessage(CDlgHueAdjustment::WM_NCMOUSEMOVE, 2, lumivex::msg::LPARAM(110 | (5 << 16)));
            pixelErased = !dlg.HueBar().Layout().PixelOn();
            // "色相に設定" on a green pixel, then the view's notice.
            spuit.Set(*image, CPoint{12, 3}, 1, 2, HueBarLayout::kHueSlot);
            // The expected hue has to be worked out before the notice is sent, because the dialog
            // empties the slot once it has taken the hue.
            double h = 0;
            (void)HueBarLayout::GetSpuitHue(&spuit, image.get(), &h);
            pickedHue = HueAdjustModel::PickedHue(h);
            (void)dlg.OnViewMessage(CDlgHueAdjustment::WM_DIALOG_SPUIT, 0, 0);
            pickCleared = !spuit.Exist(HueBarLayout::kHueSlot);
            hueAfterPick = hueEdit->text();
            // The right button over the view asks for the hue menu; beside it not.
            (void)dlg.OnViewMessage(CDlgHueAdjustment::WM_NCRBUTTONUP, 0, lumivex::msg::LPARAM(105 | (6 << 16)));
            (void)dlg.OnViewMessage(CDlgHueAdjustment::WM_NCRBUTTONUP, 0, lumivex::msg::LPARAM(50 | (6 << 16)));
            QTest::mouseClick(qobject_cast<QPushButton*>(dlg.GetDlgItem(lumivex::CQorDialog::IDOK)), Qt::LeftButton);
        });
        QCOMPARE(dlg.DoModeless(), 1);
        // 200 was typed, and the field limits the range to 180.
        QCOMPARE(rangeShown, QStringLiteral("180"));
        QCOMPARE(hueAfterSpins, QStringLiteral("-179"));
        QCOMPARE(adjustSlider, 120);
        QCOMPARE(dlg.Model().adjust, 30.0);
        QVERIFY(markersOn[0] && !markersOn[1] && markersOn[2] && !markersOn[3] && !markersOn[4]);
        QVERIFY(markerWhite);
        QCOMPARE(sampled, QPoint(10, 5));
        QVERIFY(pixelShown);
        QVERIFY(pixelErased);
        QVERIFY(lineX >= 0 && lineX < bar.width());
        QCOMPARE(bar.pixelColor(lineX, bar.height() / 2), QColor(Qt::white));
        QVERIFY(pickCleared);
        QCOMPARE(dlg.Model().hue, pickedHue);
        QCOMPARE(hueAfterPick.toDouble(), pickedHue);
        // Two right clicks were sent. The one at screen x = 105 maps to client (5, 6) and asks for
        // the menu; the one at x = 50 lies beside the view and asks for nothing.
        QCOMPARE(menus.size(), std::size_t(1));
        QCOMPARE(menus[0].first, 1175);
        QCOMPARE(menus[0].second, QPoint(5, 6));
        // Typing, spins, slider and pick together leave a single step, written on OK.
        QCOMPARE(Steps(*image), 1);
        const auto& p = image->HistoryNode()->params();
        QCOMPARE(p.get("hue").get_float64(), pickedHue);
        QCOMPARE(p.get("range").get_float64(), 180.0);
        QCOMPARE(p.get("adjust").get_float64(), 30.0);
        // arg prints a double with up to six significant digits, so the script must show the
        // picked hue in the same short form.
        QCOMPARE(QString::fromStdString(dlg.GetScript()),
                 QStringLiteral("HueAdjustment Hue=%1 Range=180 Adjust=30").arg(pickedHue));
    }
};

int main(int argc, char** argv) {
    return lumivex::test::RunQtTests<QtHueAdjustTests>(argc, argv, "qord01-qt-hue-adjust");
}
#include "test_qt_hue_adjust.moc"
