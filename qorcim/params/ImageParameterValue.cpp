/*
 * Holds one script parameter of varying type and converts it to numbers, to script text and back
 * from enumeration names. A type tag says which of several vectors is in use; a scalar is stored
 * as the first element of the same vector that serves its array form. The get_ methods answer only
 * for the matching tag, while the as_ methods switch on the tag and convert between numeric types.
 * Nodes are cloned on the way in and on copying, so two values do not share them. Text output
 * escapes strings for two layers of reading and writes reals so that they read back unchanged.
 */
#include "qorcim/ImageParameterValue.h"

#include "qorcim/AutoNamingContext.h"
#include "platform/CLocaleText.h"
#include "qorcim/ImageHistoryNode.h"
#include "platform/Utf16Text.h"

#include <charconv>
#include <system_error>
#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>

namespace lumivex {

namespace {

using Type = ImageParameterValue::Type;

// Float to integer: truncation toward zero inside the target's range,
// saturation outside it. The upper bound is the exclusive 2^N, which gives the
// same results as the inclusive bounds 2^31-1 and 2^32-1 for double sources.
// A NaN has no integer meaning; it converts to 0.
template <class I>
I float_to_int(double x) noexcept {
    using L = std::numeric_limits<I>;
    constexpr double lo = static_cast<double>(L::min());
    constexpr double hi = 2.0 * static_cast<double>(std::numeric_limits<I>::max() / 2 + 1);  // 2^N
    // NaN must be caught first: it fails both comparisons below and would reach the cast, which is
    // undefined for it.
    if (std::isnan(x)) return 0;
    // With an unsigned target lo is 0, so negative input gives 0. For int32, -2.7 passes both
    // tests and truncates to -2, while 3e9 stops at 2147483647.
    if (x <= lo) return L::min();
    if (x >= hi) return L::max();
    return static_cast<I>(x);
}

// Only real to integer saturates. Integer to integer is a plain cast that keeps the low bits:
// int64 4294967297 becomes int32 1, and int64 -1 becomes uint32 4294967295.
template <class R, class S>
R convert(S s) noexcept {
    if constexpr (std::is_floating_point_v<S> && std::is_integral_v<R>) {
        return float_to_int<R>(static_cast<double>(s));
    } else {
        return static_cast<R>(s);
    }
}

template <class R, class S>
std::vector<R> convert_all(const std::vector<S>& in) {
    std::vector<R> out;
    out.reserve(in.size());
    for (const S& s : in) out.push_back(convert<R>(s));
    return out;
}

template <class T>
T first_or(const std::vector<T>& v, T fallback) {
    return v.empty() ? fallback : v.front();
}

// Null entries and nodes whose clone comes back null are dropped, so the result may be shorter
// than the input but holds no null pointer. Equality and ImageParameters::replace_node dereference
// stored nodes without a test and depend on that.
ImageParameterValue::NodeVector clone_all(const ImageParameterValue::NodeVector& nodes) {
    ImageParameterValue::NodeVector out;
    out.reserve(nodes.size());
    for (const auto& node : nodes) {
        if (!node) continue;
        if (auto copy = node->clone()) out.push_back(std::move(copy));
    }
    return out;
}

template <class I>
std::string integer_text(I v) {
    // The longest 64-bit texts, such as "-9223372036854775808", take 20 characters. to_chars
    // writes no terminator, so the end comes from r.ptr.
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

template <class T, class F>
std::string list_text(const std::vector<T>& items, F&& element_text) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += ", ";
        out += element_text(items[i]);
    }
    out += "]";
    return out;
}

bool is_hex_digit(char16_t c) noexcept {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Whether the units after a backslash spell one of the escape forms that the
// script reader decodes ("x" and 2, "u" and 4, "U" and 8 hex digits).
bool spells_escape(std::u16string_view rest) noexcept {
    if (rest.empty()) return false;
    const std::size_t digits = rest[0] == u'x' ? 2 : rest[0] == u'u' ? 4 : rest[0] == u'U' ? 8 : 0;
    // The length test protects rest[k] below: "x4" at the end of a text is too short to be an
    // escape, so its backslash stays plain.
    if (digits == 0 || rest.size() < 1 + digits) return false;
    for (std::size_t k = 1; k <= digits; ++k) {
        if (!is_hex_digit(rest[k])) return false;
    }
    return true;
}

void append_hex(std::string& out, char prefix, std::uint32_t v, int digits) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '\\';
    out += prefix;
    // Starts at the highest digit: 0x20AC with 4 digits uses shifts 12, 8, 4 and 0 and gives
    // "20ac". Bits above the requested digits are lost, so the caller picks a width that fits.
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += hex[(v >> shift) & 0xF];
}

}  // namespace

