// Rebuilding history graphs from script lines: node kinds, names and their
// scope, processing contexts, stacking inputs, several results, comments,
// node sharing, and lines that are left out.
#include "HistoryReaderTestSupport.h"

#include "qorcim/ImageHistoryNodes.h"
#include "qorcim/ImageHistoryScriptParser.h"
#include "qorcim/ImageProcessingContext.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

using lumivex::ImageHistoryNode;
using lumivex::ImageHistoryScriptParser;
using lumivex::ImageParameterValue;
using lumivex::Rect;
using lumivex::SelectionType;
using lumivex::StackProcessingNode;
using Ptr = ImageHistoryNode::Ptr;
using Type = ImageHistoryNode::Type;
using Lines = std::vector<std::string>;

class ScriptParser : public readertest::ScriptEnums {
protected:
    // The calls of a test share one parser, so its list of skipped statements describes the latest
    // call only.
    Ptr parse(const Lines& lines) { return parser.parse_statements(lines); }
    ImageHistoryScriptParser parser;
};

// The result is the node current at the end of the text. Comments create none, and neither does a
// step whose source was never bound, so these texts give null.
TEST_F(ScriptParser, NothingToBuildGivesNull) {
    EXPECT_EQ(parser.parse(""), nullptr);
    EXPECT_EQ(parse({"# lumivex history v10.0g id:x", "# just a comment", "#"}), nullptr);
    EXPECT_EQ(parse({"not a statement", "img2 = lumivex.processing.blur(img1)"}), nullptr);
    EXPECT_EQ(parser.remain(), "");
}

// The kind of node follows from the form of the statement: the number of bound sources, whether
// the result reuses the name of its source, and the scope the operation is called in.
TEST_F(ScriptParser, NodeKindsFromStatementForms) {
    struct Case {
        Lines lines;
        Type head;
        std::string name;
        std::size_t sources;
    };
    // The two invert rows differ only in the result name: writing to img1 again makes an in-place
    // step, a new name makes a unary one.
    const Case cases[] = {
        {{R"(img1 = lumivex.io.open("a.fit"))"}, Type::OpenImage, "open", 0},
        {{R"(img1 = lumivex.io.load_raw("a.cr2"))"}, Type::OpenImage, "load_raw", 0},
        {{"img1 = lumivex.Image(width=4, height=3, planes=1)"}, Type::GenerateImage, "Image", 0},
        // In-memory data is written like a generated image and read as one.
        {{"img1 = lumivex.clipboard()"}, Type::GenerateImage, "clipboard", 0},
        {{"img1 = lumivex.summarize.count(n=1)"}, Type::GenerateImage, "count", 0},
        {{"img1 = lumivex.Image()", "img1 = lumivex.processing.invert(img1)"}, Type::InplaceProcessing, "invert", 1},
        {{"img1 = lumivex.Image()", "img2 = lumivex.processing.invert(img1)"}, Type::UnaryProcessing, "invert", 1},
        {{"img1 = lumivex.Image()", "img2 = lumivex.Image(k=1)", "img3 = lumivex.processing.add(img1, img2)"},
         Type::BinaryProcessing,
         "add",
         2},
        {{"img1 = lumivex.Image()", "img2 = lumivex.Image(k=1)", "img3 = lumivex.Image(k=2)",
          "img4 = lumivex.processing.rgb(img1, img2, img3, w=[1.0, 1.0, 1.0])"},
         Type::TernaryProcessing,
         "rgb",
         3},
        // Two sources in any scope make a two-source step.
        {{"img1 = lumivex.Image()", "img2 = lumivex.Image(k=1)", "img3 = lumivex.diff(img1, img2)"},
         Type::BinaryProcessing,
         "diff",
         2},
        // The receiver form rebinds the receiver.
        {{"a = lumivex.Image()", "a.flip(axis=1)", "b = lumivex.processing.copy(a)"}, Type::UnaryProcessing, "copy", 1},
        {{R"(img1 = lumivex.stacking.average(mode=1).add("a.fit"))"}, Type::StackProcessing, "average", 0},
        {{"img1 = lumivex.stacking.average()"}, Type::StackProcessing, "average", 0},
    };
    for (const auto& c : cases) {
        const Ptr head = parse(c.lines);
        ASSERT_NE(head, nullptr) << c.lines.back();
        EXPECT_EQ(head->type(), c.head) << c.lines.back();
        EXPECT_EQ(head->name(), c.name) << c.lines.back();
        // The stacking row with an opened file still expects 0, because that input is kept among
        // the node's entries and is not counted as a dependency here.
        EXPECT_EQ(head->depend_count(), c.sources) << c.lines.back();
    }

    // The table looks at the head alone. Here the receiver step is reached through its user: "a"
    // must now mean the flip, not the Image it was bound to first.
    const Ptr receiver = parse({"a = lumivex.Image()", "a.flip(axis=1)", "b = lumivex.processing.copy(a)"});
    ASSERT_TRUE(receiver->get_depend(0)->isInplaceProcessingNode());
    EXPECT_EQ(receiver->get_depend(0)->name(), "flip");
    EXPECT_EQ(receiver->get_depend(0)->get_param("axis"), ImageParameterValue(std::int32_t{1}));
}

