#include "lumivex/DocumentList.h"

#include "DocText.h"

#include <algorithm>
#include <exception>

namespace lumivex {

CDocumentList::CDocumentList(const DocServices& services) : services_(services) { services_.documents = this; }

CDocumentList::~CDocumentList() = default;

std::shared_ptr<CLumivexDoc> CDocumentList::FindByTitle(const std::string& title) const {
    for (const auto& doc : docs_)
        if (doc::EqualNoCase(doc->GetTitle(), title)) return doc;
    return nullptr;
}

std::string CDocumentList::MakeTitle(const std::string& title, const std::string& suffix,
                                     const std::string& extension) const {
    const std::size_t cut = title.find_last_of("/\\");
    const std::string folder = cut == std::string::npos ? std::string() : title.substr(0, cut + 1);
    std::string name = cut == std::string::npos ? title : title.substr(cut + 1);
    std::string ext = extension;
    if (const std::size_t dot = name.find_last_of('.'); dot != std::string::npos) {
        if (ext.empty()) ext = name.substr(dot + 1);
        name.erase(dot);
    }
    const std::string stem = folder + name + suffix;
    const std::string dotExt = ext.empty() ? std::string() : "." + ext;
    if (IsUniqueTitle(stem + dotExt)) return stem + dotExt;
    for (int n = 1; n <= 1001; ++n) {
        std::string candidate = stem + std::to_string(n) + dotExt;
        if (IsUniqueTitle(candidate)) return candidate;
    }
    return {};
}

std::shared_ptr<CLumivexDoc> CDocumentList::CreateDocument() {
    std::shared_ptr<CLumivexDoc> doc;
    try {
        doc = std::make_shared<CLumivexDoc>(services_);
    } catch (const std::exception&) {
        services_.prompter->DocumentCreationFailed();
        return nullptr;
    }
    docs_.push_back(doc);
    if (!services_.frame->CreateFrame(doc)) {
        services_.prompter->DocumentCreationFailed();
        Remove(doc.get());
        return nullptr;
    }
    return doc;
}

std::shared_ptr<CLumivexDoc> CDocumentList::NewDocument() {
    auto doc = CreateDocument();
    if (!doc) return nullptr;
    if (!doc->OnNewDocument()) {
        services_.frame->DestroyFrames(*doc);
        Remove(doc.get());
        return nullptr;
    }
    services_.frame->InitialUpdateFrame(*doc);
    return doc;
}

std::shared_ptr<CLumivexDoc> CDocumentList::OpenDocumentFile(const std::string& path) {
    auto doc = CreateDocument();
    if (!doc) return nullptr;
    if (!doc->OnOpenDocument(path)) {
        services_.frame->DestroyFrames(*doc);
        Remove(doc.get());
        return nullptr;
    }
    const std::string last = doc::LastElement(path);
    if (last == "_TWAIN_" || last == "_CLIPBOARD_") {
        doc->SetTitle(last);
    } else {
        doc->SetPathName(path, true);
    }
    services_.frame->InitialUpdateFrame(*doc);
    return doc;
}

std::shared_ptr<CLumivexDoc> CDocumentList::MakeNewDocument(const std::shared_ptr<CVmManager>& manager,
                                                            ImageDataType type, int width, int height, int planes,
                                                            const std::string& title,
                                                            std::shared_ptr<CZylImage>& image) {
    std::shared_ptr<CZylImage> made;
    try {
        made = std::make_shared<CZylImage>(manager, type, width, height, planes, 1.0, 0.0, 0,
                                           services_.frame->MainWindow(), nullptr);
    } catch (const std::exception&) {
        return nullptr;
    }
    auto doc = CreateDocument();
    if (!doc) return nullptr;
    doc->SetImage(made);
    doc->SetTitle(title);
    doc->SetModifiedFlag(false);
    services_.frame->InitialUpdateFrame(*doc);
    image = std::move(made);
    return doc;
}

bool CDocumentList::CloseAllDocuments() {
    IDocFrame& frame = *services_.frame;
    frame.SetClosingAll(true);
    frame.SetCloseAnswer(kAnswerYes);
    const std::vector<std::shared_ptr<CLumivexDoc>> docs = docs_;
    bool all = true;
    for (const auto& doc : docs) {
        // A document in use is neither asked nor closed.
        if (doc->BusyCount() > 0) {
            all = false;
            continue;
        }
        if (!doc->SaveModified()) {
            all = false;
            break;
        }
        if (!doc->CloseDocument()) all = false;
    }
    frame.SetClosingAll(false);
    return all && docs_.empty();
}

void CDocumentList::Remove(const CLumivexDoc* doc) {
    docs_.erase(std::remove_if(docs_.begin(), docs_.end(), [doc](const auto& d) { return d.get() == doc; }),
                docs_.end());
}

}  // namespace lumivex
