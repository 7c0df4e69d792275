// The statement reader of the history script: which lines it accepts and
// how it takes them apart, how keyword values are typed, and how quoted
// texts are unescaped.
#include "HistoryReaderTestSupport.h"

#include "qorcim/ImageHistoryNodes.h"
#include "qorcim/ImageHistoryScriptStatementReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using lumivex::ImageHistoryScriptStatementReader;
using lumivex::ImageHistoryScriptTextError;
using lumivex::ImageParameterValue;
using Type = lumivex::ImageParameterValue::Type;

class StatementReader : public readertest::ScriptEnums {
protected:
    ImageHistoryScriptStatementReader reader;
};

struct Fields {
    std::string variable, scope, function, first, second, third;
    std::vector<std::string> keywords;
    std::vector<std::string> methods;  // call names
    std::string comment;
};

TEST_F(StatementReader, AcceptsAndTakesApartTheWrittenForms) {
    struct Case {
        const char* line;
        Fields want;
    };
    const Case cases[] = {
        {"x = lumivex.processing.unsharp_masking(y, radius=2.5, threshold=3)",
         {"x", "lumivex.processing.", "unsharp_masking", "y", "", "", {"radius=2.5", "threshold=3"}, {}, ""}},
        {"img4 = lumivex.processing.blend(img1, img2, img3, alpha=0.5)",
         {"img4", "lumivex.processing.", "blend", "img1", "img2", "img3", {"alpha=0.5"}, {}, ""}},
        {"img1 = lumivex.Image()", {"img1", "lumivex.", "Image", "", "", "", {}, {}, ""}},
        {"img1 = lumivex.summarize.count(img9)", {"img1", "lumivex.summarize.", "count", "img9", "", "", {}, {}, ""}},
        {"x = a.b.c(1)", {"x", "", "a.b.c", "1", "", "", {}, {}, ""}},
        {"a.op(k=1)", {"", "", "a.op", "", "", "", {"k=1"}, {}, ""}},
        {"  img1 = lumivex.Image()  \r", {"img1", "lumivex.", "Image", "", "", "", {}, {}, ""}},
        // The digest comment of an opened file; brackets, commas and
        // apostrophes inside the quoted path keep it one argument.
        {R"(img1 = lumivex.io.open("C:\\a(b),c'[d].fit")  # sha1:0123abcd)",
         {"img1", "lumivex.io.", "open", R"("C:\\a(b),c'[d].fit")", "", "", {}, {}, "sha1:0123abcd"}},
        // A quoted positional text that holds "=" stays positional.
        {R"(img1 = lumivex.io.open("run=3.fit", k=1))",
         {"img1", "lumivex.io.", "open", R"("run=3.fit")", "", "", {"k=1"}, {}, ""}},
        // A comment after the call may hold parentheses.
        {"img2 = lumivex.processing.rc_astro_bxt(img1, rc_astro_version='2.1 (AI4)')  # RC-Astro 2.1 (AI4)",
         {"img2",
          "lumivex.processing.",
          "rc_astro_bxt",
          "img1",
          "",
          "",
          {"rc_astro_version='2.1 (AI4)'"},
          {},
          "RC-Astro 2.1 (AI4)"}},
        // Chained calls, an empty pair of parentheses included; a call that
        // is not recognised is passed over.
        {R"(img3 = lumivex.stacking.average(mode=1).add("a.fit").add(img2, weight=2.0).reject().bad(-x).c(k=1))",
         {"img3", "lumivex.stacking.", "average", "", "", "", {"mode=1"}, {"add", "add", "reject", "c"}, ""}},
        // A keyword of each call once: the calls of a chain may share one.
        {"img3 = lumivex.stacking.average(w=1).add(img1, w=2).add(img2, w=3)",
         {"img3", "lumivex.stacking.", "average", "", "", "", {"w=1"}, {"add", "add"}, ""}},
        {R"(img3 = lumivex.stacking.average(["a.fit", img2]).c(k=1))",
         {"img3", "lumivex.stacking.", "average", R"(["a.fit", img2])", "", "", {}, {"c"}, ""}},
        // Several results.
        {"img2, img3 = lumivex.processing.split(img1)",
         {"img2, img3", "lumivex.processing.", "split", "img1", "", "", {}, {}, ""}},
        // Keyword values that Python reads as arithmetic, or as an infinity.
        {"x = lumivex.processing.gaussian_filter(img1, radius=1+2, k = 2 * -1.5, s=1e400)",
         {"x",
          "lumivex.processing.",
          "gaussian_filter",
          "img1",
          "",
          "",
          {"radius=1+2", "k = 2 * -1.5", "s=1e400"},
          {},
          ""}},
        // Three positional arguments and a fourth item in keyword form.
        {"x = lumivex.op(a, b, c, d=1)", {"x", "lumivex.", "op", "a", "b", "c", {"d=1"}, {}, ""}},
        // Forms of values that the writer produces.
        {"x = lumivex.op(t='', u=\"\", v=[], w=[True, False], s=['a', \"b\"], n=[img1, img2])",
         {"x",
          "lumivex.",
          "op",
          "",
          "",
          "",
          {"t=''", "u=\"\"", "v=[]", "w=[True, False]", "s=['a', \"b\"]", "n=[img1, img2]"},
          {},
          ""}},
        {R"(x = lumivex.op(t="a\"b", f=1e-05, g=-inf, h=nan, e=, c=lumivex.CFAPattern.))",
         {"x",
          "lumivex.",
          "op",
          "",
          "",
          "",
          {R"(t="a\"b")", "f=1e-05", "g=-inf", "h=nan", "e=", "c=lumivex.CFAPattern."},
          {},
          ""}},
        {"x = lumivex.op(e=)", {"x", "lumivex.", "op", "", "", "", {"e="}, {}, ""}},
        // Comment lines.
        {"#", {"", "", "", "", "", "", {}, {}, ""}},
        {"  #   payload:sha1:ab  ", {"", "", "", "", "", "", {}, {}, "payload:sha1:ab"}},
    };
    for (const auto& c : cases) {
        const auto st = reader.parse_statement(c.line);
        ASSERT_TRUE(st.has_value()) << c.line;
        EXPECT_EQ(st->variable, c.want.variable) << c.line;
        EXPECT_EQ(st->scope, c.want.scope) << c.line;
        EXPECT_EQ(st->function, c.want.function) << c.line;
        EXPECT_EQ(st->first_arg, c.want.first) << c.line;
        EXPECT_EQ(st->second_arg, c.want.second) << c.line;
        EXPECT_EQ(st->third_arg, c.want.third) << c.line;
        EXPECT_EQ(st->keywords, c.want.keywords) << c.line;
        std::vector<std::string> methods;
        for (const auto& m : st->methods) methods.push_back(m.name);
        EXPECT_EQ(methods, c.want.methods) << c.line;
        EXPECT_EQ(st->comment, c.want.comment) << c.line;
    }
}

