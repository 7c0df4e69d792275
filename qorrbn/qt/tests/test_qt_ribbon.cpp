// The ribbon on the offscreen platform, driven through a fake main window
// that records every message it receives and whether a pop-up page was on
// screen when the message arrived.
#include "qorrbn/qt/DlgRibbon.h"
#include "qorrbn/qt/RibbonArt.h"
#include "qorrbn/qt/RibbonGroupWnd.h"
#include "qorrbn/RibbonPages.h"
#include "qorrbn/qt/SemiDlg.h"
#include "qorrbn/qt/StyleButton.h"
#include "qorcim/WindowMessage.h"
#include "qorcst/qt/QorControls.h"
#include "qorcst/Services.h"
#include "qorcst/Theme.h"
#include "qorreg/Registry.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>

#include "QtTestMain.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace lumivex;

namespace {

// popupVisible is sampled as the message arrives, which lets a test prove that the pop-up was
// hidden before its command was sent, not merely afterwards.
struct Received {
    std::uint32_t message;
    msg::WPARAM wparam;
    msg::LPARAM lparam;
    bool popupVisible;
};

// The main window as the ribbon sees it: a message target and the widget
// that receives the pages' keys.
class FakeMainWindow : public QWidget, public msg::MessageTarget {
public:
    // MakeBar gives the bar this window's width, so a test that wants a narrow bar resizes the
    // window before calling it.
    FakeMainWindow() {
        resize(1800, 400);
        move(0, 0);
    }
    msg::LRESULT on_message(std::uint32_t message, msg::WPARAM w, msg::LPARAM l) override {
        bool popup = false;
        // Any visible pop-up counts, not just the one of the tab under test.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (qobject_cast<CDlgPopupRibbon*>(top) && top->isVisible()) popup = true;
        received.push_back({message, w, l, popup});
        return 0;
    }
    // Keeps the order of arrival and skips other messages, so comparing with a one-element list
    // proves that a single command was sent and that it was the right one.
    std::vector<int> Commands() const {
        std::vector<int> ids;
        for (const Received& r : received)
            if (r.message == WM_COMMAND) ids.push_back(static_cast<int>(r.wparam));
        return ids;
    }
    std::vector<Received> received;
    std::vector<int> keys;

protected:
    // The event is recorded and goes no further. A key pressed in a page shows up here only if the
    // page passed it on.
    void keyPressEvent(QKeyEvent* e) override { keys.push_back(e->key()); }
};

// Stands for a loaded colour image with everything available. Rules that want a grey image stay
// unmet until bColorImage is set back to 0.
tagRibbonBarUpdateCtrlInfo ReadyRecord() {
    tagRibbonBarUpdateCtrlInfo r;
    r.bDocument = r.bColorImage = r.bUndo = r.bOverwrite = r.bSelection = r.bClipboardImage = 1;
    r.bMask = r.bUseMask = r.bPsfStars = 1;
    return r;
}

// Drops the alpha byte, so that pixels from images of different formats compare equal. Values
// compared with it need the same mask.
QRgb Pixel(const QImage& img, int x, int y) { return img.pixel(x, y) & 0xFFFFFFu; }
// Red sits in the low byte of a Colour, so the channels are swapped into QRgb order here.
QRgb FromColour(Colour c) { return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF) & 0xFFFFFFu; }

}  // namespace

// Qt Test runs the private slots in the order of their declaration, with init before and cleanup
// after each test. A test therefore starts with a new main window, no bar and the dark scheme, and
// calls MakeBar itself.
class QtRibbon : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeMainWindow> main_;
    std::unique_ptr<CSemiDlg> semi_;
    // Borrowed: the main window owns the bar as its child. A test that needs a second bar deletes
    // this one first or hides it.
    CDlgRibbon* bar_ = nullptr;
    std::vector<std::string> messages_;

    // A bar of the mode in the fake main window, bound and shown.
    CDlgRibbon* MakeBar(int popup) {
        // The mode is 0 for a docked bar and 1 for pop-up pages. The pages are reset before the
        // bar is bound to them, and InitialView comes last, once the window is on screen. A null
        // result at any step ends the calling test through its QVERIFY.
        bar_ = new CDlgRibbon(main_.get());
        if (!bar_->Create(main_.get(), popup)) return nullptr;
        bar_->setGeometry(0, 0, main_->width(), bar_->height());
        semi_->Init();
        if (!bar_->Init(semi_.get())) return nullptr;
        main_->show();
        bar_->show();
        if (!QTest::qWaitForWindowExposed(main_.get())) return nullptr;
        // Widgets take the keyboard focus only in an active window, so the focus and key tests
        // depend on this wait.
        main_->activateWindow();
        if (!QTest::qWaitForWindowActive(main_.get())) return nullptr;
        bar_->InitialView();
        return bar_;
    }
    // Null until the page of the tab has been made, which happens when the tab is first selected.
    CRibbonTablePage* PageOf(int tab) { return static_cast<CRibbonTablePage*>(bar_->Page(tab)); }
    // The pointer moves over a point of the widget.
    static void Hover(QWidget* w, QPoint at) {
        // Sent straight to the widget without moving the real cursor, so the result does not
        // depend on where the pointer happens to be. No button is held, which makes it a hover and
        // not a drag.
        QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(w, &move);
    }
    void ClickTab(int tab) {
        CRibbonTabCtrl* tabs = bar_->GetTabCtrl();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab).center());
    }

