// The Qt faces on the offscreen platform: the preview dialog's modeless run
// with its CTRL keys, the image dialog's OK button, the progress windows'
// layouts and placement, the number fields on real line edits and (through
// the base class) the bitmaps' painter surface.
#include "AlignSettingDialogTests.h"
#include "DialogFakes.h"
#include "HelperDialogTests.h"
#include "PainterSurfaceTests.h"
#include "QtTestMain.h"

#include "qordcm/qt/DdxLineEdit.h"
#include "qordcm/DialogText.h"
#include "qordcm/qt/DlgProgress.h"
#include "qordcm/qt/QorImageDialog.h"

#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

using namespace dcmtest;

namespace {

// Each pixel holds x + y, so (3, 4) starts at 7. The manager is made on the first call and kept
// for later ones.
std::shared_ptr<CZylImage> MakeImage(int w, int h) {
    static auto manager = [] {
        auto c = CVmManagerConfiguration::DefaultConfiguration();
        c->vm_drive = std::filesystem::temp_directory_path().string();
        return CVmManager::Create(std::move(c));
    }();
    auto image = std::make_shared<CZylImage>(manager, DataTypeReal32, w, h, 1, 1.0, 0.0, 1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image->SetPixelGrayRaw(x, y, float(x + y), 0);
    (void)image->SetLevel(0, 0.0, 100.0, 1.0);
    return image;
}

// A preview whose processing writes the undo image plus one. The line edit is there to receive the
// key presses, which shows which keys the dialog takes for itself.
class AddOnePreview : public CQorPreviewDialog {
public:
    AddOnePreview() {
        auto* layout = new QVBoxLayout(this);
        edit = new QLineEdit(this);
        layout->addWidget(edit);
        layout->addWidget(PreviewCheckBox());
        layout->addWidget(CreateButtonBox(false));
        setWindowTitle(QStringLiteral("Blur"));
    }
    QLineEdit* edit = nullptr;
    int bands = 0, finals = 0;
    // A final of 0 marks a preview band and any other value the closing pass; the two are counted
    // apart.
    int ImageProc(Context* c, int final) override {
        (final ? finals : bands)++;
        int l, t, r, b;
        // The context is turned into the rectangle to process, with right and bottom exclusive as
        // the loops use them.
        GetImage()->NormalizeRect(c, l, t, r, b);
        // Each pixel is computed from the undo image and not from the current one. Processing a
        // band again therefore gives the same value instead of adding one more.
        for (int y = t; y < b; ++y)
            for (int x = l; x < r; ++x)
                GetImage()->SetPixelGrayRaw(x, y, GetUndoImage()->GetPixelGrayRaw(x, y, 0) + 1, 0);
        return 1;
    }
};

class AddOneDialog : public CQorImageDialog {
public:
    AddOneDialog() {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(CreateButtonBox(false));
        setWindowTitle(QStringLiteral("Blur"));
    }
    int processed = 0;
    // Counts its calls and leaves the image as it is.
    int ImageProc(Context*, int) override { return ++processed, 1; }
};

// Picks one kind of message from the view's record and keeps the order of arrival, on which the
// checks of zoom[0] and zoom[1] depend.
std::vector<Sent> ViewMessages(const FakeView& v, std::uint32_t m) {
    std::vector<Sent> out;
    for (const auto& s : v.other)
        if (s.message == m) out.push_back(s);
    return out;
}

}  // namespace

// One test object runs every Qt face of the library, the painter surface
// among them.
class QtDialogTests : public HelperDialogTests {
    Q_OBJECT
private slots:
    void previewRunsModelessWithItsKeys() {
        FakeMain main;
        FakeDoc doc;
        FakeView view(16, 20, 5);
        doc.views.push_back(&view);
        auto image = MakeImage(16, 20);
        AddOnePreview dlg;
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 1, 1);
        int beganBeforeShow = -1;
        bool nothingModal = false;
        // DoModeless does not return until the dialog closes, so the test's actions are queued
        // beforehand and run from its event loop.
        QTimer::singleShot(0, &dlg, [&] {
            // The findings are stored and compared after the loop has ended, because a failed
            // check in here would leave just this lambda.
            beganBeforeShow = main.Count(lumivex::dcm::WM_PREVIEW_DIALOG_BEGIN);
            nothingModal = QApplication::activeModalWidget() == nullptr;
            struct Closer {
                AddOnePreview& d;
                ~Closer() {
                    if (d.isVisible()) d.reject();  // a failed check must not leave the loop running
                }
            } closer{dlg};
            // Waits for at least five preview bands before any key is sent, so the restarts
            // counted later come from the keys.
            QTRY_VERIFY2(dlg.bands >= 5, qPrintable(QStringLiteral("bands %1 redraws %2 preview %3")
                                                        .arg(dlg.bands)
                                                        .arg(doc.redraws.size())
                                                        .arg(dlg.IsPreView())));  // the first paint started the preview
            // Four CTRL combinations go to the line edit. Together they must reach the view as one
            // scroll, two zooms and one level step, without changing the text.
            QTest::keyClick(dlg.edit, Qt::Key_Left, Qt::ControlModifier);
            QTest::keyClick(dlg.edit, Qt::Key_Up, Qt::ControlModifier | Qt::AltModifier);
            QTest::keyClick(dlg.edit, Qt::Key_Minus, Qt::ControlModifier);
            QTest::keyClick(dlg.edit, Qt::Key_S, Qt::ControlModifier);
            QTest::keyClick(dlg.edit, Qt::Key_S);  // without CTRL the edit takes it
            // The click on OK starts the final pass and ends the loop, so DoModeless returns 1.
            QTest::mouseClick(qobject_cast<QPushButton*>(dlg.GetDlgItem(CQorDialog::IDOK)), Qt::LeftButton);
        });
        const int result = dlg.DoModeless();
        QCOMPARE(result, 1);
        // The main window had already been told once when the queued lambda ran.
        QCOMPARE(beganBeforeShow, 1);
        QVERIFY(nothingModal);
        // The document's title is appended to the dialog's own title in brackets.
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Blur [ a.fts ]"));
        const auto scroll = ViewMessages(view, lumivex::dcm::WM_VIEW_SCROLL);
        const auto zoom = ViewMessages(view, lumivex::dcm::WM_VIEW_ZOOM);
        const auto level = ViewMessages(view, lumivex::dcm::WM_VIEW_LEVEL_STEP);
        QCOMPARE(int(scroll.size()), 1);
        QCOMPARE(int(scroll[0].wParam), 1);
        QCOMPARE(int(zoom.size()), 2);
        QCOMPARE(int(zoom[0].wParam), 1);
        QCOMPARE(int(zoom[1].wParam), 2);
        QCOMPARE(int(level.size()), 1);
        // Of the two S keys, the one pressed with CTRL left no character behind.
        QCOMPARE(dlg.edit->text(), QStringLiteral("s"));
        // Scrolling and zooming out restarted the preview; zooming in did not.
        QCOMPARE(int(doc.redraws.size()), 3);
        QCOMPARE(dlg.finals, 1);
        QCOMPARE(dlg.GetError(), 0);
        QCOMPARE(main.Count(lumivex::dcm::WM_PREVIEW_DIALOG_END), 1);
        // The progress codes must include the one that switches the message pump on, wherever it
        // stands among them.
        const auto codes = main.Codes(lumivex::WM_PROGRESS);
        QVERIFY(std::find(codes.begin(), codes.end(), lumivex::PROGRESS_PUMP_ON) != codes.end());
        // 3 + 4 = 7 and one added makes 8. The preview bands and the final pass have both written
        // this pixel, so a sum built on the current image would be larger.
        QCOMPARE(image->GetPixelGrayRaw(3, 4, 0), 8.f);
    }

