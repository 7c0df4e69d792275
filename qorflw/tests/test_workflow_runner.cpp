// The command dispatch and the runner: which object each command name
// makes, the reports of the undo kinds, a run of several steps undone at
// once, aborts, image arguments, editing and previews.
#include "WorkflowFakes.h"

#include "TestSupport.h"
#include "qord01/QorProc.h"
#include "qord01/QorSelection.h"
#include "qorflw/PrcWorkFlow.h"
#include "qorimg/ZylImage.h"
#include "qorcim/VmManager.h"
#include "qordcm/Script.h"
#include "qorthm/PrcLibrary.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

namespace wf = lumivex::wf;
using dcmtest::FakeMain;
using dcmtest::Prompter;
using wftest::TheLog;

// One manager serves the whole test program. The static is set up on the first call, so the
// temporary swap directory is made once and each image built here shares it.
std::shared_ptr<CVmManager> Manager() {
    static auto m = [] {
        auto c = CVmManagerConfiguration::DefaultConfiguration();
        c->vm_drive = lumivex::test::MakeTempDir("wf-swap").string();
        auto manager = CVmManager::Create(std::move(c));
        manager->SetAllocationPolicy(CVmManager::AllocationPolicy::WholeImage);
        return manager;
    }();
    return m;
}

// Fills a 7 by 5 float image per plane from a seeded generator, so the same seed and plane count
// give the same pixels within a build. Values lie between 0 and 100, and each plane's level is set
// to that span. With three planes the generator runs on from plane to plane, so the planes differ.
std::shared_ptr<CZylImage> MakeImage(int planes, std::uint32_t seed) {
    auto image = std::make_shared<CZylImage>(Manager(), DataTypeReal32, 7, 5, planes, 1.0, 0.0, 1);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(0.f, 100.f);
    for (int p = 0; p < planes; ++p)
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x) image->SetPixelGrayRaw(x, y, d(rng), p);
    for (int p = 0; p < planes; ++p) (void)image->SetLevel(p, 0.0, 100.0, 1.0);
    return image;
}

// Flattens the image plane by plane and row by row. One plane of 7 by 5 gives 35 values, with
// pixel (2, 1) at index 9. The tests compare these vectors exactly, without a tolerance, so a
// restored image must match bit for bit in value.
std::vector<float> Pixels(const CZylImage& image) {
    std::vector<float> out;
    for (int p = 0; p < image.GetPlanes(); ++p)
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x) out.push_back(image.GetPixelGrayRaw(x, y, p));
    return out;
}

// A document with an image and its undo image.
class ImageDoc : public dcmtest::FakeDoc {
public:
    explicit ImageDoc(int planes = 1) : image(MakeImage(planes, 7)), second(std::make_shared<CZylImage>()) {}
    ImagePtr GetImage() override { return image; }
    ImagePtr GetPreviewImage() override { return second; }
    // Only counts the call, so a test can tell a document closed once from one closed twice.
    void OnCloseDocument() override { ++closed; }
    ImagePtr image, second;
    int closed = 0;
};

// Builds a step from a script line as LoadScript does for the dialog flag: the command is split
// off and asked by name. The display text is left unset, since Run and Edit work from strScript
// and bUseDlg.
SWorkFlowItem Step(const std::string& line) {
    SWorkFlowItem s;
    s.strScript = line;
    std::string cmd, params;
    (void)CScript::SplitCmd(line, cmd, params);
    s.bUseDlg = CPrcWorkFlow::IsDlgUsed(cmd);
    return s;
}

