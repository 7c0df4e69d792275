// The file front's read dispatch on any bytes under a name of every type the
// front knows a reader for (and some it does not): the header, the preview
// and the normal open with its conversion and history, and the headerless
// raw pixel layout with sizes taken from the input. The first byte picks the
// name and the options; the rest is the file.
#include "FuzzSupport.h"

#include "qorimg/ZylImage.h"
#include "qorios/ReadParam.h"
#include "qorios/ZylImageIO.h"

#include <array>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    lumivex::fuzz::Initialize();
    return 0;
}

namespace {

// Camera-raw, movie and helper types are left out: they start outside
// programs, which are not the reader under test.
constexpr std::array<const char*, 12> kExtensions{"fts", "fit", "FITS", "tif", "tiff", "png",
                                                  "ccd", "raw", "bmp",  "jpg", "gif",  "noext"};
constexpr std::array<ImageDataType, 5> kTypes{DataTypeInt8, DataTypeInt16, DataTypeInt32, DataTypeReal32,
                                              DataTypeReal64};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const unsigned choice = data[0];
    const std::string extension = kExtensions[choice % kExtensions.size()];
    const std::string name = extension == "noext" ? "input" : "input." + extension;
    const std::string path = lumivex::fuzz::WriteInput(name, data + 1, size - 1).string();
    const auto manager = lumivex::fuzz::MakeManager(choice & 0x80);
    const ImageDataType type = kTypes[(choice >> 4) % kTypes.size()];

    CReadParam param;
    param.SetFileTypeDefaulted(name);
    // A headerless file: the layout is what the caller says, here the input.
    if (size >= 4) {
        param.SetWidth(1 + data[1] % 64);
        param.SetHeight(1 + data[2] % 64);
        param.SetPlanes(1 + data[3] % 3);
        param.SetBitsPixel(kTypes[data[3] % kTypes.size()]);
    }

    CZylImage header;
    (void)CZylImageIO::ReadHeader(&header, path, &param, 0);  // every code is an answer

    int autoLevel = 0;
    CZylImage preview;
    param.SetCullRatio(0);
    param.SetCullStdWidth(3.0);
    (void)CZylImageIO::ReadViewImage(manager, &preview, path, &param, type, &autoLevel, 0, 1, 0);

    CZylImage whole;
    (void)CZylImageIO::ReadFile(manager, &whole, path, &param, type, &autoLevel, 0, 1);
    return 0;
}
