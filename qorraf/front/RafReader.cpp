// CRaf: the model check, the component type, the original size, the read by
// component type, the header and the embedded previews.
#include "qorraf/Raf.h"
#include "qorraf/RafContainer.h"

#include "../decode/RafInternal.h"

#include "qorraw/RawFrame.h"

#include "qorcim/Header.h"
#include "qorcim/LumivexException.h"
#include "qorcim/VmImage.h"
#include "qorexf/Exif.h"
#include "qorimg/ZylImage.h"
#include "qorjpg/Jpeg.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

namespace {

using namespace lumivex::raw;

// The class of the last file checked, for the callers that read it after
// their own check.
std::atomic<int> g_modelClass{0};

// Names are compared whole and case-sensitively, so the spacing matters: "GFX 50S" has a space and
// "GFX50S II" has none before the 50. "GFX50S" alone matches nothing.
constexpr const char* kGfx[] = {"GFX 50S", "GFX50S II", "GFX100", "GFX100S", "GFX100 II", "GFX100S II"};
constexpr const char* kX[] = {"X-A1", "X-A2", "X-A3", "X-A5", "X-A7", "X-A10", "X-T100"};

// Uses equality, not a prefix test, so "X-A1" does not claim "X-A10"; each needs its own entry.
bool Listed(const std::string& model, const char* const* names, std::size_t n) {
    return std::any_of(names, names + n, [&](const char* name) { return model == name; });
}

// An 8-bit preview of one or three planes as three planes (a grey one
// copied into all three), or as floats of its own planes.
int Reshape(const CRaf::ManagerPtr& vm, CImage* image, bool asFloat) {
    const int w = image->GetWidth(), h = image->GetHeight(), planes = image->GetPlanes();
    // The copy below takes one byte per sample and a plane count of 1 or 3, so other layouts are
    // refused before anything is changed.
    if (image->GetBitsPixel() != DataTypeInt8 || (planes != 1 && planes != 3)) return kPreviewFailed;
    if (!asFloat && planes == 3) return kSuccess;
    const int outPlanes = asFloat ? planes : 3;
    std::vector<std::uint8_t> rows;
    try {
        // The samples must leave the image first, because its storage is emptied and allocated
        // again in another shape.
        rows.resize(std::size_t(w) * std::size_t(h) * std::size_t(planes));
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }
    CVmImage* from = image->GetVmImage();
    for (int p = 0; p < planes; ++p)
        for (int y = 0; y < h; ++y)
            std::copy_n(from->GetImageAdr(0, y, p, false, false, nullptr), w,
                        &rows[(std::size_t(p) * std::size_t(h) + std::size_t(y)) * std::size_t(w)]);
    // Just the sample type and plane count are set again afterwards; the new allocation relies on
    // width and height staying in place.
    image->EmptyImage();
    image->SetBitsPixel(asFloat ? DataTypeReal32 : DataTypeInt8);
    image->SetPlanes(outPlanes);
    try {
        if (!image->AllocImage(vm)) return kNoMemory;
        CVmImage* to = image->GetVmImage();
        for (int p = 0; p < outPlanes; ++p) {
            // A grey source feeds every output plane from plane 0. For three planes of 32 x 24,
            // plane 2 row 1 starts at (2 x 24 + 1) x 32 = 1568 in the buffer.
            const int src = planes == 1 ? 0 : p;
            for (int y = 0; y < h; ++y) {
                const std::uint8_t* in = &rows[(std::size_t(src) * std::size_t(h) + std::size_t(y)) * std::size_t(w)];
                std::uint8_t* out = to->GetImageAdr(0, y, p, false, false, nullptr);
                if (asFloat) {
                    auto* f = reinterpret_cast<float*>(out);
                    for (int x = 0; x < w; ++x) f[x] = float(in[x]);
                } else {
                    std::copy_n(in, w, out);
                }
            }
        }
    } catch (const std::bad_alloc&) {
        image->EmptyImage();
        return kNoMemory;
    } catch (const lumivex::CVmManagerException&) {
        image->EmptyImage();
        return kNoMemory;
    }
    return kSuccess;
}

// Running out of memory keeps its own code, while every other decoder failure becomes
// kPreviewFailed. Reshape then gives the planes or floats the caller asked for.
int DecodeJpeg(const CRaf::ManagerPtr& vm, CImage* image, const std::string& jpeg, bool asFloat,
               CRaf::WindowHandle progress, const char* title) {
    const int rc =
        CJpeg::ReadMemory(vm, image, reinterpret_cast<const std::uint8_t*>(jpeg.data()), jpeg.size(), progress, title);
    if (rc == kNoMemory) return kNoMemory;
    if (rc != kSuccess) return kPreviewFailed;
    return Reshape(vm, image, asFloat);
}

}  // namespace

