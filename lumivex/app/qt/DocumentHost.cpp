#include "DocumentHost.h"

#include "qordcm/DialogMessages.h"
#include "MeasureDialog.h"

#include "qord03/qt/DlgGraph.h"
#include "lumivex/ContextMenus.h"
#include <QMenu>
#include <QPointer>

#include "lumivex/UpdateCheck.h"

#include "qordcm/ImageDialogCore.h"
#include "qordcm/qt/QorImageDialog.h"

#include "lumivex/qt/FrameBars.h"
#include "lumivex/qt/FrameRibbon.h"
#include "qorrbn/qt/DlgRibbon.h"
#include "lumivex/qt/ImageView.h"
#include "lumivex/qt/MainFrame.h"

#include "qorimg/ImageProcRegistry.h"
#include "qorimg/ZylColor.h"
#include "qorimg/ZylImage.h"
#include "lumivex/FrameRules.h"
#include "platform/FileSystemName.h"

#include "qorcim/Progress.h"
#include "qorcst/MessageBoxModel.h"
#include "qordcm/LumivexDocInterface.h"
#include "qordcm/PrcAutoLevel.h"
#include "qordcm/QorDoc.h"
#include "qorrbn/RibbonState.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

#include <cstdio>
#include <filesystem>

namespace lumivex {

namespace {

DocServices MakeServices(IDocFrame* frame, IDocPrompter* prompter, IDocFileFront* files, DocTools* tools,
                         const CReadParam* readOptions, DocCommandHost* commands) {
    DocServices s;
    s.commands = commands;
    s.readOptions = readOptions;
    s.frame = frame;
    s.prompter = prompter;
    s.files = files;
    s.tools = tools;
    return s;
}

}  // namespace

CDlgMeasure* CDocumentHost::Tools::MeasureDialog() {
    if (!measure) measure = std::make_unique<CMeasureWindow>();
    return measure.get();
}

void CDocumentHost::Tools::AutoLevel(CZylImage& image) {
    try {
        CPrcAutoLevel::Do(&image, nullptr, nullptr);
    } catch (const std::bad_alloc&) {
        // The image still needs levels to be shown.
        (void)image.SetDefaultLevel();
    }
}

CDocumentHost::CDocumentHost(CMainFrame& frame, msg::WindowHandle progressWindow, std::shared_ptr<CVmManager> manager)
    : frame_(frame),
      gamma_(std::make_unique<CGamma>()),
      progress_(std::move(progressWindow)),
      mainWindow_(target_.handle()),
      manager_(std::move(manager)),
      themed_(&frame),
      files_(&prompter_, mainWindow_) {
    target_.host = this;
    gamma_->Load();
    prompter_.themed = &themed_;
    tools_.bar = &workflow_;
    tools_.host = this;
    tools_.photometry.SetParentWidget(&frame);
    tools_.pixelInfo.Create(&frame);
    tools_.pixelInfo.SetMenuHandler([this](int menu, QPoint at) { PopupCommandMenu(menu, at); });
    processing_.host = this;
    panelFrame_.host = this;
    list_ =
        std::make_unique<CDocumentList>(MakeServices(this, &prompter_, &files_, &tools_, &readOptions_, &processing_));
    messages_ = std::make_unique<MainWindowMessages>(*list_, *this, prompter_, workflow_);
    // The dialog libraries make their new documents through CQorDoc.
    CQorDoc::SetDocumentFactory(list_.get());
    // An image window activated while a preview dialog runs is the one its
    // view keys go to.
    connect(frame_.MdiArea(), &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sub) {
        if (!previewOpen_) return;
        if (CLumivexDoc* doc = DocumentOf(sub)) previewActivated_ = doc->shared_from_this();
    });
}

CDocumentHost::~CDocumentHost() {
    tools_.pixelInfo.SaveAll();
    if (CQorDoc::GetDocumentFactory() == list_.get()) CQorDoc::SetDocumentFactory(nullptr);
    // Messages that arrive from here on find no host.
    target_.host = nullptr;
    // The views hold their documents; they go first, while the services
    // the documents reach are still here.
    for (QMdiSubWindow* sub : frame_.MdiArea()->subWindowList()) {
        if (ViewOf(sub)) delete sub;
    }
    for (const QPointer<QMdiSubWindow>& sub : closing_) delete sub.data();
    list_.reset();
}

