// The two batch dialogs that run the user's own processing over the target
// list, without a user interface: one filter function of a Python script
// (or only calling it, to measure), or the checked steps of the workflow.
//
// Both share the frame's list, output modes and questions, their settings
// section (output mode and folder history), the replacement extension of
// formats that cannot be written ("IO\BatchSaveExtension", ".fts" when
// missing; ".tif" asks the TIFF settings first) and the interrupt protocol:
// while a run goes on, OK only asks whether to stop and sets the interrupt
// flag, which the loop reads between targets and the workflow between steps.
//
// A target whose steps were stopped or failed, or whose function raised or
// returned no image, is never saved (overwriting would replace its source
// with a half-processed image); the run ends there and says so.
#pragma once

#include "qordbt_core/Export.h"

#include "qordbt/BatchFrame.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CPrcWorkFlow;
class CZylImage;

namespace lumivex::bt {

// Sent to the main window when a run starts (the workflow bar's preview
// goes off).
inline constexpr std::uint32_t WM_TURN_OFF_REC_PREVIEW = 1198;

inline constexpr const char* kNoWorkFlow = "ワークフローが指定されていません。";
inline constexpr const char* kOutOfRange = "Out of range";
inline constexpr const char* kNoSuchFilterMethod = "No such filter_method: ";

// A loaded script's filter functions. Call gives the function's image for
// the copy it is handed, or null when it raised or returned none (the
// interpreter has reported an error itself).
class QORDBT_CORE_EXPORT FilterScript {
public:
    virtual ~FilterScript();
    // The names of the script's filter methods (the batch sorts them).
    virtual std::vector<std::string> Names() const = 0;
    virtual bool Has(const std::string& name) const = 0;
    virtual std::shared_ptr<CZylImage> Call(const std::string& name, const std::shared_ptr<CZylImage>& image) = 0;
};

class QORDBT_CORE_EXPORT ScriptBatch {
public:
    static constexpr const char* kSection = "Dialog\\BatchWorkFlow";
    enum class Kind { Script, WorkFlow };
    // Loads (runs) the script; null when it failed to load, which the
    // loader reports.
    using Loader = std::function<std::unique_ptr<FilterScript>(const std::string& path)>;
    // The TIFF settings question: true on OK (the settings are stored).
    using TiffQuestion = std::function<bool()>;
    // Writes a result: the replacement FITS as 32-bit float (bitsPixel -32),
    // the replacement TIFF with the stored TIFF settings (bitsPixel 0 and
    // tiff set), anything else in its own format. 1 written.
    using Writer = std::function<int(CZylImage& image, const std::string& path, int bitsPixel, bool tiff)>;

    ScriptBatch(std::shared_ptr<CVmManager> manager, Kind kind);
    ~ScriptBatch();
    ScriptBatch(const ScriptBatch&) = delete;
    ScriptBatch& operator=(const ScriptBatch&) = delete;

    BatchFrame& Frame() noexcept { return frame_; }
    Kind GetKind() const noexcept { return kind_; }

    void SetProcessingPtr(int* processing) noexcept { processing_ = processing; }
    void SetWorkFlow(CPrcWorkFlow* flow) noexcept { flow_ = flow; }
    void SetLoader(Loader loader) { load_ = std::move(loader); }
    void SetTiffQuestion(TiffQuestion ask) { tiff_ = std::move(ask); }
    void SetWriter(Writer writer) { write_ = std::move(writer); }

    int m_bRefOnly = 0;  // the script dialog's "参照のみ(&E)"
    int m_nMethod = 0;   // index into MethodNames()

    // "Result" and "Directory" of the shared section, and the batch save
    // extension on reading. The user's "IO\SaveRegFileFormat" is never
    // written: the chosen depth travels with each write.
    void UpdateRegistry(int save);
    const std::string& BatchSaveExtension() const noexcept { return saveExtension_; }
    void SetBatchSaveExtension(const std::string& extension) { saveExtension_ = extension; }

    // --- The script's methods ---
    // Loads the script to list its filter functions; an empty path, a path
    // that does not exist or a script that fails to load lists none.
    void SetupMethod(const std::string& path);
    const std::string& ScriptPath() const noexcept { return scriptPath_; }
    const std::vector<std::string>& MethodNames() const noexcept { return methods_; }
    // How many times the script was loaded (listing and runs).
    int Loads() const noexcept { return loads_; }

    // --- Enabling ---
    struct Status {
        BatchStatus frame;
        bool methods = false;  // the method combo box
    };
    Status UpdateStatus() const;

    // --- Running ---
    bool IsRunning() const noexcept { return frame_.IsProcessing(); }
    // The OK button's caption: "OK", "中断" while running, "中断中" once an
    // interruption was asked for.
    std::string OkCaption() const;
    // The OK press. While a run goes on it only asks whether to stop (once
    // asked, it says the run is stopping) and returns false. Otherwise the
    // checks, then the run; true when every target was done (the dialog
    // closes).
    bool OnOK();
    // The checks and questions before a run; true to go on.
    bool CheckValue();
    // The run once CheckValue agreed; true when every target was done.
    bool Run();
    // The targets the last run did not save when it stopped short: the one
    // it stopped at and every file after it, in the list's order; empty
    // when none. The run's end box lists them.
    const std::vector<std::string>& NotSaved() const noexcept { return notSaved_; }

private:
    bool ProcessScript(FilterScript& script, const std::string& method, int row, CZylImage& image);
    bool ProcessWorkFlow(int row, CZylImage& image);
    bool MemoryTest(const CZylImage& image);
    // Writes a file target in modes 1 and 2 (the file front reports a
    // failed write): over or beside its source when the image can be
    // written in its source's format, else as the replacement (".fts" as
    // 32-bit float). False, ending the run, when the run has already
    // written that path (refused with the frame's text), or when it is not
    // the output the checks announced, exists, and the user keeps it (the
    // target is then reported as not saved).
    bool Save(int row, CZylImage& image);
    bool ChooseReplacement();
    bool IsTiff() const;
    void Stopped(int row);

    std::shared_ptr<CVmManager> manager_;
    Kind kind_;
    BatchFrame frame_;
    int* processing_ = nullptr;
    CPrcWorkFlow* flow_ = nullptr;
    Loader load_;
    TiffQuestion tiff_;
    Writer write_;
    std::string saveExtension_;
    std::string scriptPath_;
    std::vector<std::string> methods_;
    int loads_ = 0;
    int interrupt_ = 0;
    std::vector<std::string> notSaved_;
};

}  // namespace lumivex::bt
