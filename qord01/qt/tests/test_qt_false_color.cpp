// The pseudo-colour window on the offscreen platform: the fresh opening's
// interval, palette and repeat; previews then OK leaving exactly one step
// with the chosen palette, Cancel none; the eyedropper's picks of both
// ends; the pointer readout and the view's menu.
#include "DialogFakes.h"
#include "QtTestMain.h"

#include "qorcim/HistoryScriptLines.h"
#include "qorcim/ImageHistoryNode.h"
#include "qorcim/ImageParameterValue.h"
#include "qordcm/PrcSpuit.h"
#include "qord01/qt/DlgFalseColor.h"
#include "qorimg/ImgColorTone.h"
#include "qorimg/ZylImage.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace dcmtest;

namespace {

// Upper bound in milliseconds for each wait on a preview. The QTRY macros poll and go on as soon
// as the condition holds, so a long bound costs time only when a check fails.
constexpr int kWait = 20000;

// A colour image (the program turns a grey one into three planes before
// the dialog opens) shown over 120..3800.
std::shared_ptr<CZylImage> MakeImage() {
    // Built on the first call and shared by the images of later calls, as a function-local static
    // is. Each image gets the manager passed in, so tests differ in pixels but not in backing
    // store.
    static auto manager = [] {
        auto c = CVmManagerConfiguration::DefaultConfiguration();
        c->vm_drive = std::filesystem::temp_directory_path().string();
        return CVmManager::Create(std::move(c));
    }();
    auto image = std::make_shared<CZylImage>(manager, DataTypeReal32, 16, 12, 3, 1.0, 0.0, 1);
    // The three planes get equal values, so the picture is grey although it has colour planes.
    // Pixel (5, 5) holds 120 + 1150 + 55 = 1325, inside the display interval, and the largest
    // value is 120 + 3450 + 121 = 3691 at (15, 11).
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x) image->SetPixelGrayRaw(x, y, float(120 + 230 * x + 11 * y), p);
    for (int p = 0; p < 3; ++p) (void)image->SetLevel(p, 120.0, 3800.0, 1.0);
    return image;
}

// Finds a control by id and casts it to its widget class. qobject_cast gives null for a control of
// another class, and the callers dereference the result at once, so W has to fit the id.
template <class W>
W* Item(const lumivex::CQorDialog& dlg, int id) {
    return qobject_cast<W*>(dlg.GetDlgItem(id));
}

// Ends the dialog when the lambda is left early. A failing QTRY_VERIFY returns from the lambda
// only, and the dialog's loop would then run on with nobody to close it. The visibility test
// leaves a dialog that OK or Cancel has already closed with its result.
struct Closer {
    QDialog& d;
    ~Closer() {
        if (d.isVisible()) d.reject();
    }
};

// Counts the history lines that name the operation; each comparison adds 0 or 1. Previews must not
// raise this number, only an accepted dialog may.
int Steps(const CZylImage& image) {
    int n = 0;
    for (const auto& l : lumivex::history_script_lines(image.HistoryNode()))
        n += l.find("pseudo_color") != std::string::npos;
    return n;
}

// Selecting first makes the first key replace the old text. The keys arrive one by one, so "5000"
// passes through 5, 50 and 500 before the field holds its final value.
void Type(QLineEdit* edit, const char* text) {
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

}  // namespace