// Each script starts with a line that makes Image the current node. A line that cannot be built
// must neither replace that node nor stop the reading with an error.
TEST_F(ScriptParser, StatementsThatCannotBeBuiltAreSkipped) {
    struct Case {
        Lines lines;
        std::string head;  // name of the node that stays current
    };
    // The rows cover unbound sources, scopes that do not take the given source, methods on
    // something other than a stacking step, bad receivers, invalid escapes, repeated keywords and
    // names used after the footer.
    const Case cases[] = {
        {{"img1 = lumivex.Image()", "img2 = lumivex.processing.blur(img9)"}, "Image"},
        {{"img1 = lumivex.Image()", "img2 = lumivex.processing.add(img1, img9)"}, "Image"},
        {{"img1 = lumivex.Image()", "img2 = lumivex.processing.rgb(img1, img1, img9)"}, "Image"},
        {{"img1 = lumivex.Image()", "img2 = lumivex.summarize.count(img1)"}, "Image"},
        {{"img1 = lumivex.Image()", "img2 = lumivex.other(img1)"}, "Image"},
        {{"img1 = lumivex.Image()", "img2 = lumivex.Image().chained(k=1)"}, "Image"},
        {{"img1 = lumivex.Image()", "nobody.flip(axis=1)"}, "Image"},  // the receiver is bound to nothing
        {{"img1 = lumivex.Image()", "a.b.flip()"}, "Image"},
        {{"img1 = lumivex.Image()", "lumivex.flip()"}, "Image"},
        // An escape beyond the last code point leaves the whole line out.
        {{"img1 = lumivex.Image()", R"(img2 = lumivex.io.open("\\Uffffffff.fit"))"}, "Image"},
        {{"img1 = lumivex.Image()", R"(img2 = lumivex.processing.label(img1, t="\\U00110000"))"}, "Image"},
        // A keyword given twice, which Python refuses, leaves the whole line
        // out, whichever call of it repeats the keyword.
        {{"img1 = lumivex.Image()", "img2 = lumivex.processing.blur(img1, radius=1.0, radius=2.0)"}, "Image"},
        {{"img1 = lumivex.Image()", "img2 = lumivex.stacking.average().add(img1, w=1.0).add(img1, w=1.0, w=2.0)"},
         "Image"},
        // A stacking step cannot have several results.
        {{"img1 = lumivex.Image()", "img2, img3 = lumivex.stacking.average()"}, "Image"},
        // After the footer, the names of the block are gone.
        {{"img1 = lumivex.Image()", "# end lumivex history id:x", "img2 = lumivex.processing.blur(img1)"}, "Image"},
    };
    for (const auto& c : cases) {
        const Ptr head = parse(c.lines);
        ASSERT_NE(head, nullptr) << c.lines.back();
        EXPECT_EQ(head->name(), c.head) << c.lines.back();
    }
    // Each of them is named among the statements left out.
    (void)parse({"img1 = lumivex.Image()", "img2 = lumivex.processing.blur(img1, radius=1.0, radius=None)"});
    // The repeated keyword has None as its second value, so the repetition alone is enough to
    // refuse the line, whatever the values are.
    ASSERT_EQ(parser.skipped().size(), 1u);
    EXPECT_EQ(parser.skipped()[0].statement, "img2 = lumivex.processing.blur(img1, radius=1.0, radius=None)");
    // The message is compared in full, so a change to its wording in the parser has to be made
    // here as well.
    EXPECT_EQ(parser.skipped()[0].reason, "文として読み取れません");
    // A skipped statement binds nothing: a later use of its name is skipped too.
    const Ptr head = parse({"img1 = lumivex.Image()", R"(img2 = lumivex.processing.blur(img1, t="\\U00110000"))",
                            "img3 = lumivex.processing.sharpen(img2)", "img4 = lumivex.processing.sharpen(img1)"});
    EXPECT_EQ(head->name(), "sharpen");
    // Two lines call sharpen. The source tells them apart: the one using img2 was skipped because
    // img2 was never bound, so the head is the one that reads img1.
    EXPECT_EQ(head->get_depend(0)->name(), "Image");
}

