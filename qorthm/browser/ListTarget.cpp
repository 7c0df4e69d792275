/*
 * Keeps an ordered list of target images, each an open document or a file path with its read
 * options attached as a tag. Document entries give the image their document holds, while file
 * entries go through ReadFile, which fills one shared image object according to the kind of read
 * asked for. Sorting by date uses the same path to get at each header, so it also overwrites that
 * shared image. The selection is an index that adding, deleting and sorting keep in step with the
 * list, with -1 for none.
 */
#include "qorthm/ListTarget.h"

#include "qorcim/Header.h"
#include "qordcm/LumivexDocInterface.h"
#include "qordcm/PrcAutoLevel.h"
#include "qordcm/QorDoc.h"
#include "qorimg/ZylImage.h"
#include "qorios/ReadParam.h"
#include "qorios/ZylImageIO.h"

#include <algorithm>
#include <cctype>
#include <new>

// Appended to the title in the entry's text, so the text of such a document differs from its
// title; Sort therefore compares by GetTitle.
const char* const CListTargetModel::kFlowEditingMark = " 【履歴編集中】";

namespace {

// Three-way comparison. When one string is the start of the other, the shorter comes first: "M31"
// against "m31a" gives -1.
int CompareNoCase(const std::string& a, const std::string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const int x = std::tolower(static_cast<unsigned char>(a[i]));
        const int y = std::tolower(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// The path is a copy that GetFileNameAndPrm cuts down to the plain file name; the options it reads
// from the tag are thrown away.
std::string WithoutTag(std::string path) {
    CReadParam param;
    CQorDoc::GetFileNameAndPrm(path, &param);
    return path;
}

}  // namespace

CListTargetModel::CListTargetModel(ManagerPtr manager) : m_pManager(std::move(manager)) {}

CListTargetModel::~CListTargetModel() = default;

std::string CListTargetModel::DocumentText(CLumivexDocInterface* document) {
    std::string text = document->GetTitle();
    if (document->IsFlowEditing()) text += kFlowEditingMark;
    return text;
}

std::string CListTargetModel::GetText(int index) const {
    return index >= 0 && index < GetCount() ? entries_[static_cast<std::size_t>(index)].text : std::string();
}

CLumivexDocInterface* CListTargetModel::GetDocument(int index) const {
    return index >= 0 && index < GetCount() ? entries_[static_cast<std::size_t>(index)].document : nullptr;
}

void CListTargetModel::CollectImage(const std::vector<CLumivexDocInterface*>& documents) {
    for (CLumivexDocInterface* d : documents)
        if (d) entries_.push_back({d, DocumentText(d)});
    // Reads the header of every file entry, so the cost grows with the files listed. Sort carries
    // an existing selection along, and the first entry is chosen only when there was none.
    SortByDateHeader();
    if (selected_ < 0 && GetCount() > 0) selected_ = 0;
}

void CListTargetModel::AddImage(CLumivexDocInterface* document) {
    if (!document) return;
    entries_.push_back({document, DocumentText(document)});
    selected_ = GetCount() - 1;
}

void CListTargetModel::AddFile(const std::string& pathWithTag) {
    entries_.insert(entries_.begin(), Entry{nullptr, pathWithTag});
    // Removes older entries with the same text, from the back so that an erase does not shift
    // indices still to be checked; index 0 is the entry just added.
    for (int i = GetCount() - 1; i >= 1; --i)
        if (entries_[static_cast<std::size_t>(i)].text == pathWithTag) entries_.erase(entries_.begin() + i);
    selected_ = 0;
}

// Stops at the first file refused, leaving those before it in the list. Each file goes to the
// front, so a, b, c end up as c, b, a with c selected. An empty list gives 1.
int CListTargetModel::AddChosenFiles(const std::vector<std::string>& files, const Refusal& refuse) {
    for (const std::string& path : files) {
        const int type = CZylImageIO::GetFileType(path);
        if (type != 0 && CZylImageIO::IsReadable(path)) {
            CReadParam param;
            param.SetFileTypeDefaulted(type);
            AddFile(CQorDoc::MakeFileNameAndPrm(path, &param));
        } else {
            if (refuse) refuse(12, path);
            return 0;
        }
    }
    return 1;
}

void CListTargetModel::DeleteFileW() {
    if (selected_ < 0 || selected_ >= GetCount()) return;
    entries_.erase(entries_.begin() + selected_);
    // The index stays, which selects the entry that followed. Deleting the last of three moves it
    // from 2 to 1, and deleting a sole entry gives -1.
    if (selected_ >= GetCount()) selected_ = GetCount() - 1;
}

int CListTargetModel::IsDocument(int index) const { return GetDocument(index) != nullptr; }

// The range is tested here because GetDocument also returns null for an index outside the list.
int CListTargetModel::IsFile(int index) const { return index >= 0 && index < GetCount() && !GetDocument(index); }

int CListTargetModel::IsFlowEditing(int index) const {
    CLumivexDocInterface* d = GetDocument(index);
    return d && d->IsFlowEditing();
}

int CListTargetModel::HasFlowEditingDocument() const {
    for (int i = 0; i < GetCount(); ++i)
        if (IsFlowEditing(i)) return 1;
    return 0;
}

int CListTargetModel::GetImageFile(int index, std::string& out) const {
    out.clear();
    if (!IsFile(index)) return 0;
    out = entries_[static_cast<std::size_t>(index)].text;
    return 1;
}

std::string CListTargetModel::GetPathName(int index) const {
    if (CLumivexDocInterface* d = GetDocument(index)) return d->GetPathName();
    if (!IsFile(index)) return {};
    return WithoutTag(entries_[static_cast<std::size_t>(index)].text);
}

// The index must be in range and belong to a file; the callers check both. The image returned is
// the shared one, so the next read changes it for whoever still holds it.
CListTargetModel::ImagePtr CListTargetModel::ReadFile(int index, Read how) {
    if (!m_pImage) {
        m_pImage = std::shared_ptr<CZylImage>(new (std::nothrow) CZylImage());
        if (!m_pImage) return nullptr;
    }
    std::string path = entries_[static_cast<std::size_t>(index)].text;
    CReadParam param;
    CQorDoc::GetFileNameAndPrm(path, &param);
    int autoLevel = 0;
    int ok = 0;
    try {
        switch (how) {
            case Read::Full:
                ok = CZylImageIO::ReadFile(m_pManager, m_pImage.get(), path, &param, DataTypeReal32, &autoLevel,
                                           m_bShowErrors, 0);
                break;
            case Read::Raw:
                ok = CZylImageIO::ReadFileRaw(m_pManager, m_pImage.get(), path, &param, DataTypeReal32, &autoLevel,
                                              m_bShowErrors, 0);
                break;
            case Read::Header: ok = CZylImageIO::ReadHeader(m_pImage.get(), path, &param, m_bShowErrors); break;
            case Read::View:
                ok = CZylImageIO::ReadViewImage(m_pManager, m_pImage.get(), path, &param, DataTypeReal32, &autoLevel,
                                                m_bShowErrors, 0, 0);
                break;
        }
    } catch (const std::bad_alloc&) {
        ok = 0;
    }
    if (ok != 1) {
        // Whatever a failed read left behind must not be filled further by the next one.
        m_pImage.reset();
        return nullptr;
    }
    // Levels are computed only when the model's switch is on, pixels were read, the image brings
    // no level and the reader asked for it.
    if (how != Read::Header && m_bAutoLevel && !m_pImage->HasOwnLevel() && autoLevel == 1)
        CPrcAutoLevel::Do(m_pImage.get(), nullptr, nullptr);
    return m_pImage;
}

CListTargetModel::ImagePtr CListTargetModel::GetImage(int index, int raw) {
    if (index < 0 || index >= GetCount()) return nullptr;
    if (CLumivexDocInterface* d = GetDocument(index)) return d->GetImage();
    return ReadFile(index, raw ? Read::Raw : Read::Full);
}

CListTargetModel::ImagePtr CListTargetModel::GetImage(int index, int raw, int asNewDocument,
                                                      CLumivexDocInterface** outDocument) {
    // Cleared first, so the caller finds null on failure and also when the entry is already a
    // document or is read without making one.
    if (outDocument) *outDocument = nullptr;
    // Only a file entry can become a new document; everything else takes the plain route, which
    // also deals with a bad index.
    if (!asNewDocument || index < 0 || index >= GetCount() || GetDocument(index)) return GetImage(index, raw);
    std::string path = entries_[static_cast<std::size_t>(index)].text;
    CReadParam param;
    CQorDoc::GetFileNameAndPrm(path, &param);
    CLumivexDocInterface* document = nullptr;
    ImagePtr image;
    try {
        if (!CQorDoc::MakeNewDocument(m_pManager, path, raw ? QORDOC_IMAGEREAD_RAW : QORDOC_IMAGEREAD_NORMAL, &param,
                                      &document, image) ||
            !image)
            return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (outDocument) *outDocument = document;
    return image;
}

CListTargetModel::ImagePtr CListTargetModel::GetImageHeader(int index) {
    if (index < 0 || index >= GetCount()) return nullptr;
    if (CLumivexDocInterface* d = GetDocument(index)) return d->GetImage();
    return ReadFile(index, Read::Header);
}

CListTargetModel::ImagePtr CListTargetModel::GetViewImage(int index) {
    if (index < 0 || index >= GetCount()) return nullptr;
    if (CLumivexDocInterface* d = GetDocument(index)) return d->GetImage();
    return ReadFile(index, Read::View);
}

// Orders by mid-exposure Julian date, then by name without mark or tag. Entries without a date
// keep key 0 and so come before the dated ones.
void CListTargetModel::Sort(bool headersOnly) {
    struct Record {
        double key = 0;
        std::string name;
        Entry entry;
        bool selected = false;
    };
    std::vector<Record> records;
    for (int i = 0; i < GetCount(); ++i) {
        Record r;
        r.entry = entries_[static_cast<std::size_t>(i)];
        r.selected = i == selected_;
        ImagePtr image = headersOnly ? GetImageHeader(i) : GetImage(i, 0);
        double jd = 0;
        // The date must be copied out now, because the next file read reuses the same image
        // object.
        if (image && image->GetHeader() && image->GetHeader()->GetMidDateTime(&jd)) r.key = jd;
        r.name = r.entry.document ? r.entry.document->GetTitle() : WithoutTag(r.entry.text);
        records.push_back(std::move(r));
    }
    std::stable_sort(records.begin(), records.end(), [](const Record& a, const Record& b) {
        if (a.key != b.key) return a.key < b.key;
        return CompareNoCase(a.name, b.name) < 0;
    });
    // The flag in each record finds the selected entry at its new place; if none was selected,
    // this stays -1.
    selected_ = -1;
    for (std::size_t i = 0; i < records.size(); ++i) {
        Entry e = records[i].entry;
        // A document's mark is written afresh: its editing may have begun
        // or ended since it was listed.
        if (e.document) e.text = DocumentText(e.document);
        entries_[i] = e;
        if (records[i].selected) selected_ = static_cast<int>(i);
    }
}

void CListTargetModel::SortByDateHeader() { Sort(true); }

void CListTargetModel::SortByDate() { Sort(false); }
