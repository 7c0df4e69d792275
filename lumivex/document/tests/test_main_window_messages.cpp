// The main window's message table over fake documents and a fake workflow
// bar.
#include "DocTestSupport.h"

#include "lumivex/MainWindowMessages.h"

#include <tuple>

namespace {

using namespace doctest;
using lumivex::MainWindowMessages;

// The queries answer from public fields that a test sets, and what the table writes to the bar
// lands in fields the test can read back.
class Bar : public lumivex::IWorkFlowBar {
public:
    bool IsInitialized() const override { return initialised; }
    bool IsRecWorkFlow() const override { return recording; }
    bool IsPreviewChecked() const override { return preview; }
    bool IsProcessing() const override { return processing; }
    Rect GetSelectionRect() const override { return rect; }
    bool GetSelectionReverse() const override { return reverse; }
    bool GetSelectionInnerMask() const override { return inner; }
    void SetSelectionParam(int r, double f) override { param = {r, f}; }
    void SetMask(const std::u16string& n, unsigned a, unsigned b) override {
        maskName = n;
        first = a;
        second = b;
    }
    // Returns the same three fields that SetMask fills, so a test may seed them directly and check
    // the unpacking apart from the packing.
    void GetMask(std::u16string& n, unsigned& a, unsigned& b) const override {
        n = maskName;
        a = first;
        b = second;
    }
    void TurnOffRecPreview() override { ++recPreviewOffs; }
    int recPreviewOffs = 0;
    bool initialised = true, recording = false, preview = false, processing = false;
    Rect rect{};
    bool reverse = false, inner = false;
    std::pair<int, double> param{-1, 0.0};
    std::u16string maskName;
    unsigned first = 0, second = 0;
};

class Messages : public DocFixture {
protected:
    // For messages the table must handle: an empty result is a test failure. The -99 then returned
    // cannot be taken for the -1 by which the table refuses a document.
    LPARAM Send(std::uint32_t m, WPARAM w = 0, LPARAM l = 0) {
        const auto r = table.Handle(m, w, l);
        EXPECT_TRUE(r) << m;
        return r ? *r : -99;
    }
    // The table gets a document as an integer holding a CLumivexDocInterface pointer. The
    // static_cast has to come first, because the address of that base part may differ from the
    // address of the whole document and reinterpret_cast would not adjust it.
    static WPARAM Of(CLumivexDoc& doc) { return reinterpret_cast<WPARAM>(static_cast<CLumivexDocInterface*>(&doc)); }
    // Declared before table, because members are built in declaration order and table is
    // constructed with bar.
    Bar bar;
    MainWindowMessages table{list, frame, prompter, bar};
};

TEST(WorkFlowQueries, FollowTheBarsState) {
    struct Case {
        bool init, rec, preview, processing;
        bool recording, previewing, running;
    };
    // An uninitialised bar answers no to all three whatever its other flags say. In the second row
    // recording and preview are both set, and recording wins: previewing is then false.
    const Case cases[] = {
        {false, true, true, true, false, false, false},
        {true, true, true, false, true, false, false},
        {true, false, true, false, false, true, false},
        {true, false, false, true, false, false, true},
    };
    for (const Case& c : cases) {
        Bar b;
        b.initialised = c.init;
        b.recording = c.rec;
        b.preview = c.preview;
        b.processing = c.processing;
        EXPECT_EQ(lumivex::IsWorkFlowRecording(b), c.recording);
        EXPECT_EQ(lumivex::IsWorkFlowPreviewing(b), c.previewing);
        EXPECT_EQ(lumivex::IsWorkFlowRunning(b), c.running);
    }
}

TEST_F(Messages, TheRecordedSelectionOrTheWholeImage) {
    // Only a plain, non-empty rectangle is handed out. In the first row 30 and 10 change places,
    // as do 40 and 20; the second has left and right both 10, so no width, and gives the whole 64
    // by 48 image like the reversed and inner-mask rows.
    struct Case {
        Rect recorded;
        bool reverse, inner;
        Rect expected;
    };
    const Case cases[] = {
        {{30, 40, 10, 20}, false, false, {10, 20, 30, 40}},  // normalised
        {{10, 20, 10, 40}, false, false, {0, 0, 64, 48}},    // empty
        {{1, 2, 3, 4}, true, false, {0, 0, 64, 48}},         // reversed
        {{1, 2, 3, 4}, false, true, {0, 0, 64, 48}},         // inner mask
    };
    // Width first, then height. The message carries the address of this array in lParam and the
    // address of the result in wParam.
    const std::int32_t size[2] = {64, 48};
    for (const Case& c : cases) {
        bar.rect = c.recorded;
        bar.reverse = c.reverse;
        bar.inner = c.inner;
        // Filled with -1, which no row expects, so a message that leaves the result unwritten is
        // noticed.
        Rect out{-1, -1, -1, -1};
        EXPECT_EQ(Send(1034, reinterpret_cast<WPARAM>(&out), reinterpret_cast<LPARAM>(size)), 0);
        EXPECT_EQ(out, c.expected);
    }
}

TEST_F(Messages, MaskPairsArePackedAndUnpacked) {
    const std::u16string name = u"mask.fits";
    // One lParam carries two numbers: the low 16 bits go to first and the high 16 bits to second.
    // (7 << 16) | 9 therefore arrives as 9 and 7.
    EXPECT_EQ(Send(1160, reinterpret_cast<WPARAM>(name.c_str()), (7 << 16) | 9), 0);
    EXPECT_EQ(bar.maskName, name);
    EXPECT_EQ(bar.first, 9u);
    EXPECT_EQ(bar.second, 7u);
    // With no name in wParam, this message leaves the bar's mask name empty.
    EXPECT_EQ(Send(1179, 0, (2 << 16) | 1), 0);
    EXPECT_TRUE(bar.maskName.empty());
    bar.maskName = u"m";
    bar.first = 3;
    bar.second = 5;
    std::u16string got;
    std::uint32_t pair = 0;
    EXPECT_EQ(Send(1162, reinterpret_cast<WPARAM>(&got), reinterpret_cast<LPARAM>(&pair)), 0);
    EXPECT_EQ(got, u"m");
    // The same layout on the way back: second 5 in the high half and first 3 in the low half make
    // 327683.
    EXPECT_EQ(pair, 5u * 65536u + 3u);
}

TEST_F(Messages, ABatchRunTurnsTheRecordingPreviewOff) {
    EXPECT_EQ(Send(1198, 1, 2), 0);
    EXPECT_EQ(bar.recPreviewOffs, 1);
}

TEST_F(Messages, DocumentMessagesNeedAnOpenDocument) {
    auto doc = list.OpenDocumentFile(Root().string());
    ASSERT_TRUE(doc);
    FakeView& view = *frame.ViewOf(doc.get());
    // A live document that the list never opened. Each message must refuse it just as it refuses
    // null, so the table has to look the pointer up in the list and not merely test it for zero.
    CLumivexDoc stranger{services};
    for (const std::uint32_t m : {1153u, 1154u, 1155u, 1156u, 1157u, 1165u, 1168u, 1200u, 1206u}) {
        EXPECT_EQ(Send(m, 0), -1) << m;
        EXPECT_EQ(Send(m, Of(stranger)), -1) << m;
    }
    // Compared as a difference, since opening the document may already have fitted the view.
    const int fits = view.fits;
    EXPECT_EQ(Send(1157, Of(*doc)), 0);
    EXPECT_EQ(view.fits, fits + 1);
    doc->m_bLevelBaseInvalid = 0;
    EXPECT_EQ(Send(1206, Of(*doc)), 0);
    EXPECT_EQ(doc->m_bLevelBaseInvalid, 1);
    // 1142 works on the workflow's document with the kind in wParam.
    EXPECT_EQ(Send(1142, 1), -1);
    // The same message failed just above; only naming the workflow's document changes the answer
    // from -1 to 1. That the undo image is then filled shows the work was done on this document.
    table.SetWorkFlowDocument(doc.get());
    EXPECT_EQ(Send(1142, 1), 1);
    EXPECT_FALSE(doc->m_pUndoImage->IsEmpty());
    // The MDI client's activation: the next frame, or the document's.
    EXPECT_EQ(Send(0x0224), 0);
    // The refused document must leave no trace: activations below holds just two entries, null for
    // the next frame and the open document.
    EXPECT_EQ(Send(0x0222, Of(stranger)), -1);
    EXPECT_EQ(Send(0x0222, Of(*doc)), 0);
    EXPECT_EQ(frame.activations, (std::vector<const CLumivexDoc*>{nullptr, doc.get()}));
    // Messages of other tables are left to the window.
    EXPECT_FALSE(table.Handle(1029, 0, 0));
}

TEST_F(Messages, MaskUsersAreAskedAboutAndReleased) {
    auto doc = list.OpenDocumentFile(Root("a.fits").string());
    auto user = list.OpenDocumentFile(Root("b.fits").string());
    ASSERT_TRUE(doc && user);
    const std::u16string op = u"反転";
    // No image uses this one as its mask yet, so the answer is 2 without a question. A null
    // document gives the same.
    EXPECT_EQ(Send(1166, Of(*doc), reinterpret_cast<LPARAM>(op.c_str())), 2);
    EXPECT_EQ(Send(1166, 0, 0), 2);
    // Makes the first document's image the mask of the second, which is the state the question is
    // about.
    user->m_Mask.SetMask(user->m_pImage, doc->m_pImage);
    prompter.boxAnswers = {lumivex::kAnswerYes};
    EXPECT_EQ(Send(1166, Of(*doc), reinterpret_cast<LPARAM>(op.c_str())), lumivex::kAnswerYes);
    // Exactly one box in total, so the two requests made before the mask was set asked nothing.
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0],
              "マスクとして参照されている画像に反転を行うことはできません。\nマスクを解除しますか？");
    // Answering yes only returns the answer; the mask stays until the separate message 1167
    // releases it.
    EXPECT_TRUE(user->m_Mask.HaveWindowMask());
    EXPECT_EQ(Send(1167, Of(*doc)), 0);
    EXPECT_FALSE(user->m_Mask.HaveWindowMask());
    EXPECT_EQ(Send(1167, 0), 0);
}

