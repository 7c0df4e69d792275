// Saving and reverting a document: writing, the save and save-as commands
// with their confirmation of history edits, the save question at closing
// (also in a close-all run), Revert, and the original image of the history.
#include "lumivex/LumivexDoc.h"

#include "DocText.h"
#include "lumivex/DocFileFront.h"
#include "lumivex/DocumentList.h"
#include "platform/FileSystemName.h"

#include "qorcim/HashGenerator.h"
#include "qorcim/ImageHistoryNodes.h"
#include "qorcim/ZylImageProcHistory.h"
#include "qorimg/ImageProcFlowEditor.h"
#include "qorimg/ImageProcRegistry.h"
#include "qorreg/Registry.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace doc = lumivex::doc;

bool CLumivexDoc::IsModified() const { return modified_ || (m_pFlowEditor && m_pFlowEditor->is_editing()); }

void CLumivexDoc::SetModifiedFlag(bool modified) {
    modified_ = modified;
    if (modified) return;
    undoModified_ = true;
    savedStep_ = NewestStepId();
}

std::string CLumivexDoc::NewestStepId() const {
    const auto node = m_pImage ? m_pImage->HistoryNode() : nullptr;
    return node ? node->uuid() : std::string();
}

namespace {

// Both names reach one file: the same file on disk, or, for a file not
// (or no longer) there, the same name as the file system resolves it.
bool SameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    if (std::filesystem::equivalent(a, b, ec)) return true;
    return lumivex::platform::FileSystemName(a) == lumivex::platform::FileSystemName(b);
}

}  // namespace

std::shared_ptr<CLumivexDoc> CLumivexDoc::OtherDocumentOn(const std::string& path) const {
    if (!services_.documents || path.empty()) return nullptr;
    for (const auto& doc : services_.documents->Documents()) {
        if (doc.get() == this || !doc->m_pImage || doc->path_.empty()) continue;
        // A new image's suggested name holds no file until it is saved.
        std::error_code ec;
        if (!doc->m_pImage->IsSaveableFile() && !std::filesystem::exists(doc->path_, ec)) continue;
        if (SameFile(doc->path_, path)) return doc;
    }
    return nullptr;
}

bool CLumivexDoc::SavesInPlace() const {
    if (!m_pImage || !m_pImage->IsSaveableFormat() || !m_pImage->IsSaveableFile() || path_.empty()) return false;
    if (HoldsOwnFile()) return true;
    // A name that holds nothing yet (not even a link a write would follow)
    // loses nothing when it is written.
    return !lumivex::platform::NameTaken(path_);
}

bool CLumivexDoc::OnSaveDocument(const std::string& path) {
    // The document's own file may have been replaced by a named pipe or a
    // folder since: not written over, with the reason.
    if (const char* why = doc::NameRefusal(path)) {
        services_.prompter->FileioMsgBox(2, doc::RefusedName(path, why), doc::kIconWarning);
        return false;
    }
    if (const std::shared_ptr<CLumivexDoc> other = OtherDocumentOn(path)) {
        const std::string text = path + "\n\n" + doc::ReplaceFirst(doc::kSaveOverOpenDocument, "%1", other->GetTitle());
        (void)Ask(text, doc::kOk | doc::kIconWarning);
        return false;
    }
    if (!services_.files->WriteImageFile(m_pImage.get(), path, 1)) return false;
    SetModifiedFlag(false);
    (void)lumivex::msg::send_message(services_.frame->MainWindow(), lumivex::WM_REFRESH_FOLDER_BAR, 0, 0);
    return true;
}

// The framework's save with replacement: the path name and the title become
// the written file's, by the full name the file system resolves.
bool CLumivexDoc::SaveByFramework(const std::string& path) {
    if (!OnSaveDocument(path)) return false;
    SetPathName(lumivex::platform::FileSystemName(path), true);
    return true;
}

bool CLumivexDoc::HistoryEditQuestionForSave() {
    if (!IsFlowEditing()) return true;
    if (Ask(doc::kSaveWhileEditing, doc::kOkCancel) != lumivex::kAnswerOk) return false;
    EndHistoryEdit();
    return true;
}

bool CLumivexDoc::DoSave(const std::string& path, bool replace) {
    if (!m_pImage) return false;
    if (!HistoryEditQuestionForSave()) return false;
    ConfirmHistoryEdits();
    std::string name = path;
    if (name.empty()) {
        name = path_;
        if (!services_.prompter->GetSaveImageFileName(name, m_pImage->IsSaveableFormat())) return false;
        if (name.empty()) return false;
    }
    if (!OnSaveDocument(name)) return false;
    // The written file, as the file system found it, becomes the document's.
    if (replace) SetPathName(lumivex::platform::FileSystemName(name), true);
    return true;
}

bool CLumivexDoc::DoFileSave() {
    if (SavesInPlace() && ::access(path_.c_str(), W_OK) == 0) return DoSave(path_, true);
    return DoSave("", true);
}

