// The CR3 mosaic for the program's own development. LibRaw reads CR3
// itself, so its unpacked raw area, cut to the camera's trim rectangle,
// stands where the outside converter's DNG would; the converter is asked
// only for a file LibRaw cannot decode.
#include "Cr3Mosaic.h"
#include "PathSupport.h"

#include "qorcrw/CR3Container.h"
#include "qorcrw/Crw.h"

#include "qorcim/Header.h"
#include "qorcim/Image.h"
#include "qorcim/LumivexException.h"
#include "qorcim/Progress.h"
#include "qorcim/VmImage.h"
#include "qordng/Dng.h"
#include "qorimg/ZylImage.h"
#include "qorraw/RawDecoder.h"
#include "qorraw/RawDevelop.h"
#include "qorraw/RawFrame.h"

#include "platform/ImageBytes.h"
#include "platform/RandomAccessFile.h"

#include <libraw/libraw.h>

#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <memory>
#include <new>

namespace lumivex::crw {

namespace {

// Turns the main raw image of a CR3 file into a developed image. ReadCr3Facts takes the size, bit
// depth and trim margins from the box tree, and ReadLibRawMosaic has LibRaw unpack the samples and
// copies the trimmed part as floats. ReadConvertedMosaic is the fallback when LibRaw cannot decode
// the file. ReadDNGConverter_CR3 runs these in order and passes the mosaic to the common
// development. Both readers leave the bit depth in the image's source type, where the later steps
// pick it up.
constexpr int kMaxLibRawDepth = 16;
constexpr std::size_t kMaxLibRawBoxes = 4096;

// Siblings must come in ascending order, without overlap and inside from..to. `count` is shared by
// the whole recursion, so it limits the tree and not one level.
bool Nested(const std::vector<std::unique_ptr<CCR3Box>>& boxes, std::uint64_t from, std::uint64_t to, int depth,
            std::size_t* count) {
    if (depth > kMaxLibRawDepth) return false;
    std::uint64_t at = from;
    for (const auto& b : boxes) {
        if (++*count > kMaxLibRawBoxes) return false;
        // b->start > to is tested before the subtraction, which would wrap otherwise. With `to` at
        // 1000, a box at 900 may have 100 bytes but not 101.
        if (b->size < b->headerLength || b->start < at || b->start > to || b->size > to - b->start) return false;
        // Children may start later than right behind the header, because a box can hold fields of
        // its own before them; gaps are accepted.
        if (!Nested(b->children, b->start + b->headerLength, b->start + b->size, depth + 1, count)) return false;
        at = b->start + b->size;
    }
    return true;
}

}  // namespace

bool NestedTree(const CCR3Container& tree, std::uint64_t fileSize) {
    std::size_t count = 0;
    // Bytes after the last box the tree holds are boxes it could not read.
    const auto& top = tree.Boxes();
    // The empty test has to come first, as back() needs an element. In a file of 1000 bytes whose
    // last box ends at 990 the final comparison fails.
    return !top.empty() && Nested(top, 0, fileSize, 0, &count) && top.back()->start + top.back()->size == fileSize;
}

// The nesting test concerns CR3 alone. A file that cannot be opened or is of another kind gives
// true, which leaves the decision to whoever opens it next.
bool LibRawMayOpen(const std::filesystem::path& path) {
    lumivex::RandomAccessFile file;
    if (!file.Open(path) || CCrw::GetCanonRAWType(file) != CCrw::KIND_CR3) return true;
    CCR3Container tree;
    tree.SetFile(&file);
    return tree.Analyze() == 1 && NestedTree(tree, file.Size());
}

// The margins come as left, top, right, bottom. 6000 x 4000 with 264, 36, 0, 0 gives an area at
// (264, 36) of 5736 x 3964. The sums use 64 bits so that large margins cannot overflow, and *area
// is left alone on false.
bool TrimArea(int rawWidth, int rawHeight, const int m[4], MosaicArea* area) {
    if (m[0] < 0 || m[1] < 0 || m[2] < 0 || m[3] < 0) return false;
    const std::int64_t w = std::int64_t{rawWidth} - m[0] - m[2];
    const std::int64_t h = std::int64_t{rawHeight} - m[1] - m[3];
    if (w <= 0 || h <= 0) return false;
    *area = {m[0], m[1], int(w), int(h)};
    return true;
}

CFAPattern CellPattern(const std::function<int(int, int)>& colorAt, const MosaicArea& area, int visibleTop,
                       int visibleLeft) {
    // LibRaw's lookup repeats every 2 columns and 8 rows; a row or column
    // above or left of the visible area is taken a whole period further on.
    const int row = area.top - visibleTop + 16 * ((visibleTop + 15) / 16);
    // The same for columns: area.left 0 and visibleLeft 5 give -5 + 6 = 1, still an odd column.
    const int col = area.left - visibleLeft + 2 * ((visibleLeft + 1) / 2);
    char cell[5] = {};
    for (int i = 0; i < 4; ++i) {
        const int c = colorAt(row + (i >> 1), col + (i & 1));
        // LibRaw may number the two greens 1 and 3; both count as G. Another number becomes '?',
        // which matches no pattern name and so leads to NONE.
        cell[i] = c == 0 ? 'R' : c == 2 ? 'B' : c == 1 || c == 3 ? 'G' : '?';
    }
    const std::string_view p(cell, 4);
    for (CFAPattern k : {CFAPattern::RGGB, CFAPattern::GRBG, CFAPattern::BGGR, CFAPattern::GBRG})
        if (p == CFAPatternName(k)) return k;
    return CFAPattern::NONE;
}

// `mul` is ordered red, green, blue, second green, while `gains` follows the four cells of the
// pattern, relative to the first green. For RGGB and 2, 1, 1.5, 0 the gains are 2, 1, 1, 1.5.
bool CellGains(const float mul[4], CFAPattern pattern, double gains[4]) {
    // Written as a negated comparison so that NaN is refused along with zero and negative values;
    // mul[1] is the divisor below.
    if (!(mul[0] > 0 && mul[1] > 0 && mul[2] > 0)) return false;
    const std::string_view name = CFAPatternName(pattern);
    if (name.size() != 4) return false;
    bool greenSeen = false;
    for (int i = 0; i < 4; ++i) {
        double m = 0;
        if (name[i] == 'R') {
            m = mul[0];
        } else if (name[i] == 'B') {
            m = mul[2];
        } else {
            // The cell's second green takes cam_mul's second green where the
            // camera gives one.
            m = greenSeen && mul[3] > 0 ? mul[3] : mul[1];
            greenSeen = true;
        }
        gains[i] = m / mul[1];
    }
    return true;
}

// `pitch` counts samples, not bytes. The area is checked against the raw size before any row is
// touched. If rowOf returns null midway, the rows before it are already written, so the caller has
// to discard the target.
bool CopyAreaRows(const std::uint16_t* raw, std::size_t pitch, int rawWidth, int rawHeight, const MosaicArea& a,
                  const std::function<float*(int y)>& rowOf) {
    if (!raw || !rowOf || a.left < 0 || a.top < 0 || a.width <= 0 || a.height <= 0) return false;
    if (std::int64_t{a.left} + a.width > rawWidth || std::int64_t{a.top} + a.height > rawHeight) return false;
    if (pitch < std::size_t(rawWidth)) return false;
    for (int y = 0; y < a.height; ++y) {
        const std::uint16_t* in = raw + std::size_t(a.top + y) * pitch + std::size_t(a.left);
        float* row = rowOf(y);
        if (!row) return false;
        for (int x = 0; x < a.width; ++x) row[x] = float(in[x]);
    }
    return true;
}

// `out` must have room for width * height floats, stored without gaps between rows.
bool CopyArea(const std::uint16_t* raw, std::size_t pitch, int rawWidth, int rawHeight, const MosaicArea& a,
              float* out) {
    if (!out) return false;
    return CopyAreaRows(raw, pitch, rawWidth, rawHeight, a,
                        [&](int y) { return out + std::size_t(y) * std::size_t(a.width); });
}

}  // namespace lumivex::crw