// The three FinePix names match as prefixes, the listed names as a whole. The raw length then
// splits each FinePix model in two: "FinePixS2Pro" with 0xC4F000 is CLASS_S2PRO, with 0xC4F001
// CLASS_S2PRO_OTHER. Only the first 15 characters count.
int CRaf::ClassifyModel(const std::string& text, std::uint32_t rawLength) {
    const std::string model = text.substr(0, std::min<std::size_t>(text.size(), 15));
    int c = CLASS_NONE;
    if (model.rfind("FinePixS2Pro", 0) == 0)
        c = rawLength == 0xC4F000 ? CLASS_S2PRO : CLASS_S2PRO_OTHER;
    else if (model.rfind("FinePix S3Pro", 0) == 0)
        c = rawLength == 0xBFC800 ? CLASS_S3PRO : CLASS_S3PRO_OTHER;
    else if (model.rfind("FinePix S5Pro", 0) == 0)
        c = rawLength == 0xBFC800 ? CLASS_S5PRO : CLASS_S5PRO_OTHER;
    else if (Listed(model, kGfx, std::size(kGfx)))
        c = CLASS_GFX;
    else if (Listed(model, kX, std::size(kX)))
        c = CLASS_X;
    return c;
}

// Besides answering 0 or 1, this records the class that LastModelClass returns. A file that opens
// but is not recognised sets it to CLASS_NONE; a file that does not open changes neither the
// record nor the caller's modelClass.
int CRaf::CheckRAF(const std::filesystem::path& path, int* modelClass) {
    lumivex::RandomAccessFile file;
    if (!file.Open(path)) return 0;
    char head[15] = {}, model[16] = {};
    unsigned char length[4] = {};
    int c = CLASS_NONE;
    // The buffers start as zeros, so a file that ends before offset 28 or 104 gives an empty model
    // or a zero length.
    if (file.ReadAt(0, head, 15) == 15 && std::memcmp(head, "FUJIFILMCCD-RAW", 15) == 0) {
        (void)file.ReadAt(28, model, 15);
        (void)file.ReadAt(104, length, 4);
        // The length is stored high byte first: 00 C4 F0 00 becomes 0xC4F000.
        const std::uint32_t rawLength = (std::uint32_t(length[0]) << 24) | (std::uint32_t(length[1]) << 16) |
                                        (std::uint32_t(length[2]) << 8) | length[3];
        // A model that only contains a listed name is no listed model.
        c = ClassifyModel(std::string(model, ::strnlen(model, 15)), rawLength);
    }
    g_modelClass = c;
    if (modelClass) *modelClass = c;
    return c != CLASS_NONE ? 1 : 0;
}

// The value is shared by the whole process. It belongs to whichever file was checked last, on any
// thread, so check your own file just before relying on it.
int CRaf::LastModelClass() noexcept { return g_modelClass; }

// Narrower than CheckRAF: a FinePix body with another raw length is recognised but not readable.
int CRaf::IsReadable(const std::filesystem::path& path) {
    int c = 0;
    if (!CheckRAF(path, &c)) return 0;
    return c == CLASS_S2PRO_OTHER || c == CLASS_S3PRO_OTHER || c == CLASS_S5PRO_OTHER ? 0 : 1;
}

// Only bits 2 and 3 of each byte count, and all four bytes must agree on them. The bytes F9 0B 08
// 38 all mask to 8 and give Bayer, while 8 8 12 8 gives unknown. A common value of 4 has no type
// either.
CRaf::ComponentType CRaf::ComponentOfLayout(const std::uint8_t b[4]) noexcept {
    const int v = b[0] & 0x0C;
    for (int i = 1; i < 4; ++i)
        if ((b[i] & 0x0C) != v) return COMPONENT_UNKNOWN;
    switch (v) {
        case 0: return COMPONENT_SUPERCCD;
        case 8: return COMPONENT_BAYER;
        case 12: return COMPONENT_XTRANS;
        default: return COMPONENT_UNKNOWN;
    }
}

CRaf::ComponentType CRaf::GetComponentType(const std::filesystem::path& path) {
    auto file = fujifilm::RAFFile::Open(path);
    if (!file) return COMPONENT_UNKNOWN;
    const auto layout = file->LayoutBytes();
    if (!layout) return COMPONENT_UNKNOWN;
    return ComponentOfLayout(layout->data());
}

