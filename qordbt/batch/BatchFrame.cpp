/*
 * Runs a batch over a list whose rows are open documents or files, and settles where each result
 * goes. CheckValue asks its questions before a run: the folder, names that clash, files read again
 * later and values that would be lost. ImageProc then takes the rows in order, gives each image to
 * the caller's process, and either marks a document or writes a file. The files are checked again
 * row by row, because names and links can change during a run. The processing_, abort_, skip_ and
 * written_ members carry the run's state between these methods.
 */
#include "qordbt/BatchFrame.h"

#include "qordbt/BatchText.h"

#include "qorcst/MessageBoxModel.h"
#include "qorcim/ImageHistoryNode.h"
#include "qorcst/Services.h"
#include "qordcm/LumivexDocInterface.h"
#include "qordcm/QorDoc.h"
#include "qordio/ZylImageDscIO.h"
#include "qorimg/ZylImage.h"
#include "qorios/ReadParam.h"
#include "qorios/ZylImageIO.h"
#include "qorreg/Registry.h"

#include "platform/FileSystemName.h"
#include "platform/FreeName.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <new>
#include <optional>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace fs = std::filesystem;

namespace lumivex::bt {

namespace {

constexpr const char* kFlowEditingInList =
    "画像リストに履歴編集中の画像が存在します。\nリストから削除するか、画像に戻り履歴編集を完了させてください。";
constexpr const char* kFolderNotCreated = "ディレクトリ %s を作成できませんでした。";

// The first "%s" or "%d" of `format` replaced by `argument`.
std::string Format(const std::string& format, const std::string& argument) {
    std::string out = format;
    // One mark is replaced and the text put in is not searched again, so a path that contains a
    // percent sign stays whole. A %s anywhere wins over a %d, and a format with neither comes back
    // unchanged.
    for (const char* mark : {"%s", "%d"}) {
        const auto at = out.find(mark);
        if (at != std::string::npos) return out.replace(at, 2, argument);
    }
    return out;
}

// The file a path names, for comparing outputs.
std::string Resolved(const std::string& path) {
    std::error_code ec;
    fs::path absolute = fs::absolute(fs::path(path), ec);
    if (ec) absolute = fs::path(path);
    // weakly_canonical follows links in the part of the path that exists and accepts a file that
    // is not there yet, as most outputs are not before a run. If it fails, the absolute path is
    // tidied by its text alone.
    const fs::path resolved = fs::weakly_canonical(absolute, ec);
    return ec ? absolute.lexically_normal().string() : resolved.string();
}

}  // namespace

// Returns each file that several outputs name, once and in the spelling used first. For a.fts,
// b.fts, ./a.fts, a.fts the answer is a.fts alone.
std::vector<std::string> RepeatedOutputs(const std::vector<std::string>& outputs) {
    // Each file once, with the path that named it first.
    std::unordered_map<std::string, std::size_t> firstNamed;
    std::unordered_set<std::string> told;
    std::vector<std::string> repeated;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const std::string key = Resolved(outputs[i]);
        // emplace leaves an existing entry as it is, so first still points to the earliest index
        // when the key comes again.
        const auto [first, fresh] = firstNamed.emplace(key, i);
        if (!fresh && told.insert(key).second) repeated.push_back(outputs[first->second]);
    }
    return repeated;
}

std::vector<std::string> OutputsReadLater(const std::vector<BatchRowFiles>& rows) {
    // From the last row back: `later` holds what the rows after the one at
    // hand read.
    std::unordered_set<std::string> later, told;
    std::vector<std::string> found;
    for (std::size_t i = rows.size(); i-- > 0;) {
        const std::string& output = rows[i].output;
        if (!output.empty()) {
            const std::string key = platform::FileSystemName(output);
            // The row's own inputs are added after this check, so a row that writes over its own
            // source is not reported. If row 0 writes x.fts and row 2 reads it, row 0's output is.
            if (later.count(key) && told.insert(key).second) found.push_back(output);
        }
        for (const std::string& input : rows[i].inputs)
            if (!input.empty()) later.insert(platform::FileSystemName(input));
    }
    // The rows were walked backwards, so this puts the names into list order for the message.
    std::reverse(found.begin(), found.end());
    return found;
}

