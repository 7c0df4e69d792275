// Regenerating images from their history: a history built by test
// operations, saved in a FITS file and read back, replays to the same
// pixels under the same node id; known images and snapshots cut the
// replay short; failing sources fail their steps.
#include "TestSupport.h"
#include "ZylTestSupport.h"
#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImageProcFlowEditor.h"
#include "qorimg/ImageProcRegistry.h"
#include "qorimg/ZylImage.h"

#include "qorcim/EnumManager.h"
#include "qorcim/ImageHistoryCommitter.h"
#include "qorcim/ImageHistoryNodes.h"
#include "qorcim/ImageProcFlow.h"
#include "qorcim/ZylImageProcHistory.h"
#include "qorfts/Fits.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace lumivex {

struct ImageProcSpecificationManagerTestAccess {
    static void Reset() { ImageProcSpecificationManager::ResetInstance(); }
};

}  // namespace lumivex

namespace {

using namespace lumivex;
using Manager = ImageProcSpecificationManager;
using Policy = CVmManager::AllocationPolicy;
using R = ImageProcExecResult;
using Mode = Manager::EditMode;
using Type = ImageParameterValue::Type;
using zyltest::Bits;
using zyltest::MakeImage;
using zyltest::MakeManager;
using zyltest::Read;

class HistoryReplay : public ::testing::Test {
protected:
    void SetUp() override {
        ImageProcSpecificationManagerTestAccess::Reset();
        Manager::SetVmManager(m);
        // The operation catalogue registers the selection kinds that the
        // history scripts name; the parser needs them to read selections.
        EnumManager::define<SelectionType>("SelectionType")
            ->add("NONE", SelectionType::NONE)
            .add("BOX", SelectionType::BOX)
            .add("ELLIPSE", SelectionType::ELLIPSE);
        Manager& r = Manager::Instance();
        // The file reader until the operation catalogue registers its own.
        r.add_open_image(
            "open", ImageProcParameterSet(),
            [this](CZylImage* d, const std::filesystem::path& path, const ImageParameters&, ImageProcExecuteContext*) {
                ++calls["open"];
                return CFits::Read(m, d, path, 0, 0, nullptr, CFits::Method::AUTO, 0) == 0 ? R::Success
                                                                                           : R::UnexpectedImage;
            });
        ImageProcParameterSet plus;
        plus.def("k", Type::Float64);
        r.add_unary(
            "plus", plus,
            [this](CZylImage* d, CZylImage* s, const ImageParameters& p, ImageProcExecuteContext*) {
                ++calls["plus"];
                const float k = float(p.get("k").as_float64());
                for (int q = 0; q < d->GetPlanes(); ++q)
                    for (int y = 0; y < d->GetHeight(); ++y)
                        for (int x = 0; x < d->GetWidth(); ++x)
                            d->SetPixelGrayRaw(x, y, s->GetPixelGrayRaw(x, y, q) + k, q);
                return R::Success;
            },
            Mode::Editable);
        r.add_binary(
            "mix", ImageProcParameterSet(),
            [this](CZylImage* d, CZylImage* a, CZylImage* b, const ImageParameters&, ImageProcExecuteContext*) {
                ++calls["mix"];
                for (int q = 0; q < d->GetPlanes(); ++q)
                    for (int y = 0; y < d->GetHeight(); ++y)
                        for (int x = 0; x < d->GetWidth(); ++x)
                            d->SetPixelGrayRaw(x, y, a->GetPixelGrayRaw(x, y, q) * 0.5f + b->GetPixelGrayRaw(x, y, q),
                                               q);
                return R::Success;
            },
            Mode::Instant);
    }
    void TearDown() override {
        ImageProcSpecificationManagerTestAccess::Reset();
        Manager::SetVmManager(nullptr);
    }

