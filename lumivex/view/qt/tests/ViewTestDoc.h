// A document for the view's tests, with a frame, prompter and file front
// that answer as a program without those parts would; the frame's
// background colour is kBack.
#pragma once

#include "lumivex/DocumentServices.h"
#include "lumivex/LumivexDoc.h"
#include "qorcim/VmManager.h"
#include "qorimg/ZylImage.h"
#include "ZylTestSupport.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace lumivex::viewtest {

namespace fs = std::filesystem;

// The view tests repeat these three bytes as literals, in the numpy script of Expected and in
// DrawnFromWhole, so change them together. Red and blue differ, so a swapped channel order shows
// up as differing pixels.
constexpr Colour kBack = 0x00332211;  // red 0x11, green 0x22, blue 0x33

// The test program's own folder: under its private cache folder when it has
// one (removed after the run), else one per process.
fs::path TestDir() {
    // getenv gives null when the variable is unset; process 4321 then gets view-qt-4321 in the
    // system's temporary folder, so parallel runs don't share files.
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const fs::path dir =
        cache ? fs::path(cache) / "view-qt" : fs::temp_directory_path() / ("view-qt-" + std::to_string(getpid()));
    // A folder that already exists is no error here, so MakeManager and each call of Expected can
    // ask for it again; a real failure throws.
    fs::create_directories(dir);
    return dir;
}

// Each plane in one block, so the display kernels render it.
std::shared_ptr<CVmManager> MakeManager() {
    auto c = CVmManagerConfiguration::DefaultConfiguration();
    c->memory_ratio = 0;
    c->min_memory_size = 64;
    c->avail_phys_memory = false;
    c->vm_drive = TestDir().string();
    // The configuration is moved away here, so every setting has to be made above this line.
    auto m = CVmManager::Create(std::move(c));
    // Set before the manager is handed out, so that the images made through the fixture are
    // allocated this way.
    m->SetAllocationPolicy(CVmManager::AllocationPolicy::PerPlane);
    return m;
}

// Most answers are fixed. The public fields are the ones a test changes between calls: with panel
// set to true, for example, the view's zoom commands become disabled.
class Frame : public IDocFrame {
public:
    explicit Frame(std::shared_ptr<CVmManager> m) : manager_(std::move(m)) {}
    msg::WindowHandle MainWindow() const override { return {}; }
    std::shared_ptr<CVmManager> VmManager() const override { return manager_; }
    std::shared_ptr<ImageSnapshotRegistry> SnapshotRegistry() const override { return nullptr; }
    std::string GetNewDocumentTitle() override { return "New1.fts"; }
    void GiveBackNewDocumentNumber() override {}
    Colour GetBackColor() const override { return kBack; }
    const CGamma* GetMonitorGamma() const override { return nullptr; }
    bool IsClosingAll() const override { return false; }
    void SetClosingAll(bool) override {}
    // Stays 6 whatever SetCloseAnswer is given, since that setter drops its argument.
    int GetCloseAnswer() const override { return 6; }
    void SetCloseAnswer(int) override {}
    bool IsPreviewCloseAllowed() const override { return false; }
    void SetPreviewCloseAllowed(bool) override {}
    int GetCursorMode() const override { return cursorMode; }
    void SetCursorMode(int mode) override { cursorMode = mode; }
    void RunIdleUpdate() override { ++idleUpdates; }
    bool IsFullScreenOf(const CLumivexDoc&) const override { return false; }
    void EndFullScreen() override {}
    bool IsPanelShown() const override { return panel; }
    bool IsPreviewDialogOpen() const override { return previewOpen; }
    bool CreateFrame(const std::shared_ptr<CLumivexDoc>&) override { return false; }
    void InitialUpdateFrame(CLumivexDoc&) override {}
    void DestroyFrames(CLumivexDoc&) override {}
    void UpdateActiveFrameTitle() override {}
    Colour GetDrawColor() const override { return drawColour; }
    CPrcShape* GetShapeTool() override { return shapeTool; }
    CPrcPen* GetPenSettings() override { return penSettings; }
    bool panel = false;
    int cursorMode = 0;
    int idleUpdates = 0;
    bool previewOpen = false;
    Colour drawColour = 0;
    // This pointer and penSettings are borrowed: the frame never deletes them, so a test that sets
    // one keeps the object alive.
    CPrcShape* shapeTool = nullptr;
    CPrcPen* penSettings = nullptr;

private:
    std::shared_ptr<CVmManager> manager_;
};

class Prompter : public IDocPrompter {
public:
    // Returns at once instead of waiting for a user, and keeps the texts in call order for a test
    // to inspect.
    int MessageBox(const std::string& text, unsigned, unsigned) override {
        boxes.push_back(text);
        return kAnswerOk;
    }
    int AskHistoryTarget() override { return kAnswerCancel; }
    int AskCloseMessage(const std::string&, bool) override { return kAnswerNo; }
    // Declines and leaves the request as it was passed in.
    bool AskNewImage(NewImageRequest&) override { return false; }
    bool AskNewImageWithSize(NewImageRequest&, const std::string&) override { return false; }
    bool GetSaveImageFileName(std::string&, bool) override { return false; }
    void FileioMsgBox(int, const std::string&, unsigned) override {}
    void DocumentCreationFailed() override {}
    std::vector<std::string> boxes;
};

class Files : public IDocFileFront {
public:
    int GetFileType(const std::string&) const override { return 0; }
    bool IsFileFormatSaveable(int) const override { return false; }
    std::string GetMyDocumentPath() const override { return "/tmp"; }
    // Touches neither the image nor the bool behind the last pointer, so a caller sees there what
    // it stored before.
    int ReadFile(const std::shared_ptr<CVmManager>&, CZylImage*, const std::string&, const CReadParam&, ImageDataType,
                 bool*) override {
        return 0;
    }
    int WriteImageFile(CZylImage*, const std::string&, int) override { return 0; }
};

// Member order matters: manager must exist before frame copies it, and doc comes last so that this
// reference is released first, while the frame, prompter and files it was given by address still
// exist. Anything else that shares doc, such as a view, should be declared after the fixture so
// that it goes first.
struct Fixture {
    std::shared_ptr<CVmManager> manager = MakeManager();
    Frame frame{manager};
    Prompter prompter;
    Files files;
    std::shared_ptr<CLumivexDoc> doc;

    // A width of 0 skips the image, leaving a document with only its services and title.
    Fixture() : Fixture(0, 0, 0) {}
    Fixture(int w, int h, int planes, DocTools* tools = nullptr) {
        DocServices s;
        s.tools = tools;
        s.frame = &frame;
        s.prompter = &prompter;
        s.files = &files;
        doc = std::make_shared<CLumivexDoc>(s);
        // The shared pointer takes ownership of the new image. Only the width is tested: (40, 30,
        // 3) gives a 40 x 30 image of 3 planes.
        if (w > 0) doc->m_pImage = std::shared_ptr<CZylImage>(zyltest::MakeImage(manager, w, h, planes, 7));
        // Set with or without an image; the child frame test expects its window title to start
        // with this text.
        doc->SetTitle("star.fts");
    }
};

}  // namespace lumivex::viewtest