TEST_F(Messages, AWorkFlowPreviewGetsTheSelectionAndMaskBack) {
    using lumivex::SelectionType;
    auto doc = list.OpenDocumentFile(Root("a.fits").string());
    auto other = list.OpenDocumentFile(Root("b.fits").string());
    ASSERT_TRUE(doc && other);
    // Captures doc by reference and reads it at each call, so the same lambda gives the state
    // before, during and after the preview as one comparable tuple: four edges, the shape, and the
    // first element of the image selection.
    const auto selected = [&doc] {
        CRect r{};
        EXPECT_TRUE(doc->m_Selection.GetRect(&r));
        return std::make_tuple(r.left, r.top, r.right, r.bottom, doc->m_Selection.GetShape(),
                               std::get<0>(doc->m_ImageSelection.GetSelection()));
    };
    const CRect before{1, 1, 3, 3};
    doc->m_Selection.SetFromRect(doc.get(), SelectionType::BOX, before);
    const auto saved = selected();
    // An end without a start has nothing to give back.
    EXPECT_EQ(Send(1159, Of(*doc)), 0);
    EXPECT_EQ(selected(), saved);
    for (const std::uint32_t m : {1158u, 1159u}) EXPECT_EQ(Send(m, 0), -1) << m;

    EXPECT_EQ(Send(1158, Of(*doc)), 0);
    // The start message keeps its three copies in the document itself; the end message is expected
    // to empty all three again.
    ASSERT_TRUE(doc->m_pSavedSelection && doc->m_pSavedImageSelection && doc->m_pSavedMask);
    // What the preview draws meanwhile is replaced, and a mask it made goes
    // (it no longer holds the other window's image).
    doc->m_Selection.SetFromRect(doc.get(), SelectionType::ELLIPSE, CRect{0, 0, 2, 4});
    doc->m_Mask.SetMask(doc->m_pImage, other->m_pImage);
    // Counted while the mask still holds the other image, so the drop by one after the end message
    // proves that the mask let go of it and not just that it reports none.
    const long held = other->m_pImage.use_count();
    EXPECT_EQ(Send(1159, Of(*doc)), 0);
    EXPECT_EQ(selected(), saved);
    EXPECT_EQ(std::get<4>(saved), SelectionType::BOX);
    EXPECT_FALSE(doc->m_Mask.HaveMask());
    EXPECT_EQ(other->m_pImage.use_count(), held - 1);
    EXPECT_FALSE(doc->m_pSavedSelection || doc->m_pSavedImageSelection || doc->m_pSavedMask);

    // A mask present at the start comes back; a second start replaces the
    // first copies.
    doc->m_Mask.SetMask(doc->m_pImage, other->m_pImage);
    // Set to 1 so that the check at the end can tell whether the flag returns together with the
    // mask.
    doc->m_Mask.SetReverse(1);
    EXPECT_EQ(Send(1158, Of(*doc)), 0);
    // The first start saved the box; the selection is now cleared before the second start. The end
    // must therefore give back no selection at all, whereas a kept first copy would bring the box
    // back.
    doc->m_Selection.Clear();
    EXPECT_EQ(Send(1158, Of(*doc)), 0);
    // Deletes the mask and draws a new box, so that both differ from the saved state and the end
    // message has something to undo.
    doc->m_Mask.DeleteMask();
    doc->m_Selection.SetFromRect(doc.get(), SelectionType::BOX, before);
    EXPECT_EQ(Send(1159, Of(*doc)), 0);
    EXPECT_EQ(doc->m_Selection.GetState(), CSelectionEx::kStateNone);
    EXPECT_TRUE(doc->m_ImageSelection.IsNoSelection());
    EXPECT_TRUE(doc->m_Mask.HaveWindowMask());
    EXPECT_EQ(doc->m_Mask.GetReverse(), 1);
    // The restored mask refers to the very image of the other document, not to a copy of it.
    EXPECT_EQ(doc->m_Mask.GetZylImage(), other->m_pImage);
}

}  // namespace

