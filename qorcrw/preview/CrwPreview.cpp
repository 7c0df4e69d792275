// Canon preview images: where each kind of file keeps its JPEG, and its
// decode, from memory, into an 8-bit three-plane view image. libjpeg ends
// its errors through a longjmp to the setjmp of the decode: that frame holds
// nothing with a destructor, and everything it must release lives in the
// Decoder its caller owns.
#include "qorcrw/Crw.h"

#include "platform/RandomAccessFile.h"
#include "qorcim/Image.h"
#include "qorcim/Progress.h"
#include "qorcim/VmImage.h"
#include "qorcrw/CR3Container.h"
#include "qorexf/Exif.h"
#include "qorraw/RawDecoder.h"

#include <unistd.h>

#include <csetjmp>
#include <cstdio>
#include <new>
#include <cstring>
#include <vector>

// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

namespace {

namespace msg = lumivex::msg;

// Reads integers in the byte order found by ByteOrder. The bytes 01 02 give 0x0102 when big is set
// and 0x0201 when it is not.
struct Order {
    bool big;
    std::uint16_t U16(const std::uint8_t* p) const {
        return big ? std::uint16_t(p[0] << 8 | p[1]) : std::uint16_t(p[1] << 8 | p[0]);
    }
    std::uint32_t U32(const std::uint8_t* p) const {
        return big ? std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3]
                   : std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
    }
};

// Accepts "II" for little-endian and "MM" for big-endian. Anything else returns false and leaves
// the order untouched.
bool ByteOrder(const lumivex::RandomAccessFile& f, Order* o) {
    std::uint8_t b[2];
    if (f.ReadAt(0, b, 2) != 2) return false;
    if (b[0] == b[1] && (b[0] == 'I' || b[0] == 'M')) {
        o->big = b[0] == 'M';
        return true;
    }
    return false;
}

// A short read returns false and leaves the target unchanged, so callers must test the result
// before using the value.
bool U32At(const lumivex::RandomAccessFile& f, const Order& o, std::uint64_t at, std::uint32_t* v) {
    std::uint8_t b[4];
    if (f.ReadAt(at, b, 4) != 4) return false;
    *v = o.U32(b);
    return true;
}
bool U16At(const lumivex::RandomAccessFile& f, const Order& o, std::uint64_t at, std::uint16_t* v) {
    std::uint8_t b[2];
    if (f.ReadAt(at, b, 2) != 2) return false;
    *v = o.U16(b);
    return true;
}

void Send(msg::WindowHandle progress, msg::WPARAM code, msg::LPARAM arg) {
    // Without a progress window nothing is sent, so callers need no test of their own.
    if (progress) msg::send_message(progress, lumivex::WM_PROGRESS, code, arg);
}

struct ErrorManager {
    jpeg_error_mgr pub;  // first: libjpeg hands back its address
    std::jmp_buf jump;
};

// libjpeg requires that error_exit does not return. The jump makes the setjmp in Decode return 1,
// so it is valid only while Decode is still running.
[[noreturn]] void OnErrorExit(j_common_ptr c) { std::longjmp(reinterpret_cast<ErrorManager*>(c->err)->jump, 1); }
// Replaces libjpeg's own handler, so nothing is printed. Warnings have a negative level; those
// other than the early end of data are ignored and decoding goes on.
void OnMessage(j_common_ptr c, int level) {
    // The end of the data would leave grey rows behind a success.
    if (level < 0 && c->err->msg_code == JWRN_JPEG_EOF) OnErrorExit(c);
}

// Holds what has to survive a longjmp out of Decode: the libjpeg state and the row buffers. It
// can't be copied, because cinfo points at the err of the same object and two destructors would
// release the same libjpeg memory.
struct Decoder {
    jpeg_decompress_struct cinfo{};
    ErrorManager err{};
    bool created = false;
    std::vector<std::uint8_t> row, planes;
    Decoder() = default;
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;
    ~Decoder() {
        if (created) jpeg_destroy_decompress(&cinfo);
    }
};

enum class Step { kOk, kJpegError, kNoMemory };

