/*
 * Puts up a file-open dialog by one of three routes and returns 1 if files were chosen, 0 if not.
 * Two static hooks, shared by all instances, are looked up on each call: the thumbnail factory
 * serves the types that want it, then comes the plain dialog hook, and with neither set the
 * library's own file name dialog is used. The results go back through the caller's param.
 */
#include "qorthm_dialogs/qt/FileDlgEx.h"

#include "qorios/FileFilters.h"
#include "qorios/qt/FileNameDialogs.h"
#include "qorthm/FileOpenRoute.h"

namespace {

// Built on first use, so it can be set even from another file's static initialiser.
CFileDlgEx::ThumbnailDialogFactory& Factory() {
    static CFileDlgEx::ThumbnailDialogFactory factory;
    return factory;
}

CFileDlgEx::PlainDialog& Plain() {
    static CFileDlgEx::PlainDialog dialog;
    return dialog;
}

}  // namespace

void CFileDlgEx::SetThumbnailDialogFactory(ThumbnailDialogFactory factory) { Factory() = std::move(factory); }

bool CFileDlgEx::HasThumbnailDialog() { return static_cast<bool>(Factory()); }

void CFileDlgEx::SetPlainDialog(PlainDialog dialog) { Plain() = std::move(dialog); }

int CFileDlgEx::FileOpenDialog(tagFileOpenParam* param) {
    if (!param) return 0;
    const lumivex::thm::FileOpenRoute route = lumivex::thm::GetFileOpenRoute(param->nType);
    if (Factory() && lumivex::thm::WantsThumbnailDialog(param->nType)) {
        ThumbnailRequest request;
        request.manager = m_pManager;
        request.title = lumivex::GetReadFileDialogTitle(route.titleFlag);
        request.files = &param->arrFile;
        request.regKey = param->strRegKey;
        request.regKeyPath = param->strRegKeyPath;
        request.regValue = param->strRegValue;
        // The request asks the opposite question, hence the swap: bMultiSelect 1 gives
        // singleSelect 0.
        request.singleSelect = param->bMultiSelect ? 0 : 1;
        request.byExtension = route.byExtension;
        request.fileType = param->pnFileType;
        return Factory()(request) ? 1 : 0;
    }
    const PlainDialog& plain = Plain();
    const int chosen = plain ? plain(param->arrFile, route.fileList, param->nDirType, route.byExtension,
                                     param->pnFileType, param->bMultiSelect)
                             : lumivex::GetOpenImageFileName(param->arrFile, route.fileList, param->nDirType,
                                                             route.byExtension, param->pnFileType, param->bMultiSelect);
    return chosen ? 1 : 0;
}
