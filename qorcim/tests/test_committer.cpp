// The committers of single records: nesting, abort, moves, each kind of
// record and the special rule for opened files.
#include "qorcim/ImageHistoryCommitter.h"

#include "ChildProcess.h"
#include "CommitterTestSupport.h"
#include "qorcim/Image.h"
#include "qorcim/ImageHistoryNodes.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

namespace {

namespace fs = std::filesystem;
using lumivex::ImageHistoryCommitter;
using lumivex::ImageHistoryNode;
using lumivex::ImageParameters;
using lumivex::ZylImageProcHistory;
using Type = ImageHistoryCommitter::Type;
using NodePtr = ImageHistoryNode::Ptr;

using committertest::depth;
using committertest::one;
using committertest::unary_node;

// With no target there is nothing to record into, so all five kinds refuse, although a valid
// source is passed. The source's depth must still be 0 afterwards: being named as a source opens
// no transaction on an image.
TEST(Committer, NullTargetNeverRecords) {
    CImage source;
    const NodePtr before = source.HistoryNode();
    for (Type type :
         {Type::OpenImage, Type::GenerateImage, Type::OnMemoryData, Type::InplaceProcessing, Type::UnaryProcessing}) {
        ImageHistoryCommitter c(nullptr, type, "op", &source, {}, nullptr);
        EXPECT_FALSE(c.is_allow());
        c.commit();
        EXPECT_EQ(c.target(), nullptr);
    }
    EXPECT_EQ(source.HistoryNode(), before) << "a source's history is never changed";
    EXPECT_EQ(depth(source), 0);
}

// The depth counts the transactions open on one image: outer raises it from 0 to 1, inner from 1
// to 2. A plain committer may record while its image stands at depth 1, so inner is refused while
// elsewhere, the first on its own image, is not.
TEST(Committer, OnlyTheOutermostCommitterOnAnImageRecords) {
    CImage image, other;
    const NodePtr start = image.HistoryNode();
    {
        ImageHistoryCommitter outer(&image, Type::InplaceProcessing, "outer", &image, {}, nullptr);
        EXPECT_EQ(depth(image), 1);
        EXPECT_TRUE(outer.is_allow());
        {
            // An inner step on the same image is kept out of the history ...
            ImageHistoryCommitter inner(&image, Type::InplaceProcessing, "inner", &image, {}, nullptr);
            EXPECT_EQ(depth(image), 2);
            EXPECT_FALSE(inner.is_allow());
            inner.commit();
            EXPECT_EQ(image.HistoryNode(), start);
            // ... while an inner step on another image records there.
            ImageHistoryCommitter elsewhere(&other, Type::UnaryProcessing, "elsewhere", &image, {}, nullptr);
            EXPECT_TRUE(elsewhere.is_allow());
            elsewhere.commit();
            EXPECT_EQ(other.HistoryNode()->name(), "elsewhere");
        }
        // The closing brace destroyed inner and took the depth from 2 back to 1. Without that step
        // outer would be refused as well.
        EXPECT_EQ(depth(image), 1);
        outer.commit();
    }
    EXPECT_EQ(depth(image), 0);
    EXPECT_EQ(depth(other), 0);
    const NodePtr head = image.HistoryNode();
    EXPECT_EQ(head->name(), "outer");
    // Stops the test when there is no dependency to read. That the dependency is start also shows
    // that the refused inner step left no node in between.
    ASSERT_EQ(head->depend_count(), 1u);
    EXPECT_EQ(head->get_depend(0), start);

    // Nothing stays raised: the next operation records again.
    ImageHistoryCommitter(&image, Type::InplaceProcessing, "next", &image, {}, nullptr).commit();
    // The temporary committer is gone at the end of its statement, so this step found depth 0,
    // became the outermost and recorded.
    EXPECT_EQ(image.HistoryNode()->name(), "next");
}

TEST(Committer, AbortedCommitterRecordsNothingAndLetsTheDepthDown) {
    CImage image;
    const NodePtr start = image.HistoryNode();
    ImageHistoryCommitter c(&image, Type::InplaceProcessing, "op", &image, {}, nullptr);
    EXPECT_FALSE(c.is_aborted());
    // abort() returns the committer, which is what allows the chained call. A second release would
    // take the depth below 0, so the check for 0 further down covers that case too.
    c.abort().abort();  // a second abort does nothing
    EXPECT_TRUE(c.is_aborted());
    EXPECT_FALSE(c.is_allow());
    EXPECT_EQ(depth(image), 0) << "the transaction is released at once";
    // commit() after abort() has to be harmless, since a caller may abort on an error path and
    // still reach the common commit.
    c.commit();
    EXPECT_EQ(image.HistoryNode(), start);

    // A committer destroyed without commit or abort records nothing either.
    { ImageHistoryCommitter dropped(&image, Type::InplaceProcessing, "dropped", &image, {}, nullptr); }
    EXPECT_EQ(image.HistoryNode(), start);
    EXPECT_EQ(depth(image), 0);
}

// A commit does not use the committer up, and the source's head is looked up in each commit()
// rather than stored at construction. The first node therefore depends on first_source and the
// second on the "blur" node pushed in between.
TEST(Committer, EachCommitRecordsAgainWithTheSourcesHeadsOfThatMoment) {
    CImage source, target;
    ImageHistoryCommitter c(&target, Type::UnaryProcessing, "per_plane", &source, {}, nullptr);
    const NodePtr first_source = source.HistoryNode();
    c.commit();
    const NodePtr first = target.HistoryNode();

    // The source moves on between the two commits.
    source.History()->push(unary_node("blur", first_source));
    c.commit();
    const NodePtr second = target.HistoryNode();
    ASSERT_NE(second, first);
    EXPECT_EQ(second->name(), "per_plane");
    EXPECT_EQ(second->get_depend(0), source.HistoryNode());
    // The earlier node keeps the dependency it was built with; a later commit adds a node and
    // rewrites none.
    EXPECT_EQ(first->get_depend(0), first_source);
    // Both nodes carry the same name and parameters, so the uuid is what tells the two steps
    // apart.
    EXPECT_NE(second->uuid(), first->uuid());
}

TEST(Committer, EditedParametersAndTheContextAreRecorded) {
    CImage image;
    const auto context = std::make_shared<lumivex::ImageProcessingContext>(image.HistoryNode(), true);
    // The committer starts with low = 1. Setting "low" through params() replaces that value and
    // setting "high" adds a second one, so the node must end up with low = 7 and high = 9:
    // parameters can be edited until commit() builds the node.
    ImageHistoryCommitter c(&image, Type::InplaceProcessing, "level", &image, one("low", 1), context);
    c.params().set("low", std::int32_t{7});
    c.params().set("high", std::int32_t{9});
    c.commit();
    const NodePtr head = image.HistoryNode();
    EXPECT_EQ(head->params(), one("low", 7).set("high", std::int32_t{9}));
    // Compares pointers: the node shares the caller's context object instead of holding an equal
    // copy.
    EXPECT_EQ(head->context(), context);
}

// Which kinds record with which sources present, and on what they then depend.
TEST(Committer, ProcessingKindsNeedEverySourceTheyName) {
    struct Case {
        Type type;
        bool s1, s2, s3;  // source present
        bool records;
        const char* kind;  // node kind when it records
    };
    // Each kind has one row with all its sources and further rows with one or more left out. The
    // last two rows pass every source with a number outside the enumeration, above and below it,
    // so the kind alone must be the reason for the refusal.
    const Case cases[] = {
        {Type::UnaryProcessing, true, false, false, true, "unary"},
        {Type::UnaryProcessing, false, false, false, false, ""},
        {Type::BinaryProcessing, true, true, false, true, "binary"},
        {Type::BinaryProcessing, true, false, false, false, ""},
        {Type::BinaryProcessing, false, true, false, false, ""},
        {Type::TernaryProcessing, true, true, true, true, "ternary"},
        {Type::TernaryProcessing, true, true, false, false, ""},
        {Type::TernaryProcessing, false, true, true, false, ""},
        {static_cast<Type>(7), true, true, true, false, ""},  // no such kind
        {static_cast<Type>(-1), true, true, true, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        CImage a, b, d, target;
        // Gives each source a head of its own beyond the initial root, so a dependency on the
        // wrong image or on an old head would show up in the pointer comparison below.
        a.History()->push(unary_node("a", a.HistoryNode()));
        b.History()->push(unary_node("b", b.HistoryNode()));
        d.History()->push(unary_node("d", d.HistoryNode()));
        const NodePtr start = target.HistoryNode();
        // A source that is absent in the row is passed as a null pointer. For {Binary, true,
        // false, false} the call gets &a, nullptr, nullptr and must leave the target alone.
        ImageHistoryCommitter(&target, c.type, "op", c.s1 ? &a : nullptr, c.s2 ? &b : nullptr, c.s3 ? &d : nullptr, {},
                              nullptr)
            .commit();
        const NodePtr head = target.HistoryNode();
        if (!c.records) {
            // The same head pointer means that nothing was pushed, not even a node with fewer
            // dependencies.
            EXPECT_EQ(head, start);
            continue;
        }
        ASSERT_NE(head, start);
        EXPECT_EQ(head->name(), "op");
        const std::string kind = c.kind;
        EXPECT_EQ(head->isUnaryProcessingNode(), kind == "unary");
        EXPECT_EQ(head->isBinaryProcessingNode(), kind == "binary");
        EXPECT_EQ(head->isTernaryProcessingNode(), kind == "ternary");
        // Lists the heads in argument order, because dependency i must be the head of source i. A
        // binary step thus depends on a's head at 0 and b's head at 1.
        const NodePtr heads[] = {a.HistoryNode(), b.HistoryNode(), d.HistoryNode()};
        for (std::uint64_t i = 0; i < head->depend_count(); ++i) EXPECT_EQ(head->get_depend(i), heads[i]) << i;
        EXPECT_EQ(head->depend_count(), kind == "unary" ? 1u : kind == "binary" ? 2u : 3u);
    }
}

TEST(Committer, SourceWithoutHistoryRecordsNothing) {
    CImage source, target;
    // This empties the image's history slot itself. The image is still passed as a source, but it
    // has no head to depend on, so the step is refused just as for a null source.
    source.History().reset();
    const NodePtr start = target.HistoryNode();
    ImageHistoryCommitter(&target, Type::UnaryProcessing, "op", &source, {}, nullptr).commit();
    EXPECT_EQ(target.HistoryNode(), start);
}

TEST(Committer, GenerateAndInMemoryRecordsStartANewHistory) {
    for (Type type : {Type::GenerateImage, Type::OnMemoryData}) {
        CImage image;
        // The earlier step gives the image something to lose: is_root() below then proves that the
        // old chain was dropped and not merely that there was none.
        image.History()->push(unary_node("earlier", image.HistoryNode()));
        ImageHistoryCommitter(&image, type, "made", one("n", 3), nullptr).commit();
        const NodePtr head = image.HistoryNode();
        EXPECT_EQ(head->name(), "made");
        EXPECT_TRUE(head->is_root());
        // The node's type and the committer's type are compared by number, so the numbering of the
        // two has to agree.
        EXPECT_EQ(static_cast<int>(head->type()), static_cast<int>(type));
        EXPECT_EQ(head->params(), one("n", 3));
        EXPECT_TRUE(image.History()->flow());
    }
}

// An in-place step, and a pixel-type change in place recorded as a one-source
// step whose source is the image itself: both depend on the previous head.
TEST(Committer, StepsWithTheTargetAsSourceDependOnItsPreviousHead) {
    for (Type type : {Type::InplaceProcessing, Type::UnaryProcessing}) {
        CImage image;
        const NodePtr a = unary_node("A", image.HistoryNode());
        image.History()->push(a);
        // Target and source are the same image, so the old head has to be read before the new node
        // takes its place. Read afterwards, the node would depend on itself instead of on A.
        ImageHistoryCommitter(&image, type, "change_type", &image, {}, nullptr).commit();
        const NodePtr head = image.HistoryNode();
        EXPECT_EQ(static_cast<int>(head->type()), static_cast<int>(type));
        EXPECT_EQ(head->name(), "change_type");
        ASSERT_EQ(head->depend_count(), 1u);
        EXPECT_EQ(head->get_depend(0), a);
    }
}

TEST(Committer, MovedFromCommitterCannotRecord) {
    CImage image;
    const NodePtr start = image.HistoryNode();
    ImageHistoryCommitter from(&image, Type::InplaceProcessing, "op", &image, {}, nullptr);
    ImageHistoryCommitter to(std::move(from));
    EXPECT_EQ(depth(image), 1) << "the transaction moved, it was not opened twice";
    // A move leaves the plain values (target, source and kind) readable in the old committer. What
    // it loses is the transaction, and without that is_allow() is false and commit() does nothing.
    EXPECT_EQ(from.target(), &image);
    EXPECT_EQ(from.src1(), &image);
    EXPECT_EQ(from.type(), Type::InplaceProcessing);
    EXPECT_FALSE(from.is_allow());
    from.commit();
    EXPECT_EQ(image.HistoryNode(), start);
    EXPECT_TRUE(to.is_allow());
    to.commit();
    EXPECT_EQ(image.HistoryNode()->name(), "op");
}

// The transaction keeps the image's history slot, not the history: a commit
// records into the history the image holds at that moment.
TEST(Committer, CommitFollowsAReplacedOrRemovedHistory) {
    CImage image;
    // A second owner of the old history, so that it can still be inspected once the image has let
    // go of it.
    const auto original = image.History();
    // Held by pointer so that it can be destroyed in the middle of the test, before the
    // replacement's depth is checked.
    auto c =
        std::make_unique<ImageHistoryCommitter>(&image, Type::GenerateImage, "regenerated", ImageParameters{}, nullptr);
    auto replacement = ZylImageProcHistory::create(nullptr);
    image.History() = replacement;
    // The replacement's depth was not raised by c, yet c may still record: being nested is what
    // forbids recording, not a depth below 1.
    EXPECT_TRUE(c->is_allow());
    c->commit();
    EXPECT_EQ(replacement->node()->name(), "regenerated");
    EXPECT_EQ(original->node()->name(), "Image");
    c.reset();
    // Lowering without this rule would leave the new history one too low, and the count of later
    // committers on it would be off by one.
    EXPECT_EQ(replacement->current_depth(), 0) << "a history the transaction never raised is not lowered";

    ImageHistoryCommitter d(&image, Type::GenerateImage, "lost", {}, nullptr);
    image.History().reset();
    // With the slot empty there is no history to record into. commit() must neither fail nor
    // create a new history, which the last check confirms.
    EXPECT_FALSE(d.is_allow());
    d.commit();
    EXPECT_FALSE(image.History());
}

// --- opened files ---

class OpenCommit : public ::testing::Test {
protected:
    // Runs before each test of the fixture, so every test has its own file and may rewrite it. The
    // expected digest comes from the sha1sum tool, which keeps it independent of the library's own
    // hashing.
    void SetUp() override {
        file_ = lumivex::test::MakeTempDir("open-commit") / "m42.fits";
        // The stream is a temporary and closes at the end of this statement, so the bytes are on
        // disk before sha1sum reads them.
        std::ofstream(file_, std::ios::binary) << "SIMPLE  =                    T / pixels follow";
        const auto r = lumivex::test::RunChild({"/usr/bin/sha1sum", file_.string()});
        ASSERT_EQ(r.exit_code, 0);
        // sha1sum prints the hex digest, spaces and then the name. Cutting at the first space
        // leaves the digest, and the "sha1:" tag puts it into the form that the nodes store.
        expected_digest_ = "sha1:" + r.out.substr(0, r.out.find(' '));
    }
    fs::path file_;
    std::string expected_digest_;
};

TEST_F(OpenCommit, TheFourStartingPoints) {
    enum class Start { Empty, ProcessingHead, ImageRoot, OtherRoot };
    // Replaced means that the open step becomes the new head, Snapshot that the head stays and the
    // opened file is attached to it, and Unchanged that the commit leaves no trace.
    enum class Outcome { Replaced, Snapshot, Unchanged };
    struct Case {
        Start start;
        Outcome outcome;
    };
    const Case cases[] = {
        {Start::Empty, Outcome::Replaced},
        {Start::ProcessingHead, Outcome::Snapshot},
        {Start::ImageRoot, Outcome::Replaced},
        {Start::OtherRoot, Outcome::Unchanged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.start));
        CImage image;
        switch (c.start) {
            case Start::Empty: image.History()->clear(); break;
            case Start::ProcessingHead: image.History()->push(unary_node("stretch", image.HistoryNode())); break;
            case Start::ImageRoot: break;  // a new image starts at "Image"
            case Start::OtherRoot:
                // This resets the head inside the history object; the object itself stays in the
                // image's slot. The root then is an open step for another file, which a later open
                // must not overwrite.
                image.History()->reset(
                    std::make_shared<lumivex::OpenImageNode>("open", "/elsewhere/a.fits", ImageParameters{}, nullptr));
                break;
        }
        // Taken after the starting point has been set up, so the comparisons below show the effect
        // of the commit alone.
        const NodePtr before = image.HistoryNode();
        ImageHistoryCommitter(&image, Type::OpenImage, "open", file_, one("hdu", 0), nullptr).commit();
        const NodePtr head = image.HistoryNode();

        switch (c.outcome) {
            case Outcome::Replaced: {
                ASSERT_TRUE(head && head->isOpenImageNode());
                const auto opened = head->asOpenImageNode();
                EXPECT_EQ(opened->input_file(), file_);
                EXPECT_EQ(opened->params(), one("hdu", 0));
                EXPECT_EQ(opened->digest(), expected_digest_);
                EXPECT_TRUE(image.History()->flow()) << "the flow is rebuilt";
                break;
            }
            case Outcome::Snapshot: {
                // The processing step must remain the head, since replacing it would lose the
                // chain behind it. The opened file and its digest are reached through
                // head->snapshot() instead.
                EXPECT_EQ(head, before);
                const auto snapshot = head->snapshot();
                ASSERT_TRUE(snapshot);
                EXPECT_EQ(snapshot->input_file(), file_);
                EXPECT_EQ(snapshot->digest(), expected_digest_);
                break;
            }
            case Outcome::Unchanged:
                EXPECT_EQ(head, before);
                EXPECT_FALSE(head->snapshot());
                break;
        }
    }
}

// A deferred digest is taken when first asked for, of the file as opened:
// once the file has been written since, the step records no digest (it
// cannot be verified) rather than the new content's.
TEST_F(OpenCommit, DeferredDigestIsTheOpenedFilesOrNone) {
    // The order matters: the second pass rewrites file_, while expected_digest_ belongs to the
    // original bytes. With true first, the unchanged pass would be compared with a digest of other
    // content.
    for (const bool changed : {false, true}) {
        SCOPED_TRACE(changed ? "file written after the open" : "file unchanged");
        CImage image;
        ImageHistoryCommitter step(&image, Type::OpenImage, "movie_frame", file_, one("frame", 3), nullptr);
        // Has to come before commit(), which builds the node and would otherwise take the digest
        // then.
        step.defer_open_digest();
        step.commit();
        const auto opened = image.HistoryNode()->asOpenImageNode();
        ASSERT_TRUE(opened);
        // Cloned before any digest was asked for and before the file changes, so the copy must
        // carry along what it needs to notice a later write by itself.
        const auto copy = std::static_pointer_cast<lumivex::OpenImageNode>(opened->clone());
        if (changed) {
            std::ofstream(file_, std::ios::binary) << "SIMPLE  =                    T / other pixels";
            // Moves the time five seconds on, so that the change is visible even where the clock
            // is too coarse to tell two quick writes apart.
            fs::last_write_time(file_, fs::last_write_time(file_) + std::chrono::seconds(5));
        }
        for (const auto& node : {opened, copy}) {
            EXPECT_EQ(node->digest(), changed ? std::string() : expected_digest_);
            EXPECT_EQ(node->has_digest(), !changed);
            // The path still exists in the changed case, but with true passed it does not count as
            // valid unless the content can be confirmed by a digest.
            EXPECT_EQ(node->validate_path(true), !changed);
        }
    }
}

TEST_F(OpenCommit, MissingFileGivesNoDigestButStillRecords) {
    CImage image;
    // The folder was freshly made for this test and holds only m42.fits, so this name cannot
    // exist. The open is recorded all the same, with an empty digest as the sign that none could
    // be taken.
    ImageHistoryCommitter(&image, Type::OpenImage, "open", file_.parent_path() / "absent.fits", {}, nullptr).commit();
    ASSERT_TRUE(image.HistoryNode()->isOpenImageNode());
    EXPECT_EQ(image.HistoryNode()->asOpenImageNode()->digest(), "");
}

}  // namespace