ImageParameterValue::ImageParameterValue(std::int32_t v) : type_(Type::Int32), int32s_{v} {}
ImageParameterValue::ImageParameterValue(std::int64_t v) : type_(Type::Int64), int64s_{v} {}
// Where std::int64_t is long, long long is a separate type; this overload keeps such an argument
// from being ambiguous between the other numeric constructors.
ImageParameterValue::ImageParameterValue(long long v) : ImageParameterValue(static_cast<std::int64_t>(v)) {}
ImageParameterValue::ImageParameterValue(std::uint32_t v) : type_(Type::UInt32), uint32s_{v} {}
ImageParameterValue::ImageParameterValue(std::uint64_t v) : type_(Type::UInt64), uint64s_{v} {}
ImageParameterValue::ImageParameterValue(unsigned long long v) : ImageParameterValue(static_cast<std::uint64_t>(v)) {}
ImageParameterValue::ImageParameterValue(float v) : type_(Type::Float32), float32s_{v} {}
ImageParameterValue::ImageParameterValue(double v) : type_(Type::Float64), float64s_{v} {}

// A null pointer gives an empty String, not a Null value; the char16_t overload does the same.
ImageParameterValue::ImageParameterValue(const char* utf8)
    : ImageParameterValue(utf8 ? text::utf8_to_utf16(utf8) : std::u16string()) {}
ImageParameterValue::ImageParameterValue(const std::string& utf8) : ImageParameterValue(text::utf8_to_utf16(utf8)) {}
ImageParameterValue::ImageParameterValue(const char16_t* text)
    : ImageParameterValue(text ? std::u16string(text) : std::u16string()) {}
ImageParameterValue::ImageParameterValue(std::u16string text) : type_(Type::String) {
    strings_.push_back(std::move(text));
}

// The tag is set only once a clone exists, so a value built here as Node has exactly one node and
// get_node() on it is not null.
ImageParameterValue::ImageParameterValue(const NodePtr& node) {
    NodeVector clones = clone_all(NodeVector{node});
    if (clones.empty()) return;  // no node: stays Null
    type_ = Type::Node;
    nodes_ = std::move(clones);
}

ImageParameterValue::ImageParameterValue(std::vector<bool> v) : type_(Type::BoolArray), bools_(std::move(v)) {}
ImageParameterValue::ImageParameterValue(std::vector<std::int32_t> v)
    : type_(Type::Int32Array), int32s_(std::move(v)) {}
ImageParameterValue::ImageParameterValue(std::vector<std::int64_t> v)
    : type_(Type::Int64Array), int64s_(std::move(v)) {}
ImageParameterValue::ImageParameterValue(std::vector<std::uint32_t> v)
    : type_(Type::UInt32Array), uint32s_(std::move(v)) {}
ImageParameterValue::ImageParameterValue(std::vector<std::uint64_t> v)
    : type_(Type::UInt64Array), uint64s_(std::move(v)) {}
ImageParameterValue::ImageParameterValue(std::vector<float> v) : type_(Type::Float32Array), float32s_(std::move(v)) {}
ImageParameterValue::ImageParameterValue(std::vector<double> v) : type_(Type::Float64Array), float64s_(std::move(v)) {}
ImageParameterValue::ImageParameterValue(std::vector<std::u16string> v)
    : type_(Type::StringArray), strings_(std::move(v)) {}
// Unlike the single-node constructor, this stays a NodeArray even when nothing survives cloning.
// Dropped nulls shift later elements, so indices may differ from the caller's.
ImageParameterValue::ImageParameterValue(const NodeVector& nodes) : type_(Type::NodeArray), nodes_(clone_all(nodes)) {}

