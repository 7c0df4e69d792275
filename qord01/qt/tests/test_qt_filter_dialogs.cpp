// The sharpen, hot/cool pixel and Lab denoise windows on the offscreen
// platform: the thresholds' thumbs and spins with an injected slider
// width, the channel radios with a fake palette, the method lock, the
// order check at OK, previews then OK leaving one step, Cancel none, and
// the hot/cool window refusing OK with neither side on.
#include "DialogFakes.h"
#include "QtFieldInput.h"
#include "QtTestMain.h"

#include "qorcim/HistoryScriptLines.h"
#include "qorcim/ImageHistoryNode.h"
#include "qorcim/ImageParameterValue.h"
#include "qord01/qt/DlgBlur.h"
#include "qord01/qt/DlgLabDenoise.h"
#include "qord01/qt/DlgNoiseCut.h"
#include "qord01/qt/DlgSharp.h"
#include "qorcst/qt/QorCustomControls.h"
#include "qordcm/qt/DlgHelperSettings.h"
#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <memory>

using namespace dcmtest;

namespace {

// Longest wait in milliseconds for a preview or a message box; a condition that holds earlier ends
// the wait at once.
constexpr int kWait = 20000;

// Makes a grey image with one plane or a colour image with three. Some controls are enabled
// according to the image, so the tests choose the number of planes on purpose.
std::shared_ptr<CZylImage> MakeImage(int planes) {
    static auto manager = [] {
        auto c = CVmManagerConfiguration::DefaultConfiguration();
        c->vm_drive = std::filesystem::temp_directory_path().string();
        return CVmManager::Create(std::move(c));
    }();
    auto image = std::make_shared<CZylImage>(manager, DataTypeReal32, 16, 12, planes, 1.0, 0.0, 1);
    // The remainder by 300 scatters the values over 1000..1299 without a random source, so every
    // run sees the same texture. Pixel (3, 3) of plane 0 is 1000 + (111 + 273) % 300 = 1084; a
    // flat image would give a sharpening filter nothing to change.
    for (int p = 0; p < planes; ++p)
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x)
                image->SetPixelGrayRaw(x, y, float(1000 + (x * 37 + y * 91 + p * 13) % 300), p);
    // One pixel far above its surroundings in every plane, 4800 against at most 1299. It is the
    // hot pixel that the correction test expects to be lowered.
    for (int p = 0; p < planes; ++p) image->SetPixelGrayRaw(8, 6, 4800.0f, p);
    for (int p = 0; p < planes; ++p) (void)image->SetLevel(p, 1000.0, 5000.0, 1.0);
    return image;
}

template <class W>
W* Item(const lumivex::CQorDialog& dlg, int id) {
    return qobject_cast<W*>(dlg.GetDlgItem(id));
}

// Rejects the dialog if a failed QVERIFY or QTRY_VERIFY leaves the lambda before a button was
// pressed; otherwise DoModeless would not return.
struct Closer {
    QDialog& d;
    ~Closer() {
        if (d.isVisible()) d.reject();
    }
};

// The operation's name is a parameter because the dialogs tested here record different ones. It is
// matched as a substring of each history line.
int Steps(const CZylImage& image, const char* name) {
    int n = 0;
    for (const auto& l : lumivex::history_script_lines(image.HistoryNode())) n += l.find(name) != std::string::npos;
    return n;
}

// Typing ends as a user ends it, by leaving the field, which shows the
// value the dialog checked.
void Type(QLineEdit* edit, const char* text) {
    edit->selectAll();
    QTest::keyClicks(edit, text);
    lumivex::test::LeaveField(edit);
}

}  // namespace

