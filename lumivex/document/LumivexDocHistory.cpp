// History editing of a document: the flow editor over the image's flow, the
// redirect of new steps while the document stands at an earlier step, the
// duplicate document, and the images of other documents the flow needs.
//
// An empty image from the flow editor never stays in the document: each
// operation falls back to the editor's backup image, or keeps the image it
// had. A fall back to the backup takes the edits back with it: the history
// the document holds, and a save writes, is the one its pixels were made by.
#include "lumivex/LumivexDoc.h"

#include "DocText.h"
#include "platform/CLocaleText.h"
#include "platform/Utf16Text.h"
#include "lumivex/DocumentList.h"

#include "qorcim/ImageHistoryNodes.h"
#include "qorcim/ImageProcFlow.h"
#include "qorcim/Progress.h"
#include "qorcim/ZylImageProcHistory.h"
#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImageProcFlowEditor.h"

#include <algorithm>
#include <exception>
#include <string>
#include <vector>

using lumivex::ImageProcFlowEditor;

namespace {

// The editor's backup keeps its pixels in the swap file; before it becomes
// the document's image it is taken into use (see CVmImage::TakeIntoUse), so
// that what is written into it from then on survives its next swap-out.
// When its blocks cannot all be had it still becomes the image: its pixels
// are whole in the swap file and are the ones the history now stands at (the
// image shown before belongs to another step). The blocks left out come in
// on their first use; false tells the caller to say that memory is short.
[[nodiscard]] bool TakeIntoUse(const CLumivexDoc::ImagePtr& backup) {
    try {
        backup->TakeIntoUse();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// A move through the flow that throws (a copy of the image, the images a
// step needs) has failed as one that reports it: the document keeps its
// image and says so, and nothing reaches the event loop.
template <class Move>
auto Guarded(Move&& move) -> decltype(move()) {
    try {
        return move();
    } catch (const std::exception&) {
        return {};
    }
}

// The refused value of a step's parameter as the message shows it: numbers
// (one, or a list), a text (a number written as text by hand) in quotes as
// Python shows a text, and None; nothing for other values.
std::string ValueText(const lumivex::ImageHistoryNode& step, const std::string& parameter) {
    const lumivex::ImageParameters& params = step.params();
    if (parameter.empty() || !params.contains(parameter)) return {};
    const lumivex::ImageParameterValue& value = params.get(parameter);
    if (value.is_null()) return "None";
    if (value.is_numeric()) return lumivex::text::format_c("%.10g", value.as_float64());
    if (value.is_string()) {
        std::string out = "'";
        for (const char c : lumivex::text::utf16_to_utf8(value.get_string())) {
            if (c == '\'' || c == '\\') out += '\\';
            out += c;
        }
        return out + "'";
    }
    if (!value.is_numeric_array()) return {};
    std::string out = "[";
    for (double v : value.as_float64_array()) out += (out.size() > 1 ? ", " : "") + lumivex::text::format_c("%.10g", v);
    return out + "]";
}

// A replay that cannot reach a step says what stops it: the files that are
// gone or changed and the steps that cannot run again, else the step whose
// run failed or was refused (an earlier one than the step sought, when that
// is where the replay stopped), else the step sought. A step that refused a
// parameter's value is named with the parameter, under `refusedText`.
std::string ReplayFailedText(const char* text, const char* refusedText,
                             const std::shared_ptr<lumivex::ImageHistoryNode>& step,
                             const lumivex::ImageProcFailedStep& failed) {
    std::vector<std::string> causes = lumivex::history_replay_stops(step);
    if (causes.empty() && failed.node && failed.refused_parameter) {
        std::string out = std::string(refusedText) + "\n「" + failed.node->name() + "」のパラメータ";
        if (!failed.parameter.empty()) {
            out += "「" + failed.parameter + "」";
            if (const std::string value = ValueText(*failed.node, failed.parameter); !value.empty())
                out += "の値 " + value + " ";
        }
        return out + "は受け付けられません";
    }
    std::string out = text;
    const auto& named = failed.node ? failed.node : step;
    if (causes.empty() && named) causes.push_back("「" + named->name() + "」を実行できませんでした");
    for (const std::string& cause : causes) out += "\n" + cause;
    return out;
}

std::string SeekFailedText(const std::shared_ptr<lumivex::ImageHistoryNode>& step,
                           const lumivex::ImageProcFailedStep& failed) {
    return ReplayFailedText(lumivex::doc::kSeekFailed, lumivex::doc::kSeekRefusedParameter, step, failed);
}

}  // namespace

void CLumivexDoc::MakeFlowEditor(const ImagePtr& image) {
    const auto& history = image->History();
    const auto flow = history ? history->flow() : nullptr;
    if (!flow) return;
    auto editor = std::make_shared<ImageProcFlowEditor>(flow, m_pBaseImage, image, m_mapDependImages);
    editor->set_progress(lumivex::ProgressWin::Create(services_.frame->MainWindow(), nullptr, false));
    m_pFlowEditor = std::move(editor);
    backupModified_ = modified_;
}

void CLumivexDoc::BeginFlowEdit(const ImagePtr& image, const ImagePtr& base) {
    if (!image || !base || IsFlowEditing()) return;
    m_pImage = image;
    m_pBaseImage = base;
    m_nBaseImageState = 1;
    MakeFlowEditor(image);
}

void CLumivexDoc::BeginFlowEdit(const ImagePtr& base) {
    if (!base) return;
    m_pBaseImage = base;
    m_nBaseImageState = 1;
    MakeFlowEditor(m_pImage);
}

// --- The redirect ---

CLumivexDoc* CLumivexDoc::GetProcessingTarget() {
    if (!IsFlowEditing()) return nullptr;
    switch (services_.prompter->AskHistoryTarget()) {
        case lumivex::kAnswerYes: return DuplicateToNewDocument(std::string()).get();
        case lumivex::kAnswerNo: EndHistoryEdit(); return IsAtFlowEnd() ? this : nullptr;
        default: return nullptr;
    }
}

int CLumivexDoc::RunAddingStep(const lumivex::ImageParameters* params,
                               const std::function<int(CLumivexDoc&)>& command) {
    if (params || !IsFlowEditing()) return command(*this);
    CLumivexDoc* target = GetProcessingTarget();
    if (!target || !target->IsAtFlowEnd()) return 0;
    // The duplicate is held while the command runs on it.
    const auto keep = target->weak_from_this().lock();
    if (command(*target)) return 1;
    if (target != this) target->OnCloseDocument();
    return 0;
}

std::shared_ptr<CLumivexDoc> CLumivexDoc::DuplicateToNewDocument(const std::string& title) {
    if (!services_.documents) return nullptr;
    // The list shows the framework's message when the document or its frame
    // cannot be made.
    const std::shared_ptr<CLumivexDoc> doc = services_.documents->CreateDocument();
    if (!doc) return nullptr;

    ImagePtr image, base;
    try {
        image = ImagePtr(m_pImage->Clone());
        if (!image) throw std::bad_alloc();
        if (m_pBaseImage) {
            base = IsBeforeBaseStep() ? ImagePtr(m_pImage->Clone({}, CVmImage::Residence::SwapFile)) : m_pBaseImage;
            if (!base) throw std::bad_alloc();
        }
    } catch (const std::exception&) {
        doc->closed_ = true;
        services_.frame->DestroyFrames(*doc);
        services_.documents->Remove(doc.get());
        ShowMessage(lumivex::doc::kNoMemory);
        return nullptr;
    }
    if (base) {
        doc->BeginFlowEdit(image, base);
    } else {
        // Without a base image the two-image form would leave the duplicate
        // empty; the image then goes in as one made elsewhere.
        doc->SetImage(image);
    }

    const std::string name =
        !title.empty() ? title : (!m_pImage->GetOrgFileName().empty() ? m_pImage->GetOrgFileName() : GetTitle());
    image->SetSaveableFormat(services_.files->IsFileFormatSaveable(services_.files->GetFileType(name)));
    image->SetSaveableFile(false);
    // The pixels still come from the source's file, which the Bayer previews
    // and the file facts read; and a file the duplicate's name happens to
    // hold is not the image's own, whose stored form a save would keep.
    if (m_pImage->GetOrgFileName().empty()) image->SetOrgFileName(name);
    doc->SetPathName(name, false);
    doc->SetModifiedFlag(true);
    services_.frame->InitialUpdateFrame(*doc);

    if (m_Mask.HaveMask() && m_Mask.GetZylImage()) {
        doc->m_Mask.SetMask(image, m_Mask.GetZylImage());
        doc->m_Mask.SetUseMask(1);
        doc->m_Mask.SetReverse(m_Mask.GetReverse());
    } else if (!m_ImageSelection.IsNoSelection()) {
        const auto [shape, rect] = m_ImageSelection.GetSelection();
        CImageSelection& target = doc->m_ImageSelection;
        (void)target.SetHeight(image->GetHeight());
        if (shape == lumivex::SelectionType::BOX || shape == lumivex::SelectionType::ELLIPSE) {
            if (shape == lumivex::SelectionType::BOX) {
                (void)target.SetBox(rect);
            } else {
                (void)target.SetEllipse(rect);
            }
            target.SetReverse(m_ImageSelection.GetReverse());
            if (rect.Width() > 0 && rect.Height() > 0) {
                doc->m_Selection.SetFromRect(doc.get(), shape, rect);
            } else {
                doc->m_Selection.Cancel();
            }
        } else {
            target.SetReverse(m_ImageSelection.GetReverse());
            doc->m_Selection.Cancel();
        }
    } else {
        doc->m_Selection.Cancel();
    }
    return doc;
}

bool CLumivexDoc::ConfirmProcessDisplayedState() {
    if (!IsFlowEditing()) return true;
    return Ask(lumivex::doc::kProcessDisplayed, lumivex::doc::kOkCancel) == lumivex::kAnswerOk;
}

// --- Queries ---

bool CLumivexDoc::IsAtFlowEnd() const { return !m_pFlowEditor || m_pFlowEditor->is_eol(); }

bool CLumivexDoc::IsFlowEditorIdle() const { return m_pFlowEditor && !m_pFlowEditor->is_editing(); }

bool CLumivexDoc::IsFlowEdited() const { return m_pFlowEditor && m_pFlowEditor->is_edited(); }

bool CLumivexDoc::IsBeforeBaseStep() const {
    if (!m_pFlowEditor || !m_pFlowEditor->flow() || !m_pFlowEditor->original()) return false;
    const auto node = m_pFlowEditor->original()->HistoryNode();
    if (!node) return false;
    const auto base = m_pFlowEditor->flow()->find(node);
    if (!base) return false;
    const std::uint64_t at = m_pFlowEditor->current_index();
    return at < *base || (at == *base && m_pFlowEditor->is_edit_before());
}

std::shared_ptr<lumivex::ImageProcFlow> CLumivexDoc::GetFlow() const {
    return m_pFlowEditor ? m_pFlowEditor->flow() : nullptr;
}

std::size_t CLumivexDoc::GetFlowPosition() const {
    return m_pFlowEditor ? static_cast<std::size_t>(m_pFlowEditor->current_index()) : 0;
}

bool CLumivexDoc::IsStepReproducible(std::size_t step) const {
    const auto flow = GetFlow();
    return flow && flow->is_reproductable(step);
}

bool CLumivexDoc::IsFlowStepEdited(std::size_t step) const { return m_pFlowEditor && m_pFlowEditor->is_edited(step); }

bool CLumivexDoc::IsBeforeExternalEdit(std::size_t step) const {
    return m_pFlowEditor && m_pFlowEditor->is_before_external_edit(step);
}

std::shared_ptr<lumivex::ImageHistoryNode> CLumivexDoc::GetHistoryNodeAt(std::size_t step) const {
    const auto flow = GetFlow();
    if (!flow) return nullptr;
    if (m_pFlowEditor->is_editing()) return step < m_pFlowEditor->size() ? m_pFlowEditor->at(step) : nullptr;
    return flow->get_node_at(step);
}

// --- Moving through the flow ---

bool CLumivexDoc::SeekHistory(std::size_t step, bool after) {
    // A replay reports progress, which pumps messages; a close among them waits.
    const auto busy = HoldBusy();
    RefreshBeforeEdit();
    const auto flow = GetFlow();
    if (!flow) return false;
    if (step >= flow->size()) step = flow->size() ? static_cast<std::size_t>(flow->size() - 1) : 0;
    const int width = m_pImage->GetWidth(), height = m_pImage->GetHeight();
    // The document keeps its image when the move fails, so the editor stays
    // with it: moved to the end (or left without its image), the next update
    // of the views would take the image shown as the end of the history and
    // rebuild the flow from that image alone, and a save would write it.
    if (!Guarded([&] { return m_pFlowEditor->seek_or_stay(step, after); })) {
        ShowMessage(SeekFailedText(flow->get_node_at(step), m_pFlowEditor->failure()));
        return false;
    }
    ImagePtr image = m_pFlowEditor->current_image();
    bool result = m_pFlowEditor->is_edit_after() == after;
    if (!image) {
        const bool backup = m_pFlowEditor->backup() != nullptr;
        if (backup) {
            FallBackToBackup();
        } else {
            m_pFlowEditor->error_occurred();
        }
        ShowMessage(lumivex::doc::kEditError);
        result = false;
        if (!backup) return false;
    } else {
        m_pImage = image;
        if (!m_pFlowEditor->is_editing()) {
            (void)m_pFlowEditor->refresh(m_pImage);
            backupModified_ = modified_;
        }
    }
    if (m_pImage->GetWidth() != width || m_pImage->GetHeight() != height) OnImageSizeChanged();
    UpdateAllViews();
    return result;
}

void CLumivexDoc::CommitHistoryEdit() {
    if (!IsFlowEditing()) return;
    if (!m_pFlowEditor->commit_edit(m_pImage))
        ShowMessage(lumivex::doc::kCommitFailed);
    else
        SetModifiedFlag(true);  // a step of the saved history now gives other pixels
    UpdateAllViews();
    RedrawViews(1);
}

void CLumivexDoc::TakeEditorImage() {
    if (ImagePtr image = m_pFlowEditor->current_image()) {
        m_pImage = std::move(image);
    } else {
        FallBackToBackup();
    }
}

void CLumivexDoc::FallBackToBackup() {
    ImagePtr backup = m_pFlowEditor->backup();
    if (!backup) return;
    if (!TakeIntoUse(backup)) ShowMessage(lumivex::doc::kNoMemory);
    // The edits stay out of the history the backup is shown with: the
    // history the document holds (and a save writes) is the one its pixels
    // were made by.
    m_pFlowEditor->abort_all();
    m_pImage = std::move(backup);
    (void)m_pFlowEditor->refresh(m_pImage);
    modified_ = backupModified_;
}

void CLumivexDoc::RefreshBeforeEdit() {
    if (m_pFlowEditor && !m_pFlowEditor->is_editing()) RefreshFlowEditor();
}

void CLumivexDoc::AbortHistoryEdit() {
    // A replay reports progress, which pumps messages; a close among them waits.
    const auto busy = HoldBusy();
    if (!m_pFlowEditor) return;
    RefreshBeforeEdit();
    const int width = m_pImage->GetWidth(), height = m_pImage->GetHeight();
    try {
        m_pFlowEditor->abort_edit();
    } catch (const std::exception&) {
        // The step's image is not had again: the editor's own image is taken below.
    }
    if (!m_pFlowEditor->current_image()) ShowMessage(lumivex::doc::kEditError);
    TakeEditorImage();
    if (m_pImage->GetWidth() != width || m_pImage->GetHeight() != height) OnImageSizeChanged();
    UpdateAllViews();
    RedrawViews(1);
}

void CLumivexDoc::EndHistoryEdit() {
    // A replay reports progress, which pumps messages; a close among them waits.
    const auto busy = HoldBusy();
    if (!IsFlowEditing()) return;
    // The step the replay ends at, named when it cannot be reached.
    const auto flow = GetFlow();
    const auto last = flow && !flow->is_empty() ? flow->get_node_at(flow->get_last_history_index()) : nullptr;
    // A source file rewritten since its step ran is read again only when
    // the user says so, as a run to a step asks before it reads one: a No
    // is an end that cannot be reached, and the document goes back to the
    // image it had before the edit.
    if (const std::vector<std::string> changed = ChangedSourcesToEnd(); !changed.empty()) {
        std::string question;
        for (const std::string& path : changed) question += (question.empty() ? "" : "\n") + path;
        if (Ask(question + lumivex::kChangedSourceQuestion, lumivex::doc::kYesNo | lumivex::doc::kIconWarning) !=
            lumivex::kAnswerYes) {
            std::string text = lumivex::doc::kEndWithoutChangedSources;
            for (const std::string& cause : lumivex::history_replay_stops(last)) text += "\n" + cause;
            FallBackToBackup();
            ShowMessage(text);
            UpdateAllViews();
            RedrawViews(1);
            return;
        }
    }
    if (ImagePtr image = Guarded([&] { return m_pFlowEditor->finalize_edit(); })) {
        m_pImage = std::move(image);
    } else {
        // What stopped the replay, read before the edits are taken back.
        const std::string text = ReplayFailedText(lumivex::doc::kEditError, lumivex::doc::kEditRefusedParameter, last,
                                                  m_pFlowEditor->failure());
        FallBackToBackup();
        ShowMessage(text);
    }
    UpdateAllViews();
    RedrawViews(1);
}

std::vector<std::string> CLumivexDoc::ChangedSourcesToEnd() const {
    std::vector<std::string> paths;
    const auto changed = Guarded([&] { return m_pFlowEditor->changed_sources_to_end(); });
    for (const auto& node : changed) {
        const auto open = node ? node->asOpenImageNode() : nullptr;
        if (!open) continue;
        std::string path = open->input_file().string();
        if (std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(std::move(path));
    }
    return paths;
}

void CLumivexDoc::RestoreHistoryEditAt(std::size_t step) {
    // A replay reports progress, which pumps messages; a close among them waits.
    const auto busy = HoldBusy();
    if (!m_pFlowEditor) return;
    RefreshBeforeEdit();
    const int width = m_pImage->GetWidth(), height = m_pImage->GetHeight();
    if (!Guarded([&] { return m_pFlowEditor->restore_edit_at(step); })) {
        FallBackToBackup();
    } else {
        TakeEditorImage();
    }
    if (m_pImage->GetWidth() != width || m_pImage->GetHeight() != height) OnImageSizeChanged();
    UpdateAllViews();
    RedrawViews(1);
}

void CLumivexDoc::RestoreHistoryEdit() {
    // A replay reports progress, which pumps messages; a close among them waits.
    const auto busy = HoldBusy();
    if (!m_pFlowEditor || !m_pFlowEditor->flow() || m_pFlowEditor->flow()->is_empty()) return;
    RefreshBeforeEdit();
    const int width = m_pImage->GetWidth(), height = m_pImage->GetHeight();
    if (!Guarded([&] { return m_pFlowEditor->restore_edit_all(false); })) {
        FallBackToBackup();
    } else {
        TakeEditorImage();
    }
    if (m_pImage->GetWidth() != width || m_pImage->GetHeight() != height) OnImageSizeChanged();
    UpdateAllViews();
    RedrawViews(1);
}

void CLumivexDoc::ConfirmHistoryEdits() {
    if (!m_pFlowEditor || m_pFlowEditor->size() == 0) return;
    if (IsFlowEditing()) EndHistoryEdit();
    m_pFlowEditor->confirm_edit_all();
}

void CLumivexDoc::RefreshFlowEditor() {
    if (!m_pFlowEditor || !m_pImage || !m_pFlowEditor->is_eol()) return;
    m_pImage->RefreshHistoryFlow();
    (void)m_pFlowEditor->refresh(m_pImage);
    backupModified_ = modified_;
}

void CLumivexDoc::RegisterDependImages(const std::shared_ptr<lumivex::ZylImageProcHistory>& history) {
    const auto node = history ? history->node() : nullptr;
    if (!node) return;
    for (const auto& used : node->lookup_onmemory_nodes()) {
        if (!used) continue;
        const std::string id = used->uuid();
        // An entry is never replaced.
        if (m_mapDependImages.count(id)) continue;
        const auto data = used->asOnMemoryDataNode();
        if (!data) continue;
        if (auto image = std::dynamic_pointer_cast<CZylImage>(data->image())) m_mapDependImages.emplace(id, image);
    }
}

std::shared_ptr<lumivex::ImageProcExecuteContext> CLumivexDoc::MakeExecuteContext() const {
    const auto flow = GetFlow();
    if (!flow) return nullptr;
    auto context = std::make_shared<lumivex::ImageProcExecuteContext>();
    (void)context->setup(*flow, m_pBaseImage);
    for (const auto& [id, image] : m_mapDependImages) context->registry_push(image);
    return context;
}
