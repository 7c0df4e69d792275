// The document's object and its life: construction, new blank image, open,
// closing with its checks, and the small helpers of the views.
#include "lumivex/LumivexDoc.h"

#include "lumivex/ModeTools.h"

#include "DocText.h"
#include "lumivex/DocFileFront.h"
#include "lumivex/DocumentList.h"

#include "qorcim/ImageHistoryNodes.h"
#include "qorcim/ZylImageProcHistory.h"
#include "qorimg/ImageProcFlowEditor.h"
#include "qorimg/ImageSnapshotRegistry.h"
#include "qorreg/Registry.h"

#include <algorithm>
#include <new>
#include <stdexcept>

using lumivex::doc::LastElement;

namespace lumivex {
IDocFileFront::~IDocFileFront() = default;
IDocFrame::~IDocFrame() = default;
DocTools::~DocTools() = default;
IDocPrompter::~IDocPrompter() = default;
}  // namespace lumivex

namespace {

// The one default tool set: the program without photometry, graphs and
// workflow bar.
lumivex::DocTools& NoTools() {
    static lumivex::DocTools tools;
    return tools;
}

}  // namespace

CLumivexDoc::BusyScope::BusyScope(std::shared_ptr<CLumivexDoc> doc) : doc_(std::move(doc)) {
    if (!doc_) throw std::invalid_argument("BusyScope needs a document");
    ++doc_->busy_;
}

CLumivexDoc::BusyScope::~BusyScope() { --doc_->busy_; }

CLumivexDoc::CLumivexDoc(const lumivex::DocServices& services) : services_(services) {
    if (!services_.frame || !services_.prompter || !services_.files)
        throw std::invalid_argument("a document needs its frame, prompter and file front");
    if (!services_.tools) services_.tools = &NoTools();
    m_pVmManager = services_.frame->VmManager();
    m_pSnapshotRegistry = services_.frame->SnapshotRegistry();
    // A failure here destroys the members made so far and passes on.
    m_pImage = std::make_shared<CZylImage>();
    m_pUndoImage = std::make_shared<CZylImage>();
    m_pImage->SetProgressHandle(services_.frame->MainWindow());
    ResetPaletteLevels();
    InitLineTools();
    InitSelectionTools();
}

CLumivexDoc::~CLumivexDoc() {
    m_pBaseImage.reset();
    m_pImage.reset();
    m_pUndoImage.reset();
    delete m_pSavedSelection;
    delete m_pSavedImageSelection;
    delete m_pSavedMask;
}

// --- Framework ---

std::vector<CLumivexDocInterface::WindowHandle> CLumivexDoc::GetViews() const {
    std::vector<WindowHandle> out;
    out.reserve(views_.size());
    for (const lumivex::CDocView* v : views_) out.push_back(v->handle());
    return out;
}

void CLumivexDoc::UpdateAllViews(lumivex::msg::LPARAM hint) {
    // A view may go away while another one updates.
    const std::vector<lumivex::CDocView*> views = views_;
    for (lumivex::CDocView* v : views)
        if (std::find(views_.begin(), views_.end(), v) != views_.end()) v->OnUpdate(*this, hint);
    // Every change of the image ends in an update of its views, so this is
    // where a new step of its history is noticed, by whatever path it came.
    const auto& history = m_pImage ? m_pImage->History() : nullptr;
    const std::shared_ptr<lumivex::ImageHistoryNode> head = history ? history->node() : nullptr;
    if (head != reportedHead_.lock() && services_.frame) {
        reportedHead_ = head;
        services_.frame->OnHistoryChanged(*this);
    }
}

void CLumivexDoc::SetPathName(const std::string& path, bool addToRecent) {
    path_ = path;
    ownFile_ = addToRecent;
    title_ = LastElement(path);
    if (!services_.frame) return;
    if (addToRecent) services_.frame->AddToRecentFileList(path);
    services_.frame->OnTitleChanged(*this);
}

void CLumivexDoc::AddView(lumivex::CDocView* view) {
    if (view && std::find(views_.begin(), views_.end(), view) == views_.end()) views_.push_back(view);
}

void CLumivexDoc::RemoveView(lumivex::CDocView* view) {
    views_.erase(std::remove(views_.begin(), views_.end(), view), views_.end());
    ForgetViewInLineTools(view);
    ForgetViewInSelections(view);
}

