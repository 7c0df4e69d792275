// Fakes of what surrounds a document: the main frame with its main window,
// views that record every message, a prompter that answers from a script,
// and a fixture with a small operation catalogue ("open_fits", "plus").
#pragma once

#include "ChildProcess.h"
#include "TestSupport.h"
#include "lumivex/DocFileFront.h"
#include "lumivex/DocumentList.h"
#include "lumivex/LumivexDoc.h"

#include "qorcim/ImageHistoryNodes.h"
#include "qorcim/ImageProcFlow.h"
#include "qorcim/VmManager.h"
#include "qorfts/Fits.h"
#include "qorios/ImageWriters.h"
#include "qorimg/ImageProcRegistry.h"
#include "qorimg/ZylColor.h"
#include "qorreg/Registry.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lumivex {
// DocFixture calls this at both ends of a test: the operations it registers include one that
// captures the fixture, and they must not be met by the next test.
struct ImageProcSpecificationManagerTestAccess {
    static void Reset() { ImageProcSpecificationManager::ResetInstance(); }
};
}  // namespace lumivex

namespace doctest {

namespace fs = std::filesystem;
using lumivex::Rect;
using lumivex::msg::LPARAM;
using lumivex::msg::LRESULT;
using lumivex::msg::WPARAM;

struct Received {
    std::uint32_t message = 0;
    WPARAM wparam = 0;
    LPARAM lparam = 0;
    // A copy, because `wparam` is then a pointer to the sender's rectangle, which may be gone when
    // the test looks.
    std::optional<Rect> rect;  // the rectangle a 1029 carried
    bool posted = false;       // delivered by dispatch (a 1029 without rectangle)
};

// A view: answers 1031 from its band list, 1034 with its selection
// rectangle (the whole image when none is set) and records everything.
class FakeView : public lumivex::CDocView {
public:
    // Holds its document weakly: a view that a test keeps may outlive it.
    explicit FakeView(const std::shared_ptr<CLumivexDoc>& doc) : doc_(doc) { doc->AddView(this); }
    // The lock fails once the document is gone, and there is then nothing to leave.
    ~FakeView() override {
        if (const auto doc = doc_.lock()) doc->RemoveView(this);
    }

    LRESULT on_message(std::uint32_t message, WPARAM w, LPARAM l) override {
        Received r{message, w, l, std::nullopt, false};
        switch (message) {
            // The answer is the test's to choose, 0 unless set.
            case lumivex::WM_REDRAW_BEGIN: received.push_back(r); return beginAnswer;
            case lumivex::WM_REDRAW_NEXT_BAND: {
                received.push_back(r);
                // Answers 1 while more bands follow. With two bands the first call fills in band 0
                // and returns 1, the second fills in band 1 and returns 0, and a third leaves the
                // rectangle alone and returns 0. `next` is not wound back here, so a test that
                // wants the bands again sets it to 0.
                if (next >= bands.size()) return 0;
                *reinterpret_cast<Rect*>(w) = bands[next++];
                return next < bands.size() ? 1 : 0;
            }
            case lumivex::WM_GET_SELECTION_RECT: {
                received.push_back(r);
                const auto doc = doc_.lock();
                // With the document gone the sender's rectangle is left untouched. The return
                // value is 0 in either case, so it does not tell the two apart.
                if (!doc) return 0;
                *reinterpret_cast<Rect*>(w) =
                    selection ? *selection : Rect{0, 0, doc->m_pImage->GetWidth(), doc->m_pImage->GetHeight()};
                return 0;
            }
            case lumivex::WM_UPDATE_PREVIEW:
                // A non-zero `w` is the address of a rectangle and is read at once; zero marks the
                // call as a dispatched one.
                if (w) {
                    r.rect = *reinterpret_cast<const Rect*>(w);
                } else {
                    r.posted = true;
                }
                received.push_back(r);
                return 0;
            default: received.push_back(r); return 0;
        }
    }
    void OnUpdate(CLumivexDoc& doc, LPARAM) override {
        ++updates;
        // Calls back into the document, so an update of the view also refreshes the flow editor.
        doc.RefreshFlowEditor();
    }
    void SetFitFrame() override { ++fits; }
    void CreateViewDib() override { ++dibs; }

