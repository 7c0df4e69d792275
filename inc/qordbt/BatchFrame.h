// What every list-based batch dialog shares, without a user interface: the
// target list and the list of removed entries, the output mode and folder,
// the naming of output files with the questions asked before a run, and the
// per-target loop with its states (editing, running, abort requested).
//
// Output modes: 0 opens each file as a new document and leaves it open
// (holding no file of its own, see TakeNoFile), 1 writes each file over
// its source (an unwritable format beside it as ".fts"), 2 writes each
// file into the output folder under its own base name. Document entries
// are always processed in place and marked modified, never saved.
//
// Questions go through the injected asker (by default the program's message
// boxes); the loop lets pending events through the injected pump once per
// target, which is where a second OK press reaches the running loop.
#pragma once

#include "qordbt_core/Export.h"

#include "qorcim/WindowMessage.h"
#include "qorthm/ListTarget.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CLumivexDocInterface;
class CVmManager;
class CZylImageDscIO;
class CZylImage;

namespace lumivex::bt {

enum BatchOutputMode : int { kOutputOpen = 0, kOutputOverwrite = 1, kOutputFolder = 2 };

// Sent to the main window after each file a run wrote.
inline constexpr std::uint32_t WM_FILE_SAVED = 1047;

// The refusal of a run in which two results would go to one file, the
// later silently replacing the earlier (%s: those files, each followed by a
// line feed).
inline constexpr const char* kSameOutputText =
    "以下のファイルには複数の画像の結果が保存されることになります。\n%s\n"
    "保存先のファイルが重ならないようにしてください。";

// The refusal of a run in which a result would replace a file that a later
// image of the same run still has to read, which would then take the result
// for its own frame (%s: those files, each followed by a line feed).
inline constexpr const char* kOutputReadLaterText =
    "以下のファイルには結果が保存されますが、後に処理する画像の読み込みにも使われています。\n%s\n"
    "保存先のファイルが処理に使うファイルと重ならないようにしてください。";

// The end of a run that stopped at a target it did not save (%s: that
// target and each one after it that the run would have written, a line
// each).
inline constexpr const char* kTargetNotSaved = "処理が完了しなかったため、次の画像は保存していません。\n\n%s";
// That end box's text, naming `unwritten` a line each.
QORDBT_CORE_EXPORT std::string TargetsNotSavedText(const std::vector<std::string>& unwritten);

// The files one row of a run reads (its image, dark, flat ...) and the one
// it writes (empty: none).
struct BatchRowFiles {
    std::vector<std::string> inputs;
    std::string output;
};

// The outputs, each once as its row spells it and in row order, that name
// a file some later row reads: a row reads all of its own files before it
// writes, and what earlier rows read is read already. Names are compared
// as the file system resolves them (FileSystemName), which is where a
// write lands: through a link into the file it names, while a hard link
// keeps the old contents, as a save puts a new file in the name's place.
QORDBT_CORE_EXPORT std::vector<std::string> OutputsReadLater(const std::vector<BatchRowFiles>& rows);

// The files that more than one of `outputs` names, each once, as the first
// of those paths spells it, in the order their second naming comes; paths
// are compared after resolving them (absolute, ".." and links followed as
// far as they exist).
QORDBT_CORE_EXPORT std::vector<std::string> RepeatedOutputs(const std::vector<std::string>& outputs);

// A document a run opened for a result holds as its own file only a file
// the run wrote, so that its save never replaces a file it was not read
// from or written to. After the result went to `written`: that file, by
// the name the file system resolves, with the image's file name and
// saveable flags set by it.
QORDBT_CORE_EXPORT void TakeWrittenFile(CLumivexDocInterface& doc, CZylImage& image, const std::string& written);
// A result the run did not save: no file of its own (its first save asks
// for the name), named by FreeResultName, or, where that finds no name, by
// a new image's title alone ("NewImage.fts", numbered when open already).
QORDBT_CORE_EXPORT void TakeNoFile(CLumivexDocInterface& doc, CZylImage& image, const std::string& name);
// A listed document as it was before a run worked on it, to tell
// afterwards whether the run changed it: only then is it marked changed,
// so that its close asks about its save. Changed: the document holds
// another image, or its image's pixels or the newest step of its history
// are others; a run that left it as it was (a step refused, as a dark of
// another size is) changed nothing, whatever it did to the display levels.
class QORDBT_CORE_EXPORT DocumentBefore {
public:
    explicit DocumentBefore(CLumivexDocInterface& doc);
    [[nodiscard]] bool Changed() const;

private:
    CLumivexDocInterface* doc_;
    std::weak_ptr<CZylImage> image_;
    std::string step_;
    std::string digest_;
};

// The name proposed for such a result: `name` as a full name, with ".fts"
// for an extension of a type that cannot be written, when no file (nor a
// link) is there and no other open document has that name or title;
// otherwise the first free "<stem>-<n><extension>" for n = 1, 2 ... beside
// it. `doc` (may be null) is the document being named. Empty when the
// search finds none (platform::FirstFreeName): a name too long for the file
// system, a folder that cannot be looked into, too many taken.
QORDBT_CORE_EXPORT std::string FreeResultName(const std::string& name, const CLumivexDocInterface* doc);

// The enabled states `UpdateStatus` gives.
struct BatchStatus {
    bool remove = false;       // "リストから削除(&T)"
    bool addBack = false;      // "リストに追加(&A)..."
    bool outputGroup = false;  // the output radio group and its label
    bool folder = false;       // the output folder combo and "参照(&I)..."
    bool ok = false;
    std::string count;  // "[ %d枚 ]"
};

// The output folder chooser's list: at most five folders, the chosen one
// first when stored, each ending with "/".
class QORDBT_CORE_EXPORT OutputFolders {
public:
    static constexpr int kMax = 5;
    // The chosen folder, else the first, else empty.
    std::string GetDirName() const;
    // Puts the folder at the top (once) and chooses it.
    void Add(const std::string& folder);
    void SetCurSel(int index) { selected_ = index >= 0 && index < int(dirs_.size()) ? index : -1; }
    int GetCurSel() const noexcept { return selected_; }
    const std::vector<std::string>& Dirs() const noexcept { return dirs_; }
    // `name` followed by 0 to 4; reading stops at the first empty value and
    // chooses the first folder.
    void UpdateReg(const std::string& section, const std::string& name, int save);

private:
    std::vector<std::string> dirs_;
    int selected_ = -1;
};

class QORDBT_CORE_EXPORT BatchFrame {
public:
    enum class State { Editing, Running, AbortRequested };

