// How the file front reaches the user: messages, the wait cursor and the
// front's small dialogs, through handlers that the user interface installs
// (the Qt face qorios installs the dialogs; lumivex::SetMessageHandler the
// message box). Without a handler a message goes to lumivex::ShowMessage,
// the wait cursor does nothing, and a dialog answers as if cancelled (the
// DNG message falls back to a message box).
//
// The messages of the file-I/O result codes are the front's own table, one
// text per code (FileioMessageText).
#pragma once

#include "qorios_core/Export.h"

#include "qorcim/WindowMessage.h"

#include <functional>
#include <string>

namespace lumivex {

// What the headerless raw layout dialog holds, as its controls do (texts and
// radio indexes), and is remembered in "Dialog\LoadByteImage".
struct ByteImageForm {
    std::string width = "640";
    std::string height = "480";
    int plane = 0;  // 0 one plane, 1 three
    std::string header = "0";
    int dataType = 0;   // 0 integer, 1 real
    int byteOrder = 0;  // 0 IBM (little-endian), 1 MAC (big-endian)
    int sign = 1;       // 0 signed, 1 unsigned
    int bits = 0;       // 0 8, 1 16, 2 32, 3 64 bits
};

struct FileIoUi {
    // text, caption, message-box type (MB_ ... of MessageBoxModel.h) ->
    // IDOK, IDCANCEL, IDYES or IDNO.
    std::function<int(const std::string& text, const std::string& caption, unsigned type)> messageBox;
    std::function<void(bool busy)> waitCursor;
    // The Photo CD resolution dialog: 1 on OK with `resolution` (1 to 5)
    // chosen, 0 on cancel.
    std::function<int(const std::string& path, int& resolution)> askPcdResolution;
    // The headerless raw layout dialog, validated (ByteImageLayout.h) and
    // remembered: 1 on OK with `form` filled, 0 on cancel.
    std::function<int(const std::string& path, ByteImageForm& form)> askByteImageLayout;
    // The DNG converter message (codes 26 and 27).
    std::function<void(int code, const std::string& path)> showDngMessage;
};

QORIOS_CORE_EXPORT void SetFileIoUi(FileIoUi ui);
QORIOS_CORE_EXPORT FileIoUi GetFileIoUi();

// The product name, the caption of the front's messages.
QORIOS_CORE_EXPORT const std::string& ApplicationName();

// The text of a file-I/O result code.
QORIOS_CORE_EXPORT std::string FileioMessageText(int code);
// The system's cause of a failed write (errno) in the program's words
// ("ディスクの空き容量が足りません" for ENOSPC), null for one it has none for.
QORIOS_CORE_EXPORT const char* WriteErrorCause(int error);
// A file that could not be written as its box names it: the path, then the
// cause in brackets on a line of its own where one is known (the front's
// words for a name that is no file, else the system's error).
QORIOS_CORE_EXPORT std::string FailedFileName(const std::string& path, int error);
// The whole text of such a box: the file as FailedFileName names it and the
// front's message of `code` (that of a write error when `code` is 0).
QORIOS_CORE_EXPORT std::string WriteFailureText(const std::string& path, int code, int error);
// Shows the message of `code` for `path` (left out when empty).
QORIOS_CORE_EXPORT void FileioMsgBox(msg::WindowHandle owner, int code, const std::string& caption,
                                     const std::string& path, unsigned style);
// A message box through the installed handler; its result.
QORIOS_CORE_EXPORT int FileIoMessage(const std::string& text, unsigned type);

// The DNG message texts: "ファイルを読み込めません。\n<path>" and the
// install request of code 26 or the update request of any other code.
QORIOS_CORE_EXPORT std::string DngMessageFirstText(const std::string& path);
QORIOS_CORE_EXPORT std::string DngMessageSecondText(int code);

}  // namespace lumivex