void CDocumentHost::PopupCommandMenu(int resource, QPoint at) {
    // The main window's actions run on the active view and document; the
    // view's own commands go to the active view.
    const QPointer<ImageView> view = ViewOf(frame_.MdiArea()->activeSubWindow());
    QMenu menu(&frame_);
    std::function<void(QMenu*, const std::vector<MenuEntry>&)> fill = [&](QMenu* m,
                                                                          const std::vector<MenuEntry>& items) {
        for (const MenuEntry& e : items) {
            switch (e.kind) {
                case MenuEntry::Kind::Separator: m->addSeparator(); break;
                case MenuEntry::Kind::Popup: fill(m->addMenu(QString::fromStdString(e.text)), e.items); break;
                case MenuEntry::Kind::Command:
                    if (QAction* a = frame_.CommandAction(e.id)) {
                        m->addAction(a);
                    } else {
                        QAction* own = m->addAction(QString::fromStdString(e.text));
                        own->setEnabled(view != nullptr && view->IsCommandEnabled(e.id));
                        connect(own, &QAction::triggered, this, [view, id = e.id] {
                            if (view != nullptr) view->OnCommand(id);
                        });
                    }
                    break;
            }
        }
    };
    fill(&menu, ContextMenuEntries(resource));
    if (!menu.isEmpty()) (void)menu.exec(at);
}

namespace {

void CopyRawDark(const CReadParam& from, CReadParam& to) {
    to.SetRawDarkImage(from.GetRawDarkImage());
    to.SetRawDarkFile(from.IsRawDarkFile());
    to.SetRawDark(from.IsRawDark());
}

}  // namespace

void CDocumentHost::SetRawDark(CZylImage* image, int fromFile, int dark) {
    rawDark_.SetRawDarkImage(image);
    rawDark_.SetRawDarkFile(fromFile);
    rawDark_.SetRawDark(dark);
    CopyRawDark(rawDark_, readOptions_);
}

std::shared_ptr<CLumivexDoc> CDocumentHost::Open(const std::string& path) { return list_->OpenDocumentFile(path); }

void CDocumentHost::AddToRecentFileList(const std::string& path) {
    // A file read as unsigned FITS or at a Photo CD resolution carries its
    // reading in a tag of the entry ("<USF>", "<PCD-16M>" ...), which the
    // recent-file command reads back; a byte image would need its whole
    // layout again, which no entry keeps, so it is not listed.
    const int type = readOptions_.GetFileType();
    if (type == 14) return;
    const std::string entry = type == 12 || type == 13 ? CQorDoc::MakeFileNameAndPrm(path, &readOptions_) : path;
    if (recentFile_) recentFile_(entry);
}

std::shared_ptr<CLumivexDoc> CDocumentHost::OpenAs(const std::string& path, const CReadParam& options) {
    readOptions_ = options;
    CopyRawDark(rawDark_, readOptions_);
    files_.SetForcedType(options.GetFileType());
    std::shared_ptr<CLumivexDoc> doc;
    try {
        doc = list_->OpenDocumentFile(path);
    } catch (...) {
        readOptions_ = CReadParam();
        CopyRawDark(rawDark_, readOptions_);
        files_.SetForcedType(0);
        throw;
    }
    // The next file's name decides again.
    readOptions_ = CReadParam();
    CopyRawDark(rawDark_, readOptions_);
    files_.SetForcedType(0);
    return doc;
}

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

const CGamma* CDocumentHost::GetMonitorGamma() const { return gamma_.get(); }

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

Colour CDocumentHost::GetDrawColor() const { return frame_.GetDrawColor(); }

void CDocumentHost::RunIdleUpdate() { frame_.RequestIdle(); }

void CDocumentHost::OnHistoryChanged(CLumivexDoc& /*doc*/) { frame_.RequestIdle(); }

