// The node interpreter: statement order, defined names, the names each
// statement releases, look-ups and the cursor.
#include "HistoryTestSupport.h"

#include "qorcim/ImageHistoryNodeInterpreter.h"
#include "qorcim/ImageProcessingContext.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace historytest;
using lumivex::ImageHistoryNodeInterpreter;
using Names = std::set<std::string>;

// The single name a statement defines.
std::string name_of(const ImageHistoryNodeInterpreter& in, const Ptr& node) {
    // Falls back to a placeholder text when the node has no statement, no name or several names.
    // No statement defines that text, so an expectation built from it fails as a mismatch instead
    // of dereferencing null or an empty set.
    const auto st = in.get(node->uuid());
    return st && st->names.size() == 1 ? *st->names.begin() : "<no single name>";
}

TEST(NodeInterpreter, ChainOfThreeSteps) {
    const Ptr a = open_file("a.fit");
    const Ptr b = unary("filter_b", a);
    const Ptr c = unary("filter_c", b);
    // The interpreter is handed the last node alone and reaches the others through their sources;
    // sources are listed first, so the head comes last.
    const ImageHistoryNodeInterpreter in(c);
    ASSERT_EQ(in.size(), 3u);
    const std::vector<Ptr> order{a, b, c};
    const std::vector<Names> names{{"img1"}, {"img2"}, {"img3"}};
    // A name is released by the statement that reads it last. Nothing reads the head's result, so
    // the last statement releases its own name as well: img3 goes together with its input img2.
    const std::vector<Names> releases{{}, {"img1"}, {"img2", "img3"}};
    for (std::uint64_t i = 0; i < 3; ++i) {
        const auto st = in.at(i);
        ASSERT_NE(st, nullptr);
        EXPECT_EQ(st->index, i);
        EXPECT_EQ(st->node, order[i]);
        EXPECT_EQ(st->names, names[i]) << i;
        EXPECT_EQ(st->releases, releases[i]) << i;
    }
}

// For graphs whose listing order is not the point: which statement releases
// each name, given by the nodes that define and last read it.
TEST(NodeInterpreter, ReleaseSets) {
    struct Case {
        const char* what;
        Ptr head;
        // node -> the nodes whose results its statement releases
        std::vector<std::pair<Ptr, std::vector<Ptr>>> releases;
        std::vector<Ptr> nameless;  // nodes that define no name
    };
    std::vector<Case> cases;
    {
        // Both b and c read a, so a must outlive b's statement and is released at c, which is
        // listed after b. Swapping the listing order of the two branches would move that release.
        const Ptr a = open_file("a.fit"), b = unary("f", a), c = unary("g", a), d = binary("h", b, c);
        cases.push_back({"two branches from one file", d, {{a, {}}, {b, {}}, {c, {a}}, {d, {b, c, d}}}, {}});
    }
    {
        const Ptr a = open_file("a.fit"), b = inplace("invert", a), c = unary("g", b);
        // The in-place step defines no name, so c reads the result of b under a's name. The
        // release of a therefore belongs to c and not to b, although b is the direct reader of a.
        cases.push_back({"an in-place step reads its root's name", c, {{a, {}}, {b, {}}, {c, {a, c}}}, {b}});
    }
    {
        const Ptr a = open_file("a.fit"), m = gen("mask_source"), p = gen("flat_source");
        ImageParameters params;
        params.set("flat", p);
        // The calibrate step has three inputs by three routes: its source, a node held as a
        // parameter value and the mask in its context. Missing one route would drop a statement
        // from the list or release a name elsewhere.
        const Ptr b = unary("calibrate", a, params, mask_context(m));
        const Ptr c = unary("g", b);
        cases.push_back(
            {"mask and node parameter are inputs", c, {{a, {}}, {m, {}}, {p, {}}, {b, {a, m, p}}, {c, {b, c}}}, {}});
    }
    {
        const Ptr a = open_file("a.fit"), x = unary("f", a);
        // The opened b.fit entry gets no statement of its own, which is why the expected list
        // holds four nodes, while the entry x is an ordinary input. The third entry has no image
        // at all and must be tolerated.
        std::vector<lumivex::StackEntry> entries{{ImageParameters{}, open_file("b.fit"), "add"},
                                                 {ImageParameters{}, x, "add"},
                                                 {ImageParameters{}, nullptr, "reject"}};
        const Ptr s = std::make_shared<lumivex::StackProcessingNode>("average", entries, ImageParameters{}, nullptr);
        const Ptr t = unary("g", s);
        cases.push_back(
            {"stacked images are read by the stacking step", t, {{a, {}}, {x, {a}}, {s, {x}}, {t, {s, t}}}, {}});
    }
    for (const auto& c : cases) {
        const ImageHistoryNodeInterpreter in(c.head);
        // Checking the count first also catches a statement that the case does not list, since the
        // loop below looks up the listed nodes alone.
        ASSERT_EQ(in.size(), c.releases.size()) << c.what;
        for (const auto& [node, released] : c.releases) {
            const auto st = in.get(node->uuid());
            ASSERT_NE(st, nullptr) << c.what << ": " << node->name();
            Names want;
            // The expected names are looked up through their defining nodes, so the cases do not
            // depend on how the interpreter numbers its names.
            for (const auto& r : released) want.insert(name_of(in, r));
            EXPECT_EQ(st->releases, want) << c.what << ": " << node->name();
        }
        for (const auto& node : c.nameless) EXPECT_TRUE(in.get(node->uuid())->names.empty()) << c.what;
        // Every name is released exactly once.
        std::map<std::string, int> count;
        for (std::uint64_t i = 0; i < in.size(); ++i) {
            for (const auto& n : in.at(i)->releases) ++count[n];
        }
        for (std::uint64_t i = 0; i < in.size(); ++i) {
            // A name that no statement releases gets a count of 0 from the map's default value, so
            // a forgotten release fails here just as a double one does.
            for (const auto& n : in.at(i)->names) EXPECT_EQ(count[n], 1) << c.what << ": " << n;
        }
    }
}

