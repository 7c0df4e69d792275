// The front's message table and the installed user-interface handlers.
#include "qorios/FileIoUi.h"

#include "read/PathCheck.h"
#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"

#include "platform/CLocaleText.h"

#include <cerrno>
#include <mutex>

namespace lumivex {

namespace {

// Function-local statics are built on first use, so handlers can be installed even while other
// static objects are being initialised.
std::mutex& UiLock() {
    static std::mutex m;
    return m;
}

FileIoUi& TheUi() {
    static FileIoUi ui;
    return ui;
}

}  // namespace

// Replaces the whole set of handlers; without a messageBox in it, messages go to ShowMessage.
void SetFileIoUi(FileIoUi ui) {
    std::lock_guard guard(UiLock());
    TheUi() = std::move(ui);
}

// Returns a copy so that callers run the handler after the lock is released. A handler may then
// call SetFileIoUi itself without a deadlock.
FileIoUi GetFileIoUi() {
    std::lock_guard guard(UiLock());
    return TheUi();
}

const std::string& ApplicationName() {
    static const std::string name = "ルミベクス";
    return name;
}

// Codes without a text of their own are shown by number, so 9 ends in "(コード 9)".
std::string FileioMessageText(int code) {
    switch (code) {
        case 0: return "正常に終了しました。";
        case 2: return "ファイルを作成できません。";
        case 3: return "ファイルを開けません。";
        case 4: return "ファイルの読み込みに失敗しました。";
        case 5: return "ファイルの書き込みに失敗しました。";
        case 6: return "メモリが不足しているか、データの変換に失敗しました。";
        case 7: return "ファイルのヘッダが正しくありません。";
        case 12: return "このファイル形式は扱えません。";
        case 17: return "このファイルの内容または形式には対応していません。";
        case 20: return "クリップボードに画像がありません。";
        case 21: return "クリップボードの操作に失敗しました。";
        case 22: return "処理は中止されました。";
        case 24: return "RAW画像の読み込みに必要な補助プログラムが見つかりません。";
        case 26: return "Adobe DNG Converterが見つかりません。";
        case 27: return "Adobe DNG Converterのバージョンが古すぎます。";
        default: return "ファイルの入出力でエラーが発生しました。(コード " + std::to_string(code) + ")";
    }
}

// Null for an errno not listed, 0 included; FailedFileName then shows the path alone.
const char* WriteErrorCause(int error) {
    switch (error) {
        case ENOSPC:
        case EDQUOT: return "ディスクの空き容量が足りません";
        case EFBIG: return "ファイルが大きすぎます";
        case ENAMETOOLONG: return "ファイル名が長すぎます";
        case EACCES:
        case EPERM: return "書き込みの権限がありません";
        case EROFS: return "読み取り専用のディスクです";
        case ENOENT:
        case ENOTDIR: return "保存先のフォルダがありません";
        case EISDIR: return "通常のファイルではありません";
        default: return nullptr;
    }
}

// A refusal of the name itself outranks errno, which is consulted only when the name is
// acceptable.
std::string FailedFileName(const std::string& path, int error) {
    const char* why = qorios::PathRefusal(path);
    if (!why) why = WriteErrorCause(error);
    return why ? path + "\n(" + why + ")" : path;
}

// Code 0 would print the text for success under a failed file, so it is replaced by the write
// error, 5.
std::string WriteFailureText(const std::string& path, int code, int error) {
    constexpr int kWriteError = 5;
    return FailedFileName(path, error) + "\n\n" + FileioMessageText(code ? code : kWriteError);
}

// Hands back the box's answer, for callers that offer a choice.
int FileIoMessage(const std::string& text, unsigned type) {
    const FileIoUi ui = GetFileIoUi();
    if (ui.messageBox) return ui.messageBox(text, ApplicationName(), type);
    return ShowMessage(text, type);
}

void FileioMsgBox(msg::WindowHandle owner, int code, const std::string& caption, const std::string& path,
                  unsigned style) {
    (void)owner;  // the installed handler places its box over the active window
    // An empty path leaves out the name and the blank line after it, as when FinishRead reports a
    // failed conversion.
    std::string text = path.empty() ? FileioMessageText(code) : path + "\n\n" + FileioMessageText(code);
    const FileIoUi ui = GetFileIoUi();
    if (ui.messageBox) {
        (void)ui.messageBox(text, caption, style);  // an OK box: nothing to decide
    } else {
        (void)ShowMessage(text, style);
    }
}

std::string DngMessageFirstText(const std::string& path) { return "ファイルを読み込めません。\n" + path; }

// Only 26, the missing converter, asks for an installation; any other code asks for the latest
// version.
std::string DngMessageSecondText(int code) {
    return code == 26 ? "Adobe DNG Converterをインストールしてください。"
                      : "最新版のAdobe DNG Converterをインストールしてください。";
}

}  // namespace lumivex
