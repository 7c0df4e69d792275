// Batches of opened files against the real status-bar model: the progress
// sequence, ESC after the current file, the load question once per raw
// kind, files already open; and the command rules of the application.
#include "lumivex/AppCommands.h"
#include "lumivex/FrameRules.h"
#include "lumivex/OpenBatch.h"

#include "qorcim/Image.h"
#include "qorcim/Progress.h"
#include "qorcim/VmManager.h"
#include "qorcim/ProgressReceiver.h"
#include "qorios/ImageReaders.h"
#include "qorios/ReadParam.h"
#include "qorios/ZylImageIO.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace lumivex;

namespace {

constexpr const char* kIdle = "ヘルプを表示するには [F1] を押してください。";

class FakeHost : public OpenBatchHost {
public:
    ProgressReceiverModel model{kIdle};
    std::vector<int> codes;
    std::vector<std::string> created;
    std::vector<std::string> activated;
    std::vector<std::string> asked;  // "kind:file"
    std::set<std::string> open;
    std::set<std::string> refuse;  // load questions cancelled for these files
    std::string escapeDuring;      // ESC is held while this file reads
    bool escDown = false;

    FakeHost() {
        model.set_escape_key_probe([this] { return escDown; });
    }
    int Progress(int code, const char* text) override {
        codes.push_back(code);
        return static_cast<int>(model.handle(static_cast<msg::WPARAM>(code), reinterpret_cast<msg::LPARAM>(text)));
    }
    bool ActivateIfOpen(const std::string& path) override {
        if (!open.count(path)) return false;
        activated.push_back(path);
        return true;
    }
    bool AskRawLoadSettings(int kind, const std::string& path, int) override {
        asked.push_back(std::to_string(kind) + ":" + path);
        return !refuse.count(path);
    }
    bool CreateDocument(const std::string& path) override {
        // The read reports as the file front does.
        (void)Progress(PROGRESS_BEGIN, "読み込み");
        escDown = path == escapeDuring;
        codes.push_back(PROGRESS_POS);
        (void)model.handle(PROGRESS_POS, 50);
        escDown = false;
        (void)Progress(PROGRESS_END, nullptr);
        created.push_back(path);
        open.insert(path);
        return true;
    }
    void OpenMovie(const std::string& path) override { created.push_back("movie:" + path); }
    // The options each forced file was given ("type:file").
    std::vector<std::string> forced;
    std::vector<CReadParam> forcedOptions;
    bool CreateDocumentAs(const std::string& path, const CReadParam& options) override {
        forced.push_back(std::to_string(options.GetFileType()) + ":" + path);
        forcedOptions.push_back(options);
        return CreateDocument(path);
    }
    // The Photo CD and byte-image questions: the file's answer, or a cancel
    // for the refused ones ("pcd:file", "raw:file").
    std::map<std::string, int> resolution;
    bool AskPcdResolution(const std::string& path, CReadParam& options) override {
        asked.push_back("pcd:" + path);
        if (refuse.count(path)) return false;
        options.SetPcdResolution(resolution.count(path) ? resolution[path] : 3);
        return true;
    }
    bool AskByteImageLayout(const std::string& path, CReadParam& options) override {
        asked.push_back("raw:" + path);
        if (refuse.count(path)) return false;
        options.SetWidth(64);
        options.SetHeight(48);
        options.SetBitsPixel(DataTypeInt16);
        return true;
    }
};

TEST(OpenBatch, DropOfFiveStopsAfterTheFileDuringWhichEscWasPressed) {
    FakeHost host;
    unsigned mask = 0xFF;
    const BatchResult r = RunDropBatch(host, {"1.fits", "2.fits", "3.fits", "4.fits", "5.fits"}, mask);
    // ESC before the batch enabled cancelling does nothing; here it comes
    // during the second file.
    host.escapeDuring = "";
    EXPECT_EQ(mask, 0u) << "the mask is cleared at every drop";
    EXPECT_EQ(r.opened, 5);

    FakeHost esc;
    esc.escapeDuring = "2.fits";
    const BatchResult e = RunDropBatch(esc, {"1.fits", "2.fits", "3.fits", "4.fits", "5.fits"}, mask);
    EXPECT_TRUE(e.escaped);
    EXPECT_EQ(esc.created, (std::vector<std::string>{"1.fits", "2.fits"}));
    EXPECT_EQ(esc.model.status_text(), kIdle) << "the status text returns to the idle prompt";
    EXPECT_FALSE(esc.model.text_frozen());
    EXPECT_EQ(esc.model.cancel_flag(), 0) << "the end of the batch clears the cancel flag";
    // The first file's part of the sequence, the file front's own codes
    // between 8 and 11.
    const std::vector<int> head(esc.codes.begin(), esc.codes.begin() + 12);
    EXPECT_EQ(head, (std::vector<int>{5, 9, 6, 4, 5, 7, 8, 0, 1, 2, 11, 6}));
    const std::vector<int> tail(esc.codes.end() - 3, esc.codes.end());
    EXPECT_EQ(tail, (std::vector<int>{6, 4, 10}));
}

TEST(OpenBatch, WhileFrozenTheBatchTextStaysOverTheReadersTexts) {
    FakeHost host;
    std::string seen;
    host.model.set_observer([&] {
        if (host.model.active()) seen = host.model.status_text();
    });
    (void)RunOpenBatch(host, {"a.fits", "b.fits"});
    EXPECT_EQ(seen, BatchProgressText(2, 2));
    EXPECT_EQ(BatchProgressText(3, 12), "ファイル読み込み中 (ESC：キャンセル) - 3/12");
}

TEST(OpenBatch, LoadQuestionOncePerRawKindAndCancelEndsTheBatch) {
    FakeHost host;
    const BatchResult r = RunOpenBatch(host, {"a.nef", "b.NEF", "c.arw", "d.nef", "e.arw", "f.cr2", "g.cr3"});
    EXPECT_EQ(r.opened, 7);
    EXPECT_EQ(host.asked, (std::vector<std::string>{"15:a.nef", "21:c.arw", "16:f.cr2"}));

    // A second batch starts with an empty mask.
    FakeHost again;
    again.refuse = {"b.dng"};
    const BatchResult c = RunOpenBatch(again, {"a.fits", "b.dng", "c.fits"});
    EXPECT_TRUE(c.refused);
    EXPECT_EQ(again.created, (std::vector<std::string>{"a.fits"}));
    EXPECT_EQ(again.model.status_text(), kIdle);

    // A single file: no batch text, only the question's 7 and 8.
    FakeHost one;
    (void)RunOpenBatch(one, {"x.fits"});
    EXPECT_EQ(one.codes, (std::vector<int>{7, 8, 0, 1, 2}));
}

// Every TIFF counts as holding camera raw data while a case runs.
class TiffRawEverywhere {
public:
    TiffRawEverywhere() : saved_(ImageReaders::GetCameraRawChecks()) {
        CameraRawChecks checks = saved_;
        checks.checkTiffRaw = [](const std::filesystem::path&) { return 1; };
        ImageReaders::SetCameraRawChecks(checks);
    }
    ~TiffRawEverywhere() { ImageReaders::SetCameraRawChecks(saved_); }

private:
    CameraRawChecks saved_;
};

TEST(OpenBatch, ForcedTypeGivesEveryFileFreshOptionsOfThatType) {
    const TiffRawEverywhere raw;
    // Without a forced type the names decide, and a TIFF is a raw file.
    FakeHost plain;
    (void)RunOpenBatch(plain, {"a.tif", "b.fits"});
    EXPECT_EQ(plain.asked, (std::vector<std::string>{"16:a.tif"}));
    EXPECT_TRUE(plain.forced.empty());

    // As FITS: the TIFF is no raw file, every name's own type is replaced.
    FakeHost fits;
    fits.open = {"open.fits"};
    const BatchResult r = RunOpenBatch(fits, {"a.tif", "b.dat", "c.nef", "open.fits"}, ImageFileType::kFits);
    EXPECT_EQ(r.opened, 4);
    EXPECT_TRUE(fits.asked.empty()) << "the chosen type, not the name, decides the raw question";
    EXPECT_EQ(fits.forced, (std::vector<std::string>{"3:a.tif", "3:b.dat", "3:c.nef"}));
    EXPECT_EQ(fits.activated, (std::vector<std::string>{"open.fits"}));
    const CReadParam fresh;
    for (const CReadParam& o : fits.forcedOptions) {
        EXPECT_EQ(o.GetWidth(), fresh.GetWidth());
        EXPECT_EQ(o.GetPcdResolution(), fresh.GetPcdResolution());
        EXPECT_EQ(o.IsBottomUp(), fresh.IsBottomUp());
        EXPECT_EQ(o.GetRawDarkImage(), nullptr);
    }

    // As TIFF: only now is a TIFF tested for raw data, whatever its name;
    // a raw TIFF is asked and read as the Canon kind, once per batch.
    FakeHost tiff;
    (void)RunOpenBatch(tiff, {"a.fits", "b.tif"}, ImageFileType::kTiff);
    EXPECT_EQ(tiff.asked, (std::vector<std::string>{"16:a.fits"}));
    EXPECT_EQ(tiff.forced, (std::vector<std::string>{"16:a.fits", "16:b.tif"}));

    // As a camera-raw type: that type's question, whatever the name.
    FakeHost nef;
    nef.refuse = {"b.jpg"};
    const BatchResult n = RunOpenBatch(nef, {"b.jpg", "c.jpg"}, ImageFileType::kNef);
    EXPECT_TRUE(n.refused);
    EXPECT_EQ(nef.asked, (std::vector<std::string>{"15:b.jpg"}));
    EXPECT_TRUE(nef.created.empty());
}

TEST(OpenBatch, PhotoCdUnsignedFitsAndByteImageOpens) {
    // Photo CD: each file not open is asked; a cancel skips only that file;
    // the resolution chosen reaches the read options of type 13. Several
    // files show the batch's progress, the question between 7 and 8.
    FakeHost pcd;
    pcd.open = {"/cd/open.pcd"};
    pcd.refuse = {"/cd/b.pcd"};
    pcd.resolution = {{"/cd/a.pcd", 1}, {"/cd/c.pcd", 2}};
    const BatchResult r = RunPhotoCdOpen(pcd, {"/cd/a.pcd", "/cd/b.pcd", "/cd/open.pcd", "/cd/c.pcd"});
    EXPECT_EQ(r.handled, 4);
    EXPECT_EQ(r.opened, 3);
    EXPECT_TRUE(r.refused);
    EXPECT_FALSE(r.escaped);
    EXPECT_EQ(pcd.asked, (std::vector<std::string>{"pcd:/cd/a.pcd", "pcd:/cd/b.pcd", "pcd:/cd/c.pcd"}));
    EXPECT_EQ(pcd.forced, (std::vector<std::string>{"13:/cd/a.pcd", "13:/cd/c.pcd"}));
    ASSERT_EQ(pcd.forcedOptions.size(), 2u);
    EXPECT_EQ(pcd.forcedOptions[0].GetPcdResolution(), 1);
    EXPECT_EQ(pcd.forcedOptions[1].GetPcdResolution(), 2);
    EXPECT_EQ(pcd.activated, (std::vector<std::string>{"/cd/open.pcd"}));
    ASSERT_GE(pcd.codes.size(), 2u);
    EXPECT_EQ(pcd.codes[0], PROGRESS_LOCK_TEXT);
    EXPECT_EQ(pcd.codes[1], PROGRESS_ENABLE_CANCEL);
    EXPECT_EQ(pcd.codes.back(), PROGRESS_DISABLE_CANCEL);
    EXPECT_EQ(std::count(pcd.codes.begin(), pcd.codes.end(), PROGRESS_SAVE_TEXT), 3);

    // Unsigned FITS: no question, type 12, and files already open are only
    // brought to the front.
    FakeHost usf;
    usf.open = {"/d/b.fits"};
    const BatchResult u = RunUnsignedFitsOpen(usf, {"/d/a.fits", "/d/b.fits"});
    EXPECT_EQ(u.opened, 2);
    EXPECT_TRUE(usf.asked.empty());
    EXPECT_EQ(std::count(usf.codes.begin(), usf.codes.end(), PROGRESS_LOCK_TEXT), 0);
    EXPECT_EQ(usf.forced, (std::vector<std::string>{"12:/d/a.fits"}));

    // Byte images: the layout question for each, a cancel skips the file,
    // the answered layout is read as type 14.
    FakeHost raw;
    raw.refuse = {"/d/skip.raw"};
    const BatchResult b = RunByteImageOpen(raw, {"/d/skip.raw", "/d/frame.raw"});
    EXPECT_EQ(b.opened, 1);
    EXPECT_TRUE(b.refused);
    EXPECT_EQ(raw.asked, (std::vector<std::string>{"raw:/d/skip.raw", "raw:/d/frame.raw"}));
    EXPECT_EQ(raw.forced, (std::vector<std::string>{"14:/d/frame.raw"}));
    ASSERT_EQ(raw.forcedOptions.size(), 1u);
    EXPECT_EQ(raw.forcedOptions[0].GetWidth(), 64);
    EXPECT_EQ(raw.forcedOptions[0].GetBitsPixel(), DataTypeInt16);
    EXPECT_EQ(std::count(raw.codes.begin(), raw.codes.end(), PROGRESS_ENABLE_CANCEL), 0);
}

// Names that are no regular file (named pipes without a writer, a folder)
// are asked no load, resolution or layout question, which would only come
// before the open's refusal; each goes straight to its open.
TEST(OpenBatch, WhatIsNoRegularFileIsAskedNothing) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("lumivex-open-batch-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "folder.nef");
    const std::string cr3 = (dir / "x.cr3").string(), tif = (dir / "x.tif").string(), pcd = (dir / "x.pcd").string(),
                      raw = (dir / "x.raw").string(), folder = (dir / "folder.nef").string();
    for (const std::string& pipe : {cr3, tif, pcd, raw}) ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0) << pipe;
    for (const std::string& name : {cr3, tif, folder}) EXPECT_EQ(RawLoadKind(name), 0) << name;
    EXPECT_EQ(RawLoadKindAs(tif, ImageFileType::kTiff), 0);
    EXPECT_EQ(RawLoadKindAs(cr3, ImageFileType::kCrw), 0);

