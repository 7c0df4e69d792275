// Fakes for the document's command handlers: scripted processing dialogs
// and a dialog-less runner that really turns, flips, crops and converts
// the image (registered under their class names), the workflow bar, the
// tools and the main window's command host.
#pragma once

#include "DocTestSupport.h"

#include "lumivex/CalibrationCommands.h"
#include "lumivex/DocumentCommands.h"
#include "lumivex/MainWindowMessages.h"
#include "lumivex/ModeTools.h"
#include "lumivex/WorkFlowSteps.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace cmdtest {

using namespace doctest;
using lumivex::IProcessingDialog;
using lumivex::ProcessingDialogs;

// The state queries answer from plain fields that a test sets, and the button calls leave those
// fields alone: OnBtnRec adds "rec" to `calls` but `recording` stays as it was. A test that needs
// the bar recording sets the field itself.
class Bar : public lumivex::IWorkFlowBar {
public:
    bool IsInitialized() const override { return true; }
    bool IsRecWorkFlow() const override { return recording; }
    bool IsPreviewChecked() const override { return previewChecked; }
    bool IsProcessing() const override { return processing; }
    int GetStepCount() const override { return steps; }
    bool IsDlgUsedInSelectedItem() const override { return dialogStep; }
    void OnBtnEdit() override { calls.push_back("edit"); }
    void OnBtnRec() override { calls.push_back("rec"); }
    void OnBtnOk() override { calls.push_back("run"); }
    void OnChkPreview() override { calls.push_back("preview"); }
    void OnRdPreviewAll() override { calls.push_back("all"); }
    void OnRdPreviewSel() override { calls.push_back("sel"); }
    // Steps and selections go to lists of their own, so `calls` holds nothing but the button
    // presses, in order.
    void AddCmd(const std::string& text, const std::string& script) override { cmds.emplace_back(text, script); }
    void AddSelection(const std::string& text, const std::string& params) override {
        selections.emplace_back(text, params);
    }
    bool recording = false, previewChecked = false, processing = false, dialogStep = false;
    int steps = 0;
    std::vector<std::string> calls;
    std::vector<std::pair<std::string, std::string>> cmds, selections;
};

// The three workflow questions have no fields here. They pass `bar` to the library's functions of
// the same names, so a test changes the answers through the bar's fields.
class Tools : public lumivex::DocTools {
public:
    bool HasWorkFlowBar() const override { return true; }
    // The qualified name is needed: inside the class the plain name finds this member, which takes
    // no argument, and the call would not compile.
    bool IsWorkFlowRecording() const override { return lumivex::IsWorkFlowRecording(bar); }
    bool IsWorkFlowPreviewing() const override { return lumivex::IsWorkFlowPreviewing(bar); }
    bool IsWorkFlowRunning() const override { return lumivex::IsWorkFlowRunning(bar); }
    lumivex::IWorkFlowBar* WorkFlowBar() override { return &bar; }
    lumivex::CDlgMeasure* MeasureDialog() override { return &measure; }
    lumivex::CDlgGraph2D* Graph2D() override { return &graph2D; }
    lumivex::CDlgGraph3D* Graph3D() override { return &graph3D; }
    Bar bar;
    lumivex::CDlgMeasure measure;
    lumivex::CDlgGraph2D graph2D;
    lumivex::CDlgGraph3D graph3D;
};

// Holds the bar by reference, so the bar must be built before the host and outlive it.
// CommandFixture passes the bar inside its Tools.
class Host : public lumivex::DocCommandHost {
public:
    explicit Host(Bar& bar) : bar_(bar) {}
    // A step sent through the host lands in the same `cmds` list as one sent to the bar directly,
    // so a test looks in one place.
    void AddWorkFlowCmd(const std::string& text, const std::string& script) override { bar_.AddCmd(text, script); }
    // Differs from the 30, 60, 90 of FakeFrame, so the colour a dialog was given tells which of
    // the two it came from.
    lumivex::Colour BackColour() const override { return lumivex::MakeColour(7, 8, 9); }
    std::string AppDataPath() const override { return appData; }
    void ActivateMainWindow() override { ++activations; }
    void UpdateChannelPalette() override { ++palettes; }
    void RestartPreview() override { ++restarts; }
    // An id that a test has not inserted counts as disabled; with the set empty, every command is.
    bool IsMainWindowCommandEnabled(unsigned id) const override { return mainWindowEnabled.count(id) != 0; }
    lumivex::PanelCommands* Panels() override { return panels; }
    bool IsCtrlShiftHeld() const override { return ctrlShift; }
    const lumivex::PsfCommand* PsfMeasurement() const override { return psf; }
    std::string appData;
    const lumivex::PsfCommand* psf = nullptr;
    bool ctrlShift = false;
    lumivex::PanelCommands* panels = nullptr;
    int activations = 0, palettes = 0, restarts = 0;
    std::set<unsigned> mainWindowEnabled;

private:
    Bar& bar_;
};

