// The frame every camera raw reader is built on: how a file is to be
// delivered, the result codes, the development settings of a reader's
// settings section, the dark-frame subtraction and the byte-order helpers.
//
// The reader classes keep private statics of the same names that call these
// with their own section, captions and clamp; the behaviour lives here once.
// Nothing here keeps state between calls.
#pragma once

#include "qorraw/Export.h"

#include "qorcim/WindowMessage.h"
#include "qorimg/ImgBayerToRgb.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class CImage;
namespace lumivex {
class ImageHistoryCommitter;
class ImageParameters;
}  // namespace lumivex

// How a raw file is to be delivered; registered as "RawReadType" when the
// library loads, so that every reader records it by name.
enum class RawReadType : std::int32_t { COLOR = 0, GRAY = 1, RAW = 2 };

namespace lumivex::raw {

// The result codes every reader returns (the file front turns a non-zero one
// into its message).
enum Result : int {
    kSuccess = 0,
    kCannotOpen = 3,         // no file, or a required argument is missing
    kReadFailed = 4,         // reading or developing failed
    kNoMemory = 6,           // an image, level or buffer could not be had
    kDecodeFailed = 7,       // the raw data could not be decoded, or does not fit
    kPreviewFailed = 9,      // the embedded preview JPEG could not be decoded
    kWrongFormat = 17,       // not this reader's format, or no pattern
    kHelperFailed = 24,      // a helper program or library could not be started
    kDecoderFailed = 25,     // the general raw decoder could not unpack the data
    kConverterMissing = 26,  // passed through from the reading helper
    kConversionFailed = 27,  // passed through from the reading helper
};

// Where a reader keeps its development settings.
struct SettingsSection {
    // "Dialog\LoadCrw", "Dialog\LoadRaf", "Dialog\LoadArw", "Dialog\LoadNef".
    std::string section;
    // The Fujifilm reader also keeps "DynamicRange" and "NoiseReduction"
    // in the section itself.
    bool makerDevelopValues = false;
};

// The development settings every reader starts from before reading its
// section (the same values the settings fall back to).
QORRAW_EXPORT tagImgRawToRgb_InterfaceDevParam DefaultSettings();

// save == 0 reads every value of the section into `settings` (a missing one
// gives its default, and so does every value while SHIFT is held); save != 0
// writes the values the development dialog changes and never the three
// read-only ones ("DisposeMethod", "RoundUpMethod", "SubMinCountStdRatio").
// The mono field is neither read nor written. A null pointer touches
// nothing.
QORRAW_EXPORT void UpdateRegistry(const SettingsSection& where, int save, tagImgRawToRgb_InterfaceDevParam* settings);

// What ProcDark reports with.
struct DarkOptions {
    int clamp = 1;               // a negative difference is stored as 0
    std::string caption;         // the progress caption, UTF-8
    msg::WindowHandle progress;  // WM_PROGRESS receiver, or none
    // The Sony reader stops at an allocation failure while a row is locked
    // (the rows done stay corrected) instead of letting it travel on.
    bool stopOnAllocationFailure = false;
};

// Subtracts `dark` from the freshly read `image` in place, row by row with
// progress codes 0, 1 (integer percentages, sent when they change) and 2 (on
// every way out). Planes that both images have are corrected plane by plane,
// and a one-plane dark is subtracted from every plane of a colour image. A
// dark of another width or height shows the size message through the message
// service and leaves the image as it was. Null images do nothing.
QORRAW_EXPORT void ProcDark(CImage* image, CImage* dark, const DarkOptions& options);

// The message shown when the dark frame's size differs.
QORRAW_EXPORT const std::string& DarkSizeMessage();

// The history record of a reader's read: "open_canon", "open_fujifilm",
// "open_sony" or "open_nikon" with the file and the parameters color_info
// (a flag), raw_type (by name), dark_image (when a dark is given) and, for
// the Fujifilm reader, options (its honeycomb direction, recorded by the
// name its own library registered). Commit(result) records the node only
// for a result of 0; otherwise, and when it is destroyed uncommitted,
// nothing is recorded.
class QORRAW_EXPORT OpenHistory {
public:
    OpenHistory(CImage* image, const std::string& operation, const std::filesystem::path& path, int colorInfo,
                RawReadType rawType, CImage* dark, const std::function<void(lumivex::ImageParameters&)>& more = {});
    OpenHistory(const OpenHistory&) = delete;
    OpenHistory& operator=(const OpenHistory&) = delete;
    ~OpenHistory();
    // Passes the result on.
    int Commit(int result);

private:
    std::unique_ptr<lumivex::ImageHistoryCommitter> committer_;
};

constexpr std::uint16_t EndianW(std::uint16_t v) noexcept { return std::uint16_t((v >> 8) | (v << 8)); }
constexpr std::uint32_t EndianDW(std::uint32_t v) noexcept {
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

}  // namespace lumivex::raw