namespace {

// The name of a result that has none of its own yet.
constexpr const char* kNewResultName = "NewImage.fts";

// Whether another open document has the name or the title.
bool NamedByOtherDocument(const fs::path& name, const CLumivexDocInterface* self) {
    IQorDocFactory* factory = CQorDoc::GetDocumentFactory();
    if (!factory) return false;
    const std::string title = name.filename().string();
    for (const CLumivexDocInterface* d : factory->GetDocuments()) {
        if (!d || d == self) continue;
        // A title is a bare file name, so an open document of the same name in another folder also
        // counts as taken.
        if (platform::FileSystemName(d->GetPathName()) == name.string() || d->GetTitle() == title) return true;
    }
    return false;
}

}  // namespace

// Proposes a name that neither a file nor another open document has, in the folder of the given
// name. An ending that cannot be saved becomes .fts first, and then numbers are tried: a.fts,
// a-1.fts, a-2.fts. The given document is left out of the comparison, so it does not block its own
// name.
std::string FreeResultName(const std::string& name, const CLumivexDocInterface* doc) {
    fs::path full = fs::path(platform::FileSystemName(name.empty() ? std::string(kNewResultName) : name));
    if (!CZylImageIO::IsFileFormatSaveable(CZylImageIO::GetFileType(full.string()))) full.replace_extension(".fts");
    const fs::path folder = full.parent_path();
    const std::string stem = full.stem().string(), extension = full.extension().string();
    return platform::FirstFreeName(
        [&](unsigned n) {
            return n == 0 ? full.string() : (folder / (stem + "-" + std::to_string(n) + extension)).string();
        },
        0,
        [doc](const std::string& candidate) {
            // Open documents are asked before the disk, because a document can carry a name for
            // which no file exists yet.
            if (NamedByOtherDocument(fs::path(candidate), doc)) return platform::NameLook::Taken;
            return platform::LookAtName(candidate);
        });
}

void TakeWrittenFile(CLumivexDocInterface& doc, CZylImage& image, const std::string& written) {
    const std::string file = platform::FileSystemName(written);
    image.SetOrgFileName(file);
    image.SetSaveableFormat(CZylImageIO::IsFileFormatSaveable(CZylImageIO::GetFileType(file)) != 0);
    // The format may be one that can be saved while this file is write-protected, so the two flags
    // are set apart.
    image.SetSaveableFile(::access(file.c_str(), W_OK) == 0);
    // The run wrote this file: it is the document's own, as an opened file is.
    doc.SetPathName(file, true);
}

void TakeNoFile(CLumivexDocInterface& doc, CZylImage& image, const std::string& name) {
    const std::string proposal = FreeResultName(name, &doc);
    // Where no name beside the source can be given, the result is named as
    // a new image is, by a title alone (no folder), which its first save
    // asks to be replaced by a file's name.
    const std::string named =
        proposal.empty() ? CQorDoc::MakeTitle(kNewResultName, std::string(), std::string()) : proposal;
    image.SetSaveableFormat(CZylImageIO::IsFileFormatSaveable(CZylImageIO::GetFileType(named)) != 0);
    // The name is a proposal and no file of the document's stands behind it, so the image must not
    // count as having a file to save into.
    image.SetSaveableFile(false);
    doc.SetPathName(named, false);
}

namespace {

std::string NewestStep(const CZylImage& image) {
    const auto node = image.HistoryNode();
    return node ? node->uuid() : std::string();
}

}  // namespace

DocumentBefore::DocumentBefore(CLumivexDocInterface& doc) : doc_(&doc) {
    const std::shared_ptr<CZylImage> image = doc.GetImage();
    // The image is held weakly: the snapshot does not keep it alive, and an image replaced during
    // the run shows as a different one in Changed.
    image_ = image;
    if (!image) return;
    step_ = NewestStep(*image);
    digest_ = image->ComputePayloadDigest();
}

