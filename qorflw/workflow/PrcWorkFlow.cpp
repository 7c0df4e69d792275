/*
 * Keeps a list of script lines and turns each into an object that carries it out: a dialog found
 * through the command table and a registered maker, or one of two classes for commands that need
 * no dialog. The same dispatch serves showing a line as text, loading a script, editing a step and
 * running it. Run works on an image passed in or on the active document's, and puts the image back
 * when a step throws. Around a run or a preview, a separate undo buffer holds the image from
 * before the first step, so it must be made before any step and copied or restored before it is
 * freed.
 */
#include "qorflw/PrcWorkFlow.h"

#include "qorflw/WorkflowFile.h"

#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qord01/QorProc.h"
#include "qord01/QorSelection.h"
#include "qordcm/LumivexDocInterface.h"
#include "qordcm/Script.h"
#include "qorimg/ImageMask.h"
#include "qorimg/ImgSupport.h"
#include "qorimg/ZylImage.h"
#include "qorios/FileIoUi.h"
#include "qorthm/PrcLibrary.h"

#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>

SWorkFlowItem::~SWorkFlowItem() = default;

namespace lumivex::wf {
namespace {

// Being local to the function, the map exists as soon as anyone registers a maker, even from
// another file's static initialiser. It has no lock, so registering must not overlap with a lookup
// on another thread.
std::map<std::string, DialogMaker>& Makers() {
    static std::map<std::string, DialogMaker> makers;
    return makers;
}

// Marks a row whose undo kind is worked out from the active document. Do replaces it with 0 or 5
// before reporting, so callers do not see -1.
constexpr int kByDocument = -1;

// Puts the text in place of the first %s by cutting the pattern, so percent signs inside a script
// line are copied as they are. "x %s y" with "ab" has its mark at 2 and gives "x ab y". A pattern
// without the mark comes back unchanged and the text is dropped.
std::string Format(const char* pattern, const std::string& text) {
    const std::string p = pattern;
    const std::size_t at = p.find("%s");
    return at == std::string::npos ? p : p.substr(0, at) + text + p.substr(at + 2);
}

// The wait cursor for the length of a scope.
struct WaitCursor {
    WaitCursor() { UiNotifier::BeginWaitCursor(); }
    ~WaitCursor() { UiNotifier::EndWaitCursor(); }
    // A copy would end the wait cursor a second time for a single begin.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// The file-I/O code of an unsupported format or version.
constexpr int kUnsupportedFormat = 7;

}  // namespace

// Registering a class again replaces its maker, and an empty maker takes the class out, after
// which Do can still report on its commands but not make them.
void RegisterWorkflowDialog(const std::string& dialogClass, DialogMaker maker) {
    if (maker)
        Makers()[dialogClass] = std::move(maker);
    else
        Makers().erase(dialogClass);
}

bool IsWorkflowDialogRegistered(const std::string& dialogClass) { return Makers().count(dialogClass) != 0; }

// Each row gives the command, its dialog class, the undo kind and whether the step keeps no undo
// copy. Do takes the first row that matches, so a command name must not occur twice, while a class
// may: Corona and RotGrad share one.
const std::vector<DispatchRow>& DispatchTable() {
    static const std::vector<DispatchRow> rows = {
        {"DarkFlat", "CDlgDarkFlat2", 2, 0},
        {"PixelMapping", "CDlgPixelMapping", 2, 0},
        {"Calc", "CDlgCalculate", 2, 0},
        {"Resolution", "CDlgResolution", 2, 0},
        {"Resize", "CDlgResize", 2, 0},
        {"SwBinning", "CDlgSoftBinning", 2, 0},
        {"Rotate", "CDlgRotate", 2, 0},
        {"Scroll", "CDlgScroll", 2, 0},
        {"BayerToRGB", "CDlgBayerToRgb", 5, 0},
        {"Composite", "CDlgComposit", 5, 0},
        {"Mosaic", "CDlgMosaic", 5, 0},
        {"Level", "CDlgLevel", 4, 1},
        {"ToneCurve", "CDlgToneCurve", 5, 0},
        {"BrightCont", "CDlgBright", 5, 0},
        {"DDP", "CDlgDigitalDvlp", 5, 0},
        {"PseudoColor", "CDlgFalseColor", kByDocument, 0},
        {"Degradation", "CDlgReduceTone", 5, 0},
        {"ColorBalance", "CDlgColorBalance", 5, 0},
        {"ColorLevelBalance", "CDlgColorLevelBalance", 5, 0},
        {"AutoStretch", "CDlgAutoStretch", 5, 0},
        {"FalseColorCut", "CDlgFalseColorCut", 5, 0},
        {"Lab", "CDlgLabColorEnhance", 5, 0},
        {"MatrixColor", "CDlgColorMatrix", 5, 0},
        {"HueAdjustment", "CDlgHueAdjustment", 5, 0},
        {"MakeMask", "CDlgMakeMask", 5, 0},
        {"Blur", "CDlgBlur", 5, 0},
        {"ColorNoiseCut", "CDlgColorNoiseCut", 5, 0},
        {"BgSmooth", "CDlgBkgSmooth", 5, 0},
        {"NebulaSmooth", "CDlgNebulaSmooth", 5, 0},
        {"Sharp", "CDlgSharp", 5, 0},
        {"StarSharp", "CDlgStarSharp", 5, 0},
        {"StarEnhance", "CDlgStarEnhance", 5, 0},
        {"MBWavelet", "CDlgWavelet", 5, 0},
        {"MBSharp", "CDlgMultiBandSharp", 5, 0},
        {"GuideErrorCanceller", "CDlgGuideErrorCanceller", 5, 0},
        {"Custom", "CDlgCustom", 5, 0},
        {"MinMax", "CDlgMinMaxFilter", 5, 0},
        {"HotCoolPixel", "CDlgNoiseCut", 5, 0},
        {"Deconv", "CDlgDeconv", 2, 0},
        {"Isophote", "CDlgContour", 5, 0},
        {"Corona", "CDlgRotationalGradient", 5, 0},
        {"RotGrad", "CDlgRotationalGradient", 5, 0},
        {"Edge", "CDlgLaplacian", 5, 0},
        {"HAlpha", "CDlgHAlpha", 5, 0},
        {"SelfFlat", "CDlgSelfFlat", 5, 0},
        {"SwFlat", "CDlgFlat", 5, 0},
        {"ColorScroll", "CDlgColorScroll", 5, 0},
        {"SmartMBUSM", "CDlgSmartMBUSM", 5, 0},
        {"LabDenoise", "CDlgLabDenoise", 5, 0},
        {"PinpointToneCurve", "CDlgPinpointToneCurve", 5, 0},
        {"DustRemoval", "CDlgDustRemoval", 5, 0},
        {"StarRemoval", "CDlgStarRemoval", 5, 0},
        {"BlurXTerminator", "CDlgBlurXTerminator", 5, 0},
        {"StarXTerminator", "CDlgStarXTerminator", 5, 0},
        {"NoiseXTerminator", "CDlgNoiseXTerminator", 5, 0},
    };
    return rows;
}

// The order is part of the meaning. Indexes 0 to 10 are the processing commands and 11 to 15, from
// SetSelection on, the selection and mask commands, which IsSelectionCommand finds by position. A
// new processing command has to go before SetSelection, and the start index there has to move with
// it.
const std::vector<std::string>& NoDialogCommands() {
    static const std::vector<std::string> names = {
        "Rotate90",       "Rotate180", "Flip",       "ToGrayscale", "ToColor",         "InverseColor",
        "HistogramEq",    "Crop",      "AutoLevel",  "LevelCutoff", "LevelZeroCutoff", "SetSelection",
        "ClearSelection", "SetMask",   "ChangeMask", "ClearMask"};
    return names;
}

bool IsSelectionCommand(const std::string& name) {
    const auto& names = NoDialogCommands();
    // Starts at SetSelection. Crop, at index 7, is not looked at and so counts as a processing
    // command.
    for (std::size_t i = 11; i < names.size(); ++i)
        if (CScript::Same(names[i], name)) return true;
    return false;
}

}  // namespace lumivex::wf

using namespace lumivex;
using namespace lumivex::wf;

CPrcWorkFlow::CPrcWorkFlow(const std::shared_ptr<CVmManager>& vm) : pVmManager(vm) {}
CPrcWorkFlow::~CPrcWorkFlow() = default;

// --- Step list ---

std::int64_t CPrcWorkFlow::Add(const SWorkFlowItem& item) {
    // Growing the list can move the steps, so a reference obtained earlier from GetAt must not be
    // used after this. The result is the new step's index, 0 for the first.
    steps_.push_back(item);
    return static_cast<std::int64_t>(steps_.size()) - 1;
}

// The range check for the step methods. With three steps, 0 to 2 are valid, and -1 or 3 throws
// out_of_range. The reference points into the list and ends with the next change to its length.
SWorkFlowItem& CPrcWorkFlow::GetAt(std::int64_t index) {
    if (index < 0 || index >= static_cast<std::int64_t>(steps_.size())) throw std::out_of_range("workflow step index");
    return steps_[static_cast<std::size_t>(index)];
}

void CPrcWorkFlow::SetAt(std::int64_t index, const SWorkFlowItem& item) { GetAt(index) = item; }

void CPrcWorkFlow::RemoveAt(std::int64_t index) {
    // Called for its range check alone: erasing at an iterator outside the list would be
    // undefined.
    GetAt(index);
    steps_.erase(steps_.begin() + index);
}

// Swapping with an empty vector also gives back the memory, which clear() would keep. Documents
// that steps have made are not closed by this, only their pointers are dropped, so CloseNewDoc has
// to come first if they are to close.
void CPrcWorkFlow::Init() {
    std::vector<SWorkFlowItem>().swap(steps_);
    DeleteWFUndoBuf();
}

// Reads the flag stored with the step. It is not worked out again from the script line, so whoever
// replaces the line with another command must set the flag as well.
int CPrcWorkFlow::IsDlgUsed(int index) { return GetAt(index).bUseDlg; }

void CPrcWorkFlow::GetProcParam(int index, std::string& cmd, std::string& params, int* useDlg) {
    const SWorkFlowItem& item = GetAt(index);
    // The result of the split is ignored, so both strings are emptied first. Otherwise a line that
    // yields no command could hand back the caller's old text.
    cmd.clear();
    params.clear();
    (void)CScript::SplitCmd(item.strScript, cmd, params);
    if (useDlg) *useDlg = item.bUseDlg;
}

// Builds the display text afresh from the script line by way of a temporary object. For a line
// that cannot be read, the user sees a message and the result is an empty string.
std::string CPrcWorkFlow::GetAtCmd(std::int64_t index) {
    const SWorkFlowItem& item = GetAt(index);
    std::string cmd, params, display;
    (void)CScript::SplitCmd(item.strScript, cmd, params);
    if (!ScriptToCmd(cmd, item.strScript, display)) return {};
    return display;
}

int CPrcWorkFlow::ScriptToCmd(const std::string& cmd, const std::string& line, std::string& display) {
    // The object works on this copy, so the message at the end quotes the line exactly as it came
    // in.
    std::string script = line;
    if (IsDlgUsed(cmd)) {
        DialogHandle dialog;
        if (Do(kMake, cmd, &dialog, nullptr, nullptr) && dialog) {
            dialog->ScriptToCmd(script, display);
            return 1;
        }
    } else {
        std::unique_ptr<CQorNoDialog> command;
        if (DoNoDlg(kMake, cmd, &command, nullptr, nullptr) && command) {
            command->ScriptToCmd(script, display);
            return 1;
        }
    }
    // Both branches end here when no object could be made: an unknown command, or a dialog class
    // without a maker.
    ShowMessage(Format(kUnreadableLine, line), MB_OK);
    return 0;
}

// Appends the file's steps to the list, so a caller who wants only the file's steps calls Init
// first. An empty file succeeds and adds nothing. A file that cannot be read fails without a
// message from here, while a bad header shows one.
int CPrcWorkFlow::LoadScript(const std::string& path) {
    std::string bytes;
    if (!ReadWorkflowBytes(path, bytes)) return 0;
    const ParsedWorkflow parsed = ParseWorkflowText(bytes);
    if (parsed.check == FileCheck::Empty) return 1;
    if (parsed.check == FileCheck::BadHeader) {
        FileioMsgBox(img::GetThreadMainWindow(), kUnsupportedFormat, ApplicationName(), std::string(),
                     MB_OK | MB_ICONWARNING);
        return 0;
    }
    for (const std::string& line : parsed.steps) {
        std::string cmd, params, display;
        (void)CScript::SplitCmd(line, cmd, params);
        if (!ScriptToCmd(cmd, line, display)) {
            // Loading is all or nothing. If the second of three lines is unreadable, the first has
            // already been added, and Init takes it out again, along with any steps that were
            // there before and the undo buffers.
            Init();
            return 0;
        }
        SWorkFlowItem item;
        // The display text is for showing only. The line itself is kept unchanged beside it,
        // because that is what Run splits and SaveScript writes.
        item.strCmd = display;
        item.strScript = line;
        item.bUseDlg = IsDlgUsed(cmd);
        item.bCheck = 1;
        Add(item);
    }
    return 1;
}

int CPrcWorkFlow::SaveScript(const std::string& path, const std::string& description) const {
    std::vector<std::string> scripts;
    scripts.reserve(steps_.size());
    // Only the script lines go to the file, so check marks and display texts are not kept, and
    // loading makes the latter anew.
    for (const auto& s : steps_) scripts.push_back(s.strScript);
    return WriteFileReplacing(path, WorkflowFileText(description, scripts)) ? 1 : 0;
}

// --- Dispatch ---

int CPrcWorkFlow::IsDlgUsed(const std::string& name) {
    // Every name not in the list counts as a dialog command, the empty and the unknown ones too.
    // They fail later, in Do, where no row matches.
    for (const auto& n : NoDialogCommands())
        if (CScript::Same(n, name)) return 0;
    return 1;
}

// The mode bits are independent: kReport fills in the undo kind and the no-undo flag, kMake makes
// the dialog. The result is 0 for an unknown name, and also when making fails. The reports have
// been written by then, so a caller can get a valid undo kind together with a 0.
int CPrcWorkFlow::Do(unsigned mode, const std::string& name, DialogHandle* dialog, int* undoKind, int* noUndo) {
    const DispatchRow* row = nullptr;
    if (!name.empty())
        for (const auto& r : DispatchTable())
            if (CScript::Same(r.command, name)) {
                row = &r;
                break;
            }
    if (!row) return 0;
    if (mode & kReport) {
        if (undoKind) {
            int kind = row->undoKind;
            if (kind == kByDocument) {
                // Without a document there is nothing to inspect: the
                // program-wide default.
                kind = 5;
                if (pActiveDoc) {
                    const ImagePtr image = pActiveDoc->GetImage();
                    // An image of at most two dimensions, such as a grey one, reports kind 0. A
                    // colour image, or a document without an image, stays at 5.
                    if (image && image->GetDimension() <= 2) kind = 0;
                }
            }
            *undoKind = kind;
        }
        if (noUndo) *noUndo = row->noUndo;
    }
    if (mode & kMake) {
        if (!dialog) return 0;
        auto it = Makers().find(row->dialogClass);
        if (it == Makers().end()) return 0;
        DialogContext context{pVmManager, strAppDataPath, nullptr};
        DialogHandle made;
        // Compares the row's spelling and not the caller's, so a script that says pixelmapping
        // gets its library as well.
        if (std::string(row->command) == "PixelMapping") {
            auto library = std::make_shared<CPrcPixelMappingLibrary>(pVmManager);
            library->SetAppDataPath(strAppDataPath);
            (void)library->Read();
            context.library = library.get();
            // The context passes a bare pointer, so the handle has to own the library for as long
            // as the dialog may use it. When the maker gives no dialog, the local handle goes away
            // and takes the library with it.
            made.keep = library;
        }
        made.dialog = it->second(context);
        // The caller's handle is assigned only after everything has worked, so on failure it still
        // holds what it held before.
        if (!made.dialog) return 0;
        *dialog = std::move(made);
    }
    return 1;
}

// The counterpart of Do for commands without a dialog. It refuses dialog commands, and unknown
// names with them. Unlike Do, it still returns 1 when asked to make an object without being given
// a place to put it.
int CPrcWorkFlow::DoNoDlg(unsigned mode, const std::string& name, std::unique_ptr<CQorNoDialog>* command, int* undoKind,
                          int* noUndo) {
    if (IsDlgUsed(name)) return 0;
    // Selection and mask commands return before the reports, so undoKind and noUndo keep the
    // caller's values. A caller that reads them must set them beforehand.
    if (IsSelectionCommand(name)) {
        if ((mode & kMake) && command) *command = std::make_unique<CQorSelection>();
        return 1;
    }
    if ((mode & kMake) && command) *command = std::make_unique<CQorProc>();
    if (mode & kReport) {
        if (undoKind) *undoKind = 0;
        if (noUndo) *noUndo = 0;
    }
    return 1;
}

// --- Runner ---

namespace {

// The index is shown as Run received it, counting from zero: the second step, a Sharp, gives "1:
// 「Sharp」" and the rest of the text.
void StepRunFailed(int step, const std::string& cmd) {
    ShowMessage(std::to_string(step) + ": 「" + cmd + "」を実行できませんでした", MB_OK);
}

// The image as a step began it, for a step that sets no undo copy aside
// (one of the kinds that keep none, or a run without undo): a step that
// throws half-way has then still an image to go back to. The copy is only
// that safety: without the memory for it the step runs as it always did.
CPrcWorkFlow::ImagePtr CopyBeforeStep(const CPrcWorkFlow::ImagePtr& work) {
    auto copy = std::make_shared<CZylImage>();
    try {
        // A copy that fails may be half filled, so it is emptied. RestoreAfterFailedStep skips an
        // empty copy, which keeps a partial image from being written back.
        if (work && !work->IsEmpty() && !copy->CopyImage(*work, {}, nullptr)) copy->Empty();
    } catch (const std::exception&) {
        copy->Empty();
    }
    return copy;
}

void RestoreAfterFailedStep(const CPrcWorkFlow::ImagePtr& work, const CPrcWorkFlow::ImagePtr& before) {
    // The copy holds the image as it was when the step began (the step's
    // own undo copy, empty when the step had not yet touched the image).
    if (!work || !before || before->IsEmpty()) return;
    // This runs inside Run's handler, where a second exception would leave Run, so one thrown by
    // the copy ends here.
    try {
        (void)work->CopyImage(*before, {}, nullptr);
    } catch (const std::exception&) {
        // The image stays as the step left it; the run stops all the same.
    }
}

}  // namespace

void CPrcWorkFlow::StepFailed(int step, const std::string& cmd) {
    // kUnreadableStep with the step index and the command name.
    const std::string pattern = kUnreadableStep;
    // Only the part of the pattern before %d is used. The number, a colon and the name are joined
    // on by hand, so step 0 with Foo ends in "0: Foo".
    const std::size_t at = pattern.find("%d");
    ShowMessage(pattern.substr(0, at) + std::to_string(step) + ": " + cmd, MB_OK);
}

void CPrcWorkFlow::SendToMain(std::uint32_t message, CLumivexDocInterface* doc, std::int64_t wParam) {
    const auto main = img::GetThreadMainWindow();
    if (!main) return;
    // A wParam of 0 or more is sent as that number, and a negative one means that the document
    // pointer goes in its place. EndPreview passes 0 to send a plain zero, which a null document
    // alone would not say clearly.
    const msg::WPARAM w = wParam >= 0 ? static_cast<msg::WPARAM>(wParam) : reinterpret_cast<msg::WPARAM>(doc);
    msg::send_message(main, message, w, 0);
}

// Carries out one step. An image argument takes precedence over the active document, and doc then
// stays null, so the step works on the image alone. With neither, it returns at once. The abort
// flag is only ever set here, never cleared, so the caller must start it at 0.
void CPrcWorkFlow::Run(int step, int noUndo, const ImagePtr& image, const ImagePtr& undo, int* abort) {
    CLumivexDocInterface* doc = nullptr;
    ImagePtr work, undoImage;
    if (image) {
        work = image;
        undoImage = undo;
    } else if (pActiveDoc) {
        doc = pActiveDoc;
        work = doc->GetImage();
        undoImage = doc->GetPreviewImage();
    } else {
        return;
    }
    // This stands outside the try, so an index out of range reaches the caller as out_of_range and
    // is not reported as a failed step.
    SWorkFlowItem& item = GetAt(step);
    std::string cmd, params;
    (void)CScript::SplitCmd(item.strScript, cmd, params);
    // A step that throws (a size from a hand-edited file that the operation
    // cannot make, memory that is not there) has failed: the image takes back
    // the copy set aside for the step, the step is named and the run stops.
    // The event loop never sees the exception.
    ImagePtr before;  // the image as the step began it, once the step may touch it
    try {
        if (item.bUseDlg) {
            DialogHandle dialog;
            int kind = 5, dialogNoUndo = 0;
            if (!Do(kMake | kReport, cmd, &dialog, &kind, &dialogNoUndo) || !dialog) {
                // An unknown command is named but does not set the abort flag, so a caller that
                // loops until abort goes on to the next step.
                StepFailed(step, cmd);
                return;
            }
            // Must come before the step starts. The image still holds the copy from the step
            // before, and if this step threw before filling it, that older image would be put back
            // and the previous result lost.
            if (undoImage) undoImage->Empty();
            // Either side can do without undo: the caller for the whole run, or the row for its
            // command, as Level does.
            const ImagePtr stepUndo = noUndo || dialogNoUndo ? ImagePtr() : undoImage;
            // With undo, this is the same object that the step fills, not a second copy. Without
            // undo, the image is copied here, before the step can write to it.
            before = stepUndo ? stepUndo : CopyBeforeStep(work);
            // The order matters: the dialog gets its images first, may then refuse in
            // PreScriptProc, and only after that works on the parameters. The document it may have
            // made is asked for last, while the dialog still exists.
            dialog->Set(doc, work, stepUndo, nullptr, 0, 1);
            if (!dialog->PreScriptProc()) {
                if (abort) *abort = 1;
                return;
            }
            (void)dialog->ScriptProc(params);
            (void)dialog->AfterScriptProc();
            auto* made = static_cast<CLumivexDocInterface*>(dialog->GetNewlyMadeDoc());
            // A step that made no document keeps the pointer from an earlier run, whereas Edit
            // overwrites it even with null.
            if (made) item.pNewDoc = made;
        } else {
            std::unique_ptr<CQorNoDialog> command;
            if (!DoNoDlg(kMake, cmd, &command, nullptr, nullptr) || !command) {
                StepFailed(step, cmd);
                return;
            }
            if (undoImage) undoImage->Empty();
            const ImagePtr stepUndo = noUndo ? ImagePtr() : undoImage;
            before = stepUndo ? stepUndo : CopyBeforeStep(work);
            command->Set(doc, work, stepUndo, nullptr, 0);
            if (!command->PreScriptProc(cmd, params)) {
                if (abort) *abort = 1;
                return;
            }
            // Here the closing call depends on success, while the dialog branch makes it
            // regardless of what ScriptProc returned.
            if (command->ScriptProc(cmd, params)) command->AfterScriptProc();
        }
    } catch (const std::exception&) {
        // The dialog or command was declared inside the try, so it has been destroyed by now and
        // no longer works on the image. The image is restored before the message appears, so it is
        // already back while the user reads it.
        RestoreAfterFailedStep(work, before);
        StepRunFailed(step, cmd);
        if (abort) *abort = 1;
    }
}

// Opens a step's dialog with the stored parameters and takes over the changed line. It needs the
// active document and the preview image. A command without a dialog, such as InverseColor, has no
// row in the table, so Do returns 0 and so does this.
int CPrcWorkFlow::Edit(int step, std::string& display) {
    if (!pActiveDoc || !pPrevImage) return 0;
    SWorkFlowItem& item = GetAt(step);
    std::string cmd, params;
    (void)CScript::SplitCmd(item.strScript, cmd, params);
    DialogHandle dialog;
    if (!Do(kMake | kReport, cmd, &dialog, nullptr, nullptr) || !dialog) return 0;
    const ImagePtr image = pActiveDoc->GetImage();
    const ImagePtr second = pActiveDoc->GetPreviewImage();
    // The second image gets the state from which this step starts, as last taken by CopyPrevImg or
    // StartPreview. Without it the dialog would have no right starting image, so a failed copy
    // ends the edit.
    if (!second || !second->CopyImage(*pPrevImage, {}, nullptr)) return 0;
    // The last two flags are the reverse of those in Run, which passes 0 and 1.
    dialog->Set(pActiveDoc, image, second, nullptr, 1, 0);
    dialog->AfterSet(nullptr);
    if (!dialog->SetScriptParamOnEdit(params)) return 0;
    // A modal dialog needs the runner set from outside. Without one the edit counts as cancelled
    // and the step stays as it is.
    const int result =
        dialog->IsModelessDlg() ? dialog->DoModeless() : (modal_ ? modal_(*dialog.dialog) : ImageDialogCore::kIdCancel);
    if (result != ImageDialogCore::kIdOk) return 0;
    // Everything that changes the step comes after the check for OK. The new display text goes to
    // the caller only, and the item's strCmd is left for the caller to update.
    display = dialog->GetCmdText();
    item.strScript = dialog->GetScript();
    item.pNewDoc = static_cast<CLumivexDocInterface*>(dialog->GetNewlyMadeDoc());
    return 1;
}

void CPrcWorkFlow::MakeWFUndoBuf(int forPreview) {
    if (!pActiveDoc) return;
    const ImagePtr image = pActiveDoc->GetImage();
    const auto main = img::GetThreadMainWindow();
    // A preview makes two copies, so the progress text numbers them (1/2) and (2/2). A plain run
    // makes one and shows no number.
    const std::string caption = std::string(kUndoCaption) + (forPreview ? " (1/2) ..." : " ...");
    pUndoImage = std::make_unique<CZylImage>();
    // A failed copy leaves no buffer at all, because Undo and CopyWFUndoBuf take an existing
    // buffer as a complete image. The run can still go on, but cannot be undone as a whole.
    if (!image || !pUndoImage->CopyImage(*image, main, caption.c_str())) pUndoImage.reset();
    if (forPreview) {
        const std::string second = std::string(kUndoCaption) + " (2/2) ...";
        // At the start the preview image equals the undo image. The two part later, when
        // CopyPrevImg takes over the result of a step.
        pPrevImage = std::make_unique<CZylImage>();
        if (!image || !pPrevImage->CopyImage(*image, main, second.c_str())) pPrevImage.reset();
    }
}

void CPrcWorkFlow::DeleteWFUndoBuf() {
    pUndoImage.reset();
    pPrevImage.reset();
}

// Replaces the undo copy of the last step with the image from before the first. After a run of
// four steps, one undo in the document therefore takes back all four.
void CPrcWorkFlow::CopyWFUndoBuf() {
    if (!pUndoImage || !pActiveDoc) return;
    const ImagePtr second = pActiveDoc->GetPreviewImage();
    if (second) (void)second->CopyImage(*pUndoImage, img::GetThreadMainWindow(), "");
}

void CPrcWorkFlow::EndWF() {
    // The copy has to come first, since the next call frees the buffer it reads from.
    CopyWFUndoBuf();
    DeleteWFUndoBuf();
}

void CPrcWorkFlow::Undo() {
    if (!pActiveDoc || !pUndoImage) return;
    const ImagePtr image = pActiveDoc->GetImage();
    // The second image is emptied only after the image is back. If the copy fails, it keeps what
    // it held. The undo buffer itself stays, so the same state can be restored again until
    // DeleteWFUndoBuf.
    if (image && image->CopyImage(*pUndoImage, {}, nullptr)) {
        const ImagePtr second = pActiveDoc->GetPreviewImage();
        if (second) second->Empty();
    }
}

void CPrcWorkFlow::CopyPrevImg(int fromSecondImage) {
    if (!pActiveDoc || !pPrevImage) return;
    // 0 takes the document's image, which holds the results so far, and any other value takes its
    // second image. The copy becomes the starting point for the next Edit.
    const ImagePtr source = fromSecondImage ? pActiveDoc->GetPreviewImage() : pActiveDoc->GetImage();
    if (source) (void)pPrevImage->CopyImage(*source, img::GetThreadMainWindow(), kPrevCaption);
}

void CPrcWorkFlow::StartPreview() {
    const WaitCursor wait;
    // The copies are made before the main window is told to save the selection, and the wait
    // cursor covers both.
    MakeWFUndoBuf(1);
    SendToMain(WM_SAVE_DOC_SELECTION, pActiveDoc);
}

void CPrcWorkFlow::EndPreview() {
    const WaitCursor wait;
    // Undo reads the buffer that the next call frees, so the two cannot change places. The
    // selection is restored and the views refitted only after that, when the document has its
    // former image again.
    Undo();
    DeleteWFUndoBuf();
    SendToMain(WM_RESTORE_DOC_SELECTION, pActiveDoc);
    SendToMain(WM_UPDATE_FRAME_TITLES, nullptr, 0);
    if (pActiveDoc) {
        SendToMain(WM_DOC_VIEWS_REFIT, pActiveDoc);
        pActiveDoc->UpdateAllViews(0);
    }
}

void CPrcWorkFlow::CloseNewDoc() {
    for (auto& s : steps_)
        if (s.pNewDoc) {
            CLumivexDocInterface* doc = s.pNewDoc;
            // The pointer is cleared before the document closes, so neither a call back into this
            // object nor a second CloseNewDoc can close the same document through this step again.
            s.pNewDoc = nullptr;
            doc->OnCloseDocument();
        }
}

void CPrcWorkFlow::UpdateAllViews() {
    if (pActiveDoc) pActiveDoc->UpdateAllViews(0);
}

void CPrcWorkFlow::SetModifiedFlag(int modified) {
    if (pActiveDoc) pActiveDoc->SetModifiedFlag(modified != 0);
}

void CPrcWorkFlow::FitWindowToImage() {
    if (pActiveDoc) SendToMain(WM_DOC_VIEWS_REFIT, pActiveDoc);
}
