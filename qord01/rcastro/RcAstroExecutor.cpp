// One RC-Astro tool run as a processing operation of the program, and the
// registration that lets its history steps replay.
#include "qord01/RcAstroExchange.h"

#include "qorcim/ImageHistoryCommitter.h"
#include "qorcim/ImageParameterValue.h"
#include "qorcim/ImageParameters.h"
#include "qorcim/LumivexException.h"
#include "qorcim/Progress.h"
#include "qordcm/QorDoc.h"
#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImageProcParameterSet.h"
#include "qorimg/ImageProcRegistry.h"
#include "qorimg/ImgLevels.h"
#include "qorimg/ZylImage.h"

#include "platform/Utf16Text.h"

#include <cmath>
#include <new>

namespace lumivex::rcastro {

namespace {

constexpr unsigned kIconExclamation = 48;  // MB_ICONEXCLAMATION

constexpr const char* kNoImage = "RC-Astroに渡す処理対象の画像がありません。";
constexpr const char* kNoInputFile =
    "RC-Astroに渡す一時画像ファイルを作成できませんでした。\n"
    "一時フォルダーの空き容量と書き込み権限を確認してください。";
constexpr const char* kNoProgram =
    "RC-Astro CLIが見つかりません。ダイアログを開き直してセットアップ手順を確認してください。";
constexpr const char* kNoVersion = "RC-Astroの実行バージョンを取得できませんでした。";
constexpr const char* kBadOutput =
    "RC-Astroの出力画像を読み込めないか、画像サイズ・チャンネル数が処理対象と一致しません。";
constexpr const char* kNoStars = "RC-Astroの星画像を開けませんでした。";

// The progress of the runs: the main window's display through a reporter
// and the host's progress window, with ESC cancel on while they last.
class RunScope {
public:
    // Opens the display before any child process starts. Both the document factory and the
    // reporter may be missing: without a factory an empty window handle is used, and without a
    // reporter Reporter() yields null, which is what the runner then gets.
    RunScope(IRcAstroRunHost& host, const std::string& caption, const std::string& title) : host_(host) {
        IQorDocFactory* factory = CQorDoc::GetDocumentFactory();
        reporter_ = ProgressWin::Create(factory ? factory->MainWindow() : msg::WindowHandle{}, caption.c_str(), false);
        if (reporter_) reporter_->initialize();
        host_.EnableEscCancel(true);
        host_.BeginRuns(caption, title);
    }
    ~RunScope() { End(); }
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;