TEST_F(ScriptParser, ParametersAndOperationName) {
    // The positional img1 becomes the source of the step, while the keywords become parameters
    // whose type follows from how each value is written.
    const Ptr head = parse({"img1 = lumivex.Image()",
                            "x = lumivex.processing.unsharp_masking(img1, radius=2.5, threshold=3, n=4294967296, "
                            "e=, t='', f=img1)"});
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->name(), "unsharp_masking");
    EXPECT_EQ(head->get_param("radius"), ImageParameterValue(2.5));
    EXPECT_EQ(head->get_param("threshold"), ImageParameterValue(std::int32_t{3}));
    // 4294967296 is 2 to the power of 32 and does not fit into 32 bits, so the value is held as a
    // 64-bit integer, unlike the 3 above.
    EXPECT_EQ(head->get_param("n"), ImageParameterValue(std::int64_t{4294967296LL}));
    EXPECT_EQ(head->get_param("e"), ImageParameterValue(u""));  // an older writer's unnamed enum value
    EXPECT_EQ(head->get_param("t"), ImageParameterValue(u""));
    ASSERT_TRUE(head->get_param("f").is_node());
    // A node given by keyword is the same node as the positional source, found through the same
    // name, and is stored as a parameter without replacing that source.
    EXPECT_EQ(head->get_param("f").get_node()->uuid(), head->get_depend(0)->uuid());
    // No mask or selection keyword was given, so the step has no context at all, not an empty one.
    EXPECT_EQ(head->context(), nullptr);
}

// A value that is no number this program holds stays with its step, which
// is built and not skipped: Python's infinity for a float beyond the largest
// double, the text of an integer beyond 64 bits, of a number Python refuses,
// of arithmetic, of a name that nothing bound and of an enum name of no
// registered value; the floats that a list of integers and floats equals;
// None, as the null value. The step's definitions refuse the texts by name
// when it runs, and None where they do not take it.
TEST_F(ScriptParser, ValuesThatAreNoNumberHeldStayWithTheirStep) {
    // One statement carries the odd values together, so a single value that made the parser refuse
    // the line would fail every check below.
    const Ptr head =
        parse({"img1 = lumivex.Image()",
               "img2 = lumivex.processing.gaussian_filter(img1, radius=1e400, a=-1E999, "
               "n=99999999999999999999, b=1__0, c=0x, d=1e, e=1+2, f=2 * img1, g=nobody, "
               "h=lumivex.SelectionType.NOTHING, i=[img1, nobody], j=[1, 2.5], l=lumivex.SelectionType., o=None)"});
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->name(), "gaussian_filter");
    // Being built is not enough: the step must not be noted as skipped either.
    EXPECT_TRUE(parser.skipped().empty());
    const double inf = std::numeric_limits<double>::infinity();
    // The largest double is about 1.8e308, so 1e400 overflows to infinity, and -1E999 overflows to
    // the negative one.
    EXPECT_EQ(head->get_param("radius"), ImageParameterValue(inf));
    EXPECT_EQ(head->get_param("a"), ImageParameterValue(-inf));
    // Twenty nines exceed even the unsigned 64-bit maximum of 18446744073709551615, so the digits
    // stay as text and no value is rounded.
    EXPECT_EQ(head->get_param("n"), ImageParameterValue(u"99999999999999999999"));
    // Python allows single underscores between digits but not two in a row, so this is no number
    // and its spelling is kept.
    EXPECT_EQ(head->get_param("b"), ImageParameterValue(u"1__0"));
    EXPECT_EQ(head->get_param("c"), ImageParameterValue(u"0x"));
    EXPECT_EQ(head->get_param("d"), ImageParameterValue(u"1e"));
    EXPECT_EQ(head->get_param("e"), ImageParameterValue(u"1+2"));
    EXPECT_EQ(head->get_param("f"), ImageParameterValue(u"2 * img1"));
    EXPECT_EQ(head->get_param("g"), ImageParameterValue(u"nobody"));
    EXPECT_EQ(head->get_param("h"), ImageParameterValue(u"lumivex.SelectionType.NOTHING"));
    // One unbound name turns the whole list into text, although img1 is bound; the list is not
    // shortened to the names that are known.
    EXPECT_EQ(head->get_param("i"), ImageParameterValue(u"[img1, nobody]"));
    // The integer 1 is widened to 1.0, so the mixed list becomes a plain array of doubles.
    EXPECT_EQ(head->get_param("j"), ImageParameterValue(std::vector<double>{1.0, 2.5}));
    EXPECT_EQ(head->get_param("l"), ImageParameterValue(u"lumivex.SelectionType."));
    // Presence is checked before the value, which shows that None was stored as a null value and
    // that the keyword was not dropped.
    EXPECT_TRUE(head->has_param("o"));
    EXPECT_TRUE(head->get_param("o").is_null());
}

