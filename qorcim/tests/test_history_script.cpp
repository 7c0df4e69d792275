// Statement texts of the history script: every node kind, processing
// contexts, both stacking styles, steps with several results, quoted paths,
// the digest and RC-Astro comments, and the line list of a history.
#include "HistoryTestSupport.h"

#include "qorcim/AutoNamingContext.h"
#include "qorcim/EnumManager.h"
#include "qorcim/HistoryScriptLines.h"
#include "qorcim/ImageParameterValue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace historytest;
using lumivex::AutoNamingContext;
using lumivex::ImageParameterValue;
using lumivex::ImageProcessingContext;
using lumivex::SelectionType;
using lumivex::StackEntry;
using lumivex::StackProcessingNode;
using Style = StackProcessingNode::RepresentStyle;
using Lines = std::vector<std::string>;

// Digests are plain text here, algorithm prefix included, and the script repeats them whole. The
// first case of SourceFreeKinds spells this one out inside a raw string instead of using the
// constant, so a change here must be made there too.
const std::string kSha1 = "sha1:a9993e364706816aba3e25717850c26c9cd0d89d";
const std::string kSha256 = "sha256:ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

enum class ScriptShape : std::int32_t { Round = 0, Flat = 1 };
enum class UnlistedShape : std::int32_t { Any = 0 };  // never registered

// Run through a function-local static, so the enum is defined once however often this is called. A
// test that writes a ScriptShape value must call it first, because the expected texts contain the
// registered names.
void register_script_shape() {
    static const bool registered = [] {
        lumivex::EnumManager::define<ScriptShape>("ScriptShape")
            ->add("Round", ScriptShape::Round)
            .add("Flat", ScriptShape::Flat);
        return true;
    }();
    (void)registered;
}

// The defaults matter to the expected texts: a selection that is not reversed and has no blur is
// written without selection_reversed and selection_blur, as the ellipse case shows.
ImageHistoryNode::ContextPtr selection(SelectionType type, lumivex::Rect rect, bool reversed = false, double blur = 0) {
    return std::make_shared<ImageProcessingContext>(type, rect, reversed, blur);
}

std::shared_ptr<lumivex::OpenImageNode> open_with_digest(const std::string& path, const std::string& digest) {
    auto node = open_file(path);
    node->set_digest(digest);
    return node;
}

// The context is null for every stack made here, so the stacking texts hold no mask or selection
// arguments. The entries are taken by value and moved into the node.
Ptr stack(const std::string& name, std::vector<StackEntry> entries, const ImageParameters& p, Style style) {
    return std::make_shared<StackProcessingNode>(name, std::move(entries), p, nullptr, style);
}

struct ScriptCase {
    const char* what;
    // Builds the graph only when its case runs, so each case has nodes of its own. The
    // std::function return type also lets the lambdas return pointers to different node classes,
    // which convert to Ptr.
    std::function<Ptr()> head;
    Lines expected;
};

// Compares whole line lists, so a missing, extra or reordered statement fails as well as a wrong
// text. EXPECT lets the remaining cases run after a mismatch, and numbering starts at img1 again
// for each head.
void expect_scripts(const std::vector<ScriptCase>& cases) {
    for (const auto& c : cases) {
        const Ptr head = c.head();
        EXPECT_EQ(lumivex::history_script_lines(head), c.expected) << c.what;
    }
}

