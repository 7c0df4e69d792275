// The smart repair and monitor gamma windows on the offscreen platform: the
// repair waits for a finished selection, borrows the view's selection tool
// and gives the earlier one back, clamps typed and dragged values and
// repairs the selection at OK; the gamma window puts every change into the
// set, redraws the views one band per queued call, carries out OK and
// Cancel pressed during a pass at its next call, and redraws every band at
// once when the correction is switched off.
#include "DialogFakes.h"
#include "QtFieldInput.h"
#include "QtTestMain.h"

#include "qorcim/HistoryScriptLines.h"
#include "qord01/qt/Dialogs.h"
#include "qord01/qt/DlgDustRemoval.h"
#include "qord01/qt/DlgGamma.h"
#include "qorimg/ZylColor.h"
#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"

#include <QCheckBox>
#include <algorithm>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QtTest>

using namespace dcmtest;
using lumivex::dlg::DustRemovalModel;
using lumivex::dlg::DustSelection;

namespace {

// Drives CDlgDustRemoval and CDlgGamma against fake views, a fake selection and recorded repair
// calls. Each test queues a zero-delay timer before DoModeless or DoModal, so its body runs inside
// the window's own event loop. There it acts as the user and copies what it sees into locals,
// which are compared after the window has closed. The windows share the registry, so each test
// first removes the sections it depends on.
std::shared_ptr<CZylImage> MakeSky() {
    // Created on the first call only; later images share the same manager.
    static auto manager = [] {
        auto c = CVmManagerConfiguration::DefaultConfiguration();
        c->vm_drive = std::filesystem::temp_directory_path().string();
        return CVmManager::Create(std::move(c));
    }();
    auto image = std::make_shared<CZylImage>(manager, DataTypeReal32, 32, 24, 1, 1.0, 0.0, 1);
    (void)image->SetLevel(0, 0.0, 4096.0, 1.0);
    // The values run from 100 at pixel (0, 0) to 100 + 31 * 3 + 23 = 216 at pixel (31, 23).
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x) image->SetPixelGrayRaw(x, y, float(100 + x * 3 + y), 0);
    return image;
}

// A view in a tool mode that also answers the tool question.
class ToolView : public FakeView {
public:
    ToolView(int mode, int bands) : FakeView(32, 24, bands), mode_(mode) {}
    std::vector<std::uint32_t> tools;
    msg::LRESULT on_message(std::uint32_t m, msg::WPARAM w, msg::LPARAM l) override {
        // The answer stays the constructor's mode even after a tool message was recorded, so the
        // window sees the same earlier tool whenever it asks.
        if (m == DustRemovalModel::kMsgGetTool) return mode_;
        // Tool messages are recorded in arrival order and still go on to FakeView; the tests read
        // the first as the tool set at opening and the last as the one set at closing.
        if (m == 1188 || m == 1217 || (m >= 1221 && m <= 1239)) tools.push_back(m);
        return FakeView::on_message(m, w, l);
    }

private:
    int mode_;
};

// A selection moved by hand: the test writes state directly and then sends the matching message,
// because the window learns of the change only through OnViewMessage.
struct Selection : DustSelection {
    int state = 0;
    int cleared = 0;
    CRect rect{};
    int State() const override { return state; }
    // Only a finished selection hands out its rectangle; in any other state r is left untouched.
    bool Rect(CRect& r) const override { return state == kFinished ? (r = rect, true) : false; }
    // Besides counting, this drops the state to 0, so a test must set kFinished again before it
    // can press OK.
    void Clear() override {
        ++cleared;
        state = 0;
    }
};

// Takes the place of the real repair: no pixel is changed, and each call overwrites the values of
// the one before. A value needed from an early call must be copied before the next.
struct Recorded : lumivex::dlg::DustRemovalCalls {
    int calls = 0, lastFill = -1, lastProgress = -1;
    double radius = 0, weight = 0;
    CRect rect{};
    void RemoveDusts(CZylImage&, double r, double, double w, int fill, CZylImage*,
                     lumivex::ImageProcExecuteContext* context, int progress) override {
        ++calls;
        radius = r, weight = w, lastFill = fill, lastProgress = progress;
        // Without a partial rectangle the previous rect stays.
        if (context && context->partial_rect()) rect = *context->partial_rect();
    }
};

// The cast is unchecked, so d must really be a CQorDialog. A missing control or one of another
// class gives null, which the callers dereference without a test.
template <class W>
W* Item(const QDialog& d, int id) {
    return qobject_cast<W*>(static_cast<const lumivex::CQorDialog&>(d).GetDlgItem(id));
}

