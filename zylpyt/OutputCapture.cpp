/*
 * Redirects Python's sys.stdout and sys.stderr into io.StringIO buffers for the life of an object,
 * and converts text between Python strings, UTF-16 and UTF-8. A capture saves the current streams,
 * then puts its buffers in their place; OutputCapture mixes both streams in one buffer,
 * SplitOutputCapture keeps them apart. restore() puts the saved streams back and lets an error
 * out, while the destructor does so only if restore() was not called. The interpreter must be
 * running throughout.
 */
#include "zylpyt/OutputCapture.h"

#include <cstring>

namespace py = pybind11;

namespace lumivex {

namespace {

// Reading from the start gives the whole text on repeated calls, and leaves the position at the
// end, where later writes belong.
std::string BufferText(const py::object& buffer) {
    buffer.attr("seek")(0);
    return buffer.attr("read")().cast<std::string>();
}

std::u16string BufferWText(const py::object& buffer) {
    buffer.attr("seek")(0);
    return ToU16(buffer.attr("read")());
}

void SetStreams(const py::object& out, const py::object& err) {
    py::module_ sys = py::module_::import("sys");
    sys.attr("stdout") = out;
    sys.attr("stderr") = err;
}

// Puts the streams back from a destructor: a pending error of the caller
// survives, and a failure here is dropped.
void RestoreQuietly(const py::object& out, const py::object& err) {
    PyObject *type = nullptr, *value = nullptr, *trace = nullptr;
    // Fetching also clears the error indicator, which must be clear while SetStreams calls into
    // Python.
    PyErr_Fetch(&type, &value, &trace);
    try {
        SetStreams(out, err);
    } catch (py::error_already_set&) {
    }
    PyErr_Restore(type, value, trace);
}

}  // namespace

OutputCapture::OutputCapture() {
    py::module_ sys = py::module_::import("sys");
    stdout_ = sys.attr("stdout");
    stderr_ = sys.attr("stderr");
    // The buffer is made before the streams are touched, so a failure up to here leaves them as
    // they were.
    buffer_ = py::module_::import("io").attr("StringIO")();
    SetStreams(buffer_, buffer_);
}

OutputCapture::~OutputCapture() {
    if (!restored_) RestoreQuietly(stdout_, stderr_);
}

std::string OutputCapture::text() const { return BufferText(buffer_); }

std::u16string OutputCapture::wtext() const { return BufferWText(buffer_); }

void OutputCapture::restore() {
    // Set first, so that the destructor does not try again if SetStreams throws.
    restored_ = true;
    SetStreams(stdout_, stderr_);
}

SplitOutputCapture::SplitOutputCapture() {
    py::module_ sys = py::module_::import("sys");
    stdout_ = sys.attr("stdout");
    stderr_ = sys.attr("stderr");
    py::module_ io = py::module_::import("io");
    outBuffer_ = io.attr("StringIO")();
    errBuffer_ = io.attr("StringIO")();
    SetStreams(outBuffer_, errBuffer_);
}

SplitOutputCapture::~SplitOutputCapture() {
    if (!restored_) RestoreQuietly(stdout_, stderr_);
}

std::string SplitOutputCapture::text() const { return BufferText(outBuffer_); }

std::u16string SplitOutputCapture::wtext() const { return BufferWText(outBuffer_); }

std::string SplitOutputCapture::errorText() const { return BufferText(errBuffer_); }

void SplitOutputCapture::restore() {
    restored_ = true;
    SetStreams(stdout_, stderr_);
}

// Any object is passed through str() first. The codec with a fixed byte order writes no byte order
// mark, so U+1F600 gives four bytes and thus two code units.
std::u16string ToU16(const py::handle& text) {
    // surrogatepass keeps lone surrogates as the code units they stand for.
    py::object bytes =
        py::reinterpret_steal<py::object>(PyUnicode_AsEncodedString(py::str(text).ptr(), "utf-16-le", "surrogatepass"));
    if (!bytes) throw py::error_already_set();
    const char* data = PyBytes_AS_STRING(bytes.ptr());
    const auto size = static_cast<std::size_t>(PyBytes_GET_SIZE(bytes.ptr()));
    std::u16string out(size / 2, u'\0');
    std::memcpy(out.data(), data, out.size() * 2);
    return out;
}

py::str FromU16(const std::u16string& text) {
    // With the order fixed, a leading U+FEFF stays in the text instead of being taken as a byte
    // order mark.
    int order = -1;  // little endian, the layout of char16_t here
    PyObject* s = PyUnicode_DecodeUTF16(reinterpret_cast<const char*>(text.data()),
                                        static_cast<Py_ssize_t>(text.size() * 2), "surrogatepass", &order);
    if (!s) throw py::error_already_set();
    return py::reinterpret_steal<py::str>(s);
}

std::u16string Utf8ToU16(const std::string& text) {
    // Bytes that are no UTF-8 become U+FFFD rather than failing the record.
    PyObject* s = PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace");
    if (!s) throw py::error_already_set();
    return ToU16(py::reinterpret_steal<py::object>(s));
}

}  // namespace lumivex
