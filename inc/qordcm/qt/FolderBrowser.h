// CFolderBrowser: the choice of a folder in a non-native directory dialog
// captioned "フォルダの選択", with the prompt above the folders and a status
// line of the current folder shortened from the left (ShortenFolderStatus).
// The result is empty for a cancel, a folder outside the root or a path
// that does not exist; an empty root allows every folder.
#pragma once

#include "qordcm/Export.h"

#include <string>

class QFileDialog;
class QWidget;

namespace lumivex {

class QORDCM_EXPORT CFolderBrowser {
public:
    // The browse flags of the batch dialogs: new dialog style, status text.
    static constexpr unsigned kNewDialogStyle = 0x40;
    static constexpr unsigned kStatusText = 0x4;

    CFolderBrowser() = default;
    virtual ~CFolderBrowser() = default;

    std::string BrowseForFolder(QWidget* owner, std::string start, std::string root, std::string prompt,
                                unsigned flags);
    // Whether the path is an existing folder inside the root.
    static bool Accepts(const std::string& path, const std::string& root);
    // Made before the dialog runs, for a caller's test (null when none).
    static QFileDialog* Current() noexcept { return current_; }

private:
    static QFileDialog* current_;
};

}  // namespace lumivex
