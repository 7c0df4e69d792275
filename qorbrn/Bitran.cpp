// CBitran: the interface the front's Bitran read sequence calls, its
// options kept as data, its reads refused until the layout is known.
#include "qorbrn/Bitran.h"

#include "qorios/ImageReaders.h"

#include <utility>

CBitranParam::CBitranParam(std::string dark, std::string flat, std::string flatDark, int darkOption, int flatOption,
                           int flatDarkOption)
    : m_strDark(std::move(dark)),
      m_strFlat(std::move(flat)),
      m_strFlatDark(std::move(flatDark)),
      m_nDarkOption(darkOption),
      m_nFlatOption(flatOption),
      m_nFlatDarkOption(flatDarkOption) {}

// One static record serves the whole process: the Read with options copies it out and makeParam
// converts it. It is default-constructed here and no function in this file changes it.
CBitranParam CBitran::m_BitranParam;

// Both front entries, read and readFrame, end in this overload. The image is not touched, so a
// refused read leaves it as the caller had it.
int CBitran::Read(const ManagerPtr&, CImage*, const std::filesystem::path&, WindowHandle, const char*) {
    return kNotSupported;
}

int CBitran::Read(const ManagerPtr& manager, CImage* image, const std::filesystem::path& path, CBitranParam* options,
                  WindowHandle target, const char* caption) {
    // The options go out before the read and whatever its result, so a caller receives them
    // together with kNotSupported. A null pointer means the caller does not want them.
    if (options) *options = m_BitranParam;
    return Read(manager, image, path, target, caption);
}

int CBitran::ReadHeader(CImage*, const std::filesystem::path&, WindowHandle, const char*) { return kNotSupported; }

bool CBitran::DlkFltCorrection(CImage*, int, WindowHandle, const char*) { return false; }

int CBitran::Conversion(CImage*, const CBitranParam*, WindowHandle, const char*) { return kNotSupported; }

namespace lumivex::bitran {

namespace {

// Both conversions are positional: three strings, then three ints, each in the order dark, flat,
// flatDark. Two swapped fields of one type would still compile.
BitranCalibration ToCalibration(const CBitranParam& p) {
    return BitranCalibration{p.m_strDark,     p.m_strFlat,     p.m_strFlatDark,
                             p.m_nDarkOption, p.m_nFlatOption, p.m_nFlatDarkOption};
}

CBitranParam FromCalibration(const BitranCalibration& c) {
    return CBitranParam(c.dark, c.flat, c.flatDark, c.darkOption, c.flatOption, c.flatDarkOption);
}

}  // namespace

void RegisterBitranLibrary() {
    BitranFunctions f;
    // The path is ignored. The record is read when the entry is called, not at registration, so
    // later changes to it are seen.
    f.makeParam = [](const std::filesystem::path&) { return ToCalibration(CBitran::m_BitranParam); };
    f.read = [](const ImageReadRequest& r, BitranCalibration& calibration) {
        // Read fills a CBitranParam while the table speaks BitranCalibration, hence the local; the
        // calibration is assigned even when the read is refused.
        CBitranParam options;
        const int code = CBitran::Read(r.manager, r.image, r.path, &options, r.window, r.caption);
        calibration = ToCalibration(options);
        return code;
    };
    f.readFrame = [](const ImageReadRequest& r) {
        return CBitran::Read(r.manager, r.image, r.path, r.window, r.caption);
    };
    f.dlkFltCorrection = [](CImage* image, int option, msg::WindowHandle window, const char* caption) {
        // The table wants a code where the interface gives a bool, so true becomes 0 and false
        // becomes kNotSupported.
        return CBitran::DlkFltCorrection(image, option, window, caption) ? 0 : CBitran::kNotSupported;
    };
    f.conversion = [](CImage* image, const BitranCalibration& calibration, msg::WindowHandle window,
                      const char* caption) {
        const CBitranParam options = FromCalibration(calibration);
        return CBitran::Conversion(image, &options, window, caption);
    };
    ImageReaders::SetBitranFunctions(std::move(f));
}

}  // namespace lumivex::bitran