// Mask keywords and selection keywords are taken as groups. A group becomes part of the context
// only if its values fit; otherwise its keywords stay ordinary parameters of the step, and the
// step is still built.
TEST_F(ScriptParser, ProcessingContexts) {
    struct Case {
        const char* keywords;
        bool has_context;
        bool has_mask;
        bool mask_reversed;
        SelectionType shape;
        Rect rect;
        bool selection_reversed;
        double blur;
        // The keywords expected to remain, in alphabetical order and not in the order written:
        // selection_blur is listed before selection_rect even where the script has it last.
        std::vector<std::string> left_as_parameters;
    };
    // In rows without a context the remaining fields are only fillers, since the loop stops before
    // it reads them. An integer blur such as 2 is accepted and compared as 2.0.
    const Case cases[] = {
        {"mask=m", true, true, false, SelectionType::NONE, {}, false, 0, {}},
        {"mask=m, mask_reversed=True", true, true, true, SelectionType::NONE, {}, false, 0, {}},
        {"mask=3", false, false, false, SelectionType::NONE, {}, false, 0, {"mask"}},
        {"mask_reversed=True", false, false, false, SelectionType::NONE, {}, false, 0, {"mask_reversed"}},
        {"selection=lumivex.SelectionType.BOX, selection_rect=[0, 0, 100, 50]",
         true,
         false,
         false,
         SelectionType::BOX,
         {0, 0, 100, 50},
         false,
         0.0,
         {}},
        {"selection=lumivex.SelectionType.ELLIPSE, selection_rect=[-5, 0, 7, -1], selection_reversed=True, "
         "selection_blur=2.0",
         true,
         false,
         false,
         SelectionType::ELLIPSE,
         {-5, 0, 7, -1},
         true,
         2.0,
         {}},
        {"selection=lumivex.SelectionType.BOX, selection_rect=[0, 0, 1, 1], selection_blur=2",
         true,
         false,
         false,
         SelectionType::BOX,
         {0, 0, 1, 1},
         false,
         2.0,
         {}},
        {"selection=lumivex.SelectionType.BOX, selection_rect=[0, 0, 100]",
         false,
         false,
         false,
         SelectionType::NONE,
         {},
         false,
         0,
         {"selection", "selection_rect"}},
        {"selection_rect=[0, 0, 1, 1]", false, false, false, SelectionType::NONE, {}, false, 0, {"selection_rect"}},
        // A text where a flag or the blur goes: the keywords stay whole.
        {"selection=lumivex.SelectionType.BOX, selection_rect=[0, 0, 1, 1], selection_blur=1+2",
         false,
         false,
         false,
         SelectionType::NONE,
         {},
         false,
         0,
         {"selection", "selection_blur", "selection_rect"}},
        {"selection=lumivex.SelectionType.BOX, selection_rect=[0, 0, 1, 1], selection_reversed=1__0",
         false,
         false,
         false,
         SelectionType::NONE,
         {},
         false,
         0,
         {"selection", "selection_rect", "selection_reversed"}},
        {"mask=m, mask_reversed=0x", false, false, false, SelectionType::NONE, {}, false, 0, {"mask", "mask_reversed"}},
        // None, or a list, where a flag or the blur goes is no flag or blur:
        // the keywords stay whole.
        {"mask=m, mask_reversed=None",
         false,
         false,
         false,
         SelectionType::NONE,
         {},
         false,
         0,
         {"mask", "mask_reversed"}},
        {"mask=None", false, false, false, SelectionType::NONE, {}, false, 0, {"mask"}},
        {"selection=lumivex.SelectionType.BOX, selection_rect=[0, 0, 1, 1], selection_reversed=None",
         false,
         false,
         false,
         SelectionType::NONE,
         {},
         false,
         0,
         {"selection", "selection_rect", "selection_reversed"}},
        {"selection=lumivex.SelectionType.BOX, selection_rect=[0, 0, 1, 1], selection_blur=None",
         false,
         false,
         false,
         SelectionType::NONE,
         {},
         false,
         0,
         {"selection", "selection_blur", "selection_rect"}},
        {"selection=lumivex.SelectionType.BOX, selection_rect=[0, 0, 1, 1], selection_blur=[2.0]",
         false,
         false,
         false,
         SelectionType::NONE,
         {},
         false,
         0,
         {"selection", "selection_blur", "selection_rect"}},
        {"selection=None, selection_rect=[0, 0, 1, 1]",
         false,
         false,
         false,
         SelectionType::NONE,
         {},
         false,
         0,
         {"selection", "selection_rect"}},
        // A rectangle of five numbers is no rectangle, as one of three is not.
        {"selection=lumivex.SelectionType.BOX, selection_rect=[0, 0, 100, 50, 7]",
         false,
         false,
         false,
         SelectionType::NONE,
         {},
         false,
         0,
         {"selection", "selection_rect"}},
        // A flag Python writes as 1 or 0 is that flag; any other number is
        // no flag, and the keywords stay whole.
        {"mask=m, mask_reversed=1", true, true, true, SelectionType::NONE, {}, false, 0, {}},
        {"mask=m, mask_reversed=0", true, true, false, SelectionType::NONE, {}, false, 0, {}},
        {"mask=m, mask_reversed=2", false, false, false, SelectionType::NONE, {}, false, 0, {"mask", "mask_reversed"}},
        {"mask=m, mask_reversed=-1", false, false, false, SelectionType::NONE, {}, false, 0, {"mask", "mask_reversed"}},
        {"mask=m, mask_reversed=1.0",
         false,
         false,
         false,
         SelectionType::NONE,
         {},
         false,
         0,
         {"mask", "mask_reversed"}},
        {"mask=m, mask_reversed=\"yes\"",
         false,
         false,
         false,
         SelectionType::NONE,
         {},
         false,
         0,
         {"mask", "mask_reversed"}},
        {"selection_mask=s, selection_mask_reversed=2",
         false,
         false,
         false,
         SelectionType::NONE,
         {},
         false,
         0,
         {"selection_mask", "selection_mask_reversed"}},
        {"selection=lumivex.SelectionType.BOX, selection_rect=[0, 0, 1, 1], selection_reversed=1",
         true,
         false,
         false,
         SelectionType::BOX,
         {0, 0, 1, 1},
         true,
         0.0,
         {}},
        {"selection=lumivex.SelectionType.BOX, selection_rect=[0, 0, 1, 1], selection_reversed=3",
         false,
         false,
         false,
         SelectionType::NONE,
         {},
         false,
         0,
         {"selection", "selection_rect", "selection_reversed"}},
        // Both masks: the later key wins, each with its own flag.
        {"selection_mask=s, selection_mask_reversed=True, mask=m",
         true,
         true,
         false,
         SelectionType::NONE,
         {},
         false,
         0,
         {}},
        {"mask=m, mask_reversed=True, selection=lumivex.SelectionType.BOX, selection_rect=[10, 20, 110, 220], "
         "selection_blur=2.5, other=1",
         true,
         true,
         true,
         SelectionType::BOX,
         {10, 20, 110, 220},
         false,
         2.5,
         {"other"}},
    };
    for (const auto& c : cases) {
        // The two possible masks differ in k, 1 for m and 2 for s, so the check further down can
        // tell which of them ended up in the context.
        const Ptr head = parse({"m = lumivex.Image(k=1)", "s = lumivex.Image(k=2)", "img1 = lumivex.Image()",
                                std::string("img2 = lumivex.processing.op(img1, ") + c.keywords + ")"});
        ASSERT_NE(head, nullptr) << c.keywords;
        // Context keywords that do not fit must not cost the step itself; if it were skipped, the
        // head would be an Image node instead.
        ASSERT_EQ(head->name(), "op") << c.keywords;
        std::vector<std::string> keys;
        for (const auto& k : head->params().keys()) keys.push_back(k);
        // Checked before the context, so each row shows both sides: keywords taken up are gone
        // from the parameters, and refused ones are still there.
        EXPECT_EQ(keys, c.left_as_parameters) << c.keywords;
        const auto context = head->context();
        ASSERT_EQ(context != nullptr, c.has_context) << c.keywords;
        // Without a context there is nothing more to compare, and the lines below would read
        // through a null pointer.
        if (!context) continue;
        EXPECT_EQ(context->mask() != nullptr, c.has_mask) << c.keywords;
        if (context->mask()) {
            // Each row that ends with a mask expects m. In the row with both masks, s comes first
            // and must be replaced by the later m.
            EXPECT_EQ(context->mask()->get_param("k"), ImageParameterValue(std::int32_t{1})) << c.keywords;
        }
        // In the row with both masks this must be false: the reversed flag belongs to s and does
        // not pass to m when m takes its place.
        EXPECT_EQ(context->is_mask_reversed(), c.mask_reversed) << c.keywords;
        EXPECT_EQ(context->selection_type(), c.shape) << c.keywords;
        // The rectangle, the flag and the blur are compared only where a shape is set, because a
        // context with just a mask has no selection they could describe.
        if (c.shape != SelectionType::NONE) {
            EXPECT_EQ(context->selection_rect(), c.rect) << c.keywords;
            EXPECT_EQ(context->is_selection_reversed(), c.selection_reversed) << c.keywords;
            // An exact comparison is fine here, since 0, 2.0 and 2.5 have exact binary forms.
            EXPECT_EQ(context->selection_blur(), c.blur) << c.keywords;
        }
    }
}

