/*
 * Shows one of two ribbon bars at the top of the main window, or neither, and turns their messages
 * into commands of the frame. Create builds both bars; from then on type_ decides, with 0 and 1
 * serving also as the indexes of the bars and 2 hiding both. The menu commands and the pin go
 * through SetDisplayType, which stores the type and calls Apply to set the bars up afresh. Keys
 * handed on to the frame are matched against its shortcuts in eventFilter.
 */
#include "lumivex/qt/FrameRibbon.h"

#include "lumivex/qt/MainFrame.h"
#include "qorrbn/qt/DlgRibbon.h"
#include "qorrbn/qt/RibbonGroupWnd.h"
#include "qorrbn/qt/SemiDlg.h"
#include "qorcst/qt/QorStyle.h"
#include "qorcst/Theme.h"
#include "qorreg/Registry.h"

#include <QAction>
#include <QCursor>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QLayout>
#include <QPainter>
#include <QToolBar>

namespace lumivex {
namespace {

// The row that holds a bar: no panel or handle of a tool bar of its own,
// only the bar's background around it.
class RibbonDock : public QToolBar {
public:
    explicit RibbonDock(QWidget* parent) : QToolBar(parent) {
        setMovable(false);
        setFloatable(false);
        setContentsMargins(0, 0, 0, 0);
        if (layout()) {
            layout()->setContentsMargins(0, 0, 0, 0);
            layout()->setSpacing(0);
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), theme::IsDark(theme::ReadColorScheme()) ? ToQColor(theme::kBackground)
                                                                   : palette().color(QPalette::Window));
    }
};

}  // namespace

CFrameRibbon::CFrameRibbon(CMainFrame& frame, StateSource state)
    : frame_(frame), state_(std::move(state)), semi_(std::make_unique<CSemiDlg>()) {}

CFrameRibbon::~CFrameRibbon() {
    // The registration is withdrawn only if it is still this object's own, so a ribbon registered
    // since then keeps its place.
    if (RibbonMainWindow() == handle()) SetRibbonMainWindow({});
    // The pages go before the bars that hold them.
    semi_.reset();
}

bool CFrameRibbon::Create() {
    for (int popup = 0; popup < 2; ++popup) {
        auto* dock = new RibbonDock(&frame_);
        dock->setObjectName(popup ? QStringLiteral("RibbonPopup") : QStringLiteral("RibbonAlways"));
        auto* bar = new CDlgRibbon(dock);
        if (!bar->Create(dock, popup)) return false;
        dock->addWidget(bar);
        frame_.addToolBar(Qt::TopToolBarArea, dock);
        if (popup == 0) frame_.addToolBarBreak(Qt::TopToolBarArea);
        // Both rows stay hidden until Apply shows the one that fits the stored type.
        dock->hide();
        bars_[popup] = bar;
        docks_[popup] = dock;
    }
    menu_ = new QMenu(&frame_);
    for (int id : {ID_RIBBON_ALWAYS, ID_RIBBON_POPUP, ID_RIBBON_NONE}) {
        if (QAction* a = frame_.CommandAction(id)) {
            a->setCheckable(true);
            menu_->addAction(a);
        }
        // The type is derived from the id, so the three ids must be consecutive in this order:
        // ID_RIBBON_NONE has to give 2.
        frame_.SetCommandHandler(id, [this, id] { SetDisplayType(id - ID_RIBBON_ALWAYS); });
    }
    if (QMdiArea* mdi = frame_.MdiArea()) connect(mdi, &QMdiArea::subWindowActivated, this, [this] { UpdateRibbon(); });
    SetRibbonMainWindow(handle());
    SetRibbonKeyTarget(&frame_);
    frame_.installEventFilter(this);
    int type = 0;
    CRegistry::Read("General", "RibbonBarType", 0, &type, CRegistry::TYPE_INT);
    type_ = type >= 0 && type <= 2 ? type : 0;
    Apply();
    return true;
}