    // The message numbers alone, in order of arrival, for comparing a whole sequence at once.
    std::vector<std::uint32_t> Numbers() const {
        std::vector<std::uint32_t> out;
        for (const auto& r : received) out.push_back(r.message);
        return out;
    }

    std::vector<Received> received;
    std::vector<Rect> bands;
    std::size_t next = 0;
    std::optional<Rect> selection;
    LRESULT beginAnswer = 0;
    int updates = 0;
    int fits = 0;
    int dibs = 0;

private:
    std::weak_ptr<CLumivexDoc> doc_;
};

// The main window: records its messages; 1191 gives the close permission.
class MainWindow : public lumivex::msg::MessageTarget {
public:
    LRESULT on_message(std::uint32_t message, WPARAM, LPARAM) override {
        received.push_back(message);
        // The permission stays given until the frame's SetPreviewCloseAllowed takes it back.
        if (message == lumivex::WM_ALLOW_PREVIEW_CLOSE) allowPreviewClose = true;
        return 0;
    }
    int Count(std::uint32_t message) const {
        int n = 0;
        for (auto m : received) n += m == message;
        return n;
    }
    std::vector<std::uint32_t> received;
    bool allowPreviewClose = false;
};

// Owns one view per document and keeps the rest of the frame's state in public fields: a test sets
// the answers beforehand and reads the counters and lists afterwards.
class FakeFrame : public lumivex::IDocFrame {
public:
    explicit FakeFrame(std::shared_ptr<CVmManager> manager) : manager_(std::move(manager)) {}

    lumivex::msg::WindowHandle MainWindow() const override { return main.handle(); }
    std::shared_ptr<CVmManager> VmManager() const override { return manager_; }
    std::shared_ptr<lumivex::ImageSnapshotRegistry> SnapshotRegistry() const override { return nullptr; }
    // Counts on until the title is free in `list`: from 0, with "New1.fts" taken, it returns
    // "New2.fts" and leaves the counter at 2. Without a list the first number is taken as it is.
    std::string GetNewDocumentTitle() override {
        for (;;) {
            const std::string title = "New" + std::to_string(++counter) + ".fts";
            if (!list || list->IsUniqueTitle(title)) return title;
        }
    }
    // Goes back by one number, not over the taken ones that were skipped: after "New2.fts" the
    // counter is 1 and the next try is "New2.fts" again.
    void GiveBackNewDocumentNumber() override { --counter; }
    lumivex::Colour GetBackColor() const override { return back; }
    const CGamma* GetMonitorGamma() const override { return &gamma; }
    bool IsClosingAll() const override { return closingAll; }
    void SetClosingAll(bool on) override { closingAll = on; }
    int GetCloseAnswer() const override { return closeAnswer; }
    void SetCloseAnswer(int answer) override { closeAnswer = answer; }
    // The flag is kept in the main window, so the message that grants the permission and the
    // setter below act on the same value.
    bool IsPreviewCloseAllowed() const override { return main.allowPreviewClose; }
    void SetPreviewCloseAllowed(bool allowed) override { main.allowPreviewClose = allowed; }
    int GetCursorMode() const override { return cursorMode; }
    void SetCursorMode(int mode) override {
        cursorMode = mode;
        cursorModes.push_back(mode);
    }
    // Notes the cursor mode in force at this moment, which shows whether the idle update ran
    // before or after a mode change.
    void RunIdleUpdate() override { idleModes.push_back(cursorMode); }
    bool IsFullScreenOf(const CLumivexDoc&) const override { return false; }
    void EndFullScreen() override {}
    bool IsPanelShown() const override { return panelShown; }
    bool IsPreviewDialogOpen() const override { return previewOpen; }
    bool CreateFrame(const std::shared_ptr<CLumivexDoc>& doc) override {
        // Fails before a view is made, so ViewOf then finds none for a new document.
        if (failFrames) return false;
        views[doc.get()] = std::make_unique<FakeView>(doc);
        return true;
    }
    void InitialUpdateFrame(CLumivexDoc& doc) override { doc.UpdateAllViews(); }
    // Destroys the view, whose destructor takes it off the document if that is still alive.
    void DestroyFrames(CLumivexDoc& doc) override { views.erase(&doc); }
    void ActivateNextFrame() override { activations.push_back(nullptr); }
    void ActivateFrameOf(CLumivexDoc& doc) override { activations.push_back(&doc); }
    void UpdateActiveFrameTitle() override { ++titleUpdates; }
    void OnTitleChanged(CLumivexDoc& doc) override { titleChanges.push_back(doc.GetTitle()); }
    void OnHistoryChanged(CLumivexDoc& doc) override { historyChanges.push_back(&doc); }

