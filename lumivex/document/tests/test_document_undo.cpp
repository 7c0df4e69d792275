// One level of undo: the kinds of undo data, undo and redo by exchanging
// the images, the pen and level branches and the undo command's state.
#include "DocTestSupport.h"

#include "qorcim/ImageHistoryNode.h"

namespace {

using namespace doctest;

// One command serves both directions, so both captions carry the same shortcut, and the tests read
// the caption to learn which way the next exchange goes.
constexpr const char* kUndo = "元に戻す(&U)\tCtrl+Z";
constexpr const char* kRedo = "やり直し(&U)\tCtrl+Z";

// Workflow state that a test can switch by hand. With the three flags at false the workflow does
// not block the undo command.
class WorkflowTools : public lumivex::DocTools {
public:
    bool IsWorkFlowRecording() const override { return recording; }
    bool IsWorkFlowPreviewing() const override { return previewing; }
    bool IsWorkFlowRunning() const override { return running; }
    bool recording = false, previewing = false, running = false;
};

// Fixture whose documents live in their own list, so that they see the workflow flags above.
class Undo : public DocFixture {
protected:
    void SetUp() override {
        DocFixture::SetUp();
        // The tools go into the services before the list is built from them.
        services.tools = &workflow;
        docs = std::make_unique<lumivex::CDocumentList>(services);
        frame.list = docs.get();
    }
    void TearDown() override {
        // The frame gets the base fixture's list back before this one is destroyed, or it would
        // keep a dangling pointer.
        frame.list = &list;
        docs.reset();
        (void)CRegistry::Write("General", "UndoDefault", 2, CRegistry::TYPE_INT);  // the default for the next test
        DocFixture::TearDown();
    }
    std::shared_ptr<CLumivexDoc> Open(const std::string& name = "root.fits") {
        auto doc = docs->OpenDocumentFile(Root(name).string());
        EXPECT_TRUE(doc);
        return doc;
    }
    // A left-right flip as the flip command runs after PrepareUndo(0): from
    // the undo image into the image.
    static void Flip(CLumivexDoc& doc) {
        // The source is the undo image, so PrepareUndo(0) must have run first. In a 16 pixel wide
        // image column 5 lands in column 10.
        CZylImage& src = *doc.m_pUndoImage;
        CZylImage& dst = *doc.m_pImage;
        for (int y = 0; y < src.GetHeight(); ++y)
            for (int x = 0; x < src.GetWidth(); ++x)
                dst.SetPixelGrayRaw(src.GetWidth() - 1 - x, y, src.GetPixelGrayRaw(x, y, 0), 0);
    }
    // The test images hold x + 100 * y, so pixel (5, 7) is 705. With a width below 100 no two
    // pixels share a value, and a misplaced pixel is noticed. An image without pixels passes.
    static bool IsOriginal(const CZylImage& image) {
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x)
                if (At(image, x, y) != float(x + 100 * y)) return false;
        return true;
    }
    // Expects the mirrored pattern: at width 16, pixel (5, 7) must hold 16 - 1 - 5 + 700 = 710.
    static bool IsFlipped(const CZylImage& image) {
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x)
                if (At(image, x, y) != float(image.GetWidth() - 1 - x + 100 * y)) return false;
        return true;
    }

    WorkflowTools workflow;
    std::unique_ptr<lumivex::CDocumentList> docs;
};