// The mode lives in the main window, whose context menu it chooses.
int CDocumentHost::GetCursorMode() const { return frame_.GetCursorMode(); }
void CDocumentHost::SetCursorMode(int mode) { frame_.SetCursorMode(mode); }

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
    InstallCursorProcedures();
    auto* view = new ImageView(doc.shared_from_this(), &frame_);
    view->SetMessageHandler([this](const std::string& text) {
        if (viewMessages_) viewMessages_(text);
    });
    const ChildCaptionInfo info = CaptionInfoOf(doc, view->ViewInfo().m_nZoom);
    CChildFrame* sub = frame_.AddChildFrame(view, &info);  // the frame owns the child from here
    sub->installEventFilter(this);
    view->FollowActivation();
    const CZylImage* image = doc.GetImage().get();
    const QSize want = QSize(image ? image->GetWidth() : 0, image ? image->GetHeight() : 0) +
                       (sub->size() - view->size()).expandedTo(QSize(8, 32));
    // The room below and right of the child's place in the cascade, once
    // the main window shows: a child larger than it would show the whole
    // image in its view, which then has nothing to scroll.
    const auto size = [this, want](QWidget* child) {
        const QSize room =
            frame_.isVisible() ? frame_.MdiArea()->viewport()->size() - QSize(child->x(), child->y()) : want;
        child->resize(want.boundedTo(room).expandedTo(QSize(160, 120)));
    };
    size(sub);
    view->OnUpdate(doc, 0);
    if (frame_.isVisible()) {
        view->OnInitialUpdate();
    } else {
        // Files of the command line open before the main window shows; the
        // view's parent is its child frame for as long as the view lives.
        QTimer::singleShot(0, view, [view, size] {
            if (QWidget* child = view->parentWidget()) size(child);
            view->OnInitialUpdate();
        });
    }
    frame_.MdiArea()->setActiveSubWindow(sub);
    if (previewOpen_) GreyCloseItem(sub, true);
    if (viewShown_) viewShown_(view);
}

void CDocumentHost::ActivateNextFrame() {
    // The next window is the one behind the active one, and the active one
    // goes behind all the others, so that each send brings the next to the
    // front in turn: a window just made on top gives the front back to the
    // one that was active before it. (The toolkit's own "next" follows the
    // order of activation from the oldest, which is another window.)
    QMdiArea* area = frame_.MdiArea();
    // The current window also while a dialog has the keyboard.
    QMdiSubWindow* const active = area->currentSubWindow();
    const auto stack = area->subWindowList(QMdiArea::StackingOrder);  // the front window last
    const qsizetype at = stack.indexOf(active);
    if (at < 0) return;  // no window to go on from
    QMdiSubWindow* next = nullptr;
    // Behind the active window first, then round again from the front.
    for (qsizetype k = 1; k < stack.size() && !next; ++k) {
        QMdiSubWindow* w = stack[(at - k + stack.size()) % stack.size()];
        if (w->isVisible()) next = w;
    }
    if (!next) return;
    area->setActiveSubWindow(next);
    active->lower();
}

void CDocumentHost::ActivateFrameOf(CLumivexDoc& doc) {
    for (QMdiSubWindow* sub : frame_.MdiArea()->subWindowList())
        if (DocumentOf(sub) == &doc) {
            frame_.MdiArea()->setActiveSubWindow(sub);
            return;
        }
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
        closing_.emplace_back(sub);
    }
    std::erase_if(closing_, [](const QPointer<QMdiSubWindow>& sub) { return sub.isNull(); });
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
    // While a processing dialog runs its documents stay (the close item is
    // greyed; the window manager's close is refused as well).
    if (previewOpen_) return true;
    const std::shared_ptr<CLumivexDoc> keep = doc->shared_from_this();
    if (keep->CanCloseFrame()) keep->OnCloseDocument();
    return true;
}

// --- The main window's messages ---

