// The document's life: new blank images, opening files and pseudo sources,
// the base image that SetImage derives from real histories, the view
// messages of the document interface, and the checks of closing.
#include "DocTestSupport.h"

#include "qorcim/ImageHistoryCommitter.h"
#include "qorcim/ZylImageProcHistory.h"
#include "qorimg/ImageProcFlowEditor.h"

namespace {

using namespace doctest;
using lumivex::kAnswerCancel;
using lumivex::kAnswerNo;
using lumivex::kAnswerYes;

class DocumentLife : public DocFixture {};

TEST_F(DocumentLife, NewDocumentsAreFilledLevelledAndNumbered) {
    struct Case {
        bool colour;
        float plane[3];
    };
    // Red 30, green 60, blue 90: grey is their mean in double.
    for (const Case& c : {Case{false, {60.f, 60.f, 60.f}}, Case{true, {30.f, 60.f, 90.f}}}) {
        SCOPED_TRACE(c.colour ? "colour" : "grey");
        prompter.newImages.push_back(lumivex::NewImageRequest{7, 5, c.colour, {}});
        const auto doc = list.NewDocument();
        ASSERT_TRUE(doc);
        const CZylImage& image = *doc->m_pImage;
        ASSERT_EQ(image.GetPlanes(), c.colour ? 3 : 1);
        for (int p = 0; p < image.GetPlanes(); ++p) {
            EXPECT_EQ(image.GetLevelMin(p), 0.0);
            EXPECT_EQ(image.GetLevelMax(p), 255.0);
            for (int y : {0, 4})
                for (int x : {0, 6}) EXPECT_EQ(image.GetPixelGrayRaw(x, y, p), c.plane[p]);
        }
        EXPECT_TRUE(doc->IsModified());
        EXPECT_EQ(doc->m_nBaseImageState, 1);
        ASSERT_TRUE(doc->m_pBaseImage);
        EXPECT_NE(doc->m_pBaseImage, doc->m_pImage);
        // A ".fts" title is a saveable format without a file: Save waits for Save As.
        EXPECT_TRUE(image.IsSaveableFormat());
        EXPECT_FALSE(image.IsSaveableFile());
        EXPECT_FALSE(doc->OnUpdateFileSave());
        EXPECT_TRUE(doc->OnUpdateFileSaveAs());
        EXPECT_EQ(image.GetOrgFileFormat(), "(新規画像)");
        // The first in the documents folder, the second in "FileSaveDir".
        const std::string dir = c.colour ? (folder / "saves").string() : files.GetMyDocumentPath();
        EXPECT_EQ(doc->GetPathName(), dir + "/" + doc->GetTitle());
        ASSERT_EQ(CRegistry::Write("IO", "FileSaveDir", (folder / "saves").string()), 1);
    }
    ASSERT_EQ(CRegistry::Write("IO", "FileSaveDir", std::string()), 1);
    EXPECT_EQ(list.GetDocumentCount(), 2);
    EXPECT_EQ(list.Documents()[0]->GetTitle(), "New1.fts");
    EXPECT_EQ(list.Documents()[1]->GetTitle(), "New2.fts");
    // The dialog starts from the values the last OK stored.
    ASSERT_EQ(prompter.offered.size(), 2u);
    EXPECT_EQ(prompter.offered[0].width, 640);
    EXPECT_EQ(prompter.offered[1].width, 7);
    EXPECT_TRUE(prompter.offered[1].colour == false);

    // Cancel gives the number back: the next try offers the same title.
    prompter.newImages.push_back(std::nullopt);
    EXPECT_FALSE(list.NewDocument());
    prompter.newImages.push_back(lumivex::NewImageRequest{3, 3, false, {}});
    const auto third = list.NewDocument();
    ASSERT_TRUE(third);
    EXPECT_EQ(prompter.offered[2].title, "New3.fts");
    EXPECT_EQ(third->GetTitle(), "New3.fts");
    EXPECT_EQ(list.GetDocumentCount(), 3);
}

// A front that answers the pseudo names with a small image and records what
// it was asked to read.
class SpyFront : public lumivex::CDocFileFront {
public:
    using CDocFileFront::CDocFileFront;
    int ReadFile(const std::shared_ptr<CVmManager>& m, CZylImage* image, const std::string& name,
                 const CReadParam& param, ImageDataType type, bool* autoLevel) override {
        names.push_back(name);
        const int code = GetFileType(name);
        if (code != kTypeTwain && code != kTypeClipboard)
            return CDocFileFront::ReadFile(m, image, name, param, type, autoLevel);
        *autoLevel = false;
        CZylImage made(m, DataTypeReal32, 4, 4, 1, 1.0, 0.0, 0);
        return image->CopyImage(made, {}, nullptr) ? 1 : 0;
    }
    std::vector<std::string> names;
};

TEST_F(DocumentLife, OnlyAnExactLastElementNamesAPseudoSource) {
    SpyFront spy{&prompter, frame.MainWindow()};
    services.files = &spy;
    lumivex::CDocumentList spyList{services};
    frame.list = &spyList;
    fs::create_directories(folder / "shots");
    const fs::path file = folder / "shots" / "x_CLIPBOARD_1.fits";
    WriteFloatFits(manager, file, 1.f);
    struct Case {
        std::string path, source;
        bool modified;
    };
    const Case cases[] = {
        {"_CLIPBOARD_", "_CLIPBOARD_", true},
        {(folder / "shots" / "_CLIPBOARD_").string(), "_CLIPBOARD_", true},
        {"C:\\scans\\_TWAIN_", "_TWAIN_", true},
        {file.string(), file.string(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        spy.names.clear();
        const auto doc = spyList.OpenDocumentFile(c.path);
        ASSERT_TRUE(doc);
        ASSERT_EQ(spy.names.size(), 1u);
        EXPECT_EQ(spy.names[0], c.source);
        EXPECT_EQ(doc->IsModified(), c.modified);
        EXPECT_EQ(doc->m_nBaseImageState, 1);
        EXPECT_TRUE(doc->m_pFlowEditor);
        EXPECT_TRUE(doc->IsAtFlowEnd());
    }
    EXPECT_EQ(spyList.Documents()[3]->GetTitle(), "x_CLIPBOARD_1.fits");
    EXPECT_EQ(At(*spyList.Documents()[3]->m_pImage, 2, 1), 103.f);
    // A file that is not there ends in the file front's message, no document.
    EXPECT_FALSE(spyList.OpenDocumentFile((folder / "missing.fits").string()));
    EXPECT_EQ(spyList.GetDocumentCount(), 4);
    EXPECT_FALSE(prompter.fileio.empty());
    // A scan takes the next new-document name: its frames show that title,
    // not the pseudo file's, and the name stays out of the recent files.
    CLumivexDoc& scan = *spyList.Documents()[2];
    EXPECT_EQ(scan.GetTitle(), "_TWAIN_");
    frame.titleChanges.clear();
    scan.SetPathName("New1.fts", false);
    EXPECT_EQ(scan.GetTitle(), "New1.fts");
    EXPECT_EQ(frame.titleChanges, (std::vector<std::string>{"New1.fts"}));
    frame.list = &list;
}

TEST_F(DocumentLife, SetImageDerivesTheBaseImageFromTheHistory) {
    const fs::path root = Root();
    auto read = [&](const fs::path& path) {
        auto image = std::make_shared<CZylImage>();
        EXPECT_EQ(CFits::Read(manager, image.get(), path, 1, 0, nullptr, CFits::Method::AUTO, 1), 0);
        return image;
    };
    auto later = [&](const std::shared_ptr<CZylImage>& source) {
        auto d = std::shared_ptr<CZylImage>(source->CloneWithoutImage());
        EXPECT_EQ(
            lumivex::execute_unary("plus", d.get(), source.get(), lumivex::ImageParameters().set("k", 2.0), nullptr),
            R::Success);
        return d;
    };

    // Just read: its history is the open step, and a clone becomes the base.
    auto doc = list.CreateDocument();
    ASSERT_TRUE(doc);
    const auto opened = read(root);
    doc->SetImage(opened);
    EXPECT_EQ(doc->m_pImage, opened);
    EXPECT_EQ(doc->m_nBaseImageState, 1);
    ASSERT_TRUE(doc->m_pBaseImage);
    EXPECT_NE(doc->m_pBaseImage, opened);
    EXPECT_TRUE(doc->m_pFlowEditor);
    EXPECT_EQ(doc->GetOriginalImage(), doc->m_pBaseImage);  // state 1: no file is touched

    // Open, then a later step, the file present: reopened on demand.
    auto second = list.CreateDocument();
    const auto stepped = later(read(root));
    second->SetImage(stepped);
    EXPECT_FALSE(second->m_pBaseImage);
    EXPECT_EQ(second->m_nBaseImageState, 3);
    opens = 0;
    const auto original = second->GetOriginalImage();
    ASSERT_TRUE(original);
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(second->m_nBaseImageState, 1);
    EXPECT_EQ(At(*original, 3, 2), 203.f);
    // The file is the one recorded: the reopened image continues the history.
    const auto open = stepped->HistoryNode()->serialize(lumivex::ImageHistoryNode::SerializeMode::Flow).front();
    EXPECT_EQ(original->HistoryNode()->uuid(), open->uuid());

    // The same with the file deleted: a document in state 3 stays there.
    auto third = list.CreateDocument();
    third->SetImage(later(read(root)));
    ASSERT_EQ(third->m_nBaseImageState, 3);
    const fs::path moved = folder / "moved.fits";
    fs::rename(root, moved);
    third->SetImage(later(read(moved)));  // its open step names moved.fits, present
    fs::remove(moved);
    const auto orphan = later(std::shared_ptr<CZylImage>(third->m_pImage->Clone()));
    third->SetImage(orphan);
    EXPECT_FALSE(third->m_pBaseImage);
    EXPECT_EQ(third->m_nBaseImageState, 3);
    EXPECT_FALSE(third->GetOriginalImage());  // the reopen fails and keeps state 3
    EXPECT_EQ(third->m_nBaseImageState, 3);

    // Without the inheritance setting the image itself becomes the base.
    ASSERT_EQ(CRegistry::Write("IO", "InheritSimplexHistory", 0, CRegistry::TYPE_BOOL), 1);
    auto fourth = list.CreateDocument();
    WriteFloatFits(manager, root, 0.f);
    fourth->SetImage(later(read(root)));
    EXPECT_EQ(fourth->m_nBaseImageState, 2);
    ASSERT_TRUE(fourth->m_pBaseImage);
    EXPECT_EQ(At(*fourth->m_pBaseImage, 0, 0), 2.f);
    ASSERT_EQ(CRegistry::Write("IO", "InheritSimplexHistory", 1, CRegistry::TYPE_BOOL), 1);

    // A null image changes nothing.
    const auto kept = fourth->m_pImage;
    fourth->SetImage(nullptr);
    EXPECT_EQ(fourth->m_pImage, kept);
}

TEST_F(DocumentLife, TheOriginalImageIsCheckedByTheDigestItsRecordNames) {
    const fs::path root = Root();
    auto image = std::make_shared<CZylImage>();
    ASSERT_EQ(CFits::Read(manager, image.get(), root, 1, 0, nullptr, CFits::Method::AUTO, 1), 0);
    const auto open = image->HistoryNode()->asOpenImageNode();
    ASSERT_TRUE(open);
    // The recorded digest is the file's SHA-1 as sha1sum computes it.
    EXPECT_EQ(open->digest(), "sha1:" + Sum("sha1sum", root));
    auto d = std::shared_ptr<CZylImage>(image->CloneWithoutImage());
    ASSERT_EQ(lumivex::execute_unary("plus", d.get(), image.get(), lumivex::ImageParameters().set("k", 1.0), nullptr),
              R::Success);

    struct Case {
        const char* name;
        std::string digest;
        bool changeFile;
        bool linked;
    };
    const std::string sha256 = "sha256:" + Sum("sha256sum", root);
    const std::string sha1 = open->digest();
    for (const Case& c : {Case{"sha1, same file", sha1, false, true}, Case{"sha256, same file", sha256, false, true},
                          Case{"sha256, changed file", sha256, true, false}}) {
        SCOPED_TRACE(c.name);
        open->set_digest(c.digest);
        auto doc = list.CreateDocument();
        doc->SetImage(d);
        ASSERT_EQ(doc->m_nBaseImageState, 3);
        // Changed after the document took the image, before the reopen.
        if (c.changeFile) WriteFloatFits(manager, root, 7.f);
        const auto base = doc->GetOriginalImage();
        ASSERT_TRUE(base);
        EXPECT_EQ(doc->m_nBaseImageState, 1);
        EXPECT_EQ(base->HistoryNode()->uuid() == open->uuid(), c.linked);
        EXPECT_EQ(At(*base, 1, 0), c.changeFile ? 8.f : 1.f);
    }
}

TEST_F(DocumentLife, InterfaceMessagesReachEveryViewInOrder) {
    prompter.newImages.push_back(lumivex::NewImageRequest{40, 30, false, {}});
    const auto doc = list.NewDocument();
    ASSERT_TRUE(doc);
    FakeView& first = *frame.ViewOf(doc.get());
    FakeView second(doc);
    first.received.clear();
    first.beginAnswer = 11;
    second.beginAnswer = 22;

    // Values keep their sign; the answer is the last view's.
    EXPECT_EQ(doc->SendToViews(-5, -1), 22);
    for (FakeView* v : {&first, &second}) {
        ASSERT_EQ(v->received.size(), 1u);
        EXPECT_EQ(v->received[0].message, lumivex::WM_REDRAW_BEGIN);
        EXPECT_EQ(static_cast<LPARAM>(v->received[0].wparam), -5);
        EXPECT_EQ(v->received[0].lparam, -1);
    }
    // The allocation kind: 0 for blocks, 1 for one block per plane or image.
    for (const auto policy : {CVmManager::AllocationPolicy::FixedSize, CVmManager::AllocationPolicy::PerPlane}) {
        auto m = MakeManager(policy);
        doc->m_pImage = std::make_shared<CZylImage>(m, DataTypeReal32, 40, 30, 1, 1.0, 0.0, 0);
        second.received.clear();
        EXPECT_EQ(doc->NotifyAllocationPolicy(), 22);
        ASSERT_EQ(second.received.size(), 1u);
        EXPECT_EQ(second.received[0].wparam, 100u);
        EXPECT_EQ(second.received[0].lparam, policy == CVmManager::AllocationPolicy::FixedSize ? 0 : 1);
    }

    // The whole image, clipped to each view's selection; nothing posted.
    first.received.clear();
    second.received.clear();
    second.selection = Rect{5, 6, 100, 20};
    doc->RedrawViews(1);
    EXPECT_EQ(first.Numbers(), (std::vector<std::uint32_t>{1034, 1029}));
    EXPECT_EQ(*first.received[1].rect, (Rect{0, 0, 40, 30}));
    EXPECT_EQ(*second.received[1].rect, (Rect{5, 6, 40, 20}));
    EXPECT_EQ(lumivex::msg::dispatch_messages(), 0u);

    // Band by band until the last band: each band is clipped and followed
    // by the posted rest while bands remain.
    first.received.clear();
    second.received.clear();
    first.bands = {Rect{0, 0, 40, 10}, Rect{0, 10, 40, 20}, Rect{0, 20, 40, 30}};
    second.bands = {Rect{0, 0, 40, 15}, Rect{0, 15, 40, 30}};
    doc->RedrawViews(0);
    (void)lumivex::msg::dispatch_messages();
    doc->RedrawViews(0);
    (void)lumivex::msg::dispatch_messages();
    doc->RedrawViews(0);
    EXPECT_EQ(lumivex::msg::dispatch_messages(), 0u);  // after the last band nothing follows
    auto drawn = [](const FakeView& v) {
        std::vector<Rect> out;
        for (const auto& r : v.received)
            if (r.rect) out.push_back(*r.rect);
        return out;
    };
    auto posted = [](const FakeView& v) {
        int n = 0;
        for (const auto& r : v.received) n += r.posted;
        return n;
    };
    EXPECT_EQ(drawn(first), (std::vector<Rect>{Rect{0, 0, 40, 10}, Rect{0, 10, 40, 20}, Rect{0, 20, 40, 30}}));
    EXPECT_EQ(posted(first), 2);
    // A view whose bands ran out draws an empty rectangle.
    EXPECT_EQ(drawn(second), (std::vector<Rect>{Rect{5, 6, 40, 15}, Rect{5, 15, 40, 20}, Rect{5, 6, 5, 6}}));
    EXPECT_EQ(posted(second), 1);
    EXPECT_EQ(first.Numbers(),
              (std::vector<std::uint32_t>{1031, 1034, 1029, 1029, 1031, 1034, 1029, 1029, 1031, 1034, 1029}));
    // Without views nothing is sent and the answers are 0.
    auto bare = list.CreateDocument();
    frame.views.erase(bare.get());
    EXPECT_EQ(bare->SendToViews(1, 1), 0);
    EXPECT_EQ(bare->NotifyAllocationPolicy(), 0);
}

}  // namespace

namespace {

using namespace doctest;

// A workflow bar and a photometry tool that the tests switch.
class FakeTools : public lumivex::DocTools {
public:
    bool HasWorkFlowBar() const override { return true; }
    bool IsWorkFlowRecording() const override { return recording; }
    bool IsWorkFlowPreviewing() const override { return previewing; }
    bool IsWorkFlowRunning() const override { return running; }
    const CLumivexDoc* WorkFlowActiveDocument() const override { return active; }
    void WorkFlowPreviewOff() override {
        previewing = false;
        ++previewOffs;
    }
    void WorkFlowRecordOff() override { recording = false; }
    void ClearWorkFlowTarget() override { ++targetClears; }
    bool PhotometryQueryCloseDocument(CLumivexDoc&) override { return allowClose; }
    void PhotometryOnCloseDocument(const CLumivexDoc* doc) override { gone.push_back(doc); }
    // Levels of its own, as the automatic level adjustment gives.
    void AutoLevel(CZylImage& image) override {
        (void)image.CImage::SetLevel(0, -1.0, 1.0);
        ++autoLevels;
    }
    int autoLevels = 0;

    bool recording = false, previewing = false, running = false, allowClose = true;
    const CLumivexDoc* active = nullptr;
    int previewOffs = 0, targetClears = 0;
    std::vector<const CLumivexDoc*> gone;
};

class DocumentTools : public DocFixture {
protected:
    void SetUp() override {
        DocFixture::SetUp();
        services.tools = &fake;
    }
    FakeTools fake;
};

TEST_F(DocumentTools, EnablingFollowsPreviewAndWorkflowStates) {
    lumivex::CDocumentList docs{services};
    frame.list = &docs;
    auto doc = docs.OpenDocumentFile(Root().string());
    ASSERT_TRUE(doc);
    struct Case {
        bool preview, recording, previewing, running, idle, inactive;
    };
    const Case cases[] = {
        {false, false, false, false, true, true},  {false, true, false, false, true, false},
        {false, false, true, false, false, false}, {false, false, false, true, false, false},
        {true, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        frame.previewOpen = c.preview;
        fake.recording = c.recording;
        fake.previewing = c.previewing;
        fake.running = c.running;
        EXPECT_EQ(doc->EnableIfIdle(), c.idle);
        EXPECT_EQ(doc->EnableIfWorkFlowInactive(), c.inactive);
        EXPECT_EQ(doc->OnUpdateFileSaveAs(), c.inactive || (c.previewing && !c.preview));
    }
    frame.previewOpen = false;
    fake.recording = fake.previewing = fake.running = false;
    frame.panelShown = true;
    EXPECT_FALSE(doc->OnUpdateFileSave());
    EXPECT_FALSE(doc->OnUpdateFileSaveAs());
    frame.panelShown = false;
    EXPECT_TRUE(doc->OnUpdateFileSave());
    frame.list = &list;
}

// A front that asks for automatic levels.
class AutoLevelFront : public lumivex::CDocFileFront {
public:
    using CDocFileFront::CDocFileFront;
    int ReadFile(const std::shared_ptr<CVmManager>& m, CZylImage* image, const std::string& name,
                 const CReadParam& param, ImageDataType type, bool* autoLevel) override {
        const int ok = CDocFileFront::ReadFile(m, image, name, param, type, autoLevel);
        // As a file without stored levels.
        image->SetOwnLevel(false);
        *autoLevel = true;
        return ok;
    }
};

TEST_F(DocumentTools, TheBaseImageKeepsTheLevelsAsRead) {
    AutoLevelFront front{&prompter, frame.MainWindow()};
    services.files = &front;
    lumivex::CDocumentList docs{services};
    frame.list = &docs;
    auto doc = docs.OpenDocumentFile(Root().string());
    ASSERT_TRUE(doc);
    EXPECT_EQ(fake.autoLevels, 1);
    EXPECT_EQ(doc->m_pImage->GetLevelMin(0), -1.0);
    EXPECT_NE(doc->m_pBaseImage->GetLevelMin(0), -1.0);
    frame.list = &list;
}

TEST_F(DocumentTools, ClosingAsksTheRecordingWorkflowAndThePhotometry) {
    lumivex::CDocumentList docs{services};
    frame.list = &docs;
    auto doc = docs.OpenDocumentFile(Root().string());
    ASSERT_TRUE(doc);
    fake.allowClose = false;
    EXPECT_FALSE(doc->CloseDocument());
    fake.allowClose = true;
    fake.active = doc.get();
    fake.recording = true;
    prompter.boxAnswers = {lumivex::kAnswerNo};
    EXPECT_FALSE(doc->CloseDocument());
    EXPECT_EQ(prompter.boxes.back(), "ワークフローを記録中です。記録を終了して画像を閉じますか？");
    EXPECT_TRUE(fake.recording);
    prompter.boxAnswers = {lumivex::kAnswerYes};
    EXPECT_TRUE(doc->CloseDocument());
    EXPECT_FALSE(fake.recording);
    EXPECT_EQ(fake.previewOffs, 1);
    EXPECT_EQ(fake.gone, (std::vector<const CLumivexDoc*>{doc.get()}));
    EXPECT_EQ(fake.targetClears, 1);  // it was the last document
    frame.list = &list;
}

TEST_F(DocumentLife, AForcedTypeIsReadWhateverTheName) {
    const fs::path dat = folder / "root.dat";
    fs::copy_file(Root(), dat);
    CReadParam options;
    options.SetFileType(ImageFileType::kFits);
    services.readOptions = &options;
    files.SetForcedType(ImageFileType::kFits);
    lumivex::CDocumentList docs{services};
    frame.list = &docs;
    auto doc = docs.OpenDocumentFile(dat.string());
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->m_ReadParam.GetFileType(), ImageFileType::kFits);
    EXPECT_GT(doc->m_pImage->GetWidth(), 0);
    EXPECT_TRUE(prompter.fileio.empty());
    // Given back, the name decides again over the options' type.
    files.SetForcedType(0);
    options.SetFileType(ImageFileType::kTiff);
    EXPECT_TRUE(docs.OpenDocumentFile(Root("named.fits").string()));
    frame.list = &list;
}

TEST_F(DocumentLife, TheDisplayImageIsTheMaskOnlyWhileTheMaskIsShown) {
    auto doc = list.OpenDocumentFile(Root().string());
    auto other = list.OpenDocumentFile(Root("m.fits", 2.f).string());
    ASSERT_TRUE(doc && other);
    std::shared_ptr<CZylImage> undo;
    EXPECT_EQ(doc->GetDisplayImage(), doc->m_pImage);
    doc->m_nShownChannel = -1;
    EXPECT_EQ(doc->GetDisplayImage(), doc->m_pImage);  // no mask
    doc->m_Mask.SetMask(doc->m_pImage, other->m_pImage);
    doc->m_Mask.SetReverse(1);
    EXPECT_EQ(doc->GetDisplayImage(), other->m_pImage);
    EXPECT_EQ(doc->GetDisplayImages(undo), other->m_pImage);
    EXPECT_FALSE(undo);
    EXPECT_EQ(doc->IsShownMaskReversed(), 1);
    doc->m_nShownChannel = 0;
    EXPECT_EQ(doc->GetDisplayImage(), doc->m_pImage);
    EXPECT_EQ(doc->GetDisplayImages(undo), doc->m_pImage);
    EXPECT_EQ(undo, doc->m_pUndoImage);
    EXPECT_EQ(doc->IsShownMaskReversed(), 0);
}

TEST_F(DocumentLife, RevertChoosesTheReadOptionsOfTheFirstRead) {
    struct Case {
        const char* maker;
        bool bayer;
        int planes;
        RawReadType expected;
    };
    // A consumer camera's image is read as it was read first; an
    // astronomical camera's keeps the options of the open.
    const Case cases[] = {
        {"Canon", true, 1, RAW_READ_RAW},
        {"Canon", false, 1, RAW_READ_GRAY},
        {"Nikon", false, 3, RAW_READ_COLOR},
        {"QHY", true, 1, RAW_READ_COLOR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maker);
        auto doc = list.OpenDocumentFile(Root().string());
        ASSERT_TRUE(doc);
        doc->m_pBaseImage->GetHeader()->SetCameraMaker(c.maker);
        doc->m_pBaseImage->SetOrgBayerImage(c.bayer);
        doc->m_pBaseImage->SetOrgPlanes(c.planes);
        doc->m_ReadParam.SetRawType(RAW_READ_COLOR);
        doc->OnResume();
        EXPECT_EQ(doc->m_ReadParam.GetRawType(), c.expected);
        EXPECT_EQ(doc->m_ReadParam.IsRawDark(), c.expected == RAW_READ_COLOR && c.bayer ? 0 : 1);
    }
}

TEST_F(DocumentLife, ACompositeDocumentIsANewColourDocument) {
    auto doc = list.OpenDocumentFile(Root().string());
    ASSERT_TRUE(doc);
    std::shared_ptr<CZylImage> image, undo;
    std::shared_ptr<CLumivexDoc> result;
    ASSERT_TRUE(doc->MakeCompositeDocument("_rgb", doc->m_pImage.get(), image, undo, result));
    ASSERT_TRUE(result && image && undo);
    EXPECT_EQ(result->GetTitle(), "root_rgb.fts");
    EXPECT_EQ(result->m_pImage, image);
    EXPECT_EQ(undo, result->GetPreviewImage());
    EXPECT_EQ(image->GetPlanes(), 3);
    // The composite writes the planes; the step that made the image records its source.
    ASSERT_TRUE(image->HistoryNode());
    EXPECT_EQ(image->HistoryNode()->name(), "to_color");
    EXPECT_EQ(result->m_nBaseImageState, 1);
    // A new image that no file holds yet: closing it asks to save it.
    EXPECT_TRUE(result->IsModified());
    // A second one takes the next free title.
    std::shared_ptr<CLumivexDoc> again;
    ASSERT_TRUE(doc->MakeCompositeDocument("_rgb", doc->m_pImage.get(), image, undo, again));
    EXPECT_EQ(again->GetTitle(), "root_rgb1.fts");
    EXPECT_EQ(list.FindByTitle("ROOT_RGB1.FTS"), again);

    // A document of a chosen size: offered the source's size and the next
    // free title; Cancel makes nothing.
    std::shared_ptr<CLumivexDoc> sized;
    prompter.newImages = {std::nullopt, lumivex::NewImageRequest{30, 20, false, {}}};
    EXPECT_FALSE(doc->MakeSizedDocument("_map", doc->m_pImage.get(), image, sized, "the map"));
    const int count = list.GetDocumentCount();
    ASSERT_TRUE(doc->MakeSizedDocument("_map", doc->m_pImage.get(), image, sized, "the map"));
    EXPECT_EQ(list.GetDocumentCount(), count + 1);
    EXPECT_EQ(prompter.offered.back().width, 16);
    EXPECT_EQ(prompter.offered.back().height, 12);
    EXPECT_EQ(prompter.offered.back().title, "root_map.fts");
    EXPECT_EQ(prompter.notes.back(), "the map");
    EXPECT_EQ(sized->m_pImage, image);
    EXPECT_EQ(image->GetWidth(), 30);
    EXPECT_EQ(image->GetHeight(), 20);
    EXPECT_EQ(image->GetPlanes(), 1);
}

}  // namespace
