// Histories written as HISTORY cards, read back and written again give the
// same cards, byte for byte, and the head read back keeps its id: over every
// node kind, parameter kind, processing context, both stacking styles and
// steps with several results.
#include "HistoryReaderTestSupport.h"
#include "HistoryTestSupport.h"

#include "qorcim/FITSHistoryGenerator.h"
#include "qorcim/FITSHistoryParser.h"
#include "qorcim/ImageHistoryNodes.h"
#include "qorcim/ImageProcessingContext.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace historytest;
using lumivex::FITSHistoryGenerator;
using lumivex::FITSHistoryParser;
using lumivex::ImageParameterValue;
using lumivex::ImageProcessingContext;
using lumivex::Rect;
using lumivex::SelectionType;
using lumivex::StackEntry;
using lumivex::StackProcessingNode;
using Lines = std::vector<std::string>;

std::shared_ptr<ImageProcessingContext> selection(SelectionType shape, Rect r, bool reversed, double blur) {
    return std::make_shared<ImageProcessingContext>(shape, r, reversed, blur);
}

// The digest is set before the node is handed out, so it is already there when a graph using the
// node is written.
Ptr open_with_digest(const std::string& path, const std::string& digest) {
    auto node = open_file(path);
    node->set_digest(digest);
    return node;
}

// The entries are taken by value and moved into the node. Callers pass a named vector, so the node
// gets its own copy.
Ptr stack(const std::string& name, std::vector<StackEntry> entries, const ImageParameters& params,
          StackProcessingNode::RepresentStyle style) {
    return std::make_shared<StackProcessingNode>(name, std::move(entries), params, nullptr, style);
}

// Parameters of every kind whose text reads back as the same text.
ImageParameters every_kind(const Ptr& node_value, const Ptr& other_node) {
    // Infinity and NaN have no plain number form, so they need a written form of their own. NaN
    // also never equals itself, which is one reason the round trip compares texts and not
    // parameter values.
    const double inf = std::numeric_limits<double>::infinity();
    ImageParameters p;
    // The values sit at the edges of their kinds: 5000000000 does not fit 32 bits, 4000000000 fits
    // only the unsigned 32-bit type, and the largest u64 is beyond any signed 64-bit value. In
    // s_escape_like, the backslashes before x64 and u1234 are plain characters that must not be
    // read as escapes, and the last one stands right before the closing quote. The smallest i64 is
    // written as a subtraction because its positive counterpart does not fit a long long.
    p.set("b", true)
        .set("i32", std::int32_t{-7})
        .set("i64", std::int64_t{5000000000LL})
        .set("i64_small", std::int64_t{5})
        .set("u32", std::uint32_t{4000000000u})
        .set("u64", std::numeric_limits<std::uint64_t>::max())
        .set("f32", 0.1f)
        .set("f64", 1e-05)
        .set("f_big", -1.5e+300)
        .set("f_int", 2.0)
        .set("f_inf", inf)
        .set("f_ninf", -inf)
        .set("f_nan", std::numeric_limits<double>::quiet_NaN())
        .set("s_empty", std::u16string())
        .set("s_quotes", std::u16string(u"say \"hi\", it's [ok] = (fine)"))
        .set("s_double", std::u16string(u"say \"hi\""))
        .set("s_escape_like", std::u16string(u"C:\\x64\\u1234\\lib\\"))
        .set("s_text", std::u16string(u"caf\u00e9 \u3042 \U0001F600 \t\x01\x7f"))
        .set("node", node_value)
        .set("cfa", paramtest::Bayer::GBRG)
        .set("bools", std::vector<bool>{true, false})
        .set("i32s", std::vector<std::int32_t>{1, -2, 3})
        .set("i64s", std::vector<std::int64_t>{-9223372036854775807LL - 1, 4294967296LL})
        .set("u32s", std::vector<std::uint32_t>{0, 4294967295u})
        .set("u64s", std::vector<std::uint64_t>{1, 18446744073709551615ULL})
        .set("f32s", std::vector<float>{0.5f, 1e-07f})
        .set("f64s", std::vector<double>{1.0, 2.5, 1e+06, inf})
        .set("strings", std::vector<std::u16string>{u"", u"a, b", u"it's", u"x\"y"})
        .set("nodes", ImageParameterValue::NodeVector{node_value, other_node})
        .set("cfas", ImageParameterValue::from_enum_names("[lumivex.CFAPattern.RGGB, lumivex.CFAPattern.BGGR]"))
        .set("empty_i32s", std::vector<std::int32_t>{})
        .set("empty_strings", std::vector<std::u16string>{});
    return p;
}

