// The main window's ribbon: one group-page manager and the two bars (always
// shown and pop-up), at most one of them shown as General\RibbonBarType
// says (0 always shown, 1 pop-up, 2 no ribbon).
//
// It is the ribbon's message target: a button's WM_COMMAND runs the frame's
// action of that command, and only while the action is enabled (a command
// the frame holds disabled is not executed); 17300 switches between the two
// bars; 24020, 24021 and 24022 choose the display type and keep it in the
// setting; WM_RIBBON_PIN_MENU (1214) shows the display-type menu at the
// pointer; WM_UPDATE_RIBBON_STATE (1215) fills the state record from the
// frame's state and passes it to the shown bar.
#pragma once

#include "lumivex_frame/Export.h"
#include "qorcim/WindowMessage.h"
#include "qorrbn/RibbonState.h"

#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QToolBar>

#include <functional>
#include <memory>

class QAction;

namespace lumivex {

class CDlgRibbon;
class CMainFrame;
class CSemiDlg;

class LUMIVEX_FRAME_EXPORT CFrameRibbon : public QObject, public msg::MessageTarget {
    Q_OBJECT
public:
    using StateSource = std::function<tagRibbonBarUpdateCtrlInfo()>;

    // state fills the record; without one only bDocument is set, while a
    // child window is active.
    CFrameRibbon(CMainFrame& frame, StateSource state);
    void SetStateSource(StateSource state) { state_ = std::move(state); }
    ~CFrameRibbon() override;

    // Makes both bars under the frame and shows the one of the setting; the
    // ribbon's messages come here from now on.
    [[nodiscard]] bool Create();
    // 0, 1 or 2 (any other value counts as 0); writes General\RibbonBarType.
    void SetDisplayType(int type);
    int DisplayType() const noexcept { return type_; }
    void UpdateRibbon();

    CDlgRibbon* Bar(int popup) const;
    CDlgRibbon* ShownBar() const;
    CSemiDlg& Manager() const noexcept { return *semi_; }
    // The display-type menu that the push pin's right click opens.
    QMenu* DisplayTypeMenu() const noexcept { return menu_; }

    msg::LRESULT on_message(std::uint32_t message, msg::WPARAM wparam, msg::LPARAM lparam) override;

protected:
    // The keys a page passes on run the frame's shortcuts, also from a
    // pop-up page, whose window is not the frame's.
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void Apply();

    CMainFrame& frame_;
    StateSource state_;
    std::unique_ptr<CSemiDlg> semi_;
    QPointer<CDlgRibbon> bars_[2];
    QPointer<QToolBar> docks_[2];
    QPointer<QMenu> menu_;
    int type_ = 0;
};

}  // namespace lumivex

using lumivex::CFrameRibbon;