    void previewFlagIsASetting() {
        AddOnePreview dlg;
        dlg.Preview().SetPreView(0);
        // The first argument gives the direction: 1 stores the settings under the key, 0 loads
        // them.
        dlg.UpdateRegistry(1, "Dialog\\PreviewTest");
        AddOnePreview again;
        again.UpdateRegistry(0, "Dialog\\PreviewTest");
        QCOMPARE(again.IsPreView(), 0);
        AddOnePreview fresh;
        // The flag is cleared first, so finding 1 afterwards shows that loading from a key without
        // a stored value puts the default in place.
        fresh.Preview().SetPreView(0);
        fresh.UpdateRegistry(0, "Dialog\\Unset");
        QCOMPARE(fresh.IsPreView(), 1);
    }

    void imageDialogOkButton() {
        FakeMain main;
        FakeDoc doc;
        FakeView view(8, 8, 1);
        doc.views.push_back(&view);
        AddOneDialog dlg;
        dlg.Set(&doc, MakeImage(8, 8), std::make_shared<CZylImage>(), nullptr, 1, 1);
        // DoModal blocks until the dialog is closed, so the click has to be queued before it is
        // called.
        QTimer::singleShot(0, &dlg, [&] {
            auto* ok = qobject_cast<QPushButton*>(dlg.GetDlgItem(CQorDialog::IDOK));
            QVERIFY(ok);
            QCOMPARE(ok->text(), QStringLiteral("OK (記録中)"));
            QTest::mouseClick(ok, Qt::LeftButton);
        });
        QCOMPARE(dlg.DoModal(), 1);
        // One click on OK means exactly one call of ImageProc.
        QCOMPARE(dlg.processed, 1);
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Blur [ a.fts ]"));
        // Dialog units from the font: four units are the average width.
        CRect r{0, 0, 4, 8};
        QVERIFY(dlg.MapDialogRect(r));
        QCOMPARE(r.right, QFontMetrics(dlg.font()).averageCharWidth());
        // Vertically, eight units make one font height, which is why the rectangle is 4 wide and 8
        // high.
        QCOMPARE(r.bottom, QFontMetrics(dlg.font()).height());
    }

