// The open image documents of the program, in place of the framework's
// document template: their order of opening, their count, the look-up by
// title (case-insensitive for ASCII letters), the making of new documents
// with their child frames, and the close-all run.
//
// The list holds each open document by a shared reference and drops it at
// the document's close; a document still in use elsewhere then lives on
// until its last user lets it go.
#pragma once

#include "lumivex_document/Export.h"

#include "lumivex/LumivexDoc.h"

#include <memory>
#include <string>
#include <vector>

namespace lumivex {

class LUMIVEX_DOCUMENT_EXPORT CDocumentList {
public:
    // The services of the documents it makes; their `documents` is this list.
    explicit CDocumentList(const DocServices& services);
    ~CDocumentList();
    CDocumentList(const CDocumentList&) = delete;
    CDocumentList& operator=(const CDocumentList&) = delete;

    int GetDocumentCount() const noexcept { return static_cast<int>(docs_.size()); }
    const std::vector<std::shared_ptr<CLumivexDoc>>& Documents() const noexcept { return docs_; }
    std::shared_ptr<CLumivexDoc> FindByTitle(const std::string& title) const;
    bool IsUniqueTitle(const std::string& title) const { return !FindByTitle(title); }
    // Folder kept, file name plus suffix, the extension (the title's own
    // when empty); when an open document has that title, a number 1 to 1001
    // goes between name and extension. Empty when every number is taken.
    std::string MakeTitle(const std::string& title, const std::string& suffix, const std::string& extension) const;

    // A new document with its frame, in the list; null (after the
    // framework's message) when either cannot be made.
    std::shared_ptr<CLumivexDoc> CreateDocument();
    // The framework's new-document and open commands: the document stays
    // only when its OnNewDocument or OnOpenDocument succeeds.
    std::shared_ptr<CLumivexDoc> NewDocument();
    std::shared_ptr<CLumivexDoc> OpenDocumentFile(const std::string& path);
    // A document made by a dialog library for its result: a blank image of
    // the shape (3 planes for colour results), the title, not modified. The
    // image goes in as one made elsewhere (SetImage). Null when the image or
    // the document cannot be made.
    std::shared_ptr<CLumivexDoc> MakeNewDocument(const std::shared_ptr<CVmManager>& manager, ImageDataType type,
                                                 int width, int height, int planes, const std::string& title,
                                                 std::shared_ptr<CZylImage>& image);
    // Command 23017: every document is asked and closed in turn until one
    // refuses or the user cancels; true when all were closed.
    bool CloseAllDocuments();

    // Called by the document's close.
    void Remove(const CLumivexDoc* doc);

private:
    DocServices services_;
    std::vector<std::shared_ptr<CLumivexDoc>> docs_;
};

}  // namespace lumivex