// What a dialog of a class does when it runs.
struct Script {
    // 1 stands for success. With a runner mode set, another value skips the transform and Run
    // returns 0; without a mode the value is returned as it is.
    int result = 1;
    bool processError = false;
    bool writes = false;  // a dialog writes 1000 + the source into the image
    // Runs before the dialog touches its image, and is skipped when Set was given no document.
    std::function<void(CLumivexDoc&)> during;
};

// What one made dialog was given.
struct Made {
    // The record outlives its dialog. The images are shared and stay alive with it, while `doc`,
    // `params` and `library` are plain pointers, valid just as long as their owners keep the
    // objects.
    std::string dialogClass;
    CLumivexDoc* doc = nullptr;
    std::shared_ptr<CZylImage> image, undo, second;
    const lumivex::ImageParameters* params = nullptr;
    int recording = -1;
    // A value of 0 or more makes the dialog act as the runner; -1 means that SetMode was not
    // called.
    int mode = -1;
    std::optional<lumivex::Colour> back;
    // Tells three cases apart: "unset" when SetOperation was not called, "null" when it was called
    // with a null pointer, and otherwise the text passed.
    std::string operation = "unset";
    CPrcPixelMappingLibrary* library = nullptr;
    std::string run;
    // The document's undo kind as Run found it, noted before `during` can change it. It stays -1
    // when the dialog did not run or had no document.
    int undoKindAtRun = -1;
    bool ran = false;
};

// One script serves every dialog of its class name, while `made` gets an entry per dialog in the
// order of construction.
struct Dialogs {
    std::map<std::string, Script> scripts;
    std::vector<Made> made;
    int Count(const std::string& dialogClass) const {
        int n = 0;
        for (const auto& m : made) n += m.dialogClass == dialogClass;
        return n;
    }
    // The pointer goes into the vector, so making another dialog can leave it dangling; ask again
    // after each command.
    const Made* Last() const { return made.empty() ? nullptr : &made.back(); }
};

// The image turned, flipped, cropped or converted as the runner's mode says.
inline std::unique_ptr<CZylImage> Transform(const CZylImage& src, int mode, const lumivex::Rect& crop) {
    // Works backwards: for each output pixel it finds the source pixel to read, so the output has
    // no gaps. The modes not named in the switch keep the position and differ at most in the
    // number of planes.
    const int w = src.GetWidth(), h = src.GetHeight(), planes = src.GetPlanes();
    int ow = w, oh = h, op = planes;
    // A quarter turn swaps the sides: 16 x 12 becomes 12 x 16.
    if (mode == 1 || mode == 2) std::swap(ow, oh);
    if (mode == 9) {
        // The right and bottom edges are exclusive: left 2 and right 6 give a width of 4, read
        // from columns 2 to 5. The rectangle must lie inside the source, as nothing here clips it.
        ow = crop.right - crop.left;
        oh = crop.bottom - crop.top;
    }
    if (mode == 3) op = 1;
    if (mode == 4) op = 3;
    auto out = std::make_unique<CZylImage>(src.VmManager(), DataTypeReal32, ow, oh, op, 1.0, 0.0, 0);
    for (int q = 0; q < op; ++q)
        for (int y = 0; y < oh; ++y)
            for (int x = 0; x < ow; ++x) {
                // Capping the plane lets a grey source fill a colour result: with one plane, q of
                // 0, 1 and 2 all read plane 0.
                int sx = x, sy = y, sq = std::min(q, planes - 1);
                switch (mode) {
                    case 0: sx = w - 1 - x, sy = h - 1 - y; break;
                    // With a 16 x 12 source, output (0, 0) reads source (0, 11): the bottom left
                    // corner moves to the top left.
                    case 1: sx = y, sy = h - 1 - x; break;  // clockwise
                    // The other quarter turn: with a 16 x 12 source, output (0, 0) reads source
                    // (15, 0), the top right corner.
                    case 2: sx = w - 1 - y, sy = x; break;
                    case 5: sy = h - 1 - y; break;
                    case 6: sx = w - 1 - x; break;
                    case 9: sx = x + crop.left, sy = y + crop.top; break;
                    default: break;
                }
                float v = src.GetPixelGrayRaw(sx, sy, sq);
                // Grey is the plain mean of the first three planes. For a colour image from Doc,
                // pixel (2, 3) holds 302, 10302 and 20302, which gives 10302. A source with fewer
                // planes keeps the value of plane 0.
                if (mode == 3 && planes >= 3)
                    v = (src.GetPixelGrayRaw(sx, sy, 0) + src.GetPixelGrayRaw(sx, sy, 1) +
                         src.GetPixelGrayRaw(sx, sy, 2)) /
                        3.f;
                out->SetPixelGrayRaw(x, y, v, q);
            }
    out->SetDefaultLevel();
    return out;
}

