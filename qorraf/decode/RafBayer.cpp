// The Bayer read: the raw directory, the forced sizes of some bodies, the
// lossless data through LibRaw, the unpacking of every row straight into the
// image and the shared development step.
#include "qorraf/Raf.h"
#include "qorraf/RafContainer.h"

#include "RafInternal.h"

#include "qorraw/RawDecoder.h"
#include "qorraw/RawDevelop.h"

#include "qorcim/Header.h"
#include "qorcim/LumivexException.h"
#include "qorcim/VmImage.h"
#include "qorimg/ZylImage.h"

#include "platform/ImageBytes.h"

#include <libraw/libraw.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

using namespace lumivex::raw;

// Expands one packed row in groups of Words 32-bit words, each group holding a whole number of
// samples: <14, 7> gives 16 samples in 28 bytes, <12, 3> gives 8 samples in 12 bytes. The row must
// hold its last group complete even when the width ends inside it, which is why RowBytes rounds
// up.
template <int Bits, int Words>
void UnpackPacked(const std::uint8_t* row, int width, bool msbFirst, float* out) {
    constexpr int kPer = Words * 32 / Bits;
    constexpr std::uint64_t kMask = (std::uint64_t{1} << Bits) - 1;
    const int groups = (width + kPer - 1) / kPer;
    float tail[kPer];
    for (int g = 0; g < groups; ++g) {
        const std::uint8_t* p = row + std::size_t(g) * Words * 4;
        // The last group may carry more samples than the row has left. It is then expanded into
        // tail, so that nothing is written past out[width - 1]. With 14 bits and a width of 20,
        // group 0 goes straight to out and group 1 passes through tail, of which 4 samples are
        // copied.
        const bool whole = (g + 1) * kPer <= width;
        float* dst = whole ? out + std::size_t(g) * kPer : tail;
        std::uint64_t acc = 0;
        int n = 0, k = 0;
        for (int w = 0; w < Words; ++w) {
            // The words are put together from bytes as little-endian, so the result does not
            // depend on the host. msbFirst changes only the order of the samples inside the words,
            // not this byte order.
            const std::uint32_t word = std::uint32_t(p[4 * w]) | (std::uint32_t(p[4 * w + 1]) << 8) |
                                       (std::uint32_t(p[4 * w + 2]) << 16) | (std::uint32_t(p[4 * w + 3]) << 24);
            if (!msbFirst) {
                // The new word goes above the n bits still waiting, and samples leave from the low
                // end. Fewer than Bits bits are left between words, so at most 13 + 32 = 45 bits
                // are in use.
                acc |= std::uint64_t(word) << n;
                n += 32;
                while (n >= Bits) {
                    dst[k++] = float(acc & kMask);
                    acc >>= Bits;
                    n -= Bits;
                }
            } else {
                acc = (acc << 32) | word;
                n += 32;
                while (n >= Bits) {
                    // Here the oldest bits are the highest. For 12 bits the first word yields 2
                    // samples and leaves 8 bits, the second makes 40 bits and yields 3, the third
                    // makes 36 and yields the last 3.
                    dst[k++] = float((acc >> (n - Bits)) & kMask);
                    n -= Bits;
                }
                acc &= (std::uint64_t{1} << n) - 1;
            }
        }
        if (!whole) std::copy_n(tail, width - g * kPer, out + std::size_t(g) * kPer);
    }
}

// LibRaw's unpacking of the compressed samples, as 16-bit words in the
// order of the tag's rows; false when it cannot be had or does not match
// the tag size.
bool Decompress(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height, std::string& samples) {
    // A LibRaw object is very large, so it lives on the heap rather than on the stack.
    auto raw = std::make_unique<LibRaw>();
    raw->imgdata.params.max_raw_memory_mb = kMaxRawMemoryMb;
    if (raw->open_file(path.c_str()) != LIBRAW_SUCCESS) return false;
    if (raw->unpack() != LIBRAW_SUCCESS) return false;
    const auto& s = raw->imgdata.sizes;
    // raw_image stays null when LibRaw delivers the data in another layout than one sample per
    // site. The size must equal the tags' exactly, because the caller divides the samples into
    // rows by the tag height.
    if (!raw->imgdata.rawdata.raw_image || s.raw_width != width || s.raw_height != height) return false;
    // raw_pitch counts bytes and may include padding. The copy below steps by it on input but
    // writes rows of exactly width samples.
    const std::size_t pitch = s.raw_pitch / 2;
    if (pitch < width) return false;
    try {
        samples.assign(std::size_t(width) * height * 2, '\0');
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint16_t* in = raw->imgdata.rawdata.raw_image + std::size_t(y) * pitch;
        auto* o = reinterpret_cast<std::uint8_t*>(samples.data()) + std::size_t(y) * width * 2;
        for (std::uint32_t x = 0; x < width; ++x) {
            // Low byte first, the order in which UnpackRow reads packing 0.
            o[2 * x] = std::uint8_t(in[x]);
            o[2 * x + 1] = std::uint8_t(in[x] >> 8);
        }
    }
    return true;
}

}  // namespace

