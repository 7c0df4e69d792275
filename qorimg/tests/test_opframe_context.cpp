// The image registry of a replay and the execution context, on small flows
// written as history script text: images released after their last
// consumer, snapshot look-up, first_image, migrate; the partial rectangle
// and its two emptiness rules, mask and selection, what copies share, setup
// with images inside and outside the flow, progress against a recording
// sink; the context form of NormalizeRect.
#include "ZylTestSupport.h"
#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImageRegistry.h"

#include "qorcim/ImageHistoryNodes.h"
#include "qorcim/ImageHistoryScriptParser.h"
#include "qorcim/ImageProcFlow.h"
#include "qorcim/ZylImageProcHistory.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace lumivex;
using Policy = CVmManager::AllocationPolicy;
using NodePtr = std::shared_ptr<ImageHistoryNode>;
using ImagePtr = std::shared_ptr<CZylImage>;
using zyltest::MakeImage;
using zyltest::MakeManager;

// Each result has a single consumer, so an image can go as soon as the next one is pushed.
const char* const kChain = R"(img1 = lumivex.io.open("a.fit")
img2 = lumivex.processing.blur(img1)
img3 = lumivex.processing.sharpen(img2))";

// The opened image feeds both blur and sharpen, and add reads both of their results.
const char* const kDiamond = R"(img1 = lumivex.io.open("a.fit")
img2 = lumivex.processing.blur(img1)
img3 = lumivex.processing.sharpen(img1)
img4 = lumivex.processing.add(img2, img3))";

// The second assignment to img2 does not start a new branch: the parser attaches the opened file
// to the blur node as its snapshot, and sharpen still depends on blur.
const char* const kSnapshot = R"(img1 = lumivex.io.open("a.fit")
img2 = lumivex.processing.blur(img1)
img2 = lumivex.io.open("saved.fit")
img3 = lumivex.processing.sharpen(img2))";

class Replay : public ::testing::Test {
protected:
    // Uses EXPECT because a function that returns a value cannot contain ASSERT. After a failed
    // parse the test therefore goes on with a null head.
    NodePtr Parse(const char* text) {
        ImageHistoryScriptParser parser;
        NodePtr head = parser.parse(text);
        EXPECT_NE(head, nullptr) << text;
        return head;
    }
    // The node of each statement by operation name.
    static std::map<std::string, NodePtr> ByName(const ImageHistoryNodeInterpreter& in) {
        std::map<std::string, NodePtr> out;
        // Names serve as keys, and emplace keeps the first node if two statements share an
        // operation name. Statements without a node are passed over.
        for (std::uint64_t i = 0; i < in.size(); ++i)
            if (const auto st = in.at(i); st && st->node) out.emplace(st->node->name(), st->node);
        return out;
    }
    // An image standing for the node's result.
    ImagePtr ImageOf(const NodePtr& node, int w = 6, int h = 4) {
        ImagePtr image(MakeImage(m, w, h, 1, 9));
        // The registry knows an image by the node at the head of its history, not by its pixels.
        // Setting that node makes any small image pass as the node's result.
        image->History() = ZylImageProcHistory::create(node);
        return image;
    }
    static std::set<std::string> Held(const ImageRegistry& r, const std::map<std::string, NodePtr>& nodes) {
        std::set<std::string> out;
        // Translates the registry's uuid keys back to operation names. Entries for nodes outside
        // the given map do not show, so tests also look at images() directly.
        for (const auto& [name, node] : nodes)
            if (r.images().count(node->uuid())) out.insert(name);
        return out;
    }

    std::shared_ptr<CVmManager> m = MakeManager(Policy::WholeImage);
};