// The graph is built when make is called, and what names the case in failure messages.
struct Corpus {
    const char* what;
    std::function<Ptr()> make;
};

// The lambdas capture nothing, so the returned entries stay valid after this function ends. A new
// node or parameter kind is covered by the round trip once a graph using it is added here.
std::vector<Corpus> corpus() {
    std::vector<Corpus> c;
    c.push_back({"every parameter kind, long statements and digests", [] {
                     const Ptr a =
                         open_with_digest("C:\\data\\m42 (1).fit", "sha1:0123456789abcdef0123456789abcdef01234567");
                     // The flat and the dark frame are no sources of a step on the main path. They
                     // reach calibrate only as parameter values, once as a single node and once in
                     // a list, so the writer has to follow parameters as well as dependencies.
                     const Ptr flat = open_file("/data/flat.fit");
                     const Ptr dark = unary("dark_frame", flat);
                     const Ptr b = unary("calibrate", a, every_kind(dark, flat));
                     // Both branches start from the same node a and meet again in blend, so the
                     // graph is a diamond and not a chain.
                     const Ptr c2 = unary("denoise", a, ImageParameters().set("strength", 0.75));
                     return binary("blend", b, c2, ImageParameters().set("alpha", 0.5));
                 }});
    c.push_back(
        {"generated image, in-place steps and a mask", [] {
             ImageParameters size;
             size.set("width", std::int32_t{640}).set("height", std::int32_t{480}).set("planes", std::int32_t{3});
             const Ptr g = gen("Image", size);
             // Two in-place steps follow each other, so one image goes through invert and flip
             // before blur makes a new one.
             const Ptr inverted = inplace("invert", g);
             const Ptr flipped = inplace("flip", inverted);
             // The mask has its own small history, a generated image and a threshold, and is
             // reached only through the context of blur. Its statements have to come before the
             // one that uses it.
             const Ptr mask = unary("threshold", gen("Image"), ImageParameters().set("level", 0.5));
             auto context = std::make_shared<ImageProcessingContext>(mask, true);
             return unary("blur", flipped, ImageParameters().set("radius", 2.5), context);
         }});
    c.push_back({"selections, a mask and a selection together, three sources", [] {
                     const Ptr a = open_file("a.fit");
                     // The two plain selections differ in shape, in the reversed flag and in
                     // having a fractional or a whole blur, 2.5 here and 2 for levels.
                     const Ptr b = unary("unsharp", a, ImageParameters().set("amount", std::int32_t{3}),
                                         selection(SelectionType::BOX, Rect{10, 20, 110, 220}, true, 2.5));
                     // The mask is the same node that curves takes as its source. The selection is
                     // then added to the same context, so one step carries both, with negative
                     // coordinates in the rectangle.
                     auto both = std::make_shared<ImageProcessingContext>(a, false);
                     both->set_selection(SelectionType::ELLIPSE, Rect{-5, 0, 7, -1}, false, 0);
                     const Ptr c2 = unary("curves", a, ImageParameters(), both);
                     const Ptr d = unary("levels", a, ImageParameters(),
                                         selection(SelectionType::ELLIPSE, Rect{0, 0, 100, 50}, false, 2));
                     return ternary("rgb", b, c2, d);
                 }});
    c.push_back({"a generated image with a context and no parameters", [] {
                     const Ptr m = gen("mask_maker", ImageParameters().set("k", std::int32_t{1}));
                     // The generator has no source image and no parameters, so its context is the
                     // only thing that links it to the mask m.
                     const Ptr g = std::make_shared<lumivex::GenerateImageNode>(
                         "gradient", ImageParameters(), std::make_shared<ImageProcessingContext>(m, false));
                     return unary("stretch", unary("crop", g));
                 }});
    c.push_back({"stacking written as a method chain", [] {
                     const Ptr b =
                         unary("debayer", open_file("raw/b.cr2"), ImageParameters().set("cfa", paramtest::Bayer::RGGB));
                     // An entry holds parameters, a source and a method name. Entries with a null
                     // source are steps of the stacking itself, with or without parameters, and
                     // their place among the others has to survive the round trip.
                     std::vector<StackEntry> entries{
                         {ImageParameters().set("weight", 2.0), open_file("lights/a \"1\".fit"), "add"},
                         {ImageParameters(), b, "add"},
                         {ImageParameters().set("sigma", 3.0).set("iterations", std::int32_t{2}), nullptr, "reject"},
                         {ImageParameters(), nullptr, "normalize"},
                     };
                     // The stack has a parameter of its own besides those of its entries, so the
                     // two must not be mixed up when read back.
                     const Ptr s = stack("average", entries, ImageParameters().set("mode", std::int32_t{1}),
                                         StackProcessingNode::RepresentStyle::MethodChain);
                     return unary("stretch", s);
                 }});
    c.push_back({"stacking written as a source list", [] {
                     const Ptr b = unary("align", open_file("b.fit"));
                     // The file names contain a comma and square brackets, characters that also
                     // shape a written list, so they must not be taken for separators. An entry
                     // without a source stands between two sources, which checks that the order is
                     // kept.
                     std::vector<StackEntry> entries{
                         {ImageParameters(), open_file("C:\\lights\\a,1.fit"), "add"},
                         {ImageParameters(), b, "add"},
                         {ImageParameters().set("k", std::int32_t{1}), nullptr, "c"},
                         {ImageParameters(), open_file("[c].fit"), "add"},
                     };
                     const Ptr s =
                         stack("median", entries, ImageParameters(), StackProcessingNode::RepresentStyle::SourceList);
                     return unary("crop", s, ImageParameters().set("rect", std::vector<std::int32_t>{0, 0, 10, 10}));
                 }});
    c.push_back({"a step with several results in the middle", [] {
                     const Ptr a = open_file("rgb.fit");
                     const Ptr split = unary("split_channels", a)->as_tupled(3);
                     // The results are used out of order, 2 before 0, so their indexes have to be
                     // read back and cannot be counted from the order of use.
                     const Ptr added = binary("add", select(split, 2), select(split, 0));
                     // Result 1 is used only as a parameter. All three selections refer to the one
                     // split node.
                     return unary("scale", added, ImageParameters().set("factor", 0.5).set("ref", select(split, 1)));
                 }});
    c.push_back({"a step with several results at the head", [] {
                     const Ptr a = unary("crop", open_file("rgb.fit"));
                     const Ptr split = binary("split_pair", a, gen("Image"))->as_tupled(2);
                     // The head is one result of the step and not the step itself, and result 0 is
                     // used by nothing. The index and the number of results must still come back.
                     return select(split, 1);
                 }});
    c.push_back({"in-memory data, payload digests", [] {
                     const Ptr m = std::make_shared<lumivex::OnMemoryDataNode>(
                         "clipboard", ImageParameters().set("source", std::u16string(u"paste")), nullptr);
                     // The payload digest is set on the in-memory source and on the step after it,
                     // while the head has none, so each digest has to return to its own node.
                     m->set_payload_digest("sha1:00112233445566778899aabbccddeeff00112233");
                     const Ptr b = unary("resize", m, ImageParameters().set("scale", 2.0));
                     b->set_payload_digest("sha1:ffeeddccbbaa99887766554433221100ffeeddcc");
                     return unary("rotate", b, ImageParameters().set("angle", -90.0));
                 }});
    c.push_back(
        {"RC-Astro version comments", [] {
             const Ptr a = open_file("a.fit");
             // The version text holds a line break and a non-ASCII letter, neither of which may
             // stand in a FITS card as it is. A raw line break would also cut a comment line in
             // two.
             const Ptr b = unary(
                 "rc_astro_nxt", a,
                 ImageParameters().set("rc_astro_version", std::u16string(u"2.1\r\nAI4 \u00e9")).set("strength", 0.9));
             return unary("rc_astro_bxt", b, ImageParameters().set("rc_astro_version", std::u16string(u"v1")));
         }});
    c.push_back({"external edits and saved snapshots", [] {
                     const Ptr a = open_file("a.fit");
                     const Ptr f = unary("denoise", a);
                     // content_changed() returns the node to go on with, so sharpen is built on
                     // edited and not on f. set_snapshot() below changes g in place, and blur goes
                     // on using g.
                     const Ptr edited = f->content_changed(open_file("edited.fit"));
                     const Ptr m = std::make_shared<lumivex::OnMemoryDataNode>("capture", ImageParameters(), nullptr);
                     const Ptr g = unary("gamma", m, ImageParameters().set("g", 2.2));
                     g->set_snapshot(open_file("saved/gamma.fit"));
                     return binary("merge", unary("sharpen", edited), unary("blur", g));
                 }});
    c.push_back({"paths of every kind of character", [] {
                     // The text has backslashes before x64, new and tab, which look like escapes,
                     // and then a real tab character before "here". Both kinds of quote occur, so
                     // neither can enclose the path without escaping.
                     const Ptr a =
                         open_file("D:\\x64\\new\\tab\there \"q\" it's =1 caf\u00e9 \u65e5\u672c \U0001F600.fit");
                     // Here the equals sign, brackets, braces and comma are the ones that also
                     // separate arguments in a statement.
                     const Ptr b = open_file("/home/u/run=3/[a](b){c},d.fit");
                     return binary("diff", unary("norm", a), unary("norm2", b));
                 }});
    c.push_back({"two steps from one opened file", [] {
                     // One node feeds two steps directly, the smallest shape in which two
                     // statements depend on the same image.
                     const Ptr a = open_file("a.fit");
                     return binary("compose", unary("left", a), unary("right", a));
                 }});
    return c;
}

