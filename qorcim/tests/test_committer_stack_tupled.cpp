// Stacking records (many inputs, one node) and tupled records (one run,
// several result images).
#include "qorcim/ImageHistoryCommitter.h"

#include "CommitterTestSupport.h"
#include "qorcim/Image.h"
#include "qorcim/ImageHistoryNodes.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

using lumivex::ImageHistoryCommitter;
using lumivex::ImageHistoryNode;
using lumivex::ImageHistoryTupledCommitter;
using lumivex::ImageHistoryTupledGroup;
using lumivex::ImageParameters;
using lumivex::StackHistoryCommitter;
using lumivex::StackProcessingNode;
using Type = ImageHistoryCommitter::Type;
using NodePtr = ImageHistoryNode::Ptr;

using committertest::depth;
using committertest::one;
using committertest::unary_node;

// --- stacking ---

TEST(StackCommitter, WithoutEntriesNothingHappens) {
    CImage target;
    const NodePtr start = target.HistoryNode();
    // A stacking node is made from its entries, so commit() with an empty list leaves the target's
    // history as it was instead of replacing it with an empty record.
    StackHistoryCommitter(&target, "average", {}, nullptr).commit();
    EXPECT_EQ(target.HistoryNode(), start);

    // An image without a history object has nothing to add.
    CImage bare;
    bare.History().reset();
    // Neither call adds an entry, so the list is still empty and commit() behaves as in the case
    // above. Callers can pass such images along without checking them first.
    StackHistoryCommitter(&target, "average", {}, nullptr).add(&bare, {}).add(nullptr, {}).commit();
    EXPECT_EQ(target.HistoryNode(), start);
}

TEST(StackCommitter, EntriesReplaceWhateverHistoryTheTargetHad) {
    CImage target, light;
    // Gives the target a step of its own, so that is_root() below shows a replaced history and not
    // one that was empty to begin with.
    target.History()->push(unary_node("earlier", target.HistoryNode()));
    light.History()->push(unary_node("calibrated", light.HistoryNode()));
    const auto context = std::make_shared<lumivex::ImageProcessingContext>(light.HistoryNode(), false);

    StackHistoryCommitter stack(&target, "sigma_clip", one("kappa", 3), context);
    // The three calls become entries 0, 1 and 2 in this order. A path is wrapped in an open-file
    // node, an image contributes its current head, and custom() stores its own text without any
    // source.
    stack.add("/data/light_001.fits", one("weight", 1))
        .add(&light, one("weight", 2))
        .custom("reject", one("low", 5))
        .set_style(StackProcessingNode::RepresentStyle::SourceList)
        .commit();

    const NodePtr head = target.HistoryNode();
    ASSERT_TRUE(head->isStackProcessingNode());
    EXPECT_TRUE(head->is_root()) << "the earlier history is gone";
    EXPECT_EQ(head->name(), "sigma_clip");
    EXPECT_EQ(head->params(), one("kappa", 3));
    EXPECT_EQ(head->context(), context);
    const auto node = head->asStackProcessingNode();
    EXPECT_EQ(node->style(), StackProcessingNode::RepresentStyle::SourceList);
    const auto& entries = node->entries();
    ASSERT_EQ(entries.size(), 3u);

    EXPECT_EQ(entries[0].text, "add");
    EXPECT_EQ(entries[0].params, one("weight", 1));
    ASSERT_TRUE(entries[0].source && entries[0].source->isOpenImageNode());
    EXPECT_EQ(entries[0].source->asOpenImageNode()->input_file(), "/data/light_001.fits");
    // The weight belongs to the entry, not to the file: the open-file node made for the path has
    // no parameters of its own.
    EXPECT_EQ(entries[0].source->params().size(), 0u);

    EXPECT_EQ(entries[1].text, "add");
    EXPECT_EQ(entries[1].source, light.HistoryNode()) << "an image's head is shared, not copied";
    EXPECT_EQ(entries[1].params, one("weight", 2));

    EXPECT_EQ(entries[2].text, "reject");
    EXPECT_FALSE(entries[2].source);
    EXPECT_EQ(entries[2].params, one("low", 5));
}

