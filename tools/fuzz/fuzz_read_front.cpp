// The file front's read dispatch as the program sets it up: every format
// library registered at start-up, any bytes under a name of every type they
// read (the header, the preview and the normal open with its conversion and
// history). The first byte picks the name (its remainder by the number of
// names) and, by its quotient, the raw delivery, the Photo CD resolution and
// the memory policy; the rest is the file. ORF files are left out: the front hands
// them to the raw-read helper program, which fuzz_raw_helper covers.
#include "FuzzSupport.h"

#include "lumivex/FormatLibraries.h"
#include "qorimg/ZylImage.h"
#include "qorios/ReadParam.h"
#include "qorios/ZylImageIO.h"

#include <array>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    lumivex::fuzz::Initialize();
    lumivex::RegisterFormatLibraries();
    return 0;
}

namespace {

// The order is the seeds' picker (make_seeds.py).
constexpr std::array<const char*, 24> kExtensions{"fts", "tif", "png", "bmp", "jpg", "gif", "sbig", "st4",
                                                  "st7", "mtf", "bin", "ccd", "pcd", "dng", "pef",  "mrw",
                                                  "arw", "nef", "crw", "cr2", "cr3", "raf", "dib",  "FITS"};
constexpr std::array<RawReadType, 3> kRawTypes{RAW_READ_RAW, RAW_READ_GRAY, RAW_READ_COLOR};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const unsigned choice = data[0];
    const std::string extension = kExtensions[choice % kExtensions.size()];
    const auto variant = static_cast<unsigned>(choice / kExtensions.size());
    const std::string name = "input." + extension;
    const std::string path = lumivex::fuzz::WriteInput(name, data + 1, size - 1).string();
    const auto manager = lumivex::fuzz::MakeManager(variant >= 5);

    CReadParam param;
    param.SetFileTypeDefaulted(name);
    // Photo CD is never set from a name: the open sets it after its dialog.
    if (extension == "pcd") {
        param.SetFileType(13);
        param.SetPcdResolution(1 + variant % 3);
    }
    param.SetRawType(kRawTypes[variant % kRawTypes.size()]);

    CZylImage header;
    (void)CZylImageIO::ReadHeader(&header, path, &param, 0);  // every code is an answer

    int autoLevel = 0;
    CZylImage preview;
    param.SetCullRatio(0);
    param.SetCullStdWidth(3.0);
    (void)CZylImageIO::ReadViewImage(manager, &preview, path, &param, DataTypeReal32, &autoLevel, 0, 1, 0);

    CZylImage whole;
    (void)CZylImageIO::ReadFile(manager, &whole, path, &param, DataTypeReal32, &autoLevel, 0, 1);
    return 0;
}
