// Arguments of the module's functions that are checked as they convert, so
// that a wrong value is refused by its kind before anything runs:
//
// - FilePath: a str that names a file. An embedded NUL would name another
//   file (the system ends the name there while the rest of the program reads
//   the whole text), so it is a ValueError, as Python's own open() makes it.
// - Int32: an int that must fit 32 bits. One beyond 64 bits is an
//   OverflowError, one within 64 bits but beyond 32 a ValueError, as
//   Python's own conversions make them; anything that is not an int stays a
//   TypeError (the call fits no signature).
#pragma once

#include <pybind11/pybind11.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>

namespace lumivex::python {

struct FilePath {
    std::string text;
    operator const std::string&() const { return text; }
};

struct Int32 {
    int value = 0;
    operator int() const { return value; }
};

// A whole number from a Python int: OverflowError beyond 64 bits,
// ValueError outside [lo, hi]. `what` names the argument in the message.
inline long long CheckedInteger(pybind11::handle value, long long lo, long long hi, const char* what) {
    int overflow = 0;
    const long long v = PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
    if (overflow != 0) {
        PyErr_SetString(PyExc_OverflowError, (std::string(what) + " is beyond 64 bits").c_str());
        throw pybind11::error_already_set();
    }
    if (v == -1 && PyErr_Occurred()) throw pybind11::error_already_set();
    if (v < lo || v > hi)
        throw pybind11::value_error(std::string(what) + " is out of range: " + std::to_string(v) + " (from " +
                                    std::to_string(lo) + " to " + std::to_string(hi) + ")");
    return v;
}

// A number where one is needed: NaN is no number.
inline double CheckedReal(double value, const char* what) {
    if (std::isnan(value)) throw pybind11::value_error(std::string(what) + " must be a number, not nan");
    return value;
}

// A size or count the caller gives: never negative, at most `most`.
inline long long CheckedCount(long long value, long long most, const char* what) {
    if (value < 0) throw pybind11::value_error(std::string(what) + " must not be negative: " + std::to_string(value));
    if (value > most)
        throw pybind11::value_error(std::string(what) + " is too large: " + std::to_string(value) + " (at most " +
                                    std::to_string(most) + ")");
    return value;
}

}  // namespace lumivex::python

namespace pybind11::detail {

template <>
struct type_caster<lumivex::python::FilePath> {
    PYBIND11_TYPE_CASTER(lumivex::python::FilePath, const_name("str"));
    bool load(handle src, bool) {
        if (!src || !PyUnicode_Check(src.ptr())) return false;
        Py_ssize_t n = 0;
        const char* text = PyUnicode_AsUTF8AndSize(src.ptr(), &n);
        if (!text) {
            PyErr_Clear();
            return false;
        }
        if (std::memchr(text, '\0', static_cast<std::size_t>(n))) throw value_error("embedded null byte");
        value.text.assign(text, static_cast<std::size_t>(n));
        return true;
    }
    static handle cast(const lumivex::python::FilePath& p, return_value_policy, handle) {
        return PyUnicode_DecodeUTF8(p.text.data(), static_cast<Py_ssize_t>(p.text.size()), "surrogateescape");
    }
};

template <>
struct type_caster<lumivex::python::Int32> {
    PYBIND11_TYPE_CASTER(lumivex::python::Int32, const_name("int"));
    bool load(handle src, bool) {
        // A bool is an int to Python and was taken as one before; a float is
        // not, nor anything else without an index.
        if (!src || PyFloat_Check(src.ptr()) || !PyIndex_Check(src.ptr())) return false;
        object index = reinterpret_steal<object>(PyNumber_Index(src.ptr()));
        if (!index) {
            PyErr_Clear();
            return false;
        }
        value.value = static_cast<int>(lumivex::python::CheckedInteger(index, INT_MIN, INT_MAX, "the int"));
        return true;
    }
    static handle cast(const lumivex::python::Int32& v, return_value_policy, handle) {
        return PyLong_FromLong(v.value);
    }
};

}  // namespace pybind11::detail
