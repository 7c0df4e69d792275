// The image dialog base and the dialog-less runner on a fake document, fake
// views and a fake main window, with a test operation (add 1 inside the
// context's rectangle, reading the undo image) checked against a numpy
// model of the OK (ok_flow_oracle.py).
#include "DialogFakes.h"

#include "ChildProcess.h"
#include "TestSupport.h"

#include "qordcm/DialogText.h"
#include "qordcm/ImageDialogCore.h"
#include "qordcm/PreviewDialogCore.h"
#include "qordcm/QorNoDialog.h"

#include "qorcim/LumivexException.h"
#include "qorcim/Progress.h"
#include "qorcst/MessageBoxModel.h"
#include "qorimg/ImageMask.h"
#include "qorimg/ImgSupport.h"
#include "qorimg/ZylImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <locale>
#include <optional>
#include <random>
#include <sstream>

#ifndef LUMIVEX_PYTHON
// A build can name its own interpreter; this path is the fallback when it does not. The
// interpreter must be able to import numpy, because the model of the OK runs in it.
#define LUMIVEX_PYTHON "/usr/bin/python3"
#endif

namespace {

using namespace dcmtest;
using lumivex::ImageDialogCore;
using Policy = CVmManager::AllocationPolicy;

// All images of these tests share one memory manager. The function-local static builds it on the
// first call and keeps it until the process ends, so an image can never outlive its manager within
// a test. Its swap files go to a temporary directory.
std::shared_ptr<CVmManager> Manager() {
    static auto m = [] {
        auto c = CVmManagerConfiguration::DefaultConfiguration();
        c->vm_drive = lumivex::test::MakeTempDir("dcm-swap").string();
        auto manager = CVmManager::Create(std::move(c));
        manager->SetAllocationPolicy(Policy::WholeImage);
        return manager;
    }();
    return m;
}

// The order is plane, then row, then column, so pixel (x, y) of plane p lies at p * W * H + y * W
// + x. The tests index the result by this rule, and the raw files exchanged with the numpy model
// use the same order.
std::vector<float> Pixels(const CZylImage& image) {
    std::vector<float> out;
    for (int p = 0; p < image.GetPlanes(); ++p)
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x) out.push_back(image.GetPixelGrayRaw(x, y, p));
    return out;
}

// The pixels come from a generator with a fixed seed, so equal arguments give equal images. Tests
// pick different seeds where two images must be told apart, for example an image and an undo image
// prepared beforehand.
std::shared_ptr<CZylImage> MakeImage(int w, int h, int planes, std::uint32_t seed, float lo = 0.f, float hi = 100.f) {
    auto image = std::make_shared<CZylImage>(Manager(), DataTypeReal32, w, h, planes, 1.0, 0.0, 1);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(lo, hi);
    for (int p = 0; p < planes; ++p)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) image->SetPixelGrayRaw(x, y, d(rng), p);
    for (int p = 0; p < planes; ++p) (void)image->SetLevel(p, 0.0, 100.0, 1.0);
    return image;
}

// Adds 1 to the undo image inside the context's rectangle, into the image.
void AddOne(CZylImage& image, const CZylImage& undo, lumivex::ImageProcExecuteContext* context,
            std::vector<CRect>& log) {
    int l, t, r, b;
    // The rectangle is half open: the loops stop before r and b, so {2, 2, 6, 6} covers columns
    // and rows 2 to 5.
    image.NormalizeRect(context, l, t, r, b);
    for (int p = 0; p < image.GetPlanes(); ++p)
        for (int y = t; y < b; ++y)
            for (int x = l; x < r; ++x) image.SetPixelGrayRaw(x, y, undo.GetPixelGrayRaw(x, y, p) + 1.0f, p);
    // The log gets one entry for each run, which lets a test check both how often the operation
    // ran and on which rectangle.
    log.push_back(CRect{l, t, r, b});
}

// A dialog whose operation is easy to predict. The public fields before the overrides either steer
// an outcome (fail, throwMemory, preOk, setCmdOk) or record what the base class called (preCalls,
// processed, ends, params), and the window functions work on plain strings instead of a real
// window.
class AddOneDialog : public ImageDialogCore {
public:
    // Nonzero makes ImageProc answer 0 before it touches a pixel, so the image is not half
    // processed by the operation itself.
    int fail = 0;
    // Tested before fail, so the exception wins when both are set.
    bool throwMemory = false;
    int preOk = 1;
    int setCmdOk = 1;
    int preCalls = 0;
    std::vector<CRect> processed;
    std::vector<int> ends;
    std::vector<std::string> params;
    std::string caption = "Blur";
    std::string okText = "OK";

    using ImageDialogCore::applyMask_;
    using ImageDialogCore::maskOnly_;

