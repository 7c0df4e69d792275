// The history node graph: the serialize walk in its three modes, the walks
// over sources, snapshots, identity, the parameter-edit protocol, tuples and
// external edits.
#include "HistoryTestSupport.h"

#include "qorcim/ImageHistoryNodes.h"
#include "qorcim/ImageProcessingContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace historytest;
using lumivex::StackEntry;
using lumivex::StackProcessingNode;
using Ctx = ImageHistoryNode::SerializeContext;
using Names = std::vector<std::string>;

// The listing as the stack walk defines it, written out literally: pop a
// node, note it, push everything it reaches; read the notes backwards and
// keep each id at its first place. It expands a node once per path, so it is
// only fit for small graphs; it is the reference for the library's walk.
NodeList reference_walk(const Ptr& start, Mode mode, const ImageHistoryNode::SerializeContextPtr& context) {
    // The last node pushed is the first one noted, and the notes are read backwards at the end, so
    // whatever is pushed first is listed first. The order of the pushes below is therefore part of
    // the definition.
    NodeList stack{start};
    NodeList visit;
    while (!stack.empty()) {
        // The pointer is copied because pop_back destroys the slot it came from.
        Ptr c = stack.back();
        stack.pop_back();
        // Missing sources are pushed like others and dropped here, as is a null start.
        if (!c) continue;
        const auto& sources = c->depends();
        // A selection is passed through without being noted. As this comes first, its own link,
        // mask, parameters and snapshot are not followed, and it cannot act as a stop node either.
        if (c->isTupleSelectionNode()) {
            for (auto it = sources.rbegin(); it != sources.rend(); ++it) stack.push_back(*it);
            continue;
        }
        // The file is noted before its step because the reversal then puts it right after the
        // step. It is only noted, never expanded, so its own ancestry does not enter the listing.
        if (mode == Mode::Script && c->snapshot() && !c->is_reproductable(false)) visit.push_back(c->snapshot());
        visit.push_back(c);
        // The test comes after the note, so the stop node itself is listed. It compares ids, which
        // means that a clone of the stop node ends the walk too. Only this path is cut: ancestors
        // can still be reached another way.
        if (context && context->stop_node && context->stop_node->uuid() == c->uuid()) continue;
        // Being pushed ahead of the rest, the linked history ends up at the front of the listing.
        // Script mode does not follow links.
        if (mode != Mode::Script && c->link()) stack.push_back(c->link());
        if (mode != Mode::Flow) {
            if (c->context() && c->context()->mask()) stack.push_back(c->context()->mask());
            const auto pn = c->params().nodes();
            for (auto it = pn.rbegin(); it != pn.rend(); ++it) stack.push_back(*it);
        }
        const std::size_t s = sources.size();
        // With two or more sources, Flow takes a single branch while the other modes go on to the
        // filter below. No sources at all means that nothing is pushed in either case.
        if (s == 1 || (s >= 1 && mode == Mode::Flow)) {
            std::size_t t = 0;
            if (context) {
                const auto f = context->branch_index.find(c->uuid());
                // An index that is not below the number of sources is ignored, which leaves the
                // first source as the choice.
                if (f != context->branch_index.end() && f->second < s) t = f->second;
            }
            stack.push_back(sources[t]);
        } else if (s >= 2) {
            for (std::size_t i = 0; i < s; ++i) {
                if (!sources[i]) {
                    stack.push_back(nullptr);
                    continue;
                }
                bool skip = false;
                for (std::size_t j = 0; j < s; ++j) {
                    // A source that another source depends on is left out, since it will be
                    // reached through that one. The ids must differ because a node counts as
                    // depending on its own id: for a step that uses x twice, each x would
                    // otherwise rule out the other and x would vanish from the listing.
                    if (j != i && sources[j] && sources[j]->uuid() != sources[i]->uuid() &&
                        sources[j]->depends_on(sources[i]->uuid()))
                        skip = true;
                }
                if (!skip) stack.push_back(sources[i]);
            }
        }
        // Stack entries are followed in every mode, Flow included, because the choice of one
        // branch concerns the sources only. Entries without a history and entries that are plain
        // files are left out.
        if (c->isStackProcessingNode()) {
            const auto& entries = std::dynamic_pointer_cast<StackProcessingNode>(c)->entries();
            for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
                if (it->source && !it->source->isOpenImageNode()) stack.push_back(it->source);
            }
        }
    }
    NodeList out;
    std::set<std::string> seen;
    for (auto it = visit.rbegin(); it != visit.rend(); ++it) {
        // For D made from B and C, both made from A, the notes are D, C, A, B, A. Read backwards
        // they are A, B, A, C, D, and keeping first places gives A, B, C, D. An ancestor is thus
        // listed ahead of the steps that use it.
        if (seen.insert((*it)->uuid()).second) out.push_back(*it);
    }
    return out;
}

// ---------------------------------------------------------------------------
// serialize on fixed graphs

TEST(HistorySerialize, DiamondListsSharedAncestorOnceBeforeBothBranches) {
    const Ptr a = gen("A");
    const Ptr b = unary("B", a);
    const Ptr c = unary("C", a);
    const Ptr d = binary("D", b, c);
    EXPECT_EQ(names(d->serialize(Mode::Full)), (Names{"A", "B", "C", "D"}));
    EXPECT_EQ(names(d->serialize(Mode::Script)), (Names{"A", "B", "C", "D"}));
    // Flow follows one branch of a many-source step: the first, or the one
    // the context names (the first again when that index is out of range).
    EXPECT_EQ(names(d->serialize(Mode::Flow)), (Names{"A", "B", "D"}));
    auto ctx = std::make_shared<Ctx>();
    // Branches are chosen by the id of the joining step, so one context can steer several joins in
    // the same graph.
    ctx->branch_index[d->uuid()] = 1;
    EXPECT_EQ(names(d->serialize(Mode::Flow, ctx)), (Names{"A", "C", "D"}));
    // Index 2 equals the number of sources and is the first invalid one.
    ctx->branch_index[d->uuid()] = 2;
    EXPECT_EQ(names(d->serialize(Mode::Flow, ctx)), (Names{"A", "B", "D"}));
}

