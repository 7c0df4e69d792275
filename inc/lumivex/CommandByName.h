// Commands by name: "kind:name" texts that outside programs (through the
// window's endpoint) and the guide pages use to run a command. The kind is
// "menu" or "proc" ("proc" when there is no colon). A "menu" name is looked
// up, case-sensitively and exactly, in the menu command table and runs that
// menu command; a command never runs through a shell.
#pragma once

#include "lumivex_app_core/Export.h"

#include <string>
#include <string_view>

namespace lumivex {

struct MenuCommandEntry {
    const char* name;
    int id;
};

// The menu command table in its order.
LUMIVEX_APP_CORE_EXPORT const MenuCommandEntry* MenuCommandTable(std::size_t* count);
// The command id of a menu name; 0 when the table has none.
LUMIVEX_APP_CORE_EXPORT int FindMenuCommand(std::string_view name);

struct LUMIVEX_APP_CORE_EXPORT CommandRequest {
    enum Kind { Menu, Proc, Bad } kind = Bad;
    std::string name;  // the part after the colon
    int menuId = 0;    // Menu: the command id, 0 when not found
};
LUMIVEX_APP_CORE_EXPORT CommandRequest ParseCommandString(std::string_view command);

// The refusal texts (shown with the warning icon).
LUMIVEX_APP_CORE_EXPORT std::string MenuNotFoundText(std::string_view name);
LUMIVEX_APP_CORE_EXPORT std::string BadCommandText(std::string_view name);

}  // namespace lumivex

class CLumivexDoc;
namespace lumivex {
class ImageParameters;
class ImageProcExecuteContext;
}  // namespace lumivex

namespace lumivex {

// --- The operation ("proc") kind ---

// The frame-side handlers of operations that need no image: the file-open
// command, the scanner import and the clipboard image as a new document.
enum class ProcFrameHandler { None, Open, Scanner, Paste };

struct ProcCommandEntry {
    const char* name;  // the operation identifier, as the history records it
    int kind;          // 1 to 4; 3 is an operation with a parameter dialog
    const char* displayName;
    // The operation whose document handler runs the entry (some entries
    // share one); null when the entry has no document handler.
    const char* documentHandler;
    ProcFrameHandler frameHandler;
};

// The operation table in its order.
LUMIVEX_APP_CORE_EXPORT const ProcCommandEntry* ProcCommandTable(std::size_t* count);
// The entry of an identifier, compared byte-wise and exactly; null when the
// table has none.
LUMIVEX_APP_CORE_EXPORT const ProcCommandEntry* FindProcCommand(std::string_view name);
// 0 (outputs untouched) for an unknown identifier; else 1, the display name
// and whether the operation has a dialog (kind 3).
LUMIVEX_APP_CORE_EXPORT int GetProcCommandInfo(std::string_view name, int* hasDialog, std::string* displayName);

LUMIVEX_APP_CORE_EXPORT std::string ProcNotFoundText(std::string_view command);
inline constexpr const char* kOpenImageFirstText = "処理する画像を開いてください。";
inline constexpr const char* kMaskRegenerationFailedText = "マスク画像の生成に失敗しました。";

// What running a command string needs of the main window.
class LUMIVEX_APP_CORE_EXPORT CommandStringHost {
public:
    virtual ~CommandStringHost();
    // The refusals, checked in this order before the string is parsed.
    virtual bool IsPreviewDialogOpen() const = 0;
    virtual bool IsWorkFlowPreviewing() const { return false; }
    virtual bool IsWorkFlowRunning() const { return false; }
    // The command runs later, from the event queue.
    virtual void PostMenuCommand(int id) = 0;
    // A message box of the MB_ type flags.
    virtual void ShowMessage(const std::string& text, unsigned type) = 0;
    // The active image window's document; null when none.
    virtual CLumivexDoc* ActiveDocument() = 0;
    virtual int RunDocumentHandler(CLumivexDoc& doc, const ProcCommandEntry& entry, const ImageParameters* params) = 0;
    virtual int RunFrameHandler(ProcFrameHandler handler, const ImageParameters* params) = 0;
};

// Runs one command string: 1 when a menu command was posted or the
// operation's handler answered 1, 0 when refused, not found or failed.
// An operation on a document runs with the mask or selection of the
// context (none: the whole image); the document's own mask, view selection
// and image selection are put back afterwards, whatever the handler did.
LUMIVEX_APP_CORE_EXPORT int ExecuteCommandString(CommandStringHost& host, std::string_view command,
                                                 const ImageParameters* params, ImageProcExecuteContext* context);

}  // namespace lumivex