TEST_F(StatementReader, RejectsLinesOutsideTheForm) {
    const char* const lines[] = {
        "",
        "   ",
        "x = lumivex.processing.op(radius=2.5, y)",  // positional after keyword
        "x = lumivex.op(v=1.5E+)",                   // an exponent without digits
        "x = lumivex.op(v=.e5)",                     // a point without digits
        "x = lumivex.op(v=[1, a])",
        "x = lumivex.op(a, b, c, d)",  // four positional arguments
        "x = lumivex.op(img1, )",
        "x = lumivex.op(img1,)",
        "x = lumivex.op(,img1)",
        "x = lumivex.op(k=1,)",
        "x = lumivex.op() junk",
        "x = lumivex.op(",
        "x = lumivex.op(t='a)",
        "x = lumivex.op(t=\"a\\\")",  // the closing quote is escaped
        "x = lumivex.op(v=[1,])",
        "x = lumivex.op(k==1)",
        "x = (img1)",
        "= lumivex.op()",
        "x, = lumivex.op()",
        "img1 = lumivex.io.open(PREDICTION_NODE#0190a4c2-0000-7000-8000-000000000000)",
        "HISTORY   >>> img1 = lumivex.Image()",
        // Names that Python refuses, which a save would write again as they
        // stand: a name that begins with a digit or is a reserved word.
        "x = lumivex.op(1k=3)",
        "x = lumivex.op(class=3)",
        "x = lumivex.op(True=1)",
        "x = lumivex.processing.3d(img1)",
        "x = lumivex.processing.import(img1)",
        "x = lumivex.None(img1)",
        "1x = lumivex.op()",
        "None = lumivex.op()",
        "x, if = lumivex.op()",
        "x = lumivex.stacking.s().3a(k=1)",
        "x = lumivex.stacking.s().lambda(k=1)",
        "x = lumivex.stacking.s().add(\"a.fit\", def=1)",
        // A keyword given twice, which Python refuses: a step could keep
        // only one of its values.
        "x = lumivex.processing.op(img1, radius=1.0, radius=2.0)",
        "x = lumivex.processing.op(img1, radius=1.0, k=2, radius = None)",
        "x = lumivex.stacking.s().add(\"a.fit\", w=1, w=2)",
        "x = lumivex.stacking.s(k=1).add(img1).reject(k=1, n=2, k=3)",
    };
    for (const char* line : lines) EXPECT_FALSE(reader.parse_statement(line).has_value()) << line;
}