TEST(HistorySerialize, SourceThatIsAnAncestorOfAnotherSourceIsReachedThroughIt) {
    const Ptr a = gen("A");
    const Ptr e = gen("E");
    {
        // Second source an ancestor of the first.
        const Ptr b = binary("B", e, a);
        const Ptr d = binary("D", b, a);
        // This order would come out even if A were also walked on its own, since its extra note
        // falls behind an earlier one and is dropped. The case below, with the sources the other
        // way round, is the one that depends on the filter.
        EXPECT_EQ(names(d->serialize(Mode::Full)), (Names{"E", "A", "B", "D"}));
    }
    {
        // First source an ancestor of the second: were it walked on its own,
        // it would be listed ahead of E.
        const Ptr b = binary("B", e, a);
        const Ptr d = binary("D", a, b);
        EXPECT_EQ(names(d->serialize(Mode::Full)), (Names{"E", "A", "B", "D"}));
        EXPECT_EQ(names(d->serialize(Mode::Script)), (Names{"E", "A", "B", "D"}));
    }
}

TEST(HistorySerialize, WhatEachModeFollows) {
    // X = step(A) under a mask M made from A, with a node parameter P and a
    // link L.
    const Ptr a = gen("A");
    // M is made from A, so A is reachable through the mask as well as through the source and must
    // still be listed only once.
    const Ptr m = unary("M", a);
    const Ptr p1 = gen("P1");
    const Ptr p2 = gen("P2");
    ImageParameters params;
    params.set("first", p1).set("second", p2);
    const Ptr x = unary("X", a, params, mask_context(m));
    const Ptr l = gen("L");
    x->set_link(l);
    // Mask first, then the parameter nodes (pushed last to first, so the
    // later parameter comes first), then the source.
    EXPECT_EQ(names(x->serialize(Mode::Full)), (Names{"L", "A", "M", "P2", "P1", "X"}));
    EXPECT_EQ(names(x->serialize(Mode::Script)), (Names{"A", "M", "P2", "P1", "X"}));
    // Flow keeps the link and the source but drops the mask and the parameter nodes. Script does
    // the reverse with the link and the mask, so neither listing is a subset of the other.
    EXPECT_EQ(names(x->serialize(Mode::Flow)), (Names{"L", "A", "X"}));
}

TEST(HistorySerialize, TupleSelectionsAreNeverListed) {
    const Ptr a = gen("A");
    const Ptr split = unary("split", a);
    // as_tupled changes the step in place and returns the same node, so the selections below refer
    // to the split that is already in the graph.
    ASSERT_EQ(split->as_tupled(2), split);
    const Ptr r0 = select(split, 0);
    const Ptr r1 = select(split, 1);
    // Both sources are selections of one step. The walk passes through each of them and meets
    // split twice, but lists it once.
    const Ptr d = binary("D", r0, r1);
    for (const Mode mode : {Mode::Flow, Mode::Full, Mode::Script}) {
        EXPECT_EQ(names(d->serialize(mode)), (Names{"A", "split", "D"})) << static_cast<int>(mode);
    }
    // Starting at a selection lists the step it selects from, so the last node of a listing is not
    // necessarily the one the walk was started on.
    EXPECT_EQ(names(r1->serialize(Mode::Full)), (Names{"A", "split"}));
    const Ptr orphan = select(nullptr, 0);
    // The selection has no step behind it. The result is an empty list, not a list with a null in
    // it.
    EXPECT_TRUE(orphan->serialize(Mode::Full).empty());
}

TEST(HistorySerialize, ScriptListsTheSnapshotOfAStepThatCannotBeRerun) {
    // In-memory data cannot be re-run, so neither can a step on it; its saved
    // file follows it so that later statements can start from the file.
    const Ptr data = on_memory("data");
    const Ptr x = unary("X", data);
    const auto saved = open_file("/nonexistent/x.fits", "saved");
    x->set_snapshot(saved);
    const Ptr y = unary("Y", x);
    EXPECT_EQ(names(y->serialize(Mode::Script)), (Names{"data", "X", "saved", "Y"}));
    // Full mode describes the steps as they are and ignores snapshots, even for a step that cannot
    // be re-run.
    EXPECT_EQ(names(y->serialize(Mode::Full)), (Names{"data", "X", "Y"}));
    // A reproducible step's snapshot is not listed.
    const Ptr g = gen("Image");
    const Ptr z = unary("Z", g);
    z->set_snapshot(open_file("/nonexistent/z.fits", "zsaved"));
    EXPECT_EQ(names(z->serialize(Mode::Script)), (Names{"Image", "Z"}));
}

TEST(HistorySerialize, StackEntriesOtherThanFilesAreWalked) {
    const Ptr a = gen("A");
    const Ptr h1 = unary("H1", a);
    const Ptr h2 = gen("H2");
    // The four entries cover a plain file, a history of two steps, an entry without any source and
    // a history of one step. Only the second and the fourth may add to the listing.
    std::vector<StackEntry> entries{
        {ImageParameters{}, open_file("/nonexistent/f.fits", "F"), "add"},
        {ImageParameters{}, h1, "add"},
        {ImageParameters{}, nullptr, "custom"},
        {ImageParameters{}, h2, "add"},
    };
    const Ptr k = std::make_shared<StackProcessingNode>("stack", entries, ImageParameters{}, nullptr);
    // Entries are pushed last to first, so the last entry's history is listed first.
    EXPECT_EQ(names(k->serialize(Mode::Full)), (Names{"H2", "A", "H1", "stack"}));
    // Flow gives the same list as Full: both entry histories are kept although Flow otherwise
    // follows a single branch.
    EXPECT_EQ(names(k->serialize(Mode::Flow)), (Names{"H2", "A", "H1", "stack"}));
}

