// The Canon kind detection and the CR3 box tree on any bytes: the kind, the
// EOS-1D TIFF check, the tree with everything it locates, and its text.
#include "FuzzSupport.h"

#include "platform/RandomAccessFile.h"
#include "qorcrw/CR3Container.h"
#include "qorcrw/Crw.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    lumivex::fuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto path = lumivex::fuzz::WriteInput("input.cr3", data, size);
    lumivex::RandomAccessFile file;
    if (!file.Open(path)) return 0;
    (void)CCrw::GetCanonRAWType(file);
    (void)CCrw::CheckTiffRaw(file);
    CCR3ReadImage image;
    image.SetCFilePointer(&file, path);
    (void)image.Analyze();  // every answer is one
    for (int kind = 0; kind < 5; ++kind) {
        (void)image.GetDataOffset(kind);
        (void)image.GetDataSize(kind);
    }
    (void)image.GetImageSize();
    (void)image.GetCropSize();
    const std::string text = image.GetTreeText();
    (void)text;
    return 0;
}
