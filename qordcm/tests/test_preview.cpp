// The preview scheduler with fake views handing out five bands: passes,
// the deferred OK and Cancel, the start guard, the key table and the
// questions of images that cannot be previewed.
#include "DialogFakes.h"

#include "TestSupport.h"

#include "qordcm/DialogText.h"
#include "qordcm/ImageDialogCore.h"
#include "qordcm/PreviewDialogCore.h"

#include "qorimg/ZylImage.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

using namespace dcmtest;
using lumivex::ImageDialogCore;
using lumivex::PreviewDialogCore;

// Without a block size only the swap folder and the policy are set, and limitMB is ignored. With
// one, the ratio and the available physical memory are switched off, leaving the given minimum as
// the limit.
std::shared_ptr<CVmManager> Manager(CVmManager::AllocationPolicy policy = CVmManager::AllocationPolicy::WholeImage,
                                    std::int64_t blockBytes = 0, int limitMB = 0) {
    auto c = CVmManagerConfiguration::DefaultConfiguration();
    c->vm_drive = lumivex::test::MakeTempDir("dcm-preview").string();
    if (blockBytes) {
        c->block_size = blockBytes;
        c->memory_ratio = 0;
        c->min_memory_size = limitMB;
        c->avail_phys_memory = false;
    }
    auto m = CVmManager::Create(std::move(c));
    m->SetAllocationPolicy(policy);
    return m;
}

// Images do not keep their memory manager alive; the tests do.
const std::shared_ptr<CVmManager>& DefaultManager() {
    static const auto m = Manager();
    return m;
}

// Pixels follow x + 100 * y + 7 * plane, so a value tells where it came from: (5, 4) holds 405 in
// plane 0 and 412 in plane 1. Levels start at 1 and 50 and rise by one per plane, which gives the
// restore tests known numbers.
std::shared_ptr<CZylImage> MakeImage(int w, int h, int planes,
                                     const std::shared_ptr<CVmManager>& m = DefaultManager()) {
    auto image = std::make_shared<CZylImage>(m, DataTypeReal32, w, h, planes, 1.0, 0.0, 1);
    for (int p = 0; p < planes; ++p) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) image->SetPixelGrayRaw(x, y, float(x + 100 * y + 7 * p), p);
        (void)image->SetLevel(p, 1.0 + p, 50.0 + p, 1.0);
    }
    return image;
}

// One ImageProc call as it arrived. final is 0 in a preview pass and nonzero in the run at OK.
struct Call {
    CRect rect;
    int final;
};

// A preview dialog: the image dialog core, the hooks, and a queue of the
// messages it posts to itself.
class PreviewDialog : public ImageDialogCore, public lumivex::PreviewHooks {
public:
    // The dialog hands itself over twice, as the core and as the hooks, so the scheduler's calls
    // come back to the recording overrides below.
    PreviewDialogCore preview{*this, *this};
    std::vector<Call> calls;
    int preCalls = 0;
    int starts = 0, endsOfPreview = 0;
    // Posting only raises this count. Nothing runs until Run takes a pass from it, so a test
    // decides when the passes happen.
    int posted = 0;
    std::vector<int> ends;
    std::function<void(int pump)> onPump;
    std::function<void()> onStart;
    // Runs inside ImageProc: what an operation's progress pumps meanwhile.
    std::function<void(int final)> onImageProc;
    int pumps = 0;
    bool check = true;

    using ImageDialogCore::image_;
    using ImageDialogCore::maskOnly_;
    using ImageDialogCore::otherWindow_;
    using ImageDialogCore::undo_;