TEST_F(Undo, AFlipIsUndoneAndRedoneByExchangingTheImageObjects) {
    auto doc = Open();
    CZylImage* const first = doc->m_pImage.get();
    // The undo image object exists before the first preparation and is reused, so its address can
    // be followed through the exchanges.
    CZylImage* const saved = doc->m_pUndoImage.get();
    ASSERT_EQ(doc->PrepareUndo(0), 1);
    // The image object now holds a blank image of the same shape.
    EXPECT_EQ(doc->m_pImage.get(), first);
    EXPECT_EQ(doc->m_pImage->GetWidth(), 16);
    EXPECT_EQ(doc->m_pImage->GetHeight(), 12);
    // The original value here is 705, so 0 shows that the pixels moved to the undo image.
    EXPECT_EQ(At(*doc->m_pImage, 5, 7), 0.f);
    EXPECT_TRUE(IsOriginal(*doc->m_pUndoImage));
    Flip(*doc);
    EXPECT_EQ(doc->OnUpdateEditUndo().text, kUndo);
    EXPECT_TRUE(doc->OnUpdateEditUndo().enabled);

    FakeView& view = *frame.ViewOf(doc.get());
    // Opening the document may already have counted, so only the differences from here on are
    // checked.
    const int updates = view.updates, fits = view.fits, titles = frame.titleUpdates;
    // The two objects trade places each time. Even steps are undos and show the original in the
    // saved object, odd steps are redos and show the flip in the first one.
    const CZylImage* expected[] = {saved, first, saved};
    const char* texts[] = {kRedo, kUndo, kRedo};
    for (int i = 0; i < 3; ++i) {
        doc->OnEditUndo();
        EXPECT_EQ(doc->m_pImage.get(), expected[i]) << i;
        EXPECT_EQ(doc->OnUpdateEditUndo().text, texts[i]) << i;
        EXPECT_TRUE(i % 2 == 0 ? IsOriginal(*doc->m_pImage) : IsFlipped(*doc->m_pImage)) << i;
    }
    EXPECT_EQ(view.updates - updates, 3);
    EXPECT_EQ(view.fits - fits, 3);
    EXPECT_EQ(frame.titleUpdates - titles, 3);
    // A grey image stays grey: the bitmap is not rebuilt.
    EXPECT_EQ(view.dibs, 0);
}

TEST_F(Undo, ALevelChangeAfterAFlipUndoesTheLevelsNotTheFlip) {
    auto doc = Open();
    ASSERT_EQ(doc->PrepareUndo(0), 1);
    Flip(*doc);
    CZylImage* const flipped = doc->m_pImage.get();
    const double min0 = doc->m_pImage->GetLevelMin(0), max0 = doc->m_pImage->GetLevelMax(0);

    ASSERT_EQ(doc->PrepareUndo(4), 1);
    ASSERT_TRUE(doc->m_pImage->SetLevel(0, 10.0, 500.0, 1.5));
    // The result is 1 when the image objects were exchanged. Here only levels change hands, so it
    // is 0 and the image pointer stays the same.
    EXPECT_EQ(doc->Undo(1), 0);
    EXPECT_EQ(doc->m_pImage.get(), flipped);
    EXPECT_TRUE(IsFlipped(*doc->m_pImage));
    // The levels come back in single precision, so the expected value is rounded through float as
    // well. The 10.0 and 1.5 below are exact in float and need no rounding.
    EXPECT_DOUBLE_EQ(doc->m_pImage->GetLevelMin(0), double(float(min0)));
    EXPECT_DOUBLE_EQ(doc->m_pImage->GetLevelMax(0), double(float(max0)));
    EXPECT_EQ(doc->OnUpdateEditUndo().text, kRedo);
    // The redo brings the tried levels back.
    EXPECT_EQ(doc->Undo(1), 0);
    EXPECT_DOUBLE_EQ(doc->m_pImage->GetLevelMin(0), 10.0);
    EXPECT_DOUBLE_EQ(doc->m_pImage->GetLevelGamma(0), 1.5);

    // A cancelled level dialog leaves the flip as the undo data.
    ASSERT_EQ(doc->PrepareUndo(4), 1);
    doc->RevertToUndo();
    // Reverting dropped only the level data. The result 1 and the other image object show that the
    // flip is what gets undone.
    EXPECT_EQ(doc->Undo(1), 1);
    EXPECT_NE(doc->m_pImage.get(), flipped);
    EXPECT_TRUE(IsOriginal(*doc->m_pImage));
}

TEST_F(Undo, TheLevelUndoExchangesTheParametersOfTheSameHistoryNode) {
    auto doc = Open();
    Plus(*doc, 3.0);
    ASSERT_EQ(doc->PrepareUndo(4), 1);
    const auto node = doc->m_pImage->HistoryNode();
    ASSERT_TRUE(node);
    ASSERT_EQ(node->name(), "plus");
    // The parameter is changed in place after the preparation, so the saved value 3 must be a
    // separate copy.
    node->params().set("k", 9.0);
    // Fetches the node anew on each call, so the value is the one the image has after the
    // exchange.
    const auto k = [&] { return doc->m_pImage->HistoryNode()->params().get("k").as_float64(); };
    EXPECT_EQ(doc->Undo(1), 0);
    EXPECT_DOUBLE_EQ(k(), 3.0);
    EXPECT_EQ(doc->Undo(1), 0);
    EXPECT_DOUBLE_EQ(k(), 9.0);
    EXPECT_EQ(doc->Undo(1), 0);
    EXPECT_DOUBLE_EQ(k(), 3.0);
}