    // A root file without a stored history.
    std::filesystem::path WriteRoot() {
        auto image = MakeImage(m, 24, 16, 3, 7);
        image->History().reset();
        const auto path = folder / "root.fits";
        EXPECT_EQ(CFits::Write(image.get(), path, 0), 0);
        return path;
    }

    // open -> plus(3) -> plus(5) in a box -> mix(with the opened image).
    std::shared_ptr<CZylImage> BuildChain(const std::filesystem::path& root) {
        Manager& r = Manager::Instance();
        opened = std::make_shared<CZylImage>();
        EXPECT_EQ(r.execute_open_image("open", opened.get(), root, {}, nullptr), R::Success);
        auto step = [&](const std::shared_ptr<CZylImage>& s, double k, ImageProcExecuteContext* c) {
            auto d = std::shared_ptr<CZylImage>(s->CloneWithoutImage());
            if (c) d->CopyImage(*s, {}, nullptr);
            ImageParameters p;
            p.set("k", k);
            EXPECT_EQ(r.execute_unary("plus", d.get(), s.get(), p, c), R::Success);
            return d;
        };
        one = step(opened, 3.0, nullptr);
        ImageProcExecuteContext box;
        box.set_selection(SelectionType::BOX, CRect{4, 3, 15, 11}, false, 0.0);
        two = step(one, 5.0, &box);
        auto three = std::shared_ptr<CZylImage>(two->CloneWithoutImage());
        EXPECT_EQ(r.execute_binary("mix", three.get(), two.get(), opened.get(), {}, nullptr), R::Success);
        return three;
    }

