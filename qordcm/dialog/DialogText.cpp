/*
 * Maps message ids to the texts shown by the dialogs and to the section and key names of parameter
 * files.
 */
#include "qordcm/DialogText.h"

#include <map>

namespace lumivex::dcm {

// Some texts are printf formats, so their placeholders must match the arguments that callers pass
// in number, type and order. The General and File names are keys in stored files; changing one
// would make values saved under the old name unfindable.
const std::string& LoadString(int id) {
    static const std::map<int, std::string> table = {
        {IDS_MAKING_UNDO, "UNDOバッファ作成中..."},
        {IDS_PREPARING, "前処理中..."},
        {IDS_OUT_OF_MEMORY, "メモリが不足しています。「環境設定」の仮想メモリの設定を確認してください。(qordcm)"},
        {IDS_PREVIEW_RESTORING, "プレビュー解除準備中..."},
        {IDS_ALIGN_NO_MEMORY,
         "自動位置合わせの計算に必要なメモリを確保できません。\n%s\n%d x "
         "%d\n\n「詳細編集モード」の場合は、[位置合わせ：] の [詳細...] "
         "で自動位置合わせの [計算サイズの上限：] を小さくしてみてください。"},
        {IDS_NOT_ON_MEMORY, "画像がオンメモリで処理できません。\nプレビューをオフにして処理を開始しますか？"},
        {IDS_PARAM_GENERAL, "General"},
        {IDS_PARAM_FILE_ID, "FileId"},
        {IDS_PARAM_FILE_VERSION, "FileVersion"},
        {IDS_PARAM_FILE_OWNER, "FileOwner"},
        {IDS_GRAPH2D_CAPTURE, "2Dグラフ キャプチャ"},
        {IDS_GRAPH2D_FORMAT, "(2Dグラフ)"},
        {IDS_GRAPH3D_CAPTURE, "3Dグラフ キャプチャ"},
        {IDS_GRAPH3D_FORMAT, "(3Dグラフ)"},
        {IDS_PREVIEW_NO_MEMORY, "メモリが不足しているため、プレビューを中止します。"},
        {IDS_FILE_NOT_SAVED,
         "この工程で指定されたファイル：\n\n%s\n\nは保存されていません。\n[名前を付けて保存] "
         "してからワークフローの記録を行ってください。"},
        {IDS_REST_UNDER_MINUTE, "残り1分未満"},
        {IDS_REST_OVER_TEN_HOURS, "残り10時間以上"},
        {IDS_REST_HOURS_MINUTES, "残り%d時間%d分"},
        {IDS_REST_MINUTES, "残り%d分"},
        {IDS_REST_UNDER_30_SECONDS, "残り30秒未満"},
        {IDS_ASK_CANCEL, "処理を中断しますか？"},
        {IDS_REST_UNKNOWN, "残り時間 ----"},
    };
    // An unknown id yields this empty string. Like the table it is static, so returned references
    // and their c_str() stay valid after the call.
    static const std::string none;
    const auto it = table.find(id);
    return it == table.end() ? none : it->second;
}

}  // namespace lumivex::dcm