// Everything between the header and the last row; the caller's frame holds
// the image and the bytes.
Step Decode(Decoder& d, const std::uint8_t* data, std::size_t size, const std::shared_ptr<CVmManager>& vm,
            CImage* image, msg::WindowHandle progress, const std::string& caption) {
    d.cinfo.err = jpeg_std_error(&d.err.pub);
    d.err.pub.error_exit = OnErrorExit;
    d.err.pub.emit_message = OnMessage;
    // The handlers above must be in place and this point recorded before the first libjpeg call
    // that can fail. setjmp returns 0 here at first, and 1 when OnErrorExit jumps back.
    if (setjmp(d.err.jump)) return Step::kJpegError;
    jpeg_create_decompress(&d.cinfo);
    d.created = true;
    // libjpeg reads straight from this buffer and makes no copy, so the caller must keep the bytes
    // until decoding ends.
    jpeg_mem_src(&d.cinfo, data, static_cast<unsigned long>(size));
    (void)jpeg_read_header(&d.cinfo, TRUE);
    // A picture far larger than its bytes could describe is a lying header.
    const std::uint64_t pixels = std::uint64_t(d.cinfo.image_width) * d.cinfo.image_height;
    // 10,000 bytes may describe at most 40,960,000 pixels. The test stands before the decompressor
    // starts and before the image is allocated, so a false size costs no large memory.
    if (pixels > std::uint64_t(size) * 4096) return Step::kJpegError;
    (void)jpeg_start_decompress(&d.cinfo);
    const int w = int(d.cinfo.output_width), h = int(d.cinfo.output_height), comps = d.cinfo.output_components;
    // One component is grey and three are colour; a four-component JPEG such as CMYK is refused.
    if (comps != 1 && comps != 3) return Step::kJpegError;
    d.row.resize(std::size_t(w) * std::size_t(comps));
    // Space for one row of each plane, laid end to end. Grey needs none, as its row can be copied
    // as it is.
    if (comps == 3) d.planes.resize(std::size_t(w) * 3);

    image->SetBitsPixel(DataTypeInt8);
    image->SetSigned(false);
    image->SetWidth(w);
    image->SetHeight(h);
    image->SetPlanes(3);
    image->SetBscale(1.0);
    image->SetBzero(0.0);
    bool allocated = false;
    // An exception from the allocation is reported in the same way as a plain failure, as
    // kNoMemory.
    try {
        allocated = image->AllocImage(vm);
    } catch (...) {
        allocated = false;
    }
    if (!allocated) return Step::kNoMemory;
    Send(progress, lumivex::PROGRESS_BEGIN, reinterpret_cast<msg::LPARAM>(caption.c_str()));
    CVmImage* store = image->GetVmImage();
    // Starts at -1 so that 0 percent is sent too. A message goes out only when the percentage
    // changes: with 200 rows, row 0 gives 0, rows 1 and 2 give 1, and row 199 gives 100.
    int last = -1;
    while (d.cinfo.output_scanline < d.cinfo.output_height) {
        const int y = int(d.cinfo.output_scanline);
        const int p = (y + 1) * 100 / h;
        if (progress && p != last) {
            Send(progress, lumivex::PROGRESS_POS, p);
            last = p;
        }
        JSAMPROW rows[1] = {d.row.data()};
        (void)jpeg_read_scanlines(&d.cinfo, rows, 1);
        // One pass over the pixels into the three planes' rows; each plane's
        // address is asked for just before its row is written, since the
        // image memory may move a block between two requests.
        const std::uint8_t* planeRow[3] = {d.row.data(), d.row.data(), d.row.data()};
        // For a grey picture all three pointers stay on the decoded row, so each plane receives
        // the same values.
        if (comps == 3) {
            const std::uint8_t* s = d.row.data();
            std::uint8_t* r = d.planes.data();
            std::uint8_t* g = r + w;
            std::uint8_t* b = g + w;
            // Splits the interleaved pixels. With w = 4 red fills bytes 0 to 3 of the buffer,
            // green 4 to 7 and blue 8 to 11.
            for (int x = 0; x < w; ++x, s += 3) r[x] = s[0], g[x] = s[1], b[x] = s[2];
            planeRow[0] = r, planeRow[1] = g, planeRow[2] = b;
        }
        for (int plane = 0; plane < 3; ++plane)
            std::memcpy(store->GetImageAdr(0, y, plane, false, false, nullptr), planeRow[plane], std::size_t(w));
    }
    (void)jpeg_finish_decompress(&d.cinfo);
    return Step::kOk;
}

