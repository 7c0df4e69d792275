// The open image documents of the program, in place of the framework's
// document template: their order of opening, their count, the look-up by
// title (case-insensitive for ASCII letters), the making of new documents
// with their child frames, and the close-all run.
//
// The list holds each open document by a shared reference and drops it at
// the document's close; a document still in use elsewhere then lives on
// until its last user lets it go.
#pragma once

#include "lumivex_document_core/Export.h"

#include "lumivex/LumivexDoc.h"
#include "qordcm/QorDoc.h"

#include <memory>
#include <string>
#include <vector>

namespace lumivex {

// It is the document template that CQorDoc makes new documents with; its
// titles, unique-title test and dialog-library documents go through CQorDoc
// over this list.
class LUMIVEX_DOCUMENT_CORE_EXPORT CDocumentList : public IQorDocFactory {
public:
    // The services of the documents it makes; their `documents` is this list.
    explicit CDocumentList(const DocServices& services);
    ~CDocumentList() override;
    CDocumentList(const CDocumentList&) = delete;
    CDocumentList& operator=(const CDocumentList&) = delete;

    int GetDocumentCount() const noexcept { return static_cast<int>(docs_.size()); }
    const std::vector<std::shared_ptr<CLumivexDoc>>& Documents() const noexcept { return docs_; }
    std::shared_ptr<CLumivexDoc> FindByTitle(const std::string& title) const;
    bool IsUniqueTitle(const std::string& title) const { return CQorDoc::IsUniqueTitle(this, title) != 0; }
    // CQorDoc::MakeTitle over this list.
    std::string MakeTitle(const std::string& title, const std::string& suffix, const std::string& extension) const {
        return CQorDoc::MakeTitle(this, title, suffix, extension);
    }

    // A new document with its frame, in the list; null (after the
    // framework's message) when either cannot be made.
    std::shared_ptr<CLumivexDoc> CreateDocument();
    // The framework's new-document and open commands: the document stays
    // only when its OnNewDocument or OnOpenDocument succeeds.
    std::shared_ptr<CLumivexDoc> NewDocument();
    std::shared_ptr<CLumivexDoc> OpenDocumentFile(const std::string& path);
    // A document made by a dialog library for its result: CQorDoc's blank
    // document of the shape (3 planes for colour results) with the title,
    // modified. Null when the image or the document cannot be made.
    std::shared_ptr<CLumivexDoc> MakeNewDocument(const std::shared_ptr<CVmManager>& manager, ImageDataType type,
                                                 int width, int height, int planes, const std::string& title,
                                                 std::shared_ptr<CZylImage>& image);
    // Command 23017: every document is asked and closed in turn until one
    // refuses or the user cancels; true when all were closed.
    bool CloseAllDocuments();
    // The main window's close: every modified document is asked while all
    // of them are still open (so an answer for all of them is offered
    // whenever two or more are), and only then are they closed. False, with
    // every document kept, when one is busy or the user cancels.
    bool SaveAllModifiedAndClose();

    // Called by the document's close.
    void Remove(const CLumivexDoc* doc);

    // --- The document template of CQorDoc ---
    std::vector<CLumivexDocInterface*> GetDocuments() const override;
    CLumivexDocInterface* MakeDocument() override;
    void DiscardDocument(CLumivexDocInterface* doc) override;
    void InitialUpdateFrame(CLumivexDocInterface* doc) override;
    msg::WindowHandle MainWindow() const override;

private:
    DocServices services_;
    std::vector<std::shared_ptr<CLumivexDoc>> docs_;
};

}  // namespace lumivex
