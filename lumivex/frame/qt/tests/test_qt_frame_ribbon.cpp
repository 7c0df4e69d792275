// The main window's ribbon: the display types, the commands a page sends
// running the frame's actions, and the state record reaching the bar.
#include "lumivex/qt/FrameRibbon.h"
#include "lumivex/qt/MainFrame.h"
#include "qorrbn/qt/DlgRibbon.h"
#include "qorrbn/qt/RibbonGroupWnd.h"
#include "qorrbn/qt/SemiDlg.h"
#include "qorrbn/qt/StyleButton.h"
#include "qorreg/Registry.h"

#include <QAction>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include "QtTestMain.h"

#include <cstdlib>
#include <memory>

using namespace lumivex;

// init() builds a new frame for each test and cleanup() destroys it, so no test sees the display
// type another one left in a live window.
class QtFrameRibbon : public QObject {
    Q_OBJECT

    QTemporaryDir data_;
    std::unique_ptr<CMainFrame> frame_;
    // Borrowed from frame_: it dangles once frame_ is reset and must be fetched again from the
    // next frame.
    CFrameRibbon* ribbon_ = nullptr;
    tagRibbonBarUpdateCtrlInfo state_;

    // Visibility is read from the widget that hosts the bar, not from the bar itself.
    static bool Shown(CDlgRibbon* bar) { return bar && bar->parentWidget() && bar->parentWidget()->isVisible(); }

private slots:
    void initTestCase() {
        QVERIFY(data_.isValid());
        // Set before init() writes to the registry or makes a frame, so that data kept under this
        // variable goes to the temporary folder.
        setenv("XDG_DATA_HOME", data_.path().toUtf8().constData(), 1);
    }
    void init() {
        // The tests below store other types, and a frame takes its type from here when it is
        // created.
        QVERIFY(CRegistry::Write("General", "RibbonBarType", 0, CRegistry::TYPE_INT) == 1);
        frame_ = std::make_unique<CMainFrame>();
        QVERIFY(frame_->Create());
        frame_->resize(1700, 600);
        state_ = {};
        ribbon_ = frame_->Ribbon();
        QVERIFY(ribbon_);
        // The lambda reads state_ at the time of the call, so a test changes the member and then
        // sends WM_UPDATE_RIBBON_STATE to have it fetched.
        ribbon_->SetStateSource([this] { return state_; });
        frame_->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame_.get()));
    }
    void cleanup() { frame_.reset(); }

    void aPageCommandRunsTheFramesEnabledAction() {
        CDlgRibbon* bar = ribbon_->ShownBar();
        QCOMPARE(bar, ribbon_->Bar(0));
        QVERIFY(Shown(bar));
        QVERIFY(!Shown(ribbon_->Bar(1)));
        int opened = 0, saved = 0;
        frame_->SetCommandHandler(57601, [&opened] { ++opened; });
        frame_->SetCommandHandler(57604, [&saved] { ++saved; });
        state_.bDocument = 1;
        (void)msg::send_message(ribbon_->handle(), WM_UPDATE_RIBBON_STATE, 0, 0);
        QCOMPARE(bar->Info().bDocument, 1);
        auto* home = static_cast<CRibbonTablePage*>(bar->Page(0));
        QVERIFY(home && home->isVisible());
        CStyleButton* open = home->Button(1105);
        QTest::mouseClick(open, Qt::LeftButton, {}, open->rect().center());
        QCOMPARE(opened, 1);
        // A command the frame holds disabled is not executed.
        frame_->CommandAction(57604)->setEnabled(false);
        // The page's button is still enabled while the frame's action is not. The click therefore
        // proves that the action's own state decides whether the handler runs.
        CStyleButton* saveAs = home->Button(1107);
        QVERIFY(!saveAs->IsDisabled());
        QTest::mouseClick(saveAs, Qt::LeftButton, {}, saveAs->rect().center());
        QCOMPARE(saved, 0);
        // A page's key passed on runs the frame's shortcut (Ctrl+O).
        QTest::keyClick(open, Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(opened, 2);
    }

    void thePinAndTheDisplayTypeCommands() {
        // Taken before the switch: the equal count afterwards shows that changing to the popup bar
        // made no page.
        const int before = ribbon_->Manager().PagesMade();
        QTest::mouseClick(ribbon_->Bar(0)->PushPin(), Qt::LeftButton);
        QCOMPARE(ribbon_->DisplayType(), 1);
        QVERIFY(Shown(ribbon_->Bar(1)));
        QVERIFY(!Shown(ribbon_->Bar(0)));
        int stored = -1;
        CRegistry::Read("General", "RibbonBarType", 0, &stored, CRegistry::TYPE_INT);
        QCOMPARE(stored, 1);
        QVERIFY(ribbon_->Bar(0)->Page(0) == nullptr);  // every switch starts without pages
        QCOMPARE(ribbon_->Manager().PagesMade(), before);
        // Type 2 shows neither bar. The frame's commands for the types stay usable, so
        // ID_RIBBON_ALWAYS can bring bar 0 back with a page in it.
        frame_->CommandAction(ID_RIBBON_NONE)->trigger();
        QCOMPARE(ribbon_->DisplayType(), 2);
        QVERIFY(!Shown(ribbon_->Bar(0)) && !Shown(ribbon_->Bar(1)));
        QVERIFY(frame_->CommandAction(ID_RIBBON_NONE)->isChecked());
        frame_->CommandAction(ID_RIBBON_ALWAYS)->trigger();
        QVERIFY(Shown(ribbon_->Bar(0)));
        QVERIFY(ribbon_->Bar(0)->Page(0) != nullptr);
        // The right click asks for the display-type menu.
        QTest::mousePress(ribbon_->Bar(0)->PushPin(), Qt::RightButton);
        QVERIFY(ribbon_->DisplayTypeMenu()->isVisible());
        QCOMPARE(ribbon_->DisplayTypeMenu()->actions().size(), 3);
        ribbon_->DisplayTypeMenu()->hide();
    }

    void aStoredPopupTypeStartsWithThePopupBar() {
        // The frame from init() has already started with type 0, so it is replaced by one created
        // after the new value is stored.
        frame_.reset();
        QVERIFY(CRegistry::Write("General", "RibbonBarType", 1, CRegistry::TYPE_INT) == 1);
        frame_ = std::make_unique<CMainFrame>();
        QVERIFY(frame_->Create());
        ribbon_ = frame_->Ribbon();
        QCOMPARE(ribbon_->DisplayType(), 1);
        // -1 means that no tab is selected: the popup bar starts closed up, without a page chosen.
        QCOMPARE(ribbon_->Bar(1)->GetTabCtrl()->Selection(), -1);
    }
};

int main(int argc, char** argv) { return lumivex::test::RunQtTests<QtFrameRibbon>(argc, argv, "frame-ribbon"); }

#include "test_qt_frame_ribbon.moc"