// hash_code() is the key under which EnumManager::get looks for the definition. The standard lets
// it differ between runs of a program, so enum_id_ must not be stored or sent elsewhere.
ImageParameterValue::ImageParameterValue(const std::type_info& enum_type, std::string value_name)
    : type_(Type::Enum), enum_id_(enum_type.hash_code()) {
    enum_names_.push_back(std::move(value_name));
}

ImageParameterValue::ImageParameterValue(const std::type_info& enum_type, std::vector<std::string> value_names)
    : type_(Type::EnumArray), enum_id_(enum_type.hash_code()), enum_names_(std::move(value_names)) {}

// Members are copied one by one because the nodes need clone_all; a new member must be added here,
// in both move operations, in reset() and, if it carries content, in operator==.
ImageParameterValue::ImageParameterValue(const ImageParameterValue& other)
    : type_(other.type_),
      enum_id_(other.enum_id_),
      bools_(other.bools_),
      int32s_(other.int32s_),
      int64s_(other.int64s_),
      uint32s_(other.uint32s_),
      uint64s_(other.uint64s_),
      float32s_(other.float32s_),
      float64s_(other.float64s_),
      strings_(other.strings_),
      enum_names_(other.enum_names_),
      nodes_(clone_all(other.nodes_)) {}

ImageParameterValue::ImageParameterValue(ImageParameterValue&& other) noexcept
    : type_(other.type_),
      enum_id_(other.enum_id_),
      bools_(std::move(other.bools_)),
      int32s_(std::move(other.int32s_)),
      int64s_(std::move(other.int64s_)),
      uint32s_(std::move(other.uint32s_)),
      uint64s_(std::move(other.uint64s_)),
      float32s_(std::move(other.float32s_)),
      float64s_(std::move(other.float64s_)),
      strings_(std::move(other.strings_)),
      enum_names_(std::move(other.enum_names_)),
      nodes_(std::move(other.nodes_)) {
    // Moving leaves the tag behind as it was; reset() turns the source into a proper Null instead
    // of, say, a String without text. The nodes themselves are handed over without cloning.
    other.reset();
}

ImageParameterValue& ImageParameterValue::operator=(const ImageParameterValue& other) {
    // The copy is finished before this object changes, so an exception while copying leaves the
    // old value intact. The temporary then goes through the move assignment.
    if (this != &other) *this = ImageParameterValue(other);
    return *this;
}

ImageParameterValue& ImageParameterValue::operator=(ImageParameterValue&& other) noexcept {
    // Without this test a self-move would end in reset() and wipe the value.
    if (this == &other) return *this;
    type_ = other.type_;
    enum_id_ = other.enum_id_;
    bools_ = std::move(other.bools_);
    int32s_ = std::move(other.int32s_);
    int64s_ = std::move(other.int64s_);
    uint32s_ = std::move(other.uint32s_);
    uint64s_ = std::move(other.uint64s_);
    float32s_ = std::move(other.float32s_);
    float64s_ = std::move(other.float64s_);
    strings_ = std::move(other.strings_);
    enum_names_ = std::move(other.enum_names_);
    nodes_ = std::move(other.nodes_);
    other.reset();
    return *this;
}

ImageParameterValue::~ImageParameterValue() = default;

void ImageParameterValue::reset() noexcept {
    type_ = Type::Null;
    enum_id_ = 0;
    bools_.clear();
    int32s_.clear();
    int64s_.clear();
    uint32s_.clear();
    uint64s_.clear();
    float32s_.clear();
    float64s_.clear();
    strings_.clear();
    enum_names_.clear();
    nodes_.clear();
}

// ---- getters ----------------------------------------------------------------

bool ImageParameterValue::get_bool() const noexcept { return is_bool() && !bools_.empty() && bools_.front(); }
// The scalar getters require the exact tag: get_int32() on a UInt32 or an Int32Array gives 0. A
// stored 0 looks the same as a mismatch, so test the type first where that matters.
std::int32_t ImageParameterValue::get_int32() const noexcept { return is_int32() ? first_or(int32s_, 0) : 0; }
std::int64_t ImageParameterValue::get_int64() const noexcept {
    // The template argument is spelled out because the literal 0 is an int and deduction would
    // conflict with the element type.
    return is_int64() ? first_or<std::int64_t>(int64s_, 0) : 0;
}
std::uint32_t ImageParameterValue::get_uint32() const noexcept {
    return is_uint32() ? first_or<std::uint32_t>(uint32s_, 0) : 0;
}
std::uint64_t ImageParameterValue::get_uint64() const noexcept {
    return is_uint64() ? first_or<std::uint64_t>(uint64s_, 0) : 0;
}
float ImageParameterValue::get_float32() const noexcept { return is_float32() ? first_or(float32s_, 0.0f) : 0.0f; }
double ImageParameterValue::get_float64() const noexcept { return is_float64() ? first_or(float64s_, 0.0) : 0.0; }

