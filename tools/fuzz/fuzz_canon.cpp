// The Canon file headers and previews on any bytes: the CIFF walk, the
// header reads of every kind, the as-shot gains in every pattern, the
// preview locators and the preview decode; for a CR3 name, the mosaic read
// for the program's own development (no converter is set) and the general
// decoder's read. The first byte picks the name's extension, which decides
// the Exif reader's container.
#include "FuzzSupport.h"

#include "platform/RandomAccessFile.h"
#include "qorcim/Image.h"
#include "qorcrw/Crw.h"
#include "qorimg/ImgBayerToRgb.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    lumivex::fuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    static const char* const kNames[] = {"input.crw", "input.cr2", "input.cr3", "input.tif"};
    const auto path = lumivex::fuzz::WriteInput(kNames[data[0] % 4], data + 1, size - 1);
    {
        lumivex::RandomAccessFile file;
        if (!file.Open(path)) return 0;
        CCrw::tagCIFFInfo info;
        const auto length = static_cast<std::uint32_t>(file.Size());
        for (const int big : {0, 1}) {
            (void)CCrw::ParseCIFF(file, big, &info, 0, length, 0);
            double gains[4] = {1, 1, 1, 1};
            (void)CCrw::GetWBGainFile_CIFF(file, big, 0, length, gains);
        }
        std::uint32_t offset = 0, bytes = 0;
        int w = 0, h = 0;
        (void)CCrw::ReadViewImage_CRW(file, &offset, &bytes);
        (void)CCrw::ReadViewImage_CR2(file, &offset, &bytes, 0);
        (void)CCrw::ReadViewImage_CR2(file, &offset, &bytes, 1);
        (void)CCrw::ReadViewImage_CR3(file, &offset, &bytes, &w, &h, 1);
    }
    for (const BayerCFA cfa : {BayerCFA::RGGB, BayerCFA::GRBG, BayerCFA::BGGR, BayerCFA::GBRG}) {
        double gains[4];
        (void)CCrw::GetWBGainFile(path, cfa, gains);
    }
    CImage header;
    (void)CCrw::ReadHeader(&header, path, {}, nullptr, 1);
    (void)CCrw::IsReadViewImage(path, 0);
    CImage view;
    (void)CCrw::ReadViewImage(lumivex::fuzz::MakeManager(false), &view, path, {}, nullptr, 0);
    if (data[0] % 4 == 2) {
        CImage mosaic;
        CCrw::ReadArgs a{lumivex::fuzz::MakeManager(false), &mosaic, path, 0, RawReadType::RAW, nullptr, {}, nullptr};
        (void)CCrw::ReadDNGConverter_CR3(a);
        // The general decoder's path, which LibRaw reads by the content.
        CImage general;
        a.image = &general;
        (void)CCrw::ReadDC_CRWCR2(a);
    }
    return 0;
}