// The class comes from LastModelClass and not from the path, so CheckRAF must have run on this
// same file first. FinePix classes get fixed sizes without opening the file; GFX and X bodies are
// looked up in its playback parameters.
int CRaf::GetOrgImageWidthAndHeight(CImage* image, const std::filesystem::path& path) {
    if (!image) return kWrongFormat;
    switch (LastModelClass()) {
        case CLASS_S2PRO:
        case CLASS_S2PRO_OTHER:
            image->SetOrgWidth(4384);
            image->SetOrgHeight(2944);
            return kSuccess;
        case CLASS_S3PRO:
        case CLASS_S3PRO_OTHER:
        case CLASS_S5PRO:
        case CLASS_S5PRO_OTHER:
            image->SetOrgWidth(4256);
            image->SetOrgHeight(2848);
            return kSuccess;
        case CLASS_GFX:
        case CLASS_X: {
            std::error_code ec;
            if (!std::filesystem::exists(path, ec)) return kWrongFormat;
            auto file = fujifilm::RAFFile::Open(path);
            if (!file) return kWrongFormat;
            const auto list = file->ReadPlayback();
            // No parameter list is not an error: the image keeps the original size it already had.
            if (!list) return kSuccess;
            const auto size = fujifilm::FindParameter(*list, 0x111);
            if (size && size->size == 4 && size->data.size() == 4) {
                const auto* d = reinterpret_cast<const unsigned char*>(size->data.data());
                // Height comes before width, each high byte first: 00 02 13 58 means height 2 and
                // width 4952.
                image->SetOrgHeight((d[0] << 8) | d[1]);
                image->SetOrgWidth((d[2] << 8) | d[3]);
            }
            return kSuccess;
        }
        default: return kWrongFormat;
    }
}

// Chooses the reader by the file's layout bytes, not by its model name, and leaves the last model
// class unconsulted here. All outcomes leave through Commit, which gets the return code, so a
// refused read is not recorded as an opening.
int CRaf::Read(const ManagerPtr& vm, CImage* image, const std::filesystem::path& path, int colorAuto,
               RawReadType rawType, int direction, CImage* dark, WindowHandle progress, const char* title) {
    if (!image) return kCannotOpen;
    OpenHistory history(
        image, "open_fujifilm", path, colorAuto, rawType, dark,
        [direction](lumivex::ImageParameters& p) { lumivex::raf::SetDirectionParameter(p, direction); });
    int rc = kWrongFormat;
    switch (GetComponentType(path)) {
        case COMPONENT_BAYER:
            rc = Read_Bayer(vm, image, path, colorAuto, rawType, direction, dark, progress, title);
            break;
        case COMPONENT_SUPERCCD:
            rc = Read_SuperCCD(vm, image, path, colorAuto, rawType, direction, dark, progress, title);
            break;
        case COMPONENT_XTRANS:
            rc = Read_XTrans(vm, image, path, colorAuto, rawType, direction, dark, progress, title);
            break;
        default: break;
    }
    return history.Commit(rc);
}

// Sends the three FinePix classes of known raw length to their own readers and everything else to
// Read. CheckRAF also leaves the class that ReadRafImage looks up afterwards.
int CRaf::ReadAnyBody(const ManagerPtr& vm, CImage* image, const std::filesystem::path& path, int colorAuto,
                      RawReadType rawType, int direction, CImage* dark, WindowHandle progress, const char* title) {
    if (!image) return kCannotOpen;
    int c = 0;
    (void)CheckRAF(path, &c);
    // This leaves before the history below is set up, because Read records the opening itself. A
    // file that cannot be opened keeps c at 0 and goes the same way.
    if (c != CLASS_S2PRO && c != CLASS_S3PRO && c != CLASS_S5PRO)
        return Read(vm, image, path, colorAuto, rawType, direction, dark, progress, title);
    OpenHistory history(
        image, "open_fujifilm", path, colorAuto, rawType, dark,
        [direction](lumivex::ImageParameters& p) { lumivex::raf::SetDirectionParameter(p, direction); });
    int rc = kWrongFormat;
    if (c == CLASS_S2PRO) {
        rc = ReadRafImage(vm, image, path, colorAuto, rawType, direction, dark, progress, title);
    } else {
        rc = ReadMainSDK(vm, image, path, rawType, progress, title);
        // The helper has already developed the picture, so the dark frame is taken from its planes
        // and not from the raw samples.
        if (rc == kSuccess && dark) {
            DarkOptions o;
            o.caption = kExpanding;
            o.progress = progress;
            ProcDark(image, dark, o);
        }
        if (rc == kSuccess) {
            image->SetOrgFileName(path);
            image->SetOrgFileFormat(kFormat);
            image->SetOrgPlanes(image->GetPlanes());
            image->SetDevelopmentImage(true);
            image->SetOrgDevelopmentImage(true);
        }
    }
    return history.Commit(rc);
}

int CRaf::Read_XTrans(const ManagerPtr&, CImage*, const std::filesystem::path&, int, RawReadType, int, CImage*,
                      WindowHandle, const char*) {
    return kWrongFormat;
}

int CRaf::Read_SuperCCD(const ManagerPtr&, CImage*, const std::filesystem::path&, int, RawReadType, int, CImage*,
                        WindowHandle, const char*) {
    return kWrongFormat;
}