// Selecting everything first makes the typed keys replace the old value instead of adding to it.
// The field is left at the end, so callers read the text after it has been limited.
void Type(QLineEdit* e, const char* text) {
    e->selectAll();
    QTest::keyClicks(e, text);
    lumivex::test::LeaveField(e);
}

}  // namespace

class QtRepairGammaTests : public QObject {
    Q_OBJECT
private slots:
    void repairWaitsForASelectionAndGivesTheToolBack() {
        (void)lumivex::CRegistry::RemoveRegKey(DustRemovalModel::kSection);
        const auto& rows = lumivex::dlg::Dialogs();
        // The name is compared first, so a window is built only for the matching row. The
        // temporary from make lives until the cast has been evaluated.
        QVERIFY(std::any_of(rows.begin(), rows.end(), [](const auto& r) {
            return std::string(r.dialogClass) == "CDlgDustRemoval" && dynamic_cast<CDlgDustRemoval*>(r.make().get());
        }));
        FakeMain main;
        FakeDoc doc;
        ToolView view(5, 1);
        view.hasSelection = true;
        // The repair is expected to receive this rectangle from the view; sel.rect is never set
        // and plays no part.
        view.selection = CRect{11, 7, 19, 15};
        doc.views.push_back(&view);
        Selection sel;
        Recorded rec;
        auto image = MakeSky();
        CDlgDustRemoval dlg;
        dlg.SetCalls(&rec);
        dlg.SetSelectionPtr(&sel);
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 1, 1);
        // The starting values are the opposite of what is expected, or impossible, so a timer body
        // that never ran cannot pass the checks.
        bool okBefore = true, editBefore = true, okAfter = false;
        std::vector<std::uint32_t> openedTools;
        QString typed, weight;
        int radiusSlider = -1, cleared = -1, previewFill = -1;
        QTimer::singleShot(0, &dlg, [&] {
            openedTools = view.tools;
            okBefore = Item<QPushButton>(dlg, lumivex::CQorDialog::IDOK)->isEnabled();
            editBefore = Item<QLineEdit>(dlg, CDlgDustRemoval::kEdit[0])->isEnabled();
            // Without a selection the preview's call only copies.
            CRect band{0, 0, 32, 24};
            auto context = lumivex::ImageProcExecuteContext::make_partial_context(&band);
            (void)dlg.ImageProc(&context, 0);
            // Copied now, because the call at OK overwrites lastFill with 1.
            previewFill = rec.lastFill;
            // The user finishes a selection in the view.
            sel.state = DustSelection::kFinished;
            (void)dlg.OnViewMessage(DustRemovalModel::kMsgSetSelection, 0, 0);
            okAfter = Item<QPushButton>(dlg, lumivex::CQorDialog::IDOK)->isEnabled();
            auto* radius = Item<QLineEdit>(dlg, CDlgDustRemoval::kEdit[0]);
            // 25 lies above the radius limit, so the field is expected to fall back to 20 and the
            // slider to follow to 400.
            Type(radius, "25");
            typed = radius->text();
            radiusSlider = Item<QSlider>(dlg, CDlgDustRemoval::kSlider[0])->value();
            // The slider's lowest position does not mean a weight of 0: the edit must read 0.1,
            // the lower limit.
            Item<QSlider>(dlg, CDlgDustRemoval::kSlider[2])->setValue(0);
            weight = Item<QLineEdit>(dlg, CDlgDustRemoval::kEdit[2])->text();
            // A new selection starts: the finished one is cleared first.
            (void)dlg.OnViewMessage(DustRemovalModel::kMsgPreSelection, 0, 0);
            // Read before OK, so the count belongs to the kMsgPreSelection call alone.
            cleared = sel.cleared;
            // The clearing put the state back to 0; without a finished selection OK would be
            // disabled and the click would leave the window open.
            sel.state = DustSelection::kFinished;
            (void)dlg.OnViewMessage(DustRemovalModel::kMsgSetSelection, 0, 0);
            QTest::mouseClick(Item<QPushButton>(dlg, lumivex::CQorDialog::IDOK), Qt::LeftButton);
        });
        // Does not return until the window is closed, with 1 for OK and 2 for the rejected window
        // further down.
        QCOMPARE(dlg.DoModeless(), 1);
        QVERIFY(!okBefore);
        QVERIFY(!editBefore);
        QVERIFY(okAfter);
        QCOMPARE(previewFill, 0);
        // The fresh installation's rectangle tool at opening, mode 5 back at closing.
        QCOMPARE(openedTools, (std::vector<std::uint32_t>{1188}));
        QCOMPARE(view.tools.back(), std::uint32_t{1224});
        QCOMPARE(typed, QStringLiteral("20"));
        QCOMPARE(radiusSlider, 400);
        QCOMPARE(weight, QStringLiteral("0.1"));
        QCOMPARE(cleared, 1);
        QCOMPARE(rec.lastFill, 1);
        QCOMPARE(rec.lastProgress, 1);
        QCOMPARE(rec.radius, 20.0);
        QCOMPARE(rec.weight, 0.1);
        // The finished repair is confined to the view's selection, not to the full 32 x 24 band
        // used for the preview.
        QCOMPARE(rec.rect, view.selection);
        QCOMPARE(QString::fromStdString(dlg.GetScript()),
                 QStringLiteral("DustRemoval InpaintRadius=20 BlurRadius=0 BlurWeight=0.1"));
        // The stored mode is 0 after the run with the rectangle tool and becomes 1 after the
        // ellipse run below.
        QCOMPARE(DustRemovalModel::StoredCursorMode(), 0);
        double stored = 0;
        // The last argument 0 reads instead of writing. The default of 0.0 differs from 20, so the
        // value can only come from the registry.
        lumivex::CRegistry::UpdateReg(DustRemovalModel::kSection, "InpaintRadius", 0.0, stored, 0);
        QCOMPARE(stored, 20.0);