bool DocumentBefore::Changed() const {
    const std::shared_ptr<CZylImage> image = doc_->GetImage();
    if (!image || image != image_.lock()) return true;
    // The history step is compared first because the digest has to be computed over the image
    // again. The digest catches pixels changed without a new step. A document with no image counts
    // as changed before this is reached.
    return NewestStep(*image) != step_ || image->ComputePayloadDigest() != digest_;
}

std::string OutputFolders::GetDirName() const {
    // selected_ is -1 when nothing is chosen; the newest folder, at the front, then serves, and an
    // empty list gives an empty name.
    if (selected_ >= 0) return dirs_[std::size_t(selected_)];
    return dirs_.empty() ? std::string() : dirs_.front();
}

void OutputFolders::Add(const std::string& folder) {
    if (folder.empty()) return;
    std::string entry = folder;
    // The closing slash makes /out and /out/ one entry. A folder already in the list is taken out
    // before it goes to the front, so it moves up instead of appearing twice.
    if (entry.back() != '/') entry += '/';
    std::erase(dirs_, entry);
    dirs_.insert(dirs_.begin(), entry);
    if (dirs_.size() > std::size_t(kMax)) dirs_.resize(kMax);
    selected_ = 0;
}

void OutputFolders::UpdateReg(const std::string& section, const std::string& name, int save) {
    if (save) {
        std::vector<std::string> order;
        // The selected folder is saved first, since loading selects entry 0. With a, b, c and b
        // selected, the stored order is b, a, c.
        if (selected_ >= 0) order.push_back(dirs_[std::size_t(selected_)]);
        for (int i = 0; i < int(dirs_.size()); ++i)
            if (i != selected_) order.push_back(dirs_[std::size_t(i)]);
        for (int i = 0; i < kMax; ++i) {
            // The places beyond the list are written as empty text, so folders from a longer list
            // saved earlier do not come back. Loading stops at the first empty one.
            std::string value = i < int(order.size()) ? order[std::size_t(i)] : std::string();
            CRegistry::UpdateReg(section, name + std::to_string(i), std::string(), value, 1);
        }
        return;
    }
    dirs_.clear();
    selected_ = -1;
    for (int i = 0; i < kMax; ++i) {
        std::string value;
        CRegistry::UpdateReg(section, name + std::to_string(i), std::string(), value, 0);
        if (value.empty()) break;
        if (value.back() != '/') value += '/';
        if (std::find(dirs_.begin(), dirs_.end(), value) == dirs_.end()) dirs_.push_back(value);
    }
    if (!dirs_.empty()) selected_ = 0;
}

// The parameter has been moved from once manager_ is set, so the other members are built from
// manager_. It must stay declared before them, as members are initialised in the order of their
// declaration.
BatchFrame::BatchFrame(std::shared_ptr<CVmManager> manager)
    : manager_(std::move(manager)),
      dsc_(std::make_unique<CZylImageDscIO>(manager_)),
      ownTargets_(manager_),
      ownRemoved_(manager_) {
    ask_ = [](const std::string& text, unsigned type) { return ShowMessage(text, type); };
    // A result of 0 means that no raw settings were given for the file, which ImageProc treats as
    // a cancelled row.
    raw_ = [this](const std::string& path) {
        CReadParam param;
        return dsc_->SettingRawParam(path, &param, background_, 1);
    };
    write_ = [](CZylImage& image, const std::string& path) { return CZylImageIO::WriteImageFile(&image, path, 0); };
}

BatchFrame::~BatchFrame() = default;

int BatchFrame::Ask(int id, const std::string& argument, unsigned type, const std::string& second) const {
    std::string text = LoadString(id);
    std::size_t at = std::string::npos;
    for (const char* mark : {"%s", "%d"})
        if ((at = text.find(mark)) != std::string::npos) break;
    if (at != std::string::npos) {
        text.replace(at, 2, argument);
        // The search goes on behind the text just put in, so a %s inside a path is not taken for
        // the second mark.
        const auto next = text.find("%s", at + argument.size());
        if (next != std::string::npos) text.replace(next, 2, second);
    }
    return AskText(text, type);
}

