#include "qorcim/ImageHistoryScriptStatementReader.h"

#include "platform/CLocaleText.h"
#include "qorcim/HistoryScriptScope.h"
#include "qorcim/ImageHistoryNode.h"
#include "platform/Utf16Text.h"

#include <boost/regex.hpp>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <locale>
#include <set>
#include <system_error>
#include <utility>

namespace lumivex {

namespace {

// White space as the "C" locale classifies it.
constexpr std::string_view kSpace = " \t\n\r\v\f";

std::string trim(std::string_view text) {
    const auto first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(kSpace);
    return std::string(text.substr(first, last - first + 1));
}

bool starts_with(std::string_view text, std::string_view prefix) noexcept {
    return text.substr(0, prefix.size()) == prefix;
}

bool is_word_char(char c) noexcept {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// An argument item in keyword form: a name, optional blanks, then "=". A
// quoted positional text may hold "=" itself (a path like "run=3/a.fit"),
// so the mere presence of "=" does not make a keyword.
bool is_keyword_item(std::string_view item) noexcept {
    std::size_t i = 0;
    while (i < item.size() && is_word_char(item[i])) ++i;
    if (i == 0) return false;
    while (i < item.size() && kSpace.find(item[i]) != std::string_view::npos) ++i;
    return i < item.size() && item[i] == '=';
}

// A name Python takes in a call, a keyword or an assignment: word
// characters that do not begin with a digit and are none of its reserved
// words. A statement with another name is no Python; the writer would write
// the name again as it stands, so the statement is not read.
bool is_python_name(std::string_view name) noexcept {
    static constexpr std::string_view reserved[] = {
        "False", "None",     "True",  "and",    "as",   "assert", "async",  "await",    "break",
        "class", "continue", "def",   "del",    "elif", "else",   "except", "finally",  "for",
        "from",  "global",   "if",    "import", "in",   "is",     "lambda", "nonlocal", "not",
        "or",    "pass",     "raise", "return", "try",  "while",  "with",   "yield"};
    if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
    for (const char c : name)
        if (!is_word_char(c)) return false;
    for (const std::string_view word : reserved)
        if (name == word) return false;
    return true;
}

// Every part of a dotted name, or of names joined by commas, is a Python name.
bool are_python_names(std::string_view names, char separator) {
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = names.find(separator, start);
        const std::string_view part = names.substr(start, end == std::string_view::npos ? names.npos : end - start);
        const auto first = part.find_first_not_of(kSpace);
        const auto last = part.find_last_not_of(kSpace);
        if (first == std::string_view::npos || !is_python_name(part.substr(first, last - first + 1))) return false;
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
}

// The names of the keyword items of an argument list are Python names, and
// none is given twice: Python refuses a call that repeats a keyword, and a
// step could keep only one of its values.
bool keyword_names_are_python(const std::vector<std::string>& items) {
    std::set<std::string> given;
    for (const std::string& item : items) {
        if (!is_keyword_item(item)) continue;
        const std::string_view name = std::string_view(item).substr(0, item.find('='));
        if (!are_python_names(name, ',') || !given.insert(trim(name)).second) return false;
    }
    return true;
}

// ---- pattern texts ----------------------------------------------------------

std::string group(const std::string& x) { return "(?:" + x + ")"; }
std::string capture(const std::string& x) { return "(" + x + ")"; }

std::string alternatives(std::initializer_list<std::string> items) {
    if (items.size() == 1) return *items.begin();
    std::string out;
    for (const auto& item : items) {
        if (!out.empty()) out += "|";
        out += group(item);
    }
    return group(out);
}

const std::string kIdentifier = R"(\w+)";
const std::string kDottedName = R"(\w+(?:\.\w+)*)";
// An enum value of a registered type whose value has no name is written
// with nothing after the last point; such a text is read and dropped.
const std::string kEnumName = R"(lumivex\.\w+\.\w*)";
// Numbers are read in every form Python's literals take, since a history
// may be written by a script or by hand, with a sign before them: "_"
// between digits, integers in bases 16, 8 and 2, and floats with a point
// that has digits on either side or both, or an exponent with or without a
// sign. Decimal integers may also begin with zeros, as the writer's may.
const std::string kSign = R"([\+\-]?)";
const std::string kDigits = R"(\d(?:_?\d)*)";
const std::string kInteger =
    kSign + alternatives({R"([1-9](?:_?\d)*)", R"(0(?:_?0)*)", R"(\d+)", R"(0[xX](?:_?[0-9a-fA-F])+)",
                          R"(0[oO](?:_?[0-7])+)", R"(0[bB](?:_?[01])+)"});
const std::string kExponent = R"([eE][\+\-]?)" + kDigits;
const std::string kPointFloat = alternatives({group(kDigits) + R"(?\.)" + kDigits, kDigits + R"(\.)"});
// "%g" writes "inf", "-inf" and "nan", which Python reads as names.
const std::string kFloat =
    alternatives({kSign + alternatives({kPointFloat + group(kExponent) + "?", kDigits + kExponent}), "-?(?:inf|nan)"});
// Names in lists of booleans and images begin as identifiers do, so that a
// list of numbers is no such list.
const std::string kListName = R"([A-Za-z_]\w*(?:\.\w+)*)";
// A keyword value that Python reads as arithmetic ("1+2", "2*-1.5", "--3")
// rather than as a literal: numbers and names joined by operators, signs
// written against what they sign. A hand may write one; it is kept as its
// text, which the step then refuses by name.
const std::string kOperand = alternatives({kFloat, kInteger, kDottedName});
const std::string kSigned = R"([\+\-]*)" + kOperand;
const std::string kExpression = kSigned + group(R"(\s*(?:\*\*|//|[\+\-\*/%])\s*)" + kSigned) + "*";

boost::regex compile(const std::string& text) {
    boost::regex re;
    re.imbue(std::locale::classic());
    re.assign(text, boost::regex::perl);
    return re;
}

// ---- delimiters -------------------------------------------------------------

// The quote and bracket rules of argument lists, one character (or one
// triple quote) at a time: a backslash escapes the quote after it; a quote
// opens or closes a text; three quotes open or close a long text, but not
// inside a one-quote text; brackets nest outside texts.
class Delimiters {
public:
    enum class Event { Text, TopLevelComma, UnmatchedClose };

    bool empty() const noexcept { return open_.empty(); }

    // Handles text[i], moving i past what it consumed.
    Event step(std::string_view text, std::size_t& i) {
        const char c = text[i++];
        if (c == '\\') {
            escaped_ = !escaped_;
            return Event::Text;
        }
        const bool was_escaped = escaped_;
        escaped_ = false;
        if (c == '"' || c == '\'') {
            if (was_escaped) return Event::Text;
            const Open single = c == '"' ? Open::Double : Open::Single;
            const Open other = c == '"' ? Open::Single : Open::Double;
            const Open triple = c == '"' ? Open::TripleDouble : Open::TripleSingle;
            if (!innermost(single) && !innermost(other) && i + 1 < text.size() && text[i] == c && text[i + 1] == c) {
                i += 2;
                if (innermost(triple)) {
                    open_.pop_back();
                } else {
                    open_.push_back(triple);
                }
            } else if (innermost(single)) {
                open_.pop_back();
            } else if (!innermost(other)) {
                open_.push_back(single);
            }
            return Event::Text;
        }
        if (c == '(' || c == '[' || c == '{') {
            if (!in_text()) open_.push_back(c == '(' ? Open::Paren : c == '[' ? Open::Bracket : Open::Brace);
            return Event::Text;
        }
        if (c == ')' || c == ']' || c == '}') {
            if (in_text()) return Event::Text;
            const Open match = c == ')' ? Open::Paren : c == ']' ? Open::Bracket : Open::Brace;
            if (!innermost(match)) return Event::UnmatchedClose;
            open_.pop_back();
            return Event::Text;
        }
        if (c == ',' && open_.empty()) return Event::TopLevelComma;
        return Event::Text;
    }

private:
    enum class Open { Paren, Bracket, Brace, Double, Single, TripleDouble, TripleSingle };

    bool innermost(Open kind) const noexcept { return !open_.empty() && open_.back() == kind; }
    bool in_text() const noexcept {
        return !open_.empty() && open_.back() != Open::Paren && open_.back() != Open::Bracket &&
               open_.back() != Open::Brace;
    }

    std::vector<Open> open_;
    bool escaped_ = false;
};

// The index of the parenthesis that closes a call whose arguments begin the
// text, or npos.
std::size_t closing_parenthesis(std::string_view text) {
    Delimiters d;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t at = i;
        if (d.step(text, i) == Delimiters::Event::UnmatchedClose) return text[at] == ')' ? at : std::string_view::npos;
    }
    return std::string_view::npos;
}

bool is_blank(char c) noexcept { return kSpace.find(c) != std::string_view::npos; }

// ---- numbers ----------------------------------------------------------------

// A number text without the "_" between its digits, which strtod and
// from_chars do not take.
std::string without_separators(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text)
        if (c != '_') out += c;
    return out;
}

double float_of(const std::string& text) {
    const std::string_view body = text[0] == '-' ? std::string_view(text).substr(1) : std::string_view(text);
    const double sign = text[0] == '-' ? -1.0 : 1.0;
    if (body == "inf") return sign * std::numeric_limits<double>::infinity();
    if (body == "nan") return std::numeric_limits<double>::quiet_NaN();
    const std::string digits = without_separators(text);
    char* end = nullptr;
    // Beyond the largest double Python reads an infinity ("1e400"), and so
    // does strtod.
    const double v = text::strtod_c(digits.c_str(), &end);
    if (end != digits.c_str() + digits.size()) throw ImageHistoryScriptTextError("not a number: " + text);
    return v;
}

// An integer text read as int64 or, when it is positive and larger, as
// uint64. Nothing is ever wrapped.
struct IntegerText {
    bool is_unsigned = false;
    std::int64_t s = 0;
    std::uint64_t u = 0;
};

IntegerText integer_of(const std::string& text) {
    // from_chars takes a minus sign and the digits alone: no plus sign, no
    // base prefix, no separators.
    std::string_view body = text;
    const bool negative = !body.empty() && body[0] == '-';
    if (!body.empty() && (body[0] == '-' || body[0] == '+')) body.remove_prefix(1);
    int base = 10;
    if (body.size() > 1 && body[0] == '0') {
        const char prefix = static_cast<char>(body[1] | 0x20);
        base = prefix == 'x' ? 16 : prefix == 'o' ? 8 : prefix == 'b' ? 2 : 10;
        if (base != 10) body.remove_prefix(2);
    }
    const std::string digits = (negative ? "-" : "") + without_separators(body);
    IntegerText out;
    const char* first = digits.data();
    const char* last = first + digits.size();
    auto [end, ec] = std::from_chars(first, last, out.s, base);
    if (ec == std::errc() && end == last) return out;
    if (ec == std::errc::result_out_of_range && !negative) {
        auto [uend, uec] = std::from_chars(first, last, out.u, base);
        if (uec == std::errc() && uend == last) {
            out.is_unsigned = true;
            return out;
        }
    }
    throw ImageHistoryScriptTextError("number out of range: " + text);
}

bool fits_int32(std::int64_t v) noexcept {
    return v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max();
}

ImageParameterValue integer_value(const std::string& text) {
    const IntegerText n = integer_of(text);
    if (n.is_unsigned) return ImageParameterValue(n.u);
    if (fits_int32(n.s)) return ImageParameterValue(static_cast<std::int32_t>(n.s));
    return ImageParameterValue(n.s);
}

// Elements of a list text: the items between its brackets.
std::vector<std::string> list_items(const std::string& text) {
    std::vector<std::string> items;
    // Only texts that list_kind accepted come here, and it split them first:
    // their brackets match, so the split cannot fail.
    (void)ImageHistoryScriptStatementReader::split_arguments(
        std::string_view(text).substr(1, text.size() - 2),
        [&items](std::string item) { items.push_back(std::move(item)); });
    return items;
}

// The integers of a list of integers and floats are read as the floats
// they equal; an integer that no double equals (beyond 2^53, or beyond 64
// bits) keeps the list as its text.
template <class IsFloat>
ImageParameterValue float_list_value(const std::string& text, IsFloat&& is_float) {
    std::vector<double> values;
    for (const auto& item : list_items(text)) {
        if (is_float(item)) {
            values.push_back(float_of(item));
            continue;
        }
        const IntegerText n = integer_of(item);
        const double v = n.is_unsigned ? static_cast<double>(n.u) : static_cast<double>(n.s);
        const long double exact = n.is_unsigned ? static_cast<long double>(n.u) : static_cast<long double>(n.s);
        if (static_cast<long double>(v) != exact) throw ImageHistoryScriptTextError("no float equals " + item);
        values.push_back(v);
    }
    return ImageParameterValue(std::move(values));
}

// The narrowest of int32, int64 and uint64 arrays that holds every element.
ImageParameterValue integer_list_value(const std::string& text) {
    std::vector<IntegerText> numbers;
    bool all_int32 = true, any_unsigned = false, any_negative = false;
    for (const auto& item : list_items(text)) {
        const IntegerText n = integer_of(item);
        any_unsigned = any_unsigned || n.is_unsigned;
        any_negative = any_negative || (!n.is_unsigned && n.s < 0);
        all_int32 = all_int32 && !n.is_unsigned && fits_int32(n.s);
        numbers.push_back(n);
    }
    if (all_int32) {
        std::vector<std::int32_t> v;
        for (const auto& n : numbers) v.push_back(static_cast<std::int32_t>(n.s));
        return ImageParameterValue(std::move(v));
    }
    if (!any_unsigned) {
        std::vector<std::int64_t> v;
        for (const auto& n : numbers) v.push_back(n.s);
        return ImageParameterValue(std::move(v));
    }
    if (any_negative) throw ImageHistoryScriptTextError("numbers out of a common range: " + text);
    std::vector<std::uint64_t> v;
    for (const auto& n : numbers) v.push_back(n.is_unsigned ? n.u : static_cast<std::uint64_t>(n.s));
    return ImageParameterValue(std::move(v));
}

int hex_value(char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The value of `digits` hexadecimal digits at text[pos], or -1.
std::int64_t hex_at(std::string_view text, std::size_t pos, std::size_t digits) noexcept {
    if (pos + digits > text.size()) return -1;
    std::int64_t v = 0;
    for (std::size_t k = 0; k < digits; ++k) {
        const int d = hex_value(text[pos + k]);
        if (d < 0) return -1;
        v = v * 16 + d;
    }
    return v;
}

}  // namespace

// ---- the pattern set --------------------------------------------------------

struct ImageHistoryScriptStatementReader::Patterns {
    Patterns()
        : head(compile(group(capture(kIdentifier + group(R"(\s*,\s*)" + kIdentifier) + "*") + R"(\s*=\s*)") + "?" +
                       capture(kDottedName) + R"(\s*\()")),
          // After the closing parenthesis: one ".name(...)" group covers
          // any number of chained calls, since ".*" spans them all.
          tail(compile(R"(\s*)" + capture(group(R"(\.\w+\(.*\))") + "?") + group(R"(\s*#\s*)" + capture(R"([^\n]+)")) +
                       "?")),
          scalar(compile(alternatives({kFloat, kInteger, kDottedName, kEnumName}))),
          expression(compile(kExpression)),
          float_value(compile(kFloat)),
          integer_value(compile(kInteger)),
          enum_name(compile(kEnumName)),
          list_name(compile(kListName)),
          dotted_name(compile(kDottedName)),
          identifier(compile(kIdentifier)) {}