void CLumivexDoc::ShowMessage(const std::string& text) { (void)Ask(text, lumivex::doc::kOk); }

int CLumivexDoc::Ask(const std::string& text, unsigned type, unsigned helpId) {
    return services_.prompter->MessageBox(text, type, helpId);
}

// --- New blank image ---

bool CLumivexDoc::OnNewDocument() {
    std::string title = services_.frame->GetNewDocumentTitle();
    if (!AskNewImage(m_pVmManager, m_pImage, title)) {
        services_.frame->GiveBackNewDocumentNumber();
        return false;
    }
    std::shared_ptr<CZylImage> base(m_pImage->Clone({}, CVmImage::Residence::SwapFile));
    if (!base) {
        ShowMessage(lumivex::doc::kNoMemory);
        services_.frame->GiveBackNewDocumentNumber();
        return false;
    }
    BeginFlowEdit(base);

    std::string folder;
    CRegistry::Read("IO", "FileSaveDir", std::string(), folder);
    if (folder.empty()) folder = services_.files->GetMyDocumentPath();
    SetPathName(folder.empty() ? title : folder + "/" + title, false);
    // The title may carry a folder of its own (a title the dialog gave).
    title_ = LastElement(title);

    CZylImage& image = *m_pImage;
    image.SetSaveableFormat(services_.files->IsFileFormatSaveable(services_.files->GetFileType(title)));
    image.SetSaveableFile(false);
    image.SetOrgFileName(title);
    image.SetOrgFileFormat(lumivex::doc::kNewImageFormat);
    image.SetSourceType(SourceTypeReal32);
    image.SetOrgPlanes(image.GetPlanes());

    // COLORREF: red is the low byte.
    const lumivex::Colour back = services_.frame->GetBackColor();
    const double red = double(back & 0xFF), green = double((back >> 8) & 0xFF), blue = double((back >> 16) & 0xFF);
    lumivex::UiNotifier::BeginWaitCursor();
    const int planes = image.IsColor() ? 3 : 1;
    const float values[3] = {image.IsColor() ? float(red) : float((red + green + blue) / 3.0), float(green),
                             float(blue)};
    for (int p = 0; p < planes; ++p) {
        (void)image.CImage::SetLevel(p, 0.0, 255.0);
        for (int y = 0; y < image.GetHeight(); ++y) {
            float* row = image.GetImageAdr(0, y, p, CZylImage::ModeWrite, nullptr);
            if (row) std::fill(row, row + image.GetWidth(), values[p]);
        }
    }
    lumivex::UiNotifier::EndWaitCursor();

    ApplyMonitorGamma();
    SetModifiedFlag(true);
    services_.tools->RefreshPhotometryImageLists();
    return true;
}

bool CLumivexDoc::AskNewImage(const std::shared_ptr<CVmManager>& manager, ImagePtr& slot, std::string& title) {
    lumivex::NewImageRequest request;
    int colour = 0;
    CRegistry::Read("IO", "CreateNewWidth", 640, &request.width, CRegistry::TYPE_INT);
    CRegistry::Read("IO", "CreateNewHeight", 480, &request.height, CRegistry::TYPE_INT);
    CRegistry::Read("IO", "CreateNewColor", 0, &colour, CRegistry::TYPE_BOOL);
    request.colour = colour != 0;
    request.title = title;
    if (!services_.prompter->AskNewImage(request)) return false;
    // A value that cannot be stored is read back as its default next time.
    (void)CRegistry::Write("IO", "CreateNewWidth", request.width, CRegistry::TYPE_INT);
    (void)CRegistry::Write("IO", "CreateNewHeight", request.height, CRegistry::TYPE_INT);
    (void)CRegistry::Write("IO", "CreateNewColor", request.colour ? 1 : 0, CRegistry::TYPE_BOOL);
    title = request.title;
    if (request.width <= 0 || request.height <= 0) {
        ShowMessage(lumivex::doc::kNoMemory);
        return false;
    }
    lumivex::UiNotifier::BeginWaitCursor();
    try {
        slot =
            std::make_shared<CZylImage>(manager, DataTypeReal32, request.width, request.height, request.colour ? 3 : 1,
                                        1.0, 0.0, 0, services_.frame->MainWindow(), lumivex::doc::kNewImageCaption);
    } catch (const std::exception&) {
        // Out of memory (the block memory's error or a standard one).
        lumivex::UiNotifier::EndWaitCursor();
        ShowMessage(lumivex::doc::kNoMemory);
        return false;
    }
    lumivex::UiNotifier::EndWaitCursor();
    return true;
}