// A path passes two steps of decoding: first the quoting of the script text, then the escapes for
// characters written as codes. The comment after the statement gives the digest only if it has the
// form of one.
TEST_F(ScriptParser, OpenedFilesPathsAndDigests) {
    struct Case {
        const char* line;
        std::string path;  // UTF-8
        std::string digest;
    };
    // The row with x5c shows that decoding runs once: the code turns into a backslash, and the
    // backslash followed by x64 that this produces stays as it is and does not become a "d". In
    // another row e9 becomes the two UTF-8 bytes c3 a9.
    const Case cases[] = {
        {R"(img1 = lumivex.io.open("C:\\data\\m42.fit")  # sha1:0123)", "C:\\data\\m42.fit", "sha1:0123"},
        {R"(img1 = lumivex.io.open("a.fit")  # sha256:ab)", "a.fit", "sha256:ab"},
        {R"(img1 = lumivex.io.open("a.fit")  # something else)", "a.fit", ""},
        {R"(img1 = lumivex.io.open("say \"x\"\\x09.fit"))", "say \"x\"\t.fit", ""},
        {R"(img1 = lumivex.io.open("caf\\xe9\\u65e5\\U0001f600"))", "caf\xc3\xa9\xe6\x97\xa5\xf0\x9f\x98\x80", ""},
        {R"(img1 = lumivex.io.open("D:\\x5cx64\\a.fit"))", "D:\\x64\\a.fit", ""},
        {R"(img1 = lumivex.io.open("run=3/a.fit"))", "run=3/a.fit", ""},
        {R"(img1 = lumivex.io.open(""))", "", ""},
        {"img1 = lumivex.io.open(raw_name)", "raw_name", ""},  // not quoted: taken as written
    };
    for (const auto& c : cases) {
        const Ptr head = parse({c.line});
        ASSERT_NE(head, nullptr) << c.line;
        const auto open = head->asOpenImageNode();
        ASSERT_NE(open, nullptr) << c.line;
        // The stored text of the path is compared, so backslashes and the bytes of non-ASCII
        // characters have to match exactly.
        EXPECT_EQ(open->input_file().native(), c.path) << c.line;
        // An unrelated comment must give an empty digest; it is not an error and does not affect
        // the opened path.
        EXPECT_EQ(open->digest(), c.digest) << c.line;
    }
}