void CFrameRibbon::SetDisplayType(int type) {
    // type_ later serves as an array index, so a value outside 0 to 2 becomes 0; a call with 5
    // also stores 0.
    type_ = type >= 0 && type <= 2 ? type : 0;
    // The setting keeps the choice for the next start; failing to store it
    // leaves this session's choice in force.
    (void)CRegistry::Write("General", "RibbonBarType", type_, CRegistry::TYPE_INT);
    Apply();
}

void CFrameRibbon::Apply() {
    // Every switch starts without pages and pop-up windows.
    semi_->Init();
    for (int popup = 0; popup < 2; ++popup) {
        if (!bars_[popup]) continue;
        (void)bars_[popup]->Init(semi_.get());
        // Type 2 equals neither index, so both rows are hidden.
        docks_[popup]->setVisible(type_ == popup);
    }
    for (int id : {ID_RIBBON_ALWAYS, ID_RIBBON_POPUP, ID_RIBBON_NONE})
        if (QAction* a = frame_.CommandAction(id)) a->setChecked(id - ID_RIBBON_ALWAYS == type_);
    if (CDlgRibbon* bar = ShownBar()) {
        bar->InitialView();
        UpdateRibbon();
    }
}

CDlgRibbon* CFrameRibbon::Bar(int popup) const { return popup == 0 || popup == 1 ? bars_[popup].data() : nullptr; }

CDlgRibbon* CFrameRibbon::ShownBar() const { return type_ == 2 ? nullptr : bars_[type_].data(); }

void CFrameRibbon::UpdateRibbon() {
    CDlgRibbon* bar = ShownBar();
    if (!bar) return;
    tagRibbonBarUpdateCtrlInfo info;
    // Without a state source only the document flag is filled in: 1 while the MDI area has an
    // active window, otherwise 0.
    if (state_)
        info = state_();
    else
        info.bDocument = frame_.MdiArea() && frame_.MdiArea()->activeSubWindow() ? 1 : 0;
    bar->Update(&info);
}

bool CFrameRibbon::eventFilter(QObject* watched, QEvent* e) {
    // Only the keys sent on by a page: the frame's own keys went through its
    // shortcuts already.
    if (watched != &frame_ || e->type() != QEvent::KeyPress || e->spontaneous()) return false;
    const auto* key = static_cast<QKeyEvent*>(e);
    const QKeySequence pressed(key->keyCombination());
    for (QAction* a : frame_.findChildren<QAction*>()) {
        if (!a->isEnabled()) continue;
        for (const QKeySequence& s : a->shortcuts()) {
            // The pressed key is a single combination, so a shortcut of several strokes cannot
            // match. The first enabled action that matches is run, and returning true stops the
            // event there.
            if (s.matches(pressed) == QKeySequence::ExactMatch) {
                a->trigger();
                return true;
            }
        }
    }
    return false;
}

msg::LRESULT CFrameRibbon::on_message(std::uint32_t message, msg::WPARAM wparam, msg::LPARAM) {
    if (message == WM_UPDATE_RIBBON_STATE) {
        UpdateRibbon();
        return 0;
    }
    if (message == WM_RIBBON_PIN_MENU) {
        if (menu_) menu_->popup(QCursor::pos());
        return 0;
    }
    if (message != WM_COMMAND) return 0;
    // The low 16 bits hold the id; the bits above, where WM_COMMAND carries a notification code,
    // are dropped, so 0x10005 gives 5.
    const int id = static_cast<int>(wparam & 0xFFFFu);
    if (id == IDC_RIBBON_PUSHPIN) {
        // The pin switches between types 0 and 1, and from type 2 it leads to 0.
        SetDisplayType(type_ == 0 ? 1 : 0);
        return 0;
    }
    QAction* action = frame_.CommandAction(id);
    if (action && action->isEnabled()) action->trigger();
    return 0;
}

}  // namespace lumivex