TEST_F(Replay, ImagesAreReleasedAfterTheirLastConsumer) {
    using Names = std::set<std::string>;
    struct Row {
        const char* what;
        const char* script;
        std::vector<std::pair<const char*, Names>> pushes;  // pushed node, then what the registry holds
    };
    // In the diamond, open survives the push of blur because sharpen still needs it, and goes once
    // sharpen arrives. Blur and sharpen wait for add. The last result of a flow has no consumer
    // and is not kept at all, hence the empty sets.
    const std::vector<Row> rows{
        {"chain", kChain, {{"open", {"open"}}, {"blur", {"blur"}}, {"sharpen", {}}}},
        {"diamond",
         kDiamond,
         {{"open", {"open"}}, {"blur", {"open", "blur"}}, {"sharpen", {"blur", "sharpen"}}, {"add", {}}}},
    };
    for (const auto& row : rows) {
        ImageRegistry registry(Parse(row.script));
        const auto nodes = ByName(registry);
        // These references keep every image alive through the loop, so that the use counts below
        // can show whether the registry has let go of its own.
        std::vector<ImagePtr> mine;  // the pusher keeps its own references
        for (const auto& [name, held] : row.pushes) {
            mine.push_back(ImageOf(nodes.at(name)));
            registry.push(mine.back());
            EXPECT_EQ(Held(registry, nodes), held) << row.what << ": after " << name;
        }
        EXPECT_TRUE(registry.images().empty()) << row.what;
        // A count of 1 leaves only the reference in this vector, so no other owner remains
        // anywhere in the registry.
        for (const auto& image : mine) EXPECT_EQ(image.use_count(), 1) << row.what;
    }
}

TEST_F(Replay, LookUps) {
    ImageRegistry registry(Parse(kDiamond));
    const auto nodes = ByName(registry);
    // Nothing for images without a node or without a history.
    registry.push(nullptr);
    ImagePtr loose(MakeImage(m, 2, 2, 1, 1));
    // Without a history the image has no node to be filed under, and push ignores it.
    loose->History().reset();
    registry.push(loose);
    EXPECT_TRUE(registry.images().empty());

    const ImagePtr blur = ImageOf(nodes.at("blur"));
    registry.push(blur);
    EXPECT_EQ(registry.get(nodes.at("blur")), blur);
    EXPECT_EQ(registry.get(nodes.at("sharpen")), nullptr);
    EXPECT_EQ(registry.get(nullptr), nullptr);
    // The result has one entry per input, in the order of the call's arguments, with null where no
    // image is held. For add(img2, img3) that is blur, then an empty slot, so callers must check
    // each entry.
    const auto depend = registry.get_depend_images(nodes.at("add"));
    ASSERT_EQ(depend.size(), 2u);
    EXPECT_EQ(depend[0], blur);
    EXPECT_EQ(depend[1], nullptr);
    EXPECT_TRUE(registry.get_depend_images(nullptr).empty());

    // Only the third statement's node has an image.
    ImageRegistry third(Parse(kDiamond));
    // Statements are counted from 0, so this is sharpen. The search for the first image has to
    // pass the two statements before it, which have none.
    const auto n3 = third.at(2)->node;
    const ImagePtr image3 = ImageOf(n3);
    third.push(image3);
    EXPECT_EQ(third.first_image(), image3);
    EXPECT_EQ(ImageRegistry(Parse(kDiamond)).first_image(), nullptr);
}

TEST_F(Replay, SnapshotLookUp) {
    ImageRegistry registry(Parse(kSnapshot));
    const auto nodes = ByName(registry);
    const NodePtr blur = nodes.at("blur");
    ASSERT_NE(blur->snapshot(), nullptr);
    // The image is filed under the snapshot's node, not under blur. A look-up of blur must
    // therefore try the snapshot as well.
    const ImagePtr saved = ImageOf(blur->snapshot());
    registry.push(saved);
    EXPECT_EQ(registry.get(blur), saved);
    // Sharpen names blur as its input, so the saved image takes the place of a blur result that
    // was never computed.
    const auto depend = registry.get_depend_images(nodes.at("sharpen"));
    ASSERT_EQ(depend.size(), 1u);
    EXPECT_EQ(depend[0], saved);
}