TEST(HistoryScript, SourceFreeKinds) {
    expect_scripts({
        {"opened file with its digest",
         [] { return open_with_digest("/data/m31.fit", kSha1); },
         {R"(img1 = lumivex.io.open("/data/m31.fit")  # sha1:a9993e364706816aba3e25717850c26c9cd0d89d)"}},
        {"opened file without digest, under another operation name, with parameters and a selection",
         [] {
             // The operation name takes the place of "open" in the call. Parameters follow the
             // path in the order they were set (iso before debayer, not alphabetical), then the
             // selection. The C++ path holds single backslashes and the raw string shows them
             // doubled; the integer blur 2 is written as 2.0.
             ImageParameters p;
             p.set("iso", 800).set("debayer", true);
             return std::make_shared<lumivex::OpenImageNode>("import_raw", "C:\\raw\\a.cr2", p,
                                                             selection(SelectionType::BOX, {1, 2, 3, 4}, true, 2));
         },
         {R"(img1 = lumivex.io.import_raw("C:\\raw\\a.cr2", iso=800, debayer=True, )"
          R"(selection=lumivex.SelectionType.BOX, selection_rect=[1, 2, 3, 4], selection_reversed=True, )"
          R"(selection_blur=2.0))"}},
        {"generated image without parameters or context", [] { return gen(); }, {"img1 = lumivex.Image()"}},
        {"generated image with a context and no parameters",
         [] {
             return std::make_shared<lumivex::GenerateImageNode>("Image", ImageParameters{},
                                                                 selection(SelectionType::ELLIPSE, {0, 0, 100, 50}));
         },
         {"img1 = lumivex.Image(selection=lumivex.SelectionType.ELLIPSE, selection_rect=[0, 0, 100, 50])"}},
        {"generated image with parameters",
         [] {
             ImageParameters p;
             p.set("width", 640).set("height", 480).set("planes", 3);
             return gen("Image", p);
         },
         {"img1 = lumivex.Image(width=640, height=480, planes=3)"}},
        {"in-memory data with parameters and a mask",
         [] {
             // The mask hangs on the context and not on a source, yet it is a node of the history:
             // its statement comes first and takes img1, so the head itself becomes img2.
             ImageParameters p;
             p.set("format", "dib");
             return std::make_shared<lumivex::OnMemoryDataNode>("clipboard", p, mask_context(gen("Mask")));
         },
         {"img1 = lumivex.Mask()", R"(img2 = lumivex.clipboard(format="dib", mask=img1))"}},
    });
}

TEST(HistoryScript, ProcessingSteps) {
    expect_scripts({
        {"in-place chain writes its root on both sides, and later steps refer to it by that name",
         [] {
             // An in-place step takes no number of its own. Stretch is img2; crop works on it and
             // is written under img2; flip's source is crop, whose root is still stretch, so it is
             // img2 again. Blur is the next step to need a new name and gets img3, not img5.
             ImageParameters p;
             p.set("left", 5);
             const Ptr stretched = unary("stretch", gen());
             const Ptr cropped = std::make_shared<lumivex::InplaceProcessingNode>("crop", stretched, p, nullptr);
             return unary("blur", inplace("flip", cropped));
         },
         {"img1 = lumivex.Image()", "img2 = lumivex.processing.stretch(img1)",
          "img2 = lumivex.processing.crop(img2, left=5)", "img2 = lumivex.processing.flip(img2)",
          "img3 = lumivex.processing.blur(img2)"}},
        {"in-place step with a reversed mask",
         [] {
             // The mask is written before the source, so it is img1 and the generated image img2.
             // The in-place target follows the source's name, never the mask's.
             auto context = std::make_shared<ImageProcessingContext>(gen("Mask"), true);
             return std::make_shared<lumivex::InplaceProcessingNode>("invert", gen(), ImageParameters{}, context);
         },
         {"img1 = lumivex.Mask()", "img2 = lumivex.Image()",
          "img2 = lumivex.processing.invert(img2, mask=img1, mask_reversed=True)"}},
        {"in-place step without a root",
         [] { return inplace("orphan", nullptr); },
         {"None = lumivex.processing.orphan(None)"}},
        {"one-source step with parameters and a mask and a selection",
         [] {
             // One context can carry a mask and a selection together; the mask is written first.
             // The four rectangle numbers appear as given, the negative one included, and the
             // false reversed flag is left out while the blur of 2.5 is written.
             ImageParameters p;
             p.set("sigma", 1.5);
             auto context = mask_context(gen("Mask"));
             context->set_selection(SelectionType::BOX, {-10, 20, 110, 220}, false, 2.5);
             return unary("blur", gen(), p, context);
         },
         {"img1 = lumivex.Mask()", "img2 = lumivex.Image()",
          "img3 = lumivex.processing.blur(img2, sigma=1.5, mask=img1, selection=lumivex.SelectionType.BOX, "
          "selection_rect=[-10, 20, 110, 220], selection_blur=2.5)"}},
        {"two-source step over two branches of one opened file: the file is opened once, first",
         [] {
             // Both branches must hold this same node pointer, since the case is about one node
             // reached by two ways. The first source is written before the second: dark is img2,
             // flat is img3, and the arguments keep that order.
             const Ptr file = open_file("/d/a.fit");
             return binary("subtract", unary("dark", file), unary("flat", file));
         },
         {R"(img1 = lumivex.io.open("/d/a.fit"))", "img2 = lumivex.processing.dark(img1)",
          "img3 = lumivex.processing.flat(img1)", "img4 = lumivex.processing.subtract(img2, img3)"}},
        {"two-source step with a missing source",
         [] { return binary("op", gen(), nullptr); },
         {"img1 = lumivex.Image()", "img2 = lumivex.processing.op(img1, None)"}},
        {"three-source step with parameters",
         [] {
             // Whole numbers in a list of doubles keep their decimal part (1.0, 2.0). The sources
             // are numbered from first to last, so R, G and B become img1, img2 and img3.
             ImageParameters p;
             p.set("weights", std::vector<double>{0.5, 1.0, 2.0});
             return std::make_shared<lumivex::TernaryProcessingNode>("compose", gen("R"), gen("G"), gen("B"), p,
                                                                     nullptr);
         },
         {"img1 = lumivex.R()", "img2 = lumivex.G()", "img3 = lumivex.B()",
          "img4 = lumivex.processing.compose(img1, img2, img3, weights=[0.5, 1.0, 2.0])"}},
        {"external edit of a step",
         [] { return unary("stretch", open_file("/d/a.fit"))->content_changed(nullptr); },
         {R"(img1 = lumivex.io.open("/d/a.fit"))", "img2 = lumivex.processing.stretch(img1)",
          "img3 = lumivex.processing.external_edit(img2)"}},
    });
}

