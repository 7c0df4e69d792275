/*
 * Drives the live preview of an image dialog from the first paint to OK or Cancel. StartPreView
 * checks the values and posts an update; OnPreView then processes one band per view and posts
 * again while a view has more. Messages pumped inside a pass can bring OK or Cancel in its middle:
 * pendingClose_ notes the choice (1 for OK, 2 for Cancel), and while running_ is set the pass
 * itself ends the dialog. OK brings back the unprocessed pixels before the final run, while Cancel
 * puts back the levels and the history head that InitPreview saved.
 */
#include "qordcm/PreviewDialogCore.h"

#include "qordcm/DialogMessages.h"
#include "qordcm/DialogText.h"
#include "qordcm/LumivexDocInterface.h"
#include "qordcm/NumberText.h"
#include "qordcm/RunWatch.h"

#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qorimg/ImageMask.h"
#include "qorimg/ZylImage.h"
#include "qorcim/Header.h"
#include "qorcim/ZylImageProcHistory.h"
#include "qorreg/Registry.h"

#include <algorithm>
#include <new>
#include <optional>

namespace lumivex {

namespace {

// One StartPreView at a time in the whole process: a derived dialog's
// OnPreViewStart, or a message it pumps, may change a value and start again.
bool g_starting = false;

// Rectangles that do not meet give one of zero size rather than a negative one: spans 0..10 and
// 20..30 yield left 20 and right 10, and right is then raised to 20.
CRect Intersect(const CRect& a, const CRect& b) {
    CRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

bool IsEmpty(const CRect& r) { return r.right <= r.left || r.bottom <= r.top; }

// Ties the end of the wait cursor to the scope, so early returns and exceptions end it too. A copy
// would end it twice, hence the deleted copies.
struct WaitCursor {
    WaitCursor() { UiNotifier::BeginWaitCursor(); }
    ~WaitCursor() { UiNotifier::EndWaitCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

PreviewHooks::~PreviewHooks() = default;
int PreviewHooks::CheckValues(int) { return 1; }
void PreviewHooks::OnPreViewStart() {}
void PreviewHooks::OnPreViewEnd() {}
void PreviewHooks::SetPreviewCheck(bool) {}
void PreviewHooks::SetPreviewCursor(bool) {}

PreviewDialogCore::PreviewDialogCore(ImageDialogCore& dialog, PreviewHooks& hooks) : dialog_(dialog), hooks_(hooks) {}

PreviewDialogCore::~PreviewDialogCore() = default;

bool PreviewDialogCore::IsStarting() noexcept { return g_starting; }

void PreviewDialogCore::SetCullParam(const char* ratioName, const char* minName) {
    double ratio = 4.0;
    int minimum = 786432;
    (void)CRegistry::Read(kPaletteSection, ratioName, 4.0, &ratio);  // the default serves when unset
    (void)CRegistry::Read(kPaletteSection, minName, 786432, &minimum, CRegistry::TYPE_INT);
    // A negative entry becomes 0, because a plain cast would turn -1 into the largest unsigned
    // value.
    const unsigned m = minimum < 0 ? 0u : static_cast<unsigned>(minimum);
    if (dialog_.image_) dialog_.image_->SetHistogramCullParam(ratio, m);
    if (dialog_.undo_) dialog_.undo_->SetHistogramCullParam(ratio, m);
}

void PreviewDialogCore::BeginModeless() {
    if (useDlgHistogram_) SetCullParam("HistogramCullRatioDlg", "HistogramCullMinDlg");
    const msg::WindowHandle main = dcm::MainWindow();
    if (main && msg::is_target(main)) {
        (void)msg::send_message(main, dcm::WM_PREVIEW_DIALOG_BEGIN, reinterpret_cast<msg::WPARAM>(&dialog_), 0);
        // Set only once the begin message has been sent, so that OnDestroy sends the end message
        // just for a dialog that was announced.
        mainFrameTold_ = true;
    }
}

void PreviewDialogCore::InitPreview() {
    firstPaint_ = 1;
    imageModified_ = 0;
    undoRef_ = dialog_.undo_;
    const auto& image = dialog_.image_;
    const auto& undo = dialog_.undo_;
    if ((image && !image->IsOnMemory()) || (undo && !undo->IsOnMemory())) {
        if (ShowMessage(dcm::LoadString(dcm::IDS_NOT_ON_MEMORY), MB_YESNO | MB_ICONQUESTION) == IDYES) {
            previewOn_ = 0;
            hooks_.SetPreviewCheck(false);
        }
    }
    if (dialog_.doc_) dialog_.doc_->UpdateAllViews(0);
    // The levels and the history head are taken here, before the first preview or a button can
    // change them; RestoreOnCancel returns to these values.
    SaveLevel();
    savedHead_ = image && image->History() ? image->History()->node() : nullptr;
}

void PreviewDialogCore::OnPaint() {
    if (previewOn_ && firstPaint_) {
        // Cleared before the start, so that a paint arriving while StartPreView runs does not
        // start again. With the preview off the flag stays set, and a later paint with it on makes
        // the first start.
        firstPaint_ = 0;
        StartPreView();
    }
}

void PreviewDialogCore::OnChkPreview() {
    if (!dialog_.UpdateData(1)) return;
    if (previewOn_)
        StartPreView();
    else
        EndPreView();
}

void PreviewDialogCore::StartPreView() {
    if (g_starting) return;
    g_starting = true;
    // Frees the guard on each way out, including refused values and exceptions; otherwise no
    // dialog in the process could start a preview again.
    struct Reset {
        ~Reset() { g_starting = false; }
    } reset;
    if (!hooks_.CheckValues(1)) return;
    hooks_.OnPreViewStart();
    dialog_.ClearFilterProcs();
    // Makes the next ProcessRect run PreImageProc again, since the filter procs were just cleared
    // and the values may have changed.
    preProcPending_ = 1;
    if (previewOn_ && dialog_.doc_) {
        (void)dialog_.doc_->SendToViews(bandFactor_, bandMode_);
        hooks_.PostUpdatePreview();
    }
}

void PreviewDialogCore::EndPreView() {
    // Without a preview pass the image still has its own pixels, so there is nothing to copy back
    // from the undo buffer.
    if (!imageModified_ || !dialog_.undo_ || !dialog_.image_) return;
    WaitCursor wait;
    bool ok = false;
    try {
        ok = dialog_.image_->CopyImage(*dialog_.undo_, dcm::MainWindow(),
                                       dcm::LoadString(dcm::IDS_PREVIEW_RESTORING).c_str()) != 0;
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    if (ok && dialog_.doc_) dialog_.doc_->UpdateAllViews(0);
}

void PreviewDialogCore::ProcessRect(const CRect& rect) {
    // A preview shows pixels only: what its pass writes into the header (the
    // note of a solution it could not move with the values of the moment,
    // cards of its own) is put back as it was, so that the run at OK, which
    // writes every pixel again but not every card, starts from the header
    // the dialog found.
    struct KeptHeader {
        ImageDialogCore::ImagePtr& image;
        // Held by reference because the destructor needs the value at the end of the pass, not the
        // one at its start.
        const int& pendingClose;
        std::optional<CHeader> cards;
        KeptHeader(ImageDialogCore::ImagePtr& i, const int& p) : image(i), pendingClose(p) {
            if (image && image->GetHeader()) cards = *image->GetHeader();
        }
        ~KeptHeader() {
            // An OK taken while the pass pumped has run the final pass
            // meanwhile: that header is the result's.
            if (cards && pendingClose != 1 && image && image->GetHeader()) *image->GetHeader() = std::move(*cards);
        }
    } kept{dialog_.image_, pendingClose_};
    ImageDialogCore::Context context = ImageDialogCore::Context::make_partial_context(&rect);
    if (preProcPending_) {
        // A preview that cannot prepare still shows what ImageProc makes;
        // OK reports the failure.
        (void)dialog_.PreImageProc(&context, 0);
        // Cleared even after a failure, so that the preparation is tried once per start and not
        // again for each band.
        preProcPending_ = 0;
    }
    (void)dialog_.RunImageProc(&context, 0);  // a failed band shows as it is; OK processes again
    if (dialog_.applyMask_) (void)dialog_.ImageMask(&context, 0);
}

msg::LRESULT PreviewDialogCore::OnPreView() {
    // A pass pumps messages, so an update posted earlier can arrive while one is still running; it
    // is dropped here.
    if (running_ || !previewOn_) return 0;
    imageModified_ = 1;
    running_ = 1;
    struct Reset {
        int& flag;
        ~Reset() { flag = 0; }
    } reset{running_};

    if (!dialog_.PrepareUndoBuf(0)) {
        hooks_.SetPreviewCheck(false);
        hooks_.OnPreViewEnd();
        hooks_.SetPreviewCursor(false);
        imageModified_ = 0;
        previewOn_ = 0;
        // Cleared before the message box, which pumps messages: an OK or Cancel taken meanwhile
        // then ends the dialog itself instead of leaving it to this pass, which is about to
        // return. The Reset guard clears it again without harm.
        running_ = 0;
        (void)ShowMessage(dcm::LoadString(dcm::IDS_PREVIEW_NO_MEMORY), MB_OK | MB_ICONWARNING);  // only OK
        return 0;
    }
    hooks_.SetPreviewCursor(true);
    // Runs for the first pass after a start and not for each band, because processing a band
    // clears preProcPending_.
    if (preProcPending_ && useDlgHistogram_) CalcHistogram();
    if (pendingClose_) {
        // OK or Cancel pressed while the histogram preview pumped.
        if (pendingClose_ == 2) RestoreOnCancel();
        dialog_.EndDialog(pendingClose_ == 1 ? ImageDialogCore::kIdOk : ImageDialogCore::kIdCancel);
        return 0;
    }

    // The list is a copy, so it stays valid while messages are pumped. A view may close in that
    // time, which is why each handle is tested before use.
    const auto views = dialog_.doc_ ? dialog_.doc_->GetViews() : std::vector<msg::WindowHandle>{};
    for (const auto view : views) {
        if (!msg::is_target(view)) continue;
        CRect band{};
        // The view fills in the band it wants next and answers nonzero while more bands follow.
        const bool more =
            msg::send_message(view, dcm::WM_REDRAW_NEXT_BAND, reinterpret_cast<msg::WPARAM>(&band), 0) != 0;
        CRect rect = band;
        if (!dialog_.maskOnly_) {
            CRect selection{};
            (void)msg::send_message(view, dcm::WM_GET_SELECTION_RECT, reinterpret_cast<msg::WPARAM>(&selection), 0);
            rect = Intersect(band, selection);
        }
        if (!IsEmpty(rect)) {
            ProcessRect(rect);
            (void)msg::send_message(view, dcm::WM_UPDATE_PREVIEW, reinterpret_cast<msg::WPARAM>(&rect), 0);
        }
        if (previewOn_ && more) {
            // running_ is still set here, so an OK or Cancel that gets in merely records
            // pendingClose_, and the tests below end the dialog.
            hooks_.PumpMessages();
            if (pendingClose_ == 1) {
                dialog_.EndDialog(ImageDialogCore::kIdOk);
                return 0;
            }
            if (pendingClose_ == 2) {
                RestoreOnCancel();
                dialog_.EndDialog(ImageDialogCore::kIdCancel);
                return 0;
            }
            hooks_.PostUpdatePreview();
        } else {
            hooks_.OnPreViewEnd();
            hooks_.SetPreviewCursor(false);
        }
    }
    // OK or Cancel (ESC) taken while the last band was processed: an
    // operation's progress pumps the events, and no later pass would end
    // the dialog.
    if (pendingClose_ == 1) {
        dialog_.EndDialog(ImageDialogCore::kIdOk);
    } else if (pendingClose_ == 2) {
        RestoreOnCancel();
        dialog_.EndDialog(ImageDialogCore::kIdCancel);
    }
    return 0;
}

void PreviewDialogCore::CalcHistogram() {
    auto& image = dialog_.image_;
    if (!image || !image->IsHistogramCullParam()) return;
    int columns = 0, lines = 0;
    if (!image->GetHistogramCull(&columns, &lines)) return;
    // A sampling grid as large as the image leaves out no pixel, so a single rectangle over the
    // whole image does the same work in one call.
    if (columns == image->GetWidth() && lines == image->GetHeight()) {
        ProcessRect(CRect{0, 0, image->GetWidth(), image->GetHeight()});
    } else {
        // The grids belong to the image; copies survive a pumped message
        // that changes its sampling.
        const std::vector<int> xs = image->GetHistogramCullXRef();
        const std::vector<int> ys = image->GetHistogramCullYRef();
        // The grid vectors may be shorter than the reported counts, so the smaller number bounds
        // the index.
        const int nx = std::min<int>(columns, static_cast<int>(xs.size()));
        const int ny = std::min<int>(lines, static_cast<int>(ys.size()));
        for (int j = 0; j < ny && !pendingClose_; ++j) {
            // Each sample is a rectangle of one pixel: columns {0, 4} and lines {0, 4} give four
            // calls, at (0,0), (4,0), (0,4) and (4,4). Messages are pumped after each line, so OK
            // or Cancel stops the loop between lines.
            for (int i = 0; i < nx; ++i) ProcessRect(CRect{xs[i], ys[j], xs[i] + 1, ys[j] + 1});
            hooks_.PumpMessages();
        }
    }
    (void)dcm::SendToMain(dcm::WM_CHANNEL_PALETTE_NOTIFY, dcm::kPaletteHistogramDone, 0);
    // The sampling above used up the preparation. Setting the flag again lets the first visible
    // band prepare anew, now that the main window has been told that the histogram is done.
    preProcPending_ = 1;
}

void PreviewDialogCore::OnOK() {
    ImageDialogCore& d = dialog_;
    // A second OK while the first waits for the pass to close the dialog
    // would only process the whole image again.
    if (pendingClose_ == 1) return;
    {
        // Created before UpdateData(1) reads the fields and asked afterwards, so that it spans the
        // reading of the entries.
        const NumberEntryCheck entries;
        if (!d.UpdateData(1) || entries.Refused()) return;
    }
    if (!hooks_.CheckValues(0)) return;
    d.error_ = 0;

    CRect rect{};
    (void)d.GetViewSelection(rect);
    ImageDialogCore::Context context;
    if (!d.maskOnly_) context.set_partial(&rect);
    if (d.applyMask_) d.SetupImageMask(&context);
    // With maskOnly_ set, the selection limits neither the context nor the restore.
    const CRect processed = d.maskOnly_ ? CRect{} : rect;

    WaitCursor wait;
    if (!d.PrepareUndoBuf(0)) {
        ImageDialogCore::ShowOutOfMemory();
        return;
    }
    bool restored = true;
    if (d.image_ && d.undo_ && !d.undo_->IsEmpty() && (d.image_->GetPlanes() > 2) != (d.undo_->GetPlanes() > 2)) {
        // The preview changed the number of planes: the unprocessed pixels
        // come back in the image's kind.
        try {
            CZylImage converted(*d.undo_);
            // The image's present plane count decides the kind: an undo buffer of 3 planes and a
            // preview of 1 plane means that the copy goes through ToGray before it replaces the
            // image.
            const int ok =
                d.image_->GetPlanes() > 2 ? converted.ToColor(d.undo_.get(), 0) : converted.ToGray(d.undo_.get(), 0);
            restored =
                ok && d.image_->CopyImage(converted, dcm::MainWindow(), dcm::LoadString(dcm::IDS_PREPARING).c_str());
        } catch (const std::bad_alloc&) {
            restored = false;
        }
    } else {
        restored = d.RestoreSelection(processed) != 0;
    }
    if (!restored) {
        ImageDialogCore::ShowOutOfMemory();
        return;
    }
    // A refused command line must not record an empty step.
    if (d.recording_ && !d.SetCmd()) {
        OnCancel();
        return;
    }
    d.ClearFilterProcs();
    // One message for the whole run, of the kind that happened (see
    // ImageDialogCore::OnOK).
    const dcm::RunWatch watch;
    if (!d.PreImageProc(&context, 1)) {
        (void)watch.ReportFailure();
        d.error_ = 1;
    }
    const bool enabled = d.IsWindowEnabled();
    // The run pumps messages for its progress and pendingClose_ is not set until it is over, so
    // the disabled window is what keeps a second OK out. The earlier state is put back afterwards,
    // whatever it was.
    d.EnableWindow(false);
    (void)dcm::SendToMain(WM_PROGRESS, PROGRESS_PUMP_ON, 0);
    d.errorReported_ = 0;
    const int ok = d.RunImageProc(&context, 1);
    (void)dcm::SendToMain(WM_PROGRESS, PROGRESS_PUMP_OFF, 0);
    d.EnableWindow(enabled);
    if (!ok) {
        (void)watch.ReportFailure(d.errorReported_ != 0);
        d.error_ = 1;
    }
    if (d.applyMask_ && !d.ImageMask(&context, 1)) d.error_ = 1;
    d.ClearFilterProcs();
    pendingClose_ = 1;
    // When OK came from inside a preview pass, OnPreView is still on the stack; it sees
    // pendingClose_ and ends the dialog once it has finished with it.
    if (!running_) d.EndDialog(ImageDialogCore::kIdOk);
}

void PreviewDialogCore::OnCancel() {
    pendingClose_ = 2;
    if (!running_) {
        RestoreOnCancel();
        dialog_.EndDialog(ImageDialogCore::kIdCancel);
    }
}

void PreviewDialogCore::OnDestroy() {
    // Puts back the cull parameters of normal display, which BeginModeless replaced with the
    // dialog's own.
    if (useDlgHistogram_) SetCullParam("HistogramCullRatio", "HistogramCullMin");
    if (mainFrameTold_) {
        (void)dcm::SendToMain(dcm::WM_PREVIEW_DIALOG_END, 0, 0);
        mainFrameTold_ = false;
    }
}

// The main window writes its choice through the pointer; if it leaves the pointer null, the
// dialog's own document serves.
CLumivexDocInterface* PreviewDialogCore::GetPreviewDoc() const {
    CLumivexDocInterface* target = nullptr;
    (void)dcm::SendToMain(dcm::WM_GET_PREVIEW_TARGET_DOC, reinterpret_cast<msg::WPARAM>(&target), 0);
    return target ? target : dialog_.doc_;
}

msg::LRESULT PreviewDialogCore::SendMsgToView(std::uint32_t message, msg::WPARAM wParam, msg::LPARAM lParam) {
    CLumivexDocInterface* doc = GetPreviewDoc();
    msg::LRESULT last = 0;
    if (!doc) return 0;
    // The result is that of the last view, or 0 when there is no view.
    for (const auto view : doc->GetViews()) last = msg::send_message(view, message, wParam, lParam);
    return last;
}

bool PreviewDialogCore::PreviewTranslateKey(int key, unsigned modifiers, bool down) {
    // Keys without Ctrl are left to the dialog. With Ctrl, Up and Down scroll, and adding Alt
    // turns them into zoom: Ctrl+Down sends a scroll of 8, Ctrl+Alt+Down a zoom of 2.
    if (!(modifiers & ImageDialogCore::kModCtrl)) return false;
    const bool alt = (modifiers & ImageDialogCore::kModAlt) != 0;
    std::uint32_t message = 0;
    msg::WPARAM wParam = 0;
    bool restart = false;
    switch (key) {
        case kKeyLeft: message = dcm::WM_VIEW_SCROLL, wParam = 1, restart = true; break;
        case kKeyRight: message = dcm::WM_VIEW_SCROLL, wParam = 2, restart = true; break;
        case kKeyUp:
            if (alt)
                message = dcm::WM_VIEW_ZOOM, wParam = 1;
            else
                message = dcm::WM_VIEW_SCROLL, wParam = 4, restart = true;
            break;
        case kKeyDown:
            message = alt ? dcm::WM_VIEW_ZOOM : dcm::WM_VIEW_SCROLL;
            wParam = alt ? 2 : 8;
            restart = true;
            break;
        case kKeyPadPlus:
        case kKeyPlus: message = dcm::WM_VIEW_ZOOM, wParam = 1; break;
        case kKeyPadMinus:
        case kKeyMinus: message = dcm::WM_VIEW_ZOOM, wParam = 2, restart = true; break;
        case 'S': message = dcm::WM_VIEW_LEVEL_STEP, wParam = 1; break;
        case 'A': message = dcm::WM_VIEW_LEVEL_STEP, wParam = 2; break;
        case 'X': message = dcm::WM_VIEW_LEVEL_STEP, wParam = 4; break;
        case 'Z': message = dcm::WM_VIEW_LEVEL_STEP, wParam = 8; break;
        case 'W': message = dcm::WM_VIEW_LEVEL_STEP, wParam = 16; break;
        case 'Q': message = dcm::WM_VIEW_LEVEL_STEP, wParam = 32; break;
        default: return false;
    }
    // The release of a handled key is consumed as well but sends nothing, so one keystroke acts
    // once.
    if (!down) return true;
    (void)SendMsgToView(message, wParam, 0);
    if (restart) StartPreView();
    return true;
}

void PreviewDialogCore::SaveLevel() {
    if (dialog_.otherWindow_) return;
    const auto& image = dialog_.image_;
    savedPlanes_ = 0;
    if (image) {
        // Takes the smallest of the plane count, 3 and the sizes of the three level lists, so no
        // index runs past a list: 3 planes with a single gamma save one plane.
        savedPlanes_ =
            std::min({image->GetPlanes(), 3, static_cast<int>(image->GetLevelMin().size()),
                      static_cast<int>(image->GetLevelMax().size()), static_cast<int>(image->GetLevelGamma().size())});
        for (int p = 0; p < savedPlanes_; ++p)
            levels_[p] = {image->GetLevelMin(p), image->GetLevelMax(p), image->GetLevelGamma(p)};
    }
    (void)dcm::SendToMain(dcm::WM_CHANNEL_PALETTE_NOTIFY, dcm::kPaletteLevelsSaved,
                          reinterpret_cast<msg::LPARAM>(dialog_.doc_));
}

void PreviewDialogCore::RestoreOnCancel() {
    SetOrgLevel();
    // A step that a button recorded on the image (the automatic levels) is
    // taken back with the levels it set.
    const auto& image = dialog_.image_;
    // Compares with the saved head first, so a history without new steps is left alone.
    if (image && image->History() && image->History()->node() != savedHead_) image->History()->reset(savedHead_);
}

void PreviewDialogCore::SetOrgLevel() {
    if (dialog_.otherWindow_) return;
    (void)dcm::SendToMain(dcm::WM_CHANNEL_PALETTE_NOTIFY, dcm::kPaletteLevelsRestored,
                          reinterpret_cast<msg::LPARAM>(dialog_.doc_));
    const auto& image = dialog_.image_;
    const auto& undo = dialog_.undo_;
    if (!image) return;
    const auto planesOf = [](const CZylImage& i) {
        return std::min({i.GetPlanes(), static_cast<int>(i.GetLevelMin().size()),
                         static_cast<int>(i.GetLevelMax().size()), static_cast<int>(i.GetLevelGamma().size())});
    };
    // The image may have fewer planes now than when the levels were saved, so the smaller count is
    // used.
    const int n = std::min(savedPlanes_, planesOf(*image));
    // Must run before the levels are set back below, since it finds a change by comparing the
    // current levels with the saved ones. It marks the image as modified even though no preview
    // pass did.
    if (!imageModified_ && (!undo || undo->IsEmpty())) {
        for (int p = 0; p < n; ++p) {
            if (image->GetLevelMin(p) != levels_[p][0] || image->GetLevelMax(p) != levels_[p][1] ||
                image->GetLevelGamma(p) != levels_[p][2])
                imageModified_ = 1;
        }
    }
    for (int p = 0; p < n; ++p) (void)image->SetLevel(p, levels_[p][0], levels_[p][1], levels_[p][2]);
    // The undo buffer gets the same levels, bounded by its own plane count, which can differ from
    // the image's after a preview.
    if (undo) {
        const int m = std::min(savedPlanes_, planesOf(*undo));
        for (int p = 0; p < m; ++p) (void)undo->SetLevel(p, levels_[p][0], levels_[p][1], levels_[p][2]);
    }
}

}  // namespace lumivex