// Gives the least number of bytes a row needs, and 0 for a combination that cannot be read, so it
// also serves as the test for support. Packed rows are rounded up to whole groups: a width of 20
// takes 56 bytes at 14 bits and 36 at 12 bits.
std::uint64_t CRaf::RowBytes(int width, int bits, int packing) noexcept {
    if (width <= 0) return 0;
    const auto w = std::uint64_t(width);
    if (packing == 0 && (bits == 16 || bits == 14)) return 2 * w;
    if (packing == 4 && bits == 14) return (w + 15) / 16 * 28;
    if (packing == 4 && bits == 12) return (w + 7) / 8 * 12;
    return 0;
}

// Expects a combination that RowBytes accepts, or 16-bit words from Decompress with packing 0, and
// a row of sufficient length; it checks neither. With packing 0 msbFirst has no effect.
void CRaf::UnpackRow(const std::uint8_t* row, int width, int bits, int packing, bool msbFirst, float* out) {
    if (packing == 0) {
        for (int x = 0; x < width; ++x)
            out[x] = float(std::uint32_t(row[2 * x]) | (std::uint32_t(row[2 * x + 1]) << 8));
    } else if (bits == 14) {
        UnpackPacked<14, 7>(row, width, msbFirst, out);
    } else {
        UnpackPacked<12, 3>(row, width, msbFirst, out);
    }
}

