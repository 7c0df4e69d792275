// The per-image history (head, lazily rebuilt flow, clone) and the
// processing flow (items, external edits, update, find, compare).
#include "HistoryTestSupport.h"

#include "qorcim/ImageProcFlow.h"
#include "qorcim/ZylImageProcHistory.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace historytest;
using lumivex::ImageProcFlow;
using lumivex::ZylImageProcHistory;
using Names = std::vector<std::string>;
using Item = ImageProcFlow::ItemType;

// One value is enough to make two steps of the same name equal or different. The unnamed namespace
// keeps the helper local to this test program unit, so another test file may define its own.
ImageParameters params_k(int k) {
    ImageParameters p;
    p.set("k", k);
    return p;
}

// Names are read through get_name_at, which gives a snapshot item the name of its step, so a step
// with a saved file shows up twice in a row, as in Image, A, A, B.
Names flow_names(const ImageProcFlow& flow) {
    Names out;
    for (std::uint64_t i = 0; i < flow.size(); ++i) out.push_back(flow.get_name_at(i));
    return out;
}

// ---------------------------------------------------------------------------
// Per-image history

TEST(ImageHistory, ConstructedImageStartsWithItsSize) {
    const auto h = ZylImageProcHistory::create_by_construct(4000, 3000, 3, ImageParameters{});
    const Ptr head = h->node();
    ASSERT_TRUE(head);
    EXPECT_TRUE(head->isGenerateImageNode());
    EXPECT_EQ(head->name(), "Image");
    EXPECT_EQ(head->context(), nullptr);
    const auto& p = head->params();
    EXPECT_EQ(p.size(), 3u);
    EXPECT_EQ(p.get("width"), lumivex::ImageParameterValue(std::int32_t{4000}));
    EXPECT_EQ(p.get("height"), lumivex::ImageParameterValue(std::int32_t{3000}));
    EXPECT_EQ(p.get("planes"), lumivex::ImageParameterValue(std::int32_t{3}));
    // The stored type is pinned separately, so a change to a wider integer or a floating type
    // would show up here.
    EXPECT_TRUE(p.get("width").is_int32());
    EXPECT_EQ(h->current_depth(), 0);
    EXPECT_EQ(h->depth_limit(), 1);
    ASSERT_TRUE(h->flow());
    EXPECT_EQ(h->flow()->size(), 1u);

    // Given parameters are merged in after the size; the size wins.
    ImageParameters extra;
    // Both entries matter: width clashes with the size and must lose to 10, while fill is new and
    // must survive. The size takes positions 0 to 2, so fill lands at position 3, and the uint64_t
    // index below asks by position rather than by name.
    extra.set("width", 5).set("fill", 0.5);
    const auto h2 = ZylImageProcHistory::create_by_construct(10, 20, 1, extra);
    EXPECT_EQ(h2->node()->params().get("width"), lumivex::ImageParameterValue(std::int32_t{10}));
    EXPECT_EQ(h2->node()->params().get(std::uint64_t{3}), lumivex::ImageParameterValue(0.5));
}

TEST(ImageHistory, OpenedImageStartsWithItsFile) {
    // Only the path is recorded. Building the history must succeed although there is no file at
    // this place to read.
    const auto h = ZylImageProcHistory::create_by_open("open_fits", "/nonexistent/m31.fits", params_k(1));
    const auto open = h->node()->asOpenImageNode();
    ASSERT_TRUE(open);
    EXPECT_EQ(open->name(), "open_fits");
    EXPECT_EQ(open->input_file(), "/nonexistent/m31.fits");
    EXPECT_EQ(open->params(), params_k(1));
    EXPECT_EQ(open->context(), nullptr);
}

