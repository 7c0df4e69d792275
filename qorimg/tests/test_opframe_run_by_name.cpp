// Runs by name: kinds, discard marks, one history node per run, blending
// through the context's selection (with the backup of in-place runs), the
// snapshot check of opened images, validation and the free functions.
#include "TestSupport.h"
#include "ZylTestSupport.h"
#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImageProcRegistry.h"
#include "qorimg/ZylImage.h"

#include "qorcim/ImageHistoryCommitter.h"
#include "qorcim/ImageHistoryNodes.h"
#include "qorcim/ImageProcFlow.h"
#include "qorcim/ZylImageProcHistory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace lumivex {

// Forwards to ResetInstance() so that each test starts and ends without the registrations of
// another. The tests below reuse the name "lift" for different kinds of operation, so a leftover
// entry would change what a run by name finds.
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
using zyltest::MakeImage;
using zyltest::MakeManager;
using zyltest::Read;

// Each test registers small lambdas under a name, runs them through the manager and then compares
// the pixels and the head of the image's history. The manager instance and its memory manager are
// static state shared by all tests, so SetUp and TearDown both reset them.
class RunByName : public ::testing::Test {
protected:
    void SetUp() override {
        ImageProcSpecificationManagerTestAccess::Reset();
        // m is already built here, because member initializers run before SetUp.
        Manager::SetVmManager(m);
    }
    void TearDown() override {
        ImageProcSpecificationManagerTestAccess::Reset();
        // The setting is static and would outlive the fixture, so it is put back to null.
        Manager::SetVmManager(nullptr);
    }

    // Adds 100 to every pixel, inside its own (silenced) history record.
    static R AddHundred(CZylImage* image) {
        ImageParameters none;
        // Opens a record of its own under the name "inner". When the registry runs this operation,
        // that name must not turn up as a node.
        auto scope = image->InplaceProcessingScope("inner", none);
        // Every plane is changed, which the two-plane blend test relies on. The setter takes the
        // value before the plane index.
        for (int p = 0; p < image->GetPlanes(); ++p)
            for (int y = 0; y < image->GetHeight(); ++y)
                for (int x = 0; x < image->GetWidth(); ++x)
                    image->SetPixelGrayRaw(x, y, image->GetPixelGrayRaw(x, y, p) + 100.f, p);
        // The record is completed, not abandoned, so a run that still adds just one node shows
        // that the registry silenced it.
        scope.commit();
        return R::Success;
    }

    // Counts the nodes from the head back along the first dependency. A null head gives 0, and a
    // head with two single-dependency ancestors gives 3. Side branches are not counted, so this is
    // the length of a chain, not the size of a graph.
    std::size_t Depth(const CZylImage& image) {
        std::size_t n = 0;
        // The empty() test has to come before get_depend(0), since the first node of a chain has
        // no dependency to fetch.
        for (auto node = image.HistoryNode(); node; node = node->depends().empty() ? nullptr : node->get_depend(0)) ++n;
        return n;
    }

    std::shared_ptr<CVmManager> m = MakeManager(Policy::WholeImage);
};