std::u16string ImageParameterValue::get_string() const {
    return is_string() && !strings_.empty() ? strings_.front() : std::u16string();
}

// Returns the stored node, not a clone, so changes made through the pointer reach this value. Copy
// the whole value first to get a detached node.
ImageParameterValue::NodePtr ImageParameterValue::get_node() const {
    return is_node() && !nodes_.empty() ? nodes_.front() : nullptr;
}

std::vector<bool> ImageParameterValue::get_bool_array() const { return is_bool_array() ? bools_ : std::vector<bool>(); }
// Array getters return a copy, and a scalar is not widened to a list: an Int32 gives an empty
// vector here, although it uses the same storage.
std::vector<std::int32_t> ImageParameterValue::get_int32_array() const {
    return is_int32_array() ? int32s_ : std::vector<std::int32_t>();
}
std::vector<std::int64_t> ImageParameterValue::get_int64_array() const {
    return is_int64_array() ? int64s_ : std::vector<std::int64_t>();
}
std::vector<std::uint32_t> ImageParameterValue::get_uint32_array() const {
    return is_uint32_array() ? uint32s_ : std::vector<std::uint32_t>();
}
std::vector<std::uint64_t> ImageParameterValue::get_uint64_array() const {
    return is_uint64_array() ? uint64s_ : std::vector<std::uint64_t>();
}
std::vector<float> ImageParameterValue::get_float32_array() const {
    return is_float32_array() ? float32s_ : std::vector<float>();
}
std::vector<double> ImageParameterValue::get_float64_array() const {
    return is_float64_array() ? float64s_ : std::vector<double>();
}
std::vector<std::u16string> ImageParameterValue::get_string_array() const {
    return is_string_array() ? strings_ : std::vector<std::u16string>();
}
// The vector is new but its pointers still lead to the stored nodes; replacing an element in the
// result leaves this value alone.
ImageParameterValue::NodeVector ImageParameterValue::get_node_array() const {
    return is_node_array() ? nodes_ : NodeVector();
}

std::string ImageParameterValue::get_enum_value_name() const {
    return is_enum() && !enum_names_.empty() ? enum_names_.front() : std::string();
}

std::vector<std::string> ImageParameterValue::get_enum_value_names() const {
    return is_enum_array() ? enum_names_ : std::vector<std::string>();
}

// Covers the two signed types only. An unsigned value gives 0 through get_int64(); as_int64() is
// the one that converts across types.
std::int64_t ImageParameterValue::get_int() const noexcept {
    if (is_int32()) return get_int32();
    return get_int64();
}

std::uint64_t ImageParameterValue::get_uint() const noexcept {
    if (is_uint32()) return get_uint32();
    return get_uint64();
}

// Widening a float is exact and shows its true value: a stored 0.1f comes out as about
// 0.100000001490116, not as the double 0.1.
double ImageParameterValue::get_float() const noexcept {
    if (is_float32()) return get_float32();
    return get_float64();
}

// ---- conversions ------------------------------------------------------------