TEST(ImageHistory, PushDropsTheFlowAndFlowRebuildsIt) {
    const auto h = ZylImageProcHistory::create_by_construct(4, 4, 1, ImageParameters{});
    // Holding the old flow keeps it alive, so the later inequality compares two living objects.
    // Were it released, a new flow could be allocated at the same address and the check would mean
    // nothing.
    const auto before = h->flow();
    // The step is built on the current head before it is pushed; push makes the given node the
    // head and does not connect it to the old one itself.
    const Ptr step = unary("U", h->node());
    h->push(step);
    const auto after = h->flow();
    ASSERT_TRUE(after);
    EXPECT_NE(after, before);
    EXPECT_EQ(after->get_last_node(), step);
    EXPECT_EQ(before->size(), 1u);  // holders of the old flow keep what they had
    EXPECT_EQ(h->flow(), after);    // cached until the head changes

    // A pushed selection is not a step of its own: its source is the last.
    const Ptr split = unary("split", step);
    split->as_tupled(2);
    // The head is now the selection, yet the flow ends at split, so the head and the last item of
    // the flow need not be the same node.
    h->push(select(split, 1));
    EXPECT_EQ(h->flow()->get_last_node(), split);
}

TEST(ImageHistory, ResetBuildsTheFlowAtOnceAndItIsShared) {
    const auto h = ZylImageProcHistory::create(nullptr);
    // Without a head there is nothing to build from, so the answer is null, and asking a second
    // time must give the same.
    EXPECT_EQ(h->flow(), nullptr);
    EXPECT_EQ(h->flow(), nullptr);
    const Ptr a = gen("Image");
    const Ptr n = unary("B", unary("A", a));
    h->reset(n);
    const auto f = h->flow();
    ASSERT_TRUE(f);
    // f is the cached object itself and not a copy of it. Dropping Image through f takes the flow
    // from three items to two for whoever asks the history next.
    EXPECT_EQ(f->get_last_node(), n);
    // Edits through one holder are seen by every later caller.
    f->drop_at(0);
    EXPECT_EQ(h->flow()->size(), 2u);
    EXPECT_EQ(flow_names(*h->flow()), (Names{"A", "B"}));
}

TEST(ImageHistory, CloneIsIndependentCopySharesEverything) {
    const Ptr n = unary("U", gen("Image"));
    const auto h = ZylImageProcHistory::create(n);
    const auto c = h->clone();
    // A clone has its own head object, but under the same id: equal ids say that both describe the
    // same step, not that they are one node.
    EXPECT_NE(c->node(), n);
    EXPECT_EQ(c->node()->uuid(), n->uuid());
    EXPECT_EQ(c->current_depth(), 0);
    EXPECT_NE(c->flow(), h->flow());
    // The new step lands in the clone alone. If the two histories shared their state, h would now
    // end in V as well.
    c->push(unary("V", c->node()));
    EXPECT_EQ(h->node(), n);

    // Copy construction is the shallow counterpart of clone: the head pointer and the cached flow
    // are both shared, so an edit to the flow through one shows in the other.
    ZylImageProcHistory copy(*h);
    EXPECT_EQ(copy.node(), n);
    EXPECT_EQ(copy.flow(), h->flow());
    // The copy lives on the stack with no shared_ptr owning it. Copying from an object that is
    // owned does not carry ownership along, so shared_from_this has to throw.
    EXPECT_THROW((void)copy.shared_from_this(), std::bad_weak_ptr);

    // An empty history can be cloned too; the result has a null head.
    EXPECT_EQ(ZylImageProcHistory::create(nullptr)->clone()->node(), nullptr);
}

TEST(ImageHistory, ClearedHistoryListsNothing) {
    const auto h = ZylImageProcHistory::create(unary("U", gen("Image")));
    EXPECT_EQ(h->serialize_nodes(Mode::Full).size(), 2u);
    EXPECT_EQ(h->serialize_script().size(), 2u);
    h->clear();
    EXPECT_EQ(h->node(), nullptr);
    EXPECT_TRUE(h->serialize_nodes(Mode::Full).empty());
    EXPECT_TRUE(h->serialize_script().empty());
    // Clearing leaves the same state as creating with null: no head, empty listings and a null
    // flow, which callers have to check before use.
    EXPECT_EQ(h->flow(), nullptr);
}