TEST(HistorySerialize, StopNodeIsListedButNotWalkedPast) {
    const Ptr a = gen("A");
    const Ptr b = unary("B", a);
    const Ptr c = unary("C", b);
    auto ctx = std::make_shared<Ctx>();
    ctx->stop_node = b;
    // A lies behind the stop node and is missing, while B itself is present.
    EXPECT_EQ(names(c->serialize(Mode::Full, ctx)), (Names{"B", "C"}));
    // Stopping at the start node leaves just that node.
    ctx->stop_node = c;
    EXPECT_EQ(names(c->serialize(Mode::Full, ctx)), (Names{"C"}));
}

TEST(HistorySerialize, NullSourcesAreSkipped) {
    const Ptr a = gen("A");
    const Ptr d = binary("D", nullptr, a);
    // The missing source keeps its slot, so A stays the second source and indexes do not shift.
    EXPECT_EQ(d->depend_count(), 2u);
    EXPECT_EQ(names(d->serialize(Mode::Full)), (Names{"A", "D"}));
    // Flow takes the first source, which is missing here.
    EXPECT_EQ(names(d->serialize(Mode::Flow)), (Names{"D"}));
    const Ptr lone = unary("U", nullptr);
    // A step whose only source is missing counts as a root.
    EXPECT_TRUE(lone->is_root());
}

// Random graphs of every feature the walk follows, against the literal walk.
struct RandomGraph {
    // Nodes are kept in the order they were made, and each refers only to earlier ones or to
    // helpers made along with it. The graph therefore has no cycles, which the literal walk relies
    // on to come to an end.
    NodeList nodes;
};

RandomGraph make_random_graph(std::mt19937& rng, int count) {
    RandomGraph g;
    // Null comes back only for an empty list or, where the caller allows it, in about one draw of
    // eight. pick(false) on a list with nodes always gives a node.
    auto pick = [&](bool allow_null) -> Ptr {
        if (g.nodes.empty() || (allow_null && rng() % 8 == 0)) return nullptr;
        return g.nodes[rng() % g.nodes.size()];
    };
    for (int i = 0; i < count; ++i) {
        const std::string name = "n" + std::to_string(i);
        Ptr n;
        // The first node can only be of kinds 0 to 2, which need no source. From the second node
        // on, all nine kinds are possible.
        const unsigned kind = g.nodes.empty() ? rng() % 3 : rng() % 9;
        ImageParameters params;
        if (!g.nodes.empty() && rng() % 4 == 0) params.set("ref", pick(false));
        if (!g.nodes.empty() && rng() % 6 == 0) params.set("refs", NodeList{pick(false), pick(false)});
        ImageHistoryNode::ContextPtr ctx;
        if (!g.nodes.empty() && rng() % 4 == 0) ctx = mask_context(pick(false));
        switch (kind) {
            case 0: n = gen(rng() % 2 ? "Image" : name, params); break;
            case 1: n = on_memory(name); break;
            case 2: n = open_file("/nonexistent/" + name + ".fits", name); break;
            case 3: n = unary(name, pick(false), params, ctx); break;
            case 4: n = std::make_shared<lumivex::InplaceProcessingNode>(name, pick(false), params, ctx); break;
            case 5:
                // Both sources may be null, even at the same time.
                n = std::make_shared<lumivex::BinaryProcessingNode>(name, pick(true), pick(true), params, ctx);
                break;
            case 6:
                // C++ leaves the evaluation order of these arguments open, and the draws that may
                // give null consume the generator differently. The same seed can therefore produce
                // other graphs with another compiler, so a failing round number is tied to the
                // build that reported it.
                n = std::make_shared<lumivex::TernaryProcessingNode>(name, pick(true), pick(false), pick(true), params,
                                                                     ctx);
                break;
            case 7: {
                std::vector<StackEntry> entries;
                // A stack has one to four entries, each a plain file, an earlier node or nothing,
                // which are the three cases the walk tells apart.
                const unsigned e = 1 + rng() % 4;
                for (unsigned k = 0; k < e; ++k) {
                    switch (rng() % 3) {
                        case 0: entries.push_back({{}, open_file("/nonexistent/e.fits", "e"), "add"}); break;
                        case 1: entries.push_back({{}, pick(false), "add"}); break;
                        default: entries.push_back({{}, nullptr, "custom"}); break;
                    }
                }
                n = std::make_shared<StackProcessingNode>(name, entries, params, ctx);
                break;
            }
            default: {
                Ptr step = pick(false);
                // Stack and in-place steps refuse to be tupled by throwing, so an ordinary
                // one-source step is put on top and split instead. That extra step is not added to
                // the list; the selection made from it keeps it alive.
                if (step->isStackProcessingNode() || step->isInplaceProcessingNode()) step = unary(name + "s", step);
                step->as_tupled(2);
                // The drawn index is 0 or 1 and so always fits the two results set just above.
                n = select(step, rng() % 2);
                break;
            }
        }
        // Any kind of node may get a snapshot, including roots and selections. Whether it is
        // listed then depends on the mode and on whether the step can be re-run.
        if (rng() % 5 == 0) n->set_snapshot(open_file("/nonexistent/" + name + "-saved.fits", name + "-saved"));
        // The node is not in the list yet, so its link always leads to an earlier node and cannot
        // close a cycle.
        if (!g.nodes.empty() && rng() % 10 == 0) n->set_link(pick(false));
        g.nodes.push_back(n);
    }
    return g;
}