// Writes whatever it is given into its entry of Dialogs::made, so a test can still read it after
// the command has destroyed the dialog.
class FakeDialog : public IProcessingDialog {
public:
    FakeDialog(std::string dialogClass, Dialogs& dialogs) : class_(std::move(dialogClass)), dialogs_(dialogs) {
        dialogs_.made.push_back(Made{});
        // An index rather than a pointer is kept: a dialog made later, even from inside `during`,
        // may move the vector's elements.
        index_ = dialogs_.made.size() - 1;
        M().dialogClass = class_;
    }
    void Set(CLumivexDocInterface* doc, ImagePtr image, ImagePtr undo, const lumivex::ImageParameters* params,
             int recording, int) override {
        // The cast is unchecked, so the document handed in must really be a CLumivexDoc. Null
        // stays null, and Run then skips what needs a document.
        M().doc = static_cast<CLumivexDoc*>(doc);
        M().image = std::move(image);
        M().undo = std::move(undo);
        M().params = params;
        M().recording = recording;
    }
    int DoModeless() override { return Run("modeless"); }
    int DoModal() override { return Run("modal"); }
    std::string GetCmdText() const override { return class_ + " step"; }
    std::string GetScriptLine() const override { return class_ + "()"; }
    bool IsImageChanged() const override { return changed_; }
    // Looks the script up at the time of the question, so a change made after the run still
    // counts.
    bool IsProcessError() const override { return Sc().processError; }
    // A std::string must not be built from a null pointer, so null is recorded as a word.
    void SetOperation(const char* operation) override { M().operation = operation ? operation : "null"; }
    void SetBackColor(lumivex::Colour colour) override { M().back = colour; }
    void SetMode(int mode) override { M().mode = mode; }
    void SetSecondPair(ImagePtr image, ImagePtr) override { M().second = std::move(image); }
    void SetPixelMappingLibrary(CPrcPixelMappingLibrary* library) override { M().library = library; }

private:
    Made& M() { return dialogs_.made[index_]; }
    const Made& M() const { return dialogs_.made[index_]; }
    // Returns a copy, and a default Script for a class without one: result 1, nothing written. As
    // Run works on its copy, `during` may replace the script of its own class while it is being
    // executed.
    Script Sc() const {
        const auto it = dialogs_.scripts.find(class_);
        return it == dialogs_.scripts.end() ? Script{} : it->second;
    }
    // Order matters: the run and the undo kind are recorded first, then `during` acts on the
    // document, and the pixels change last. A test can therefore check in `during` what the
    // document looks like while the dialog is open.
    int Run(const char* kind) {
        const Script s = Sc();
        M().run = kind;
        M().ran = true;
        CLumivexDoc* doc = M().doc;
        if (doc) M().undoKindAtRun = doc->m_nUndoKind;
        if (s.during && doc) s.during(*doc);
        auto image = M().image;
        auto undo = M().undo;
        // This branch needs a mode and result 1. A runner with another result can still reach the
        // next branch if its script writes, which gives a changed image together with a reported
        // failure.
        if (image && M().mode >= 0 && s.result == 1) {
            // The runner: the source is the undo image where the document
            // moved its image there.
            const CZylImage& src = undo && !undo->IsEmpty() ? *undo : *image;
            lumivex::Rect crop{};
            // The selection is read at run time, so one that `during` has just made counts.
            if (M().mode == 9 && doc) (void)doc->m_Selection.GetRect(&crop);
            // The result is built apart from both images, because without a filled undo image the
            // source is the very image that is overwritten next.
            const auto result = Transform(src, M().mode, crop);
            EXPECT_EQ(image->CopyImage(*result, lumivex::msg::WindowHandle{}, nullptr), 1);
            changed_ = true;
        } else if (image && s.writes) {
            // An empty undo image first receives the old pixels, so that it can serve as the
            // source below and still holds them afterwards. With no undo image at all, 1000 is
            // added in place.
            if (undo && undo->IsEmpty()) {
                EXPECT_EQ(undo->CopyImage(*image, lumivex::msg::WindowHandle{}, nullptr), 1);
            }
            const CZylImage& src = undo && !undo->IsEmpty() ? *undo : *image;
            for (int q = 0; q < image->GetPlanes(); ++q)
                for (int y = 0; y < image->GetHeight(); ++y)
                    for (int x = 0; x < image->GetWidth(); ++x)
                        image->SetPixelGrayRaw(x, y, src.GetPixelGrayRaw(x, y, q) + 1000.f, q);
            changed_ = true;
        }
        // The runner reports a failure as 0.
        if (M().mode >= 0 && s.result != 1) return 0;
        // Any other dialog hands back the scripted number, and may have written pixels even when
        // that is not 1.
        return s.result;
    }

