// The star-mask dialog's model and flow: values, steps and sliders, the
// script line and its display form, the line reader, the settings'
// defaults, the operation's arguments through a recording stand-in, and
// the "-mask" document through a fake document factory.
#include "DialogFakes.h"
#include "HelperTestSupport.h"

#include "qorcim/ImageHistoryNode.h"
#include "qord01/MakeMaskModel.h"
#include "qord01/ReplayDialogs.h"
#include "qordcm/QorDoc.h"
#include "qorimg/ImageMask.h"
#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"

#include <gtest/gtest.h>

namespace {

using namespace lumivex::dlg;
using ImagePtr = std::shared_ptr<CZylImage>;

// The target is kept as a bare pointer for comparing identity only; it is no use once the image is
// gone.
struct Call {
    double radius, multiplier, threshold;
    int blend, final;
    CZylImage* target;
};

// Makes no mask and leaves the target's pixels alone. It notes the arguments in call order, so a
// test can check both how often the operation ran and with what.
struct Recorder : MakeMaskCalls {
    std::vector<Call> calls;
    void StaryMask(CZylImage& target, double radius, double multiplier, double threshold, int blend, CZylImage*,
                   lumivex::ImageProcExecuteContext*, int final) override {
        calls.push_back({radius, multiplier, threshold, blend, final, &target});
    }
};

TEST(MakeMaskModel, StepsSlidersAndTypedValues) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing; each row acts on
        // a new model, where all three values start at 1.
        void (*act)(MakeMaskModel&);
        double brightness, blur, threshold;
    };
    // Typing limits only the blur, while a spin limits the value it changes. A delta of 0 counts
    // as a step up, as the Control row shows with 1 to 1.1, and only a positive delta steps down.
    const Case cases[] = {
        {"blur typed above 5 is cut", [](MakeMaskModel& m) { m.Type(MakeMaskModel::kBlur, 7); }, 1, 5, 1},
        {"brightness typed stays", [](MakeMaskModel& m) { m.Type(MakeMaskModel::kBrightness, 7); }, 7, 1, 1},
        {"threshold typed stays", [](MakeMaskModel& m) { m.Type(MakeMaskModel::kThreshold, 250); }, 1, 1, 250},
        {"spin clamps brightness to 3",
         [](MakeMaskModel& m) {
             // The typed 7 is accepted as it is, and the following spin brings it down to the
             // upper limit of 3 instead of stepping on to 7.1.
             m.Type(MakeMaskModel::kBrightness, 7);
             m.Spin(MakeMaskModel::kBrightness, -1);
         },
         3, 1, 1},
        {"positive delta steps down", [](MakeMaskModel& m) { m.Spin(MakeMaskModel::kBlur, 1); }, 1, 0.9, 1},
        {"blur spin stops at 0",
         [](MakeMaskModel& m) {
             // 0.05 less one step of 0.1 would be negative, so the blur ends at 0.
             m.blur = 0.05;
             m.Spin(MakeMaskModel::kBlur, 1);
         },
         1, 0, 1},
        {"threshold shift step 10", [](MakeMaskModel& m) { m.Spin(MakeMaskModel::kThreshold, -1, true); }, 1, 1, 11},
        {"threshold ctrl wins", [](MakeMaskModel& m) { m.Spin(MakeMaskModel::kThreshold, 0, true, true); }, 1, 1, 1.1},
        {"threshold stops at 100",
         [](MakeMaskModel& m) {
             // With Shift the step is 10, and 95 + 10 = 105 is held at 100.
             m.threshold = 95;
             m.Spin(MakeMaskModel::kThreshold, -1, true);
         },
         1, 1, 100},
        {"sliders",
         [](MakeMaskModel& m) {
             // Brightness and blur have ten slider positions to the unit, so 25 means 2.5, while a
             // threshold position is the value itself.
             m.Slide(MakeMaskModel::kBrightness, 25);
             m.Slide(MakeMaskModel::kBlur, 33);
             m.Slide(MakeMaskModel::kThreshold, 60);
         },
         2.5, 3.3, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeMaskModel m;
        c.act(m);
        EXPECT_NEAR(m.brightness, c.brightness, 1e-12);
        EXPECT_NEAR(m.blur, c.blur, 1e-12);
        EXPECT_NEAR(m.threshold, c.threshold, 1e-12);
    }
    MakeMaskModel m;
    // Going back to a position drops the rest and does not round: 1.29 is 12.9 positions and gives
    // 12, 4.99 gives 49 and 37.9 gives 37.
    m.brightness = 1.29, m.blur = 4.99, m.threshold = 37.9;
    EXPECT_EQ(m.SliderPos(MakeMaskModel::kBrightness), 12);
    EXPECT_EQ(m.SliderPos(MakeMaskModel::kBlur), 49);
    EXPECT_EQ(m.SliderPos(MakeMaskModel::kThreshold), 37);
}

