// The typed value of one named parameter of an image operation.
//
// A plain value type of 21 kinds (scalars, arrays, texts, history nodes and
// registered enumerations). The kind numbers and the script text written by
// to_string() are shared contracts: operation definitions name parameter
// types by these numbers, and the text is exactly what history scripts and
// FITS history records hold.
//
// Nothing here fails loudly: a getter of the wrong kind gives the neutral
// result (false, 0, empty, null), a non-numeric value converts to 0, and an
// enum value that has no registered name (its enumeration unregistered, or
// the value without a name) is written as a quoted text of what it holds, so
// that every statement is Python and the reader keeps the value as a text.
//
// Node ownership: a value never shares a node object with whatever it was
// made or copied from. Making a value from nodes and copying a value store
// clones (which keep the node's uuid, so they compare as the same node);
// moving takes the stored pointers over. get_node()/get_node_array() hand out
// the stored node objects themselves.
//
// Texts are UTF-16 (std::u16string), since the script escapes count UTF-16
// code units. Values hold no lock; one thread at a time uses a value.
#pragma once

#include "qorcim/Export.h"

#include "qorcim/EnumManager.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace lumivex {

class AutoNamingContext;
class ImageHistoryNode;
class ImageParameters;

class QORCIM_EXPORT ImageParameterValue {
public:
    enum class Type : std::int32_t {
        Null = 0,
        Bool = 1,
        Int32 = 2,
        Int64 = 3,
        UInt32 = 4,
        UInt64 = 5,
        Float32 = 6,
        Float64 = 7,
        String = 8,
        Node = 9,
        Enum = 10,
        BoolArray = 11,
        Int32Array = 12,
        Int64Array = 13,
        UInt32Array = 14,
        UInt64Array = 15,
        Float32Array = 16,
        Float64Array = 17,
        StringArray = 18,
        NodeArray = 19,
        EnumArray = 20,
    };

    using NodePtr = std::shared_ptr<ImageHistoryNode>;
    using NodeVector = std::vector<NodePtr>;

    ImageParameterValue() noexcept = default;
    // Only a real bool makes a Bool: pointers must not slip in through their
    // conversion to bool.
    template <class B>
    requires std::is_same_v<B, bool> ImageParameterValue(B v) : type_(Type::Bool), bools_{v} {}
    ImageParameterValue(std::int32_t v);
    ImageParameterValue(std::int64_t v);
    ImageParameterValue(long long v);  // int64_t is long on this platform
    ImageParameterValue(std::uint32_t v);
    ImageParameterValue(std::uint64_t v);
    ImageParameterValue(unsigned long long v);
    ImageParameterValue(float v);
    ImageParameterValue(double v);
    // UTF-8; a null pointer gives the empty text. Ill-formed UTF-8 sequences
    // become U+FFFD (one per maximal ill-formed subpart), so this never fails.
    ImageParameterValue(const char* utf8);
    ImageParameterValue(const std::string& utf8);
    // A null pointer gives the empty text.
    ImageParameterValue(const char16_t* text);
    ImageParameterValue(std::u16string text);
    // Stores a clone of the node; a null pointer gives a Null value.
    ImageParameterValue(const NodePtr& node);
    ImageParameterValue(std::vector<bool> v);
    ImageParameterValue(std::vector<std::int32_t> v);
    ImageParameterValue(std::vector<std::int64_t> v);
    ImageParameterValue(std::vector<std::uint32_t> v);
    ImageParameterValue(std::vector<std::uint64_t> v);
    ImageParameterValue(std::vector<float> v);
    ImageParameterValue(std::vector<double> v);
    ImageParameterValue(std::vector<std::u16string> v);
    // Stores clones; null entries are dropped.
    ImageParameterValue(const NodeVector& nodes);

    ImageParameterValue(const ImageParameterValue& other);
    ImageParameterValue(ImageParameterValue&& other) noexcept;  // the source becomes Null
    ImageParameterValue& operator=(const ImageParameterValue& other);
    ImageParameterValue& operator=(ImageParameterValue&& other) noexcept;
    ~ImageParameterValue();