namespace {

// Reads through the getter that matches the tag, then converts. Bool, String, Enum, Node, Null and
// the array types give 0; a Float64 of -1.5 read as uint32 also gives 0, by saturation.
template <class R>
R scalar_as(const ImageParameterValue& v) noexcept {
    switch (v.type()) {
        case Type::Int32: return convert<R>(v.get_int32());
        case Type::Int64: return convert<R>(v.get_int64());
        case Type::UInt32: return convert<R>(v.get_uint32());
        case Type::UInt64: return convert<R>(v.get_uint64());
        case Type::Float32: return convert<R>(v.get_float32());
        case Type::Float64: return convert<R>(v.get_float64());
        default: return R{};
    }
}

// Converts element by element, keeping length and order. A scalar gives an empty vector, not a
// list of one, and BoolArray is not treated as numeric.
template <class R>
std::vector<R> array_as(const ImageParameterValue& v) {
    switch (v.type()) {
        case Type::Int32Array: return convert_all<R>(v.get_int32_array());
        case Type::Int64Array: return convert_all<R>(v.get_int64_array());
        case Type::UInt32Array: return convert_all<R>(v.get_uint32_array());
        case Type::UInt64Array: return convert_all<R>(v.get_uint64_array());
        case Type::Float32Array: return convert_all<R>(v.get_float32_array());
        case Type::Float64Array: return convert_all<R>(v.get_float64_array());
        default: return {};
    }
}

}  // namespace

std::int32_t ImageParameterValue::as_int32() const noexcept { return scalar_as<std::int32_t>(*this); }
std::int64_t ImageParameterValue::as_int64() const noexcept { return scalar_as<std::int64_t>(*this); }
std::uint32_t ImageParameterValue::as_uint32() const noexcept { return scalar_as<std::uint32_t>(*this); }
std::uint64_t ImageParameterValue::as_uint64() const noexcept { return scalar_as<std::uint64_t>(*this); }
float ImageParameterValue::as_float32() const noexcept { return scalar_as<float>(*this); }
double ImageParameterValue::as_float64() const noexcept { return scalar_as<double>(*this); }

std::vector<std::int32_t> ImageParameterValue::as_int32_array() const { return array_as<std::int32_t>(*this); }
std::vector<std::int64_t> ImageParameterValue::as_int64_array() const { return array_as<std::int64_t>(*this); }
std::vector<std::uint32_t> ImageParameterValue::as_uint32_array() const { return array_as<std::uint32_t>(*this); }
std::vector<std::uint64_t> ImageParameterValue::as_uint64_array() const { return array_as<std::uint64_t>(*this); }
std::vector<float> ImageParameterValue::as_float32_array() const { return array_as<float>(*this); }
std::vector<double> ImageParameterValue::as_float64_array() const { return array_as<double>(*this); }

// ---- text -------------------------------------------------------------------

namespace {

// Whether the text reads back (as the script parser reads a real) to v, and
// to v again once narrowed when v is a float.
template <class T>
bool reads_back(const std::string& s, T v) {
    double read = 0.0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), read);
    // The whole text must be consumed, and the comparison is made in T. For the float 0.1f, "0.1"
    // is read as a double and narrows to the same float, so the short form is accepted.
    return ec == std::errc() && end == s.data() + s.size() && static_cast<T>(read) == v;
}

// "%g" where six digits carry the value, else the shortest text that reads
// back to it: a replay reads the recorded value, so a parameter written
// short would run with another one.
template <class T>
std::string real_text_of(T v) {
    // The sign of a NaN means nothing; write one form for all of them.
    if (std::isnan(v)) return "nan";
    std::string s = text::format_c("%g", static_cast<double>(v));
    // The double 1234567 prints as "1.23457e+06", which reads as 1234570, so to_chars supplies
    // "1234567" and the step below makes it "1234567.0". Infinities skip both steps and keep the
    // text that "%g" gave, since "inf.0" would not be a number.
    if (std::isfinite(v) && !reads_back(s, v)) {
        char buffer[64];
        const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
        if (ec == std::errc()) s.assign(buffer, end);
    }
    // "2" would be read back as an integer.
    if (std::isfinite(v) && s.find_first_of(".e") == std::string::npos) s += ".0";
    return s;
}

}  // namespace

std::string ImageParameterValue::float_text(double v) { return real_text_of(v); }

// A float needs its own overload: widened to double first, 0.1f would no longer match "0.1" and
// would be written with many more digits.
std::string ImageParameterValue::float_text(float v) { return real_text_of(v); }

