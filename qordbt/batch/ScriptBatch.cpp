/*
 * Runs one script method or one workflow over a list of open documents and image files. OnOK first
 * puts the questions of CheckValue, then Run prepares the script or flow and lets the frame call
 * ProcessScript or ProcessWorkFlow for each target. Files go on to Save unless the results are to
 * be opened or only measured, while documents are changed in place. Pressing OK during a run sets
 * interrupt_ instead of starting again. Targets left unwritten by a stop collect in notSaved_,
 * which Run reports once at its end.
 */
#include "qordbt/ScriptBatch.h"

#include "qordbt/BatchText.h"
#include "qorcst/MessageBoxModel.h"
#include "qordcm/LumivexDocInterface.h"
#include "qorflw/PrcWorkFlow.h"
#include "qorimg/ZylImage.h"
#include "qorios/WriteParam.h"
#include "qorios/ZylImageIO.h"
#include "qorreg/Registry.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <new>
#include <optional>

namespace lumivex::bt {

namespace fs = std::filesystem;

FilterScript::~FilterScript() = default;

namespace {

constexpr const char* kFlowEditingInList =
    "画像リストに履歴編集中の画像が存在します。\nリストから削除するか、画像に戻り履歴編集を完了させてください。";

bool SameNoCase(const std::string& a, const char* b) {
    const std::string other(b);
    // The sizes are compared first because std::equal reads as many characters from other as a
    // has. The casts are needed since tolower is undefined for negative char values.
    return a.size() == other.size() && std::equal(a.begin(), a.end(), other.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The writer used unless write_ is replaced. Save takes a result of 1 as a file written.
int WriteDefault(CZylImage& image, const std::string& path, int bitsPixel, bool tiff) {
    if (bitsPixel == DataTypeReal32) return CZylImageIO::WriteImageFileBpp(&image, path, DataTypeReal32);
    if (tiff) {
        // The stored TIFF settings go with this write only.
        CWriteParam param;
        int bits = 8, compress = 0, order = 0;
        (void)CRegistry::Read("IO", "SaveTiffBitsPixel", 8, &bits, 1);
        (void)CRegistry::Read("IO", "SaveTiffCompress", 0, &compress, 1);
        (void)CRegistry::Read("IO", "SaveTiffByteOrder", 0, &order, 1);
        // The registry can hold any number, so each setting is forced into its range: 12 bits
        // become 8, a compression of 5 becomes 2, and any nonzero byte order becomes 1.
        param.m_nTiffBitsPixel = bits == 16 ? 16 : 8;
        param.m_nTiffCompress = std::clamp(compress, 0, 2);
        param.m_nTiffByteOrder = order ? 1 : 0;
        return CZylImageIO::WriteImageFile(&image, path, &param);
    }
    return CZylImageIO::WriteImageFile(&image, path, 0);
}

}  // namespace

// manager_ copies the pointer and frame_ takes it by move, so manager_ must be declared before
// frame_ in the class: members are initialised in that order, whatever the list here says.
ScriptBatch::ScriptBatch(std::shared_ptr<CVmManager> manager, Kind kind)
    : manager_(manager), kind_(kind), frame_(std::move(manager)), write_(WriteDefault) {}

ScriptBatch::~ScriptBatch() = default;

void ScriptBatch::UpdateRegistry(int save) {
    using R = CRegistry;
    (void)R::UpdateReg(kSection, "Result", 0, frame_.m_nOutput, R::TYPE_INT, save);
    frame_.m_folders.UpdateReg(kSection, "Directory", save);
    // The extension is only read here, never stored. It decides through IsTiff whether images that
    // cannot keep their own format become .tif or .fts.
    if (!save) (void)R::Read("IO", "BatchSaveExtension", std::string(".fts"), saveExtension_);
}

bool ScriptBatch::IsTiff() const { return SameNoCase(saveExtension_, ".tif"); }

void ScriptBatch::SetupMethod(const std::string& path) {
    scriptPath_ = path;
    // Cleared before any check, so a path that fails leaves an empty list and UpdateStatus keeps
    // OK disabled.
    methods_.clear();
    m_nMethod = 0;
    std::error_code ec;
    // The error_code overload reports a bad path without throwing. symlink_status looks at the
    // link itself, so a link whose target is gone still passes here and is left to the load.
    if (path.empty() || !fs::exists(fs::symlink_status(fs::path(path), ec)) || ec || !load_) return;
    ++loads_;
    // Loaded only for its names and released on return; Run loads the script again.
    const std::unique_ptr<FilterScript> script = load_(path);
    if (!script) return;
    methods_ = script->Names();
    // m_nMethod is an index into this sorted order, and Run looks the name up in the same list.
    std::sort(methods_.begin(), methods_.end());
}

ScriptBatch::Status ScriptBatch::UpdateStatus() const {
    Status s;
    s.frame = frame_.UpdateStatus();
    const bool files = frame_.HasFileEntry();
    const bool hasTargets = frame_.Targets().GetCount() > 0;
    if (kind_ == Kind::Script) {
        // A reference-only run writes nothing, so the output choices are switched off with it.
        s.frame.outputGroup = files && !m_bRefOnly;
        s.frame.folder = s.frame.outputGroup && frame_.m_nOutput == kOutputFolder;
        s.methods = !methods_.empty();
        s.frame.ok = hasTargets && !methods_.empty() && m_nMethod >= 0 && m_nMethod < int(methods_.size());
    } else {
        s.frame.outputGroup = files;
        s.frame.folder = files && frame_.m_nOutput == kOutputFolder;
        s.frame.ok = hasTargets;
    }
    return s;
}

std::string ScriptBatch::OkCaption() const {
    if (!IsRunning()) return LoadString(IDS_OK);
    return LoadString(interrupt_ ? IDS_ABORTING : IDS_ABORT);
}

bool ScriptBatch::ChooseReplacement() {
    // With no tiff_ callback set, the answer counts as a refusal.
    if (IsTiff()) return tiff_ && tiff_();
    return frame_.Ask(IDS_NOT_SAVEABLE_AS_FITS, {}, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// Puts the questions that can be settled before the first target is touched. Each chain of && ends
// at the first refusal, so the user is not asked anything further after saying no.
bool ScriptBatch::CheckValue() {
    if (kind_ == Kind::WorkFlow) {
        if (!flow_ || flow_->GetCount() <= 0) {
            frame_.AskText(kNoWorkFlow, MB_OK | MB_ICONWARNING);
            return false;
        }
        if (frame_.Targets().HasFlowEditingDocument()) {
            frame_.AskText(kFlowEditingInList, MB_OK | MB_ICONWARNING);
            return false;
        }
    }
    // Without files, or when results are only opened, there is no output name to check.
    if (!frame_.HasFileEntry() || frame_.m_nOutput == kOutputOpen) return true;
    const std::string replacement = IsTiff() ? ".tif" : ".fts";
    if (frame_.m_nOutput == kOutputOverwrite) {
        // One file listed under two names would be read again after the
        // first of them was written over.
        if (!frame_.IsNotSaveableFileExist())
            return frame_.RefuseOutputsReadLater({}, false) &&
                   frame_.Ask(IDS_OVERWRITE_SOURCES, {}, MB_YESNO | MB_ICONQUESTION) == IDYES &&
                   frame_.AcceptOverwriteLosses(frame_.OverwrittenSources());
        return ChooseReplacement() && frame_.CheckNewFileNameAlreadyExist(replacement, false) &&
               frame_.AcceptOverwriteLosses(frame_.OverwrittenSources());
    }
    if (!frame_.CheckOutputFolder()) return false;
    // Stays empty unless the list holds a file that cannot be saved in its own format; only then
    // is a replacement agreed on and passed to the name check.
    std::string extension;
    if (frame_.IsNotSaveableFileExist()) {
        if (!ChooseReplacement()) return false;
        extension = replacement;
    }
    return frame_.CheckNewFileNameAlreadyExist(extension, true) &&
           frame_.AcceptOverwriteLosses(frame_.OverwrittenSources());
}

bool ScriptBatch::OnOK() {
    if (IsRunning()) {
        // A second press never re-enters the run: it only asks to stop it.
        const bool script = kind_ == Kind::Script;
        if (interrupt_) {
            frame_.Ask(script ? IDS_SCRIPT_ABORTING : IDS_WORKFLOW_ABORTING, {}, MB_OK | MB_ICONINFORMATION);
        } else if (frame_.Ask(script ? IDS_SCRIPT_ABORT_ASK : IDS_WORKFLOW_ABORT_ASK, {}, MB_YESNO | MB_ICONQUESTION) ==
                   IDYES) {
            // ProcessWorkFlow hands the address of interrupt_ to the running step and tests it
            // afterwards, while RequestAbort passes the request to the frame. Run clears both when
            // it ends.
            interrupt_ = 1;
            (void)frame_.RequestAbort();
        }
        return false;
    }
    if (!CheckValue()) return false;
    return Run();
}

// Makes a trial copy that is dropped on return, to find out before the work starts whether there
// is room for one. An exception, a null result and an empty copy all count as out of memory.
bool ScriptBatch::MemoryTest(const CZylImage& image) {
    std::unique_ptr<CZylImage> copy;
    try {
        copy = image.Clone();
    } catch (const std::bad_alloc&) {
        copy.reset();
    }
    if (copy && !copy->IsEmpty()) return true;
    frame_.Ask(IDS_OUT_OF_MEMORY, {}, MB_OK | MB_ICONWARNING);
    return false;
}

void ScriptBatch::Stopped(int row) {
    // The run ends at this target: neither it nor any file after it in the
    // list is written (the documents are changed in place, never saved).
    const CListTargetModel& targets = frame_.Targets();
    for (int i = row; i < targets.GetCount(); ++i)
        if (i == row || targets.IsFile(i)) notSaved_.push_back(targets.GetPathName(i));
}

bool ScriptBatch::Save(int row, CZylImage& image) {
    // Asked of the processed image and not of the source file, since processing may have changed
    // what it can be saved as.
    const bool saveable = image.IsSaveableFormat() != 0;
    const bool folder = frame_.m_nOutput == kOutputFolder;
    const std::string replacement = IsTiff() ? ".tif" : ".fts";
    std::string path;
    if (saveable)
        path = folder ? frame_.GetNewFileName(row, {}, true) : frame_.Targets().GetPathName(row);
    else
        path = frame_.GetNewFileName(row, replacement, folder);
    // Both checks come before the write: the path may have been written earlier in this run, or
    // may be a source that a later row still has to read.
    if (frame_.RefuseWrittenBefore(path) || frame_.RefuseReadLater(row, path)) return false;
    // The checks before the run named outputs by the sources' types; an
    // image the function made afresh (from an array, say) has no format of
    // its own and goes to the replacement, which no one was asked about.
    if (!frame_.MayReplace(path, frame_.OutputPath(row, replacement, folder))) {
        Stopped(row);
        return false;
    }
    // The file front reports a failed write itself; the run goes on. What
    // the sources lose was asked about before the run.
    const CZylImageIO::AcceptedOverwriteLosses asked;
    // A saveable image is written with 0 bits and no TIFF flag. Any other goes out with the stored
    // TIFF settings, or as DataTypeReal32 when the replacement is .fts. The object declared above
    // lives until the function returns and so covers this write.
    if (write_(image, path, saveable || IsTiff() ? 0 : int(DataTypeReal32), !saveable && IsTiff()) == 1) {
        frame_.MarkWritten(path);
    } else if (CZylImageIO::OneValueLossQuestion::Refused()) {
        // The user kept the values: the run writes nothing more.
        Stopped(row);
        return false;
    }
    return true;
}

// The method works on a clone, and the target's image is changed only once a result has come back.
// A call that fails therefore leaves the target as it was.
bool ScriptBatch::ProcessScript(FilterScript& script, const std::string& method, int row, CZylImage& image) {
    const bool file = frame_.CurrentDocument() == nullptr;
    // The trial copy is gone again before the real clone is made. Documents skip this test, so the
    // clone below needs its own check and message.
    if (file && !MemoryTest(image)) return false;
    std::shared_ptr<CZylImage> copy;
    try {
        copy = std::shared_ptr<CZylImage>(image.Clone());
    } catch (const std::bad_alloc&) {
        copy.reset();
    }
    if (!copy) {
        frame_.Ask(IDS_OUT_OF_MEMORY, {}, MB_OK | MB_ICONWARNING);
        return false;
    }
    const std::shared_ptr<CZylImage> result = script.Call(method, copy);
    if (!result) {
        // Listed as not saved only if this run would have written the file; a reference-only run
        // or opened results lose no output.
        if (file && !m_bRefOnly && frame_.m_nOutput != kOutputOpen) Stopped(row);
        return false;
    }
    if (m_bRefOnly) {
        // Measured only: nothing marked, nothing written.
        frame_.SkipResults(true);
        return true;
    }
    // The point where the target takes over the result, for documents and files alike.
    if (!image.CopyImage(*result, {}, nullptr)) {
        if (file && frame_.m_nOutput != kOutputOpen) Stopped(row);
        return false;
    }
    if (file && frame_.m_nOutput != kOutputOpen) {
        if (!Save(row, image)) return false;
        frame_.SkipResults(true);  // written here, with this dialog's naming
    }
    return true;
}

bool ScriptBatch::ProcessWorkFlow(int row, CZylImage& image) {
    CLumivexDocInterface* doc = frame_.CurrentDocument();
    if (!doc && !MemoryTest(image)) return false;
    // A file's image is the frame's for this target; the processor only
    // borrows it.
    const CPrcWorkFlow::ImagePtr target = doc ? nullptr : CPrcWorkFlow::ImagePtr(CPrcWorkFlow::ImagePtr(), &image);
    // For a document both pointers stay null and the steps work on the active document set below.
    // For a file, work starts as an empty image. The target pointer owns nothing, so it never
    // deletes image and must not be kept beyond this call.
    const CPrcWorkFlow::ImagePtr work = doc ? nullptr : std::make_shared<CZylImage>();
    // Remembered so that the flow gets its earlier active document back after the loop.
    CLumivexDocInterface* const before = flow_->GetActiveDoc();
    flow_->SetActiveDoc(doc);
    flow_->StartWF();
    bool stopped = false;
    // Steps that left the document as it was changed nothing; once one has
    // changed it, it stays changed.
    std::optional<DocumentBefore> asListed;
    // Taken before the first step, so Changed compares with the document as it was listed and not
    // with the previous step.
    if (doc) asListed.emplace(*doc);
    bool marked = false;
    for (int i = 0; i < flow_->GetCount(); ++i) {
        if (!flow_->GetAt(i).bCheck) continue;
        flow_->Run(i, 0, target, work, &interrupt_);
        if (doc) {
            if (!marked && asListed->Changed()) {
                doc->SetModifiedFlag(true);
                marked = true;
            }
            doc->UpdateAllViews(0);
        }
        // Looked at after a step has returned. The loop is left by break and not by return,
        // because EndWF and the restored active document below are needed after a stop too.
        if (interrupt_) {
            stopped = true;
            break;
        }
    }
    flow_->EndWF();
    flow_->SetActiveDoc(before);
    if (stopped) {
        if (!doc && frame_.m_nOutput != kOutputOpen) Stopped(row);
        // A document keeps the changes of the steps already done, while a file stays unwritten and
        // is listed by Stopped.
        return false;
    }
    if (!doc && frame_.m_nOutput != kOutputOpen) {
        if (!Save(row, image)) return false;
        frame_.SkipResults(true);
    }
    return true;
}

bool ScriptBatch::Run() {
    // Save and the two process methods add to this list during the run, so entries of an earlier
    // run have to go first.
    notSaved_.clear();
    std::unique_ptr<FilterScript> script;
    std::string method;
    if (kind_ == Kind::Script) {
        // One load per run, before anything is processed.
        if (!load_ || scriptPath_.empty()) return false;
        ++loads_;
        script = load_(scriptPath_);
        if (!script) return false;
        // The index is checked against the list from SetupMethod, which may be empty or shorter
        // than when the choice was made.
        if (m_nMethod < 0 || m_nMethod >= int(methods_.size())) {
            frame_.AskText(kOutOfRange, MB_OK);
            return false;
        }
        method = methods_[m_nMethod];
        // The script has just been loaded anew and may no longer hold a method that was listed
        // earlier.
        if (!script->Has(method)) {
            frame_.AskText(std::string(kNoSuchFilterMethod) + method, MB_OK);
            return false;
        }
    } else if (!flow_) {
        return false;
    }

    // The flags of a run, put back on every way out.
    struct Flags {
        ScriptBatch& b;
        int output;
        // The output choice is saved in the initialiser list, before the body can replace it with
        // -1.
        explicit Flags(ScriptBatch& batch) : b(batch), output(batch.frame_.m_nOutput) {
            if (b.processing_) *b.processing_ = 1;
            if (b.flow_ && b.kind_ == Kind::WorkFlow) b.flow_->SetProcessing(1);
            b.interrupt_ = 0;
            // Reference-only opens no file as a document and saves nothing.
            if (b.kind_ == Kind::Script && b.m_bRefOnly) b.frame_.m_nOutput = -1;
        }
        ~Flags() {
            if (b.processing_) *b.processing_ = 0;
            if (b.flow_ && b.kind_ == Kind::WorkFlow) b.flow_->SetProcessing(0);
            b.interrupt_ = 0;
            b.frame_.m_nOutput = output;
            // Drops an abort request along with interrupt_, so that the next run does not start
            // out stopped.
            b.frame_.ResetAbort();
        }
    } flags(*this);
    frame_.Notify(WM_TURN_OFF_REC_PREVIEW, 0);

    // The script pointer is null for a workflow, so it is dereferenced only in the Script branch.
    // The lambda refers to locals of Run and must not be kept after ImageProc returns.
    const bool done = frame_.ImageProc([&](int row, CZylImage& image) {
        return kind_ == Kind::Script ? ProcessScript(*script, method, row, image) : ProcessWorkFlow(row, image);
    });
    // One message for the whole run. It appears before the flags are put back, so processing_
    // still reads 1 while the user answers.
    if (!notSaved_.empty()) frame_.AskText(TargetsNotSavedText(notSaved_), MB_OK | MB_ICONWARNING);
    return done;
}

}  // namespace lumivex::bt
