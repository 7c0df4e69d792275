// The checks of the headerless raw layout dialog, without a toolkit.
//
// The dialog's OK runs Check on its form and the file's size: the first
// failing rule gives its message (an information box, the dialog stays
// open); a file larger than the layout asks whether its tail may be
// ignored. Sizes are 64-bit with overflow checks, so no layout wraps into a
// small size.
#pragma once

#include "qorios_core/Export.h"

#include "qorios/FileIoUi.h"
#include "qorios/ReadParam.h"

#include <cstdint>
#include <optional>
#include <string>

namespace lumivex {

struct ByteImageCheck {
    enum class Outcome {
        Accept,   // the size matches exactly or padded to 2880 bytes
        Refuse,   // show `message` and stay in the dialog
        AskTail,  // ask `message` with OK and Cancel; Cancel stays
    };
    Outcome outcome = Outcome::Accept;
    std::string message;
};

// The section the form is remembered in.
inline constexpr const char* kByteImageSection = "Dialog\\LoadByteImage";

// The decimal value of a text as the dialog reads it (leading blanks, sign,
// digits; the rest is ignored): 0 for a text without digits, no value for
// one beyond 64 bits.
QORIOS_CORE_EXPORT std::optional<std::int64_t> ParseDialogNumber(const std::string& text);
// 1, 2, 4 or 8 bytes per sample for the bits index 0 to 3; 0 otherwise.
QORIOS_CORE_EXPORT int ByteImageSampleBytes(int bitsIndex);
// header + planes x height x width x bytes per sample; no value when it
// does not fit 63 bits.
QORIOS_CORE_EXPORT std::optional<std::int64_t> ByteImageExpectedSize(const ByteImageForm& form);
// The checks in the dialog's order against a file of `fileSize` bytes.
QORIOS_CORE_EXPORT ByteImageCheck CheckByteImageForm(const ByteImageForm& form, std::int64_t fileSize);
// The options the accepted form stands for.
QORIOS_CORE_EXPORT void ApplyByteImageForm(const ByteImageForm& form, CReadParam* param);
// The form remembered in the settings (defaults where none is stored), and
// remembering one.
QORIOS_CORE_EXPORT ByteImageForm LoadByteImageForm();
[[nodiscard]] QORIOS_CORE_EXPORT bool SaveByteImageForm(const ByteImageForm& form);

}  // namespace lumivex