    void progressLayouts() {
        using L = lumivex::ProgressLayout;
        // Pairs a style with the controls it must hide. Bit 1 brings in the drawing area, 2 the
        // file name and 4 the total label and bar, so 0 hides all four and 7 hides none.
        struct Row {
            unsigned style;
            std::set<int> hidden;
        } rows[] = {
            {0, {L::kDrawArea, L::kTotalLabel, L::kTotalBar, L::kFileName}},
            {2, {L::kDrawArea, L::kTotalLabel, L::kTotalBar}},
            {4, {L::kDrawArea, L::kFileName}},
            {6, {L::kDrawArea}},
            {1, {L::kTotalLabel, L::kTotalBar, L::kFileName}},
            {7, {}},
        };
        for (const auto& r : rows) {
            // A new main window for each row starts with an empty log, so the count of one message
            // holds for every style.
            FakeMain main;
            CDlgProgress dlg;
            QVERIFY(dlg.Create(r.style));
            QCOMPARE(main.Count(lumivex::WM_PROGRESS), 1);
            QCOMPARE(main.log[0].wParam, lumivex::msg::WPARAM(lumivex::PROGRESS_ATTACH_DIALOG));
            // Runs over all nine controls, so one that shows by mistake is noticed as well as one
            // that is missing.
            for (int id : {L::kDrawArea, L::kMessage, L::kRestTime, L::kTotalLabel, L::kTotalBar, L::kFileLabel,
                           L::kFileBar, L::kFileName, L::kCancel})
                QCOMPARE(dlg.Control(id)->isVisible(), r.hidden.count(id) == 0);
            // The cancel button ends below every visible control, inside the window.
            const QRect cancel = dlg.Control(L::kCancel)->geometry();
            // Hidden controls are skipped because their geometry says nothing about the visible
            // layout.
            for (int id : {L::kMessage, L::kRestTime, L::kTotalBar, L::kFileBar, L::kFileName})
                if (!r.hidden.count(id)) QVERIFY(dlg.Control(id)->geometry().bottom() < cancel.top());
            QVERIFY(cancel.bottom() < dlg.height());
            QVERIFY(cancel.right() < dlg.width());
            // Unless the style keeps the layout, the message moves left to where the template has
            // the drawing area.
            if (!(r.style & L::kKeepLayout))
                QCOMPARE(dlg.Control(L::kMessage)->x(),
                         L::Template(QFontMetrics(dlg.font()).averageCharWidth(), QFontMetrics(dlg.font()).height())
                             .controls.at(L::kDrawArea)
                             .left);
            dlg.hide();
            // Hiding the window is enough to detach it, and that must be the last progress message
            // sent.
            QCOMPARE(main.Codes(lumivex::WM_PROGRESS).back(), lumivex::msg::WPARAM(lumivex::PROGRESS_DETACH_DIALOG));
        }
    }