msg::LRESULT CDocumentHost::OnFrameMessage(std::uint32_t message, msg::WPARAM w, msg::LPARAM l) {
    switch (message) {
        case WM_PROGRESS: return msg::send_message(progress_, message, w, l);
        case WM_PREVIEW_DIALOG_BEGIN: BeginPreview(reinterpret_cast<void*>(w)); return 0;
        case WM_PREVIEW_DIALOG_END: EndPreview(); return 0;
        case WM_CLOSE_PREVIEW_DIALOG: ClosePreviewDialog(); return 0;
        case WM_GET_PREVIEW_TARGET_DOC:
            if (w) *reinterpret_cast<CLumivexDocInterface**>(w) = PreviewTarget();
            return 0;
        case WM_MAKE_DOCUMENT_FROM_IMAGE:
            MakeDocumentFromImage(w ? reinterpret_cast<const char*>(w) : "", reinterpret_cast<const CZylImage*>(l));
            return 0;
        case WM_LEVEL_BASE_CHANGED:
            // Only a document of this program is touched.
            for (const auto& d : list_->Documents()) {
                if (static_cast<CLumivexDocInterface*>(d.get()) == reinterpret_cast<CLumivexDocInterface*>(l))
                    d->InvalidateLevelBase();
            }
            return 0;
        case WM_REFRESH_TITLES: RefreshTitles(w != 0); return 0;
        case WM_NCPAINT: RefreshTitles(true); return 0;
        case WM_OUTPUT_IMAGE_TO_DOCUMENT:
            return OutputImageToDocument(reinterpret_cast<const CZylImage*>(w),
                                         reinterpret_cast<const std::shared_ptr<CImage>*>(l));
        case WM_SAVE_IMAGE_AS_NEW_FILE: return SaveImageAsNewFile(reinterpret_cast<const CZylImage*>(w));
        case WM_BKG_RECT_CHOSEN:
            ShowChosenBackground(reinterpret_cast<const CZylImage*>(w), reinterpret_cast<const Rect*>(l));
            return 0;
        case WM_ALLOW_PREVIEW_CLOSE: previewCloseAllowed_ = true; return 0;
        case WM_UPDATER_NOTIFY: return updaterNotify_ ? updaterNotify_(w, l) : 0;
        case WM_COMMAND: {
            // The workflow bar's buttons send their ids here, as from a
            // menu (notification code 0 in the high word).
            const auto id = static_cast<unsigned>(w & 0xFFFF);
            if (IsWorkFlowBarCommand(id) || IsDocumentWorkFlowCommand(id))
                (void)OnWorkFlowBarCommand(id);  // a disabled button runs nothing
            return 0;
        }
        case dcm::WM_CHANNEL_PALETTE_NOTIFY:
            // The palette's refreshes and its level buttons' memory; the
            // documents' backups go to the message table.
            if (w >= dcm::kPaletteChannelChanged && w <= dcm::kPaletteHistogramDone) {
                if (paletteRequest_) paletteRequest_(w);
                return 0;
            }
            [[fallthrough]];
        default: {
            const auto answer = messages_ ? messages_->Handle(message, w, l) : std::nullopt;
            return answer ? *answer : 0;
        }
    }
}

CLumivexDoc* CDocumentHost::PreviewTarget() const {
    if (!previewOpen_) return nullptr;
    const std::shared_ptr<CLumivexDoc> doc = previewActivated_.lock();
    return doc.get();
}

void CDocumentHost::ShowChosenBackground(const CZylImage* image, const Rect* rect) {
    if (!rect || rect->right <= rect->left || rect->bottom <= rect->top) return;
    // The document of the dialog's image: while a processing dialog runs the
    // user may have activated another image window, whose view the
    // rectangle has nothing to do with.
    const std::shared_ptr<CLumivexDoc> doc = image ? FindDocumentOf(image) : ActiveDocument();
    if (!doc || !doc->m_pImage) return;
    const auto& views = doc->DocViews();
    if (auto* view = views.empty() ? nullptr : dynamic_cast<ImageView*>(views.front()))
        view->CentreOn(Point{(rect->left + rect->right) / 2, (rect->top + rect->bottom) / 2});
    doc->m_pImage->SetBkgRect(0, *rect);
    for (CDocView* v : views) v->InvalidateAll();
}