TEST_F(StatementReader, TypesKeywordValues) {
    const auto a = paramtest::make_node("A");
    const auto b = paramtest::make_node("B");
    const ImageHistoryScriptStatementReader::NameTable names{{"img1", a}, {"img2", b}};
    const double inf = std::numeric_limits<double>::infinity();

    struct Case {
        std::string text;
        std::optional<ImageParameterValue> want;  // nothing: the argument is not given
    };
    const Case cases[] = {
        {"2.5", ImageParameterValue(2.5)},
        {"-0.125", ImageParameterValue(-0.125)},
        {"1.5e+3", ImageParameterValue(1500.0)},
        {"1e-05", ImageParameterValue(1e-05)},
        {"1e+06", ImageParameterValue(1e+06)},
        {"inf", ImageParameterValue(inf)},
        {"-inf", ImageParameterValue(-inf)},
        {"3", ImageParameterValue(std::int32_t{3})},
        {"-7", ImageParameterValue(std::int32_t{-7})},
        {"007", ImageParameterValue(std::int32_t{7})},
        {"2147483647", ImageParameterValue(std::int32_t{2147483647})},
        {"2147483648", ImageParameterValue(std::int64_t{2147483648LL})},
        {"-2147483649", ImageParameterValue(std::int64_t{-2147483649LL})},
        {"-9223372036854775808", ImageParameterValue(std::numeric_limits<std::int64_t>::min())},
        {"9223372036854775808", ImageParameterValue(std::uint64_t{9223372036854775808ULL})},
        {"18446744073709551615", ImageParameterValue(std::numeric_limits<std::uint64_t>::max())},
        {"[1.0, 2.5]", ImageParameterValue(std::vector<double>{1.0, 2.5})},
        {"[1e-05, inf, -inf]", ImageParameterValue(std::vector<double>{1e-05, inf, -inf})},
        {"[1, -2, 3]", ImageParameterValue(std::vector<std::int32_t>{1, -2, 3})},
        {"[1, 4294967296]", ImageParameterValue(std::vector<std::int64_t>{1, 4294967296LL})},
        {"[1, 18446744073709551615]",
         ImageParameterValue(std::vector<std::uint64_t>{1, std::numeric_limits<std::uint64_t>::max()})},
        {"[]", ImageParameterValue(std::vector<std::int32_t>{})},
        {"[True, False, True]", ImageParameterValue(std::vector<bool>{true, false, true})},
        {"['a', \"b\", '']", ImageParameterValue(std::vector<std::u16string>{u"a", u"b", u""})},
        {"['a,b', \"c]d\"]", ImageParameterValue(std::vector<std::u16string>{u"a,b", u"c]d"})},
        {"[img1, img2]", ImageParameterValue(ImageParameterValue::NodeVector{a, b})},
        // A list of names that nothing bound, or of names of several kinds,
        // is kept as its text.
        {"[img1, True]", ImageParameterValue(u"[img1, True]")},
        {"[img1, unbound]", ImageParameterValue(u"[img1, unbound]")},
        {"[unbound, a.b]", ImageParameterValue(u"[unbound, a.b]")},
        {"'abc'", ImageParameterValue(u"abc")},
        {"''", ImageParameterValue(u"")},
        {"\"\"", ImageParameterValue(u"")},
        {R"("say \"hi\"")", ImageParameterValue(u"say \"hi\"")},
        {R"('say "hi"')", ImageParameterValue(u"say \"hi\"")},
        {R"("it's")", ImageParameterValue(u"it's")},
        {R"("C:\\dir\\x.fit")", ImageParameterValue(u"C:\\dir\\x.fit")},
        // Escapes stand with a doubled backslash; "\x5c" is a backslash that
        // would otherwise read as an escape.
        {R"("caf\\xe9 \\u3042 \\U0001f600")", ImageParameterValue(u"caf\u00e9 \u3042 \U0001F600")},
        {R"("lib\\x5cx64")", ImageParameterValue(u"lib\\x64")},
        {"lumivex.CFAPattern.BGGR", ImageParameterValue::from_enum_name("lumivex.CFAPattern.BGGR")},
        {"[lumivex.CFAPattern.RGGB, lumivex.CFAPattern.GBRG]",
         ImageParameterValue::from_enum_names("[lumivex.CFAPattern.RGGB, lumivex.CFAPattern.GBRG]")},
        // An enum name of no registered value, an enum name cut after its
        // last point and an empty value (an older writer's forms of an enum
        // value without a name), and a name that nothing bound, are kept as
        // their text.
        {"lumivex.CFAPattern.Nonexistent", ImageParameterValue(u"lumivex.CFAPattern.Nonexistent")},
        {"lumivex.Unknown.A", ImageParameterValue(u"lumivex.Unknown.A")},
        {"lumivex.CFAPattern.", ImageParameterValue(u"lumivex.CFAPattern.")},
        {"[lumivex.CFAPattern.RGGB, lumivex.CFAPattern.]",
         ImageParameterValue(u"[lumivex.CFAPattern.RGGB, lumivex.CFAPattern.]")},
        {"[lumivex.CFAPattern.RGGB, lumivex.CFAPattern.X]",
         ImageParameterValue(u"[lumivex.CFAPattern.RGGB, lumivex.CFAPattern.X]")},
        {"", ImageParameterValue(u"")},
        {"True", ImageParameterValue(true)},
        {"False", ImageParameterValue(false)},
        {"img2", ImageParameterValue(b)},
        // Python's None: the null value, which the step's definitions take
        // as the parameter not given or refuse by name.
        {"None", ImageParameterValue()},
        {"unbound", ImageParameterValue(u"unbound")},
        {"a.b", ImageParameterValue(u"a.b")},
        {"img1.x", ImageParameterValue(u"img1.x")},
        // Integers and floats in one list are Python's numbers, read as the
        // floats they equal; an integer that no double equals keeps the list
        // as its text.
        {"[1, 2.5]", ImageParameterValue(std::vector<double>{1.0, 2.5})},
        {"[-1, 0x10, 2.5e0, inf]", ImageParameterValue(std::vector<double>{-1.0, 16.0, 2.5, inf})},
        {"[9007199254740992, 0.5]", ImageParameterValue(std::vector<double>{9007199254740992.0, 0.5})},
        {"[9007199254740993, 0.5]", ImageParameterValue(u"[9007199254740993, 0.5]")},
        {"[18446744073709551616, 0.5]", ImageParameterValue(u"[18446744073709551616, 0.5]")},
        // Python's other forms of numbers, as a history written by a script
        // or by hand holds them.
        {"1e5", ImageParameterValue(1e5)},
        {"1.0e5", ImageParameterValue(1e5)},
        {"2.5e0", ImageParameterValue(2.5)},
        {"1.5E+3", ImageParameterValue(1500.0)},
        {"25E-1", ImageParameterValue(2.5)},
        {".5", ImageParameterValue(0.5)},
        {"-.5", ImageParameterValue(-0.5)},
        {"5.", ImageParameterValue(5.0)},
        {"1.e2", ImageParameterValue(100.0)},
        {"+2.5", ImageParameterValue(2.5)},
        {"1_000.25", ImageParameterValue(1000.25)},
        {"1_0e1_0", ImageParameterValue(1e11)},
        {"[2.5e0, .5, 1E5]", ImageParameterValue(std::vector<double>{2.5, 0.5, 1e5})},
        {"1_000", ImageParameterValue(std::int32_t{1000})},
        {"+7", ImageParameterValue(std::int32_t{7})},
        {"0_0", ImageParameterValue(std::int32_t{0})},
        {"0x1F", ImageParameterValue(std::int32_t{31})},
        {"-0X_ff", ImageParameterValue(std::int32_t{-255})},
        {"0o17", ImageParameterValue(std::int32_t{15})},
        {"0b1010", ImageParameterValue(std::int32_t{10})},
        {"0xFFFF_FFFF_FFFF_FFFF", ImageParameterValue(std::numeric_limits<std::uint64_t>::max())},
        {"-0x8000000000000000", ImageParameterValue(std::numeric_limits<std::int64_t>::min())},
        {"[0x10, 0b11, 1_0]", ImageParameterValue(std::vector<std::int32_t>{16, 3, 10})},
        // Texts that are no Python numbers stay what they were: a quoted
        // text; a text that begins as a number (which Python refuses), or
        // arithmetic (which Python reads as no literal), is kept as its text.
        {"'2.5e0'", ImageParameterValue(u"2.5e0")},
        {"1__0", ImageParameterValue(u"1__0")},
        {"1_", ImageParameterValue(u"1_")},
        {"1e_5", ImageParameterValue(u"1e_5")},
        {"0x", ImageParameterValue(u"0x")},
        {"1e", ImageParameterValue(u"1e")},
        {"0b12", ImageParameterValue(u"0b12")},
        {"0_7", ImageParameterValue(u"0_7")},
        {"2j", ImageParameterValue(u"2j")},
        {"1.5.2", ImageParameterValue(u"1.5.2")},
        {"1+2", ImageParameterValue(u"1+2")},
        {"2 * -1.5", ImageParameterValue(u"2 * -1.5")},
        {"2**-1", ImageParameterValue(u"2**-1")},
        {"--3", ImageParameterValue(u"--3")},
        {"+inf", ImageParameterValue(u"+inf")},
        {"-img1", ImageParameterValue(u"-img1")},
        {"img1 // 2", ImageParameterValue(u"img1 // 2")},
        {"1 + ", std::nullopt},
        {"1 * * 2", std::nullopt},
        {"lumivex.CFAPattern.+1", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto params = reader.parse_keyword_arguments({"k=" + c.text}, names);
        if (!c.want) {
            EXPECT_FALSE(params.contains("k")) << c.text;
            continue;
        }
        ASSERT_TRUE(params.contains("k")) << c.text;
        const ImageParameterValue got = params.get("k");
        EXPECT_EQ(got.type(), c.want->type()) << c.text;
        EXPECT_TRUE(got == *c.want) << c.text;
    }

    const auto nan = reader.parse_keyword_arguments({"k=nan"}, names).get("k");
    EXPECT_TRUE(nan.is_float64() && std::isnan(nan.get_float64()));
    // The enum values resolved to the registered enumeration.
    EXPECT_EQ(
        reader.parse_keyword_arguments({"k=lumivex.CFAPattern.BGGR"}, names).get("k").get_enum<paramtest::Bayer>(),
        paramtest::Bayer::BGGR);
}