    // Kinds.
    Type type() const noexcept { return type_; }
    bool is_null() const noexcept { return type_ == Type::Null; }
    bool is_bool() const noexcept { return type_ == Type::Bool; }
    bool is_int32() const noexcept { return type_ == Type::Int32; }
    bool is_int64() const noexcept { return type_ == Type::Int64; }
    bool is_uint32() const noexcept { return type_ == Type::UInt32; }
    bool is_uint64() const noexcept { return type_ == Type::UInt64; }
    bool is_float32() const noexcept { return type_ == Type::Float32; }
    bool is_float64() const noexcept { return type_ == Type::Float64; }
    bool is_string() const noexcept { return type_ == Type::String; }
    bool is_node() const noexcept { return type_ == Type::Node; }
    bool is_enum() const noexcept { return type_ == Type::Enum; }
    bool is_bool_array() const noexcept { return type_ == Type::BoolArray; }
    bool is_int32_array() const noexcept { return type_ == Type::Int32Array; }
    bool is_int64_array() const noexcept { return type_ == Type::Int64Array; }
    bool is_uint32_array() const noexcept { return type_ == Type::UInt32Array; }
    bool is_uint64_array() const noexcept { return type_ == Type::UInt64Array; }
    bool is_float32_array() const noexcept { return type_ == Type::Float32Array; }
    bool is_float64_array() const noexcept { return type_ == Type::Float64Array; }
    bool is_string_array() const noexcept { return type_ == Type::StringArray; }
    bool is_node_array() const noexcept { return type_ == Type::NodeArray; }
    bool is_enum_array() const noexcept { return type_ == Type::EnumArray; }
    bool is_int() const noexcept { return is_int32() || is_int64(); }
    bool is_uint() const noexcept { return is_uint32() || is_uint64(); }
    bool is_float() const noexcept { return is_float32() || is_float64(); }
    bool is_numeric() const noexcept { return is_int() || is_uint() || is_float(); }
    bool is_int_array() const noexcept { return is_int32_array() || is_int64_array(); }
    bool is_uint_array() const noexcept { return is_uint32_array() || is_uint64_array(); }
    bool is_float_array() const noexcept { return is_float32_array() || is_float64_array(); }
    bool is_numeric_array() const noexcept { return is_int_array() || is_uint_array() || is_float_array(); }

    // Getters of the exact kind.
    bool get_bool() const noexcept;
    std::int32_t get_int32() const noexcept;
    std::int64_t get_int64() const noexcept;
    std::uint32_t get_uint32() const noexcept;
    std::uint64_t get_uint64() const noexcept;
    float get_float32() const noexcept;
    double get_float64() const noexcept;
    std::u16string get_string() const;
    NodePtr get_node() const;
    std::vector<bool> get_bool_array() const;
    std::vector<std::int32_t> get_int32_array() const;
    std::vector<std::int64_t> get_int64_array() const;
    std::vector<std::uint32_t> get_uint32_array() const;
    std::vector<std::uint64_t> get_uint64_array() const;
    std::vector<float> get_float32_array() const;
    std::vector<double> get_float64_array() const;
    std::vector<std::u16string> get_string_array() const;
    NodeVector get_node_array() const;  // the stored nodes, shared
    std::string get_enum_value_name() const;
    std::vector<std::string> get_enum_value_names() const;
    std::uint64_t get_enum_id() const noexcept { return enum_id_; }

    // Widening getters: a signed kind as int64, an unsigned kind as uint64, a
    // float kind as double; 0 for every other kind.
    std::int64_t get_int() const noexcept;
    std::uint64_t get_uint() const noexcept;
    double get_float() const noexcept;