// CheckRAF comes first because the size lookup depends on the class it records. Exif values win;
// the maker and model are filled in only where Exif left them empty.
int CRaf::ReadHeader(CImage* image, const std::filesystem::path& path, WindowHandle, const char*) {
    if (!image) return kCannotOpen;
    int c = 0;
    if (!CheckRAF(path, &c) || c == CLASS_NONE) return kWrongFormat;
    if (GetOrgImageWidthAndHeight(image, path) != kSuccess) return kWrongFormat;
    (void)CExif::ExifRead(image, path, 0);
    // The camera is named in the file's own header as well: a file whose
    // preview carries no Exif still tells its pattern by model.
    if (CHeader* h = image->GetHeader()) {
        if (h->GetCameraMaker().empty()) h->SetCameraMaker("FUJIFILM");
        if (h->GetCameraModel().empty()) {
            if (auto file = fujifilm::RAFFile::Open(path)) h->SetCameraModel(file->Model());
        }
    }
    return kSuccess;
}

// GFX, X and S2 Pro files carry a JPEG to decode, while the S3 and S5 Pro previews come from the
// helper. The remaining classes are refused before a helper could start.
int CRaf::ReadViewImage(const ManagerPtr& vm, CImage* image, const std::filesystem::path& path, WindowHandle progress,
                        const char* title) {
    if (!image) return kCannotOpen;
    int c = 0;
    if (!CheckRAF(path, &c)) return kWrongFormat;
    if (GetOrgImageWidthAndHeight(image, path) != kSuccess) return kWrongFormat;
    int rc = kWrongFormat;
    ImageSourceType source = SourceTypeInt8;
    switch (c) {
        case CLASS_S2PRO:
        case CLASS_GFX:
        case CLASS_X: {
            auto file = fujifilm::RAFFile::Open(path);
            if (!file) return c == CLASS_S2PRO ? kCannotOpen : kWrongFormat;
            const std::string jpeg = file->ReadBytes(file->jpegOffset, file->jpegLength);
            if (jpeg.empty()) return kWrongFormat;
            // S2 Pro previews stay 8-bit with three planes. GFX and X previews become floats that
            // still hold 0 to 255, which is why the level set below suits both.
            const bool asFloat = c != CLASS_S2PRO;
            rc = DecodeJpeg(vm, image, jpeg, asFloat, progress, title);
            if (asFloat) {
                source = SourceTypeInt24;
                // These stand unless the ReadHeader call below finds parameter 0x111 and puts the
                // recorded size in their place.
                image->SetOrgWidth(image->GetWidth());
                image->SetOrgHeight(image->GetHeight());
            }
            break;
        }
        case CLASS_S3PRO:
        case CLASS_S5PRO: rc = ReadPreviewSDK(vm, image, path, progress, title); break;
        default: return kWrongFormat;
    }
    if (rc != kSuccess) return rc;
    image->AllocLevel();
    for (int p = 0; p < image->GetPlanes(); ++p) (void)image->SetLevel(p, 0.0, 255.0);
    image->SetOwnLevel(true);
    image->SetSaveableFormat(true);
    image->SetSaveableFile(::access(path.c_str(), W_OK) == 0);
    // Set after decoding because the preview readers put their own source type on the image.
    image->SetSourceType(source);
    (void)ReadHeader(image, path, progress, title);
    image->SetOrgFileName(path);
    image->SetOrgFileFormat(kPreviewFormat);
    image->SetOrgPlanes(3);
    return kSuccess;
}

namespace lumivex::raf {

// The range is tested before the cast, so no number outside the three raw types reaches Read as an
// enum value.
int ReadRafByNumber(const std::shared_ptr<CVmManager>& manager, CImage* image, const std::filesystem::path& path,
                    int colorAuto, int rawType, int direction, CImage* dark, lumivex::msg::WindowHandle window,
                    const char* caption) {
    if (rawType < 0 || rawType > 2) return 5;
    return CRaf::Read(manager, image, path, colorAuto, RawReadType(rawType), direction, dark, window, caption);
}
int ReadRafHeaderEntry(CImage* image, const std::filesystem::path& path, lumivex::msg::WindowHandle window,
                       const char* caption) {
    return CRaf::ReadHeader(image, path, window, caption);
}
int ReadRafViewEntry(const std::shared_ptr<CVmManager>& manager, CImage* image, const std::filesystem::path& path,
                     lumivex::msg::WindowHandle window, const char* caption) {
    return CRaf::ReadViewImage(manager, image, path, window, caption);
}
int IsRafReadableEntry(const std::filesystem::path& path) { return CRaf::IsReadable(path); }
int RafComponentEntry(const std::filesystem::path& path) { return int(CRaf::GetComponentType(path)); }

}  // namespace lumivex::raf