    // The text and the message-box type; IDOK, IDYES or IDNO.
    using Asker = std::function<int(const std::string& text, unsigned type)>;
    using EventPump = std::function<void()>;
    // Confirms the camera-raw load settings of a file: 1 go on, 0 cancelled.
    using RawSetting = std::function<int(const std::string& path)>;
    // Writes a result: 1 written. By default the file front's writer, which
    // reports its own failures.
    using Writer = std::function<int(CZylImage& image, const std::string& path)>;
    // The dialog's processing of row `row`'s image; false ends the run.
    using Process = std::function<bool(int row, CZylImage& image)>;

    explicit BatchFrame(std::shared_ptr<CVmManager> manager);
    ~BatchFrame();
    BatchFrame(const BatchFrame&) = delete;
    BatchFrame& operator=(const BatchFrame&) = delete;

    CListTargetModel& Targets() noexcept { return *targets_; }
    const CListTargetModel& Targets() const noexcept { return *targets_; }
    CListTargetModel& Removed() noexcept { return *removed_; }
    const CListTargetModel& Removed() const noexcept { return *removed_; }
    // The lists of a window's list boxes in place of the frame's own (they
    // outlive the frame's use of them).
    void BindLists(CListTargetModel& targets, CListTargetModel& removed) {
        targets_ = &targets;
        removed_ = &removed;
    }