TEST(ImageHistory, ScriptLinesLeaveOutTheHeadsOwnSnapshotAndAddPayloads) {
    // A step on in-memory data cannot be re-run, so its saved file is listed
    // after it; as the head's own file it gets no statement.
    const Ptr x = unary("X", on_memory("data"));
    x->set_snapshot(open_file("/nonexistent/x.fits"));
    x->set_payload_digest("sha1:" + std::string(40, 'c'));
    const auto h = ZylImageProcHistory::create(x);
    // The node listing still holds the saved file, under the name open. Only the script text below
    // leaves it out, so both have three entries but differ in the third.
    EXPECT_EQ(names(h->serialize_nodes(Mode::Script)), (Names{"data", "X", "open"}));
    const auto lines = h->serialize_script();
    ASSERT_EQ(lines.size(), 3u);  // data, X, X's payload
    EXPECT_EQ(lines[2], "# payload:sha1:" + std::string(40, 'c'));

    // Not the head's own: a step after it keeps the file's statement.
    h->push(unary("Y", x));
    EXPECT_EQ(h->serialize_script().size(), 5u);  // data, X, payload, the file, Y
}

// ---------------------------------------------------------------------------
// Processing flow

struct ExternalEditFlow {
    // Members are initialised in declaration order and each step reads the one above it, so this
    // order must stay. The resulting items are the opened file at 0, A at 1, external_edit at 2
    // and B at 3.
    std::shared_ptr<lumivex::OpenImageNode> open = open_file("/nonexistent/a.fits");
    Ptr a = unary("A", open);
    Ptr edit = unary("external_edit", a);
    Ptr b = unary("B", edit);
    std::shared_ptr<ImageProcFlow> flow = ImageProcFlow::from_image_history_node(b);
};

TEST(ProcessingFlow, ExternalEditBarsEverythingUpToIt) {
    ExternalEditFlow f;
    ASSERT_EQ(f.flow->size(), 4u);
    EXPECT_TRUE(f.flow->is_external_edit(2));
    EXPECT_FALSE(f.flow->is_external_edit(3));
    // The loop runs one past the last item on purpose: index 4 is out of range and must count as
    // not barred.
    for (std::uint64_t i = 0; i < 5; ++i) {
        const bool barred = i <= 2;
        EXPECT_EQ(f.flow->is_prohibit_by_external_edit(i), barred) << i;
        if (barred) {
            // A clone has the right kind, name and id, so the external edit is the only reason
            // left for update to refuse it.
            EXPECT_FALSE(f.flow->update(i, f.flow->get_node_at(i)->clone())) << i;
            EXPECT_FALSE(f.flow->is_reproductable(i)) << i;
        }
    }
    EXPECT_FALSE(f.flow->is_prohibit_by_external_edit(4));  // out of range

    // Only a one-source step of that exact name counts as an external edit.
    const Ptr renamed = binary("external_edit", gen("Image"), gen("Image"));
    // Only one source of the two-source step is followed, so the items are Image, external_edit
    // and C, and the step in question is item 1.
    const auto other = ImageProcFlow::from_image_history_node(unary("C", renamed));
    EXPECT_FALSE(other->is_prohibit_by_external_edit(1));
    EXPECT_TRUE(other->is_external_edit(1));  // the item test looks at the name only

    f.flow->clear();
    EXPECT_TRUE(f.flow->is_empty());
    f.flow->reset_nodes(NodeList{gen("Image"), unary("X", gen("Image"))});
    // The new list has no external edit. Had the old index 2 outlived the clear and the reset,
    // items 0 and 1 would still be barred.
    EXPECT_FALSE(f.flow->is_prohibit_by_external_edit(0));
    EXPECT_FALSE(f.flow->is_prohibit_by_external_edit(1));
}