class RoundTrip : public readertest::ScriptEnums {};

TEST_F(RoundTrip, WrittenReadAndWrittenAgainIsIdentical) {
    for (const auto& entry : corpus()) {
        const Ptr head = entry.make();
        FITSHistoryGenerator first(FITSHistoryGenerator::FITS_CARD);
        // The ASSERT checks leave the whole test, so a case that cannot be built, parsed or read
        // also stops the cases after it. The EXPECT checks let the remaining cases run.
        ASSERT_TRUE(first.build(head)) << entry.what;

        FITSHistoryParser reader(FITSHistoryParser::FITS_CARD);
        ASSERT_TRUE(reader.parse(first.histories())) << entry.what;
        const Ptr read = reader.node();
        ASSERT_NE(read, nullptr) << entry.what;
        // The second writing starts from the nodes that were read, so the id has to come from the
        // block header; a newly made id would change the header and footer cards as well.
        EXPECT_EQ(read->uuid(), head->uuid()) << entry.what;

        FITSHistoryGenerator again(FITSHistoryGenerator::FITS_CARD);
        ASSERT_TRUE(again.build(read)) << entry.what;
        // A parameter, context or order lost in reading would be missing from the second writing,
        // so comparing the cards checks the writer and the reader together without comparing
        // graphs node by node.
        EXPECT_EQ(again.histories(), first.histories()) << entry.what;

        // Readable texts for a failure message.
        FITSHistoryGenerator raw_first(FITSHistoryGenerator::RAW), raw_again(FITSHistoryGenerator::RAW);
        ASSERT_TRUE(raw_first.build(head)) << entry.what;
        ASSERT_TRUE(raw_again.build(read)) << entry.what;
        EXPECT_EQ(raw_again.histories(), raw_first.histories()) << entry.what;
    }
}

