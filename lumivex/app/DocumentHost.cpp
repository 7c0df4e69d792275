#include "DocumentHost.h"

#include "lumivex/FrameBars.h"
#include "lumivex/ImageView.h"
#include "lumivex/MainFrame.h"

#include "qorimg/ImageProcRegistry.h"
#include "qorimg/ZylImage.h"
#include "lumivex/FrameRules.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

namespace lumivex {

namespace {

DocServices MakeServices(IDocFrame* frame, IDocPrompter* prompter, IDocFileFront* files, DocTools* tools) {
    DocServices s;
    s.frame = frame;
    s.prompter = prompter;
    s.files = files;
    s.tools = tools;
    return s;
}

}  // namespace

void CDocumentHost::Tools::AutoLevel(CZylImage& image) {
    // Without the operation the image still needs levels to be shown.
    if (execute_unary("auto_level_adjustment", &image, ImageParameters{}, nullptr) != ImageProcExecResult::Success)
        (void)image.SetDefaultLevel();
}

CDocumentHost::CDocumentHost(CMainFrame& frame, msg::WindowHandle mainWindow, std::shared_ptr<CVmManager> manager)
    : frame_(frame),
      mainWindow_(std::move(mainWindow)),
      manager_(std::move(manager)),
      themed_(&frame),
      files_(&prompter_, mainWindow_) {
    prompter_.themed = &themed_;
    list_ = std::make_unique<CDocumentList>(MakeServices(this, &prompter_, &files_, &tools_));
}

CDocumentHost::~CDocumentHost() {
    // The views hold their documents; they go first, while the services
    // the documents reach are still here.
    for (QMdiSubWindow* sub : frame_.MdiArea()->subWindowList()) {
        if (ViewOf(sub)) delete sub;
    }
    list_.reset();
}

std::shared_ptr<CLumivexDoc> CDocumentHost::Open(const std::string& path) { return list_->OpenDocumentFile(path); }

ImageView* CDocumentHost::ViewOf(const QMdiSubWindow* sub) {
    return sub ? qobject_cast<ImageView*>(sub->widget()) : nullptr;
}

CLumivexDoc* CDocumentHost::DocumentOf(const QMdiSubWindow* sub) {
    ImageView* view = ViewOf(sub);
    return view ? &view->GetDocument() : nullptr;
}

std::shared_ptr<CLumivexDoc> CDocumentHost::ActiveDocument() const {
    CLumivexDoc* doc = DocumentOf(frame_.MdiArea()->activeSubWindow());
    return doc ? doc->shared_from_this() : nullptr;
}

std::shared_ptr<ImageSnapshotRegistry> CDocumentHost::SnapshotRegistry() const { return frame_.SnapshotRegistry(); }

std::string CDocumentHost::GetNewDocumentTitle() {
    return NewDocumentTitle(frame_.NewDocumentCounter(),
                            [this](const std::string& title) { return list_->IsUniqueTitle(title); });
}

void CDocumentHost::GiveBackNewDocumentNumber() {
    int& counter = frame_.NewDocumentCounter();
    if (counter > 1) --counter;
}

Colour CDocumentHost::GetBackColor() const { return frame_.GetBackColor(); }

void CDocumentHost::RunIdleUpdate() { frame_.RequestIdle(); }

bool CDocumentHost::IsFullScreenOf(const CLumivexDoc& doc) const {
    return fullScreenOn_ && fullScreenOn_() && DocumentOf(frame_.MdiArea()->activeSubWindow()) == &doc;
}

void CDocumentHost::EndFullScreen() {
    if (leaveFullScreen_) leaveFullScreen_();
}

bool CDocumentHost::CreateFrame(const std::shared_ptr<CLumivexDoc>& /*doc*/) {
    // The view is made at the first update, once the document has its
    // image: a view of an empty image would fit its frame to nothing.
    return true;
}

void CDocumentHost::InitialUpdateFrame(CLumivexDoc& doc) {
    for (QMdiSubWindow* sub : frame_.MdiArea()->subWindowList()) {
        if (DocumentOf(sub) == &doc) {
            doc.UpdateAllViews();
            frame_.MdiArea()->setActiveSubWindow(sub);
            return;
        }
    }
    // As OpenImageView, with the frame given a size before the view's
    // first fit: the fit zooms out until the image fits the frame, and an
    // empty frame, or a client area not yet shown, fits nothing.
    auto* view = new ImageView(doc.shared_from_this(), &frame_);
    view->SetMessageHandler([this](const std::string& text) {
        if (viewMessages_) viewMessages_(text);
    });
    const ChildCaptionInfo info = CaptionInfoOf(doc, view->ViewInfo().m_nZoom);
    CChildFrame* sub = frame_.AddChildFrame(view, &info);  // the frame owns the child from here
    sub->installEventFilter(this);
    const CZylImage* image = doc.GetImage().get();
    const QSize want = QSize(image ? image->GetWidth() : 0, image ? image->GetHeight() : 0) +
                       (sub->size() - view->size()).expandedTo(QSize(8, 32));
    const QSize room = frame_.isVisible() ? frame_.MdiArea()->viewport()->size() : want;
    sub->resize(want.boundedTo(room).expandedTo(QSize(160, 120)));
    view->OnUpdate(doc, 0);
    if (frame_.isVisible()) {
        view->OnInitialUpdate();
    } else {
        // Files of the command line open before the main window shows.
        QTimer::singleShot(0, view, [view] { view->OnInitialUpdate(); });
    }
    frame_.MdiArea()->setActiveSubWindow(sub);
    if (viewShown_) viewShown_(view);
}

void CDocumentHost::DestroyFrames(CLumivexDoc& doc) {
    print_.erase(&doc);
    for (QMdiSubWindow* sub : frame_.MdiArea()->subWindowList()) {
        if (DocumentOf(sub) != &doc) continue;
        // This may run inside the frame's own close event, where a nested
        // close would be ignored: the frame leaves the window list now and
        // is deleted once the event has been handled.
        sub->removeEventFilter(this);
        sub->hide();
        frame_.MdiArea()->removeSubWindow(sub);
        sub->deleteLater();
    }
}

void CDocumentHost::UpdateActiveFrameTitle() {
    QMdiSubWindow* sub = frame_.MdiArea()->activeSubWindow();
    auto* child = qobject_cast<CChildFrame*>(sub);
    ImageView* view = ViewOf(sub);
    if (!child || !view) return;
    const ChildCaptionInfo info = CaptionInfoOf(view->GetDocument(), view->ViewInfo().m_nZoom);
    child->UpdateFrameTitle(&info);
}

bool CDocumentHost::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() != QEvent::Close) return QObject::eventFilter(watched, e);
    CLumivexDoc* doc = DocumentOf(qobject_cast<QMdiSubWindow*>(watched));
    if (!doc) return QObject::eventFilter(watched, e);
    // The frame goes only through the document's close, which takes it
    // down (DestroyFrames); a busy document or a cancelled save question
    // keeps both.
    e->ignore();
    const std::shared_ptr<CLumivexDoc> keep = doc->shared_from_this();
    if (keep->CanCloseFrame()) keep->OnCloseDocument();
    return true;
}

}  // namespace lumivex