TEST(ProcessingFlow, WithoutExternalEditNothingIsBarred) {
    const auto flow = ImageProcFlow::from_image_history_node(unary("B", unary("A", gen("Image"))));
    for (std::uint64_t i = 0; i < flow->size(); ++i) EXPECT_FALSE(flow->is_prohibit_by_external_edit(i)) << i;
    EXPECT_TRUE(flow->is_reproductable(0));
    EXPECT_TRUE(flow->is_reproductable(2));
}

TEST(ProcessingFlow, SnapshotItemFollowsItsStep) {
    const Ptr a = unary("A", gen("Image"));
    // The file node has k = 9 while the step has no parameters, so the checks on items 1 and 2 can
    // tell which node was read.
    const auto saved =
        std::make_shared<lumivex::OpenImageNode>("open_fits", "/nonexistent/a.fits", params_k(9), nullptr);
    a->set_snapshot(saved);
    const auto flow = ImageProcFlow::from_image_history_node(a);
    // One step with a snapshot takes two items: Image at 0, A at 1 and the saved file of A at 2.
    ASSERT_EQ(flow->size(), 3u);
    EXPECT_TRUE(flow->is_history_node(1));
    EXPECT_TRUE(flow->is_snapshot(2));
    // The pair stored for a snapshot item holds the step, not the file. get_node_at resolves it to
    // the file's node, and so do the parameters and the kind tests, whereas the name still comes
    // from the step.
    EXPECT_EQ(flow->at(2).second, a);
    EXPECT_EQ(flow->at(2).first, Item::Snapshot);
    EXPECT_EQ(flow->get_node_at(2), saved);
    EXPECT_EQ(flow->get_name_at(2), "A");
    EXPECT_EQ(flow->get_params_at(2), params_k(9));
    EXPECT_EQ(flow->get_params_at(1), ImageParameters{});
    EXPECT_TRUE(flow->is_open_image(2));
    EXPECT_FALSE(flow->is_unary(2));
    EXPECT_TRUE(flow->is_unary(1));
    EXPECT_TRUE(flow->is_generate_image(0));
    // Trailing snapshot items are passed over: item 2 is the file, so the last step is item 1.
    EXPECT_EQ(flow->get_last_history_index(), 1u);
    EXPECT_EQ(flow->get_last_node(), a);
    // The saved file is missing, so the snapshot item cannot be reopened.
    EXPECT_FALSE(flow->is_reproductable(2));

    // Out of range: neutral answers; at() alone throws.
    EXPECT_EQ(flow->get_name_at(3), "");
    EXPECT_EQ(flow->get_node_at(3), nullptr);
    EXPECT_EQ(flow->get_params_at(3), ImageParameters{});
    EXPECT_FALSE(flow->is_history_node(3));
    EXPECT_FALSE(flow->is_open_image(3));
    EXPECT_FALSE(flow->is_reproductable(3));
    EXPECT_THROW((void)flow->at(3), std::out_of_range);
}

TEST(ProcessingFlow, LastHistoryIndex) {
    ImageProcFlow empty;
    // An empty flow gives 0 as well, so the index alone cannot tell it from a flow with one step.
    // get_last_node returns null here and can.
    EXPECT_EQ(empty.get_last_history_index(), 0u);
    EXPECT_EQ(empty.get_last_node(), nullptr);
    const Ptr g = gen("Image");
    g->set_snapshot(open_file("/nonexistent/g.fits"));
    // Index 0 is never examined: a lone step with its snapshot gives 0.
    EXPECT_EQ(ImageProcFlow::from_image_history_node(g)->get_last_history_index(), 0u);
    // The snapshot of Image sits at 1, which moves U to 2.
    EXPECT_EQ(ImageProcFlow::from_image_history_node(unary("U", g))->get_last_history_index(), 2u);
}