// A value without a written form would leave its keyword empty (no Python)
// and read back as another step: the block is not built at all.
TEST_F(RoundTrip, AnUnregisteredEnumBuildsNoBlock) {
    const Ptr a = open_file("a.fit");
    // The value without a written form sits one step below the head, next to a parameter that
    // could be written. The failure of this one step has to reach build() for the whole graph.
    const Ptr b =
        unary("convert", a, ImageParameters().set("kind", paramtest::Unregistered::B).set("bits", std::int32_t{16}));
    const Ptr head = unary("stretch", b);
    FITSHistoryGenerator writer(FITSHistoryGenerator::FITS_CARD);
    EXPECT_FALSE(writer.build(head));
    // No partial block is left behind: the statements for a.fit and stretch are not handed out
    // either.
    EXPECT_TRUE(writer.histories().empty());

    // So is a registered enumeration whose value has no name.
    const Ptr c = unary("convert", a, ImageParameters().set("kind", paramtest::Bayer::Unnamed));
    EXPECT_FALSE(writer.build(unary("stretch", c)));
    EXPECT_TRUE(writer.histories().empty());
    // The same writer is used again after two failures, so a failed build must leave nothing that
    // spoils the next. GRBG is a named value of the same enumeration, which shows that the missing
    // name caused the refusal and not the type.
    EXPECT_TRUE(
        writer.build(unary("stretch", unary("convert", a, ImageParameters().set("kind", paramtest::Bayer::GRBG)))));
}

}  // namespace