TEST_F(Replay, MigrateCarriesTheImagesOfTheNewStatements) {
    ImageRegistry registry(Parse(kDiamond));
    const auto nodes = ByName(registry);
    const ImagePtr a = ImageOf(nodes.at("open")), b = ImageOf(nodes.at("blur"));
    registry.push(a);
    // Open is still held after this push, since sharpen has not arrived. Both images are present
    // when the registry migrates.
    registry.push(b);
    EXPECT_EQ(registry.migrate(nullptr), nullptr);
    // The new registry covers the flow that ends in sharpen. It takes over only images whose nodes
    // belong to that flow, and the source registry keeps all of its own.
    const auto sub = registry.migrate(nodes.at("sharpen"));
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->size(), 2u);  // open, sharpen
    EXPECT_EQ(sub->get(nodes.at("open")), a);
    EXPECT_EQ(sub->images().size(), 1u);  // blur is no statement of the sub-flow
    EXPECT_EQ(registry.images().size(), 2u);
}

// --- Execution context ---

TEST(ExecuteContext, PartialRectangleRules) {
    // Here info says whether partial() holds anything, and returned whether partial_rect() hands
    // out a rectangle. A rectangle can be stored and still count as none.
    struct Row {
        const char* what;
        bool as_ints;
        CRect rect;
        bool info, returned;
    };
    // Four integers store nothing if either side has length 0. The CRect form stores everything,
    // and partial_rect() then rejects it only if an edge pair is inverted or both sides are 0. So
    // {10, 10, 10, 50} is dropped as integers but returned as a CRect.
    const std::vector<Row> rows{
        {"ints, left equals right", true, {10, 10, 10, 50}, false, false},
        {"ints, top equals bottom", true, {10, 10, 50, 10}, false, false},
        {"ints, a plain rectangle", true, {1, 2, 30, 40}, true, true},
        {"ints, inverted", true, {30, 2, 1, 40}, true, false},
        {"rect of width 0 only", false, {10, 10, 10, 50}, true, true},
        {"rect of width and height 0", false, {5, 5, 5, 5}, true, false},
        {"rect with left above right", false, {20, 0, 10, 5}, true, false},
        {"rect with top above bottom", false, {0, 9, 10, 5}, true, false},
        {"a plain rect", false, {1, 2, 30, 40}, true, true},
    };
    for (const auto& row : rows) {
        ImageProcExecuteContext c;
        if (row.as_ints)
            c.set_partial(row.rect.left, row.rect.top, row.rect.right, row.rect.bottom);
        else
            c.set_partial(&row.rect);
        EXPECT_EQ(c.partial() != nullptr, row.info) << row.what;
        // Must stop the test on a mismatch, because the next line dereferences the pointer.
        ASSERT_EQ(c.partial_rect() != nullptr, row.returned) << row.what;
        if (row.returned) EXPECT_EQ(*c.partial_rect(), row.rect) << row.what;
    }
    const CRect r{1, 1, 5, 5};
    auto c = ImageProcExecuteContext::make_partial_context(&r);
    ASSERT_NE(c.partial_rect(), nullptr);
    // The cast selects the pointer overload, since a shared info could be null as well. A null
    // pointer clears the rectangle set before.
    c.set_partial(static_cast<const CRect*>(nullptr));
    EXPECT_EQ(c.partial(), nullptr);
    EXPECT_EQ(ImageProcExecuteContext::make_partial_context(nullptr).partial(), nullptr);
    // Sharing an info.
    auto info = std::make_shared<ImageProcPartialInfo>(r);
    c.set_partial(info);
    // Comparing addresses shows that the context refers to the caller's info itself and made no
    // copy of the rectangle.
    EXPECT_EQ(c.partial_rect(), &info->rect);
}

