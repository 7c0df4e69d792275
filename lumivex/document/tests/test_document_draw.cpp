// The drawing tools' operations: the history steps they record (names and
// parameter order), the rectangles the views rebuild, undo, the refusal
// when no undo data can be made, the pen's strokes and the text tool's
// dialog, settings and failures.
#include "DocTestSupport.h"

#include "lumivex/DialogRegistry.h"
#include "lumivex/Selection.h"
#include "lumivex/TextTool.h"
#include "platform/Utf16Text.h"
#include "qorcim/AutoNamingContext.h"
#include "qorcim/EnumManager.h"
#include "qorcim/ImageHistoryNode.h"
#include "qorreg/Config.h"
#include "qordcm/PrcDrawing.h"

#include <cstring>
#include <functional>

namespace {

using namespace doctest;
using lumivex::LogFont;
using lumivex::MakeColour;

// Compared with the whole text of the box, so any change of wording in the document's message has
// to be made here too.
constexpr const char* kNoMemory = "メモリが不足しています。「環境設定」の仮想メモリの設定を確認してください。";

// The frame with the drawing tools' colours and settings.
class DrawFrame : public FakeFrame {
public:
    using FakeFrame::FakeFrame;
    lumivex::Colour GetDrawColor() const override { return draw; }
    // Hands out the address of the frame's own pen, so a test that changes `draw.pen` changes what
    // the document reads at its next call, even in the middle of a stroke.
    CPrcPen* GetPenSettings() override { return &pen; }
    CPrcShape* GetShapeTool() override { return &shape; }

    // Three different components, so that a swapped order shows in the recorded step; the grey
    // image tests rely on the red value 200.
    lumivex::Colour draw = MakeColour(200, 10, 30);
    CPrcPen pen;
    CPrcShape shape;
};

// What the text tool's dialog was given, and how it answers.
struct TextBoxScript {
    int answer = lumivex::IDocumentDialog::kOk;
    // An unset optional means that the user left the offered value as it was, so the dialog hands
    // back what it was given.
    std::optional<std::string> text;  // typed over the offered text
    std::optional<LogFont> font;      // chosen over the offered font
    std::optional<bool> antialias;

    // From here on the fields are results: the dialog fills them, the tests read them. Assigning a
    // new TextBoxScript clears them along with the answers.
    int shown = 0;
    std::string offeredText;
    LogFont offeredFont;
    bool offeredAntialias = false;
};

// Stands in for the dialog in its calling order: the setters take the offered values, DoModal()
// notes them and puts the scripted choices over them, and the getters then return the outcome.
class ScriptedTextBox : public lumivex::ITextBoxDialog {
public:
    explicit ScriptedTextBox(TextBoxScript& s) : s_(s) {}
    void SetFont(const LogFont& font) override { font_ = font; }
    void SetAntialias(bool on) override { antialias_ = on; }
    void SetText(const std::string& text) override { text_ = text; }
    int DoModal() override {
        ++s_.shown;
        // The offered values are noted before the scripted ones replace them; the other way round,
        // the tests would see their own choices as the offer.
        s_.offeredText = text_;
        s_.offeredFont = font_;
        s_.offeredAntialias = antialias_;
        if (s_.text) text_ = *s_.text;
        if (s_.font) font_ = *s_.font;
        if (s_.antialias) antialias_ = *s_.antialias;
        // The choices are applied even when the answer is Cancel, so a caller that reads the
        // dialog after a cancel would pick up text it must ignore.
        return s_.answer;
    }
    std::string GetText() const override { return text_; }
    LogFont GetCurrentFont() const override { return font_; }
    bool GetAntialias() const override { return antialias_; }

private:
    TextBoxScript& s_;
    LogFont font_;
    bool antialias_ = false;
    std::string text_;
};

// A finished tool rectangle, as a drag of the rectangle or ellipse tool
// leaves it.
struct ToolRect : lumivex::CSelection {
    // Only a carrier for the finished state: Shape() copies it into the document's own tool
    // selection, and the temporary is then gone.
    explicit ToolRect(const Rect& r) { SetFinished(r, kShapeBox); }
};

class Draw : public DocFixture {
protected:
    void SetUp() override {
        DocFixture::SetUp();
        // The frame is put into the services before the document list is built from them, so the
        // list works with the drawing frame and not with the one the base set up.
        services.frame = &draw;
        docs = std::make_unique<lumivex::CDocumentList>(services);
        draw.list = docs.get();
        lumivex::DialogRegistry::Register<lumivex::ITextBoxDialog>(
            lumivex::ITextBoxDialog::kClassName, [this] { return std::make_unique<ScriptedTextBox>(textBox); });
        // The last text belongs to the program and not to a document, so it would otherwise carry
        // over from one test to the next.
        lumivex::LastDrawnText().clear();
        // Every case starts from a program that never used the tool.
        (void)CRegistry::DeleteValue("Draw", "TextFont");
        (void)CRegistry::DeleteValue("Draw", "TextAntialias");
    }
    void TearDown() override {
        lumivex::DialogRegistry::Remove(lumivex::ITextBoxDialog::kClassName);
        // The documents go before the base fixture takes down what they were built on.
        docs.reset();
        DocFixture::TearDown();
    }