namespace {

// Step 1 of the quoted form: the text escaped to printable ASCII, one UTF-16
// unit at a time (a surrogate pair as one code point).
std::string escaped_ascii(std::u16string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t u = text[i];
        // At the last unit substr(i + 1) is an empty view, not an error, so a trailing backslash
        // stands for itself.
        if (u == u'\\' && spells_escape(text.substr(i + 1))) {
            // A backslash that the reader would take for the start of an
            // escape ("lib\x64" would come back as "libd") is itself written
            // as an escape; every other backslash stands for itself.
            append_hex(escaped, 'x', u, 2);
        } else if (u >= 0x20 && u <= 0x7E) {
            escaped += static_cast<char>(u);
        } else if (u < 0xFF) {
            append_hex(escaped, 'x', u, 2);
        } else if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                   text[i + 1] <= 0xDFFF) {
            // For the pair D83D DE00: 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600, written as
            // \U0001f600.
            const std::uint32_t cp = 0x10000u + (static_cast<std::uint32_t>(u) - 0xD800u) * 0x400u +
                                     (static_cast<std::uint32_t>(text[i + 1]) - 0xDC00u);
            append_hex(escaped, 'U', cp, 8);
            // The low half is already part of cp; without this step it would be written a second
            // time as a lone surrogate.
            ++i;
        } else {
            // The rest of the 16-bit range, including a surrogate without its partner, which is
            // kept as its own unit instead of being replaced.
            append_hex(escaped, 'u', u, 4);
        }
    }
    return escaped;
}

// Step 3: quote; double every backslash (those of step 1 included) and
// escape the chosen quote.
std::string quoted_with(std::string_view escaped, char quote) {
    // The string literal undoes this doubling first and the script reader decodes the escapes
    // after it. The text lib\x64 becomes lib\x5cx64 in step 1 and lib\\x5cx64 here; read back, the
    // literal gives lib\x5cx64 and the reader lib\x64.
    std::string out;
    out.reserve(escaped.size() + 8);
    out += quote;
    for (const char c : escaped) {
        if (c == '\\' || c == quote) out += '\\';
        out += c;
    }
    out += quote;
    return out;
}

}  // namespace

std::string ImageParameterValue::quoted_text(std::u16string_view text) {
    const std::string escaped = escaped_ascii(text);
    // 2. Single quotes only when that spares escaping a double quote.
    const bool has_double = escaped.find('"') != std::string::npos;
    // Searching the escaped text is enough, as quotes pass step 1 unchanged and hex escapes
    // contain none. A text with only double quotes gets single ones around it; with both kinds,
    // double quotes enclose it and the inner ones are escaped.
    const bool has_single = escaped.find('\'') != std::string::npos;
    return quoted_with(escaped, has_double && !has_single ? '\'' : '"');
}

std::string ImageParameterValue::double_quoted_text(std::u16string_view text) {
    return quoted_with(escaped_ascii(text), '"');
}

std::string ImageParameterValue::to_string(const AutoNamingContext& naming) const {
    const auto bool_text = [](bool b) { return std::string(b ? "True" : "False"); };
    const auto int_text = [](auto v) { return integer_text(v); };
    // The generic parameter keeps float and double apart, so the matching float_text overload is
    // chosen for scalars and list elements alike.
    const auto real_text = [](auto v) { return float_text(v); };
    // Node text comes from the naming context, so the same value may be written differently under
    // another context.
    const auto node_text = [&naming](const NodePtr& node) { return naming.get_name(node); };

    switch (type_) {
        case Type::Null: return "None";
        case Type::Bool: return bool_text(get_bool());
        case Type::Int32: return int_text(get_int32());
        case Type::Int64: return int_text(get_int64());
        case Type::UInt32: return int_text(get_uint32());
        case Type::UInt64: return int_text(get_uint64());
        case Type::Float32: return real_text(get_float32());
        case Type::Float64: return real_text(get_float64());
        case Type::String: return quoted_text(strings_.empty() ? std::u16string_view() : strings_.front());
        case Type::Node: return node_text(get_node());
        case Type::Enum:
        case Type::EnumArray: return enum_text();
        case Type::BoolArray: return list_text(bools_, bool_text);
        case Type::Int32Array: return list_text(int32s_, int_text);
        case Type::Int64Array: return list_text(int64s_, int_text);
        case Type::UInt32Array: return list_text(uint32s_, int_text);
        case Type::UInt64Array: return list_text(uint64s_, int_text);
        case Type::Float32Array: return list_text(float32s_, real_text);
        case Type::Float64Array: return list_text(float64s_, real_text);
        case Type::StringArray: return list_text(strings_, [](const std::u16string& s) { return quoted_text(s); });
        case Type::NodeArray: return list_text(nodes_, node_text);
    }
    // Reached only if type_ holds something outside the cases above; a new type needs its own
    // case.
    return "ERROR";
}