    void SetAsker(Asker asker) { ask_ = std::move(asker); }
    void SetEventPump(EventPump pump) { pump_ = std::move(pump); }
    void SetRawSetting(RawSetting setting) { raw_ = std::move(setting); }
    void SetWriter(Writer writer) { write_ = std::move(writer); }
    void SetMainWindow(msg::WindowHandle window) { main_ = window; }
    // Told the row whose image could not be obtained (the row is skipped).
    void SetOnNoImage(std::function<void(int row)> report) { noImage_ = std::move(report); }
    void SetPreviewBKColor(std::uint32_t colour) { background_ = colour; }
    // Sends a message to the main window (none set: nothing).
    void Notify(std::uint32_t message, msg::WPARAM wParam) const {
        if (main_) (void)msg::send_message(main_, message, wParam, 0);
    }
    // 1: files are read as camera-raw data without development.
    void SetReadRaw(int raw) { readRaw_ = raw; }

    int m_nOutput = -1;  // output mode, -1 until the settings are read
    OutputFolders m_folders;

    // --- The list ---
    bool HasFileEntry() const;
    // Moves the selected target to the removed entries; false without one.
    bool RemoveSelected();
    // Moves removed entry `index` back to the targets.
    bool AddBack(int index);
    BatchStatus UpdateStatus() const;

    // --- Before a run ---
    // The shared checks and questions; true to go on.
    bool CheckValue();
    // The output path of target `index`: its base name, in the output folder
    // with `intoFolder`, else beside the source; `extension` (with its full
    // stop) replaces the source's when not empty.
    std::string GetNewFileName(int index, const std::string& extension, bool intoFolder) const;
    // True when file entry `row`'s format can be written again, as its
    // file type says.
    bool KeepsFormat(int row) const;
    // The path the checks before a run announce for file entry `row`: a
    // writable source keeps its extension (over itself without
    // `intoFolder`), the others take `replacement`. The run writes by the
    // processed image's own claim (IsSaveableFormat), which for an image
    // made afresh can differ.
    std::string OutputPath(int row, const std::string& replacement, bool intoFolder) const;
    // OutputPath for each row; with `extension` empty every entry keeps its
    // own.
    std::vector<std::string> PlannedOutputs(const std::vector<int>& rows, const std::string& extension,
                                            bool intoFolder) const;
    // Refuses outputs that name one file twice (kSameOutputText) and outputs
    // that a later entry reads (kOutputReadLaterText); then asks before
    // existing outputs are overwritten; true to go on.
    [[nodiscard]] bool CheckNewFileNameAlreadyExist(const std::string& extension, bool intoFolder);
    // Shows kSameOutputText with the repeated outputs, if any; true when
    // there are none.
    [[nodiscard]] bool RefuseRepeatedOutputs(const std::vector<std::string>& outputs) const;
    // Shows kOutputReadLaterText with OutputsReadLater's files, if any; true
    // when there are none.
    [[nodiscard]] bool RefuseOutputsReadLater(const std::vector<BatchRowFiles>& rows) const;
    // The same for the file entries of the target list, each reading its own
    // file and writing its planned output (PlannedOutputs).
    [[nodiscard]] bool RefuseOutputsReadLater(const std::string& extension, bool intoFolder) const;
    // Output mode 2's folder: chosen, and created when missing and the user
    // agrees; true to go on.
    [[nodiscard]] bool CheckOutputFolder();
    // True when a file entry's format cannot be written.
    bool IsNotSaveableFileExist() const;
    // The file entries a run writes over (a writable source, output over
    // itself or into its own folder).
    std::vector<std::string> OverwrittenSources() const;
    // Before a run that writes over `sources`: the one question naming each
    // file and what any result written over it loses (its alpha plane or
    // transparency, its later pages), No the default; true to go on, also
    // when nothing is lost. Once asked, the writes of the run ask no more
    // about these.
    bool AcceptOverwriteLosses(const std::vector<std::string>& sources) const;

