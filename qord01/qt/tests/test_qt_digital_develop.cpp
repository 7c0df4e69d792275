// The digital development window on the offscreen platform: the interactive
// opening, the gamma slider of the after-development mode, several preview
// passes and OK leaving exactly one step, Cancel leaving none; the
// eyedropper's level picks and markers, and the slider's rounding.
#include "DialogFakes.h"
#include "QtTestMain.h"

#include "qorcim/HistoryScriptLines.h"
#include "qorcim/ImageHistoryNode.h"
#include "qord01/qt/DlgDigitalDvlp.h"
#include "qorcst/CustomControls.h"
#include "qorcst/qt/QorCustomControls.h"
#include "qordcm/PrcSpuit.h"
#include "qordcm/qt/DlgHelperSettings.h"
#include "qorimg/ZylImage.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QtTest>

using namespace dcmtest;

namespace {

// Milliseconds to wait at most for a preview to change a pixel.
constexpr int kWait = 20000;

// A slope that rises by 7 per column, 3 per row and 20 per plane. At (5, 5) in plane 0 the value
// is 10 + 35 + 15 = 60, and the largest of three planes is 10 + 105 + 33 + 40 = 188. The levels of
// 0 to 255 therefore contain all the data, and 255 is the highlight the dialog is expected to open
// with.
std::shared_ptr<CZylImage> MakeImage(int planes) {
    static auto manager = [] {
        auto c = CVmManagerConfiguration::DefaultConfiguration();
        c->vm_drive = std::filesystem::temp_directory_path().string();
        return CVmManager::Create(std::move(c));
    }();
    auto image = std::make_shared<CZylImage>(manager, DataTypeReal32, 16, 12, planes, 1.0, 0.0, 1);
    for (int p = 0; p < planes; ++p)
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x) image->SetPixelGrayRaw(x, y, float(10 + 7 * x + 3 * y + 20 * p), p);
    for (int p = 0; p < planes; ++p) (void)image->SetLevel(p, 0.0, 255.0, 1.0);
    return image;
}

// Null when the control has another class than W. The callers do not test for it, so a wrong id or
// class ends in a crash and not in a failed check.
template <class W>
W* Item(const lumivex::CQorDialog& dlg, int id) {
    return qobject_cast<W*>(dlg.GetDlgItem(id));
}

// Rejects a dialog that is still open when the callback ends, for example after a timed-out wait
// has returned early. DoModeless() could not return otherwise. A dialog already closed by a button
// keeps its result.
struct Closer {
    QDialog& d;
    ~Closer() {
        if (d.isVisible()) d.reject();
    }
};

// Counts the lines of the image's history script that name this operation; other steps do not
// matter.
int Steps(const CZylImage& image) {
    int n = 0;
    for (const auto& l : lumivex::history_script_lines(image.HistoryNode()))
        n += l.find("digital_development_misc") != std::string::npos;
    return n;
}

}  // namespace