TEST(ExecuteContext, NormalizeRectOfTheContext) {
    auto m = MakeManager(Policy::WholeImage);
    auto image = MakeImage(m, 40, 15, 1, 1);
    struct Row {
        const char* what;
        std::function<ImageProcExecuteContext()> make;
        bool null_context;
        CRect expected;
    };
    const std::vector<Row> rows{
        {"null context", [] { return ImageProcExecuteContext(); }, true, {0, 0, 40, 15}},
        {"no partial rectangle", [] { return ImageProcExecuteContext(); }, false, {0, 0, 40, 15}},
        {"edges clamped on their own",
         [] {
             // Each edge is limited separately to the 40 by 15 image: left -5 becomes 0, right 50
             // becomes 40 and bottom 20 becomes 15, while top 10 stays.
             const CRect r{-5, 10, 50, 20};
             return ImageProcExecuteContext::make_partial_context(&r);
         },
         false,
         {0, 10, 40, 15}},
        {"an inverted rectangle counts as none",
         [] {
             // partial_rect() returns null for this one, so the whole image is used instead of an
             // empty or swapped area.
             const CRect r{30, 0, 10, 5};
             return ImageProcExecuteContext::make_partial_context(&r);
         },
         false,
         {0, 0, 40, 15}},
    };
    for (const auto& row : rows) {
        auto c = row.make();
        CRect got;
        image->NormalizeRect(row.null_context ? nullptr : &c, got.left, got.top, got.right, got.bottom);
        EXPECT_EQ(got, row.expected) << row.what;
    }
    CRect all;
    image->NormalizeRect(nullptr, all.left, all.top, all.right, all.bottom);
    EXPECT_EQ(all, (CRect{0, 0, 40, 15}));
}

TEST(ExecuteContext, MaskAndSelection) {
    auto m = MakeManager(Policy::WholeImage);
    ImagePtr mask(MakeImage(m, 4, 4, 1, 1));
    // The processing context records the mask as a history node, so the mask image needs a history
    // before set_mask can have a node to store.
    mask->History() =
        ZylImageProcHistory::create(std::make_shared<GenerateImageNode>("mask_source", ImageParameters{}, nullptr));
    ImageProcExecuteContext c;
    EXPECT_FALSE(c.is_blending_required());
    c.set_mask(mask, true);
    ASSERT_NE(c.processing_context(), nullptr);
    EXPECT_EQ(c.processing_context()->mask(), mask->HistoryNode());
    EXPECT_TRUE(c.processing_context()->is_mask_reversed());
    EXPECT_EQ(c.mask_image(), mask);
    EXPECT_TRUE(c.is_blending_required());
    // Keeps a second reference to show that set_selection changes the existing context in place.
    // Everyone who holds it sees the new selection, and the mask set earlier remains.
    const auto shared = c.processing_context();
    c.set_selection(SelectionType::ELLIPSE, CRect{1, 2, 3, 4}, true, 2.5);
    EXPECT_EQ(c.processing_context(), shared);  // the same context gains the selection
    EXPECT_EQ(shared->mask(), mask->HistoryNode());
    EXPECT_EQ(shared->selection_type(), SelectionType::ELLIPSE);
    EXPECT_EQ(shared->selection_rect(), (CRect{1, 2, 3, 4}));
    EXPECT_EQ(shared->selection_blur(), 2.5);
    EXPECT_TRUE(c.is_blending_required());

    ImageProcExecuteContext none;
    // Selecting NONE still creates a processing context. Its mere existence is thus no sign that a
    // result must be blended, and is_blending_required() has to be asked.
    none.set_selection(SelectionType::NONE, CRect{}, false, 0.0);
    EXPECT_NE(none.processing_context(), nullptr);
    EXPECT_FALSE(none.is_blending_required());
    EXPECT_EQ(none.mask_image(), nullptr);

    ImageProcExecuteContext selection_then_mask;
    selection_then_mask.set_selection(SelectionType::BOX, CRect{0, 0, 2, 2}, false, 0.0);
    // A null mask clears only the mask part. The box set before stays and is enough to require
    // blending.
    selection_then_mask.set_mask(nullptr, false);
    EXPECT_EQ(selection_then_mask.processing_context()->selection_type(), SelectionType::BOX);
    EXPECT_EQ(selection_then_mask.processing_context()->mask(), nullptr);
    EXPECT_TRUE(selection_then_mask.is_blending_required());
}