    int PreImageProc(Context*, int) override {
        ++preCalls;
        return preOk;
    }
    int ImageProc(Context* context, int) override {
        if (throwMemory) throw lumivex::CVmMemoryAllocationError();
        if (fail) return 0;
        // The operation reads undo_ and writes image_, so the base class must have filled the undo
        // image before it calls ImageProc.
        AddOne(*image_, *undo_, context, processed);
        return 1;
    }
    void SetScriptParam(std::string& p) override { params.push_back(p); }
    int ScriptProc(std::string& p) override {
        (void)ImageDialogCore::ScriptProc(p);
        // The answer of a replay is that of ReplayImageProc; the result of the base class call,
        // which hands over the parameters, is dropped.
        return ReplayImageProc(p);
    }
    // Supplies the script line and the text shown for the command. Answering 0 refuses the
    // command, which must stop the OK before any processing.
    int SetCmd() override {
        script_ = "AddOne Amount=1 ";
        cmdText_ = "1 を加算";
        return setCmdOk;
    }
    void EndDialog(int r) override {
        // The base class handles the end first; the recorded code then shows how the dialog was
        // closed, and an empty list means that it is still open.
        ImageDialogCore::EndDialog(r);
        ends.push_back(r);
    }
    std::string GetWindowText() const override { return caption; }
    void SetWindowText(const std::string& t) override { caption = t; }
    void SetOkButtonText(const std::string& t) override { okText = t; }
    // Stands in for the keyboard, so the spin steps can be tested without pressed keys.
    unsigned mods = 0;
    unsigned KeyModifiers() const override { return mods; }
};

std::string Oom() { return lumivex::dcm::LoadString(lumivex::dcm::IDS_OUT_OF_MEMORY); }

// The fake program around one image: main window, document, optional view, image and undo image.
// The document keeps the address of the view held in the optional, so a Fixture must not be copied
// or moved once it is built with a view.
struct Fixture {
    FakeMain main;
    FakeDoc doc;
    std::optional<FakeView> view;
    std::shared_ptr<CZylImage> image;
    // Starts empty, which is the state in which the dialog has to make the undo copy itself. Tests
    // that need a prepared undo image replace it before calling Set.
    std::shared_ptr<CZylImage> undo = std::make_shared<CZylImage>();
    std::vector<float> source;
    Fixture(int w, int h, int planes, bool withView) {
        image = MakeImage(w, h, planes, 7);
        // A copy of the pixels from before any processing, the reference for every later
        // comparison with the undo image.
        source = Pixels(*image);
        doc.selection.SetHeight(h);
        if (withView) {
            view.emplace(w, h, 5);
            doc.views.push_back(&*view);
        }
    }
};

// One OK against the numpy model: a box selection, a reversed one, a window
// mask, and no document at all.
TEST(ImageDialog, OkMatchesNumpyModel) {
    struct Row {
        const char* name;
        bool withDoc;
        bool box;
        bool reverse;
        bool mask;
        bool maskReverse;
    } rows[] = {
        {"no document", false, false, false, false, false}, {"box selection", true, true, false, false, false},
        {"reversed box", true, true, true, false, false},   {"window mask", true, false, false, true, false},
        {"reversed mask", true, false, false, true, true},
    };
    // Width and height differ, so swapped axes would show. The box covers 11 x 9 = 99 of the 391
    // pixels of a plane and touches no border, so there are unselected pixels on all four sides.
    const int W = 23, H = 17;
    const CRect box{4, 3, 15, 12};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        Fixture f(W, H, 3, r.withDoc);
        std::shared_ptr<CZylImage> mask;
        if (r.box) {
            f.doc.selection.SetBox(box);
            f.doc.selection.SetReverse(r.reverse);
            // Only the plain box limits the rectangle. A reversed box selects the outside, which
            // is no rectangle, so the view gets no selection, the operation runs on the whole
            // image and the selection takes effect afterwards.
            if (!r.reverse) {
                f.view->selection = box;
                f.view->hasSelection = true;
            }
        }
        if (r.mask) {
            // The values run from -20 to 120 while the levels below are 10 and 90, so the mask has
            // pixels under the lower level, between the two and above the upper one. The model
            // gets the same levels as m0 and m1.
            mask = MakeImage(W, H, 1, 99, -20.f, 120.f);
            (void)mask->SetLevel(0, 10.0, 90.0, 1.0);
            f.doc.mask.SetMask(f.image, mask);
            f.doc.mask.SetReverse(r.maskReverse);
        }
        AddOneDialog dlg;
        // The last two arguments are the recording flag and the fresh flag: 0, 1 means not
        // recording and no stored parameters to load.
        dlg.Set(r.withDoc ? &f.doc : nullptr, f.image, f.undo, nullptr, 0, 1);
        // Must exist before OnOK so that it catches each message box; a successful OK shows none.
        Prompter prompter;
        dlg.OnOK();
        EXPECT_EQ(dlg.ends, std::vector<int>{1});
        EXPECT_EQ(dlg.GetError(), 0);
        EXPECT_TRUE(prompter.texts.empty());
        EXPECT_EQ(Pixels(*f.undo), f.source) << "the undo image holds the unprocessed pixels";
        // Two is the least possible, one message that switches pumping on and one that switches it
        // off.
        EXPECT_EQ(f.main.Codes(lumivex::WM_PROGRESS).size() >= 2, true);

        const auto dir = lumivex::test::MakeTempDir("okflow");
        const auto write = [](const std::filesystem::path& p, const std::vector<float>& v) {
            // The stream is a temporary, so the file is flushed and closed at the end of the
            // statement, before the child process opens it. Each float takes 4 bytes.
            std::ofstream(p, std::ios::binary)
                .write(reinterpret_cast<const char*>(v.data()), std::streamsize(v.size() * 4));
        };
        write(dir / "source.raw", f.source);
        // The rectangle the operation is expected to get: the box for the plain selection, the
        // whole image in the four other rows.
        const CRect rect = r.box && !r.reverse ? box : CRect{0, 0, W, H};
        std::ostringstream json;
        json.imbue(std::locale::classic());  // the case file is read in the "C" forms
        json << "{\"planes\":3,\"height\":" << H << ",\"width\":" << W << ",\"source\":\""
             << (dir / "source.raw").string() << "\",\"rect\":[" << rect.left << "," << rect.top << "," << rect.right
             << "," << rect.bottom << "]";
        // The selection is passed besides the rectangle, since the reversed box cannot be
        // expressed by the rectangle alone.
        if (r.box)
            json << ",\"selection\":{\"box\":[" << box.left << "," << box.top << "," << box.right << "," << box.bottom
                 << "],\"reverse\":" << (r.reverse ? "true" : "false") << "}";
        if (r.mask) {
            write(dir / "mask.raw", Pixels(*mask));
            json << ",\"mask\":{\"file\":\"" << (dir / "mask.raw").string()
                 << "\",\"m0\":10,\"m1\":90,\"reverse\":" << (r.maskReverse ? "true" : "false") << "}";
        }
        json << "}";
        // Closed at the end of the statement as well, so the child reads a complete case file.
        std::ofstream(dir / "case.json") << json.str();
        const auto run = lumivex::test::RunChild(
            {LUMIVEX_PYTHON, (lumivex::test::SourceRoot() / "qordcm/tests/ok_flow_oracle.py").string(),
             (dir / "case.json").string(), (dir / "expected.raw").string()});
        // A failed child ends the test here, with its output as the message, because there would
        // be no expected pixels to compare.
        ASSERT_EQ(run.exit_code, 0) << run.out;
        std::vector<float> expected(f.source.size());
        std::ifstream(dir / "expected.raw", std::ios::binary)
            .read(reinterpret_cast<char*>(expected.data()), std::streamsize(expected.size() * 4));
        const auto got = Pixels(*f.image);
        int bad = 0;
        // The tolerance is relative with a floor: 1e-4 for values up to 1, and 0.01 for a value of
        // 100. Every wrong pixel is counted in bad, but only the first three are printed.
        for (std::size_t i = 0; i < got.size(); ++i)
            if (std::fabs(got[i] - expected[i]) > 1e-4f * std::max(1.f, std::fabs(expected[i])) && bad++ < 3)
                ADD_FAILURE() << "pixel " << i << ": " << got[i] << " expected " << expected[i];
        EXPECT_EQ(bad, 0);
    }
}