TEST(HistoryScript, StackingStyles) {
    expect_scripts({
        {"method chain: files as paths, images by name, entries without source as their own calls",
         [] {
             // A stack entry holds its parameters, its source and its method name, in that order.
             // In the chain the source comes first in the call and the parameters after it, as in
             // add("...", weight=0.5). The two opened files go in as paths and get neither a
             // statement nor a number, so the generated image is img1, calibrate img2 and the
             // stack img3.
             ImageParameters weight, sigma, method;
             weight.set("weight", 0.5);
             sigma.set("sigma", 3.0);
             method.set("method", "median");
             return stack("stack",
                          {{{}, open_file("/s/1.fit"), "add"},
                           {weight, open_file("C:\\s\\2.fit"), "add"},
                           {{}, unary("calibrate", gen()), "add"},
                           {sigma, nullptr, "reject"},
                           {{}, nullptr, "finish"}},
                          method, Style::MethodChain);
         },
         {"img1 = lumivex.Image()", "img2 = lumivex.processing.calibrate(img1)",
          R"(img3 = lumivex.stacking.stack(method="median").add("/s/1.fit").add("C:\\s\\2.fit", weight=0.5))"
          R"(.add(img2).reject(sigma=3.0).finish())"}},
        {"source list: files and images in the list, the other entries chained; own parameters not written",
         [] {
             // In this style the method name of an entry with a source ("add") is not written,
             // because the entry goes into the bracketed list. Only the entry without a source
             // becomes a call, .c(k=1). The opened file again takes no number, so the generated
             // image is img1.
             ImageParameters k, own;
             k.set("k", 1);
             own.set("ignored", 1);
             return stack("integrate", {{{}, open_file("/s/A.fit"), "add"}, {{}, gen(), "add"}, {k, nullptr, "c"}}, own,
                          Style::SourceList);
         },
         {"img1 = lumivex.Image()", R"(img2 = lumivex.stacking.integrate(["/s/A.fit", img1]).c(k=1))"}},
        {"method chain without parameters or entries",
         [] { return stack("stack", {}, {}, Style::MethodChain); },
         {"img1 = lumivex.stacking.stack()"}},
        {"source list without entries",
         [] { return stack("stack", {}, {}, Style::SourceList); },
         {"img1 = lumivex.stacking.stack([])"}},
        {"an unknown style writes an empty statement",
         [] {
             // The value matches neither style used in the other cases. The list still has one
             // line for the head, with nothing in it, and the opened file of the entry leaves no
             // trace.
             return stack("stack", {{{}, open_file("/s/1.fit"), "add"}}, {}, static_cast<Style>(5));
         },
         {""}},
    });
}