TEST(ExecuteContext, CopiesShareWhatTheyShould) {
    ImageProcExecuteContext a;
    a.set_partial(1, 1, 5, 5);
    a.set_selection(SelectionType::BOX, CRect{0, 0, 2, 2}, false, 0.0);
    a.set_registry(std::make_shared<ImageRegistry>(nullptr));
    a.add_exclude_snapshot("s1");
    a.set_serialized_version("v1");
    ImageProcExecuteContext b(a);
    // Gives b a rectangle of its own instead of writing into the one it shares with a, so a still
    // starts at 1.
    b.set_partial(2, 2, 6, 6);
    EXPECT_EQ(a.partial_rect()->left, 1);
    EXPECT_EQ(b.partial_rect()->left, 2);
    // Unlike the call on the context itself, this writes into the object that both copies point
    // to, and a sees the ellipse too.
    b.processing_context()->set_selection(SelectionType::ELLIPSE, CRect{0, 0, 3, 3}, true, 1.0);
    EXPECT_EQ(a.processing_context()->selection_type(), SelectionType::ELLIPSE);
    EXPECT_EQ(a.registry(), b.registry());
    // The excluded snapshots and the version are held by value: b starts with what a had, and
    // later additions stay with b.
    b.add_exclude_snapshot("s2");
    b.set_serialized_version("v2");
    EXPECT_FALSE(a.is_exclude_snapshot("s2"));
    EXPECT_TRUE(b.is_exclude_snapshot("s1"));
    EXPECT_EQ(a.serialized_version(), "v1");
    ImageProcExecuteContext c;
    c = a;
    EXPECT_EQ(c.partial(), a.partial());
    EXPECT_EQ(c.processing_context(), a.processing_context());
}

// A class of its own gives these tests their own suite name while they use the helpers of Replay.
class Context : public Replay {};