TEST_F(StatementReader, KeywordTextsSplitAtTheirFirstEqualsSign) {
    const auto params =
        reader.parse_keyword_arguments({"a = 1", "t='x=y'", "no_value_marker", "=2", "a=2", "b=1=2", "c=  'z'  "}, {});
    EXPECT_EQ(params.get("a"), ImageParameterValue(std::int32_t{2}));  // the second "a" replaces the first
    EXPECT_EQ(params.get("t"), ImageParameterValue(u"x=y"));
    EXPECT_FALSE(params.contains("b"));  // "1=2" is no value
    EXPECT_EQ(params.get("c"), ImageParameterValue(u"z"));
    EXPECT_EQ(params.size(), 3u);
}

// Python reads a float beyond the largest double as an infinity, and every
// integer as a number: an integer that no 64-bit value holds keeps its text.
TEST_F(StatementReader, NumbersBeyondSixtyFourBitsAreInfinitiesOrTheirText) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* text;
        ImageParameterValue want;
    };
    const Case cases[] = {
        {"1e+400", ImageParameterValue(inf)},
        {"1e400", ImageParameterValue(inf)},
        {"-1.5e+999", ImageParameterValue(-inf)},
        {"1E400", ImageParameterValue(inf)},
        {"1_0e4_00", ImageParameterValue(inf)},
        {"[1.0, 1e+400]", ImageParameterValue(std::vector<double>{1.0, inf})},
        {"18446744073709551616", ImageParameterValue(u"18446744073709551616")},
        {"-9223372036854775809", ImageParameterValue(u"-9223372036854775809")},
        {"0x1_0000_0000_0000_0000", ImageParameterValue(u"0x1_0000_0000_0000_0000")},
        {"-0x8000000000000001", ImageParameterValue(u"-0x8000000000000001")},
        {"[1, 18446744073709551616]", ImageParameterValue(u"[1, 18446744073709551616]")},
        {"[-1, 18446744073709551615]", ImageParameterValue(u"[-1, 18446744073709551615]")},
    };
    for (const Case& c : cases) {
        const auto params = reader.parse_keyword_arguments({std::string("k=") + c.text}, {});
        ASSERT_TRUE(params.contains("k")) << c.text;
        EXPECT_EQ(params.get("k").type(), c.want.type()) << c.text;
        EXPECT_TRUE(params.get("k") == c.want) << c.text;
    }
    // Below the smallest normal number a value is still a number.
    EXPECT_EQ(reader.parse_keyword_arguments({"k=1e-320"}, {}).get("k").type(), Type::Float64);
}

