/*
 * Switches the frame to full screen and back: Enter saves what it changes in members, and Leave
 * restores from them and empties the window pointers, so the two must alternate, which on_
 * enforces.
 */
#include "FullScreen.h"

#include "lumivex/qt/MainFrame.h"

#include <QDockWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QToolBar>

namespace lumivex {

void CFullScreen::Enter() {
    // A second Enter would save the black brush as the background and forget the bars hidden by
    // the first.
    if (on_) return;
    on_ = true;
    QMdiArea* area = frame_.MdiArea();
    background_ = area->background();
    area->setBackground(Qt::black);
    // Only what was visible comes back afterwards.
    hidden_.clear();
    QList<QWidget*> bars;
    for (QToolBar* t : frame_.findChildren<QToolBar*>()) bars.push_back(t);
    for (QDockWidget* d : frame_.findChildren<QDockWidget*>()) bars.push_back(d);
    bars.push_back(frame_.statusBar());
    for (QWidget* w : bars) {
        if (w && w->isVisible()) {
            hidden_.emplace_back(w);
            w->hide();
        }
    }
    maximised_.clear();
    if (QMdiSubWindow* child = area->activeSubWindow(); child && !child->isMaximized()) {
        child->showMaximized();
        maximised_ = child;
    }
    frame_.showFullScreen();
}

void CFullScreen::Leave() {
    if (!on_) return;
    on_ = false;
    frame_.MdiArea()->setBackground(background_);
    frame_.showNormal();
    if (maximised_) maximised_->showNormal();
    maximised_.clear();
    // A bar destroyed in the meantime has become a null pointer and is skipped.
    for (const QPointer<QWidget>& w : hidden_) {
        if (w) w->show();
    }
    hidden_.clear();
}

}  // namespace lumivex
