// The whole raw area as LibRaw unpacks it, from the file held in memory.
#include "qorraw/RawDecoder.h"

#include "LibRawSession.h"

#include "qorcim/Image.h"
#include "qorcim/LumivexException.h"
#include "qorcim/VmImage.h"

#include "platform/ImageBytes.h"
#include "platform/RandomAccessFile.h"

#include <cstring>
#include <new>
#include <vector>

// Delivers the samples as unsigned 16-bit integers with the masked borders included, whereas
// CDcRawImage::Read gives floats of the visible area only.
int CLibRawImage::Read(const ManagerPtr& manager, CImage* image, const std::filesystem::path& path,
                       WindowHandle progress) {
    using namespace lumivex::raw;
    if (!image) return kCannotOpen;
    lumivex::RandomAccessFile file;
    if (!file.Open(path)) return kCannotOpen;
    // Both limits are tested before the buffer is sized from the file's length.
    if (file.Size() == 0 || file.Size() > std::uint64_t(kMaxRawFileBytes)) return kDecoderFailed;
    std::vector<std::uint8_t> data;
    try {
        // LibRaw reads from this buffer without copying it, so it must outlive the session. Being
        // declared before s, it is destroyed after it.
        data.resize(file.Size());
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }
    if (file.ReadAt(0, data.data(), data.size()) != data.size()) return kDecoderFailed;
    file.Close();
    // The file goes in through open_buffer and so misses the same test in OpenFile; it is made
    // here on the bytes in memory.
    if (IsCr3BoxTree(data.data(), data.size())) return kWrongFormat;

    LibRawSession s(progress ? lumivex::ProgressWin::Create(progress, "", false) : nullptr);
    int rc = LIBRAW_SUCCESS;
    try {
        rc = s.raw().open_buffer(data.data(), data.size());
        // The raw area's size is known once the header is read: refuse what
        // our image could not hold before LibRaw allocates it.
        if (rc == LIBRAW_SUCCESS &&
            !lumivex::CheckedImageBytes(s.raw().imgdata.sizes.raw_width, s.raw().imgdata.sizes.raw_height, 1, 2,
                                        lumivex::kUnknownSourceBytes)
                 .fits())
            return kNoMemory;
        if (rc == LIBRAW_SUCCESS) rc = s.raw().unpack();
    } catch (const std::bad_alloc&) {
        return kDecoderFailed;
    }
    // All LibRaw errors end in one code, a cancel from the progress window among them.
    if (rc != LIBRAW_SUCCESS) return kDecoderFailed;
    const auto& d = s.raw().imgdata;
    const unsigned short* raw = d.rawdata.raw_image;
    const int w = d.sizes.raw_width, h = d.sizes.raw_height;
    const std::size_t pitch = d.sizes.raw_pitch / sizeof(unsigned short);
    // raw_image is null when LibRaw unpacked colour pixels instead of a mosaic. The pitch, in
    // samples, must cover a whole row for the copy below.
    if (!raw || w <= 0 || h <= 0 || pitch < std::size_t(w)) return kDecoderFailed;
    if (!lumivex::CheckedImageBytes(w, h, 1, 2, lumivex::kUnknownSourceBytes).fits()) return kNoMemory;
    try {
        image->SetBitsPixel(DataTypeInt16);
        image->SetSigned(false);
        image->SetWidth(w);
        image->SetHeight(h);
        image->SetPlanes(1);
        image->SetBscale(1.0);
        image->SetBzero(0.0);
        if (!image->AllocImage(manager)) return kNoMemory;
        CVmImage* store = image->GetVmImage();
        for (int y = 0; y < h; ++y) {
            // Source and target are both 16-bit, so rows are copied unchanged. They go one by one
            // because the pitch may be wider than the row: 12288 bytes are a step of 6144 samples,
            // of which a width of 6000 takes 12000 bytes.
            std::memcpy(store->GetImageAdr(0, y, 0, false, false, nullptr), raw + std::size_t(y) * pitch,
                        std::size_t(w) * sizeof(unsigned short));
        }
    } catch (const std::bad_alloc&) {
        image->EmptyImage();
        return kNoMemory;
    } catch (const lumivex::CVmManagerException&) {
        image->EmptyImage();
        return kNoMemory;
    }
    // The smallest depth that holds the maximum: 16383 gives 14, and an unknown maximum of 0 gives
    // 16. The level set below then ends at 2^15 - 1 = 32767 for 14 bits.
    const int bits = BitsForMaximum(d.color.maximum);
    image->SetOrgWidth(w);
    image->SetOrgHeight(h);
    image->SetOrgPlanes(1);
    image->SetSourceType(ImageSourceType(bits));
    image->SetOrgFileName(path);
    image->SetBayerImage(true);
    image->SetOrgBayerImage(true);
    image->SetDevelopmentImage(false);
    image->SetOrgDevelopmentImage(false);
    image->AllocLevel();
    // One bit wider than the samples, as the callers expect.
    (void)image->SetLevel(0, 0.0, double((std::uint64_t{1} << (bits + 1)) - 1));
    image->SetOwnLevel(true);
    return kSuccess;
}