// A bound name that is opened again means that the step's result was saved. The file is attached
// to the step, and the name goes on meaning the step, so the history before the save is not lost.
TEST_F(ScriptParser, OpeningUnderABoundNameAttachesASnapshot) {
    const Ptr head = parse({R"(img1 = lumivex.io.open("a.fit"))", "img2 = lumivex.processing.blur(img1)",
                            R"(img2 = lumivex.io.open("saved.fit"))", "img3 = lumivex.processing.sharpen(img2)"});
    ASSERT_NE(head, nullptr);
    const Ptr blur = head->get_depend(0);
    // If the name had moved to the opened file, the source of sharpen would be that file and the
    // blur would be missing from the graph.
    ASSERT_EQ(blur->name(), "blur");  // the name stayed with the step
    ASSERT_NE(blur->snapshot(), nullptr);
    EXPECT_EQ(blur->snapshot()->input_file(), "saved.fit");

    // The opened file is the current node right after that statement.
    const Ptr last = parse({R"(img1 = lumivex.io.open("a.fit"))", "img2 = lumivex.processing.blur(img1)",
                            R"(img2 = lumivex.io.open("saved.fit"))"});
    ASSERT_TRUE(last->isOpenImageNode());
    EXPECT_EQ(last->asOpenImageNode()->input_file(), "saved.fit");
}

// Sharing works upwards from the files: both opens become one node, so the two blurs have the same
// source and parameters and become one node as well.
TEST_F(ScriptParser, EqualStepsAreShared) {
    const Ptr head =
        parse({R"(img1 = lumivex.io.open("a.fit"))", R"(img2 = lumivex.io.open("a.fit"))",
               "img3 = lumivex.processing.blur(img1, r=1.0)", "img4 = lumivex.processing.blur(img2, r=1.0)",
               "img5 = lumivex.processing.add(img3, img4)"});
    ASSERT_NE(head, nullptr);
    // The addresses are compared, because two separate nodes with equal content would not show any
    // sharing.
    EXPECT_EQ(head->get_depend(0).get(), head->get_depend(1).get());
    EXPECT_TRUE(head->get_depend(0)->get_depend(0)->isOpenImageNode());

    // The second open is shared: its name and the current node are the
    // first node (which alone carries the payload digest).
    const Ptr first =
        parse({R"(img1 = lumivex.io.open("a.fit"))", "# payload:sha1:p", R"(img2 = lumivex.io.open("a.fit"))"});
    ASSERT_NE(first, nullptr);
    // The payload line comes before the second open. If that open had made a node of its own, the
    // head would be the new node, with no payload digest.
    EXPECT_EQ(first->payload_digest(), "sha1:p");

    // Different parameters, digests or kinds are not shared.
    const Ptr apart =
        parse({R"(img1 = lumivex.io.open("a.fit")  # sha1:aa)", R"(img2 = lumivex.io.open("a.fit")  # sha1:bb)",
               "img3 = lumivex.processing.add(img1, img2)"});
    // The path is the same, but the differing digests say that the contents were not, so the two
    // files must stay apart.
    EXPECT_NE(apart->get_depend(0).get(), apart->get_depend(1).get());
    const Ptr generated =
        parse({"img1 = lumivex.Image()", "img2 = lumivex.Image()", "img3 = lumivex.processing.add(img1, img2)"});
    // Generated images are not shared even when they are written identically; each statement
    // stands for an image of its own.
    EXPECT_NE(generated->get_depend(0).get(), generated->get_depend(1).get());
}