void CDocumentHost::ClosePreviewDialog() {
    // As the window's own close: the dialog cancels (after its running
    // pass, when one runs) and its end message follows.
    if (previewOpen_ && previewDialog_) static_cast<ImageDialogCore*>(previewDialog_)->OnCancel();
}

void CDocumentHost::GreyCloseItem(QMdiSubWindow* sub, bool grey) const {
    QMenu* menu = sub ? sub->systemMenu() : nullptr;
    if (!menu) return;
    for (QAction* a : menu->actions()) {
        if (a->property(CChildFrame::kSystemCloseProperty).toBool() ||
            a->shortcut() == QKeySequence(QKeySequence::Close) || a->text().contains("Close", Qt::CaseInsensitive))
            a->setEnabled(!grey);
    }
}

void CDocumentHost::Tools::GraphWindow2D::Show(const CLumivexDoc* doc, Point a, Point b) {
    CDlgGraph2D::Show(doc, a, b);
    if (!doc) return;
    if (!window) {
        window = std::make_unique<::CDlgGraph2D>();
        (void)window->Create(nullptr);
    }
    auto* d = const_cast<CLumivexDoc*>(doc);
    window->Show(d, d->GetImage(), a, b);
}

bool CDocumentHost::Tools::GraphWindow2D::IsShow(const CLumivexDoc* doc) const { return window && window->IsShow(doc); }

void CDocumentHost::Tools::GraphWindow2D::Hide(const CLumivexDoc* doc) {
    CDlgGraph2D::Hide(doc);
    if (window) window->Hide(doc);
}

void CDocumentHost::Tools::GraphWindow3D::Show(const CLumivexDoc* doc, Point a, Point b) {
    CDlgGraph3D::Show(doc, a, b);
    if (!doc) return;
    if (!window) {
        window = std::make_unique<::CDlgGraph3D>();
        (void)window->Create(nullptr);
    }
    auto* d = const_cast<CLumivexDoc*>(doc);
    window->Show(d, d->GetImage(), a, b);
}

bool CDocumentHost::Tools::GraphWindow3D::IsShow(const CLumivexDoc* doc) const { return window && window->IsShow(doc); }

void CDocumentHost::Tools::GraphWindow3D::Hide(const CLumivexDoc* doc) {
    CDlgGraph3D::Hide(doc);
    if (window) window->Hide(doc);
}

void CDocumentHost::Tools::HideViewersOf(CLumivexDoc& doc) {
    graph2D.Hide(&doc);
    graph3D.Hide(&doc);
}

ImageDialogCore* CDocumentHost::Tools::RunningPreviewDialog() const {
    // Message 1170 carries the dialog base of the preview dialog.
    return host && host->previewOpen_ ? static_cast<ImageDialogCore*>(host->previewDialog_) : nullptr;
}

bool CDocumentHost::Tools::RunningPreviewRefusesRefPoints() const {
    auto* dlg = dynamic_cast<CQorPreviewDialog*>(RunningPreviewDialog());
    return dlg && dlg->Preview().IsPreView() && !dlg->Preview().IsRefPtOnPreviewOK();
}

void CDocumentHost::BeginPreview(void* dialog) {
    previewOpen_ = true;
    previewDialog_ = dialog;
    previewActivated_.reset();
    for (QMdiSubWindow* sub : frame_.MdiArea()->subWindowList()) GreyCloseItem(sub, true);
    if (previewState_) previewState_(true);
    RefreshChannelPalette(false, true, 1);
    frame_.RequestIdle();
}

void CDocumentHost::EndPreview() {
    previewOpen_ = false;
    previewDialog_ = nullptr;
    previewActivated_.reset();
    for (QMdiSubWindow* sub : frame_.MdiArea()->subWindowList()) GreyCloseItem(sub, false);
    // A maximised image window is drawn again whole.
    if (QMdiSubWindow* active = frame_.MdiArea()->activeSubWindow(); active && active->isMaximized())
        frame_.MdiArea()->viewport()->update();
    if (previewState_) previewState_(false);
    RefreshChannelPalette(false, true, 1);
    frame_.RequestIdle();
}