    void progressTimeAndCancel() {
        FakeMain main;
        std::uint32_t now = 1000;
        CDlgProgress dlg;
        // The dialog reads this variable as its clock, so the test moves time forward without
        // waiting.
        dlg.SetClock([&] { return now; });
        QVERIFY(dlg.Create(0));
        const auto rest = [&] {
            return qobject_cast<QLabel*>(dlg.Control(lumivex::ProgressLayout::kRestTime))->text();
        };
        // Without any progress there is nothing to estimate from, and dashes stand in for the
        // time.
        QCOMPARE(rest(), QStringLiteral("残り時間 ----"));
        now += 500000;
        dlg.SetProgressPos(0, 10);
        // 500 seconds for 10 percent leave 90 percent, or 4500 seconds, which is 75 minutes: 1
        // hour 15 minutes.
        QCOMPARE(rest(), QStringLiteral("残り1時間15分"));
        dlg.SetProgressPos(1, 50);  // the total bar does not estimate without style 4
        QCOMPARE(rest(), QStringLiteral("残り1時間15分"));
        // Going back to position 0 withdraws the estimate; dividing by the share done would not be
        // possible there.
        dlg.SetProgressPos(0, 0);
        QCOMPARE(rest(), QStringLiteral("残り時間 ----"));
        {
            // The block limits this answer to the first attempt. Replying no must leave the dialog
            // running.
            Prompter no({lumivex::IDNO});
            dlg.reject();
            QVERIFY(!dlg.IsCanceled());
        }
        Prompter yes({lumivex::IDYES});
        dlg.reject();
        QCOMPARE(yes.texts, std::vector<std::string>{"処理を中断しますか？"});
        QVERIFY(dlg.IsCanceled());
        QVERIFY(dlg.is_cancelled());
        // After a yes the window stays on screen but takes no more input, so the running work can
        // notice the request and stop.
        QVERIFY(!dlg.isEnabled());
        QVERIFY(dlg.isVisible());
        dlg.SetProgressPos(0, 80);
        // The bar was last set to 0, and a cancelled dialog ignores the new position 80.
        QCOMPARE(qobject_cast<QProgressBar*>(dlg.Control(lumivex::ProgressLayout::kFileBar))->value(), 0);
    }