TEST(HistorySerialize, AgreesWithTheLiteralWalkOnRandomGraphs) {
    // The fixed seed makes the draws the same on every run. The output of mt19937 is laid down by
    // the standard, while that of the library distributions is not, which is a reason to keep the
    // plain remainders.
    std::mt19937 rng(20240611);
    for (int round = 0; round < 300; ++round) {
        // Graphs have 3 to 12 nodes. They have to stay small because the reference expands a node
        // once for each path to it.
        const RandomGraph g = make_random_graph(rng, 3 + static_cast<int>(rng() % 10));
        // Nothing refers to the last node, and some of the others may not be reachable from it at
        // all.
        const Ptr start = g.nodes.back();
        ImageHistoryNode::SerializeContextPtr ctx;
        if (rng() % 3 == 0) {
            ctx = std::make_shared<Ctx>();
            // The stop node is drawn from the whole graph, so it can be unreachable, a selection
            // or the start itself.
            if (rng() % 2) ctx->stop_node = g.nodes[rng() % g.nodes.size()];
            // Indexes run from 0 to 3, while the steps made here have at most three sources, so
            // out-of-range choices are covered as well.
            for (int k = 0; k < 3; ++k) ctx->branch_index[g.nodes[rng() % g.nodes.size()]->uuid()] = rng() % 4;
        }
        for (const Mode mode : {Mode::Flow, Mode::Full, Mode::Script}) {
            // Ids are compared because names repeat: many generated roots are called Image.
            EXPECT_EQ(ids(start->serialize(mode, ctx)), ids(reference_walk(start, mode, ctx)))
                << "round " << round << " mode " << static_cast<int>(mode);
        }
    }
}

TEST(HistorySerialize, RepeatedJoinsStayLinear) {
    // Sixty steps that each use the previous result twice (as both sources,
    // or as source and mask): a walk per path would never finish.
    Ptr x = gen("Image");
    // Each round adds two steps, giving 60 steps and the first image, or 61 nodes. Each step
    // doubles the number of ways down to the image, so there are 2 to the power of 60 paths in
    // total.
    for (int i = 0; i < 30; ++i) {
        x = binary("add", x, x);
        x = unary("masked", x, {}, mask_context(x));
    }
    EXPECT_EQ(x->serialize(Mode::Full).size(), 61u);
    EXPECT_EQ(x->serialize(Mode::Script).size(), 61u);
    EXPECT_EQ(x->serialize(Mode::Flow).size(), 61u);
    EXPECT_TRUE(x->is_reproductable(true));
    // The set contains the id of the node itself, hence 61 and not 60.
    EXPECT_EQ(x->get_depend_ids().size(), 61u);
    // An id that matches nothing forces the search through the whole ancestry, which is the costly
    // case. The same goes for the snapshot lookup below, as no node has one.
    EXPECT_FALSE(x->depends_on(std::string("not-an-id")));
    EXPECT_EQ(x->lookup_snapshot(true), nullptr);
    const Ptr y = gen("Y");
    x->replace(y, gen("Z"));  // nothing to replace, everything visited
    EXPECT_EQ(x->serialize(Mode::Full).size(), 61u);
}

// ---------------------------------------------------------------------------
// Walking the sources

TEST(HistoryGraph, DependsOnFollowsSourcesSnapshotsAndLinks) {
    const Ptr a = gen("A");
    const auto a_saved = open_file("/nonexistent/a.fits");
    const Ptr a_saved_origin = gen("origin");
    // This link hangs on the snapshot and not on the node. It tells whether the search stops at
    // the snapshot's own id or goes on into its ancestry.
    a_saved->set_link(a_saved_origin);
    a->set_snapshot(a_saved);
    const Ptr link = gen("link");
    a->set_link(link);
    // A node without sources: its own, its snapshot's and its link's ids only.
    EXPECT_TRUE(a->depends_on(a->uuid()));
    EXPECT_TRUE(a->depends_on(a_saved->uuid()));
    EXPECT_TRUE(a->depends_on(link->uuid()));
    EXPECT_FALSE(a->depends_on(a_saved_origin->uuid()));

    const Ptr b = unary("B", a);
    const auto b_saved = open_file("/nonexistent/b.fits");
    b_saved->set_link(gen("far"));
    // The linked node was created inside the call above, so it is read back here to get at its id.
    const Ptr far = b_saved->link();
    b->set_snapshot(b_saved);
    EXPECT_TRUE(b->depends_on(a));
    EXPECT_TRUE(b->depends_on(a_saved->uuid()));
    // With a source, the ancestry of the snapshot is searched too.
    EXPECT_TRUE(b->depends_on(far->uuid()));
    EXPECT_FALSE(a->depends_on(b));
    // Null is never depended on. It has to be typed, because depends_on also takes an id or a node
    // kind.
    EXPECT_FALSE(b->depends_on(Ptr()));

    EXPECT_TRUE(b->depends_on(ImageHistoryNode::Type::GenerateImage));
    EXPECT_FALSE(b->depends_on(ImageHistoryNode::Type::OpenImage));  // snapshots are not followed here
    // The set holds the node itself and its sources; the ids of snapshots and links stay out
    // although depends_on would find them.
    EXPECT_EQ(b->get_depend_ids(), (std::set<std::string>{a->uuid(), b->uuid()}));
}