// Walks the whole table through ScriptToCmd, in the table's spelling and in upper case, and lets
// the fake dialog's display text prove which class was made. The commands without a dialog follow,
// told apart by the type of the object they make.
TEST(WorkflowDispatch, EveryCommandMakesItsRowsClass) {
    wftest::FakeDialogs fakes;
    CPrcWorkFlow flow(Manager());
    // The fixed count makes an added or dropped row fail here, where the loop below would simply
    // follow the table.
    ASSERT_EQ(wf::DispatchTable().size(), 55u);
    for (const auto& row : wf::DispatchTable()) {
        for (std::string name : {std::string(row.command), [&] {
                                     std::string u = row.command;
                                     for (char& ch : u) ch = static_cast<char>(std::toupper(ch));
                                     return u;
                                 }()}) {
            EXPECT_EQ(CPrcWorkFlow::IsDlgUsed(name), 1) << name;
            std::string display;
            ASSERT_EQ(flow.ScriptToCmd(name, name + " X=1", display), 1) << name;
            EXPECT_EQ(display, "[" + std::string(row.dialogClass) + "] " + name + " X=1");
        }
    }
    // ScriptToCmd makes a dialog just to format one line, so by now each one made must also have
    // been destroyed.
    EXPECT_EQ(TheLog().made, TheLog().destroyed);
    for (const auto& name : wf::NoDialogCommands()) {
        EXPECT_EQ(CPrcWorkFlow::IsDlgUsed(name), 0) << name;
        std::unique_ptr<CQorNoDialog> made;
        // -7 is a value no report uses. Selection commands return before writing their reports, so
        // it must survive for them, while the processing commands overwrite it with 0.
        int kind = -7, noUndo = -7;
        ASSERT_EQ(flow.DoNoDlg(3, name, &made, &kind, &noUndo), 1) << name;
        if (wf::IsSelectionCommand(name)) {
            EXPECT_NE(dynamic_cast<CQorSelection*>(made.get()), nullptr) << name;
            EXPECT_EQ(kind, -7);
            EXPECT_EQ(noUndo, -7);
        } else {
            EXPECT_NE(dynamic_cast<CQorProc*>(made.get()), nullptr) << name;
            EXPECT_EQ(kind, 0);
            EXPECT_EQ(noUndo, 0);
        }
    }
    // Sharp belongs to a dialog, so DoNoDlg turns it down before it looks at any of the null
    // pointers.
    EXPECT_EQ(flow.DoNoDlg(1, "Sharp", nullptr, nullptr, nullptr), 0);
    // An empty name uses a dialog, which no row makes.
    EXPECT_EQ(CPrcWorkFlow::IsDlgUsed(""), 1);
    wf::DialogHandle none;
    EXPECT_EQ(flow.Do(3, "", &none, nullptr, nullptr), 0);
    // The match has to cover the whole name: Sharpen begins with Sharp and still finds no row.
    EXPECT_EQ(flow.Do(3, "Sharpen", &none, nullptr, nullptr), 0);
}

TEST(WorkflowDispatch, Reports) {
    CPrcWorkFlow flow(Manager());
    TheLog() = {};
    struct Case {
        const char* name;
        CLumivexDocInterface* doc;
        int kind, noUndo;
    };
    ImageDoc grey(1), colour(3);
    // PseudoColor is the one row whose undo kind depends on the document: 0 for the one-plane
    // image, 5 for the three-plane image and 5 with no document. The other rows report the same
    // with no document set, and level shows that the case of the name does not matter.
    const Case cases[] = {
        {"Level", nullptr, 4, 1},       {"level", nullptr, 4, 1},       {"DarkFlat", nullptr, 2, 0},
        {"Sharp", nullptr, 5, 0},       {"Deconv", nullptr, 2, 0},      {"PseudoColor", &grey, 0, 0},
        {"PseudoColor", &colour, 5, 0}, {"PseudoColor", nullptr, 5, 0},
    };
    for (const auto& c : cases) {
        flow.SetActiveDoc(c.doc);
        int kind = -1, noUndo = -1;
        ASSERT_EQ(flow.Do(2, c.name, nullptr, &kind, &noUndo), 1) << c.name;
        EXPECT_EQ(kind, c.kind) << c.name;
        EXPECT_EQ(noUndo, c.noUndo) << c.name;
    }
    // Mode 2 asks for the reports alone, so the loop above must not have made a dialog.
    EXPECT_EQ(TheLog().made, 0);
    // A class not registered matches and reports, but makes nothing: its
    // step is an unreadable line.
    wf::DialogHandle dialog;
    int kind = -1;
    EXPECT_EQ(flow.Do(3, "Sharp", &dialog, &kind, nullptr), 0);
    EXPECT_FALSE(dialog);
    // The prompter has to exist before the call that shows the message, since its texts are
    // checked right after.
    Prompter prompter;
    std::string display;
    EXPECT_EQ(flow.ScriptToCmd("Sharp", "Sharp Value=1", display), 0);
    EXPECT_EQ(prompter.texts, std::vector<std::string>{"スクリプトに読み取れない行が含まれています。: Sharp Value=1"});
}

