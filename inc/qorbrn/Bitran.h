// The Bitran camera files (library qorbrn).
//
// The program opens the files of the Bitran cameras (".ccd" frames, ".drk"
// darks, ".flt" flats, ".fdk" flat darks), corrects them by dark and flat
// frames and converts their raw data to grey, colour or sky mode. The
// layout of these files is not published and no sample is at hand, so the
// reads answer 17 (not supported), the correction answers false and the
// conversion 17: the front then shows its message for an unsupported file,
// and nothing is half read. The options are kept as data, so that the
// front's Bitran read sequence, its history record and the settings work
// around the reader already.
#pragma once

#include "qorbrn/Export.h"

#include "qorcim/Image.h"
#include "qorcim/WindowMessage.h"

#include <filesystem>
#include <memory>
#include <string>

// The dark, flat and flat-dark frames of a conversion, each with its
// correction option (names empty and options 0 when none is set).
class QORBRN_EXPORT CBitranParam {
public:
    CBitranParam() = default;
    CBitranParam(std::string dark, std::string flat, std::string flatDark, int darkOption, int flatOption,
                 int flatDarkOption);

    std::string m_strDark, m_strFlat, m_strFlatDark;
    int m_nDarkOption = 0, m_nFlatOption = 0, m_nFlatDarkOption = 0;

    bool operator==(const CBitranParam&) const = default;
};

class QORBRN_EXPORT CBitran {
public:
    using ManagerPtr = std::shared_ptr<CVmManager>;
    using WindowHandle = lumivex::msg::WindowHandle;

    static constexpr int kNotSupported = 17;

    // The library's current options, which the reading form with options
    // copies out.
    static CBitranParam m_BitranParam;

    // A frame; 17 until the layout is known.
    [[nodiscard]] static int Read(const ManagerPtr& manager, CImage* image, const std::filesystem::path& path,
                                  WindowHandle target = {}, const char* caption = nullptr);
    // A frame, and `options` set from m_BitranParam; 17 (the options are
    // copied all the same).
    [[nodiscard]] static int Read(const ManagerPtr& manager, CImage* image, const std::filesystem::path& path,
                                  CBitranParam* options, WindowHandle target = {}, const char* caption = nullptr);
    [[nodiscard]] static int ReadHeader(CImage* image, const std::filesystem::path& path, WindowHandle target = {},
                                        const char* caption = nullptr);
    // The dark or flat correction of the option; false (nothing applied).
    static bool DlkFltCorrection(CImage* image, int option, WindowHandle target = {}, const char* caption = nullptr);
    // Raw data to grey, colour or sky mode with levels; 17, image untouched.
    [[nodiscard]] static int Conversion(CImage* image, const CBitranParam* options, WindowHandle target = {},
                                        const char* caption = nullptr);
};

namespace lumivex::bitran {

// Installs the Bitran functions of the file front's Bitran read. The
// program calls it once at start-up.
QORBRN_EXPORT void RegisterBitranLibrary();

}  // namespace lumivex::bitran