TEST(HistoryGraph, AddDependRefusesCyclesDuplicatesAndNull) {
    const Ptr a = gen("A");
    const Ptr b = unary("B", a);
    const Ptr c = gen("C");
    EXPECT_FALSE(a->add_depend(b));           // b depends on a
    EXPECT_FALSE(b->add_depend(a));           // already a source
    EXPECT_FALSE(b->add_depend(a->clone()));  // same id
    EXPECT_FALSE(b->add_depend(nullptr));
    // B was made as a one-source step, and adding another source is still accepted. Its kind does
    // not limit how many sources it has.
    EXPECT_TRUE(b->add_depend(c));
    EXPECT_EQ(names(b->depends()), (Names{"A", "C"}));
    EXPECT_EQ(b->get_depend(1), c);
    // Asking past the last source gives null instead of throwing.
    EXPECT_EQ(b->get_depend(2), nullptr);
}

TEST(HistoryGraph, SearchDependComparesNameAndParameters) {
    ImageParameters p;
    p.set("sigma", 2.0);
    const Ptr a = gen("A", p);
    const Ptr b = gen("B");
    const Ptr d = binary("D", b, a);
    // A is the second source, so the match goes by name and parameters and not by position.
    EXPECT_EQ(d->search_depend("A", p), a);
    // The name alone is not enough: an empty parameter set does not stand for any parameters.
    EXPECT_EQ(d->search_depend("A", ImageParameters{}), nullptr);
    EXPECT_TRUE(a->compare(std::make_pair(std::string("A"), p)));
}

TEST(HistoryGraph, ReplaceRewiresTheAncestryAndNodeParameters) {
    const Ptr a = gen("A");
    const Ptr b = unary("B", a);
    ImageParameters refers;
    // B is used in every place that replace has to reach: as the source of two steps, as a single
    // node parameter and twice in a node list, with A between the two to show that other entries
    // are left alone.
    refers.set("ref", b).set("refs", NodeList{b, a, b});
    const Ptr c = unary("C", b, refers);
    const Ptr d = binary("D", c, b);
    // The replacement has the same name and source but a new id, so only the ids can show that the
    // swap took place.
    const Ptr b2 = unary("B", a);
    // The call is made on D, yet C has to change as well, so the replacement works its way up
    // through the sources.
    d->replace(b, b2);
    EXPECT_EQ(c->get_depend(0), b2);
    EXPECT_EQ(d->get_depend(1), b2);
    EXPECT_EQ(c->get_param("ref").get_node()->uuid(), b2->uuid());
    const auto refs = c->get_param("refs").get_node_array();
    ASSERT_EQ(refs.size(), 3u);
    EXPECT_EQ(refs[0]->uuid(), b2->uuid());
    EXPECT_EQ(refs[1]->uuid(), a->uuid());
    EXPECT_EQ(refs[2]->uuid(), b2->uuid());

    // A source re-run from an edit carries the old step's id as its original id.
    const Ptr e = unary("E", b2);
    // The edit from no parameters to k = 1 gives E a new id and keeps the first one as its
    // original id. The lambda is called on the spot to build the set.
    e->reset_params([] {
        ImageParameters p;
        p.set("k", 1);
        return p;
    }());
    const Ptr f = unary("F", e);
    const Ptr e_first = gen("E0");
    // With equal parameters no edit is opened, but the id is still taken over, so this unrelated
    // node now carries the id that E had at first.
    e_first->reset_params(e->original_uuid(), ImageParameters{});
    const Ptr e_new = unary("E", b2);
    f->replace(e_first, e_new);
    // The current id of E differs from that of e_first, and the match is made through the original
    // id.
    EXPECT_EQ(f->get_depend(0), e_new);
}

// ---------------------------------------------------------------------------
// Snapshots

TEST(HistoryGraph, SnapshotsAcceptOnlyOpenFileNodes) {
    const Ptr a = gen("A");
    const Ptr b = unary("B", a);
    const auto file = open_file("/nonexistent/b.fits");
    b->set_snapshot(file);
    b->set_snapshot(unary("X", a));  // ignored
    // Offering a node of another kind leaves the earlier snapshot in place; passing null, as
    // below, removes it.
    EXPECT_EQ(b->snapshot(), file);
    b->set_snapshot(nullptr);
    EXPECT_EQ(b->snapshot(), nullptr);
}

TEST(HistoryGraph, SnapshotIdAndLookup) {
    const Ptr a = gen("A");
    const Ptr b = unary("B", a);
    const Ptr c = unary("C", b);
    const Ptr other = gen("O");
    const Ptr d = binary("D", other, c);
    // An empty string stands for no snapshot on the chain.
    EXPECT_EQ(c->snapshot_id(), "");
    EXPECT_EQ(c->lookup_snapshot(false), nullptr);

    const auto b_file = open_file("/nonexistent/b.fits");
    b->set_snapshot(b_file);
    // The id returned is that of the step that was saved, not that of the file node. C has no
    // snapshot, so the search goes up to its source B.
    EXPECT_EQ(c->snapshot_id(), b->uuid());
    EXPECT_EQ(b->snapshot_id(), b->uuid());
    EXPECT_EQ(d->snapshot_id(), "");  // two sources: the chain ends
    EXPECT_EQ(c->lookup_snapshot(false), b_file);
    // Without the flag only the first source is followed. O has no snapshot, and the one behind
    // the second source C is found only with the flag set, as the next check shows.
    EXPECT_EQ(d->lookup_snapshot(false), nullptr);  // the first source has none
    EXPECT_EQ(d->lookup_snapshot(true), b_file);

    // Depth first: the first source's whole ancestry before the second source.
    const auto o_file = open_file("/nonexistent/o.fits");
    const Ptr deep = unary("deep", gen("root"));
    const Ptr first = unary("first", deep);
    // The snapshot sits on the root, three steps up from E, while the other one sits right on the
    // second source. A search by distance would return s_file, so the expected o_file proves the
    // order.
    deep->get_depend(0)->set_snapshot(o_file);
    const Ptr second = unary("second", gen("G"));
    const auto s_file = open_file("/nonexistent/s.fits");
    second->set_snapshot(s_file);
    EXPECT_EQ(binary("E", first, second)->lookup_snapshot(true), o_file);
}