    Progress* Reporter() const { return reporter_.get(); }
    // Called by hand before a message box, so that progress display and ESC cancel are gone by
    // then, and again by the destructor for early returns and exceptions. The ended_ flag makes
    // the second call do nothing, so EndRuns and finalize are not repeated.
    void End() {
        if (ended_) return;
        ended_ = true;
        host_.EndRuns();
        if (reporter_) reporter_->finalize();
        host_.EnableEscCancel(false);
        reporter_.reset();
    }

private:
    IRcAstroRunHost& host_;
    std::shared_ptr<Progress> reporter_;
    bool ended_ = false;
};

// Deletes the files a run announced (inside the folder) at every exit.
class OutputsGuard {
public:
    // Keeps references only, so the folder, the run result and the output path must be declared
    // before the guard and outlive it. In Run they are, which also means the files go before the
    // folder object does.
    OutputsGuard(const RcAstroWorkFolder& folder, const std::vector<std::string>& outputs, const std::string& main)
        : folder_(folder), outputs_(outputs), main_(main) {}
    ~OutputsGuard() { DeleteRcAstroOutputs(folder_, outputs_, main_); }
    OutputsGuard(const OutputsGuard&) = delete;
    OutputsGuard& operator=(const OutputsGuard&) = delete;

private:
    const RcAstroWorkFolder& folder_;
    const std::vector<std::string>& outputs_;
    const std::string& main_;
};

// Does the whole operation on a private copy: write the source to a temporary file, query the
// program version, run the tool, read the result back, then commit the history step and swap the
// copy into target. Since the swap comes last, every earlier return leaves target as the caller
// prepared it. Returns 1 on success and 0 otherwise.
int Run(const std::shared_ptr<CVmManager>& vmManager, CZylImage* target, CZylImage* source,
        ImageProcExecuteContext* context, const RcAstroTool& tool, const std::string& displayName,
        const std::string& options, bool roundLevel, bool stars, const std::string& documentTitle,
        CLumivexDocInterface** starsDocument, const RcAstroPsfSetting* psf, int* errorShown) {
    IRcAstroRunHost& host = CurrentRunHost();
    // Shows the text and yields 0, so a failing step can end with one return. It sets errorShown,
    // which separates these failures from the silent ones, such as a failed image copy.
    auto report = [&](const std::string& text) {
        if (errorShown) *errorShown = 1;
        (void)host.MessageBox(text, kIconExclamation, std::string());
        return 0;
    };

    // A text from a history file never adds arguments of its own.
    std::string refusal;
    if (!CheckRcAstroOptionText(tool, options, refusal)) return report(refusal);

    CZylImage work;
    if (!work.CopyImage(*source, {}, nullptr)) return 0;

    ImageParameters params;
    params.set("options", text::utf8_to_utf16(options));
    params.set("round_level", roundLevel);
    params.set("stars", stars);
    // The PSF values are recorded only when the caller supplied them. Otherwise a replay sees the
    // registered default radius of -1.0 and passes the recorded option text on unchanged.
    if (psf) {
        params.set("automatic_psf", psf->automatic != 0);
        params.set("psf_radius", psf->radius);
    }
    ImageHistoryCommitter record = make_unary_history_committer(&work, tool.operation, source, params, context);

    const LevelSnapshot saved = TakeLevelSnapshot(source);
    // The same snapshot must serve for writing the input and for reading the output back, or the
    // pixel values would come back on a different scale. With roundLevel it is the source's own
    // levels, otherwise levels computed with headroom.
    const LevelSnapshot normalising = roundLevel ? saved : ComputeHeadroomLevels(source);
    LevelSnapshot starsLevels = normalising;
    // Moves each plane's range down to start at zero while keeping its width: a minimum of 100 and
    // a maximum of 1100 become 0 and 1000. The maximum has to change first, because it needs the
    // old minimum.
    if (!roundLevel)
        for (std::size_t p = 0; p < starsLevels.minimum.size(); ++p) {
            starsLevels.maximum[p] -= starsLevels.minimum[p];
            starsLevels.minimum[p] = 0.0;
        }

    const RcAstroWorkFolder folder;
    const std::string inputPath = folder.InputPath();
    const std::string outputPath = folder.OutputPath();
    if (!folder.Valid() || !WriteRcAstroInput(vmManager, source, inputPath, normalising, !roundLevel))
        return report(kNoInputFile);

    // One scope spans up to three child runs: the version query, the option query when a PSF
    // setting is given, and the processing itself. Each exit with a message from here on ends the
    // scope first.
    RunScope scope(host, displayName + " 実行中...", displayName);
    const std::string program = FindRcAstroExecutable();
    if (program.empty()) {
        scope.End();
        return report(kNoProgram);
    }

    std::string capture;
    // Passing a capture string makes the runner collect the raw output and apply its query limits
    // of 15 seconds and about 1 MiB, instead of handling the output line by line.
    const RcAstroRunResult version =
        RunRcAstro(program, VersionQueryArguments(), displayName, scope.Reporter(), &capture, host);
    const std::string versionText = ReadJsonString(capture, "cliVersion");
    // An exit code of zero is not enough, as output without a cliVersion text also ends the
    // operation here. A cancelled query takes this path too and shows the same fixed message.
    if (!version.succeeded || versionText.empty()) {
        scope.End();
        return report(kNoVersion);
    }
    record.params().set("rc_astro_version", text::utf8_to_utf16(Utf8ToCString(versionText)));

    std::string optionText = options;
    if (psf) {
        std::string info;
        const RcAstroRunResult query =
            RunRcAstro(program, OptionQueryArguments(), displayName, scope.Reporter(), &info, host);
        if (!query.succeeded) {
            scope.End();
            return report(query.message);
        }
        std::string psfOptions;
        // The PSF options are built from what the installed program reports about its own options,
        // so the spelling can follow the version in use.
        if (!BuildBxtPsfOptions(info, psf->automatic != 0, psf->radius, psfOptions)) {
            scope.End();
            return report(kBxtPsfUnsupported);
        }
        optionText += " " + Utf8ToCString(psfOptions);
    }
    // Replaces the text stored when the record was made, so the history step holds the options the
    // program was really given, PSF options included.
    record.params().set("options", text::utf8_to_utf16(optionText));

    const RcAstroRunResult run = RunRcAstro(program, ProcessingArguments(tool, inputPath, outputPath, optionText),
                                            displayName, scope.Reporter(), nullptr, host);
    scope.End();
    // Created before the success test, so files announced by a failed or cancelled run are deleted
    // as well.
    const OutputsGuard outputsGuard(folder, run.outputs, outputPath);
    if (!run.succeeded) return report(run.message);

    // Only the output's pixels are taken over: it keeps no history, so the
    // reader neither digests the file for an open step nor rebuilds the
    // history cards the program copied from the input.
    CZylImage output;
    output.History() = nullptr;
    // Width, height and plane count must all equal the source's before the paste below. A
    // one-plane result for a three-plane source, for example, is refused.
    if (!ReadAndDenormaliseOutput(vmManager, &output, outputPath, normalising, saved) ||
        output.GetWidth() != source->GetWidth() || output.GetHeight() != source->GetHeight() ||
        output.GetPlanes() != source->GetPlanes())
        return report(kBadOutput);

    // The conversion must not add a step of its own to the work image.
    const CImage::HistoryPtr history = work.History();
    // ChangeBits runs only if the work image is not already 32-bit real. The saved history is put
    // back in either case, and a failed conversion returns 0 without a message.
    const bool converted =
        work.GetBitsPixel() == DataTypeReal32 || work.ChangeBits(DataTypeReal32, false, ImageChangeBitsLevel::Raw);
    work.History() = history;
    if (!converted) return 0;

    work.Paste(&output, context ? context->partial_rect() : nullptr);
    ApplyLevelSnapshot(&work, saved);

    // Done before the commit and the swap, so a stars image that cannot be opened fails the whole
    // operation and target gets neither pixels nor step.
    if (stars) {
        const std::string starsFile = FindStarsOutput(folder, run.outputs, outputPath);
        const std::string title =
            CQorDoc::MakeTitle(documentTitle.empty() ? displayName : documentTitle, "-stars", "fts");
        if (starsFile.empty() || !OpenStarsDocument(vmManager, starsFile, title, starsLevels, saved, starsDocument))
            return report(kNoStars);
    }

    // The record was made for the work image, so it is committed before the swap, which then
    // carries pixels and history step into target together.
    record.commit();
    target->Swap(&work);
    return 1;
}

}  // namespace

// Checks the images, copies source into target and looks up the tool row before handing over to
// Run. After a later failure target therefore still holds the plain copy of source. An unknown
// command word or lack of memory gives 0 with errorShown left at 0; other exceptions pass through
// to the caller.
int ExecuteRcAstroTool(const std::shared_ptr<CVmManager>& vmManager, CZylImage* target, CZylImage* source,
                       ImageProcExecuteContext* context, const std::string& commandWord, const std::string& displayName,
                       const std::string& options, bool roundLevel, bool stars, const std::string& documentTitle,
                       CLumivexDocInterface** starsDocument, const RcAstroPsfSetting* psf, int* errorShown) {
    if (errorShown) *errorShown = 0;
    if (!target || !source || source->IsEmpty()) {
        if (errorShown) *errorShown = 1;
        (void)CurrentRunHost().MessageBox(kNoImage, kIconExclamation, std::string());
        return 0;
    }
    if (!target->CopyImage(*source, {}, nullptr)) return 0;
    const RcAstroTool* tool = nullptr;
    for (const RcAstroTool& t : RcAstroTools())
        if (commandWord == t.word) tool = &t;
    if (!tool) return 0;
    try {
        return Run(vmManager, target, source, context, *tool, displayName, options, roundLevel, stars, documentTitle,
                   starsDocument, psf, errorShown);
    } catch (const CVmMemoryAllocationError&) {
        return 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

// --- History --------------------------------------------------------------------

void SetupRcAstroHistory() {
    using Type = ImageParameterValue::Type;
    for (const RcAstroTool& tool : RcAstroTools()) {
        ImageProcSpecificationManager& registry = ImageProcSpecificationManager::Instance();
        // Skips operations already registered, so calling the setup again adds nothing twice.
        if (registry.is_defined(tool.operation)) continue;
        // The lambda captures this copy by value, so a replay long after the loop does not depend
        // on the loop variable.
        const RcAstroTool row = tool;
        UnaryFunction replay = [row](CZylImage* target, CZylImage* source, const ImageParameters& parameters,
                                     ImageProcExecuteContext* context) {
            return ReplayRcAstroStep(row, target, source, parameters, context);
        };
        ImageProcParameterSet set;
        set.def("options", Type::String)
            .def("round_level", Type::Bool)
            .def("stars", Type::Bool, false)
            .def("automatic_psf", Type::Bool, true)
            .def("psf_radius", Type::Float64, -1.0)
            .def("rc_astro_version", Type::String, std::u16string());
        registry.add_unary(tool.operation, set, replay, ImageProcSpecificationManager::EditMode::Editable);
        registry.discard_history_commit(tool.operation);
    }
}

// Turns the recorded parameters back into a normal tool run. The title is empty, so a stars image
// is named after the tool, and no errorShown is passed, so the caller learns only success or
// failure.
ImageProcExecResult ReplayRcAstroStep(const RcAstroTool& tool, CZylImage* target, CZylImage* source,
                                      const ImageParameters& parameters, ImageProcExecuteContext* context) {
    auto value = [&](const char* name) { return parameters.get(name); };
    std::string options = text::utf16_to_utf8(value("options").get_string());
    const bool automatic = value("automatic_psf").get_bool();
    const double radius = value("psf_radius").get_float64();
    // True only for this operation with a recorded radius of zero or more. The recorded text then
    // already contains PSF options, which are stripped below because Run appends fresh ones;
    // keeping them would pass them twice.
    const bool psfReplay = std::string_view(tool.operation) == "rc_astro_bxt" && radius >= 0.0;
    // The PSF options go in the spelling of the program installed now.
    if (psfReplay) options = StripBxtPsfOptions(ParseRcAstroOptions(options));
    const bool stars = value("stars").get_bool();
    const bool roundLevel = value("round_level").get_bool();
    // A null source gives a null manager here, and ExecuteRcAstroTool rejects the null source
    // before the manager is used.
    const std::shared_ptr<CVmManager> manager = source ? source->VmManager() : nullptr;
    const RcAstroPsfSetting psf{automatic ? 1 : 0, radius};
    const int ok = ExecuteRcAstroTool(manager, target, source, context, tool.word, tool.name, options, roundLevel,
                                      stars, std::string(), nullptr, psfReplay ? &psf : nullptr, nullptr);
    return ok ? ImageProcExecResult::Success : ImageProcExecResult::Failed;
}

}  // namespace lumivex::rcastro