TEST(ProcessingFlow, BuildingSkipsSelectionsAndNulls) {
    const Ptr a = gen("Image");
    const Ptr split = unary("split", a);
    split->as_tupled(2);
    // Four entries go in and two items come out; the positions in the flow are therefore not the
    // positions in the given list.
    const auto flow = ImageProcFlow::from_image_history_nodes(NodeList{a, nullptr, split, select(split, 0)});
    ASSERT_TRUE(flow);
    EXPECT_EQ(flow_names(*flow), (Names{"Image", "split"}));
    // An empty list gives a null pointer rather than an empty flow, so the result has to be
    // checked before it is used.
    EXPECT_EQ(ImageProcFlow::from_image_history_nodes(NodeList{}), nullptr);
    EXPECT_EQ(ImageProcFlow::from_image_history_node(nullptr), nullptr);
    EXPECT_EQ(ImageProcFlow::from_image_history(nullptr), nullptr);
    EXPECT_EQ(ImageProcFlow::from_image_history(ZylImageProcHistory::create(nullptr)), nullptr);
    // An explicitly typed null picks the form that takes a single node. On an existing flow this
    // empties it, unlike the builders above, which return null.
    flow->reset_nodes(Ptr());
    EXPECT_TRUE(flow->is_empty());
}

TEST(ProcessingFlow, UpdateReplacesAStepAndRewiresLaterSteps) {
    const Ptr g = gen("Image");
    const Ptr a = unary("A", g, params_k(1));
    const Ptr b = unary("B", a);
    ImageParameters refers;
    // C reaches A in two ways, through its source B and directly through a parameter. Both have to
    // follow when A is replaced.
    refers.set("ref", a);
    const Ptr c = unary("C", b, refers);
    const auto flow = ImageProcFlow::from_image_history_node(c);
    ASSERT_EQ(flow_names(*flow), (Names{"Image", "A", "B", "C"}));

    struct Refused {
        const char* what;
        std::uint64_t index;
        Ptr node;
    };
    // Each row breaks a single requirement against item 1, the one-source step A. Index 4 equals
    // the size of the flow and is the first one out of range.
    const Refused refused[] = {
        {"another kind", 1, binary("A", g, g)},
        {"another name", 1, unary("A2", g)},
        {"no node", 1, nullptr},
        {"out of range", 4, unary("A", g)},
    };
    for (const auto& r : refused) {
        EXPECT_FALSE(flow->update(r.index, r.node)) << r.what;
        // A refusal must come before any change: neither the item nor the source of the step after
        // it may have moved.
        EXPECT_EQ(flow->get_node_at(1), a) << r.what;
        EXPECT_EQ(b->get_depend(0), a) << r.what;
    }

    const Ptr a2 = unary("A", g, params_k(2));
    ASSERT_TRUE(flow->update(1, a2));
    EXPECT_EQ(flow->get_node_at(1), a2);
    // The later steps in the flow are now copies. B's copy has the new A as its source, and C's
    // copy has B's copy, so the chain is consistent within the flow.
    EXPECT_EQ(flow->get_node_at(2)->get_depend(0), a2);
    EXPECT_EQ(flow->get_node_at(3)->get_depend(0), flow->get_node_at(2));
    EXPECT_EQ(flow->get_node_at(3)->get_param("ref").get_node()->uuid(), a2->uuid());
    // The rewired copy keeps its id, so it can still be matched with the step it was made from.
    EXPECT_EQ(flow->get_node_at(3)->uuid(), c->uuid());
    EXPECT_TRUE(flow->is_history_node(1));
    // The nodes the flow was built from belong to other histories too (the
    // image's own, its copies): they still describe the step as it ran.
    EXPECT_EQ(b->get_depend(0), a);
    EXPECT_EQ(c->get_depend(0), b);
    EXPECT_EQ(c->get_param("ref").get_node()->uuid(), a->uuid());
    // Image comes before the replaced step and needs no rewiring, so it is still the very same
    // object.
    EXPECT_EQ(flow->get_node_at(0), g);

    // A snapshot item is not a step to replace.
    const Ptr s = unary("S", g);
    s->set_snapshot(open_file("/nonexistent/s.fits"));
    const auto with_snapshot = ImageProcFlow::from_image_history_node(s);
    // The offered node matches the step behind item 2 in kind and name; it is refused because that
    // item stands for the saved file.
    EXPECT_FALSE(with_snapshot->update(2, unary("S", g)));
}