// Each test queues a lambda, then enters DoModeless, whose event loop runs that lambda against the
// open dialog. The lambda copies what it sees into locals of the test, and the comparisons follow
// once DoModeless has returned. A failed comparison inside the lambda would leave only the lambda,
// not the test.
class QtFalseColorTests : public QObject {
    Q_OBJECT
private slots:
    void freshOpeningPreviewsThenOkLeaveOneStep() {
        FakeMain main;
        FakeDoc doc;
        FakeView view(16, 12, 5);
        doc.views.push_back(&view);
        auto image = MakeImage();
        // Taken as float before the dialog can touch the image. The later tests for a restored
        // pixel use exact equality, so both sides have to be read in the same type.
        const float before = float(image->GetPixel(5, 5, 0));
        CDlgFalseColor dlg;
        // The null argument is the place where an earlier step's parameters can be passed. Without
        // them the dialog opens with its own starting values, which are the ones compared below.
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 1, 1);
        dlg.AfterSet(nullptr);
        QString min, max, repeat, palette;
        // Both flags start with the value that fails their check, so a lambda that stops early
        // cannot pass for a good run.
        bool zoomIn = true, unchangedWhileCrossed = false;
        // A zero timer fires once the event loop runs, which here is inside DoModeless. With the
        // dialog as context object the call is dropped if the dialog is destroyed first.
        QTimer::singleShot(0, &dlg, [&] {
            Closer closer{dlg};
            min = Item<QLineEdit>(dlg, CDlgFalseColor::kEditMin)->text();
            max = Item<QLineEdit>(dlg, CDlgFalseColor::kEditMax)->text();
            repeat = Item<QLineEdit>(dlg, CDlgFalseColor::kEditRepeat)->text();
            palette = Item<QComboBox>(dlg, CDlgFalseColor::kComboPalette)->currentText();
            zoomIn = dlg.GetDlgItem(CDlgFalseColor::kZoomIn)->isEnabled();
            // The first preview pass maps the image.
            QTRY_VERIFY_WITH_TIMEOUT(float(image->GetPixel(5, 5, 0)) != before, kWait);
            // A minimum above the maximum is taken and shows the image
            // unchanged.
            Type(Item<QLineEdit>(dlg, CDlgFalseColor::kEditMin), "5000");
            // With 5000 above the maximum of 3800 the pixel has to come back to its old value of
            // 1325 bit for bit. The preview runs later than the typing, hence a wait and not a
            // direct comparison.
            QTRY_VERIFY_WITH_TIMEOUT(float(image->GetPixel(5, 5, 0)) == before, kWait);
            unchangedWhileCrossed = true;
            // Lowering the minimum to 500 uncrosses the interval, and 1325 lies within 500..3800
            // again. The wait after these three changes shows that mapping has resumed; the values
            // that OK records are compared after the dialog closes.
            Type(Item<QLineEdit>(dlg, CDlgFalseColor::kEditMin), "500");
            Item<QComboBox>(dlg, CDlgFalseColor::kComboPalette)->setCurrentIndex(CImgFalseColor::BLACK_BODY);
            Type(Item<QLineEdit>(dlg, CDlgFalseColor::kEditRepeat), "2");
            QTRY_VERIFY_WITH_TIMEOUT(float(image->GetPixel(5, 5, 0)) != before, kWait);
            QTest::mouseClick(qobject_cast<QPushButton*>(dlg.GetDlgItem(CQorDialog::IDOK)), Qt::LeftButton);
        });
        QCOMPARE(dlg.DoModeless(), 1);
        // The fields show the display levels set in MakeImage, not the pixel extremes: the maximum
        // is 3800, whereas the brightest pixel is 3691.
        QCOMPARE(min, QStringLiteral("120"));
        QCOMPARE(max, QStringLiteral("3800"));
        QCOMPARE(repeat, QStringLiteral("1"));
        QCOMPARE(palette, QStringLiteral("レインボー1"));
        QVERIFY(!zoomIn);
        QVERIFY(unchangedWhileCrossed);
        // Several previews have changed the image by now, yet the history holds one step, so the
        // previews left none of their own.
        QCOMPARE(Steps(*image), 1);
        const auto& p = image->HistoryNode()->params();
        QCOMPARE(p.get("min").get_float64(), 500.0);
        QCOMPARE(p.get("max").get_float64(), 3800.0);
        QVERIFY(p.get("palette").get_enum<CImgFalseColor::Palette>() == CImgFalseColor::BLACK_BODY);
        QCOMPARE(p.get("repeat").get_int32(), 2);
        // The script line is built from the same four values as the recorded step and has to agree
        // with it.
        QCOMPARE(QString::fromStdString(dlg.GetScript()),
                 QStringLiteral("PseudoColor Min=500 Max=3800 Palette=BlackBody Repeat=2"));
    }

    void cancelLeavesNoStep() {
        FakeMain main;
        FakeDoc doc;
        FakeView view(16, 12, 5);
        doc.views.push_back(&view);
        auto image = MakeImage();
        const float before = float(image->GetPixel(5, 5, 0));
        CDlgFalseColor dlg;
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 1, 1);
        dlg.AfterSet(nullptr);
        QTimer::singleShot(0, &dlg, [&] {
            Closer closer{dlg};
            // Cancel is worth testing only after a preview has altered the picture, so the test
            // waits for the first one.
            QTRY_VERIFY_WITH_TIMEOUT(float(image->GetPixel(5, 5, 0)) != before, kWait);
            // No wait follows this palette change, so Cancel may arrive while its preview is still
            // outstanding.
            Item<QComboBox>(dlg, CDlgFalseColor::kComboPalette)->setCurrentIndex(2);
            QTest::mouseClick(qobject_cast<QPushButton*>(dlg.GetDlgItem(CQorDialog::IDCANCEL)), Qt::LeftButton);
        });
        QCOMPARE(dlg.DoModeless(), 2);
        // After Cancel the state to check is the dialog's undo image: no step in its history and
        // the original pixel value. Nothing is claimed here about the pixels of the working image.
        QCOMPARE(Steps(*dlg.GetUndoImage()), 0);
        QCOMPARE(float(dlg.GetUndoImage()->GetPixel(5, 5, 0)), before);
    }

    void eyedropperPicksBothEnds() {
        FakeMain main;
        FakeDoc doc;
        FakeView view(16, 12, 5);
        doc.views.push_back(&view);
        // The gradient alone would give a whole number at (2, 3), 120 + 460 + 33 = 613. The
        // fraction written there makes the rounding visible: 812.6 must appear as 813.
        auto image = MakeImage();
        // Display range 3680: a tenth of a 1024-bin step keeps no decimals.
        for (int p = 0; p < 3; ++p) image->SetPixelGrayRaw(2, 3, 812.6f, p);
        CDlgFalseColor dlg;
        CPrcSpuit spuit;
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 1, 1);
        // The dialog is handed the test's own eyedropper object, so the lambda can place picks in
        // it and later see whether they were taken out.
        dlg.AfterSet(&spuit);
        QString low, high;
        bool maxFocused = false, cleared = false;
        QTimer::singleShot(0, &dlg, [&] {
            Closer closer{dlg};
            // Both picks are in their slots before the message goes out, so a single message has
            // to deliver the two ends.
            spuit.Set(*image, CPoint{2, 3}, 1, 2, CDlgFalseColor::kMinSlot);
            spuit.Set(*image, CPoint{12, 2}, 1, 2, CDlgFalseColor::kMaxSlot);
            (void)dlg.OnViewMessage(CDlgFalseColor::WM_DIALOG_SPUIT, 0, 0);
            low = Item<QLineEdit>(dlg, CDlgFalseColor::kEditMin)->text();
            high = Item<QLineEdit>(dlg, CDlgFalseColor::kEditMax)->text();
            // With both ends filled by one message the focus must end on the maximum field. The
            // slots must be empty as well, or the same picks would still be there at the next
            // message.
            maxFocused = dlg.focusWidget() == dlg.GetDlgItem(CDlgFalseColor::kEditMax);
            cleared = !spuit.Exist(CDlgFalseColor::kMinSlot) && !spuit.Exist(CDlgFalseColor::kMaxSlot);
            dlg.reject();
        });
        QCOMPARE(dlg.DoModeless(), 2);
        QCOMPARE(low, QStringLiteral("813"));
        // (12, 2): 120 + 2760 + 22.
        QCOMPARE(high, QStringLiteral("2902"));
        QVERIFY(maxFocused);
        QVERIFY(cleared);
    }

    void pointerMovesMarkTheHistogramAndTheRightButtonAsksTheMenu() {
        // A view that answers the dialog's sampling and menu messages and notes the point each one
        // carried. Other messages go on to FakeView. Its image must be set before the first
        // sample, because the handler dereferences it.
        struct SamplingView : FakeView {
            using FakeView::FakeView;
            std::shared_ptr<CZylImage> image;
            int menus = 0;
            QPoint lastPoint;
            lumivex::msg::LRESULT on_message(std::uint32_t m, lumivex::msg::WPARAM w, lumivex::msg::LPARAM l) override {
                // The point is packed with x in the low 16 bits and y in the next 16. The masks
                // keep no sign, which suits the non-negative client points used here.
                if (m == CDlgFalseColor::WM_SPUIT_SAMPLE || m == CDlgFalseColor::WM_SPUIT_MENU)
                    lastPoint = QPoint(int(l & 0xFFFF), int((l >> 16) & 0xFFFF));
                if (m == CDlgFalseColor::WM_SPUIT_SAMPLE) {
                    // The first message argument carries the address of the eyedropper to fill.
                    // Returning 1 reports that a sample was placed.
                    reinterpret_cast<CPrcSpuit*>(w)->Set(*image, CPoint{lastPoint.x(), lastPoint.y()}, 1, 2, 0);
                    return 1;
                }
                // The comma expression counts the menu request and then returns 0.
                if (m == CDlgFalseColor::WM_SPUIT_MENU) return ++menus, 0;
                return FakeView::on_message(m, w, l);
            }
        };
        FakeMain main;
        FakeDoc doc;
        SamplingView view(16, 12, 5);
        doc.views.push_back(&view);
        auto image = MakeImage();
        view.image = image;
        CDlgFalseColor dlg;
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 1, 1);
        dlg.AfterSet(nullptr);
        // Screen points map to the view's client points 100 to the left.
        dlg.SetViewPointMapper([](QPoint screen, QPoint& client) {
            // Screen point (103, 4) becomes client point (3, 4). Screen x 50 becomes -50, and the
            // false result tells the dialog that the pointer is outside the view.
            client = screen - QPoint(100, 0);
            return client.x() >= 0;
        });
        bool shown = false, erased = false, outsideErased = false;
        QPoint sampled, menuAt;
        int menus = 0, menusOutside = 0;
        QTimer::singleShot(0, &dlg, [&] {
            // Four moves: the first must show the mark, the second, at the same point but with 2
            // as first argument, must remove it. The third puts it back so that the fourth,
            // outside the view, has a mark to erase.
            Closer closer{dlg};
            (void)dlg.OnViewMessage(CDlgFalseColor::WM_NCMOUSEMOVE, 1, lumivex::msg::LPARAM(103 | (4 << 16)));
            sampled = view.lastPoint;
            shown = dlg.Histogram().IndicatorShown();
            (void)dlg.OnViewMessage(CDlgFalseColor::WM_NCMOUSEMOVE, 2, lumivex::msg::LPARAM(103 | (4 << 16)));
            erased = !dlg.Histogram().IndicatorShown();
            (void)dlg.OnViewMessage(CDlgFalseColor::WM_NCMOUSEMOVE, 1, lumivex::msg::LPARAM(103 | (4 << 16)));
            (void)dlg.OnViewMessage(CDlgFalseColor::WM_NCMOUSEMOVE, 1, lumivex::msg::LPARAM(50 | (4 << 16)));
            outsideErased = !dlg.Histogram().IndicatorShown();
            (void)dlg.OnViewMessage(CDlgFalseColor::WM_NCRBUTTONUP, 0, lumivex::msg::LPARAM(105 | (6 << 16)));
            // Count and point are copied before the second right click. That click is outside the
            // view at x 50, so the count must still be 1 afterwards.
            menus = view.menus;
            menuAt = view.lastPoint;
            (void)dlg.OnViewMessage(CDlgFalseColor::WM_NCRBUTTONUP, 0, lumivex::msg::LPARAM(50 | (6 << 16)));
            menusOutside = view.menus;
            dlg.reject();
        });
        QCOMPARE(dlg.DoModeless(), 2);
        QCOMPARE(sampled, QPoint(3, 4));
        QVERIFY(shown);
        QVERIFY(erased);
        QVERIFY(outsideErased);
        QCOMPARE(menus, 1);
        QCOMPARE(menuAt, QPoint(5, 6));
        QCOMPARE(menusOutside, 1);
    }
};

// The test class with Q_OBJECT is defined in this source, so the moc output is included below it;
// without that include the class's meta-object code would be missing at link time.
int main(int argc, char** argv) {
    return lumivex::test::RunQtTests<QtFalseColorTests>(argc, argv, "qord01-qt-false-color");
}
#include "test_qt_false_color.moc"
