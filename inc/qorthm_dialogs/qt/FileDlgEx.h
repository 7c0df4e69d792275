// The one front through which the program asks for image files to open or
// to refer to: the thumbnail browser or the plain file dialog, by purpose
// and setting.
#pragma once

#include "qorthm_dialogs/Export.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CVmManager;

class QORTHM_DIALOGS_EXPORT CFileDlgEx {
public:
    using ManagerPtr = std::shared_ptr<CVmManager>;

    struct tagFileOpenParam {
        int nType = 0;                     // purpose (lumivex::thm::FileOpenType)
        int bMultiSelect = 0;              // several files may be chosen
        std::vector<std::string> arrFile;  // out: chosen full paths
        int* pnFileType = nullptr;         // out, purpose 2: the chosen type code
        int nDirType = 0;                  // plain dialog's folder: 0 images, 1 darks, 2 flats, 3 pixel maps
        std::string strRegKey;             // the browser's settings section
        std::string strRegKeyPath;         // where the browser's tree keeps its folder
        std::string strRegValue;           // its value name; empty keeps the browser's default
    };

    // What the thumbnail browser is asked for.
    struct ThumbnailRequest {
        ManagerPtr manager;
        std::string title;
        std::vector<std::string>* files = nullptr;
        std::string regKey;
        std::string regKeyPath;
        std::string regValue;  // empty: the browser's default
        int singleSelect = 0;
        int byExtension = 0;
        int* fileType = nullptr;
    };
    // Runs the browser modally; 1 when it ended with OK.
    using ThumbnailDialogFactory = std::function<int(ThumbnailRequest&)>;
    // The plain dialog (GetOpenImageFileName's arguments).
    using PlainDialog = std::function<int(std::vector<std::string>& paths, int typeSelector, int purpose,
                                          int asGivenFormat, int* type, int multiple)>;

    explicit CFileDlgEx(ManagerPtr manager) : m_pManager(std::move(manager)) {}
    CFileDlgEx(const CFileDlgEx&) = default;
    CFileDlgEx& operator=(const CFileDlgEx&) = default;
    virtual ~CFileDlgEx() = default;

    // 1 when files were chosen (in param->arrFile); 0 when cancelled or for
    // a null block.
    int FileOpenDialog(tagFileOpenParam* param);

    // The thumbnail browser registers itself here; until it does (or with
    // an empty factory) every purpose takes the plain dialog.
    static void SetThumbnailDialogFactory(ThumbnailDialogFactory factory);
    static bool HasThumbnailDialog();
    // Replaces the plain dialog (tests); empty restores the file front's.
    static void SetPlainDialog(PlainDialog dialog);

private:
    ManagerPtr m_pManager;
};