TEST(ImageDialog, RestoreOnlyWhenTheRectangleIsNotTheImage) {
    // The handler prepared the undo image already: the image holds other
    // pixels than the undo image, so a restore shows outside the rectangle.
    for (const bool whole : {true, false}) {
        SCOPED_TRACE(whole ? "whole image" : "part");
        Fixture f(12, 10, 1, true);
        // Seed 3 against the fixture's 7, so a pixel taken from the undo image cannot be mistaken
        // for one left in the image.
        f.undo = MakeImage(12, 10, 1, 3);
        const auto undoPixels = Pixels(*f.undo);
        f.view->hasSelection = true;
        f.view->selection = whole ? CRect{0, 0, 12, 10} : CRect{2, 2, 6, 6};
        // With the mask out of use, the result depends on the rectangle and the undo image alone.
        f.doc.mask.SetUseMask(0);
        AddOneDialog dlg;
        dlg.Set(&f.doc, f.image, f.undo, nullptr, 0, 1);
        dlg.OnOK();
        const auto got = Pixels(*f.image);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 12; ++x) {
                // For the part, columns and rows 2 to 5 are inside, 16 pixels. Those must hold
                // undo + 1 and the other 104 the plain undo value, not the old image value.
                const bool in = whole || (x >= 2 && x < 6 && y >= 2 && y < 6);
                const std::size_t i = std::size_t(y) * 12 + x;
                ASSERT_FLOAT_EQ(got[i], in ? undoPixels[i] + 1 : undoPixels[i]) << x << "," << y;
            }
        EXPECT_EQ(dlg.processed.size(), 1u);
    }
    // The undo copy leaves an existing one alone, and does nothing while
    // undo is disabled.
    Fixture f(4, 4, 1, false);
    auto held = MakeImage(4, 4, 1, 5);
    const auto heldPixels = Pixels(*held);
    AddOneDialog dlg;
    dlg.Set(nullptr, f.image, held, nullptr, 0, 1);
    // The answer 1 means that processing may go on, not that a copy was made: here the undo image
    // is already filled and keeps its pixels.
    EXPECT_EQ(dlg.PrepareUndoBuf(0), 1);
    EXPECT_EQ(Pixels(*held), heldPixels);
    auto empty = std::make_shared<CZylImage>();
    dlg.Set(nullptr, f.image, empty, nullptr, 0, 1);
    dlg.EnableUndo(0);
    // Also 1 while undo is disabled, although the undo image stays empty.
    EXPECT_EQ(dlg.PrepareUndoBuf(0), 1);
    EXPECT_TRUE(empty->IsEmpty());
    dlg.EnableUndo(1);
    // With undo enabled again the empty image is filled. The source must still be there
    // afterwards, so the pixels are copied and not moved out of the image.
    EXPECT_EQ(dlg.PrepareUndoBuf(1), 1);
    EXPECT_EQ(Pixels(*empty), f.source);
    EXPECT_EQ(Pixels(*f.image), f.source);
}

