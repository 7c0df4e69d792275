// Texts and small path helpers shared by the document's sources.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lumivex::doc {

// The path's elements; "\" and "/" both separate, empty elements drop out.
std::vector<std::string> PathElements(std::string_view path);
// The last element (the whole text when it has no separator).
std::string LastElement(std::string_view path);
// The path without its last element and the separators before it.
std::string FolderOf(std::string_view path);
// Both name the same folder, compared element by element.
bool SameFolder(std::string_view a, std::string_view b);
// ASCII letters compared without case.
bool EqualNoCase(std::string_view a, std::string_view b);
// The text with the first `token` replaced by `value`.
std::string ReplaceFirst(std::string_view text, std::string_view token, std::string_view value);
// Why the file front refuses the name as a document's file, in its own
// words (a named pipe, a device, a folder, an embedded NUL), or null; a
// missing file is left to the open or the save, which say so themselves.
const char* NameRefusal(const std::string& path);

// Message texts of the document.
inline constexpr const char* kUndoText = "元に戻す(&U)\tCtrl+Z";
inline constexpr const char* kRedoText = "やり直し(&U)\tCtrl+Z";
inline constexpr const char* kMakingData = "データ作成中...";
inline constexpr const char* kPseudoColourMaskQuestion =
    "マスク画像として参照されています。解除して疑似カラーを実行しますか？";
inline constexpr const char* kNoMemory = "メモリが不足しています。「環境設定」の仮想メモリの設定を確認してください。";
inline constexpr const char* kMaskUserQuestion = "マスク画像として選択されています、選択を解除して画像を閉じますか？";
inline constexpr const char* kRecordingQuestion = "ワークフローを記録中です。記録を終了して画像を閉じますか？";
inline constexpr const char* kSaveWhileEditing = "この画像は履歴を編集中です。\n現在の編集を全て確定して保存しますか？";
inline constexpr const char* kSaveQuestion = "%1 への変更を保存しますか?";
inline constexpr const char* kSaveOverOpenDocument =
    "このファイルは別のウィンドウ「%1」で開かれています。\nそのウィンドウを閉じてから保存してください。";
inline constexpr const char* kUntitled = "無題";
inline constexpr const char* kRevertWhileEditing = "履歴編集中です。\n履歴編集を破棄して元の画像を再読み込みします。";
inline constexpr const char* kRevertModified = "変更された画像を元に戻します。";
inline constexpr const char* kRevertChangedFile =
    "%s\n\n読み込み時からファイル内容が変更されています。\n変更後の画像を読み込みますがよろしいですか？";
inline constexpr const char* kSeekFailed = "履歴編集の開始に失敗しました。\n元画像が存在するか確認してください。";
// A No to reading a changed source again ends the edit without its end.
inline constexpr const char* kEndWithoutChangedSources =
    "内容が変更されたファイルを使わないため、最後まで再処理できません。\n履歴編集を解除します。";
inline constexpr const char* kEditError = "不明なエラーで編集を開始できませんでした。\n履歴編集を解除します。";
// The same two when a step's run refused one of its parameters' values.
inline constexpr const char* kSeekRefusedParameter =
    "履歴編集の開始に失敗しました。\n処理のパラメータの値が受け付けられませんでした。";
inline constexpr const char* kEditRefusedParameter =
    "処理のパラメータの値が受け付けられないため、編集を開始できませんでした。\n履歴編集を解除します。";
inline constexpr const char* kCommitFailed = "Commit failed.";
inline constexpr const char* kProcessDisplayed =
    "この画像は履歴を編集中です。\n現在の表示している状態に対して処理を実行しますか？";
inline constexpr const char* kNewImageFormat = "(新規画像)";
inline constexpr const char* kNewImageCaption = "新規画像作成中...";
inline constexpr const char* kBackColourCaption = "背景色設定中...";

// The processing library's string of a cancelled operation.
inline constexpr int kCancelledText = 6149;

// Message-box button sets and icons (the system's bits).
inline constexpr unsigned kOk = 0x0;
inline constexpr unsigned kOkCancel = 0x1;
inline constexpr unsigned kYesNoCancel = 0x3;
inline constexpr unsigned kYesNo = 0x4;
inline constexpr unsigned kIconWarning = 0x30;
inline constexpr unsigned kIconInformation = 0x40;

}  // namespace lumivex::doc
