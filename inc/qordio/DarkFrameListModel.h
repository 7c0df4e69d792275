// The list from which the raw load dialogs choose a dark frame: the open
// image documents and up to five image files used recently.
//
// Files are inserted at the top, documents appended. The list remembers the
// files and the chosen document's title in a settings section ("DarkFile0"
// to "DarkFile4" and "DarkFile"), and hands the chosen entry out either as
// an image or as its facts (path, camera model, exposure, native size).
//
// A file is always read into a fresh image that the caller owns through the
// returned shared pointer; a document's image is only borrowed and never
// read into, so an open document cannot be overwritten by a dark frame.
#pragma once

#include "qordio_core/Export.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CReadParam;
class CVmManager;
class CZylImage;

namespace lumivex::dio {

// An open image document as the list shows it.
struct DarkFrameDocument {
    std::string title;
    const void* key = nullptr;                 // the document's identity, never null
    std::function<CZylImage*()> currentImage;  // its current image; null without a view
};

// The open documents, in the program's order.
class QORDIO_CORE_EXPORT IDarkFrameDocuments {
public:
    virtual ~IDarkFrameDocuments();
    virtual std::vector<DarkFrameDocument> Documents() const = 0;
};

// The image of the chosen entry.
struct DarkFrameImage {
    CZylImage* image = nullptr;
    std::shared_ptr<CZylImage> owned;  // set when the image was read from a file
    int fromFile = 1;                  // 1 read from a file (or nothing), 0 a document's image
};

class QORDIO_CORE_EXPORT DarkFrameListModel {
public:
    struct Entry {
        std::string text;                   // the full path, or the document's title
        const void* document = nullptr;     // null for a file entry
        std::function<CZylImage*()> image;  // a document's current image
        bool IsFile() const noexcept { return document == nullptr; }
    };

    static constexpr int kMaxFiles = 5;

    explicit DarkFrameListModel(std::shared_ptr<CVmManager> manager);

    void SetRegKey(std::string section) { section_ = std::move(section); }
    const std::string& RegKey() const noexcept { return section_; }
    void SetRegKeyFolderExpand(std::string key) { folderExpand_ = std::move(key); }
    const std::string& RegKeyFolderExpand() const noexcept { return folderExpand_; }
    // The key of the thumbnail file dialog: the section and "\Thumbnail".
    std::string ThumbnailRegKey() const { return section_ + "\\Thumbnail"; }

    // Writes (save != 0) or reads the remembered entries.
    void UpdateReg(const std::string& section, const std::string& name, int save);
    void ReadRegFile(const std::string& section, const std::string& name);
    void WriteRegFile(const std::string& section, const std::string& name);

    // Appends the documents; selects `select` (or the remembered title when
    // none is given).
    void CollectImage(const IDarkFrameDocuments* documents, const void* select);
    // Inserts the path on top, drops its other copies and selects it.
    void AddFile(const std::string& path);

    // The image of the selected entry (null when nothing is selected or the
    // file cannot be read).
    DarkFrameImage GetImage() const;
    // The document of the selected entry; null for a file or no selection.
    const void* GetDocument() const;
    // The facts of the selected entry; width and height keep their values
    // when they cannot be learnt.
    void GetSelectedInfo(std::string& path, std::string& model, std::string& exposure, int& width, int& height) const;
    // Dark frames of camera raw types are read undeveloped, without the
    // format's development settings.
    static void SetRawParam(CReadParam* param);

    const std::vector<Entry>& Entries() const noexcept { return entries_; }
    int Selected() const noexcept { return selected_; }
    // -1 clears the selection; an index outside the list is ignored.
    void Select(int index);
    const std::string& RememberedTitle() const noexcept { return rememberedTitle_; }

private:
    std::shared_ptr<CVmManager> manager_;
    std::string section_;
    std::string folderExpand_;
    std::string rememberedTitle_;
    std::vector<Entry> entries_;
    int selected_ = -1;
};

}  // namespace lumivex::dio
