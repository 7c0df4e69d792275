// CArwReader: the check, the raw directory, the decoder by raw kind, the
// camera-colour white balance and the shared development step.
#include "qorarw/ArwReader.h"

#include "qorarw/Arw.h"

#include "ArwEntry.h"

#include "qorraw/RawDecoder.h"
#include "qorraw/RawDevelop.h"
#include "qorraw/RawFrame.h"

#include "qorcim/Header.h"
#include "qorcim/LumivexException.h"
#include "qorcim/Progress.h"
#include "qorcim/VmImage.h"
#include "qorexf/Exif.h"
#include "qorimg/ZylImage.h"
#include "qorjpg/Jpeg.h"

#include "platform/ImageBytes.h"
#include "platform/RandomAccessFile.h"

#include <unistd.h>

#include <algorithm>
#include <optional>
#include <cmath>
#include <new>

namespace lumivex::arw {
namespace {

using namespace lumivex::raw;

// The two format strings are stored on the image as its file format, kFormat by Read and
// kPreviewFormat by ReadViewImage. The captions reach the progress window as bare pointers, or go
// into the options of later steps, so they must stay storage that outlives the call, as these
// literals do.
constexpr const char* kFormat = "SONY RAW";
constexpr const char* kPreviewFormat = "SONY ARW ビューイメージ(JPG)";
constexpr const char* kDarkCaption = "SONY ARW ダーク補正中...";
constexpr const char* kDevelopingCaption = "SONY ARW 現像中...";
constexpr const char* kExpandingCaption = "SONY ARW 展開中...";
constexpr const char* kReadingCaption = "SONY ARW 読み込み中...";
constexpr const char* kAllocCaption = "SONY ARW を変換中...";

// A null window drops the message, so callers report progress without testing for a window first.
void Send(msg::WindowHandle progress, msg::WPARAM code, msg::LPARAM arg) {
    if (progress) msg::send_message(progress, lumivex::WM_PROGRESS, code, arg);
}
// The caption travels as the address in the message argument; the text itself is not copied here.
void Begin(msg::WindowHandle progress, const char* caption) {
    Send(progress, lumivex::PROGRESS_BEGIN, reinterpret_cast<msg::LPARAM>(caption));
}

// What the decoders need from the raw directory. ReadArwImage fills strip and kind by hand for
// version 100, which has no such directory to parse; otherwise ReadRawDirectory fills it. A kind
// still at -1 matches no decoder and ends as kWrongFormat, and a tile size still at 0 is refused
// for kind 4.
struct RawDirectory {
    std::uint32_t strip = 0;
    int kind = -1;
    int tileWidth = 0;
    int tileHeight = 0;
    std::uint32_t tileOffsets = 0;
    std::uint16_t knees[4] = {};
    std::uint16_t offsets[4] = {};
};

// The raw directory's entries (little-endian) by the rules of each tag.
int ReadRawDirectory(RandomAccessFile& file, std::uint32_t at, const ArwContext& ctx, RawDirectory& out) {
    // A two-byte entry count comes first, then entries of 12 bytes: tag, type, value count and a
    // four-byte value field. An entry cut off by the end of the file fails the whole directory.
    const std::uint64_t size = file.Size();
    std::uint8_t b2[2] = {};
    if (file.ReadAt(at, b2, 2) != 2) return kWrongFormat;
    const int n = b2[0] | (b2[1] << 8);
    if (n == 0) return kWrongFormat;
    const auto u16 = [](const std::uint8_t* p) { return std::uint32_t(p[0] | (p[1] << 8)); };
    const auto u32 = [](const std::uint8_t* p) {
        return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
               (std::uint32_t(p[3]) << 24);
    };
    int hits = 0, tiles = 0;
    bool tileW = false, tileH = false;
    for (int i = 0; i < n; ++i) {
        std::uint8_t e[12] = {};
        // The sum is done in 64 bits, so a directory near the 4 GB mark cannot wrap to the start
        // of the file. With the directory at 1000, entry 3 is read from 1000 + 2 + 36 = 1038.
        if (file.ReadAt(std::uint64_t(at) + 2 + 12ull * std::uint64_t(i), e, 12) != 12) return kWrongFormat;
        const std::uint32_t tag = u16(e), type = u16(e + 2), count = u32(e + 4);
        // The value field is read both ways because its meaning depends on the type: a single
        // 16-bit value sits in the first two bytes, while a 32-bit value or an offset takes all
        // four. The cases below check type and count before they use either.
        const std::uint32_t v32 = u32(e + 8), v16 = u16(e + 8);
        switch (tag) {
            case 273:
            case 279:
                // Both tags must hold one 32-bit value no larger than the file, but only the one
                // from tag 273 is kept; 279 just has to be present and plausible.
                if (type != 4 || count != 1 || v32 > size) return kWrongFormat;
                if (tag == 273) out.strip = v32;
                ++hits;
                break;
            case 0x7000:
                // Anything from 5 up is refused here, so a stored kind is always 0 to 4, the range
                // that the switch in ReadArwImage handles.
                if (type != 3 || count != 1 || v16 >= 5) return kWrongFormat;
                out.kind = int(v16);
                ++hits;
                break;
            case 0x7010:
            case 0x7011: {
                // Four 16-bit values take 8 bytes and do not fit in the four-byte field, so the
                // field holds their file offset. Adding 8 in 64 bits keeps an offset near the
                // 32-bit limit from wrapping past the size test.
                if (type != 3 || count != 4 || v32 == 0 || std::uint64_t(v32) + 8 > size) return kWrongFormat;
                std::uint8_t c[8] = {};
                if (file.ReadAt(v32, c, 8) != 8) return kWrongFormat;
                for (int k = 0; k < 4; ++k)
                    (tag == 0x7010 ? out.knees : out.offsets)[k] = std::uint16_t(u16(c + 2 * k));
                ++hits;
                break;
            }
            case 0x142:
            case 0x143: {
                const int limit = tag == 0x142 ? ctx.Width() : ctx.Height();
                const int sensor = tag == 0x142 ? ctx.sensorWidth : ctx.sensorHeight;
                // The zero test must stay ahead of the remainder, which would otherwise divide by
                // zero. A tile has to be smaller than the picture and divide the sensor size
                // evenly: with a sensor width of 6144 and a picture width of 6000, 512 passes
                // (6144 = 12 * 512) and 500 does not.
                if (type != 3 || count != 1 || v16 == 0 || int(v16) >= limit || sensor % int(v16) != 0)
                    return kWrongFormat;
                (tag == 0x142 ? tileW : tileH) = true;
                (tag == 0x142 ? out.tileWidth : out.tileHeight) = int(v16);
                ++tiles;
                break;
            }
            case 0x144:
                if (type != 4 || count < 1 || v32 > size) return kWrongFormat;
                // This is the position of the offset table, not of a tile: LoadRaw6 steps through
                // it four bytes per tile.
                out.tileOffsets = v32;
                ++tiles;
                break;
            case 0x7038: {
                // Two 32-bit values stored elsewhere in the file. They are compared with the
                // sensor size and then dropped; the entry matters further only through the tile
                // count.
                if (type != 4 || count != 2 || v32 == 0 || std::uint64_t(v32) + 8 > size) return kWrongFormat;
                std::uint8_t c[8] = {};
                if (file.ReadAt(v32, c, 8) != 8) return kWrongFormat;
                if (u32(c) > ctx.sensorWidth || u32(c + 4) > ctx.sensorHeight) return kWrongFormat;
                ++tiles;
                break;
            }
            default: break;
        }
    }
    // Tags 273, 279, 0x7000, 0x7010 and 0x7011 add one hit each, so a directory naming each of
    // them once just reaches five. The knee and offset tables are therefore required even for
    // kinds whose decoder does not take them.
    if (hits < 5) return kWrongFormat;
    // The tile entries 0x142, 0x143, 0x144 and 0x7038 add up to four. They are demanded here for
    // version 400 with kind 4; for other versions ReadArwImage still refuses kind 4 without a tile
    // size.
    if (ctx.version == 400 && out.kind == 4 && tiles < 4) return kWrongFormat;
    (void)tileW, (void)tileH;
    return kSuccess;
}

// The fewest bytes a stream of each kind holds for the described image: a
// file too short for its description is refused before the image is
// allocated.
std::uint64_t LeastBytes(int kind, const ArwContext& ctx) {
    // A negative height counts as 0, because its conversion to unsigned would give a huge pixel
    // count.
    const std::uint64_t pixels = std::uint64_t(ctx.Width()) * std::uint64_t(std::max(ctx.Height(), 0));
    // These are lower bounds, not exact sizes. For 6000 x 4000, or 24,000,000 pixels, kind 3 needs
    // 6,000,000 bytes, kind 1 needs 36,000,000 (12 bits a sample) and kinds 2 and 0 need
    // 24,000,000. Kind 4 falls to the default of 0, so this test never refuses it.
    switch (kind) {
        case 3: return pixels / 4;  // at least two bits a sample
        case 1: return pixels * 3 / 2;
        case 2: return pixels;
        case 0: return pixels;
        default: return 0;
    }
}

// Describes one plane of 32-bit floats in the picture's size. It has to run before AllocImage,
// which is given no dimensions of its own. Scale 1 and zero 0 leave the stored numbers as the
// sample values.
void Describe(CImage* image, const ArwContext& ctx) {
    image->SetBitsPixel(DataTypeReal32);
    image->SetSigned(false);
    image->SetWidth(ctx.Width());
    image->SetHeight(ctx.Height());
    image->SetPlanes(1);
    image->SetOrgWidth(ctx.Width());
    image->SetOrgHeight(ctx.Height());
    image->SetOrgPlanes(1);
    image->SetBscale(1.0);
    image->SetBzero(0.0);
}

// The source type of the bit count the file states; none for a count no
// source type has (the file is then not one we read).
std::optional<ImageSourceType> SourceTypeOf(int bits) {
    // The enumerators are numerically equal to their bit counts, and other code relies on that:
    // CurveWhiteBalance gets the source type as an int and uses it as the exponent of full scale.
    switch (bits) {
        case 0:
        case 1:
        case 2:
        case 4:
        case 8:
        case 12:
        case 14:
        case 16:
        case 24:
        case 32:
        case 64: return ImageSourceType(bits);
        default: return std::nullopt;
    }
}

// The whole file through the general decoder; its mosaic's first rows and
// columns are the picture.
int LoadRaw5(const CArwReader::ManagerPtr& manager, Mosaic& mosaic, const std::filesystem::path& path) {
    CZylImage whole;
    const int rc = CLibRawImage::Read(manager, &whole, path);
    if (rc != kSuccess) return rc;
    // The decoded image may be larger than the mosaic but not smaller, since the loop below copies
    // mosaic.width samples from each of the first mosaic.height rows.
    if (whole.GetHeight() < mosaic.height || whole.GetWidth() < mosaic.width) return kDecodeFailed;
    CVmImage* store = whole.GetVmImage();
    for (int y = 0; y < mosaic.height; ++y) {
        const std::uint8_t* row = store->GetImageAdr(0, y, 0, false, false, nullptr);
        float* out = &mosaic.samples[std::size_t(y) * std::size_t(mosaic.width)];
        if (whole.GetBitsPixel() == DataTypeReal32) {
            std::copy_n(reinterpret_cast<const float*>(row), mosaic.width, out);
        } else if (whole.GetBitsPixel() == DataTypeInt16) {
            // The 16-bit samples are read as unsigned: a stored 40000 has to become 40000.0, where
            // a signed read would give -25536.
            const auto* in = reinterpret_cast<const std::uint16_t*>(row);
            for (int x = 0; x < mosaic.width; ++x) out[x] = float(in[x]);
        } else {
            return kNoMemory;
        }
    }
    return kSuccess;
}

// Checks the file, picks the decoder for its raw kind and leaves the same undeveloped samples in
// two places: in `mosaic`, which Read reuses as working space, and in `image`, which it allocates
// and describes. Validation and size tests come before the sample buffer is allocated, so a bad
// description costs little memory.
int ReadArwImage(const CArwReader::ManagerPtr& manager, CImage* image, const std::filesystem::path& path,
                 ArwContext& ctx, Mosaic& mosaic, msg::WindowHandle progress) {
    if (CArw::CheckARW(path, ctx) == 0) return kWrongFormat;
    if (CArw::ReadARWHeader(path, 0, ctx) == 0) return kWrongFormat;
    if (ctx.Width() <= 0 || ctx.Height() <= 0) return kWrongFormat;
    const std::optional<ImageSourceType> stated = SourceTypeOf(ctx.bitsPerSample);
    if (!stated) return kWrongFormat;
    ImageSourceType source = *stated;
    std::string make, model;
    if (CArw::CheckARW(path, ctx, &make, &model) == 0) return kWrongFormat;
    if (CArw::ReadARWHeader(path, 0, ctx) == 0) return kWrongFormat;
    std::uint32_t rawDir = 0;
    // Mind the opposite conventions: GetTagValue returns 0 for success and its error code is
    // passed on, while CheckARW and ReadARWHeader return 0 for failure.
    if (const int rc = CArw::GetTagValue(path, 330, rawDir); rc != 0) return rc;
    RandomAccessFile file;
    if (!file.Open(path)) return kCannotOpen;
    if (rawDir >= file.Size()) return kWrongFormat;
    RawDirectory dir;
    // For version 100 the value of tag 330 is the position of the raw data itself, and the kind is
    // fixed at 3. For the others it is the position of a directory that must be parsed.
    if (ctx.version == 100) {
        dir.strip = rawDir;
        dir.kind = 3;
    } else if (const int rc = ReadRawDirectory(file, rawDir, ctx, dir); rc != kSuccess) {
        return rc;
    }
    // Without a tile size the tile walk would never advance.
    if (dir.kind == 4 && (dir.tileWidth == 0 || dir.tileHeight == 0)) return kWrongFormat;
    // The bytes are counted from the strip to the end of the file. Taking the smaller of strip and
    // size keeps the unsigned subtraction from wrapping.
    if (file.Size() - std::min<std::uint64_t>(dir.strip, file.Size()) < LeastBytes(dir.kind, ctx)) return kDecodeFailed;
    // LeastBytes sets no minimum for kind 4, so this is the test that ties that kind's picture
    // size to the file size before the samples are allocated.
    if (!CheckedImageBytes(ctx.Width(), ctx.Height(), 1, 4, std::int64_t(file.Size()) * 32).fits()) return kNoMemory;
    // The loaders for kinds 0 to 3 are given no start offset, so the file position set here is
    // what tells them where the data begins. LoadRaw6 reads by absolute offsets from its table,
    // and LoadRaw5 is handed the path instead.
    file.Seek(dir.strip);
    mosaic.width = ctx.Width();
    mosaic.height = ctx.Height();
    try {
        mosaic.samples.assign(std::size_t(mosaic.width) * std::size_t(mosaic.height), 0.0f);
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }
    int rc = kWrongFormat;
    Begin(progress, kReadingCaption);
    mosaic.progress = [progress](int percent) { Send(progress, lumivex::PROGRESS_POS, percent); };
    switch (dir.kind) {
        case 3: rc = CArw::LoadRaw(mosaic, file); break;
        case 1: rc = CArw::LoadRaw2(mosaic, file, ctx); break;
        case 2: rc = CArw::LoadRaw3(mosaic, dir.knees, dir.offsets, file, ctx); break;
        case 0: rc = CArw::LoadRaw4(mosaic, file, ctx, source); break;
        case 4:
            if (!ctx.losslessSafe) {
                // Only kDecoderFailed leads on to LoadRaw6. Any other result, success included,
                // ends the case; that covers kDecodeFailed, a different code, which LoadRaw5 gives
                // for a picture that came out too small. LoadRaw5 passes kDecoderFailed on before
                // it writes a sample, so the tile decoder starts from the zeroed mosaic.
                rc = LoadRaw5(manager, mosaic, path);
                // The general decoder cannot unpack Sony's lossless data: our
                // own tile decoder opens those files instead of failing them.
                if (rc != kDecoderFailed) break;
            }
            rc = CArw::LoadRaw6(mosaic, file, dir.tileWidth, dir.tileHeight, dir.tileOffsets);
            break;
        default: break;
    }
    // The mosaic belongs to the caller and outlives this function, so the callback is removed
    // before the end message: nothing may report a position for a progress run that is over. Both
    // steps come before the test of rc, so that a failed decode closes the progress too.
    mosaic.progress = {};
    Send(progress, lumivex::PROGRESS_END, 0);
    if (rc != kSuccess) return rc;
    // Kinds 0, 2 and 4 are treated as 14-bit whatever bit count the file states; kinds 1 and 3
    // keep the stated one. The choice matters later, as the white balance takes full scale from
    // the source type.
    if (dir.kind == 0 || dir.kind == 2 || dir.kind == 4) source = SourceTypeInt14;
    // This fills the context again, so the bit count, size and gains used from here on are those
    // that this call leaves behind.
    if (CArw::ReadARWHeader(path, 1, ctx) == 0) return kWrongFormat;

    Describe(image, ctx);
    image->SetSourceType(source);
    try {
        if (!image->AllocImage(manager, progress, kAllocCaption)) return kNoMemory;
        CVmImage* store = image->GetVmImage();
        for (int y = 0; y < mosaic.height; ++y) {
            auto* out = reinterpret_cast<float*>(store->GetImageAdr(0, y, 0, false, false, nullptr));
            std::copy_n(&mosaic.samples[std::size_t(y) * std::size_t(mosaic.width)], mosaic.width, out);
        }
    } catch (const std::bad_alloc&) {
        // Both handlers empty the image, so an exception during allocation or copying does not
        // leave a partly filled picture with the caller.
        image->EmptyImage();
        return kNoMemory;
    } catch (const CVmManagerException&) {
        image->EmptyImage();
        return kNoMemory;
    }
    image->AllocLevel();
    // The top display level is the largest value of the stated bit count: 14 bits give 2^14 - 1 =
    // 16383. The clamp keeps an odd count from producing a negative or enormous exponent.
    const double top = std::ldexp(1.0, std::clamp(int(ctx.bitsPerSample), 0, 62)) - 1.0;
    (void)image->SetLevel(0, 0.0, top);
    if (CHeader* h = image->GetHeader()) {
        h->SetCameraMaker(make);
        h->SetCameraModel(model);
        const auto g = ctx.Gains();
        h->SetWBShootingGainBayer(g.data());
        h->SetWBShootingGain(1);
    }
    image->SetBayerImage(true);
    image->SetOrgBayerImage(true);
    return kSuccess;
}

// Writes the mosaic over the image's pixels. The image must already be allocated as 32-bit float
// in the mosaic's size, as ReadArwImage leaves it. The address is asked for anew for each row, so
// the rows need not be contiguous in the image's store.
void StoreMosaic(CImage* image, const Mosaic& mosaic) {
    CVmImage* store = image->GetVmImage();
    for (int y = 0; y < mosaic.height; ++y) {
        auto* out = reinterpret_cast<float*>(store->GetImageAdr(0, y, 0, false, false, nullptr));
        std::copy_n(&mosaic.samples[std::size_t(y) * std::size_t(mosaic.width)], mosaic.width, out);
    }
}

}  // namespace

void CArwReader::CurveWhiteBalance(Mosaic& image, int version, int sourceType, const double gains[4]) {
    // A source type of 14 gives a full scale of 16384 and a white point M of 16383.
    const double full = std::ldexp(1.0, std::clamp(sourceType, 0, 62));
    // Version 100 takes black as 0. For the others the smallest sample in the picture serves as
    // black, so the darkest pixel maps to 0 and the result depends on the whole mosaic, not on
    // single pixels.
    double m = 0;
    if (version != 100) {
        m = full;
        for (float v : image.samples) m = std::min(m, double(v));
    }
    const float M = float(full - 1.0);
    const double P = std::pow(double(M), 1.78);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            // The gains are laid out by row and column within the 2x2 colour block: x = 3, y = 2
            // picks gains[1].
            const double g = gains[(y & 1) * 2 + (x & 1)];
            float& v = image.At(x, y);
            // The gain applies after black is subtracted, and the product is capped at M so that
            // amplified highlights clip at white.
            const double t = std::min(double(M), (double(v) - m) * g);
            // The curve is (M^1.78 - (M - t)^1.78)^(1/1.78). It keeps the ends, 0 to 0 and M to M,
            // and lifts what lies between: t = M/2 comes out near 0.82 M. The inner max calls keep
            // the bases from going negative, where a fractional power would give NaN.
            const double r =
                std::pow(std::max(P - std::pow(std::max(double(M) - t, 0.0), 1.78), 0.0), 0.5617977528089888);
            v = std::clamp(float(r), 0.0f, M);
        }
}