TEST_F(Undo, CancelledCopiesAndDialogKindsLeaveNothingToUndo) {
    for (const int kind : {1, 2}) {
        auto doc = Open("root" + std::to_string(kind) + ".fits");
        // The flip first gives the command something to undo. Preparing kind 1 or 2 replaces that
        // data, so after the cancel not even the flip can be undone.
        ASSERT_EQ(doc->PrepareUndo(0), 1);
        Flip(*doc);
        ASSERT_TRUE(doc->OnUpdateEditUndo().enabled);
        ASSERT_EQ(doc->PrepareUndo(kind), 1);
        // Kind 1 copies the current, flipped image into the undo image, kind 2 leaves it empty.
        EXPECT_EQ(doc->m_pUndoImage->IsEmpty(), kind == 2) << kind;
        if (kind == 1) {
            EXPECT_TRUE(IsFlipped(*doc->m_pUndoImage));
        }
        doc->RevertToUndo();
        EXPECT_TRUE(IsFlipped(*doc->m_pImage)) << kind;
        EXPECT_FALSE(doc->OnUpdateEditUndo().enabled) << kind;
        // With nothing to undo the result is also 0, so 0 alone does not tell a level or pen
        // exchange from no action.
        EXPECT_EQ(doc->Undo(1), 0) << kind;
    }
}

TEST_F(Undo, DiscardingAFailedResultBringsTheSavedImageAndForgetsIt) {
    auto doc = Open();
    ASSERT_EQ(doc->PrepareUndo(0), 1);
    Flip(*doc);
    CZylImage* const saved = doc->m_pUndoImage.get();
    // The argument 0 discards instead of exchanging: the flipped result is not kept for a redo.
    EXPECT_EQ(doc->Undo(0), 1);
    EXPECT_EQ(doc->m_pImage.get(), saved);
    EXPECT_TRUE(IsOriginal(*doc->m_pImage));
    // The pointer stays valid and only the content is empty, so later code can use the object
    // without a null check.
    ASSERT_TRUE(doc->m_pUndoImage);
    EXPECT_TRUE(doc->m_pUndoImage->IsEmpty());
    EXPECT_FALSE(doc->OnUpdateEditUndo().enabled);
    // The next preparation works as before.
    EXPECT_EQ(doc->PrepareUndo(1), 1);
    EXPECT_TRUE(IsOriginal(*doc->m_pUndoImage));
}

TEST_F(Undo, TheSettingKindFollowsUndoDefault) {
    struct Case {
        int setting;
        bool blankImage, undoEmpty;
    };
    // 0 swaps with a blank image, 2 leaves the undo image to the dialog, an
    // unknown value keeps nothing and changes nothing.
    const Case cases[] = {{0, true, false}, {2, false, true}, {9, false, false}};
    int n = 0;
    for (const Case& c : cases) {
        auto doc = Open("kind" + std::to_string(++n) + ".fits");
        // A filled undo image makes the rows distinguishable: setting 2 must empty it, while
        // setting 9 must leave it filled.
        ASSERT_EQ(doc->PrepareUndo(1), 1);  // something to lose
        ASSERT_EQ(CRegistry::Write("General", "UndoDefault", c.setting, CRegistry::TYPE_INT), 1);
        EXPECT_EQ(doc->PrepareUndo(5), 1) << c.setting;
        // Kind 5 is replaced by the setting's value, even by an unknown one.
        EXPECT_EQ(doc->m_nUndoKind, c.setting);
        EXPECT_EQ(At(*doc->m_pImage, 5, 7) == 0.f, c.blankImage) << c.setting;
        EXPECT_EQ(doc->m_pUndoImage->IsEmpty(), c.undoEmpty) << c.setting;
    }
}

