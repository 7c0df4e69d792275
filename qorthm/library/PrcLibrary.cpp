/*
 * Keeps an ordered list of calibration files in memory and stores it as a text list, one entry per
 * line. Add and UpdateAt accept only items whose texts survive the comma-separated format, which
 * lets Write join fields without escaping and ParseLine split them again. Read drops entries whose
 * file is gone, rewrites the list and tells the user. The derived classes supply the list's file
 * name and the wording of that message.
 */
#include "qorthm/PrcLibrary.h"

#include "ListFile.h"

#include "platform/CLocaleText.h"
#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qorios/ZylImageIO.h"

#include <stdexcept>

namespace {

bool LineSafe(const CLibraryItem& item) {
    return !lumivex::thm::BreaksListLine(item.strFilePath) && !lumivex::thm::BreaksListLine(item.strComment) &&
           !lumivex::thm::BreaksListLine(item.strModel);
}

// Reduces a path to its file name and makes it exactly width characters long, so columns line up.
std::string ShownName(const std::string& text, std::size_t width) {
    return lumivex::thm::PadChars(lumivex::thm::CutChars(CZylImageIO::GetFileName(text), width), width);
}

}  // namespace

CPrcLibrary::CPrcLibrary(std::shared_ptr<CVmManager> manager) : pVmManager(std::move(manager)) {}

// Only the entries are taken over; the manager, list file name and data path of the source are
// not.
CPrcLibrary::CPrcLibrary(const CPrcLibrary& other) : aItems(other.aItems) {}

CPrcLibrary& CPrcLibrary::operator=(const CPrcLibrary& other) {
    // Keeps a self-assignment from running Init on the very items about to be copied.
    if (this != &other) {
        Init();
        aItems = other.aItems;
    }
    return *this;
}

CPrcLibrary::~CPrcLibrary() = default;

// Returns the new item's index, or -1 for a null item or a text with a comma or line end. A
// comment "a,b" would read back as two fields and shift all that follow.
std::int64_t CPrcLibrary::Add(const CLibraryItem* item) {
    if (!item || !LineSafe(*item)) return -1;
    aItems.push_back(*item);
    return GetSize() - 1;
}

std::int32_t CPrcLibrary::Backward(std::int64_t index) {
    // The last entry has no successor to swap with. For an empty list GetSize() - 1 is -1, so
    // index 0 is refused as well.
    if (index < 0 || index >= GetSize() - 1) return 0;
    std::swap(aItems[index], aItems[index + 1]);
    return 1;
}

std::int32_t CPrcLibrary::Forward(std::int64_t index) {
    if (index >= 1 && index < GetSize()) std::swap(aItems[index - 1], aItems[index]);
    return 1;
}

std::int32_t CPrcLibrary::RemoveAt(std::int64_t index) {
    if (index < 0 || index >= GetSize()) return 0;
    aItems.erase(aItems.begin() + index);
    return 1;
}

// A negative index throws, while one past the end, a null item or an unstorable text is ignored
// and the old entry stays.
void CPrcLibrary::UpdateAt(std::int64_t index, const CLibraryItem* item) {
    if (index < 0) throw std::invalid_argument("library index is negative");
    if (index >= GetSize() || !item || !LineSafe(*item)) return;
    aItems[static_cast<std::size_t>(index)] = *item;
}

CLibraryItem CPrcLibrary::GetAt(std::int64_t index) const {
    if (index < 0 || index >= GetSize()) return {};
    return aItems[static_cast<std::size_t>(index)];
}

// The pointer goes into the vector, so adding or removing entries can invalidate it. Changes made
// through it bypass the LineSafe check of Add and UpdateAt.
CLibraryItem* CPrcLibrary::GetPtr(std::int64_t index) {
    if (index < 0 || index >= GetSize()) return nullptr;
    return &aItems[static_cast<std::size_t>(index)];
}

std::string CPrcLibrary::GetFilePath(std::int64_t index) const {
    if (index < 0 || index >= GetSize()) return {};
    return aItems[static_cast<std::size_t>(index)].strFilePath;
}

// For a valid index the result has 83 characters: 32 + 1 + 32 + 1 + 16 + 1.
std::string CPrcLibrary::GetLineString(std::int64_t index) const {
    if (index < 0 || index >= GetSize()) return {};
    const CLibraryItem& item = aItems[static_cast<std::size_t>(index)];
    // The comment goes through the file-name rule as well: a comment holding
    // a path shows its last part.
    return ShownName(item.strFilePath, 32) + " " + ShownName(item.strComment, 32) + " " +
           lumivex::thm::PadChars(lumivex::thm::CutChars(item.strModel, 16), 16) + " ";
}

