// The Mutoh camera files (library qormtf).
//
// The program opens and saves the files of the Mutoh cameras: MTF files
// (kind 1) and BIN files (kind 0), whose pixels follow a header of the
// kind's own in the FITS data layout, hence the FITS class as the base. The
// kinds' headers are not published and no sample is at hand, so the reads
// and the write answer 17 (not supported); the write creates no file, so a
// save that cannot be done never reports success. The front shows its
// message for an unsupported file.
#pragma once

#include "qormtf/Export.h"

#include "qorfts/Fits.h"

#include <filesystem>
#include <memory>

class QORMTF_EXPORT CMutoh : public CFits {
public:
    enum MUTOH_TYPE { MUTOH_BIN = 0, MUTOH_MTF = 1 };

    static constexpr int kNotSupported = 17;

    // A file of the kind, recorded as "open_mutoh"; 17 until the layout is
    // known (3 when the file cannot be opened).
    [[nodiscard]] static int Read(const ManagerPtr& manager, CImage* image, const std::filesystem::path& path,
                                  MUTOH_TYPE type, WindowHandle target = {}, const char* caption = nullptr);
    [[nodiscard]] static int ReadHeader(CImage* image, const std::filesystem::path& path, MUTOH_TYPE type,
                                        WindowHandle target = {}, const char* caption = nullptr);
    // A 16-bit image as a file of the kind; 17, and no file is created.
    [[nodiscard]] static int Write(CImage* image, const std::filesystem::path& path, MUTOH_TYPE kind,
                                   WindowHandle target = {}, const char* caption = nullptr);
};

namespace lumivex::mutoh {

// Registers the Mutoh readers (types 4 MTF and 5 BIN) with the file front.
// It installs no writer in the front's FormatWriters while CMutoh::Write
// refuses, so that the save dialog offers no Mutoh type. The program calls
// it once at start-up.
QORMTF_EXPORT void RegisterMutohLibrary();

}  // namespace lumivex::mutoh
