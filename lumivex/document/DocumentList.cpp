#include "lumivex/DocumentList.h"

#include "DocText.h"
#include "platform/FileSystemName.h"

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
    const std::string last = doc::LastElement(path);
    const bool device = last == "_TWAIN_" || last == "_CLIPBOARD_";
    // A file is opened by the full name the file system resolves, so that it
    // stays the document's own (a save goes back to it, a revert reads it
    // again) when the working folder changes later, as a script's os.chdir
    // does, or a link on the way is renamed; and so that "lnk/../a.fits"
    // names the a.fits beside the link's target, the file that was read.
    const std::string file = device ? path : platform::FileSystemName(path);
    auto doc = CreateDocument();
    if (!doc) return nullptr;
    if (!doc->OnOpenDocument(file)) {
        services_.frame->DestroyFrames(*doc);
        Remove(doc.get());
        return nullptr;
    }
    if (device) {
        doc->SetTitle(last);
    } else {
        doc->SetPathName(file, true);
    }
    services_.frame->InitialUpdateFrame(*doc);
    return doc;
}

std::shared_ptr<CLumivexDoc> CDocumentList::MakeNewDocument(const std::shared_ptr<CVmManager>& manager,
                                                            ImageDataType type, int width, int height, int planes,
                                                            const std::string& title,
                                                            std::shared_ptr<CZylImage>& image) {
    CLumivexDocInterface* made = nullptr;
    std::shared_ptr<CZylImage> result;
    if (!CQorDoc::MakeNewDocument(this, manager, type, width, height, planes, QORDOC_IMAGEREAD_NORMAL, title, nullptr,
                                  0, &made, result, 0))
        return nullptr;
    for (const auto& doc : docs_) {
        if (doc.get() != made) continue;
        image = std::move(result);
        return doc;
    }
    return nullptr;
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

bool CDocumentList::SaveAllModifiedAndClose() {
    IDocFrame& frame = *services_.frame;
    const std::vector<std::shared_ptr<CLumivexDoc>> docs = docs_;
    // A document in use can be neither asked nor closed, so the window stays.
    for (const auto& doc : docs)
        if (doc->BusyCount() > 0) return false;
    frame.SetClosingAll(true);
    frame.SetCloseAnswer(kAnswerYes);
    bool answered = true;
    for (const auto& doc : docs) {
        if (!doc->SaveModified()) {
            answered = false;
            break;
        }
    }
    // The closes below see the flag as the questions did: a mask user is
    // not asked about again.
    bool all = answered;
    if (answered)
        for (const auto& doc : docs)
            if (!doc->CloseDocument()) all = false;
    frame.SetClosingAll(false);
    return all && docs_.empty();
}

std::vector<CLumivexDocInterface*> CDocumentList::GetDocuments() const {
    std::vector<CLumivexDocInterface*> out;
    out.reserve(docs_.size());
    for (const auto& doc : docs_) out.push_back(doc.get());
    return out;
}

CLumivexDocInterface* CDocumentList::MakeDocument() { return CreateDocument().get(); }

void CDocumentList::DiscardDocument(CLumivexDocInterface* doc) {
    for (const auto& d : docs_) {
        if (d.get() != doc) continue;
        const std::shared_ptr<CLumivexDoc> keep = d;  // alive until its frames are gone
        services_.frame->DestroyFrames(*keep);
        Remove(keep.get());
        return;
    }
}

void CDocumentList::InitialUpdateFrame(CLumivexDocInterface* doc) {
    for (const auto& d : docs_)
        if (d.get() == doc) services_.frame->InitialUpdateFrame(*d);
}

msg::WindowHandle CDocumentList::MainWindow() const { return services_.frame->MainWindow(); }

void CDocumentList::Remove(const CLumivexDoc* doc) {
    docs_.erase(std::remove_if(docs_.begin(), docs_.end(), [doc](const auto& d) { return d.get() == doc; }),
                docs_.end());
}

}  // namespace lumivex
