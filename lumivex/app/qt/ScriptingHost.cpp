/*
 * Gives scripts access to the program's open documents through small wrapper objects. The host
 * makes a new wrapper for each document it hands out, so two wrappers can stand for the same
 * document and should not be compared by address. Opening looks for the path among the open
 * documents first and calls the opener only if it is not there. Wrapper calls that change a
 * document's name, content or saved state then refresh the host's titles, so the windows follow
 * what a script does.
 */
#include "ScriptingHost.h"

#include "DocumentHost.h"
#include "lumivex/qt/ImageView.h"
#include "platform/FileSystemName.h"

#include "qorimg/ZylImage.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

namespace lumivex {

namespace {

class ScriptDocument : public IDocument {
public:
    ScriptDocument(CDocumentHost& host, const std::shared_ptr<CLumivexDoc>& doc) : host_(host), doc_(doc) {}

    // Two tests are needed: the weak pointer can still lock after the host has dropped the
    // document, when something else holds a reference, so the host's list decides.
    bool IsOpen() const override {
        const std::shared_ptr<CLumivexDoc> doc = doc_.lock();
        if (!doc) return false;
        const auto& list = host_.Documents().Documents();
        return std::find(list.begin(), list.end(), doc) != list.end();
    }
    bool Save() override {
        const bool saved = Doc().DoFileSave();
        // Refreshed whether or not the save succeeded; the result goes back to the script
        // separately.
        host_.RefreshTitles(true);
        return saved;
    }
    bool SaveAs(const std::string& filePath, bool overWrite) override {
        const bool saved = Doc().DoSave(filePath, overWrite);
        host_.RefreshTitles(true);
        return saved;
    }
    std::string GetTitle() const override { return Doc().GetTitle(); }
    void SetTitle(const std::string& title) override {
        Doc().SetTitle(title);
        host_.RefreshTitles(true);
    }
    std::string GetPathName() const override { return Doc().GetPathName(); }
    void SetPathName(const std::string& pathName) override {
        Doc().SetPathName(platform::FileSystemName(pathName), true);
        host_.RefreshTitles(true);
    }
    // An image without content is reported as null, so a caller has one case to test.
    std::shared_ptr<CZylImage> GetImageRef() override {
        std::shared_ptr<CZylImage> image = Doc().GetImage();
        return image && !image->IsEmpty() ? image : nullptr;
    }
    // Copies into the document's existing image, so holders of that image see the new content. A
    // document without an image, or a failed copy, returns before the view, the modified flag and
    // the titles are touched.
    void PutImage(const CZylImage& image) override {
        CLumivexDoc& doc = Doc();
        const std::shared_ptr<CZylImage> own = doc.GetImage();
        if (!own || own->IsEmpty()) return;
        // The document's own image put back keeps its content: copying an
        // image onto itself would empty it.
        if (own.get() != &image && !own->CopyImage(image, {}, nullptr)) return;
        if (ImageView* view = View()) {
            // The new image may differ in size, so the view learns the size before it is told to
            // rebuild its preview.
            view->ViewInfo().SetImageSize(own->GetWidth(), own->GetHeight());
            (void)msg::send_message(view->handle(), WM_UPDATE_PREVIEW, 0, 0);
        }
        doc.SetModifiedFlag(true);
        host_.RefreshTitles(true);
    }
    void ZoomUp() override {
        if (ImageView* view = View()) view->ZoomIn(-1, -1, 1);
    }
    void ZoomDown() override {
        if (ImageView* view = View()) view->ZoomOut(-1, -1, 1);
    }
    void UpdatePreview() override {
        if (ImageView* view = View()) (void)msg::send_message(view->handle(), WM_UPDATE_PREVIEW, 0, 0);
    }

private:
    // The module asks IsOpen first; a closed document is never reached.
    CLumivexDoc& Doc() const { return *doc_.lock(); }
    ImageView* View() const {
        const auto& views = Doc().DocViews();
        // Only the first view is served; null when there is none or it is not an ImageView, and
        // the callers then skip the view's part.
        return views.empty() ? nullptr : dynamic_cast<ImageView*>(views.front());
    }

    // Held by reference, so the host has to outlive the script objects that use it.
    CDocumentHost& host_;
    std::weak_ptr<CLumivexDoc> doc_;
};

}  // namespace

CScriptingHost::CScriptingHost(CDocumentHost& host, Opener open) : host_(host), open_(std::move(open)) {}

DocumentPtr CScriptingHost::Wrap(const std::shared_ptr<CLumivexDoc>& doc) const {
    return doc ? std::make_shared<ScriptDocument>(host_, doc) : nullptr;
}

int CScriptingHost::GetImageCount() const { return host_.Documents().GetDocumentCount(); }

std::vector<DocumentPtr> CScriptingHost::Documents() {
    std::vector<DocumentPtr> list;
    for (const auto& doc : host_.Documents().Documents()) list.push_back(Wrap(doc));
    return list;
}

std::shared_ptr<CLumivexDoc> CScriptingHost::FindByPath(const std::string& path) const {
    const std::string full = platform::FileSystemName(path);
    for (const auto& doc : host_.Documents().Documents()) {
        const std::string& own = doc->GetPathName();
        // A document not yet saved has no path and cannot match.
        if (own.empty()) continue;
        std::error_code ec;
        // Goes from the plain text to the converted names and last to the file system, which also
        // finds one file under two names. With ec, a missing file counts as no match instead of
        // throwing.
        if (own == path || platform::FileSystemName(own) == full || std::filesystem::equivalent(own, path, ec))
            return doc;
    }
    return nullptr;
}

DocumentPtr CScriptingHost::Open(const std::string& path) {
    if (path.empty()) return nullptr;
    if (const std::shared_ptr<CLumivexDoc> doc = FindByPath(path)) {
        host_.ActivateFrameOf(*doc);
        return Wrap(doc);
    }
    if (!open_ || !open_(path)) return nullptr;
    // The opener reports only success, so the new document is found by its path; the result is
    // null if it is not listed under that path.
    return Wrap(FindByPath(path));
}

DocumentPtr CScriptingHost::NewDocument(const CZylImage& image, const std::string& title) {
    return Wrap(host_.NewDocumentFromImage(image, title));
}

DocumentPtr CScriptingHost::ActiveDocument() { return Wrap(host_.ActiveDocument()); }

}  // namespace lumivex