    // Null when no frame was made for the document or it has been destroyed. The map goes by
    // address, and the view belongs to the frame.
    FakeView* ViewOf(const CLumivexDoc* doc) {
        const auto it = views.find(doc);
        return it == views.end() ? nullptr : it->second.get();
    }

    std::vector<const CLumivexDoc*> historyChanges;
    // Mutable, so that the const MainWindow() calls handle() on a window that is not const.
    mutable doctest::MainWindow main;
    // Set in the fixture's SetUp, as the frame is built before the list that it refers to.
    lumivex::CDocumentList* list = nullptr;
    std::map<const CLumivexDoc*, std::unique_ptr<FakeView>> views;
    int counter = 0;
    lumivex::Colour back = lumivex::MakeColour(30, 60, 90);
    CGamma gamma;
    bool closingAll = false;
    int closeAnswer = lumivex::kAnswerYes;
    int cursorMode = lumivex::kCursorModeDrag;
    std::vector<int> cursorModes, idleModes;
    bool panelShown = false;
    bool previewOpen = false;
    bool failFrames = false;
    int titleUpdates = 0;
    std::vector<std::string> titleChanges;
    // The frames activated in order; null for "the next one".
    std::vector<const CLumivexDoc*> activations;

private:
    std::shared_ptr<CVmManager> manager_;
};

// Answers from queues; an unscripted question is answered Cancel and
// recorded like every other.
class ScriptedPrompter : public lumivex::IDocPrompter {
public:
    int MessageBox(const std::string& text, unsigned type, unsigned) override {
        boxes.push_back(text);
        boxTypes.push_back(type);
        // Each kind of question has its own queue, so answers to boxes, history questions and
        // close questions are scripted independently of one another.
        return Pop(boxAnswers, lumivex::kAnswerCancel);
    }
    int AskHistoryTarget() override {
        ++historyAsked;
        return Pop(historyAnswers, lumivex::kAnswerCancel);
    }
    int AskCloseMessage(const std::string& question, bool allowNoToAll) override {
        closeQuestions.emplace_back(question, allowNoToAll);
        return Pop(closeAnswers, lumivex::kAnswerCancel);
    }
    bool AskNewImage(lumivex::NewImageRequest& request) override {
        // Keeps the request as proposed, before an answer changes it.
        offered.push_back(request);
        // There are two ways to cancel: an empty queue, and an empty entry, which is used up. The
        // second lets a test cancel one question and answer the next.
        if (newImages.empty() || !newImages.front()) {
            if (!newImages.empty()) newImages.pop_front();
            return false;
        }
        const auto answer = *newImages.front();
        newImages.pop_front();
        request.width = answer.width;
        request.height = answer.height;
        request.colour = answer.colour;
        // An empty title in the answer means that the user kept the proposed one.
        if (!answer.title.empty()) request.title = answer.title;
        return true;
    }
    bool AskNewImageWithSize(lumivex::NewImageRequest& request, const std::string& note) override {
        // Takes its answer from the same queue as AskNewImage, so the two kinds of question use up
        // entries in the order they are asked.
        notes.push_back(note);
        return AskNewImage(request);
    }
    bool GetSaveImageFileName(std::string& path, bool) override {
        // Records the path proposed by the caller, which is overwritten just when a name is
        // scripted. An empty entry cancels once and is used up.
        proposals.push_back(path);
        if (saveNames.empty() || !saveNames.front()) {
            if (!saveNames.empty()) saveNames.pop_front();
            return false;
        }
        path = *saveNames.front();
        saveNames.pop_front();
        return true;
    }
    void FileioMsgBox(int code, const std::string& file, unsigned) override { fileio.emplace_back(code, file); }
    void DocumentCreationFailed() override { ++creationFailures; }