bool BatchFrame::HasFileEntry() const {
    for (int i = 0; i < targets_->GetCount(); ++i)
        if (targets_->IsFile(i)) return true;
    return false;
}

// The row is read into the removed list before it is deleted, since its document or path is gone
// from the targets afterwards. AddBack does the same the other way round.
bool BatchFrame::RemoveSelected() {
    const int sel = targets_->GetCurSel();
    if (sel < 0) return false;
    if (CLumivexDocInterface* doc = targets_->GetDocument(sel))
        removed_->AddImage(doc);
    else
        removed_->AddFile(targets_->GetText(sel));
    removed_->SortByDateHeader();
    targets_->DeleteFileW();
    return true;
}

bool BatchFrame::AddBack(int index) {
    if (index < 0 || index >= removed_->GetCount()) return false;
    if (CLumivexDocInterface* doc = removed_->GetDocument(index))
        targets_->AddImage(doc);
    else
        targets_->AddFile(removed_->GetText(index));
    // DeleteFileW takes no index and works on the selected row, so the row is selected first.
    removed_->SetCurSel(index);
    removed_->DeleteFileW();
    targets_->SortByDateHeader();
    removed_->SortByDateHeader();
    return true;
}

BatchStatus BatchFrame::UpdateStatus() const {
    BatchStatus s;
    const int count = targets_->GetCount();
    s.remove = count > 0;
    s.addBack = removed_->GetCount() > 0;
    // The output choice concerns files alone; a listed document receives its result in place.
    s.outputGroup = HasFileEntry();
    s.folder = s.outputGroup && m_nOutput == kOutputFolder;
    s.ok = count > 0;
    s.count = Format(LoadString(IDS_TARGET_COUNT), std::to_string(count));
    return s;
}

bool BatchFrame::IsNotSaveableFileExist() const {
    for (int i = 0; i < targets_->GetCount(); ++i) {
        if (!targets_->IsFile(i)) continue;
        if (!CZylImageIO::IsFileFormatSaveable(CZylImageIO::GetFileType(targets_->GetPathName(i)))) return true;
    }
    return false;
}

std::vector<std::string> BatchFrame::OverwrittenSources() const {
    std::vector<std::string> sources;
    if (m_nOutput != kOutputOverwrite && m_nOutput != kOutputFolder) return sources;
    for (int i = 0; i < targets_->GetCount(); ++i) {
        // A source whose format cannot be saved is left out, because its result gets another
        // ending and goes beside it.
        if (!targets_->IsFile(i) || !KeepsFormat(i)) continue;
        const std::string source = targets_->GetPathName(i);
        std::error_code ec;
        // In folder mode a source is lost if the folder leads back to it, perhaps through a link,
        // so the files themselves are compared and not their names. A target that does not exist
        // yet sets ec and gives false.
        if (m_nOutput == kOutputOverwrite ||
            fs::equivalent(fs::path(source), fs::path(GetNewFileName(i, {}, true)), ec))
            sources.push_back(source);
    }
    return sources;
}