TEST_F(RunByName, OneNodePerRunAndNoneForKindMismatchOrDiscard) {
    Manager& r = Manager::Instance();
    ImageProcParameterSet params;
    params.def("gain", Type::Float64, 1.0);
    r.add_inplace(
        "lift", params, [](CZylImage* i, const ImageParameters&, ImageProcExecuteContext*) { return AddHundred(i); },
        Mode::Editable);
    r.add_unary(
        "lift_unary", params,
        [](CZylImage* i, const ImageParameters&, ImageProcExecuteContext*) { return AddHundred(i); }, Mode::Editable);
    // Does the same work as "lift" but is marked to leave no history, so the pixels change while
    // the head must stay the same node.
    r.add_inplace(
         "quiet", params, [](CZylImage* i, const ImageParameters&, ImageProcExecuteContext*) { return AddHundred(i); },
         Mode::Instant)
        .discard_history_commit("quiet");
    auto image = MakeImage(m, 8, 6, 1, 1);
    // Kept as a pointer, so the later comparisons check for the very same node and not for an
    // equal one.
    const auto start = image->HistoryNode();
    const std::size_t depth = Depth(*image);

    // The name exists, but under the other kind. Lookup goes by kind as well as name and does not
    // fall back from one to the other.
    EXPECT_EQ(r.execute_unary("lift", image.get(), {}, nullptr), R::NotImplemented);
    EXPECT_EQ(r.execute_inplace("lift_unary", image.get(), {}, nullptr), R::NotImplemented);
    EXPECT_EQ(image->HistoryNode(), start);
    EXPECT_EQ(r.execute_inplace("quiet", image.get(), {}, nullptr), R::Success);
    EXPECT_EQ(image->HistoryNode(), start);

    ImageParameters given;
    // 2.0 differs from the default of 1.0, so the recorded value can only come from the caller.
    given.set("gain", 2.0);
    EXPECT_EQ(r.execute_inplace("lift", image.get(), given, nullptr), R::Success);
    // If the "inner" record were not silenced, one run would add two nodes.
    EXPECT_EQ(Depth(*image), depth + 1);  // the operation's own record stays silent
    EXPECT_EQ(image->HistoryNode()->name(), "lift");
    EXPECT_EQ(image->HistoryNode()->params(), given);
    EXPECT_EQ(execute_unary("lift_unary", image.get(), {}, nullptr), R::Success);
    EXPECT_EQ(Depth(*image), depth + 2);
    EXPECT_EQ(image->HistoryNode()->name(), "lift_unary");
    // The node stores what the caller passed, here nothing, and not the default gain of 1.0.
    EXPECT_EQ(image->HistoryNode()->params().size(), 0u);  // unresolved: no defaults
}

TEST_F(RunByName, InPlaceRunsBlendWithTheirBackup) {
    Manager& r = Manager::Instance();
    ImageProcParameterSet params;
    // No default is given, so gain is required and a run with empty parameters fails validation.
    params.def("gain", Type::Float64);
    // A lambda with a single image registers a unary operation that works in place. It overwrites
    // its own input, which is why blending needs a backup taken before the run.
    r.add_unary(
        "lift", params, [](CZylImage* i, const ImageParameters&, ImageProcExecuteContext*) { return AddHundred(i); },
        Mode::Editable);
    auto image = MakeImage(m, 20, 12, 2, 2);
    const auto before = Read(*image);
    // Left, top, right and bottom, with the last two excluded: columns 4 to 9 and rows 3 to 7, so
    // 30 pixels in each plane.
    const CRect box{4, 3, 10, 8};
    ImageProcExecuteContext context;
    // Reversed: inside the rectangle (the blend's work area) nothing is
    // selected, so the backup comes back there; outside it the run stands.
    context.set_selection(SelectionType::BOX, box, true, 0.0);
    ASSERT_TRUE(context.is_blending_required());

    // Validation fails: no history, and the unchanged image blends with
    // its backup, which leaves it as it was.
    const auto head = image->HistoryNode();
    EXPECT_EQ(r.execute_unary("lift", image.get(), {}, &context), R::InvalidParameters);
    EXPECT_EQ(image->HistoryNode(), head);
    EXPECT_EQ(Read(*image), before);

    ImageParameters gain;
    gain.set("gain", 1.0);
    ASSERT_EQ(r.execute_unary("lift", image.get(), gain, &context), R::Success);
    for (int p = 0; p < 2; ++p)
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 20; ++x) {
                // Samples are stored plane by plane, then row by row. For p = 1, y = 2, x = 3 the
                // index is (12 + 2) * 20 + 3 = 283.
                const float was = before[(std::size_t(p) * 12 + y) * 20 + x];
                // Pixel (4, 3) is inside and gets its old value back, while (10, 3) is just
                // outside and keeps the added 100.
                const bool inRect = x >= 4 && x < 10 && y >= 3 && y < 8;
                EXPECT_EQ(image->GetPixelGrayRaw(x, y, p), inRect ? was : was + 100.f) << x << "," << y;
            }
    // A blended run still counts as a run and moves the head.
    EXPECT_NE(image->HistoryNode(), head);
}