    boost::regex head;
    boost::regex tail;
    boost::regex scalar;
    boost::regex expression;
    boost::regex float_value;
    boost::regex integer_value;
    boost::regex enum_name;
    boost::regex list_name;
    boost::regex dotted_name;
    boost::regex identifier;

    // The patterns compiled once per process. A copy of a compiled
    // boost::regex shares its compiled form, and compiled expressions may be
    // used by many threads at once.
    static const Patterns& compiled() {
        static const Patterns patterns;
        return patterns;
    }

    // A whole-text match; a match the engine gives up on is no match.
    static bool matches(const boost::regex& pattern, std::string_view text) {
        try {
            return boost::regex_match(text.begin(), text.end(), pattern);
        } catch (const std::runtime_error&) {
            return false;
        }
    }
};

ImageHistoryScriptStatementReader::ImageHistoryScriptStatementReader()
    : patterns_(std::make_unique<const Patterns>(Patterns::compiled())) {}

ImageHistoryScriptStatementReader::~ImageHistoryScriptStatementReader() = default;

bool ImageHistoryScriptStatementReader::is_quoted_string(std::string_view text) noexcept {
    // A quote, then characters other than that quote, each backslash taking
    // the character after it, then the quote again.
    if (text.size() < 2) return false;
    const char q = text.front();
    if ((q != '"' && q != '\'') || text.back() != q) return false;
    const std::size_t last = text.size() - 1;
    for (std::size_t i = 1; i < last; ++i) {
        if (text[i] == '\\') {
            if (++i >= last) return false;  // the closing quote is escaped
        } else if (text[i] == q) {
            return false;
        }
    }
    return true;
}

bool ImageHistoryScriptStatementReader::is_dotted_name(const std::string& text) const {
    return Patterns::matches(patterns_->dotted_name, text);
}

// The kind of a bracketed list: "[]", or elements separated by commas (no
// blank inside the brackets' ends) that are all floats, all integers, all
// enum names, or all texts and names.
ImageHistoryScriptStatementReader::ListKind ImageHistoryScriptStatementReader::list_kind(std::string_view text) const {
    if (text.size() < 2 || text.front() != '[' || text.back() != ']') return ListKind::None;
    const std::string_view inner = text.substr(1, text.size() - 2);
    if (inner.empty()) return ListKind::Empty;
    if (is_blank(inner.front()) || is_blank(inner.back()) || inner.back() == ',') return ListKind::None;
    bool floats = true, integers = true, numbers = true, enums = true, items = true, ok = true;
    const Patterns& p = *patterns_;
    ok = split_arguments(inner,
                         [&](std::string element) {
                             if (element.empty()) {
                                 ok = false;
                                 return;
                             }
                             const bool is_float = Patterns::matches(p.float_value, element);
                             const bool is_integer = Patterns::matches(p.integer_value, element);
                             floats = floats && is_float;
                             integers = integers && is_integer;
                             numbers = numbers && (is_float || is_integer);
                             enums = enums && Patterns::matches(p.enum_name, element);
                             items = items && (is_quoted_string(element) || Patterns::matches(p.list_name, element));
                         }) &&
         ok;
    if (!ok) return ListKind::None;
    if (floats) return ListKind::Float;
    if (integers) return ListKind::Integer;
    // Integers and floats in one list are Python's numbers, which compare as
    // floats: the list is read as floats.
    if (numbers) return ListKind::Float;
    if (enums) return ListKind::EnumName;
    if (items) return ListKind::Items;
    return ListKind::None;
}

bool ImageHistoryScriptStatementReader::is_value(std::string_view text) const {
    if (text.empty()) return false;
    if (text.front() == '[') return list_kind(text) != ListKind::None;
    if (text.front() == '"' || text.front() == '\'') return is_quoted_string(text);
    return Patterns::matches(patterns_->scalar, text);
}

bool ImageHistoryScriptStatementReader::is_argument_list(std::string_view text) const {
    // A comma is always followed by an item (the split does not deliver an
    // empty last item).
    const auto last = text.find_last_not_of(kSpace);
    if (last != std::string_view::npos && text[last] == ',') return false;
    bool ok = true;
    bool keywords = false;
    const bool split = split_arguments(text, [&](std::string item) {
        if (!ok) return;
        if (is_keyword_item(item)) {
            keywords = true;
            const auto eq = item.find('=');
            const std::string_view value = std::string_view(item).substr(eq + 1);
            const auto first = value.find_first_not_of(kSpace);
            ok = first == std::string_view::npos || is_value(value.substr(first)) ||
                 Patterns::matches(patterns_->expression, trim(value));
        } else {
            // Values come before every keyword argument.
            ok = !keywords && is_value(item);
        }
    });
    return split && ok;
}

// ---- statements ---------------------------------------------------------------

std::optional<ImageHistoryScriptStatement> ImageHistoryScriptStatementReader::parse_statement(
    std::string_view line) const {
    try {
        const std::string text = trim(line);
        ImageHistoryScriptStatement st;
        if (!text.empty() && text.front() == '#') {
            st.comment = trim(std::string_view(text).substr(1));
            return st;
        }

        // "variable = function(" ...
        boost::smatch head;
        if (!boost::regex_search(text, head, patterns_->head, boost::match_continuous)) return std::nullopt;
        const std::string_view rest = std::string_view(text).substr(static_cast<std::size_t>(head.length(0)));
        // ... arguments ")" ...
        const std::size_t close = closing_parenthesis(rest);
        if (close == std::string_view::npos) return std::nullopt;
        const std::string arguments = trim(rest.substr(0, close));
        if (!arguments.empty() && !is_argument_list(arguments)) return std::nullopt;
        // ... chained calls and a comment.
        const std::string after(rest.substr(close + 1));
        boost::smatch tail;
        if (!boost::regex_match(after, tail, patterns_->tail)) return std::nullopt;

        st.variable = head[1].matched ? head[1].str() : std::string();
        const std::string name = head[2].str();
        st.function = name;
        for (const auto& prefix : HistoryScriptScope::SCOPE_PREFIXES) {
            if (starts_with(name, prefix)) {
                st.scope = prefix;
                st.function = name.substr(prefix.size());
                break;
            }
        }

        std::vector<std::string> items;
        if (!arguments.empty()) {
            // is_argument_list accepted the text above, so its split succeeds.
            (void)split_arguments(arguments, [&items](std::string item) { items.push_back(std::move(item)); });
        }
        std::size_t first_keyword = 0;
        while (first_keyword < items.size() && !is_keyword_item(items[first_keyword])) ++first_keyword;
        if (first_keyword > 3) return std::nullopt;  // four or more positional arguments
        std::string* positional[] = {&st.first_arg, &st.second_arg, &st.third_arg};
        for (std::size_t i = 0; i < first_keyword; ++i) *positional[i] = items[i];
        st.keywords.assign(items.begin() + static_cast<std::ptrdiff_t>(first_keyword), items.end());

        if (tail[1].matched) st.methods = parse_method_calls(tail[1].str());
        if (tail[2].matched) st.comment = tail[2].str();
        if ((!st.variable.empty() && !are_python_names(st.variable, ',')) || !are_python_names(name, '.') ||
            !keyword_names_are_python(st.keywords))
            return std::nullopt;
        for (const auto& call : st.methods)
            if (!is_python_name(call.name) || !keyword_names_are_python(call.args)) return std::nullopt;
        return st;
    } catch (const std::exception&) {
        // The engine gave up on the line or memory ran out: the line is not
        // recognised.
        return std::nullopt;
    }
}

bool ImageHistoryScriptStatementReader::split_arguments(std::string_view text, const ItemAction& action) {
    Delimiters d;
    std::size_t item_start = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t at = i;
        switch (d.step(text, i)) {
            case Delimiters::Event::UnmatchedClose: return false;
            case Delimiters::Event::TopLevelComma:
                action(trim(text.substr(item_start, at - item_start)));
                item_start = i;
                break;
            case Delimiters::Event::Text: break;
        }
    }
    if (item_start < text.size()) action(trim(text.substr(item_start)));
    return true;
}