// Inputs come either from chained add calls or from a list given to the stacking call, and the
// node remembers which form was used. Inputs that cannot be resolved are left out and noted, while
// the statement is still built.
TEST_F(ScriptParser, StackingInputs) {
    const Ptr chain = parse({R"(img1 = lumivex.io.open("b.fit"))", "img2 = lumivex.processing.blur(img1)",
                             R"(img3 = lumivex.stacking.average(mode=1).add("a.fit", weight=2.0).add(img2).add(nobody))"
                             R"(.add().reject(sigma=3.0).normalize().add(k=1))"});
    ASSERT_NE(chain, nullptr);
    const auto stack = chain->asStackProcessingNode();
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->style(), StackProcessingNode::RepresentStyle::MethodChain);
    EXPECT_EQ(stack->get_param("mode"), ImageParameterValue(std::int32_t{1}));
    const auto& e = stack->entries();
    // Seven calls follow average. The add of an unbound name and the add without arguments are
    // dropped, which leaves 7 - 2 = 5 entries.
    ASSERT_EQ(e.size(), 5u);
    EXPECT_EQ(e[0].text, "add");
    ASSERT_TRUE(e[0].source && e[0].source->isOpenImageNode());
    // A quoted text given to add turns into a node that opens this file, without an open statement
    // of its own in the script.
    EXPECT_EQ(e[0].source->asOpenImageNode()->input_file(), "a.fit");
    EXPECT_EQ(e[0].params.get("weight"), ImageParameterValue(2.0));
    ASSERT_TRUE(e[1].source);
    EXPECT_EQ(e[1].source->name(), "blur");
    // reject follows directly after the two inputs: the dropped calls leave no empty entries, and
    // the rest keep their order.
    EXPECT_EQ(e[2].text, "reject");
    EXPECT_EQ(e[2].source, nullptr);
    EXPECT_EQ(e[2].params.get("sigma"), ImageParameterValue(3.0));
    EXPECT_EQ(e[3].text, "normalize");
    EXPECT_EQ(e[3].params.size(), 0u);
    EXPECT_EQ(e[4].text, "add");  // an "add" of keywords only has no source
    EXPECT_EQ(e[4].source, nullptr);
    // The inputs left out are named, each once, with the statement kept.
    const std::string chained = R"(img3 = lumivex.stacking.average(mode=1).add("a.fit", weight=2.0).add(img2))"
                                R"(.add(nobody).add().reject(sigma=3.0).normalize().add(k=1))";
    const auto& chainNotes = parser.skipped();
    // The notes follow the order of the calls, so the unbound name comes before the empty add. The
    // last add, which has a keyword but no source, is kept and gets no note.
    ASSERT_EQ(chainNotes.size(), 2u);
    EXPECT_EQ(chainNotes[0].statement, chained);
    EXPECT_EQ(chainNotes[0].reason, "入力 nobody は履歴にない名前なので入力にしません");
    EXPECT_EQ(chainNotes[1].statement, chained);
    EXPECT_EQ(chainNotes[1].reason, "入力を名指さない add() は入力にしません");

    const Ptr list = parse({R"(img1 = lumivex.io.open("b.fit"))", "img2 = lumivex.processing.blur(img1)",
                            R"(img3 = lumivex.stacking.median(["a.fit", img2, nobody]).c(k=1))"});
    ASSERT_NE(list, nullptr);
    const auto listed = list->asStackProcessingNode();
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(listed->style(), StackProcessingNode::RepresentStyle::SourceList);
    // Two of the three listed inputs can be resolved, and the method c called after the list adds
    // the third entry.
    ASSERT_EQ(listed->entries().size(), 3u);
    EXPECT_EQ(listed->entries()[0].source->asOpenImageNode()->input_file(), "a.fit");
    EXPECT_EQ(listed->entries()[1].source->name(), "blur");
    EXPECT_EQ(listed->entries()[2].text, "c");
    EXPECT_EQ(listed->entries()[2].params.get("k"), ImageParameterValue(std::int32_t{1}));
    // One note, not three: the two notes of the chain above are gone because each parse starts its
    // own list.
    ASSERT_EQ(parser.skipped().size(), 1u);
    EXPECT_EQ(parser.skipped()[0].statement, R"(img3 = lumivex.stacking.median(["a.fit", img2, nobody]).c(k=1))");
    EXPECT_EQ(parser.skipped()[0].reason, "入力 nobody は履歴にない名前なので入力にしません");

    // Every input bound: no note.
    ASSERT_NE(parse({R"(img1 = lumivex.io.open("b.fit"))", R"(img2 = lumivex.stacking.median(["a.fit", img1]))",
                     R"(img3 = lumivex.stacking.average().add(img1).add("c.fit"))"}),
              nullptr);
    // An empty list is the sign that no input was lost, so names that resolve must not cause a
    // note in either form.
    EXPECT_TRUE(parser.skipped().empty());
}