TEST(HistoryScript, StepsWithSeveralResults) {
    expect_scripts({
        {"one statement names all results; the selections add nothing",
         [] {
             const Ptr split = unary("split", gen());
             // Three results take three numbers at once, img2 to img4, even though the middle one
             // is never used. Selections count from zero, so index 0 is img2 and index 2 is img4,
             // and the combining step continues with img5.
             split->as_tupled(3);
             return binary("combine", select(split, 0), select(split, 2));
         },
         {"img1 = lumivex.Image()", "img2, img3, img4 = lumivex.processing.split(img1)",
          "img5 = lumivex.processing.combine(img2, img4)"}},
        {"a selection as the head writes its step",
         [] {
             const Ptr split = unary("split", gen());
             // The lines end with the statement of the split step. Nothing in them tells which
             // result was selected: index 1 leaves the same text that another index would.
             split->as_tupled(3);
             return select(split, 1);
         },
         {"img1 = lumivex.Image()", "img2, img3, img4 = lumivex.processing.split(img1)"}},
    });
}

TEST(HistoryScript, SavedFilesAndPayloads) {
    expect_scripts({
        {"a step that cannot be re-run is followed by its saved file under the same name",
         [] {
             const Ptr stretched = unary("stretch", open_file("/d/missing.fit"));
             // The saved file is written straight after the step and assigns img2 a second time.
             // When the script runs, blur therefore reads the saved image, and its own text needs
             // no change. The digest comment comes from the saved node, not from the missing file.
             stretched->set_snapshot(open_with_digest("/d/saved.fit", kSha256));
             return unary("blur", stretched);
         },
         {R"(img1 = lumivex.io.open("/d/missing.fit"))", "img2 = lumivex.processing.stretch(img1)",
          R"(img2 = lumivex.io.open("/d/saved.fit")  # )" + kSha256, "img3 = lumivex.processing.blur(img2)"}},
        {"the head's own saved file is left out",
         [] {
             const Ptr stretched = unary("stretch", open_file("/d/missing.fit"));
             // Same graph as above without the later step. No statement follows that would read
             // the saved image, and the list ends with the stretch.
             stretched->set_snapshot(open_file("/d/saved.fit"));
             return stretched;
         },
         {R"(img1 = lumivex.io.open("/d/missing.fit"))", "img2 = lumivex.processing.stretch(img1)"}},
        {"payload digests follow the statements of their nodes; empty ones add nothing",
         [] {
             const Ptr image = gen();
             // A payload digest is a line of its own in the list, directly after the statement it
             // belongs to, unlike a file digest, which ends the statement's line. Blur has none
             // set, so no line follows it.
             image->set_payload_digest(kSha1);
             const Ptr step = unary("stretch", image);
             step->set_payload_digest(kSha256);
             return unary("blur", step);
         },
         {"img1 = lumivex.Image()", "# payload:" + kSha1, "img2 = lumivex.processing.stretch(img1)",
          "# payload:" + kSha256, "img3 = lumivex.processing.blur(img2)"}},
    });
    // A null head gives no lines at all, which differs from the unknown stacking style above,
    // where the list holds one empty line.
    EXPECT_TRUE(lumivex::history_script_lines(nullptr).empty());
}