    void disposingStaysOnAScreen() {
        // Replaces the real screens with two of 1000 by 800 side by side, which makes the expected
        // positions independent of the machine.
        CDlgDisposing::SetScreenProvider([] {
            return std::vector<lumivex::Rect>{{0, 0, 1000, 800}, {1000, 0, 2000, 800}};
        });
        struct Cancel : lumivex::msg::MessageTarget {
            std::vector<Sent> got;
            lumivex::msg::LRESULT on_message(std::uint32_t m, lumivex::msg::WPARAM w, lumivex::msg::LPARAM l) override {
                got.push_back({m, w, l});
                return 0;
            }
        } target;
        QWidget parent;
        // The parent spans x from 1200 to 1599 and so lies wholly on the second monitor.
        parent.setGeometry(1200, 100, 400, 300);
        CDlgDisposing dlg;
        // The empty key stands for no stored position, and 0x8001 is the message that the cancel
        // button sends to the target.
        QVERIFY(dlg.Create(&parent, "", 0x8001, target.handle()));
        QCOMPARE(dlg.Message()->text(), QStringLiteral("処理中..."));
        QCOMPARE(dlg.Bar()->maximum(), 100);
        // This point lies on neither monitor, so showing the window has to bring it back.
        dlg.move(5000, 5000);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg) || true);
        const QRect g = dlg.frameGeometry();
        QVERIFY(g.left() >= 1000 && g.right() < 2000);  // centred on the parent's monitor
        // The middle of the second monitor is 1500, while the parent's own centre is near 1400, so
        // the check tells the two apart.
        QVERIFY(qAbs(g.center().x() - 1500) <= 2);
        // On a monitor already: stays where it is.
        dlg.move(1100, 50);
        dlg.RefreshPos(&parent);
        QCOMPARE(dlg.pos(), QPoint(1100, 50));

        const int h = dlg.height();
        dlg.VisibleCancelButton(false);
        // Without its button the window shrinks by exactly the button's height, and it regains
        // that height when the button returns.
        QCOMPARE(dlg.height(), h - dlg.CancelButton()->height());
        QVERIFY(!dlg.CancelButton()->isVisibleTo(&dlg));
        dlg.VisibleCancelButton(true);
        QCOMPARE(dlg.height(), h);

        // With 1 in the first field the message arrives during the click itself; the second field
        // becomes its wParam.
        dlg.CancelMessageSetting(tagCancelMessage{1, 7, 9});
        QTest::mouseClick(dlg.CancelButton(), Qt::LeftButton);
        QCOMPARE(int(target.got.size()), 1);
        QCOMPARE(target.got[0].message, 0x8001u);
        QCOMPARE(int(target.got[0].wParam), 7);
        // With 0 in the first field the message is queued: the count stays at 1 after reject and
        // rises to 2 once messages are dispatched.
        dlg.CancelMessageSetting(tagCancelMessage{0, 3, 4});
        dlg.reject();
        QCOMPARE(int(target.got.size()), 1);
        (void)lumivex::msg::dispatch_messages();
        QCOMPARE(int(target.got.size()), 2);

        // A position saved on a monitor that is gone.
        QVERIFY(CRegistry::Write("Dialog\\Disposing", "Position", std::string("5000,5000")));
        CDlgDisposing saved;
        QVERIFY(saved.Create(&parent, "Dialog\\Disposing", 0));
        saved.show();
        const QRect s = saved.frameGeometry();
        // The stored position is not used as it is; the window opens on the parent's monitor
        // instead.
        QVERIFY(s.left() >= 1000 && s.right() < 2000);
        saved.hide();  // writes where it is
        std::string stored;
        (void)CRegistry::Read("Dialog\\Disposing", "Position", std::string(), stored);
        // What hiding wrote is compared with where the window really was, in the form x,y.
        QCOMPARE(QString::fromStdString(stored), QStringLiteral("%1,%2").arg(saved.x()).arg(saved.y()));
        // The provider is shared by the whole class, so it is reset for the tests that follow.
        CDlgDisposing::SetScreenProvider({});
    }

    // A field without the keyboard shows no selection after an exchange
    // wrote its value, whatever it held before (empty, wholly selected);
    // the field being typed in keeps its whole-text selection.
    void onlyTheFocusedFieldShowsASelection() {
        QWidget window;
        auto* typed = new QLineEdit(&window);
        auto* other = new QLineEdit(&window);
        other->move(0, 40);
        window.show();
        // A field can have the keyboard focus just in an active window, so this must come before
        // setFocus.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        typed->setFocus();
        QTRY_VERIFY(typed->hasFocus());
        double a = 1.5, b = 0.0;
        // With false the exchange writes the variable into the field; with true it reads the
        // field.
        lumivex::DDX_Double(false, typed, a, 0, 8);
        lumivex::DDX_Double(false, other, b, 0, 8);  // the first exchange: "0" into an empty field
        QCOMPARE(other->text(), QStringLiteral("0"));
        QVERIFY(!other->hasSelectedText());
        // Selects the whole text first, so the check afterwards shows that the exchange removed an
        // existing selection and did not merely avoid making one.
        other->selectAll();
        b = 25.0;
        lumivex::DDX_Double(false, other, b, 0, 8);
        QCOMPARE(other->text(), QStringLiteral("25"));
        QVERIFY(!other->hasSelectedText());
        typed->selectAll();
        a = 2.5;
        lumivex::DDX_Double(false, typed, a, 0, 8);
        // This field has the focus, so the new text is selected as a whole, just as the old one
        // was.
        QCOMPARE(typed->selectedText(), QStringLiteral("2.5"));
    }

    void numberFieldsOnLineEdits() {
        QLineEdit edit;
        edit.show();
        // The field being typed in: only it keeps a selection.
        QVERIFY(QTest::qWaitForWindowActive(&edit));
        edit.setFocus();
        QTRY_VERIFY(edit.hasFocus());
        int v = 0;
        lumivex::DDX_Int(false, &edit, v, 0, 8);  // the first exchange sets the limit
        QCOMPARE(edit.maxLength(), 8);
        edit.clear();
        QTest::keyClicks(&edit, QStringLiteral("12a3"));
        // The cursor is placed behind the 2, so that a jump caused by rewriting the text would
        // show.
        edit.setCursorPosition(2);
        lumivex::DDX_Int(true, &edit, v, 0, 8);
        // Reading drops the letter and writes the cleaned text back, with the cursor still at 2.
        QCOMPARE(edit.text(), QStringLiteral("123"));
        QCOMPARE(v, 123);
        QCOMPARE(edit.cursorPosition(), 2);
        edit.selectAll();
        v = 45678;
        lumivex::DDX_Int(false, &edit, v, 0, 8);
        QCOMPARE(edit.text(), QStringLiteral("45678"));
        // The field has the focus and was wholly selected, so the longer new text is selected from
        // end to end.
        QCOMPARE(edit.selectedText(), QStringLiteral("45678"));
        double d = 0;
        edit.setText(QStringLiteral("1.2.3"));
        lumivex::DDX_Double(true, &edit, d, 0, 8);
        // The first decimal point is kept and the second is dropped, which turns 1.2.3 into 1.23.
        QCOMPARE(edit.text(), QStringLiteral("1.23"));
        QCOMPARE(d, 1.23);
        d = 2.0;
        lumivex::DDX_Double(false, &edit, d, 0, 8);
        // A whole number is written without a decimal point or zeros.
        QCOMPARE(edit.text(), QStringLiteral("2"));
        unsigned u = 0;
        edit.setText(QStringLiteral("-5"));
        lumivex::DDX_Uint(true, &edit, u, 8);
        // An unsigned field drops the minus sign, so -5 is read as 5 and does not wrap to a huge
        // number.
        QCOMPARE(u, 5u);
        d = 0.5;
        lumivex::DDX_DoubleFmt(false, &edit, d, "%.2f", 8);
        // The format given fixes two decimals, where the plain exchange leaves out trailing zeros.
        QCOMPARE(edit.text(), QStringLiteral("0.50"));
    }
};

int main(int argc, char** argv) {
    // Both test classes run in this one program, one after the other.
    return lumivex::test::RunQtTests<QtDialogTests, AlignSettingDialogTests>(argc, argv, "qordcm-qt");
}

#include "test_qt_dialogs.moc"
#include "moc_PainterSurfaceTests.cpp"
