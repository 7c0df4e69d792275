// The running program as the scripting module sees it. The module's
// application members exist only when an application is set before the
// module is imported; a process without one (the test host) gets the module
// without them. Set and read on the thread that runs Python.
#pragma once

#include "lumivex_python/Export.h"

#include <memory>
#include <string>
#include <vector>

class CZylImage;

namespace lumivex {

// One open document of the program, as lumivex.Document holds it. The
// program's object holds its document weakly: once the document is closed,
// IsOpen answers false and the module calls nothing else (a script's call
// raises LumivexException). Strings are UTF-8.
class LUMIVEX_PYTHON_EXPORT IDocument {
public:
    IDocument() = default;
    IDocument(const IDocument&) = delete;
    IDocument& operator=(const IDocument&) = delete;
    virtual ~IDocument() = default;

    virtual bool IsOpen() const = 0;
    // The framework's file-save: true when the image was saved.
    virtual bool Save() = 0;
    // Saves to filePath (empty: the save dialog); with overWrite the
    // document then takes the path, else a copy was saved.
    virtual bool SaveAs(const std::string& filePath, bool overWrite) = 0;
    virtual std::string GetTitle() const = 0;
    virtual void SetTitle(const std::string& title) = 0;
    virtual std::string GetPathName() const = 0;
    // Made absolute, the title from its file name, added to the recent files.
    virtual void SetPathName(const std::string& pathName) = 0;
    // The document's own image; null when it has none.
    virtual std::shared_ptr<CZylImage> GetImageRef() = 0;
    // The image takes image's content (no undo state), the first view is
    // sized and redrawn, the document counts as modified. Nothing when the
    // document has no image.
    virtual void PutImage(const CZylImage& image) = 0;
    virtual void ZoomUp() = 0;
    virtual void ZoomDown() = 0;
    virtual void UpdatePreview() = 0;
};

using DocumentPtr = std::shared_ptr<IDocument>;

class LUMIVEX_PYTHON_EXPORT IApplication {
public:
    IApplication() = default;
    IApplication(const IApplication&) = delete;
    IApplication& operator=(const IApplication&) = delete;
    virtual ~IApplication() = default;

    // The open documents, in the program's order.
    virtual int GetImageCount() const { return 0; }
    virtual std::vector<DocumentPtr> Documents() { return {}; }
    // The open document with this path (letters compared without regard to
    // case), its window activated; else the file opened as a new document.
    // Null when it cannot be read or a raw-load question was cancelled.
    virtual DocumentPtr Open(const std::string& path) {
        (void)path;
        return nullptr;
    }
    // A new document window with a copy of image, titled title (empty: the
    // next new-document title); null when it cannot be made.
    virtual DocumentPtr NewDocument(const CZylImage& image, const std::string& title) {
        (void)image;
        (void)title;
        return nullptr;
    }
    // The document of the active window; null when none.
    virtual DocumentPtr ActiveDocument() { return nullptr; }
};

// The application the next import sees; null for none. Not owned.
LUMIVEX_PYTHON_EXPORT void SetScriptingApplication(IApplication* application) noexcept;
LUMIVEX_PYTHON_EXPORT IApplication* ScriptingApplication() noexcept;

}  // namespace lumivex
