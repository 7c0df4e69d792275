// The chooser of a second image in processing and calibration dialogs: one
// of the open documents or a file that is not open. It remembers up to five
// chosen files ("<prefix>0" to "<prefix>4", most recent first) and the
// chosen document's title ("<prefix>") in the settings; file entries are
// read into one cached image. No user interface: the combo box is the Qt
// face's.
#pragma once

#include "qorthm/Export.h"

#include <memory>
#include <string>
#include <vector>

class CLumivexDocInterface;
class CVmManager;
class CZylImage;

class QORTHM_EXPORT CComboImageModel {
public:
    using ManagerPtr = std::shared_ptr<CVmManager>;
    using ImagePtr = std::shared_ptr<CZylImage>;

    explicit CComboImageModel(ManagerPtr manager);
    ~CComboImageModel();

    void SetRegKey(const std::string& section) { m_strRegKey = section; }
    const std::string& RegKey() const noexcept { return m_strRegKey; }
    void SetRegKeyFolderExpand(const std::string& value) { m_strFolderValue = value; }
    std::string ThumbnailSection() const { return m_strRegKey + "\\Thumbnail"; }
    const std::string& FolderValue() const noexcept { return m_strFolderValue; }
    const std::string& RememberedDocument() const noexcept { return m_strDocument; }

    int GetCount() const noexcept { return static_cast<int>(entries_.size()); }
    int GetCurSel() const noexcept { return selected_; }
    void SetCurSel(int index) { selected_ = index >= 0 && index < GetCount() ? index : -1; }
    std::string GetText(int index) const;
    // Empties the list, documents and files alike; nothing is selected.
    void ResetContent() {
        entries_.clear();
        selected_ = -1;
    }

    // Appends the documents and selects `select`'s entry, else entry 0, or
    // with no `select` the first document whose title equals the remembered
    // one without case.
    void CollectImage(const std::vector<CLumivexDocInterface*>& documents, CLumivexDocInterface* select);
    // Only colour (kind -1) or only monochrome (kind 0) documents; any other
    // kind lists none.
    void CollectImage(int kind, const std::vector<CLumivexDocInterface*>& documents, CLumivexDocInterface* select);
    // With two entries or more and `document` selected: the next entry (the
    // first after the last) is selected and 1 returned.
    int SetNextSel(CLumivexDocInterface* document);
    void DeleteImage(CLumivexDocInterface* document);
    void AddFile(const std::string& pathWithTag);
    // The file chosen in the open-file front, added with its read-option tag.
    void AddChosenFile(const std::string& path);

    CLumivexDocInterface* GetDocument() const;
    int GetImageFile(std::string& out) const;
    // The selected document's image or the selected file read into the
    // cached image; empty on failure.
    ImagePtr GetImage();
    ImagePtr GetNthImage(int index) const;
    ImagePtr GetImageHeader();
    // The selected entry's original file name (a document's) or text (a
    // file's) and its camera, exposure and temperature lines; 1 when they
    // were found. Reading a file's header shows no message.
    int GetSelectedInfo(std::string& name, std::string& line1, std::string& line2, std::string& line3) const;

    void UpdateReg(const std::string& prefix, int write);
    void ReadRegFile(const std::string& section, const std::string& prefix);
    void WriteRegFile(const std::string& section, const std::string& prefix);

    int m_bShowErrors = 1;

private:
    struct Entry {
        CLumivexDocInterface* document = nullptr;
        std::string text;
    };
    ImagePtr Read(bool headerOnly);

    ManagerPtr m_pManager;
    ImagePtr m_pImage;
    std::string m_strRegKey;
    std::string m_strFolderValue;
    std::string m_strDocument;
    std::vector<Entry> entries_;
    int selected_ = -1;
};