    std::shared_ptr<CLumivexDoc> Open(const std::string& name = "draw.fits") {
        auto doc = docs->OpenDocumentFile(Root(name).string());
        // ASSERT cannot be used in a function that returns a value, so a failed opening is
        // reported here and the null pointer is still returned.
        EXPECT_TRUE(doc);
        return doc;
    }
    FakeView& ViewOf(const std::shared_ptr<CLumivexDoc>& doc) { return *draw.ViewOf(doc.get()); }
    // The tool's rectangle, then the tool's drawing.
    static void Shape(CLumivexDoc& doc, bool ellipse, const CRect& r) {
        (ellipse ? doc.m_SelEllipse : doc.m_SelRectangle).CopyFrom(ToolRect(r));
        // The drawing calls take no rectangle; they read the one just copied into the document's
        // selection for that tool.
        if (ellipse)
            doc.DrawEllipse();
        else
            doc.DrawRectangle();
    }

    // The last step's name and its parameters as the history writes them,
    // in the order they were set.
    static std::string LastStep(const CLumivexDoc& doc) {
        const auto node = doc.m_pImage->HistoryNode();
        // Keeps the comparison readable when an image has no history at all, instead of reading
        // through a null node.
        if (!node) return "(none)";
        lumivex::AutoNamingContext naming;
        // The result looks like a Python call, for example "draw_points(points=[6, 2])". The tests
        // compare it as a whole, so they pin down the order of the parameters as well as their
        // values.
        return node->name() + "(" + node->params().to_kwargs(naming) + ")";
    }
    // The display value of a colour component on plane 0.
    static float Level(const CZylImage& image, int c) {
        // A linear scale from the image's lowest level to its highest: 0 gives the minimum, 255
        // the maximum, and 200 a point about 78 percent of the way up.
        return float(image.GetLevelMin(0) + (image.GetLevelMax(0) - image.GetLevelMin(0)) * c / 255.0);
    }
    static bool SamePixels(const CZylImage& a, const CZylImage& b) {
        // The sizes are compared first, so the loops never read outside the smaller image. Pixels
        // must then match exactly, on plane 0 only.
        if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) return false;
        for (int y = 0; y < a.GetHeight(); ++y)
            for (int x = 0; x < a.GetWidth(); ++x)
                if (a.GetPixelGrayRaw(x, y, 0) != b.GetPixelGrayRaw(x, y, 0)) return false;
        return true;
    }
    static std::vector<Rect> PreviewRects(const FakeView& view) {
        // Keeps the order of arrival, which the stroke test depends on, and leaves out other
        // messages as well as previews sent without a rectangle.
        std::vector<Rect> out;
        for (const Received& r : view.received)
            if (r.message == lumivex::WM_UPDATE_PREVIEW && r.rect) out.push_back(*r.rect);
        return out;
    }

    // Declared before `docs`, because members are destroyed in reverse order and the list must not
    // outlive the frame it works with.
    DrawFrame draw{manager};
    std::unique_ptr<lumivex::CDocumentList> docs;
    TextBoxScript textBox;
};