// The tests drive the open dialog from a zero timer and compare after DoModeless returns, 1
// standing for OK and 2 for Cancel. Values are read from the fields, from the dialog's model, from
// the recorded step and from the script, since a limit may be applied in one of them before it
// shows in another.
class QtFilterDialogTests : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function. The dialogs keep values in the registry, so
    // without the removal the starting values would depend on which test ran before.
    void init() {
        for (const char* s : {"Dialog\\Sharp", "Dialog\\NoiseCut", "Dialog\\LabDenoise", "Dialog\\Blur"})
            (void)lumivex::CRegistry::RemoveRegKey(s);
    }

    void sharpThresholdsRadiosAndOk() {
        FakeMain main;
        FakeDoc doc;
        FakeView view(16, 12, 5);
        doc.views.push_back(&view);
        // The fake palette starts on channel 0, so the 1 read after the click on R can come only
        // from the dialog.
        doc.channel = 0;
        Prompter prompter;
        auto image = MakeImage(3);
        const float before = float(image->GetPixel(3, 3, 0));
        CDlgSharp dlg;
        dlg.SetSliderWidth(200);  // gap 15
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 1, 1);
        QString minAfter250, maxAfter100, maxAfter120, maxAfterSpin;
        int thumbMax = -1, paletteAfterR = -1;
        QString radiusR;
        bool channelOn = false, minEditOff = true;
        QTimer::singleShot(0, &dlg, [&] {
            Closer closer{dlg};
            channelOn = dlg.GetDlgItem(CDlgSharp::kRadioRgb)->isEnabled();
            // With both switches off the number fields and the buffer's spin are disabled, but the
            // two-thumb slider stays usable. The state is read before the clicks that turn the
            // switches on.
            minEditOff = !dlg.GetDlgItem(CDlgSharp::kEditMin)->isEnabled() &&
                         !dlg.GetDlgItem(CDlgSharp::kEditMax)->isEnabled() &&
                         !dlg.GetDlgItem(CDlgSharp::kSpinMaxBuf)->isEnabled() &&
                         dlg.GetDlgItem(CDlgSharp::kMinMaxSlider)->isEnabled();
            Item<QCheckBox>(dlg, CDlgSharp::kCheckMin)->click();
            Item<QCheckBox>(dlg, CDlgSharp::kCheckMax)->click();
            auto* min = Item<QLineEdit>(dlg, CDlgSharp::kEditMin);
            auto* max = Item<QLineEdit>(dlg, CDlgSharp::kEditMax);
            // The two thresholds must stay 15 apart and the maximum stands at 255, so a typed 250
            // is brought down to 255 - 15 = 240.
            Type(min, "250");
            minAfter250 = min->text();
            Type(min, "90");
            // 100 is less than 90 + 15 = 105, yet the field keeps it. The upper thumb does not
            // follow and is expected to remain at 255.
            Type(max, "100");
            maxAfter100 = max->text();
            // The slider is fetched by its object name, and the second position is that of the
            // upper thumb.
            thumbMax = dlg.findChild<lumivex::CMinMaxSlider*>("1005")->CustomGetSliderPos2();
            Type(max, "120");
            maxAfter120 = max->text();
            Type(max, "106");
            // The spin's down arrow reports a positive delta.
            emit Item<lumivex::CDeltaSpin>(dlg, CDlgSharp::kSpinMax)->deltaPos(1, false);
            // Starting from 106, one step down gives 105, the lowest maximum allowed over a
            // minimum of 90.
            maxAfterSpin = max->text();
            dlg.OnSlideMax(30);  // a thumb below minimum + gap
            // R: its own record, the palette told.
            Item<QAbstractButton>(dlg, CDlgSharp::kRadioRgb + 1)->click();
            // From this click on, the typing goes into R's record. The thresholds typed before
            // belong to record 0, so they must not turn up in the step recorded for R, G and B.
            paletteAfterR = doc.channel;
            Type(Item<QLineEdit>(dlg, CDlgSharp::kEditRadius), "2");
            radiusR = Item<QLineEdit>(dlg, CDlgSharp::kEditRadius)->text();
            Type(Item<QLineEdit>(dlg, CDlgSharp::kEditWeight), "3");
            // The radius and weight typed for R have to reach plane 0 through a preview before OK
            // is pressed.
            QTRY_VERIFY_WITH_TIMEOUT(float(image->GetPixel(3, 3, 0)) != before, kWait);
            QTest::mouseClick(qobject_cast<QPushButton*>(dlg.GetDlgItem(CQorDialog::IDOK)), Qt::LeftButton);
        });
        QCOMPARE(dlg.DoModeless(), 1);
        QVERIFY(channelOn);
        QVERIFY(minEditOff);
        QCOMPARE(minAfter250, QStringLiteral("240"));
        QCOMPARE(maxAfter100, QStringLiteral("100"));
        QCOMPARE(thumbMax, 255);
        QCOMPARE(maxAfter120, QStringLiteral("120"));
        QCOMPARE(maxAfterSpin, QStringLiteral("105"));
        // The thumb asked for 30 but was held at 90 + 15 = 105. Record 0 is read from the model
        // because the window was showing R when it closed.
        QCOMPARE(dlg.Model().values.records[0].protection.high, 105.0);
        QCOMPARE(paletteAfterR, 1);
        QCOMPARE(radiusR, QStringLiteral("2"));
        QVERIFY(prompter.texts.empty());
        // One step, the per-channel form: R's values, G and B stored ones.
        QCOMPARE(Steps(*image, "sharp_filter"), 1);
        const auto& p = image->HistoryNode()->params();
        // Only R was edited. G and B come with a radius of 0.1 and a weight of 0, which shows that
        // R's values were not copied to them.
        QCOMPARE(p.get("radius").get_float64_array(), (std::vector<double>{2, 0.1, 0.1}));
        QCOMPARE(p.get("weight").get_float64_array(), (std::vector<double>{3, 0, 0}));
        // A dash stands for a switch that is off. All five protection entries are dashes in all
        // three channels, although the switches were on in record 0.
        QCOMPARE(QString::fromStdString(dlg.GetScript()),
                 QStringLiteral("Sharp Method=Standard Radius=2,0.1,0.1 Weight=3,0,0 ThresholdMin=-,-,- "
                                "MarginMin=-,-,- ThresholdMax=-,-,- MarginMax=-,-,- AntiBlackRing=-,-,- "));
    }

    // The ring switch enables its field and spin; a typed ring is clamped
    // to 100 and its spin steps by 5; a buffer's spin stops at 0.
    void sharpRingAndBuffers() {
        FakeMain main;
        FakeDoc doc;
        FakeView view(16, 12, 5);
        doc.views.push_back(&view);
        Prompter prompter;
        auto image = MakeImage(1);
        CDlgSharp dlg;
        dlg.SetSliderWidth(200);
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 1, 1);
        bool ringOffFirst = false, ringOnAfter = false;
        QString typed, stepped, bufAfterSpins;
        QTimer::singleShot(0, &dlg, [&] {
            Closer closer{dlg};
            // Read before the click, since the same two controls are tested again right after it
            // and the test is about the change.
            ringOffFirst = !dlg.GetDlgItem(CDlgSharp::kEditBrighter)->isEnabled() &&
                           !dlg.GetDlgItem(CDlgSharp::kSpinBrighter)->isEnabled();
            Item<QCheckBox>(dlg, CDlgSharp::kCheckBrighter)->click();
            ringOnAfter = dlg.GetDlgItem(CDlgSharp::kEditBrighter)->isEnabled() &&
                          dlg.GetDlgItem(CDlgSharp::kSpinBrighter)->isEnabled();
            auto* ring = Item<QLineEdit>(dlg, CDlgSharp::kEditBrighter);
            // Type leaves the field, so the text read next is already the limited one, 100 instead
            // of 150. The following step down therefore starts from 100 and gives 95.
            Type(ring, "150");
            typed = ring->text();
            emit Item<lumivex::CDeltaSpin>(dlg, CDlgSharp::kSpinBrighter)->deltaPos(1, false);
            stepped = ring->text();
            Item<QCheckBox>(dlg, CDlgSharp::kCheckMin)->click();
            Type(Item<QLineEdit>(dlg, CDlgSharp::kEditMinBuf), "1");
            // Three steps down from 1 are more than enough to go below zero if nothing held the
            // value, so the 0 read afterwards is the limit at work.
            for (int i = 0; i < 3; ++i) emit Item<lumivex::CDeltaSpin>(dlg, CDlgSharp::kSpinMinBuf)->deltaPos(1, false);
            bufAfterSpins = Item<QLineEdit>(dlg, CDlgSharp::kEditMinBuf)->text();
            dlg.reject();
        });
        (void)dlg.DoModeless();
        QVERIFY(ringOffFirst);
        QVERIFY(ringOnAfter);
        QCOMPARE(typed, QStringLiteral("100"));
        QCOMPARE(stepped, QStringLiteral("95"));
        QCOMPARE(bufAfterSpins, QStringLiteral("0"));
        // The model can still be read after the dialog was rejected, and it holds the stepped ring
        // value, not just the field.
        QCOMPARE(dlg.Model().Current().protection.brighter, 95.0);
    }

    void sharpOrderCheckLockAndCancel() {
        FakeMain main;
        FakeDoc doc;
        FakeView view(16, 12, 5);
        doc.views.push_back(&view);
        Prompter prompter;
        auto image = MakeImage(3);
        const float before = float(image->GetPixel(3, 3, 0));
        // A per-channel step whose B record is out of order, its switches off.
        lumivex::ImageParameters step;
        // Three entries per key, in the order R, G, B, make this the per-channel form of a step.
        step.set("radius", std::vector<double>{1.5, 1.5, 1.5});
        step.set("weight", std::vector<double>{2, 2, 2});
        for (const char* k : {"use_dark_threshold", "use_highlight_threshold", "use_brighter"})
            step.set(k, std::vector<bool>{false, false, false});
        // For B the minimum is 200 and the maximum 100. R and G have 0 and 255, which are in
        // order.
        step.set("dark_threshold", std::vector<double>{0, 0, 200});
        step.set("highlight_threshold", std::vector<double>{255, 255, 100});
        for (const char* k : {"dark_buffer", "highlight_buffer"}) step.set(k, std::vector<double>{0, 0, 0});
        step.set("brighter", std::vector<double>{100, 100, 100});
        CDlgSharp dlg;
        // Naming the operation before Set ties the dialog to one method: the combo box must show
        // index 2 and be disabled.
        dlg.SetOperation("unsharp_masking");
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), &step, 1, 1);
        bool comboOff = false;
        std::size_t messagesAfterOk = 0;
        int methodShown = -1;
        QTimer::singleShot(0, &dlg, [&] {
            Closer closer{dlg};
            comboOff = !dlg.GetDlgItem(CDlgSharp::kComboMethod)->isEnabled();
            methodShown = Item<QComboBox>(dlg, CDlgSharp::kComboMethod)->currentIndex();
            // R is shown; its previews pass the check.
            QTRY_VERIFY_WITH_TIMEOUT(float(image->GetPixel(3, 3, 0)) != before, kWait);
            // OK checks the records of all channels, even those not shown and with their switches
            // off, so B's 200 over 100 stops it while R is on screen.
            QTest::mouseClick(qobject_cast<QPushButton*>(dlg.GetDlgItem(CQorDialog::IDOK)), Qt::LeftButton);
            // Counted between the two clicks, so the message is known to come from OK and not from
            // Cancel.
            messagesAfterOk = prompter.texts.size();
            QTest::mouseClick(qobject_cast<QPushButton*>(dlg.GetDlgItem(CQorDialog::IDCANCEL)), Qt::LeftButton);
        });
        // The result 2 shows that OK left the dialog open; otherwise the later click on Cancel
        // could not have decided the result.
        QCOMPARE(dlg.DoModeless(), 2);
        QVERIFY(comboOff);
        QCOMPARE(methodShown, 2);
        QCOMPARE(messagesAfterOk, std::size_t(1));
        QCOMPARE(QString::fromStdString(prompter.texts.front()),
                 QStringLiteral("しきい値の最小値、最大値の大小関係に誤りがあります。"));
        // Neither the preview nor the refused OK may leave a trace: the undo image has no step and
        // its pixel is the one read at the start.
        QCOMPARE(Steps(*dlg.GetUndoImage(), "unsharp_masking"), 0);
        QCOMPARE(float(dlg.GetUndoImage()->GetPixel(3, 3, 0)), before);
    }

    // The radius field takes typing as a text field does: Ctrl+A selects
    // (not the preview's level key), an emptied field stays empty and a
    // caret stays where it was until the field is left, which shows the
    // checked value; the preview meanwhile runs with the checked value.
    void sharpNumberFieldsTakeTyping() {
        FakeMain main;
        FakeDoc doc;
        FakeView view(16, 12, 5);
        doc.views.push_back(&view);
        Prompter prompter;
        auto image = MakeImage(1);
        CDlgSharp dlg;
        dlg.SetSliderWidth(200);
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 1, 1);
        QString selected, emptied, leftEmpty, caretKept, overRange, leftOver;
        // Starting values that no correct run produces, so a lambda that stops early is noticed
        // when they are compared.
        double modelWhileEmpty = -1;
        std::size_t levelSteps = 99;
        QTimer::singleShot(0, &dlg, [&] {
            Closer closer{dlg};
            // A widget has the keyboard focus only in an active window, and the key handling under
            // test depends on that focus.
            dlg.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&dlg));
            auto* radius = Item<QLineEdit>(dlg, CDlgSharp::kEditRadius);
            auto* weight = Item<QLineEdit>(dlg, CDlgSharp::kEditWeight);
            radius->setFocus();
            QTRY_VERIFY(radius->hasFocus());
            radius->setText(QStringLiteral("3"));
            radius->setCursorPosition(1);
            QTest::keyClick(radius, Qt::Key_A, Qt::ControlModifier);
            selected = radius->selectedText();
            // Counts the level messages that reached the view. Ctrl+A would be such a key for the
            // preview, so a count of 0 means that the field consumed it.
            levelSteps =
                static_cast<std::size_t>(std::count_if(view.other.begin(), view.other.end(), [](const Sent& s) {
                    return s.message == lumivex::dcm::WM_VIEW_LEVEL_STEP;
                }));
            QTest::keyClick(radius, Qt::Key_Delete);
            emptied = radius->text();
            // Read while the field is still empty: the model already has 0.1, the lower limit, and
            // the field gets that text only when the focus moves on.
            modelWhileEmpty = dlg.Model().Current().radius;
            weight->setFocus();
            leftEmpty = radius->text();
            radius->setFocus();
            // Backspace at the end of "0.1" leaves "0.", and the 2 makes "0.2". Had the dialog
            // rewritten the text after the Backspace, the 2 would have landed in different text or
            // at another place.
            radius->setCursorPosition(radius->text().size());
            QTest::keyClick(radius, Qt::Key_Backspace);
            QTest::keyClicks(radius, "2");
            caretKept = radius->text();
            radius->selectAll();
            QTest::keyClicks(radius, "900");
            // 900 stays visible while the field has the focus, and leaving the field replaces it
            // by the upper limit, 50.
            overRange = radius->text();
            weight->setFocus();
            leftOver = radius->text();
            dlg.reject();
        });
        (void)dlg.DoModeless();
        QCOMPARE(selected, QStringLiteral("3"));
        QCOMPARE(levelSteps, std::size_t(0));
        QCOMPARE(emptied, QString());
        QCOMPARE(modelWhileEmpty, 0.1);
        QCOMPARE(leftEmpty, QStringLiteral("0.1"));
        QCOMPARE(caretKept, QStringLiteral("0.2"));
        QCOMPARE(overRange, QStringLiteral("900"));
        QCOMPARE(leftOver, QStringLiteral("50"));
    }

    // A radius left without a number ("" or a lone "-") is refused at OK as
    // the other number fields are, whether OK is clicked or Return ends the
    // typing: one box, the dialog stays with the field as the user left it
    // and no step is recorded; the number typed next runs.
    void radiusWithoutANumberIsRefusedAtOk() {
        struct Case {
            bool sharp;
            const char* typed;
            bool byReturn;
        };
        // Eight cases: two dialogs, two texts without a number and two ways to press OK. Return is
        // tested apart from the click because the field still has the focus when it is pressed.
        const Case cases[] = {{false, "", false}, {false, "-", false}, {false, "", true}, {false, "-", true},
                              {true, "", false},  {true, "-", false},  {true, "", true},  {true, "-", true}};
        for (const Case& c : cases) {
            // Names the case in the failure messages, as all eight run inside one test function.
            const QString row = QStringLiteral("%1, \"%2\", %3")
                                    .arg(c.sharp ? "シャープ" : "ぼかし", c.typed, c.byReturn ? "Return" : "click");
            FakeMain main;
            FakeDoc doc;
            FakeView view(16, 12, 5);
            doc.views.push_back(&view);
            Prompter prompter;
            auto image = MakeImage(1);
            // Both dialogs are handled through their common preview base, so one lambda serves
            // both. Only the id of the radius field differs and is chosen below.
            std::unique_ptr<CQorPreviewDialog> dlg;
            if (c.sharp)
                dlg = std::make_unique<CDlgSharp>();
            else
                dlg = std::make_unique<CDlgBlur>();
            const int radiusId = c.sharp ? int(CDlgSharp::kEditRadius) : int(CDlgBlur::kEditRadius);
            dlg->Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 1, 1);
            // The history may already have lines when the dialog opens, so the steps are judged by
            // the difference from this count.
            const std::size_t before = lumivex::history_script_lines(image->HistoryNode()).size();
            std::vector<std::string> boxes;
            bool stayed = false;
            QString leftAs;
            std::size_t stepsAtRefusal = 99;
            QTimer::singleShot(0, dlg.get(), [&] {
                Closer closer{*dlg};
                dlg->activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(dlg.get()));
                auto* radius = Item<QLineEdit>(*dlg, radiusId);
                auto* ok = qobject_cast<QPushButton*>(dlg->GetDlgItem(CQorDialog::IDOK));
                radius->setFocus();
                QTRY_VERIFY(radius->hasFocus());
                radius->selectAll();
                // Sending an empty string would press no key and leave the old number in place, so
                // the selected text is deleted instead.
                if (*c.typed)
                    QTest::keyClicks(radius, c.typed);
                else
                    QTest::keyClick(radius, Qt::Key_Delete);
                if (c.byReturn)
                    QTest::keyClick(radius, Qt::Key_Return);
                else
                    QTest::mouseClick(ok, Qt::LeftButton);
                // Ends on either outcome, a box or a closed dialog. A dialog that wrongly accepts
                // the input then fails the checks quickly and does not use up the whole wait.
                QTRY_VERIFY_WITH_TIMEOUT(!prompter.texts.empty() || !dlg->isVisible(), kWait);
                // Copied now, before the second attempt, so that a box raised later cannot be
                // mistaken for the first refusal.
                boxes = prompter.texts;
                stayed = dlg->isVisible();
                leftAs = radius->text();
                stepsAtRefusal = lumivex::history_script_lines(image->HistoryNode()).size();
                // The dialog must still be usable after the refusal: the number 2 replaces what
                // was left in the field and OK is pressed again.
                radius->selectAll();
                QTest::keyClicks(radius, "2");
                QTest::mouseClick(ok, Qt::LeftButton);
            });
            const int result = dlg->DoModeless();
            QVERIFY2(
                boxes == std::vector<std::string>{"数値を入力してください。"},
                qPrintable(row + QStringLiteral(": %1 boxes, the field left as \"%2\"").arg(boxes.size()).arg(leftAs)));
            QVERIFY2(stayed, qPrintable(row));
            // A lone "-" may either remain or have been emptied. What must not appear is a number
            // put there by the dialog, such as its lower limit.
            QVERIFY2(leftAs == QString::fromUtf8(c.typed) || (leftAs.isEmpty() && QString(c.typed) == "-"),
                     qPrintable(row + ": " + leftAs));
            QVERIFY2(stepsAtRefusal == before, qPrintable(row));
            QVERIFY2(result == 1, qPrintable(row));
            // One line more than at the start: the refused attempt added nothing and the accepted
            // one added a single step.
            QVERIFY2(lumivex::history_script_lines(image->HistoryNode()).size() == before + 1, qPrintable(row));
            QVERIFY2(prompter.texts.size() == 1, qPrintable(row));
        }
    }

    void hotCoolRefusesNothingChosenThenRuns() {
        FakeMain main;
        FakeDoc doc;
        FakeView view(16, 12, 5);
        doc.views.push_back(&view);
        Prompter prompter;
        auto image = MakeImage(3);
        CDlgNoiseCut dlg;
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 1, 1);
        bool cfaOff = false, stillOpen = false;
        QString slider;
        QTimer::singleShot(0, &dlg, [&] {
            Closer closer{dlg};
            // The CFA switch is expected to be disabled for this image with three planes.
            cfaOff = !dlg.GetDlgItem(CDlgNoiseCut::kCheckCfa)->isEnabled();
            // Both sides are on when the dialog opens, so one click each turns them off and leaves
            // nothing to correct.
            Item<QCheckBox>(dlg, CDlgNoiseCut::kCheckHot)->click();
            Item<QCheckBox>(dlg, CDlgNoiseCut::kCheckCool)->click();
            QTest::mouseClick(qobject_cast<QPushButton*>(dlg.GetDlgItem(CQorDialog::IDOK)), Qt::LeftButton);
            // OK must have been refused, so the window is still there for the rest of the lambda
            // to work with.
            stillOpen = dlg.isVisible();
            Item<QCheckBox>(dlg, CDlgNoiseCut::kCheckHot)->click();
            Type(Item<QLineEdit>(dlg, CDlgNoiseCut::kEditHot), "150");
            // The slider ends at 100 and stays there for a typed 150. The field is then set to 20,
            // the value that OK uses.
            slider = QString::number(Item<QSlider>(dlg, CDlgNoiseCut::kSliderHot)->value());
            Type(Item<QLineEdit>(dlg, CDlgNoiseCut::kEditHot), "20");
            QTest::mouseClick(qobject_cast<QPushButton*>(dlg.GetDlgItem(CQorDialog::IDOK)), Qt::LeftButton);
        });
        QCOMPARE(dlg.DoModeless(), 1);
        QVERIFY(cfaOff);
        QVERIFY(stillOpen);
        QCOMPARE(prompter.texts.size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(prompter.texts[0]),
                 QStringLiteral("クールピクセル及びホットピクセル補正のいずれも選択されていません。"));
        QCOMPARE(slider, QStringLiteral("100"));
        QCOMPARE(Steps(*image, "defective_pixel_correction"), 1);
        // The outlier is surrounded by values below 1300, so a correction has to lower it. The
        // test asks only for a change downwards and not for a particular result.
        QCOMPARE(float(image->GetPixel(8, 6, 0)) < 4800.0f, true);
        // Only the hot side was switched on again, so the script has no entry for the cool one.
        QCOMPARE(QString::fromStdString(dlg.GetScript()), QStringLiteral("HotCoolPixel ThresholdHot=20"));
    }

    void labDenoiseGreyImageAndOneStep() {
        FakeMain main;
        FakeDoc doc;
        FakeView view(16, 12, 5);
        doc.views.push_back(&view);
        (void)lumivex::CRegistry::Write("Dialog\\LabDenoise", "AbBlurR", 7.0);
        // A single plane has no colour to smooth, and the ab field is expected to be disabled. The
        // 7 written to the registry just before lets the test see what becomes of a stored ab
        // radius in that case.
        auto image = MakeImage(1);
        CDlgLabDenoise dlg;
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 1, 1);
        bool abOff = false;
        QString sliderShown;
        QTimer::singleShot(0, &dlg, [&] {
            Closer closer{dlg};
            abOff = !dlg.GetDlgItem(CDlgLabDenoise::kEditAb)->isEnabled();
            Type(Item<QLineEdit>(dlg, CDlgLabDenoise::kEditL), "0.35");
            // The slider counts hundredths, so 0.35 puts it at 35.
            sliderShown = QString::number(Item<QSlider>(dlg, CDlgLabDenoise::kSliderL)->value());
            // Moving the slider overrides the typed number: 1234 hundredths are the 12.34 found in
            // the step and in the script.
            Item<QSlider>(dlg, CDlgLabDenoise::kSliderL)->setValue(1234);
            QTest::mouseClick(qobject_cast<QPushButton*>(dlg.GetDlgItem(CQorDialog::IDOK)), Qt::LeftButton);
        });
        QCOMPARE(dlg.DoModeless(), 1);
        QVERIFY(abOff);
        QCOMPARE(sliderShown, QStringLiteral("35"));
        QCOMPARE(Steps(*image, "lab_denoise"), 1);
        QCOMPARE(image->HistoryNode()->params().get("l_blur_radius").get_float64(), 12.34);
        // The step records 0 for the disabled side, not the 7 that lies in the registry.
        QCOMPARE(image->HistoryNode()->params().get("ab_blur_radius").get_float64(), 0.0);
        QCOMPARE(QString::fromStdString(dlg.GetScript()), QStringLiteral("LabDenoise LBlurR=12.34 AbBlurR=0"));
        // Starts at 0, so the 7 can come only from the registry. It shows that OK on a grey image
        // did not replace the stored ab radius with the 0 it used, and a later colour image can
        // still find it.
        double stored = 0;
        lumivex::CRegistry::UpdateReg("Dialog\\LabDenoise", "AbBlurR", 0.0, stored, 0);
        QCOMPARE(stored, 7.0);
    }
};

int main(int argc, char** argv) {
    return lumivex::test::RunQtTests<QtFilterDialogTests>(argc, argv, "qord01-qt-filter-dialogs");
}
#include "test_qt_filter_dialogs.moc"