    // Conversions from any numeric scalar kind. Integers convert modulo 2^n;
    // floats truncate toward zero and saturate at the target's range; a NaN
    // gives 0. Non-numeric kinds give 0.
    std::int32_t as_int32() const noexcept;
    std::int64_t as_int64() const noexcept;
    std::uint32_t as_uint32() const noexcept;
    std::uint64_t as_uint64() const noexcept;
    float as_float32() const noexcept;
    double as_float64() const noexcept;

    // Element-wise conversions from any numeric array kind, by the rules of
    // the scalar conversions; other kinds give an empty vector.
    std::vector<std::int32_t> as_int32_array() const;
    std::vector<std::int64_t> as_int64_array() const;
    std::vector<std::uint32_t> as_uint32_array() const;
    std::vector<std::uint64_t> as_uint64_array() const;
    std::vector<float> as_float32_array() const;
    std::vector<double> as_float64_array() const;

    // The registered value of an Enum of type T; empty unless the value was
    // made for T, T is registered and the name is one of T's names.
    template <class T>
    std::optional<T> get_enum() const {
        static_assert(std::is_enum_v<T>, "get_enum needs an enumeration type");
        if (!is_enum() || enum_id_ != typeid(T).hash_code()) return std::nullopt;
        const auto def = std::dynamic_pointer_cast<EnumDefine<T>>(EnumManager::get(enum_id_));
        if (!def || enum_names_.empty()) return std::nullopt;
        return def->value_of(enum_names_.front());
    }

    // The script text of the value; the naming context names the nodes.
    std::string to_string(const AutoNamingContext& naming) const;

    // Enum values from script text ("lumivex.Type.Value", "[...]"); a Null
    // value when the text does not resolve.
    static ImageParameterValue from_enum_name(const std::string& text);
    static ImageParameterValue from_enum_names(const std::string& text);

    // The script forms of a float and of a text, shared with the other
    // writers of history scripts.
    //   float: printf "%g" in the "C" locale where that reads back to the
    //          same value, else the shortest text that does (a float by its
    //          own shortest form, so that it narrows back to itself); ".0"
    //          appended to a finite text with neither "." nor exponent;
    //          "inf", "-inf", "nan".
    //   text:  escaped to printable ASCII ("\x" and 2, "\u" and 4, "\U" and 8
    //          lower-case hex digits; a backslash that would read as the start
    //          of such an escape is itself written "\x5c"), then quoted:
    //          single quotes only for a text with a double quote and no
    //          single quote; backslashes doubled, the chosen quote escaped.
    static std::string float_text(double v);
    static std::string float_text(float v);
    static std::string quoted_text(std::u16string_view text);
    // The same escapes, always between double quotes (file paths).
    static std::string double_quoted_text(std::u16string_view text);

    // Kind-sensitive equality: numbers of different kinds never compare
    // equal, floats compare exactly (NaN equals nothing), nodes by uuid, enum
    // values by value name only (not by enumeration).
    friend QORCIM_EXPORT bool operator==(const ImageParameterValue& a, const ImageParameterValue& b);
    friend bool operator!=(const ImageParameterValue& a, const ImageParameterValue& b) { return !(a == b); }

private:
    friend class ImageParameters;

    ImageParameterValue(const std::type_info& enum_type, std::string value_name);
    ImageParameterValue(const std::type_info& enum_type, std::vector<std::string> value_names);

    void reset() noexcept;
    // The script text of an enum value or list; a quoted text when it has
    // no registered name.
    std::string enum_text() const;

    Type type_ = Type::Null;
    std::uint64_t enum_id_ = 0;
    std::vector<bool> bools_;
    std::vector<std::int32_t> int32s_;
    std::vector<std::int64_t> int64s_;
    std::vector<std::uint32_t> uint32s_;
    std::vector<std::uint64_t> uint64s_;
    std::vector<float> float32s_;
    std::vector<double> float64s_;
    std::vector<std::u16string> strings_;
    std::vector<std::string> enum_names_;
    NodeVector nodes_;
};

}  // namespace lumivex