// ---------------------------------------------------------------------------
// Identity and kind-level tests

TEST(HistoryGraph, IsEqualComparesTheStepNotTheIds) {
    const Ptr a = gen("A");
    const Ptr b = gen("B");
    ImageParameters p;
    p.set("k", 3);
    const Ptr x = binary("X", a, b, p);
    struct Case {
        const char* what;
        Ptr other;
        bool equal;
    };
    const Ptr same = binary("X", a, b, p);
    // A digest counts only when both nodes have one. This node has a digest and x has none yet, so
    // they are equal here and become different once x gets another digest further down.
    const Ptr digest_one = binary("X", a, b, p);
    digest_one->set_payload_digest("sha1:aa");
    const Ptr swapped = binary("X", b, a, p);
    const Ptr renamed = binary("Y", a, b, p);
    const Ptr other_params = binary("X", a, b);
    // The clones are other objects with the same ids, so sources must be compared by id and not by
    // pointer.
    const Ptr clone_sources = binary("X", a->clone(), b->clone(), p);
    const Ptr null_source = binary("X", a, nullptr, p);
    const Case cases[] = {
        {"same step, other id", same, true},       {"digest on one side only", digest_one, true},
        {"sources swapped", swapped, false},       {"other name", renamed, false},
        {"other parameters", other_params, false}, {"sources are clones (same ids)", clone_sources, true},
        {"a missing source", null_source, false},  {"null", nullptr, false},
    };
    for (const auto& c : cases) EXPECT_EQ(x->is_equal(c.other), c.equal) << c.what;

    x->set_payload_digest("sha1:bb");
    EXPECT_FALSE(x->is_equal(digest_one));
    // Two steps that lack the same source are equal, while a missing source against a present one
    // is not.
    EXPECT_TRUE(binary("X", a, nullptr, p)->is_equal(null_source));
}