TEST(MakeMaskModel, ScriptLineDisplayAndReader) {
    MakeMaskModel m;
    m.brightness = 2.5, m.blur = 0.3, m.threshold = 50, m.useNow = 0;
    const std::string line = m.ScriptLine();
    EXPECT_EQ(line, "MakeMask Brightness=2.5 Blur=0.3 Threshold=50 UseNow=False");
    // The display form is made from the script text alone, so the names, their order and the True
    // or False words must match what ScriptLine writes.
    EXPECT_EQ(MakeMaskModel::ScriptToCmd(line),
              "マスク作成 明るさ=2.5 ぼかし=0.3 しきい値=50 作成したマスクを適用=しない");
    m.useNow = 1;
    EXPECT_EQ(MakeMaskModel::ScriptToCmd(m.ScriptLine()),
              "マスク作成 明るさ=2.5 ぼかし=0.3 しきい値=50 作成したマスクを適用=する");

    struct Case {
        // Names and the words true and false are read in any letter case. A word that is neither
        // leaves UseNow at its default of 1. Unlike typing, the reader limits all three numbers,
        // to 3, 5 and 100 at the top and 0 at the bottom, and a brightness that is not a number
        // becomes 0.
        const char* params;
        double brightness, blur, threshold;
        int useNow;
    };
    const Case cases[] = {
        {" Brightness=2 usenow=false", 2, 1, 1, 0},
        {" UseNow=maybe", 1, 1, 1, 1},
        {" UseNow=TRUE", 1, 1, 1, 1},
        {" UseNow=FALSE", 1, 1, 1, 0},
        {" Brightness=7 Blur=9 Threshold=150", 3, 5, 100, 1},
        {" Brightness=-1 Blur=-2 Threshold=-3", 0, 0, 0, 1},
        {" Brightness=nan", 0, 1, 1, 1},
        {"", 1, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params);
        MakeMaskModel r;
        // The start values are not the defaults, so a parameter missing from the line must be set
        // back to its default and not keep what the model held.
        r.brightness = r.blur = r.threshold = 9, r.useNow = 0;
        r.SetScriptParam(c.params);
        EXPECT_DOUBLE_EQ(r.brightness, c.brightness);
        EXPECT_DOUBLE_EQ(r.blur, c.blur);
        EXPECT_DOUBLE_EQ(r.threshold, c.threshold);
        EXPECT_EQ(r.useNow, c.useNow);
    }
}

TEST(MakeMaskModel, SettingsDefaultsAndRoundTrip) {
    (void)lumivex::CRegistry::RemoveRegKey(MakeMaskModel::kSection);
    MakeMaskModel m;
    // All five members are moved off their defaults first. With the key removed, reading with
    // argument 0 has to bring every one of them back.
    m.brightness = m.blur = m.threshold = 9, m.useNow = 0, m.showOrg = 1;
    m.UpdateRegistry(0);
    EXPECT_EQ(m.brightness, 1.0);
    EXPECT_EQ(m.blur, 1.0);
    EXPECT_EQ(m.threshold, 1.0);
    EXPECT_EQ(m.useNow, 1);
    EXPECT_EQ(m.showOrg, 0);
    m.brightness = 2.25, m.threshold = 40, m.useNow = 0, m.showOrg = 1;
    m.UpdateRegistry(1);
    // Reading into a second model shows that the values went through the stored settings.
    MakeMaskModel back;
    back.UpdateRegistry(0);
    EXPECT_EQ(back.brightness, 2.25);
    EXPECT_EQ(back.threshold, 40);
    EXPECT_EQ(back.useNow, 0);
    EXPECT_EQ(back.showOrg, 1);
    (void)lumivex::CRegistry::RemoveRegKey(MakeMaskModel::kSection);
}

TEST(MakeMaskModel, OperationArguments) {
    auto image = helpertest::MakeImage(4, 3, 1, std::vector<float>(12, 5.f));
    MakeMaskModel m;
    // Set directly, the members go around the limits of Type, so this shows what Apply does on its
    // own: blur 9 is cut to 5, brightness 7 passes unchanged, and the threshold goes from percent
    // to a fraction, 50 to 0.5.
    m.brightness = 7, m.blur = 9, m.threshold = 50, m.showOrg = 1;
    Recorder rec;
    // With the last flag 0 the showOrg member reaches the operation as blend 1; the same model
    // with the flag 1 gives blend 0.
    m.Apply(*image, image.get(), nullptr, 0, rec);
    m.Apply(*image, image.get(), nullptr, 1, rec);  // the final run never overlays
    ASSERT_EQ(rec.calls.size(), 2u);
    EXPECT_EQ(rec.calls[0].radius, 5.0);
    EXPECT_EQ(rec.calls[0].multiplier, 7.0);
    EXPECT_EQ(rec.calls[0].threshold, 0.5);
    EXPECT_EQ(rec.calls[0].blend, 1);
    EXPECT_EQ(rec.calls[1].blend, 0);
    EXPECT_EQ(rec.calls[1].final, 1);
}