// The maker receives the library as a bare pointer, so something else must own it while the dialog
// lives. The test follows that ownership through the keep member of the handle.
TEST(WorkflowDispatch, PixelMappingKeepsItsLibraryWithTheDialog) {
    CPrcWorkFlow flow(Manager());
    flow.SetAppDataPath(lumivex::test::MakeTempDir("wf-app").string() + "/");
    CPrcPixelMappingLibrary* given = nullptr;
    wf::RegisterWorkflowDialog("CDlgPixelMapping", [&](const wf::DialogContext& c) {
        given = c.library;
        return std::make_unique<wftest::FakeDialog>("CDlgPixelMapping");
    });
    std::weak_ptr<void> library;
    {
        wf::DialogHandle dialog;
        // The lower-case name matters here: Do picks out this command by the row's own spelling,
        // so the library must come whatever case the script uses.
        ASSERT_EQ(flow.Do(1, "pixelmapping", &dialog, nullptr, nullptr), 1);
        ASSERT_NE(given, nullptr);
        // A weak pointer watches the library without prolonging its life, so the check after the
        // scope sees whether the handle was the last owner.
        library = dialog.keep;
        EXPECT_EQ(dialog.keep.get(), static_cast<void*>(given));
        EXPECT_FALSE(library.expired());
    }
    EXPECT_TRUE(library.expired());
    // An empty maker removes the entry, so later tests in the same process find the class
    // unregistered again.
    wf::RegisterWorkflowDialog("CDlgPixelMapping", {});
}

TEST(WorkflowRunner, ARunIsUndoneByOneUndo) {
    wftest::FakeDialogs fakes;
    FakeMain main;
    ImageDoc doc;
    const std::vector<float> before = Pixels(*doc.image);
    CPrcWorkFlow flow(Manager());
    flow.SetActiveDoc(&doc);
    // Mixes both kinds of step: InverseColor goes through CQorProc, the other three through fake
    // dialogs. Level is there because its row keeps no undo copy, and the last line because its
    // command is in lower case.
    for (const char* line : {"Sharp Value=1", "InverseColor", "Level Value=2", "sharp Value=4"}) flow.Add(Step(line));
    // StartWF has to come before the first step and EndWF after the last. Each step empties the
    // document's second image, and only EndWF puts the image from before the run into it.
    flow.StartWF();
    int abort = 0;
    for (int i = 0; i < flow.GetCount() && !abort; ++i) flow.Run(i, 0, nullptr, nullptr, &abort);
    flow.EndWF();
    EXPECT_EQ(abort, 0);
    // Three entries for four steps: InverseColor makes no fake dialog and so leaves nothing in
    // this log. Index 1 is therefore Level and index 2 the second Sharp.
    ASSERT_EQ(TheLog().runs.size(), 3u);
    for (const auto& s : TheLog().runs) {
        EXPECT_EQ(s.doc, &doc);
        EXPECT_EQ(s.image, doc.image.get());
        EXPECT_EQ(s.recording, 0);
    }
    // The undo image is emptied before each step; Level gets none.
    EXPECT_TRUE(TheLog().runs[0].undoWasEmpty);
    EXPECT_EQ(TheLog().runs[1].undo, nullptr);
    EXPECT_TRUE(TheLog().runs[2].undoWasEmpty);
    // The parameters keep the blank that parted them from the command.
    EXPECT_EQ(TheLog().runs[2].params, " Value=4");
    EXPECT_NE(Pixels(*doc.image), before);
    // The document's undo image is the image before the first step.
    EXPECT_EQ(Pixels(*doc.second), before);
    // EndWF frees the workflow's own buffer once its content has gone to the document.
    EXPECT_EQ(flow.GetUndoImage(), nullptr);
}

