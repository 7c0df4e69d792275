// The RAW-development run without a toolkit: the check message,
// the step names, the names of developed frames, logs and results, the
// result line and summary, the progress figures, and the engine's image
// lists brought in line with the panes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qorbtc/ImgRawDev.h"
#include "qorbtc/RawDevLog.h"
#include "qorpnl/RawDevFilePanes.h"
#include "qorpnl_core/Export.h"

namespace lumivex::pnl {

// The texts of the checks before a run.
QORPNL_CORE_EXPORT extern const char* const kNoCatalogueText;
QORPNL_CORE_EXPORT extern const char* const kNoLightsText;
QORPNL_CORE_EXPORT extern const char* const kNoOutputFolderText;
// A developed frame would replace a file listed in a pane, which the run
// (or its next one) would then read as that frame (%s: the files, each
// followed by a line feed).
QORPNL_CORE_EXPORT extern const char* const kDevelopedOntoListedText;

// One text as it stands; several as "・" items, continuation lines
// indented by a full-width space, a blank line between.
QORPNL_CORE_EXPORT std::string CombineCheckTexts(const std::vector<std::string>& texts);

// The developed frame of a source: "<base>_<ext>" (both trimmed of spaces
// and dots) and the output extension, in the output folder.
QORPNL_CORE_EXPORT std::string DevelopedOutputPath(const std::string& folder, const std::string& source,
                                                   const std::string& extension);

// The step named in the run's texts.
QORPNL_CORE_EXPORT std::string RunStepName(bool developOnly, bool developPending, bool undevelopedLights, bool anyRaw,
                                           bool anyNonRaw);

// The first free base name: `first` for variant 0, then `numbered`
// formatted with the variant (1 up to below `incMax`), free when nothing
// (not even a link) is at folder + name + `testExtension`; empty when none
// is, or when a name cannot be looked at (platform::FirstFreeName).
QORPNL_CORE_EXPORT std::string FreeBaseName(const std::string& folder, const std::string& first,
                                            const std::function<std::string(int)>& numbered,
                                            const std::string& testExtension, int incMax);
// "Dev-%03d-%s" / "Dev-%03d-%s-%03d" and "Cmp-%s" / "Cmp-%s-%03d".
QORPNL_CORE_EXPORT std::string DevLogName(int developed, const std::string& stamp, int variant);
QORPNL_CORE_EXPORT std::string CompositName(const std::string& stamp, int variant);
// "%03d-C%03d-%s-G%03d" with the suffix ("" or "-%03d").
QORPNL_CORE_EXPORT std::string ResultName(int serial, int usable, const std::string& shortMethod, double guide,
                                          int variant);
// "%03d ： 枚数%03d / %s / ガイド状態%.2f".
QORPNL_CORE_EXPORT std::string ResultLine(int serial, int usable, const std::string& longMethod, double guide);
// "成功(%d)、失敗(%d)：合計(%d)", after the error text and a blank line when
// there is one; `excluded` frames left out for their guiding are named
// apart.
QORPNL_CORE_EXPORT std::string RunSummary(int ok, int total, const std::string& error, int excluded = 0);
// The run's error after the user's No to `loss` in an output's question:
// the reason, then the outputs the run left unwritten (the refused one
// first), a line each. Beyond kUnwrittenNamed of them the rest are counted
// ("ほか%d枚"): a box cuts a text taller than it can show at its top, which
// would take the reason away.
inline constexpr std::size_t kUnwrittenNamed = 8;
QORPNL_CORE_EXPORT std::string ValueLossStopText(const std::string& loss, const std::vector<std::string>& unwritten);
// The develop step's failure text ("%d / %d 枚の画像の%sが出来ませんでした。" or
// "１枚も%sが出来ませんでした。").
QORPNL_CORE_EXPORT std::string DevelopFailureText(int ok, int total, const std::string& step);

// The progress bar's percent for the engine's codes 2 and 3 over `stages`.
QORPNL_CORE_EXPORT int EngineProgressPercent(int code, std::int64_t done, std::int64_t total, int stages);
// The caption and percent of a step: "%s中(%.0f%%)...".
QORPNL_CORE_EXPORT std::string StepCaption(const std::string& step, double current, double total, int* percent);

// What the panes give a run.
struct RunInputs {
    std::array<std::vector<std::string>, kPaneCount> paths;  // checked items, in list order
    std::array<bool, kPaneCount> useLibrary{};
};

// Brings the engine's lists in line with the panes: a pane using its
// library gets one dark-library record; otherwise records no longer
// listed go and new paths get a record copied from `defaults` that
// develops into `folder` with the output type's extension. The number of
// records added; a path whose output type cannot be written is skipped.
QORPNL_CORE_EXPORT int SyncEngineLists(CImgRawDev& engine, const RunInputs& inputs, const CRawDevImgInfo& defaults,
                                       int devOutFileType, int compositMethod, const std::string& folder);

// The developed frames (DevelopedOutputPath in `folder` with `extension`)
// that name a file listed in any pane, as the file system resolves the
// names; each once, in pane and list order.
QORPNL_CORE_EXPORT std::vector<std::string> DevelopedOntoListed(const RunInputs& inputs, const std::string& folder,
                                                                const std::string& extension);

// --- The run ---

struct RawDevSettings;

// What the run asks of the panel around it.
class IRunHost {
public:
    virtual ~IRunHost() = default;
    // The frames' consistency check with its question (false: stop).
    virtual bool ConsistencyAccepted() = 0;
    virtual void Inform(const std::string& text) = 0;
    virtual bool AskYesNo(const std::string& text) = 0;
    // The frame's commands the run sends (10, 12, 13, 16, 17, 18, 46 to 54).
    virtual std::int64_t Frame(int code, void* first, void* second) = 0;
    virtual void DeselectAll() = 0;
    // The moving-object alignment by a named object: whether it is asked
    // for, and the matching itself (false: nothing is stacked).
    virtual bool MovingObjectByName() { return false; }
    virtual bool MovingObjectMatching() { return true; }
};

struct RunContext {
    std::shared_ptr<CVmManager> manager;
    CImgRawDev* engine = nullptr;
    CImgRawDevLog* log = nullptr;
    RawDevSettings* settings = nullptr;
    RunInputs inputs;
    std::string folder;  // the composite folder, with its separator
    std::string stamp;   // "%Y%m%d_%H%M%S"
    bool catalogueInstalled = false;
    bool* developPending = nullptr;
    std::int32_t* cancel = nullptr;
};

struct RunOutcome {
    int result = 0;  // 1: reported; 0: stopped before developing
    int ok = 0, total = 0, usable = 0, excluded = 0;
    bool aborted = false;
    std::string error, summary, logPath, resultPath, resultLine;
};

// Develops every light with the masters and, unless `developOnly`, rates
// the guiding, stacks the usable frames, names and lists the result; a log
// of the run is written beside it.
QORPNL_CORE_EXPORT RunOutcome RunRawDevelopment(RunContext& context, IRunHost& host, bool developOnly);

// The local time as "%Y%m%d_%H%M%S".
QORPNL_CORE_EXPORT std::string RunTimestamp();

}  // namespace lumivex::pnl
