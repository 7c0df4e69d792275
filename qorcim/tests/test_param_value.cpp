// Parameter values: script text of every kind, getters, conversions, equality,
// node ownership and enum values.
#include "qorcim/ImageParameterValue.h"

#include "qorcim/AutoNamingContext.h"
#include "ParamTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using lumivex::AutoNamingContext;
using lumivex::ImageParameters;
using V = lumivex::ImageParameterValue;
using T = V::Type;
using paramtest::Bayer;
using paramtest::make_node;
using paramtest::RegisteredEnums;

// NaN differs from itself, so tests on it use isnan or the script text instead of equality.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// An enum value the way operations make one: through the typed parameter set.
template <class E>
V enum_value(E e) {
    // The typed set() looks up the registered name of the enumerator, so the result depends on
    // what is registered at the time of the call.
    return ImageParameters().set("v", e).get("v");
}

// The naming context is empty, so this suits values without nodes or comparisons where the node's
// text does not matter.
std::string text_of(const V& v) {
    AutoNamingContext naming;
    return v.to_string(naming);
}

using ScriptText = RegisteredEnums;

TEST_F(ScriptText, EveryKind) {
    // Floats first try six digits, as "%g" does, and keep them if they read back to the same
    // value. 3.14159265 would become 3.14159 and so needs its longer form, while 4.94066e-324
    // already reads back as the smallest double. A float is tested against float precision, which
    // is why 0.1f stays "0.1".
    struct Case {
        V value;
        const char* text;
    };
    // The integer rows sit at the ends of their ranges, where a detour through a narrower or
    // signed type would show. 16777217.0f is already 16777216 when the constructor gets it, since
    // a float has 24 significant bits. NaN is written without its sign, but negative zero keeps
    // it.
    const Case cases[] = {
        {V(), "None"},
        {V(true), "True"},
        {V(false), "False"},
        {V(std::int32_t{0}), "0"},
        {V(std::numeric_limits<std::int32_t>::min()), "-2147483648"},
        {V(std::numeric_limits<std::int32_t>::max()), "2147483647"},
        {V(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
        {V(std::numeric_limits<std::uint32_t>::max()), "4294967295"},
        {V(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615"},
        {V(5LL), "5"},
        {V(7ULL), "7"},
        // Floats: "%g" with ".0" where the text would read as an integer;
        // the shortest text that reads back where six digits do not.
        {V(2.0), "2.0"},
        {V(-250.0), "-250.0"},
        {V(-0.0), "-0.0"},
        {V(0.0), "0.0"},
        {V(0.1), "0.1"},
        {V(3.14159265), "3.14159265"},
        {V(1234567.0), "1234567.0"},
        {V(100000.0), "100000.0"},
        {V(999999.5), "999999.5"},
        {V(1e-5), "1e-05"},
        {V(1e20), "1e+20"},
        {V(0.0001), "0.0001"},
        {V(5e-324), "4.94066e-324"},
        {V(kInf), "inf"},
        {V(-kInf), "-inf"},
        {V(kNaN), "nan"},
        {V(-kNaN), "nan"},
        {V(0.1f), "0.1"},  // widened: 0.100000001490116
        {V(2.0f), "2.0"},
        {V(0.123456789f), "0.12345679"},  // its own shortest form, not the double's
        {V(123.456789012), "123.456789012"},
        {V(1.0 / 3.0), "0.3333333333333333"},
        {V(16777217.0f), "16777216.0"},
        {V(u"hello"), "\"hello\""},
        {V("it's"), "\"it's\""},
        // Arrays.
        {V(std::vector<bool>{true, false, true}), "[True, False, True]"},
        {V(std::vector<std::int32_t>{1, -2}), "[1, -2]"},
        {V(std::vector<std::int64_t>{-9000000000LL}), "[-9000000000]"},
        {V(std::vector<std::uint32_t>{0, 4294967295u}), "[0, 4294967295]"},
        {V(std::vector<std::uint64_t>{18446744073709551615ull}), "[18446744073709551615]"},
        {V(std::vector<float>{0.5f, 2.0f}), "[0.5, 2.0]"},
        {V(std::vector<double>{2.0, 1e-5, -0.0}), "[2.0, 1e-05, -0.0]"},
        {V(std::vector<double>{}), "[]"},
        {V(std::vector<bool>{}), "[]"},
        {V(std::vector<std::u16string>{u"a", u"b\"c", u""}), "[\"a\", 'b\"c', \"\"]"},
        {V(std::vector<std::u16string>{}), "[]"},
        // Enums: qualified with the registered type name.
        {V::from_enum_name("CFAPattern.RGGB"), "lumivex.CFAPattern.RGGB"},
        {enum_value(Bayer::GBRG), "lumivex.CFAPattern.GBRG"},
        {V::from_enum_names("[CFAPattern.RGGB,CFAPattern.BGGR]"), "[lumivex.CFAPattern.RGGB, lumivex.CFAPattern.BGGR]"},
        // A value without a registered name is written as a quoted text,
        // which Python reads: nothing names a value of an unregistered
        // enumeration, and a value that its enumeration does not name is
        // written as its cut name.
        {enum_value(paramtest::Unregistered::A), "\"\""},
        {enum_value(Bayer::Unnamed), "\"lumivex.CFAPattern.\""},
    };
    // The kind number in the message tells apart rows with the same text, such as the two empty
    // lists.
    for (const auto& c : cases) EXPECT_EQ(text_of(c.value), c.text) << "kind " << static_cast<int>(c.value.type());
}

// Without its registry a value keeps only its value names: it is written as
// their quoted text, a statement Python reads.
TEST_F(ScriptText, EnumsOfADroppedRegistryAreWrittenAsQuotedTexts) {
    // Both values are made while the registry still stands, because making them from text looks
    // the names up in it.
    const V one = V::from_enum_name("CFAPattern.RGGB");
    const V list = V::from_enum_names("[CFAPattern.RGGB, CFAPattern.BGGR]");
    // Dropping the registry here takes away the type name but not the value names, which are
    // stored in the values.
    lumivex::EnumManagerTestAccess::reset();
    EXPECT_EQ(text_of(one), "\"RGGB\"");
    // The list becomes one quoted text with its brackets inside, not a Python list of texts.
    EXPECT_EQ(text_of(list), "\"[RGGB, BGGR]\"");
}

TEST(ScriptTextOfStrings, EscapesAndQuotes) {
    // Double quotes are the default. Single quotes are taken when the text has double quotes and
    // no single one; with both kinds present, double quotes stay and the inner ones are escaped.
    struct Case {
        std::u16string text;
        const char* script;
    };
    // The expected scripts are raw literals, so their backslashes stand as written. Backslashes
    // are doubled, those of the escapes too: a newline gives \\x0a. Text that already looks like
    // an escape would then be ambiguous, so its backslash turns into \x5c first: lib\x64 gives
    // lib\\x5cx64. With too few hex digits, as in \x4, there is nothing to confuse and the
    // backslash is just doubled.
    const Case cases[] = {
        {u"", R"("")"},
        {u"hello", R"("hello")"},
        {u"it's", R"("it's")"},
        {u"say \"hi\"", R"('say "hi"')"},
        {u"it's \"x\"", R"("it's \"x\"")"},
        {u"\\", R"("\\")"},
        {u"C:\\Users\\me\\m51.fits", R"("C:\\Users\\me\\m51.fits")"},
        {u"\"\\", R"('"\\')"},
        {u"'\\\"", R"("'\\\"")"},
        // Control characters, DEL and Latin-1: "\x" and two digits.
        {u"\n", R"("\\x0a")"},
        {u"a\tb\r", R"("a\\x09b\\x0d")"},
        {std::u16string(1, u'\0'), R"("\\x00")"},
        {u"\x7f", R"("\\x7f")"},
        {u"\u00e9", R"("\\xe9")"},
        {u"\u00fe", R"("\\xfe")"},
        // From 0xFF on: "\u" and four digits; pairs: "\U" and eight.
        {u"\u00ff", R"("\\u00ff")"},
        {u"\u3042", R"("\\u3042")"},
        {u"\uffff", R"("\\uffff")"},
        {u"\U0001F600", R"("\\U0001f600")"},
        {u"\U0010FFFF", R"("\\U0010ffff")"},
        {std::u16string{0xD83D}, R"("\\ud83d")"},                 // lone high at the end
        {std::u16string{0xDE00, 0xD83D}, R"("\\ude00\\ud83d")"},  // reversed pair
        {std::u16string{0xD800, 0xD800, 0xDC00}, R"("\\ud800\\U00010000")"},
        {std::u16string{0xD800, u'a'}, R"("\\ud800a")"},
        // A backslash that would read back as an escape is written "\x5c".
        {u"lib\\x64", R"("lib\\x5cx64")"},
        {u"\\u00e9", R"("\\x5cu00e9")"},
        {u"\\U0001F600", R"("\\x5cU0001F600")"},
        {u"\\\\x41", R"("\\\\x5cx41")"},
        {u"\\\u00e9", R"("\\\\xe9")"},
        {u"\\x4", R"("\\x4")"},
        {u"\\xg0", R"("\\xg0")"},
        {u"\\u123", R"("\\u123")"},
        {u"\\U0001F60", R"("\\U0001F60")"},
        {u"\\n", R"("\\n")"},
    };
    for (const auto& c : cases) {
        // The static function and the text of a string value must agree, so that a text looks the
        // same however it reaches the script.
        EXPECT_EQ(V::quoted_text(c.text), c.script) << c.script;
        EXPECT_EQ(text_of(V(c.text)), c.script) << c.script;
    }
}

TEST(ScriptTextOfStrings, NarrowTextIsUtf8) {
    // The ill-formed rows differ in how many marks they give. E1 80 is a good start that was cut
    // short, so it gives one. E0 80 80 is an overlong form whose second byte can never follow E0,
    // so each of the three bytes gives its own. ED A0 80 (a surrogate) and F4 90 80 80 (above
    // U+10FFFF) fail at the second byte in the same way.
    struct Case {
        const char* utf8;
        std::u16string units;
    };
    const Case cases[] = {
        {nullptr, u""},
        {"", u""},
        {"abc", u"abc"},
        {"\xc3\xa9", u"\u00e9"},
        {"\xe3\x81\x82", u"\u3042"},
        {"\xf0\x9f\x98\x80", u"\U0001F600"},
        // Ill-formed: one U+FFFD per maximal ill-formed subpart.
        {"\xff", u"\ufffd"},
        {"a\xe1\x80", u"a\ufffd"},
        {"\xe0\x80\x80", u"\ufffd\ufffd\ufffd"},
        {"\xed\xa0\x80", u"\ufffd\ufffd\ufffd"},
        {"\xf0\x9f\x98z", u"\ufffdz"},
        {"\xc0\xaf", u"\ufffd\ufffd"},
        {"\xf4\x90\x80\x80", u"\ufffd\ufffd\ufffd\ufffd"},
    };
    for (const auto& c : cases) {
        // The row with a null pointer must also end as a string: a null `const char*` makes an
        // empty text, not a null value.
        const V v(c.utf8);
        EXPECT_TRUE(v.is_string());
        // The message must not stream a null pointer, hence the replacement text.
        EXPECT_EQ(v.get_string(), c.units) << (c.utf8 ? c.utf8 : "(null)");
    }
    EXPECT_EQ(text_of(V(static_cast<const char*>(nullptr))), "\"\"");
    EXPECT_EQ(V(static_cast<const char16_t*>(nullptr)).get_string(), u"");
    // The length of the std::string counts, not the first zero byte, so the text keeps its three
    // characters.
    EXPECT_EQ(V(std::string("a\0b", 3)).get_string(), std::u16string(u"a\0b", 3));
}

// Each getter gives its value for its own kind and the neutral result for
// every other kind.
TEST(ParamValueGetters, OnlyTheExactKind) {
    const auto node = make_node();
    // Null and one value of each kind but the two enum kinds. Apart from null, each holds
    // something other than zero, false or empty; otherwise its own getter could not be told from
    // one that gives the neutral result.
    const std::vector<V> values = {
        V(),
        V(true),
        V(std::int32_t{-7}),
        V(std::int64_t{-8}),
        V(std::uint32_t{9}),
        V(std::uint64_t{10}),
        V(1.5f),
        V(2.5),
        V(u"s"),
        V(node),
        V(std::vector<bool>{true}),
        V(std::vector<std::int32_t>{1}),
        V(std::vector<std::int64_t>{2}),
        V(std::vector<std::uint32_t>{3}),
        V(std::vector<std::uint64_t>{4}),
        V(std::vector<float>{5}),
        V(std::vector<double>{6}),
        V(std::vector<std::u16string>{u"x"}),
        V(V::NodeVector{node}),
    };
    struct Getter {
        T kind;
        // True when the getter gave the neutral result, that is zero, false, null or empty.
        std::function<bool(const V&)> neutral;
    };
    const Getter getters[] = {
        {T::Bool, [](const V& v) { return !v.get_bool(); }},
        {T::Int32, [](const V& v) { return v.get_int32() == 0; }},
        {T::Int64, [](const V& v) { return v.get_int64() == 0; }},
        {T::UInt32, [](const V& v) { return v.get_uint32() == 0; }},
        {T::UInt64, [](const V& v) { return v.get_uint64() == 0; }},
        {T::Float32, [](const V& v) { return v.get_float32() == 0.0f; }},
        {T::Float64, [](const V& v) { return v.get_float64() == 0.0; }},
        {T::String, [](const V& v) { return v.get_string().empty(); }},
        {T::Node, [](const V& v) { return v.get_node() == nullptr; }},
        {T::BoolArray, [](const V& v) { return v.get_bool_array().empty(); }},
        {T::Int32Array, [](const V& v) { return v.get_int32_array().empty(); }},
        {T::Int64Array, [](const V& v) { return v.get_int64_array().empty(); }},
        {T::UInt32Array, [](const V& v) { return v.get_uint32_array().empty(); }},
        {T::UInt64Array, [](const V& v) { return v.get_uint64_array().empty(); }},
        {T::Float32Array, [](const V& v) { return v.get_float32_array().empty(); }},
        {T::Float64Array, [](const V& v) { return v.get_float64_array().empty(); }},
        {T::StringArray, [](const V& v) { return v.get_string_array().empty(); }},
        {T::NodeArray, [](const V& v) { return v.get_node_array().empty(); }},
    };
    for (const auto& v : values) {
        for (const auto& g : getters) {
            // One equation checks both directions: the getter of the value's own kind must give
            // the content, and the 17 others must not. An Int32 read with get_int64() gives 0, not
            // a widened number.
            EXPECT_EQ(g.neutral(v), g.kind != v.type())
                << "getter of kind " << static_cast<int>(g.kind) << " on kind " << static_cast<int>(v.type());
        }
        // None of these values is an enum, so the enum getters have to stay neutral for the whole
        // list.
        EXPECT_EQ(v.get_enum_value_name(), "");
        EXPECT_TRUE(v.get_enum_value_names().empty());
        EXPECT_EQ(v.get_enum_id(), 0u);
    }
}

TEST(ParamValueGetters, KindTestsAndWideningGetters) {
    // get_int() reads both signed widths, get_uint() both unsigned ones and get_float() both float
    // widths. They widen within their family but do not cross over: -5 read with get_uint() gives
    // 0.
    struct Case {
        V value;
        bool numeric, is_int, is_uint, is_float;
        std::int64_t get_int;
        std::uint64_t get_uint;
        double get_float;
    };
    // The wide rows do not fit the narrower or signed type: -6000000000 needs more than 32 bits,
    // and 2^63 is one above the largest std::int64_t. A bool does not count as a number here.
    const Case cases[] = {
        {V(), false, false, false, false, 0, 0, 0},
        {V(true), false, false, false, false, 0, 0, 0},
        {V(std::int32_t{-5}), true, true, false, false, -5, 0, 0},
        {V(std::int64_t{-6000000000}), true, true, false, false, -6000000000, 0, 0},
        {V(std::uint32_t{4000000000u}), true, false, true, false, 0, 4000000000u, 0},
        {V(std::uint64_t{1} << 63), true, false, true, false, 0, std::uint64_t{1} << 63, 0},
        {V(0.25f), true, false, false, true, 0, 0, 0.25},
        {V(1e300), true, false, false, true, 0, 0, 1e300},
        {V(u"5"), false, false, false, false, 0, 0, 0},
        {V(std::vector<std::int32_t>{5}), false, false, false, false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const auto kind = static_cast<int>(c.value.type());
        EXPECT_EQ(c.value.is_numeric(), c.numeric) << kind;
        EXPECT_EQ(c.value.is_int(), c.is_int) << kind;
        EXPECT_EQ(c.value.is_uint(), c.is_uint) << kind;
        EXPECT_EQ(c.value.is_float(), c.is_float) << kind;
        EXPECT_EQ(c.value.get_int(), c.get_int) << kind;
        EXPECT_EQ(c.value.get_uint(), c.get_uint) << kind;
        // Exact comparison is fine, since 0.25f widens to a double without rounding.
        EXPECT_EQ(c.value.get_float(), c.get_float) << kind;
    }
    // Empty arrays still know their element kind, so the kind tests cannot depend on there being
    // an element.
    const V arrays[] = {V(std::vector<std::int64_t>{}), V(std::vector<std::uint32_t>{}), V(std::vector<float>{})};
    EXPECT_TRUE(arrays[0].is_int_array() && arrays[0].is_numeric_array() && !arrays[0].is_numeric());
    EXPECT_TRUE(arrays[1].is_uint_array() && arrays[1].is_numeric_array());
    EXPECT_TRUE(arrays[2].is_float_array() && arrays[2].is_numeric_array());
    // As with scalars, bools are kept apart from the numbers.
    EXPECT_FALSE(V(std::vector<bool>{}).is_numeric_array());
}

// Expected results follow the conversion rules: integers keep their low bits,
// floats truncate toward zero and saturate at the target range, NaN gives 0.
TEST(ParamValueConversions, Scalars) {
    constexpr auto i32min = std::numeric_limits<std::int32_t>::min();
    constexpr auto i32max = std::numeric_limits<std::int32_t>::max();
    constexpr auto i64min = std::numeric_limits<std::int64_t>::min();
    constexpr auto i64max = std::numeric_limits<std::int64_t>::max();
    constexpr auto u32max = std::numeric_limits<std::uint32_t>::max();
    constexpr auto u64max = std::numeric_limits<std::uint64_t>::max();
    // One row holds a value and what each of the six as_ conversions must make of it.
    struct Case {
        V value;
        std::int32_t i32;
        std::int64_t i64;
        std::uint32_t u32;
        std::uint64_t u64;
        float f32;
        double f64;
    };
    // Integers wrap and floats saturate, so the same number can end differently: the std::uint32_t
    // 4294967295 becomes -1 as int32, the double 4294967295.0 becomes 2147483647. Negative floats
    // give 0 for unsigned targets. Bools, texts and arrays are not converted, so "12" gives 0.
    // Several rows sit beside a limit: 18446744073709549568 is the largest double below 2^64 and
    // 2147483520 the largest float below 2^31, and both must still convert exactly.
    const Case cases[] = {
        {V(), 0, 0, 0, 0, 0, 0},
        {V(true), 0, 0, 0, 0, 0, 0},
        {V(u"12"), 0, 0, 0, 0, 0, 0},
        {V(std::vector<std::int32_t>{12}), 0, 0, 0, 0, 0, 0},
        {V(std::int32_t{-1}), -1, -1, u32max, u64max, -1.0f, -1.0},
        {V(std::uint32_t{u32max}), -1, 4294967295, u32max, 4294967295, 4294967296.0f, 4294967295.0},
        {V(std::int64_t{0x123456789}), 0x23456789, 0x123456789, 0x23456789, 0x123456789, 4886718345.0f, 4886718345.0},
        {V(i64min), 0, i64min, 0, std::uint64_t{1} << 63, -9223372036854775808.0f, -9223372036854775808.0},
        {V(u64max), -1, -1, u32max, u64max, 18446744073709551616.0f, 18446744073709551616.0},
        {V(3.9), 3, 3, 3, 3, 3.9f, 3.9},
        {V(-3.9), -3, -3, 0, 0, -3.9f, -3.9},
        {V(-0.5), 0, 0, 0, 0, -0.5f, -0.5},
        {V(1e10), i32max, 10000000000, u32max, 10000000000, 1e10f, 1e10},
        {V(2147483646.9), 2147483646, 2147483646, 2147483646, 2147483646, 2147483647.0f, 2147483646.9},
        {V(2147483647.0), i32max, 2147483647, 2147483647, 2147483647, 2147483648.0f, 2147483647.0},
        {V(-2147483648.9), i32min, -2147483648, 0, 0, -2147483648.0f, -2147483648.9},
        {V(4294967294.5), i32max, 4294967294, 4294967294u, 4294967294u, 4294967296.0f, 4294967294.5},
        {V(4294967295.0), i32max, 4294967295, u32max, 4294967295, 4294967296.0f, 4294967295.0},
        {V(9223372036854775808.0), i32max, i64max, u32max, std::uint64_t{1} << 63, 9223372036854775808.0f,
         9223372036854775808.0},
        {V(-9223372036854775808.0), i32min, i64min, 0, 0, -9223372036854775808.0f, -9223372036854775808.0},
        {V(18446744073709549568.0), i32max, i64max, u32max, 18446744073709549568u, 18446744073709551616.0f,
         18446744073709549568.0},
        {V(18446744073709551616.0), i32max, i64max, u32max, u64max, 18446744073709551616.0f, 18446744073709551616.0},
        {V(-1e300), i32min, i64min, 0, 0, -std::numeric_limits<float>::infinity(), -1e300},
        {V(kInf), i32max, i64max, u32max, u64max, std::numeric_limits<float>::infinity(), kInf},
        {V(1e30f), i32max, i64max, u32max, u64max, 1e30f, static_cast<double>(1e30f)},
        {V(2147483648.0f), i32max, 2147483648, 2147483648u, 2147483648u, 2147483648.0f, 2147483648.0},
        {V(2147483520.0f), 2147483520, 2147483520, 2147483520u, 2147483520u, 2147483520.0f, 2147483520.0},
        {V(-2147483648.0f), i32min, -2147483648, 0, 0, -2147483648.0f, -2147483648.0},
        {V(4294967296.0f), i32max, 4294967296, u32max, 4294967296, 4294967296.0f, 4294967296.0},
        {V(-7.75f), -7, -7, 0, 0, -7.75f, -7.75},
    };
    for (const auto& c : cases) {
        // The script text of the value names the row in a failure message.
        const std::string row = text_of(c.value);
        EXPECT_EQ(c.value.as_int32(), c.i32) << row;
        EXPECT_EQ(c.value.as_int64(), c.i64) << row;
        EXPECT_EQ(c.value.as_uint32(), c.u32) << row;
        EXPECT_EQ(c.value.as_uint64(), c.u64) << row;
        // The expected floats are already rounded to float, so exact equality is right: 4294967295
        // becomes 4294967296, and -1e300 overflows to minus infinity.
        EXPECT_EQ(c.value.as_float32(), c.f32) << row;
        EXPECT_EQ(c.value.as_float64(), c.f64) << row;
    }

    // NaN has its own loop because EXPECT_EQ on the float results would fail even when they are
    // right. Both widths must give 0 for integers and stay NaN as floats.
    for (const V& nan : {V(kNaN), V(std::numeric_limits<float>::quiet_NaN())}) {
        EXPECT_EQ(nan.as_int32(), 0);
        EXPECT_EQ(nan.as_int64(), 0);
        EXPECT_EQ(nan.as_uint32(), 0u);
        EXPECT_EQ(nan.as_uint64(), 0u);
        EXPECT_TRUE(std::isnan(nan.as_float32()));
        EXPECT_TRUE(std::isnan(nan.as_float64()));
    }
}

TEST(ParamValueConversions, Arrays) {
    // Arrays follow the scalar rules element by element. -1 is sign-extended before it is read as
    // unsigned, so it gives the largest number of either unsigned width.
    const V i32(std::vector<std::int32_t>{-1, 2});
    EXPECT_EQ(i32.as_int32_array(), (std::vector<std::int32_t>{-1, 2}));
    EXPECT_EQ(i32.as_int64_array(), (std::vector<std::int64_t>{-1, 2}));
    EXPECT_EQ(i32.as_uint32_array(), (std::vector<std::uint32_t>{4294967295u, 2}));
    EXPECT_EQ(i32.as_uint64_array(), (std::vector<std::uint64_t>{18446744073709551615ull, 2}));
    EXPECT_EQ(i32.as_float32_array(), (std::vector<float>{-1.0f, 2.0f}));

    const V u32(std::vector<std::uint32_t>{4294967295u});
    EXPECT_EQ(u32.as_int64_array(), (std::vector<std::int64_t>{4294967295}));  // zero-extended
    // The same 32 bits read as signed are -1.
    EXPECT_EQ(u32.as_int32_array(), (std::vector<std::int32_t>{-1}));

    // 2^53 + 1 has no double of its own and rounds to the even neighbour, 9007199254740992. As
    // int32 the low 32 bits remain, 1 and 5.
    const V i64(std::vector<std::int64_t>{(std::int64_t{1} << 53) + 1, 0x100000005});
    EXPECT_EQ(i64.as_float64_array(), (std::vector<double>{9007199254740992.0, 4294967301.0}));
    EXPECT_EQ(i64.as_int32_array(), (std::vector<std::int32_t>{1, 5}));

    // One array with each float case: truncation both ways, overflow at both ends, NaN and a
    // fraction below 1. A bad element becomes a limit or 0 and does not shorten the result.
    const V f64(std::vector<double>{3.9, -3.9, 1e10, -1e10, kNaN, 0.5});
    EXPECT_EQ(f64.as_int32_array(), (std::vector<std::int32_t>{3, -3, 2147483647, -2147483647 - 1, 0, 0}));
    // 10000000000 fits 64 bits and passes unchanged, while the negative elements stop at 0.
    EXPECT_EQ(f64.as_uint64_array(), (std::vector<std::uint64_t>{3, 0, 10000000000, 0, 0, 0}));

    const V f32(std::vector<float>{1.5f, -2.5f});
    EXPECT_EQ(f32.as_float32_array(), (std::vector<float>{1.5f, -2.5f}));
    EXPECT_EQ(f32.as_float64_array(), (std::vector<double>{1.5, -2.5}));
    EXPECT_EQ(f32.as_int64_array(), (std::vector<std::int64_t>{1, -2}));

    // A single number is not taken as a list of one, and bool and string arrays are not read as
    // numbers; the result is empty in these cases.
    for (const V& other : {V(3), V(std::vector<bool>{true}), V(std::vector<std::u16string>{u"1"}), V()}) {
        EXPECT_TRUE(other.as_int32_array().empty());
        EXPECT_TRUE(other.as_float64_array().empty());
        EXPECT_TRUE(other.as_uint64_array().empty());
    }
}

using ParamValueEquality = RegisteredEnums;

TEST_F(ParamValueEquality, KindSensitiveTable) {
    // Each V(a) below makes its own clone of the node, so the equal rows show that nodes compare
    // by identity of uuid and not by address.
    const auto a = make_node();
    const auto b = make_node();
    struct Case {
        V left, right;
        bool equal;
    };
    // The kind is part of the value: 5 as int32 differs from 5 as int64, and two empty arrays of
    // different element kinds differ too. Within a kind floats compare as IEEE numbers, so 0.0
    // equals -0.0 and NaN differs from itself, also inside an array. "abc" and u"abc" are equal
    // because both are stored as the same string kind.
    const Case cases[] = {
        {V(), V(), true},
        {V(std::int32_t{5}), V(std::int32_t{5}), true},
        {V(std::int32_t{5}), V(std::int64_t{5}), false},
        {V(std::uint32_t{5}), V(std::int32_t{5}), false},
        {V(1.0f), V(1.0), false},
        {V(0.0), V(-0.0), true},
        {V(kNaN), V(kNaN), false},
        {V(0.1f), V(0.1f), true},
        {V(true), V(true), true},
        {V(true), V(false), false},
        {V(true), V(std::int32_t{1}), false},
        {V(u"abc"), V("abc"), true},
        {V(u"abc"), V(u"ABC"), false},
        {V(u""), V(), false},
        {V(std::vector<std::int32_t>{1, 2}), V(std::vector<std::int32_t>{1, 2}), true},
        {V(std::vector<std::int32_t>{1, 2}), V(std::vector<std::int32_t>{2, 1}), false},
        {V(std::vector<std::int32_t>{1}), V(std::vector<std::int32_t>{1, 1}), false},
        {V(std::vector<std::int32_t>{}), V(std::vector<std::int64_t>{}), false},
        {V(std::vector<std::int32_t>{1}), V(std::int32_t{1}), false},
        {V(std::vector<double>{kNaN}), V(std::vector<double>{kNaN}), false},
        {V(std::vector<bool>{true, false}), V(std::vector<bool>{true, false}), true},
        {V(a), V(a), true},
        {V(a), V(b), false},
        {V(V::NodeVector{a, b}), V(V::NodeVector{a, b}), true},
        {V(V::NodeVector{a, b}), V(V::NodeVector{b, a}), false},
        {V(a), V(V::NodeVector{a}), false},
        {V::from_enum_name("CFAPattern.RGGB"), V::from_enum_name("lumivex.CFAPattern.RGGB"), true},
        {V::from_enum_name("CFAPattern.RGGB"), V::from_enum_name("CFAPattern.BGGR"), false},
        // Only the value names count, not the enumeration.
        {V::from_enum_name("CFAPattern.RGGB"), V::from_enum_name("StackingMethod.RGGB"), true},
        {V::from_enum_name("CFAPattern.RGGB"), V::from_enum_names("[CFAPattern.RGGB]"), false},
        {V::from_enum_names("[CFAPattern.RGGB, CFAPattern.BGGR]"),
         V::from_enum_names("[CFAPattern.RGGB,CFAPattern.BGGR]"), true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.left == c.right, c.equal) << text_of(c.left) << " vs " << text_of(c.right);
        // operator!= is checked on its own so that it stays the exact opposite, also for NaN.
        EXPECT_EQ(c.left != c.right, !c.equal) << text_of(c.left) << " vs " << text_of(c.right);
    }
}

TEST(ParamValueNodes, CopiesCloneMovesTakeOver) {
    const auto node = make_node();
    // The value stores a clone, so later changes to the caller's node do not reach it. The clone
    // has the same uuid, by which nodes are compared and named.
    const V made(node);
    ASSERT_TRUE(made.is_node());
    EXPECT_NE(made.get_node(), node);  // never the caller's object
    EXPECT_EQ(made.get_node()->uuid(), node->uuid());
    EXPECT_EQ(made.get_node(), made.get_node());  // the stored object itself

    V copy(made);
    EXPECT_EQ(copy, made);
    // Equal values, but separate objects: a copy of the value clones the node again.
    EXPECT_NE(copy.get_node(), made.get_node());

    V assigned;
    assigned = made;
    EXPECT_EQ(assigned, made);
    EXPECT_NE(assigned.get_node(), made.get_node());

    // The pointer is kept before the move, as `copy` no longer gives it afterwards.
    const auto stored = copy.get_node();
    V moved(std::move(copy));
    // The same address shows that the move handed over the stored node without cloning it.
    EXPECT_EQ(moved.get_node(), stored);
    EXPECT_TRUE(copy.is_null());  // NOLINT(bugprone-use-after-move): the moved-from state is specified
    EXPECT_EQ(text_of(copy), "None");

    V move_assigned;
    move_assigned = std::move(moved);
    EXPECT_EQ(move_assigned.get_node(), stored);
    EXPECT_TRUE(moved.is_null());  // NOLINT(bugprone-use-after-move)

    V self(made);
    const auto before = self.get_node();
    // Self-assignment has to keep the stored node, neither releasing it nor replacing it with a
    // new clone.
    self = *&self;
    EXPECT_EQ(self.get_node(), before);

    // A null node pointer makes a null value, so a value of kind Node holds a node when it is made
    // this way.
    EXPECT_TRUE(V(V::NodePtr()).is_null());
}

TEST(ParamValueNodes, ArraysCloneAndDropNulls) {
    const auto a = make_node();
    const auto b = make_node();
    // The null in the middle is left out and the rest keeps its order, so readers of the array
    // need no null check for it, and b moves from index 2 to 1.
    const V array(V::NodeVector{a, nullptr, b});
    ASSERT_TRUE(array.is_node_array());
    const auto held = array.get_node_array();
    ASSERT_EQ(held.size(), 2u);
    EXPECT_EQ(held[0]->uuid(), a->uuid());
    EXPECT_EQ(held[1]->uuid(), b->uuid());
    EXPECT_NE(held[0], a);
    // The vectors compare their pointers, so this holds only if both calls return the same node
    // objects.
    EXPECT_EQ(array.get_node_array(), held);  // shared, not cloned again

    const V copy(array);
    EXPECT_EQ(copy, array);
    // Copying the array clones its nodes, as for a single one, although the arrays compare equal.
    EXPECT_NE(copy.get_node_array()[0], held[0]);
}

TEST(ParamValueNodes, WrittenByTheirNames) {
    const auto a = make_node();
    const auto b = make_node();
    AutoNamingContext naming;
    // These calls matter for their effect: they give out the names in the order of asking, img1 to
    // a and img2 to b.
    naming.get_response_names(a);
    naming.get_response_names(b);
    EXPECT_EQ(V(a).to_string(naming), "img1");  // a clone has a's id, so a's name
    // The list is written in its own order, not in the order of naming.
    EXPECT_EQ(V(V::NodeVector{b, a}).to_string(naming), "[img2, img1]");
    EXPECT_EQ(V(V::NodeVector{}).to_string(naming), "[]");
    // A node that the context has not named is written as a marker with its uuid, and to_string
    // gives it no name of its own accord.
    const auto unnamed = make_node();
    EXPECT_EQ(V(unnamed).to_string(naming), "PREDICTION_NODE#" + unnamed->uuid());
}

using ParamValueEnums = RegisteredEnums;

TEST_F(ParamValueEnums, FromScriptText) {
    // The leading "lumivex." is optional: the equality test above gets the same value without it.
    const V one = V::from_enum_name("lumivex.CFAPattern.BGGR");
    ASSERT_TRUE(one.is_enum());
    EXPECT_EQ(one.get_enum_value_name(), "BGGR");
    // The id comes from the C++ type, so a value made from text and one made through the typed
    // set() agree on it.
    EXPECT_EQ(one.get_enum_id(), typeid(Bayer).hash_code());
    EXPECT_EQ(one.get_enum<Bayer>(), Bayer::BGGR);
    // The typed getter checks the type first and gives no value for another enumeration, instead
    // of converting.
    EXPECT_FALSE(one.get_enum<paramtest::Stacking>().has_value());  // made for another type

    const V list = V::from_enum_names("[lumivex.CFAPattern.GRBG, lumivex.CFAPattern.RGGB]");
    ASSERT_TRUE(list.is_enum_array());
    EXPECT_EQ(list.get_enum_value_names(), (std::vector<std::string>{"GRBG", "RGGB"}));
    EXPECT_EQ(list.get_enum_id(), typeid(Bayer).hash_code());
    EXPECT_FALSE(list.get_enum<Bayer>().has_value());  // a list is not one value

    // A single value needs a known type and a known value name. Anything else gives a null value,
    // including a bracketed list, which belongs to from_enum_names.
    for (const char* bad : {"lumivex.CFAPattern.XYZ", "CFAPattern", "", "[CFAPattern.RGGB]"}) {
        EXPECT_TRUE(V::from_enum_name(bad).is_null()) << bad;
    }
    // A list carries one type id for the whole, so names from two enumerations make it null. One
    // unknown name spoils the list as well; it is not just skipped.
    for (const char* bad : {"[]", "[CFAPattern.XYZ]", "CFAPattern.RGGB", "[CFAPattern.RGGB, StackingMethod.Median]"}) {
        EXPECT_TRUE(V::from_enum_names(bad).is_null()) << bad;
    }
}

TEST_F(ParamValueEnums, TypedGetterNeedsTheRegisteredName) {
    EXPECT_EQ(enum_value(Bayer::GBRG).get_enum<Bayer>(), Bayer::GBRG);
    // A registered type's value without a name is stored with an empty name.
    const V unnamed = enum_value(Bayer::Unnamed);
    // It is still an enum value, not null, but there is no name to turn back into an enumerator,
    // so the typed getter gives nothing.
    ASSERT_TRUE(unnamed.is_enum());
    EXPECT_EQ(unnamed.get_enum_value_name(), "");
    EXPECT_FALSE(unnamed.get_enum<Bayer>().has_value());
    // For an unregistered type the same holds: the number behind the enumerator is not handed
    // back.
    EXPECT_FALSE(enum_value(paramtest::Unregistered::A).get_enum<paramtest::Unregistered>().has_value());
    // An integer is not taken as an enumerator, even if its number would fit one.
    EXPECT_FALSE(V(std::int32_t{0}).get_enum<Bayer>().has_value());

    // The value is made before the registry is dropped. The typed getter looks the stored name up
    // when it is called, so it fails afterwards although the value itself has not changed.
    const V registered = V::from_enum_name("CFAPattern.RGGB");
    lumivex::EnumManagerTestAccess::reset();
    EXPECT_FALSE(registered.get_enum<Bayer>().has_value());
}

TEST(ParamValueMove, LeavesNull) {
    // The same rule as for nodes, shown on an array: the content goes to the target and the source
    // turns into a null value, not an empty array of its old kind.
    V source(std::vector<double>{1.0, 2.0});
    V target(std::move(source));
    EXPECT_EQ(target.get_float64_array(), (std::vector<double>{1.0, 2.0}));
    EXPECT_TRUE(source.is_null());  // NOLINT(bugprone-use-after-move)
    // Reading the source after the move is defined and gives the neutral result, as for any null
    // value.
    EXPECT_TRUE(source.get_float64_array().empty());
    EXPECT_EQ(source, V());
}

}  // namespace