// Fields are taken in the order Write puts them, planes before width and height. Fewer than 8
// fields return 0 with item partly filled, so callers must discard it; fields beyond the eighth
// are ignored. The score is not stored in the list and restarts at 0.
std::int32_t CPrcLibrary::ParseLine(const std::string& line, CLibraryItem* item) const {
    if (!item) return 0;
    const std::vector<std::string> f = lumivex::thm::SplitFields(line);
    const auto n = f.size();
    if (n >= 1) item->strFilePath = f[0];
    if (n >= 2) item->strComment = f[1];
    if (n >= 3) item->strModel = f[2];
    if (n >= 4) item->nPlanes = lumivex::thm::LeadingInt(f[3]);
    if (n >= 5) item->nWidth = lumivex::thm::LeadingInt(f[4]);
    if (n >= 6) item->nHeight = lumivex::thm::LeadingInt(f[5]);
    if (n >= 7) item->fExpTime = lumivex::thm::LeadingDouble(f[6]);
    if (n >= 8) item->fCoolTemp = lumivex::thm::LeadingDouble(f[7]);
    item->fScore = 0.0;
    return n >= 8 ? 1 : 0;
}

std::int32_t CPrcLibrary::Read() {
    if (strListFileName.empty()) return 0;
    std::vector<std::string> lines;
    if (!lumivex::thm::ReadListLines(strAppDataPath + strListFileName, lines)) return 0;
    // Reset only after the file was read, so a list that cannot be opened leaves the current
    // entries alone.
    Init();
    std::string missing;
    for (const std::string& line : lines) {
        if (!line.empty() && line[0] == '#') continue;
        CLibraryItem item;
        if (!ParseLine(line, &item)) continue;
        if (CZylImageIO::IsFileExist(item.strFilePath))
            aItems.push_back(item);
        else
            missing += CZylImageIO::GetFileName(item.strFilePath) + "\n";
    }
    // Writing back now keeps the same files from being reported at the next read. Only parsed
    // entries are written, so "#" lines are not carried over.
    if (!missing.empty()) {
        // The list is usable as read even when the rewrite fails.
        (void)Write();
        std::string text = MissingFilesText();
        // The names are put in by plain replacement, not by a format call, so a percent sign in a
        // file name stays as it is.
        const std::size_t at = text.find("%s");
        if (at != std::string::npos) text.replace(at, 2, missing);
        (void)lumivex::ShowMessage(text, lumivex::MB_OK | lumivex::MB_ICONINFORMATION);
    }
    return 1;
}

std::int32_t CPrcLibrary::Write() const {
    // Reset at the start, so WriteFailureText names no old cause when there is no list file name.
    writeError_ = 0;
    if (strListFileName.empty()) return 0;
    std::vector<std::string> lines;
    lines.reserve(aItems.size());
    // %f writes six decimals, so an exposure of 0.5 is stored as 0.500000.
    for (const CLibraryItem& item : aItems)
        lines.push_back(lumivex::thm::JoinFields({item.strFilePath, item.strComment, item.strModel}) +
                        lumivex::text::format_c(", %d, %d, %d, %f, %f", item.nPlanes, item.nWidth, item.nHeight,
                                                item.fExpTime, item.fCoolTemp));
    return lumivex::thm::WriteListLinesAtomically(strAppDataPath + strListFileName, lines, &writeError_) ? 1 : 0;
}

// Meaningful right after a Write that returned 0, as the next Write overwrites the cause.
std::string CPrcLibrary::WriteFailureText() const {
    return lumivex::thm::ListNotWrittenText(strAppDataPath + strListFileName, writeError_);
}

CPrcFlatLibrary::CPrcFlatLibrary(std::shared_ptr<CVmManager> manager) : CPrcLibrary(std::move(manager)) {
    // Read and Write do nothing while this name is empty.
    strListFileName = "Flatlib.txt";
    UpdateReg(0);
}

// The %s is where Read inserts the missing names, each ending in a line feed.
std::string CPrcFlatLibrary::MissingFilesText() const {
    return "以下のファイルが存在しないため、フラットライブラリから削除しました。\n%s";
}

CPrcPixelMappingLibrary::CPrcPixelMappingLibrary(std::shared_ptr<CVmManager> manager)
    : CPrcLibrary(std::move(manager)) {
    strListFileName = "PixelMappinglib.txt";
    UpdateReg(0);
}

std::string CPrcPixelMappingLibrary::MissingFilesText() const {
    return "以下のファイルが存在しないため、ピクセルマッピングライブラリから削除しました。\n%s";
}