    // --- The run ---
    State GetState() const noexcept;
    bool IsProcessing() const noexcept { return processing_; }
    // The OK press while running: the abort request; true when it was one.
    bool RequestAbort();
    // From the process callback: the target's results are not kept (not
    // marked, not written; a document the run opened for it is closed), and
    // with `checkAbort` false the loop goes on without the abort check.
    void SkipResults(bool checkAbort) {
        skip_ = true;
        skipAbort_ = !checkAbort;
    }
    // The document of the target being processed (opened by the run or
    // listed); null for a file read into the cached image.
    CLumivexDocInterface* CurrentDocument() const noexcept { return current_; }
    // Confirms a file's camera-raw load settings (once per format and run).
    int ConfirmRaw(const std::string& path) { return raw_ ? raw_(path) : 1; }
    // The per-target loop; true when every row was visited. Sets the
    // processing flag for its duration; `prepare` runs before the first
    // target, and its false ends the run.
    bool ImageProc(const Process& process, const std::function<bool()>& prepare = {});
    // A dialog's own loop in place of the target list's, with the same
    // flags and the raw-settings front reset; the loop's result.
    bool RunOwnLoop(const std::function<bool()>& loop);
    // Writes a result through the writer; after a write that succeeded the
    // main window hears WM_FILE_SAVED. 1 written. A path the same run has
    // already written is refused (kSameOutputText) and not written; after
    // the user's No to a loss a question of the run named, nothing is
    // written (CZylImageIO::OneValueLossQuestion::Refused).
    int Write(CZylImage& image, const std::string& path);
    // After a Write that the user's No to a loss refused: the end box
    // (kTargetNotSaved) names `unwritten`, the targets from that one on
    // that the run leaves unwritten, and true; false, with nothing shown,
    // after a write that failed otherwise (its writer reported it).
    [[nodiscard]] bool SayNotWrittenIfRefused(const std::vector<std::string>& unwritten) const;
    // The guard of Write for a dialog that writes with its own writer: true,
    // with kSameOutputText shown, when this run has already written `path`.
    [[nodiscard]] bool RefuseWrittenBefore(const std::string& path) const;
    // The guard before target `row`'s result goes to `path`: true, with
    // kOutputReadLaterText shown, when a file entry after the row reads
    // that file (the checks before a run refuse the names they announce; a
    // result written by its own type's claim can name another).
    [[nodiscard]] bool RefuseReadLater(int row, const std::string& path) const;
    // Records `path` as written by this run.
    void MarkWritten(const std::string& path);
    // Before a result goes to `path` where the checks announced `announced`:
    // a path other than the announced one that exists, and that this run
    // has not written, is replaced only when the user agrees to the
    // overwrite question (No the default); true to write.
    bool MayReplace(const std::string& path, const std::string& announced) const;
    // Lets pending events through; true (and the processing flag cleared)
    // when an abort was requested.
    bool Abort();
    // After a run that ended early: back to editing.
    void ResetAbort() { abort_ = false; }
    const std::vector<CLumivexDocInterface*>& OpenedDocuments() const noexcept { return opened_; }

    // A question through the asker: the string `id` with its "%s" or "%d"
    // (then a second "%s") replaced; a text of its own.
    int Ask(int id, const std::string& argument, unsigned type, const std::string& second = {}) const;
    int AskText(const std::string& text, unsigned type) const { return ask_ ? ask_(text, type) : 7; }

private:
    void OfferClose();
    std::string ResultPath(int row, const CZylImage& image) const;

    std::shared_ptr<CVmManager> manager_;
    std::unique_ptr<CZylImageDscIO> dsc_;
    CListTargetModel ownTargets_;
    CListTargetModel ownRemoved_;
    CListTargetModel* targets_ = &ownTargets_;
    CListTargetModel* removed_ = &ownRemoved_;
    Asker ask_;
    EventPump pump_;
    RawSetting raw_;
    Writer write_;
    std::function<void(int)> noImage_;
    msg::WindowHandle main_;
    std::uint32_t background_ = 0;
    int readRaw_ = 0;
    bool processing_ = false;
    bool abort_ = false;
    bool skip_ = false, skipAbort_ = false;
    CLumivexDocInterface* current_ = nullptr;
    std::vector<CLumivexDocInterface*> opened_;
    std::vector<std::string> written_;  // resolved paths written by this run
};

}  // namespace lumivex::bt