TEST(HistoryGraph, SimplexHistory) {
    const Ptr g = gen("Image");
    const Ptr o = open_file("/nonexistent/a.fits");
    const Ptr chain = unary("B", unary("A", o));
    ImageParameters with_node;
    with_node.set("ref", g);
    struct Case {
        const char* what;
        Ptr node;
        bool simplex;
    };
    // A simple history is a single chain from a generated or opened image, without a mask and
    // without node parameters. Each false row breaks one of these conditions. The opened file does
    // not exist and its rows are still true, so the shape decides and not the file system.
    const Case cases[] = {
        {"generated root", g, true},
        {"opened root", o, true},
        {"in-memory root", on_memory("m"), false},
        {"chain from a file", chain, true},
        {"chain from in-memory data", unary("B", on_memory("m")), false},
        {"two sources", binary("D", g, o), false},
        {"under a mask", unary("U", g, {}, mask_context(o)), false},
        {"node parameter", unary("U", g, with_node), false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.node->is_simplex_history(), c.simplex) << c.what;
}

TEST(HistoryGraph, ReproducibleSteps) {
    const Ptr g = gen("Image");
    const Ptr m = on_memory("m");
    const Ptr step_on_memory = unary("U", m);
    const auto missing = open_file("/nonexistent/u.fits");
    const Ptr saved_but_missing = unary("U", m);
    saved_but_missing->set_snapshot(missing);
    struct Case {
        const char* what;
        Ptr node;
        bool follow;
        bool expected;
    };
    // The external edit fails although its source can be generated again, so its name alone
    // settles it. A snapshot does not help a step on in-memory data as long as the saved file is
    // missing, even with the flag set.
    const Case cases[] = {
        {"step on a generated image", unary("U", g), false, true},
        {"external edit", unary("external_edit", g), false, false},
        {"step on in-memory data", step_on_memory, true, false},
        {"its snapshot file is missing", saved_but_missing, true, false},
        {"a missing source", binary("D", g, nullptr), false, false},
        {"chain of steps", unary("V", unary("U", g)), false, true},
    };
    for (const auto& c : cases) EXPECT_EQ(c.node->is_reproductable(c.follow), c.expected) << c.what;
}

// ---------------------------------------------------------------------------
// Parameter edits

ImageParameters params_k(int k) {
    // A single value k is all the edit tests need: two sets are equal exactly when their numbers
    // are.
    ImageParameters p;
    p.set("k", k);
    return p;
}

TEST(HistoryEdit, ResetParamsGivesNewIdsAndTheFirstIdBack) {
    const Ptr n = unary("U", gen("Image"), params_k(0));
    const std::string id0 = n->uuid();

    // Only a change of value opens an edit. A new id for equal parameters would cut the node off
    // from everything that knows it by the old one.
    n->reset_params(params_k(0));  // equal parameters: nothing
    EXPECT_EQ(n->uuid(), id0);
    EXPECT_FALSE(n->has_original_params());

    n->reset_params(params_k(1));
    const std::string id1 = n->uuid();
    EXPECT_NE(id1, id0);
    EXPECT_EQ(n->original_uuid(), id0);
    // While an edit is pending, the node keeps the id and the parameters it had before. They are
    // what the next edits are compared with.
    EXPECT_EQ(n->original_params(), params_k(0));

    n->reset_params(params_k(2));
    EXPECT_NE(n->uuid(), id1);
    EXPECT_NE(n->uuid(), id0);
    EXPECT_EQ(n->original_uuid(), id0);  // the start of the edit stays

    // The comparison is with the start of the edit, k = 0, and not with the last value 2. A match
    // ends the edit and brings the first id back.
    n->reset_params(params_k(0));  // edited back: the first id again
    EXPECT_EQ(n->uuid(), id0);
    EXPECT_EQ(n->params(), params_k(0));
    EXPECT_FALSE(n->has_original_params());
    EXPECT_EQ(n->original_params(), ImageParameters{});

    n->reset_params(params_k(1));
    const std::string kept = n->uuid();
    // Confirming forgets the start of the edit and keeps the present id and parameters. From now
    // on k = 1 is the state that later edits go back to.
    n->confirm_edit_params();
    EXPECT_EQ(n->uuid(), kept);
    EXPECT_EQ(n->params(), params_k(1));
    EXPECT_FALSE(n->has_original_params());

    n->reset_params(params_k(5));
    // The edit to 5 is undone to the confirmed state, k = 1 with the id in kept, and not to the
    // very first k = 0.
    n->restore_original_params();
    EXPECT_EQ(n->uuid(), kept);
    EXPECT_EQ(n->params(), params_k(1));
    EXPECT_FALSE(n->has_original_params());
    n->restore_original_params();  // nothing pending: nothing
    n->confirm_edit_params();
    EXPECT_EQ(n->uuid(), kept);
}

TEST(HistoryEdit, ResetParamsWithAGivenId) {
    const Ptr n = unary("U", gen("Image"), params_k(0));
    const std::string id0 = n->uuid();
    n->reset_params("given-1", params_k(0));  // equal parameters: no edit pending, but the id is taken
    EXPECT_EQ(n->uuid(), "given-1");
    EXPECT_FALSE(n->has_original_params());

    // The id in force when the edit begins is the one remembered, here given-1. The following edit
    // to given-3 does not move it.
    n->reset_params("given-2", params_k(1));
    EXPECT_EQ(n->uuid(), "given-2");
    EXPECT_EQ(n->original_uuid(), "given-1");
    n->reset_params("given-3", params_k(2));
    EXPECT_EQ(n->uuid(), "given-3");
    EXPECT_EQ(n->original_uuid(), "given-1");
    // Going back to the original parameters restores the original id, which takes precedence over
    // the id passed in.
    n->reset_params("ignored", params_k(0));
    EXPECT_EQ(n->uuid(), "given-1");
    EXPECT_FALSE(n->has_original_params());
    (void)id0;
}

TEST(HistoryEdit, ReRunOfAnEditedStepTakesOverTheEdit) {
    const Ptr source = gen("Image");
    const Ptr recorded = unary("U", source, params_k(0));
    const std::string id0 = recorded->uuid();

    // First edit: the re-run node remembers the recorded step.
    const Ptr rerun1 = unary("U", source, params_k(1));
    // The re-run step is a new node with its own id. This call ties it to the recorded one, as if
    // the recorded step had been edited from 0 to 1.
    rerun1->set_original_params(recorded);
    EXPECT_EQ(rerun1->original_uuid(), id0);
    EXPECT_EQ(rerun1->original_params(), params_k(0));

    // Second edit to other parameters: the start of the edit is carried on.
    const Ptr rerun2 = unary("U", source, params_k(2));
    const std::string id2 = rerun2->uuid();
    // rerun1 has an edit pending, so its start is handed on, id0 with k = 0, and not the id of
    // rerun1 itself. However many re-runs follow, the first recorded step stays known.
    rerun2->set_original_params(rerun1);
    EXPECT_EQ(rerun2->uuid(), id2);
    EXPECT_EQ(rerun2->original_uuid(), id0);

    // Edited back to the first parameters: the first id, no edit pending.
    const Ptr rerun3 = unary("U", source, params_k(0));
    // The parameters equal those at the start of the edit. The node gives up its own new id and
    // becomes the recorded step again.
    rerun3->set_original_params(rerun2);
    EXPECT_EQ(rerun3->uuid(), id0);
    EXPECT_FALSE(rerun3->has_original_params());

    // Null changes nothing.
    rerun3->set_original_params(nullptr);
    EXPECT_EQ(rerun3->uuid(), id0);
}

TEST(HistoryEdit, MigrateKeepsTheRecordedId) {
    const Ptr recorded = unary("U", gen("Image"), params_k(0));
    recorded->reset_params(params_k(1));
    const Ptr replayed = unary("renamed", gen("Image"), params_k(7));
    // Only the identity moves over, that is the id and the original id. Name and parameters
    // describe what was actually replayed and stay as they are.
    replayed->migrate(recorded);
    EXPECT_EQ(replayed->uuid(), recorded->uuid());
    EXPECT_EQ(replayed->original_uuid(), recorded->original_uuid());
    EXPECT_EQ(replayed->name(), "renamed");
    EXPECT_EQ(replayed->params(), params_k(7));

    // From a node without a pending edit, the replayed node's own pending
    // edit stays.
    const Ptr plain = unary("U", gen("Image"));
    const Ptr pending = unary("U", gen("Image"), params_k(0));
    pending->reset_params(params_k(3));
    const std::string own_original = pending->original_uuid();
    pending->migrate(plain);
    EXPECT_EQ(pending->uuid(), plain->uuid());
    // plain has no edit to hand over, so it replaces the id and must not wipe out the start of the
    // edit that pending has of its own.
    EXPECT_EQ(pending->original_uuid(), own_original);
    pending->migrate(nullptr);
    EXPECT_EQ(pending->uuid(), plain->uuid());
}

// ---------------------------------------------------------------------------
// Tuples, external edits, clones, versions

TEST(HistoryGraph, AsTupled) {
    const Ptr u = unary("U", gen("Image"));
    EXPECT_EQ(u->as_tupled(3), u);
    EXPECT_EQ(u->tuple_count(), 3u);
    const Ptr t = select(u, 0);
    // A selection accepts the call too and returns itself.
    EXPECT_EQ(t->as_tupled(2), t);

    const Ptr stack =
        std::make_shared<StackProcessingNode>("stack", std::vector<StackEntry>{}, ImageParameters{}, nullptr);
    const Ptr in_place = inplace("I", u);
    for (const Ptr& n : {stack, in_place}) {
        // The message is part of what is checked, which is why the exception is caught by hand.
        // ADD_FAILURE covers the case that nothing is thrown.
        try {
            n->as_tupled(3);
            ADD_FAILURE() << n->name() << " did not refuse";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "tuple is not supported.");
        }
        EXPECT_EQ(n->tuple_count(), 3u);
    }
}