TEST(StackCommitter, KeepsInnerCommittersOnTheTargetFromRecording) {
    CImage target, frame;
    StackHistoryCommitter stack(&target, "average", {}, nullptr);
    // The transaction opens with the constructor, not with commit(), so work done on the target in
    // between is already counted as nested.
    EXPECT_EQ(depth(target), 1);
    stack.add(&frame, {});
    // The stacking's own work on the target ...
    ImageHistoryCommitter(&target, Type::InplaceProcessing, "accumulate", &target, {}, nullptr).commit();
    // The accumulate step ran at depth 2 and was refused, so the target still has its initial head
    // until the stacking commits.
    EXPECT_EQ(target.HistoryNode()->name(), "Image");
    stack.commit();
    EXPECT_EQ(target.HistoryNode()->name(), "average");

    // The stacking records even inside another record on the same image.
    CImage nested;
    ImageHistoryCommitter outer(&nested, Type::InplaceProcessing, "outer", &nested, {}, nullptr);
    // Here the stacking is the nested one, at depth 2 under outer, and records nevertheless.
    // Unlike a plain committer, it does not have to be the outermost. The one custom entry is
    // needed because an empty stacking would record nothing.
    StackHistoryCommitter(&nested, "inner_stack", {}, nullptr).custom("x", {}).commit();
    EXPECT_EQ(nested.HistoryNode()->name(), "inner_stack");
}

TEST(StackCommitter, CopiesShareTheTransactionAndMovesEmptyTheSource) {
    CImage target, frame;
    {
        StackHistoryCommitter a(&target, "average", {}, nullptr);
        a.add(&frame, {});
        // A copy gets its own entry list but shares the open transaction. After b.add() the list
        // of a still has 1 entry and that of b has 2, while the depth stays 1.
        StackHistoryCommitter b(a);
        EXPECT_EQ(depth(target), 1) << "shared, not opened again";
        b.add("/data/x.fits", {});
        EXPECT_EQ(a.entries().size(), 1u);
        EXPECT_EQ(b.entries().size(), 2u);
        // Copied entries point to the same source node; the node itself is not cloned.
        EXPECT_EQ(b.entries()[0].source, a.entries()[0].source);

        StackHistoryCommitter c(std::move(b));
        EXPECT_TRUE(b.entries().empty());
        // The move took b's entries away, and a stacking without entries records nothing, so this
        // call leaves the target untouched.
        b.commit();
        EXPECT_EQ(target.HistoryNode()->name(), "Image") << "a moved-from stacking records nothing";
        EXPECT_EQ(c.entries().size(), 2u);

        StackHistoryCommitter d(&target, "other", {}, nullptr);
        EXPECT_EQ(depth(target), 2);
        // d's own transaction closes and the depth goes from 2 to 1. What remains is the
        // transaction that a opened and that d now shares with it. The name moves along with the
        // entries, which is why d then records "average" and not "other".
        d = std::move(c);
        EXPECT_TRUE(c.entries().empty());
        EXPECT_EQ(depth(target), 1) << "d's own transaction closed when it took c's";
        d.commit();
        EXPECT_EQ(target.HistoryNode()->name(), "average");
        // Copy assignment replaces the list and does not append: a had 1 entry and now has d's 2.
        a = d;
        EXPECT_EQ(a.entries().size(), 2u);
    }
    // The shared transaction ends when its last holder is destroyed at the brace above. Had a copy
    // or a move opened or closed one too many, the depth would not be 0 here.
    EXPECT_EQ(depth(target), 0);
}

// --- tupled records ---