    int PreImageProc(Context*, int) override { return ++preCalls, 1; }
    int ImageProc(Context* c, int final) override {
        int l, t, r, b;
        image_->NormalizeRect(c, l, t, r, b);
        // The call is recorded before the hook runs, so a hook that looks at calls.size() counts
        // the band now being processed.
        calls.push_back({CRect{l, t, r, b}, final});
        if (onImageProc) onImageProc(final);
        return 1;
    }
    void EndDialog(int r) override {
        ImageDialogCore::EndDialog(r);
        ends.push_back(r);
    }
    // Both buttons go through the scheduler, which closes at once when idle and holds the request
    // back while a pass is running.
    void OnOK() override { preview.OnOK(); }
    void OnCancel() override { preview.OnCancel(); }
    void OnPreViewStart() override {
        ++starts;
        if (onStart) onStart();
    }
    void OnPreViewEnd() override { ++endsOfPreview; }
    void PostUpdatePreview() override { ++posted; }
    void PumpMessages() override {
        // Counted before the hook, so the hook sees 1 at the first pump.
        ++pumps;
        if (onPump) onPump(pumps);
    }
    void SetPreviewCheck(bool on) override { check = on; }

    // The dialog's message loop: the posted passes, one per turn.
    void Run() {
        // The count is lowered before the pass, so a pass posted from inside it gets its own turn.
        // Once the dialog has ended, the passes still queued are not run.
        while (posted > 0 && ends.empty()) {
            --posted;
            (void)preview.OnPreView();
        }
    }
};

// A 20 x 20 image of one plane, a view with a selection of columns 2 to 17 and rows 3 to 14 (right
// and bottom are exclusive), and an empty undo image. The dialog is declared last and so destroyed
// first, while the document and view it was given still exist.
struct Bench {
    FakeMain main;
    FakeDoc doc;
    FakeView view{20, 20, 5};
    std::shared_ptr<CZylImage> image = MakeImage(20, 20, 1);
    std::shared_ptr<CZylImage> undo = std::make_shared<CZylImage>();
    PreviewDialog dlg;
    Bench() {
        doc.views.push_back(&view);
        view.hasSelection = true;
        view.selection = CRect{2, 3, 18, 15};
        dlg.Set(&doc, image, undo, nullptr, 0, 1);
    }
    // Opens the dialog up to its first paint, by which time the preview has been started once. The
    // bands are processed only when Run follows.
    void Open() {
        dlg.preview.BeginModeless();
        dlg.InitDialog();
        dlg.preview.InitPreview();
        dlg.preview.OnPaint();
    }
};

TEST(Preview, BandsAreClippedToTheSelection) {
    for (const bool maskOnly : {false, true}) {
        SCOPED_TRACE(maskOnly ? "mask only" : "selection");
        Bench s;
        s.dlg.maskOnly_ = maskOnly;
        s.Open();
        EXPECT_EQ(s.main.Count(lumivex::dcm::WM_PREVIEW_DIALOG_BEGIN), 1);
        EXPECT_EQ(s.doc.redraws, (std::vector<std::pair<int, int>>{{40, 0}}));
        s.dlg.Run();
        std::vector<CRect> expected;
        for (int b = 0; b < 5; ++b) {
            // Band b covers rows 4b to 4b + 3. Clipped to the selection, band 0 keeps only row 3,
            // giving {2, 3, 18, 4}, and band 3 ends at 15. With maskOnly_ set the selection does
            // not clip, and all five whole bands are expected.
            const CRect band{0, 4 * b, 20, 4 * b + 4};
            expected.push_back(maskOnly ? band : CRect{2, std::max(band.top, 3), 18, std::min(band.bottom, 15)});
        }
        if (!maskOnly) expected.pop_back();  // the last band lies below the selection
        ASSERT_EQ(s.dlg.calls.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(s.dlg.calls[i].rect, expected[i]) << "band " << i;
            EXPECT_EQ(s.dlg.calls[i].final, 0);
        }
        EXPECT_EQ(s.dlg.preCalls, 1);
        // Four pumps in both cases, although four bands are processed in one and five in the
        // other: the messages are pumped between the five bands and not after the last.
        EXPECT_EQ(s.dlg.pumps, 4);
        EXPECT_EQ(s.dlg.endsOfPreview, 1);
        EXPECT_EQ(s.view.updated.size(), expected.size());
        EXPECT_TRUE(s.dlg.ends.empty());
        EXPECT_FALSE(s.dlg.preview.IsRunning());
    }
}