std::vector<ImageHistoryScriptMethodCall> ImageHistoryScriptStatementReader::parse_method_calls(
    const std::string& chain) const {
    // ".name(arguments)" one after the other; a call whose arguments are not
    // an argument list is passed over, and so is any text between calls.
    std::vector<ImageHistoryScriptMethodCall> calls;
    const std::string_view text = chain;
    std::size_t p = 0;
    while (p < text.size()) {
        if (text[p] != '.') {
            ++p;
            continue;
        }
        std::size_t q = p + 1;
        while (q < text.size() && is_word_char(text[q])) ++q;
        if (q == p + 1 || q >= text.size() || text[q] != '(') {
            ++p;
            continue;
        }
        const std::string_view name = text.substr(p + 1, q - p - 1);
        const std::string_view rest = text.substr(q + 1);
        const std::size_t close = closing_parenthesis(rest);
        if (close == std::string_view::npos) break;  // nothing after this is closed
        const std::string_view arguments = rest.substr(0, close);
        p = q + 1 + close + 1;
        // Written without blanks inside the parentheses.
        if (!arguments.empty() && (is_blank(arguments.front()) || is_blank(arguments.back()))) continue;
        if (!arguments.empty() && !is_argument_list(arguments)) continue;
        ImageHistoryScriptMethodCall call;
        call.name = std::string(name);
        // is_argument_list accepted the text above, so its split succeeds.
        (void)split_arguments(arguments, [&call](std::string arg) { call.args.push_back(std::move(arg)); });
        calls.push_back(std::move(call));
    }
    return calls;
}

