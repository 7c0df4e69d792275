// The background smoothing window on the offscreen platform: the fresh
// opening's maximum, a typed maximum beyond the data ignored, previews
// then OK leaving exactly one step with the shown values, Cancel none.
#include "DialogFakes.h"
#include "QtTestMain.h"

#include "qorcim/HistoryScriptLines.h"
#include "qorcim/ImageHistoryNode.h"
#include "qorcim/ImageParameterValue.h"
#include "qordcm/PrcSpuit.h"
#include "qord01/qt/DlgBkgSmooth.h"
#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QtTest>

using namespace dcmtest;

namespace {

// The upper limit in milliseconds for a preview to arrive. The waiting macro polls and goes on as
// soon as its condition holds, so a long limit costs time only on failure.
constexpr int kWait = 20000;

// The planes differ by an offset of 13 inside the remainder. The level range of 1000 to 5000
// matters to the tests, which convert pixel values to the 0 to 255 scale over its span of 4000.
std::shared_ptr<CZylImage> MakeImage(int planes) {
    static auto manager = [] {
        auto c = CVmManagerConfiguration::DefaultConfiguration();
        c->vm_drive = std::filesystem::temp_directory_path().string();
        return CVmManager::Create(std::move(c));
    }();
    auto image = std::make_shared<CZylImage>(manager, DataTypeReal32, 16, 12, planes, 1.0, 0.0, 1);
    // A noisy sky from 1000 to about 1300 and one star.
    for (int p = 0; p < planes; ++p)
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x)
                image->SetPixelGrayRaw(x, y, float(1000 + (x * 37 + y * 91 + p * 13) % 300), p);
    // Set after the fill, which would overwrite it. At 4800 the star lies far above the thresholds
    // the tests type, so smoothing must not touch it.
    for (int p = 0; p < planes; ++p) image->SetPixelGrayRaw(8, 6, 4800.0f, p);
    for (int p = 0; p < planes; ++p) (void)image->SetLevel(p, 1000.0, 5000.0, 1.0);
    return image;
}

template <class W>
W* Item(const lumivex::CQorDialog& dlg, int id) {
    return qobject_cast<W*>(dlg.GetDlgItem(id));
}

// Rejects a dialog that is still open when the callback ends, including when a failed check
// returns early. DoModeless would otherwise not come back.
struct Closer {
    QDialog& d;
    ~Closer() {
        if (d.isVisible()) d.reject();
    }
};

// Counts the history lines that mention the smoothing. A preview that left a step of its own would
// raise the count above the single one that OK may add.
int Steps(const CZylImage& image) {
    int n = 0;
    for (const auto& l : lumivex::history_script_lines(image.HistoryNode()))
        n += l.find("background_smoothing") != std::string::npos;
    return n;
}

// Sends real key presses after selecting the old text, so the field is replaced and reacts as it
// does to a user. Setting the text from code would not emit textEdited.
void Type(QLineEdit* edit, const char* text) {
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

}  // namespace

class QtBkgSmoothTests : public QObject {
    Q_OBJECT
private slots:
    // Removes the saved settings before each test, so that the window opens with fresh values and
    // not with those an earlier OK may have stored.
    void init() { (void)lumivex::CRegistry::RemoveRegKey("Dialog\\BkgSmooth"); }