// Each result name is bound to a selection that points at the shared step and holds the position
// of the name, counted from 0.
TEST_F(ScriptParser, SeveralResults) {
    const Ptr head = parse({R"(img1 = lumivex.io.open("rgb.fit"))", "img2, img3, img4 = lumivex.processing.split(img1)",
                            "img5 = lumivex.processing.add(img4, img2)"});
    ASSERT_NE(head, nullptr);
    ASSERT_EQ(head->name(), "add");
    const auto first = head->get_depend(0)->asTupleSelectionNode();
    const auto second = head->get_depend(1)->asTupleSelectionNode();
    ASSERT_TRUE(first && second);
    // The sources of add are given in the order img4, img2, so the first selection has index 2 and
    // the second index 0.
    EXPECT_EQ(first->tuple_index(), 2u);
    EXPECT_EQ(second->tuple_index(), 0u);
    EXPECT_EQ(first->get_depend(0).get(), second->get_depend(0).get());
    // The count comes from the names on the left side, so it is 3 although img3 is never used.
    EXPECT_EQ(first->get_depend(0)->tuple_count(), 3u);
    EXPECT_EQ(first->get_depend(0)->name(), "split");

    // A step with several results that ends the script is the head itself.
    const Ptr split = parse({R"(img1 = lumivex.io.open("rgb.fit"))", "img2, img3 = lumivex.processing.split(img1)"});
    ASSERT_NE(split, nullptr);
    // The last statement makes the step itself current, not the selection for one of its results,
    // so the caller gets the node that knows the count.
    EXPECT_TRUE(split->isUnaryProcessingNode());
    EXPECT_EQ(split->tuple_count(), 2u);
}

// A header sets the version for the nodes built after it, a payload line applies to the node that
// is current at that moment, and a footer clears the names.
TEST_F(ScriptParser, CommentLinesSteerTheReading) {
    // The first payload line comes before any node and has nothing to attach to; it must be
    // ignored and not saved up for the Image that follows.
    const Ptr head = parse({"# payload:sha1:early", "# lumivex history v10.0g id:0190", "img1 = lumivex.Image(k=1)",
                            "# payload:sha1:0a1b", "# lumivex history vnoblank", "img2 = lumivex.processing.blur(img1)",
                            "# lumivex history v9.1 id:0191", "img3 = lumivex.processing.sharpen(img2)"});
    ASSERT_NE(head, nullptr);
    const Ptr blur = head->get_depend(0);
    const Ptr image = blur->get_depend(0);
    // The payload went to the Image, which was current when the line was read, and the early one
    // did not take its place.
    EXPECT_EQ(image->payload_digest(), "sha1:0a1b");
    EXPECT_EQ(image->serialized_version(), "10.0g");
    // The parameters carry the version too, so it has to be set in both places when a node is
    // built.
    EXPECT_EQ(image->params().serialized_version(), "10.0g");
    EXPECT_EQ(blur->serialized_version(), "10.0g");  // a header without a blank changes nothing
    EXPECT_EQ(blur->payload_digest(), "");
    // The second header changes the version for the sharpen step only; the nodes built before it
    // keep 10.0g.
    EXPECT_EQ(head->serialized_version(), "9.1");

    // The footer forgets names but keeps the version and the current node.
    const Ptr after_footer = parse({"# lumivex history v10.0g id:0190", "img1 = lumivex.Image()",
                                    "# end lumivex history id:0190", "# payload:sha1:ff"});
    ASSERT_NE(after_footer, nullptr);
    EXPECT_EQ(after_footer->payload_digest(), "sha1:ff");
}

TEST_F(ScriptParser, EachCallStartsAfresh) {
    ASSERT_NE(parse({"img1 = lumivex.Image()"}), nullptr);
    // The img1 of the call before is forgotten, so this step has no source and nothing is built,
    // although the same parser is used.
    EXPECT_EQ(parse({"img2 = lumivex.processing.blur(img1)"}), nullptr);
    // The single text mixes both kinds of line ending and has an empty line in it. The blur can
    // only be built if the lines are split correctly and img1 stays bound across them.
    const Ptr head = parser.parse("img1 = lumivex.Image()\r\n\nimg2 = lumivex.processing.blur(img1)\n");
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->name(), "blur");
}

}  // namespace