// Each test arms a zero timer, whose callback works the controls from inside DoModeless(). Values
// are copied to locals there and compared afterwards, once the dialog has finished with the image.
class QtDigitalDevelopTests : public QObject {
    Q_OBJECT
private slots:
    // Several edits are made before OK, each of which may start a preview, yet the history must
    // end up with a single step holding the last values.
    void previewsThenOkLeaveOneStep() {
        FakeMain main;
        FakeDoc doc;
        FakeView view(16, 12, 5);
        doc.views.push_back(&view);
        auto image = MakeImage(3);
        const float before = float(image->GetPixel(5, 5, 0));
        CDlgDigitalDvlp dlg;
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 1, 1);
        QString highlight, edgeShown, gammaEnd, gammaLow;
        bool developOn = false, maskOn = false;
        QTimer::singleShot(0, &dlg, [&] {
            Closer closer{dlg};
            highlight = Item<QLineEdit>(dlg, CDlgDigitalDvlp::kEditHighLight)->text();
            edgeShown = Item<QLineEdit>(dlg, CDlgDigitalDvlp::kEditEdge)->text();
            developOn = Item<QCheckBox>(dlg, CDlgDigitalDvlp::kCheckDevelop)->isChecked();
            // The mask group is on for this three-plane image; the Cancel test expects it off for
            // a single plane.
            maskOn = dlg.GetDlgItem(CDlgDigitalDvlp::kGroupMask)->isEnabled();
            auto* edge = Item<QLineEdit>(dlg, CDlgDigitalDvlp::kEditEdge);
            edge->selectAll();
            // Typed as key events, since setText() would not emit textEdited(). The old text is
            // selected, so the 2 replaces it.
            QTest::keyClicks(edge, "2");
            // The gamma on, after the development: the slider's ends.
            auto* gamma = Item<QCheckBox>(dlg, CDlgDigitalDvlp::kCheckGamma);
            // click() toggles the box, so it is used just when the box is off; a box that opens
            // ticked would otherwise be switched off.
            if (!gamma->isChecked()) gamma->click();
            auto* after = Item<QCheckBox>(dlg, CDlgDigitalDvlp::kCheckGammaAfter);
            // With this box ticked the slider's ends are 0.8 and 2.5, and the step is stored with
            // post_gamma true.
            if (!after->isChecked()) after->click();
            auto* slider = Item<QSlider>(dlg, CDlgDigitalDvlp::kSliderGamma);
            slider->setValue(slider->maximum());
            gammaEnd = Item<QLineEdit>(dlg, CDlgDigitalDvlp::kEditGamma)->text();
            // The minimum is set last on purpose of the later checks: 0.8 is the gamma found in
            // the history step and in the script.
            slider->setValue(slider->minimum());
            gammaLow = Item<QLineEdit>(dlg, CDlgDigitalDvlp::kEditGamma)->text();
            // Makes sure that a preview has changed the image before OK, so the single step
            // counted below is not simply the result of no preview having run.
            QTRY_VERIFY_WITH_TIMEOUT(float(image->GetPixel(5, 5, 0)) != before, kWait);
            QTest::mouseClick(qobject_cast<QPushButton*>(dlg.GetDlgItem(CQorDialog::IDOK)), Qt::LeftButton);
        });
        // 1 stands for OK here, 2 for Cancel or reject().
        QCOMPARE(dlg.DoModeless(), 1);
        QCOMPARE(highlight, QStringLiteral("255"));
        QCOMPARE(edgeShown, QStringLiteral("0"));
        QVERIFY(developOn);
        QVERIFY(maskOn);
        QCOMPARE(gammaEnd, QStringLiteral("2.5"));
        QCOMPARE(gammaLow, QStringLiteral("0.8"));
        QCOMPARE(Steps(*image), 1);
        const auto& p = image->HistoryNode()->params();
        QCOMPARE(p.get("edge").get_float64(), 2.0);
        QCOMPARE(p.get("gamma").get_float64(), 0.8);
        QVERIFY(p.get("post_gamma").get_bool());
        // The script must agree with the recorded step: the typed edge of 2, the slider's 0.8 and
        // the gamma applied after development.
        QCOMPARE(QString::fromStdString(dlg.GetScript()),
                 QStringLiteral("DDP LevelMin=0 LevelMax=255 HighLight=255 Edge=2 RMask=R GMask=G BMask=B Gamma=0.8 "
                                "GammaAfterDDP=True"));
    }

    // Cancelling after a preview has really altered the pixels. The test looks at two images: the
    // undo image for the old pixels and history, and the shown image for its display levels.
    void cancelLeavesNoStepAndTheLevels() {
        FakeMain main;
        FakeDoc doc;
        FakeView view(16, 12, 5);
        doc.views.push_back(&view);
        auto image = MakeImage(1);
        const float before = float(image->GetPixel(5, 5, 0));
        CDlgDigitalDvlp dlg;
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 1, 1);
        // Both start as true, so the checks for false below also fail if the callback never ran.
        bool channelOn = true, maskOn = true;
        QTimer::singleShot(0, &dlg, [&] {
            Closer closer{dlg};
            channelOn = dlg.GetDlgItem(CDlgDigitalDvlp::kGroupChannel)->isEnabled();
            maskOn = dlg.GetDlgItem(CDlgDigitalDvlp::kGroupMask)->isEnabled();
            auto* edge = Item<QLineEdit>(dlg, CDlgDigitalDvlp::kEditEdge);
            edge->selectAll();
            QTest::keyClicks(edge, "3");
            // Without this wait Cancel could come before the first preview, and the test would say
            // nothing about undoing one.
            QTRY_VERIFY_WITH_TIMEOUT(float(image->GetPixel(5, 5, 0)) != before, kWait);
            QTest::mouseClick(qobject_cast<QPushButton*>(dlg.GetDlgItem(CQorDialog::IDCANCEL)), Qt::LeftButton);
        });
        QCOMPARE(dlg.DoModeless(), 2);
        QVERIFY(!channelOn);
        QVERIFY(!maskOn);
        // The original, pixels and history, stays in the undo image for the
        // program to put back; the display levels are back already.
        QCOMPARE(Steps(*dlg.GetUndoImage()), 0);
        // The undo image still has the 60 from before the dialog, although the preview has changed
        // the same pixel of the shown image.
        QCOMPARE(float(dlg.GetUndoImage()->GetPixel(5, 5, 0)), before);
        QCOMPARE(image->GetLevelMin(0), 0.0);
        QCOMPARE(image->GetLevelMax(0), 255.0);
    }

    // Covers two ways of setting a level without typing: picks from the image, and a position of
    // the two-ended slider. Both are driven by calling the dialog or sending its signal, with no
    // mouse on a real view.
    void eyedropperPicksTheLevelsAndMarksTheHistogram() {
        FakeMain main;
        FakeDoc doc;
        FakeView view(16, 12, 5);
        doc.views.push_back(&view);
        auto image = MakeImage(1);
        // Display range 255: a tenth of a 1024-bin step keeps one decimal.
        image->SetPixelGrayRaw(2, 2, 40.46f, 0);
        // Picked as the upper level. To one decimal 200.04 is 200.0, shown as "200", while the
        // 40.46 of the lower level is shown as "40.5".
        image->SetPixelGrayRaw(9, 4, 200.04f, 0);
        CDlgDigitalDvlp dlg;
        // Lives outside the dialog, which gets its address through AfterSet(). Picks are put in
        // here directly, and the dialog is then told by a message.
        CPrcSpuit spuit;
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 1, 1);
        dlg.AfterSet(&spuit);
        QString low, high;
        bool maxFocused = false, cleared = false, marked = false;
        double slid = -1, sliderValue = -1;
        QTimer::singleShot(0, &dlg, [&] {
            Closer closer{dlg};
            // The two level picks sit on the two pixels written above, at (2, 2) and (9, 4); the
            // slot number decides which level a pick is for.
            spuit.Set(*image, CPoint{2, 2}, 1, 2, CDlgDigitalDvlp::kMinSlot);
            spuit.Set(*image, CPoint{9, 4}, 1, 2, CDlgDigitalDvlp::kMaxSlot);
            spuit.Set(*image, CPoint{5, 5}, 1, 2, 1);  // histogram mark 2
            (void)dlg.OnViewMessage(CDlgDigitalDvlp::WM_DIALOG_SPUIT, 0, 0);
            low = Item<QLineEdit>(dlg, CDlgDigitalDvlp::kEditLevelMin)->text();
            high = Item<QLineEdit>(dlg, CDlgDigitalDvlp::kEditLevelMax)->text();
            // With both picks present the focus ends on the upper level's edit.
            maxFocused = dlg.focusWidget() == dlg.GetDlgItem(CDlgDigitalDvlp::kEditLevelMax);
            // The level picks are used up once taken over, so a later message does not apply them
            // again.
            cleared = !spuit.Exist(CDlgDigitalDvlp::kMinSlot) && !spuit.Exist(CDlgDigitalDvlp::kMaxSlot);
            // Histogram() returns a const reference, and the cast is needed to reach Layout().
            // Nothing is changed through it; the marker of slot 1 is just read.
            marked = const_cast<CHistogram&>(dlg.Histogram()).Layout().MarkerValid(1);
            // The shown range is 0..510 over 256 bins: a step of about 2
            // levels, so slider values are whole (cut down).
            slid = dlg.PosToValue(3);
            auto* slider = qobject_cast<lumivex::CMinMaxSlider*>(dlg.GetDlgItem(CDlgDigitalDvlp::kSlider));
            // Sends the signal the slider gives for position 3. The lower level becomes 3 × 510 /
            // 256 = 5.98, cut to 5, the same value PosToValue(3) returns.
            emit slider->Notify(lumivex::kSliderMessage1, CDlgDigitalDvlp::kSlider, 3, 0);
            sliderValue = dlg.Model().levelMin;
            dlg.reject();
        });
        QCOMPARE(dlg.DoModeless(), 2);
        QCOMPARE(low, QStringLiteral("40.5"));
        QCOMPARE(high, QStringLiteral("200"));
        QVERIFY(maxFocused);
        QVERIFY(cleared);
        QVERIFY(marked);
        QCOMPARE(slid, 5.0);
        QCOMPARE(sliderValue, 5.0);
    }
};

// The last argument names this run for the shared test runner; the other dialog tests pass names
// of their own.
int main(int argc, char** argv) {
    return lumivex::test::RunQtTests<QtDigitalDevelopTests>(argc, argv, "qord01-qt-digital-develop");
}
#include "test_qt_digital_develop.moc"
