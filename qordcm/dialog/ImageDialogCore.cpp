/*
 * Runs an image operation from a dialog or from a replayed script, with undo, selection and mask
 * handled around the derived class's ImageProc. Set supplies the document and images; OnOK then
 * reads the controls, moves the original into the undo image, runs the operation and blends the
 * result through the mask. A replay takes the same path in three calls, ScriptProc,
 * ReplayImageProc and AfterScriptProc, which share selRect_ and replayBlocked_. Without a
 * document, the selection and mask are asked of the main window. Further helpers read and write
 * parameter files, convert dialog units and step spin values.
 */
#include "qordcm/ImageDialogCore.h"
#include "qordcm/RunWatch.h"

#include "DialogSupport.h"

#include "qordcm/DialogMessages.h"
#include "qordcm/DialogText.h"
#include "qordcm/LumivexDocInterface.h"
#include "qordcm/NumberText.h"
#include "qordcm/ProfileFile.h"
#include "qordcm/RemainingTime.h"
#include "qordcm/Script.h"

#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qorimg/ImageMask.h"
#include "qorimg/ZylImage.h"

#include "qorcim/FileReplace.h"
#include "qorcim/LumivexException.h"
#include "qorios/FileIoUi.h"
#include "qorios/ZylImageIO.h"
#include "platform/CLocaleText.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <new>
#include <strings.h>

