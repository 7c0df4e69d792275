// The thumbnail browser's copy of the photo-information table: every file
// of the folder, one field per shown column, in view order, as text for the
// clipboard, with the separator, quoting and full-path settings of
// "Dialog\Environment".
#pragma once

#include "qorthm/Export.h"

#include <string>

class CPhotoInfo;

namespace lumivex::thumb {

struct CopySettings {
    std::string separator = "\t";
    bool quote = false;
    bool fullPath = false;
};

// "ClipCopy_InsertChar" by its lower-cased text: "comma", "tab", "space",
// else the stored text itself.
QORTHM_EXPORT std::string SeparatorOf(const std::string& stored);
QORTHM_EXPORT CopySettings ReadCopySettings();

// The header line and one line per view row, each ending with CR LF. A
// field holding the separator is enclosed in double quotes when quoting is
// on, its own double quotes doubled; with the full path the file name is
// prefixed by the folder and one "/".
QORTHM_EXPORT std::string BuildCopyText(const CPhotoInfo& info, const CopySettings& settings, int english);

// The message shown after the copy.
inline constexpr const char* kCopiedMessage = "クリップボードへ撮影情報をコピーしました";

}  // namespace lumivex::thumb