// Only a mask is set on the context and no selection rectangle, so the blend has to take the whole
// source as its area. The operation writes to a separate destination, and the untouched source
// supplies the unselected pixels.
TEST_F(RunByName, OutOfPlaceRunsBlendOverTheWholeSourceForAnEmptyRectangle) {
    Manager& r = Manager::Instance();
    r.add_unary(
        "lift", ImageProcParameterSet(),
        [](CZylImage* d, CZylImage* s, const ImageParameters&, ImageProcExecuteContext*) {
            for (int y = 0; y < s->GetHeight(); ++y)
                for (int x = 0; x < s->GetWidth(); ++x)
                    d->SetPixelGrayRaw(x, y, s->GetPixelGrayRaw(x, y, 0) + 100.f, 0);
            return R::Success;
        },
        Mode::Editable);
    auto source = MakeImage(m, 10, 6, 1, 3);
    // The context takes shared ownership of the mask, so release() hands the image over to a
    // shared_ptr.
    auto mask = std::shared_ptr<CZylImage>(MakeImage(m, 10, 6, 1, 4).release());
    // Columns 0 to 4 are unselected and columns 5 to 9 fully selected.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 10; ++x) mask->SetPixelGrayRaw(x, y, x < 5 ? 0.f : 1.f, 0);
    // Sets the levels of plane 0 to the two values that the mask holds.
    mask->SetLevel(0, 0.0, 1.0);
    ImageProcExecuteContext context;
    context.set_mask(mask, false);
    auto dest = std::make_unique<CZylImage>(m, DataTypeReal32, 10, 6, 1, 1.0, 0.0, 1);
    ASSERT_EQ(r.execute_unary("lift", dest.get(), source.get(), {}, &context), R::Success);
    // Checks all 60 pixels. At x = 4 the source value is expected, at x = 5 the source value plus
    // 100.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(dest->GetPixelGrayRaw(x, y, 0), source->GetPixelGrayRaw(x, y, 0) + (x < 5 ? 0.f : 100.f));
}

TEST_F(RunByName, OpenChecksTheSnapshotDigest) {
    Manager& r = Manager::Instance();
    const auto file = test::MakeTempDir("run-by-name") / "saved.fits";
    // The content need not be an image, because the operation below never reads it. The file only
    // has to exist so that a digest can be computed from it. The temporary stream closes at the
    // end of the statement.
    std::ofstream(file) << "saved";
    // Captured by reference, so one registration serves both rounds of the loop.
    bool matching = false;
    // Restores a history whose head carries a snapshot, as a reader of a
    // saved file does; the registry's own record is discarded.
    r.add_open_image(
         "reopen", ImageProcParameterSet(),
         [&](CZylImage* d, const std::filesystem::path& path, const ImageParameters&, ImageProcExecuteContext*) {
             d->Create(*MakeImage(m, 4, 3, 1, 9));
             // The 12 samples fill the 4 by 3 single-plane image exactly.
             zyltest::Write(*d, zyltest::RandomPlane(12, 9));
             auto head = std::make_shared<UnaryProcessingNode>("step", nullptr, ImageParameters(), nullptr);
             // Made without a digest. The registry has to fill it in after the operation returns,
             // as checked below.
             head->set_snapshot(std::make_shared<OpenImageNode>(path, ImageParameters(), nullptr));
             // Has to follow the pixel write, since the digest covers the pixels. The fixed text
             // is too short to be a real SHA-1 value and so cannot match.
             head->set_payload_digest(matching ? d->ComputePayloadDigest() : "sha1:0000");
             d->History() = ZylImageProcHistory::create(head);
             return R::Success;
         })
        .discard_history_commit("reopen");
    for (bool match : {false, true}) {
        matching = match;
        CZylImage image;
        ASSERT_EQ(r.execute_open_image("reopen", &image, file, {}, nullptr), R::Success);
        const auto head = image.HistoryNode();
        ASSERT_TRUE(head);
        ASSERT_TRUE(head->snapshot());
        EXPECT_FALSE(head->snapshot()->digest().empty());  // computed from the file
        if (match) {
            // With a matching digest the restored head stays in place.
            EXPECT_EQ(head->name(), "step");
            EXPECT_EQ(head->payload_digest(), image.ComputePayloadDigest());
        } else {
            EXPECT_NE(head->payload_digest(), "sha1:0000");  // a new node under a new id
        }
    }
}