    std::shared_ptr<CVmManager> m = MakeManager(Policy::WholeImage);
    std::filesystem::path folder = test::MakeTempDir("replay");
    std::map<std::string, int> calls;
    std::shared_ptr<CZylImage> opened, one, two;
};

TEST_F(HistoryReplay, SavedHistoryReplaysBitForBit) {
    const auto built = BuildChain(WriteRoot());
    const auto saved = folder / "final.fits";
    ASSERT_EQ(CFits::Write(built.get(), saved, 0), 0);
    CZylImage back;
    ASSERT_EQ(CFits::Read(m, &back, saved, 0, 0, nullptr, CFits::Method::AUTO, 0), 0);
    const auto head = back.HistoryNode();
    ASSERT_TRUE(head);
    EXPECT_EQ(head->uuid(), built->HistoryNode()->uuid());
    const auto flow = ImageProcFlow::from_image_history(back.History());
    ASSERT_TRUE(flow);
    calls.clear();
    // The saved file's own open step is not registered here, so the
    // snapshot falls back to re-running every step.
    const auto replayed = generate(*flow, nullptr);
    ASSERT_TRUE(replayed);
    EXPECT_EQ(Bits(Read(*replayed)), Bits(Read(*built)));
    EXPECT_EQ(replayed->HistoryNode()->uuid(), head->uuid());
    EXPECT_EQ(calls["plus"], 2);
    EXPECT_EQ(calls["mix"], 1);
    EXPECT_EQ(calls["open"], 1);  // the registry hands the opened root to both consumers
}

TEST_F(HistoryReplay, Float32ParametersReadBackAsFloat64StillReplay) {
    // Histories read every real number as float64; the step's own check
    // would refuse it for a float32 parameter.
    Manager& r = Manager::Instance();
    ImageProcParameterSet scalar, list;
    scalar.def("k", Type::Float32);
    list.def("ks", Type::Float32Array).def("n", Type::Int32);
    r.add_unary(
        "times", ImageProcParameterSet{scalar, list},
        [](CZylImage* d, CZylImage* s, const ImageParameters& p, ImageProcExecuteContext*) {
            const auto v = p.get("k").is_float32() ? std::vector<float>(3, p.get("k").get_float32())
                                                   : p.get("ks").get_float32_array();
            for (int q = 0; q < d->GetPlanes(); ++q)
                for (int y = 0; y < d->GetHeight(); ++y)
                    for (int x = 0; x < d->GetWidth(); ++x)
                        d->SetPixelGrayRaw(x, y, s->GetPixelGrayRaw(x, y, q) * v.at(std::size_t(q)), q);
            return R::Success;
        },
        Mode::Editable);
    const auto root = WriteRoot();
    auto opened = std::make_shared<CZylImage>();
    ASSERT_EQ(r.execute_open_image("open", opened.get(), root, {}, nullptr), R::Success);
    struct Case {
        ImageParameters given, parsed;
    };
    const Case cases[] = {
        {ImageParameters().set("k", 0.1f), ImageParameters().set("k", double(0.1f))},
        {ImageParameters().set("ks", std::vector<float>{0.5f, 1.25f, 3.0f}).set("n", 1),
         ImageParameters().set("ks", std::vector<double>{0.5, 1.25, 3.0}).set("n", 1)},
    };
    for (const Case& c : cases) {
        auto d = std::shared_ptr<CZylImage>(opened->CloneWithoutImage());
        ASSERT_EQ(r.execute_unary("times", d.get(), opened.get(), c.given, nullptr), R::Success);
        auto node = d->HistoryNode()->clone();
        node->params() = c.parsed;
        const auto replay = generate(node, nullptr);
        ASSERT_TRUE(replay);
        EXPECT_EQ(Bits(Read(*replay)), Bits(Read(*d)));
        EXPECT_EQ(replay->HistoryNode()->params(), c.given);
    }
    // A float64 that no declared float fits stays as it is and is refused.
    auto d = std::shared_ptr<CZylImage>(opened->CloneWithoutImage());
    ASSERT_EQ(r.execute_unary("times", d.get(), opened.get(), ImageParameters().set("k", 2.0f), nullptr), R::Success);
    auto node = d->HistoryNode()->clone();
    node->params() = ImageParameters().set("k", 2.0).set("n", 1);
    EXPECT_FALSE(generate(node, nullptr));
}

TEST_F(HistoryReplay, BoxSelectionsReplayAsPartialRuns) {
    const auto built = BuildChain(WriteRoot());
    const auto boxed = built->HistoryNode()->get_depend(0);
    ASSERT_TRUE(boxed && boxed->context());
    ImageProcExecuteContext seen;
    // Watch the step context the replay gives the boxed step.
    Manager::Instance().add_unary(
        "watch", ImageProcParameterSet().def("k", Type::Float64),
        [&](CZylImage* d, CZylImage* s, const ImageParameters&, ImageProcExecuteContext* c) {
            if (c) seen = *c;
            d->CopyImage(*s, {}, nullptr);
            return R::Success;
        },
        Mode::Editable);
    auto node = std::make_shared<UnaryProcessingNode>("watch", boxed->get_depend(0), boxed->params(), boxed->context());
    const auto flow = ImageProcFlow::from_image_history_node(node);
    ASSERT_TRUE(flow);
    ASSERT_TRUE(generate(*flow, nullptr));
    ASSERT_NE(seen.partial_rect(), nullptr);
    EXPECT_EQ(*seen.partial_rect(), (CRect{4, 3, 15, 11}));
    EXPECT_TRUE(seen.is_blending_required());

    // With a blur the run covers the whole image.
    auto blurred = std::make_shared<UnaryProcessingNode>(
        "watch", boxed->get_depend(0), boxed->params(),
        std::make_shared<ImageProcessingContext>(SelectionType::BOX, CRect{4, 3, 15, 11}, false, 2.0));
    seen = ImageProcExecuteContext();
    ASSERT_TRUE(generate(*ImageProcFlow::from_image_history_node(blurred), nullptr));
    EXPECT_EQ(seen.partial_rect(), nullptr);
}

TEST_F(HistoryReplay, KnownImagesAndFailingSourcesShortCut) {
    const auto built = BuildChain(WriteRoot());
    const auto flow = ImageProcFlow::from_image_history(built->History());
    ASSERT_TRUE(flow);
    ImageProcExecuteContext context;
    ASSERT_TRUE(context.setup(*flow));
    context.registry_push(two);
    calls.clear();
    const auto copy = Manager::Instance().generate(*flow, two->HistoryNode(), &context);
    ASSERT_TRUE(copy);
    EXPECT_TRUE(calls.empty());  // nothing ran
    EXPECT_NE(copy.get(), two.get());
    const float was = two->GetPixelGrayRaw(0, 0, 0);
    copy->SetPixelGrayRaw(0, 0, was + 1.f, 0);
    EXPECT_EQ(two->GetPixelGrayRaw(0, 0, 0), was);
    // The end of the flow reuses the known step: only the last step runs.
    calls.clear();
    const auto end = Manager::Instance().generate(*flow, &context);
    ASSERT_TRUE(end);
    EXPECT_EQ(calls["plus"], 0);
    EXPECT_EQ(calls["mix"], 1);
    EXPECT_EQ(Bits(Read(*end)), Bits(Read(*built)));

    // A step whose operation is gone fails, and so does everything after it.
    ImageProcFlow empty;
    EXPECT_FALSE(generate(empty, nullptr));
    auto orphan = std::make_shared<UnaryProcessingNode>("gone", built->HistoryNode(), ImageParameters(), nullptr);
    auto after = std::make_shared<UnaryProcessingNode>("plus", orphan, ImageParameters().set("k", 1.0), nullptr);
    calls.clear();
    EXPECT_FALSE(generate(after, nullptr));
    EXPECT_EQ(calls["plus"], 2);  // the chain below the orphan, never the step after it
    EXPECT_EQ(calls["mix"], 1);
    EXPECT_TRUE(Manager::Instance().generate_depends(*flow, flow->size(), &context).empty());
}

TEST_F(HistoryReplay, SnapshotsStandInForTheirSteps) {
    const auto built = BuildChain(WriteRoot());
    const auto saved = folder / "final.fits";
    ASSERT_EQ(CFits::Write(built.get(), saved, 0), 0);
    // A snapshot of the head: the saved file, reopened by "open".
    auto snapshot = std::make_shared<OpenImageNode>("open", saved, ImageParameters(), nullptr);
    ASSERT_TRUE(snapshot->compute_digest());
    built->HistoryNode()->set_snapshot(snapshot);
    const auto flow = ImageProcFlow::from_image_history(built->History());
    ASSERT_TRUE(flow);
    calls.clear();
    const auto image = generate(*flow, nullptr);
    ASSERT_TRUE(image);
    EXPECT_EQ(calls["plus"], 0);
    EXPECT_EQ(calls["mix"], 0);
    EXPECT_EQ(calls["open"], 1);
    EXPECT_EQ(Bits(Read(*image)), Bits(Read(*built)));

    // Excluded, the snapshot is passed over and the steps run again.
    ImageProcExecuteContext context;
    ASSERT_TRUE(context.setup(*flow));
    context.add_exclude_snapshot(snapshot->uuid());
    calls.clear();
    ASSERT_TRUE(Manager::Instance().generate(*flow, &context));
    EXPECT_EQ(calls["mix"], 1);
}

}  // namespace

