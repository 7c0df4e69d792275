// The blur, minimum/maximum and corona windows on the offscreen platform.
// Min/max: the rank enabling, a typed rank kept as text but clamped, the
// spin reading it back, the range text, the radius slider, OK's step. Blur: the
// strength following the kind, the channel box on a grey image, the kind
// lock of a history step, a typed radius then OK leaving one step with
// that radius, Cancel none. Corona: the centre-tool message at opening,
// the pick through a fake view, the pad's repeat on a manual clock with
// injected modifiers, ALT held at OK giving the mask alone.
#include "DialogFakes.h"
#include "QtFieldInput.h"
#include "QtTestMain.h"

#include "qorcim/HistoryScriptLines.h"
#include "qorcim/ImageHistoryNode.h"
#include "qorcim/ImageParameterValue.h"
#include "qord01/qt/DlgBlur.h"
#include "qord01/qt/DlgMinMaxFilter.h"
#include "qord01/qt/DlgRotationalGradient.h"
#include "qorcst/CustomControls.h"
#include "qorcst/qt/QorCustomControls.h"
#include "qordcm/qt/DlgHelperSettings.h"
#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QtTest>

using namespace dcmtest;

namespace {

// Upper limit in milliseconds for waits on a preview. QTRY_VERIFY_WITH_TIMEOUT returns as soon as
// its condition holds, so a long limit costs time only when a test fails.
constexpr int kWait = 20000;

// Background values stay within 1000 to 1299 because of the modulo, and one pixel at (8, 6) is
// raised to 4800 in each plane. That lone peak is what a filter visibly changes: at (8, 6) in
// plane 0 the pattern alone would give 1000 + (296 + 546) % 300 = 1242.
std::shared_ptr<CZylImage> MakeImage(int planes) {
    // Made once on the first call and shared by the images of the whole run, with its working
    // drive in the system's temp directory.
    static auto manager = [] {
        auto c = CVmManagerConfiguration::DefaultConfiguration();
        c->vm_drive = std::filesystem::temp_directory_path().string();
        return CVmManager::Create(std::move(c));
    }();
    auto image = std::make_shared<CZylImage>(manager, DataTypeReal32, 16, 12, planes, 1.0, 0.0, 1);
    for (int p = 0; p < planes; ++p)
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x)
                image->SetPixelGrayRaw(x, y, float(1000 + (x * 37 + y * 91 + p * 13) % 300), p);
    for (int p = 0; p < planes; ++p) image->SetPixelGrayRaw(8, 6, 4800.0f, p);
    for (int p = 0; p < planes; ++p) (void)image->SetLevel(p, 1000.0, 5000.0, 1.0);
    return image;
}

// Gives null when the control with this id isn't a W. The callers use the result at once, so the
// type asked for has to match the control.
template <class W>
W* Item(const lumivex::CQorDialog& dlg, int id) {
    return qobject_cast<W*>(dlg.GetDlgItem(id));
}

// Closes the window when the timer's lambda ends early. A failed QTRY_VERIFY returns from the
// lambda, and without the reject here DoModeless would go on waiting. After a click on OK or
// Cancel the window is already hidden, so nothing is rejected twice.
struct Closer {
    QDialog& d;
    ~Closer() {
        if (d.isVisible()) d.reject();
    }
};

// Counts history lines that contain the name anywhere. A line adds one at the most, even if the
// name occurs in it twice.
int Steps(const CZylImage& image, const char* name) {
    int n = 0;
    for (const auto& l : lumivex::history_script_lines(image.HistoryNode())) n += l.find(name) != std::string::npos;
    return n;
}

// Delivers the event synchronously. Following Qt's convention, a move names no button of its own,
// and buttons holds what is still down after the event, so a release passes NoButton. The event
// carries no modifiers; the corona test sets those through HeldKeysCorona.
void SendMouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)),
                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// The corona window with the modifier keys a test holds.
class HeldKeysCorona : public CDlgRotationalGradient {
public:
    unsigned held = 0;
    unsigned KeyModifiers() const override { return held; }
};

