// CSemiDlg: the group-page manager. It makes the page of a tab type the
// first time a bar asks for it (as a child of that bar or of its pop-up
// window), keeps it, shows, hides and deletes it, and owns the background
// logo that the pages and the tab row paint.
//
// The main window owns one manager, shared by its two bars, and calls Init
// (which deletes every page) before it binds the bars again; the pages are
// then made anew under the bar that is shown. A page deleted with its Qt
// parent is forgotten, never deleted twice.
#pragma once

#include "qorrbn/Export.h"
#include "qorrbn/RibbonState.h"

#include <QImage>
#include <QPointer>

#include <array>
#include <string>

class QWidget;

namespace lumivex {

class CQorRibbonGroupWnd;
class CRibbonTablePage;

class QORRBN_EXPORT CSemiDlg {
public:
    CSemiDlg();
    ~CSemiDlg();
    CSemiDlg(const CSemiDlg&) = delete;
    CSemiDlg& operator=(const CSemiDlg&) = delete;

    void Init();
    void SetAppDataPath(const std::string& path) { strAppDataPath_ = path; }
    const std::string& AppDataPath() const noexcept { return strAppDataPath_; }

    // The usable page of the type, made on first use with the parent; null
    // when it cannot be made (the next call tries again).
    CQorRibbonGroupWnd* GetDialog(QWidget* parent, int type, int bPopup);
    void Show(int type);
    void Hide(int type);
    bool GetDlgShow(int type) const;
    int CurrentType() const noexcept { return nCurType_; }

    // Loads the logo; without one nothing paints a logo.
    void ReadBkgLogoImage();
    QImage* const* GetBkgLogoPtrPtr() const noexcept { return &pBkgLogo_; }
    // How many page objects were made so far (for the tests of Init).
    int PagesMade() const noexcept { return made_; }

protected:
    bool NewDlg(QWidget* parent, int type, int bPopup);
    void DeleteDlg();
    void StInit();

private:
    int nCurType_ = 0;
    QImage* pBkgLogo_ = nullptr;
    std::array<QPointer<CRibbonTablePage>, kRibbonTabCount> pDialog_{};
    std::array<QPointer<CRibbonTablePage>, kRibbonTabCount> pDialogAlloc_{};
    std::string strAppDataPath_;
    int made_ = 0;
};

}  // namespace lumivex

using lumivex::CSemiDlg;