void CDocumentHost::CancelPreviewDialog() {
    if (previewOpen_ && previewCancel_) previewCancel_(previewDialog_);
}

std::shared_ptr<CLumivexDoc> CDocumentHost::FindDocumentOf(const CImage* image) const {
    if (!image) return nullptr;
    for (const auto& d : list_->Documents()) {
        if (d->m_pImage && static_cast<const CImage*>(d->m_pImage.get()) == image) return d;
    }
    return nullptr;
}

void CDocumentHost::RefreshTitles(bool all) {
    QMdiSubWindow* active = frame_.MdiArea()->activeSubWindow();
    for (QMdiSubWindow* sub : frame_.MdiArea()->subWindowList()) {
        if (!all && sub != active) continue;
        auto* child = qobject_cast<CChildFrame*>(sub);
        ImageView* view = ViewOf(sub);
        if (!child || !view) continue;
        const ChildCaptionInfo info = CaptionInfoOf(view->GetDocument(), view->ViewInfo().m_nZoom);
        child->UpdateFrameTitle(&info);
    }
}

void CDocumentHost::MakeDocumentFromImage(const std::string& path, const CZylImage* image) {
    if (!image) return;
    std::shared_ptr<CZylImage> copy;
    try {
        copy = image->Clone();
    } catch (const std::exception&) {
        // An image that cannot be copied makes no document.
    }
    if (!copy) return;
    const std::shared_ptr<CLumivexDoc> doc = list_->CreateDocument();
    if (!doc) return;  // the framework's message was shown
    doc->SetImage(copy);
    doc->SetPathName(path, false);
    doc->SetModifiedFlag(true);
    InitialUpdateFrame(*doc);
}

std::shared_ptr<CLumivexDoc> CDocumentHost::NewDocumentFromImage(const CZylImage& image, const std::string& title) {
    if (image.IsEmpty()) return nullptr;
    const std::shared_ptr<CLumivexDoc> doc = NewImageDocument(image, title);
    if (!doc) {
        prompter_.DocumentCreationFailed();
        return nullptr;
    }
    doc->SetPathName(platform::FileSystemName(doc->GetPathName()), false);
    doc->SetModifiedFlag(true);
    InitialUpdateFrame(*doc);
    return doc;
}

std::shared_ptr<CLumivexDoc> CDocumentHost::NewImageDocument(const CZylImage& image, const std::string& path) {
    std::shared_ptr<CZylImage> copy;
    try {
        copy = image.Clone();
    } catch (const std::exception&) {
        copy.reset();
    }
    if (!copy) return nullptr;
    const std::shared_ptr<CLumivexDoc> doc = list_->CreateDocument();
    if (!doc) return nullptr;
    doc->SetImage(copy);
    const std::string title = path.empty() ? GetNewDocumentTitle() : path;
    doc->SetPathName(title, false);
    copy->SetSaveableFormat(files_.IsFileFormatSaveable(files_.GetFileType(title)));
    copy->SetSaveableFile(false);
    copy->SetOrgFileName(title);
    copy->SetOrgFileFormat("(新規画像)");
    copy->SetOrgPlanes(copy->GetPlanes());
    return doc;
}

void CDocumentHost::DeleteDocument(CLumivexDoc& doc) {
    const std::shared_ptr<CLumivexDoc> keep = doc.shared_from_this();
    DestroyFrames(doc);
    list_->Remove(&doc);
}

int CDocumentHost::OutputImageToDocument(const CZylImage* result, const std::shared_ptr<CImage>* source) {
    if (!result) return 1;
    if (source && *source) {
        if (const std::shared_ptr<CLumivexDoc> doc = FindDocumentOf(source->get())) {
            std::shared_ptr<CZylImage> copy;
            try {
                copy = result->Clone();
            } catch (const std::exception&) {
                copy.reset();
            }
            if (!copy) return 1;
            doc->ReplaceImageWithUndo(copy);
            doc->SetModifiedFlag(true);
            doc->UpdateAllViews();
            return 0;
        }
    }
    const std::shared_ptr<CLumivexDoc> doc = NewImageDocument(*result, {});
    if (!doc) {
        prompter_.DocumentCreationFailed();
        return 1;
    }
    doc->SetModifiedFlag(true);
    InitialUpdateFrame(*doc);
    return 0;
}

