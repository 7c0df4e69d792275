// The texts of the batch composite library's string table (UTF-8), loaded
// by id.
#pragma once

#include "qordbt_core/Export.h"

#include <string>

namespace lumivex::bt {

enum TextId : int {
    IDS_METHOD_ADD = 11300,
    IDS_METHOD_AVERAGE = 11301,
    IDS_METHOD_MEDIAN = 11302,
    IDS_METHOD_LIGHTEN = 11303,
    IDS_METHOD_DARKEN = 11304,
    IDS_PREVIEW_CAPTION = 11306,
    IDS_PREVIEW_CAPTION_FORMAT = 11307,  // %s：[%s]
    IDS_METHOD_SIGMA = 11308,
    IDS_ITEM_WITHOUT_POINT = 11309,
    IDS_ACTIVE_WITHOUT_POINT = 11310,
    IDS_ACTIVE_WITHOUT_POINT_FILES = 11311,
    IDS_FILES_NEED_ACTIVE = 11312,
    IDS_NOT_SAVEABLE_AS_FITS = 11305,
    IDS_DARK_SIZE_DIFFERS = 11313,
    IDS_FLAT_SIZE_DIFFERS = 11314,
    IDS_OVERWRITE = 11316,
    IDS_OUT_OF_MEMORY = 11317,
    IDS_TARGET_COUNT = 11318,             // [ %d枚 ]
    IDS_RAW_CANCELLED_GO_ON = 11319,      // %s: the file
    IDS_RAW_CANCELLED_LAST = 11322,       // %s: the file
    IDS_DARK_SETTINGS_CANCELLED = 11320,  // %s: the image
    IDS_FLAT_SETTINGS_CANCELLED = 11321,  // %s: the image
    IDS_SAVE_PROGRESS = 11323,            // (処理画像：%d / %d)
    IDS_ABORT = 11330,
    IDS_OK = 11331,
    IDS_STACK_NO_MEMORY = 11333,
    IDS_OVERWRITE_SOURCES = 11334,
    IDS_FILES_MISSING = 11344,  // %s: the paths, each followed by a line feed
    IDS_FILES_EXIST = 11345,    // %s: the names, each followed by a line feed
    IDS_CREATE_FOLDER = 11346,  // %s: the folder
    IDS_CLOSE_OPENED = 11348,
    IDS_NO_SAVE_FOLDER = 11335,
    IDS_NO_NAME_STRING = 11336,
    IDS_SERIAL_RANGE = 11337,
    IDS_CREATE_SAVE_FOLDER = 11338,  // %s the folder
    IDS_SIZE_RANGE = 11339,
    IDS_NO_HOT_OR_COOL = 11350,
    IDS_CFA_RGGB = 11351,  // 11351 to 11358: the patterns of the hot and cool pixel removal
    IDS_CFA_GRBG = 11352,
    IDS_CFA_BGGR = 11353,
    IDS_CFA_GBRG = 11354,
    IDS_CFA_HC_BGRG = 11355,
    IDS_CFA_HC_RGBG = 11356,
    IDS_CFA_HC_GBGR = 11357,
    IDS_CFA_HC_GRGB = 11358,
    IDS_EVALUATING = 11361,
    IDS_SLOW_METHOD = 11364,
    IDS_LIBRARY_EMPTY = 11365,
    IDS_LIBRARY_NO_DARK = 11366,
    IDS_LIBRARY_DARK = 11367,       // %s: the frame
    IDS_LIBRARY_DARK_PAIR = 11368,  // %s, %s: the two frames
    IDS_LIBRARY_NO_FLAT_DARK = 11369,
    IDS_LIBRARY_FLAT_DARK = 11370,       // %s: the frame
    IDS_LIBRARY_FLAT_DARK_PAIR = 11371,  // %s, %s: the two frames
    IDS_CHOOSE_FOLDER = 11376,
    IDS_NEW_IMAGE = 11343,
    IDS_ABORT_DISCARD = 11347,
    IDS_ABORTING = 11332,
    IDS_SCRIPT_ABORTING = 11340,
    IDS_SCRIPT_ABORT_ASK = 11341,
    IDS_WORKFLOW_ABORTING = 11372,
    IDS_WORKFLOW_ABORT_ASK = 11373,
};

// The text of the id; empty for an unknown id.
QORDBT_CORE_EXPORT const std::string& LoadString(int id);

// The note of a document whose history was being edited when it was listed.
inline constexpr const char* kFlowEditingNote = "【履歴編集中】";

// The notice shown once when the dialog starts with a checked document whose
// history is being edited.
inline constexpr const char* kFlowEditingNotice =
    "履歴編集中の画像があります。\n\nこのまま続行した場合、現在表示している状態の画像を使用してコンポジットを実行します"
    "。"
    "\n\n履歴編集を解除する場合はダイアログを閉じ、ヒストリーの [最後まで] "
    "実行を行って履歴編集を完了させてください。";

}  // namespace lumivex::bt