bool CLumivexDoc::SaveInPlace() {
    if (!SavesInPlace()) return false;
    if (!HistoryEditQuestionForSave()) return false;
    ConfirmHistoryEdits();
    // Ending the edit may have replaced the image.
    if (SavesInPlace()) return SaveByFramework(path_);
    OnFileSaveAs();
    return !IsModified();
}

void CLumivexDoc::OnFileSave() { (void)SaveInPlace(); }

void CLumivexDoc::OnFileSaveAs() {
    if (!HistoryEditQuestionForSave()) return;
    ConfirmHistoryEdits();

    std::string name = path_;
    std::error_code ec;
    const std::filesystem::path current = std::filesystem::current_path(ec);
    if (!ec && !name.empty() && doc::SameFolder(doc::FolderOf(name), current.string())) name = doc::LastElement(name);
    if (!services_.prompter->GetSaveImageFileName(name, m_pImage->IsSaveableFormat())) return;

    // A named pipe, a device or a folder is no file to save over; the
    // probes below would wait on the pipe or make nothing.
    if (const char* why = doc::NameRefusal(name)) {
        services_.prompter->FileioMsgBox(2, doc::RefusedName(name, why), doc::kIconWarning);
        return;
    }
    // Writability probe: an existing file that opens for reading is left
    // alone; otherwise a new file must be possible (and is removed again).
    if (!doc::CanOpenForReading(name)) {
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            services_.prompter->FileioMsgBox(2, name, doc::kIconWarning);
            return;
        }
        // The probe file is empty; its close and removal lose nothing.
        (void)::close(fd);
        (void)::unlink(name.c_str());
    }
    (void)SaveByFramework(name);
    (void)lumivex::msg::send_message(services_.frame->MainWindow(), lumivex::WM_NCPAINT, 0, 0);
}

bool CLumivexDoc::SaveModified() {
    if (!IsModified()) return true;
    // A file there that is not the document's own is not named as if it
    // were: the box names the title, and the save asks for the name.
    const bool othersFile = !HoldsOwnFile() && lumivex::platform::NameTaken(path_);
    std::string name = !path_.empty() && services_.files->GetFileType(path_) != 0 && !othersFile ? path_ : title_;
    if (name.empty()) name = doc::kUntitled;
    const std::string question = doc::ReplaceFirst(doc::kSaveQuestion, "%1", name);

    lumivex::IDocFrame& frame = *services_.frame;
    int answer = 0;
    if (frame.IsClosingAll()) {
        if (frame.GetCloseAnswer() == lumivex::kAnswerNoToAll) return true;
        const bool several = services_.documents && services_.documents->GetDocumentCount() >= 2;
        answer = services_.prompter->AskCloseMessage(question, several);
        frame.SetCloseAnswer(answer);
        if (answer == lumivex::kAnswerCancel) {
            frame.SetClosingAll(false);
            return false;
        }
        if (answer != lumivex::kAnswerYes) return true;
    } else {
        answer = Ask(question, doc::kYesNoCancel | doc::kIconWarning, 61699);
        if (answer == lumivex::kAnswerCancel) return false;
        if (answer == lumivex::kAnswerNo) return true;
        if (answer != lumivex::kAnswerYes) return false;
    }
    // The plain save's own steps: an edit open in the history is ended as
    // Ctrl+S ends it, after its question (whose Cancel keeps the document
    // and the file as they are), so that the file is never written with the
    // image and history of the step being edited.
    if (SavesInPlace()) return SaveInPlace();
    OnFileSaveAs();
    return !IsModified();
}

bool CLumivexDoc::OnUpdateFileSave() const {
    const lumivex::DocTools& tools = *services_.tools;
    return !services_.frame->IsPanelShown() && SavesInPlace() && !IsPreviewDialogOpen() &&
           !tools.IsWorkFlowRecording() && !tools.IsWorkFlowRunning();
}

bool CLumivexDoc::OnUpdateFileSaveAs() const {
    const lumivex::DocTools& tools = *services_.tools;
    return !services_.frame->IsPanelShown() && !IsPreviewDialogOpen() && !tools.IsWorkFlowRecording() &&
           !tools.IsWorkFlowRunning();
}

bool CLumivexDoc::OnUpdateResume() const {
    return !services_.frame->IsPanelShown() && IsModified() && m_pBaseImage &&
           !m_pBaseImage->GetOrgFileName().empty() && doc::CanOpenForReading(m_pBaseImage->GetOrgFileName()) &&
           !IsPreviewDialogOpen() && IsWorkFlowInactive();
}

namespace {

// The open step of an image's history: the node itself, or the snapshot
// the node refers to.
std::shared_ptr<lumivex::OpenImageNode> OpenStepOf(const CZylImage& image) {
    const auto node = image.HistoryNode();
    if (!node) return nullptr;
    if (node->isOpenImageNode()) return node->asOpenImageNode();
    const auto snapshot = node->lookup_snapshot(false);
    return snapshot ? snapshot->asOpenImageNode() : nullptr;
}

}  // namespace