    void previewsThenOkLeaveOneStep() {
        FakeMain main;
        FakeDoc doc;
        // The document keeps a plain pointer to the view. It is declared before the dialog and so
        // outlives it.
        FakeView view(16, 12, 5);
        doc.views.push_back(&view);
        auto image = MakeImage(1);
        const float before = float(image->GetPixel(3, 3, 0));
        CDlgBkgSmooth dlg;
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 1, 1);
        dlg.AfterSet(nullptr);
        QString opened, afterBeyond;
        // Starts with the value that must not be found, so a callback that did not run fails the
        // test.
        bool channelOn = true;
        QTimer::singleShot(0, &dlg, [&] {
            Closer closer{dlg};
            auto* max = Item<QLineEdit>(dlg, CDlgBkgSmooth::kEditMax);
            opened = max->text();
            channelOn = dlg.GetDlgItem(CDlgBkgSmooth::kGroupChannel)->isEnabled();
            // Beyond the pixel maximum: the text stays, the value does not.
            Type(max, "9000");
            // The digits arrive one by one, so 9, 90 and 900 pass through the field before 9000.
            // The model must still hold the opening value of 1000 after them.
            afterBeyond = QString::number(dlg.Model().maxCh[0]);
            Type(max, "1200");
            Type(Item<QLineEdit>(dlg, CDlgBkgSmooth::kEditBuf), "5");
            // The slider counts tenths, so 25 is a strength of 2.5 and the later 20 is 2.0.
            Item<QSlider>(dlg, CDlgBkgSmooth::kSliderStrength)->setValue(25);
            // The pixel at (3, 3) is 1084, below the typed maximum of 1200, so a preview has to
            // change it. Waiting for that shows that the preview works on the image itself.
            QTRY_VERIFY_WITH_TIMEOUT(float(image->GetPixel(3, 3, 0)) != before, kWait);
            // Several passes, then OK.
            Item<QSlider>(dlg, CDlgBkgSmooth::kSliderStrength)->setValue(20);
            // OK follows the slider change without waiting for another preview. The recorded step
            // must nevertheless carry the latest strength, 2 and not 2.5.
            QTest::mouseClick(qobject_cast<QPushButton*>(dlg.GetDlgItem(CQorDialog::IDOK)), Qt::LeftButton);
        });
        QCOMPARE(dlg.DoModeless(), 1);
        QCOMPARE(opened, QStringLiteral("1000"));
        QVERIFY(!channelOn);
        QCOMPARE(afterBeyond, QStringLiteral("1000"));
        QCOMPARE(Steps(*image), 1);
        const auto& p = image->HistoryNode()->params();
        QCOMPARE(p.get("max").get_float64(), 1200.0);
        QCOMPARE(p.get("buff").get_float64(), 5.0);
        QCOMPARE(p.get("strength").get_float64(), 2.0);
        // The star stays.
        QCOMPARE(float(image->GetPixel(8, 6, 0)), 4800.0f);
        // The threshold is the maximum on the 0 to 255 scale of the level range: (1200 - 1000) /
        // 4000 * 255 = 12.75. The margin stays in pixel values.
        QCOMPARE(QString::fromStdString(dlg.GetScript()), QStringLiteral("BgSmooth Threshold=12.75 Margin=5 Weight=2"));
    }

    void cancelLeavesNoStep() {
        FakeMain main;
        FakeDoc doc;
        FakeView view(16, 12, 5);
        doc.views.push_back(&view);
        auto image = MakeImage(3);
        const float before = float(image->GetPixel(3, 3, 0));
        CDlgBkgSmooth dlg;
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 1, 1);
        dlg.AfterSet(nullptr);
        bool channelOn = false;
        QTimer::singleShot(0, &dlg, [&] {
            Closer closer{dlg};
            channelOn = dlg.GetDlgItem(CDlgBkgSmooth::kGroupChannel)->isEnabled();
            Type(Item<QLineEdit>(dlg, CDlgBkgSmooth::kEditMax), "1250");
            Type(Item<QLineEdit>(dlg, CDlgBkgSmooth::kEditStrength), "3");
            // Cancel is pressed only after a preview has altered the image. Without this wait the
            // test could pass with nothing to undo.
            QTRY_VERIFY_WITH_TIMEOUT(float(image->GetPixel(3, 3, 0)) != before, kWait);
            QTest::mouseClick(qobject_cast<QPushButton*>(dlg.GetDlgItem(CQorDialog::IDCANCEL)), Qt::LeftButton);
        });
        QCOMPARE(dlg.DoModeless(), 2);
        QVERIFY(channelOn);
        // The outcome is read from the image that GetUndoImage returns: it has no smoothing step
        // and still holds the original pixel.
        QCOMPARE(Steps(*dlg.GetUndoImage()), 0);
        QCOMPARE(float(dlg.GetUndoImage()->GetPixel(3, 3, 0)), before);
    }

    void eyedropperPickBecomesTheMaximum() {
        FakeMain main;
        FakeDoc doc;
        FakeView view(16, 12, 5);
        doc.views.push_back(&view);
        auto image = MakeImage(1);
        CDlgBkgSmooth dlg;
        CPrcSpuit spuit;
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 1, 1);
        dlg.AfterSet(&spuit);
        QString shown;
        bool focused = false, selected = false, cleared = false;
        double level = -1;
        QTimer::singleShot(0, &dlg, [&] {
            Closer closer{dlg};
            // (3, 3) holds 1000 + (3 * 37 + 3 * 91) % 300 = 1084.
            spuit.Set(*image, CPoint{3, 3}, 1, 2, CDlgBkgSmooth::kPickSlot);
            (void)dlg.OnViewMessage(CDlgBkgSmooth::WM_DIALOG_SPUIT, 0, 0);
            // The dialog takes the sample from its pick slot when the message arrives. It shows
            // the value, focuses the field with its text selected so that the next key replaces
            // it, and empties the slot.
            auto* max = Item<QLineEdit>(dlg, CDlgBkgSmooth::kEditMax);
            shown = max->text();
            focused = dlg.focusWidget() == max;
            selected = max->selectedText() == max->text();
            cleared = !spuit.Exist(CDlgBkgSmooth::kPickSlot);
            level = dlg.Model().maxLevelCh[0];
            QTest::mouseClick(qobject_cast<QPushButton*>(dlg.GetDlgItem(CQorDialog::IDCANCEL)), Qt::LeftButton);
        });
        QCOMPARE(dlg.DoModeless(), 2);
        QCOMPARE(shown, QStringLiteral("1084"));
        QVERIFY(focused);
        QVERIFY(selected);
        QVERIFY(cleared);
        // The model keeps the pick on the 0 to 255 scale too: 1084 lies 84 above the lower level
        // of 1000, which gives 84 / 4000 * 255 = 5.355.
        QCOMPARE(level, 84.0 / 4000.0 * 255.0);
    }

    void pointerMovesMarkTheHistogramAndTheRightButtonAsksTheMenu() {
        struct SamplingView : FakeView {
            using FakeView::FakeView;
            // The image that sampling reads from. It must be set before the dialog sends its first
            // sample request.
            std::shared_ptr<CZylImage> image;
            int menus = 0;
            QPoint lastPoint;
            lumivex::msg::LRESULT on_message(std::uint32_t m, lumivex::msg::WPARAM w, lumivex::msg::LPARAM l) override {
                // The point is packed with x in the low 16 bits and y in the next 16. Both
                // requests are noted here, so that the test can see which client point the dialog
                // worked out.
                if (m == CDlgBkgSmooth::WM_SPUIT_SAMPLE || m == CDlgBkgSmooth::WM_SPUIT_MENU)
                    lastPoint = QPoint(int(l & 0xFFFF), int((l >> 16) & 0xFFFF));
                if (m == CDlgBkgSmooth::WM_SPUIT_SAMPLE) {
                    // The sample request carries a pointer to the dialog's own sampler in w. The
                    // view fills slot 0 and answers 1 to say that there is a sample.
                    reinterpret_cast<CPrcSpuit*>(w)->Set(*image, CPoint{lastPoint.x(), lastPoint.y()}, 1, 2, 0);
                    return 1;
                }
                if (m == CDlgBkgSmooth::WM_SPUIT_MENU) return ++menus, 0;
                return FakeView::on_message(m, w, l);
            }
        };
        FakeMain main;
        FakeDoc doc;
        SamplingView view(16, 12, 5);
        doc.views.push_back(&view);
        auto image = MakeImage(1);
        view.image = image;
        CDlgBkgSmooth dlg;
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 1, 1);
        dlg.AfterSet(nullptr);
        // Screen points map to the view's client points 100 to the left.
        dlg.SetViewPointMapper([](QPoint screen, QPoint& client) {
            client = screen - QPoint(100, 0);
            return client.x() >= 0;
        });
        bool shown = false, erased = false, outsideErased = false;
        QPoint sampled, menuAt;
        int menus = 0, menusOutside = 0;
        QTimer::singleShot(0, &dlg, [&] {
            Closer closer{dlg};
            (void)dlg.OnViewMessage(CDlgBkgSmooth::WM_NCMOUSEMOVE, 1, lumivex::msg::LPARAM(103 | (4 << 16)));
            // Read straight after the move, because later messages overwrite lastPoint. The move
            // with 1 marks the sampled value in the histogram, and the one with 2 that follows
            // erases the mark.
            sampled = view.lastPoint;
            shown = dlg.Histogram().IndicatorShown();
            (void)dlg.OnViewMessage(CDlgBkgSmooth::WM_NCMOUSEMOVE, 2, lumivex::msg::LPARAM(103 | (4 << 16)));
            erased = !dlg.Histogram().IndicatorShown();
            (void)dlg.OnViewMessage(CDlgBkgSmooth::WM_NCMOUSEMOVE, 1, lumivex::msg::LPARAM(103 | (4 << 16)));
            (void)dlg.OnViewMessage(CDlgBkgSmooth::WM_NCMOUSEMOVE, 1, lumivex::msg::LPARAM(50 | (4 << 16)));
            // The mark was put back by a move inside the view just before, so it is the move to x
            // = 50 that erased it.
            outsideErased = !dlg.Histogram().IndicatorShown();
            (void)dlg.OnViewMessage(CDlgBkgSmooth::WM_NCRBUTTONUP, 0, lumivex::msg::LPARAM(105 | (6 << 16)));
            // The right button at screen (105, 6) asks for the menu at client (5, 6). Count and
            // point are saved before the second click, which lies outside the view and must leave
            // the count at 1.
            menus = view.menus;
            menuAt = view.lastPoint;
            (void)dlg.OnViewMessage(CDlgBkgSmooth::WM_NCRBUTTONUP, 0, lumivex::msg::LPARAM(50 | (6 << 16)));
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

int main(int argc, char** argv) {
    return lumivex::test::RunQtTests<QtBkgSmoothTests>(argc, argv, "qord01-qt-bkg-smooth");
}
#include "test_qt_bkg_smooth.moc"