TEST_F(RunByName, ValidationByNameStepAndFlow) {
    Manager& r = Manager::Instance();
    ImageProcParameterSet params;
    params.def("gain", Type::Float64);
    r.add_unary(
        "lift", params, [](CZylImage* i, const ImageParameters&, ImageProcExecuteContext*) { return AddHundred(i); },
        Mode::Editable);
    // An unknown name reports no problems, so an empty result does not mean that the name can be
    // run.
    EXPECT_TRUE(r.validate("not_registered", {}, nullptr).empty());
    ASSERT_EQ(r.validate("lift", {}, nullptr).size(), 1u);
    ImageParameters gain;
    gain.set("gain", 1.0);
    EXPECT_TRUE(r.validate("lift", gain, nullptr).empty());

    auto image = MakeImage(m, 4, 4, 1, 1);
    // Starts the chain with an opening step, so the two runs below give a flow of three: index 0
    // opens, 1 and 2 are "lift".
    image->History() = ZylImageProcHistory::create_by_open("open", "/tmp/x.fits", {});
    ASSERT_EQ(r.execute_unary("lift", image.get(), gain, nullptr), R::Success);
    ASSERT_EQ(r.execute_unary("lift", image.get(), gain, nullptr), R::Success);
    auto flow = ImageProcFlow::from_image_history(image->History());
    ASSERT_TRUE(flow);
    ASSERT_EQ(flow->size(), 3u);
    // The result lists the indices of failing steps. "open" is not registered in this test, and
    // step 0 still passes.
    EXPECT_EQ(r.validate(*flow, nullptr), std::vector<std::size_t>{});
    // Empties the parameters of the newest node only. The flow was built earlier and still sees
    // the change, so it shares this state with the history.
    image->HistoryNode()->params().clear();
    EXPECT_EQ(r.validate(*flow, nullptr), std::vector<std::size_t>{2});
    // Valid indices are 0 to 2, so 3 is the first one out of range.
    EXPECT_THROW((void)r.validate(*flow, 3, nullptr), std::out_of_range);
}

}  // namespace

namespace {

// Covers the callable that walk_unary hands out for each operation. Unlike the calls by name
// above, it takes a shared source and returns the result as a new image, yet it must blend and
// record history in the same way.
TEST_F(RunByName, WalkRunFunctionsRunByNameAndBlend) {
    Manager& r = Manager::Instance();
    r.add_unary(
        "lift", ImageProcParameterSet(),
        [](CZylImage* d, CZylImage* s, const ImageParameters&, ImageProcExecuteContext*) {
            for (int y = 0; y < s->GetHeight(); ++y)
                for (int x = 0; x < s->GetWidth(); ++x)
                    d->SetPixelGrayRaw(x, y, s->GetPixelGrayRaw(x, y, 0) + 100.f, 0);
            return R::Success;
        },
        Mode::Editable);
    Manager::UnaryRun run;
    // The callable is copied out so that it can be used after the walk has ended.
    r.walk_unary([&](const std::string& name, const ImageProcParameterSet&, const Manager::UnaryRun& f) {
        if (name == "lift") run = f;
    });
    ASSERT_TRUE(run);
    auto source = std::shared_ptr<CZylImage>(MakeImage(m, 8, 5, 1, 6).release());
    ImageProcExecuteContext context;
    context.set_selection(SelectionType::BOX, CRect{0, 0, 8, 5}, true, 0.0);  // reversed: nothing kept
    const auto blended = run(source, {}, &context);
    ASSERT_TRUE(blended);
    // The reversed rectangle covers the full 8 by 5 image, so every pixel comes back from the
    // source.
    EXPECT_EQ(Read(*blended), Read(*source));
    ASSERT_TRUE(blended->HistoryNode());
    EXPECT_EQ(blended->HistoryNode()->name(), "lift");
    // Without a context there is no blend, and the added 100 shows.
    const auto plain = run(source, {}, nullptr);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->GetPixelGrayRaw(3, 2, 0), source->GetPixelGrayRaw(3, 2, 0) + 100.f);
    // A null source gives a null result.
    EXPECT_FALSE(run(nullptr, {}, nullptr));
}

}  // namespace
