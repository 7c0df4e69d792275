// Scope records that send Python's sys.stdout and sys.stderr into in-memory
// text buffers (io.StringIO) and put the saved streams back when they end.
// Both need the interpreter lock; creating one throws
// pybind11::error_already_set when sys or io cannot be reached.
#pragma once

#include "zylpyt/Export.h"

#include <pybind11/pybind11.h>

#include <string>

namespace lumivex {

// Both streams into one buffer.
class ZYLPYT_EXPORT OutputCapture {
public:
    OutputCapture();
    // Restores the streams if restore() was not called; errors are dropped
    // there, since a destructor cannot report them.
    ~OutputCapture();
    OutputCapture(const OutputCapture&) = delete;
    OutputCapture& operator=(const OutputCapture&) = delete;

    // Everything written so far, as UTF-8; the buffer is kept.
    [[nodiscard]] std::string text() const;
    [[nodiscard]] std::u16string wtext() const;
    // Puts the saved streams back; throws pybind11::error_already_set.
    void restore();

private:
    pybind11::object stdout_;
    pybind11::object stderr_;
    pybind11::object buffer_;
    bool restored_ = false;
};

// Standard output and standard error into two buffers.
class ZYLPYT_EXPORT SplitOutputCapture {
public:
    SplitOutputCapture();
    ~SplitOutputCapture();
    SplitOutputCapture(const SplitOutputCapture&) = delete;
    SplitOutputCapture& operator=(const SplitOutputCapture&) = delete;

    // The standard-output buffer.
    [[nodiscard]] std::string text() const;
    [[nodiscard]] std::u16string wtext() const;
    [[nodiscard]] std::string errorText() const;
    void restore();

private:
    pybind11::object stdout_;
    pybind11::object stderr_;
    pybind11::object outBuffer_;
    pybind11::object errBuffer_;
    bool restored_ = false;
};

// Python text to UTF-16 and back (surrogates kept as code units).
ZYLPYT_EXPORT std::u16string ToU16(const pybind11::handle& text);
ZYLPYT_EXPORT pybind11::str FromU16(const std::u16string& text);
ZYLPYT_EXPORT std::u16string Utf8ToU16(const std::string& text);

}  // namespace lumivex