int CDocumentHost::SaveImageAsNewFile(const CZylImage* image) {
    if (!image) return 1;
    const std::shared_ptr<CLumivexDoc> doc = NewImageDocument(*image, {});
    if (!doc) {
        (void)prompter_.MessageBox("画像を保存するためのドキュメントを作成できません。", MB_OK | MB_ICONWARNING, 0);
        return 1;
    }
    doc->SetModifiedFlag(false);
    std::string name = doc->GetImage()->GetOrgFileName();
    if (!prompter_.GetSaveImageFileName(name, doc->GetImage()->IsSaveableFormat())) {
        DeleteDocument(*doc);
        return 1;
    }
    std::error_code ec;
    if (!std::filesystem::exists(name, ec)) {
        // Whether the file can be made at all, before anything is written.
        std::FILE* probe = std::fopen(name.c_str(), "wx");
        if (!probe) {
            prompter_.FileioMsgBox(2, name, MB_ICONWARNING);
            DeleteDocument(*doc);
            return 1;
        }
        (void)std::fclose(probe);  // empty: nothing to lose
        std::filesystem::remove(name, ec);
    }
    doc->SetModifiedFlag(true);
    (void)doc->OnSaveDocument(name);  // the modified flag tells the result
    const bool stillModified = doc->IsModified();
    doc->SetModifiedFlag(false);
    DeleteDocument(*doc);
    return stillModified ? 1 : 0;
}

}  // namespace lumivex