    FakeHost host;
    const BatchResult r = RunOpenBatch(host, {cr3, folder, tif});
    EXPECT_TRUE(host.asked.empty()) << host.asked.front();
    EXPECT_EQ(host.created, (std::vector<std::string>{cr3, folder, tif}));
    EXPECT_FALSE(r.refused);
    unsigned mask = 0;
    FakeHost drop;
    (void)RunDropBatch(drop, {cr3, folder}, mask);
    EXPECT_TRUE(drop.asked.empty());
    EXPECT_EQ(drop.created, (std::vector<std::string>{cr3, folder}));
    FakeHost special;
    (void)RunPhotoCdOpen(special, {pcd});
    (void)RunByteImageOpen(special, {raw});
    EXPECT_TRUE(special.asked.empty()) << special.asked.front();
    EXPECT_EQ(special.forced, (std::vector<std::string>{"13:" + pcd, "14:" + raw}));
    std::filesystem::remove_all(dir);
}

TEST(OpenBatch, OpenFilesAreOnlyActivatedAndPathsKeepTheirCase) {
    FakeHost host;
    host.open = {"/d/M31.fits"};
    unsigned mask = 0;
    const BatchResult r = RunDropBatch(host, {"/d/M31.fits", "/d/m31.fits"}, mask);
    EXPECT_EQ(r.opened, 2);
    EXPECT_EQ(host.activated, (std::vector<std::string>{"/d/M31.fits"}));
    EXPECT_EQ(host.created, (std::vector<std::string>{"/d/m31.fits"}));

    // The single-file path: the mask persists across calls until the next
    // drop; a cancelled question is the only false result.
    FakeHost single;
    single.refuse = {"r2.nef", "r3.nef"};
    EXPECT_TRUE(OpenSingleFile(single, "r1.nef", 1, mask));
    EXPECT_TRUE(OpenSingleFile(single, "r2.nef", 1, mask)) << "NEF was asked already";
    EXPECT_EQ(mask, RawTypeBit(15));
    mask = 0;
    EXPECT_FALSE(OpenSingleFile(single, "r3.nef", 1, mask));
    EXPECT_TRUE(OpenSingleFile(single, "clip.mov", 1, mask));
    EXPECT_EQ(single.created.back(), "movie:clip.mov");
}