// ---- keyword arguments ------------------------------------------------------

std::optional<ImageParameterValue> ImageHistoryScriptStatementReader::item_list_value(const std::string& text,
                                                                                      const NameTable& names) const {
    const std::vector<std::string> items = list_items(text);
    const auto all = [&items](auto&& test) {
        for (const auto& item : items) {
            if (!test(item)) return false;
        }
        return true;
    };
    if (all([](const std::string& s) { return s == "True" || s == "False"; })) {
        std::vector<bool> v;
        for (const auto& item : items) v.push_back(item == "True");
        return ImageParameterValue(std::move(v));
    }
    if (all([](const std::string& s) { return is_quoted_string(s); })) {
        std::vector<std::u16string> v;
        for (const auto& item : items) v.push_back(decode_escapes(unquote(item)));
        return ImageParameterValue(std::move(v));
    }
    if (all([&names](const std::string& s) { return names.count(s) != 0; })) {
        ImageParameterValue::NodeVector v;
        for (const auto& item : items) v.push_back(names.at(item));
        return ImageParameterValue(v);
    }
    return std::nullopt;
}

std::optional<ImageParameterValue> ImageHistoryScriptStatementReader::typed_value(const std::string& text,
                                                                                  const NameTable& names) const {
    const Patterns& p = *patterns_;
    const auto as_text = [&text] { return ImageParameterValue(text::utf8_to_utf16(text)); };
    // What names nothing this program holds is kept as its text, which the
    // step refuses by name and a save writes quoted, as Python reads it: an
    // empty value and an enum name cut after its last point (an older
    // writer's forms of an enum value without a name), an enum name of no
    // registered value, a list with such names or names that nothing
    // bound, and a name that nothing bound.
    if (text.empty()) return as_text();
    // Python reads every integer, but no 64-bit value holds some: their text
    // is kept, as for any other value that is no number this program holds.
    const auto number = [&text, &as_text](auto&& read) -> ImageParameterValue {
        try {
            return read(text);
        } catch (const ImageHistoryScriptTextError&) {
            return as_text();
        }
    };
    if (Patterns::matches(p.float_value, text)) return ImageParameterValue(float_of(text));
    if (Patterns::matches(p.integer_value, text)) return number(integer_value);
    switch (list_kind(text)) {
        case ListKind::Float:
            return number([&p](const std::string& t) {
                return float_list_value(
                    t, [&p](const std::string& item) { return Patterns::matches(p.float_value, item); });
            });
        case ListKind::Integer: return number(integer_list_value);
        case ListKind::EnumName: {
            ImageParameterValue v = ImageParameterValue::from_enum_names(text);
            if (v.is_enum_array()) return v;
            return as_text();
        }
        case ListKind::Items: {
            if (auto v = item_list_value(text, names)) return v;
            return as_text();
        }
        // Every kind of empty array is written "[]"; it is read as the kind
        // that a list of integers is read as.
        case ListKind::Empty: return ImageParameterValue(std::vector<std::int32_t>());
        case ListKind::None: break;
    }
    if (is_quoted_string(text)) return ImageParameterValue(decode_escapes(unquote(text)));
    // A text that begins as a number but is none ("1__0", "0x", "1e", "2j")
    // and arithmetic ("1+2") are kept as their text: the step keeps what was
    // written, a save writes it again as a quoted text that Python reads,
    // and the replay refuses it, naming it.
    const bool name = Patterns::matches(p.dotted_name, text) && !(text[0] >= '0' && text[0] <= '9');
    if (!name) {
        if (Patterns::matches(p.dotted_name, text) || Patterns::matches(p.expression, text) ||
            Patterns::matches(p.enum_name, text))
            return as_text();
        return std::nullopt;
    }
    if (starts_with(text, HistoryScriptScope::ROOT)) {
        ImageParameterValue v = ImageParameterValue::from_enum_name(text);
        if (v.is_enum()) return v;
        return as_text();
    }
    if (text == "False") return ImageParameterValue(false);
    if (text == "True") return ImageParameterValue(true);
    const auto bound = names.find(text);
    if (bound != names.end()) return ImageParameterValue(bound->second);
    // Python's None is what the writer writes for a value that holds
    // nothing. It is kept as the null value: the step's definitions take it
    // as the parameter not given where they take None, and refuse it by name
    // elsewhere, where a value left out would be its default unasked.
    if (text == "None") return ImageParameterValue();
    return as_text();
}

