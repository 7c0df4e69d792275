/*
 * Manages the ribbon pages, at most one per tab type, and builds each when GetDialog first asks
 * for it. pDialogAlloc_ is the list used for deletion and pDialog_ the one used for lookup; NewDlg
 * fills both only after a page was created. The pages share one logo through the address of
 * pBkgLogo_.
 */
#include "qorrbn/qt/SemiDlg.h"

#include "qorrbn/qt/RibbonArt.h"
#include "qorrbn/qt/RibbonGroupWnd.h"

namespace lumivex {

CSemiDlg::CSemiDlg() = default;

CSemiDlg::~CSemiDlg() {
    // The pages read the logo through this object, so they go before it does.
    DeleteDlg();
    delete pBkgLogo_;
}

void CSemiDlg::Init() { DeleteDlg(); }

CQorRibbonGroupWnd* CSemiDlg::GetDialog(QWidget* parent, int type, int bPopup) {
    // Recorded before the range check, so even a refused type becomes the current one.
    nCurType_ = type;
    if (type < 0 || type >= kRibbonTabCount) return nullptr;
    const auto t = static_cast<std::size_t>(type);
    // An existing page is returned as it is: parent and bPopup count only when it is built.
    if (!pDialog_[t] && !NewDlg(parent, type, bPopup)) return nullptr;
    CRibbonTablePage* page = pDialog_[t].data();
    return page && page->HasWindow() ? page : nullptr;
}

void CSemiDlg::Show(int type) {
    nCurType_ = type;
    if (type < 0 || type >= kRibbonTabCount) return;
    // Shows only a page already built; GetDialog must have made it.
    if (CRibbonTablePage* page = pDialog_[static_cast<std::size_t>(type)].data()) page->Show();
}

void CSemiDlg::Hide(int type) {
    nCurType_ = type;
    if (type < 0 || type >= kRibbonTabCount) return;
    if (CRibbonTablePage* page = pDialog_[static_cast<std::size_t>(type)].data()) page->Hide();
}

bool CSemiDlg::GetDlgShow(int type) const {
    if (type < 0 || type >= kRibbonTabCount) return false;
    const CRibbonTablePage* page = pDialog_[static_cast<std::size_t>(type)].data();
    return page && page->HasWindow() && page->isVisible();
}

bool CSemiDlg::NewDlg(QWidget* parent, int type, int bPopup) {
    if (type < 0 || type >= kRibbonTabCount) return false;
    const auto t = static_cast<std::size_t>(type);
    // A page object left from a failed attempt is replaced.
    delete pDialogAlloc_[t].data();
    std::unique_ptr<CRibbonTablePage> page = NewRibbonPage(type);
    if (!page) return false;
    ++made_;
    // Set before Create, so the first paint can already find the logo.
    page->SetBkgLogoPtrPtr(&pBkgLogo_);
    if (!page->Create(parent, bPopup)) return false;  // the object dies here, its message shown
    pDialogAlloc_[t] = page.get();
    pDialog_[t] = page.release();  // owned by the manager, parented for painting
    return true;
}

void CSemiDlg::DeleteDlg() {
    for (std::size_t t = 0; t < pDialogAlloc_.size(); ++t) {
        // The entry is null if the page's Qt parent deleted it first, which prevents a second
        // delete.
        if (CRibbonTablePage* page = pDialogAlloc_[t].data()) {
            page->Delete();
            delete page;
        }
        pDialogAlloc_[t] = nullptr;
    }
    StInit();
}

void CSemiDlg::StInit() {
    for (auto& p : pDialog_) p = nullptr;
}

void CSemiDlg::ReadBkgLogoImage() {
    delete pBkgLogo_;
    // Must be null before the early return, or the pages would paint from a deleted image.
    pBkgLogo_ = nullptr;
    QImage logo = RibbonLogoImage();
    if (logo.isNull()) return;
    pBkgLogo_ = new QImage(std::move(logo));
}

}  // namespace lumivex
