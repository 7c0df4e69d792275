// CBmp: the bitmap headers checked field by field; palette, 16-bit and
// run-length pixels through CImage::AttachDIB, 24 and 32-bit rows read
// straight into the planes.
#include "qorbmp/Bmp.h"

#include "qorcim/FileReplace.h"
#include "qorcim/ImageHistoryCommitter.h"
#include "qorcim/LumivexException.h"
#include "qorcim/Progress.h"
#include "qordib/DibTypes.h"
#include "qordib/QorDib.h"
#include "qorimg/ZylImage.h"

#include "platform/ImageBytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace {

namespace fs = std::filesystem;

// These numbers go back to callers as they stand: the tests expect 2, 3, 4, 6, 7 and 17, and
// WriteReplacing compares FileReplace's status with kOk and passes it on unchanged.
constexpr int kOk = 0, kCannotCreate = 2, kCannotOpen = 3, kReadError = 4, kWriteError = 5, kNoMemory = 6,
              kInvalidHeader = 7, kNotSupported = 17;

constexpr int kTextUncompressed = 4001, kTextRunLength = 4002;

// Two bytes of run-length data give at most 255 pixels; a file that
// declares more pixels than its data could give that way cannot hold its
// image (deltas that skip whole regions are the one form this refuses).
constexpr std::int64_t kRunLengthPixelsPerByte = 128;

