// Full-screen display of the main window: the bars go, the window covers
// the screen with a black client area, and the active child window is
// maximised. Leaving gives back exactly what was there: the bars that were
// visible, the client area's colour and a child window that was not
// maximised before (one that was stays so).
#pragma once

#include "lumivex_app/Export.h"

#include <QBrush>
#include <QPointer>
#include <QWidget>

#include <vector>

class QMdiSubWindow;

namespace lumivex {

class CMainFrame;

class LUMIVEX_APP_EXPORT CFullScreen {
public:
    explicit CFullScreen(CMainFrame& frame) : frame_(frame) {}

    bool IsOn() const noexcept { return on_; }
    void Enter();
    void Leave();
    void Toggle() { on_ ? Leave() : Enter(); }
    // The child window full screen maximised (null when it was maximised
    // already, or none).
    QMdiSubWindow* MaximisedChild() const { return maximised_; }

private:
    CMainFrame& frame_;
    bool on_ = false;
    std::vector<QPointer<QWidget>> hidden_;
    QPointer<QMdiSubWindow> maximised_;
    QBrush background_;
};

}  // namespace lumivex
