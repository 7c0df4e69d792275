// Command strings on a fake main window: the operation table, the refusals,
// the kinds and names, and the mask or selection an operation runs with,
// with the document's own put back afterwards.
#include "DocTestSupport.h"
#include "SelectionTestSupport.h"

#include "lumivex/CommandByName.h"

#include "qorcim/ImageProcessingContext.h"
#include "qorcst/MessageBoxModel.h"
#include "qorimg/ImageProcExecuteContext.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

using namespace lumivex;

namespace {

// Checks the table of processing commands and then runs command strings through
// ExecuteCommandString() on FakeHost, which takes the main window's place: a test sets its gates
// and its document, makes the call, and reads back what the host recorded. One test feeds it a
// list of strings, each on a new host over one shared document. The last one hands over a
// processing context and takes DocState snapshots with StateOf() before, during and after the run,
// to show that the handler works with the context's selection or mask and that the document ends
// up as it began.
TEST(ProcCommandTable, SizeOrderKindsAndHandlers) {
    std::size_t n = 0;
    const ProcCommandEntry* t = ProcCommandTable(&n);
    // An ASSERT, because the fixed positions below would read past the end of a shorter table.
    ASSERT_EQ(n, 136u);
    EXPECT_STREQ(t[0].name, "open");
    EXPECT_STREQ(t[23].name, "save_fits");
    EXPECT_STREQ(t[24].name, "easy_adjustment");
    EXPECT_STREQ(t[n - 1].name, "crop");
    std::map<int, int> kinds;
    std::set<std::string> names;
    for (std::size_t i = 0; i < n; ++i) {
        ++kinds[t[i].kind];
        // insert() gives false for a name already seen. The next check compares addresses, so the
        // lookup has to return the table's own entry and not a copy of it.
        EXPECT_TRUE(names.insert(t[i].name).second) << t[i].name;
        EXPECT_EQ(FindProcCommand(t[i].name), &t[i]) << t[i].name;
        const std::string name = t[i].name;
        // rfind() with position 0 is a prefix test. Names that begin with "open" belong to the
        // frame and carry no document handler.
        if (name.rfind("open", 0) == 0) {
            EXPECT_EQ(t[i].frameHandler, ProcFrameHandler::Open) << name;
            EXPECT_EQ(t[i].documentHandler, nullptr) << name;
        }
    }
    // The counts add up to the table size: 24 + 13 + 87 + 12 = 136. A new entry changes both this
    // line and the size above.
    EXPECT_EQ(kinds, (std::map<int, int>{{1, 24}, {2, 13}, {3, 87}, {4, 12}}));
    // The shared handlers.
    EXPECT_STREQ(FindProcCommand("lab_composit")->documentHandler, "lrgb_composite");
    EXPECT_STREQ(FindProcCommand("lrgb_composite_preview")->documentHandler, "lrgb_composite");
    EXPECT_STREQ(FindProcCommand("star_separation")->documentHandler, "star_removal");
    EXPECT_EQ(FindProcCommand("from_twain")->frameHandler, ProcFrameHandler::Scanner);
    EXPECT_EQ(FindProcCommand("from_clipboard")->frameHandler, ProcFrameHandler::Paste);
    // The lookup is exact: neither letter case nor a trailing space is forgiven, and a miss gives
    // a null pointer.
    EXPECT_EQ(FindProcCommand("Gaussian_filter"), nullptr);
    EXPECT_EQ(FindProcCommand("gaussian_filter "), nullptr);

    // Both outputs start with values that no lookup below produces, so a miss that wrote to them
    // would show.
    int dialog = 7;
    std::string text = "untouched";
    EXPECT_EQ(GetProcCommandInfo("nothing", &dialog, &text), 0);
    EXPECT_EQ(dialog, 7);
    EXPECT_EQ(text, "untouched");
    EXPECT_EQ(GetProcCommandInfo("gaussian_filter", &dialog, &text), 1);
    EXPECT_EQ(dialog, 1);
    EXPECT_EQ(text, "ぼかし（ガウス）");
    EXPECT_EQ(GetProcCommandInfo("invert", &dialog, &text), 1);
    EXPECT_EQ(dialog, 0);
    EXPECT_EQ(text, "反転");
}

struct Message {
    std::string text;
    unsigned type;
};

// The main window: records posted commands, messages and handler runs; a
// document handler may change the mask and selections to see them restored.
class FakeHost : public CommandStringHost {
public:
    bool IsPreviewDialogOpen() const override { return preview; }
    bool IsWorkFlowPreviewing() const override { return workflowPreview; }
    bool IsWorkFlowRunning() const override { return workflowRun; }
    void PostMenuCommand(int id) override { posted.push_back(id); }
    void ShowMessage(const std::string& text, unsigned type) override { messages.push_back({text, type}); }
    CLumivexDoc* ActiveDocument() override { return doc; }
    // The record joins the command's name and its handler, so "lab_composit/lrgb_composite" shows
    // an alias reaching the shared handler. The handler must not be null here, since it is
    // appended to a string; entries without one have to go through RunFrameHandler().
    int RunDocumentHandler(CLumivexDoc& d, const ProcCommandEntry& entry, const ImageParameters*) override {
        ran.push_back(std::string(entry.name) + "/" + entry.documentHandler);
        // Called in the middle of the run, when the context is already in place and the document's
        // own state is not yet back. Tests that set no hook skip it.
        if (during) during(d);
        return answer;
    }
    int RunFrameHandler(ProcFrameHandler handler, const ImageParameters*) override {
        frames.push_back(handler);
        return 1;
    }

