// Which file dialog a purpose of the open-file front shows: the thumbnail
// browser or the plain dialog of the file front, by the purpose and its
// program-wide setting.
#pragma once

#include "qorthm/Export.h"

namespace lumivex::thm {

// Purposes of the open-file front.
namespace FileOpenType {
inline constexpr int kOpen = 0, kReference = 1, kOpenAsType = 2, kPhotoCd = 3, kUnsignedFits = 4, kByteImage = 5;
}  // namespace FileOpenType

struct FileOpenRoute {
    const char* setting;  // boolean in "General" (default yes); null: always the plain dialog
    int titleFlag;        // GetReadFileDialogTitle's flag
    int byExtension;      // the chosen type is read from the file list
    int fileList;         // the plain dialog's type selector
};

// A purpose outside 1 to 5 is the plain open (0).
QORTHM_EXPORT FileOpenRoute GetFileOpenRoute(int type);
// Whether the thumbnail browser is wanted for the purpose: never for 3 to
// 5, else the purpose's setting.
QORTHM_EXPORT int WantsThumbnailDialog(int type);

}  // namespace lumivex::thm