TEST(TupledCommitter, OneSharedNodeAndASelectionPerMember) {
    CImage source, real, imaginary;
    source.History()->push(unary_node("loaded", source.HistoryNode()));
    // A null member stands for a result the caller did not ask for. It keeps its place, so size()
    // is 3 and the image after it has index 2, not 1.
    const auto group = ImageHistoryTupledGroup::create({&real, nullptr, &imaginary});
    EXPECT_EQ(group->size(), 3u);
    EXPECT_EQ(group->at(1), nullptr);
    // The range is checked: index 3 is the first one past the end and throws, whereas index 1 is
    // valid and merely holds null.
    EXPECT_THROW(group->at(3), std::out_of_range);
    // The group opens its members' transactions when it is created, before any committer is asked
    // for.
    EXPECT_EQ(depth(real), 1);

    group->UnaryProcessingScope("fourier", &source, one("inverse", 0)).commit();

    const NodePtr first = real.HistoryNode();
    const NodePtr last = imaginary.HistoryNode();
    ASSERT_TRUE(first && first->isTupleSelectionNode());
    ASSERT_TRUE(last && last->isTupleSelectionNode());
    EXPECT_EQ(first->asTupleSelectionNode()->tuple_index(), 0u);
    EXPECT_EQ(last->asTupleSelectionNode()->tuple_index(), 2u);
    // Each member's head is a small selection node holding its index, and dependency 0 of that
    // node is the processing step. Following it from both images must lead to the same object.
    const NodePtr step = first->get_depend(0);
    ASSERT_TRUE(step);
    EXPECT_EQ(last->get_depend(0), step) << "one step for the whole run";
    EXPECT_TRUE(step->isUnaryProcessingNode());
    EXPECT_EQ(step->name(), "fourier");
    // The count includes the null member, so that the indices 0 and 2 both lie within it.
    EXPECT_EQ(step->tuple_count(), 3u);
    EXPECT_EQ(step->params(), one("inverse", 0));
    EXPECT_EQ(step->get_depend(0), source.HistoryNode());
    EXPECT_FALSE(step->context());
}

