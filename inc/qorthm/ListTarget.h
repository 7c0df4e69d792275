// The list of images a batch dialog collects: open image documents and image
// files mixed in one list. For any entry it gives a path, the header, a
// quick view image or the full image, reading files on demand into one
// cached image shared by every file entry (the next read changes what an
// earlier pointer shows); it sorts by the middle of the exposure and marks
// documents whose history is being edited. No user interface: the list box
// and the add dialog are the Qt face's.
#pragma once

#include "qorthm/Export.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CLumivexDocInterface;
class CVmManager;
class CZylImage;

class QORTHM_EXPORT CListTargetModel {
public:
    using ManagerPtr = std::shared_ptr<CVmManager>;
    using ImagePtr = std::shared_ptr<CZylImage>;
    // Reports a refused file: the file-I/O code and the path.
    using Refusal = std::function<void(int code, const std::string& path)>;

    // " 【履歴編集中】", after the title of a document being history-edited.
    static const char* const kFlowEditingMark;

    explicit CListTargetModel(ManagerPtr manager);
    ~CListTargetModel();

    void SetRegKey(const std::string& section) { m_strRegKey = section; }
    const std::string& RegKey() const noexcept { return m_strRegKey; }
    void SetRegKeyFolderExpand(const std::string& value) { m_strFolderValue = value; }
    // The thumbnail browser's section and the folder value for the front.
    std::string ThumbnailSection() const { return m_strRegKey + "\\Thumbnail"; }
    const std::string& FolderValue() const noexcept { return m_strFolderValue; }

    int GetCount() const noexcept { return static_cast<int>(entries_.size()); }
    int GetCurSel() const noexcept { return selected_; }
    void SetCurSel(int index) { selected_ = index >= 0 && index < GetCount() ? index : -1; }
    std::string GetText(int index) const;
    CLumivexDocInterface* GetDocument(int index) const;

    // One entry per document, then sorted by the headers; entry 0 selected
    // when none was.
    void CollectImage(const std::vector<CLumivexDocInterface*>& documents);
    // Appends and selects a document entry (no check for duplicates).
    void AddImage(CLumivexDocInterface* document);
    // Inserts a file entry at the top, removes the other entries of the same
    // text (exact) and selects the top.
    void AddFile(const std::string& pathWithTag);
    // The files chosen in the open-file front: each of a known, readable
    // type is added with its read-option tag; the first that is not is
    // reported with code 12 and ends the adding with 0.
    int AddChosenFiles(const std::vector<std::string>& files, const Refusal& refuse);
    // Removes the selected entry; the one that took its place (or the new
    // last) is selected.
    void DeleteFileW();

    int IsDocument(int index) const;
    int IsFile(int index) const;
    int IsFlowEditing(int index) const;
    int HasFlowEditingDocument() const;
    int GetImageFile(int index, std::string& out) const;
    std::string GetPathName(int index) const;

    // The document's image, or the file read into the cached image (raw:
    // as raw data); empty on failure (the cached image emptied).
    ImagePtr GetImage(int index, int raw);
    // asNewDocument: a file entry is opened as a new document of the
    // document factory (`*outDocument`, when given, receives it; null for
    // a document entry or on failure) instead of into the cached image.
    ImagePtr GetImage(int index, int raw, int asNewDocument, CLumivexDocInterface** outDocument);
    ImagePtr GetImageHeader(int index);
    ImagePtr GetViewImage(int index);

    // Ascending by the middle of the exposure from the headers (0 when
    // unknown), equal keys by name without case; the selection follows its
    // entry.
    void SortByDateHeader();
    // The same with full reads of the files.
    void SortByDate();

    // Messages of the file front are shown on failures unless set to 0
    // (tests).
    int m_bShowErrors = 1;
    // Files read by GetImage get the automatic levels the settings ask for
    // unless set to 0, for a caller that uses the pixel values only and
    // never shows the image (the levels' histogram work is then saved).
    int m_bAutoLevel = 1;

private:
    struct Entry {
        CLumivexDocInterface* document = nullptr;
        std::string text;
    };
    enum class Read { Full, Raw, Header, View };
    ImagePtr ReadFile(int index, Read how);
    void Sort(bool headersOnly);
    static std::string DocumentText(CLumivexDocInterface* document);

    ManagerPtr m_pManager;
    ImagePtr m_pImage;
    std::string m_strRegKey;
    std::string m_strFolderValue;
    std::vector<Entry> entries_;
    int selected_ = -1;
};