TEST(Preview, OkDuringAPassClosesAfterTheNextPump) {
    Bench s;
    s.Open();
    // At the third pump three bands are done, which is where the count of 3 further down comes
    // from. The remaining bands are dropped in favour of the run over the whole selection.
    s.dlg.onPump = [&](int pump) {
        if (pump != 3) return;
        s.dlg.OnOK();
        s.dlg.OnOK();  // pressed twice: still one whole-image pass
        // A second pass cannot start inside this one.
        EXPECT_EQ(s.dlg.preview.OnPreView(), 0);
        // Inside the callback OK has only been noted. Ending here would close the dialog while its
        // own pass is still on the stack.
        EXPECT_TRUE(s.dlg.ends.empty()) << "the pass ends the dialog";
    };
    s.dlg.Run();
    EXPECT_EQ(s.dlg.ends, std::vector<int>{1});
    int finals = 0, bands = 0;
    for (const auto& c : s.dlg.calls) {
        if (c.final) {
            ++finals;
            EXPECT_EQ(c.rect, (CRect{2, 3, 18, 15})) << "OK processes the whole selection once";
        } else {
            ++bands;
        }
    }
    EXPECT_EQ(finals, 1);
    EXPECT_EQ(bands, 3);
    EXPECT_EQ(s.dlg.preview.PendingClose(), 1);
    EXPECT_EQ(s.dlg.GetError(), 0);
    std::vector<msg::WPARAM> pumping;
    // Other progress codes are left out, so the comparison demands exactly one switch on, followed
    // by one switch off, even though OK was pressed twice.
    for (const auto code : s.main.Codes(lumivex::WM_PROGRESS))
        if (code == lumivex::PROGRESS_PUMP_ON || code == lumivex::PROGRESS_PUMP_OFF) pumping.push_back(code);
    EXPECT_EQ(pumping, (std::vector<msg::WPARAM>{lumivex::PROGRESS_PUMP_ON, lumivex::PROGRESS_PUMP_OFF}));
    s.dlg.preview.OnDestroy();
    EXPECT_EQ(s.main.Count(lumivex::dcm::WM_PREVIEW_DIALOG_END), 1);
}

TEST(Preview, CancelTakenWhileTheLastBandIsProcessedEndsTheDialog) {
    // ESC pressed while an operation's progress pumps the events is the
    // dialog's Cancel; on the last band no pump of the pass follows to see
    // it, and the dialog must end all the same.
    Bench s;
    // Without a selection all five bands reach ImageProc. With the bench's selection there would
    // be only four calls and the hook's condition would not come true.
    s.view.hasSelection = false;
    s.Open();
    s.dlg.onImageProc = [&](int final) {
        if (final == 0 && s.dlg.calls.size() == 5) s.dlg.OnCancel();
    };
    s.dlg.Run();
    EXPECT_EQ(s.dlg.calls.size(), 5u);
    EXPECT_EQ(s.dlg.ends, std::vector<int>{ImageDialogCore::kIdCancel});
    EXPECT_FALSE(s.dlg.preview.IsRunning());
}

TEST(Preview, CancelRestoresTheSavedLevels) {
    Bench s;
    // With an undo image that has levels of its own, Cancel has two sets to restore, and both are
    // altered during the pass below.
    s.dlg.undo_ = MakeImage(20, 20, 1);  // the handler's undo copy
    s.Open();
    s.dlg.onPump = [&](int pump) {
        if (pump != 2) return;
        (void)s.image->SetLevel(0, -5.0, 500.0, 2.0);
        (void)s.dlg.GetUndoImage()->SetLevel(0, -6.0, 600.0, 3.0);
        s.dlg.OnCancel();
    };
    s.dlg.Run();
    EXPECT_EQ(s.dlg.ends, std::vector<int>{2});
    // Both images must be back at 1, 50 and 1, the levels they had when the dialog was opened, not
    // those set in the middle of the pass.
    for (const auto& image : {s.image, s.dlg.GetUndoImage()}) {
        EXPECT_DOUBLE_EQ(image->GetLevelMin(0), 1.0);
        EXPECT_DOUBLE_EQ(image->GetLevelMax(0), 50.0);
        EXPECT_DOUBLE_EQ(image->GetLevelGamma(0), 1.0);
    }
    const auto palette = s.main.Codes(lumivex::dcm::WM_CHANNEL_PALETTE_NOTIFY);
    EXPECT_EQ(palette, (std::vector<msg::WPARAM>{204, 205}));

    // A dialog on other image windows leaves the levels alone.
    Bench other;
    // Set before opening, so the dialog counts as one on other windows from the start. Cancel then
    // ends it at once, as no pass is running, and the altered maximum of 500 stays.
    other.dlg.otherWindow_ = 1;
    other.Open();
    (void)other.image->SetLevel(0, -5.0, 500.0, 2.0);
    other.dlg.OnCancel();
    EXPECT_EQ(other.dlg.ends, std::vector<int>{2});
    EXPECT_DOUBLE_EQ(other.image->GetLevelMax(0), 500.0);
    EXPECT_EQ(other.main.Count(lumivex::dcm::WM_CHANNEL_PALETTE_NOTIFY), 0);
}