TEST_F(Draw, ShapesRecordTheirStepAndRebuildOnePixelWiderAndHigher) {
    struct Case {
        bool ellipse;
        CRect rect;
        const char* step;
    };
    // The image is 16 x 12: the second rectangle ends on its edges.
    const Case cases[] = {
        {false, {2, 3, 9, 7}, "draw_rectangle(left=2, top=3, right=9, bottom=7, red=200, green=10, blue=30)"},
        {false, {5, 4, 16, 12}, "draw_rectangle(left=5, top=4, right=16, bottom=12, red=200, green=10, blue=30)"},
        {true, {1, 1, 11, 9}, "draw_ellipse(left=1, top=1, right=11, bottom=9, red=200, green=10, blue=30)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        auto doc = Open();
        FakeView& view = ViewOf(doc);
        // Drops what the opening of the document sent, so that only the shape's own rebuild is
        // counted.
        view.received.clear();
        Shape(*doc, c.ellipse, c.rect);
        EXPECT_EQ(LastStep(*doc), c.step);
        EXPECT_TRUE(doc->IsModified());
        const std::vector<Rect> rebuilt = PreviewRects(view);
        ASSERT_EQ(rebuilt.size(), 1u);
        // The rebuilt area reaches one pixel further right and down: {2, 3, 9, 7} gives {2, 3, 10,
        // 8}. It is not cut off at the image either, since {5, 4, 16, 12} gives {5, 4, 17, 13} on
        // 16 x 12 pixels.
        EXPECT_EQ(rebuilt[0], (Rect{c.rect.left, c.rect.top, c.rect.right + 1, c.rect.bottom + 1}));
        EXPECT_GE(view.updates, 1);
        doc->OnCloseDocument();
    }
}

TEST_F(Draw, AGreyImageTakesTheRedComponentAndUndoBringsThePixelsBack) {
    auto doc = Open();
    // A clone and not a second pointer, since the drawing changes the document's image in place.
    const auto before = doc->m_pImage->Clone();
    Shape(*doc, false, CRect{2, 3, 9, 7});
    // The outline's corner and a pixel inside the rectangle.
    EXPECT_NEAR(At(*doc->m_pImage, 2, 3), Level(*doc->m_pImage, 200), 1e-2f);
    // The pixel lies well inside the rectangle and keeps its value, so only the outline is drawn
    // and nothing is filled.
    EXPECT_EQ(At(*doc->m_pImage, 5, 5), At(*before, 5, 5));
    ASSERT_TRUE(doc->OnUpdateEditUndo().enabled);
    doc->OnEditUndo();
    EXPECT_TRUE(SamePixels(*doc->m_pImage, *before));
    doc->OnEditUndo();  // the redo
    EXPECT_NEAR(At(*doc->m_pImage, 2, 3), Level(*doc->m_pImage, 200), 1e-2f);
}

TEST_F(Draw, AShapeWithoutAreaDrawsNothing) {
    auto doc = Open();
    // Taken before the calls; is_same() on it afterwards shows that no step was added, which a
    // comparison of names would miss if the last step had the same name.
    const auto node = doc->m_pImage->HistoryNode();
    // Neither tool holds a rectangle yet.
    doc->DrawRectangle();
    doc->DrawEllipse();
    // The first rectangle has no width, as left and right are both 4; the second has no height.
    // Either one is enough for both tools to do nothing.
    for (const CRect& r : {CRect{4, 4, 4, 9}, CRect{4, 4, 9, 4}}) {
        Shape(*doc, false, r);
        Shape(*doc, true, r);
    }
    EXPECT_TRUE(doc->m_pImage->HistoryNode()->is_same(node));
    EXPECT_FALSE(doc->IsModified());
    EXPECT_TRUE(PreviewRects(ViewOf(doc)).empty());
}

TEST_F(Draw, ALineIsDrawnUndoneAndRecorded) {
    auto doc = Open();
    const auto before = doc->m_pImage->Clone();
    // The line runs up and to the left. Both ends must be painted, so neither the direction nor
    // the last point may be lost.
    doc->DrawLine(CPoint{5, 7}, CPoint{2, 3}, MakeColour(255, 255, 255));
    EXPECT_EQ(doc->m_pImage->HistoryNode()->name(), "draw_line");
    EXPECT_TRUE(doc->IsModified());
    for (const CPoint p : {CPoint{5, 7}, CPoint{2, 3}})
        EXPECT_NEAR(At(*doc->m_pImage, p.x, p.y), Level(*doc->m_pImage, 255), 1e-2f) << p.x << "," << p.y;
    doc->OnEditUndo();
    EXPECT_TRUE(SamePixels(*doc->m_pImage, *before));
}

TEST_F(Draw, APenStrokeIsOneStepWithOneUndoListOfItsPoints) {
    auto doc = Open();
    const auto before = doc->m_pImage->Clone();
    FakeView& view = ViewOf(doc);
    view.received.clear();
    draw.pen.SetPenType(CPrcPen::FORE);
    doc->PenPoint(CPoint{3, 4});
    doc->PenMove(CPoint{4, 4});
    doc->PenMove(CPoint{5, 5});
    EXPECT_TRUE(doc->IsModified());
    // The points are kept as one flat list, x before y, so three points give six numbers. The
    // recorded step later shows the same list.
    EXPECT_EQ(doc->m_vecPenPoints, (std::vector<int>{3, 4, 4, 4, 5, 5}));
    // Each point rebuilds its own surroundings, one pixel to each side with an exclusive right and
    // bottom: (3, 4) gives {2, 3, 4, 5}.
    EXPECT_EQ(PreviewRects(view), (std::vector<Rect>{{2, 3, 4, 5}, {3, 3, 5, 5}, {4, 4, 6, 6}}));
    // The painting has already changed the pixels, but the history step is made only when the
    // stroke ends, so this is still the node from before the stroke.
    const auto node = doc->m_pImage->HistoryNode();
    doc->EndPenStroke();
    EXPECT_EQ(LastStep(*doc),
              "draw_points(points=[3, 4, 4, 4, 5, 5], red=200, green=10, blue=30, type=lumivex.DrawPointsType.COLOR)");
    EXPECT_TRUE(doc->m_vecPenPoints.empty());
    // The new step builds on the earlier node, so the stroke is appended to the history and does
    // not replace it.
    EXPECT_TRUE(doc->m_pImage->HistoryNode()->depends_on(node));
    // A move after the release paints nothing.
    doc->PenMove(CPoint{9, 9});
    EXPECT_EQ(At(*doc->m_pImage, 9, 9), At(*before, 9, 9));
    for (const CPoint p : {CPoint{3, 4}, CPoint{4, 4}, CPoint{5, 5}})
        EXPECT_NEAR(At(*doc->m_pImage, p.x, p.y), Level(*doc->m_pImage, 200), 1e-2f);
    ASSERT_TRUE(doc->OnUpdateEditUndo().enabled);
    doc->OnEditUndo();
    // A single undo removes all three points, since the undo data was made for the stroke as a
    // whole.
    EXPECT_TRUE(SamePixels(*doc->m_pImage, *before));
}

TEST_F(Draw, TheStrokeRecordsThePenSettingsOfItsEnd) {
    struct Case {
        int type;
        const char* step;
    };
    const Case cases[] = {
        {CPrcPen::FORE, "draw_points(points=[6, 2], red=200, green=10, blue=30, type=lumivex.DrawPointsType.COLOR)"},
        {CPrcPen::BACK, "draw_points(points=[6, 2], red=30, green=60, blue=90, type=lumivex.DrawPointsType.COLOR)"},
        {CPrcPen::MEAN, "draw_points(points=[6, 2], radius=0.0, weight=1.0, type=lumivex.DrawPointsType.MEAN)"},
        {CPrcPen::MEDIAN, "draw_points(points=[6, 2], radius=0.0, type=lumivex.DrawPointsType.MEDIAN)"},
        {7, "draw_points(points=[6, 2])"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        auto doc = Open();
        // The stroke starts with another type; the type at the release names it.
        draw.pen.SetPenType(c.type == CPrcPen::FORE ? CPrcPen::MEDIAN : CPrcPen::FORE);
        // The stroke begins under a different type than the one expected, which shows that the
        // record does not use the type at the press.
        doc->PenPoint(CPoint{6, 2});
        draw.pen.SetPenType(c.type);
        doc->EndPenStroke();
        // Each type records its own set of parameters: a colour for FORE and BACK, a radius and a
        // weight for MEAN, a radius for MEDIAN. The value 7 matches none of them and leaves just
        // the points.
        EXPECT_EQ(LastStep(*doc), c.step);
        doc->OnCloseDocument();
    }
    draw.pen.SetPenType(CPrcPen::FORE);
}

TEST_F(Draw, ARecordedStrokeTypeReadsBackThroughTheEnumRegistry) {
    const auto [def, name] = lumivex::EnumManager::by_name("lumivex.DrawPointsType.MEDIAN");
    ASSERT_TRUE(def);
    EXPECT_EQ(def->name(), "DrawPointsType");
    EXPECT_EQ(name, "MEDIAN");
    for (const auto& [value, text] :
         {std::pair{lumivex::DrawPointsType::COLOR, "COLOR"}, std::pair{lumivex::DrawPointsType::MEAN, "MEAN"},
          std::pair{lumivex::DrawPointsType::MEDIAN, "MEDIAN"}})
        EXPECT_EQ(lumivex::EnumManager::to_string(value), text);
    // The number is pinned down because a renumbered enumeration would change what a cast value
    // means, even with all names intact.
    EXPECT_EQ(static_cast<int>(lumivex::DrawPointsType::MEDIAN), 2);
}

TEST_F(Draw, AStrokeWithoutPointsRecordsNothing) {
    auto doc = Open();
    const auto node = doc->m_pImage->HistoryNode();
    // A release without a press has to be harmless: no points, so no step and no modified flag.
    doc->EndPenStroke();
    EXPECT_TRUE(doc->m_pImage->HistoryNode()->is_same(node));
    EXPECT_FALSE(doc->IsModified());
}

TEST_F(Draw, WhileTheHistoryIsEditedThePenOnlyAsks) {
    auto doc = Open();
    Plus(*doc, 3.0);
    Plus(*doc, 5.0);
    // Goes back to the first of the two steps, which puts the document into history editing. In
    // that state a drawing has to ask where it should go.
    ASSERT_TRUE(doc->SeekHistory(1, true));
    const auto before = doc->m_pImage->Clone();
    const int count = docs->GetDocumentCount();
    prompter.historyAnswers = {6};
    doc->PenPoint(CPoint{3, 3});
    EXPECT_EQ(prompter.historyAsked, 1);
    // No stroke was begun, so the moves that follow such a press have nothing to continue.
    EXPECT_EQ(doc->m_bPenStroke, 0);
    EXPECT_TRUE(doc->m_vecPenPoints.empty());
    EXPECT_TRUE(SamePixels(*doc->m_pImage, *before));
    // The answer made the duplicate; it received nothing either.
    EXPECT_EQ(docs->GetDocumentCount(), count + 1);
}

TEST_F(Draw, WhileTheHistoryIsEditedARectangleLandsInTheChosenTarget) {
    auto doc = Open();
    Plus(*doc, 3.0);
    Plus(*doc, 5.0);
    ASSERT_TRUE(doc->SeekHistory(1, true));
    const auto before = doc->m_pImage->Clone();
    const int count = docs->GetDocumentCount();

    prompter.historyAnswers = {2};  // Cancel: nothing anywhere
    // The cancelled attempt leaves the tool's rectangle in place, which is why the second attempt
    // can call DrawRectangle() without setting it again.
    Shape(*doc, false, CRect{2, 2, 6, 6});
    EXPECT_EQ(docs->GetDocumentCount(), count);
    EXPECT_TRUE(SamePixels(*doc->m_pImage, *before));

    prompter.historyAnswers = {6};  // Yes: a duplicate receives the step
    doc->DrawRectangle();
    ASSERT_EQ(docs->GetDocumentCount(), count + 1);
    std::shared_ptr<CLumivexDoc> duplicate;
    // The list holds just these two documents, so the one that is not the original is the
    // duplicate.
    for (const auto& d : docs->Documents())
        if (d != doc) duplicate = d;
    ASSERT_TRUE(duplicate);
    EXPECT_EQ(LastStep(*duplicate), "draw_rectangle(left=2, top=2, right=6, bottom=6, red=200, green=10, blue=30)");
    // With the tool's rectangle copied there.
    Rect copied;
    ASSERT_TRUE(duplicate->m_SelRectangle.GetRect(&copied));
    EXPECT_EQ(copied, (Rect{2, 2, 6, 6}));
    EXPECT_TRUE(SamePixels(*doc->m_pImage, *before));
    // The original stays at the step it was moved to; answering Yes does not end its editing.
    EXPECT_TRUE(doc->IsFlowEditing());
}

// --- No undo data: nothing drawn ---

TEST_F(Draw, WithoutMemoryForTheUndoCopyNothingIsDrawn) {
    // 4 MB of memory and no swap: the document with its 1.25 MB image fits,
    // an undo copy more does not.
    auto c = CVmManagerConfiguration::DefaultConfiguration();
    c->memory_ratio = 0;
    c->min_memory_size = 4;
    c->block_size = 64 * 1024;
    c->avail_phys_memory = false;
    c->vm_drive = lumivex::test::MakeTempDir("draw-swap").string();
    const auto store = lumivex::Config::DefaultConfig();
    // The disk limit is set only around the creation of this manager and removed right after it,
    // so that managers created later do not get it.
    store->set("VMManager", "MaxDiskSize", std::int32_t{0});
    auto small = CVmManager::Create(std::move(c));
    store->remove("VMManager", "MaxDiskSize");
    small->SetAllocationPolicy(CVmManager::AllocationPolicy::FixedSize);
    DrawFrame frame2{small};
    // The services are copied and only the frame is exchanged, so the questions still go to the
    // same prompter and can be checked there.
    lumivex::DocServices services2 = services;
    services2.frame = &frame2;
    lumivex::CDocumentList list2{services2};
    frame2.list = &list2;
    const fs::path path = folder / "big.fits";
    // 512 x 640 pixels of 4 bytes each are 1,310,720 bytes, which is the 1.25 MB the budget was
    // chosen for.
    WriteFloatFits(small, path, 0.f, 512, 640);
    auto doc = list2.OpenDocumentFile(path.string());
    ASSERT_TRUE(doc);
    // Checks the premise before the tools run: if a second image did fit, the refusals below would
    // not come up at all.
    ASSERT_EQ(doc->PrepareUndo(1), 0) << "the budget must refuse a second image";

    const std::vector<std::pair<const char*, std::function<void()>>> tools = {
        {"line",
         [&] {
             doc->DrawLine(CPoint{1, 1}, CPoint{50, 40}, MakeColour(255, 255, 255));
         }},
        {"rectangle",
         [&] {
             Shape(*doc, false, CRect{1, 1, 50, 40});
         }},
        {"ellipse",
         [&] {
             Shape(*doc, true, CRect{1, 1, 50, 40});
         }},
        {"text",
         [&] {
             EXPECT_FALSE(doc->DrawText(CPoint{1, 1}));
         }},
    };
    textBox.text = "M";
    for (const auto& [name, run] : tools) {
        SCOPED_TRACE(name);
        const auto node = doc->m_pImage->HistoryNode();
        const float corner = At(*doc->m_pImage, 1, 1);
        // Emptied for each tool, so that each one is held to exactly one message of its own.
        prompter.boxes.clear();
        run();
        ASSERT_EQ(prompter.boxes.size(), 1u);
        EXPECT_EQ(prompter.boxes[0], kNoMemory);
        EXPECT_EQ(At(*doc->m_pImage, 1, 1), corner);
        EXPECT_TRUE(doc->m_pImage->HistoryNode()->is_same(node));
        // A refusal must leave no trace: no step, no modified flag and no undo offered, as well as
        // the untouched pixel above.
        EXPECT_FALSE(doc->IsModified());
        EXPECT_FALSE(doc->OnUpdateEditUndo().enabled);
    }
    // The undo copy is tried before the text box opens, so the user does not type a text that
    // cannot be drawn.
    EXPECT_EQ(textBox.shown, 0);
    doc->OnCloseDocument();
}

// --- The text tool ---

TEST_F(Draw, TheTextToolOffersItsDefaultsFirstAndRemembersTheLastChoice) {
    auto doc = Open();
    textBox.text = "M";
    ASSERT_TRUE(doc->DrawText(CPoint{2, 2}));
    EXPECT_EQ(textBox.shown, 1);
    EXPECT_EQ(textBox.offeredText, "");
    // The font and the anti-aliasing are not scripted here, so the first drawing both shows the
    // defaults and stores them.
    EXPECT_EQ(textBox.offeredFont, lumivex::DefaultTextFont());
    EXPECT_EQ(textBox.offeredFont.lfHeight, 12);
    EXPECT_EQ(lumivex::text::utf16_to_utf8(textBox.offeredFont.FaceName()), "ＭＳ Ｐゴシック");
    EXPECT_TRUE(textBox.offeredAntialias);
    EXPECT_EQ(doc->m_pImage->HistoryNode()->name(), "draw_text");
    EXPECT_TRUE(doc->IsModified());

    // Another font and no anti-aliasing, then the next opening.
    LogFont chosen = lumivex::DefaultTextFont();
    // In a Windows LOGFONT a negative height means the height of the characters, a positive one
    // that of the whole cell. Here it also has to keep its sign on the way through the setting.
    chosen.lfHeight = -20;
    chosen.lfWeight = 700;
    chosen.SetFaceName(u"DejaVu Sans");
    textBox.text = "Vega";
    textBox.font = chosen;
    textBox.antialias = false;
    ASSERT_TRUE(doc->DrawText(CPoint{2, 2}));
    // Starts from an empty script, so the offers checked below can only come from what the program
    // remembered. The cancel keeps this look from changing it.
    textBox = TextBoxScript{};
    textBox.answer = lumivex::IDocumentDialog::kCancel;
    EXPECT_FALSE(doc->DrawText(CPoint{2, 2}));
    EXPECT_EQ(textBox.offeredText, "Vega");
    EXPECT_EQ(textBox.offeredFont, chosen);
    EXPECT_FALSE(textBox.offeredAntialias);
    std::string stored;
    // The bytes are written as signed ("%hhd"), so character set 128 reads
    // -128, and back.
    (void)CRegistry::Read("Draw", "TextFont", std::string(), stored);
    // The height comes first and the weight fifth, with the face name at the end.
    EXPECT_EQ(stored, "-20,0,0,0,700,0,0,0,-128,0,0,0,48,000000,DejaVu Sans");
    (void)CRegistry::Read("Draw", "TextAntialias", std::string(), stored);
    EXPECT_EQ(stored, "no");
}

TEST_F(Draw, TheStoredFaceStaysAsWrittenWhateverFaceDraws) {
    auto doc = Open();
    // The default face does not exist here; fontconfig draws with another,
    // and the setting keeps the name it had.
    textBox.text = "M";
    ASSERT_TRUE(doc->DrawText(CPoint{2, 2}));
    std::string stored;
    (void)CRegistry::Read("Draw", "TextFont", std::string(), stored);
    EXPECT_EQ(stored, "12,0,0,0,400,0,0,0,-128,0,0,0,48,000000,ＭＳ Ｐゴシック");
    // Reading back gives a font equal to the default, so the character set written as -128 has to
    // return as 128.
    EXPECT_EQ(lumivex::ReadTextFont(), lumivex::DefaultTextFont());
}

TEST_F(Draw, CancellingTheTextBoxLeavesTheDocumentAsItWas) {
    auto doc = Open();
    ASSERT_EQ(doc->PrepareUndo(1), 1);
    const auto before = doc->m_pImage->Clone();
    const auto node = doc->m_pImage->HistoryNode();
    textBox.answer = lumivex::IDocumentDialog::kCancel;
    // The text is typed and then cancelled; the last text must stay as it was, so the dialog's
    // text may only be used after OK.
    textBox.text = "lost";
    EXPECT_FALSE(doc->DrawText(CPoint{2, 2}));
    EXPECT_TRUE(SamePixels(*doc->m_pImage, *before));
    EXPECT_TRUE(doc->m_pImage->HistoryNode()->is_same(node));
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(lumivex::LastDrawnText(), "");
    std::string stored;
    // Read() returns 0 when there is no such value, so this shows that the cancel stored no font,
    // not even the default.
    EXPECT_EQ(CRegistry::Read("Draw", "TextFont", std::string(), stored), 0);
}

TEST_F(Draw, AnEmptyTextDrawsNothingButKeepsTheSettings) {
    auto doc = Open();
    const auto before = doc->m_pImage->Clone();
    const auto node = doc->m_pImage->HistoryNode();
    textBox.antialias = false;
    // The script sets no text, so the dialog returns the empty one it was offered. That counts as
    // success, although no step is recorded.
    EXPECT_TRUE(doc->DrawText(CPoint{2, 2}));
    EXPECT_TRUE(SamePixels(*doc->m_pImage, *before));
    EXPECT_TRUE(doc->m_pImage->HistoryNode()->is_same(node));
    // The document is marked as modified even though its pixels and its history are the same as
    // before.
    EXPECT_TRUE(doc->IsModified());
    EXPECT_FALSE(lumivex::ReadTextAntialias());
}

TEST_F(Draw, AFailedTextDrawingTakesTheUndoDataBack) {
    auto doc = Open();
    const auto before = doc->m_pImage->Clone();
    const auto node = doc->m_pImage->HistoryNode();
    // A text of nothing but a zero-width space measures nothing, which the
    // drawing reports as a failure.
    textBox.text = "\u200B";
    textBox.antialias = false;
    // Unlike the empty text, this one reaches the drawing and fails there, so the undo data has
    // already been made and has to be withdrawn again.
    EXPECT_FALSE(doc->DrawText(CPoint{2, 2}));
    EXPECT_TRUE(SamePixels(*doc->m_pImage, *before));
    EXPECT_TRUE(doc->m_pImage->HistoryNode()->is_same(node));
    EXPECT_FALSE(doc->IsModified());
    EXPECT_FALSE(doc->OnUpdateEditUndo().enabled);
    // The user's entries are kept all the same.
    EXPECT_EQ(lumivex::LastDrawnText(), "\u200B");
    EXPECT_FALSE(lumivex::ReadTextAntialias());
}

TEST_F(Draw, ADrawnTextIsUndone) {
    auto doc = Open();
    const auto before = doc->m_pImage->Clone();
    textBox.text = "MW";
    LogFont big = lumivex::DefaultTextFont();
    big.lfHeight = -10;
    textBox.font = big;
    ASSERT_TRUE(doc->DrawText(CPoint{0, 0}));
    // Makes sure that the text really changed pixels; otherwise the comparison after the undo
    // would prove nothing.
    EXPECT_FALSE(SamePixels(*doc->m_pImage, *before));
    doc->OnEditUndo();
    EXPECT_TRUE(SamePixels(*doc->m_pImage, *before));
}

TEST_F(Draw, WhileTheHistoryIsEditedTheTextToolAsksFirst) {
    auto doc = Open();
    Plus(*doc, 3.0);
    Plus(*doc, 5.0);
    ASSERT_TRUE(doc->SeekHistory(1, true));
    const auto before = doc->m_pImage->Clone();
    textBox.text = "M";
    // Cancelled: false, and the text box never shows.
    prompter.historyAnswers = {2};
    // The question about the history comes before the text box, so after Cancel there is no dialog
    // and nothing to throw away.
    EXPECT_FALSE(doc->DrawText(CPoint{1, 1}));
    EXPECT_EQ(textBox.shown, 0);
    // A duplicate: the text lands there.
    prompter.historyAnswers = {6};
    EXPECT_TRUE(doc->DrawText(CPoint{1, 1}));
    EXPECT_EQ(textBox.shown, 1);
    ASSERT_EQ(docs->GetDocumentCount(), 2);
    // The duplicate was opened last and so is at the end of the list; the original must keep its
    // pixels, as the next line checks.
    EXPECT_EQ(docs->Documents().back()->m_pImage->HistoryNode()->name(), "draw_text");
    EXPECT_TRUE(SamePixels(*doc->m_pImage, *before));
}

TEST_F(Draw, TheDrawnStepsAreSavedAsPythonStatements) {
    auto doc = Open();
    Shape(*doc, false, CRect{1, 1, 6, 5});
    Shape(*doc, true, CRect{2, 2, 12, 10});
    doc->DrawLine(CPoint{0, 0}, CPoint{15, 11}, MakeColour(1, 2, 3));
    for (int type : {CPrcPen::FORE, CPrcPen::MEAN, CPrcPen::MEDIAN}) {
        // Each round is a whole stroke with its own release, so the three types give three
        // separate steps.
        draw.pen.SetPenType(type);
        doc->PenPoint(CPoint{3, 3});
        doc->PenMove(CPoint{4, 3});
        doc->EndPenStroke();
    }
    draw.pen.SetPenType(CPrcPen::FORE);
    // Quotes and a backslash have to be escaped in a Python string, so this text would break the
    // saved statement if it were written as it is.
    textBox.text = "a \"quoted\" \\ text";
    ASSERT_TRUE(doc->DrawText(CPoint{1, 1}));
    const fs::path out = folder / "drawn.fits";
    ASSERT_TRUE(doc->OnSaveDocument(out.string()));

    // The file has to be valid FITS first; the history checks after it read the same file.
    const auto verify = lumivex::test::RunChild({FITSVERIFY, "-q", out.string()});
    EXPECT_EQ(verify.exit_code, 0) << verify.out;
    const auto check = lumivex::test::RunChild({LUMIVEX_PYTHON, HISTORY_CHECK_SCRIPT, "--with-history", out.string()});
    EXPECT_EQ(check.exit_code, 0) << check.out;
    const auto listed = lumivex::test::RunChild({LUMIVEX_PYTHON, HISTORY_STATEMENTS_SCRIPT, out.string()});
    ASSERT_EQ(listed.exit_code, 0) << listed.out;
    // The steps in order (each statement's first card; the rest continues
    // on the cards after it).
    std::vector<std::string> names;
    for (std::size_t at = 0; (at = listed.out.find("lumivex.processing.", at)) != std::string::npos;) {
        // Moves past the prefix just found, both to get to the name and to keep the next search
        // from finding the same place again. The name runs up to the bracket:
        // "lumivex.processing.draw_line(" gives "draw_line".
        at += std::strlen("lumivex.processing.");
        names.push_back(listed.out.substr(at, listed.out.find('(', at) - at));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"draw_rectangle", "draw_ellipse", "draw_line", "draw_points",
                                               "draw_points", "draw_points", "draw_text"}))
        << listed.out;
}

