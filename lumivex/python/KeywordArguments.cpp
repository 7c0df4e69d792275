#include "lumivex/python/KeywordArguments.h"

#include "qorcim/EnumManager.h"
#include "qorcim/ImageParameterValue.h"
#include "qorcim/ImageProcessingContext.h"
#include "qorimg/ZylColor.h"

#include <pybind11/stl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

namespace py = pybind11;

namespace lumivex {

namespace {

using Type = ImageParameterValue::Type;

// Enum members travel as "Class.Member"; anything without both attributes
// is not one.
bool IsEnumMember(py::handle value) { return py::hasattr(value, "name") && py::hasattr(value, "__class__"); }

std::string EnumText(py::handle value) {
    return py::str(value.attr("__class__").attr("__name__")).cast<std::string>() + "." +
           py::str(value.attr("name")).cast<std::string>();
}

// A value that is no sequence (None, a number) is a value of the wrong kind,
// as an item of the wrong kind is.
py::iterator Iterate(py::handle value) {
    if (!py::isinstance<py::iterable>(value)) throw py::cast_error();
    return py::iter(value);
}

template <class T>
std::vector<T> Items(py::handle value) {
    std::vector<T> out;
    for (py::iterator it = Iterate(value); it != py::iterator::sentinel(); ++it) out.push_back(it->cast<T>());
    return out;
}

// std::vector<bool> has no element references for the generic form.
std::vector<bool> BoolItems(py::handle value) {
    std::vector<bool> out;
    for (py::iterator it = Iterate(value); it != py::iterator::sentinel(); ++it) out.push_back(it->cast<bool>());
    return out;
}

// A NaN where the operation needs a number is a wrong value: it would run
// and give an image of NaN. The error names no keyword here; the caller's
// message adds it.
class NotANumber : public std::exception {};

double Number(double v) {
    if (std::isnan(v)) throw NotANumber();
    return v;
}

template <class T>
std::vector<T> Numbers(std::vector<T> v) {
    for (T x : v) (void)Number(double(x));
    return v;
}

// A text with an embedded NUL: most texts of the operations are paths, and
// such a path would name another file than the text, so none is taken, as
// Python's open() takes none.
class EmbeddedNul : public std::exception {};

const std::u16string& Text(const std::u16string& v) {
    if (v.find(u'\0') != std::u16string::npos) throw EmbeddedNul();
    return v;
}

// An int (or a sequence holding one) that no 64-bit integer holds: Python's
// own conversions call that an OverflowError.
bool Beyond64Bits(py::handle value) {
    const auto beyond = [](py::handle v) {
        if (PyLong_Check(v.ptr()) == 0) return false;
        int overflow = 0;
        (void)PyLong_AsLongLongAndOverflow(v.ptr(), &overflow);
        if (overflow == 0) return false;
        // Within the unsigned range is still 64 bits.
        (void)PyLong_AsUnsignedLongLong(v.ptr());
        const bool fits = !PyErr_Occurred();
        PyErr_Clear();
        return !fits;
    };
    if (beyond(value)) return true;
    if (!py::isinstance<py::sequence>(value) || py::isinstance<py::str>(value)) return false;
    for (const auto item : py::reinterpret_borrow<py::sequence>(value))
        if (beyond(item)) return true;
    return false;
}

// False: the argument is dropped.
bool Convert(Type type, py::handle value, ImageParameterValue& out) {
    switch (type) {
        case Type::Bool: out = ImageParameterValue(value.cast<bool>()); return true;
        case Type::Int32: out = ImageParameterValue(value.cast<std::int32_t>()); return true;
        case Type::Int64: out = ImageParameterValue(value.cast<std::int64_t>()); return true;
        case Type::UInt32: out = ImageParameterValue(value.cast<std::uint32_t>()); return true;
        case Type::UInt64: out = ImageParameterValue(value.cast<std::uint64_t>()); return true;
        case Type::Float32: out = ImageParameterValue(float(Number(value.cast<double>()))); return true;
        case Type::Float64: out = ImageParameterValue(Number(value.cast<double>())); return true;
        case Type::String: out = ImageParameterValue(Text(value.cast<std::u16string>())); return true;
        case Type::Enum:
            // An int, a str or a member the registry does not know (of another
            // class, or a number none of its class's members has) names no
            // value: the run would fall back to the default or answer None.
            if (!IsEnumMember(value)) throw py::cast_error();
            out = ImageParameterValue::from_enum_name(EnumText(value));
            if (out.is_null()) throw py::cast_error();
            return true;
        case Type::BoolArray: out = ImageParameterValue(BoolItems(value)); return true;
        case Type::Int32Array: out = ImageParameterValue(Items<std::int32_t>(value)); return true;
        case Type::Int64Array: out = ImageParameterValue(Items<std::int64_t>(value)); return true;
        case Type::UInt32Array: out = ImageParameterValue(Items<std::uint32_t>(value)); return true;
        case Type::UInt64Array: out = ImageParameterValue(Items<std::uint64_t>(value)); return true;
        case Type::Float32Array: out = ImageParameterValue(Numbers(Items<float>(value))); return true;
        case Type::Float64Array: out = ImageParameterValue(Numbers(Items<double>(value))); return true;
        case Type::StringArray: {
            auto items = Items<std::u16string>(value);
            for (const auto& item : items) (void)Text(item);
            out = ImageParameterValue(std::move(items));
            return true;
        }
        case Type::EnumArray: {
            std::string text = "[";
            for (py::iterator it = Iterate(value); it != py::iterator::sentinel(); ++it) {
                // As for one member: an item that is none is not passed over.
                if (!IsEnumMember(*it)) throw py::cast_error();
                if (text.size() > 1) text += ", ";
                text += EnumText(*it);
            }
            text += "]";
            out = ImageParameterValue::from_enum_names(text);
            return true;
        }
        case Type::Null:
        case Type::Node:
        case Type::NodeArray: return false;
    }
    return false;
}

// What a parameter of the type takes, in Python's words.
std::string Expected(Type type) {
    switch (type) {
        case Type::Bool: return "bool";
        case Type::Int32: return "int from -2147483648 to 2147483647";
        case Type::Int64: return "int from -9223372036854775808 to 9223372036854775807";
        case Type::UInt32: return "int from 0 to 4294967295";
        case Type::UInt64: return "int from 0 to 18446744073709551615";
        case Type::Float32:
        case Type::Float64: return "float";
        case Type::String: return "str";
        case Type::BoolArray: return "a sequence of bool";
        case Type::Int32Array: return "a sequence of " + Expected(Type::Int32);
        case Type::Int64Array: return "a sequence of " + Expected(Type::Int64);
        case Type::UInt32Array: return "a sequence of " + Expected(Type::UInt32);
        case Type::UInt64Array: return "a sequence of " + Expected(Type::UInt64);
        case Type::Float32Array:
        case Type::Float64Array: return "a sequence of float";
        case Type::StringArray: return "a sequence of str";
        case Type::Enum: return "an enum member";
        case Type::EnumArray: return "a sequence of enum members";
        default: return "a value of its type";
    }
}

// The value's type and a short repr, for the message of a failed conversion.
std::string Given(py::handle value) {
    // As Python's own messages give it.
    if (value.is_none()) return "None";
    std::string text = py::repr(value).cast<std::string>();
    constexpr std::size_t kMost = 60;
    if (text.size() > kMost) text = text.substr(0, kMost - 3) + "...";
    return py::str(py::type::handle_of(value).attr("__name__")).cast<std::string>() + " (" + text + ")";
}

// Whether a value that did not convert has the kind the parameter takes and
// only lies outside its range (an int beyond the integer's limits, or a
// sequence of ints one of which is): Python calls that a wrong value, a
// ValueError, and every other failure a wrong type, a TypeError.
bool OutOfRange(Type type, py::handle value) {
    const auto isInt = [](py::handle v) { return PyLong_Check(v.ptr()) != 0 && PyBool_Check(v.ptr()) == 0; };
    switch (type) {
        case Type::Int32:
        case Type::Int64:
        case Type::UInt32:
        case Type::UInt64: return isInt(value);
        case Type::Int32Array:
        case Type::Int64Array:
        case Type::UInt32Array:
        case Type::UInt64Array: {
            if (!py::isinstance<py::sequence>(value) || py::isinstance<py::str>(value)) return false;
            const py::sequence items = py::reinterpret_borrow<py::sequence>(value);
            for (const auto item : items)
                if (!isInt(item)) return false;
            return true;
        }
        default: return false;
    }
}

// A keyword value that does not convert: still a cast error, so that the
// overload fallback below tries the next overload, but raised in Python as
// the kind its cause is.
class ArgumentError : public py::cast_error {
public:
    ArgumentError(const std::string& text, bool value, bool beyond64 = false)
        : py::cast_error(text), value_(value), beyond64_(beyond64) {}
    void set_error() const override {
        PyErr_SetString(beyond64_ ? PyExc_OverflowError : value_ ? PyExc_ValueError : PyExc_TypeError, what());
    }
    // How far the overload got: two for each of the call's keywords it had
    // taken before this one failed, and one more where this one's value is
    // of the overload's own type and only its length or enum class is wrong.
    std::size_t reached() const noexcept { return reached_ * 2 + (typed_ ? 1 : 0); }
    void set_reached(std::size_t reached) noexcept { reached_ = reached; }
    ArgumentError& typed() noexcept {
        typed_ = true;
        return *this;
    }

private:
    bool value_;
    bool beyond64_;
    std::size_t reached_ = 0;
    bool typed_ = false;
};

std::set<std::string> KeywordNames(const py::kwargs& kwargs) {
    std::set<std::string> names;
    for (const auto& item : kwargs) names.insert(py::str(item.first).cast<std::string>());
    return names;
}

// A fallback overload: its required names given, and every name in `taken`
// among its own.
bool Fits(const ImageProcParameterSet& overload, const std::set<std::string>& given,
          const std::set<std::string>& taken) {
    const std::set<std::string> own = overload.names();
    if (own.empty()) return false;
    for (const auto& name : overload.required_names())
        if (!given.count(name)) return false;
    for (const auto& name : taken)
        if (!own.count(name)) return false;
    return true;
}

// In Python's own words for a call without a required argument.
[[noreturn]] void RaiseMissing(const std::string& function, const std::vector<std::string>& absent) {
    std::string text = function + "() missing " + std::to_string(absent.size()) + " required keyword argument" +
                       (absent.size() > 1 ? "s" : "") + ": ";
    for (std::size_t i = 0; i < absent.size(); ++i) {
        if (i > 0) text += absent.size() == 2 ? " and " : i + 1 == absent.size() ? ", and " : ", ";
        text += "'" + absent[i] + "'";
    }
    throw py::type_error(text);
}

// How a message names the keyword: with its call where the call is known.
std::string ArgumentText(const std::string& function, const std::string& name) {
    return (function.empty() ? "argument '" : function + "() argument '") + name + "'";
}

// A keyword given as None where none may be: named as a value of the wrong
// kind is, as Python's own functions name it.
[[noreturn]] void RaiseNone(const std::string& function, const std::string& name, Type type) {
    throw ArgumentError(ArgumentText(function, name) + " must be " + Expected(type) + ", not None", false);
}

// "lumivex.Type" of a registered enumeration; empty for another identity.
std::string EnumClassName(std::uint64_t type_id) {
    std::string text = EnumManager::to_string(type_id, std::string());
    if (!text.empty()) text.pop_back();
    return text;
}

// What the chosen definition of `name` takes beyond its type: an enum
// member of its own class, an array of its fixed length. The registry
// compares only the type tags, and the run then answers None.
void CheckDefinition(const ImageProcParameterSet& set, const std::string& function, const std::string& name,
                     const ImageParameterValue& converted, py::handle value) {
    const Type type = set.get_type(name);
    if (type == Type::Enum || type == Type::EnumArray) {
        const std::uint64_t id = set.enum_type(name);
        const std::string own = EnumClassName(id);
        if (id != 0 && !own.empty() && !converted.is_null() && converted.get_enum_id() != id)
            throw ArgumentError(ArgumentText(function, name) + " must be " +
                                    (type == Type::Enum ? "a member of " : "a sequence of members of ") + own +
                                    ", not " + Given(value),
                                false)
                .typed();
    }
    const std::size_t length = set.fixed_length(name);
    if (length == 0) return;
    std::size_t size = length;
    switch (type) {
        case Type::BoolArray: size = converted.get_bool_array().size(); break;
        case Type::Int32Array: size = converted.get_int32_array().size(); break;
        case Type::Int64Array: size = converted.get_int64_array().size(); break;
        case Type::UInt32Array: size = converted.get_uint32_array().size(); break;
        case Type::UInt64Array: size = converted.get_uint64_array().size(); break;
        case Type::Float32Array: size = converted.get_float32_array().size(); break;
        case Type::Float64Array: size = converted.get_float64_array().size(); break;
        case Type::StringArray: size = converted.get_string_array().size(); break;
        case Type::EnumArray: size = converted.get_enum_value_names().size(); break;
        default: break;
    }
    if (size != length)
        throw ArgumentError(ArgumentText(function, name) + " must be " + Expected(type) + " of length " +
                                std::to_string(length) + ", not " + Given(value),
                            false)
            .typed();
}

// One keyword converted into `params` by the definition of `name` in the
// plain set `set`.
void ConvertInto(const ImageProcParameterSet& set, const std::string& function, const std::string& name,
                 py::handle value, ImageParameters& params) {
    ImageParameterValue converted;
    const Type type = set.get_type(name);
    // None is the null value only where the run takes that as the
    // argument not given; elsewhere a bool would read it as False and an
    // enum would fall back to its default unasked.
    if (value.is_none()) {
        if (!set.is_nullable(name)) RaiseNone(function, name, type);
        params.set(name, ImageParameterValue());
        return;
    }
    bool kept = false;
    try {
        kept = Convert(type, value, converted);
    } catch (const NotANumber&) {
        throw py::value_error(ArgumentText(function, name) + " must be a number, not nan");
    } catch (const EmbeddedNul&) {
        throw py::value_error(ArgumentText(function, name) + ": embedded null byte");
    } catch (const py::cast_error&) {
        // pybind11's own text names neither the keyword nor the type.
        throw ArgumentError(ArgumentText(function, name) + " must be " + Expected(type) + ", not " + Given(value),
                            OutOfRange(type, value), Beyond64Bits(value));
    }
    if (!kept) return;
    CheckDefinition(set, function, name, converted, value);
    params.set(name, converted);
}

// The type of `name` in the first overload (or the plain set) that defines it.
Type TypeOf(const ImageProcParameterSet& set, const std::string& name) {
    if (!set.has_overload()) return set.get_type(name);
    for (std::uint64_t i = 0; i < set.overload_count(); ++i)
        if (set.get_overload(i).names().count(name)) return set.get_overload(i).get_type(name);
    return Type::Null;
}

}  // namespace

void require_arguments(const std::string& function, const ImageProcParameterSet& set, const py::kwargs& kwargs) {
    const std::set<std::string> given = KeywordNames(kwargs);
    const auto missing = [&](const ImageProcParameterSet& plain) {
        std::vector<std::string> out;
        for (const auto& name : plain.required_names())
            if (!given.count(name)) out.push_back(name);
        return out;
    };
    // An overload's required names the call lacks, then those its given
    // choices need (draw_points' colour by its type): the nearest overload
    // is the one the call's choice takes, not one that choice cannot use.
    // Only the enum keywords are read here: they decide the choices, and no
    // other value (a generator) is used up before its conversion.
    // A choice of the wrong kind (draw_points(type=None)) that no overload
    // takes is named as such rather than the names its value would need.
    std::optional<ArgumentError> wrongChoice;
    bool choiceTaken = false;
    const auto lacking = [&](const ImageProcParameterSet& overload) {
        std::vector<std::string> out = missing(overload);
        const std::set<std::string> names = overload.names();
        py::kwargs choices;
        for (const auto& [key, value] : kwargs) {
            const std::string name = py::str(key).cast<std::string>();
            if (names.count(name) && overload.get_type(name) == Type::Enum) choices[key] = value;
        }
        ImageParameters params;
        try {
            params = parameters_from_kwargs(overload, choices, function);
        } catch (const ArgumentError& error) {
            if (!wrongChoice) wrongChoice = error;
            return out;
        } catch (const std::exception&) {
            return out;
        }
        if (!choices.empty()) choiceTaken = true;
        for (auto& name : overload.missing_for_choices(params))
            if (!given.count(name) && std::find(out.begin(), out.end(), name) == out.end())
                out.push_back(std::move(name));
        return out;
    };
    std::vector<std::string> absent;
    if (set.has_overload()) {
        if (set.resolve_overload_by_args(given, nullptr)) return;
        // The overload that lacks the fewest names is the one the call came
        // nearest to; the first of those in registration order.
        bool first = true;
        for (std::uint64_t i = 0; i < set.overload_count(); ++i) {
            const auto& overload = set.get_overload(i);
            if (overload.names().empty()) continue;
            auto names = lacking(overload);
            if (first || names.size() < absent.size()) absent = std::move(names);
            first = false;
        }
        if (wrongChoice && !choiceTaken) throw *wrongChoice;
    } else {
        absent = missing(set);
    }
    if (!absent.empty()) RaiseMissing(function, absent);
}

void require_chosen_arguments(const std::string& function, const ImageProcParameterSet& set,
                              const ImageParameters& params, const py::kwargs& kwargs) {
    // A keyword the chosen overload does not take is not among the
    // parameters, yet given: it is not named as missing.
    const std::set<std::string> given = KeywordNames(kwargs);
    std::vector<std::string> absent;
    for (auto& name : set.missing_for_choices(params)) {
        // None, taken for a nullable argument as not given, does not give
        // what the choice needs.
        if (params.contains(name) && params.get(name).is_null()) RaiseNone(function, name, TypeOf(set, name));
        if (!given.count(name)) absent.push_back(std::move(name));
    }
    if (!absent.empty()) RaiseMissing(function, absent);
}

ImageParameters parameters_from_kwargs(const ImageProcParameterSet& set, const py::kwargs& kwargs,
                                       const std::string& function) {
    if (set.has_overload()) {
        const std::set<std::string> given = KeywordNames(kwargs);
        const auto chosen = set.resolve_overload_by_args(given, nullptr);
        if (!chosen) return {};
        try {
            return parameters_from_kwargs(*chosen, kwargs, function);
        } catch (const py::cast_error& error) {
            // Overloads can share their names and differ in types (a value
            // or one per plane, pixels or a real size): a later overload
            // whose required names are given, which takes every given name
            // the first one took, and which converts the values is chosen;
            // without one the first error stands, unless a later overload
            // got further (ArgumentError::reached) before its own failure: a
            // call of one value per plane is told which of its lists is
            // wrong, not that its first list is no single value.
            const auto* firstError = dynamic_cast<const ArgumentError*>(&error);
            std::optional<ArgumentError> furthest;
            std::set<std::string> taken;
            for (const auto& name : chosen->names())
                if (given.count(name)) taken.insert(name);
            for (std::uint64_t i = 0; i < set.overload_count(); ++i) {
                const auto& overload = set.get_overload(i);
                if (!Fits(overload, given, taken)) continue;
                try {
                    return parameters_from_kwargs(overload, kwargs, function);
                } catch (const ArgumentError& later) {
                    const std::size_t best = furthest ? furthest->reached() : firstError ? firstError->reached() : 0;
                    if (firstError && later.reached() > best) furthest = later;
                } catch (const py::cast_error&) {
                } catch (py::error_already_set&) {
                    // The later overload's own conversion failure: the
                    // first error is the one reported.
                }
            }
            if (furthest) throw *furthest;
            throw;
        }
    }
    const std::set<std::string> names = set.names();
    ImageParameters params;
    for (const auto& [key, value] : kwargs) {
        const std::string name = py::str(key).cast<std::string>();
        if (!names.count(name)) continue;
        try {
            ConvertInto(set, function, name, value, params);
        } catch (ArgumentError& error) {
            error.set_reached(params.size());
            throw;
        }
    }
    return params;
}

std::unique_ptr<ImageProcExecuteContext> execute_context_from_kwargs(const py::kwargs& kwargs,
                                                                     const std::string& function) {
    // A rectangle that no selection takes would be passed over and the
    // whole image processed in its place: a rectangle without its shape, or
    // beside a mask (which takes every selection argument away), names the
    // rectangle rather than run where the call did not ask.
    if (kwargs.contains("selection_rect")) {
        if (kwargs.contains("mask"))
            throw py::type_error(ArgumentText(function, "selection_rect") + " cannot be given with 'mask'");
        if (!kwargs.contains("selection"))
            throw py::type_error(ArgumentText(function, "selection_rect") +
                                 " is given without 'selection' (a lumivex.SelectionType)");
    }
    if (kwargs.contains("mask") || !kwargs.contains("selection") || !kwargs.contains("selection_rect")) return nullptr;
    // The selection keywords are named as the operations' own are: with the
    // call, in Python's words. None is no selection part: a selection made
    // of a None would be read as not reversed, unblurred or of no shape, and
    // a call that means no selection leaves "selection" out.
    const std::string rectangle = "a sequence of 4 int from -2147483648 to 2147483647 (left, top, right, bottom)";
    const auto wrong = [&](const char* name, const std::string& expected, py::handle value) {
        return ArgumentError(ArgumentText(function, name) + " must be " + expected + ", not " + Given(value), false);
    };
    const auto cast = [&](const char* name, py::handle value, auto as, const std::string& expected) {
        using T = decltype(as);
        if (value.is_none()) throw wrong(name, expected, value);
        try {
            return value.cast<T>();
        } catch (const py::cast_error&) {
            throw wrong(name, expected, value);
        } catch (const py::reference_cast_error&) {
            throw wrong(name, expected, value);
        }
    };
    const bool reversed = kwargs.contains("selection_reversed") &&
                          cast("selection_reversed", kwargs["selection_reversed"], bool{}, Expected(Type::Bool));
    const float blur = kwargs.contains("selection_blur")
                           ? cast("selection_blur", kwargs["selection_blur"], 0.0f, Expected(Type::Float32))
                           : 0.0f;
    // A NaN blur would be no selection at all (it compares as neither
    // blurred nor sharp), and an infinite one blurs the mask beyond what any
    // image holds: neither is a blur radius.
    if (std::isnan(blur))
        throw py::value_error(ArgumentText(function, "selection_blur") + " must be a number, not nan");
    if (std::isinf(blur)) throw py::value_error(ArgumentText(function, "selection_blur") + " must be a finite number");
    const py::object given = kwargs["selection_rect"];
    if (!py::isinstance<py::iterable>(given)) throw wrong("selection_rect", rectangle, given);
    // A set or a mapping of four items iterates in an order of its own, not
    // left, top, right, bottom: no rectangle.
    const py::module_ abc = py::module_::import("collections.abc");
    if (py::isinstance(given, abc.attr("Set")) || py::isinstance(given, abc.attr("Mapping")))
        throw wrong("selection_rect", rectangle, given);
    const py::list items(given);
    // Four numbers: fewer or more is a wrong size, as a fifth would
    // otherwise be passed over unread.
    if (items.size() != 4)
        throw py::value_error(ArgumentText(function, "selection_rect") +
                              " must hold 4 items (left, top, right, bottom), not " + std::to_string(items.size()));
    // Read from the last item down, as the rectangle's text is built. A
    // coordinate is an integer as Python's indexing takes one (an int, a
    // numpy integer): a number with a fraction (a numpy float, a Fraction, a
    // Decimal) or an array of one item would otherwise be cut to its whole
    // part, as a Python float is not; a bool is no coordinate. An int beyond
    // a coordinate's range is a wrong value, a ValueError, as for the
    // operations' own keywords.
    const auto coordinate = [&](std::size_t i) {
        const py::handle item = items[i];
        // numpy's bool is looked for only where numpy is loaded: a value of
        // its kind cannot be there otherwise.
        const py::dict modules = py::module_::import("sys").attr("modules");
        const bool flag = PyBool_Check(item.ptr()) != 0 ||
                          (modules.contains("numpy") && py::isinstance(item, modules["numpy"].attr("bool_")));
        py::object whole;
        if (!flag && PyIndex_Check(item.ptr()) != 0) {
            // An array of one item is no integer to the index protocol; its
            // refusal is the rectangle's own.
            whole = py::reinterpret_steal<py::object>(PyNumber_Index(item.ptr()));
            if (!whole) PyErr_Clear();
        }
        try {
            if (!whole) throw py::cast_error();
            return whole.cast<std::int32_t>();
        } catch (const py::cast_error&) {
            const bool range = whole && OutOfRange(Type::Int32, whole);
            throw ArgumentError(
                ArgumentText(function, "selection_rect") + " must be " + rectangle + ", not " + Given(items), range,
                range && Beyond64Bits(whole));
        }
    };
    const int bottom = coordinate(3);
    const int right = coordinate(2);
    const int top = coordinate(1);
    const int left = coordinate(0);
    // Corners given the other way round would make no rectangle to
    // process, and the whole image would be processed in its place.
    if (right < left || bottom < top)
        throw py::value_error(ArgumentText(function, "selection_rect") +
                              " must have left <= right and top <= bottom (left, top, right, bottom), not " +
                              Given(items));
    // Nor does one of no width or no height: the operation would take it as
    // no selection and process every pixel.
    if (right == left || bottom == top)
        throw py::value_error(ArgumentText(function, "selection_rect") +
                              " must hold a pixel (left < right and top < bottom), not " + Given(items));
    const auto type = cast("selection", kwargs["selection"], SelectionType{}, "lumivex.SelectionType");
    auto context = std::make_unique<ImageProcExecuteContext>();
    context->set_selection(type, CRect{left, top, right, bottom}, reversed, static_cast<double>(blur));
    // An unblurred selection runs the operation on its rectangle alone; a
    // reversed one keeps the outside of the rectangle, which must then be
    // processed too.
    if (blur == 0.0f && !reversed) context->set_partial(left, top, right, bottom);
    return context;
}

}  // namespace lumivex