TEST(Preview, StartNeverNests) {
    Bench s;
    Bench second;
    // Two more starts are tried from inside the first, one on the same dialog and one on another.
    // Both must be ignored, because the guard is shared by all dialogs.
    s.dlg.onStart = [&] {
        s.dlg.preview.StartPreView();
        second.dlg.preview.StartPreView();
        EXPECT_TRUE(PreviewDialogCore::IsStarting());
    };
    s.Open();
    EXPECT_EQ(s.dlg.starts, 1);
    EXPECT_EQ(second.dlg.starts, 0);
    EXPECT_FALSE(PreviewDialogCore::IsStarting());
    // Once the first start has returned, the guard is down again and the other dialog can start.
    second.dlg.preview.StartPreView();
    EXPECT_EQ(second.dlg.starts, 1);
}

TEST(Preview, KeyTable) {
    // A modifier value of 1 is CTRL, and 5 adds a further one to it, which turns Up and Down from
    // message 1036 into 1035. Of the 1035 keys only those with parameter 2 start the preview
    // again; the 1036 keys do so in every row, the letters in none.
    struct Row {
        int key;
        unsigned mods;
        std::uint32_t message;
        msg::WPARAM wParam;
        bool restarts;
    } rows[] = {
        {lumivex::kKeyLeft, 1, 1036, 1, true},
        {lumivex::kKeyRight, 1, 1036, 2, true},
        {lumivex::kKeyUp, 1, 1036, 4, true},
        {lumivex::kKeyUp, 5, 1035, 1, false},
        {lumivex::kKeyDown, 1, 1036, 8, true},
        {lumivex::kKeyDown, 5, 1035, 2, true},
        {lumivex::kKeyPadPlus, 1, 1035, 1, false},
        {lumivex::kKeyPlus, 1, 1035, 1, false},
        {lumivex::kKeyPadMinus, 1, 1035, 2, true},
        {lumivex::kKeyMinus, 1, 1035, 2, true},
        {'S', 1, 1045, 1, false},
        {'A', 1, 1045, 2, false},
        {'X', 1, 1045, 4, false},
        {'Z', 1, 1045, 8, false},
        {'W', 1, 1045, 16, false},
        {'Q', 1, 1045, 32, false},
    };
    // What the views get besides the redraw that a restart begins.
    const auto keyMessages = [](const FakeView& v) {
        // A restart sends its own redraw message to the same views. Leaving it out makes the count
        // below one for each key, whether it restarts or not.
        std::vector<Sent> out;
        for (const auto& m : v.other)
            if (m.message != lumivex::dcm::WM_REDRAW_BEGIN) out.push_back(m);
        return out;
    };
    for (const auto& r : rows) {
        Bench s;
        s.dlg.preview.SetPreView(1);
        // Taken after the preview is switched on, so only starts caused by the key are counted.
        const int before = s.dlg.starts;
        EXPECT_TRUE(s.dlg.preview.PreviewTranslateKey(r.key, r.mods, true)) << r.key;
        const auto got = keyMessages(s.view);
        ASSERT_EQ(got.size(), 1u) << r.key;
        EXPECT_EQ(got[0].message, r.message) << r.key;
        EXPECT_EQ(got[0].wParam, r.wParam) << r.key;
        EXPECT_EQ(s.dlg.starts - before, r.restarts ? 1 : 0) << r.key;
        // The release is reported as handled, so nobody else acts on it, but it sends nothing: the
        // view still has one message.
        EXPECT_TRUE(s.dlg.preview.PreviewTranslateKey(r.key, r.mods, false)) << "key up consumed";
        EXPECT_EQ(keyMessages(s.view).size(), 1u);
    }
    Bench s;
    EXPECT_FALSE(s.dlg.preview.PreviewTranslateKey('S', 0, true)) << "without CTRL";
    EXPECT_FALSE(s.dlg.preview.PreviewTranslateKey('B', 1, true));
    EXPECT_TRUE(s.view.other.empty());

    // The main window may name another document as the target.
    FakeDoc target;
    FakeView targetView{20, 20, 5};
    target.views.push_back(&targetView);
    // With a target named, the key goes to that document's views and the dialog's own view gets
    // nothing.
    s.main.previewTarget = &target;
    EXPECT_TRUE(s.dlg.preview.PreviewTranslateKey('S', 1, true));
    EXPECT_TRUE(s.view.other.empty());
    EXPECT_EQ(targetView.other.size(), 1u);
}

