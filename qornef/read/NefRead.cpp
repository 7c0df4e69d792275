// CNef's reads: the format check, the camera-colour development, the
// general decoder with the as-shot gains and our development.
#include "qornef/Nef.h"

#include "../front/NefEntry.h"

#include "qorraw/RawDecoder.h"
#include "qorraw/RawDevelop.h"

#include "qorcim/Header.h"
#include "qorcim/LumivexException.h"
#include "qorcim/Progress.h"
#include "qorcim/VmImage.h"
#include "qorimg/ImgInformation.h"
#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"

#include "platform/RandomAccessFile.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <new>

namespace lumivex::nef {
namespace {

using namespace lumivex::raw;

constexpr const char* kFormat = "Nikon NEF";
constexpr const char* kDarkCaption = "Nikon NEF ダーク補正中...";
// CheckNef reads its switch from this section, and ReadRaw hands the same section to
// UpdateRegistry for the development settings.
constexpr const char* kSection = "Dialog\\LoadNef";
constexpr const char* kReadingCaption = "Nikon NEF 読み込み中...";
constexpr const char* kConvertingCaption = "Nikon NEF を変換中...";

// Without a window this does nothing, so callers need not test the handle.
void Send(msg::WindowHandle progress, msg::WPARAM code, msg::LPARAM arg) {
    if (progress) msg::send_message(progress, lumivex::WM_PROGRESS, code, arg);
}

std::string Lower(std::string s) {
    // The cast matters for bytes above 127: where char is signed they would be negative, and
    // tolower is undefined for such values.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The item source of one read: the caller's, or one made for it.
struct Items {
    // `source` points at the caller's object when there is one, and that object must outlive this
    // one. Otherwise it points at the object held by `own`, which is destroyed together with this
    // struct.
    explicit Items(const NefSources& s) : own(s.items ? nullptr : MakeExifItemSource()) {
        source = s.items ? s.items : own.get();
    }
    std::unique_ptr<NikonItemSource> own;
    NikonItemSource* source;
};

// Fills in the developer and the white balance source when they are null. `items` is left alone,
// because Items makes its own replacement. Read, ReadNef and ReadRaw each call this, so they also
// work when called directly with partly filled sources.
NefSources Complete(NefSources s) {
    const NefSources d = DefaultSources();
    if (!s.develop) s.develop = d.develop;
    if (!s.whiteBalance) s.whiteBalance = d.whiteBalance;
    return s;
}

void SubtractDark(CImage* image, CImage* dark, msg::WindowHandle progress) {
    DarkOptions o;
    o.caption = kDarkCaption;
    o.progress = progress;
    ProcDark(image, dark, o);
}

void OriginalSize(CImage* image, const std::filesystem::path& path) {
    int w = 0, h = 0;
    if (CDcRawImage::Read(nullptr, nullptr, path, {}, nullptr, 1, &w, &h) == kSuccess) {
        image->SetOrgWidth(w);
        image->SetOrgHeight(h);
    }
}

// The pattern of the decoded mosaic, else of the file's tags.
std::optional<BayerCFA> Pattern(CImage* image, const std::filesystem::path& path) {
    CImgInformation info;
    // The contents are lent to `info` by swapping, which avoids copying the pixels. The second
    // swap has to run before either return, or the caller would lose its image.
    info.CImage::Swap(*image);
    BayerCFA cfa = BayerCFA::NONE;
    const int found = info.GetAutoCFA(&cfa);
    info.CImage::Swap(*image);
    if (found) return cfa;
    return CImgInformation().GetAutoCFA(path);
}

}  // namespace

// Answers 1 at once unless the registry switch is on; it defaults to off. When on, it walks the
// first TIFF directory and refuses files that are not TIFF, are cut short, or name certain
// programs as their software.
int CNef::CheckNef(const std::filesystem::path& path) {
    int check = 0;
    (void)lumivex::CRegistry::Read(kSection, "CheckNef", 0, &check, lumivex::CRegistry::TYPE_BOOL);
    if (!check) return 1;
    RandomAccessFile file;
    if (!file.Open(path)) return 0;
    std::uint8_t head[8] = {};
    if (file.ReadAt(0, head, 8) != 8) return 0;
    const bool big = head[0] == 'M' && head[1] == 'M';
    if (!big && !(head[0] == 'I' && head[1] == 'I')) return 0;
    const auto u16 = [big](const std::uint8_t* p) { return big ? (p[0] << 8) | p[1] : (p[1] << 8) | p[0]; };
    // The bytes are widened to unsigned first: they would otherwise promote to int, where a top
    // byte of 128 or more shifted by 24 does not fit.
    const auto u32 = [big](const std::uint8_t* p) {
        return big ? (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3]
                   : (std::uint32_t(p[3]) << 24) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
    };
    const std::uint32_t first = u32(head + 4);
    if (first == 0 || first >= file.Size()) return 0;
    std::uint8_t b2[2] = {};
    if (file.ReadAt(first, b2, 2) != 2) return 0;
    const int n = u16(b2);
    if (n == 0) return 0;
    for (int i = 0; i < n; ++i) {
        std::uint8_t e[12] = {};
        // Entries are 12 bytes each and follow the 2-byte count. With the directory at 8, entry 2
        // starts at 8 + 2 + 24 = 34, and its value field, used below for short texts, at 42.
        if (file.ReadAt(std::uint64_t(first) + 2 + 12ull * std::uint64_t(i), e, 12) != 12) return 0;
        // Tag 305 is the TIFF software name. The first such entry decides the answer; a directory
        // without one is accepted after the loop.
        if (u16(e) != 305) continue;
        const std::uint32_t count = u32(e + 4), at = u32(e + 8);
        // A count of four bytes or fewer stands in the value field itself.
        std::string text(std::min<std::uint64_t>(count, file.Size()), '\0');
        const std::uint64_t from = count <= 4 ? std::uint64_t(first) + 2 + 12ull * std::uint64_t(i) + 8 : at;
        // Shrinks the text to the bytes actually read, so a text running past the end of the file
        // is searched only as far as it goes.
        text.resize(file.ReadAt(from, text.data(), text.size()));
        text = Lower(text);
        return text.find("nikon capture") == std::string::npos && text.find("pictureproject") == std::string::npos;
    }
    return 1;
}

int CNef::GetWBGain(const std::filesystem::path& path, BayerCFA pattern, double gains[4]) {
    return GetWBGain(*DefaultSources().whiteBalance, path, pattern, gains);
}

// The gains are set to 1.0 first and overwritten only once both the source and the pattern are
// known, so a return of 0 leaves neutral gains in the array.
int CNef::GetWBGain(NikonWbSource& source, const std::filesystem::path& path, BayerCFA pattern, double gains[4]) {
    std::fill_n(gains, 4, 1.0);
    double g[4] = {1, 1, 1, 1};  // red, blue, green 1, green 2
    if (source.Gains(path, g) != 0) return 0;
    const double r = g[0], b = g[1], g1 = g[2], g2 = g[3];
    double cells[4];
    switch (pattern) {
        // The cells run row by row through the 2x2 pattern. Green 1 is the green beside red and
        // green 2 the one beside blue, in whichever row they fall. Red 2.0, blue 1.5 and both
        // greens 1.0 give {1, 2, 1.5, 1} for GRBG.
        case BayerCFA::RGGB: cells[0] = r, cells[1] = g1, cells[2] = g2, cells[3] = b; break;
        case BayerCFA::GRBG: cells[0] = g1, cells[1] = r, cells[2] = b, cells[3] = g2; break;
        case BayerCFA::BGGR: cells[0] = b, cells[1] = g2, cells[2] = g1, cells[3] = r; break;
        case BayerCFA::GBRG: cells[0] = g2, cells[1] = b, cells[2] = r, cells[3] = g1; break;
        default: return 0;
    }
    std::copy_n(cells, 4, gains);
    return 1;
}

int CNef::Read(const ManagerPtr& manager, CImage* image, const std::filesystem::path& path, int colorInfo,
               RawReadType rawType, CImage* dark, WindowHandle progress, const char* title) {
    return Read(DefaultSources(), manager, image, path, colorInfo, rawType, dark, progress, title);
}

// Chooses between the developer of the sources, through ReadNef, and the general decoder, through
// ReadRaw. A wrong format and a failure on the first way before its header is made return without
// a Commit to the history.
int CNef::Read(const NefSources& given, const ManagerPtr& manager, CImage* image, const std::filesystem::path& path,
               int colorInfo, RawReadType rawType, CImage* dark, WindowHandle progress, const char* title) {
    if (!image) return kCannotOpen;
    const NefSources sources = Complete(given);
    OpenHistory history(image, "open_nikon", path, colorInfo, rawType, dark);
    if (!CheckNef(path)) return kWrongFormat;
    const bool bayerDark = dark && dark->IsBayerImage();
    // A Bayer dark has to be subtracted from the mosaic, and ReadNef yields finished colour or
    // grey pixels, so such a dark forces the other way. So does a request for RAW, or a
    // `colorInfo` of 0.
    if (!bayerDark && rawType != RawReadType::RAW && colorInfo) {
        int rc = ReadNef(sources, manager, image, path, rawType, progress, title);
        if (rc != kSuccess) return rc;
        if (dark) SubtractDark(image, dark, progress);
        if (!image->AllocLevel()) return kNoMemory;
        // ReadNef marks the source as 16-bit, for which the level runs to 65535.
        const double top = image->GetSourceType() == SourceTypeInt8 ? 255.0 : 65535.0;
        for (int p = 0; p < image->GetPlanes(); ++p)
            if (!image->SetLevel(p, 0.0, top)) return kNoMemory;
        image->SetDevelopmentImage(colorInfo != 0);
        image->SetOrgDevelopmentImage(colorInfo != 0);
        image->SetOwnLevel(false);
        image->SetSaveableFormat(false);
        image->SetSaveableFile(false);
        image->SetOrgFileName(path);
        image->SetOrgFileFormat(kFormat);
        image->SetOrgPlanes(image->GetPlanes());
        Items items(sources);
        rc = MakeRequiredHeader(*items.source, image, path, 0);
        return history.Commit(rc);
    }
    return history.Commit(ReadRaw(sources, manager, image, path, colorInfo, rawType, dark, progress, title));
}

int CNef::ReadNef(const NefSources& given, const ManagerPtr& manager, CImage* image, const std::filesystem::path& path,
                  RawReadType rawType, WindowHandle progress, const char* title) {
    (void)title;
    if (!image) return kCannotOpen;
    const NefSources sources = Complete(given);
    NikonDeveloped developed;
    Send(progress, lumivex::PROGRESS_BEGIN, reinterpret_cast<msg::LPARAM>(kReadingCaption));
    // Every way out closes the progress.
    struct End {
        msg::WindowHandle progress;
        ~End() { Send(progress, lumivex::PROGRESS_END, 0); }
    } end{progress};
    // Apart from running out of memory, the developer's own error codes are folded into
    // kReadFailed.
    if (const int rc = sources.develop->Develop(path, developed); rc != kSuccess)
        return rc == kNoMemory ? kNoMemory : kReadFailed;
    const int w = developed.width, h = developed.height;
    // The developer must deliver three interleaved samples per pixel; 4 by 2 pixels need 24. The
    // product is formed in size_t so that large dimensions do not overflow int, and the loops
    // below rely on this test for their indexing.
    if (w <= 0 || h <= 0 || developed.rgb.size() < std::size_t(w) * std::size_t(h) * 3) return kReadFailed;
    OriginalSize(image, path);
    const bool grey = rawType == RawReadType::GRAY;
    // The samples are stored as floats although they arrive as 16-bit integers; the source type
    // set below keeps the original depth on record.
    image->SetBitsPixel(DataTypeReal32);
    image->SetSigned(false);
    image->SetWidth(w);
    image->SetHeight(h);
    image->SetPlanes(grey ? 1 : 3);
    image->SetBscale(1.0);
    image->SetBzero(0.0);
    image->SetSourceType(SourceTypeInt16);
    try {
        if (!image->AllocImage(manager, progress, kConvertingCaption)) return kNoMemory;
        CVmImage* store = image->GetVmImage();
        // Starts at a value no percentage can have, so the first row reports even when it stands
        // at 0. After that a message goes out only when the number changes: with 2000 rows, row 0
        // sends 0 and row 19 sends 1.
        int shown = -1;
        for (int y = 0; y < h; ++y) {
            if (const int percent = (y + 1) * 100 / h; percent != shown)
                Send(progress, lumivex::PROGRESS_POS, shown = percent);
            const std::uint16_t* in = &developed.rgb[std::size_t(y) * std::size_t(w) * 3];
            if (grey) {
                auto* out = reinterpret_cast<float*>(store->GetImageAdr(0, y, 0, false, false, nullptr));
                // The weights add up to 1, so grey keeps the range of the input: 1000, 2000 and
                // 500 give 299 + 1174 + 57 = 1530.
                for (int x = 0; x < w; ++x)
                    out[x] = float(0.299 * in[3 * x] + 0.587 * in[3 * x + 1] + 0.114 * in[3 * x + 2]);
            } else {
                for (int p = 0; p < 3; ++p) {
                    // Takes every third sample, starting at p, so the interleaved input ends up as
                    // separate planes in the same channel order.
                    auto* out = reinterpret_cast<float*>(store->GetImageAdr(0, y, p, false, false, nullptr));
                    for (int x = 0; x < w; ++x) out[x] = float(in[3 * x + p]);
                }
            }
        }
    } catch (const std::bad_alloc&) {
        // Discards the partly converted picture before reporting the failure.
        image->EmptyImage();
        return kNoMemory;
    } catch (const CVmManagerException&) {
        image->EmptyImage();
        return kNoMemory;
    }
    return kSuccess;
}

// Decodes the mosaic, then builds the header, finds the pattern and stores the as-shot gains
// before handing over to DevelopMosaic. The order matters: the gains need the pattern to be laid
// out and the header to be stored in.
int CNef::ReadRaw(const NefSources& given, const ManagerPtr& manager, CImage* image, const std::filesystem::path& path,
                  int colorInfo, RawReadType rawType, CImage* dark, WindowHandle progress, const char* title) {
    (void)title;
    if (!image) return kCannotOpen;
    const NefSources sources = Complete(given);
    int rc = CDcRawImage::Read(manager, image, path, progress, kFormat);
    if (rc != kSuccess) return rc;
    image->SetDevelopmentImage(colorInfo != 0);
    image->SetOrgDevelopmentImage(colorInfo != 0);
    if (!image->AllocLevel()) return kNoMemory;
    // The source type serves as a number of bits, and the top level is the greatest value they
    // hold: 12 gives 4095 and 14 gives 16383. The clamp keeps the exponent from 0 to 62.
    const double top = std::ldexp(1.0, std::clamp(int(image->GetSourceType()), 0, 62)) - 1.0;
    for (int p = 0; p < image->GetPlanes(); ++p) (void)image->SetLevel(p, 0.0, top);
    image->SetOwnLevel(false);
    image->SetSaveableFormat(false);
    image->SetSaveableFile(false);
    image->SetOrgFileName(path);
    image->SetOrgFileFormat(kFormat);
    image->SetOrgPlanes(image->GetPlanes());
    image->SetBscale(1.0);
    image->SetBzero(0.0);
    image->SetSigned(false);
    {
        Items items(sources);
        if ((rc = MakeRequiredHeader(*items.source, image, path, 0)) != kSuccess) return rc;
    }
    const auto pattern = Pattern(image, path);
    // Without a known pattern neither the gains nor the development can assign colours to the
    // cells, so the read ends here even though the decoding succeeded.
    if (!pattern || *pattern == BayerCFA::NONE) return kWrongFormat;
    double gains[4];
    // Missing gains are not an error: the header is left without them and the read goes on.
    if (GetWBGain(*sources.whiteBalance, path, *pattern, gains)) {
        if (CHeader* h = image->GetHeader()) {
            // Halves the last cell of the 2x2 pattern, whichever colour that is, and has to happen
            // before the gains are stored. The whole name must match, so "NIKON D1X" is not
            // affected.
            if (Lower(h->GetCameraModel()) == "nikon d1") gains[3] /= 2;
            h->SetWBShootingGainBayer(gains);
            h->SetWBShootingGain(1);
        }
    }
    image->SetBayerImage(true);
    image->SetOrgBayerImage(true);
    // A RAW request stops at the mosaic, with the dark subtracted here. On the other way the dark
    // is passed on unsubtracted through `in`.
    if (rawType == RawReadType::RAW) {
        if (dark) SubtractDark(image, dark, progress);
        return kSuccess;
    }
    MosaicDevelopInput in;
    in.image = image;
    in.path = path;
    in.reader = MosaicReader::Nikon;
    in.colorInfo = colorInfo;
    in.rawType = rawType;
    in.dark = dark;
    in.progress = progress;
    in.darkCaption = kDarkCaption;
    const SettingsSection where{kSection, false};
    // This callback and the next hold references to locals and parameters of this function. They
    // are valid until DevelopMosaic returns and must not be kept longer.
    in.updateRegistry = [&where](int save, tagImgRawToRgb_InterfaceDevParam* s) { UpdateRegistry(where, save, s); };
    // Asks for the embedded preview first and passes no window, so this inner read does not send
    // progress to the caller's.
    in.readViewImage = [&](CZylImage* preview) { return ReadViewImage(manager, preview, path, {}, nullptr, 1); };
    return DevelopMosaic(in);
}

// Runs the format check first, so a refused file does not reach the raw decoder's probe.
int CNef::IsReadable(const std::filesystem::path& path) {
    if (!CheckNef(path)) return 0;
    return ProbeRawFile(path, nullptr) == kSuccess ? 1 : 0;
}

int ReadNefByNumber(const std::shared_ptr<CVmManager>& manager, CImage* image, const std::filesystem::path& path,
                    int colorInfo, int rawType, CImage* dark, lumivex::msg::WindowHandle window, const char* caption) {
    // The number is tested before the cast, since RawReadType has to be one of the values 0 to 2;
    // others return 5 without touching the image.
    if (rawType < 0 || rawType > 2) return 5;
    return CNef::Read(manager, image, path, colorInfo, RawReadType(rawType), dark, window, caption);
}
int ReadNefHeaderEntry(CImage* image, const std::filesystem::path& path) { return CNef::ReadHeader(image, path); }
int ReadNefViewEntry(const std::shared_ptr<CVmManager>& manager, CImage* image, const std::filesystem::path& path,
                     lumivex::msg::WindowHandle window, const char* caption) {
    return CNef::ReadViewImage(manager, image, path, window, caption);
}
int IsNefReadableEntry(const std::filesystem::path& path) { return CNef::IsReadable(path); }

}  // namespace lumivex::nef