TEST_F(Messages, ThePaletteLevelMemoryIsTheDocumentsAndSurvivesAPreviewDialog) {
    auto doc = list.OpenDocumentFile(Root("levels.fits").string());
    ASSERT_TRUE(doc);
    CZylImage& image = *doc->m_pImage;
    // Before anything is saved, both groups carry no memory flag and report the range 0 to 1.
    for (int g = 0; g < 2; ++g) {
        EXPECT_EQ(doc->HasLevelMemory(g), 0);
        EXPECT_EQ(doc->LevelMemory().Min(g, 0), 0.0);
        EXPECT_EQ(doc->LevelMemory().Max(g, 2), 1.0);
    }
    // Saves 10 to 200, moves the image to 50 to 60, then restores. The image has to show 10 and
    // 200 again, which could not come from its current levels.
    ASSERT_TRUE(image.SetLevel(0, 10.0, 200.0));
    doc->SaveLevelMemory(0, false);
    doc->SetLevelMemoryFlag(0, true);
    ASSERT_TRUE(image.SetLevel(0, 50.0, 60.0));
    doc->RestoreLevelMemory(0, false);
    EXPECT_EQ(image.GetLevelMin(0), 10.0);
    EXPECT_EQ(image.GetLevelMax(0), 200.0);
    EXPECT_EQ(doc->LevelMemory().Max(1, 0), 1.0);  // the mask's group is apart

    // 204 saves the memory; what happens after is undone by 205.
    EXPECT_EQ(Send(1185, 204, Of(*doc)), 0);
    // Overwrites everything the saved state holds: the group 0 memory becomes 1 to 2 and both
    // flags are swapped. After 205 the memory must read 10 to 200 again, with flag 0 set and flag
    // 1 clear.
    ASSERT_TRUE(image.SetLevel(0, 1.0, 2.0));
    doc->SaveLevelMemory(0, false);
    doc->SetLevelMemoryFlag(0, false);
    doc->SetLevelMemoryFlag(1, true);
    EXPECT_EQ(Send(1185, 205, Of(*doc)), 0);
    EXPECT_EQ(doc->HasLevelMemory(0), 1);
    EXPECT_EQ(doc->HasLevelMemory(1), 0);
    EXPECT_EQ(doc->LevelMemory().Min(0, 0), 10.0);
    EXPECT_EQ(doc->LevelMemory().Max(0, 0), 200.0);

    // A document that is not open is never reached; the other requests are
    // the palette's.
    CLumivexDoc stranger{services};
    stranger.SetLevelMemoryFlag(0, true);
    // Unlike the messages that answer -1, this one returns 0 for a document that is not open, so
    // the result says nothing about whether it was found. The flag that stays 1 is what shows it
    // was left alone.
    EXPECT_EQ(Send(1185, 205, Of(stranger)), 0);
    EXPECT_EQ(Send(1185, 204, 0), 0);
    EXPECT_EQ(stranger.HasLevelMemory(0), 1);
    // Calls Handle directly, because Send would report the expected empty result as a failure.
    for (const WPARAM w : {201u, 202u, 203u, 206u}) EXPECT_FALSE(table.Handle(1185, w, Of(*doc))) << w;
    doc->ResetPaletteLevels();
    EXPECT_EQ(doc->HasLevelMemory(0), 0);
    EXPECT_EQ(doc->LevelMemory().Min(0, 0), 0.0);
}