TEST(WorkflowRunner, AbortsUnknownStepsAndImageArguments) {
    wftest::FakeDialogs fakes;
    ImageDoc doc;
    CPrcWorkFlow flow(Manager());
    flow.SetActiveDoc(&doc);
    // Foo is not among the commands without a dialog, so Step marks it as using one. It fails only
    // when Do finds no row for it.
    flow.Add(Step("Foo Value=1"));
    flow.Add(Step("Sharp Value=1"));
    {
        // An unknown command names its step and leaves the abort flag.
        Prompter prompter;
        int abort = 0;
        flow.Run(0, 0, nullptr, nullptr, &abort);
        EXPECT_EQ(abort, 0);
        // The message carries the index from zero and the command name, without the parameters.
        EXPECT_EQ(prompter.texts, std::vector<std::string>{"スクリプトに読み取れない行が含まれています。: 0: Foo"});
    }
    {
        // A refusal sets the abort flag and processes nothing.
        TheLog().refuse = true;
        int abort = 0;
        flow.Run(1, 0, nullptr, nullptr, &abort);
        EXPECT_EQ(abort, 1);
        EXPECT_TRUE(TheLog().runs.empty());
        TheLog().refuse = false;
    }
    {
        // An image argument wins over the document; the dialog gets none.
        auto image = MakeImage(1, 3);
        auto undo = std::make_shared<CZylImage>();
        const std::vector<float> before = Pixels(*image);
        int abort = 0;
        // The active document is still set during this call, so the null document checked below
        // comes from the image argument and not from an absent document.
        flow.Run(1, 0, image, undo, &abort);
        ASSERT_EQ(TheLog().runs.size(), 1u);
        EXPECT_EQ(TheLog().runs[0].doc, nullptr);
        EXPECT_EQ(TheLog().runs[0].image, image.get());
        EXPECT_EQ(TheLog().runs[0].undo, undo.get());
        std::vector<float> expected = before;
        // The Sharp step with Value=1 is expected to raise each pixel by exactly 1, which shows
        // that it ran once and on this image.
        for (float& v : expected) v += 1.f;
        EXPECT_EQ(Pixels(*image), expected);
        // noUndo gives no undo image.
        flow.Run(1, 1, image, undo, &abort);
        EXPECT_EQ(TheLog().runs[1].undo, nullptr);
    }
    {
        // Neither image nor document: nothing runs.
        flow.SetActiveDoc(nullptr);
        // The log already holds the two runs on the image argument, so the count is compared with
        // itself and not with zero.
        const std::size_t runs = TheLog().runs.size();
        int abort = 0;
        flow.Run(1, 0, nullptr, nullptr, &abort);
        EXPECT_EQ(TheLog().runs.size(), runs);
    }
}

// A step whose operation throws after it has written into the image (a
// size read from a hand-edited file, memory that is not there) fails as a
// refused one does: the image is as it was before the step, the step is
// named, the run stops and nothing leaves the runner. The steps before it
// keep their results. So for a step with its own undo copy and for one
// without (a kind that keeps none, or a run without undo).
TEST(WorkflowRunner, AStepThatThrowsFailsAndLeavesTheImageAsBeforeIt) {
    struct Raise {
        const char* what;
        std::function<void()> raise;
    };
    // The runner catches std::exception. These three reach it by different branches: the first two
    // derive from logic_error, while bad_alloc derives from exception directly, so a narrower
    // catch would let one through.
    const std::vector<Raise> raises = {
        {"length_error", [] { throw std::length_error("kernel"); }},
        {"invalid_argument", [] { throw std::invalid_argument("radius"); }},
        {"bad_alloc", [] { throw std::bad_alloc(); }},
    };
    struct Throwing {
        const char* what;
        int step;    // the step that throws; the ones before it run first
        int noUndo;  // the run's own choice
        const char* named;
    };
    // The three rows cover both sources of the restoring copy. Sharp with undo falls back on its
    // own undo image. Level, and Sharp in a run without undo, need the copy the runner takes
    // before the step.
    const std::vector<Throwing> throwing = {
        {"a step with its undo copy", 1, 0, "1: 「Sharp」を実行できませんでした"},
        {"a kind without an undo copy", 2, 0, "2: 「Level」を実行できませんでした"},
        {"a run without undo", 1, 1, "1: 「Sharp」を実行できませんでした"},
    };
    for (const Raise& r : raises) {
        for (const Throwing& t : throwing) {
            // With three exceptions and three kinds of step this makes 18 runs, each with new
            // objects, so no image or message carries over.
            for (const bool onImage : {false, true}) {
                SCOPED_TRACE(std::string(r.what) + ", " + t.what +
                             (onImage ? ", on an image argument" : ", on the document"));
                wftest::FakeDialogs fakes;
                FakeMain main;
                Prompter prompter;
                ImageDoc doc;
                auto image = MakeImage(1, 5);
                auto undo = std::make_shared<CZylImage>();
                CZylImage& target = onImage ? *image : *doc.image;
                CPrcWorkFlow flow(Manager());
                flow.SetActiveDoc(&doc);
                for (const char* line : {"Sharp Value=1", "Sharp Value=2", "Level Value=4"}) flow.Add(Step(line));
                int abort = 0;
                const auto run = [&](int step) {
                    if (onImage)
                        flow.Run(step, t.noUndo, image, undo, &abort);
                    else
                        flow.Run(step, t.noUndo, nullptr, nullptr, &abort);
                };
                // The earlier steps run for real and change the image. For Level at index 2 that
                // means two Sharp steps, so going back to the very first image would not pass.
                for (int step = 0; step < t.step; ++step) run(step);
                ASSERT_EQ(abort, 0);
                const std::vector<float> beforeStep = Pixels(target);
                // Armed only now, so that the throw hits the step under test, and cleared straight
                // after it.
                TheLog().afterWrite = r.raise;
                EXPECT_NO_THROW(run(t.step));
                TheLog().afterWrite = {};
                EXPECT_EQ(abort, 1);
                EXPECT_EQ(Pixels(target), beforeStep);
                // Comparing the whole list also proves that the step is reported once and that the
                // earlier steps showed nothing.
                EXPECT_EQ(prompter.texts, std::vector<std::string>{t.named});
            }
        }
    }
}

