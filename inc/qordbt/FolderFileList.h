// The files of one folder that a batch dialog offers for dragging onto its
// table: the regular files whose extension matches (without regard to case;
// "*" matches every file), optionally only those the program can open as
// images, sorted by name. The folder is kept with a trailing "/" once a
// non-empty folder was listed; listing the empty name empties the list and
// keeps the folder.
#pragma once

#include "qordbt_core/Export.h"

#include <string>
#include <vector>

namespace lumivex::bt {

class QORDBT_CORE_EXPORT FolderFileList {
public:
    // The extension without its full stop; relist: list the folder again.
    void Ext(const std::string& extension, bool imageCheck, bool relist);
    // The number of matching files, those the image check left out counted
    // too (folders never); 0 for the empty name or a folder that cannot be
    // read.
    int Dir(const std::string& folder);
    // The folder, a "/" when it lacks one, and the name of item index.
    std::string GetFileName(int index) const;

    const std::vector<std::string>& Names() const { return names_; }
    const std::string& Folder() const { return folder_; }
    const std::string& Extension() const { return extension_; }

private:
    std::string extension_ = "*";
    std::string folder_;
    bool imageCheck_ = false;
    std::vector<std::string> names_;
};

}  // namespace lumivex::bt
