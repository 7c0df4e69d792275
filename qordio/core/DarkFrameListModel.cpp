/*
 * Keeps one list of dark frames whose rows are either files, known by their path, or open
 * documents, known by title, key and a callback for their image. `selected_` is the row that the
 * image and information calls work on, with -1 for none, so each change to the list has to keep it
 * in step. File paths and the title of a chosen document go to and from the registry, while pixels
 * are read only when GetImage asks for them. A document's image is lent, but one read from a file
 * is owned by the result.
 */
#include "qordio/DarkFrameListModel.h"

#include "qorimg/ImgInformation.h"
#include "qorimg/ZylImage.h"
#include "qorios/ReadParam.h"
#include "qorios/ZylImageIO.h"
#include "qorreg/Registry.h"

#include <cctype>
#include <cstdio>
#include <new>

namespace lumivex::dio {

namespace {

std::string Lower(std::string s) {
    // The cast matters for bytes above 0x7F: as negative values they would be undefined input to
    // tolower.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The type a dark file is read as: a TIFF holding camera raw data counts as
// the Canon kind.
int DarkFileType(const std::string& path) {
    int type = CZylImageIO::GetFileType(path);
    if (type == ImageFileType::kTiff && CZylImageIO::CheckTiffRaw(path)) type = ImageFileType::kCrw;
    return type;
}

// The header facts of an image through the information class, which needs
// the image's own object: the image is lent to it and taken back.
void InfoOf(CZylImage& image, std::string& model, std::string& exposure, int& width, int& height) {
    CImgInformation info;
    // Between the two swaps the caller's image holds the empty contents of `info`. A return added
    // in between would leave it that way.
    info.CImage::Swap(image);
    // The call demands it, but nobody here uses it.
    std::string temperature;
    info.GetInfoString(model, exposure, temperature);
    width = info.GetOrgWidth();
    height = info.GetOrgHeight();
    info.CImage::Swap(image);
}

}  // namespace

IDarkFrameDocuments::~IDarkFrameDocuments() = default;

DarkFrameListModel::DarkFrameListModel(std::shared_ptr<CVmManager> manager) : manager_(std::move(manager)) {}

void DarkFrameListModel::Select(int index) {
    // -1 is a valid argument and clears the selection; any other index outside the list is ignored
    // and the old selection stays.
    if (index < -1 || index >= static_cast<int>(entries_.size())) return;
    selected_ = index;
}

void DarkFrameListModel::UpdateReg(const std::string& section, const std::string& name, int save) {
    if (save)
        WriteRegFile(section, name);
    else
        ReadRegFile(section, name);
}

void DarkFrameListModel::ReadRegFile(const std::string& section, const std::string& name) {
    // Files go in front of rows already present, in their stored order: with A and B stored and a
    // document D in the list, the result is A, B, D.
    std::size_t inserted = 0;
    for (int i = 0; i < kMaxFiles; ++i) {
        char value[256];
        // The name "DarkFile" gives DarkFile0, DarkFile1 and so on.
        std::snprintf(value, sizeof value, "%s%d", name.c_str(), i);
        std::string path;
        (void)CRegistry::Read(section, value, std::string(), path);
        // The first empty value ends the list, so the stored numbers must have no gaps.
        if (path.empty()) break;
        // A file that went away is dropped; the ones after it still count.
        if (!CZylImageIO::IsFileExist(path)) continue;
        entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(inserted), Entry{path, nullptr, {}});
        ++inserted;
    }
    if (!entries_.empty()) selected_ = 0;
    (void)CRegistry::Read(section, name, std::string(), rememberedTitle_);
}

void DarkFrameListModel::WriteRegFile(const std::string& section, const std::string& name) {
    // An empty list writes nothing, and the values stored earlier remain.
    if (entries_.empty()) return;
    // The chosen file moves to the front because ReadRegFile selects row 0; this is how the choice
    // survives to the next session.
    if (selected_ >= 0 && entries_[static_cast<std::size_t>(selected_)].IsFile()) {
        Entry e = entries_[static_cast<std::size_t>(selected_)];
        entries_.erase(entries_.begin() + selected_);
        entries_.insert(entries_.begin(), std::move(e));
        selected_ = 0;
    }
    // Counts the files written, apart from `i`, since a skipped document must not leave a gap that
    // would end the next read. A file, a document and a file are stored as numbers 0 and 1.
    int counter = 0;
    for (std::size_t i = 0; i < entries_.size() && i < static_cast<std::size_t>(kMaxFiles); ++i) {
        if (!entries_[i].IsFile()) continue;
        char value[256];
        std::snprintf(value, sizeof value, "%s%d", name.c_str(), counter++);
        (void)CRegistry::Write(section, value, entries_[i].text);
    }
    // Stays empty when a file is selected, so an old title cannot win over that file in a later
    // CollectImage.
    rememberedTitle_.clear();
    if (selected_ >= 0 && !entries_[static_cast<std::size_t>(selected_)].IsFile())
        rememberedTitle_ = entries_[static_cast<std::size_t>(selected_)].text;
    (void)CRegistry::Write(section, name, rememberedTitle_);
}

void DarkFrameListModel::CollectImage(const IDarkFrameDocuments* documents, const void* select) {
    if (!documents) return;
    const std::vector<DarkFrameDocument> docs = documents->Documents();
    int index = 0;
    for (std::size_t i = 0; i < docs.size(); ++i) {
        entries_.push_back(Entry{docs[i].title, docs[i].key, docs[i].currentImage});
        if (select && docs[i].key == select) index = static_cast<int>(i);
    }
    // The index counts the documents only, and selects that row of the list.
    Select(index < static_cast<int>(entries_.size()) ? index : -1);
    // Only without a requested document does the title loaded by an earlier ReadRegFile count. It
    // overrides the selection just made, ignores case and skips files; of two documents with equal
    // titles the first is taken.
    if (!select && !rememberedTitle_.empty()) {
        const std::string wanted = Lower(rememberedTitle_);
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            if (!entries_[i].IsFile() && Lower(entries_[i].text) == wanted) {
                selected_ = static_cast<int>(i);
                break;
            }
        }
    }
}