TEST_F(Messages, AColourImagesThreePlanesComeBackEachAsSaved) {
    CZylImage colour(manager, DataTypeReal32, 4, 3, 3, 1.0, 0.0, 0);
    // Each plane gets its own pair, so a memory that kept one pair for all planes, or mixed them
    // up, would fail.
    const double mins[] = {5.0, 7.0, 11.0}, maxs[] = {100.0, 300.0, 500.0};
    for (int p = 0; p < 3; ++p) ASSERT_TRUE(colour.SetLevel(p, mins[p], maxs[p]));
    lumivex::PaletteLevelMemory memory;
    memory.Save(1, &colour);
    // An unknown group must be ignored: the restore of group 1 and the untouched group 0 are
    // checked after it.
    memory.Save(7, &colour);  // no such group
    ASSERT_TRUE(colour.SetLevel(-1, 0.0, 1.0));
    memory.Restore(1, &colour);
    for (int p = 0; p < 3; ++p) {
        EXPECT_EQ(colour.GetLevelMin(p), mins[p]) << p;
        EXPECT_EQ(colour.GetLevelMax(p), maxs[p]) << p;
        // Saving to group 1 leaves group 0 at its starting minimum of 0 for every plane.
        EXPECT_EQ(memory.Min(0, p), 0.0) << p;
    }
}