TEST(HistoryScript, RcAstroVersionComment) {
    // The version ends up in the statement twice: escaped as a normal argument, and once more as
    // text in the trailing comment. The two are made differently. For "2.1", CR, LF, "AI4" the
    // argument shows \\x0d\\x0a, while the comment has two blanks, so it cannot run on into a new
    // line of the script.
    const auto rc = [](const std::string& name, const std::u16string& version) {
        ImageParameters p;
        p.set("rc_astro_version", version).set("strength", 0.9);
        return unary(name, gen(), p);
    };
    // Each case below generates one image first, so the tool's step is img2 in all of them.
    const std::string source = "img1 = lumivex.Image()";
    expect_scripts({
        {"a line break becomes blanks",
         [&] { return rc("rc_astro_nxt", u"2.1\r\nAI4"); },
         {source, R"(img2 = lumivex.processing.rc_astro_nxt(img1, rc_astro_version="2.1\\x0d\\x0aAI4", )"
                  R"(strength=0.9)  # RC-Astro 2.1  AI4)"}},
        {"the low byte of each unit is kept (so U+010A is a line feed, then a blank)",
         [&] { return rc("rc_astro_bxt", u"v1\u00e9 a\u010Ab"); },
         {source, R"(img2 = lumivex.processing.rc_astro_bxt(img1, rc_astro_version="v1\\xe9 a\\u010ab", )"
                  "strength=0.9)  # RC-Astro v1\xE9 a b"}},
        {"a version that is not text writes an empty comment text",
         [] {
             ImageParameters p;
             // The argument is still written as the number 3. The comment keeps its label and the
             // blank after it, so the trailing blank in the expected text is needed.
             p.set("rc_astro_version", 3);
             return unary("rc_astro_sxt", gen(), p);
         },
         {source, "img2 = lumivex.processing.rc_astro_sxt(img1, rc_astro_version=3)  # RC-Astro "}},
        {"no version, no comment",
         [] { return unary("rc_astro_nxt", gen()); },
         {source, "img2 = lumivex.processing.rc_astro_nxt(img1)"}},
        {"another tool name, no comment",
         [&] { return rc("rc_astro_xyz", u"1.0"); },
         {source, R"(img2 = lumivex.processing.rc_astro_xyz(img1, rc_astro_version="1.0", strength=0.9))"}},
        {"only one-source steps carry it",
         [] {
             ImageParameters p;
             // The same tool name and a text version as in cases that do get the comment; the
             // difference is the two-source node. The missing second source is written as None.
             p.set("rc_astro_version", "1.0");
             return binary("rc_astro_nxt", gen(), nullptr, p);
         },
         {source, R"(img2 = lumivex.processing.rc_astro_nxt(img1, None, rc_astro_version="1.0"))"}},
    });
}

TEST(HistoryScript, ParameterValuesOfEveryKind) {
    // Must come before the statement is written, or the ScriptShape values would have no
    // registered names to be written with.
    register_script_shape();
    ImageParameters p;
    // The value kinds differ in the details of their text. A float of 0.1f is written 0.1 and not
    // with the digits of its double value; 1e-5 gets a two-digit exponent. The unregistered enum
    // becomes an empty quoted text, while the value 7 of a registered enum keeps the type name
    // with nothing after the dot. A double quote inside a lone text is escaped, but a text in a
    // list switches to single quotes around it.
    p.set("flag", true)
        .set("i32", -7)
        .set("i64", std::numeric_limits<std::int64_t>::min())
        .set("u32", std::numeric_limits<std::uint32_t>::max())
        .set("u64", std::numeric_limits<std::uint64_t>::max())
        .set("f32", 0.1f)
        .set("f64", 1234567.0)
        .set("whole", -250.0)
        .set("tiny", 1e-5)
        .set("text", u"it's \"q\"")
        .set("node", gen("Dark"))
        .set("shape", ScriptShape::Flat)
        .set("unlisted", UnlistedShape::Any)
        .set("unnamed", static_cast<ScriptShape>(7))
        .set("none", ImageParameterValue())
        .set("bools", std::vector<bool>{true, false})
        .set("ints", std::vector<std::int32_t>{})
        .set("texts", std::vector<std::u16string>{u"a", u"\"b\""})
        .set("nodes", ImageParameterValue::NodeVector{gen("N1"), gen("N2")})
        .set("shapes", ImageParameterValue::from_enum_names("[lumivex.ScriptShape.Round, lumivex.ScriptShape.Flat]"));
    // Numbering runs against the order of setting: N2 is img1, N1 img2, Dark img3, then the source
    // img4 and the head img5. The "nodes" argument still keeps its own order and so reads [img2,
    // img1].
    const Ptr head = unary("measure", gen(), p);
    const Lines lines = lumivex::history_script_lines(head);
    // ASSERT and not EXPECT: the calls to back() and end() - 1 below are undefined on an empty
    // list.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(),
              "img5 = lumivex.processing.measure(img4, flag=True, i32=-7, i64=-9223372036854775808, u32=4294967295, "
              "u64=18446744073709551615, f32=0.1, f64=1234567.0, whole=-250.0, tiny=1e-05, "
              R"(text="it's \"q\"", node=img3, shape=lumivex.ScriptShape.Flat, unlisted="", )"
              R"(unnamed="lumivex.ScriptShape.", none=None, )"
              R"(bools=[True, False], ints=[], texts=["a", '"b"'], nodes=[img2, img1], )"
              "shapes=[lumivex.ScriptShape.Round, lumivex.ScriptShape.Flat])");
    // The nodes among the parameters (listed from the last to the first)
    // and the source are written first.
    EXPECT_EQ(Lines(lines.begin(), lines.end() - 1),
              (Lines{"img1 = lumivex.N2()", "img2 = lumivex.N1()", "img3 = lumivex.Dark()", "img4 = lumivex.Image()"}));
}