void DarkFrameListModel::AddFile(const std::string& path) {
    entries_.insert(entries_.begin(), Entry{path, nullptr, {}});
    // Removes older rows with the same text. Going backwards keeps the indices still to be visited
    // valid, and stopping at 1 spares the new row: with three rows, `i` is 2 and then 1.
    for (std::size_t i = entries_.size(); i-- > 1;)
        if (entries_[i].text == path) entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
    selected_ = 0;
}

void DarkFrameListModel::SetRawParam(CReadParam* param) {
    if (!param) return;
    const int type = param->GetFileType();
    // The range test relies on the order of the file type constants, and the type must be set
    // before this call; parameters of other kinds stay as they are.
    if (type < ImageFileType::kNef || type > ImageFileType::kDng) return;
    param->SetRawDark(1);
    param->SetRawType(RAW_READ_RAW);
    param->SetRawColorAuto(0);
}

DarkFrameImage DarkFrameListModel::GetImage() const {
    DarkFrameImage out;
    if (selected_ < 0) return out;
    const Entry& e = entries_[static_cast<std::size_t>(selected_)];
    // For a document only the plain pointer is set and `owned` stays empty, so the image remains
    // the document's. The callback is asked on each call and may give null.
    if (!e.IsFile()) {
        out.fromFile = 0;
        out.image = e.image ? e.image() : nullptr;
        return out;
    }
    CReadParam param;
    param.SetFileType(DarkFileType(e.text));
    SetRawParam(&param);
    std::shared_ptr<CZylImage> image;
    try {
        image = std::make_shared<CZylImage>();
    } catch (const std::bad_alloc&) {
        return out;
    }
    int autoLevel = 0;
    // A failed read returns the result without an image, and the caller has to test for that.
    if (!CZylImageIO::ReadFile(manager_, image.get(), e.text, &param, DataTypeReal32, &autoLevel, 0, 1)) return out;
    out.owned = std::move(image);
    // Valid only as long as `owned` is kept along with it.
    out.image = out.owned.get();
    return out;
}

const void* DarkFrameListModel::GetDocument() const {
    if (selected_ < 0) return nullptr;
    // Null for file rows too, as they are stored without a key.
    return entries_[static_cast<std::size_t>(selected_)].document;
}

void DarkFrameListModel::GetSelectedInfo(std::string& path, std::string& model, std::string& exposure, int& width,
                                         int& height) const {
    // The strings are emptied at once, but width and height are written only when an image or
    // header was read; otherwise the caller's values stay.
    path.clear();
    model.clear();
    exposure.clear();
    if (selected_ < 0) return;
    const Entry& e = entries_[static_cast<std::size_t>(selected_)];
    if (!e.IsFile()) {
        CZylImage* image = e.image ? e.image() : nullptr;
        if (!image) return;
        path = image->GetOrgFileName();
        InfoOf(*image, model, exposure, width, height);
        return;
    }
    // Set before the read, so an unreadable file still reports its path, with model and exposure
    // empty.
    path = e.text;
    CReadParam param;
    param.SetFileType(CZylImageIO::GetFileType(e.text));
    std::unique_ptr<CZylImage> image;
    try {
        image = std::make_unique<CZylImage>();
    } catch (const std::bad_alloc&) {
        return;
    }
    // Reads the header alone, which spares loading the pixels each time the selection changes.
    if (!CZylImageIO::ReadHeader(image.get(), e.text, &param, 0)) return;
    InfoOf(*image, model, exposure, width, height);
}

}  // namespace lumivex::dio
