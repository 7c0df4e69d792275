// The Exif reader on any bytes: the metadata read into an image's header and
// the tag lookups of every directory slot. The first byte picks the file's
// extension, and so the container it is read as; the rest is the file.
#include "FuzzSupport.h"

#include "qorexf/Exif.h"
#include "qorexf/ExifRead.h"

#include <cstdlib>
#include <iterator>

namespace {
const char* const kExtensions[] = {"jpg", "tif", "dng", "nef", "cr2", "orf", "mrw", "raf", "cr3", "arw", "pef"};
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    lumivex::fuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const char* extension = kExtensions[data[0] % std::size(kExtensions)];
    const auto path = lumivex::fuzz::WriteInput(std::string("input.") + extension, data + 1, size - 1);

    CImage image;
    const int result = CExif::ExifRead(&image, path, 0);
    // A failed read adds no card; every card is one FITS card.
    if ((result == 0) != (image.GetHeader()->GetCount() == 0)) std::abort();
    for (const auto& card : image.GetHeader()->Records())
        if (card.size() != 80) std::abort();

    lumivex::RandomAccessFile file;
    if (!file.Open(path)) return 0;
    CExifRead exif;
    if (exif.SetCFilePointer(&file, {}) && exif.Analyze()) {
        std::string text;
        for (std::uint16_t slot = 0; slot <= 4; ++slot)
            for (const std::uint16_t tag : {0x010F, 0x0110, 36867, 37521, 1}) (void)exif.GetData(slot, tag, &text);
    }
    return 0;
}