// Decodes the mosaic, applies dark and white balance where the read type asks for them, then hands
// the image to DevelopMosaic. For RawReadType::RAW the samples go there untouched, together with
// the dark.
int CArwReader::Read(const ManagerPtr& manager, CImage* image, const std::filesystem::path& path, int colorInfo,
                     RawReadType rawType, CImage* dark, WindowHandle progress, const char* title) {
    (void)title;
    if (!image) return kCannotOpen;
    // Only the final return goes through Commit; every earlier exit after this point leaves the
    // history uncommitted.
    OpenHistory history(image, "open_sony", path, colorInfo, rawType, dark);
    ArwContext ctx;
    if (CArw::CheckARW(path, ctx) == 0) return kWrongFormat;
    Mosaic mosaic;
    int rc = ReadArwImage(manager, image, path, ctx, mosaic, progress);
    if (rc != kSuccess) return rc;

    MosaicDevelopInput in;
    in.image = image;
    in.path = path;
    in.reader = MosaicReader::Sony;
    in.colorInfo = colorInfo;
    in.rawType = rawType;
    in.progress = progress;
    in.darkCaption = kDarkCaption;
    const SettingsSection where{"Dialog\\LoadArw", false};
    // Both callbacks capture locals or parameters by reference, so `in` must not be kept or called
    // after this function returns.
    in.updateRegistry = [&where](int save, tagImgRawToRgb_InterfaceDevParam* s) { UpdateRegistry(where, save, s); };
    in.readViewImage = [&](CZylImage* preview) { return ReadViewImage(manager, preview, path, {}, nullptr); };
    if (rawType == RawReadType::RAW) {
        in.dark = dark;
    } else {
        // A Bayer dark belongs to the mosaic before the white balance; any
        // other goes to the development step, which subtracts it afterwards.
        if (dark && dark->IsBayerImage()) {
            // in.dark stays unset on this path, so the development step does not receive a dark
            // that has already been handled here.
            DarkOptions o;
            o.caption = kDarkCaption;
            o.progress = progress;
            o.stopOnAllocationFailure = true;
            ProcDark(image, dark, o);
        } else {
            in.dark = dark;
        }
        Begin(progress, colorInfo != 0 ? kDevelopingCaption : kExpandingCaption);
        Send(progress, lumivex::PROGRESS_POS, 10);
        if (colorInfo != 0) {
            Send(progress, lumivex::PROGRESS_POS, 45);
            CVmImage* store = image->GetVmImage();
            // ProcDark works on the image, not on the mosaic, so the samples are read back first.
            // Without this copy the white balance would run on the values from before the dark
            // step, and StoreMosaic would then overwrite its result.
            for (int y = 0; y < mosaic.height; ++y) {
                const auto* row = reinterpret_cast<const float*>(store->GetImageAdr(0, y, 0, false, false, nullptr));
                std::copy_n(row, mosaic.width, &mosaic.samples[std::size_t(y) * std::size_t(mosaic.width)]);
            }
            const auto g = ctx.Gains();
            CurveWhiteBalance(mosaic, ctx.version, int(image->GetSourceType()), g.data());
            Send(progress, lumivex::PROGRESS_POS, 90);
            StoreMosaic(image, mosaic);
            Send(progress, lumivex::PROGRESS_POS, 100);
        }
        Send(progress, lumivex::PROGRESS_END, 0);
    }
    rc = DevelopMosaic(in);
    if (rc != kSuccess) return rc;
    image->SetDevelopmentImage(colorInfo != 0);
    image->SetOrgDevelopmentImage(colorInfo != 0);
    if (colorInfo == 0) image->SetOwnLevel(true);
    image->SetSaveableFormat(false);
    image->SetSaveableFile(false);
    image->SetOrgFileName(path);
    image->SetOrgFileFormat(kFormat);
    // Taken after DevelopMosaic, so that it records the plane count which that step leaves.
    image->SetOrgPlanes(image->GetPlanes());
    rc = ReadHeader(image, path, progress, title);
    return history.Commit(rc);
}