namespace lumivex::raf {

int ReadBayerMosaic(const CRaf::ManagerPtr& vm, CImage* image, const std::filesystem::path& path, int& bits) {
    auto file = fujifilm::RAFFile::Open(path);
    if (!file) return kWrongFormat;
    const auto layout = file->LayoutBytes();
    if (!layout || CRaf::ComponentOfLayout(layout->data()) != CRaf::COMPONENT_BAYER) return kWrongFormat;
    // A region the file declares but does not hold is data that ends early,
    // refused as the other readers refuse it.
    std::string regionBytes = file->ReadRawRegionBytes();
    if (regionBytes.empty()) return file->rawLength != 0 ? kDecodeFailed : kWrongFormat;
    auto region = fujifilm::RAFTiffContainer::Parse(std::move(regionBytes));
    if (!region) return kWrongFormat;
    const auto [hasW, tagW] = region->Find(0xF001);
    const auto [hasH, tagH] = region->Find(0xF002);
    const auto [hasBits, tagBits] = region->Find(0xF003);
    const auto [hasPack, tagPack] = region->Find(0xF004);
    (void)region->Find(0xF005);
    const auto [hasOrder, tagOrder] = region->Find(0xF006);
    const auto [hasCfa, tagCfa] = region->Find(0xF009);
    if (!hasW || !hasH || tagW == 0 || tagH == 0 || !hasOrder || !hasCfa || !hasBits || !hasPack) return kWrongFormat;
    if (tagW > 0x7FFFFFFF || tagH > 0x7FFFFFFF) return kWrongFormat;
    bits = int(tagBits);
    int packing = int(tagPack);
    // A width of 1 is enough to ask RowBytes whether the pair is supported. After this line the
    // packed branch of UnpackRow can only meet 14 or 12 bits.
    if (CRaf::RowBytes(1, bits, packing) == 0 || (bits == 16 && packing != 0)) return kWrongFormat;

    const std::string model = file->Model();
    std::uint32_t width = tagW, height = tagH;
    // The forced sizes keep the left columns and top rows of the data. The tag size is still
    // needed afterwards, since the stride and the LibRaw comparison depend on it.
    if (model == "X-A1" || model == "X-A2") {
        width = 4952;
    } else if (model == "GFX 50S" || model == "GFX50S II") {
        width = 8280, height = 6208;
    } else if (model == "GFX100 II" || model == "GFX100S" || model == "GFX100S II") {
        width = 11664, height = 8750;
    }
    // A forced size larger than the data the tags describe cannot be filled.
    if (width > tagW || height > tagH) return kDecodeFailed;

    CFAPattern pattern = CFAPattern::NONE;
    switch (tagCfa) {
        case 0: pattern = CFAPattern::RGGB; break;
        case 1: pattern = CFAPattern::GRBG; break;
        case 2: pattern = CFAPattern::GBRG; break;
        case 3: pattern = CFAPattern::BGGR; break;
        default: return kWrongFormat;
    }

    // The samples: an offset outside the region ends the read; a count is
    // cut at the region's end.
    std::string& bytes = region->Reader()->Bytes();
    std::string samples;
    const auto [hasOff, off] = region->Find(0xF007);
    const auto [hasCount, count] = region->Find(0xF008);
    if (hasOff && hasCount) {
        // The offset counts from the start of the region. One equal to the region's size passes
        // and gives no samples, which the stride test below refuses unless LibRaw supplies them.
        if (off > bytes.size()) return kWrongFormat;
        const std::size_t n = std::min<std::size_t>(count, bytes.size() - off);
        samples.assign(bytes, off, n);
    }
    // The tags are all read and the samples copied, so the region's memory is released before the
    // decoder and the image ask for theirs.
    bytes.clear();
    bytes.shrink_to_fit();
    if (file->compression == 2) {
        if (!Decompress(path, tagW, tagH, samples)) return kDecodeFailed;
        packing = 0;  // the decoder hands 16-bit words over, whatever the tags say
    }
    // The stride comes from the data and not from the width, so padded rows and forced narrower
    // widths both work. A size that is no multiple of the tag height means that the rows cannot be
    // located.
    const std::uint64_t stride = samples.size() / tagH;
    if (samples.size() % tagH != 0) return kDecodeFailed;
    if (stride < CRaf::RowBytes(int(width), bits, packing)) return kDecodeFailed;
    // Tested before the first change to the image, so every refusal up to here leaves the image as
    // it was passed in.
    if (!lumivex::CheckedImageBytes(width, height, 1, 4, std::int64_t(samples.size()) * 8).fits()) return kNoMemory;

    image->SetBitsPixel(DataTypeReal32);
    image->SetSigned(false);
    image->SetWidth(int(width));
    image->SetHeight(int(height));
    image->SetPlanes(1);
    image->SetBscale(1.0);
    image->SetBzero(0.0);
    if (CHeader* h = image->GetHeader()) h->SetCFAPattern(pattern);
    try {
        if (!image->AllocImage(vm)) return kNoMemory;
        CVmImage* store = image->GetVmImage();
        const auto* base = reinterpret_cast<const std::uint8_t*>(samples.data());
        for (std::uint32_t y = 0; y < height; ++y) {
            // The row's address is requested anew for each row, as the pixels belong to the
            // virtual memory manager.
            auto* out = reinterpret_cast<float*>(store->GetImageAdr(0, int(y), 0, false, false, nullptr));
            CRaf::UnpackRow(base + std::size_t(y) * stride, int(width), bits, packing, tagOrder != 0, out);
        }
    } catch (const std::bad_alloc&) {
        image->EmptyImage();
        return kNoMemory;
    } catch (const lumivex::CVmManagerException&) {
        image->EmptyImage();
        return kNoMemory;
    }
    image->SetSourceType(ImageSourceType(bits));
    // The display range spans the full bit depth: 14 bits give 0 to 16383.
    image->AllocLevel();
    (void)image->SetLevel(0, 0.0, std::ldexp(1.0, bits) - 1.0);
    image->SetOwnLevel(false);
    image->SetSaveableFormat(false);
    image->SetSaveableFile(false);
    image->SetOrgFileName(path);
    image->SetOrgFileFormat(CRaf::kFormat);
    image->SetOrgPlanes(image->GetPlanes());
    return kSuccess;
}

}  // namespace lumivex::raf

int CRaf::Read_Bayer(const ManagerPtr& vm, CImage* image, const std::filesystem::path& path, int colorAuto,
                     RawReadType rawType, int, CImage* dark, WindowHandle progress, const char* title) {
    // The mosaic is read first, then the header, and only then does the shared step develop the
    // image in place. The unnamed parameter is the direction, which has no use for a Bayer
    // pattern.
    if (!image) return kCannotOpen;
    int bits = 16;
    if (const int rc = lumivex::raf::ReadBayerMosaic(vm, image, path, bits); rc != kSuccess) return rc;
    if (const int rc = ReadHeader(image, path, progress, title); rc != kSuccess) return rc;
    image->SetDevelopmentImage(colorAuto != 0);
    image->SetOrgDevelopmentImage(colorAuto != 0);

    MosaicDevelopInput in;
    in.image = image;
    in.path = path;
    in.reader = MosaicReader::Fujifilm;
    in.colorInfo = colorAuto;
    in.rawType = rawType;
    in.dark = dark;
    in.progress = progress;
    in.darkCaption = kExpanding;
    const SettingsSection where{"Dialog\\LoadRaf", true};
    // The callbacks hold references to where, vm and path, so they are valid only until this
    // function returns and must not be kept by the development step.
    in.updateRegistry = [&where](int save, tagImgRawToRgb_InterfaceDevParam* s) { UpdateRegistry(where, save, s); };
    in.readViewImage = [&](CZylImage* preview) { return ReadViewImage(vm, preview, path, {}, nullptr); };
    return DevelopMosaic(in);
}