// The preview's locator of any Canon kind (the reader's own calls never ask
// for the thumbnail form); the CR3 chip size when asked.
bool Locate(lumivex::RandomAccessFile& file, int kind, std::uint32_t* offset, std::uint32_t* size, int* chipW,
            int* chipH) {
    // Kinds with no case here, KIND_TIFF among them, have no preview and give false. The chip size
    // is written for CR3 only, so callers set their own starting values.
    switch (kind) {
        case CCrw::KIND_CRW: {
            std::uint32_t o = 0;
            if (!CCrw::ReadViewImage_CRW(file, &o, size)) return false;
            *offset = o;
            return true;
        }
        case CCrw::KIND_CR2: return CCrw::ReadViewImage_CR2(file, offset, size, 0) != 0;
        case CCrw::KIND_CR3: {
            std::uint32_t o32 = 0;
            if (!CCrw::ReadViewImage_CR3(file, &o32, size, chipW, chipH, 0)) return false;
            *offset = o32;
            return true;
        }
        default: return false;
    }
}

}  // namespace

// Finds the JPEG from the end of the file: its size is stored 22 bytes before the end and its
// offset 18 bytes before the end. That offset counts from the position stored at byte 2, so 1000
// with a stored 26 means file offset 1026.
int CCrw::ReadViewImage_CRW(lumivex::RandomAccessFile& file, std::uint32_t* offset, std::uint32_t* size) {
    Order o{};
    if (!file.IsOpen() || !ByteOrder(file, &o)) return 0;
    std::uint32_t header = 0, s = 0, at = 0;
    const std::uint64_t length = file.Size();
    if (length < 22 || !U32At(file, o, 2, &header)) return 0;
    if (!U32At(file, o, length - 22, &s) || !U32At(file, o, length - 18, &at)) return 0;
    if (s == 0 || at == 0) return 0;
    const std::uint64_t where = std::uint64_t(at) + header;
    // The result is handed out in 32 bits, so a sum that doesn't fit is refused instead of being
    // cut.
    if (where > UINT32_MAX) return 0;
    *offset = static_cast<std::uint32_t>(where);
    *size = s;
    return 1;
}

// Takes the preview from the first directory, or the thumbnail from the second. The outputs are
// written only when both offset and size were found and are not zero.
int CCrw::ReadViewImage_CR2(lumivex::RandomAccessFile& file, std::uint32_t* offset, std::uint32_t* size,
                            int thumbnail) {
    Order o{};
    if (!file.IsOpen() || !ByteOrder(file, &o)) return 0;
    std::uint32_t dir = 0;
    std::uint16_t count = 0;
    if (!U32At(file, o, 4, &dir) || dir == 0 || !U16At(file, o, dir, &count) || count == 0) return 0;
    std::uint16_t offsetTag = 0x0111, sizeTag = 0x0117;
    if (thumbnail) {
        std::uint32_t next = 0;
        // The offset of the next directory follows the last entry: a directory at 16 with 18
        // entries has it at 16 + 2 + 216 = 234. Zero means there is no next one.
        if (!U32At(file, o, std::uint64_t(dir) + 2 + 12ull * count, &next) || next == 0) return 0;
        dir = next;
        if (!U16At(file, o, dir, &count) || count == 0) return 0;
        // The second directory describes its JPEG with the offset and length tags 0x0201 and
        // 0x0202, not with the strip tags of the first.
        offsetTag = 0x0201, sizeTag = 0x0202;
    }
    std::uint32_t off = 0, sz = 0;
    int wanted = 0;
    for (unsigned i = 0; i < count && wanted < 2; ++i) {
        std::uint8_t e[12];
        if (file.ReadAt(std::uint64_t(dir) + 2 + 12ull * i, e, 12) != 12) return 0;
        const std::uint16_t tag = o.U16(e);
        if (tag != offsetTag && tag != sizeTag) continue;
        const std::uint16_t type = o.U16(e + 2);
        if (type != 3 && type != 4) return 0;
        // Type 3 is a 16-bit value in the first two bytes of the field. Read as 32 bits in a
        // big-endian file, a 5 would come out as 327,680.
        const std::uint32_t v = type == 3 ? o.U16(e + 8) : o.U32(e + 8);
        (tag == offsetTag ? off : sz) = v;
        ++wanted;
    }
    if (off == 0 || sz == 0) return 0;
    *offset = off;
    *size = sz;
    return 1;
}

