// Parameter sets: insertion order, merge, erase, node collection and
// replacement, keyword-argument text and equality.
#include "qorcim/ImageParameters.h"

#include "qorcim/AutoNamingContext.h"
#include "ParamTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace {

using lumivex::AutoNamingContext;
using lumivex::ImageParameters;
using V = lumivex::ImageParameterValue;
using paramtest::Bayer;
using paramtest::make_node;

// A fresh naming context for each call keeps names given in one text out of the next. The text
// shows the insertion order, which operator== ignores.
std::string kwargs(const ImageParameters& p) {
    AutoNamingContext naming;
    return p.to_kwargs(naming);
}

TEST(ParamMap, KeepsFirstInsertionOrder) {
    ImageParameters p;
    // Setting "b" a second time replaces its value but leaves it in first place.
    p.set("b", 1).set("a", 2).set("c", 3).set("b", 4);
    EXPECT_EQ(kwargs(p), "b=4, a=2, c=3");
    EXPECT_EQ(p.size(), 3u);
    EXPECT_EQ(p.keys(), (std::set<std::string>{"a", "b", "c"}));
    // The std::uint64_t argument asks for the entry at a position in insertion order; a string
    // asks by name. A position past the end and an unknown name both give a null value instead of
    // failing.
    EXPECT_EQ(p.get(std::uint64_t{0}), V(4));
    EXPECT_EQ(p.get(std::uint64_t{1}), V(2));
    EXPECT_EQ(p.get(std::uint64_t{2}), V(3));
    EXPECT_TRUE(p.get(std::uint64_t{3}).is_null());
    EXPECT_TRUE(p.get("zz").is_null());
    EXPECT_TRUE(p.contains("a"));
    EXPECT_FALSE(p.contains("zz"));
}

TEST(ParamMap, EraseAndClear) {
    ImageParameters p;
    p.set("a", 1).set("b", 2).set("c", 3);
    p.set_serialized_version("10.0g");
    // Erasing a name that is not held changes nothing.
    p.erase("zz");
    EXPECT_EQ(kwargs(p), "a=1, b=2, c=3");
    p.erase("b");
    EXPECT_EQ(kwargs(p), "a=1, c=3");
    // Positions close up after an erase: "c" moves from position 2 to 1.
    EXPECT_EQ(p.get(std::uint64_t{1}), V(3));
    p.set("b", 5);  // a new name again: at the end
    EXPECT_EQ(kwargs(p), "a=1, c=3, b=5");
    p.clear();
    EXPECT_EQ(p.size(), 0u);
    EXPECT_EQ(kwargs(p), "");
    // clear() drops the entries but keeps the serialized version, and the set can be filled again.
    EXPECT_EQ(p.serialized_version(), "10.0g");
    p.set("x", 1);
    EXPECT_EQ(kwargs(p), "x=1");
}

TEST(ParamMap, UpdateTakesOnlyMissingNamesInNameOrder) {
    ImageParameters p;
    p.set("x", 1);
    p.set_serialized_version("mine");
    ImageParameters other;
    other.set("z", 9).set("x", 2).set("c", 3).set("y", 4);
    other.set_serialized_version("theirs");
    // "x" is already held and keeps its 1. The others are appended sorted by name, c, y, z,
    // although `other` received them as z, c, y.
    p.update(other);
    EXPECT_EQ(kwargs(p), "x=1, c=3, y=4, z=9");
    EXPECT_EQ(p.serialized_version(), "mine");
    // Updating a set from itself finds no missing name, so it must neither change nor repeat an
    // entry.
    p.update(p);
    EXPECT_EQ(kwargs(p), "x=1, c=3, y=4, z=9");
}