TEST(Preview, QuestionsForImagesThatCannotBePreviewed) {
    // Blocks far below the image and a small memory limit swap most of it
    // out: 7108 asks to run without preview.
    {
        Bench s;
        // The image needs 512 * 1024 * 4 bytes, 2 MiB, against a limit of 1, in blocks of 4096
        // bytes.
        const auto swapping = Manager(CVmManager::AllocationPolicy::FixedSize, 4096, 1);
        auto big = MakeImage(512, 1024, 1, swapping);
        // The test means nothing if the image fits, so it stops here in that case.
        ASSERT_FALSE(big->IsOnMemory());
        s.dlg.Set(&s.doc, big, s.undo, nullptr, 0, 1);
        Prompter prompter({lumivex::IDYES});
        s.Open();
        ASSERT_EQ(prompter.texts.size(), 1u);
        EXPECT_EQ(prompter.texts[0], lumivex::dcm::LoadString(lumivex::dcm::IDS_NOT_ON_MEMORY));
        // Yes means going on without a preview: the mode and the check box are both cleared, and
        // no pass is begun.
        EXPECT_EQ(s.dlg.preview.IsPreView(), 0);
        EXPECT_FALSE(s.dlg.check);
        EXPECT_TRUE(s.doc.redraws.empty()) << "no preview starts";
    }
    // An undo copy that cannot be made stops the preview with 7239.
    {
        Bench s;
        // The blank image has a size but no pixels, so there is nothing an undo copy could be made
        // from.
        auto blank = std::make_shared<CZylImage>();
        blank->SetWidth(20);
        blank->SetHeight(20);
        blank->SetPlanes(1);
        s.dlg.Set(&s.doc, blank, s.undo, nullptr, 0, 1);
        Prompter prompter;
        s.Open();
        s.dlg.Run();
        ASSERT_EQ(prompter.texts.size(), 1u);
        EXPECT_EQ(prompter.texts[0], lumivex::dcm::LoadString(lumivex::dcm::IDS_PREVIEW_NO_MEMORY));
        EXPECT_EQ(s.dlg.preview.IsPreView(), 0);
        EXPECT_FALSE(s.dlg.check);
        // The end hook runs although no band was processed, so a dialog that prepared something at
        // the start can still undo it.
        EXPECT_EQ(s.dlg.endsOfPreview, 1);
        EXPECT_TRUE(s.dlg.calls.empty());
        // OK then refuses to process a blank source.
        prompter.texts.clear();
        s.dlg.OnOK();
        // After the refusal the dialog stays open: no end code is recorded.
        EXPECT_TRUE(s.dlg.ends.empty());
        EXPECT_EQ(prompter.texts, std::vector<std::string>{lumivex::dcm::LoadString(lumivex::dcm::IDS_OUT_OF_MEMORY)});
    }
}

