/*
 * Holds the state and rules behind the library dialogs, apart from any window: the list with its
 * selection, the entry editor and the per-library texts. List operations such as add, delete and
 * move act on the library at once, while settings and the fields of an edited entry are copies
 * that reach their target only when Ok accepts them. Questions and messages go through a
 * LibraryAsker handed to each call. After a change to the list, UpdateList brings the selection
 * back to a row that exists or to none.
 */
#include "qorthm/LibraryDialogModels.h"

#include "qorios/ZylImageIO.h"

#include "platform/CLocaleText.h"

#include <algorithm>

namespace lumivex {

namespace {

// Outside [lo, hi], or not a number.
bool Outside(double v, double lo, double hi) { return !(v >= lo && v <= hi); }

// A NaN comes out unchanged, because both comparisons with it are false. Range checks therefore go
// through Outside, which reports NaN.
double Clamp(double v, double lo, double hi) { return std::min(std::max(v, lo), hi); }

// The editor needs a plain number to show and step, so an unknown value starts at 0.
double KnownOrZero(double v) { return CPrcDarkLibrary::IsUnknown(v) ? 0.0 : v; }

struct HeaderData {
    std::string model;
    int width = 0, height = 0, planes = 0;
    double exposure = 0.0, temperature = 0.0;
};

// Turns the reader's int result into a bool. The fields of h start empty and zero, and callers
// that need a real header must test the result.
bool ReadHeader(const std::string& path, HeaderData& h) {
    return CZylImageIO::ReadHeaderData(path, h.model, &h.width, &h.height, &h.planes, &h.exposure, &h.temperature) != 0;
}

std::string FieldMessage(const char* field) { return text::format_c(libtext::kFieldBreaksLine, field); }

}  // namespace

// The list format has no quoting, so a comma would split the field and a line end would split the
// entry.
bool BreaksListLine(const std::string& text) { return text.find_first_of(",\r\n") != std::string::npos; }

// A negative delta steps the value up and a positive one down; its size is not used. With shift
// held, delta -1 gives +10 and delta 3 gives -10.
double SpinStep(int delta, bool shift) {
    const double step = delta < 0 ? 1.0 : -1.0;
    return shift ? step * 10.0 : step;
}

// --- DarkLibraryModel ---

DarkLibraryModel::DarkLibraryModel(CPrcDarkLibrary& library)
    : fExpTimeRange(library.fExpTimeRange),
      fCoolingTempRange(library.fCoolingTempRange),
      bInterpolate(library.bInterpolate),
      fNoiseTwiceTemp(library.fNoiseTwiceTemp),
      library_(library) {}

// One text for each entry in library order, so a position in the result is also the index the
// selection uses.
std::vector<std::string> DarkLibraryModel::Lines() const {
    std::vector<std::string> out;
    for (std::int64_t i = 0; i < library_.GetSize(); ++i) out.push_back(library_.GetLineString(i));
    return out;
}

// Leaves the selection sorted, free of duplicates and inside the list; the other methods take
// front() as the lowest row and Delete depends on the order. With 4 entries, {5, 2, 2, -1} becomes
// {2}.
void DarkLibraryModel::SetSelection(std::vector<std::int64_t> selected) {
    std::sort(selected.begin(), selected.end());
    selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
    selected.erase(std::remove_if(selected.begin(), selected.end(),
                                  [this](std::int64_t i) { return i < 0 || i >= library_.GetSize(); }),
                   selected.end());
    selected_ = std::move(selected);
}

// Editing and moving need exactly one selected row, deleting needs one or more. With 3 entries and
// row 2 selected, up is enabled and down is not, because 2 is not below n - 1.
DarkLibraryModel::States DarkLibraryModel::GetStates() const {
    const std::int64_t n = library_.GetSize();
    const std::size_t k = selected_.size();
    const std::int64_t i = k ? selected_.front() : -1;
    States s;
    s.edit = n > 0 && k == 1;
    s.del = n > 0 && k >= 1;
    s.up = k == 1 && i > 0;
    s.down = k == 1 && i < n - 1;
    s.deleteAll = n > 0;
    s.interpolation = bInterpolate != 0;
    return s;
}

// A negative index means "stay at the first selected row", or row 0 when none is selected. An
// index past the end, as after the list was emptied, leaves no selection.
void DarkLibraryModel::UpdateList(std::int64_t index) {
    if (index < 0) index = selected_.empty() ? 0 : selected_.front();
    selected_.clear();
    if (index < library_.GetSize()) selected_.push_back(index);
}

// Fills item with a copy, so changes made in the editor reach the library only through ApplyEdit.
bool DarkLibraryModel::EditTarget(CDarkItem& item) const {
    if (selected_.size() != 1) return false;
    item = library_.GetAt(selected_.front());
    return true;
}

void DarkLibraryModel::ApplyEdit(const CDarkItem& item) {
    if (selected_.empty()) return;
    const std::int64_t index = selected_.front();
    library_.UpdateAt(index, &item);
    UpdateList(index);
}

// A refused item gives a negative index and leaves the selection where it was.
std::int64_t DarkLibraryModel::AddNew(const CDarkItem& item) {
    const std::int64_t index = library_.Add(&item);
    if (index >= 0) UpdateList(index);
    return index;
}

// The confirmation comes before any change, and one answer covers the whole selection.
bool DarkLibraryModel::Delete(const LibraryAsker& asker) {
    if (selected_.empty()) return false;
    if (!asker.Confirm(libtext::kDeleteDark)) return false;
    const std::int64_t first = selected_.front();
    // Rows are removed from the highest down, so the indices still to come are not shifted.
    // Removing {1, 3} from 5 entries takes 3, then 1.
    for (auto it = selected_.rbegin(); it != selected_.rend(); ++it) (void)library_.RemoveAt(*it);
    selected_.clear();
    // Selects the row that moved into the first gap, or the new last row: deleting row 4 of 5
    // selects row 3. An emptied list gives -1, which UpdateList resolves to no selection.
    UpdateList(std::min(first, library_.GetSize() - 1));
    return true;
}

bool DarkLibraryModel::DeleteAll(const LibraryAsker& asker) {
    if (library_.GetSize() == 0) return false;
    if (!asker.Confirm(libtext::kDeleteAllDark)) return false;
    library_.RemoveAll();
    UpdateList(-1);
    return true;
}

// With nothing selected the move is tried on row 0. The selection follows the moved entry, and the
// max keeps it from going below the first row.
bool DarkLibraryModel::Up() {
    const std::int64_t i = selected_.empty() ? 0 : selected_.front();
    if (!library_.Forward(i)) return false;
    UpdateList(std::max<std::int64_t>(i - 1, 0));
    return true;
}

bool DarkLibraryModel::Down() {
    const std::int64_t i = selected_.empty() ? 0 : selected_.front();
    if (!library_.Backward(i)) return false;
    UpdateList(i + 1);
    return true;
}

// Files of an unknown type or with an unreadable header are skipped without a message. Only files
// the library itself turns down are returned and listed, in a single message after the loop, so a
// long selection does not raise one box per file.
std::vector<std::string> DarkLibraryModel::AddFiles(const std::vector<std::string>& paths, const LibraryAsker& asker) {
    std::vector<std::string> refused;
    std::int64_t last = -1;
    for (const std::string& path : paths) {
        if (CZylImageIO::GetFileType(path) == 0) continue;
        HeaderData h;
        if (!ReadHeader(path, h)) continue;
        CDarkItem item;
        item.strFilePath = path;
        item.strModel = h.model;
        item.nWidth = h.width;
        item.nHeight = h.height;
        item.nPlanes = h.planes;
        item.fExpTime = h.exposure;
        item.fCoolTemp = h.temperature;
        item.fScore = 0.0;
        const std::int64_t index = library_.Add(&item);
        if (index >= 0) {
            last = index;
        } else {
            refused.push_back(path);
        }
    }
    // The last file added ends up selected; if none was added, the selection goes to the first
    // row.
    UpdateList(last >= 0 ? last : 0);
    if (!refused.empty()) {
        std::string text = libtext::kFilesNotAdded;
        for (const std::string& p : refused) text += "\r\n" + p;
        asker.Tell(text);
    }
    return refused;
}

// The exposure range moves by 1 or 10, the two temperature values by 0.1 or 1. All three are
// clamped whichever was stepped, so a typed value out of range is also pulled in by a spin of
// another field.
void DarkLibraryModel::Spin(int spinId, int delta, bool shift) {
    const double step = SpinStep(delta, shift);
    if (spinId == kSpinExpRange) fExpTimeRange += step;
    if (spinId == kSpinTempRange) fCoolingTempRange += step / 10.0;
    if (spinId == kSpinNoiseTwice) fNoiseTwiceTemp += step / 10.0;
    fExpTimeRange = Clamp(fExpTimeRange, 0.0, 100.0);
    fCoolingTempRange = Clamp(fCoolingTempRange, 0.0, 10.0);
    fNoiseTwiceTemp = Clamp(fNoiseTwiceTemp, 0.1, 100.0);
}

// Limits are inclusive and the first field that fails supplies the message. This check is needed
// beside Spin's clamp because a value assigned directly to a field is not clamped.
std::optional<std::string> DarkLibraryModel::CheckValue() const {
    if (Outside(fExpTimeRange, 0.0, 100.0)) return text::format_c(libtext::kExpRange, 0.0, 100.0);
    if (Outside(fCoolingTempRange, 0.0, 10.0)) return text::format_c(libtext::kTempRange, 0.0, 10.0);
    if (Outside(fNoiseTwiceTemp, 0.1, 100.0)) return text::format_c(libtext::kNoiseTwice, 0.1, 100.0);
    return std::nullopt;
}

// All values are checked before the first one is stored, so a refused Ok leaves the library's
// settings untouched.
bool DarkLibraryModel::Ok(const LibraryAsker& asker) {
    if (auto message = CheckValue()) {
        asker.Tell(*message);
        return false;
    }
    library_.fExpTimeRange = fExpTimeRange;
    library_.fCoolingTempRange = fCoolingTempRange;
    library_.bInterpolate = bInterpolate;
    library_.fNoiseTwiceTemp = fNoiseTwiceTemp;
    return true;
}

// --- DarkLibraryEditModel ---

DarkLibraryEditModel::DarkLibraryEditModel(CDarkItem& item)
    : strFolder(CZylImageIO::GetPathName(item.strFilePath)),
      strFileName(CZylImageIO::GetFileName(item.strFilePath)),
      strFilePath(item.strFilePath),
      strModel(item.strModel),
      nWidth(item.nWidth),
      nHeight(item.nHeight),
      nPlanes(item.nPlanes),
      fExpTime(KnownOrZero(item.fExpTime)),
      fCoolTemp(KnownOrZero(item.fCoolTemp)),
      item_(item) {}

// Everything shown about the file is replaced, including exposure and temperature typed earlier.
// The result of the header read is ignored: the path is taken even if the header cannot be read,
// and the remaining fields come from h.
void DarkLibraryEditModel::SetFile(const std::string& path) {
    strFilePath = path;
    strFolder = CZylImageIO::GetPathName(path);
    strFileName = CZylImageIO::GetFileName(path);
    HeaderData h;
    (void)ReadHeader(path, h);
    strModel = h.model;
    nWidth = h.width;
    nHeight = h.height;
    nPlanes = h.planes;
    fExpTime = KnownOrZero(h.exposure);
    fCoolTemp = KnownOrZero(h.temperature);
}

// Exposure moves by 1 or 10 and temperature by 0.1 or 1; from 99.5, a shifted step up stops at
// 100.
void DarkLibraryEditModel::Spin(int spinId, int delta, bool shift) {
    const double step = SpinStep(delta, shift);
    if (spinId == kSpinExposure) fExpTime += step;
    if (spinId == kSpinTemperature) fCoolTemp += step / 10.0;
    fExpTime = Clamp(fExpTime, 0.0, 10000.0);
    fCoolTemp = Clamp(fCoolTemp, -100.0, 100.0);
}

// The checks form a chain, so one message appears for the first problem found. The item passed to
// the constructor is written only after all of them pass; it is held by reference and must outlive
// this model. Its other members, such as the score, are not touched.
bool DarkLibraryEditModel::Ok(const LibraryAsker& asker) {
    std::optional<std::string> message;
    if (strFileName.empty()) {
        message = libtext::kNoFileName;
    } else if (Outside(fExpTime, 0.0, 10000.0)) {
        message = text::format_c(libtext::kExposure, 0.0, 10000.0);
    } else if (Outside(fCoolTemp, -100.0, 100.0)) {
        message = text::format_c(libtext::kTemperature, -100.0, 100.0);
    } else if (BreaksListLine(strFilePath)) {
        // The path and model are tested here so that the message can name the field, before the
        // text reaches a comma-separated list.
        message = FieldMessage("ファイル名");
    } else if (BreaksListLine(strModel)) {
        message = FieldMessage("機種名");
    }
    if (message) {
        asker.Tell(*message);
        return false;
    }
    item_.strFilePath = strFilePath;
    item_.strModel = strModel;
    item_.nWidth = nWidth;
    item_.nHeight = nHeight;
    item_.nPlanes = nPlanes;
    item_.fExpTime = fExpTime;
    item_.fCoolTemp = fCoolTemp;
    return true;
}

// --- LibraryDialogConfig ---

LibraryDialogConfig LibraryDialogConfig::PixelMapping() {
    // The title, label and edit title are not set here and keep the struct's defaults. Select mode
    // makes Ok insist on a chosen row when the list has entries.
    LibraryDialogConfig c;
    c.bSelectMode = 1;
    c.strRegSection = "Dialog\\PixelMappingLibrary";
    c.nHelpId = -1;
    c.nEditHelpId = -1;
    c.nDirType = 3;
    // The section's name is spelled as the program has always stored it.
    c.strThumbSection = "Dialog\\PixelMappiongLibrary\\Thumbnail";
    c.strMsgDelete = "選択したピクセルマッピングファイルをリストから削除します。";         // 6144
    c.strMsgDeleteAll = "ピクセルマッピングライブラリからすべてのファイルを削除します。";  // 6134
    return c;
}

LibraryDialogConfig LibraryDialogConfig::Flat() {
    // Without select mode, Ok passes whatever is selected and hands out no path.
    LibraryDialogConfig c;
    c.bSelectMode = 0;
    c.strRegSection = "Dialog\\FlatLibrary";
    c.strTitle = "フラットライブラリ";
    c.strLabel = "フラット；";
    c.strEditTitle = "フラットライブラリ・追加/編集";
    c.nHelpId = 6005;
    c.nEditHelpId = 6006;
    c.nDirType = 2;
    c.strThumbSection = "Dialog\\FlatLibrary\\Thumbnail";
    c.strMsgDelete = "選択したフラットフレームをリストから削除します。";         // 6129
    c.strMsgDeleteAll = "フラットライブラリからすべてのファイルを削除します。";  // 6128
    return c;
}

// --- PixelMappingLibraryModel ---

PixelMappingLibraryModel::PixelMappingLibraryModel(CPrcLibrary& library, LibraryDialogConfig config)
    : library_(library), config_(std::move(config)) {
    // A library that already has entries opens with its first row selected.
    if (library_.GetSize() > 0) selected_ = 0;
}

std::vector<std::string> PixelMappingLibraryModel::Lines() const {
    std::vector<std::string> out;
    for (std::int64_t i = 0; i < library_.GetSize(); ++i) out.push_back(library_.GetLineString(i));
    return out;
}

PixelMappingLibraryModel::States PixelMappingLibraryModel::GetStates() const {
    const std::int64_t n = library_.GetSize();
    States s;
    s.del = n > 0;
    s.up = selected_ > 0;
    s.down = selected_ >= 0 && selected_ < n - 1;
    s.deleteAll = n > 0;
    return s;
}

// Here a negative index means row 0, unlike the dark list, where it keeps the current row. -1 in
// selected_ stands for no selection, which is also the result for an empty list.
void PixelMappingLibraryModel::UpdateList(std::int64_t index) {
    if (index < 0) index = 0;
    selected_ = index < library_.GetSize() ? index : -1;
}

PixelMappingLibraryModel::AddResult PixelMappingLibraryModel::Add(const std::string& path, const std::string& comment,
                                                                  const LibraryAsker& asker) {
    HeaderData h;
    // No message is shown for an unreadable header; the distinct result leaves that to the caller.
    if (!ReadHeader(path, h)) return AddResult::Unreadable;
    // The library would refuse such a text with a bare -1, so the culprit is looked for first:
    // path, then comment, then the model read from the header.
    const char* field = BreaksListLine(path)      ? "ファイル名"
                        : BreaksListLine(comment) ? "コメント"
                        : BreaksListLine(h.model) ? "機種名"
                                                  : nullptr;
    if (field) {
        asker.Tell(FieldMessage(field));
        return AddResult::Refused;
    }
    CLibraryItem item;
    item.strFilePath = path;
    item.strModel = h.model;
    item.strComment = comment;
    item.nWidth = h.width;
    item.nHeight = h.height;
    item.nPlanes = h.planes;
    item.fExpTime = h.exposure;
    item.fCoolTemp = h.temperature;
    const std::int64_t index = library_.Add(&item);
    if (index < 0) return AddResult::Refused;
    UpdateList(library_.GetSize() - 1);
    return AddResult::Added;
}

bool PixelMappingLibraryModel::Delete(const LibraryAsker& asker) {
    if (selected_ < 0) return false;
    if (!asker.Confirm(config_.strMsgDelete)) return false;
    const std::int64_t index = selected_;
    (void)library_.RemoveAt(index);
    // Deleting the only entry gives min(0, -1) = -1, which UpdateList turns into row 0 and then,
    // the list being empty, into no selection.
    UpdateList(std::min(index, library_.GetSize() - 1));
    return true;
}

bool PixelMappingLibraryModel::DeleteAll(const LibraryAsker& asker) {
    if (library_.GetSize() == 0) return false;
    if (!asker.Confirm(config_.strMsgDeleteAll)) return false;
    library_.RemoveAll();
    UpdateList(0);
    return true;
}

bool PixelMappingLibraryModel::Up() {
    const std::int64_t i = selected_ < 0 ? 0 : selected_;
    if (!library_.Forward(i)) return false;
    // Forward reports success for row 0 without moving anything, so i - 1 can be -1 here and is
    // held at 0.
    UpdateList(std::max<std::int64_t>(i - 1, 0));
    return true;
}

// Backward refuses the last row, so i + 1 is a valid row whenever the selection moves.
bool PixelMappingLibraryModel::Down() {
    const std::int64_t i = selected_ < 0 ? 0 : selected_;
    if (!library_.Backward(i)) return false;
    UpdateList(i + 1);
    return true;
}

bool PixelMappingLibraryModel::Ok(const LibraryAsker& asker) {
    // An empty library passes even in select mode, and selectedPath_ then keeps its earlier value.
    // The index is tested against the current size before the path is taken.
    if (config_.bSelectMode && library_.GetSize() > 0) {
        if (selected_ < 0 || selected_ >= library_.GetSize()) {
            asker.Tell(libtext::kNoSelection);
            return false;
        }
        selectedPath_ = library_.GetFilePath(selected_);
    }
    return true;
}

}  // namespace lumivex