private slots:
    void init() {
        // The scheme outlives a test in the registry, so it is put back to dark here after a test
        // that chose the light one.
        QVERIFY(CRegistry::Write("General", "ColorScheme", 0, CRegistry::TYPE_INT) == 1);
        main_ = std::make_unique<FakeMainWindow>();
        semi_ = std::make_unique<CSemiDlg>();
        SetRibbonMainWindow(main_->handle());
        SetRibbonKeyTarget(main_.get());
        messages_.clear();
        // Takes the place of message boxes: the text is kept for the test to compare, and the
        // answer 1 lets the caller go on without a user.
        SetMessageHandler([this](const std::string& text, unsigned) {
            messages_.push_back(text);
            return 1;
        });
        SetRibbonPageCreationHook({});
    }
    void cleanup() {
        SetRibbonPageCreationHook({});
        // The handler captures this object and the targets point into the main window, so all of
        // them are cleared before the objects go.
        SetMessageHandler({});
        SetRibbonMainWindow({});
        SetRibbonKeyTarget(nullptr);
        semi_.reset();
        main_.reset();
        // The main window has just deleted the bar along with its other children, so the pointer
        // would dangle.
        bar_ = nullptr;
    }

    void everyButtonSendsItsCommandOnce() {
        QVERIFY(MakeBar(0));
        const tagRibbonBarUpdateCtrlInfo ready = ReadyRecord();
        bar_->Update(&ready);
        int clicked = 0;
        for (int t = 0; t < kRibbonTabCount; ++t) {
            // A docked page is made and shown by selecting its tab, and its buttons can be clicked
            // only after that.
            ClickTab(t);
            CRibbonTablePage* page = PageOf(t);
            QVERIFY(page && page->isVisible());
            QCOMPARE(page->parentWidget(), bar_);
            for (const RibbonControlDef& c : page->Def().controls) {
                if (c.kind != RibbonControlKind::Button) continue;
                CStyleButton* b = page->Button(c.id);
                QVERIFY(b);
                // The ready record enables every button but those of grey
                // images, which a grey image's record enables.
                tagRibbonBarUpdateCtrlInfo record = ready;
                // One changed field is enough to meet the remaining rules. The next line passes
                // the record on, and the check after it fails for a button that neither record
                // enables.
                if (!RibbonRuleEnabled(c.rule, record)) record.bColorImage = 0;
                bar_->Update(&record);
                QVERIFY2(!b->IsDisabled(), qPrintable(QString::number(c.id)));
                // Cleared before each click, so that the comparison below sees this button's
                // messages alone.
                main_->received.clear();
                QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
                QCOMPARE(main_->Commands(), std::vector<int>{c.command});
                QCOMPARE(main_->received[0].lparam, msg::LPARAM(0));
                QVERIFY(page->isVisible());  // a docked page stays
                ++clicked;
            }
        }
        // Guards against a loop that quietly skips pages or buttons and so passes without testing
        // them.
        QCOMPARE(clicked, 150);
    }

    void disabledButtonsIgnoreClicksAndTheSpaceBar() {
        QVERIFY(MakeBar(0));
        // A default record has every field at zero, so just the buttons that need no image stay
        // enabled.
        const tagRibbonBarUpdateCtrlInfo none;
        bar_->Update(&none);
        CRibbonTablePage* home = PageOf(0);
        QVERIFY(home);
        CStyleButton* save = home->Button(1106);  // R + bOverwrite
        CStyleButton* open = home->Button(1105);  // N
        QVERIFY(save->IsDisabled());
        QVERIFY(!open->IsDisabled());
        // The disabled look is chosen by the flag alone, without a new rendering.
        QCOMPARE(save->CurrentImage(), int(kImageDisabled));
        QTest::mouseClick(save, Qt::LeftButton, {}, save->rect().center());
        // The button treats a double click as a second press, which is a separate way in and has
        // to be blocked as well.
        QTest::mouseDClick(save, Qt::LeftButton, {}, save->rect().center());
        QTest::keyClick(save, Qt::Key_Space);
        QVERIFY(main_->Commands().empty());
        QCOMPARE(save->CurrentImage(), int(kImageDisabled));
        // The focus moves on.
        save->setFocus();
        // A disabled button hands the focus to the next widget from its own focusInEvent, so it
        // must not be the one left holding it.
        QVERIFY(QApplication::focusWidget() != save);
        // The space bar presses an enabled button.
        open->setFocus();
        QTest::keyClick(open, Qt::Key_Space);
        // Command of button 1105. The list is compared as a whole, so the clicks and the space bar
        // on the disabled button must have added nothing.
        QCOMPARE(main_->Commands(), std::vector<int>{57601});
        // A page never shows a checked state, and a hidden page ignores Update.
        QVERIFY(!open->isCheckable());
        // Hides the home page, so the ready record that follows reaches page 1 and leaves the save
        // button as it was.
        ClickTab(1);
        QVERIFY(!home->isVisible());
        const tagRibbonBarUpdateCtrlInfo ready = ReadyRecord();
        bar_->Update(&ready);
        QVERIFY(save->IsDisabled());
        QVERIFY(!PageOf(1)->Button(1205)->IsDisabled());
        // Update without a record passes the kept copy.
        ClickTab(0);
        // Showing the page applied the record that the bar had kept from the last Update, although
        // the page was hidden when it came.
        QVERIFY(!save->IsDisabled());
    }

    void updateWithoutARecordPassesZerosAtFirst() {
        QVERIFY(MakeBar(0));
        const tagRibbonBarUpdateCtrlInfo zeros;
        // Compares the whole record at once, so a field that does not start at zero is caught
        // without being named here.
        QCOMPARE(std::memcmp(&bar_->Info(), &zeros, sizeof zeros), 0);
        // A null record stands for the kept one, which is still all zeros at this point.
        bar_->Update(nullptr);
        CRibbonTablePage* home = PageOf(0);
        for (CStyleButton* b : home->Buttons()) {
            // A button's object name is its control id as text, which leads back to its entry in
            // the page's table.
            const auto* def = [&]() -> const RibbonControlDef* {
                for (const RibbonControlDef& c : home->Def().controls)
                    if (QString::number(c.id) == b->objectName()) return &c;
                return nullptr;
            }();
            QVERIFY(def);
            // With an all-zero record only the rules N and A hold; a button with another letter
            // has to be disabled.
            QCOMPARE(!b->IsDisabled(), def->rule.letter == 'N' || def->rule.letter == 'A');
        }
    }

    void popupHiddenBeforeTheCommandArrives() {
        QVERIFY(MakeBar(1));
        const tagRibbonBarUpdateCtrlInfo ready = ReadyRecord();
        bar_->Update(&ready);
        // In pop-up mode no tab is selected until one is clicked, and -1 stands for none.
        QCOMPARE(bar_->GetTabCtrl()->Selection(), -1);
        ClickTab(3);
        QWidget* popup = bar_->PopupWindow(3);
        QVERIFY(popup && popup->isVisible());
        CRibbonTablePage* page = PageOf(3);
        // In this mode the page lives in a window of its own, whereas a docked page is a child of
        // the bar.
        QCOMPARE(page->parentWidget(), popup);
        QVERIFY(page->IsDialogOut());
        QVERIFY(page->CloseButton()->isVisible());
        CStyleButton* b = page->Button(1408);
        QVERIFY(!b->IsDisabled());  // a page opened later is brought up to date
        QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
        // Sending the command closes the page, so both the message and the order of the two are
        // checked here.
        QCOMPARE(main_->Commands(), std::vector<int>{22813});
        // The page had already gone from the screen when the main window got the command, so
        // whatever the command opens does not compete with a pop-up.
        QVERIFY(!main_->received[0].popupVisible);
        QVERIFY(!popup->isVisible());
        QCOMPARE(bar_->GetTabCtrl()->Selection(), -1);
        // Closing by a command leaves no tab inhibited, unlike closing by a loss of activation.
        // That is why a single click opens the tab again below.
        QCOMPARE(bar_->InhibitedTab(), -1);
        // The same tab opens again at once.
        ClickTab(3);
        QVERIFY(popup->isVisible());
    }

    void tabOperationsInBothModes() {
        QVERIFY(MakeBar(0));
        QCOMPARE(bar_->GetTabCtrl()->Selection(), 0);
        // There are 13 tabs, numbered 0 to 12. From the last one TabNext wraps to 0, and from 0
        // TabPrev wraps to 12.
        QVERIFY(bar_->TabLast());
        QCOMPARE(bar_->GetTabCtrl()->Selection(), 12);
        QVERIFY(bar_->TabNext());
        QCOMPARE(bar_->GetTabCtrl()->Selection(), 0);
        QVERIFY(bar_->TabPrev());
        QCOMPARE(bar_->GetTabCtrl()->Selection(), 12);
        QVERIFY(PageOf(12)->isVisible());
        QVERIFY(!PageOf(0)->isVisible());
        QCOMPARE(bar_->CurrentTab(), 12);
        QVERIFY(bar_->TabHome());
        QCOMPARE(bar_->CurrentTab(), 0);
        // Takes the docked bar out of the main window before MakeBar puts a new one in its place.
        delete bar_;

        QVERIFY(MakeBar(1));
        // With no pop-up open the four tab operations have nothing to move and report false.
        QVERIFY(!bar_->TabNext());
        QVERIFY(!bar_->TabPrev());
        QVERIFY(!bar_->TabHome());
        QVERIFY(!bar_->TabLast());
        ClickTab(5);
        // With a pop-up open the same call closes that page and opens the neighbour's, so one page
        // at most is on screen.
        QVERIFY(bar_->TabNext());
        QCOMPARE(bar_->GetTabCtrl()->Selection(), 6);
        QVERIFY(bar_->PopupWindow(6)->isVisible());
        QVERIFY(!bar_->PopupWindow(5)->isVisible());
        QVERIFY(bar_->TabLast());
        // The wrap from tab 12 to tab 0 has to carry the open pop-up with it.
        QVERIFY(bar_->TabNext());
        QCOMPARE(bar_->GetTabCtrl()->Selection(), 0);
        QVERIFY(bar_->PopupWindow(0)->isVisible());
    }

    void hoverSwitchingAndTheInhibitRule() {
        QVERIFY(MakeBar(1));
        CRibbonTabCtrl* tabs = bar_->GetTabCtrl();
        // With no pop-up open, hovering changes nothing.
        Hover(tabs, tabs->tabRect(4).center());
        QCOMPARE(tabs->Selection(), -1);
        ClickTab(2);
        // Once a pop-up is open, pointing at another tab is enough to switch to it, without a
        // click.
        Hover(tabs, tabs->tabRect(4).center());
        QCOMPARE(tabs->Selection(), 4);
        QVERIFY(bar_->PopupWindow(4)->isVisible());
        QVERIFY(!bar_->PopupWindow(2)->isVisible());
        // The pop-up loses activation (the user clicks elsewhere): closed,
        // and its tab inhibited.
        QEvent deactivate(QEvent::WindowDeactivate);
        QApplication::sendEvent(bar_->PopupWindow(4), &deactivate);
        QVERIFY(!bar_->PopupWindow(4)->isVisible());
        QCOMPARE(tabs->Selection(), -1);
        // The tab is remembered so that the click which took the activation away does not open the
        // page again at once.
        QCOMPARE(bar_->InhibitedTab(), 4);
        // Selecting another tab keeps the inhibit in place.
        ClickTab(1);
        QVERIFY(bar_->PopupWindow(1)->isVisible());
        QApplication::sendEvent(bar_->PopupWindow(1), &deactivate);
        // One tab at a time is remembered: closing page 1 replaces the 4 from before.
        QCOMPARE(bar_->InhibitedTab(), 1);
        // A click on the tab of the pop-up that just closed only clears the
        // inhibit: the click closed it.
        ClickTab(1);
        QCOMPARE(tabs->Selection(), -1);
        // The first click used up the inhibit without opening anything, so the next one on the
        // same tab opens it.
        QCOMPARE(bar_->InhibitedTab(), -1);
        QVERIFY(!bar_->PopupWindow(1)->isVisible());
        ClickTab(1);
        QVERIFY(bar_->PopupWindow(1)->isVisible());
        // Opening, switching and closing pages must never reach the main window as a command.
        QVERIFY(main_->Commands().empty());
    }

    void escapeAndEnterAndKeysToTheMainWindow() {
        QVERIFY(MakeBar(0));
        CRibbonTablePage* home = PageOf(0);
        CStyleButton* open = home->Button(1105);
        open->setFocus();
        QTest::keyClick(open, Qt::Key_Escape);
        QTest::keyClick(open, Qt::Key_Return);
        // Neither Escape nor Enter closes a docked page or presses the focused button.
        QVERIFY(home->isVisible());
        QTest::keyClick(open, Qt::Key_F);
        // A docked page sends ESC and Enter on as well.
        QVERIFY(main_->keys == (std::vector<int>{Qt::Key_Escape, Qt::Key_Return, Qt::Key_F}));
        // A line edit of a page keeps its keys.
        auto* edit = new QLineEdit(home);
        edit->show();
        edit->setFocus();
        // Cleared so that the empty list below speaks for the line edit's key alone.
        main_->keys.clear();
        QTest::keyClick(edit, Qt::Key_G);
        QVERIFY(main_->keys.empty());
        QCOMPARE(edit->text(), QStringLiteral("g"));
        delete bar_;

        QVERIFY(MakeBar(1));
        ClickTab(0);
        CRibbonTablePage* popupHome = PageOf(0);
        QVERIFY(bar_->PopupWindow(0)->isVisible());
        CStyleButton* b = popupHome->Button(1105);
        // Enter in a pop-up neither closes the page nor sends a command; the command list is
        // checked at the end.
        QTest::keyClick(b, Qt::Key_Return);
        QVERIFY(bar_->PopupWindow(0)->isVisible());
        // Other keys of a pop-up page go to the main window.
        main_->keys.clear();
        QTest::keyClick(b, Qt::Key_F);
        QVERIFY(main_->keys == std::vector<int>{Qt::Key_F});
        // Escape belongs to the pop-up itself: it closes the page and is not meant for the main
        // window.
        QTest::keyClick(b, Qt::Key_Escape);
        QVERIFY(!bar_->PopupWindow(0)->isVisible());
        QVERIFY(!popupHome->IsDialogOut());
        // Closing with Escape sets no inhibit, so the next click on the tab opens the page
        // directly.
        QCOMPARE(bar_->InhibitedTab(), -1);
        QVERIFY(main_->Commands().empty());
        // The close button closes it as well.
        ClickTab(0);
        QTest::mouseClick(popupHome->CloseButton(), Qt::LeftButton);
        QVERIFY(!bar_->PopupWindow(0)->isVisible());
    }

    void pushPinSendsItsCommandAndTheMenuRequest() {
        QVERIFY(MakeBar(0));
        CPushPinButton* pin = bar_->PushPin();
        QVERIFY(pin->isVisible());
        // The pin has to lie inside the bar and the tabs must end before it, or one would cover
        // the other's clicks.
        QVERIFY(pin->geometry().right() < bar_->width());
        QVERIFY(bar_->GetTabCtrl()->geometry().right() < pin->geometry().left());
        QTest::mouseClick(pin, Qt::LeftButton, {}, pin->rect().center());
        QCOMPARE(main_->Commands(), std::vector<int>{IDC_RIBBON_PUSHPIN});
        main_->received.clear();
        // Press and release together have to give a single message, which the count below proves.
        QTest::mousePress(pin, Qt::RightButton, {}, pin->rect().center());
        QTest::mouseRelease(pin, Qt::RightButton, {}, pin->rect().center());
        QCOMPARE(main_->received.size(), std::size_t(1));
        QCOMPARE(main_->received[0].message, std::uint32_t(1214));
        QCOMPARE(main_->received[0].wparam, msg::WPARAM(1));
        QCOMPARE(main_->received[0].lparam, msg::LPARAM(0));
        QVERIFY(!bar_->GetMenuButton()->isVisible());
        QVERIFY(!bar_->GetMenuButton()->isEnabled());
        // Without a main window nothing is sent.
        SetRibbonMainWindow({});
        QTest::mouseClick(pin, Qt::LeftButton, {}, pin->rect().center());
        QCOMPARE(main_->received.size(), std::size_t(1));
    }

    void initDeletesThePagesAndTheNextSelectionMakesThemOnce() {
        QVERIFY(MakeBar(0));
        ClickTab(4);
        ClickTab(0);
        ClickTab(4);
        // Three clicks but two pages: InitialView already made page 0, the first click made page
        // 4, and the later clicks reused them.
        QCOMPARE(semi_->PagesMade(), 2);
        QVERIFY(semi_->GetDlgShow(4));
        CDlgRibbon* first = bar_;
        // The main window switches the display type: pages gone, new bar.
        CDlgRibbon* second = new CDlgRibbon(main_.get());
        // The old bar still exists at this point, as both belong to the main window during the
        // switch.
        QVERIFY(second->Create(main_.get(), 1));
        // Drops the pages made so far, so none of the types may report a page until a tab is
        // selected again.
        semi_->Init();
        for (int t = 0; t < kRibbonTabCount; ++t) QVERIFY(!semi_->GetDlgShow(t));
        QVERIFY(second->Init(semi_.get()));
        // The old bar is bound again as well, so that it does not keep pointers to the deleted
        // pages. Its Page(4) is checked to be null further down.
        QVERIFY(first->Init(semi_.get()));
        first->hide();
        second->setGeometry(0, 0, main_->width(), second->height());
        second->show();
        second->InitialView();
        // The helpers work on bar_, so they have to be pointed at the new bar before the next
        // click.
        bar_ = second;
        ClickTab(4);
        // The counter runs on across Init: two pages from the docked bar and one new page for the
        // pop-up.
        QCOMPARE(semi_->PagesMade(), 3);
        QCOMPARE(PageOf(4)->parentWidget(), second->PopupWindow(4));
        QVERIFY(first->Page(4) == nullptr);
        // Show and Hide without a page change only the current type.
        semi_->Show(9);
        QCOMPARE(semi_->CurrentType(), 9);
        QVERIFY(!semi_->GetDlgShow(9));
        // A bar that was never made cannot be bound.
        CDlgRibbon unmade;
        QVERIFY(!unmade.Init(semi_.get()));
    }

    void aPageThatCannotBeMadeShowsItsMessageAndIsTriedAgain() {
        int refused = 0;
        // Refuses the page once and allows it from then on. The counter is captured by reference,
        // so it keeps its value between calls.
        SetRibbonPageCreationHook([&refused](int templateId) {
            if (templateId == 17003 && refused == 0) {
                ++refused;
                return false;
            }
            return true;
        });
        QVERIFY(MakeBar(0));
        ClickTab(2);
        // One failure gives two messages, first from creating the dialog and then from the page
        // that wanted it, and the order is part of the check.
        QCOMPARE(messages_, (std::vector<std::string>{"can not Create dialog", "can not Create DlgGSelect"}));
        QVERIFY(bar_->Page(2) == nullptr);
        QVERIFY(PageOf(0)->isVisible());  // nothing else changed
        // Goes back to the first tab, so that the second click on tab 2 is a real change of
        // selection.
        bar_->TabHome();
        ClickTab(2);
        QVERIFY(bar_->Page(2) != nullptr);
        QVERIFY(PageOf(2)->isVisible());
        // Still the two from the failed try: a page that is made adds no message.
        QCOMPARE(messages_.size(), std::size_t(2));
    }

    void popupPlacementNearTheRightAndBottomEdges() {
        QVERIFY(MakeBar(1));
        CRibbonTabCtrl* tabs = bar_->GetTabCtrl();
        const QPoint origin = tabs->mapToGlobal(QPoint(0, 0));
        // A screen whose right edge is just past the last tab.
        const int right = origin.x() + tabs->tabRect(12).right() + 20;
        bar_->SetScreenSource([&]() { return std::vector<Rect>{{origin.x() - 50, 0, right, 2000}}; });
        ClickTab(12);
        QWidget* popup = bar_->PopupWindow(12);
        // QRect::right() is the last column inside, while the screen's right edge is exclusive,
        // hence the plus one. The pop-up ends flush with the screen.
        QCOMPARE(popup->geometry().right() + 1, right);
        QCOMPARE(popup->geometry().top(), origin.y() + tabs->height());
        // The pop-up's frame adds six pixels to the width of the page.
        QCOMPARE(popup->width(), PageOf(12)->width() + 6);
        bar_->HidePopup();
        // Clears a remembered tab, so that the next click opens its page instead of just using up
        // the inhibit.
        bar_->DisableInhibitOpenTab();
        // A screen that ends below the tab row: the pop-up opens above it.
        bar_->SetScreenSource([&]() {
            // The screen ends 10 pixels below the tab row, too little for a page.
            return std::vector<Rect>{{-5000, -5000, 5000, origin.y() + tabs->height() + 10}};
        });
        ClickTab(1);
        // Opened upwards, the pop-up's last row lies directly above the first row of the tabs.
        QCOMPARE(bar_->PopupWindow(1)->geometry().bottom() + 1, origin.y());
        // The screens are asked anew at each placement.
        bar_->HidePopup();
        bar_->DisableInhibitOpenTab();
        bar_->SetScreenSource([&]() { return std::vector<Rect>{{-5000, -5000, 5000, 5000}}; });
        ClickTab(1);
        QCOMPARE(bar_->PopupWindow(1)->geometry().top(), origin.y() + tabs->height());
    }

    void iconCellAt120DpiStaysAfterRebuilds() {
        QWidget page;
        page.resize(200, 100);
        CStyleButton b(&page);
        b.setGeometry(0, 0, 80, 46);
        b.setText(QStringLiteral("Open"));
        // Set before SetImage, which reads the DPI while it renders.
        b.SetDeviceDpi(120);
        QVERIFY(b.SetImage(&page, 17124, 17125, 3, 1));
        // The base cell of 16x15 grows by 120/96 to 20 by 18.75, and the height is cut to 18.
        QCOMPARE(b.IconCell(), QSize(20, 18));
        QVERIFY(b.IconsUsable());
        // Each pass renders twice, once through the style change and once directly. The cell is
        // derived from 16x15 every time, so it must not grow from pass to pass.
        for (int i = 0; i < 5; ++i) {
            QEvent styleChange(QEvent::StyleChange);
            QApplication::sendEvent(&b, &styleChange);
            QVERIFY(b.CreateStateImages());
        }
        QCOMPARE(b.IconCell(), QSize(20, 18));
        // An icon index beyond the strip: no icon, the layout kept.
        CStyleButton beyond(&page);
        beyond.setGeometry(0, 0, 80, 46);
        // The cell of index 26 lies past the end of the strip. SetImage still succeeds, because
        // the button can be drawn without its icon.
        QVERIFY(beyond.SetImage(&page, 17124, 17125, 26, 1));
        QVERIFY(!beyond.IconsUsable());
        QVERIFY(beyond.HasImages());
        // No parent: no images.
        CStyleButton orphan(&page);
        orphan.setGeometry(0, 0, 80, 46);
        // Without a parent SetImage fails and renders nothing, whatever the size of the button.
        QVERIFY(!orphan.SetImage(nullptr, 17124, 17125, 0, 1));
        QVERIFY(!orphan.HasImages());
    }

    // Every caption of every page, every group title and every tab title,
    // measured as the toolkit draws it with the installed faces (the kana
    // fall back from the page's Latin face to a CJK face with a taller
    // line), lies whole inside its control: no caption is cut or elided.
    // The ctest cases at other scale factors run this again.
    void everyCaptionFitsItsControl() {
        // The pages are made straight in this host, without a bar, so a failure here points to the
        // page's own layout.
        QWidget host;
        host.resize(2400, 200);
        // Measures with the alignment and single-line flags that the button draws with. The
        // rectangle is far larger than any caption, so it does not limit the result.
        auto drawn = [](const QFont& font, const QString& text) {
            return QFontMetrics(font).boundingRect(QRect(0, 0, 100000, 1000),
                                                   Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
        };
        int captions = 0;
        for (int type = 0; type < kRibbonTabCount; ++type) {
            std::unique_ptr<CRibbonTablePage> page = NewRibbonPage(type);
            // Mode 0 makes the page as a child of the host, as in a docked bar.
            QVERIFY(page->Create(&host, 0));
            const char* name = page->Def().className;
            for (CStyleButton* b : page->Buttons()) {
                const QString where = QString("%1 %2 \"%3\"").arg(name, b->objectName(), b->text());
                QVERIFY2(b->HasImages(), qPrintable(where));
                // ShownCaption differs from the text as soon as a caption was elided, so this
                // catches one that is a single pixel too wide.
                QVERIFY2(b->ShownCaption() == b->text(), qPrintable(where + " shown as " + b->ShownCaption()));
                const QRect text = b->CaptionRect();
                const QRect need = drawn(b->font(), b->text());
                QVERIFY2(text.width() >= need.width() && text.height() >= need.height(),
                         qPrintable(QString("%1: caption %2x%3 measured %4x%5")
                                        .arg(where)
                                        .arg(text.width())
                                        .arg(text.height())
                                        .arg(need.width())
                                        .arg(need.height())));
                // Inside the clip, 4 pixels in from every edge, also where the
                // pressed look draws it one pixel further right.
                const QRect inner = b->rect().adjusted(4, 4, -4, -4);
                // The extra pixel on the right is the shift of the pressed look, which moves the
                // caption but not the clip.
                QVERIFY2(inner.contains(text) && text.right() + 1 <= inner.right(),
                         qPrintable(QString("%1: caption at %2,%3 %4x%5 in a %6x%7 button")
                                        .arg(where)
                                        .arg(text.x())
                                        .arg(text.y())
                                        .arg(text.width())
                                        .arg(text.height())
                                        .arg(b->width())
                                        .arg(b->height())));
                QVERIFY2(b->geometry().right() < page->width(), qPrintable(where));
                ++captions;
            }
            // The widened buttons neither overlap nor leave their group.
            const std::vector<CStyleButton*>& buttons = page->Buttons();
            // Compares each pair once, as j starts after i.
            for (std::size_t i = 0; i < buttons.size(); ++i)
                for (std::size_t j = i + 1; j < buttons.size(); ++j)
                    QVERIFY2(!buttons[i]->geometry().intersects(buttons[j]->geometry()),
                             qPrintable(QString("%1: %2 and %3 overlap")
                                            .arg(name, buttons[i]->objectName(), buttons[j]->objectName())));
            for (CQorGroupTitle* title : page->Titles()) {
                const QRect need = drawn(title->font(), title->Text());
                // The title needs 8 pixels of width beyond its text, so the text does not touch
                // both ends.
                QVERIFY2(title->height() >= need.height() && title->width() >= need.width() + 8,
                         qPrintable(QString("%1 title \"%2\"").arg(name, title->Text())));
                // The title's line stays clear of the buttons below it.
                const QRect line(title->x(), title->y(), title->width(), need.height());
                for (CStyleButton* b : buttons)
                    QVERIFY2(
                        !line.intersects(b->geometry()),
                        qPrintable(QString("%1 title \"%2\" runs into %3").arg(name, title->Text(), b->objectName())));
            }
            // A button inside its group box in the page's places stays inside
            // it (one of the places already reaches past its box).
            for (const RibbonControlDef& g : page->Def().controls) {
                if (g.kind != RibbonControlKind::GroupBox) continue;
                auto* title = page->findChild<CQorGroupTitle*>(QString::number(g.id));
                QVERIFY(title);
                for (const RibbonControlDef& c : page->Def().controls) {
                    // Takes only buttons that lie within the group from left to right in the
                    // page's own table. One that already reaches past its box there is left out.
                    if (c.kind != RibbonControlKind::Button || c.place.x < g.place.x ||
                        c.place.x + c.place.cx > g.place.x + g.place.cx)
                        continue;
                    // The table gives the planned place and geometry() the one after widening, and
                    // it is the latter that has to stay inside the group.
                    const QRect r = page->Button(c.id)->geometry();
                    QVERIFY2(r.left() >= title->x() && r.right() <= title->geometry().right(),
                             qPrintable(QString("%1: %2 leaves its group").arg(name).arg(c.id)));
                }
            }
        }
        // The same total as in the click test, so a page without buttons cannot slip through.
        QCOMPARE(captions, 150);

        QVERIFY(MakeBar(0));
        CRibbonTabCtrl* tabs = bar_->GetTabCtrl();
        for (int i = 0; i < kRibbonTabCount; ++i) {
            const QRect need = drawn(tabs->font(), tabs->tabText(i));
            const QRect r = tabs->tabRect(i);
            // The tab's icon is 16 pixels at the base resolution and grows with the ratio. The tab
            // has to hold icon, title and 8 pixels more.
            const int icon = static_cast<int>(16 * tabs->dRatio);
            QVERIFY2(r.height() >= need.height() && r.width() >= icon + need.width() + 8,
                     qPrintable(QString("tab \"%1\": %2x%3 for %4x%5")
                                    .arg(tabs->tabText(i))
                                    .arg(r.width())
                                    .arg(r.height())
                                    .arg(need.width())
                                    .arg(need.height())));
        }
    }

    // A button narrower than its caption shows it elided, never cut.
    void aCaptionTooWideIsElided() {
        QWidget page;
        page.resize(200, 100);
        // Set on the parent before the button is made, so the button inherits the ribbon's font.
        page.setFont(RibbonPageFont());
        CStyleButton b(&page);
        b.setGeometry(0, 0, 60, 26);
        b.setText(QString::fromUtf8("フラットライブラリ"));
        // This overload takes the orientation and the centring: horizontal, and not centred.
        QVERIFY(b.SetImage(&page, 17132, 17133, 2, true, false));
        QVERIFY(b.ShownCaption() != b.text());
        // The character is the ellipsis that Qt puts at the end of elided text, which shows that
        // the text was shortened and not just cut off.
        QVERIFY(b.ShownCaption().endsWith(QChar(0x2026)));
        QVERIFY(b.rect().adjusted(4, 4, -4, -4).contains(b.CaptionRect()));
        // Wide enough again: the whole caption.
        b.resize(b.WidthForCaption(), 26);
        QVERIFY(b.CreateStateImages());
        QCOMPARE(b.ShownCaption(), b.text());
        QVERIFY(b.rect().adjusted(4, 4, -4, -4).contains(b.CaptionRect()));
    }

    void stateImagesFollowThePointer() {
        QVERIFY(MakeBar(0));
        const tagRibbonBarUpdateCtrlInfo ready = ReadyRecord();
        bar_->Update(&ready);
        CStyleButton* b = PageOf(0)->Button(1107);
        QCOMPARE(b->CurrentImage(), int(kImageNormal));
        // Sets the hover flag, which also decides the look after the release below.
        Hover(b, b->rect().center());
        QCOMPARE(b->CurrentImage(), int(kImageHot));
        QTest::mousePress(b, Qt::LeftButton, {}, b->rect().center());
        QCOMPARE(b->CurrentImage(), int(kImagePressed));
        QTest::mouseRelease(b, Qt::LeftButton, {}, b->rect().center());
        // The pointer is still over the button, so the look goes back to hot and not to normal.
        QCOMPARE(b->CurrentImage(), int(kImageHot));
        // Painting is a copy of the current image.
        const QImage shown = b->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage cached = b->StateImage(kImageHot);
        const QPoint at(b->width() / 2, 2);
        QCOMPARE(Pixel(shown, at.x(), at.y()), Pixel(cached, at.x(), at.y()));
    }

    void darkColoursReadBackFromTheScreen() {
        QVERIFY(MakeBar(0));
        QApplication::processEvents();
        const QImage img = main_->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The bottom row of the bar is the darkest row of the page frame.
        QCOMPARE(Pixel(img, bar_->width() / 2, bar_->height() - 1), qRgb(11, 11, 11) & 0xFFFFFFu);
        // The tab row beside the push pin: the bar's background.
        CPushPinButton* pin = bar_->PushPin();
        // Takes the column right of the pin if the bar still has one there, otherwise the column
        // just left of it.
        QCOMPARE(Pixel(img, pin->geometry().right() + 1 < bar_->width() ? pin->geometry().right() + 1 : pin->x() - 1,
                       bar_->GetTabCtrl()->height() - 1),
                 FromColour(0x282828));
        // The page's own gradient: a column free of controls at the right.
        CRibbonTablePage* page = PageOf(0);
        const QPoint origin = page->mapTo(main_.get(), QPoint(0, 0));
        const int x = page->width() - 4;
        // Starts one row above the page, so the first band may lie partly outside it and is
        // skipped. The colour is read in the first row of each band.
        for (const theme::Band& band :
             theme::GradientBands({0, -1, page->width(), page->height()}, 0x0B0B0B, 0x414141, 1)) {
            const int y = band.rect.top;
            if (y < 0 || y >= page->height() || y < 30) continue;
            QCOMPARE(Pixel(img, origin.x() + x, origin.y() + y), FromColour(band.colour));
        }
        // A normal dark button: its top and bottom lines and the black outline.
        CStyleButton* b = page->Button(1105);
        const QPoint bo = b->mapTo(main_.get(), QPoint(0, 0));
        const int cx = bo.x() + b->width() / 2;
        // Row 1 and the last row but one are the lines that DrawDarkNormal draws over its
        // gradient. Icon and caption keep four pixels away from the edge and cannot cover them.
        QCOMPARE(Pixel(img, cx, bo.y() + 1), FromColour(0x363636));
        QCOMPARE(Pixel(img, cx, bo.y() + b->height() - 2), FromColour(0x242424));
        // Row 5 lies below the stepped corner, where the outline runs straight down the first
        // column.
        QCOMPARE(Pixel(img, bo.x(), bo.y() + 5), qRgb(0, 0, 0) & 0xFFFFFFu);
        // The selected tab's gradient runs from 0x414141 to 0x585858, the
        // others' from 0x151515 to 0x212121.
        auto grey = [&img, this](int tab) {
            const QRect r = bar_->GetTabCtrl()->tabRect(tab);
            const QRgb c = Pixel(img, r.left() + 3, r.bottom() - 1);
            return (qRed(c) == qGreen(c) && qGreen(c) == qBlue(c)) ? qRed(c) : -1;
        };
        QVERIFY(grey(0) >= 0x41 && grey(0) <= 0x58);
        QVERIFY(grey(1) >= 0x15 && grey(1) <= 0x21);
    }

    void lightColoursReadBackFromTheScreen() {
        // Written before MakeBar, because the bar and its pages take their colours as they are
        // made. The next init puts the dark scheme back.
        QVERIFY(CRegistry::Write("General", "ColorScheme", 1, CRegistry::TYPE_INT) == 1);
        QVERIFY(MakeBar(0));
        QApplication::processEvents();
        const QImage img = main_->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The expected colour comes from the widget's palette and not from a constant, as it
        // depends on the system's style.
        const QRgb window = bar_->palette().color(QPalette::Window).rgb() & 0xFFFFFFu;
        QCOMPARE(Pixel(img, bar_->width() / 2, bar_->height() - 1), window);
        CRibbonTablePage* page = PageOf(0);
        const QPoint origin = page->mapTo(main_.get(), QPoint(0, 0));
        QCOMPARE(Pixel(img, origin.x() + page->width() - 4, origin.y() + page->height() - 2), window);
        // Rules out a palette whose window colour equals the dark value, with which the checks
        // above would prove nothing.
        QVERIFY(Pixel(img, bar_->width() / 2, bar_->height() - 1) != (qRgb(11, 11, 11) & 0xFFFFFFu));
    }

    // On a real X server (the ctest case under xvfb-run): the screen's
    // pixels where the docked bar and an open pop-up page show.
    void screenPixelsOnAnXServer() {
        // The other tests read widgets back through Qt. This one needs a real screen to grab, so
        // it is skipped on other platforms.
        if (QGuiApplication::platformName() != QStringLiteral("xcb")) QSKIP("needs an X server");
        auto shot = [this]() {
            QApplication::processEvents();
            // Drawing reaches the X server asynchronously, so the grab waits for the frame to
            // appear.
            QTest::qWait(200);
            QImage grabbed = main_->screen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
            // LUMIVEX_RIBBON_SHOT names a folder that keeps the screenshots.
            if (const char* keep = std::getenv("LUMIVEX_RIBBON_SHOT"))
                (void)grabbed.save(QString::fromLocal8Bit(keep) +
                                   QStringLiteral("/ribbon-%1.png").arg(bar_->IsPopupMode()));
            return grabbed;
        };
        QVERIFY(MakeBar(0));
        QImage img = shot();
        // The grabbed image starts at the screen's top left corner, so global positions are
        // shifted by it before they are used as pixel positions.
        const QPoint barOrigin = bar_->mapToGlobal(QPoint(0, 0)) - main_->screen()->geometry().topLeft();
        QCOMPARE(Pixel(img, barOrigin.x() + bar_->width() / 2, barOrigin.y() + bar_->height() - 1),
                 qRgb(11, 11, 11) & 0xFFFFFFu);
        CRibbonTablePage* home = PageOf(0);
        const QPoint pageOrigin = home->mapToGlobal(QPoint(0, 0)) - main_->screen()->geometry().topLeft();
        const std::vector<theme::Band> bands =
            theme::GradientBands({0, -1, home->width(), home->height()}, 0x0B0B0B, 0x414141, 1);
        int compared = 0;
        for (const theme::Band& band : bands) {
            if (band.rect.top < 0 || band.rect.top >= home->height()) continue;
            QCOMPARE(Pixel(img, pageOrigin.x() + home->width() - 4, pageOrigin.y() + band.rect.top),
                     FromColour(band.colour));
            ++compared;
        }
        // The loop skips bands outside the page. This makes sure that enough of them were left to
        // make the comparison mean something.
        QVERIFY(compared > 20);
        auto sameAsImage = [&img](CStyleButton* b) {
            const QPoint o = b->mapToGlobal(QPoint(0, 0)) - b->screen()->geometry().topLeft();
            // Compares with the look shown at the moment, whichever it is, at four points: the top
            // line, the bottom line, the left outline and the centre.
            const QImage& cached = b->StateImage(b->CurrentImage());
            for (const QPoint at : {QPoint(b->width() / 2, 1), QPoint(b->width() / 2, b->height() - 2),
                                    QPoint(0, b->height() / 2), QPoint(b->width() / 2, b->height() / 2)})
                if (Pixel(img, o.x() + at.x(), o.y() + at.y()) != Pixel(cached, at.x(), at.y())) return false;
            return true;
        };
        QVERIFY(sameAsImage(home->Button(1105)));
        QVERIFY(sameAsImage(home->Button(1122)));
        delete bar_;

        QVERIFY(MakeBar(1));
        ClickTab(2);
        QWidget* popup = bar_->PopupWindow(2);
        // The pop-up is a window of its own and may appear later than the bar, so it is waited for
        // separately.
        QVERIFY(QTest::qWaitForWindowExposed(popup));
        img = shot();
        const QPoint po = popup->geometry().topLeft() - main_->screen()->geometry().topLeft();
        // The bottom left corner pixel of the pop-up shows its outer frame line, and two pixels
        // further in lies the inner colour.
        QCOMPARE(Pixel(img, po.x(), po.y() + popup->height() - 1), FromColour(0x676767));
        QCOMPARE(Pixel(img, po.x() + 2, po.y() + popup->height() - 3), FromColour(0x282828));
        CRibbonTablePage* select = PageOf(2);
        QVERIFY(sameAsImage(select->Button(1301)));
        QVERIFY(sameAsImage(select->Button(1305)));
        const QPoint so = select->mapToGlobal(QPoint(0, 0)) - main_->screen()->geometry().topLeft();
        const std::vector<theme::Band> popupBands =
            theme::GradientBands({0, -1, select->width(), select->height()}, 0x0B0B0B, 0x414141, 1);
        // Takes one band four fifths of the way down: with 50 bands it is number 40.
        const theme::Band& mid = popupBands[popupBands.size() * 4 / 5];
        QCOMPARE(Pixel(img, so.x() + select->width() - 2, so.y() + mid.rect.top), FromColour(mid.colour));
    }

    // The docked bar in main windows around 1280 pixels wide: on every page
    // each group shows whole or not at all, inside the page and clear of the
    // arrows, and the arrows bring every group on screen, its buttons
    // working there.
    void aNarrowBarScrollsWholeGroups() {
        // 1279 to 1281 straddle the width in question by a pixel, 900 forces scrolling and 2400
        // leaves room for whole pages.
        const int widths[] = {900, 1200, 1279, 1280, 1281, 1400, 2400};
        int scrolled1280 = 0;
        for (const int width : widths) {
            // Comes before MakeBar, which copies the window's width into the bar.
            main_->resize(width, 400);
            QVERIFY(MakeBar(0));
            const tagRibbonBarUpdateCtrlInfo ready = ReadyRecord();
            for (int t = 0; t < kRibbonTabCount; ++t) {
                ClickTab(t);
                bar_->Update(&ready);
                CRibbonTablePage* page = PageOf(t);
                QVERIFY(page && page->isVisible());
                const QString at = QString("%1 at %2 px").arg(page->Def().className).arg(width);
                const int n = page->GroupCount();
                // The one condition for scrolling: the groups together need more width than the
                // page has.
                const bool narrow = page->ContentWidth() > page->width();
                if (width == 1280 && narrow) ++scrolled1280;
                // Collects the groups seen at any scroll position, to prove at the end that the
                // arrows reach all of them.
                std::vector<bool> seen(static_cast<std::size_t>(n), false);
                // A failing QVERIFY inside a lambda leaves just the lambda. The failure is
                // recorded, but the surrounding loop goes on.
                auto check = [&](const QString& where) {
                    std::vector<int> shown(static_cast<std::size_t>(n), 0), hidden(static_cast<std::size_t>(n), 0);
                    // Starts as the whole page and loses the strip of each arrow on display, so a
                    // control under an arrow counts as outside.
                    QRect room = page->rect();
                    for (bool right : {false, true}) {
                        CRibbonScrollArrow* a = page->ScrollArrow(right);
                        QVERIFY2(a, qPrintable(where));
                        if (a->isHidden()) continue;
                        QVERIFY2(page->rect().contains(a->geometry()), qPrintable(where));
                        if (right)
                            room.setRight(a->x() - 1);
                        else
                            room.setLeft(a->geometry().right() + 1);
                    }
                    const auto kids = page->children();
                    for (std::size_t i = 0; i < page->Def().controls.size(); ++i) {
                        const RibbonControlDef& c = page->Def().controls[i];
                        // The close button and the separators are not expected to move with the
                        // groups, so they are not counted.
                        if (c.kind == RibbonControlKind::CloseButton || c.kind == RibbonControlKind::Separator)
                            continue;
                        QWidget* w = page->findChild<QWidget*>(QString::number(c.id));
                        QVERIFY2(w, qPrintable(where + " " + QString::number(c.id)));
                        // Takes the index into the page's control table, not the control id.
                        const int g = page->GroupOf(i);
                        QVERIFY(g >= 0 && g < n);
                        // isHidden() reads the widget's own state, so the result does not change
                        // if a parent happens to be off screen.
                        if (w->isHidden()) {
                            ++hidden[static_cast<std::size_t>(g)];
                            continue;
                        }
                        ++shown[static_cast<std::size_t>(g)];
                        QVERIFY2(room.contains(w->geometry()), qPrintable(QString("%1: %2 at %3..%4 outside %5..%6")
                                                                              .arg(where)
                                                                              .arg(c.id)
                                                                              .arg(w->x())
                                                                              .arg(w->geometry().right())
                                                                              .arg(room.left())
                                                                              .arg(room.right())));
                    }
                    for (int g = 0; g < n; ++g) {
                        const auto gi = static_cast<std::size_t>(g);
                        // A group with both shown and hidden controls has been cut in two, which
                        // is what scrolling by whole groups rules out.
                        QVERIFY2(!(shown[gi] && hidden[gi]), qPrintable(where + " cuts group " + QString::number(g)));
                        const bool in = g >= page->FirstShownGroup() && g <= page->LastShownGroup();
                        // The groups on screen have to be exactly the unbroken range that the page
                        // reports.
                        QCOMPARE(shown[gi] > 0, in);
                        if (in) seen[gi] = true;
                    }
                    // An arrow is there precisely when groups remain on its side: on the first
                    // group the left one goes, on the last the right one.
                    QCOMPARE(page->ScrollArrow(false)->isHidden(), page->FirstShownGroup() == 0);
                    QCOMPARE(page->ScrollArrow(true)->isHidden(), page->LastShownGroup() == n - 1);
                };
                check(at);
                if (!narrow) {
                    QCOMPARE(page->FirstShownGroup(), 0);
                    QCOMPARE(page->LastShownGroup(), n - 1);
                    continue;
                }
                // A narrow page starts at its first group, so at least the last one has to be off
                // screen before any click.
                QVERIFY2(page->LastShownGroup() < n - 1, qPrintable(at));
                // The right arrow, clicked as a person does, until it goes.
                for (int clicks = 0; !page->ScrollArrow(true)->isHidden(); ++clicks) {
                    // A click has to bring on at least one more group, so n clicks without
                    // reaching the end mean that the scrolling is stuck. This also keeps the loop
                    // from running forever.
                    QVERIFY2(clicks < n, qPrintable(at));
                    CRibbonScrollArrow* right = page->ScrollArrow(true);
                    QTest::mouseClick(right, Qt::LeftButton, {}, right->rect().center());
                    check(at + QString(" after %1 clicks").arg(clicks + 1));
                }
                QCOMPARE(page->LastShownGroup(), n - 1);
                QVERIFY2(std::all_of(seen.begin(), seen.end(), [](bool b) { return b; }), qPrintable(at));
                // The last button of the page is there and sends its command.
                CStyleButton* last = page->Buttons().back();
                QVERIFY2(!last->isHidden(), qPrintable(at));
                main_->received.clear();
                QTest::mouseClick(last, Qt::LeftButton, {}, last->rect().center());
                QVERIFY2(main_->Commands().size() == 1, qPrintable(at));
                // Widening the window brings the first groups back.
                main_->resize(2400, 400);
                // The main window has no layout that would stretch the bar, so the bar is resized
                // by hand after the window.
                bar_->setGeometry(0, 0, 2400, bar_->height());
                QCOMPARE(page->FirstShownGroup(), 0);
                QCOMPARE(page->LastShownGroup(), n - 1);
                QVERIFY(page->ScrollArrow(false)->isHidden() && page->ScrollArrow(true)->isHidden());
                main_->resize(width, 400);
                bar_->setGeometry(0, 0, width, bar_->height());
                // Narrowing again starts from the first group and does not return to the earlier
                // scroll position.
                QCOMPARE(page->FirstShownGroup(), 0);
                check(at + " narrowed again");
            }
            // The next width makes a bar of its own, and two bars would overlap in the same main
            // window.
            delete bar_;
            bar_ = nullptr;
        }
        // The home page is wider than a 1280-pixel window with these fonts,
        // so the scrolling is what shows its last groups.
        QVERIFY(scrolled1280 > 0);
    }

    // A pop-up page no wider than the main window, scrolled the same way.
    void aPopupPageKeepsInsideANarrowWindow() {
        // Narrower than the home page's content, and set before MakeBar, so the pop-up is placed
        // with this limit.
        main_->resize(1000, 400);
        QVERIFY(MakeBar(1));
        ClickTab(0);
        CRibbonTablePage* page = PageOf(0);
        QVERIFY(page && page->isVisible());
        QWidget* popup = bar_->PopupWindow(0);
        QVERIFY(popup && popup->isVisible());
        // The pop-up adds a frame to the page, so the page itself has to be narrower still.
        QVERIFY(popup->width() <= main_->frameGeometry().width());
        QVERIFY(page->ContentWidth() > page->width());
        QVERIFY(!page->ScrollArrow(true)->isHidden());
        QVERIFY(!page->CloseButton()->isHidden());
        // The close button stays while the groups scroll, so it needs a place inside the page that
        // the right arrow does not cover.
        QVERIFY(page->CloseButton()->geometry().right() < page->width());
        QVERIFY(!page->CloseButton()->geometry().intersects(page->ScrollArrow(true)->geometry()));
    }

    void logoPaintsOnlyOnceLoaded() {
        QVERIFY(MakeBar(0));
        CRibbonTablePage* page = PageOf(0);
        // Taken before the logo is read, as the picture to compare with. Nothing else changes
        // between the two grabs.
        const QImage before = page->grab().toImage();
        semi_->ReadBkgLogoImage();
        QVERIFY(*semi_->GetBkgLogoPtrPtr() != nullptr);
        // Grabbing paints the page again, and loading the logo alone has to be enough for it to
        // appear.
        const QImage after = page->grab().toImage();
        QVERIFY(before != after);
        const QImage logo = RibbonLogoImage();
        QCOMPARE(logo.size(), QSize(92, 42));
    }
};

int main(int argc, char** argv) { return lumivex::test::RunQtTests<QtRibbon>(argc, argv, "qt-ribbon"); }

#include "test_qt_ribbon.moc"