TEST(ParamMap, EqualityIgnoresOrderAndVersion) {
    ImageParameters a, b;
    a.set("w", 640).set("s", 2.0);
    b.set("s", 2.0).set("w", 640);
    b.set_serialized_version("10.0g");
    EXPECT_EQ(a, b);
    // The texts differ because the entries stand in another order, so the equality above cannot
    // come from equal order.
    EXPECT_NE(kwargs(a), kwargs(b));

    struct Case {
        ImageParameters other;
        bool equal;
    };
    const Case cases[] = {
        {ImageParameters(a), true},
        {ImageParameters().set("w", 640), false},
        {ImageParameters().set("w", 640).set("s", 2.0).set("t", 0), false},
        {ImageParameters().set("w", std::int64_t{640}).set("s", 2.0), false},  // kinds count
        {ImageParameters().set("w", 640).set("S", 2.0), false},
        {ImageParameters().set("w", 640).set("s", 2.0f), false},
    };
    // Both sides must hold the same names, with their case, and values of the same kind: 2.0f
    // differs from 2.0 although the numbers are equal.
    for (const auto& c : cases) EXPECT_EQ(a == c.other, c.equal) << kwargs(c.other);
    EXPECT_EQ(ImageParameters(), ImageParameters());
}

using ParamMapText = paramtest::RegisteredEnums;

TEST_F(ParamMapText, KeywordArguments) {
    ImageParameters p;
    // Enum text needs the registered names, which the RegisteredEnums fixture supplies; the type
    // name is written in front of the value.
    p.set("width", 640).set("scale", 2.0).set("pattern", Bayer::RGGB);
    EXPECT_EQ(kwargs(p), "width=640, scale=2.0, pattern=lumivex.CFAPattern.RGGB");

    ImageParameters all;
    all.set("b", true)
        .set("i", -3)
        .set("u", std::uint64_t{7})
        .set("f", 0.5f)
        .set("s", "C:\\a \"b\"")
        .set("w", u"\u00e9")
        .set("ia", std::vector<std::int32_t>{1, -2})
        .set("da", std::vector<double>{})
        .set("sa", std::vector<std::u16string>{u"x"})
        .set("e", Bayer::GRBG)
        .set("un", paramtest::Unregistered::B)
        .set("n", V());
    // Backslashes are doubled once more by the C++ literal. The script itself has C:\\a in single
    // quotes, because the text contains double quotes, and \\xe9 for the accented letter.
    EXPECT_EQ(kwargs(all),
              "b=True, i=-3, u=7, f=0.5, s='C:\\\\a \"b\"', w=\"\\\\xe9\", ia=[1, -2], da=[], sa=[\"x\"], "
              "e=lumivex.CFAPattern.GRBG, un=\"\", n=None");
}

TEST_F(ParamMapText, TypedEnumSetStoresTheRegisteredName) {
    ImageParameters p;
    p.set("e", Bayer::BGGR).set("u", paramtest::Unregistered::A);
    const V e = p.get("e");
    ASSERT_TRUE(e.is_enum());
    EXPECT_EQ(e.get_enum_value_name(), "BGGR");
    EXPECT_EQ(e.get_enum<Bayer>(), Bayer::BGGR);
    const V u = p.get("u");
    ASSERT_TRUE(u.is_enum());
    EXPECT_EQ(u.get_enum_value_name(), "");
    // An unregistered enumeration still leaves its type id in the value; just the name is missing.
    EXPECT_EQ(u.get_enum_id(), typeid(paramtest::Unregistered).hash_code());
}