ImageParameters ImageHistoryScriptStatementReader::parse_keyword_arguments(const std::vector<std::string>& keywords,
                                                                           const NameTable& names) const {
    ImageParameters params;
    for (const auto& keyword : keywords) {
        // The name holds no "="; a quoted value may.
        const auto eq = keyword.find('=');
        if (eq == std::string::npos) continue;
        const std::string name = trim(std::string_view(keyword).substr(0, eq));
        const std::string value = trim(std::string_view(keyword).substr(eq + 1));
        if (name.empty()) continue;
        if (auto typed = typed_value(value, names)) params.set(name, std::move(*typed));
    }
    return params;
}

// ---- quoted texts -------------------------------------------------------------

std::string ImageHistoryScriptStatementReader::unescape_backslashes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == '\\' || text[i + 1] == '"')) {
            out += text[++i];
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string ImageHistoryScriptStatementReader::unquote(std::string_view text) {
    if (text.size() < 2) return std::string(text);
    const char q = text.front();
    if (text.back() != q) throw std::runtime_error("invalid string");
    const std::string_view body = text.substr(1, text.size() - 2);
    std::string out;
    out.reserve(body.size());
    for (std::size_t i = 0; i < body.size(); ++i) {
        if (body[i] == '\\' && i + 1 < body.size() && (body[i + 1] == '\\' || body[i + 1] == q)) {
            out += body[++i];
        } else {
            out += body[i];
        }
    }
    return out;
}

std::u16string ImageHistoryScriptStatementReader::decode_escapes(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    // Bytes outside the escapes are UTF-8; they are converted in runs.
    std::size_t run = 0;
    const auto flush = [&](std::size_t upto) {
        if (upto > run) out += text::utf8_to_utf16(text.substr(run, upto - run));
    };
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '\\' || i + 1 >= text.size()) {
            ++i;
            continue;
        }
        const char form = text[i + 1];
        const std::size_t digits = form == 'x' ? 2 : form == 'u' ? 4 : form == 'U' ? 8 : 0;
        const std::int64_t v = digits ? hex_at(text, i + 2, digits) : -1;
        if (v < 0) {
            ++i;  // not an escape: the backslash stands for itself
            continue;
        }
        flush(i);
        if (v <= 0xFFFF) {
            out += static_cast<char16_t>(v);
        } else if (v <= 0x10FFFF) {
            out += static_cast<char16_t>(0xD800 + (((v - 0x10000) >> 10) & 0x3FF));
            out += static_cast<char16_t>(0xDC00 + (v & 0x3FF));
        } else {
            throw ImageHistoryScriptTextError("escape beyond the last code point: " + std::string(text.substr(i, 10)));
        }
        i += 2 + digits;
        run = i;
    }
    flush(text.size());
    return out;
}

}  // namespace lumivex