TEST(ProcessingFlow, DropAtKeepsTheExternalEditIndex) {
    ExternalEditFlow f;
    // An index past the end is ignored rather than reported.
    f.flow->drop_at(9);
    EXPECT_EQ(f.flow->size(), 4u);
    f.flow->drop_at(0);
    EXPECT_EQ(flow_names(*f.flow), (Names{"A", "external_edit", "B"}));
    EXPECT_TRUE(f.flow->is_prohibit_by_external_edit(2));  // still index 2, now step B
}

TEST(ProcessingFlow, Find) {
    const Ptr g = gen("Image");
    const Ptr a = unary("A", g);
    const auto saved = open_file("/data/a.fits");
    // The digest is what lets a file be recognised across histories: the path alone does not
    // decide, as the later checks show.
    saved->set_digest("sha1:" + std::string(40, 'a'));
    a->set_snapshot(saved);
    const Ptr b = unary("B", a);
    const auto flow = ImageProcFlow::from_image_history_node(b);
    ASSERT_EQ(flow_names(*flow), (Names{"Image", "A", "A", "B"}));

    EXPECT_EQ(flow->find(b), 3u);
    // A clone is another object with the same id, so this would fail if the search compared
    // pointers.
    EXPECT_EQ(flow->find(g->clone()), 0u);  // by id
    EXPECT_EQ(flow->find(saved), 2u);       // the saved file's own node
    // A itself is item 1, but the answer is 2, the item of its file. Callers that need the step
    // must not expect its own index here.
    EXPECT_EQ(flow->find(a), 2u);           // a saved step is found through its file first
    EXPECT_EQ(flow->find(nullptr), std::nullopt);
    EXPECT_EQ(flow->find(gen("Image")), std::nullopt);

    // Another history's node that opens the same file with the same digest,
    // written with other separators.
    const auto same_file = open_file("\\data\\\\a.fits");
    // With the C++ escapes resolved, the path is one backslash, data, two backslashes and a.fits.
    // It matches /data/a.fits only if separators are unified and repeated ones collapsed before
    // comparing.
    same_file->set_digest(saved->digest());
    EXPECT_EQ(flow->find(same_file), 2u);
    same_file->set_digest("sha1:" + std::string(40, 'b'));
    // The path still matches, but a different digest means different content, so there is no hit.
    EXPECT_EQ(flow->find(same_file), std::nullopt);

    // A node that is not in the flow but was saved to that file is found
    // through its snapshot.
    const Ptr elsewhere = unary("X", gen("Image"));
    const auto elsewhere_saved = open_file("/data/a.fits");
    elsewhere_saved->set_digest(saved->digest());
    elsewhere->set_snapshot(elsewhere_saved);
    EXPECT_EQ(flow->find(elsewhere), 2u);

    // A snapshot that names itself does not loop.
    const auto looped = open_file("/data/none.fits");
    looped->set_snapshot(looped);
    EXPECT_EQ(flow->find(looped), std::nullopt);
    // The node owns itself through its snapshot, and shared_ptr cannot free such a cycle. Clearing
    // the snapshot breaks it.
    looped->set_snapshot(nullptr);
}