TEST(ParamMapCopies, CopiesCloneNodesMovesEmptyTheSource) {
    const auto node = make_node();
    ImageParameters p;
    p.set("src", node).set("k", 1);
    p.set_serialized_version("10.0g");

    ImageParameters copy(p);
    EXPECT_EQ(copy, p);
    EXPECT_EQ(copy.serialized_version(), "10.0g");
    // A copied set holds its own node object, so changing one set's node leaves the other's alone.
    // The clone keeps the uuid, and that is why the sets still compare equal.
    EXPECT_NE(copy.get("src").get_node(), p.get("src").get_node());
    EXPECT_EQ(copy.get("src").get_node()->uuid(), node->uuid());

    ImageParameters assigned;
    assigned.set("old", 0);
    // Assignment replaces the whole content: "old" must be gone, not merged.
    assigned = p;
    EXPECT_EQ(kwargs(assigned), kwargs(p));
    // This assigns the object to itself; clearing the target before reading the source would lose
    // the entries here.
    assigned = *&assigned;
    EXPECT_EQ(kwargs(assigned), kwargs(p));

    ImageParameters moved(std::move(copy));
    EXPECT_EQ(moved, p);
    EXPECT_EQ(moved.serialized_version(), "10.0g");
    // A move takes the entries and the version along, and leaves a source that is empty but can be
    // used again, as `moved` shows below.
    EXPECT_EQ(copy.size(), 0u);  // NOLINT(bugprone-use-after-move): the moved-from state is specified
    EXPECT_EQ(copy.serialized_version(), "");
    EXPECT_EQ(kwargs(copy), "");

    ImageParameters move_assigned;
    move_assigned = std::move(moved);
    EXPECT_EQ(move_assigned, p);
    EXPECT_EQ(moved.size(), 0u);  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(moved.serialized_version(), "");
    moved.set("again", 1);
    EXPECT_EQ(kwargs(moved), "again=1");
}

TEST(ParamMapNodes, CollectsInInsertionOrderAsClones) {
    const auto a = make_node();
    const auto b = make_node();
    const auto c = make_node();
    ImageParameters p;
    // The names sort the other way round, so the order of the result shows that nodes() follows
    // insertion. A list gives its nodes in place, in list order.
    p.set("z_single", a).set("k", 1).set("a_list", V::NodeVector{b, c});
    const auto nodes = p.nodes();
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(nodes[0]->uuid(), a->uuid());
    EXPECT_EQ(nodes[1]->uuid(), b->uuid());
    EXPECT_EQ(nodes[2]->uuid(), c->uuid());
    // The caller gets clones, so it cannot change the stored nodes through this result.
    EXPECT_NE(nodes[0], p.get("z_single").get_node());
    EXPECT_TRUE(ImageParameters().set("k", 1).nodes().empty());
}

TEST(ParamMapNodes, ReplaceNodeWhereverHeld) {
    const auto old_node = make_node("old");
    const auto keep = make_node("keep");
    const auto new_node = make_node("new");
    ImageParameters p;
    // The old node stands twice in one list and once alone, so a replacement that stops at the
    // first match fails.
    p.set("list", V::NodeVector{old_node, keep, old_node})
        .set("single", old_node)
        .set("other", keep)
        .set("untouched", V::NodeVector{keep})
        .set("k", 1);
    const auto untouched_before = p.get("untouched");

    // A clone of the old node is the same node: it has the same id.
    p.replace_node(old_node->clone(), new_node);

    const auto list = p.get("list");
    ASSERT_TRUE(list.is_node_array());
    const auto held = list.get_node_array();
    ASSERT_EQ(held.size(), 3u);
    EXPECT_EQ(held[0]->uuid(), new_node->uuid());
    EXPECT_EQ(held[1]->uuid(), keep->uuid());
    EXPECT_EQ(held[2]->uuid(), new_node->uuid());
    EXPECT_NE(held[0], new_node);  // stored as a clone
    EXPECT_EQ(p.get("single").get_node()->uuid(), new_node->uuid());
    EXPECT_EQ(p.get("other").get_node()->uuid(), keep->uuid());
    EXPECT_EQ(p.get("untouched"), untouched_before);
    EXPECT_EQ(p.get("k"), V(1));

    AutoNamingContext naming;
    // Names are given in the order asked for: new_node becomes img1 and keep img2. The stored
    // clones share their uuids and so their names.
    naming.get_response_names(new_node);
    naming.get_response_names(keep);
    EXPECT_EQ(p.to_kwargs(naming), "list=[img1, img2, img1], single=img1, other=img2, untouched=[img2], k=1");

    // No new node: nothing changes.
    const ImageParameters before = p;
    // A null replacement leaves the set as it was; it does not erase the node.
    p.replace_node(new_node, nullptr);
    EXPECT_EQ(p, before);
}

}  // namespace
