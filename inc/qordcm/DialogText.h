// The texts of the dialog library's string table (UTF-8), loaded by id.
#pragma once

#include "qordcm_core/Export.h"

#include <string>

namespace lumivex::dcm {

enum TextId : int {
    IDS_MAKING_UNDO = 7102,        // progress caption of the undo copy
    IDS_PREPARING = 7103,          // progress caption of the selection restore
    IDS_ALIGN_NO_MEMORY = 7104,    // the star alignment's memory message (%s, %d x %d)
    IDS_OUT_OF_MEMORY = 7106,      // the one out-of-memory message of every base
    IDS_PREVIEW_RESTORING = 7107,  // progress caption when a preview is undone
    IDS_NOT_ON_MEMORY = 7108,      // question: run without preview?
    IDS_PARAM_GENERAL = 7181,      // parameter-file section
    IDS_PARAM_FILE_ID = 7182,
    IDS_PARAM_FILE_VERSION = 7183,
    IDS_PARAM_FILE_OWNER = 7185,
    IDS_GRAPH2D_CAPTURE = 7162,    // caption of the profile graph's new-image dialog
    IDS_GRAPH2D_FORMAT = 7179,     // original format of a profile graph's image
    IDS_GRAPH3D_CAPTURE = 7235,    // caption of the surface graph's new-image dialog
    IDS_GRAPH3D_FORMAT = 7236,     // original format of a surface graph's image
    IDS_PREVIEW_NO_MEMORY = 7239,  // the preview stops for want of memory
    IDS_FILE_NOT_SAVED = 7240,     // a workflow step names an unsaved file (%s)
    IDS_REST_UNDER_MINUTE = 7288,
    IDS_REST_OVER_TEN_HOURS = 7289,
    IDS_REST_HOURS_MINUTES = 7290,  // %d hours %d minutes
    IDS_REST_MINUTES = 7291,        // %d minutes
    IDS_REST_UNDER_30_SECONDS = 7292,
    IDS_ASK_CANCEL = 7293,
    IDS_REST_UNKNOWN = 7294,
};

// The text of the id; empty for an unknown id.
QORDCM_CORE_EXPORT const std::string& LoadString(int id);

// Texts without an id of their own.
inline constexpr const char* kOkRecording = "OK (記録中)";
inline constexpr const char* kCaptionTitle = " [ %s ]";
// The question before an operation that cannot work through a mask (%s the
// operation's name).
inline constexpr const char* kAskRemoveMask =
    "マスクが設定されている画像に%sを行うことはできません。\nマスクを解除しますか？";
inline constexpr const char* kAskRemoveSelection =
    "選択領域が設定されている画像に画像マスクを設定することはできません。\n選択領域を解除しますか？";
inline constexpr const char* kSelectionOperation = "領域選択";
inline constexpr const char* kParamFileOwner = "Lumivex";
inline constexpr const char* kProcessing = "処理中...";

}  // namespace lumivex::dcm