namespace lumivex {

namespace {

// Ties the wait cursor to a scope, so that every return path ends it. It cannot be copied, as a
// copy would end it twice.
struct WaitCursor {
    WaitCursor() { UiNotifier::BeginWaitCursor(); }
    ~WaitCursor() { UiNotifier::EndWaitCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// The workflow bar's mask file and flags, asked of the main window.
void GetBarMask(std::string& file, int& flags) {
    // Both outputs are cleared first, so a request that nobody answers reads as no mask file.
    file.clear();
    flags = 0;
    (void)dcm::SendToMain(dcm::WM_GET_MASK_SETTING, reinterpret_cast<msg::WPARAM>(&file),
                          reinterpret_cast<msg::LPARAM>(&flags));
}

// A mask loaded from the workflow bar's file for the image; false when the
// bar names none.
bool LoadBarMask(CZylImage* image, CImageMask& mask) {
    // True means only that a file was named. Callers that need the mask image must still test
    // GetZylImage, since loading may have failed.
    std::string file;
    int flags = 0;
    GetBarMask(file, flags);
    if (file.empty() || !image) return false;
    (void)mask.SetMask(image, file);  // always 0: the mask image tells the outcome
    // The low 16 bits say whether the mask is used and the high 16 whether it is reversed:
    // 0x00010001 sets both.
    mask.SetUseMask(flags & 0xFFFF);
    mask.SetReverse((flags >> 16) & 0xFFFF);
    return true;
}

// The blend of a result cut from the window of its source at `origin`:
// the source, the selection and the mask as that window sees them, so
// that every result pixel meets the source pixel it was made from.
int ApplyMaskInWindow(CZylImage& image, CPoint origin, const CRect* rect, const CImageSelection& selection,
                      CZylImage& source, const CImageMask* mask, int maskOnly, int showProgress) {
    const int w = image.GetWidth(), h = image.GetHeight();
    const CRect window{origin.x, origin.y, origin.x + w, origin.y + h};
    // The window must lie wholly in the source: a 100 x 80 result at (20, 10) needs a source of at
    // least 120 x 90. Otherwise 0 reports a failed blend.
    if (w <= 0 || h <= 0 || window.left < 0 || window.top < 0 || window.right > source.GetWidth() ||
        window.bottom > source.GetHeight())
        return 0;
    const std::unique_ptr<CZylImage> cutSource = source.Crop(window);
    if (!cutSource) return 0;

    CImageSelection cutSelection;
    if (!selection.IsNoSelection()) {
        (void)cutSelection.SetHeight(h);
        // The loop includes line h itself, just as the range test below accepts a line equal to
        // m_nHeight.
        for (int y = 0; y <= h; ++y) {
            const int line = y + origin.y;
            const bool inside =
                line >= 0 && line <= selection.m_nHeight && static_cast<std::size_t>(line) < selection.m_Lines.size();
            // Lines outside the stored ones get the marker -2, which the next step turns into an
            // unselected line.
            const CImageSelection::Span span =
                inside ? selection.m_Lines[std::size_t(line)] : CImageSelection::Span{-2, 0};
            // A negative start is a marker and not a position: -1 selects the whole line, any
            // other negative value none of it. Only real positions are shifted, so a span 30..60
            // with origin 20 becomes 10..40.
            if (span.in < 0)
                (void)cutSelection.SetAllLine(y, span.in == -1 ? 1 : 0);
            else
                (void)cutSelection.SetInOut(y, span.in - origin.x, span.out - origin.x);
        }
        // The type and box are set directly after the lines, with the box moved by the same
        // origin.
        const auto [type, box] = selection.GetSelection();
        cutSelection.m_Type = type;
        cutSelection.m_Rect =
            CRect{box.left - origin.x, box.top - origin.y, box.right - origin.x, box.bottom - origin.y};
    }
    cutSelection.SetReverse(selection.GetReverse());

    // A local view of the mask: the same kind, reverse flag and blur, its
    // image cut to the window.
    CImageMask cutMask;
    if (mask && mask->GetZylImage()) {
        const CZylImage& whole = *mask->GetZylImage();
        // A mask that does not cover the window cannot be cut to it, so the blend fails rather
        // than use part of it.
        if (whole.GetWidth() < window.right || whole.GetHeight() < window.bottom) return 0;
        cutMask.m_pMask = std::shared_ptr<CZylImage>(const_cast<CZylImage&>(whole).Crop(window));
        if (!cutMask.m_pMask) return 0;
        cutMask.m_bWindowMask = mask->m_bWindowMask;
        cutMask.m_MaskFile = mask->m_MaskFile;
        cutMask.m_bReverse = mask->GetReverse();
        cutMask.m_bUseMask = mask->IsUseMask();
        cutMask.m_dBlurSize = mask->GetBlurSize();
    }
    CRect local{};
    if (rect)
        local = CRect{rect->left - origin.x, rect->top - origin.y, rect->right - origin.x, rect->bottom - origin.y};
    const int ok = image.ApplyMask(rect ? &local : nullptr, &cutSelection, cutSource.get(),
                                   cutMask.m_pMask ? &cutMask : nullptr, maskOnly, showProgress);
    // The view goes without the notice of a mask removed: the document's
    // mask stays.
    cutMask.m_pMask.reset();
    cutMask.m_bWindowMask = 0;
    cutMask.m_MaskFile.clear();
    return ok;
}

}  // namespace

namespace dcm {

void ShowOutOfMemory() {
    (void)ShowMessage(LoadString(IDS_OUT_OF_MEMORY), MB_OK | MB_ICONWARNING);  // only OK to answer
}

// After mode 0 the undo image holds the original pixels and the image the new blank one.
// RestoreCopy must therefore follow where the operation needs the old pixels in place. Since an
// undo image with pixels is left alone, a second run on the same pair still starts from the first
// original.
int PrepareUndo(int undoEnabled, CZylImage* image, CZylImage* undo, int mode) {
    if (!undoEnabled || !undo || !undo->IsEmpty() || !image) return 1;
    // The pointer stays valid because LoadString returns a reference into a static table.
    const char* caption = LoadString(IDS_MAKING_UNDO).c_str();
    const msg::WindowHandle window = MainWindow();
    try {
        if (mode == 0) {
            if (!undo->Create(*image, window, caption)) return 0;
            image->Swap(undo);
            return 1;
        }
        if (mode == 1) return undo->CopyImage(*image, window, caption) ? 1 : 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

// A rectangle without area fails the size test too, so with no selection the whole original is
// copied back.
int RestoreCopy(CZylImage* image, CZylImage* undo, const CRect& rect) {
    if (!image || !undo) return 1;
    if (rect.Width() > 0 && rect.Height() > 0 && rect.Width() == image->GetWidth() &&
        rect.Height() == image->GetHeight())
        return 1;
    try {
        return image->CopyImage(*undo, MainWindow(), LoadString(IDS_PREPARING).c_str()) ? 1 : 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

// The view writes into rect through the message. When false is returned rect is untouched, so
// callers set it to zero beforehand.
bool ViewSelection(CLumivexDocInterface* doc, CRect& rect) {
    if (!doc) return false;
    const auto views = doc->GetViews();
    if (views.empty() || !msg::is_target(views.front())) return false;
    (void)msg::send_message(views.front(), WM_GET_SELECTION_RECT, reinterpret_cast<msg::WPARAM>(&rect), 0);
    return true;
}

// Returns 1 when the question was put and 0 when there was no mask to ask about. In the second
// case answer is not written, so the caller must look at the result first.
int AskRemoveMask(CLumivexDocInterface* doc, const std::string& operation, unsigned* answer) {
    bool ask = false;
    if (doc) {
        ask = static_cast<bool>(doc->GetMask().GetZylImage());
    } else {
        std::string file;
        int flags = 0;
        GetBarMask(file, flags);
        ask = !file.empty();
    }
    if (!ask) return 0;
    const int result = ShowMessage(text::format_c(kAskRemoveMask, operation.c_str()), MB_YESNO | MB_ICONQUESTION);
    // Anything but a Yes, such as a box closed in another way, counts as No.
    if (answer) *answer = static_cast<unsigned>(result == IDYES ? IDYES : IDNO);
    return 1;
}

void ClearDocSelection(CLumivexDocInterface* doc) {
    if (doc && doc->IsSelectionSet()) doc->ClearSelection();
}

}  // namespace dcm

ImageDialogCore::ImageDialogCore() = default;

ImageDialogCore::~ImageDialogCore() = default;

// Starts a new session: command text and script are emptied. The document is a plain pointer and
// must outlive its use here, while the parameters are copied.
void ImageDialogCore::Set(CLumivexDocInterface* doc, ImagePtr image, ImagePtr undo, const ImageParameters* params,
                          int recording, int fresh) {
    doc_ = doc;
    title_ = doc ? doc->GetTitle() : std::string();
    image_ = std::move(image);
    undo_ = std::move(undo);
    recording_ = recording;
    fresh_ = fresh;
    if (params) {
        hasParams_ = 1;
        params_ = *params;
    } else {
        // params_ keeps its earlier content here, so hasParams_ must be tested before it is read.
        hasParams_ = 0;
    }
    cmdText_.clear();
    script_.clear();
}

// --- Base behaviour of the derived dialogs' operations ---

int ImageDialogCore::CheckValue() { return UpdateData(1); }
// The base steps report success, so a derived dialog overrides only those it needs.
int ImageDialogCore::PreImageProc(Context*, int) { return 1; }
int ImageDialogCore::ImageProc(Context*, int) { return 1; }
void ImageDialogCore::AfterSet(CPrcSpuit*) {}
void ImageDialogCore::SetScriptParam(std::string&) {}
// The text is kept until InitDialog hands it to SetScriptParam.
int ImageDialogCore::SetScriptParamOnEdit(std::string& param) {
    editParams_ = param;
    return 1;
}
int ImageDialogCore::PreScriptProc() { return 1; }
void ImageDialogCore::ScriptToCmd(std::string&, std::string&) {}
int ImageDialogCore::DoModeless() { return kIdCancel; }
int ImageDialogCore::IsModelessDlg() { return 0; }
msg::LRESULT ImageDialogCore::OnViewMessage(std::uint32_t, msg::WPARAM, msg::LPARAM) { return 0; }
void ImageDialogCore::UpdateChannel() {}
int ImageDialogCore::SetCmd() { return 1; }

// --- Window hooks ---

int ImageDialogCore::UpdateData(int) { return 1; }
// Without a window, MapToPixels turns to the main window for its measures.
bool ImageDialogCore::HasWindow() const { return false; }
bool ImageDialogCore::IsWindowEnabled() const { return true; }
void ImageDialogCore::EnableWindow(bool) {}
// The base version only records the result.
void ImageDialogCore::EndDialog(int result) { result_ = result; }
std::string ImageDialogCore::GetWindowText() const { return {}; }
void ImageDialogCore::SetWindowText(const std::string&) {}
void ImageDialogCore::SetOkButtonText(const std::string&) {}
bool ImageDialogCore::MapDialogRect(CRect&) const { return false; }
unsigned ImageDialogCore::KeyModifiers() const { return 0; }

// --- Flows ---

void ImageDialogCore::InitDialog() {
    if (!title_.empty()) SetWindowText(GetWindowText() + text::format_c(dcm::kCaptionTitle, title_.c_str()));
    // The parameters must reach the members before UpdateData(0) shows those members in the
    // controls; in the other order the dialog would open with the old values.
    if (fresh_ == 0) SetScriptParam(editParams_);
    (void)UpdateData(0);  // loading the controls cannot refuse a value
    if (recording_) SetOkButtonText(dcm::kOkRecording);
}

void ImageDialogCore::ShowOutOfMemory() { dcm::ShowOutOfMemory(); }

// Lack of memory becomes an ordinary failure, so OnOK and a replay handle it like an operation
// that returned 0.
int ImageDialogCore::RunImageProc(Context* context, int final) {
    try {
        return ImageProc(context, final);
    } catch (const std::bad_alloc&) {
        // lumivex::CVmMemoryAllocationError is one of these.
        return 0;
    }
}

void ImageDialogCore::ClearFilterProcs() {
    if (image_) image_->ClearFilterProc();
    if (undo_) undo_->ClearFilterProc();
}

// The order matters: values are checked before any image is touched, the undo image is filled
// before processing, and the mask is blended last. Returns before the undo step leave the dialog
// open with the images unchanged.
void ImageDialogCore::OnOK() {
    {
        // The check lives only in this block, so number fields can refuse an entry during this
        // UpdateData but not in later exchanges.
        const NumberEntryCheck entries;
        if (!UpdateData(1) || entries.Refused()) return;
    }
    error_ = 0;
    if (!CheckValue()) return;

    Context context;
    CRect rect{};
    // Without a view rect stays all zero; no partial area is set, and RestoreSelection copies the
    // whole original back.
    if (GetViewSelection(rect)) context.set_partial(&rect);
    if (applyMask_) SetupImageMask(&context);

    WaitCursor wait;
    // Processing must never read a blank source: without the undo copy the
    // dialog stays open and nothing runs.
    if (!PrepareUndoBuf(0) || !RestoreSelection(rect)) {
        ShowOutOfMemory();
        return;
    }
    // While recording, a step whose command cannot be built closes the dialog as cancelled, and no
    // processing runs.
    if (recording_ && !SetCmd()) {
        OnCancel();
        return;
    }
    // One message for the whole run: a cancel is no lack of memory, and an
    // operation that told the user itself gets no second box.
    const dcm::RunWatch watch;
    // A failure here is reported and noted in error_, but the flow goes on to the operation.
    if (!PreImageProc(&context, 1)) {
        (void)watch.ReportFailure();
        error_ = 1;
    }

    // The former state is kept, so a window that was already disabled is not enabled after the
    // run.
    const bool enabled = IsWindowEnabled();
    EnableWindow(false);
    (void)dcm::SendToMain(WM_PROGRESS, PROGRESS_PUMP_ON, 0);
    // Cleared just before the run, so that afterwards it speaks only of this run. When it is set,
    // ReportFailure is told that the user has already had a message.
    errorReported_ = 0;
    const int ok = RunImageProc(&context, 1);
    (void)dcm::SendToMain(WM_PROGRESS, PROGRESS_PUMP_OFF, 0);
    EnableWindow(enabled);
    if (!ok) {
        (void)watch.ReportFailure(errorReported_ != 0);
        error_ = 1;
    }
    if (applyMask_ && !ImageMask(&context, 1)) error_ = 1;
    ClearFilterProcs();
    // The dialog closes with kIdOk even after a failed step; the caller has to read error_ to
    // learn of it.
    EndDialog(kIdOk);
}

void ImageDialogCore::OnCancel() { EndDialog(kIdCancel); }

int ImageDialogCore::PrepareUndoBuf(int mode) {
    return dcm::PrepareUndo(undoEnabled_, image_.get(), undo_.get(), mode);
}

int ImageDialogCore::RestoreSelection(const CRect& rect) { return dcm::RestoreCopy(image_.get(), undo_.get(), rect); }

// Every view gets the message, but only the last one's answer is returned. Without a document or
// views the result is 0.
msg::LRESULT ImageDialogCore::SendMessageToView(std::uint32_t message, msg::WPARAM wParam, msg::LPARAM lParam) {
    msg::LRESULT last = 0;
    if (!doc_) return 0;
    for (const auto view : doc_->GetViews()) last = msg::send_message(view, message, wParam, lParam);
    return last;
}

bool ImageDialogCore::GetViewSelection(CRect& rect) { return dcm::ViewSelection(doc_, rect); }

// Tells the operation where it may work, before it runs; ImageMask does the blending afterwards.
// With a document, a mask that is switched off means that neither mask nor selection is passed on.
void ImageDialogCore::SetupImageMask(Context* context) {
    if (!context) return;
    if (doc_) {
        CImageMask& mask = doc_->GetMask();
        if (!mask.IsUseMask()) return;
        CImageSelection& selection = doc_->GetImageSelection();
        if (mask.GetZylImage()) {
            // A mask made from a selection is passed as that selection with the mask's blur size,
            // any other as its mask image.
            if (mask.HaveSelectionMask()) {
                const auto [type, rect] = selection.GetSelection();
                context->set_selection(type, rect, selection.GetReverse() != 0, mask.GetBlurSize());
            } else {
                context->set_mask(mask.GetZylImage(), mask.GetReverse() != 0);
            }
        } else if (!selection.IsNoSelection() && !maskOnly_) {
            const auto [type, rect] = selection.GetSelection();
            context->set_selection(type, rect, selection.GetReverse() != 0, 0.0);
        }
        return;
    }
    // Without a document the mask comes from the workflow bar's file, and a file that gave no
    // image is ignored.
    CImageMask mask;
    if (LoadBarMask(image_.get(), mask) && mask.GetZylImage())
        context->set_mask(mask.GetZylImage(), mask.GetReverse() != 0);
}

// Blends the result in image_ with the original in undo_, so both must still hold what the run
// left there. Returns 1 when there is nothing to blend and 0 when the blend failed.
int ImageDialogCore::ImageMask(Context* context, int showProgress) {
    if (!image_ || !undo_) return 1;
    // An unset origin means that no blend takes place, which differs from an origin of 0,0.
    if (!maskOrigin_) return 1;
    const CRect* rect = context ? context->partial_rect() : nullptr;
    // A result cut from the interior of its source says where it lies; any
    // other (a mosaic's canvas that grew, a resized image) is blended as it
    // always was.
    const bool cut = maskOrigin_->x != 0 || maskOrigin_->y != 0;
    // Both ways of blending get the same selection, mask and flags. Only a result with an origin
    // other than 0,0 needs its source, selection and mask cut first.
    const auto blend = [&](CImageSelection& selection, CImageMask* mask) {
        if (cut)
            return ApplyMaskInWindow(*image_, *maskOrigin_, rect, selection, *undo_, mask, maskOnly_, showProgress);
        return image_->ApplyMask(rect, &selection, undo_.get(), mask, maskOnly_, showProgress) ? 1 : 0;
    };
    if (doc_) {
        CImageMask& mask = doc_->GetMask();
        if (!mask.IsUseMask()) return 1;
        return blend(doc_->GetImageSelection(), mask.GetZylImage() ? &mask : nullptr);
    }
    CImageMask mask;
    // The bar's mask file fits the source the result was cut from.
    if (!LoadBarMask(cut ? undo_.get() : image_.get(), mask)) return 1;
    // Without a document there is no selection, so an empty one is passed.
    CImageSelection none;
    return blend(none, &mask);
}

int ImageDialogCore::CheckMask(const std::string& operation, unsigned* answer) {
    return dcm::AskRemoveMask(doc_, operation, answer);
}

void ImageDialogCore::DeleteMask() {
    if (doc_) doc_->GetMask().DeleteMask();
}

void ImageDialogCore::CheckSelection() { dcm::ClearDocSelection(doc_); }

// First step of a replay: finds the selection and prepares the images. It returns 0 in either
// case; the outcome is in replayBlocked_, which the next two steps read.
int ImageDialogCore::ScriptProc(std::string&) {
    selRect_ = CRect{};
    if (doc_) {
        (void)GetViewSelection(selRect_);
    } else if (image_) {
        // The main window gets the image size along with the request, as there is no document to
        // take it from.
        int size[2] = {image_->GetWidth(), image_->GetHeight()};
        (void)dcm::SendToMain(dcm::WM_GET_SELECTION_RECT, reinterpret_cast<msg::WPARAM>(&selRect_),
                              reinterpret_cast<msg::LPARAM>(size));
    }
    // Reset for each step, so that an earlier lack of memory does not block this one.
    replayBlocked_ = false;
    if (!PrepareUndoBuf(0) || !RestoreSelection(selRect_)) {
        ShowOutOfMemory();
        replayBlocked_ = true;
    }
    return 0;
}

// Needs ScriptProc first, as it uses the selection stored there. If that step ran out of memory, 0
// is returned before the parameters are applied.
int ImageDialogCore::ReplayImageProc(std::string& param) {
    if (replayBlocked_) return 0;
    SetScriptParam(param);
    Context context = Context::make_partial_context(&selRect_);
    return RunImageProc(&context, 1);
}

// Last step of a replay. A blocked one skips the blend and gives 1 here, since ReplayImageProc has
// already returned the failure, but the filter procedures are cleared in both cases.
int ImageDialogCore::AfterScriptProc() {
    int ok = 1;
    if (applyMask_ && !replayBlocked_) {
        Context context = Context::make_partial_context(&selRect_);
        ok = ImageMask(&context, 1);
    }
    ClearFilterProcs();
    // A failed blend leaves a result that is not the step's; the runner
    // must not take it.
    return ok;
}

// --- Parameter files ---

std::string ImageDialogCore::ReadParamValue(const std::string& section, const std::string& key,
                                            const std::string& def) const {
    // While WriteParamFile runs its callback, reads come from the staged contents and so see
    // values written a moment before; at other times they come from the file.
    return staged_ ? staged_->Read(section, key, def) : profile::ReadString(paramFile_, section, key, def);
}

bool ImageDialogCore::HasParamValue(const std::string& section, const std::string& key) const {
    return staged_ ? staged_->Has(section, key) : profile::HasKey(paramFile_, section, key);
}

int ImageDialogCore::WriteParamValue(const std::string& section, const std::string& key, const std::string& value) {
    // Outside WriteParamFile each value goes straight to the file.
    if (!staged_) return profile::WriteString(paramFile_, section, key, value) ? 1 : 0;
    if (staged_->Write(section, key, value)) return 1;
    // The refusal is remembered, so the file is not saved even if the callback ignores the 0
    // returned here.
    stagedRefused_ = true;
    return 0;
}

int ImageDialogCore::SetParamFileProperty(const std::string& fileId, const std::string& fileVersion) {
    const std::string& general = dcm::LoadString(dcm::IDS_PARAM_GENERAL);
    // Writing stops at the first value that fails, so without staging the earlier ones may already
    // be in the file.
    const bool ok = WriteParamValue(general, dcm::LoadString(dcm::IDS_PARAM_FILE_OWNER), dcm::kParamFileOwner) &&
                    WriteParamValue(general, dcm::LoadString(dcm::IDS_PARAM_FILE_ID), fileId) &&
                    WriteParamValue(general, dcm::LoadString(dcm::IDS_PARAM_FILE_VERSION), fileVersion);
    return ok ? 1 : 0;
}

void ImageDialogCore::GetParamFileProperty(std::string& fileId, std::string& fileVersion) const {
    const std::string& general = dcm::LoadString(dcm::IDS_PARAM_GENERAL);
    fileId = ReadParamValue(general, dcm::LoadString(dcm::IDS_PARAM_FILE_ID), "");
    fileVersion = ReadParamValue(general, dcm::LoadString(dcm::IDS_PARAM_FILE_VERSION), "");
}

void ImageDialogCore::GetParamFileProperty(std::string& fileId, std::string& fileVersion,
                                           std::string& fileOwner) const {
    GetParamFileProperty(fileId, fileVersion);
    fileOwner = ReadParamValue(dcm::LoadString(dcm::IDS_PARAM_GENERAL), dcm::LoadString(dcm::IDS_PARAM_FILE_OWNER), "");
}

// One call serves both directions, so a dialog can list its parameters once for loading and
// saving. With save set, value is written and def is not used.
int ImageDialogCore::UpdateParam(const std::string& section, const std::string& key, int def, int& value, int save) {
    if (save) return WriteParamValue(section, key, text::format_c("%d", value));
    // The key is looked up first, so that def applies only when it is missing and not when its
    // text holds an odd value.
    value = HasParamValue(section, key) ? LeadingInt(ReadParamValue(section, key, "")) : def;
    return 1;
}

int ImageDialogCore::UpdateParam(const std::string& section, const std::string& key, double def, double& value,
                                 int save) {
    if (save) return WriteParamValue(section, key, text::format_c("%f", value));
    // The default travels as text with six decimals: for a missing key, 0.1234567 comes back as
    // 0.123457. Saved values are rounded in the same way.
    value = LeadingReal(ReadParamValue(section, key, text::format_c("%f", def)));
    return 1;
}

int ImageDialogCore::UpdateParam(const std::string& section, const std::string& key, const std::string& def,
                                 std::string& value, int save) {
    if (save) return WriteParamValue(section, key, value);
    value = ReadParamValue(section, key, def);
    return 1;
}

int ImageDialogCore::UpdateParamBOOL(const std::string& section, const std::string& key, int def, int* value,
                                     int save) {
    if (!value) return 0;
    if (save) return WriteParamValue(section, key, *value ? "yes" : "no");
    // Only "yes" and "true", in any case, are read as 1. Any other text gives 0, even "1" or an
    // empty value, and def counts only when the key is missing.
    const std::string text = ReadParamValue(section, key, def ? "yes" : "no");
    *value = strcasecmp(text.c_str(), "yes") == 0 || strcasecmp(text.c_str(), "true") == 0 ? 1 : 0;
    return 1;
}

int ImageDialogCore::RemoveParamSection(const std::string& section) {
    if (!staged_) return profile::RemoveSection(paramFile_, section) ? 1 : 0;
    (void)staged_->RemoveSection(section);  // a section that was not there is removed all the same
    return 1;
}

// Collects everything the callback writes and saves it in one go, so a callback that fails or
// throws leaves the file as it was. Returns true only after a successful save; other results show
// a message.
bool ImageDialogCore::WriteParamFile(const std::string& path, const std::function<bool()>& write) {
    SetParameterFile(path);
    staged_ = std::make_unique<profile::Contents>(path);
    stagedRefused_ = false;
    bool filled = false;
    try {
        filled = write();
    } catch (...) {
        // Without this reset, later reads and writes would still go to the abandoned contents.
        staged_.reset();
        throw;
    }
    // Taking the contents out ends the staging before the save, so later calls work on the file
    // again.
    const std::unique_ptr<profile::Contents> contents = std::move(staged_);
    // Starts as a failure and is replaced only by the outcome of a real save. A refused value
    // carries EINVAL; a callback that merely returned false carries 0.
    profile::WriteResult result{FileReplace::kWriteError, stagedRefused_ ? EINVAL : 0};
    if (filled && !stagedRefused_) result = contents->Save();
    if (result) return true;
    (void)ShowMessage(WriteFailureText(path, result), MB_OK | MB_ICONWARNING);  // only OK to answer
    return false;
}

std::string ImageDialogCore::WriteFailureText(const std::string& path, const profile::WriteResult& result) {
    return lumivex::WriteFailureText(path, result.code, result.error);
}

// --- Dialog units ---

int ImageDialogCore::MapToPixels(CRect& rect) const {
    // A dialog with a window reports whether its own mapping worked. Without one the main window
    // changes rect through the message, and 1 is returned in any case.
    if (HasWindow()) return MapDialogRect(rect) ? 1 : 0;
    (void)dcm::SendToMain(dcm::WM_MAP_DIALOG_RECT, reinterpret_cast<msg::WPARAM>(&rect), 0);
    return 1;
}

int ImageDialogCore::PixelToDLU(int value, int vertical) const {
    // This size is 4 horizontal by 8 vertical dialog units, so after mapping it tells how many
    // pixels they take. If 4 units become 8 pixels, a width of 100 pixels gives 100 * 4 / 8 = 50
    // units.
    CRect unit{0, 0, 4, 8};
    (void)MapToPixels(unit);
    return vertical ? MulDiv(value, 8, unit.bottom) : MulDiv(value, 4, unit.right);
}

int ImageDialogCore::DLUToPixel(int value, int vertical) const {
    // Only the side that is asked for carries the value; the 10 merely gives the rectangle an
    // extent, and its mapped size is ignored.
    CRect r = vertical ? CRect{0, 0, 10, value} : CRect{0, 0, value, 10};
    (void)MapToPixels(r);
    return vertical ? r.bottom : r.right;
}

void ImageDialogCore::PixelToDLU(CPoint& point) const {
    point.x = PixelToDLU(point.x, 0);
    point.y = PixelToDLU(point.y, 1);
}

void ImageDialogCore::DLUToPixel(CPoint& point) const {
    point.x = DLUToPixel(point.x, 0);
    point.y = DLUToPixel(point.y, 1);
}

// The controls are read before *value is used, so a step starts from what the user has just typed.
// For that to work, value must point to the member that UpdateData fills.
void ImageDialogCore::UpdateSpn(int delta, double* value, double min, double max, double step, double ctrlStep,
                                double shiftStep) {
    if (!value) return;
    (void)UpdateData(1);  // a refused control keeps the member as it was
    const unsigned mods = KeyModifiers();
    // Ctrl wins when both keys are held.
    const double d = (mods & kModCtrl) ? ctrlStep : (mods & kModShift) ? shiftStep : step;
    // A delta of 0 or less raises the value: 9.5 with a step of 1 and a max of 10 goes to 10.5 and
    // is cut to 10.
    double v = delta <= 0 ? *value + d : *value - d;
    if (v > max) v = max;
    if (v < min) v = min;
    *value = v;
    (void)UpdateData(0);
}

// A path counts as saved when it is absolute and the file can be opened for reading. A bare name
// such as a.jpg is refused without trying, since it would depend on the current folder.
int ImageDialogCore::IsSavedForWorkFlow(const std::string& path) {
    const std::filesystem::path p(path);
    bool saved = p.has_parent_path() && p.is_absolute();
    if (saved) {
        std::ifstream in(p, std::ios::binary);
        saved = in.good();
    }
    if (!saved)
        (void)ShowMessage(text::format_c(dcm::LoadString(dcm::IDS_FILE_NOT_SAVED).c_str(), path.c_str()),
                          MB_OK | MB_ICONWARNING);  // only OK to answer
    return saved ? 1 : 0;
}

// --- Channel palette ---

namespace {

// Allows 0 to 1 for images with fewer than three planes and 0 to 3 for others. A channel out of
// range becomes 0 and not the nearest one: 2 on a single plane gives 0.
int ClampChannel(int channel, const CZylImage& image) {
    const int highest = image.GetPlanes() < 3 ? 1 : 3;
    return channel < 0 || channel > highest ? 0 : channel;
}

}  // namespace

// The stored channel may not fit this image, so it is checked on reading too.
int ImageDialogCore::GetDispChannelPalette() const {
    if (!doc_ || !image_) return 0;
    return ClampChannel(doc_->GetDispChannelPalette(), *image_);
}

void ImageDialogCore::SetDispChannelPalette(int channel, int onlyIfUnset) {
    if (!doc_ || !image_) return;
    const int c = ClampChannel(channel, *image_);
    const int stored = doc_->GetDispChannelPalette();
    // With onlyIfUnset, a stored channel other than 0 is kept against another one: stored 2 and
    // wanted 1 leaves 2. A wanted 0 is written even then. The palette is notified whether or not
    // anything was stored.
    if (!(onlyIfUnset && c != 0 && stored != 0)) doc_->SetDispChannelPalette(c);
    (void)dcm::SendToMain(dcm::WM_CHANNEL_PALETTE_NOTIFY, dcm::kPaletteChannelChanged, 0);
}

void ImageDialogCore::ClearChannelPaletteLevelBtn() {
    (void)dcm::SendToMain(dcm::WM_CHANNEL_PALETTE_NOTIFY, dcm::kPaletteClearLevelButtons, 0);
}

}  // namespace lumivex