void CLumivexDoc::OnResume() {
    if (!m_pBaseImage || m_pBaseImage->GetOrgFileName().empty()) return;
    const std::string file = m_pBaseImage->GetOrgFileName();
    if (!doc::CanOpenForReading(file)) return;
    if (IsFlowEditing()) {
        if (Ask(doc::kRevertWhileEditing, doc::kOkCancel) != lumivex::kAnswerOk) return;
        m_pFlowEditor->abort_all();
    } else if (IsModified() && Ask(doc::kRevertModified, doc::kOkCancel) != lumivex::kAnswerOk) {
        return;
    }

    const auto busy = HoldBusy();
    lumivex::UiNotifier::BeginWaitCursor();
    struct EndWait {
        ~EndWait() { lumivex::UiNotifier::EndWaitCursor(); }
    } endWait;
    ImagePtr image;
    try {
        image = std::make_shared<CZylImage>();
    } catch (const std::bad_alloc&) {
        return;
    }
    // Read the file again as it was read the first time; an astronomical
    // camera's options kept at open are used as they are.
    const CZylImage& base = *m_pBaseImage;
    if (!base.IsCcd()) {
        if (base.IsOrgBayerImage() || base.IsOrgHoneyCombImage()) {
            m_ReadParam.SetRawType(RAW_READ_RAW);
        } else {
            m_ReadParam.SetRawType(base.GetOrgPlanes() != 3 ? RAW_READ_GRAY : RAW_READ_COLOR);
        }
        m_ReadParam.SetRawColorAuto(base.IsOrgDevelopmentImage() ? 1 : 0);
        m_ReadParam.SetRawDark(1);
        m_ReadParam.SetRawDarkImage(nullptr);
        m_ReadParam.SetFileTypeDefaulted(file);
    }
    bool autoLevel = false;
    if (!services_.files->ReadFile(m_pVmManager, image.get(), file, m_ReadParam, DataTypeReal32, &autoLevel)) return;

    int detect = 1;
    CRegistry::Read("Open", "DetectFileChangeOnResume", 1, &detect, CRegistry::TYPE_BOOL);
    if (detect && base.HistoryNode() && image->HistoryNode()) {
        const auto before = OpenStepOf(base);
        const auto now = OpenStepOf(*image);
        if (before && now && before->has_digest() && now->has_digest() &&
            lumivex::history_paths_equal(before->input_file(), now->input_file()) &&
            before->digest() != now->digest()) {
            if (Ask(doc::ReplaceFirst(doc::kRevertChangedFile, "%s", file), doc::kOkCancel) != lumivex::kAnswerOk)
                return;
        }
    }

    ResetPaletteLevels();
    if (!image->HasOwnLevel() && autoLevel) services_.tools->AutoLevel(*image);
    image->InitStdPtCtr();
    image->SetDefaultCenter();
    image->SetProgressHandle(services_.frame->MainWindow());
    const ImagePtr clone(image->Clone({}, CVmImage::Residence::SwapFile));
    if (!clone) return;
    BeginFlowEdit(image, clone);

    if (m_Selection.GetState() != CSelectionEx::kStateNone) m_Selection.Clear();
    m_Mask.DeleteMask();
    m_pUndoImage = std::make_shared<CZylImage>();
    m_bUndone = 0;
    m_bPenUndo = 0;
    m_bLevelsSaved = 0;
    ApplyMonitorGamma();
    SetModifiedFlag(false);
    FitViewFrames();
    UpdateAllViews();
    services_.frame->UpdateActiveFrameTitle();
}

CLumivexDoc::ImagePtr CLumivexDoc::GetOriginalImage() {
    if (m_nBaseImageState != 3) return m_pBaseImage;
    const auto node = m_pImage->HistoryNode();
    if (!node) return nullptr;
    const auto steps = node->serialize(lumivex::ImageHistoryNode::SerializeMode::Flow);
    if (steps.empty() || !steps.front()->isOpenImageNode()) return nullptr;
    const auto open = steps.front()->asOpenImageNode();
    if (!open) return nullptr;

    ImagePtr base = std::make_shared<CZylImage>();
    if (lumivex::execute_open_image(open->name(), base.get(), open->input_file(), open->params(), nullptr) !=
        lumivex::ImageProcExecResult::Success) {
        m_pBaseImage.reset();
        return nullptr;
    }
    // The digest is computed with the algorithm its record names, so that
    // a SHA-256 record keeps its link to the history too.
    namespace crypto = lumivex::crypto;
    const std::string recorded = open->digest();
    const crypto::HashAlgorithm algorithm =
        recorded.rfind("sha256:", 0) == 0 ? crypto::HashAlgorithm::SHA256 : crypto::HashAlgorithm::SHA1;
    const std::string now = crypto::TaggedDigest(algorithm, crypto::FileDigest(algorithm, open->input_file()));
    if (!now.empty() && now == recorded && base->History()) base->History()->reset(open);
    m_pBaseImage = base;
    m_nBaseImageState = 1;
    return m_pBaseImage;
}