namespace {

namespace raw = lumivex::raw;
using lumivex::crw::MosaicArea;

// What the box tree says of the main raw image.
struct Cr3Facts {
    bool nested = false;
    bool cmp1 = false;
    int width = 0, height = 0, bits = 0;
    // Left, top, right, bottom, the order TrimArea expects.
    int margins[4] = {0, 0, 0, 0};
};

// Each early return leaves the remaining fields at their defaults. A file that cannot be parsed
// thus has nested false, which ReadLibRawMosaic answers with kNotDecoded.
Cr3Facts ReadCr3Facts(const std::filesystem::path& path) {
    Cr3Facts f;
    lumivex::RandomAccessFile file;
    if (!file.Open(path)) return f;
    CCR3ReadImage cr3;
    cr3.SetCFilePointer(&file, path);
    if (!cr3.Analyze()) return f;
    f.nested = lumivex::crw::NestedTree(cr3, file.Size());
    CCR3Box* trak = cr3.GetKindBox(CCR3ReadImage::CR3_RAW_BIG);
    CCR3Box* box = nullptr;
    if (!trak || !cr3.FindFirstBox("CMP1", &box, trak)) return f;
    const auto* cmp1 = dynamic_cast<const CCR3CMP1Box*>(box);
    if (!cmp1) return f;
    f.cmp1 = true;
    // The box holds unsigned 32-bit sizes; capping them at INT_MAX keeps the conversion from
    // turning negative.
    f.width = int(std::min<std::uint32_t>(cmp1->imageWidth, INT_MAX));
    f.height = int(std::min<std::uint32_t>(cmp1->imageHeight, INT_MAX));
    f.bits = lumivex::crw::Cmp1Bits(cmp1->packed);
    lumivex::Rect trim;
    if (cr3.GetTrimRect({f.width, f.height}, &trim)) {
        f.margins[0] = trim.left;
        f.margins[1] = trim.top;
        f.margins[2] = trim.right;
        f.margins[3] = trim.bottom;
    }
    return f;
}

// LibRaw cannot read the file: the converter's turn.
constexpr int kNotDecoded = 25;

// The trimmed mosaic into `image`: 0, 3, 6, 7 or 25.
int ReadLibRawMosaic(const CCrw::ReadArgs& a, const Cr3Facts& facts, lumivex::Progress* sink) {
    {
        // Opened once beforehand to tell a file that cannot be opened from one that cannot be
        // decoded, since only the latter goes on to the converter.
        const int fd = ::open(a.path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return raw::kCannotOpen;
        ::close(fd);
    }
    // This stands before LibRaw is created, so a file whose boxes do not nest never reaches its
    // parser on this path.
    if (!facts.nested || !facts.cmp1) return kNotDecoded;
    auto lr = std::make_unique<LibRaw>(0);
    lr->imgdata.params.max_raw_memory_mb = raw::kMaxRawMemoryMb;
    lr->set_dataerror_handler(nullptr, nullptr);
    int rc = LIBRAW_SUCCESS;
    try {
        rc = lr->open_file(a.path.c_str());
        if (rc == LIBRAW_SUCCESS) rc = lr->unpack();
    } catch (const std::bad_alloc&) {
        return raw::kNoMemory;
    }
    // Lack of memory is reported as such and does not lead to the converter.
    if (rc == LIBRAW_UNSUFFICIENT_MEMORY || rc == LIBRAW_TOO_BIG || rc == LIBRAW_MEMPOOL_OVERFLOW)
        return raw::kNoMemory;
    const auto& d = lr->imgdata;
    // LibRaw uses small `filters` values for sensors without a Bayer mosaic, such as 9 for
    // X-Trans, while Bayer masks are large numbers. raw_image is null when the samples came in
    // another layout.
    if (rc != LIBRAW_SUCCESS || !d.rawdata.raw_image || d.idata.filters < 1000 || d.idata.is_foveon) return kNotDecoded;
    if (sink) sink->update(65);
    // The box tree's size is the sensor's; LibRaw's raw area is the same
    // rows and columns, or the trim rectangle would not fit it.
    const int rawW = d.sizes.raw_width, rawH = d.sizes.raw_height;
    MosaicArea area;
    const int none[4] = {0, 0, 0, 0};
    // The margins hold for the size in the CMP1 box. If LibRaw's raw area differs, nothing is
    // trimmed and the whole area is used.
    const int* margins = facts.cmp1 && facts.width == rawW && facts.height == rawH ? facts.margins : none;
    if (!lumivex::crw::TrimArea(rawW, rawH, margins, &area)) return raw::kDecodeFailed;
    // The pattern is taken at the trimmed corner, because an odd margin shifts it: RGGB moved by
    // one column becomes GRBG.
    const CFAPattern pattern = lumivex::crw::CellPattern([&](int r, int c) { return lr->COLOR(r, c); }, area,
                                                         d.sizes.top_margin, d.sizes.left_margin);
    if (pattern == CFAPattern::NONE) return kNotDecoded;
    const lumivex::ImageBytes bytes =
        lumivex::CheckedImageBytes(area.width, area.height, 1, 4, lumivex::kUnknownSourceBytes);
    if (!bytes.fits() || bytes.elements > (std::int64_t{1} << 31)) return raw::kNoMemory;
    try {
        CImage* image = a.image;
        image->SetBitsPixel(DataTypeReal32);
        image->SetSigned(true);
        image->SetWidth(area.width);
        image->SetHeight(area.height);
        image->SetPlanes(1);
        image->SetBscale(1.0);
        image->SetBzero(0.0);
        if (!image->AllocImage(a.vm)) return raw::kNoMemory;
        // Row by row: a block-stored image keeps its rows in separate blocks.
        CVmImage* store = image->GetVmImage();
        const auto rowOf = [store](int y) {
            return reinterpret_cast<float*>(store->GetImageAdr(0, y, 0, false, false, nullptr));
        };
        // raw_pitch is in bytes, so 16000 becomes 8000 samples per row.
        if (!lumivex::crw::CopyAreaRows(d.rawdata.raw_image, d.sizes.raw_pitch / sizeof(std::uint16_t), rawW, rawH,
                                        area, rowOf)) {
            image->EmptyImage();
            return raw::kDecodeFailed;
        }
    } catch (const std::bad_alloc&) {
        // The image may be partly set up by now; it is emptied so that the caller gets no
        // half-filled mosaic.
        a.image->EmptyImage();
        return raw::kNoMemory;
    } catch (const lumivex::CVmManagerException&) {
        a.image->EmptyImage();
        return raw::kNoMemory;
    }
    // The CMP1 box's bit depth comes first; LibRaw's maximum is used only where the box gave none.
    const int bits = facts.bits > 0 ? facts.bits : raw::BitsForMaximum(d.color.maximum);
    a.image->SetSourceType(ImageSourceType(lumivex::crw::ClampSourceBits(bits)));
    CHeader* h = a.image->GetHeader();
    h->SetCFAPattern(pattern);
    // A maker or model already in the header is kept.
    if (h->GetCameraMaker().empty()) h->SetCameraMaker(d.idata.make);
    if (h->GetCameraModel().empty()) h->SetCameraModel(d.idata.model);
    double gains[4];
    // Without usable multipliers the header's white balance fields stay as they were.
    if (lumivex::crw::CellGains(d.color.cam_mul, pattern, gains)) {
        h->SetWBShootingGainBayer(gains);
        h->SetWBShootingGain(1);
    }
    if (sink) sink->update(100);
    return raw::kSuccess;
}

// The outside converter's DNG read as the undeveloped mosaic: 0, 26, 27 or
// the DNG reader's code.
int ReadConvertedMosaic(const CCrw::ReadArgs& a, lumivex::Progress* sink) {
    if (!CDNGConverter::IsInstalled()) return 26;
    if (sink) sink->update(65);
    std::string dng;
    if (!CDNGConverter::Convert(a.path.string(), dng)) return 27;
    if (sink) sink->update(100);
    const int rc = CDng::Read(a.vm, a.image, dng, 0, RawReadType::RAW, nullptr, a.progress, a.caption);
    // The converted file is discarded before rc is looked at, so it is also removed when reading
    // it failed.
    CDNGConverter::Discard(dng);
    if (rc != raw::kSuccess) return rc;
    const int bits = lumivex::crw::ClampSourceBits(int(a.image->GetSourceType()));
    a.image->SetSourceType(ImageSourceType(bits));
    return raw::kSuccess;
}

}  // namespace

// Runs in a fixed order: read the mosaic, set its levels, develop it, then write the file name,
// format and camera cards. A failing step returns its code, with 4 for the development.
int CCrw::ReadDNGConverter_CR3(const ReadArgs& a) {
    if (a.image == nullptr || a.path.empty()) return raw::kCannotOpen;
    const std::string ext = GetCrwExtension(a.path);
    const Cr3Facts facts = ReadCr3Facts(a.path);
    int rc = raw::kSuccess;
    {
        const std::string caption = LoadText(TEXT_READING, ext);
        std::shared_ptr<lumivex::Progress> sink =
            a.progress ? lumivex::ProgressWin::Create(a.progress, caption.c_str(), false) : nullptr;
        if (sink) sink->initialize();
        rc = ReadLibRawMosaic(a, facts, sink.get());
        // Without a converter the file LibRaw cannot read stays unread.
        if (rc == kNotDecoded && CDNGConverter::IsInstalled()) rc = ReadConvertedMosaic(a, sink.get());
        if (sink) sink->finalize();
    }
    if (rc != raw::kSuccess) return rc;

    const int bits = int(a.image->GetSourceType());
    if (!a.image->AllocLevel()) return raw::kNoMemory;
    // The source type serves as the bit count here, so 14 bits give each plane the range 0 to
    // 16383.
    for (int plane = 0; plane < a.image->GetPlanes(); ++plane)
        if (!a.image->SetLevel(plane, 0.0, double((1 << bits) - 1))) return raw::kNoMemory;

    lumivex::raw::MosaicDevelopInput in;
    in.image = a.image;
    in.path = a.path;
    in.reader = lumivex::raw::MosaicReader::CanonDng;
    in.colorInfo = a.colorInfo;
    in.rawType = a.rawType;
    in.dark = a.dark;
    in.progress = a.progress;
    in.darkCaption = LoadText(TEXT_DARK_SUBTRACTING, ext);
    in.updateRegistry = [](int save, tagImgRawToRgb_InterfaceDevParam* s) {
        lumivex::raw::UpdateRegistry({CCrw::kSection, false}, save, s);
    };
    // Taken as copies for the preview callback, so that it does not depend on the lifetime of `a`.
    const auto vm = a.vm;
    const auto path = a.path;
    in.readViewImage = [vm, path](CZylImage* preview) { return ReadViewImage(vm, preview, path, {}, nullptr, 0); };
    const CFAPattern stored = a.image->GetHeader()->GetCFAPattern().value_or(CFAPattern::NONE);
    in.storedPattern = BayerCFA(int(stored));
    if (lumivex::raw::DevelopMosaic(in) != raw::kSuccess) return 4;

    a.image->SetOrgFileName(a.path);
    a.image->SetOrgFileFormat(LoadText(TEXT_FORMAT, ext));
    a.image->GetHeader()->DeleteAll(std::string());
    rc = lumivex::crw::WriteCameraCards(a, ext);
    // The chip size is an extra: if it cannot be determined, the image still counts as read.
    if (rc == raw::kSuccess) (void)GetChipSize_CR3(a.image, a.path);
    return rc;
}