TEST(AppCommands, RecentEntriesTitlesAndFigures) {
    struct Tag {
        const char* entry;
        const char* path;
        int type, resolution;
    };
    const Tag tags[] = {{"/a/b.fits<USF>", "/a/b.fits", 12, 0},   {"/a/p.pcd<PCD-16M>", "/a/p.pcd", 13, 1},
                        {"/a/p.pcd<PCD-0>", "/a/p.pcd", 13, 3},   {"/a/p.pcd<PCD-16P>", "/a/p.pcd", 13, 5},
                        {"/a/plain.fits", "/a/plain.fits", 0, 0}, {"<USF>", "<USF>", 0, 0},
                        {"/a/x<PCD-9>", "/a/x<PCD-9>", 0, 0}};
    for (const Tag& t : tags) {
        const RecentEntry e = GetFileNameAndPrm(t.entry);
        EXPECT_EQ(e.path, t.path) << t.entry;
        EXPECT_EQ(e.type, t.type) << t.entry;
        EXPECT_EQ(e.pcdResolution, t.resolution) << t.entry;
    }

    const std::pair<std::uint64_t, const char*> figures[] = {{0, "0KB"},
                                                             {1023, "0KB"},
                                                             {1024 * 1000, "1,000KB"},
                                                             {999999ull * 1024, "999,999KB"},
                                                             {1000000ull * 1024, "976MB"},
                                                             {5ull << 40, "5,242,880MB"}};
    for (const auto& [bytes, text] : figures) EXPECT_EQ(FormatMemoryFigure(bytes), text) << bytes;
    EXPECT_EQ(ImagesThatFit(100, 40, 20), 3u);
    EXPECT_EQ(ImagesThatFit(40, 40, 20), 0u);
    EXPECT_EQ(ImagesThatFit(100, 0, 0), 0u);

    // No documents: 0 used, in kilobytes, and no in-memory count.
    AboutFacts none;
    none.installed = 8ull << 30;
    none.forImages = 4ull << 30;
    const std::string empty = AboutText(none);
    EXPECT_NE(empty.find("使用中の画像メモリ: 0KB"), std::string::npos) << empty;
    EXPECT_NE(empty.find("実装メモリ: 8,192MB"), std::string::npos) << empty;
    EXPECT_NE(empty.find("メモリ上に開ける画像: -"), std::string::npos) << empty;
    // One 1000 x 1000 float image: 4 MB + 3 MB display used, 11 MB more a
    // further one.
    AboutFacts one = none;
    one.documents = 1;
    one.used = DocumentMemory(4000000, 1000, 1000);
    one.activeNeed = ActiveImageNeed(4000000, 1000, 1000);
    EXPECT_EQ(one.used, 7000000u);
    EXPECT_EQ(one.activeNeed, 11000000u);
    const std::string text = AboutText(one);
    EXPECT_NE(text.find("使用中の画像メモリ: 6,835KB"), std::string::npos) << text;
    EXPECT_NE(text.find("メモリ上に開ける画像: 389枚"), std::string::npos) << text;
    EXPECT_TRUE(SameTitle("New1.FTS", "new1.fts"));
    EXPECT_FALSE(SameTitle("New1.fts", "New1.fts "));
}