TEST(NodeInterpreter, SeveralResults) {
    const Ptr a = open_file("rgb.fit");
    // A step with two results defines two names in one statement. The selections add no
    // statements: a, split and add make three, and the names run img1, then img2 and img3, then
    // img4.
    const Ptr split = unary("split", a)->as_tupled(2);
    const Ptr head = binary("add", select(split, 1), select(split, 0));
    const ImageHistoryNodeInterpreter in(head);
    ASSERT_EQ(in.size(), 3u);
    EXPECT_EQ(in.at(1)->node, split);
    EXPECT_EQ(in.at(1)->names, (Names{"img2", "img3"}));
    EXPECT_EQ(in.at(1)->releases, (Names{"img1"}));
    EXPECT_EQ(in.at(2)->releases, (Names{"img2", "img3", "img4"}));
    // Either name of a several-result step leads back to the same node.
    EXPECT_EQ(in.get_uuid("img3"), split->uuid());
}

TEST(NodeInterpreter, LookupsAndCursor) {
    const Ptr a = open_file("a.fit"), b = unary("f", a);
    ImageHistoryNodeInterpreter in(b);
    EXPECT_EQ(in.get(b->uuid())->index, 1u);
    // An unknown uuid or name yields null, or an empty string where a uuid is asked for, and so
    // does an index equal to size(). Callers must check before dereferencing.
    EXPECT_EQ(in.get("no such id"), nullptr);
    EXPECT_EQ(in.get_uuid("img1"), a->uuid());
    EXPECT_EQ(in.get_uuid("img9"), "");
    EXPECT_EQ(in.get_by_name("img2")->node, b);
    EXPECT_EQ(in.get_by_name("img9"), nullptr);
    EXPECT_EQ(in.at(2), nullptr);

    // next() returns the statement under the cursor and then advances, so current() is the index
    // of the statement to come.
    EXPECT_EQ(in.next()->index, 0u);
    EXPECT_EQ(in.current(), 1u);
    const ImageHistoryNodeInterpreter copy = in;  // shares the statements, copies the cursor
    EXPECT_EQ(copy.current(), 1u);
    // Compares pointers, not contents: both interpreters must hand out the same statement object.
    EXPECT_EQ(copy.at(0), in.at(0));
    EXPECT_EQ(in.next()->index, 1u);
    // At the end next() returns null and leaves the cursor at size(), so calling it again is
    // harmless.
    EXPECT_EQ(in.next(), nullptr);
    EXPECT_EQ(in.current(), 2u);
    in.seek(1);
    EXPECT_EQ(in.next()->index, 1u);
    // A position past the end is clamped to size(): 99 becomes 2 here.
    in.seek(99);
    EXPECT_EQ(in.current(), 2u);
    EXPECT_EQ(in.next(), nullptr);
    in.reset();
    EXPECT_EQ(in.current(), 0u);

    // A null head is valid and gives an empty list, where the clamp brings every seek to 0.
    ImageHistoryNodeInterpreter empty(nullptr);
    EXPECT_EQ(empty.size(), 0u);
    EXPECT_EQ(empty.next(), nullptr);
    EXPECT_EQ(empty.current(), 0u);
    empty.seek(5);
    EXPECT_EQ(empty.current(), 0u);
}

}  // namespace
