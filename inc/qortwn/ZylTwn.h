// Scanner acquisition over SANE.
//
// One object per main window: Create starts SANE (sane_init, once per
// process however many objects there are) and Destroy ends it (sane_exit,
// once, by the object that started it). Read opens the device chosen in the
// settings (section "Twain", value "Device"; else the first one SANE lists),
// starts it and builds the image directly from the stream: 8 or 16 bits per
// sample, one grey plane or three planes red, green, blue, levels 0 to
// 2^bits - 1. A line-art scan (depth 1, a set bit is black) becomes 8 bits
// of 0 and 255. The read is recorded as the generate step "from_twain".
//
// Streams from backends are bounded: a frame of unknown height (lines -1)
// grows in chunks up to the input limits (65,535 lines, 2^31 samples a
// plane); a height of 0 or beyond the limits, a line shorter than its
// pixels or three frames that differ in size are refused; a backend that
// never ends its data is stopped when the frame's bytes pass those limits.
//
// Result codes: 0; 3 the device cannot be opened; 4 an I/O error or a
// stream that breaks the bounds; 6 no memory; 17 a frame format or depth we
// do not take; 22 cancelled by the device or from the progress window; 24
// without SANE or without a device.
#pragma once

#include "qortwn_core/Export.h"

#include "qorcim/Image.h"
#include "qorcim/Progress.h"

#include <sane/sane.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

// The stream of one scan as the reader sees it: SANE's start, parameters
// and read calls of an open device, or a stand-in of a test.
class QORTWN_CORE_EXPORT ScanStream {
public:
    virtual ~ScanStream();
    virtual SANE_Status Start() = 0;
    virtual SANE_Status GetParameters(SANE_Parameters& p) = 0;
    virtual SANE_Status Read(SANE_Byte* data, SANE_Int max, SANE_Int* got) = 0;
    // Ends a frame that is not read to its end.
    virtual void Cancel() = 0;
};

class QORTWN_CORE_EXPORT CZylTwn {
public:
    using ProgressPtr = std::shared_ptr<lumivex::Progress>;
    using WindowHandle = lumivex::msg::WindowHandle;

    // One device as SANE lists it.
    struct Device {
        std::string name, vendor, model, type;
    };
    // A device option set before the scan: its SANE name and its value as
    // text ("yes"/"no" for a switch, a number, or the string).
    using Option = std::pair<std::string, std::string>;

    static constexpr const char* kSection = "Twain";
    static constexpr const char* kDeviceValue = "Device";
    // The setting (section "Twain") that limits the list to local devices.
    static constexpr const char* kLocalOnlyValue = "LocalOnly";

    CZylTwn() = default;
    CZylTwn(const CZylTwn&) = delete;
    CZylTwn& operator=(const CZylTwn&) = delete;
    ~CZylTwn();

    // Starts SANE for the process; true when it runs.
    bool Create();
    // Ends SANE when this object started it.
    void Destroy();
    // Whether SANE runs.
    static bool IsReady();

    // The devices SANE lists (network backends can take long: call once per
    // dialog). Empty when SANE does not run.
    static std::vector<Device> ListDevices(bool localOnly);

    // The device of the settings, else the first listed; empty without one.
    static std::string ChosenDevice();

    // Scans into `image`, in blocks of `manager`.
    static int Read(const std::shared_ptr<CVmManager>& manager, CImage* image, WindowHandle target = {},
                    const char* caption = nullptr);
    // The same from a named device with options set first, reporting to
    // `progress` (may be empty).
    static int Read(const std::shared_ptr<CVmManager>& manager, CImage* image, const std::string& device,
                    const std::vector<Option>& options, const ProgressPtr& progress);

    // Builds the image from a stream (the scan's frames one after another)
    // and records "from_twain"; the codes of Read.
    static int ReadStream(const std::shared_ptr<CVmManager>& manager, CImage* image, ScanStream& stream,
                          const ProgressPtr& progress);

private:
    bool started_ = false;
};
