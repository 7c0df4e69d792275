// Headerless pixel dumps.
#include "qorraw/RawImage.h"

#include "qorraw/RawFrame.h"

#include "qorcim/Image.h"
#include "qorcim/ImageHistoryCommitter.h"
#include "qorcim/LumivexException.h"
#include "qorcim/Progress.h"
#include "qorcim/VmImage.h"
#include "qorfts/Fits.h"

#include "platform/ImageBytes.h"

#include <bit>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Reads a file of bare pixels whose layout the caller supplies. CheckLayout refuses impossible
// layouts and works out the byte size of the data; Read then holds that size against the file's
// length, allocates the image and copies it row by row, plane after plane. The history scope
// opened near the start is committed just before the success return, so each earlier return leaves
// it uncommitted.
constexpr int kLayoutInvalid = 5;
// A limit on width times height of one plane, not on bytes: 65536 x 32768 is exactly 2^31 and
// passes, 65536 x 32769 does not.
constexpr std::int64_t kMaxPlanePixels = std::int64_t{1} << 31;

bool KnownType(std::int32_t t) { return t == 8 || t == 16 || t == 32 || t == -32 || t == -64; }

// 5 for a layout no file can hold, else 0; `bytes` the data's size.
int CheckLayout(const RAWIMAGE& l, std::int64_t* bytes) {
    if (!KnownType(l.type) || l.width <= 0 || l.height <= 0 || (l.planes != 1 && l.planes != 3) || l.skip < 0)
        return kLayoutInvalid;
    // The negative types are the floating-point ones, so a layout that calls them unsigned
    // contradicts itself.
    if (l.type < 0 && !l.isSigned) return kLayoutInvalid;
    const auto size =
        lumivex::CheckedImageBytes(l.width, l.height, l.planes, std::abs(l.type) / 8, lumivex::kUnknownSourceBytes);
    // Written as a subtraction so that the test cannot overflow: skip is known to be zero or more
    // here, and afterwards skip plus bytes fits in 64 bits.
    if (!size.sized() || size.bytes > INT64_MAX - l.skip) return kLayoutInvalid;
    // Beyond the largest image any reader accepts: no file holds it.
    if (std::int64_t{l.width} * l.height > kMaxPlanePixels) return kLayoutInvalid;
    *bytes = size.bytes;
    return 0;
}

}  // namespace

int CRawImage::Read(const ManagerPtr& manager, CImage* image, const std::filesystem::path& path, const RAWIMAGE* layout,
                    WindowHandle progress, const char* caption) {
    using namespace lumivex::raw;
    if (!image || !layout) return kCannotOpen;
    const RAWIMAGE l = *layout;
    lumivex::ImageParameters params;
    // Every number is written: the catalogue's defaults are not the reader's.
    params.set("width", int(l.width));
    params.set("height", int(l.height));
    params.set("planes", int(l.planes));
    params.set("type", ImageDataType(l.type));
    params.set("signed", l.isSigned != 0);
    params.set("big_endian", l.bigEndian != 0);
    params.set("skip", int(l.skip));
    auto committer = image->OpenImageScope("open_raw", path, params);

    std::int64_t dataBytes = 0;
    int rc = CheckLayout(l, &dataBytes);
    if (rc != 0) return rc;
    CFitsFile file;
    if (!file.OpenRead(path)) return kCannotOpen;
    const std::int64_t fileBytes = file.Size();
    // Extra bytes after the pixels are accepted, missing ones are not. With skip 512 and one 100 x
    // 100 plane of 16 bits, the file needs at least 20512 bytes.
    if (fileBytes < 0 || fileBytes - l.skip < dataBytes) return kReadFailed;

    const auto fileType = ImageDataType(l.type);
    const bool signed8 = l.type == 8 && l.isSigned;
    // Signed bytes are widened to 16 bits in memory; every other type is stored as it stands in
    // the file.
    const ImageDataType pixelType = signed8 ? DataTypeInt16 : fileType;
    const int sampleBytes = std::abs(l.type) / 8;
    // Swaps only when file and machine differ in byte order; samples of one byte have no order.
    const bool swap = sampleBytes > 1 && (l.bigEndian != 0) != (std::endian::native == std::endian::big);
    try {
        image->SetBitsPixel(pixelType);
        image->SetSigned(l.type < 0 || l.isSigned != 0);
        image->SetWidth(l.width);
        image->SetHeight(l.height);
        image->SetPlanes(l.planes);
        image->SetBscale(1.0);
        image->SetBzero(0.0);
        if (!image->AllocImage(manager)) return kNoMemory;
        // Holds one row as the file has it, which for signed bytes is half the size of the stored
        // row.
        std::vector<std::uint8_t> row(std::size_t(l.width) * sampleBytes);
        CVmImage* store = image->GetVmImage();
        lumivex::ScopedProgress bar(progress ? lumivex::ProgressWin::Create(progress, caption, false) : nullptr, 1000);
        const std::int64_t rows = std::int64_t{l.height} * l.planes;
        if (!file.Seek(l.skip)) {
            image->EmptyImage();
            return kReadFailed;
        }
        for (int p = 0; p < l.planes; ++p) {
            for (int y = 0; y < l.height; ++y) {
                if (!file.Read(row.data(), std::int64_t(row.size()))) {
                    image->EmptyImage();
                    return kReadFailed;
                }
                std::uint8_t* line = store->GetImageAdr(0, y, p, false, false, nullptr);
                if (signed8) {
                    auto* out = reinterpret_cast<std::int16_t*>(line);
                    // The cast to int8_t extends the sign: byte 0x80 becomes -128, where a plain
                    // copy would give 128.
                    for (int x = 0; x < l.width; ++x) out[x] = static_cast<std::int8_t>(row[std::size_t(x)]);
                } else if (swap) {
                    CFits::ReverseByteOrderBuffer(line, row.data(), fileType, l.width);
                } else {
                    std::memcpy(line, row.data(), row.size());
                }
                // Progress in thousandths over all planes: with 3 planes of 100 rows, plane 1 row
                // 50 gives 150 * 1000 / 300 = 500. The product is formed in 64 bits, as rows times
                // 1000 can pass the int range.
                bar.step(int((std::int64_t{p} * l.height + y) * 1000 / rows));
            }
        }
    } catch (const std::bad_alloc&) {
        image->EmptyImage();
        return kNoMemory;
    } catch (const lumivex::CVmManagerException&) {
        image->EmptyImage();
        return kNoMemory;
    }
    image->SetOrgWidth(l.width);
    image->SetOrgHeight(l.height);
    image->SetOrgPlanes(l.planes);
    // The source type keeps the file's own type, so signed bytes still say 8 here although the
    // pixels are now 16 bits wide.
    image->SetSourceType(ImageSourceType(l.type));
    image->SetOrgFileName(path);
    // No writer makes a headerless dump: a save goes to another format.
    image->SetSaveableFormat(false);
    image->SetSaveableFile(false);
    (void)image->SetDefaultLevel();
    image->SetOwnLevel(true);
    committer.commit();
    return kSuccess;
}