// --- The "-mask" document ---

class MaskFactory : public IQorDocFactory {
public:
    // Stands in for a mask document: both ways of starting an edit just replace the image, so a
    // test can read from the document which image the dialog put there.
    struct Doc : dcmtest::FakeDoc {
        ImagePtr image;
        int closed = 0;
        ImagePtr GetImage() override { return image; }
        void SetImage(const ImagePtr& i) override { image = i; }
        void BeginFlowEdit(const ImagePtr& i, const ImagePtr&) override { image = i; }
        void BeginFlowEdit(const ImagePtr& i) override { image = i; }
        void OnCloseDocument() override { ++closed; }
    };
    // The documents are held by pointer, so their addresses stay the same when the vector grows.
    // The tests and the dialog keep bare pointers to them.
    std::vector<std::unique_ptr<Doc>> docs;
    // When set, MakeDocument returns null, which plays the case where no document can be made.
    bool fail = false;
    std::vector<CLumivexDocInterface*> GetDocuments() const override {
        std::vector<CLumivexDocInterface*> out;
        for (const auto& d : docs) out.push_back(d.get());
        return out;
    }
    CLumivexDocInterface* MakeDocument() override {
        if (fail) return nullptr;
        docs.push_back(std::make_unique<Doc>());
        // The title starts empty, so a title seen later was given by the dialog.
        docs.back()->title.clear();
        return docs.back().get();
    }
    void DiscardDocument(CLumivexDocInterface* doc) override {
        // Erasing destroys the document, and pointers to it must not be used afterwards.
        std::erase_if(docs, [doc](const auto& d) { return d.get() == doc; });
    }
    void InitialUpdateFrame(CLumivexDocInterface*) override {}
    lumivex::msg::WindowHandle MainWindow() const override { return {}; }
};

TEST(MakeMaskDocument, GreyCopyReplayAndMaskOnTheSource) {
    MaskFactory factory;
    CQorDoc::SetDocumentFactory(&factory);
    // Clears the global factory pointer on every way out, including an early return from a failed
    // ASSERT. Being declared after the factory, it is destroyed first, so the pointer never
    // outlives the object.
    struct Reset {
        ~Reset() { CQorDoc::SetDocumentFactory(nullptr); }
    } reset;
    auto taken = std::make_unique<MaskFactory::Doc>();
    taken->title = "m42-mask.fts";
    factory.docs.push_back(std::move(taken));

    std::vector<float> v;
    // Three planes of 6 x 5 need 90 values; the repeating 0 to 160 pattern keeps the image from
    // being flat.
    for (int i = 0; i < 3 * 6 * 5; ++i) v.push_back(float(i % 17) * 10.f);
    auto source = helpertest::MakeImage(6, 5, 3, v);
    const auto sourceNode = source->HistoryNode();
    dcmtest::FakeDoc sourceDoc;
    sourceDoc.title = "m42.fts";
    // Set beforehand so that the later check can see the selection being cleared when the mask is
    // applied.
    sourceDoc.selectionSet = true;
    dcmtest::FakeView sourceView(6, 5, 1);
    sourceDoc.views.push_back(&sourceView);
    dcmtest::FakeMain main;

    const auto* row = FindReplayDialog("makemask");
    ASSERT_NE(row, nullptr);
    auto made = row->make();
    auto* host = dynamic_cast<MakeMaskHost*>(made.get());
    ASSERT_NE(host, nullptr);
    Recorder rec;
    // The recorder has to be in place before the script runs, or the real operation would be
    // called.
    host->SetCalls(&rec);
    host->Set(&sourceDoc, source, std::make_shared<CZylImage>(), nullptr, 0, 1);
    // This step makes the mask document and points the dialog at it. ScriptProc then works on the
    // grey copy, and AfterScriptProc swaps the source back in, so the three calls must keep this
    // order.
    ASSERT_EQ(host->PreScriptProc(), 1);
    ASSERT_EQ(factory.docs.size(), 2u);
    auto* maskDoc = factory.docs.back().get();
    EXPECT_EQ(maskDoc->GetTitle(), "m42-mask1.fts");  // numbered: the plain title is taken
    ASSERT_TRUE(maskDoc->image);
    EXPECT_EQ(host->GetDoc(), maskDoc);
    EXPECT_EQ(host->GetImage(), maskDoc->image);
    EXPECT_EQ(maskDoc->image->GetPlanes(), 1);
    EXPECT_EQ(maskDoc->image->GetWidth(), 6);
    EXPECT_EQ(maskDoc->image->GetHeight(), 5);
    EXPECT_EQ(maskDoc->image->GetOrgFileName(), "m42-mask1.fts");
    // The grey copy shares the history node of its source and does not start a history of its own.
    EXPECT_EQ(maskDoc->image->HistoryNode(), sourceNode);
    // The source's window is activated again while the mask is made.
    EXPECT_EQ(main.Codes(0x0224), (std::vector<lumivex::msg::WPARAM>{0}));

    std::string line = " Brightness=2 Threshold=50 UseNow=True";
    EXPECT_EQ(host->ScriptProc(line), 1);
    EXPECT_EQ(host->AfterScriptProc(), 1);
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].target, maskDoc->image.get());
    EXPECT_EQ(rec.calls[0].multiplier, 2.0);
    EXPECT_EQ(rec.calls[0].threshold, 0.5);
    // A script run is a final run, so the original is not blended in.
    EXPECT_EQ(rec.calls[0].blend, 0);

    // Swapped back: the source is the dialog's again, carrying the mask.
    EXPECT_EQ(host->GetDoc(), &sourceDoc);
    EXPECT_EQ(host->GetImage(), source);
    EXPECT_EQ(host->GetNewlyMadeDoc(), maskDoc);
    EXPECT_FALSE(sourceDoc.selectionSet);
    EXPECT_TRUE(sourceDoc.mask.HaveWindowMask());
    EXPECT_EQ(sourceDoc.mask.GetZylImage(), maskDoc->image);
    // The source keeps its three planes: only the copy was turned grey, and the mask is attached
    // to the document.
    EXPECT_EQ(source->GetPlanes(), 3);
    // The main window hears of the mask and activates the source's frame.
    const auto sourceParam = reinterpret_cast<lumivex::msg::WPARAM>(static_cast<CLumivexDocInterface*>(&sourceDoc));
    EXPECT_EQ(main.Codes(1157), (std::vector<lumivex::msg::WPARAM>{sourceParam}));
    EXPECT_EQ(main.Codes(0x0222), (std::vector<lumivex::msg::WPARAM>{sourceParam}));
}