// A document's share of the image memory counts every image it holds: its
// image and display, the base its history replays from and its mask.
TEST(AppCommands, DocumentMemoryCountsBaseAndMaskImages) {
    const auto manager = CVmManager::Create(CVmManagerConfiguration::DefaultConfiguration());
    const CImage image(manager, DataTypeReal32, 100, 50, 3, 1.0, 0.0, true);  // 60,000 bytes
    const CImage base(manager, DataTypeReal32, 100, 50, 3, 1.0, 0.0, true);   // 60,000
    const CImage mask(manager, DataTypeInt8, 100, 50, 1, 1.0, 0.0, false);    // 5,000
    const CImage empty;
    struct Case {
        const CImage *image, *base, *mask;
        std::uint64_t used;
    } cases[] = {
        {&image, nullptr, nullptr, 60000 + 15000},
        {&image, &base, nullptr, 60000 + 15000 + 60000},
        {&image, &base, &mask, 60000 + 15000 + 60000 + 5000},
        {&image, &empty, &empty, 60000 + 15000},
        {&empty, &base, &mask, 0},
        {nullptr, &base, nullptr, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(DocumentMemory(c.image, c.base, c.mask), c.used);
}

// Paste as new over the frame's title rule: a cancelled name question
// leaves the next title as it was.
TEST(AppCommands, PasteAsNewCancelTakesTheTitleBack) {
    struct Host : PasteAsNewHost {
        int counter = 1;
        std::set<std::string> open = {"New1.fts"};
        bool answer = false;
        bool clipboard = false;
        std::vector<std::string> asked, made, warnings;
        std::string NextTitle() override {
            return NewDocumentTitle(counter, [this](const std::string& t) {
                for (const std::string& o : open)
                    if (SameTitle(o, t)) return false;
                return true;
            });
        }
        void TakeBackTitle() override { --counter; }
        bool AskName(std::string& name) override {
            asked.push_back(name);
            return answer;
        }
        bool OpenClipboardDocument(const std::string& name) override {
            if (clipboard) made.push_back(name);
            return clipboard;
        }
        void Warn(const std::string& text) override { warnings.push_back(text); }
    } host;
    EXPECT_FALSE(RunPasteAsNew(host));
    EXPECT_FALSE(RunPasteAsNew(host));
    EXPECT_EQ(host.asked, (std::vector<std::string>{"New2.fts", "New2.fts"}));
    host.answer = true;
    EXPECT_FALSE(RunPasteAsNew(host));
    EXPECT_EQ(host.warnings, std::vector<std::string>{ClipboardFailedText()});
    host.clipboard = true;
    EXPECT_TRUE(RunPasteAsNew(host));
    EXPECT_EQ(host.made, std::vector<std::string>{"New3.fts"}) << "the failed paste kept its title";
}

TEST(AppCommands, BusyFrameRefusesCommands) {
    struct Row {
        int id;
        FrameState state;
        bool enabled;
    };
    FrameState idle;
    FrameState panel;
    panel.panelShown = true;
    FrameState running;
    running.progressRunning = true;
    FrameState dialog;
    dialog.processingDialog = true;
    FrameState docs;
    docs.documents = 2;
    docs.activeChild = true;
    FrameState docsBusy = docs;
    docsBusy.workflowActive = true;
    const Row rows[] = {
        {57601, idle, true},      {57601, panel, false},    {57601, running, false}, {23017, idle, false},
        {23017, docs, true},      {23017, docsBusy, false}, {57665, panel, true},    {57665, dialog, false},
        {57665, docsBusy, false}, {57620, running, false},  {57620, idle, true},     {57637, idle, false},
        {22791, idle, false},     {22931, idle, false},     {22931, docs, true},     {22931, docsBusy, true},
        {22827, docs, true},      {22827, docsBusy, false},
    };
    for (const Row& r : rows) EXPECT_EQ(IsAppCommandEnabled(r.id, r.state), r.enabled) << r.id;
}

}  // namespace