// Takes the place of the real processing and notes each call without touching the image. Gradient
// has no mask option, so it records 0 there; a 1 in the first place can only come from
// UnsharpMask.
struct CoronaRecorder : lumivex::dlg::RotationalCalls {
    std::vector<std::pair<int, int>> calls;  // mask only, run
    void Gradient(CZylImage&, double, double, double, double, double, const lumivex::dlg::ProtectionSet&, CZylImage*,
                  lumivex::ImageProcExecuteContext*, int run) override {
        calls.push_back({0, run});
    }
    void UnsharpMask(CZylImage&, double, double, int, int, double, double, double, const lumivex::dlg::ProtectionSet&,
                     int maskOnly, CZylImage*, lumivex::ImageProcExecuteContext*, int run) override {
        calls.push_back({maskOnly, run});
    }
};

// Selecting everything first makes the first key replace the old text instead of adding to it. The
// field is left afterwards, so what the tests read is the state after both the keys and the
// leaving.
void Type(QLineEdit* edit, const char* text) {
    edit->selectAll();
    QTest::keyClicks(edit, text);
    lumivex::test::LeaveField(edit);
}

}  // namespace

// Qt Test runs the private slots as tests and calls init before each one. Q_OBJECT stands in a
// .cpp here, so the .moc include at the end has to stay for the class to link.
class QtSpatialFilterTests : public QObject {
    Q_OBJECT
private slots:
    // Clears the stored settings so that values kept by an earlier test or run can't alter what a
    // window opens with. A key that doesn't exist is no matter, hence the ignored result.
    void init() {
        for (const char* k : {"Dialog\\Blur", "Dialog\\RotationalGradient", "Dialog\\MinMaxFilter"})
            (void)lumivex::CRegistry::RemoveRegKey(k);
    }