TEST(MakeMaskDocument, CancelKeepsTheSourceMaskAndNoDocumentMeansNoRun) {
    MaskFactory factory;
    CQorDoc::SetDocumentFactory(&factory);
    struct Reset {
        ~Reset() { CQorDoc::SetDocumentFactory(nullptr); }
    } reset;
    auto source = helpertest::MakeImage(4, 4, 1, std::vector<float>(16, 3.f));
    dcmtest::FakeDoc sourceDoc;
    sourceDoc.title = "a.fts";
    {
        MakeMaskHost host;
        host.Set(&sourceDoc, source, std::make_shared<CZylImage>(), nullptr, 0, 1);
        // The first PreDo makes the document and swaps it in; a second call returns 0 and does
        // nothing more.
        ASSERT_EQ(host.PreDo(), 1);
        EXPECT_EQ(host.PreDo(), 0);  // once only
        // An argument of 0 means cancel. The source comes back without a mask, yet the new
        // document stays open and is still reported as the newly made one.
        host.PostDo(0);
        EXPECT_EQ(host.GetDoc(), &sourceDoc);
        EXPECT_EQ(host.GetImage(), source);
        EXPECT_FALSE(sourceDoc.mask.HaveMask());
        EXPECT_EQ(host.GetNewlyMadeDoc(), factory.docs.back().get());
    }
    {
        // OK with "use now" off leaves the source's mask alone too.
        MakeMaskHost host;
        // Only this switch differs from a normal OK: PostDo gets 1, but the mask is not put on the
        // source.
        host.Model().useNow = 0;
        host.Set(&sourceDoc, source, std::make_shared<CZylImage>(), nullptr, 0, 1);
        ASSERT_EQ(host.PreDo(), 1);
        host.PostDo(1);
        EXPECT_FALSE(sourceDoc.mask.HaveMask());
    }
    factory.fail = true;
    Recorder rec;
    MakeMaskHost host;
    host.SetCalls(&rec);
    host.Set(&sourceDoc, source, std::make_shared<CZylImage>(), nullptr, 0, 1);
    // With no document made, the refusal carries through: ScriptProc returns 0 without calling the
    // operation, and PostDo(1) leaves the source as the dialog's document. The factory still holds
    // the two documents from the blocks above, so the null check below concerns this host only.
    EXPECT_EQ(host.PreScriptProc(), 0);
    std::string line = " Brightness=2";
    EXPECT_EQ(host.ScriptProc(line), 0);
    host.PostDo(1);
    EXPECT_TRUE(rec.calls.empty());
    EXPECT_EQ(host.GetDoc(), &sourceDoc);
    EXPECT_EQ(host.GetNewlyMadeDoc(), nullptr);
}

}  // namespace