// Sets the original size and the Exif data without touching pixels. Read and ReadViewImage both
// finish through it, and it opens the file by path each time, so it does not depend on their
// state.
int CArwReader::ReadHeader(CImage* image, const std::filesystem::path& path, WindowHandle, const char*) {
    if (!image) return kCannotOpen;
    ArwContext ctx;
    if (CArw::CheckARW(path, ctx) == 0 || CArw::ReadARWHeader(path, 0, ctx) == 0) return kWrongFormat;
    image->SetOrgWidth(ctx.Width());
    image->SetOrgHeight(ctx.Height());
    (void)CExif::ExifRead(image, path, 0);  // a file without readable Exif still has a size
    return kSuccess;
}

// Loads the JPEG preview embedded in the file. Besides direct calls it serves the development step
// through the readViewImage callback, which passes no progress window and no title.
int CArwReader::ReadViewImage(const ManagerPtr& manager, CImage* image, const std::filesystem::path& path,
                              WindowHandle progress, const char* title) {
    if (!image) return kCannotOpen;
    ArwContext ctx;
    if (CArw::CheckARW(path, ctx) == 0) return kWrongFormat;
    std::uint32_t length = 0, offset = 0;
    if (int rc = CArw::GetTagValue(path, 514, length); rc != 0) return rc;
    if (int rc = CArw::GetTagValue(path, 513, offset); rc != 0) return rc;
    RandomAccessFile file;
    if (!file.Open(path)) return kCannotOpen;
    // The order matters: once offset is known to lie below the file size, the subtraction cannot
    // wrap. The test also limits the buffer allocated next to the size of the file.
    if (length == 0 || offset >= file.Size() || length > file.Size() - offset) return kWrongFormat;
    std::vector<std::uint8_t> jpeg;
    try {
        jpeg.assign(length, 0);
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }
    if (file.ReadAt(offset, jpeg.data(), length) != length) return kWrongFormat;
    int rc = CJpeg::ReadMemory(manager, image, jpeg.data(), jpeg.size(), progress, title);
    // Running out of memory keeps its own code; any other JPEG failure is reported as
    // kPreviewFailed.
    if (rc == kNoMemory) return kNoMemory;
    if (rc != kSuccess) return kPreviewFailed;
    if (ctx.version == 100 && image->GetHeight() > 55) {
        // The first camera's preview carries 27 rows above and 28 below the
        // picture.
        CImage full;
        // 27 + 28 = 55 rows are dropped. A preview of 175 rows keeps 120, the source rows 27 to
        // 146. The height test above guarantees at least one row is left.
        const int w = image->GetWidth(), h = image->GetHeight() - 55, planes = image->GetPlanes();
        CVmImage* from = image->GetVmImage();
        // The picture is cropped through a separate buffer because the same image object is
        // emptied and allocated again at the smaller size. Planes are packed one after another, so
        // row y of plane p starts at (p * h + y) * w, one byte per sample.
        std::vector<std::uint8_t> rows(std::size_t(w) * std::size_t(h) * std::size_t(planes));
        for (int p = 0; p < planes; ++p)
            for (int y = 0; y < h; ++y)
                std::copy_n(from->GetImageAdr(0, y + 27, p, false, false, nullptr), w,
                            &rows[(std::size_t(p) * std::size_t(h) + std::size_t(y)) * std::size_t(w)]);
        image->EmptyImage();
        image->SetBitsPixel(DataTypeInt8);
        image->SetSigned(false);
        image->SetWidth(w);
        image->SetHeight(h);
        image->SetPlanes(planes);
        if (!image->AllocImage(manager)) return kNoMemory;
        CVmImage* to = image->GetVmImage();
        for (int p = 0; p < planes; ++p)
            for (int y = 0; y < h; ++y)
                std::copy_n(&rows[(std::size_t(p) * std::size_t(h) + std::size_t(y)) * std::size_t(w)], w,
                            to->GetImageAdr(0, y, p, false, false, nullptr));
        image->AllocLevel();
        for (int p = 0; p < planes; ++p) (void)image->SetLevel(p, 0.0, 255.0);
    }
    image->SetOwnLevel(true);
    image->SetSaveableFormat(true);
    // The preview counts as saveable only if the process has write permission for the source file.
    image->SetSaveableFile(::access(path.c_str(), W_OK) == 0);
    (void)ReadHeader(image, path, progress, title);
    image->SetOrgFileName(path);
    image->SetOrgFileFormat(kPreviewFormat);
    image->SetSourceType(SourceTypeInt8);
    image->SetOrgPlanes(3);
    if (CArw::ReadARWHeader(path, 0, ctx) != 0) {
        // The original size is that of the raw picture, not of the smaller preview whose pixels
        // the image holds.
        image->SetOrgWidth(ctx.Width());
        image->SetOrgHeight(ctx.Height());
    }
    return kSuccess;
}

int CArwReader::IsReadable(const std::filesystem::path& path) { return CArw::IsReadable(path); }

int ReadArwByNumber(const std::shared_ptr<CVmManager>& manager, CImage* image, const std::filesystem::path& path,
                    int colorInfo, int rawType, CImage* dark, lumivex::msg::WindowHandle window, const char* caption) {
    // The number is checked before the cast, so Read never sees a RawReadType outside 0 to 2.
    if (rawType < 0 || rawType > 2) return 5;
    return CArwReader::Read(manager, image, path, colorInfo, RawReadType(rawType), dark, window, caption);
}
int ReadArwHeaderEntry(CImage* image, const std::filesystem::path& path) { return CArwReader::ReadHeader(image, path); }
int ReadArwViewEntry(const std::shared_ptr<CVmManager>& manager, CImage* image, const std::filesystem::path& path,
                     lumivex::msg::WindowHandle window, const char* caption) {
    return CArwReader::ReadViewImage(manager, image, path, window, caption);
}
int IsArwReadableEntry(const std::filesystem::path& path) { return CArwReader::IsReadable(path); }

}  // namespace lumivex::arw