namespace {

TEST_F(HistoryReplay, FlowEditorSeeksCommitsRestoresAndConfirms) {
    const auto built = BuildChain(WriteRoot());
    const auto flow = built->History()->flow();
    ASSERT_TRUE(flow);
    ASSERT_EQ(flow->size(), 4u);  // open, plus 3, plus 5 in a box, mix
    ImageProcFlowEditor editor(flow, nullptr, built, {});
    EXPECT_TRUE(editor.is_eol());
    EXPECT_TRUE(editor.is_editable_node(1));
    EXPECT_FALSE(editor.is_editable_node(3));
    EXPECT_TRUE(editor.is_instant_node(3));

    // Not editable, at the current step: nothing runs.
    calls.clear();
    EXPECT_TRUE(editor.seek(3, false));
    EXPECT_TRUE(calls.empty());

    // Before step 1: its input is the opened image.
    ASSERT_TRUE(editor.seek(1, false));
    EXPECT_TRUE(editor.is_edit_before());
    ASSERT_EQ(editor.parents().size(), 1u);
    const auto input = editor.current_image();
    ASSERT_TRUE(input);
    EXPECT_EQ(Bits(Read(*input)), Bits(Read(*opened)));

    // A refused commit (another operation) changes nothing.
    const auto stepNode = flow->get_node_at(1);
    auto other = std::shared_ptr<CZylImage>(input->CloneWithoutImage());
    ASSERT_EQ(Manager::Instance().execute_binary("mix", other.get(), input.get(), input.get(), {}, nullptr),
              R::Success);
    EXPECT_FALSE(editor.commit_edit(other));
    EXPECT_EQ(flow->get_node_at(1), stepNode);
    EXPECT_EQ(flow->size(), 4u);
    EXPECT_EQ(editor.snapshot_index(), std::optional<std::uint64_t>(0));
    EXPECT_TRUE(editor.is_edit_before());

    // Re-run the step with k = 10 and carry it to the end.
    auto edited = std::shared_ptr<CZylImage>(input->CloneWithoutImage());
    ImageParameters ten;
    ten.set("k", 10.0);
    ASSERT_EQ(Manager::Instance().execute_unary("plus", edited.get(), input.get(), ten, nullptr), R::Success);
    ASSERT_TRUE(editor.commit_edit(edited));
    EXPECT_TRUE(editor.is_edited(1));
    EXPECT_TRUE(editor.is_edit_after());
    ASSERT_TRUE(editor.seek(3, true));
    const auto end = editor.current_image();
    ASSERT_TRUE(end);
    // The boxed step adds 5 inside its box only: the test step ignores its
    // partial rectangle, and the blend gives the outside back its source;
    // then the mix.
    const float o = opened->GetPixelGrayRaw(5, 4, 0), o2 = opened->GetPixelGrayRaw(20, 14, 0);
    EXPECT_EQ(end->GetPixelGrayRaw(5, 4, 0), ((o + 10.f) + 5.f) * 0.5f + o);
    EXPECT_EQ(end->GetPixelGrayRaw(20, 14, 0), (o2 + 10.f) * 0.5f + o2);

    // Restoring brings the original parameters and pixels back.
    ASSERT_TRUE(editor.restore_edit_at(1));
    EXPECT_FALSE(editor.is_edited(1));
    ASSERT_TRUE(editor.seek(3, true));
    EXPECT_EQ(Bits(Read(*editor.current_image())), Bits(Read(*built)));
    EXPECT_TRUE(editor.restore_edit_at(0));

    // Edit again, confirm: the step keeps k = 10 and is no longer edited.
    ASSERT_TRUE(editor.seek(1, false));
    auto again = std::shared_ptr<CZylImage>(input->CloneWithoutImage());
    ASSERT_EQ(Manager::Instance().execute_unary("plus", again.get(), editor.current_image().get(), ten, nullptr),
              R::Success);
    ASSERT_TRUE(editor.commit_edit(again));
    editor.confirm_edit_all();
    EXPECT_FALSE(editor.is_edited());
    EXPECT_EQ(flow->get_node_at(1)->params().get("k").as_float64(), 10.0);
    const auto final = editor.finalize_edit();
    ASSERT_TRUE(final);
    EXPECT_EQ(final->GetPixelGrayRaw(20, 14, 0), (o2 + 10.f) * 0.5f + o2);
    EXPECT_TRUE(editor.is_eol());

    // Falling back shows the backup at the last step.
    editor.error_occurred();
    EXPECT_EQ(editor.current_index(), 3u);
    EXPECT_EQ(Bits(Read(*editor.current_image())), Bits(Read(*built)));
}

}  // namespace