// unique_ptr calls this only for a non-null stream. The result of fclose is dropped here, which
// does for reading; the writer releases its stream and closes it by hand to see a failure.
struct FileCloser {
    void operator()(std::FILE* f) const noexcept { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// What the headers say, checked.
struct Layout {
    // Size from fstat, the bound for each offset and length taken from the headers.
    std::int64_t fileBytes = 0;
    std::int64_t dibStart = 0;  // 14 for the file form, 0 for a packed bitmap
    BITMAPINFOHEADER header{};  // biSize as in the file
    std::int64_t width = 0, height = 0;
    bool bottomUp = true;
    bool runLength = false;
    bool masks = false;        // three 32-bit masks at dibStart + 40
    std::int64_t colours = 0;  // colour-table entries copied
    std::int64_t tableStart = 0;
    // The file header's offset in the file form; in a packed bitmap, the byte right after the
    // colour table.
    std::int64_t bitsStart = 0;
    std::int64_t bitsBytes = 0;  // bytes of pixel data copied
    // Rows are padded to 4 bytes: 41 pixels of 24 bits are 984 bits, or 123 bytes, stored as 124.
    std::int64_t stride = 0;     // bytes of one stored row (uncompressed)
    std::uint32_t mask[3]{};
};

// Seeks from the start of the file, so calls may come in any order. A short read counts as
// failure, and the buffer may then be partly filled.
bool ReadAt(std::FILE* f, std::int64_t offset, void* out, std::size_t bytes) {
    return std::fseek(f, static_cast<long>(offset), SEEK_SET) == 0 && std::fread(out, 1, bytes, f) == bytes;
}

// The masks are in red, green, blue order. Only these layouts pass, because ReadDirect takes blue,
// green and red from fixed byte positions and does not look at the masks. Bits is 16 or 32 here,
// since ReadLayout allows masks with no other depth.
bool StandardMasks(int bits, const std::uint32_t m[3]) {
    if (bits == 16) {
        return (m[0] == 0x7C00 && m[1] == 0x03E0 && m[2] == 0x001F) ||
               (m[0] == 0xF800 && m[1] == 0x07E0 && m[2] == 0x001F) ||
               (m[0] == 0x0F00 && m[1] == 0x00F0 && m[2] == 0x000F);
    }
    return m[0] == 0x00FF0000 && m[1] == 0x0000FF00 && m[2] == 0x000000FF;
}

// Reads and checks both headers; every field is checked before it is used.
int ReadLayout(std::FILE* f, Layout& l) {
    struct stat st {};
    // Only a regular file has a size that can bound the checks below; fopen may also succeed on a
    // directory or a pipe.
    if (::fstat(::fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) return kCannotOpen;
    l.fileBytes = st.st_size;
    std::uint8_t fileHeader[BITMAPFILEHEADER_SIZE];
    std::uint32_t offBits = 0;
    // Without the letters BM the file is taken as a packed bitmap that starts at byte 0. A file
    // under two bytes also goes that way and fails when its header size is read.
    if (l.fileBytes >= 2 && ReadAt(f, 0, fileHeader, 2) && fileHeader[0] == 'B' && fileHeader[1] == 'M') {
        if (!ReadAt(f, 0, fileHeader, sizeof fileHeader)) return kInvalidHeader;
        l.dibStart = BITMAPFILEHEADER_SIZE;
        offBits = lumivex::dib::ReadStruct<std::uint32_t>(fileHeader + 10);
        // At least one byte of pixel data must follow the offset, so the count of available bytes
        // below cannot become negative.
        if (offBits >= l.fileBytes) return kInvalidHeader;
    }
    std::uint32_t size = 0;
    if (!ReadAt(f, l.dibStart, &size, 4)) return kInvalidHeader;
    // Has to come before the range check: the core header is shorter than BITMAPINFOHEADER and
    // would otherwise end as invalid instead of not supported.
    if (size == sizeof(BITMAPCOREHEADER)) return kNotSupported;
    if (size < sizeof(BITMAPINFOHEADER) || size > l.fileBytes - l.dibStart) return kInvalidHeader;
    // Longer headers begin with the same fields, so the first 40 bytes serve for each accepted
    // size.
    if (!ReadAt(f, l.dibStart, &l.header, sizeof l.header)) return kInvalidHeader;
    const BITMAPINFOHEADER& h = l.header;
    // INT32_MIN is refused because its magnitude, 2147483648, does not fit the int the image takes
    // as its height.
    if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN || h.biPlanes != 1) return kInvalidHeader;
    const int bits = h.biBitCount;
    // Checked before the compression, so a bit count of 0 ends as an invalid header whatever the
    // compression says.
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return kInvalidHeader;
    switch (h.biCompression) {
        case BI_RGB: break;
        case BI_RLE8:
            if (bits != 8) return kInvalidHeader;
            l.runLength = true;
            break;
        case BI_RLE4:
            if (bits != 4) return kInvalidHeader;
            l.runLength = true;
            break;
        case BI_BITFIELDS:
            if (bits != 16 && bits != 32) return kInvalidHeader;
            l.masks = true;
            break;
        default: return kNotSupported;  // JPEG and PNG payloads, alpha masks
    }
    // A palette cannot have more entries than the pixels can index: 17 colours at 4 bits are
    // refused, 16 pass. At 32 bits no 32-bit count can exceed the limit.
    if (bits < 32 && h.biClrUsed > (std::uint64_t{1} << bits)) return kInvalidHeader;
    l.width = h.biWidth;
    // Widened before the sign change, so the negation cannot overflow. A negative height means the
    // rows are stored from the top down.
    l.height = h.biHeight < 0 ? -std::int64_t{h.biHeight} : h.biHeight;
    l.bottomUp = h.biHeight > 0;
    if (l.runLength && !l.bottomUp) return kInvalidHeader;

    // In the file form with a 40-byte header this is 14 + 40 = 54; separate masks move it to 66.
    std::int64_t tableStart = l.dibStart + size;
    if (l.masks) {
        // After a 40-byte header, or the header's own mask fields.
        if (l.dibStart + 52 > l.fileBytes || !ReadAt(f, l.dibStart + 40, l.mask, sizeof l.mask)) return kInvalidHeader;
        // Only a 40-byte header has the masks behind it as 12 extra bytes; in a longer one they
        // are already counted in its size.
        if (size == sizeof(BITMAPINFOHEADER)) tableStart += 12;
        if (!StandardMasks(bits, l.mask)) return kNotSupported;
    }
    // Bitmaps above 8 bits need no table; theirs is not copied.
    l.colours = bits <= 8 ? (h.biClrUsed ? h.biClrUsed : std::int64_t{1} << bits) : 0;
    l.tableStart = tableStart;
    // A zero biClrUsed stands for the full table, so a 4-bit bitmap gets 16 entries, 64 bytes.
    // With at most 256 entries this sum cannot overflow.
    const std::int64_t tableEnd = tableStart + l.colours * 4;
    if (tableEnd > l.fileBytes) return kInvalidHeader;
    l.bitsStart = l.dibStart ? offBits : tableEnd;
    // The pixel data may not begin inside the 40-byte header; in the file form the lowest offset
    // accepted is 54.
    if (l.bitsStart < l.dibStart + 40) return kInvalidHeader;

    const std::int64_t available = l.fileBytes - l.bitsStart;
    // The bit count goes in as the second factor, so the result's bytes field holds the bits of
    // one row, with the multiplication checked for overflow.
    const lumivex::ImageBytes rowBits = lumivex::CheckedImageBytes(l.width, bits, 1, 1, lumivex::kUnknownSourceBytes);
    if (!rowBits.sized()) return kInvalidHeader;
    const std::int64_t stride = (rowBits.bytes + 31) / 32 * 4;
    l.stride = stride;
    if (l.runLength) {
        // The most pixels the data may claim, handed to the size check as if it were the source
        // size. A 41 x 29 image has 1189 pixels and so needs at least 10 bytes of data, as 9 x 128
        // is only 1152. If the product overflows, the limit is dropped.
        std::int64_t reach = lumivex::kUnknownSourceBytes;
        if (__builtin_mul_overflow(available, kRunLengthPixelsPerByte, &reach)) reach = lumivex::kUnknownSourceBytes;
        const lumivex::ImageBytes pixels = lumivex::CheckedImageBytes(l.width, l.height, 1, 1, reach);
        // Dimensions that overflow are a fault of the header; dimensions that are merely larger
        // than the data are a read error. The uncompressed branch keeps the same order.
        if (pixels.status == lumivex::ImageBytesStatus::kOverflow) return kInvalidHeader;
        if (!pixels.fits()) return kReadError;
        // The encoded length is not known before decoding, so everything up to the end of the file
        // is taken; the file's own biSizeImage is not consulted.
        l.bitsBytes = available;
    } else {
        const lumivex::ImageBytes rows = lumivex::CheckedImageBytes(stride, l.height, 1, 1, available);
        if (rows.status == lumivex::ImageBytesStatus::kOverflow) return kInvalidHeader;
        if (!rows.fits()) return kReadError;
        // Bytes after the last row are left out: 29 rows of 124 bytes take 3596, however long the
        // file is.
        l.bitsBytes = rows.bytes;
    }
    // The 8-bit image of one or three planes, and the decoded rows.
    const lumivex::ImageBytes image = lumivex::CheckedImageBytes(l.width, l.height, 3, 1, lumivex::kUnknownSourceBytes);
    const lumivex::ImageBytes decoded =
        lumivex::CheckedImageBytes(stride, l.height, 1, 1, lumivex::kUnknownSourceBytes);
    if (!image.sized() || !decoded.sized() || l.width > INT32_MAX || l.height > INT32_MAX) return kInvalidHeader;
    return kOk;
}

// The packed bitmap of the file: a 40-byte header, the masks, the colour
// table and the pixel data, each read from where the file keeps it.
int ReadPacked(std::FILE* f, const Layout& l, lumivex::GlobalBlock& block) {
    const std::int64_t maskBytes = l.masks ? 12 : 0;
    const std::int64_t tableBytes = l.colours * 4;
    // The pixel bytes were checked against the file's real size, so a small file cannot ask for a
    // large block, whatever dimensions it declares.
    const std::int64_t total = 40 + maskBytes + tableBytes + l.bitsBytes;
    block = lumivex::GlobalBlock::Allocate(static_cast<std::size_t>(total), false);
    if (!block) return kNoMemory;
    lumivex::BlockLock lock(block);
    std::uint8_t* p = lock.data();
    BITMAPINFOHEADER h = l.header;
    // The copy is cut to 40 bytes even when the file's header was longer, so biSize must say so.
    // The exact colour count lets a consumer find the pixels: with 16 colours and no masks they
    // start at 40 + 64 = 104.
    h.biSize = 40;
    h.biClrUsed = static_cast<std::uint32_t>(l.colours);
    h.biSizeImage = l.runLength ? static_cast<std::uint32_t>(l.bitsBytes) : 0;
    std::memcpy(p, &h, sizeof h);
    // With biCompression still BI_BITFIELDS, a 40-byte header has its masks directly behind it.
    if (l.masks) std::memcpy(p + 40, l.mask, 12);
    if (tableBytes && !ReadAt(f, l.tableStart, p + 40 + maskBytes, static_cast<std::size_t>(tableBytes)))
        return kReadError;
    if (!ReadAt(f, l.bitsStart, p + 40 + maskBytes + tableBytes, static_cast<std::size_t>(l.bitsBytes)))
        return kReadError;
    return kOk;
}

// Judges the table and not the pixels, so a coloured entry that no pixel uses still counts. An
// unreadable entry counts as colour too. Above 8 bits there are no entries and the answer is
// false, so ReadHeader tests the bit count first.
bool PaletteHasColour(std::FILE* f, const Layout& l) {
    for (std::int64_t i = 0; i < l.colours; ++i) {
        RGBQUAD q{};
        if (!ReadAt(f, l.tableStart + 4 * i, &q, sizeof q)) return true;
        if (q.rgbRed != q.rgbGreen || q.rgbGreen != q.rgbBlue) return true;
    }
    return false;
}

// The pointer stays valid after the return because LoadString hands out references to static
// strings.
const char* FormatText(const Layout& l) {
    return lumivex::bmp::LoadString(l.runLength ? kTextRunLength : kTextUncompressed).c_str();
}

// What every read sets besides the pixels.
void Finish(CImage* image, const Layout& l, int planes, const fs::path& path) {
    image->SetBscale(1.0);
    image->SetBzero(0.0);
    image->SetOrgWidth(static_cast<int>(l.width));
    image->SetOrgHeight(static_cast<int>(l.height));
    image->SetOrgPlanes(planes);
    // Follows the planes found, not the file's depth: a 24-bit file whose pixels are all grey
    // becomes SourceTypeInt8.
    image->SetSourceType(planes == 1 ? SourceTypeInt8 : SourceTypeInt24);
    image->SetOrgFileName(path);
    image->SetOrgFileFormat(FormatText(l));
    image->SetSaveableFormat(true);
    image->SetSaveableFile(::access(path.c_str(), W_OK) == 0);
}

// A failed fopen gives an empty pointer, which both readers turn into kCannotOpen.
FilePtr Open(const fs::path& path) { return FilePtr(std::fopen(path.c_str(), "rb")); }

// 24 and 32-bit rows go straight from the file into the planes: through a
// packed bitmap they would be copied twice and split three times over.
bool DirectForm(const Layout& l) { return !l.runLength && l.header.biBitCount >= 24; }

// AttachDIB's rule: one grey plane when every pixel is grey (the fourth
// byte of a 32-bit pixel not counted).
int ReadDirect(std::FILE* f, const Layout& l, const CBmp::ManagerPtr& manager, CImage* image, CBmp::WindowHandle target,
               const char* caption) {
    const int step = l.header.biBitCount / 8;
    // One stored row with its padding. Reading whole strides keeps the stream at the start of the
    // next row, so no seek is needed between rows.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(l.stride));
    bool colour = false;
    if (std::fseek(f, static_cast<long>(l.bitsStart), SEEK_SET) != 0) return kReadError;
    // First pass: look for a pixel whose three bytes differ, since the plane count must be known
    // before allocation. It stops at the first one, so a colour image usually costs few rows,
    // while a grey image is read twice in full.
    for (std::int64_t r = 0; r < l.height && !colour; ++r) {
        if (std::fread(row.data(), 1, row.size(), f) != row.size()) return kReadError;
        for (std::int64_t x = 0; x < l.width; ++x) {
            const std::uint8_t* p = row.data() + x * step;
            if (p[0] != p[1] || p[1] != p[2]) {
                colour = true;
                break;
            }
        }
    }
    const int planes = colour ? 3 : 1;
    // AllocImage is given only the manager, so depth, size and planes must already stand on the
    // image.
    image->SetBitsPixel(DataTypeInt8);
    image->SetSigned(false);
    image->SetWidth(static_cast<int>(l.width));
    image->SetHeight(static_cast<int>(l.height));
    image->SetPlanes(planes);
    if (!image->AllocImage(manager)) return kNoMemory;
    lumivex::ScopedProgress progress(lumivex::ProgressWin::Create(target, caption, false), static_cast<int>(l.height));
    // Back to the first row, because the scan for colour left the stream somewhere inside the
    // pixel data.
    if (std::fseek(f, static_cast<long>(l.bitsStart), SEEK_SET) != 0) return kReadError;
    CVmImage* store = image->GetVmImage();
    for (std::int64_t r = 0; r < l.height; ++r) {
        if (std::fread(row.data(), 1, row.size(), f) != row.size()) return kReadError;
        // A bottom-up file stores its last row first: with height 29, stored row 0 goes to image
        // row 28.
        const std::int64_t y = l.bottomUp ? l.height - 1 - r : r;
        const std::uint8_t* in = row.data();
        if (planes == 1) {
            // The address is asked for again for each row and plane; nothing here relies on rows
            // lying next to each other in the store.
            std::uint8_t* grey = store->GetImageAdr(0, y, 0, false, false, nullptr);
            for (std::int64_t x = 0; x < l.width; ++x) grey[x] = in[x * step];
        } else {
            std::uint8_t* red = store->GetImageAdr(0, y, 0, false, false, nullptr);
            std::uint8_t* green = store->GetImageAdr(0, y, 1, false, false, nullptr);
            std::uint8_t* blue = store->GetImageAdr(0, y, 2, false, false, nullptr);
            for (std::int64_t x = 0; x < l.width; ++x, in += step) {
                // The file keeps each pixel as blue, green, red, while the planes are red, green,
                // blue. A fourth byte is skipped by the step.
                blue[x] = in[0];
                green[x] = in[1];
                red[x] = in[2];
            }
        }
        progress.step(static_cast<int>(r));
    }
    return kOk;
}

}  // namespace

// Every path that returns a failure leaves before the commit at the end, so the open step reaches
// the history only for a complete image. The headers are checked before anything is allocated for
// pixels.
int CBmp::Read(const ManagerPtr& manager, CImage* image, const fs::path& path, WindowHandle target,
               const char* caption) {
    if (!image) return kWriteError;
    auto committer = image->OpenImageScope("open_bmp", path, lumivex::ImageParameters{});
    FilePtr f = Open(path);
    if (!f) return kCannotOpen;
    Layout l;
    int rc = ReadLayout(f.get(), l);
    if (rc != kOk) return rc;
    try {
        if (DirectForm(l)) {
            if ((rc = ReadDirect(f.get(), l, manager, image, target, caption)) != kOk) {
                // The planes may be allocated and partly filled when a row fails to read, so they
                // are dropped before the code is returned.
                image->EmptyImage();
                return rc;
            }
        } else {
            lumivex::GlobalBlock block;
            if ((rc = ReadPacked(f.get(), l, block)) != kOk) return rc;
            // The block now holds everything needed, so the file need not stay open during
            // decoding and attaching.
            f.reset();
            // Run-length data has to be expanded before AttachDIB gets the same block. A result of
            // 0 ends the read as kNoMemory.
            if (l.runLength && DecordRle(&block) == 0) return kNoMemory;
            if (!image->AttachDIB(manager, block, target, caption)) return kNoMemory;
        }
    } catch (const std::bad_alloc&) {
        image->EmptyImage();
        return kNoMemory;
    } catch (const lumivex::CVmManagerException&) {
        image->EmptyImage();
        return kNoMemory;
    }
    // Taken from the image, since ReadDirect or AttachDIB decided between grey and colour from the
    // data.
    const int planes = image->GetPlanes();
    image->AllocLevel();
    for (int p = 0; p < planes; ++p) (void)image->SetLevel(p, 0.0, 255.0, 1.0);  // planes exist: cannot fail
    image->SetOwnLevel(true);
    Finish(image, l, planes, path);
    committer.commit();
    return kOk;
}

// Fills in the description without allocating pixels or opening a history step.
int CBmp::ReadHeader(CImage* image, const fs::path& path, WindowHandle target, const char* caption) {
    (void)target, (void)caption;
    if (!image) return kWriteError;
    FilePtr f = Open(path);
    if (!f) return kCannotOpen;
    Layout l;
    const int rc = ReadLayout(f.get(), l);
    if (rc != kOk) return rc;
    // Above 8 bits the pixels would have to be read to find a grey image, so the answer is 3 here
    // even where Read later gives 1.
    const int planes = l.header.biBitCount <= 8 && !PaletteHasColour(f.get(), l) ? 1 : 3;
    image->SetBitsPixel(DataTypeInt8);
    image->SetSigned(false);
    image->SetWidth(static_cast<int>(l.width));
    image->SetHeight(static_cast<int>(l.height));
    image->SetPlanes(planes);
    Finish(image, l, planes, path);
    return kOk;
}

namespace {

// Builds and checks the whole bitmap before it touches the disk, then writes a temporary file and
// commits it over the path. A refused bit depth therefore leaves an existing file as it was. The
// cause is set only by the file steps; earlier failures keep the caller's 0.
int WriteReplacing(CZylImage* image, const fs::path& path, int bitsPixel, CBmp::WindowHandle target,
                   const char* caption, int& cause) {
    if (!image) return kWriteError;
    lumivex::ScopedProgress progress(lumivex::ProgressWin::Create(target, caption, false), 10);
    lumivex::GlobalBlock dib;
    try {
        dib = image->GetDib(bitsPixel);
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    } catch (const lumivex::CVmManagerException&) {
        return kNoMemory;
    }
    if (!dib) return kNoMemory;
    progress.step(0);
    const lumivex::ConstBlockLock lock(dib);
    const auto layout = lumivex::dib::InspectDib(lock.data(), lock.size());
    if (!layout) return kNoMemory;
    const std::uint64_t total = BITMAPFILEHEADER_SIZE + lock.size();
    // The file header has 32 bits for the size, so a larger bitmap cannot be described.
    if (total > UINT32_MAX) return kWriteError;
    std::uint8_t fileHeader[BITMAPFILEHEADER_SIZE]{'B', 'M'};
    const auto fileSize = static_cast<std::uint32_t>(total);
    // The offset counts from the start of the file, so the 14 header bytes are added: a 40-byte
    // header without a table gives 54.
    const auto offBits = static_cast<std::uint32_t>(BITMAPFILEHEADER_SIZE + layout->bitsOffset);
    // Copied bytewise because the field at offset 2 is not aligned for a 32-bit store. The bytes
    // between the two fields stay zero.
    std::memcpy(fileHeader + 2, &fileSize, 4);
    std::memcpy(fileHeader + 10, &offBits, 4);

    lumivex::FileReplace replace(path);
    if (replace.status() != kOk) {
        cause = replace.error();
        return replace.status();
    }
    // Each failed step keeps the system's cause; a short write with no
    // error is the disk out of room.
    const auto failed = [&cause](int code) {
        cause = errno != 0 ? errno : ENOSPC;
        return code;
    };
    // Successful calls do not reset errno, so an old value would otherwise be reported as the
    // cause of a later failure.
    errno = 0;
    // Declared after the replacement, so on an early return the stream is closed before the
    // replacement object is destroyed.
    FilePtr out(std::fopen(replace.temporary().c_str(), "wb"));
    if (!out) return failed(kCannotCreate);
    if (std::fwrite(fileHeader, 1, sizeof fileHeader, out.get()) != sizeof fileHeader) return failed(kWriteError);
    progress.step(4);
    if (std::fwrite(lock.data(), 1, lock.size(), out.get()) != lock.size()) return failed(kWriteError);
    // If the flush fails, the release is not evaluated and the pointer still closes the stream.
    // Otherwise fclose is called by hand, as it can report a late write error, and the commit then
    // works on a closed file.
    if (std::fflush(out.get()) != 0 || std::fclose(out.release()) != 0) return failed(kWriteError);
    const int rc = replace.Commit();
    if (rc == kOk)
        progress.step(9);
    else
        cause = replace.error();
    return rc;
}

}  // namespace

int CBmp::Write(CZylImage* image, const fs::path& path, int bitsPixel, WindowHandle target, const char* caption,
                int* error) {
    int cause = 0;
    const int rc = WriteReplacing(image, path, bitsPixel, target, caption, cause);
    // A failure may carry cause 0, for example when no bitmap could be built; only the return code
    // tells success from failure.
    if (error) *error = rc == kOk ? 0 : cause;
    return rc;
}

namespace lumivex::bmp {

// The strings live until the program ends, so callers may keep the reference or its c_str(). An
// unknown id gets the shared last string and is not an error.
const std::string& LoadString(int id) {
    static const std::string uncompressed = "BMP (無圧縮)", runLength = "BMP (RLE圧縮)", none;
    switch (id) {
        case kTextUncompressed: return uncompressed;
        case kTextRunLength: return runLength;
        default: return none;
    }
}

}  // namespace lumivex::bmp