TEST(ProcessingFlow, CompareAlignsAtTheEnds) {
    // The final step always takes the name in last, whatever the length: {1, 2, 3} gives Image, A,
    // B, C and {1} gives Image, C. The name table has four entries, so at most five values may be
    // given.
    const auto chain = [](std::vector<int> ks, const std::string& last = "C") {
        Ptr n = gen("Image");
        const char* step_names[] = {"A", "B", "C", "D"};
        for (std::size_t i = 0; i < ks.size(); ++i)
            n = unary(i + 1 == ks.size() ? last : step_names[i], n, params_k(ks[i]));
        return ZylImageProcHistory::create(n);
    };
    // The history is a temporary that is gone after this statement; the returned shared_ptr is
    // what keeps the flow alive.
    const auto mine = chain({1, 2, 3})->flow();  // Image, A, B, C
    ASSERT_EQ(mine->size(), 4u);
    struct Case {
        const char* what;
        std::shared_ptr<ZylImageProcHistory> other;
        std::uint64_t begin;
        std::uint64_t end;
        bool agrees;
    };
    // Steps are matched from the last one backwards. For the range 2 to 4 these are B with 2 and C
    // with 3, and the other history's A with 5 is never reached, so they agree. For the range 0 to
    // 3 against the full chain, the first pair is B against C, which already fails.
    const Case cases[] = {
        {"same steps, other ids", chain({1, 2, 3}), 0, 4, true},
        {"other parameters", chain({1, 2, 4}), 0, 4, false},
        {"other last name", chain({1, 2, 3}, "X"), 0, 4, false},
        {"the tail of the range", chain({5, 2, 3}), 2, 4, true},
        {"the whole range against that history", chain({5, 2, 3}), 0, 4, false},
        {"range clamped", chain({1, 2, 3}), 0, 99, true},
        {"prefix against a shorter history", chain({1, 2}, "B"), 0, 3, true},
        {"prefix against a history that goes on", chain({1, 2, 3}), 0, 3, false},
        {"empty range, empty history", nullptr, 2, 2, true},
        {"empty range, history with a head", chain({1}), 3, 1, false},
        {"steps against no history", nullptr, 0, 4, false},
    };
    for (const auto& c : cases) EXPECT_EQ(mine->compare(c.other, c.begin, c.end), c.agrees) << c.what;

    EXPECT_TRUE(mine->compare(chain({1, 2, 3})));
    // The single number is the end of the range. Taken as a beginning it would leave only C to
    // compare with B, and the result would be false.
    EXPECT_TRUE(mine->compare(chain({1, 2}, "B"), 3));

    ImageProcFlow empty;
    // No history and a history without a head both count as empty, and an empty flow agrees with
    // either.
    EXPECT_TRUE(empty.compare(nullptr));
    EXPECT_TRUE(empty.compare(ZylImageProcHistory::create(nullptr)));
    EXPECT_FALSE(empty.compare(chain({1})));

    // Contexts and ids take no part.
    const Ptr masked = unary("C", unary("B", unary("A", gen("Image"), params_k(1)), params_k(2)), params_k(3),
                             mask_context(gen("mask")));
    EXPECT_TRUE(mine->compare(ZylImageProcHistory::create(masked)));
}

TEST(ProcessingFlow, DebugPrintListsEveryItem) {
    const Ptr a = unary("A", gen("Image"));
    a->set_snapshot(open_file("/nonexistent/a.fits"));
    const auto flow = ImageProcFlow::from_image_history_node(a);
    std::ostringstream out;
    flow->debug_print(out);
    const std::string text = out.str();
    // Searching backwards from position 0 can only match at the very start, so this is a
    // starts-with test.
    ASSERT_EQ(text.rfind("====================\n", 0), 0u);
    // The offset 21 is the length of the dashed line with its newline. What remains are the item
    // lines alone, so the header above them may change without breaking the comparison.
    const std::string items = text.substr(text.find("--------------------\n") + 21);
    const std::string g_id = flow->get_node_at(0)->uuid();
    // The snapshot item prints the name and id of its step, not those of the file, so the last two
    // lines differ only in their index.
    EXPECT_EQ(items, "[0]: Image : " + g_id + "\n[1]: A : " + a->uuid() + "\n[2]: A : " + a->uuid() + "\n");
}

}  // namespace