    std::string class_;
    Dialogs& dialogs_;
    std::size_t index_ = 0;
    bool changed_ = false;
};

// The factory keeps a reference to `dialogs` and its own copy of the name. It must be gone from
// the registry before `dialogs` dies, which the fixture's TearDown sees to.
inline void RegisterFake(Dialogs& dialogs, const std::string& dialogClass) {
    ProcessingDialogs::Register(dialogClass, [&dialogs, dialogClass](const lumivex::ProcessingDialogContext&) {
        return std::make_unique<FakeDialog>(dialogClass, dialogs);
    });
}

// The dialog-less selection command: records what it was asked.
struct SelectionSteps {
    std::vector<std::string> calls;
    // Lives in the log and not in the step, so a mask set through one step object allows a switch
    // or removal through the next.
    bool maskRecorded = false;
};

class FakeSelectionStep : public lumivex::ISelectionStep {
public:
    explicit FakeSelectionStep(SelectionSteps& log) : log_(log) {}
    void SetSelectionParam(const lumivex::Rect&, int, int, int, double) override {}
    // Succeeds without a log entry; just the mask calls are recorded.
    int DoSelect(int) override { return 1; }
    void SetMaskParam(const std::string& name, int use, int reverse) override {
        log_.calls.push_back("param " + name + " " + std::to_string(use) + " " + std::to_string(reverse));
        name_ = name;
    }
    int DoMask(int mode) override {
        // As the command does: a switch or a removal without a mask
        // recorded before is refused.
        log_.calls.push_back("mask " + std::to_string(mode));
        // The refused call is already in the log, but GetCmdText keeps its former text. On a fresh
        // log mode 2 returns 0; after mode 1 it returns 1.
        if (mode != 1 && !log_.maskRecorded) return 0;
        // Removal, mode 3, clears the record, so a second removal is refused.
        log_.maskRecorded = mode != 3;
        text_ = mode == 1 ? "SetMask" : mode == 2 ? "SetMaskParam" : "ClearMask";
        return 1;
    }
    // Marks a mask as recorded without a DoMask call, so a following mode 2 or 3 is accepted.
    void NoteMaskSet() override {
        log_.calls.push_back("mask set");
        log_.maskRecorded = true;
    }
    std::string GetCmdText() const override { return text_; }
    std::string GetParamText() const override { return name_; }

private:
    SelectionSteps& log_;
    std::string text_, name_;
};

