// The scripting module's application and documents over the program's
// document host: lumivex.Application's members and one lumivex.Document per
// call that hands out a document. A document object holds its document
// weakly and counts as open only while the host lists it, so a script's
// call after the user closed the window is refused by the module instead of
// reaching a freed document.
#pragma once

#include "lumivex_app/Export.h"

#include "lumivex/python/ScriptingApplication.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CLumivexDoc;

namespace lumivex {

class CDocumentHost;

class LUMIVEX_APP_EXPORT CScriptingHost : public IApplication {
public:
    // open reads a file that is not open yet as a new document (the program
    // asks its raw-load questions there); false when it was not opened.
    using Opener = std::function<bool(const std::string& path)>;
    CScriptingHost(CDocumentHost& host, Opener open);

    int GetImageCount() const override;
    std::vector<DocumentPtr> Documents() override;
    DocumentPtr Open(const std::string& path) override;
    DocumentPtr NewDocument(const CZylImage& image, const std::string& title) override;
    DocumentPtr ActiveDocument() override;

    // The script's object for a document of the host; null for none.
    DocumentPtr Wrap(const std::shared_ptr<CLumivexDoc>& doc) const;

private:
    // The open document with this path: the same file, or the same name.
    std::shared_ptr<CLumivexDoc> FindByPath(const std::string& path) const;

    CDocumentHost& host_;
    Opener open_;
};

}  // namespace lumivex
