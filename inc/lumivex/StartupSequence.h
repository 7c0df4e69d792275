// The program's start-up as one ordered list, without a toolkit.
//
// RunStartup walks the steps in their fixed order and asks a StartupHost to
// do each one; the program's application object is the real host, and tests
// follow the order with a recording one. The command line is read here too:
// which arguments are switches, which name files, and which queue each file
// goes to.
//
// Command-line rules:
// - an argument that names an existing file opens as given (an absolute path
//   keeps its leading "/"); so does one that names a folder, a named pipe
//   or a device, whose open then refuses it with the reason;
// - an argument with wildcards opens the first file that glob (never a
//   shell) finds for it, under its actual name;
// - otherwise an argument that begins with "/" or "-" is a switch: "Q",
//   "CLEAN" and "NONET" after that mark, compared without regard to case;
//   other switches are ignored;
// - anything else names a file that does not exist: its open fails.
#pragma once

#include "lumivex_app_core/Export.h"

#include <string>
#include <vector>

namespace lumivex {

struct LUMIVEX_APP_CORE_EXPORT StartSwitches {
    bool quiet = false;        // "/Q": no splash window
    bool clean = false;        // "/CLEAN": reset the settings and user data
    bool noNet = false;        // "/NONET": no update check
    std::string lastArgument;  // the last argument that is none of the three
};

// The switches of the arguments (the program name not included).
LUMIVEX_APP_CORE_EXPORT StartSwitches ReadSwitches(const std::vector<std::string>& args);

enum class ArgumentKind { File, Switch, Missing };
struct LUMIVEX_APP_CORE_EXPORT ResolvedArgument {
    ArgumentKind kind = ArgumentKind::Missing;
    std::string path;  // the file to open (File, Missing); the argument for a switch
};
LUMIVEX_APP_CORE_EXPORT ResolvedArgument ResolveArgument(const std::string& arg);

// Where a command-line file goes: movies and camera-raw files to their own
// queues, everything else to the document open.
enum class FileQueue { Document, Movie, Raw };
LUMIVEX_APP_CORE_EXPORT FileQueue QueueOfFile(const std::string& path);

// What each step of the start-up does; every step runs on the user-interface
// thread. A false result of a step that can fail ends the start-up.
class LUMIVEX_APP_CORE_EXPORT StartupHost {
public:
    virtual ~StartupHost();

    // Marks this run; true when another instance was running already (it
    // changes nothing else: several instances run side by side).
    virtual bool MarkInstance() = 0;
    // The reset confirmation and its messages; IDOK, IDCANCEL, IDYES, IDNO.
    virtual int Message(const std::string& text, unsigned type) = 0;
    // The reset of the user data folder and the settings; false on failure.
    [[nodiscard]] virtual bool ResetUserData() = 0;
    virtual void ShowSplash() = 0;
    virtual void PrepareSettings() = 0;  // settings root and the ten recent files
    virtual void RegisterDocumentTemplate() = 0;
    // The block memory manager; onePerPlane from VMManager\AllocationPolicy.
    virtual void CreateMemoryManager(bool onePerPlane) = 0;
    virtual void FillOperationCatalogue() = 0;
    [[nodiscard]] virtual bool CreateMainFrame() = 0;
    virtual void StartInterpreter() = 0;
    // Opens one document file; false when it cannot be opened.
    [[nodiscard]] virtual bool OpenDocumentFile(const std::string& path) = 0;
    virtual void ShowMainFrame() = 0;
    virtual void CloseSplash() = 0;
    virtual void ShowNotice() = 0;
    // True when the movie opened.
    [[nodiscard]] virtual bool OpenQueuedMovie(const std::string& path) = 0;
    // True when the camera-raw file opened; false when it failed or the load
    // question was cancelled.
    [[nodiscard]] virtual bool OpenRawFile(const std::string& path, int batchSize) = 0;
    virtual void RegisterClipboardFormat() = 0;
    virtual int StartupMode() = 0;
    // The start dialog: IDOK or IDCANCEL, and the chosen mode.
    virtual int ShowStartDialog(int& mode) = 0;
    virtual void SetStartupMode(int mode) = 0;
    // Posts a command to the main window (it runs once the loop runs).
    virtual void PostCommand(int id) = 0;
};

// The composite panel, which the start mode opens.
inline constexpr int kCompositPanelCommand = 23402;

struct LUMIVEX_APP_CORE_EXPORT StartupResult {
    bool started = false;        // false: the program ends before its loop
    bool otherInstance = false;  // another instance was running
    StartSwitches switches;
    int opened = 0;  // files opened from the command line
};

// The whole start-up in its order. args excludes the program name.
LUMIVEX_APP_CORE_EXPORT StartupResult RunStartup(StartupHost& host, const std::vector<std::string>& args);

// The reset confirmation and the messages around it; true when the start-up
// goes on.
LUMIVEX_APP_CORE_EXPORT bool RunResetDialogue(StartupHost& host);

}  // namespace lumivex