    std::deque<int> boxAnswers, historyAnswers, closeAnswers;
    std::deque<std::optional<lumivex::NewImageRequest>> newImages;
    std::deque<std::optional<std::string>> saveNames;
    std::vector<std::string> boxes;
    std::vector<unsigned> boxTypes;
    std::vector<std::pair<std::string, bool>> closeQuestions;
    std::vector<lumivex::NewImageRequest> offered;
    std::vector<std::string> proposals, notes;
    std::vector<std::pair<int, std::string>> fileio;
    int historyAsked = 0;
    int creationFailures = 0;

private:
    // Takes the oldest answer and removes it; an empty queue gives `otherwise` and stays empty.
    static int Pop(std::deque<int>& q, int otherwise) {
        if (q.empty()) return otherwise;
        const int v = q.front();
        q.pop_front();
        return v;
    }
};

// The settings are small fixed values, and the swap goes to a temporary directory. The
// configuration is moved into Create, so it has to be complete before that call; the allocation
// policy is set on the finished manager.
inline std::shared_ptr<CVmManager> MakeManager(CVmManager::AllocationPolicy policy) {
    auto c = CVmManagerConfiguration::DefaultConfiguration();
    c->memory_ratio = 0;
    c->min_memory_size = 4;
    c->block_size = 4 * 1024;
    c->avail_phys_memory = false;
    c->vm_drive = lumivex::test::MakeTempDir("doc-swap").string();
    auto m = CVmManager::Create(std::move(c));
    m->SetAllocationPolicy(policy);
    return m;
}

// A float FITS file of one plane whose pixel (x, y) is x + 100 y + offset.
inline void WriteFloatFits(const std::shared_ptr<CVmManager>& m, const fs::path& path, float offset, int w = 16,
                           int h = 12) {
    CZylImage image(m, DataTypeReal32, w, h, 1, 1.0, 0.0, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.SetPixelGrayRaw(x, y, float(x + 100 * y) + offset, 0);
    image.SetDefaultLevel();
    // Drops the history before writing, so that the file is a plain root: opened, it gives a flow
    // with the opening as its sole step.
    image.History().reset();
    ASSERT_EQ(CFits::Write(&image, path, 0), FitsResult::kOk);
    // A file rewritten within one tick of the file clock would look unchanged
    // to the digest cache, which goes by the last-write time.
    static int tick = 0;
    // The count runs through the whole test program: the first file is dated one second ahead, the
    // second two. A later write thus gets a later time even when the clock has not moved, but the
    // times lie in the future.
    fs::last_write_time(path, fs::file_time_type::clock::now() + std::chrono::seconds(++tick));
}

// The documents, their services and the catalogue of the tests.
class DocFixture : public ::testing::Test {
protected:
    using Manager = lumivex::ImageProcSpecificationManager;
    using R = lumivex::ImageProcExecResult;

    void SetUp() override {
        // Starts from an empty catalogue, so that "open_fits" and "plus" are registered anew for
        // this fixture.
        lumivex::ImageProcSpecificationManagerTestAccess::Reset();
        Manager::SetVmManager(manager);
        Manager& r = Manager::Instance();
        lumivex::ImageProcParameterSet read;
        read.def("signed", lumivex::ImageParameterValue::Type::Bool)
            .def("bottom_up", lumivex::ImageParameterValue::Type::Bool)
            .def("plane_method", lumivex::ImageParameterValue::Type::Enum, typeid(FITS_ONEPLANEIMAGETYPE_METHOD));
        // Captures the fixture for its manager and counter, so the catalogue must not outlive the
        // fixture; TearDown resets it.
        r.add_open_image("open_fits", read,
                         [this](CZylImage* d, const fs::path& path, const lumivex::ImageParameters&,
                                lumivex::ImageProcExecuteContext*) {
                             // Counted before the read, so a failed attempt counts as well.
                             ++opens;
                             return CFits::Read(manager, d, path, 1, 0, nullptr, CFits::Method::AUTO, 0) == 0
                                        ? R::Success
                                        : R::UnexpectedImage;
                         });
        lumivex::ImageProcParameterSet plus;
        plus.def("k", lumivex::ImageParameterValue::Type::Float64);
        r.add_unary(
            "plus", plus,
            [](CZylImage* d, CZylImage* s, const lumivex::ImageParameters& p, lumivex::ImageProcExecuteContext*) {
                // Narrowed to float like the pixels, so small whole numbers such as 3 and 5 add
                // exactly.
                const float k = float(p.get("k").as_float64());
                for (int q = 0; q < d->GetPlanes(); ++q)
                    for (int y = 0; y < d->GetHeight(); ++y)
                        for (int x = 0; x < d->GetWidth(); ++x)
                            d->SetPixelGrayRaw(x, y, s->GetPixelGrayRaw(x, y, q) + k, q);
                return R::Success;
            },
            Manager::EditMode::Editable);
        // Done here because `frame` is constructed before `list`. A derived fixture with another
        // list sets it again after this call.
        frame.list = &list;
        // The user takes the format's save options as offered.
        lumivex::FileWriteUi ui;
        ui.askSaveFits = [](const CImage&, lumivex::SaveFitsChoice&) { return 1; };
        lumivex::SetFileWriteUi(ui);
    }
    void TearDown() override {
        // The write options and the catalogue are global, so they are undone here, and the
        // catalogue no longer refers to this test's manager.
        lumivex::SetFileWriteUi({});
        lumivex::ImageProcSpecificationManagerTestAccess::Reset();
        Manager::SetVmManager(nullptr);
    }

    // A command that adds the step "plus" (k) to the document's image.
    void Plus(CLumivexDoc& doc, double k) {
        // The result goes into a new image, so whoever still holds the earlier one keeps its old
        // pixels. Should the step fail, the assertion returns before the document is changed.
        auto result = std::shared_ptr<CZylImage>(doc.m_pImage->CloneWithoutImage());
        ASSERT_TRUE(result);
        lumivex::ImageParameters p;
        p.set("k", k);
        ASSERT_EQ(lumivex::execute_unary("plus", result.get(), doc.m_pImage.get(), p, nullptr), R::Success);
        // The image is exchanged before the views are told, so that they find the new one.
        doc.m_pImage = result;
        doc.SetModifiedFlag(true);
        doc.UpdateAllViews();
    }

    // The same name used again overwrites the file, which then carries a later write time. That is
    // how a test changes a source behind a saved history.
    fs::path Root(const std::string& name = "root.fits", float offset = 0.f) {
        const fs::path path = folder / name;
        WriteFloatFits(manager, path, offset);
        return path;
    }

    // A document opened from a new root file, then "plus" 3 and "plus" 5: a
    // flow of three steps.
    std::shared_ptr<CLumivexDoc> ThreeSteps(const std::string& name = "root.fits") {
        // The pixels end up 8 above the file's: (2, 1) is 102 in the file, 105 after the first
        // step and 110 after the second.
        auto doc = list.OpenDocumentFile(Root(name).string());
        EXPECT_TRUE(doc);
        if (!doc) return nullptr;
        Plus(*doc, 3.0);
        Plus(*doc, 5.0);
        EXPECT_TRUE(doc->GetFlow());
        if (doc->GetFlow()) {
            // The opening of the file is a step of its own, followed by the two of "plus".
            EXPECT_EQ(doc->GetFlow()->size(), 3u);
        }
        return doc;
    }

    // Reads plane 0, which is enough for the one-plane files made here.
    static float At(const CZylImage& image, int x, int y) { return image.GetPixelGrayRaw(x, y, 0); }

    // Declaration order matters down to `list`: the frame takes the manager, the file front takes
    // the prompter and the main window, the services point to all of them, and the list comes
    // last. It is therefore destroyed first, while everything its documents use still exists.
    std::shared_ptr<CVmManager> manager = MakeManager(CVmManager::AllocationPolicy::WholeImage);
    fs::path folder = lumivex::test::MakeTempDir("document");
    FakeFrame frame{manager};
    ScriptedPrompter prompter;
    lumivex::CDocFileFront files{&prompter, frame.MainWindow()};
    lumivex::DocTools tools;
    lumivex::DocServices services{&frame, &prompter, &files, &tools, nullptr, {}, nullptr};
    lumivex::CDocumentList list{services};
    // Counts runs of "open_fits", so a test can tell whether a history step read its source again.
    int opens = 0;
};

// The lower-case hexadecimal digest that sha1sum or sha256sum prints.
inline std::string Sum(const char* program, const fs::path& path) {
    // The program prints the digest, a space and the file name, so the text up to the first space
    // is the digest. A failed run gives an empty string, which matches no real digest.
    const auto r = lumivex::test::RunChild({std::string("/usr/bin/") + program, path.string()});
    return r.exit_code == 0 ? r.out.substr(0, r.out.find(' ')) : std::string();
}

}  // namespace doctest