TEST(TextFont, TheDrawingGetsTheHeightInPixelsAndTheFaceInUtf8) {
    struct Case {
        std::int32_t height, width, weight;
        std::uint8_t italic;
        const char16_t* face;
        const char* utf8;
    };
    const Case cases[] = {
        {12, 0, 400, 0, u"ＭＳ Ｐゴシック", "ＭＳ Ｐゴシック"},
        {-20, 8, 700, 1, u"DejaVu Sans", "DejaVu Sans"},
        {0, 0, 0, 0, u"", ""},
    };
    for (const Case& c : cases) {
        LogFont f;
        f.lfHeight = c.height;
        f.lfWidth = c.width;
        f.lfWeight = c.weight;
        f.lfItalic = c.italic;
        f.lfCharSet = 128;
        f.SetFaceName(c.face);
        const LOGFONTW d = lumivex::ToDrawFont(f);
        // The height goes through unchanged, sign included: -20 stays -20 and 12 stays 12, so the
        // drawing itself has to tell the two kinds apart.
        EXPECT_EQ(d.lfHeight, c.height) << c.utf8;
        EXPECT_EQ(d.lfWidth, c.width) << c.utf8;
        EXPECT_EQ(d.lfWeight, c.weight) << c.utf8;
        EXPECT_EQ(d.lfItalic, c.italic) << c.utf8;
        // The name is set in UTF-16 and compared in UTF-8; the full-width letters of the first
        // case would show a conversion that only handles ASCII.
        EXPECT_EQ(d.lfFaceName, c.utf8);
    }
}

}  // namespace