TEST_F(Undo, PenStrokesAreUndoneAndRedonePixelByPixel) {
    auto doc = Open();
    // The pen in the foreground colour paints the display value of v.
    const auto paint = [&](int x, int y, float v) {
        const float lo = float(doc->m_pImage->GetLevelMin(0)), hi = float(doc->m_pImage->GetLevelMax(0));
        // Inverts the display scaling, which needs hi above lo. With levels 0 and 1000, for
        // example, 700 becomes the colour 178.5. The round trip through float is why the later
        // checks allow 0.01.
        const float c = (v - lo) * 255.f / (hi - lo);
        doc->m_PenView.SetColor(c, c, c, 0);
        doc->m_PenView.SetPenType(0);
        doc->m_PenView.SetPixel(doc.get(), doc->m_pImage.get(), CPoint{x, y});
    };
    ASSERT_EQ(doc->PrepareUndo(3), 1);
    paint(2, 3, 700.f);
    ASSERT_EQ(doc->PrepareUndo(3), 1);  // a second stroke adds to the list
    // The same pixel is painted twice. Its original value is 302, so the undo must not stop at the
    // 700 in between, and the redo must end at 800.
    paint(2, 3, 800.f);
    paint(4, 1, 900.f);
    EXPECT_TRUE(doc->OnUpdateEditUndo().enabled);
    EXPECT_EQ(doc->Undo(1), 0);
    EXPECT_TRUE(IsOriginal(*doc->m_pImage));
    EXPECT_EQ(doc->Undo(1), 0);
    EXPECT_NEAR(At(*doc->m_pImage, 2, 3), 800.f, 0.01f);
    EXPECT_NEAR(At(*doc->m_pImage, 4, 1), 900.f, 0.01f);
    // After the undo command was used the next stroke starts a new list.
    ASSERT_EQ(doc->PrepareUndo(3), 1);
    // The new list is empty until a pixel is drawn, so the preparation alone does not enable the
    // command.
    EXPECT_FALSE(doc->m_PenView.EnableUndo());
    EXPECT_FALSE(doc->OnUpdateEditUndo().enabled);
}

TEST_F(Undo, GreyAndColourExchangesRebuildTheFirstViewsBitmap) {
    auto doc = Open();
    ASSERT_EQ(doc->PrepareUndo(0), 1);
    // The conversion reads the grey image kept for undo, so the two images now differ in plane
    // count and each exchange changes it.
    ASSERT_TRUE(doc->m_pImage->ToColor(doc->m_pUndoImage.get(), 1));
    ASSERT_EQ(doc->m_pImage->GetPlanes(), 3);
    FakeView& view = *frame.ViewOf(doc.get());
    doc->OnEditUndo();
    EXPECT_EQ(doc->m_pImage->GetPlanes(), 1);
    EXPECT_EQ(view.dibs, 1);
    doc->OnEditUndo();
    EXPECT_EQ(doc->m_pImage->GetPlanes(), 3);
    EXPECT_EQ(view.dibs, 2);
}

TEST_F(Undo, AnotherDocumentsWindowMaskFollowsTheExchangedImage) {
    auto doc = Open("masked.fits");
    auto user = Open("user.fits");
    // The other document's image serves as the mask here, so exchanging that document's image
    // objects would otherwise leave the mask on the old one.
    user->m_Mask.SetMask(user->m_pImage, doc->m_pImage);
    user->m_Mask.SetUseMask(0);
    user->m_Mask.SetReverse(1);
    ASSERT_EQ(doc->PrepareUndo(0), 1);
    Flip(*doc);
    doc->OnEditUndo();
    ASSERT_TRUE(user->m_Mask.HaveWindowMask());
    EXPECT_EQ(user->m_Mask.GetZylImage(), doc->m_pImage);
    // Both settings were chosen before the exchange and must survive the change of the mask image.
    EXPECT_EQ(user->m_Mask.IsUseMask(), 0);
    EXPECT_EQ(user->m_Mask.GetReverse(), 1);
}

TEST_F(Undo, TheUndoCommandIsDisabledByPanelsPreviewsAndTheWorkflow) {
    auto doc = Open();
    ASSERT_EQ(doc->PrepareUndo(1), 1);
    struct Case {
        bool panel, preview, recording, previewing, running;
    };
    // Each row sets a single flag, which proves that each condition disables the command on its
    // own.
    const Case off[] = {{true, false, false, false, false},
                        {false, true, false, false, false},
                        {false, false, true, false, false},
                        {false, false, false, true, false},
                        {false, false, false, false, true}};
    for (const Case& c : off) {
        frame.panelShown = c.panel;
        frame.previewOpen = c.preview;
        workflow.recording = c.recording;
        workflow.previewing = c.previewing;
        workflow.running = c.running;
        EXPECT_FALSE(doc->OnUpdateEditUndo().enabled);
    }
    frame.panelShown = frame.previewOpen = false;
    workflow.recording = workflow.previewing = workflow.running = false;
    // The blocked states only hide the command. The undo data is still there once they end.
    EXPECT_TRUE(doc->OnUpdateEditUndo().enabled);
}

}  // namespace