TEST(HistoryGraph, ContentChangedRecordsAnExternalEdit) {
    const Ptr a = gen("Image");
    const Ptr b = unary("B", a);
    const auto saved = open_file("/nonexistent/edited.fits");
    // The call returns a new step with the saved file as its snapshot. It stands on a copy of B
    // and not on B, so the chain reads Image, copy of B, external_edit, and B itself is left as it
    // was.
    const Ptr edit = b->content_changed(saved);
    ASSERT_TRUE(edit->isUnaryProcessingNode());
    EXPECT_EQ(edit->name(), "external_edit");
    EXPECT_EQ(edit->params().size(), 0u);
    EXPECT_EQ(edit->context(), nullptr);
    EXPECT_EQ(edit->snapshot(), saved);
    const Ptr copy = edit->get_depend(0);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, b);
    EXPECT_NE(copy->uuid(), b->uuid());  // the edited image is another image
    EXPECT_EQ(copy->name(), "B");
    // Only the step itself is copied; its source A is shared with the original.
    EXPECT_EQ(copy->get_depend(0), a);
    // Without a saved file the edit is recorded all the same, just with no snapshot.
    EXPECT_EQ(b->content_changed(nullptr)->snapshot(), nullptr);
}

TEST(HistoryGraph, CloneKeepsIdAndSharesSources) {
    const Ptr a = gen("Image");
    const Ptr b = unary("B", a, params_k(1), mask_context(a));
    b->set_payload_digest("sha1:00");
    b->set_snapshot(open_file("/nonexistent/b.fits"));
    // Leaving an edit from 1 to 2 pending means that the clone has to carry the original id and
    // parameters too, not only the current ones.
    b->reset_params(params_k(2));
    b->as_tupled(2);
    const Ptr c = b->clone();
    EXPECT_NE(c, b);
    EXPECT_EQ(c->uuid(), b->uuid());
    EXPECT_EQ(c->get_depend(0), a);
    // Snapshot, context and sources are the same objects in both nodes, so a change made inside
    // one of them is seen through the original and the clone alike.
    EXPECT_EQ(c->snapshot(), b->snapshot());
    EXPECT_EQ(c->context(), b->context());
    EXPECT_EQ(c->params(), params_k(2));
    EXPECT_EQ(c->original_uuid(), b->original_uuid());
    EXPECT_EQ(c->original_params(), params_k(1));
    EXPECT_EQ(c->tuple_count(), 2u);
    EXPECT_EQ(c->payload_digest(), "sha1:00");
    EXPECT_TRUE(c->isUnaryProcessingNode());

    const auto clones = ImageHistoryNode::clone_nodes({a, nullptr, b});
    // Null entries are dropped and the rest moves up: three go in, two come out, and B moves from
    // index 2 to 1.
    ASSERT_EQ(clones.size(), 2u);
    EXPECT_EQ(clones[1]->uuid(), b->uuid());
}

TEST(HistoryGraph, SerializedVersionReachesNonEmptyParameters) {
    const Ptr with = gen("Image", params_k(1));
    with->set_serialized_version("10.0g");
    EXPECT_EQ(with->serialized_version(), "10.0g");
    EXPECT_EQ(with->params().serialized_version(), "10.0g");
    const Ptr without = gen("Image");
    without->set_serialized_version("10.0g");
    // The version does not reach an empty parameter set, so the set alone cannot tell which
    // version its node came from.
    EXPECT_EQ(without->params().serialized_version(), "");
}

TEST(HistoryGraph, LookupOnMemoryNodes) {
    const Ptr m1 = on_memory("m1");
    const Ptr m2 = on_memory("m2");
    const Ptr x = unary("X", gen("Image"), {}, mask_context(m2));
    const Ptr d = binary("D", m1, x);
    // m1 is a direct source, while m2 is found only through the mask of the second source, so the
    // search covers contexts as well.
    EXPECT_EQ(names(d->lookup_onmemory_nodes()), (Names{"m1", "m2"}));
}

TEST(HistoryGraph, ReferenceNeedsSharedOwnership) {
    // The node is a plain local object with no shared_ptr owning it, so anything that hands out a
    // shared pointer to it has to throw.
    lumivex::GenerateImageNode loose("Image", ImageParameters{}, nullptr);
    EXPECT_THROW(loose.reference(), std::bad_weak_ptr);
    EXPECT_THROW(loose.asGenerateImageNode(), std::bad_weak_ptr);
    // The kind does not match, and null is returned before shared ownership is needed. For this
    // reason the same loose node does not throw here.
    EXPECT_EQ(loose.asUnaryProcessingNode(), nullptr);
}

}  // namespace