// A path is written between double quotes, escaped over its UTF-16 units,
// with every backslash and double quote of the escaped text preceded by a
// backslash. The expected texts are as they stand in the script.
TEST(HistoryScript, QuotedPaths) {
    struct Case {
        const char* what;
        std::string path;  // UTF-8
        std::string written;
    };
    // Escaping comes first and doubling second: a tab becomes \x09, then \\x09. A backslash that
    // already stands before a complete escape pattern is itself escaped to \x5c, otherwise a path
    // with a literal \x09 in it would be written just like one with a tab. With too few hex digits
    // after it, as in \xg1, the backslash is only doubled.
    const Case cases[] = {
        {"plain", "/data/m31.fit", R"("/data/m31.fit")"},
        {"Windows separators doubled", "C:\\data\\m31.fit", R"("C:\\data\\m31.fit")"},
        {"double quote", "/a/\"q\".fit", R"("/a/\"q\".fit")"},
        {"single quote stands as it is", "/a/it's.fit", R"("/a/it's.fit")"},
        {"tab", "a\tb", R"("a\\x09b")"},
        {"DEL", "a\x7f", R"("a\\x7f")"},
        {"e with acute accent", "/d/\xC3\xA9.fit", R"("/d/\\xe9.fit")"},
        {"U+00FE, the last two-digit unit", "\xC3\xBE", R"("\\xfe")"},
        {"U+00FF takes four digits", "\xC3\xBF", R"("\\u00ff")"},
        {"euro sign", "\xE2\x82\xAC", R"("\\u20ac")"},
        {"surrogate pair as one code point", "\xF0\x9F\x98\x80", R"("\\U0001f600")"},
        {"ill-formed UTF-8 is the replacement character", "a\xFF", R"("a\\ufffd")"},
        {"backslash before what reads as an escape", "D:\\x64\\a.fit", R"("D:\\x5cx64\\a.fit")"},
        {"backslash before u and four hex digits", "D:\\u00ff", R"("D:\\x5cu00ff")"},
        {"backslash before U and eight hex digits", "D:\\U0001f600", R"("D:\\x5cU0001f600")"},
        {"backslash before too few hex digits", "D:\\xg1\\u12", R"("D:\\xg1\\u12")"},
        {"empty", "", R"("")"},
    };
    for (const auto& c : cases) {
        // A new context for each path, so the target is img1 every time and only the quoted text
        // varies.
        AutoNamingContext naming;
        const auto file = open_file(c.path);
        EXPECT_EQ(file->as_script(naming), "img1 = lumivex.io.open(" + c.written + ")") << c.what;
    }
}

TEST(HistoryScript, NamesComeFromTheSharedNamingContext) {
    // Statements written one after the other with one context: targets are
    // numbered when their statement is written; references find them.
    AutoNamingContext naming;
    const Ptr a = gen();
    const Ptr b = unary("stretch", a);
    const Ptr c = inplace("flip", b);
    EXPECT_EQ(a->as_script(naming), "img1 = lumivex.Image()");
    EXPECT_EQ(b->as_script(naming), "img2 = lumivex.processing.stretch(img1)");
    // The in-place step finds the name its root got one statement earlier; the root must therefore
    // be written first with the same context.
    EXPECT_EQ(c->as_script(naming), "img2 = lumivex.processing.flip(img2)");
    EXPECT_EQ(naming.get_name(c), "img2");
    // Written again with the same context: the same names.
    EXPECT_EQ(b->as_script(naming), "img2 = lumivex.processing.stretch(img1)");
    // A reference to a step not yet written is a placeholder.
    AutoNamingContext fresh;
    // With the new context b is the first target and takes img1, because a reference does not use
    // up a number. The placeholder holds the id of the source node, which differs from run to run,
    // so the expected text is built from it.
    EXPECT_EQ(b->as_script(fresh), "img1 = lumivex.processing.stretch(PREDICTION_NODE#" + a->uuid() + ")");
}

}  // namespace