TEST(ImageDialog, FailuresAreNeverSuccess) {
    struct Row {
        const char* name;
        int fail;
        bool throwMemory;
        int preOk;
        bool reported;
        // The number of boxes the user sees. It is 0 where the operation has reported the error
        // itself.
        int messages;
    } rows[] = {
        {"ImageProc fails", 1, false, 1, false, 1},
        {"memory error", 0, true, 1, false, 1},
        {"error shown by the dialog", 1, false, 1, true, 0},
        {"PreImageProc fails", 0, false, 0, false, 1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        Fixture f(8, 6, 1, true);
        AddOneDialog dlg;
        dlg.fail = r.fail;
        dlg.throwMemory = r.throwMemory;
        dlg.preOk = r.preOk;
        dlg.Set(&f.doc, f.image, f.undo, nullptr, 0, 1);
        Prompter prompter;
        // This row runs its own dialog type; dlg is prepared above but its OnOK is not called.
        if (r.reported) {
            // A dialog that showed its own message sets the flag in ImageProc;
            // emulate it through a failing operation that reports.
            struct Own : AddOneDialog {
                int ImageProc(Context*, int) override {
                    // The flag only suppresses the general message. The run still counts as
                    // failed, so GetError is 1 below.
                    errorReported_ = 1;
                    return 0;
                }
            } own;
            own.Set(&f.doc, f.image, f.undo, nullptr, 0, 1);
            own.OnOK();
            EXPECT_EQ(own.GetError(), 1);
            EXPECT_EQ(own.ends, std::vector<int>{1});
        } else {
            dlg.OnOK();
            EXPECT_EQ(dlg.GetError(), 1);
            // A failed run closes the dialog with code 1, the same as a successful one. A caller
            // therefore has to ask GetError and cannot rely on the end code.
            EXPECT_EQ(dlg.ends, std::vector<int>{1});
        }
        EXPECT_EQ(static_cast<int>(prompter.texts.size()), r.messages);
        for (const auto& t : prompter.texts) EXPECT_EQ(t, Oom());
        // The document can go back: the undo image holds the source.
        EXPECT_EQ(Pixels(*f.undo), f.source);
        // Pumping was switched on and off around the processing.
        const auto codes = f.main.Codes(lumivex::WM_PROGRESS);
        EXPECT_NE(std::find(codes.begin(), codes.end(), lumivex::PROGRESS_PUMP_ON), codes.end());
        // Off has to be the last code even after the memory exception, otherwise the main window
        // would stay in its pumping state.
        EXPECT_EQ(codes.back(), lumivex::PROGRESS_PUMP_OFF);
    }
}

// How a failed run ends, through each of the three ways a dialog runs its
// operation (a modal dialog's OK, a preview dialog's OK, a dialog-less
// runner): a run that took the user's ESC is told once as cancelled
// (string 6149 with the information icon), never as a lack of memory, and
// an operation that told the user itself (the restorations do, through the
// processing library's notifier, which the program shows as a box) gets no
// second box.
TEST(ImageDialog, AFailedRunEndsWithOneMessageOfItsKind) {
    const std::string cancelled = lumivex::img::LoadString(6149);
    const std::string ownMemory = lumivex::img::LoadString(6148);
    // An unloaded string would make the comparisons with the shown text meaningless, so the test
    // stops here.
    ASSERT_FALSE(cancelled.empty());
    enum Op { kCancelSilent, kCancelTold, kMemorySilent, kMemoryTold, kEscNotTaken };
    struct Row {
        const char* name;
        Op op;
        std::string text;
        // The exact box flags. The warning icon marks the dialog's own memory message; the text
        // the operation reports itself comes without an icon, since the hook adds one only for
        // icon 64.
        unsigned type;
    } rows[] = {
        {"ESC taken, the operation silent", kCancelSilent, cancelled, lumivex::MB_OK | lumivex::MB_ICONINFORMATION},
        {"ESC taken, the operation told it", kCancelTold, cancelled, lumivex::MB_OK | lumivex::MB_ICONINFORMATION},
        {"lack of memory, the operation silent", kMemorySilent, Oom(), lumivex::MB_OK | lumivex::MB_ICONWARNING},
        {"lack of memory, the operation told it", kMemoryTold, ownMemory, lumivex::MB_OK},
        // A request the run never took is no cancel of this run.
        {"ESC pending but not taken", kEscNotTaken, Oom(), lumivex::MB_OK | lumivex::MB_ICONWARNING},
    };
    // What the operation does before it answers 0.
    const auto operate = [](Op op) {
        switch (op) {
            case kCancelSilent:
                // Request and consume together are a cancel the run has taken. The request alone,
                // as in kEscNotTaken, is still pending when the run fails and must not turn the
                // failure into a cancel.
                lumivex::EscapeMonitor::request();
                (void)lumivex::EscapeMonitor::consume();
                break;
            case kCancelTold:
                lumivex::EscapeMonitor::request();
                (void)lumivex::EscapeMonitor::consume();
                // 64 is the icon value that the message hook below translates to
                // MB_ICONINFORMATION, so this box looks the same as the one the dialog shows for a
                // silent cancel.
                lumivex::UiNotifier::Message(lumivex::img::LoadString(6149), 64);
                break;
            case kMemorySilent: break;
            case kMemoryTold: lumivex::UiNotifier::Message(lumivex::img::LoadString(6148), 0); break;
            case kEscNotTaken: lumivex::EscapeMonitor::request(); break;
        }
        // Every kind answers 0, so the dialog can tell them apart only by the monitor and by
        // whether a message was already shown.
        return 0;
    };
    struct Modal : AddOneDialog {
        std::function<int()> run;
        int ImageProc(Context*, int) override { return run(); }
    };
    // One object serves as the dialog and as the hooks of the preview core. Both bases are
    // complete before the member preview is built, so it can take references to *this; those
    // references also mean that a Preview must not be copied.
    struct Preview : AddOneDialog, lumivex::PreviewHooks {
        lumivex::PreviewDialogCore preview{*this, *this};
        std::function<int()> run;
        int ImageProc(Context*, int) override { return run(); }
        // Sends the OK through the preview core instead of the base dialog, which is the path this
        // type exists to test.
        void OnOK() override { preview.OnOK(); }
        void PostUpdatePreview() override {}
        void PumpMessages() override {}
        void SetPreviewCheck(bool) override {}
    };
    struct Runner : CQorNoDialog {
        std::function<int()> run;
        int ImageProc(Context*, int) override { return run(); }
    };
    // The program shows the notifier's texts as boxes.
    lumivex::UiNotifier::SetMessageHook([](const std::string& text, int icon) {
        (void)lumivex::ShowMessage(text, lumivex::MB_OK | (icon == 64 ? lumivex::MB_ICONINFORMATION : 0u));
    });
    for (const char* flow : {"modal OK", "preview OK", "runner"}) {
        for (const auto& r : rows) {
            SCOPED_TRACE(std::string(flow) + ": " + r.name);
            Fixture f(8, 6, 1, true);
            Prompter prompter;
            // Holds r by reference, so it is valid only within this pass of the loop, where the
            // dialog using it also lives.
            const auto run = [&] { return operate(r.op); };
            int error = 0;
            if (flow[0] == 'm') {
                Modal dlg;
                dlg.run = run;
                dlg.Set(&f.doc, f.image, f.undo, nullptr, 0, 1);
                dlg.OnOK();
                error = dlg.GetError();
            } else if (flow[0] == 'p') {
                Preview dlg;
                dlg.run = run;
                dlg.Set(&f.doc, f.image, f.undo, nullptr, 0, 1);
                dlg.OnOK();
                error = dlg.GetError();
            } else {
                Runner runner;
                runner.run = run;
                runner.Set(&f.doc, f.image, f.undo, nullptr, 0);
                // Do answers 0 on failure while GetError answers 1, so the result is turned round
                // to share the checks below.
                error = runner.Do() == 0;
            }
            // Drops the request that kEscNotTaken leaves pending; otherwise it would reach the
            // next row.
            lumivex::EscapeMonitor::clear();
            EXPECT_EQ(error, 1);
            // Comparing whole lists catches both faults at once: no message at all and a second
            // box after the operation's own.
            EXPECT_EQ(prompter.texts, std::vector<std::string>{r.text});
            EXPECT_EQ(prompter.types, std::vector<unsigned>{r.type});
        }
    }
    // The hook is global state, so it is taken out again for the tests that follow.
    lumivex::UiNotifier::SetMessageHook({});
}

TEST(ImageDialog, RecordingAndInitialisation) {
    Fixture f(6, 4, 1, true);
    AddOneDialog dlg;
    // Recording on and fresh off, the reverse of most other tests.
    dlg.Set(&f.doc, f.image, f.undo, nullptr, 1, 0);
    dlg.InitDialog();
    // The title of the document is appended to the caption the window already has.
    EXPECT_EQ(dlg.caption, "Blur [ a.fts ]");
    EXPECT_EQ(dlg.okText, "OK (記録中)");
    EXPECT_EQ(dlg.params, std::vector<std::string>{""}) << "fresh 0 loads the (empty) edited parameters";
    dlg.OnOK();
    // These are the values SetCmd stored during OnOK; they are what the recording takes over.
    EXPECT_EQ(dlg.GetScript(), "AddOne Amount=1 ");
    EXPECT_EQ(dlg.GetCmdText(), "1 を加算");

    // A refused command line cancels the OK before anything is processed.
    AddOneDialog refused;
    refused.setCmdOk = 0;
    refused.Set(&f.doc, f.image, std::make_shared<CZylImage>(), nullptr, 1, 1);
    refused.OnOK();
    // Code 2 is the cancel, in contrast to the 1 of a failed run.
    EXPECT_EQ(refused.ends, std::vector<int>{2});
    EXPECT_TRUE(refused.processed.empty());

    f.doc.title.clear();
    AddOneDialog untitled;
    untitled.Set(&f.doc, f.image, f.undo, nullptr, 0, 1);
    untitled.InitDialog();
    // Without a title the caption gets no empty brackets and stays as it was.
    EXPECT_EQ(untitled.caption, "Blur");
    EXPECT_EQ(untitled.okText, "OK");
    // Fresh is 1 here, so SetScriptParam is not called at all, whereas fresh 0 calls it once even
    // with an empty text.
    EXPECT_TRUE(untitled.params.empty());
}

// A failing undo copy: an image whose shape cannot be made again (no pixel
// store) stands for memory running out.
TEST(ImageDialog, NoProcessingOnABlankSource) {
    FakeMain main;
    auto blank = std::make_shared<CZylImage>();
    // The image gets a shape but no pixels, so it is the undo copy that fails and not the
    // operation.
    blank->SetWidth(4);
    blank->SetHeight(4);
    blank->SetPlanes(1);
    AddOneDialog dlg;
    dlg.Set(nullptr, blank, std::make_shared<CZylImage>(), nullptr, 0, 1);
    Prompter prompter;
    dlg.OnOK();
    // No EndDialog call here, unlike a failure in ImageProc, which closes the dialog with 1.
    // Nothing has been changed yet.
    EXPECT_TRUE(dlg.ends.empty()) << "the dialog stays open";
    EXPECT_TRUE(dlg.processed.empty());
    EXPECT_EQ(prompter.texts, std::vector<std::string>{Oom()});

    std::string p = "A=1 ";
    // Cleared so that the check below counts only the message of the replay.
    prompter.texts.clear();
    EXPECT_EQ(dlg.ScriptProc(p), 0);
    EXPECT_TRUE(dlg.processed.empty());
    EXPECT_EQ(prompter.texts, std::vector<std::string>{Oom()});

    struct Runner : CQorNoDialog {
        int calls = 0;
        // Counts the call and then answers 1, so a 0 from Do can only come from a step before
        // ImageProc.
        int ImageProc(Context*, int) override { return ++calls, 1; }
    } runner;
    runner.Set(nullptr, blank, std::make_shared<CZylImage>(), nullptr, 0);
    EXPECT_EQ(runner.Do(), 0);
    EXPECT_EQ(runner.calls, 0);
}

TEST(ImageDialog, ReplayWithoutDocumentUsesTheBarsSelection) {
    Fixture f(10, 8, 1, false);
    // With no document there is no view to ask, so the rectangle has to come from the workflow bar
    // of the main window.
    f.main.barSelection = CRect{1, 1, 5, 4};
    AddOneDialog dlg;
    dlg.Set(nullptr, f.image, f.undo, nullptr, 0, 1);
    Prompter prompter;
    std::string p = "Amount=1 ";
    // The three calls follow the order of a workflow replay: before, the replay itself, after. The
    // first must agree, or the others make no sense.
    ASSERT_EQ(dlg.PreScriptProc(), 1);
    EXPECT_EQ(dlg.ScriptProc(p), 1);
    EXPECT_EQ(dlg.AfterScriptProc(), 1);
    EXPECT_EQ(dlg.GetSelectionRect(), (CRect{1, 1, 5, 4}));
    ASSERT_EQ(dlg.processed.size(), 1u);
    EXPECT_EQ(dlg.processed[0], (CRect{1, 1, 5, 4}));
    EXPECT_EQ(dlg.params, std::vector<std::string>{"Amount=1 "});
    const auto got = Pixels(*f.image);
    // Pixel (1, 1) is index 11 and lies in the selection, so it gets the added 1. Index 0 lies
    // outside and must keep its source value.
    EXPECT_FLOAT_EQ(got[1 * 10 + 1], f.source[1 * 10 + 1] + 1);
    EXPECT_FLOAT_EQ(got[0], f.source[0]);
    EXPECT_EQ(f.main.Count(lumivex::dcm::WM_GET_MASK_SETTING), 1) << "the blend asks for the bar's mask";
}

// The dialog-less runner's questions before a replay, answered by a
// scripted prompter, and the replay order.
TEST(NoDialog, ReplayOrderAndQuestions) {
    // Notes the name of each step in order, so the test can compare the whole sequence. Its
    // operation doubles the undo pixels.
    struct Runner : CQorNoDialog {
        std::vector<std::string> order;
        int ImageProc(Context* c, int) override {
            order.push_back("ImageProc");
            int l, t, r, b;
            m_pImage->NormalizeRect(c, l, t, r, b);
            for (int y = t; y < b; ++y)
                for (int x = l; x < r; ++x)
                    m_pImage->SetPixelGrayRaw(x, y, m_pUndoImage->GetPixelGrayRaw(x, y, 0) * 2, 0);
            return 1;
        }
        void SetScriptParam(std::string& p) override { order.push_back("SetScriptParam " + p); }
        int ScriptProc(std::string cmd, std::string p) override {
            order.push_back("ScriptProc");
            (void)CQorNoDialog::ScriptProc(cmd, p);
            return ReplayImageProc(p);
        }
        void AfterScriptProc() override { order.push_back("AfterScriptProc"); }
    };
    // The runner of a workflow: PreScriptProc, ScriptProc, and
    // AfterScriptProc only after a TRUE ScriptProc.
    const auto replay = [](Runner& r, const std::string& cmd, const std::string& p) {
        // A No to the question ends the replay before ScriptProc, which leaves the recorded order
        // empty.
        if (!r.PreScriptProc(cmd, p)) return false;
        if (r.ScriptProc(cmd, p)) r.AfterScriptProc();
        // True says only that the replay was allowed to start. A failed ScriptProc also ends here,
        // merely without AfterScriptProc.
        return true;
    };

    Fixture f(6, 5, 1, true);
    auto maskImage = MakeImage(6, 5, 1, 4);
    struct Row {
        const char* name;
        // The spellings differ in case on purpose: setselection and SETMASK must raise the same
        // questions as SetSelection and SetMask.
        const char* cmd;
        int mask;  // 0 none, 1 window mask, 2 selection mask
        bool selectionBox;
        std::deque<int> answers;
        bool proceeds;
        int questions;
    } rows[] = {
        {"selection on a mask, Yes", "setselection", 1, false, {lumivex::IDYES}, true, 1},
        {"selection on a mask, No", "SetSelection", 1, false, {lumivex::IDNO}, false, 1},
        {"selection on a selection mask", "SetSelection", 2, false, {}, true, 0},
        {"selection without mask", "SetSelection", 0, false, {}, true, 0},
        {"mask over a box, No", "SetMask", 0, true, {lumivex::IDNO}, false, 1},
        {"mask over a box, Yes", "SETMASK", 0, true, {lumivex::IDYES}, true, 1},
        {"mask without box", "SetMask", 0, false, {}, true, 0},
        {"other command", "Rotate180", 1, true, {}, true, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // The rows share one document, so the mask of the previous row has to go first.
        f.doc.mask.DeleteMask();
        if (r.mask == 1) f.doc.mask.SetMask(f.image, maskImage);
        if (r.mask == 2) {
            // A mask made from the selection is not a window mask, so a new SetSelection may
            // replace it without a question.
            f.doc.selection.SetBox(CRect{1, 1, 3, 3});
            (void)f.doc.mask.MakeSelectionMask(f.image.get(), &f.doc.selection, 0.0);
        }
        // This flag stands for an existing box in the SetMask question. It is set for each row, so
        // the box drawn for the selection mask above does not count as one.
        f.doc.selectionSet = r.selectionBox;
        Prompter prompter(r.answers, lumivex::IDNO);
        Runner runner;
        runner.Set(&f.doc, f.image, std::make_shared<CZylImage>(), nullptr, 0);
        EXPECT_EQ(replay(runner, r.cmd, "A=1 "), r.proceeds);
        EXPECT_EQ(static_cast<int>(prompter.texts.size()), r.questions);
        if (r.proceeds)
            EXPECT_EQ(runner.order,
                      (std::vector<std::string>{"ScriptProc", "SetScriptParam A=1 ", "ImageProc", "AfterScriptProc"}));
        else
            EXPECT_TRUE(runner.order.empty());
    }

    // Do on a document without views processes the whole image after the
    // undo copy came back; a failed ImageProc answers FALSE.
    FakeDoc noViews;
    Runner whole;
    auto image = MakeImage(4, 3, 1, 11);
    const auto src = Pixels(*image);
    whole.Set(&noViews, image, std::make_shared<CZylImage>(), nullptr, 0);
    EXPECT_EQ(whole.Do(), 1);
    const auto got = Pixels(*image);
    // Each pixel is the source times 2, which holds only if the undo image had received the source
    // before the operation read it.
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_FLOAT_EQ(got[i], src[i] * 2);
    struct Failing : CQorNoDialog {
        int ImageProc(Context*, int) override { return 0; }
    } failing;
    failing.Set(&noViews, image, std::make_shared<CZylImage>(), nullptr, 0);
    Prompter prompter;
    EXPECT_EQ(failing.Do(), 0);
    EXPECT_EQ(prompter.texts, std::vector<std::string>{Oom()});

    // Copies share the images.
    Runner copy = whole;
    // The pointers are compared, not the pixels: a copied runner works on the same images, so a
    // change through one is seen by the other.
    EXPECT_EQ(copy.GetImage().get(), whole.GetImage().get());
    EXPECT_EQ(copy.GetUndoImage().get(), whole.GetUndoImage().get());
}

TEST(ImageDialog, ChannelPaletteSpinsAndUnits) {
    Fixture f(4, 4, 1, true);
    AddOneDialog dlg;
    dlg.Set(&f.doc, f.image, f.undo, nullptr, 0, 1);
    dlg.SetDispChannelPalette(2, 0);
    EXPECT_EQ(f.doc.channel, 0) << "a one-plane image has no channel 2";
    dlg.SetDispChannelPalette(1, 0);
    EXPECT_EQ(f.doc.channel, 1);
    auto colour = MakeImage(4, 4, 3, 2);
    dlg.Set(&f.doc, colour, f.undo, nullptr, 0, 1);
    dlg.SetDispChannelPalette(3, 1);
    EXPECT_EQ(f.doc.channel, 1) << "only-if-unset keeps a stored channel";
    dlg.SetDispChannelPalette(3, 0);
    EXPECT_EQ(dlg.GetDispChannelPalette(), 3);
    // A negative stored channel means that none is chosen and is read as 0.
    f.doc.channel = -1;
    EXPECT_EQ(dlg.GetDispChannelPalette(), 0);
    // The main window has received one 201 for each of the four SetDispChannelPalette calls, even
    // the two that left the channel alone, and now a 202 for this call.
    dlg.ClearChannelPaletteLevelBtn();
    EXPECT_EQ(f.main.Codes(lumivex::dcm::WM_CHANNEL_PALETTE_NOTIFY),
              (std::vector<msg::WPARAM>{201, 201, 201, 201, 202}));

    // A negative delta raises the value and a positive one lowers it, but 0 also raises it. Shift
    // gives 5 + 2 = 7, and Ctrl with Shift gives 5 + 4 = 9.
    struct Spin {
        unsigned mods;
        int delta;
        double start;
        double expected;
    } spins[] = {
        {0, -1, 5, 6},
        {0, 1, 5, 4},
        {0, 0, 5, 6},
        {ImageDialogCore::kModShift, -1, 5, 7},
        {ImageDialogCore::kModCtrl | ImageDialogCore::kModShift, -1, 5, 9},
        {ImageDialogCore::kModCtrl, -1, 8, 10},
        {ImageDialogCore::kModCtrl, 1, 1, 0},
    };
    for (const auto& s : spins) {
        dlg.mods = s.mods;
        double v = s.start;
        // The value stays within 0 to 10: with Ctrl, 8 goes up to just 10 and 1 goes down to just
        // 0.
        dlg.UpdateSpn(s.delta, &v, 0, 10, 1, 4, 2);
        EXPECT_DOUBLE_EQ(v, s.expected) << "mods " << s.mods << " delta " << s.delta;
    }

    // Without a window the workflow bar maps the units (6 x 13 pixels per
    // 4 x 8 units here).
    EXPECT_EQ(dlg.DLUToPixel(8, 0), 12);
    EXPECT_EQ(dlg.DLUToPixel(16, 1), 26);
    EXPECT_EQ(dlg.PixelToDLU(12, 0), 8);
    EXPECT_EQ(dlg.PixelToDLU(7, 1), 4);  // 7 x 8 / 13 = 4.3
    CPoint pt{9, 13};
    // The point version converts both coordinates in place: 9 x 4 / 6 = 6 and 13 x 8 / 13 = 8.
    dlg.PixelToDLU(pt);
    EXPECT_EQ(pt, (CPoint{6, 8}));

    Prompter prompter;
    EXPECT_EQ(dlg.IsSavedForWorkFlow("unsaved.fts"), 0);
    EXPECT_EQ(dlg.IsSavedForWorkFlow((lumivex::test::TempRoot() / "missing.fts").string()), 0);
    const auto saved = lumivex::test::MakeTempDir("saved") / "a.fts";
    // The temporary stream creates the file and closes it at once, so it exists on disk for the
    // check below.
    std::ofstream(saved) << "x";
    EXPECT_EQ(dlg.IsSavedForWorkFlow(saved.string()), 1);
    // One message for each of the two files that do not exist, none for the saved one.
    ASSERT_EQ(prompter.texts.size(), 2u);
    EXPECT_NE(prompter.texts[0].find("unsaved.fts"), std::string::npos);
}

TEST(ImageDialog, MaskQuestionsAndDoModeless) {
    Fixture f(4, 4, 1, true);
    AddOneDialog dlg;
    dlg.Set(&f.doc, f.image, f.undo, nullptr, 0, 1);
    unsigned answer = 0;
    EXPECT_EQ(dlg.CheckMask("回転", &answer), 0);
    f.doc.mask.SetMask(f.image, MakeImage(4, 4, 1, 1));
    {
        Prompter prompter({lumivex::IDYES});
        // The 1 reports that a mask is set, not that the user agreed: the No further down returns
        // 1 as well. The caller must look at the answer.
        EXPECT_EQ(dlg.CheckMask("回転", &answer), 1);
        EXPECT_EQ(answer, static_cast<unsigned>(lumivex::IDYES));
        ASSERT_EQ(prompter.texts.size(), 1u);
        EXPECT_EQ(prompter.texts[0],
                  "マスクが設定されている画像に回転を行うことはできません。\nマスクを解除しますか？");
    }
    dlg.DeleteMask();
    EXPECT_FALSE(f.doc.mask.GetZylImage());
    f.doc.selectionSet = true;
    dlg.CheckSelection();
    EXPECT_FALSE(f.doc.selectionSet);

    AddOneDialog noDoc;
    noDoc.Set(nullptr, f.image, f.undo, nullptr, 0, 1);
    EXPECT_EQ(noDoc.CheckMask("x", &answer), 0);
    // The bar knows the mask only by its path. The question comes up although no such file can be
    // opened, so the name alone counts as a mask.
    f.main.barMask = "/nowhere/mask.fts";
    Prompter prompter({lumivex::IDNO});
    EXPECT_EQ(noDoc.CheckMask("x", &answer), 1);
    EXPECT_EQ(answer, static_cast<unsigned>(lumivex::IDNO));

    // The base dialog has no modeless form: the call answers like a cancel, and the dialog does
    // not count as modeless afterwards.
    EXPECT_EQ(dlg.DoModeless(), 2);
    EXPECT_EQ(dlg.IsModelessDlg(), 0);
}

}  // namespace