TEST_F(Context, SetupAndRegistryPush) {
    const NodePtr head = Parse(kChain);
    const auto flow = ImageProcFlow::from_image_history_node(head);
    ASSERT_NE(flow, nullptr);
    // Serves only to find the nodes by name. It is built from the same head as the flow, so the
    // uuids match those in the context's registry.
    ImageRegistry names(head);
    const auto nodes = ByName(names);

    ImageProcExecuteContext c;
    // A flow without statements is refused, and the context is left without a registry.
    EXPECT_FALSE(c.setup(ImageProcFlow()));
    EXPECT_EQ(c.registry(), nullptr);
    ASSERT_TRUE(c.setup(*flow));
    ASSERT_NE(c.registry(), nullptr);
    EXPECT_EQ(c.registry()->size(), 3u);

    // An image of the flow is registered; one from elsewhere drops the registry.
    const ImagePtr opened = ImageOf(nodes.at("open"));
    EXPECT_TRUE(c.setup(*flow, opened));
    EXPECT_EQ(c.get(nodes.at("open")), opened);
    const ImagePtr stranger = ImageOf(Parse(R"(img1 = lumivex.io.open("other.fit"))"));
    // A failed setup does not fall back to the registry from before: it drops it, so later
    // look-ups give null.
    EXPECT_FALSE(c.setup(*flow, stranger));
    EXPECT_EQ(c.registry(), nullptr);
    // Passing a null image is not the same as leaving the image out. The form with one argument
    // succeeds, this one fails.
    EXPECT_FALSE(c.setup(*flow, nullptr));
    EXPECT_EQ(c.get(nodes.at("open")), nullptr);

    // registry_push sets up on first use and registers only images the flow
    // depends on.
    ImageProcExecuteContext p;
    // Even an image that does not belong to the flow causes the registry to be created, but the
    // image itself is not entered.
    p.registry_push(*flow, stranger);
    ASSERT_NE(p.registry(), nullptr);
    EXPECT_TRUE(p.registry()->images().empty());
    p.registry_push(*flow, opened);
    EXPECT_EQ(p.get(nodes.at("open")), opened);
    const ImagePtr blurred = ImageOf(nodes.at("blur"));
    // Blur was the only consumer of the opened image, so this push removes that one from the
    // registry. The form without a flow relies on the registry set up above.
    p.registry_push(blurred);  // releases the opened image
    EXPECT_EQ(p.get(nodes.at("open")), nullptr);
    const auto depend = p.get_depend_images(nodes.at("sharpen"));
    ASSERT_EQ(depend.size(), 1u);
    EXPECT_EQ(depend[0], blurred);

    // create_image: shaped like the first registered image, pixels 0, no history.
    const ImagePtr made = p.create_image();
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made, blurred);
    EXPECT_EQ(made->GetWidth(), blurred->GetWidth());
    EXPECT_EQ(made->GetHeight(), blurred->GetHeight());
    EXPECT_EQ(made->GetLevelMax(0), blurred->GetLevelMax(0));
    EXPECT_EQ(made->GetPixelGrayRaw(1, 1, 0), 0.f);
    EXPECT_EQ(made->HistoryNode(), nullptr);

    // Without a registry.
    ImageProcExecuteContext bare;
    // Without a flow there is nothing to build a registry from, so the image is simply not
    // recorded.
    bare.registry_push(opened);
    EXPECT_EQ(bare.registry(), nullptr);
    EXPECT_EQ(bare.get(nodes.at("open")), nullptr);
    EXPECT_EQ(bare.create_image(), nullptr);
    // The number of entries follows the node's inputs even without a registry: sharpen has one
    // input, which gives one null pointer.
    EXPECT_EQ(bare.get_depend_images(nodes.at("sharpen")), std::vector<ImagePtr>(1));
    EXPECT_TRUE(bare.get_depend_images(nullptr).empty());
    EXPECT_EQ(p.get(nullptr), nullptr);
}

TEST_F(Context, InheritAndMigrate) {
    const NodePtr head = Parse(kDiamond);
    const auto flow = ImageProcFlow::from_image_history_node(head);
    ImageRegistry names(head);
    const auto nodes = ByName(names);
    const ImagePtr opened = ImageOf(nodes.at("open"));

    ImageProcExecuteContext replay;
    ASSERT_TRUE(replay.setup(*flow, opened));
    replay.add_exclude_snapshot("snap");
    replay.set_serialized_version("v9");
    replay.set_partial(0, 0, 3, 3);
    replay.set_selection(SelectionType::BOX, CRect{0, 0, 1, 1}, false, 0.0);

    ImageProcExecuteContext node;
    node.add_exclude_snapshot("mine");
    // Inheriting from null changes nothing, so callers need not check for a parent context first.
    node.inherit(nullptr);
    EXPECT_TRUE(node.is_exclude_snapshot("mine"));
    node.inherit(&replay);
    // Inheriting shares the registry itself, so images pushed through either context are visible
    // to both. Migrating, further down, builds a separate one.
    EXPECT_EQ(node.registry(), replay.registry());
    EXPECT_TRUE(node.is_exclude_snapshot("snap"));
    EXPECT_FALSE(node.is_exclude_snapshot("mine"));  // replaced by the copy
    EXPECT_EQ(node.partial(), nullptr);              // nothing else changes
    EXPECT_EQ(node.processing_context(), nullptr);
    EXPECT_EQ(node.serialized_version(), "");

    // With neither a registry nor a partial rectangle there is nothing to hand on, and the result
    // is null rather than an empty context.
    EXPECT_EQ(ImageProcExecuteContext().migrate(flow), nullptr);
    ImageProcExecuteContext only_partial;
    only_partial.set_partial(1, 1, 4, 4);
    // A partial rectangle alone is enough for a new context. The flow is ignored in that case,
    // because there is no registry to take images from.
    const auto p = only_partial.migrate(flow);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->partial(), only_partial.partial());
    EXPECT_EQ(p->registry(), nullptr);

    // Ends at sharpen, so the sub-flow has the two statements open and sharpen, and the image of
    // open can be carried over.
    const auto sub_flow = ImageProcFlow::from_image_history_node(nodes.at("sharpen"));
    const auto sub = replay.migrate(sub_flow);
    ASSERT_NE(sub, nullptr);
    ASSERT_NE(sub->registry(), nullptr);
    EXPECT_NE(sub->registry(), replay.registry());
    EXPECT_EQ(sub->get(nodes.at("open")), opened);
    EXPECT_EQ(sub->registry()->size(), 2u);
    EXPECT_TRUE(sub->is_exclude_snapshot("snap"));
    EXPECT_EQ(sub->partial(), replay.partial());
    // The selection and the version stay behind, while the excluded snapshots and the partial
    // rectangle go along.
    EXPECT_EQ(sub->processing_context(), nullptr);
    EXPECT_EQ(sub->serialized_version(), "");
    const auto no_flow = replay.migrate(nullptr);
    ASSERT_NE(no_flow, nullptr);
    EXPECT_EQ(no_flow->registry(), nullptr);
}

