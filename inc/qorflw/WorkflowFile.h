// The workflow file: the bytes of a saved ".lvs" workflow and the rules by
// which they are read back, without the step list that holds them.
//
// The file is UTF-8 without a byte-order mark; every line ends with CR LF,
// written explicitly, and one trailing CR is stripped from each line read.
// Line 1 is the header "# Lumivex Script 10.0" (the version with one
// decimal in the "C" locale); line 2, when there is a description, is
// "# " and the description with its line breaks written as backslash and
// n; then one line per step, in list order.
//
// Saving goes to a temporary file in the same folder, renamed over the old
// file only when it is complete, so a failed save leaves the old file as it
// was; a replaced file keeps its permissions.
#pragma once

#include "qorflw_core/Export.h"

#include <cstddef>
#include <string>
#include <vector>

namespace lumivex::wf {

inline constexpr const char* kScriptName = "Lumivex Script";
inline constexpr double kScriptVersion = 10.0;
inline constexpr const char* kWorkflowExtension = ".lvs";
// A workflow name: at most this many characters, none of kNameForbidden.
inline constexpr std::size_t kMaxNameLength = 128;
inline constexpr const char* kNameForbidden = "\\/:,;*?\"<>|";
// The largest workflow file read; a bigger one is refused as unreadable.
inline constexpr std::size_t kMaxFileBytes = 16u << 20;

// The whole file for these steps and description.
QORFLW_CORE_EXPORT std::string WorkflowFileText(const std::string& description,
                                                const std::vector<std::string>& scripts);

// The result of reading the bytes of a workflow file.
enum class FileCheck {
    Empty,      // no bytes: an empty workflow
    Ok,         // header accepted; `steps` holds every line to run
    BadHeader,  // no header text in line 1, or a version above 10
};

struct ParsedWorkflow {
    FileCheck check = FileCheck::Empty;
    // Every line that is not a comment, in order (line 1 too when it does
    // not begin with "#"), each without its line end.
    std::vector<std::string> steps;
    // The first comment line after the header, as written ("\n" kept as
    // backslash and n); empty when there is none.
    std::string description;
};

QORFLW_CORE_EXPORT ParsedWorkflow ParseWorkflowText(const std::string& bytes);

// The description as the user wrote it: backslash-n pairs become CR LF.
QORFLW_CORE_EXPORT std::string DescriptionFromFile(const std::string& written);

// True for a name that may name a workflow file (after trimming).
QORFLW_CORE_EXPORT bool IsValidWorkflowName(const std::string& name);
QORFLW_CORE_EXPORT std::string TrimName(const std::string& name);

// Reads a whole file of at most kMaxFileBytes; false when it cannot be
// opened or read, or is bigger.
QORFLW_CORE_EXPORT bool ReadWorkflowBytes(const std::string& path, std::string& bytes);

// Writes the bytes through a temporary file and a rename; false, with the
// old file untouched and no temporary file left, when anything failed.
QORFLW_CORE_EXPORT bool WriteFileReplacing(const std::string& path, const std::string& bytes);

// The names of the workflows in a folder (regular files ending ".lvs",
// each without the text from its last dot), sorted.
QORFLW_CORE_EXPORT std::vector<std::string> ListWorkflowNames(const std::string& folder);

// The description of a workflow file as the user wrote it (CR LF line
// breaks); empty when its second line is not a comment. False when the
// file cannot be read.
QORFLW_CORE_EXPORT bool ReadWorkflowDescription(const std::string& path, std::string& description);

// The messages of the open and save dialogs.
inline constexpr const char* kForbiddenNameMessage =
    "ワークフロー名には次の文字は使用できません。\n         \\ / : , ; * ? \" < > |";
inline constexpr const char* kEnterNameMessage = "名前を入力してください。";
inline constexpr const char* kOverwriteQuestion = "ワークフロー： %s\nは既に存在します。上書きしますか？";
inline constexpr const char* kExistsMessage = "ワークフロー： %s\nは既に存在します。別の名前を入力してください。";
inline constexpr const char* kDeleteFileQuestion = "ワークフロー： %s\nを削除します。";
inline constexpr const char* kDeleteFailed = "%s\nの削除に失敗しました。";
inline constexpr const char* kRenameFailed = "名前の変更に失敗しました。: Cannot rename file: \n%s";
inline constexpr const char* kExploreFailed = "以下のフォルダを開くことができません。\n";

// The pattern with its one "%s" replaced.
QORFLW_CORE_EXPORT std::string FormatText(const char* pattern, const std::string& text);

}  // namespace lumivex::wf
