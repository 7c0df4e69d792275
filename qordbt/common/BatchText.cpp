/*
 * Holds the user-visible Japanese texts of the batch dialogs in one table and hands them out by
 * id. The table is built inside the lookup on its first use and is only read afterwards, so
 * callers share the same string objects. Several texts are printf-style templates with %s and %d;
 * they are returned unformatted, and filling them in is left to the caller. The number, type and
 * order of those placeholders is therefore part of the contract with the calling code.
 */
#include "qordbt/BatchText.h"

#include <map>

namespace lumivex::bt {

// Returns a reference into static storage, so the caller may keep it without copying for as long
// as the program's statics live. For example IDS_TARGET_COUNT yields "[ %d枚 ]" with the
// placeholder still in it, which a caller formatting 12 turns into "[ 12枚 ]".
const std::string& LoadString(int id) {
    // Adjacent literals are joined into one text, so a break may fall inside a word or even
    // between "%" and "s", as in IDS_RAW_CANCELLED_GO_ON; keep both halves when rewrapping. If an
    // id were listed twice, the map would keep the first entry and drop the second without a
    // warning.
    static const std::map<int, std::string> table = {
        {IDS_METHOD_ADD, "加算"},
        {IDS_METHOD_AVERAGE, "加算平均"},
        {IDS_METHOD_MEDIAN, "中央値"},
        {IDS_PREVIEW_CAPTION, "位置合わせプレビュー"},
        {IDS_PREVIEW_CAPTION_FORMAT, "%s：[%s]"},
        {IDS_METHOD_SIGMA, "加算平均(σクリッピング)"},
        {IDS_ITEM_WITHOUT_POINT,
         "基準点が設定されていない画像があります。\n「アクティブ画像から指定」が無効の場合、位置合わせを行うすべての画"
         "像に"
         "基準点を設定してください。"},
        {IDS_ACTIVE_WITHOUT_POINT,
         "アクティブ画像に基準点が設定されていません。\n「アクティブ画像から指定」を無効にするか、「基準点」以外の位置"
         "合わせ"
         "方法を選んでください。"},
        {IDS_ACTIVE_WITHOUT_POINT_FILES,
         "アクティブ画像に基準点が設定されていません。\n「ファイルから追加」した画像はアクティブ画像から基準点を設定す"
         "る必要"
         "があります。\n\nダイアログを閉じてアクティブ画像に基準点を設定するか、「基準点」以外の位置合わせ方法を選んで"
         "くださ"
         "い。"},
        {IDS_FILES_NEED_ACTIVE,
         "「ファイルから追加」した画像がリストにありますが「アクティブ画像から指定」が無効です。\n\n「ファイルから追加"
         "」した"
         "画像はアクティブ画像から基準点を設定する必要があります。\n\n「アクティブ画像から指定」を有効にするか「基準点"
         "」以外"
         "の位置合わせ方法を選んでください。"},
        {IDS_NOT_SAVEABLE_AS_FITS,
         "保存できない形式のファイルが含まれています。\nこれらのファイルはFITSで保存してよろしいですか？"},
        {IDS_DARK_SIZE_DIFFERS, "指定したダークファイルの画像サイズが対象ファイルの画像と異なります。"},
        {IDS_FLAT_SIZE_DIFFERS, "指定したフラットファイルの画像サイズ対象ファイルの画像と異なります。"},
        {IDS_OVERWRITE, "同名のファイルが既に存在します。上書きしますか？"},
        {IDS_OUT_OF_MEMORY, "メモリが不足しています。「環境設定」の仮想メモリの設定を確認してください。(qordbt)"},
        {IDS_TARGET_COUNT, "[ %d枚 ]"},
        {IDS_RAW_CANCELLED_GO_ON,
         "読み込み設定がキャンセルされました。\n\n%"
         "s\n\nこの画像に対する処理をスキップします。\n\n次の画像から処理を続行しますか。"},
        {IDS_RAW_CANCELLED_LAST,
         "読み込み設定がキャンセルされました。\n\n%s\n\nこの画像に対する処理をスキップします。"},
        {IDS_DARK_SETTINGS_CANCELLED,
         "読み込み設定がキャンセルされました。\n\n%s\n\nこの画像に対してダーク補正は行われません。"},
        {IDS_FLAT_SETTINGS_CANCELLED,
         "読み込み設定がキャンセルされました。\n\n%s\n\nこの画像に対してフラット補正は行われません。"},
        {IDS_ABORT, "中断"},
        {IDS_OK, "OK"},
        {IDS_SAVE_PROGRESS, "(処理画像：%d / %d) "},
        {IDS_NO_SAVE_FOLDER, "保存先フォルダを指定してください。"},
        {IDS_NO_NAME_STRING, "保存ファイル名の文字列を指定してください。"},
        {IDS_SERIAL_RANGE, "連番の開始番号は 0 から 999999 の間の値にしてください。"},
        {IDS_CREATE_SAVE_FOLDER, "保存先フォルダ：\n\n%s\n\nが存在しません。\n作成しますか？"},
        {IDS_SIZE_RANGE, "画像サイズは 1-99999 ピクセルの範囲にしてください。"},
        {IDS_STACK_NO_MEMORY,
         "コンポジットに必要なメモリを確保できません。\n\n・対象画像をルミベクス上に開かず [ファイルから追加] "
         "で追加すると使用メモリを節約できます。\n\n・大きな画像を扱う場合は PC "
         "のメモリを増設するか、64ビット版ルミベクスのご使用をお勧めします。"},
        {IDS_OVERWRITE_SOURCES, "上書き保存をしますか？"},
        {IDS_FILES_MISSING, "以下のファイルが存在しません。\n%s"},
        {IDS_FILES_EXIST, "以下のファイルが既に存在します。\n%s\n上書きしますか？"},
        {IDS_CREATE_FOLDER, "ディレクトリ %s が存在しません。\n作成しますか？"},
        {IDS_CLOSE_OPENED, "開いたファイルを閉じますか？"},
        {IDS_NO_HOT_OR_COOL, "クールピクセル及びホットピクセル補正のいずれも選択されていません。"},
        {IDS_CFA_RGGB, "ベイヤー(RGGB)"},
        {IDS_CFA_GRBG, "ベイヤー(GRBG)"},
        {IDS_CFA_BGGR, "ベイヤー(BGGR)"},
        {IDS_CFA_GBRG, "ベイヤー(GBRG)"},
        {IDS_CFA_HC_BGRG, "ハニカム(BGRG)"},
        {IDS_CFA_HC_RGBG, "ハニカム(RGBG)"},
        {IDS_CFA_HC_GBGR, "ハニカム(GBGR)"},
        {IDS_CFA_HC_GRGB, "ハニカム(GRGB)"},
        {IDS_EVALUATING, "画質評価中..."},
        {IDS_SLOW_METHOD,
         "加算平均(範囲外の値を除外)、中央値での合成の場合、\n処理に数分以上かかります。\n\n処理を実行しますか？"},
        {IDS_LIBRARY_EMPTY, "ダークライブラリに画像がありません。"},
        {IDS_LIBRARY_NO_DARK, "ダークライブラリからダークフレームを取得できませんでした。"},
        {IDS_LIBRARY_DARK, "ダークフレーム： %s\nでダーク補正を行います。"},
        {IDS_LIBRARY_DARK_PAIR, "ダークフレーム： %s\nダークフレーム: %s\nで補間してダーク補正を行います。"},
        {IDS_LIBRARY_NO_FLAT_DARK, "ダークライブラリからフラットのダークフレームを取得できませんでした。"},
        {IDS_LIBRARY_FLAT_DARK, "ダークフレーム： %s\nでフラットのダーク補正を行います。"},
        {IDS_LIBRARY_FLAT_DARK_PAIR,
         "ダークフレーム： %s\nとダークフレーム: %s\nで補間してフラットのダーク補正を行います。"},
        {IDS_CHOOSE_FOLDER, "保存先のフォルダを選択してください。"},
        {IDS_METHOD_LIGHTEN, "比較明"},
        {IDS_METHOD_DARKEN, "比較暗"},
        {IDS_NEW_IMAGE, "新規画像"},
        {IDS_ABORT_DISCARD, "中断します。\n新規画像を破棄しますか？"},
        {IDS_ABORTING, "中断中"},
        {IDS_SCRIPT_ABORTING, "インタプリタ処理を中断しています。"},
        {IDS_SCRIPT_ABORT_ASK, "インタプリタ処理を中断しますか？"},
        {IDS_WORKFLOW_ABORTING, "ワークフロー処理を中断しています。"},
        {IDS_WORKFLOW_ABORT_ASK, "ワークフロー処理を中断しますか？"},
    };
    // Static because the function returns a reference; a local or temporary empty string would be
    // destroyed before the caller could read it.
    static const std::string empty;
    // The map is const, so operator[] is not available; find also leaves an unknown id without an
    // exception.
    auto it = table.find(id);
    // No entry in the table is empty, so an empty result means that the id has no text here.
    return it == table.end() ? empty : it->second;
}

}  // namespace lumivex::bt
