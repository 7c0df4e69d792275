// The ribbon group pages: the page base CQorRibbonGroupWnd (close button,
// show and hide with the out flag, pop-up closing, keys forwarded to the
// main window, the dark background and the logo) and the thirteen pages,
// each laid out from its command table (RibbonPages.h).
//
// A page lives docked in the ribbon bar or inside one of the bar's pop-up
// windows. A click on a command button clears the out flag, hides a pop-up
// page (and its pop-up window) and then sends the main window the button's
// command synchronously, so the pop-up is gone before the command runs.
#pragma once

#include "qorrbn/Export.h"
#include "qorrbn/RibbonPages.h"
#include "qorrbn/RibbonRules.h"
#include "qorcst/Theme.h"

#include <QAbstractButton>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace lumivex {

class CStyleButton;
class CQorGroupTitle;
class CQorStaticBorder;

// The page font ("MS UI Gothic" at 9 points, as fontconfig resolves it) and
// its dialog base units: the average character width of the 52 Latin
// letters and the character height.
QORRBN_EXPORT QFont RibbonPageFont();
QORRBN_EXPORT QSize RibbonDialogBase(const QFont& font);

// Where the pages send the keys they do not keep: the main window. Null:
// the keys stay with the page.
QORRBN_EXPORT void SetRibbonKeyTarget(QWidget* target);
QORRBN_EXPORT QWidget* RibbonKeyTarget();

// Decides whether a page of a template can be made; by default every one
// can. Lets a test stand for a page whose window cannot be created.
using RibbonPageCreationHook = std::function<bool(int templateId)>;
QORRBN_EXPORT void SetRibbonPageCreationHook(RibbonPageCreationHook hook);

class QORRBN_EXPORT CQorRibbonGroupWnd : public QWidget, public CQorDialogBase {
    Q_OBJECT
public:
    CQorRibbonGroupWnd();
    ~CQorRibbonGroupWnd() override;

    // Makes the page under the parent (hidden). On failure shows "can not
    // Create dialog" and returns false.
    bool Create(int templateId, QWidget* parent, int bPopup);
    void Delete();
    bool HasWindow() const noexcept { return created_; }

    virtual void Show();
    virtual void Hide();
    virtual void Update(const tagRibbonBarUpdateCtrlInfo* info);

    int IsDialogOut() const noexcept { return bDialogOut_; }
    void FalseDialogOut() noexcept { bDialogOut_ = 0; }
    void SetBkgLogoPtrPtr(QImage* const* pp) noexcept { ppBkgLogo_ = pp; }
    int IsPopup() const noexcept { return bPopup_; }
    CStyleButton* CloseButton() const noexcept { return btnClose_; }
    QWidget* ParentWnd() const noexcept { return pParentWnd_; }
    // The width the page's controls take side by side; the bar may give the
    // page less.
    int ContentWidth() const noexcept { return contentWidth_ > 0 ? contentWidth_ : width(); }

    // ESC in a pop-up page and the close button: hides a pop-up page; a
    // docked page ignores it.
    void OnCancel();
    // Enter never closes a page.
    void OnOK() {}

protected:
    // Sets up the close button; false when its images could not be built.
    virtual bool OnInitDialog();
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void childEvent(QChildEvent* e) override;

    // Watches a control's keys (every child of the page is watched).
    void WatchKeys(QObject* control);

    // The number checks of the pages' fields (RibbonRules.h).
    template <class... Args>
    [[nodiscard]] static bool CheckValue(Args&&... args) {
        return ribbon::CheckValue(std::forward<Args>(args)...);
    }

    CStyleButton* btnClose_ = nullptr;
    int contentWidth_ = 0;

private:
    QWidget* pParentWnd_ = nullptr;
    int bPopup_ = 0;
    int bDialogOut_ = 0;
    bool created_ = false;
    QImage* const* ppBkgLogo_ = nullptr;
};

// One of the two arrows a page narrower than its groups shows at its ends.
class QORRBN_EXPORT CRibbonScrollArrow : public QAbstractButton {
    Q_OBJECT
public:
    CRibbonScrollArrow(bool right, int lightScheme, QWidget* parent);
    bool PointsRight() const noexcept { return right_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool right_;
    int lightScheme_;
};

// A page laid out from its command table.
class QORRBN_EXPORT CRibbonTablePage : public CQorRibbonGroupWnd {
    Q_OBJECT
public:
    explicit CRibbonTablePage(eSEMIDLG_TAB_TYPE type);
    ~CRibbonTablePage() override;