// Documents with the command host and the fakes.
class CommandFixture : public DocFixture {
protected:
    void SetUp() override {
        DocFixture::SetUp();
        // Must follow the base SetUp, which points the frame at the base's own list. New titles
        // are then checked against the documents of `docs`.
        frame.list = &docs;
        ProcessingDialogs::Clear();
    }
    // The registries outlive the test, and the factories in them refer to this fixture's
    // `dialogs`, so they are emptied before the members go.
    void TearDown() override {
        ProcessingDialogs::Clear();
        for (const char* name : {lumivex::ISelectionStep::kClassName, lumivex::IImageInfoDialog::kClassName,
                                 lumivex::IImageMaskSelectDialog::kClassName})
            lumivex::DialogRegistry::Remove(name);
        DocFixture::TearDown();
    }
    void Register(std::initializer_list<const char*> classes) {
        for (const char* c : classes) RegisterFake(dialogs, c);
    }
    // A document of its own list entry and view, w x h, grey or colour,
    // pixel (x, y, q) = x + 100 y + 10000 q.
    std::shared_ptr<CLumivexDoc> Doc(int w = 16, int h = 12, bool colour = false, const std::string& title = "") {
        std::shared_ptr<CZylImage> image;
        // The counter moves just for documents without a given title, so the first of them is
        // "doc1.fts".
        const std::string t = title.empty() ? "doc" + std::to_string(++made_) + ".fts" : title;
        auto doc = docs.MakeNewDocument(manager, DataTypeReal32, w, h, colour ? 3 : 1, t, image);
        EXPECT_TRUE(doc);
        if (!doc) return nullptr;
        for (int q = 0; q < image->GetPlanes(); ++q)
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) image->SetPixelGrayRaw(x, y, float(x + 100 * y + 10000 * q), q);
        image->SetDefaultLevel();
        // Comes after the pixels are filled, so that the test starts from an unmodified document.
        doc->SetModifiedFlag(false);
        return doc;
    }
    static void Select(CLumivexDoc& doc, const lumivex::Rect& r) {
        // A failed assertion leaves this helper but not the calling test, which goes on without
        // the selection.
        ASSERT_TRUE(doc.m_Selection.SetFromRect(&doc, CSelectionEx::kShapeBox, r));
    }
    // Another document that takes doc's image as its window mask.
    std::shared_ptr<CLumivexDoc> MaskUser(CLumivexDoc& doc) {
        auto user = Doc(doc.m_pImage->GetWidth(), doc.m_pImage->GetHeight());
        user->m_Mask.SetMask(user->m_pImage, doc.m_pImage);
        EXPECT_TRUE(user->m_Mask.HaveWindowMask());
        return user;
    }
    // An own window mask taken from a new document.
    std::shared_ptr<CLumivexDoc> GiveMask(CLumivexDoc& doc) {
        // The reverse of MaskUser: here `doc` receives the mask, and the document it was taken
        // from is returned. The source is made in the same size as `doc`.
        auto source = Doc(doc.m_pImage->GetWidth(), doc.m_pImage->GetHeight());
        doc.m_Mask.SetMask(doc.m_pImage, source->m_pImage);
        EXPECT_TRUE(doc.m_Mask.HaveWindowMask());
        return source;
    }

    // Starts from the base's services, so frame, prompter and file front are shared by both
    // document lists; just the tools and the command host differ.
    lumivex::DocServices WithCommands() {
        lumivex::DocServices s = services;
        s.tools = &cmdTools;
        s.commands = &host;
        return s;
    }

    // The order of these members counts: the host refers to the bar, the services point to tools
    // and host, and the list uses the services. Destruction runs backwards, so the documents go
    // before what they use.
    Tools cmdTools;
    Host host{cmdTools.bar};
    lumivex::DocServices cmdServices = WithCommands();
    // The documents of the commands' tests (their services have the host).
    lumivex::CDocumentList docs{cmdServices};
    Dialogs dialogs;
    int made_ = 0;
};

}  // namespace cmdtest
