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
    IDS_PREVIEW_CAPTION = 11306,
    IDS_PREVIEW_CAPTION_FORMAT = 11307,  // %s：[%s]
    IDS_METHOD_SIGMA = 11308,
    IDS_ITEM_WITHOUT_POINT = 11309,
    IDS_ACTIVE_WITHOUT_POINT = 11310,
    IDS_ACTIVE_WITHOUT_POINT_FILES = 11311,
    IDS_FILES_NEED_ACTIVE = 11312,
    IDS_OVERWRITE = 11316,
    IDS_OUT_OF_MEMORY = 11317,
    IDS_SAVE_PROGRESS = 11323,  // (処理画像：%d / %d)
    IDS_ABORT = 11330,
    IDS_STACK_NO_MEMORY = 11333,
    IDS_NO_SAVE_FOLDER = 11335,
    IDS_NO_NAME_STRING = 11336,
    IDS_SERIAL_RANGE = 11337,
    IDS_CREATE_FOLDER = 11338,  // %s the folder
    IDS_SIZE_RANGE = 11339,
    IDS_EVALUATING = 11361,
    IDS_SLOW_METHOD = 11364,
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