// Writes every call down in order as text. Tests clear the list between steps so that each check
// shows only the calls of its own step.
struct RecordingSink : Progress {
    std::vector<std::string> calls;
    void initialize() override { calls.push_back("initialize"); }
    void update(int percent) override { calls.push_back("update " + std::to_string(percent)); }
    void finalize() override { calls.push_back("finalize"); }
    void message(const std::string& text) override { calls.push_back("message " + text); }
    bool escape() override { return false; }
};

TEST(ExecuteContext, ProgressCalls) {
    using Calls = std::vector<std::string>;
    ImageProcExecuteContext none;
    none.initialize_progress();
    // Without a sink the counters do not move either, so both are still 0 at the end of this
    // block.
    none.increment_progress_total();
    none.increment_progress_done();
    none.update_progress();
    none.finalize_progress();
    EXPECT_EQ(none.progress_total(), 0);
    EXPECT_EQ(none.progress_done(), 0);

    auto sink = std::make_shared<RecordingSink>();
    ImageProcExecuteContext c;
    c.set_progress(sink);
    c.initialize_progress();
    EXPECT_EQ(sink->calls, Calls{"initialize"});
    sink->calls.clear();
    // With a total of 0 the percentage is given as 0, which avoids a division by zero. Each update
    // is preceded by initialize.
    c.update_progress();  // no total yet
    EXPECT_EQ(sink->calls, (Calls{"initialize", "update 0"}));
    sink->calls.clear();
    c.increment_progress_total();
    c.increment_progress_total();
    c.increment_progress_total();
    EXPECT_TRUE(sink->calls.empty());
    // Counting a finished step reports at once, while raising the total does not. The percentage
    // is cut to a whole number: 1 of 3 gives 33 and 2 of 3 gives 66.
    c.increment_progress_done();
    EXPECT_EQ(sink->calls, (Calls{"initialize", "update 33"}));
    c.increment_progress_done();
    c.increment_progress_done();
    c.finalize_progress();
    // The two remaining steps each add an initialize and an update. The second "update 100" comes
    // from finalize_progress, which reports once more before it ends the display, without another
    // initialize.
    EXPECT_EQ(sink->calls, (Calls{"initialize", "update 33", "initialize", "update 66", "initialize", "update 100",
                                  "update 100", "finalize"}));
    // A copy counts on from the copied counters into the shared sink.
    ImageProcExecuteContext copy(c);
    EXPECT_EQ(copy.progress_total(), 3);
    EXPECT_EQ(copy.progress(), c.progress());
    // Resets the counters of c alone. The copy has its own, though both still report to the same
    // sink.
    c.initialize_progress();
    EXPECT_EQ(c.progress_total(), 0);
    EXPECT_EQ(copy.progress_total(), 3);
}

}  // namespace