TEST(Preview, OkAfterAPlaneChangeRestoresInTheImagesKind) {
    Bench s;
    // The undo copy has one plane while the image now has three, as after a dialog that turned
    // grey into colour.
    s.dlg.undo_ = MakeImage(20, 20, 1);
    auto colour = MakeImage(20, 20, 3);
    s.dlg.image_ = colour;
    s.view.hasSelection = false;
    s.dlg.OnOK();
    EXPECT_EQ(s.dlg.ends, std::vector<int>{1});
    // Restoring must not bring back the undo copy's single plane. The pixel (5, 4) is then 405 in
    // all three planes, where the colour image's own planes 1 and 2 held 412 and 419.
    ASSERT_EQ(colour->GetPlanes(), 3);
    // Every plane starts from the grey undo pixels.
    for (int p = 0; p < 3; ++p) EXPECT_FLOAT_EQ(colour->GetPixelGrayRaw(5, 4, p), float(5 + 400));
}

}  // namespace

namespace {

// A small image's sampling grid is the whole image: one rectangle, then the
// band passes prepare again.
TEST(Preview, HistogramPreviewOfASmallImage) {
    Bench s;
    s.dlg.preview.SetUseDialogHistogram(1);
    s.Open();
    s.dlg.Run();
    ASSERT_FALSE(s.dlg.calls.empty());
    // The histogram run covers the whole image and ignores the selection; the band that follows is
    // clipped to it again. Each of the two runs has its own PreImageProc, hence the count of 2.
    EXPECT_EQ(s.dlg.calls[0].rect, (CRect{0, 0, 20, 20}));
    EXPECT_EQ(s.dlg.calls[1].rect, (CRect{2, 3, 18, 4}));
    EXPECT_EQ(s.dlg.preCalls, 2);
    const auto palette = s.main.Codes(lumivex::dcm::WM_CHANNEL_PALETTE_NOTIFY);
    EXPECT_NE(std::find(palette.begin(), palette.end(), lumivex::dcm::kPaletteHistogramDone), palette.end());
}

}  // namespace

namespace {

// Turning the preview off puts the unprocessed pixels back and redraws.
TEST(Preview, TurningThePreviewOffRestoresTheImage) {
    // Writes -1 over each processed rectangle, a value MakeImage cannot produce, so a processed
    // pixel is easy to tell from a restored one.
    struct Writing : PreviewDialog {
        int ImageProc(Context* c, int final) override {
            (void)PreviewDialog::ImageProc(c, final);
            int l, t, r, b;
            image_->NormalizeRect(c, l, t, r, b);
            for (int y = t; y < b; ++y)
                for (int x = l; x < r; ++x) image_->SetPixelGrayRaw(x, y, -1.f, 0);
            return 1;
        }
    };
    FakeMain main;
    FakeDoc doc;
    FakeView view{20, 20, 5};
    doc.views.push_back(&view);
    auto image = MakeImage(20, 20, 1);
    auto undo = MakeImage(20, 20, 1);
    Writing dlg;
    dlg.Set(&doc, image, undo, nullptr, 0, 1);
    dlg.preview.BeginModeless();
    dlg.InitDialog();
    dlg.preview.InitPreview();
    dlg.preview.OnPaint();
    dlg.Run();
    EXPECT_EQ(image->GetPixelGrayRaw(5, 5, 0), -1.f);
    // Opening and the pass may already have updated the document, so only the difference is
    // compared.
    const int updates = doc.updates;
    // The mode is switched off first, and OnChkPreview then acts on it. The pixel goes from -1
    // back to the undo copy's 505.
    dlg.preview.SetPreView(0);
    dlg.preview.OnChkPreview();
    EXPECT_EQ(image->GetPixelGrayRaw(5, 5, 0), undo->GetPixelGrayRaw(5, 5, 0));
    EXPECT_EQ(doc.updates, updates + 1);
}

}  // namespace