// Lets CCR3ReadImage analyse the container and picks its preview or thumbnail entry. The chip size
// is optional, and either pointer may be null. The size is not tested for zero here; both callers
// of Locate do that.
int CCrw::ReadViewImage_CR3(lumivex::RandomAccessFile& file, std::uint32_t* offset, std::uint32_t* size,
                            int* chip_width, int* chip_height, int thumbnail) {
    if (!file.IsOpen() || offset == nullptr || size == nullptr) return 0;
    CCR3ReadImage cr3;
    cr3.SetCFilePointer(&file, {});
    if (!cr3.Analyze()) return 0;
    const int kind = thumbnail ? CCR3ReadImage::CR3_THUMBNAIL : CCR3ReadImage::CR3_PREVIEW;
    const std::uint64_t at = cr3.GetDataOffset(kind);
    if (at > UINT32_MAX) return 0;
    *offset = static_cast<std::uint32_t>(at);
    *size = cr3.GetDataSize(kind);
    const lumivex::Size chip = cr3.GetImageSize();
    if (chip_width) *chip_width = chip.cx;
    if (chip_height) *chip_height = chip.cy;
    return 1;
}

// Tells whether a preview can be read without decoding it: 0 if a JPEG start marker is found at
// the located offset, 3 if the file can't be opened, 17 if there is no usable preview.
int CCrw::IsReadViewImage(const std::filesystem::path& path, int) {
    if (path.empty()) return 3;
    lumivex::RandomAccessFile file;
    if (!file.Open(path)) return 3;
    std::uint32_t offset = 0, size = 0;
    if (!Locate(file, GetCanonRAWType(file), &offset, &size, nullptr, nullptr) || size < 2) return 17;
    std::uint8_t soi[2];
    if (file.ReadAt(offset, soi, 2) != 2) return 17;
    return soi[0] == 0xFF && soi[1] == 0xD8 ? 0 : 17;
}

// Locates the JPEG, loads it into memory, decodes it and then fills in the image's levels, origin
// and header. Returns 0 on success, 3 for a missing image or a file that can't be opened, 17 for
// no usable preview, 9 for a JPEG error and 6 for lack of memory.
int CCrw::ReadViewImage(const std::shared_ptr<CVmManager>& vm, CImage* image, const std::filesystem::path& path,
                        lumivex::msg::WindowHandle progress, const char* caption, int) {
    if (image == nullptr) return 3;
    lumivex::RandomAccessFile file;
    if (path.empty() || !file.Open(path)) return 3;
    const int kind = GetCanonRAWType(file);
    std::uint32_t offset = 0, size = 0;
    int fullW = 0, fullH = 0;
    if (!Locate(file, kind, &offset, &size, &fullW, &fullH) || size == 0) return 17;
    // Preview bytes are bounded by the file that holds them.
    if (std::uint64_t(offset) + size > file.Size() || std::int64_t(size) > lumivex::raw::kMaxThumbnailBytes) return 17;
    // Locate gives the full picture size for CR3 only. For the other kinds the raw decoder is
    // asked, and its values are taken only when it returns 0.
    if (kind != KIND_CR3) {
        int w = 0, h = 0;
        if (CDcRawImage::Read(vm, nullptr, path, {}, nullptr, 1, &w, &h) == 0) fullW = w, fullH = h;
    }
    std::vector<std::uint8_t> bytes;
    try {
        bytes.resize(size);
    } catch (const std::bad_alloc&) {
        return 17;
    }
    if (file.ReadAt(offset, bytes.data(), size) != size) return 17;
    file.Close();
    // Checks the JPEG start marker before the decoder runs, so other data gives 17 and not the
    // decoder's 9.
    if (size < 2 || bytes[0] != 0xFF || bytes[1] != 0xD8) return 17;

    const std::string ext = GetCrwExtension(path);
    // A null caption becomes an empty string, because a std::string can't be built from a null
    // pointer. The string outlives Decode, which sends its address to the progress window.
    const std::string title = caption ? caption : "";
    Step step;
    {
        // The inner block ends the Decoder's life here, so libjpeg's memory and the row buffers
        // are released before the levels are allocated.
        Decoder d;
        step = Decode(d, bytes.data(), bytes.size(), vm, image, progress, title);
    }
    if (step == Step::kJpegError) {
        Send(progress, lumivex::PROGRESS_END, 0);
        return 9;
    }
    // No end message is needed: Decode gives kNoMemory before it sends the begin message. The
    // failure of AllocLevel below comes after it and does need one.
    if (step == Step::kNoMemory) return 6;
    if (!image->AllocLevel()) {
        Send(progress, lumivex::PROGRESS_END, 0);
        return 6;
    }
    // The display range of each plane is set to the full range of 8-bit data.
    for (int p = 0; p < 3; ++p) (void)image->SetLevel(p, 0.0, 255.0);
    image->SetOwnLevel(true);
    image->SetSaveableFormat(true);
    // The file counts as saveable only if this process may write to it now.
    image->SetSaveableFile(::access(path.c_str(), W_OK) == 0);
    image->SetOrgFileName(path);
    image->SetOrgFileFormat(LoadText(TEXT_VIEW_FORMAT, ext));
    image->SetSourceType(SourceTypeInt8);
    image->SetOrgPlanes(3);
    (void)ReadHeader(image, path, progress, caption, 0);
    Send(progress, lumivex::PROGRESS_END, 0);
    // Has to follow ReadHeader, which also sets the original size, so that the full size found
    // above is the one that stays.
    image->SetOrgWidth(fullW);
    image->SetOrgHeight(fullH);
    return 0;
}