namespace {

// A stack saved, reopened, given two steps and saved under a new name, then
// reopened: the flow lists the stacking step, the stack's file, the two steps
// and the last file. Each step is reached straight from the end, as the
// history panel's "指定行まで" does with a new editor, and gives the pixels it
// gave when it ran; the stacking step itself stands as its saved file.
TEST_F(HistoryReplay, StepsAfterASavedStackAreReachedStraightFromTheEnd) {
    Manager& r = Manager::Instance();
    // The FITS reader's own open step, as the files record it.
    ImageProcParameterSet read;
    read.def("signed", Type::Bool)
        .def("bottom_up", Type::Bool)
        .def("plane_method", Type::Enum, typeid(FITS_ONEPLANEIMAGETYPE_METHOD));
    r.add_open_image(
        "open_fits", read,
        [this](CZylImage* d, const std::filesystem::path& path, const ImageParameters&, ImageProcExecuteContext*) {
            ++calls["open_fits"];
            return CFits::Read(m, d, path, 0, 0, nullptr, CFits::Method::AUTO, 0) == 0 ? R::Success
                                                                                       : R::UnexpectedImage;
        });
    const auto frame = WriteRoot();
    auto stacked = MakeImage(m, 24, 16, 3, 11);
    {
        StackHistoryCommitter stack(stacked.get(), "sigma_clipping", ImageParameters().set("sigma", 2.0), nullptr);
        for (int i = 0; i < 3; ++i) stack.add(frame, ImageParameters().set("x", 0.5 * i).set("y", 0.0));
        stack.commit();
    }
    const auto stackFile = folder / "stacked.fits";
    ASSERT_EQ(CFits::Write(stacked.get(), stackFile, 0), 0);

    auto opened = std::make_shared<CZylImage>();
    ASSERT_EQ(CFits::Read(m, opened.get(), stackFile, 0, 0, nullptr, CFits::Method::AUTO, 1), 0);
    ASSERT_TRUE(opened->HistoryNode() && opened->HistoryNode()->isStackProcessingNode());
    std::vector<std::shared_ptr<CZylImage>> results{opened};
    for (const double k : {3.0, 5.0}) {
        auto d = std::shared_ptr<CZylImage>(results.back()->CloneWithoutImage());
        ASSERT_EQ(r.execute_unary("plus", d.get(), results.back().get(), ImageParameters().set("k", k), nullptr),
                  R::Success);
        results.push_back(d);
    }
    const auto last = folder / "adjusted.fits";
    ASSERT_EQ(CFits::Write(results.back().get(), last, 0), 0);

    auto reopened = std::make_shared<CZylImage>();
    ASSERT_EQ(CFits::Read(m, reopened.get(), last, 0, 0, nullptr, CFits::Method::AUTO, 1), 0);
    const auto flow = reopened->History()->flow();
    ASSERT_TRUE(flow);
    ASSERT_EQ(flow->size(), 5u);  // the stacking, its file, plus 3, plus 5, the last file
    ASSERT_TRUE(flow->is_snapshot(1));
    ASSERT_TRUE(flow->is_snapshot(4));
    // The steps as the first run made them: the stack's file, plus 3, plus 5.
    const std::pair<std::uint64_t, std::shared_ptr<CZylImage>> steps[] = {
        {1, opened}, {2, results[1]}, {3, results[2]}};
    for (const auto& [index, made] : steps) {
        SCOPED_TRACE(index);
        ImageProcFlowEditor editor(flow, reopened, reopened, {});
        calls.clear();
        ASSERT_TRUE(editor.seek(index, true));
        const auto image = editor.current_image();
        ASSERT_TRUE(image);
        EXPECT_EQ(Bits(Read(*image)), Bits(Read(*made)));
        EXPECT_EQ(calls["open_fits"], 1) << "the stack's file, once";
        EXPECT_EQ(calls["open"], 0) << "the frames are not read: the stacking step is not run again";
    }
}

}  // namespace
