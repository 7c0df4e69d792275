// CDlgRibbon: the ribbon bar at the top of the main window: a tab row of 13
// tabs, the push pin at the right end of the row, and either the selected
// tab's page docked below the row (always-shown mode, bPopup 0) or a
// frameless pop-up window with the page below the tab (pop-up mode,
// bPopup 1), which closes when it loses activation.
//
// The bar asks the manager (CSemiDlg) for a tab's page the first time the
// tab is selected, passes the state record on to its pages, and sends the
// main window the push pin's command 17300 (left click) and
// WM_RIBBON_PIN_MENU (right click). It carries out no command itself.
#pragma once

#include "qorrbn/Export.h"
#include "qorrbn/RibbonRules.h"
#include "qorrbn/RibbonState.h"
#include "qorcst/qt/QorControls.h"
#include "qorcst/Theme.h"

#include <QPointer>
#include <QTabBar>
#include <QWidget>

#include <array>
#include <functional>
#include <vector>

namespace lumivex {

class CDlgRibbon;
class CQorRibbonGroupWnd;
class CSemiDlg;

// The 13 points of a tab with its two top corners cut by three pixels.
QORRBN_EXPORT std::array<Point, 13> MakeTabOutline(const Rect& r);

// The tab row. It keeps its own selection, which may be none (-1): a press
// on another tab selects it; in pop-up mode hovering over another tab while
// one is selected selects that one.
class QORRBN_EXPORT CRibbonTabCtrl : public QTabBar, public CQorDialogBase {
    Q_OBJECT
public:
    explicit CRibbonTabCtrl(QWidget* parent = nullptr);

    int Selection() const noexcept { return sel_; }
    // -1 clears it; no notice is sent.
    void SetSelection(int index);

    int bHoverSelect = 0;
    QImage* const* ppBkgLogo = nullptr;
    double dRatio = 1.0;
    int tabHeight = 20;
    QImage iconStrip;  // scaled, pure red transparent

signals:
    // The selection changed by the user (press or hover).
    void selectionChanged();

protected:
    QSize tabSizeHint(int index) const override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent*) override;

private:
    void PaintDarkTabs(QPainter& p);
    int sel_ = -1;
};

// The push pin: a bitmap button whose right click asks the main window for
// the display-type menu.
class QORRBN_EXPORT CPushPinButton : public CQorBitmapButton {
    Q_OBJECT
public:
    explicit CPushPinButton(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* e) override;
};

// The pop-up window of one tab.
class QORRBN_EXPORT CDlgPopupRibbon : public QWidget, public CQorDialogBase {
    Q_OBJECT
public:
    explicit CDlgPopupRibbon(QWidget* parent);
    void SetRibbon(CDlgRibbon* ribbon) { pRibbon_ = ribbon; }

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent*) override;

private:
    QPointer<CDlgRibbon> pRibbon_;
};

class QORRBN_EXPORT CDlgRibbon : public QWidget, public CQorDialogBase {
    Q_OBJECT
public:
    explicit CDlgRibbon(QWidget* parent = nullptr);
    ~CDlgRibbon() override;

    // Builds the tab row, the push pin and the hidden menu button in the
    // mode given; the parent is the main window.
    bool Create(QWidget* parent, int bPopup);
    // False without Create. Binds the manager and forgets every page and
    // pop-up window; the main window calls it after the manager's Init.
    bool Init(CSemiDlg* semiDlg);
    void InitialView();
    // Copies the record (when given) and passes the kept copy to every page.
    void Update(const tagRibbonBarUpdateCtrlInfo* info);
    void HidePopup();
    // A pop-up window lost activation or was hidden: closes it when it is the
    // open one.
    void PopupGone(CDlgPopupRibbon* popup);
    bool TabNext();
    bool TabPrev();
    bool TabHome();
    bool TabLast();
    void DisableInhibitOpenTab() noexcept { nInhibitOpenTab_ = -1; }
    void ShowPopupMenu() {}
    void RepositionMenu() {}

    CRibbonTabCtrl* GetTabCtrl() const noexcept { return ctlTab_; }
    QAbstractButton* GetMenuButton() const noexcept { return btnMenu_; }
    CPushPinButton* PushPin() const noexcept { return btnPushPin_; }
    int IsPopupMode() const noexcept { return bPopup_; }
    int CurrentTab() const noexcept { return nCurTab_; }
    int InhibitedTab() const noexcept { return nInhibitOpenTab_; }
    CQorRibbonGroupWnd* Page(int tab) const;
    QWidget* PopupWindow(int tab) const;
    const tagRibbonBarUpdateCtrlInfo& Info() const noexcept { return info_; }
    double Ratio() const noexcept { return dRatio_; }
    // The screens' available rectangles; by default those of the current
    // screens, asked anew at each placement.
    void SetScreenSource(std::function<std::vector<Rect>()> source) { screens_ = std::move(source); }
    // The device dots per inch the bar is built for; by default its logical
    // dots per inch.
    void SetDeviceDpi(int dpi) { dpi_ = dpi; }

    // The selection change of the tab row.
    void OnTabSelChange();
    // Places the page (docked) or the pop-up window (pop-up mode).
    void FitParentSize();
    void RepositionPushPin();

    // The bar takes the width it is given.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    void DeletePopups();
    void SelectAndChange(int index);

    int bPopup_ = 0;
    int nInhibitOpenTab_ = -1;
    int nCurTab_ = 0;
    double dRatio_ = 1.0;
    std::array<QPointer<CQorRibbonGroupWnd>, kRibbonTabCount> pGroupWnd_{};
    std::array<QPointer<CDlgPopupRibbon>, kRibbonTabCount> pPopupWnd_{};
    CSemiDlg* pSemiDlg_ = nullptr;
    CRibbonTabCtrl* ctlTab_ = nullptr;
    tagRibbonBarUpdateCtrlInfo info_{};
    CPushPinButton* btnPushPin_ = nullptr;
    QSize sizePushPin_{18, 18};
    CQorBitmapButton* btnMenu_ = nullptr;
    QSize sizeMenu_{18, 18};
    bool created_ = false;
    int dpi_ = 0;
    std::function<std::vector<Rect>()> screens_;
};

}  // namespace lumivex

using lumivex::CDlgPopupRibbon;
using lumivex::CDlgRibbon;
using lumivex::CPushPinButton;
using lumivex::CRibbonTabCtrl;