    // The page's own template; on failure also its own message.
    bool Create(QWidget* parent, int bPopup);
    void Update(const tagRibbonBarUpdateCtrlInfo* info) override;

    const RibbonPageDef& Def() const noexcept { return def_; }
    // The button of a control id, or null.
    CStyleButton* Button(int id) const;
    const std::vector<CStyleButton*>& Buttons() const noexcept { return buttons_; }
    const std::vector<CQorGroupTitle*>& Titles() const noexcept { return titles_; }
    const std::vector<CQorStaticBorder*>& Separators() const noexcept { return separators_; }

    // A page narrower than its groups shows the groups that fit whole from
    // the first one scrolled to, with an arrow at each end that has groups
    // beyond it; an arrow scrolls by one group. A group is never shown in
    // part, since a cut caption or a half-hidden button reads as another
    // command.
    int GroupCount() const noexcept { return static_cast<int>(groups_.size()); }
    int FirstShownGroup() const noexcept { return firstGroup_; }
    int LastShownGroup() const noexcept { return lastGroup_; }
    // Scrolls by delta groups as far as there are groups beyond the end;
    // false when nothing moved.
    bool ScrollGroups(int delta);
    CRibbonScrollArrow* ScrollArrow(bool right) const noexcept { return right ? arrowRight_ : arrowLeft_; }
    // The group of a control of the table (in table order); -1 for the
    // close button.
    int GroupOf(std::size_t control) const { return control < groupOf_.size() ? groupOf_[control] : -1; }

protected:
    bool OnInitDialog() override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void OnCommand(int command);
    void PlaceGroups();
    // The last group shown when the groups are shown from first on.
    int LastFitting(int first) const;
    // The room kept right of the last group shown.
    int RightReserve(int last) const;

    const RibbonPageDef& def_;
    std::vector<CStyleButton*> buttons_;
    std::vector<const RibbonControlDef*> buttonDefs_;
    std::vector<CQorGroupTitle*> titles_;
    std::vector<CQorStaticBorder*> separators_;
    // Per control of the table: its window, its place in the page laid out
    // whole, its group and whether it is the separator after its group.
    std::vector<QWidget*> windows_;
    std::vector<QRect> places_;
    std::vector<int> groupOf_;
    std::vector<bool> separator_;
    struct GroupSpan {
        int left;
        int right;
    };
    std::vector<GroupSpan> groups_;
    int firstGroup_ = 0;
    int lastGroup_ = -1;
    int arrowWidth_ = 16;
    int closeIndex_ = -1;
    CRibbonScrollArrow* arrowLeft_ = nullptr;
    CRibbonScrollArrow* arrowRight_ = nullptr;
};

#define QORRBN_PAGE(name, type)                          \
    class QORRBN_EXPORT name : public CRibbonTablePage { \
    public:                                              \
        name() : CRibbonTablePage(type) {}               \
    }
QORRBN_PAGE(CDlgGMain, SEMIDLG_TAB_MAIN);
QORRBN_PAGE(CDlgGFile, SEMIDLG_TAB_FILE);
QORRBN_PAGE(CDlgGSelect, SEMIDLG_TAB_SELECT);
QORRBN_PAGE(CDlgGImage, SEMIDLG_TAB_IMAGE);
QORRBN_PAGE(CDlgGCalib, SEMIDLG_TAB_CALIB);
QORRBN_PAGE(CDlgGComposite, SEMIDLG_TAB_COMPOSITE);
QORRBN_PAGE(CDlgGTone, SEMIDLG_TAB_TONE);
QORRBN_PAGE(CDlgGColor, SEMIDLG_TAB_COLOR);
QORRBN_PAGE(CDlgGFilter, SEMIDLG_TAB_FILTER);
QORRBN_PAGE(CDlgGDenoise, SEMIDLG_TAB_DENOISE);
QORRBN_PAGE(CDlgGTool, SEMIDLG_TAB_TOOL);
QORRBN_PAGE(CDlgGDisp, SEMIDLG_TAB_DISP);
QORRBN_PAGE(CDlgGSetting, SEMIDLG_TAB_SETTING);
#undef QORRBN_PAGE

// A new page object of the type's class (not yet created); null outside
// 0 .. 12.
QORRBN_EXPORT std::unique_ptr<CRibbonTablePage> NewRibbonPage(int type);

}  // namespace lumivex