int CCrw::ReadHeader_CR2(CImage* image, const std::filesystem::path& path) {
    return CExif::ExifRead(image, path, 0) ? 0 : 4;
}

// Picks the header reader by the file's content. Except for CR3, the original size is set
// afterwards even if the header reader failed, and rc still carries that reader's result.
int CCrw::ReadHeader(CImage* image, const std::filesystem::path& path, lumivex::msg::WindowHandle, const char*,
                     int size_flag) {
    int rc = 17;
    const int kind = GetCanonRAWType(path);
    switch (kind) {
        case KIND_TIFF:
        case KIND_CR2: rc = ReadHeader_CR2(image, path); break;
        case KIND_CRW: rc = ReadHeader_CRW(image, path); break;
        // Returns directly because ReadHeader_CR3 sets the original size itself, from the
        // container.
        case KIND_CR3: return ReadHeader_CR3(image, path, size_flag);
        default: return 17;
    }
    if (image != nullptr) {
        int w = 0, h = 0;
        // The raw decoder's size is used only if it succeeds and both sides are positive.
        // Otherwise the image's present width and height stand in for the original size.
        if (CDcRawImage::Read({}, nullptr, path, {}, nullptr, 1, &w, &h) == 0 && w > 0 && h > 0) {
            image->SetOrgWidth(w);
            image->SetOrgHeight(h);
        } else {
            image->SetOrgWidth(image->GetWidth());
            image->SetOrgHeight(image->GetHeight());
        }
    }
    return rc;
}

// Returns 4 for missing arguments, 7 if the Exif data or the container can't be read, 3 if the
// file can't be opened. Exif comes first, so its fields may already be set when a later step
// fails.
int CCrw::ReadHeader_CR3(CImage* image, const std::filesystem::path& path, int size_flag) {
    if (image == nullptr || path.empty()) return 4;
    if (!CExif::ExifRead(image, path, 0)) return 7;
    lumivex::RandomAccessFile file;
    if (!file.Open(path)) return 3;
    CCR3ReadImage cr3;
    cr3.SetCFilePointer(&file, path);
    if (!cr3.Analyze()) return 7;
    // With the flag set the image takes the crop size as its own. ReadViewImage passes 0, since
    // its image already holds decoded pixels and must keep their dimensions.
    if (size_flag) {
        const lumivex::Size crop = cr3.GetCropSize();
        image->SetWidth(crop.cx);
        image->SetHeight(crop.cy);
    }
    const lumivex::Size chip = cr3.GetImageSize();
    image->SetOrgWidth(chip.cx);
    image->SetOrgHeight(chip.cy);
    return 0;
}

// Sets only the original size, and only if the analysis succeeds. Returns the result of Analyze,
// or 0 for missing arguments or a file that can't be opened.
int CCrw::GetChipSize_CR3(CImage* image, const std::filesystem::path& path) {
    if (image == nullptr || path.empty()) return 0;
    lumivex::RandomAccessFile file;
    if (!file.Open(path)) return 0;
    CCR3ReadImage cr3;
    cr3.SetCFilePointer(&file, path);
    const int r = cr3.Analyze();
    if (r) {
        const lumivex::Size chip = cr3.GetImageSize();
        image->SetOrgWidth(chip.cx);
        image->SetOrgHeight(chip.cy);
    }
    return r;
}