TEST(TupledCommitter, KindsAndSources) {
    struct Case {
        Type type;
        int sources;  // sources passed
        bool records;
    };
    // A tupled record exists for opening, generating and the steps with one to three sources.
    // In-memory data and in-place steps are refused even with their sources given, and so is the
    // number 9, which gets all three sources to show that the kind is the reason.
    const Case cases[] = {
        {Type::OpenImage, 0, true},          {Type::GenerateImage, 0, true},     {Type::OnMemoryData, 0, false},
        {Type::InplaceProcessing, 1, false}, {Type::UnaryProcessing, 1, true},   {Type::UnaryProcessing, 0, false},
        {Type::BinaryProcessing, 2, true},   {Type::BinaryProcessing, 1, false}, {Type::TernaryProcessing, 3, true},
        {Type::TernaryProcessing, 2, false}, {static_cast<Type>(9), 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        CImage s1, s2, s3, m0, m1;
        // Fills the sources from the front: a row with 2 passes &s1, &s2 and nullptr, which is
        // enough for a binary step and one too few for a ternary step.
        CImage* src[3] = {c.sources > 0 ? &s1 : nullptr, c.sources > 1 ? &s2 : nullptr, c.sources > 2 ? &s3 : nullptr};
        const auto group = ImageHistoryTupledGroup::create({&m0, &m1});
        // Built directly and not through one of the group's scope methods, so that the kind can
        // come from the table, including those that must be refused.
        ImageHistoryTupledCommitter(group, c.type, "op", src[0], src[1], src[2], {}).commit();
        EXPECT_EQ(m0.HistoryNode()->isTupleSelectionNode(), c.records);
        EXPECT_EQ(m1.HistoryNode()->isTupleSelectionNode(), c.records);
        if (c.records) {
            const NodePtr step = m0.HistoryNode()->get_depend(0);
            // The kind and the sources are found on the shared step; the member's own head is just
            // the selection.
            EXPECT_EQ(static_cast<int>(step->type()), static_cast<int>(c.type));
            EXPECT_EQ(step->depend_count(), static_cast<std::uint64_t>(c.sources));
        }
    }
}

TEST(TupledCommitter, RecordsWhateverTheMembersTransactionsSay) {
    CImage a, b;
    // These two are opened before the group, so the group's transactions stand at depth 2 on both
    // images. That makes is_allow() false, yet commit() records: for tupled records is_allow()
    // reports the nesting and does not block.
    ImageHistoryCommitter outer_a(&a, Type::InplaceProcessing, "outer", &a, {}, nullptr);
    ImageHistoryCommitter outer_b(&b, Type::InplaceProcessing, "outer", &b, {}, nullptr);
    const auto group = ImageHistoryTupledGroup::create({&a, &b});
    auto committer = group->GenerateImageScope("split", {});
    EXPECT_FALSE(committer.is_allow()) << "no member's transaction is the outermost";
    committer.commit();
    EXPECT_TRUE(a.HistoryNode()->isTupleSelectionNode());
    EXPECT_TRUE(b.HistoryNode()->isTupleSelectionNode());

    CImage c;
    // The null member has no transaction, and it must not keep is_allow() from being true for the
    // image that is there.
    const auto free_group = ImageHistoryTupledGroup::create({&c, nullptr});
    auto split = free_group->GenerateImageScope("split", {});
    EXPECT_TRUE(split.is_allow());
    split.commit();
    const NodePtr head = c.HistoryNode();
    EXPECT_TRUE(head->isTupleSelectionNode());
    // While the group lives its members' own committers do not record.
    ImageHistoryCommitter(&c, Type::InplaceProcessing, "inner", &c, {}, nullptr).commit();
    // free_group is still alive and holds c at depth 1, so the inner committer came in at depth 2
    // and was refused.
    EXPECT_EQ(c.HistoryNode(), head);
}

TEST(TupledCommitter, AbortReleasesTheGroupAndMembersKeepTheirDepthUntilItGoes) {
    CImage a;
    // Watches the group without owning it; a shared pointer here would keep the group alive and
    // hide the release that is tested.
    std::weak_ptr<ImageHistoryTupledGroup> watch;
    {
        // The pointer returned by create() is a temporary, so after this statement the committer
        // is the group's only owner. The depth of 1 below shows that this is enough to keep the
        // members' transactions open.
        auto committer = ImageHistoryTupledGroup::create({&a})->GenerateImageScope("split", {});
        watch = committer.targets();
        EXPECT_EQ(depth(a), 1);
        ImageHistoryTupledCommitter moved(std::move(committer));
        // The move hands the group over, so the old committer has no targets and its commit() does
        // nothing.
        EXPECT_FALSE(committer.targets());
        committer.commit();
        EXPECT_EQ(a.HistoryNode()->name(), "Image");
        moved.abort();
        EXPECT_TRUE(moved.is_aborted());
        EXPECT_FALSE(moved.targets());
        EXPECT_FALSE(moved.is_allow());
        // abort() dropped the last reference, which destroyed the group and closed its
        // transactions. This happens while moved is still in scope, so the depth of 0 does not
        // depend on its destructor.
        EXPECT_TRUE(watch.expired());
        EXPECT_EQ(depth(a), 0);
        moved.commit();
        EXPECT_EQ(a.HistoryNode()->name(), "Image");
    }
}

TEST(TupledGroup, CopiesShareTransactionsButCannotHandOutScopes) {
    CImage a;
    const auto group = ImageHistoryTupledGroup::create({&a});
    // A copy made by value shares the members' transactions, so the depth stays 1, but it is owned
    // by a unique pointer and not by a shared one.
    auto copy = std::make_unique<ImageHistoryTupledGroup>(*group);
    EXPECT_EQ(depth(a), 1);
    EXPECT_EQ(copy->at(0), &a);
    EXPECT_EQ(copy->transaction(0), group->transaction(0));
    // A scope needs shared ownership of its group. std::bad_weak_ptr is what shared_from_this()
    // throws for an object that no shared pointer owns, so scopes have to be taken from a group
    // made with create().
    EXPECT_THROW(copy->GenerateImageScope("split", {}), std::bad_weak_ptr);
}

}  // namespace