    bool preview = false, workflowPreview = false, workflowRun = false;
    // Not owned: the test's document has to outlive the host.
    CLumivexDoc* doc = nullptr;
    int answer = 1;
    std::function<void(CLumivexDoc&)> during;
    std::vector<int> posted;
    std::vector<Message> messages;
    std::vector<std::string> ran;
    std::vector<ProcFrameHandler> frames;
};

class CommandStrings : public doctest::DocFixture {};

TEST_F(CommandStrings, KindsNamesRefusalsAndMessages) {
    auto doc = doctest::BlankDoc(services, manager, 40, 30);
    enum Gate { Open, Preview, WorkflowPreview, WorkflowRun, NoImage };
    struct Row {
        const char* text;
        // One condition per row: the dialog or workflow that blocks commands, or a main window
        // without a document.
        Gate gate;
        int result;
        int posted;         // 0: nothing posted
        const char* ran;    // the document handler run, "" none
        int frames;         // frame handlers run
        const char* shown;  // "" no message
        unsigned type;
    };
    const unsigned warn = MB_OK | MB_ICONWARNING;
    // The kind ignores case but the menu name does not, so "MENU:ID_FILE_OPEN" posts 57601 while
    // "menu:id_file_open" is not found. The first colon ends the kind: "proc:a:b" looks for "a:b".
    // An unknown processing command is reported with the whole string, an unknown kind with just
    // the part after the colon. "save_fits", "auto_color" and "median_stack" give 0 without a run
    // or a message. The blocking gates are silent as well, even for "nonsense:x", so they come
    // before any complaint about the string.
    const Row rows[] = {
        {"menu:ID_FILE_OPEN", Open, 1, 57601, "", 0, "", 0},
        {"MENU:ID_FILE_OPEN", Open, 1, 57601, "", 0, "", 0},
        {"Menu:ID_ZOOM_UP", Open, 1, 22772, "", 0, "", 0},
        {"menu:id_file_open", Open, 0, 0, "", 0, "ERROR: 該当するメニューが見つかりません\r\nid_file_open", warn},
        {"menu:", Open, 0, 0, "", 0, "ERROR: 該当するメニューが見つかりません\r\n", warn},
        {"gaussian_filter", Open, 1, 0, "gaussian_filter/gaussian_filter", 0, "", 0},
        {"proc:gaussian_filter", Open, 1, 0, "gaussian_filter/gaussian_filter", 0, "", 0},
        {"PROC:lab_composit", Open, 1, 0, "lab_composit/lrgb_composite", 0, "", 0},
        {"proc:Gaussian_filter", Open, 0, 0, "", 0, "ERROR: コマンドが見つかりません\r\nproc:Gaussian_filter", warn},
        {"", Open, 0, 0, "", 0, "ERROR: コマンドが見つかりません\r\n", warn},
        {"shell:rm -rf /", Open, 0, 0, "", 0, "ERROR: コマンドが間違っています\r\nrm -rf /", warn},
        {"proc:a:b", Open, 0, 0, "", 0, "ERROR: コマンドが見つかりません\r\nproc:a:b", warn},
        {"save_fits", Open, 0, 0, "", 0, "", 0},
        {"auto_color", Open, 0, 0, "", 0, "", 0},
        {"median_stack", Open, 0, 0, "", 0, "", 0},
        {"open_fits", NoImage, 1, 0, "", 1, "", 0},
        {"invert", NoImage, 0, 0, "", 0, "処理する画像を開いてください。", MB_OK | MB_ICONINFORMATION},
        {"menu:ID_FILE_OPEN", Preview, 0, 0, "", 0, "", 0},
        {"nonsense:x", Preview, 0, 0, "", 0, "", 0},
        {"invert", WorkflowPreview, 0, 0, "", 0, "", 0},
        {"menu:ID_ZOOM_UP", WorkflowRun, 0, 0, "", 0, "", 0},
    };
    for (const Row& row : rows) {
        // A new host for each row, so nothing recorded by an earlier string is counted again.
        FakeHost host;
        host.doc = row.gate == NoImage ? nullptr : doc.get();
        host.preview = row.gate == Preview;
        host.workflowPreview = row.gate == WorkflowPreview;
        host.workflowRun = row.gate == WorkflowRun;
        EXPECT_EQ(ExecuteCommandString(host, row.text, nullptr, nullptr), row.result) << row.text;
        // Comparing whole vectors also catches a command posted twice, not just a wrong id.
        EXPECT_EQ(host.posted, row.posted ? std::vector<int>{row.posted} : std::vector<int>{}) << row.text;
        EXPECT_EQ(host.ran, *row.ran ? std::vector<std::string>{row.ran} : std::vector<std::string>{}) << row.text;
        EXPECT_EQ(host.frames.size(), std::size_t(row.frames)) << row.text;
        if (*row.shown) {
            // An ASSERT guards the index below; when it fails, the remaining rows do not run.
            ASSERT_EQ(host.messages.size(), 1u) << row.text;
            EXPECT_EQ(host.messages[0].text, row.shown) << row.text;
            EXPECT_EQ(host.messages[0].type, row.type) << row.text;
        } else {
            EXPECT_TRUE(host.messages.empty()) << row.text;
        }
    }
    // The handler's answer is the result.
    FakeHost host;
    host.doc = doc.get();
    // The same command gave 1 in the table above. With the handler answering 0 the result is 0,
    // although the handler did run.
    host.answer = 0;
    EXPECT_EQ(ExecuteCommandString(host, "invert", nullptr, nullptr), 0);
    EXPECT_EQ(host.ran.size(), 1u);
}

// What a test compares of the document's mask and selections.
struct DocState {
    int state = 0;
    int shape = 0;
    Rect rect{};
    SelectionType imageType = SelectionType::NONE;
    Rect imageRect{};
    int imageReverse = 0;
    // One character for each pixel, row by row. It tells apart selections that have the same type
    // and rectangle but cover different pixels.
    std::string imagePixels;
    int maskUse = 0;
    int maskReverse = 0;
    bool maskImage = false;
    bool selectionMask = false;
    // The defaulted comparison takes in each member, so a field added here is compared as soon as
    // StateOf() fills it.
    bool operator==(const DocState&) const = default;
};

DocState StateOf(CLumivexDoc& doc) {
    DocState s;
    s.state = doc.m_Selection.GetState();
    s.shape = doc.m_Selection.GetShapeFlag();
    (void)doc.m_Selection.GetRect(&s.rect);
    std::tie(s.imageType, s.imageRect) = doc.m_ImageSelection.GetSelection();
    s.imageReverse = doc.m_ImageSelection.GetReverse();
    for (int y = 0; y < doc.m_pImage->GetHeight(); ++y)
        for (int x = 0; x < doc.m_pImage->GetWidth(); ++x)
            s.imagePixels += doc.m_ImageSelection.GetBool(y, x) ? '1' : '0';
    s.maskUse = doc.m_Mask.IsUseMask();
    s.maskReverse = doc.m_Mask.GetReverse();
    // Holds whether there is a mask image, not which one, so that snapshots compare by value.
    s.maskImage = doc.m_Mask.GetZylImage() != nullptr;
    s.selectionMask = doc.m_Mask.HaveSelectionMask();
    return s;
}

// Text for failure messages. It leaves out the image selection's rectangle and pixels, so two
// states can print alike and still differ.
std::string Str(const DocState& s) {
    return "state " + std::to_string(s.state) + " shape " + std::to_string(s.shape) + " rect " +
           std::to_string(s.rect.left) + "," + std::to_string(s.rect.top) + "," + std::to_string(s.rect.right) + "," +
           std::to_string(s.rect.bottom) + " image " + std::to_string(int(s.imageType)) + " rev " +
           std::to_string(s.imageReverse) + " mask " + std::to_string(s.maskUse) + std::to_string(s.maskReverse) +
           std::to_string(s.maskImage) + std::to_string(s.selectionMask);
}

TEST_F(CommandStrings, TheRunSeesTheContextAndTheDocumentGetsItsOwnBack) {
    auto doc = ThreeSteps();
    ASSERT_TRUE(doc);
    doctest::ToolView view(doc, 300, 200, 1);
    const int w = doc->m_pImage->GetWidth(), h = doc->m_pImage->GetHeight();
    // At least 8 by 8 keeps both rectangles below from being empty: at that size own is 1,1,4,4
    // and ctx is 2,3,7,6.
    ASSERT_GE(w, 8);
    ASSERT_GE(h, 8);
    const Rect own{1, 1, w / 2, h / 2};
    // Differs from own in its left and top edges at any size, so a run that still saw the
    // document's own selection would fail the comparison.
    const Rect ctx{2, 3, w - 1, h - 2};
    // A node for a file that this test does not create, so no mask image can be made from it.
    auto missing = std::make_shared<OpenImageNode>(folder / "gone.fits", ImageParameters(), nullptr);

    enum Kind { None, Box, Ellipse, Feathered, Empty, MaskNode, MaskGone };
    struct Row {
        Kind kind;
        bool reverse;
        int result;
    };
    const Row rows[] = {{None, false, 1},  {Box, true, 1},      {Ellipse, false, 1}, {Feathered, false, 1},
                        {Empty, false, 1}, {MaskNode, true, 1}, {MaskGone, false, 0}};
    for (const Row& row : rows) {
        // Set again for each row, so that every row starts from a finished box selection whatever
        // the one before did.
        ASSERT_TRUE(doc->m_Selection.SetFromRect(&view, CSelection::kShapeBox, own));
        const DocState before = StateOf(*doc);
        ASSERT_EQ(before.state, CSelection::kStateFinished);

        using PC = ImageProcessingContext;
        std::shared_ptr<PC> pc;
        switch (row.kind) {
            // The pointer stays null: an execute context that holds no processing context.
            case None: break;
            case Box: pc = std::make_shared<PC>(SelectionType::BOX, ctx, row.reverse, 0); break;
            case Ellipse: pc = std::make_shared<PC>(SelectionType::ELLIPSE, ctx, row.reverse, 0); break;
            // The 2.0 is what sets this row apart from Box. It makes the run use a blurred
            // selection mask in place of the view's selection.
            case Feathered: pc = std::make_shared<PC>(SelectionType::BOX, ctx, row.reverse, 2.0); break;
            // Left equals right, so the rectangle has no width and selects nothing.
            case Empty: pc = std::make_shared<PC>(SelectionType::BOX, Rect{5, 5, 5, 9}, row.reverse, 0); break;
            // The oldest step of the document's own history serves as the mask image.
            case MaskNode: pc = std::make_shared<PC>(doc->GetHistoryNodeAt(0), row.reverse); break;
            case MaskGone: pc = std::make_shared<PC>(missing, row.reverse); break;
        }
        ImageProcExecuteContext context;
        context.set_processing_context(pc);

        FakeHost host;
        host.doc = doc.get();
        DocState seen;
        host.during = [&](CLumivexDoc& d) {
            // The snapshot has to come before the changes below, or it would show the handler's
            // marks instead of the context's. Those marks then make the comparison after the run
            // meaningful: without them, a run that failed to put back a handler's changes would
            // pass.
            seen = StateOf(d);
            // The handler leaves its own mark on everything.
            (void)d.m_Selection.SetFromRect(&view, CSelection::kShapeEllipse, Rect{0, 0, 3, 3});
            d.m_ImageSelection.SetReverse(1);
            d.m_Mask.SetUseMask(1);
            d.m_Mask.SetReverse(1);
        };
        EXPECT_EQ(ExecuteCommandString(host, "gaussian_filter", nullptr, &context), row.result) << row.kind;
        // Holds for MaskGone too: a run that is refused half way must also leave the document as
        // it was.
        EXPECT_EQ(StateOf(*doc), before) << row.kind << ": " << Str(StateOf(*doc));

        switch (row.kind) {
            case None:
                // Without a processing context the run covers the whole image: the document's own
                // selection is hidden from the handler, not passed on.
                EXPECT_EQ(seen.state, CSelection::kStateNone);
                EXPECT_EQ(seen.maskReverse, before.maskReverse);
                break;
            case Box:
            case Ellipse:
                EXPECT_EQ(seen.state, CSelection::kStateFinished) << row.kind;
                EXPECT_EQ(seen.shape, row.kind == Box ? CSelection::kShapeBox : CSelection::kShapeEllipse);
                EXPECT_EQ(seen.rect, ctx) << Str(seen);
                EXPECT_EQ(seen.imageType, row.kind == Box ? SelectionType::BOX : SelectionType::ELLIPSE);
                // Box is the reversed row and Ellipse the plain one, so both values of the flag
                // are seen.
                EXPECT_EQ(seen.imageReverse, row.reverse ? 1 : 0);
                break;
            case Feathered:
                // The selection keeps the document's rectangle; a blurred
                // selection mask does the limiting.
                EXPECT_TRUE(seen.selectionMask) << Str(seen);
                EXPECT_EQ(seen.imageRect, ctx);
                break;
            case Empty: EXPECT_EQ(seen.state, CSelection::kStateNone); break;
            case MaskNode:
                EXPECT_EQ(seen.maskUse, 1);
                EXPECT_EQ(seen.maskReverse, 1);
                EXPECT_TRUE(seen.maskImage);
                EXPECT_EQ(seen.state, CSelection::kStateFinished) << "the view selection stays";
                break;
            case MaskGone:
                // The failure comes before the handler, so seen still has its defaults and is not
                // checked here.
                EXPECT_TRUE(host.ran.empty());
                ASSERT_EQ(host.messages.size(), 1u);
                EXPECT_EQ(host.messages[0].text, "マスク画像の生成に失敗しました。");
                EXPECT_EQ(host.messages[0].type, MB_OK);
                break;
        }
    }
    // Clears the selection while the view it was set through still exists; the view is destroyed
    // before the document.
    doc->m_Selection.Clear();
}

}  // namespace