    void minMaxRankRadiusAndOk() {
        FakeMain main;
        FakeDoc doc;
        FakeView view(16, 12, 5);
        doc.views.push_back(&view);
        auto image = MakeImage(3);
        CDlgMinMaxFilter dlg;
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 1, 1);
        bool rankOffAtFirst = false, rankOnForCustom = false;
        QString range1, rankTyped, rankAfterSpin, range35, radius35, radiusTyped;
        int rankHeld = 0, sliderAfter15 = -1;
        // DoModeless runs the event loop until the window closes, so the zero timer works the
        // window from inside it. Results are copied to locals and compared afterwards, because a
        // failing QCOMPARE in here would leave only the lambda, not the test.
        QTimer::singleShot(0, &dlg, [&] {
            Closer closer{dlg};
            auto* rank = Item<QLineEdit>(dlg, CDlgMinMaxFilter::kEditRank);
            auto* range = Item<QLabel>(dlg, CDlgMinMaxFilter::kStaticRange);
            rankOffAtFirst = !rank->isEnabled() && !dlg.GetDlgItem(CDlgMinMaxFilter::kSpinRank)->isEnabled();
            range1 = range->text();
            // The third method radio is Custom, the choice that makes the rank editable. It has to
            // come before the typing below, since a disabled field takes no keys.
            Item<QAbstractButton>(dlg, CDlgMinMaxFilter::kRadioMin + 2)->click();
            rankOnForCustom = rank->isEnabled() && range->isEnabled();
            Type(rank, "99");
            rankTyped = rank->text();
            rankHeld = dlg.Model().rank;
            // The signal is emitted by hand, which avoids aiming at the spin's small arrows. It
            // replaces the stale 99 in the field with 5, the top of the 1-5 range.
            emit Item<lumivex::CDeltaSpin>(dlg, CDlgMinMaxFilter::kSpinRank)->deltaPos(1, false);
            rankAfterSpin = rank->text();
            Item<QSlider>(dlg, CDlgMinMaxFilter::kSliderRadius)->setValue(5);
            radius35 = Item<QLineEdit>(dlg, CDlgMinMaxFilter::kEditRadius)->text();
            range35 = range->text();
            // The field keeps 15 while the slider stands at 18, so a typed radius isn't rewritten
            // from the slider's position.
            Type(Item<QLineEdit>(dlg, CDlgMinMaxFilter::kEditRadius), "15");
            radiusTyped = Item<QLineEdit>(dlg, CDlgMinMaxFilter::kEditRadius)->text();
            sliderAfter15 = Item<QSlider>(dlg, CDlgMinMaxFilter::kSliderRadius)->value();
            // Sets the radius that the script text below expects. The rank of 5 has survived the
            // radius changes in between and is recorded with it.
            Type(Item<QLineEdit>(dlg, CDlgMinMaxFilter::kEditRadius), "2");
            QTest::mouseClick(qobject_cast<QPushButton*>(dlg.GetDlgItem(CQorDialog::IDOK)), Qt::LeftButton);
        });
        QCOMPARE(dlg.DoModeless(), 1);
        QVERIFY(rankOffAtFirst);
        QVERIFY(rankOnForCustom);
        QCOMPARE(range1, QStringLiteral("1-5"));
        QCOMPARE(rankTyped, QStringLiteral("99"));
        QCOMPARE(rankHeld, 5);
        QCOMPARE(rankAfterSpin, QStringLiteral("5"));
        QCOMPARE(radius35, QStringLiteral("3.5"));
        // The expected limit is computed by the model's own Nmax, so this checks that the text
        // follows the radius, not that the count itself is right.
        QCOMPARE(range35, QString::fromStdString("1-" + std::to_string(lumivex::dlg::MinMaxModel::Nmax(3.5))));
        QCOMPARE(radiusTyped, QStringLiteral("15"));
        QCOMPARE(sliderAfter15, 18);
        QCOMPARE(Steps(*image, "rank_filter"), 1);
        QCOMPARE(image->HistoryNode()->params().get("index").get_int32(), 5);
        QCOMPARE(QString::fromStdString(dlg.GetScript()), QStringLiteral("MinMax Method=Custom CustomRank=5 Radius=2"));
    }

    void coronaPickPadAndMaskOnly() {
        FakeMain main;
        FakeDoc doc;
        FakeView view(16, 12, 1);
        doc.views.push_back(&view);
        auto image = MakeImage(3);
        (void)lumivex::CRegistry::Write("Dialog\\RotationalGradient", "Method", 1, lumivex::CRegistry::TYPE_INT);
        // Declared outside the lambda and ahead of the window, so it outlives the pad that borrows
        // it.
        lumivex::ManualTickSource clock;
        HeldKeysCorona dlg;
        CoronaRecorder rec;
        // Set before the window opens, so the first preview already goes to the recorder.
        dlg.SetCalls(&rec);
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 1, 1);
        bool toolAsked = false;
        QString xAfterPick, yAfterPick, xAfterShift, xAfterCtrl, xAfterRepeat;
        std::size_t previewsBeforeSame = 0, previewsAfterSame = 0;
        QTimer::singleShot(0, &dlg, [&] {
            Closer closer{dlg};
            for (const auto& m : view.other) toolAsked = toolAsked || m.message == 1207;
            auto* x = Item<QLineEdit>(dlg, CDlgRotationalGradient::kEditX);
            auto* y = Item<QLineEdit>(dlg, CDlgRotationalGradient::kEditY);
            // The view stores a clicked pixel and tells the dialog.
            QTRY_VERIFY_WITH_TIMEOUT(!rec.calls.empty(), kWait);
            // Counted after the first preview has arrived, so the wait further down can only be
            // ended by a preview that came after the pick.
            const std::size_t before = rec.calls.size();
            image->SetCenterPt(CPoint{3, 4});
            dlg.OnUpdateViewState(0);
            // Read without waiting: the fields have to change within OnUpdateViewState itself,
            // ahead of the preview.
            xAfterPick = x->text();
            yAfterPick = y->text();
            QTRY_VERIFY_WITH_TIMEOUT(rec.calls.size() > before, kWait);
            previewsBeforeSame = rec.calls.size();
            dlg.OnUpdateViewState(0);  // the same pixel: nothing
            // Gives a wrongly queued preview the chance to run before the second count is taken.
            QCoreApplication::processEvents();
            previewsAfterSame = rec.calls.size();
            // SHIFT makes the step 10, so direction 2 takes x from 3 to 13.
            dlg.held = CQorImageDialog::kModShift;
            dlg.OnDirection(2);
            xAfterShift = x->text();
            // With both keys down CTRL wins and the step is 0.1: direction 3 takes x from 13 to
            // 12.9, not back to 3.
            dlg.held = CQorImageDialog::kModCtrl | CQorImageDialog::kModShift;
            dlg.OnDirection(3);
            xAfterCtrl = x->text();
            // The pad held on its right zone repeats on the clock.
            dlg.held = 0;
            auto* pad = dlg.findChild<lumivex::CDirectionButton*>("1804");
            // The manual clock must be in place before the press, so that the repeat depends on
            // Advance and not on real time.
            pad->SetTickSource(&clock);
            const QPoint right(pad->width() - 2, pad->height() / 2);
            SendMouse(pad, QEvent::MouseButtonPress, right, Qt::LeftButton);
            // Seven periods are enough for one repeat and too few for a second. With no key held
            // the step is 1: the press gives 13.9 and the repeat 14.9.
            clock.Advance(clock.Period() * 7);
            SendMouse(pad, QEvent::MouseButtonRelease, right, Qt::NoButton);
            pad->SetTickSource(nullptr);
            xAfterRepeat = x->text();
            // Set just before the click, so the previews so far ran without ALT and must have
            // asked for the full result.
            dlg.held = CQorImageDialog::kModAlt;
            QTest::mouseClick(qobject_cast<QPushButton*>(dlg.GetDlgItem(CQorDialog::IDOK)), Qt::LeftButton);
        });
        QCOMPARE(dlg.DoModeless(), 1);
        QVERIFY(toolAsked);
        QCOMPARE(xAfterPick, QStringLiteral("3"));
        QCOMPARE(yAfterPick, QStringLiteral("4"));
        QCOMPARE(previewsAfterSame, previewsBeforeSame);
        QCOMPARE(xAfterShift, QStringLiteral("13"));
        QCOMPARE(xAfterCtrl, QStringLiteral("12.9"));
        QCOMPARE(xAfterRepeat, QStringLiteral("14.9"));  // the press and one repeat
        QVERIFY(!rec.calls.empty());
        // The bound i + 1 < size leaves out the last call, which is OK's own. The ones before it
        // are previews, with run 0 and no mask.
        for (std::size_t i = 0; i + 1 < rec.calls.size(); ++i) QCOMPARE(rec.calls[i], (std::pair<int, int>{0, 0}));
        // Run 1 marks the final execution. The mask flag also shows that the stored Method of 1
        // led to UnsharpMask, as Gradient would have recorded 0.
        QCOMPARE(rec.calls.back(), (std::pair<int, int>{1, 1}));
    }

    void strengthFollowsTheKindThenOk() {
        FakeMain main;
        FakeDoc doc;
        FakeView view(16, 12, 5);
        doc.views.push_back(&view);
        doc.channel = 1;  // a grey image opens on RGB all the same
        auto image = MakeImage(1);
        // The bright pixel's value before any preview, to be compared with later.
        const float before = float(image->GetPixel(8, 6, 0));
        CDlgBlur dlg;
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 1, 1);
        bool meanOn = false, medianOff = false, gaussOff = false, noEdgeOn = false, channelOff = false;
        int radiusPos = -1, weightPos = -1;
        QString radiusAfter150;
        QTimer::singleShot(0, &dlg, [&] {
            Closer closer{dlg};
            channelOff = !dlg.GetDlgItem(CDlgBlur::kRadioRgb)->isEnabled() &&
                         !dlg.GetDlgItem(CDlgBlur::kGroupChannel)->isEnabled();
            // Gives 1 when the four strength controls are all enabled, 0 when none is, and -1 for
            // a mixture. The mixture matches neither wanted value, so a control left behind by the
            // enabling fails the test.
            auto weightOn = [&] {
                bool all = true, none = true;
                for (int id :
                     {CDlgBlur::kStaticWeight, CDlgBlur::kEditWeight, CDlgBlur::kSpinWeight, CDlgBlur::kSliderWeight}) {
                    const bool on = dlg.GetDlgItem(id)->isEnabled();
                    all = all && on;
                    none = none && !on;
                }
                return all ? 1 : none ? 0 : -1;
            };
            auto* kind = Item<QComboBox>(dlg, CDlgBlur::kComboKind);
            meanOn = weightOn() == 1;
            // Kind 1 comes last on purpose: it turns the strength back on, which the typing into
            // that field below needs.
            for (auto [index, want, out] :
                 {std::tuple{2, 0, &medianOff}, std::tuple{3, 0, &gaussOff}, std::tuple{1, 1, &noEdgeOn}}) {
                kind->setCurrentIndex(index);
                // setCurrentIndex doesn't emit activated, which Qt keeps for a choice made by the
                // user, so it is emitted here.
                emit kind->activated(index);
                *out = weightOn() == want;
            }
            auto* radius = Item<QLineEdit>(dlg, CDlgBlur::kEditRadius);
            // 150 is above the limit: the field itself is rewritten to 100 and the slider goes to
            // 500. This differs from the rank field of the min/max window, which keeps its text.
            Type(radius, "150");
            radiusAfter150 = radius->text();
            radiusPos = Item<QSlider>(dlg, CDlgBlur::kSliderRadius)->value();
            Type(Item<QLineEdit>(dlg, CDlgBlur::kEditWeight), "7");
            weightPos = Item<QSlider>(dlg, CDlgBlur::kSliderWeight)->value();
            kind->setCurrentIndex(2);
            emit kind->activated(2);
            Type(radius, "2");
            // Waits until the preview has changed the pixels, so that OK is tested on an image
            // already altered. There must still be just one step afterwards.
            QTRY_VERIFY_WITH_TIMEOUT(float(image->GetPixel(8, 6, 0)) != before, kWait);
            QTest::mouseClick(qobject_cast<QPushButton*>(dlg.GetDlgItem(CQorDialog::IDOK)), Qt::LeftButton);
        });
        QCOMPARE(dlg.DoModeless(), 1);
        QVERIFY(channelOff);
        QVERIFY(meanOn);
        QVERIFY(medianOff);
        QVERIFY(gaussOff);
        QVERIFY(noEdgeOn);
        QCOMPARE(radiusAfter150, QStringLiteral("100"));
        QCOMPARE(radiusPos, 500);
        QCOMPARE(weightPos, 200);
        QCOMPARE(dlg.Model().values.channel, 0);
        QCOMPARE(Steps(*image, "median_filter"), 1);
        QCOMPARE(image->HistoryNode()->params().get("radius").get_float64(), 2.0);
        // Median has no strength, so none is written although 7 was typed earlier. The trailing
        // space belongs to the expected text.
        QCOMPARE(QString::fromStdString(dlg.GetScript()), QStringLiteral("Blur Method=Median Radius=2 "));
    }

    void historyStepLocksTheKindAndCancelLeavesNothing() {
        FakeMain main;
        FakeDoc doc;
        FakeView view(16, 12, 5);
        doc.views.push_back(&view);
        auto image = MakeImage(3);
        lumivex::ImageParameters step;
        step.set("radius", 3.5);
        step.set("weight", 1.0);
        step.set("dark_threshold", 20.0);
        CDlgBlur dlg;
        // Names the operation the step's values belong to; the window then opens on kind 0 with
        // the choice locked.
        dlg.SetOperation("mean_filter");
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), &step, 1, 1);
        bool comboOff = false, darkOff = false;
        int kindShown = -1;
        QString radius, weight;
        QTimer::singleShot(0, &dlg, [&] {
            Closer closer{dlg};
            comboOff = !dlg.GetDlgItem(CDlgBlur::kComboKind)->isEnabled();
            kindShown = Item<QComboBox>(dlg, CDlgBlur::kComboKind)->currentIndex();
            radius = Item<QLineEdit>(dlg, CDlgBlur::kEditRadius)->text();
            weight = Item<QLineEdit>(dlg, CDlgBlur::kEditWeight)->text();
            // The dark limit stays disabled even though the step carries a dark_threshold of 20.
            darkOff = !dlg.GetDlgItem(CDlgBlur::kEditMin)->isEnabled();
            QTest::mouseClick(qobject_cast<QPushButton*>(dlg.GetDlgItem(CQorDialog::IDCANCEL)), Qt::LeftButton);
        });
        // Cancel ends the loop with 2, where OK gives 1.
        QCOMPARE(dlg.DoModeless(), 2);
        QVERIFY(comboOff);
        QCOMPARE(kindShown, 0);
        QCOMPARE(radius, QStringLiteral("3.5"));
        QCOMPARE(weight, QStringLiteral("1"));
        QVERIFY(darkOff);
        // The count is taken on the window's undo image, which can still be reached because dlg
        // outlives its loop.
        QCOMPARE(Steps(*dlg.GetUndoImage(), "mean_filter"), 0);
    }
};

int main(int argc, char** argv) {
    return lumivex::test::RunQtTests<QtSpatialFilterTests>(argc, argv, "qord01-qt-spatial-filters");
}
#include "test_qt_spatial_filters.moc"