bool BatchFrame::AcceptOverwriteLosses(const std::vector<std::string>& sources) const {
    std::vector<std::pair<std::string, std::vector<std::string>>> files;
    for (const std::string& source : sources)
        if (auto losses = CZylImageIO::GetOverwriteLosses(source); !losses.empty())
            files.emplace_back(source, std::move(losses));
    if (files.empty()) return true;
    // The question is put when at least one file would lose something, and its default button is
    // No.
    return AskText(CZylImageIO::OverwriteLossText(files), MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
}

std::string BatchFrame::GetNewFileName(int index, const std::string& extension, bool intoFolder) const {
    const fs::path source = fs::path(targets_->GetPathName(index));
    fs::path folder = intoFolder ? fs::path(m_folders.GetDirName()) : source.parent_path();
    fs::path name = source.stem();
    // The ending is appended and not exchanged, because a stem may hold dots: M42.a.cr2 has the
    // stem M42.a, and replacing its extension would cut off the .a.
    name += extension.empty() ? source.extension() : fs::path(extension);
    return (folder / name).string();
}

bool BatchFrame::KeepsFormat(int row) const {
    return CZylImageIO::IsFileFormatSaveable(CZylImageIO::GetFileType(targets_->GetPathName(row))) != 0;
}

std::string BatchFrame::OutputPath(int row, const std::string& replacement, bool intoFolder) const {
    // The replacement applies to sources that cannot be saved in their own format. In an overwrite
    // run with .fts, a savable source keeps its path and the others get a new file beside them.
    if (!KeepsFormat(row)) return GetNewFileName(row, replacement, intoFolder);
    return intoFolder ? GetNewFileName(row, std::string(), true) : targets_->GetPathName(row);
}

std::vector<std::string> BatchFrame::PlannedOutputs(const std::vector<int>& rows, const std::string& extension,
                                                    bool intoFolder) const {
    std::vector<std::string> outputs;
    for (int i : rows) outputs.push_back(OutputPath(i, extension, intoFolder));
    return outputs;
}

// Here true means that nothing was refused and the run may go on; both overloads of
// RefuseOutputsReadLater answer the same way. RefuseReadLater and RefuseWrittenBefore are the
// reverse: their true means refused.
bool BatchFrame::RefuseRepeatedOutputs(const std::vector<std::string>& outputs) const {
    const std::vector<std::string> repeated = RepeatedOutputs(outputs);
    if (repeated.empty()) return true;
    std::string list;
    for (const std::string& path : repeated) list += path + "\n";
    AskText(Format(kSameOutputText, list), MB_OK | MB_ICONWARNING);
    return false;
}

bool BatchFrame::RefuseOutputsReadLater(const std::vector<BatchRowFiles>& rows) const {
    const std::vector<std::string> found = OutputsReadLater(rows);
    if (found.empty()) return true;
    std::string list;
    for (const std::string& path : found) list += path + "\n";
    AskText(Format(kOutputReadLaterText, list), MB_OK | MB_ICONWARNING);
    return false;
}

bool BatchFrame::RefuseOutputsReadLater(const std::string& extension, bool intoFolder) const {
    std::vector<int> entries;
    for (int i = 0; i < targets_->GetCount(); ++i)
        if (targets_->IsFile(i)) entries.push_back(i);
    const std::vector<std::string> outputs = PlannedOutputs(entries, extension, intoFolder);
    std::vector<BatchRowFiles> rows;
    // outputs follows entries and not the list, so k counts the file rows while entries[k] gives
    // the row in the list.
    for (std::size_t k = 0; k < entries.size(); ++k) rows.push_back({{targets_->GetPathName(entries[k])}, outputs[k]});
    return RefuseOutputsReadLater(rows);
}

bool BatchFrame::RefuseReadLater(int row, const std::string& path) const {
    const std::string key = platform::FileSystemName(path);
    // The search starts below the given row: a source already read may be written over, while one
    // still to come would be read as a result.
    for (int i = row + 1; i < targets_->GetCount(); ++i) {
        if (!targets_->IsFile(i) || platform::FileSystemName(targets_->GetPathName(i)) != key) continue;
        AskText(Format(kOutputReadLaterText, path + "\n"), MB_OK | MB_ICONWARNING);
        return true;
    }
    return false;
}

bool BatchFrame::CheckNewFileNameAlreadyExist(const std::string& extension, bool intoFolder) {
    std::vector<int> rows;
    for (int i = 0; i < targets_->GetCount(); ++i)
        if (targets_->IsFile(i)) rows.push_back(i);
    // The names the run will write, so that two sources of one base name
    // (or one written as FITS beside a FITS source) are seen before either
    // result is written.
    const std::vector<std::string> outputs = PlannedOutputs(rows, extension, intoFolder);
    // These two clashes end the check with a message and no choice, so they come before the
    // question about existing files, which the user may answer with Yes.
    if (!RefuseRepeatedOutputs(outputs) || !RefuseOutputsReadLater(extension, intoFolder)) return false;
    std::string existing;
    for (const std::string& name : outputs) {
        std::error_code ec;
        if (fs::exists(fs::path(name), ec)) existing += name + "\n";
    }
    if (existing.empty()) return true;
    // Return keeps the files, as the file dialog's question does.
    return Ask(IDS_FILES_EXIST, existing, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

// Decides whether a run may start; any refusal or No ends it with false. A list of documents alone
// needs no output checks, and neither does the choice to open the results.
bool BatchFrame::CheckValue() {
    if (targets_->HasFlowEditingDocument()) {
        AskText(kFlowEditingInList, MB_OK | MB_ICONWARNING);
        return false;
    }
    if (!HasFileEntry()) return true;
    if (m_nOutput == kOutputOverwrite) {
        if (IsNotSaveableFileExist()) {
            if (Ask(IDS_NOT_SAVEABLE_AS_FITS, {}, MB_YESNO | MB_ICONQUESTION) != IDYES) return false;
            // No separate question about overwriting is needed here: a savable source is its own
            // output, so it already appears among the existing files.
            return CheckNewFileNameAlreadyExist(".fts", false) && AcceptOverwriteLosses(OverwrittenSources());
        }
        // One file listed under two names would be read again after the
        // first of them was written over.
        return RefuseOutputsReadLater({}, false) &&
               Ask(IDS_OVERWRITE_SOURCES, {}, MB_YESNO | MB_ICONQUESTION) == IDYES &&
               AcceptOverwriteLosses(OverwrittenSources());
    }
    if (m_nOutput == kOutputFolder) {
        if (!CheckOutputFolder()) return false;
        std::string extension;
        if (IsNotSaveableFileExist()) {
            if (Ask(IDS_NOT_SAVEABLE_AS_FITS, {}, MB_YESNO | MB_ICONQUESTION) != IDYES) return false;
            extension = ".fts";
        }
        return CheckNewFileNameAlreadyExist(extension, true) && AcceptOverwriteLosses(OverwrittenSources());
    }
    return true;
}

bool BatchFrame::CheckOutputFolder() {
    const std::string dir = m_folders.GetDirName();
    if (dir.empty()) {
        Ask(IDS_CHOOSE_FOLDER, {}, MB_OK | MB_ICONWARNING);
        return false;
    }
    std::string shown = dir;
    // The slash is dropped for the messages, but the root folder keeps its one character.
    if (shown.size() > 1 && shown.back() == '/') shown.pop_back();
    const fs::path folder = fs::path(dir);
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        // Something other than a folder has this name, so creating it could not succeed and the
        // question is skipped.
        if (fs::exists(folder, ec)) {
            AskText(Format(kFolderNotCreated, shown), MB_OK | MB_ICONWARNING);
            return false;
        }
        if (Ask(IDS_CREATE_FOLDER, shown, MB_YESNO | MB_ICONQUESTION) != IDYES) return false;
        fs::create_directories(folder, ec);
        // The folder is looked up again after the call, so the answer rests on what is on disk and
        // not on the error code alone.
        if (ec || !fs::is_directory(folder, ec)) {
            AskText(Format(kFolderNotCreated, shown), MB_OK | MB_ICONWARNING);
            return false;
        }
    }
    return true;
}

BatchFrame::State BatchFrame::GetState() const noexcept {
    if (!processing_) return State::Editing;
    return abort_ ? State::AbortRequested : State::Running;
}

bool BatchFrame::RequestAbort() {
    if (!processing_) return false;
    // This sets a flag and stops nothing by itself. ImageProc sees it at its next call to Abort,
    // after the row at hand, unless the process looks earlier.
    abort_ = true;
    return true;
}

bool BatchFrame::Abort() {
    // Waiting events are handled first, so that a press on the cancel button can reach
    // RequestAbort before the flag is read.
    if (pump_) pump_();
    if (abort_) processing_ = false;
    return abort_;
}

void BatchFrame::OfferClose() {
    if (!opened_.empty() && Ask(IDS_CLOSE_OPENED, {}, MB_YESNO | MB_ICONQUESTION) == IDYES)
        for (CLumivexDocInterface* doc : opened_) doc->OnCloseDocument();
    // The list is emptied after either answer, as documents that were closed must not be reached
    // through it again.
    opened_.clear();
}

std::string BatchFrame::ResultPath(int row, const CZylImage& image) const {
    // The image decides here, whereas OutputPath goes by the file's name before the image is read.
    // Where the two disagree the path differs from the announced one, and MayReplace asks about
    // it.
    const bool saveable = image.IsSaveableFormat();
    if (m_nOutput == kOutputOverwrite)
        return saveable ? targets_->GetPathName(row) : GetNewFileName(row, ".fts", false);
    return GetNewFileName(row, saveable ? std::string() : std::string(".fts"), true);
}

bool BatchFrame::MayReplace(const std::string& path, const std::string& announced) const {
    const std::string key = Resolved(path);
    if (key == Resolved(announced)) return true;
    // A file written earlier in this run raises no question here, because Write refuses it with a
    // message of its own.
    if (std::find(written_.begin(), written_.end(), key) != written_.end()) return true;
    if (!platform::NameTaken(path)) return true;
    return Ask(IDS_FILES_EXIST, path + "\n", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

bool BatchFrame::RefuseWrittenBefore(const std::string& path) const {
    // The checks before a run refuse outputs that name one file twice; a
    // link made or changed since, or a run started without those checks,
    // can still bring a result onto an earlier one here.
    const std::string key = Resolved(path);
    if (std::find(written_.begin(), written_.end(), key) == written_.end()) return false;
    AskText(Format(kSameOutputText, path + "\n"), MB_OK | MB_ICONWARNING);
    return true;
}

void BatchFrame::MarkWritten(const std::string& path) { written_.push_back(Resolved(path)); }

int BatchFrame::Write(CZylImage& image, const std::string& path) {
    // Once the user has said No to a loss of values, the later writes of the same run fail here
    // without asking again.
    if (CZylImageIO::OneValueLossQuestion::Refused()) return 0;
    if (RefuseWrittenBefore(path)) return 0;
    // What the sources lose was asked about before the run.
    const CZylImageIO::AcceptedOverwriteLosses asked;
    if (!write_ || write_(image, path) != 1) return 0;
    // The path is noted after a successful write, so a failed one does not count as an output of
    // this run.
    MarkWritten(path);
    if (main_) msg::send_message(main_, WM_FILE_SAVED, 0, 0);
    return 1;
}

std::string TargetsNotSavedText(const std::vector<std::string>& unwritten) {
    std::string list;
    for (const std::string& path : unwritten) list += (list.empty() ? "" : "\n") + path;
    return Format(kTargetNotSaved, list);
}

bool BatchFrame::SayNotWrittenIfRefused(const std::vector<std::string>& unwritten) const {
    // Other failures get no message from here; false tells the caller that the user's No was not
    // the cause.
    if (!CZylImageIO::OneValueLossQuestion::Refused()) return false;
    AskText(TargetsNotSavedText(unwritten), MB_OK | MB_ICONWARNING);
    return true;
}

bool BatchFrame::RunOwnLoop(const std::function<bool()>& loop) {
    // Values a result's type cannot hold are asked about once a run.
    const CZylImageIO::OneValueLossQuestion lossAsked;
    processing_ = true;
    // The abort flag and the written files belong to one run. Left over from the last, they would
    // stop the new run at once or refuse its first outputs as repeats.
    abort_ = false;
    written_.clear();
    dsc_->Init();
    const bool done = loop && loop();
    processing_ = false;
    return done;
}

// Takes the list from top to bottom and returns true when it reached the end, even if rows were
// skipped. A false from prepare or process, an abort, a refused path or a failed write ends it
// with false, and results already written stay. processing_ is cleared on each of these ways out,
// so GetState returns to Editing.
bool BatchFrame::ImageProc(const Process& process, const std::function<bool()>& prepare) {
    const CZylImageIO::OneValueLossQuestion lossAsked;
    processing_ = true;
    abort_ = false;
    written_.clear();
    dsc_->Init();
    opened_.clear();
    if (prepare && !prepare()) {
        processing_ = false;
        return false;
    }
    for (int i = 0; i < targets_->GetCount(); ++i) {
        targets_->SetCurSel(i);
        const bool file = targets_->IsFile(i) != 0;
        if (file && raw_ && !raw_(targets_->GetPathName(i))) {
            const std::string path = targets_->GetPathName(i);
            // After the last row there is nothing to go on with, so the user is told and not
            // asked, and the run ends normally.
            if (i == targets_->GetCount() - 1) {
                Ask(IDS_RAW_CANCELLED_LAST, path, MB_OK | MB_ICONWARNING);
                continue;
            }
            if (Ask(IDS_RAW_CANCELLED_GO_ON, path, MB_YESNO | MB_ICONQUESTION) == IDYES) continue;
            processing_ = false;
            OfferClose();
            return false;
        }
        const bool asDocument = file && m_nOutput == kOutputOpen;
        CLumivexDocInterface* opened = nullptr;
        std::shared_ptr<CZylImage> image;
        try {
            image = targets_->GetImage(i, readRaw_, asDocument ? 1 : 0, &opened);
        } catch (const std::bad_alloc&) {
            // Running out of memory is treated like an image that could not be read: noImage_ is
            // told the row and the run goes on.
            image.reset();
        }
        if (!image) {
            if (noImage_) noImage_(i);
            continue;
        }
        // A document opened for the result is not the listed file, which a
        // save of it would replace with the processed image: it holds none.
        if (opened) TakeNoFile(*opened, *image, targets_->GetPathName(i));
        // The process can reach its document through current_ while it runs; the pointer is
        // cleared right after.
        current_ = opened ? opened : targets_->GetDocument(i);
        std::optional<DocumentBefore> listed;
        // The snapshot has to be taken before the process touches the image. A document opened for
        // the result needs none, as it is marked modified in any case.
        if (!opened && current_) listed.emplace(*current_);
        skip_ = skipAbort_ = false;
        const bool go = !process || process(i, *image);
        current_ = nullptr;
        if (!go) {
            processing_ = false;
            // The document of the row that stopped is added first, so that OfferClose covers it
            // together with the earlier ones.
            if (opened) opened_.push_back(opened);
            OfferClose();
            return false;
        }
        if (skip_) {
            // A skipped row has no result to show, so the document opened for it is closed without
            // a question. With skipAbort_ set, the next row starts without a look at the abort
            // flag.
            if (opened) opened->OnCloseDocument();
            if (skipAbort_) continue;
            if (Abort()) {
                OfferClose();
                return false;
            }
            continue;
        }
        if (CLumivexDocInterface* doc = opened ? opened : targets_->GetDocument(i)) {
            // A result differs from its file; a listed document only where
            // the run changed it.
            if (opened || listed->Changed()) doc->SetModifiedFlag(true);
            doc->UpdateAllViews(0);
            if (opened) opened_.push_back(opened);
        } else if (m_nOutput == kOutputOverwrite || m_nOutput == kOutputFolder) {
            const std::string path = ResultPath(i, *image);
            // Both checks come before the write because the file's old content is gone afterwards:
            // the first protects rows still to be read, the second files the user was not asked
            // about.
            if (RefuseReadLater(i, path)) {
                processing_ = false;
                return false;
            }
            if (!MayReplace(path, OutputPath(i, ".fts", m_nOutput != kOutputOverwrite))) {
                // The user keeps the file; the run stops before it.
                processing_ = false;
                return false;
            }
            if (Write(*image, path) != 1) {
                // The writer reported a failure; the user's No to a loss is
                // said here, with the files the run leaves unwritten. The
                // run stops where it is.
                std::vector<std::string> unwritten;
                // The list starts at the failed row itself, since its result was not written
                // either; the rows above are finished.
                for (int j = i; j < targets_->GetCount(); ++j)
                    if (targets_->IsFile(j)) unwritten.push_back(targets_->GetPathName(j));
                (void)SayNotWrittenIfRefused(unwritten);
                processing_ = false;
                return false;
            }
        }
        // The flag is read after the result is stored, so an abort during a row still leaves that
        // row complete.
        if (Abort()) {
            OfferClose();
            return false;
        }
    }
    processing_ = false;
    // After a full run the opened results stay open for the user, and just the list of them is
    // dropped.
    opened_.clear();
    return true;
}

}  // namespace lumivex::bt
