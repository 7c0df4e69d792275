// The image-adjustment panel's frame: the worker's reports come back as
// queued calls, blocks reach the processed view as they are done, and a
// save or edit runs once the last block is in.
#include <QEvent>
#include <QMessageBox>
#include <QMetaObject>
#include <QCursor>
#include <QPointer>

#include "qordcm/qt/DlgProgress.h"
#include "qordcm/qt/QorImageView.h"
#include "qorimg/ZylImage.h"
#include "qorpnl/qt/ProcPanel.h"
#include "qorthm_dialogs/qt/FileDlgEx.h"

namespace lumivex::pnl {

namespace {

// Command numbers shared with the control bar, which sends them as plain literals (37 for its
// default button, 41 and 42 for save and edit), so a change here has to be made there too.
// kCodeLevelsMoved goes the other way, from the frame to the bar.
enum : int {
    kCodeReset = 37,
    kCodePresetSettings = 39,
    kCodePresetMask = 40,
    kCodeSaveAs = 41,
    kCodeEdit = 42,
    kCodeOpen = 43,
    kCodeClear = 44,
    kCodeRawDev = 45,
    kCodeLevelsMoved = 36,
};

// Fills the bitmap with the whole image, as the null rectangle asks for no part. Both callers
// build dstDib_ with it and hold pixels_ while doing so. Returns false for an empty image or when
// the bitmap cannot be created.
bool MakeDib(const CZylImage& image, CPanelMemoryDIB& dib) {
    if (image.IsEmpty()) return false;
    if (!dib.Create(image.GetWidth(), image.GetHeight())) return false;
    image.ToDIB(&dib, nullptr);
    dib.SetImageInfo(&image);
    return true;
}

}  // namespace

// Runs on the worker: the block's pixels go into the frame's bitmap under
// the frame's mutex, everything else is posted to the frame's thread.
class ProcFrameSink final : public IProcSink {
public:
    // Keeps a plain reference: the frame owns the sink, and its destructor ends the worker before
    // either goes.
    explicit ProcFrameSink(CPanelProcFrame& frame) : frame_(frame) {}
    void OnBlockDone(const CRect& rect) override {
        // The number travels with the queued call. If the image is replaced before the call runs,
        // the frame's number has moved on and OnBlock() drops the block.
        const int gen = frame_.generation_.load();
        {
            // The frame's thread reads dstDib_ and replaces dst_ under the same mutex. It is
            // released before the call is posted.
            std::lock_guard<std::mutex> l(frame_.pixels_);
            if (frame_.dst_) frame_.dst_->ToDIB(&frame_.dstDib_, &rect);
        }
        // Number and rectangle are captured by value, since the call runs later. The frame is the
        // call's context object, so Qt discards calls still waiting when the frame is destroyed.
        QMetaObject::invokeMethod(
            &frame_, [f = &frame_, gen, rect] { f->OnBlock(gen, rect); }, Qt::QueuedConnection);
    }
    void OnProgress(int percent, const std::string& text) override {
        const int gen = frame_.generation_.load();
        QMetaObject::invokeMethod(
            &frame_, [f = &frame_, gen, percent, text] { f->OnProgress(gen, percent, text); }, Qt::QueuedConnection);
    }
    void OnImageAction(int action) override {
        // Queued calls to one object run in the order they were posted, so the blocks reported
        // earlier are on the view before the image is saved or handed over.
        QMetaObject::invokeMethod(
            &frame_, [f = &frame_, action] { (void)f->OnImageAction(action); }, Qt::QueuedConnection);
    }

private:
    CPanelProcFrame& frame_;
};

// The base is given a new CDlgPanelProcCtrl and returns it through Ctrl(), which is what makes the
// cast of ctrl_ valid. The sink is made before the model gets its pointer.
CPanelProcFrame::CPanelProcFrame(std::shared_ptr<CVmManager> manager, QWidget* parent)
    : CPanelFrameBase(manager, ProcFrameModel::kSection, false, new CDlgPanelProcCtrl, parent),
      ctrl_(static_cast<CDlgPanelProcCtrl*>(Ctrl())),
      sink_(std::make_unique<ProcFrameSink>(*this)) {
    setObjectName("PanelProcFrame");
    ctrl_->SetFrame(this);
    model_.SetSink(sink_.get());
    // eventFilter() watches the processed view so that the model learns of each resize, wheel turn
    // and mouse move on it.
    ProcessedView()->installEventFilter(this);
    // Captures the manager itself, so the shared object lives as long as this function does. An
    // empty list means the dialog was cancelled.
    chooseFiles = [manager] {
        CFileDlgEx::tagFileOpenParam param;
        param.nType = 1;  // refer to files
        param.strRegKey = std::string(ProcFrameModel::kSection) + "\\Thumbnail\\";
        CFileDlgEx front(manager);
        return front.FileOpenDialog(&param) ? param.arrFile : std::vector<std::string>{};
    };
    askSave = [this](const QString& text) {
        const auto b =
            QMessageBox::warning(this, QString(), text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        // AskSaveModifiedImage() expects 6 for yes and 7 for no; anything else is a cancel. A
        // replacement for askSave has to keep to these numbers.
        return b == QMessageBox::Yes ? 6 : b == QMessageBox::No ? 7 : 2;
    };
}

// The worker must have ended before the members go, as it uses the sink, the mutex and the images;
// the destructor's body runs ahead of their destruction.
CPanelProcFrame::~CPanelProcFrame() {
    model_.EndThread();
    model_.SetSink(nullptr);
}

// Adjusting stays off until SetInImage() brings an image. The flag is set before UpdateParam(),
// because that call decides from it which controls are enabled.
bool CPanelProcFrame::Create() {
    model_.Init();
    ProcessedView()->SetDrawStringString(0, "調整後");
    ReferenceView()->SetDrawStringString(0, "調整前");
    ctrl_->SetAdjustEnabled(false);
    (void)ctrl_->UpdateParam();
    ctrl_->UpdatePresetButtons();
    return true;
}

// The geometry goes first, so the worker finds the current view when it starts.
void CPanelProcFrame::Begin() {
    PublishGeometry();
    (void)model_.BeginThread();
}

// Takes two copies of the image: src_ stays as it came and is what ResetImage() returns to, while
// dst_ receives the adjustments. On a null or empty image or a failed copy it returns false before
// the previous pair is replaced.
bool CPanelProcFrame::SetInImage(const CZylImage* image, bool showReference, bool showProcessed) {
    model_.EndThread();
    // Blocks of the ended worker may still wait in the event queue. If they carry 3 and the
    // counter is now 4, OnBlock() ignores them.
    ++generation_;
    if (!image || image->IsEmpty()) return false;
    auto src = std::make_shared<CZylImage>();
    auto dst = std::make_unique<CZylImage>();
    if (!src->CopyImage(*image, CZylImage::ProgressTarget{}, nullptr) ||
        !dst->CopyImage(*image, CZylImage::ProgressTarget{}, nullptr))
        return false;
    (void)model_.SetImages(nullptr, nullptr);
    {
        // The model has let go of its plain pointers just above, so the old images can be freed by
        // the two moves below.
        std::lock_guard<std::mutex> l(pixels_);
        if (!MakeDib(*dst, dstDib_)) return false;
        src_ = std::move(src);
        dst_ = std::move(dst);
    }
    // The model gets borrowed pointers; the frame keeps ownership and must withdraw them before it
    // changes or frees either image.
    if (!model_.SetImages(src_.get(), dst_.get())) return false;
    const bool shown = CPanelFrameBase::SetInImage(src_.get(), showReference, showProcessed);
    // The parameters are reset before the bar reads them in UpdateParam(), and the worker starts
    // last, when images, parameters and controls agree.
    model_.ResetParameters();
    ctrl_->SetAdjustEnabled(true);
    (void)ctrl_->UpdateParam();
    Begin();
    return shown;
}

// The path shared by single values, slides and presets: the model takes the change, the bar
// reloads what the model now holds, and if the model moved shadow and highlight along with it the
// bar is told. Returns whether the model started work.
bool CPanelProcFrame::ChangeParams(int code, const CImgProcAdjustInfo* values) {
    PublishGeometry();
    const auto r = model_.Change(code, values);
    (void)ctrl_->UpdateParam();
    if (r.coupled) (void)ctrl_->OnFrameNotify(kCodeLevelsMoved, nullptr, nullptr);
    return r.started;
}

// Parameter codes are a contiguous range and are handled ahead of the switch; codes unknown here
// go on to the base class. What first and second point to depends on the code, and they are read
// during the call.
bool CPanelProcFrame::Proc(int code, void* first, void* second) {
    if (code >= ProcFrameModel::kFirstParamCode && code <= ProcFrameModel::kCopyParamsCode)
        return ChangeParams(
            code, code == ProcFrameModel::kCopyParamsCode ? static_cast<const CImgProcAdjustInfo*>(second) : nullptr);
    switch (code) {
        case kCodeReset: ResetImage(); return true;
        // second points to the preset's number. A preset that cannot be read changes nothing;
        // otherwise the whole set is applied as a copy, just like values sent from the bar.
        case ProcFrameModel::kLoadPresetCode: {
            if (!second) return false;
            CImgProcAdjustInfo preset;
            if (!model_.ReadPreset(*static_cast<int*>(second), &preset)) return false;
            return ChangeParams(ProcFrameModel::kCopyParamsCode, &preset);
        }
        case kCodePresetSettings: PresetSettings(); return true;
        case kCodePresetMask:
            if (!second) return false;
            *static_cast<int*>(second) = model_.PresetMask();
            return true;
        case kCodeSaveAs:
        case kCodeEdit: {
            const int action = code == kCodeSaveAs ? 0 : 1;
            // The frame stays disabled until OnImageAction() or OnDisposingCancel() enables it
            // again, so the image cannot be changed between the request and its execution.
            setEnabled(false);
            // True means the image is ready now. The action is still queued instead of called, so
            // the button's click handler returns before a save dialog opens. Otherwise the
            // worker's sink posts the same call later.
            if (model_.RequestImageAction(action)) {
                QMetaObject::invokeMethod(
                    this, [this, action] { (void)OnImageAction(action); }, Qt::QueuedConnection);
                return true;
            }
            // Marks a request as pending, which is what lets OnDisposingCancel() act; -1 means
            // there is none.
            imageAction_ = action;
            if (CreateDisposingDialog()) {
                int show = 1;
                (void)CPanelFrameBase::Proc(46, nullptr, &show);
                const std::string title = action == 0 ? "名前を付けて保存" : "画像ウィンドウで編集";
                const std::string text = std::string(action == 0 ? "保存準備中" : "編集準備中") + "...";
                (void)CPanelFrameBase::Proc(48, nullptr, const_cast<std::string*>(&title));
                (void)CPanelFrameBase::Proc(49, nullptr, const_cast<std::string*>(&text));
                (void)CPanelFrameBase::Proc(52, nullptr, nullptr);
                // The dialog's window is the only one left enabled.
                DisposingDialog()->setEnabled(true);
            }
            return true;
        }
        case kCodeOpen: return OpenImage();
        case kCodeClear: Delete(); return true;
        case kCodeRawDev:
            if (panelChange) panelChange(kRawDevPanel);
            return true;
        default: break;
    }
    return CPanelFrameBase::Proc(code, first, second);
}

// Returns to the source pixels: the worker ends, dst_ is copied from src_ again, parameters and
// view follow, and a new worker starts. The order keeps the worker away from dst_ while it is
// rewritten.
void CPanelProcFrame::ResetImage() {
    setEnabled(false);
    model_.EndThread();
    ++generation_;
    if (src_ && dst_) {
        std::lock_guard<std::mutex> l(pixels_);
        (void)model_.SetImages(nullptr, nullptr);
        (void)dst_->CopyImage(*src_, CZylImage::ProgressTarget{}, nullptr);
        (void)MakeDib(*dst_, dstDib_);
    }
    // Hands the images back after the copy; the model was without them while dst_ changed.
    if (src_ && dst_) (void)model_.SetImages(src_.get(), dst_.get());
    model_.ResetParameters();
    (void)ctrl_->UpdateParam();
    {
        // The view takes its pixels from dstDib_, which is shared with the worker's sink, hence
        // the lock for this short copy.
        std::lock_guard<std::mutex> l(pixels_);
        ProcessedView()->CopyImage(&dstDib_, nullptr);
    }
    ProcessedView()->SetDrawStringString(1, "");
    (void)ProcessedView()->Draw(true, nullptr);
    ProcessedView()->update();
    RefreshButtons();
    Begin();
    setEnabled(true);
}

// Drops the processed image and its display, while src_ is kept. After it OnBlock() returns early,
// as dst_ is null and the generation has changed.
void CPanelProcFrame::Delete() {
    setEnabled(false);
    model_.EndThread();
    ++generation_;
    model_.ResetParameters();
    (void)model_.SetImages(nullptr, nullptr);
    {
        // The model's pointers were withdrawn just before, so nothing in it refers to dst_ when it
        // is freed.
        std::lock_guard<std::mutex> l(pixels_);
        dst_.reset();
        dstDib_.Empty();
    }
    ProcessedView()->CopyImage(nullptr, nullptr);
    ctrl_->SetAdjustEnabled(true);
    (void)ctrl_->UpdateParam();
    imageAction_ = -1;
    setEnabled(true);
}

// Runs on the frame's thread. The lock covers just the copy from dstDib_, as the worker may be
// writing its next block there; the drawing that follows works on the view alone.
void CPanelProcFrame::OnBlock(int generation, const CRect& rect) {
    if (generation != generation_.load() || !dst_) return;
    // The view's calls take a pointer to a changeable rectangle, so they get a copy and the signal
    // reports the original.
    CRect r = rect;
    {
        std::lock_guard<std::mutex> l(pixels_);
        ProcessedView()->CopyImage(&dstDib_, &r);
    }
    ProcessedView()->SetDrawStringString(1, "");
    (void)ProcessedView()->Draw(true, &r);
    ProcessedView()->update();
    emit blockShown(QRect(rect.left, rect.top, rect.Width(), rect.Height()));
}

// Reports arriving after the dialog has gone, or from an earlier image, are dropped. An empty text
// leaves the shown one in place and updates just the percentage.
void CPanelProcFrame::OnProgress(int generation, int percent, const std::string& text) {
    if (generation != generation_.load() || !HasDisposingDialog()) return;
    (void)CPanelFrameBase::Proc(51, nullptr, &percent);
    if (!text.empty()) (void)CPanelFrameBase::Proc(49, nullptr, const_cast<std::string*>(&text));
}

// The common end of both request paths in Proc(). It clears the pending mark, enables the frame
// and emits the result: 1 for success, 0 for failure.
int CPanelProcFrame::OnImageAction(int action) {
    if (HasDisposingDialog()) (void)CPanelFrameBase::Proc(53, nullptr, nullptr);
    int result = 0;
    if (action == 1) {
        result = OpenMdi() ? 1 : 0;
        // Has to follow OpenMdi(), which passes dst_ to the host; Delete() frees that image.
        Delete();
    } else if (action == 0) {
        result = SaveAs() ? 1 : 0;
    }
    imageAction_ = -1;
    setEnabled(true);
    emit imageActionDone(action, result);
    return result;
}

void CPanelProcFrame::OnDisposingCancel() {
    // A cancel without a pending request does nothing, so a second one after the first has no
    // effect.
    if (imageAction_ < 0) return;
    model_.CancelImageAction();
    imageAction_ = -1;
    (void)CPanelFrameBase::Proc(53, nullptr, nullptr);
    setEnabled(true);
}

// saveImage reports success with 0. The modified mark is cleared on that result and otherwise
// stays, so the user is asked again later.
bool CPanelProcFrame::SaveAs() {
    if (!dst_ || !saveImage) return false;
    if (saveImage(dst_.get()) != 0) return false;
    model_.SetModified(false);
    return true;
}

bool CPanelProcFrame::OpenMdi() {
    if (!dst_ || !editImage) return false;
    (void)editImage(dst_.get(), &mdi_);
    if (panelChange) panelChange(kNoPanel);
    model_.SetModified(false);
    return true;
}

// Unsaved changes are settled before the file dialog appears. A cancelled question stops here, and
// an empty choice opens nothing. Of several chosen files the first is opened.
bool CPanelProcFrame::OpenImage() {
    if (!openFile) return false;
    if (model_.IsModified()) {
        if (AskSaveModifiedImage(dst_.get()) == kSaveCancelled) return false;
        model_.SetModified(false);
    }
    const std::vector<std::string> files = chooseFiles ? chooseFiles() : std::vector<std::string>{};
    if (files.empty()) return false;
    openFile(files.front());
    return true;
}

SaveState CPanelProcFrame::SaveModified() {
    return model_.IsModified() ? AskSaveModifiedImage(dst_.get()) : kNothingSaved;
}

// Returns kNothingSaved when the user declines, kSaved after a successful save and kSaveCancelled
// otherwise. A failed save counts as cancelled, so the caller stops and the changes remain.
SaveState CPanelProcFrame::AskSaveModifiedImage(const CZylImage* image) {
    if (!image) return kNothingSaved;
    const std::string& file = image->GetOrgFileName();
    // Takes the part after the last slash: /a/b.fit gives b.fit. Without a slash find_last_of()
    // gives npos, and npos + 1 wraps to 0, which keeps the whole name.
    const std::string name = file.empty() ? "無題" : file.substr(file.find_last_of('/') + 1);
    const int answer = askSave(QString::fromUtf8("%1 への変更を保存しますか?").arg(QString::fromStdString(name)));
    if (answer == 7) return kNothingSaved;
    if (answer != 6) return kSaveCancelled;
    if (saveImage && saveImage(image) == 0) {
        model_.SetModified(false);
        return kSaved;
    }
    return kSaveCancelled;
}

void CPanelProcFrame::ShowRawDevPanelButton(bool show) {
    if (auto* b = ctrl_->Control(2270)) b->setVisible(show);
}

// Gives the model a snapshot of what the processed view shows, in source coordinates. An empty or
// zero-sized view is published with a size of 0.
void CPanelProcFrame::PublishGeometry() {
    const CQorImageView* v = ProcessedView();
    ViewGeometry g;
    g.clientWidth = v->width();
    g.clientHeight = v->height();
    if (!v->IsEmptyImage() && g.clientWidth > 0 && g.clientHeight > 0) {
        const CPointF tl = v->ToSrcImagePos(CPoint{0, 0});
        const CPointF br = v->ToSrcImagePos(CPoint{g.clientWidth, g.clientHeight});
        // An 800 pixel wide view showing 400 source pixels has a zoom of 2. The comparison keeps
        // an empty span from being divided by.
        if (br.x > tl.x) g.zoom = g.clientWidth / (br.x - tl.x);
        g.centreX = (tl.x + br.x) / 2.0;
        g.centreY = (tl.y + br.y) / 2.0;
        const QPoint mouse = v->mapFromGlobal(QCursor::pos());
        // The pointer's position is passed on just while it lies over the view; elsewhere hasMouse
        // keeps its default.
        if (v->rect().contains(mouse)) {
            g.hasMouse = true;
            g.mouseX = mouse.x();
            g.mouseY = mouse.y();
        }
    } else {
        g.clientWidth = g.clientHeight = 0;
    }
    model_.PublishGeometry(g);
}

// Observes without consuming: after publishing, the event goes on to the base class, whose answer
// decides whether the view gets it.
bool CPanelProcFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ProcessedView()) switch (event->type()) {
            case QEvent::MouseMove:
            case QEvent::MouseButtonRelease:
            case QEvent::Resize:
            case QEvent::Wheel:
            case QEvent::Leave: PublishGeometry(); break;
            default: break;
        }
    return CPanelFrameBase::eventFilter(watched, event);
}

void CPanelProcFrame::PresetSettings() {
    CDlgProcPresetSettings dialog(this, this);
    (void)dialog.exec();
    // The dialog may have stored a preset, so the P1 to P4 buttons are enabled anew once it
    // closes.
    ctrl_->UpdatePresetButtons();
}

// --- The host's side of the image-adjustment panel ---

bool CPanelWnd::IsProcModified() const {
    // The cast gives null both when there is no panel and when proc_ is of another type, and
    // either counts as not modified.
    const auto* f = qobject_cast<const CPanelProcFrame*>(proc_);
    return f && f->IsModified();
}

SaveState CPanelWnd::AskSaveProc() {
    auto* f = qobject_cast<CPanelProcFrame*>(proc_);
    return f ? f->SaveModified() : kNothingSaved;
}

void CPanelWnd::SetProcWindowImage(const std::shared_ptr<CZylImage>& image) {
    // Remembered even while no adjustment frame exists; an existing one gets it at once.
    windowImage_ = image;
    if (auto* f = qobject_cast<CPanelProcFrame*>(proc_)) f->SetMdiImage(image);
}

}  // namespace lumivex::pnl