TEST(StatementSplit, TopLevelItems) {
    struct Case {
        const char* text;
        bool ok;
        std::vector<std::string> items;
    };
    const Case cases[] = {
        {"a, b ,c", true, {"a", "b", "c"}},
        {"", true, {}},
        {"   ", true, {""}},
        {"a,,b", true, {"a", "", "b"}},
        {"a,", true, {"a"}},  // nothing after the last comma
        {"f(x, y), [1, 2], {3, 4}", true, {"f(x, y)", "[1, 2]", "{3, 4}"}},
        {R"("a, b", 'c, d')", true, {R"("a, b")", "'c, d'"}},
        {R"("it's, here", 'say "x", ok')", true, {R"("it's, here")", R"('say "x", ok')"}},
        {R"("a\", b", c)", true, {R"("a\", b")", "c"}},
        {R"("a\\", b)", true, {R"("a\\")", "b"}},
        {R"x("(", ")")x", true, {R"x("(")x", R"x(")")x"}},
        {R"("""a, b""", c)", true, {R"("""a, b""")", "c"}},
        {R"('"""', x)", true, {R"('"""')", "x"}},
        {R"("'''", x)", true, {R"("'''")", "x"}},
        {"[a, (b]", false, {}},
        {"a), b", false, {}},
        {"[a, b", true, {"[a, b"}},  // still open at the end: delivered whole
    };
    for (const auto& c : cases) {
        std::vector<std::string> items;
        const bool ok = ImageHistoryScriptStatementReader::split_arguments(
            c.text, [&items](std::string item) { items.push_back(std::move(item)); });
        EXPECT_EQ(ok, c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(items, c.items) << c.text;
        }
    }
}

TEST(StatementText, UnescapingAndDecoding) {
    using R = ImageHistoryScriptStatementReader;
    EXPECT_EQ(R::unescape_backslashes(R"(a\\b\"c\d\)"), R"(a\b"c\d\)");
    EXPECT_EQ(R::unquote("'a\\'b\\\\c\\\"'"), "a'b\\c\\\"");
    EXPECT_EQ(R::unquote("\"\""), "");
    EXPECT_EQ(R::unquote("x"), "x");
    EXPECT_EQ(R::unquote(""), "");
    EXPECT_THROW(R::unquote("'abc\""), std::runtime_error);

    struct Case {
        const char* text;
        std::u16string want;
    };
    const Case cases[] = {
        {"\\u3042", u"\u3042"},
        {"\\U0001F600", {0xD83D, 0xDE00}},
        {"\\U0000fffd", u"\ufffd"},
        {"\\x41", u"A"},
        {"\\x4", u"\\x4"},
        {"\\u30", u"\\u30"},
        {"\\u30zz", u"\\u30zz"},
        {"\\q\\", u"\\q\\"},
        {"\\ud800", {0xD800}},  // a lone surrogate, as the writer escapes it
        {"a\\x5c\\x41", u"a\\A"},
        {"caf\xc3\xa9 \xe6\x97\xa5", u"caf\u00e9 \u65e5"},  // bytes outside escapes are UTF-8
        {"\xff", u"\ufffd"},
    };
    for (const auto& c : cases) EXPECT_EQ(R::decode_escapes(c.text), c.want) << c.text;
    EXPECT_THROW(R::decode_escapes("\\U00110000"), ImageHistoryScriptTextError);
    EXPECT_THROW(R::decode_escapes("\\Uffffffff"), ImageHistoryScriptTextError);
}

TEST_F(StatementReader, MethodCallArguments) {
    const auto calls =
        reader.parse_method_calls(R"(.add("a, b.fit", weight=2.0).c().skipped( k=1 ).d(k=[1, 2], t='x'))");
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].name, "add");
    EXPECT_EQ(calls[0].args, (std::vector<std::string>{R"("a, b.fit")", "weight=2.0"}));
    EXPECT_EQ(calls[1].name, "c");
    EXPECT_TRUE(calls[1].args.empty());
    EXPECT_EQ(calls[2].args, (std::vector<std::string>{"k=[1, 2]", "t='x'"}));
}

}  // namespace