        // Opened again with a finished selection and the view's ellipse tool:
        // the tool stays, the parameters are ready, and closing keeps it.
        ToolView ellipse(1, 1);
        FakeDoc doc2;
        doc2.views.push_back(&ellipse);
        CDlgDustRemoval again;
        again.SetCalls(&rec);
        // The same selection object as before, last set to kFinished, is what makes the controls
        // usable right at opening.
        again.SetSelectionPtr(&sel);
        again.Set(&doc2, MakeSky(), std::make_shared<CZylImage>(), nullptr, 0, 1);
        bool ready = false;
        QTimer::singleShot(0, &again, [&] {
            ready = Item<QPushButton>(again, lumivex::CQorDialog::IDOK)->isEnabled() &&
                    Item<QLineEdit>(again, CDlgDustRemoval::kEdit[1])->isEnabled();
            again.reject();
        });
        QCOMPARE(again.DoModeless(), 2);
        QVERIFY(ready);
        // Compared after closing, so this one message covers the whole run: closing sends no
        // further tool message.
        QCOMPARE(ellipse.tools, (std::vector<std::uint32_t>{1217}));
        QCOMPARE(DustRemovalModel::StoredCursorMode(), 1);
        (void)lumivex::CRegistry::RemoveRegKey(DustRemovalModel::kSection);
    }

    void gammaOkDuringAPassClosesAtTheNextCall() {
        (void)lumivex::CRegistry::RemoveRegKey("Gamma");
        (void)lumivex::CRegistry::RemoveRegKey(lumivex::dlg::GammaModel::kSection);
        FakeDoc doc;
        FakeView first(32, 24, 4), second(32, 24, 4);
        doc.views = {&first, &second};
        CGamma set;
        set.SetState(1);
        // Only whether the callback ran is checked, not how often, since that depends on how many
        // changes the typing causes.
        int applied = 0;
        CDlgGamma dlg;
        dlg.SetGamma(&set);
        dlg.SetDoc(&doc);
        dlg.SetApply([&] { ++applied; });
        double during = 0;
        bool busyAtOk = false;
        // Called from inside the drawing of a band, with n counting from 1. The click thus reaches
        // the OK button while the pass is still under way, which busyAtOk confirms.
        first.onBand = [&](int n) {
            if (n != 2) return;
            busyAtOk = dlg.IsBusy();
            QTest::mouseClick(Item<QPushButton>(dlg, lumivex::CQorDialog::IDOK), Qt::LeftButton);
        };
        int slider = -1;
        QTimer::singleShot(0, &dlg, [&] {
            Type(Item<QLineEdit>(dlg, CDlgGamma::kEdit[0]), "100");
            // Read while the window is open: the set changes at once and does not wait for OK.
            during = set.GetGamma();
            slider = Item<QSlider>(dlg, CDlgGamma::kSlider[0])->value();
        });
        QCOMPARE(dlg.DoModal(), 1);
        QCOMPARE(during, 0.5);
        // In both runs the slider stands at 100 divided by the set's gamma: 100 / 0.5 = 200 here,
        // and 100 / 2 = 50 in the cancelled run.
        QCOMPARE(slider, 200);
        QVERIFY(applied > 0);
        QVERIFY(busyAtOk);
        // The pass drew its second band of each view, then the next call closed.
        QCOMPARE(first.updated.size(), std::size_t{2});
        QCOMPARE(second.updated.size(), std::size_t{2});
        double stored = 0;
        // The default of 1.0 differs from 0.5, so the check passes only if OK wrote the value.
        lumivex::CRegistry::Read("Gamma", "Gray", 1.0, &stored);
        QCOMPARE(stored, 0.5);

        // Cancel during a pass: the saved set comes back.
        FakeView third(32, 24, 6);
        doc.views = {&third};
        CDlgGamma cancel;
        // The set still holds 0.5 from the first window; this is the value Cancel has to bring
        // back after the slider has moved it to 2.
        cancel.SetGamma(&set);
        cancel.SetDoc(&doc);
        third.onBand = [&](int n) {
            if (n == 1) QTest::mouseClick(Item<QPushButton>(cancel, lumivex::CQorDialog::IDCANCEL), Qt::LeftButton);
        };
        QTimer::singleShot(0, &cancel, [&] {
            Item<QSlider>(cancel, CDlgGamma::kSlider[0])->setValue(50);  // gamma 2
            during = set.GetGamma();
        });
        QCOMPARE(cancel.DoModal(), 2);
        QCOMPARE(during, 2.0);
        QCOMPARE(set.GetGamma(), 0.5);
        // The click came at the first of six bands, and the window closed before a second one was
        // drawn.
        QCOMPARE(third.updated.size(), std::size_t{1});
        (void)lumivex::CRegistry::RemoveRegKey("Gamma");
    }

    void gammaOffRedrawsEveryBandAtOnceAndDisablesTheValues() {
        (void)lumivex::CRegistry::RemoveRegKey("Gamma");
        FakeDoc doc;
        FakeView view(32, 24, 5);
        doc.views = {&view};
        CGamma set;
        set.SetState(1);
        // Three different gammas make a mix-up of the colour fields visible. The texts match 128
        // divided by the gamma: 128 / 2 = 64, 128 / 1 = 128, and 128 / 0.5 = 256, shown as 255.
        set.SetColor(2.0, 1.0, 0.5);
        CDlgGamma dlg;
        dlg.SetGamma(&set);
        dlg.SetDoc(&doc);
        QStringList colours;
        bool editEnabled = true, checkEnabled = false;
        std::size_t bands = 0;
        QTimer::singleShot(0, &dlg, [&] {
            for (int c = 1; c < 4; ++c) colours << Item<QLineEdit>(dlg, CDlgGamma::kEdit[std::size_t(c)])->text();
            Item<QCheckBox>(dlg, CDlgGamma::kOn)->setChecked(false);
            // Counted directly after setChecked with no event handled in between. Five bands here
            // prove that the redraw did not go through the queued calls a value change uses.
            bands = view.updated.size();
            editEnabled = Item<QLineEdit>(dlg, CDlgGamma::kEdit[0])->isEnabled();
            // The check box must stay enabled, or the correction could not be switched on again.
            checkEnabled = Item<QCheckBox>(dlg, CDlgGamma::kOn)->isEnabled();
            dlg.accept();
        });
        QCOMPARE(dlg.DoModal(), 1);
        QCOMPARE(colours, (QStringList{"64", "128", "255"}));
        QCOMPARE(bands, std::size_t{5});
        QVERIFY(!editEnabled);
        QVERIFY(checkEnabled);
        bool begun = false;
        // One begin message with this wParam among the view's other messages is enough; its
        // position does not matter.
        for (const auto& s : view.other) begun = begun || (s.message == dcm::WM_REDRAW_BEGIN && s.wParam == 100000);
        QVERIFY(begun);
        // -1 tells a missing entry from a stored "off", which reads as 0.
        int on = -1;
        lumivex::CRegistry::Read("Gamma", "ON", -1, &on, lumivex::CRegistry::TYPE_BOOL);
        QCOMPARE(on, 0);
        QCOMPARE(set.GetState(), 0);
        (void)lumivex::CRegistry::RemoveRegKey("Gamma");
    }
};

int main(int argc, char** argv) {
    return lumivex::test::RunQtTests<QtRepairGammaTests>(argc, argv, "qord01-qt-repair-gamma");
}

#include "test_qt_repair_gamma.moc"