namespace {

// A large image is previewed for the histogram through its sampling grid:
// every sampled pixel alone, with the messages pumped after each row.
TEST(Preview, HistogramPreviewOfTheSampledPixels) {
    Bench s;
    auto big = MakeImage(2048, 1536, 1);
    int columns = 0, lines = 0;
    ASSERT_TRUE(big->GetHistogramCull(&columns, &lines));
    // Makes sure the grid is coarser than the image. Otherwise this would be the small image's
    // case, with a single rectangle.
    ASSERT_LT(columns, 2048);
    s.dlg.Set(&s.doc, big, s.undo, nullptr, 0, 1);
    s.dlg.preview.SetUseDialogHistogram(1);
    s.dlg.preview.SetPreView(1);
    // Called directly, without opening the dialog or running passes, so no band calls mix with the
    // sampled ones.
    s.dlg.preview.CalcHistogram();
    ASSERT_EQ(s.dlg.calls.size(), std::size_t(columns) * lines);
    EXPECT_EQ(s.dlg.pumps, lines);
    const auto& xs = big->GetHistogramCullXRef();
    const auto& ys = big->GetHistogramCullYRef();
    // Three samples stand for the rest: the first, the fourth of the second row and the last.
    // Calls go row by row, so index columns + 3 means column 3 of row 1, and the rectangle is one
    // pixel wide and high.
    for (std::size_t i : {std::size_t(0), std::size_t(columns) + 3, s.dlg.calls.size() - 1}) {
        const CRect r = s.dlg.calls[i].rect;
        EXPECT_EQ(r, (CRect{xs[i % columns], ys[i / columns], xs[i % columns] + 1, ys[i / columns] + 1})) << i;
    }
    EXPECT_EQ(s.dlg.preCalls, 1);
}

}  // namespace

namespace {

// What a pass writes into the header: a finished preview pass's never
// reaches the result, the run at OK's stays, also when OK is taken inside
// a preview pass (an operation's progress pumps the events).
TEST(Preview, OnlyTheRunAtOkWritesTheResultsHeader) {
    struct Noting : PreviewDialog {
        int ImageProc(Context* c, int final) override {
            // The card is added before the base call, whose hook may press OK. The interrupted
            // pass has therefore already written its card when OK arrives.
            image_->GetHeader()->Add(final ? "HISTORY the run at OK" : "HISTORY a preview pass");
            return PreviewDialog::ImageProc(c, final);
        }
    };
    struct Row {
        const char* what;
        bool selection;  // else the whole image
        bool okInsideAPass;
    };
    const Row rows[] = {
        {"the whole image", false, false},
        {"a selection", true, false},
        {"the whole image, OK inside a pass", false, true},
    };
    for (const Row& r : rows) {
        FakeMain main;
        FakeDoc doc;
        FakeView view{20, 20, 5};
        view.hasSelection = r.selection;
        view.selection = CRect{2, 3, 18, 15};
        doc.views.push_back(&view);
        auto image = MakeImage(20, 20, 1);
        image->GetHeader()->Add("OBJECT  = 'M42'");
        Noting dlg;
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 0, 1);
        bool pressed = false;
        // OK is pressed in the first preview band only. Without the two conditions the hook would
        // press it again in later bands and in the run at OK itself.
        if (r.okInsideAPass)
            dlg.onImageProc = [&](int final) {
                if (final || pressed) return;
                pressed = true;
                dlg.OnOK();
            };
        dlg.preview.BeginModeless();
        dlg.InitDialog();
        dlg.preview.InitPreview();
        dlg.preview.OnPaint();
        dlg.Run();
        // In the other rows the pass has finished by now, so OK starts its run from an idle
        // dialog.
        if (!r.okInsideAPass) dlg.OnOK();
        EXPECT_EQ(dlg.ends, std::vector<int>{1}) << r.what;
        // A finished pass over the whole image adds one card for each of its five bands, and none
        // of them may be left: only the original card and the one from OK remain.
        std::vector<std::string> cards;
        for (int i = 0; i < image->GetHeader()->GetCount(); ++i) cards.push_back(image->GetHeader()->GetAt(i));
        // The pass that OK interrupted had written its card before.
        if (r.okInsideAPass)
            EXPECT_EQ(cards.back(), "HISTORY the run at OK") << r.what;
        else
            EXPECT_EQ(cards, (std::vector<std::string>{"OBJECT  = 'M42'", "HISTORY the run at OK"})) << r.what;
    }
}

}  // namespace