std::string ImageParameterValue::enum_text() const {
    const EnumManager::DefinePtr def = EnumManager::get(enum_id_);
    bool named = def != nullptr;
    // The && stops before def->contains when def is null or an earlier name has failed, so a null
    // definition is not dereferenced.
    for (const std::string& name : enum_names_) named = named && def->contains(name);
    // A single Enum without a name cannot be written as a qualified name. An empty EnumArray of a
    // registered type can: it passes and gives "[]".
    if (type_ == Type::Enum && enum_names_.empty()) named = false;
    const std::string qualified = type_ == Type::Enum ? EnumManager::to_string(enum_id_, get_enum_value_name())
                                                      : EnumManager::to_string(enum_id_, enum_names_);
    if (named) return qualified;
    // A value of an enumeration that is not registered, or without a
    // registered name, has no name Python reads ("lumivex.Type." or nothing
    // at all): it is written as the quoted text of what it holds, which the
    // reader keeps as that text and the step refuses by name.
    if (def) return quoted_text(text::utf8_to_utf16(qualified));
    // No definition means no type name to write, so only the bare value name is left: Fast is
    // written as "Fast", quotes included.
    if (type_ == Type::Enum) return quoted_text(text::utf8_to_utf16(get_enum_value_name()));
    std::string list = "[";
    // The list is joined before quoting, so the names A and B become one string, "[A, B]", not a
    // list of two strings.
    for (std::size_t i = 0; i < enum_names_.size(); ++i) list += (i ? ", " : "") + enum_names_[i];
    return quoted_text(text::utf8_to_utf16(list + "]"));
}

ImageParameterValue ImageParameterValue::from_enum_name(const std::string& text) {
    auto [def, name] = EnumManager::by_name(text);
    // Text that names no registered value gives a Null value, which the caller must test for. On
    // success the definition's type_info yields the id that later finds its definition again.
    if (!def) return {};
    return ImageParameterValue(def->type_info(), std::move(name));
}

ImageParameterValue ImageParameterValue::from_enum_names(const std::string& text) {
    auto [def, names] = EnumManager::by_names(text);
    if (!def) return {};
    return ImageParameterValue(def->type_info(), std::move(names));
}

// ---- equality ---------------------------------------------------------------

bool operator==(const ImageParameterValue& a, const ImageParameterValue& b) {
    // The tags must match first, so an Int32 of 1 and an Int64 of 1 are unequal. Reals compare by
    // their own ==, so a value holding NaN does not equal itself.
    if (a.type_ != b.type_) return false;
    switch (a.type_) {
        case Type::Null: return true;
        case Type::Bool:
        case Type::BoolArray: return a.bools_ == b.bools_;
        case Type::Int32:
        case Type::Int32Array: return a.int32s_ == b.int32s_;
        case Type::Int64:
        case Type::Int64Array: return a.int64s_ == b.int64s_;
        case Type::UInt32:
        case Type::UInt32Array: return a.uint32s_ == b.uint32s_;
        case Type::UInt64:
        case Type::UInt64Array: return a.uint64s_ == b.uint64s_;
        case Type::Float32:
        case Type::Float32Array: return a.float32s_ == b.float32s_;
        case Type::Float64:
        case Type::Float64Array: return a.float64s_ == b.float64s_;
        case Type::String:
        case Type::StringArray: return a.strings_ == b.strings_;
        case Type::Enum:
        case Type::EnumArray: return a.enum_names_ == b.enum_names_;
        case Type::Node:
        case Type::NodeArray: {
            if (a.nodes_.size() != b.nodes_.size()) return false;
            for (std::size_t i = 0; i < a.nodes_.size(); ++i) {
                // Nodes compare by uuid and position, not by pointer, because separate values hold
                // separate clones. The size test above keeps b's index in range.
                if (a.nodes_[i]->uuid() != b.nodes_[i]->uuid()) return false;
            }
            return true;
        }
    }
    return false;
}

}  // namespace lumivex
