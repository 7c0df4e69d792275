/*
 * Keeps a selectable list that mixes open documents with image files named by path, and hands out
 * the image of the chosen entry. An entry with a document pointer takes its image from that
 * document; one with a null pointer is read from disk into a single image object that later reads
 * use again. Recent files and the title of the last chosen document are kept in the registry, and
 * loading them before the documents are collected lets CollectImage choose that title again. A
 * selection of -1 means that nothing is chosen.
 */
#include "qorthm/ComboImage.h"

#include "platform/CLocaleText.h"
#include "qordcm/LumivexDocInterface.h"
#include "qordcm/PrcAutoLevel.h"
#include "qordcm/QorDoc.h"
#include "qorimg/ImgInformation.h"
#include "qorimg/ZylImage.h"
#include "qorios/ReadParam.h"
#include "qorios/ZylImageIO.h"
#include "qorreg/Registry.h"

#include <cctype>
#include <new>

namespace {

bool EqualNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

CComboImageModel::CComboImageModel(ManagerPtr manager) : m_pManager(std::move(manager)) {}

CComboImageModel::~CComboImageModel() = default;

std::string CComboImageModel::GetText(int index) const {
    return index >= 0 && index < GetCount() ? entries_[static_cast<std::size_t>(index)].text : std::string();
}

void CComboImageModel::CollectImage(const std::vector<CLumivexDocInterface*>& documents, CLumivexDocInterface* select) {
    CollectImage(1, documents, select);
}

// Kind 1 takes every non-null document, -1 those with a colour image, 0 those with a non-colour
// image; another value adds none. Entries are appended, so files already listed stay in front.
void CComboImageModel::CollectImage(int kind, const std::vector<CLumivexDocInterface*>& documents,
                                    CLumivexDocInterface* select) {
    for (CLumivexDocInterface* d : documents) {
        if (!d) continue;
        if (kind == -1 || kind == 0) {
            const ImagePtr image = d->GetImage();
            if (!image || image->IsColor() != (kind == -1)) continue;
        } else if (kind != 1) {
            continue;
        }
        entries_.push_back({d, d->GetTitle()});
    }
    // A given document wins over the remembered title, which counts only when select is null; if
    // neither is found, the first entry stays chosen.
    selected_ = GetCount() > 0 ? 0 : -1;
    for (int i = 0; i < GetCount(); ++i)
        if (select && entries_[static_cast<std::size_t>(i)].document == select) selected_ = i;
    if (!select && !m_strDocument.empty())
        for (int i = 0; i < GetCount(); ++i)
            if (entries_[static_cast<std::size_t>(i)].document &&
                EqualNoCase(entries_[static_cast<std::size_t>(i)].text, m_strDocument)) {
                selected_ = i;
                break;
            }
}

// Steps on only if the given document is the one chosen now; with three entries, index 2 wraps to
// 0.
int CComboImageModel::SetNextSel(CLumivexDocInterface* document) {
    if (GetCount() < 2 || !document || GetDocument() != document) return 0;
    selected_ = (selected_ + 1) % GetCount();
    return 1;
}

void CComboImageModel::DeleteImage(CLumivexDocInterface* document) {
    if (!document || entries_.empty()) return;
    for (int i = 0; i < GetCount(); ++i)
        if (entries_[static_cast<std::size_t>(i)].document == document) {
            entries_.erase(entries_.begin() + i);
            // Keeps the selection on the same entry: with 3 selected, deleting 1 makes it 2.
            // Deleting the selected entry itself leaves nothing chosen.
            if (selected_ == i)
                selected_ = -1;
            else if (selected_ > i)
                --selected_;
            return;
        }
}

void CComboImageModel::AddFile(const std::string& pathWithTag) {
    entries_.insert(entries_.begin(), Entry{nullptr, pathWithTag});
    // Drops older entries with the same text. Going backwards keeps the indices still to be
    // visited valid after an erase, and stopping at 1 spares the new entry.
    for (int i = GetCount() - 1; i >= 1; --i)
        if (entries_[static_cast<std::size_t>(i)].text == pathWithTag) entries_.erase(entries_.begin() + i);
    selected_ = 0;
}

void CComboImageModel::AddChosenFile(const std::string& path) {
    CReadParam param;
    param.SetFileTypeDefaulted(path);
    AddFile(CQorDoc::MakeFileNameAndPrm(path, &param));
}

CLumivexDocInterface* CComboImageModel::GetDocument() const {
    return selected_ >= 0 && selected_ < GetCount() ? entries_[static_cast<std::size_t>(selected_)].document : nullptr;
}

int CComboImageModel::GetImageFile(std::string& out) const {
    out.clear();
    if (selected_ < 0 || selected_ >= GetCount() || GetDocument()) return 0;
    out = entries_[static_cast<std::size_t>(selected_)].text;
    return 1;
}

CComboImageModel::ImagePtr CComboImageModel::Read(bool headerOnly) {
    if (selected_ < 0 || selected_ >= GetCount()) return nullptr;
    if (CLumivexDocInterface* d = GetDocument()) return d->GetImage();
    // The next read fills this same object again, so a pointer returned earlier sees the new
    // contents.
    if (!m_pImage) {
        m_pImage = std::shared_ptr<CZylImage>(new (std::nothrow) CZylImage());
        if (!m_pImage) return nullptr;
    }
    std::string path = entries_[static_cast<std::size_t>(selected_)].text;
    CReadParam param;
    CQorDoc::GetFileNameAndPrm(path, &param);
    int autoLevel = 0, ok = 0;
    try {
        ok = headerOnly ? CZylImageIO::ReadHeader(m_pImage.get(), path, &param, m_bShowErrors)
                        : CZylImageIO::ReadFile(m_pManager, m_pImage.get(), path, &param, DataTypeReal32, &autoLevel,
                                                m_bShowErrors, 0);
    } catch (const std::bad_alloc&) {
        ok = 0;
    }
    // A failed read may leave the image half filled, so it is dropped and the next read starts
    // with a new one.
    if (ok != 1) {
        m_pImage.reset();
        return nullptr;
    }
    // autoLevel stays 0 for a header read. After a full read, levels are computed only if the
    // image has none of its own and the reader asked for them.
    if (!headerOnly && !m_pImage->HasOwnLevel() && autoLevel == 1) CPrcAutoLevel::Do(m_pImage.get(), nullptr, nullptr);
    return m_pImage;
}

CComboImageModel::ImagePtr CComboImageModel::GetImage() { return Read(false); }

CComboImageModel::ImagePtr CComboImageModel::GetImageHeader() { return Read(true); }

CComboImageModel::ImagePtr CComboImageModel::GetNthImage(int index) const {
    if (index < 0 || index >= GetCount()) return nullptr;
    CLumivexDocInterface* d = entries_[static_cast<std::size_t>(index)].document;
    return d ? d->GetImage() : nullptr;
}

int CComboImageModel::GetSelectedInfo(std::string& name, std::string& line1, std::string& line2,
                                      std::string& line3) const {
    name.clear();
    line1.clear();
    line2.clear();
    line3.clear();
    if (selected_ < 0 || selected_ >= GetCount()) return 0;
    const Entry& e = entries_[static_cast<std::size_t>(selected_)];
    try {
        CImgInformation info;
        if (e.document) {
            const ImagePtr image = e.document->GetImage();
            if (!image) return 0;
            name = image->GetOrgFileName();
            info.CopyProperties(*image);
        } else {
            // The name is set before the header is read, so it is filled even when that read fails
            // and 0 is returned.
            name = e.text;
            std::string path = e.text;
            CReadParam param;
            CQorDoc::GetFileNameAndPrm(path, &param);
            param.SetFileType(CZylImageIO::GetFileType(path));
            if (CZylImageIO::ReadHeader(&info, path, &param, 0) != 1) return 0;
        }
        info.GetInfoString(line1, line2, line3);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

void CComboImageModel::UpdateReg(const std::string& prefix, int write) {
    if (write)
        WriteRegFile(m_strRegKey, prefix);
    else
        ReadRegFile(m_strRegKey, prefix);
}

void CComboImageModel::ReadRegFile(const std::string& section, const std::string& prefix) {
    using lumivex::CRegistry;
    int inserted = 0;
    for (int n = 0; n < 5; ++n) {
        std::string text;
        CRegistry::Read(section, lumivex::text::format_c("%s%d", prefix.c_str(), n), std::string(), text);
        // The first empty value ends the list, but a file that is gone is only skipped: of values
        // 0, 1 and 2 with file 1 missing, the other two become entries 0 and 1.
        if (text.empty()) break;
        if (!CZylImageIO::IsFileExist(text)) continue;
        entries_.insert(entries_.begin() + inserted, Entry{nullptr, text});
        ++inserted;
    }
    if (GetCount() > 0) selected_ = 0;
    CRegistry::Read(section, prefix, std::string(), m_strDocument);
}

void CComboImageModel::WriteRegFile(const std::string& section, const std::string& prefix) {
    using lumivex::CRegistry;
    if (entries_.empty()) return;
    // A chosen file moves to the front, so that it is among the five entries looked at below and
    // gets number 0.
    if (selected_ > 0 && !GetDocument()) {
        Entry e = entries_[static_cast<std::size_t>(selected_)];
        entries_.erase(entries_.begin() + selected_);
        entries_.insert(entries_.begin(), e);
        selected_ = 0;
    }
    // The numbers count files, not entries: file, document, file are stored as 0 and 1. A gap
    // would end the list early in ReadRegFile.
    int counter = 0;
    for (int i = 0; i < GetCount() && i < 5; ++i)
        if (!entries_[static_cast<std::size_t>(i)].document)
            (void)CRegistry::Write(section, lumivex::text::format_c("%s%d", prefix.c_str(), counter++),
                                   entries_[static_cast<std::size_t>(i)].text);
    m_strDocument = GetDocument() ? GetText(selected_) : std::string();
    (void)CRegistry::Write(section, prefix, m_strDocument);
}