// --- Open ---

bool CLumivexDoc::OnOpenDocument(const std::string& path) {
    // Only a last element that is exactly a pseudo name stands for the
    // scanner or the clipboard; a file named "x_CLIPBOARD_1.fits" is a file.
    const std::string last = LastElement(path);
    const bool pseudo = last == "_TWAIN_" || last == "_CLIPBOARD_";
    const std::string source = pseudo ? last : path;
    if (!pseudo && !lumivex::doc::CanOpenForReading(path)) {
        // A named pipe, a device or a folder is refused with the front's
        // reason before any reader, dialog or question sees it.
        const std::string shown = lumivex::doc::RefusedName(path, lumivex::doc::NameRefusal(path));
        services_.prompter->FileioMsgBox(3, shown, lumivex::doc::kIconWarning);
        return false;
    }
    const CReadParam options = services_.readOptions ? *services_.readOptions : CReadParam();
    bool autoLevel = false;
    if (!services_.files->ReadFile(m_pVmManager, m_pImage.get(), source, options, DataTypeReal32, &autoLevel))
        return false;
    SetModifiedFlag(pseudo);
    // Kept apart: the replays make the document's image anew.
    if (const auto& history = m_pImage->History()) historyReadNotes_ = history->read_notes();
    // The base is read only when the history is replayed: its pixels go to
    // the swap file as they are copied.
    std::shared_ptr<CZylImage> base(m_pImage->Clone({}, CVmImage::Residence::SwapFile));
    if (!base) {
        ShowMessage(lumivex::doc::kNoMemory);
        return false;
    }
    BeginFlowEdit(m_pImage, base);
    m_ReadParam = options;
    // A dark frame is the opening command's and is released at its end.
    m_ReadParam.SetRawDarkImage(nullptr);
    // After the clone: the base image keeps the levels as read.
    if (!m_pImage->HasOwnLevel() && autoLevel) services_.tools->AutoLevel(*m_pImage);
    ApplyMonitorGamma();
    services_.tools->RefreshPhotometryImageLists();
    return true;
}

// --- Closing ---

void CLumivexDoc::OnFileClose() {
    if (busy_ > 0) return;
    if (services_.frame->IsFullScreenOf(*this)) services_.frame->EndFullScreen();
    if (SaveModified()) (void)CloseDocument();
}

bool CLumivexDoc::CanCloseFrame() { return busy_ == 0 && SaveModified(); }

void CLumivexDoc::OnCloseDocument() { (void)CloseDocument(); }

std::vector<std::shared_ptr<CLumivexDoc>> CLumivexDoc::FindMaskUsers() const {
    std::vector<std::shared_ptr<CLumivexDoc>> users;
    if (!services_.documents) return users;
    for (const auto& doc : services_.documents->Documents())
        if (doc.get() != this && doc->m_Mask.HaveWindowMask() && doc->m_Mask.GetZylImage() == m_pImage)
            users.push_back(doc);
    return users;
}