namespace lumivex {

// --- The main window's bar toggles, colour commands and workflow buttons ---

void CDocumentHost::UpdateMainWindowCommands() {
    const auto apply = [this](unsigned id, bool visible) {
        QAction* a = frame_.CommandAction(static_cast<int>(id));
        if (!a) return;
        const CommandUi ui = OnUpdateBarToggle(id, visible, *panels_, previewOpen_);
        a->setEnabled(ui.enabled);
        a->setCheckable(true);
        a->setChecked(ui.checked);
    };
    for (std::size_t i = 0; i < ToolBarTable().size(); ++i) {
        const QWidget* bar = i == kEditBarIndex ? static_cast<const QWidget*>(frame_.EditBar()) : frame_.ToolBar(i);
        apply(static_cast<unsigned>(ToolBarTable()[i].toggleCommand), bar && !bar->isHidden());
    }
    apply(kWorkFlowBarToggle, frame_.WorkFlowBar() && !frame_.WorkFlowBar()->isHidden());
    for (const unsigned id : {kForeColourCommand, kBackColourCommand})
        if (QAction* a = frame_.CommandAction(static_cast<int>(id))) a->setEnabled(OnUpdateColourCommand(workflow_));
}

WorkFlowBarHooks CDocumentHost::FrameHooks() {
    WorkFlowBarHooks hooks;
    hooks.activateMainWindow = [this] { frame_.activateWindow(); };
    hooks.batchWorkFlow = [this] {
        if (QAction* a = frame_.CommandAction(static_cast<int>(kBatchWorkFlowCommand)); a && a->isEnabled())
            a->trigger();
    };
    return hooks;
}

void CDocumentHost::ProcessingServices::ActivateMainWindow() { host->frame_.activateWindow(); }

std::string CDocumentHost::ProcessingServices::AppDataPath() const {
    // The program's user data folder, as the library commands use it.
    std::string folder = host->frame_.UserDataFolder().string();
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

int* CDocumentHost::ProcessingServices::NewDocumentCounter() { return &host->frame_.NewDocumentCounter(); }

bool CDocumentHost::ProcessingServices::IsCtrlShiftHeld() const {
    // The keyboard as it is now, not as the command's event found it.
    const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
    return held.testFlag(Qt::ControlModifier) && held.testFlag(Qt::ShiftModifier);
}

std::string CDocumentHost::PanelFrame::UserDataFolder() const { return host->frame_.UserDataFolder().string(); }

bool CDocumentHost::PanelFrame::SideBarOnThirdItem() const {
    const CSideBar* side = host->frame_.SideBar();
    return side && !side->isHidden() && side->SelectedFolder() == 2;
}

int CDocumentHost::PanelFrame::BarCount() const { return static_cast<int>(ToolBarTable().size()) + 6; }

QWidget* CDocumentHost::PanelFrame::Bar(int bar) const {
    CMainFrame& f = host->frame_;
    const int tools = static_cast<int>(ToolBarTable().size());
    if (bar < 0) return nullptr;
    if (bar < tools) {
        const auto i = static_cast<std::size_t>(bar);
        return i == kEditBarIndex ? static_cast<QWidget*>(f.EditBar()) : static_cast<QWidget*>(f.ToolBar(i));
    }
    switch (bar - tools) {
        case 0: return f.WorkFlowBar();
        case 1: return f.SideBar();
        case 2: return f.FolderBar();
        case 3: return f.GetStatusBar();
        case 4:
        case 5: {
            // The ribbon's two bars, each in its tool-bar dock.
            const CDlgRibbon* ribbon = f.Ribbon() ? f.Ribbon()->Bar(bar - tools - 4) : nullptr;
            return ribbon ? ribbon->parentWidget() : nullptr;
        }
        default: return nullptr;
    }
}

bool CDocumentHost::PanelFrame::IsBarVisible(int bar) const {
    const QWidget* w = Bar(bar);
    return w && !w->isHidden();
}

void CDocumentHost::PanelFrame::ShowBar(int bar, bool show) {
    if (QWidget* w = Bar(bar)) w->setVisible(show);
}

void CDocumentHost::PanelFrame::SetAcceptDrops(bool accept) { host->frame_.setAcceptDrops(accept); }

void CDocumentHost::PanelFrame::UpdateRibbon() {
    if (CFrameRibbon* ribbon = host->frame_.Ribbon()) ribbon->UpdateRibbon();
}

void CDocumentHost::PanelFrame::ReportPanelFailure() {
    (void)host->prompter_.MessageBox("パネルウィンドウを作成できません。", MB_OK | MB_ICONWARNING, 0);
}

BatchMainWindow CDocumentHost::BatchFrame(bool withTitle) {
    BatchMainWindow f;
    f.manager = manager_;
    f.snapshots = SnapshotRegistry();
    f.appDataPath = processing_.AppDataPath();
    f.gamma = GetMonitorGamma();
    f.backColour = GetBackColor();
    if (withTitle) f.newDocumentTitle = GetNewDocumentTitle();
    f.panelShown = IsPanelShown();
    f.previewDialogOpen = IsPreviewDialogOpen();
    f.bar = &workflow_;
    f.newDocumentCounter = &frame_.NewDocumentCounter();
    f.mainWindow = mainWindow_;
    f.pumpWindow = progress_;
    return f;
}

bool CDocumentHost::OnWorkFlowBarCommand(unsigned id) {
    // The controls that work on the active image reach its document's rows
    // of the command index; without a document window, no handler.
    if (IsDocumentWorkFlowCommand(id)) {
        const std::shared_ptr<CLumivexDoc> doc = ActiveDocument();
        return doc && ExecuteDocumentCommand(*doc, id, processing_) != 0;
    }
    return lumivex::OnWorkFlowBarCommand(workflow_, id, FrameHooks());
}

bool CDocumentHost::OnUpdateWorkFlowBarCommand(unsigned id) {
    if (IsDocumentWorkFlowCommand(id)) return OnUpdateDocumentCommand(ActiveDocument().get(), id, processing_).enabled;
    return lumivex::OnUpdateWorkFlowBarCommand(workflow_, id);
}

void CDocumentHost::OnWorkFlowStepListChanged(const void* notification) {
    lumivex::OnWorkFlowStepListChanged(workflow_, notification, FrameHooks());
}

}  // namespace lumivex