TEST(WorkflowRunner, EditAndPreview) {
    wftest::FakeDialogs fakes;
    FakeMain main;
    ImageDoc doc;
    ImageDoc made;
    const std::vector<float> before = Pixels(*doc.image);
    CPrcWorkFlow flow(Manager());
    flow.SetActiveDoc(&doc);
    // Stands in for the modal loop: the runner hands over the dialog it made, which is a
    // FakeDialog because the fakes are registered, so the downcast holds.
    flow.SetModalRunner([](lumivex::ImageDialogCore& d) { return static_cast<wftest::FakeDialog&>(d).RunEdit(); });
    flow.Add(Step("Sharp Value=1"));
    flow.Add(Step("Sharp Value=2"));
    std::string display;
    // Edit needs the preview image, which exists only after StartPreview, so it gives up before it
    // makes a dialog.
    EXPECT_EQ(flow.Edit(0, display), 0) << "no preview buffers";

    flow.StartPreview();
    ASSERT_NE(flow.GetPrevImage(), nullptr);
    EXPECT_EQ(main.Codes(wf::WM_SAVE_DOC_SELECTION),
              std::vector<lumivex::msg::WPARAM>{reinterpret_cast<lumivex::msg::WPARAM>(&doc)});
    int abort = 0;
    TheLog().newDoc = &made;
    flow.Run(0, 0, nullptr, nullptr, &abort);
    // Takes the document's image, now holding step 0's result, as the preview image, so that
    // editing step 1 starts from what the step before it left.
    flow.CopyPrevImg(0);

    // A cancelled edit leaves the step.
    TheLog().editResult = lumivex::ImageDialogCore::kIdCancel;
    EXPECT_EQ(flow.Edit(1, display), 0);
    EXPECT_EQ(flow.GetAt(1).strScript, "Sharp Value=2");
    // A confirmed one takes the dialog's line and the document it made.
    TheLog().editResult = lumivex::ImageDialogCore::kIdOk;
    ASSERT_EQ(flow.Edit(1, display), 1);
    EXPECT_EQ(display, "[edited]");
    EXPECT_EQ(flow.GetAt(1).strScript, "Sharp Value=2 Edited=1");
    EXPECT_EQ(flow.GetAt(1).pNewDoc, &made);
    EXPECT_NE(Pixels(*doc.image), before);

    flow.EndPreview();
    flow.CloseNewDoc();
    // The preview changed the document's image, and EndPreview must bring it back from the copy
    // made by StartPreview.
    EXPECT_EQ(Pixels(*doc.image), before);
    EXPECT_EQ(flow.GetUndoImage(), nullptr);
    EXPECT_EQ(flow.GetPrevImage(), nullptr);
    EXPECT_EQ(main.Count(wf::WM_RESTORE_DOC_SELECTION), 1);
    // The title message carries a plain 0, unlike the selection messages, which carry the document
    // pointer.
    EXPECT_EQ(main.Codes(wf::WM_UPDATE_FRAME_TITLES), std::vector<lumivex::msg::WPARAM>{0});
    EXPECT_EQ(main.Count(wf::WM_DOC_VIEWS_REFIT), 1);
    EXPECT_EQ(made.closed, 1);
    EXPECT_EQ(flow.GetAt(1).pNewDoc, nullptr);
    // CloseNewDoc clears a step's pointer when it closes the document, so a second call finds
    // nothing and the count stays at 1.
    flow.CloseNewDoc();
    EXPECT_EQ(made.closed, 1);
}

}  // namespace