bool CLumivexDoc::CloseDocument() {
    // A running command, replay, dialog or redraw pass still works on the
    // document: closing now would free what it uses.
    if (busy_ > 0 || closed_) return false;
    // The framework's close drops the list's reference; the rest of this
    // call still needs the object.
    const std::shared_ptr<CLumivexDoc> self = weak_from_this().lock();
    lumivex::IDocFrame& frame = *services_.frame;
    lumivex::DocTools& tools = *services_.tools;

    // Masks taken from this image; the ones deleted here stay deleted even
    // when a later check keeps the document open.
    const auto users = FindMaskUsers();
    if (!users.empty()) {
        if (!frame.IsClosingAll() && Ask(lumivex::doc::kMaskUserQuestion,
                                         lumivex::doc::kYesNo | lumivex::doc::kIconWarning) == lumivex::kAnswerNo)
            return false;
        for (const auto& user : users) user->m_Mask.DeleteMask();
    }

    // The batch alignment dialog's working document closes only with the
    // permission of message 1191, which one close uses up.
    if (alignmentPreview_ && !frame.IsPreviewCloseAllowed()) return false;
    frame.SetPreviewCloseAllowed(false);

    if (!tools.PhotometryQueryCloseDocument(*this)) return false;
    tools.HideViewersOf(*this);

    if (tools.HasWorkFlowBar() && tools.WorkFlowActiveDocument() == this) {
        if (!tools.IsWorkFlowRecording()) {
            if (tools.IsWorkFlowPreviewing()) tools.WorkFlowPreviewOff();
        } else {
            if (Ask(lumivex::doc::kRecordingQuestion, lumivex::doc::kYesNo | lumivex::doc::kIconWarning) ==
                lumivex::kAnswerNo)
                return false;
            tools.WorkFlowRecordOff();
            tools.WorkFlowPreviewOff();
        }
    }

    const bool last = !services_.documents || services_.documents->GetDocumentCount() < 2;
    if (last) {
        // Every mode's check mark goes off before the hand becomes the mode.
        frame.SetCursorMode(-1);
        frame.RunIdleUpdate();
        frame.SetCursorMode(lumivex::kCursorModeDrag);
        tools.HidePhotometry();
    }
    m_Mask.DeleteMask();

    // The pixel-information windows let go of the document and of its
    // views before these go.
    if (lumivex::CPrcPixelInfo* info = tools.PixelInfo()) info->OnCloseDocument(this);
    closed_ = true;
    frame.DestroyFrames(*this);
    if (services_.documents) services_.documents->Remove(this);

    tools.PhotometryOnCloseDocument(this);
    if (last) {
        tools.HidePhotometry();
        if (tools.HasWorkFlowBar()) tools.ClearWorkFlowTarget();
    }
    (void)lumivex::msg::send_message(frame.MainWindow(), lumivex::WM_NCPAINT, 0, 0);
    return true;
}

// --- Documents made from this one ---

bool CLumivexDoc::MakeCompositeDocument(const std::string& suffix, CZylImage* source, ImagePtr& image, ImagePtr& undo,
                                        std::shared_ptr<CLumivexDoc>& doc) {
    if (!source || !services_.documents) return false;
    const std::string title = services_.documents->MakeTitle(GetTitle(), suffix, "fts");
    if (title.empty()) return false;
    ImagePtr made;
    auto result = services_.documents->MakeNewDocument(source->VmManager(), source->GetBitsPixel(), source->GetWidth(),
                                                       source->GetHeight(), 3, title, made);
    if (!result) return false;
    undo = result->GetPreviewImage();
    made->SetOrgFileName(title);
    if (!made->ToColor(source, 1)) {
        result->SetModifiedFlag(false);
        (void)result->CloseDocument();
        ShowMessage(lumivex::doc::kNoMemory);
        return false;
    }
    if (m_pBaseImage) {
        ImagePtr base(source->Clone({}, CVmImage::Residence::SwapFile));
        if (base) result->BeginFlowEdit(base);
    } else {
        result->m_pBaseImage.reset();
        result->m_nBaseImageState = m_nBaseImageState;
    }
    result->UpdateAllViews();
    image = made;
    doc = result;
    return true;
}

bool CLumivexDoc::MakeSizedDocument(const std::string& suffix, CZylImage* source, ImagePtr& image,
                                    std::shared_ptr<CLumivexDoc>& doc, const std::string& prompt) {
    if (!source || !services_.documents) return false;
    lumivex::NewImageRequest request;
    request.title = services_.documents->MakeTitle(GetTitle(), suffix, "fts");
    request.width = source->GetWidth();
    request.height = source->GetHeight();
    if (!services_.prompter->AskNewImageWithSize(request, prompt)) return false;
    if (request.width <= 0 || request.height <= 0) return false;
    ImagePtr made;
    auto result = services_.documents->MakeNewDocument(source->VmManager(), source->GetBitsPixel(), request.width,
                                                       request.height, source->GetPlanes(), request.title, made);
    if (!result) return false;
    result->UpdateAllViews();
    image = made;
    doc = result;
    return true;
}

// --- Helpers ---

void CLumivexDoc::ClearSelectionAndMask() {
    m_Mask.DeleteMask();
    if (m_Selection.GetState() != CSelectionEx::kStateNone) m_Selection.Clear();
    FitViewFrames();
}

void CLumivexDoc::FitViewFrames() {
    for (lumivex::CDocView* v : views_) v->SetFitFrame();
}

void CLumivexDoc::ApplyMonitorGamma() {
    if (m_pImage) m_pImage->SetMonitorGamma(services_.frame->GetMonitorGamma());
}
