// The core of the DNG, Pentax, Minolta and Olympus readers.
#include "qorraw/CameraRawReader.h"

#include "LibRawSession.h"

#include "qorraw/RawDecoder.h"
#include "qorraw/RawDevelop.h"
#include "qorraw/RawFrame.h"

#include "qorcim/Header.h"
#include "qorcim/ImageHistoryCommitter.h"
#include "qorcim/LumivexException.h"
#include "qorcim/VmImage.h"
#include "qorexf/Exif.h"
#include "qorimg/TiffTagReader.h"
#include "qorimg/ZylImage.h"
#include "qorjpg/Jpeg.h"

#include "platform/ImageBytes.h"
#include "platform/RandomAccessFile.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <string_view>

namespace lumivex::raw {

namespace {

constexpr std::uint16_t kTagMake = 271;
constexpr std::uint16_t kTagDngVersion = 50706;

// The first entry with the tag wins. The pointer leads into ifd itself, so the caller must keep
// the reader alive while it uses the entry.
const TiffTagReader::Entry* Find(const TiffTagReader::Ifd& ifd, std::uint16_t tag) {
    for (const auto& e : ifd)
        if (e.tag == tag) return &e;
    return nullptr;
}

// A file that cannot be opened or is shorter than head simply does not match. The compare is by
// length, so a head may contain zero bytes; heads longer than the 8-byte buffer are refused.
bool StartsWith(const std::filesystem::path& path, std::string_view head) {
    RandomAccessFile f;
    if (!f.Open(path)) return false;
    char got[8] = {};
    if (head.size() > sizeof got || f.ReadAt(0, got, head.size()) != head.size()) return false;
    return std::memcmp(got, head.data(), head.size()) == 0;
}

// A PEF file is an ordinary TIFF (magic 42), so only the maker's name tells it apart. The tag must
// be ASCII (type 2) and not empty; at most 64 bytes are read, since just the start of the text is
// compared.
bool IsPentaxMaker(const std::filesystem::path& path) {
    auto tiff = TiffTagReader::Open(path, 42);
    if (!tiff || tiff->ifds.empty()) return false;
    const auto* make = Find(tiff->ifds.front(), kTagMake);
    if (!make || make->type != 2 || make->count == 0) return false;
    const auto bytes = tiff->ReadBytes(make->value, std::min<std::uint32_t>(make->count, 64));
    if (!bytes) return false;
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    return text.starts_with("PENTAX") || text.starts_with("RICOH");
}

// What every read sets besides the pixels. No writer makes a camera-raw
// file: a save or a batch result of this image goes to another format, and
// never over the file it came from.
void Finish(CImage* image, const CameraRawKind& kind, const std::filesystem::path& path) {
    image->SetOrgFileName(path);
    image->SetOrgFileFormat(kind.format);
    image->SetSaveableFormat(false);
    image->SetSaveableFile(false);
}

// A demosaiced DNG's three planes, as floats like the mosaic.
int ReadLinear(const ManagerPtr& manager, CImage* image, const std::filesystem::path& path, msg::WindowHandle progress,
               const char* caption) {
    LibRawSession s(progress ? ProgressWin::Create(progress, caption, false) : nullptr);
    int rc = s.OpenFile(path);
    if (rc != kSuccess) return rc;
    RawFacts f;
    s.Facts(&f);
    // ReadLinear takes only files without a colour filter pattern and with three colours.
    // MarginsFit is the precondition of the copy below: with it, the visible area plus its margins
    // stays inside the raw area.
    if (f.filters != 0 || f.colors != 3 || !MarginsFit(f)) return kWrongFormat;
    // Checked from the header alone, before Unpack spends time and memory. Each pixel needs 3
    // planes of 4 bytes, and a plane may hold at most 2^31 pixels: 50000 x 50000 is 2.5 billion
    // and is refused.
    if (!CheckedImageBytes(f.width, f.height, 3, 4, kUnknownSourceBytes).fits() ||
        std::int64_t{f.width} * f.height > (std::int64_t{1} << 31))
        return kNoMemory;
    if ((rc = s.Unpack()) != kSuccess) return rc;
    const auto& d = s.raw().imgdata;
    // LibRaw leaves colour pixels in one of two interleaved layouts, three or four samples to a
    // pixel. base and step let one loop read both; with step 4 the fourth sample is passed over.
    const unsigned short* base = nullptr;
    std::size_t step = 0;
    if (d.rawdata.color3_image) {
        base = &d.rawdata.color3_image[0][0];
        step = 3;
    } else if (d.rawdata.color4_image) {
        base = &d.rawdata.color4_image[0][0];
        step = 4;
    } else {
        return kWrongFormat;
    }
    const std::size_t pitch = d.sizes.raw_pitch / sizeof(unsigned short);
    // Both sides count 16-bit samples: 4000 pixels at step 3 need a pitch of at least 12000, or
    // 24000 bytes. With a shorter pitch the row reads would run into the next row and finally past
    // the buffer.
    if (pitch < std::size_t(f.rawWidth) * step) return kDecodeFailed;
    // Allocating the store or fetching a row's address may throw. Both handlers empty the image,
    // so a caller never gets one that is partly filled.
    try {
        image->SetBitsPixel(DataTypeReal32);
        image->SetSigned(true);
        image->SetWidth(f.width);
        image->SetHeight(f.height);
        image->SetPlanes(3);
        image->SetBscale(1.0);
        image->SetBzero(0.0);
        if (!image->AllocImage(manager)) return kNoMemory;
        CVmImage* store = image->GetVmImage();
        for (int y = 0; y < f.height; ++y) {
            // With a pitch of 12000, step 3, a top margin of 2 and a left margin of 8, row 0
            // starts at 2 * 12000 + 8 * 3 = 24024.
            const unsigned short* in = base + std::size_t(y + f.topMargin) * pitch + std::size_t(f.leftMargin) * step;
            for (int p = 0; p < 3; ++p) {
                // The address is asked for anew for each row and plane; nothing here relies on
                // rows lying next to each other in the store.
                auto* out = reinterpret_cast<float*>(store->GetImageAdr(0, y, p, false, false, nullptr));
                for (int x = 0; x < f.width; ++x) out[x] = float(in[std::size_t(x) * step + std::size_t(p)]);
            }
        }
    } catch (const std::bad_alloc&) {
        image->EmptyImage();
        return kNoMemory;
    } catch (const CVmManagerException&) {
        image->EmptyImage();
        return kNoMemory;
    }
    image->SetOrgWidth(f.width);
    image->SetOrgHeight(f.height);
    image->SetOrgPlanes(3);
    image->SetSourceType(ImageSourceType(f.bits));
    image->AllocLevel();
    // The display range ends at the full scale of the bit depth, not at the file's own maximum: a
    // maximum of 15000 needs 14 bits, so top is 16383.
    const double top = double((std::uint64_t{1} << f.bits) - 1);
    for (int p = 0; p < 3; ++p) (void)image->SetLevel(p, 0.0, top);
    image->SetOwnLevel(true);
    if (CHeader* h = image->GetHeader()) {
        // Only empty fields are filled, so a name that is already in the header stays.
        if (h->GetCameraMaker().empty()) h->SetCameraMaker(f.maker);
        if (h->GetCameraModel().empty()) h->SetCameraModel(f.model);
    }
    return kSuccess;
}

}  // namespace

// The four kinds are constants made on first use, and their references hold for the life of the
// program. The members are filled by position, so a new member in CameraRawKind must be matched in
// all four.
const CameraRawKind& DngKind() {
    static const CameraRawKind k{RawContainer::Dng, "open_dng", "Dialog\\LoadDng", "DNG", "DNG ダーク補正中..."};
    return k;
}
const CameraRawKind& PefKind() {
    static const CameraRawKind k{RawContainer::Pef, "open_pentax", "Dialog\\LoadPef", "PENTAX PEF",
                                 "PENTAX PEF ダーク補正中..."};
    return k;
}
const CameraRawKind& MrwKind() {
    static const CameraRawKind k{RawContainer::Mrw, "open_minolta", "Dialog\\LoadMrw", "MINOLTA MRW",
                                 "MINOLTA MRW ダーク補正中..."};
    return k;
}
const CameraRawKind& OrfKind() {
    static const CameraRawKind k{RawContainer::Orf, "open_olympus", "Dialog\\LoadOrf", "OLYMPUS ORF",
                                 "OLYMPUS ORF ダーク補正中..."};
    return k;
}

// Looks at signatures and tags only; nothing is decoded. The answers can overlap: a DNG whose
// maker is PENTAX passes both the Dng and the Pef test, so a caller that tries several kinds must
// mind the order.
bool IsCameraRawContainer(RawContainer container, const std::filesystem::path& path) {
    switch (container) {
        case RawContainer::Dng: {
            // A DNG is a TIFF too; the version tag in its first directory is what marks it.
            auto tiff = TiffTagReader::Open(path, 42);
            return tiff && !tiff->ifds.empty() && Find(tiff->ifds.front(), kTagDngVersion) != nullptr;
        }
        case RawContainer::Pef: return IsPentaxMaker(path);
        // The signature begins with a zero byte, so the length is given explicitly; taken as a C
        // string it would be empty and match every file.
        case RawContainer::Mrw: return StartsWith(path, std::string_view("\0MRM", 4));
        case RawContainer::Orf:
            // II and MM are the two byte orders.
            return StartsWith(path, "IIRO") || StartsWith(path, "IIRS") || StartsWith(path, "MMOR") ||
                   StartsWith(path, "MMSR");
    }
    return false;
}

// The cheap signature test comes first, so LibRaw opens only files of the right kind. The answer
// is 1 or 0, not a result code.
int IsCameraRawReadable(const CameraRawKind& kind, const std::filesystem::path& path) {
    if (!IsCameraRawContainer(kind.container, path)) return 0;
    return ProbeRawFile(path, nullptr) == kSuccess ? 1 : 0;
}

// The mosaic is read first and then developed; a DNG without a mosaic takes a side path through
// ReadLinear. Both paths end in Finish and the history's commit.
int ReadCameraRaw(const CameraRawKind& kind, const ManagerPtr& manager, CImage* image,
                  const std::filesystem::path& path, int colorInfo, int rawTypeNumber, CImage* dark,
                  msg::WindowHandle progress, const char* caption) {
    if (!image) return kCannotOpen;
    // Must stand before the cast below, which would accept a number outside the three read types
    // without complaint.
    if (rawTypeNumber < 0 || rawTypeNumber > 2) return 5;
    const auto rawType = RawReadType(rawTypeNumber);
    // Created before the image is touched and committed only on the two successful ways out; every
    // error return after this leaves it uncommitted.
    OpenHistory history(image, kind.record, path, colorInfo, rawType, dark);

    int rc = CDcRawImage::Read(manager, image, path, progress, caption);
    // CDcRawImage::Read gives kWrongFormat before it changes the image, so a second reader can
    // start on it as it was.
    if (rc == kWrongFormat && kind.container == RawContainer::Dng) {
        // A demosaiced DNG has no mosaic to deliver: only its colours.
        RawFacts f;
        // The first read does not hand out its facts, so the header is probed again to tell a
        // three-colour file from one that is merely unsupported.
        if (ProbeRawFile(path, &f) == kSuccess && f.filters == 0 && f.colors == 3) {
            // There are no single-filter samples to return here, so a request for any other read
            // type cannot be met.
            if (rawType != RawReadType::COLOR) return kWrongFormat;
            rc = ReadLinear(manager, image, path, progress, caption);
            if (rc != kSuccess) return rc;
            // This path bypasses DevelopMosaic, which otherwise receives the dark frame, so the
            // correction is called here directly.
            if (dark) {
                DarkOptions o;
                o.caption = kind.darkCaption;
                o.progress = progress;
                ProcDark(image, dark, o);
            }
            Finish(image, kind, path);
            return history.Commit(kSuccess);
        }
    }
    if (rc != kSuccess) return rc;

    MosaicDevelopInput in;
    in.image = image;
    in.path = path;
    // The pattern stands in the header: the generic branch of the step.
    in.reader = MosaicReader::Nikon;
    in.colorInfo = colorInfo;
    in.rawType = rawType;
    in.dark = dark;
    in.progress = progress;
    in.darkCaption = kind.darkCaption;
    const SettingsSection where{kind.section, false};
    // The callbacks hold references to where, kind, manager and path. That is enough while
    // DevelopMosaic runs, but they must not be kept beyond this call.
    in.updateRegistry = [&where](int save, tagImgRawToRgb_InterfaceDevParam* s) { UpdateRegistry(where, save, s); };
    // The preview comes from the same file and shows no progress of its own.
    in.readViewImage = [&](CZylImage* preview) { return ReadCameraRawView(kind, manager, preview, path, {}, nullptr); };
    rc = DevelopMosaic(in);
    if (rc != kSuccess) return rc;
    Finish(image, kind, path);
    return history.Commit(kSuccess);
}

// Fills in size, depth and format without allocating pixels. The size is the whole raw area, so it
// can exceed what ReadCameraRaw delivers: 6048 x 4024 here against a visible 6000 x 4000.
int ReadCameraRawHeader(const CameraRawKind& kind, CImage* image, const std::filesystem::path& path,
                        msg::WindowHandle progress, const char* caption) {
    (void)progress, (void)caption;
    if (!image) return kCannotOpen;
    RawFacts f;
    const int rc = ProbeRawFile(path, &f);
    if (rc != kSuccess) return rc;
    (void)CExif::ExifRead(image, path, 0);  // a file without readable Exif still has a size
    // Set after the Exif pass, so the size and type from LibRaw are the ones that remain.
    image->SetBitsPixel(DataTypeReal32);
    image->SetSigned(true);
    image->SetWidth(f.rawWidth);
    image->SetHeight(f.rawHeight);
    image->SetPlanes(1);
    image->SetOrgWidth(f.rawWidth);
    image->SetOrgHeight(f.rawHeight);
    image->SetOrgPlanes(1);
    image->SetSourceType(ImageSourceType(f.bits));
    Finish(image, kind, path);
    return kSuccess;
}

// Delivers the embedded preview, not the raw data: a JPEG goes to the JPEG reader, a three-colour
// bitmap is split into planes here, and other formats are refused.
int ReadCameraRawView(const CameraRawKind& kind, const ManagerPtr& manager, CImage* image,
                      const std::filesystem::path& path, msg::WindowHandle progress, const char* caption) {
    (void)kind;
    if (!image) return kCannotOpen;
    LibRawSession s;
    int rc = s.OpenFile(path);
    if (rc != kSuccess) return rc;
    auto& d = s.raw().imgdata;
    RandomAccessFile file;
    // If this second open fails the size is 0, and the test below then refuses any preview.
    const std::uint64_t fileBytes = file.Open(path) ? file.Size() : 0;
    // A preview larger than the file, or than any preview, is a damaged
    // entry: it is not taken.
    if (d.thumbnail.tlength == 0 || d.thumbnail.tlength > fileBytes ||
        std::int64_t{d.thumbnail.tlength} > kMaxThumbnailBytes)
        return kWrongFormat;
    try {
        if (s.raw().unpack_thumb() != LIBRAW_SUCCESS || !d.thumbnail.thumb) return kWrongFormat;
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }
    const auto* data = reinterpret_cast<const std::uint8_t*>(d.thumbnail.thumb);
    const std::size_t length = d.thumbnail.tlength;
    if (d.thumbnail.tformat == LIBRAW_THUMBNAIL_JPEG) {
        // A JPEG stream starts with FF D8. Anything else stops here, before the decoder sees it.
        if (length < 4 || data[0] != 0xFF || data[1] != 0xD8) return kPreviewFailed;
        rc = CJpeg::ReadMemory(manager, image, data, length, progress, caption);
        // Lack of memory keeps its own code; all other decoder errors become kPreviewFailed.
        if (rc == kNoMemory) return kNoMemory;
        return rc == kSuccess ? kSuccess : kPreviewFailed;
    }
    if (d.thumbnail.tformat != LIBRAW_THUMBNAIL_BITMAP || d.thumbnail.tcolors != 3) return kWrongFormat;
    const int w = d.thumbnail.twidth, h = d.thumbnail.theight;
    // The preview's real length goes into the check, because the loops below read w * h * 3 bytes:
    // 160 x 120 needs 57600.
    const auto size = CheckedImageBytes(w, h, 3, 1, std::int64_t(length));
    if (w <= 0 || h <= 0 || !size.fits()) return kWrongFormat;
    try {
        image->SetBitsPixel(DataTypeInt8);
        image->SetSigned(false);
        image->SetWidth(w);
        image->SetHeight(h);
        image->SetPlanes(3);
        image->SetBscale(1.0);
        image->SetBzero(0.0);
        if (!image->AllocImage(manager)) return kNoMemory;
        CVmImage* store = image->GetVmImage();
        for (int y = 0; y < h; ++y) {
            // Bitmap rows are packed without padding. For w = 160, the green sample (p = 1) of
            // pixel x = 5 in row 2 is byte 2 * 160 * 3 + 5 * 3 + 1 = 976.
            const std::uint8_t* in = data + std::size_t(y) * std::size_t(w) * 3;
            for (int p = 0; p < 3; ++p) {
                std::uint8_t* out = store->GetImageAdr(0, y, p, false, false, nullptr);
                for (int x = 0; x < w; ++x) out[x] = in[std::size_t(x) * 3 + std::size_t(p)];
            }
        }
    } catch (const std::bad_alloc&) {
        image->EmptyImage();
        return kNoMemory;
    } catch (const CVmManagerException&) {
        image->EmptyImage();
        return kNoMemory;
    }
    image->SetOrgWidth(w);
    image->SetOrgHeight(h);
    image->SetOrgPlanes(3);
    image->SetSourceType(SourceTypeInt8);
    image->AllocLevel();
    for (int p = 0; p < 3; ++p) (void)image->SetLevel(p, 0.0, 255.0);
    image->SetOwnLevel(true);
    return kSuccess;
}

}  // namespace lumivex::raw
