// The SER reader: header, geometry checks, frames, trailer stamps and the
// information lines.
#include "qormov/Ser.h"

#include "qormov/MovieFrameCards.h"

#include "platform/ImageBytes.h"
#include "qorcim/Header.h"
#include "qorcim/LumivexException.h"
#include "qorcim/VmImage.h"
#include "qorcim/VmManager.h"
#include "qorimg/ImgBayerToRgb.h"

#include <HalideBuffer.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "ser_uint16_normal_float.h"
#include "ser_uint16_reverse_float.h"
#include "ser_uint8_float.h"

namespace {

constexpr char kSerId[] = "LUCAM-RECORDER";

// Reads exactly `n` bytes at `offset`; false on a short read or error.
bool ReadAt(int fd, std::int64_t offset, void* buffer, std::int64_t n) {
    auto* p = static_cast<std::uint8_t*>(buffer);
    while (n > 0) {
        const ssize_t got = ::pread(fd, p, static_cast<std::size_t>(n), static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        p += got;
        offset += got;
        n -= got;
    }
    return true;
}

std::int32_t Int32At(const std::uint8_t* b) {
    return static_cast<std::int32_t>(std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
                                     std::uint32_t(b[3]) << 24);
}

std::int64_t Int64At(const std::uint8_t* b) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | b[i];
    return static_cast<std::int64_t>(v);
}

int PlanesOf(std::int32_t colorId) {
    switch (colorId) {
        case 0:
        case 8:
        case 9:
        case 10:
        case 11:
        case 16:
        case 17:
        case 18:
        case 19: return 1;
        case 100:
        case 101: return 3;
        default: return -1;
    }
}

bool IsBayerId(std::int32_t colorId) { return (colorId >= 8 && colorId <= 11) || (colorId >= 16 && colorId <= 19); }

const char* ColorText(std::int32_t colorId) {
    switch (colorId) {
        case 0: return "モノクロ";
        case 8: return "ベイヤー配列(RGGB)";
        case 9: return "ベイヤー配列(GRBG)";
        case 10: return "ベイヤー配列(GBRG)";
        case 11: return "ベイヤー配列(BGGR)";
        case 16: return "ベイヤー配列(CYYM)";
        case 17: return "ベイヤー配列(YCMY)";
        case 18: return "ベイヤー配列(YMCY)";
        case 19: return "ベイヤー配列(MYYC)";
        case 100: return "カラー(RGB)";
        case 101: return "カラー(BGR)";
        default: return "不明";
    }
}

ImageSourceType SourceTypeOfBits(int bits) {
    switch (bits) {
        case 1: return SourceTypeBinary;
        case 2: return SourceTypeInt2;
        case 4: return SourceTypeInt4;
        case 8: return SourceTypeInt8;
        case 12: return SourceTypeInt12;
        case 14: return SourceTypeInt14;
        case 16: return SourceTypeInt16;
        // Bit counts the image library has no source type for keep the one of
        // their sample size.
        default: return bits < 8 ? SourceTypeInt8 : SourceTypeInt16;
    }
}

std::string TrimmedText(const char* text) {
    std::string s(text);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

// Days from 0001-01-01 to a proleptic Gregorian date's civil fields.
void CivilFromDays(std::int64_t days, int* year, int* month, int* day) {
    // Shift to days since 0000-03-01 (0001-01-01 is day 306 of that count).
    std::int64_t z = days + 306;
    const std::int64_t era = z / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    *year = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
    *month = m;
    *day = d;
}

}  // namespace

bool SerTicksToCalendar(std::int64_t ticks, SerCalendarTime* out) {
    if (!out || ticks < 0) return false;
    constexpr std::int64_t kPerSecond = 10'000'000;
    constexpr std::int64_t kPerDay = 86'400 * kPerSecond;
    const std::int64_t days = ticks / kPerDay;
    const std::int64_t inDay = ticks % kPerDay;
    CivilFromDays(days, &out->year, &out->month, &out->day);
    // 0001-01-01 was a Monday.
    out->dayOfWeek = static_cast<int>((days + 1) % 7);
    const std::int64_t seconds = inDay / kPerSecond;
    out->hour = static_cast<int>(seconds / 3600);
    out->minute = static_cast<int>(seconds / 60 % 60);
    out->second = static_cast<int>(seconds % 60);
    out->remainder = static_cast<std::int32_t>(inDay % kPerSecond);
    out->millisecond = out->remainder / 10'000;
    return true;
}

CSer::~CSer() { Close(); }

void CSer::Close() {
    if (m_Fd >= 0) ::close(m_Fd);
    m_Fd = -1;
    m_Path.clear();
    m_bIsSer = 0;
    m_bTrailer = 0;
    m_bTrailerKnown = 0;
    m_Header = SerHeader{};
    m_FileBytes = 0;
    m_FrameBytes = 0;
    m_bReadable = false;
}

int CSer::Open(const std::filesystem::path& path) {
    Close();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return 0;
    }
    // Whatever a short file does not supply stays zero.
    std::uint8_t raw[kHeaderBytes] = {};
    std::int64_t got = 0;
    while (got < kHeaderBytes) {
        const ssize_t n = ::pread(fd, raw + got, static_cast<std::size_t>(kHeaderBytes - got), got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += n;
    }
    if (std::memcmp(raw, kSerId, 14) != 0) {
        ::close(fd);
        return 0;
    }
    m_Fd = fd;
    m_Path = path;
    m_bIsSer = 1;
    m_FileBytes = st.st_size;
    SerHeader& h = m_Header;
    std::memcpy(h.fileId, raw, 14);
    h.luId = Int32At(raw + 14);
    h.colorId = Int32At(raw + 18);
    h.littleEndian = Int32At(raw + 22);
    h.imageWidth = Int32At(raw + 26);
    h.imageHeight = Int32At(raw + 30);
    h.pixelDepthPerPlane = Int32At(raw + 34);
    h.frameCount = Int32At(raw + 38);
    std::memcpy(h.observer, raw + 42, 40);
    std::memcpy(h.instrument, raw + 82, 40);
    std::memcpy(h.telescope, raw + 122, 40);
    h.dateTime = Int64At(raw + 162);
    h.dateTimeUtc = Int64At(raw + 170);

    // The frame geometry, checked once in 64 bits.
    const int planes = PlanesOf(h.colorId);
    const int bits = h.pixelDepthPerPlane;
    const int sample = bits >= 1 && bits <= 8 ? 1 : (bits >= 9 && bits <= 16 ? 2 : 0);
    const lumivex::ImageBytes frame =
        lumivex::CheckedImageBytes(h.imageWidth, h.imageHeight, planes, sample, lumivex::kUnknownSourceBytes);
    m_bReadable = planes > 0 && sample > 0 && h.imageWidth > 0 && h.imageHeight > 0 && frame.sized() &&
                  frame.bytes <= (std::int64_t(1) << 40);
    m_FrameBytes = m_bReadable ? frame.bytes : 0;

    // The trailer, only for a frame size above 0 and a count that fits.
    if (m_FrameBytes > 0 && h.frameCount > 0) {
        std::int64_t frames = 0, stamps = 0, all = 0;
        if (!__builtin_mul_overflow(std::int64_t(h.frameCount), m_FrameBytes, &frames) &&
            !__builtin_mul_overflow(std::int64_t(h.frameCount), std::int64_t(8), &stamps) &&
            !__builtin_add_overflow(frames, stamps, &all) && all <= INT64_MAX - kHeaderBytes)
            m_bTrailer = m_FileBytes > kHeaderBytes + frames && m_FileBytes == kHeaderBytes + all;
    }
    m_bTrailerKnown = 1;
    return 1;
}

int CSer::GetPlaneCount() const { return m_bIsSer ? PlanesOf(m_Header.colorId) : -1; }

int CSer::GetBayerPattern(CFAPattern* pattern) const {
    if (!m_bIsSer) return -1;
    if (!IsBayerId(m_Header.colorId)) return 0;
    if (pattern) {
        switch (m_Header.colorId) {
            case 8: *pattern = CFAPattern::RGGB; break;
            case 9: *pattern = CFAPattern::GRBG; break;
            case 10: *pattern = CFAPattern::GBRG; break;
            case 11: *pattern = CFAPattern::BGGR; break;
            default: *pattern = CFAPattern::NONE; break;
        }
    }
    return 1;
}

std::int64_t CSer::GetFrameSize() const { return m_bIsSer ? m_FrameBytes : 0; }

int CSer::GetFrameTime(int index, std::int64_t* ticks, SerCalendarTime* time) const {
    if (!m_bIsSer || index < 0 || index >= m_Header.frameCount || (!ticks && !time) || !m_bTrailer) return 0;
    // The trailer's presence proves the offsets fit in 64 bits.
    const std::int64_t at = kHeaderBytes + std::int64_t(m_Header.frameCount) * m_FrameBytes + 8 * std::int64_t(index);
    std::uint8_t raw[8];
    if (!ReadAt(m_Fd, at, raw, 8)) return 0;
    const std::int64_t value = Int64At(raw);
    if (ticks) *ticks = value;
    if (time) {
        *time = SerCalendarTime{};
        (void)SerTicksToCalendar(value, time);
    }
    return 1;
}

int CSer::GetFrameInterval(double* seconds) const {
    if (!seconds) return 0;
    *seconds = 0.0;
    if (!m_bIsSer || m_Header.frameCount < 1) return 0;
    std::int64_t first = 0, last = 0;
    if (!GetFrameTime(0, &first, nullptr) || !GetFrameTime(m_Header.frameCount - 1, &last, nullptr)) return 0;
    // Signed: stamps that run backwards give no interval.
    std::int64_t span = 0;
    if (__builtin_sub_overflow(last, first, &span) || span < 0) return 0;
    const double s = static_cast<double>(span) * 1e-7;
    *seconds = m_Header.frameCount == 1 ? s : s / (m_Header.frameCount - 1);
    return 1;
}

namespace {

// An emptied float image of the given shape, allocated through `manager`.
// What CImage::Empty clears beside the pixels; the cull reset is protected
// and reached through a pointer to the member.
struct EmptyButPixels : CImage {
    static void Run(CImage* image) {
        if (CHeader* header = image->GetHeader()) header->DeleteAll(std::string());
        (image->*&EmptyButPixels::DeleteHistogramCull)();
        if (image->History()) image->History()->clear();
        image->AllocLevel();
    }
};

// Gives the image its description for the frame and pixel memory of that
// shape. A store of the same shape in the same manager (the previous frame
// read into this image) is kept, since every pixel is written again: a
// stream of frames then costs no allocation per frame.
bool Prepare(const std::shared_ptr<CVmManager>& manager, CImage* image, int planes, int width, int height) {
    const CVmImage* store = image->GetVmImage();
    const bool keep = store && image->GetBitsPixel() == DataTypeReal32 && store->GetBytesPixel() == 4 &&
                      store->GetWidth() == width && store->GetHeight() == height && store->GetPlanes() == planes &&
                      image->VmManager() == manager;
    if (keep) {
        EmptyButPixels::Run(image);
    } else if (!image->IsEmpty()) {
        image->Empty();
    }
    // Nothing of what the image held before (another file's scale, flags or
    // header facts) describes this frame.
    image->ResetReadFacts();
    image->SetPlanes(planes);
    image->SetBitsPixel(DataTypeReal32);
    image->SetSigned(false);
    image->SetWidth(width);
    image->SetHeight(height);
    image->SetBscale(1.0);
    image->SetBzero(0.0);
    image->SetOrgWidth(width);
    image->SetOrgHeight(height);
    image->SetOrgPlanes(planes);
    return keep || image->AllocImage(manager);
}

// The layout of a mosaic whose origin lies at (left, top) of a frame of
// layout `cfa`; NONE for layouts without a phase.
BayerCFA PatternAt(CFAPattern cfa, int left, int top) {
    int column = 0, row = 0;
    switch (cfa) {
        case CFAPattern::RGGB: break;
        case CFAPattern::GRBG: column = 1; break;
        case CFAPattern::BGGR: column = row = 1; break;
        case CFAPattern::GBRG: row = 1; break;
        default: return BayerCFA::NONE;
    }
    const int p = (column + left) & 1, q = (row + top) & 1;
    if (p == 0) return q == 0 ? BayerCFA::RGGB : BayerCFA::GBRG;
    return q == 0 ? BayerCFA::GRBG : BayerCFA::BGGR;
}

}  // namespace

int CSer::ReadFrame(const std::shared_ptr<CVmManager>& manager, CImage* image, int index, bool develop,
                    double* frameSeconds, const SerRect* rect, const std::string& orgName, bool addCards) const {
    if (frameSeconds) *frameSeconds = 0.0;
    if (!m_bIsSer) return kNotOpen;
    if (!image || index < 0 || index >= m_Header.frameCount || !m_bReadable) return kBad;
    const SerHeader& h = m_Header;
    // The frame's bytes must lie inside the file.
    std::int64_t start = 0, end = 0;
    if (__builtin_mul_overflow(std::int64_t(index), m_FrameBytes, &start) ||
        __builtin_add_overflow(start, kHeaderBytes, &start) || __builtin_add_overflow(start, m_FrameBytes, &end) ||
        end > m_FileBytes)
        return kBad;
    auto clip = [&](SerRect r) {
        r.left = std::max(r.left, 0);
        r.top = std::max(r.top, 0);
        r.right = std::min(r.right, h.imageWidth);
        r.bottom = std::min(r.bottom, h.imageHeight);
        return r;
    };
    auto empty = [](const SerRect& r) { return r.left >= r.right || r.top >= r.bottom; };
    const SerRect r = rect ? clip(*rect) : SerRect{0, 0, h.imageWidth, h.imageHeight};
    if (empty(r)) return kBad;
    const bool bayer = IsBayerId(h.colorId);
    const bool developing = bayer && develop;
    CFAPattern fileCfa = CFAPattern::NONE;
    (void)GetBayerPattern(&fileCfa);
    // A developed region is read with a margin on every side, so that its
    // edge pixels are interpolated from real neighbours, and cut back to
    // the requested rectangle afterwards.
    SerRect read = r;
    if (developing && rect) {
        const int m = std::clamp(m_nDevelopMargin, 0, 1 << 16);
        read = clip(SerRect{r.left - m, r.top - m, r.right + m, r.bottom + m});
    }
    const BayerCFA cfa = developing ? PatternAt(fileCfa, read.left, read.top) : BayerCFA::NONE;
    if (developing && cfa == BayerCFA::NONE) return kBad;
    const int planes = PlanesOf(h.colorId);
    // The display levels of every plane: the full range of the bit count.
    const double high = static_cast<double>((1 << h.pixelDepthPerPlane) - 1);
    auto setLevels = [high](CImage* to) {
        if (!to->AllocLevel()) return false;
        for (int p = 0; p < to->GetPlanes(); ++p)
            if (!to->SetLevel(p, 0.0, high)) return false;
        return true;
    };
    try {
        // Only a development needs the mosaic image (whose construction
        // is not free: it builds its display tables).
        std::optional<CZylImage> mosaicFrame;
        if (developing) mosaicFrame.emplace();
        CImage* target = developing ? &*mosaicFrame : image;
        if (!Prepare(manager, target, planes, read.right - read.left, read.bottom - read.top)) return kNoMemory;
        if (const int rc = ReadRegion(target, index, read); rc != kDone) return rc;
        if (!setLevels(target)) return kNoMemory;
        if (developing) {
            double gains[4] = {1.0, 1.0, 1.0, 1.0};
            tagBayerStruct args;
            args.cfa = cfa;
            args.bits = SourceTypeReal32;
            args.color_bits = SourceTypeReal32;
            args.cfa_gain = gains;
            args.pre_gamma = 1.0;
            args.roundup_g_method = eBAYER_ROUNDUPGMETHOD::AVERAGE;
            args.dispose_method = eBAYER_DISPOSEMETHOD::NORMAL;
            CImgBayerToRgb mosaic;
            static_cast<CZylImage&>(mosaic) = *mosaicFrame;
            mosaicFrame->Empty();
            if (!mosaic.Do(args, 0) || mosaic.GetPlanes() != 3) return kBad;
            if (!Prepare(manager, image, 3, r.right - r.left, r.bottom - r.top)) return kNoMemory;
            // Line by line, whatever blocks either image keeps.
            const std::size_t bytes = std::size_t(r.right - r.left) * sizeof(float);
            for (int p = 0; p < 3; ++p)
                for (int y = r.top; y < r.bottom; ++y) {
                    const std::uint8_t* from =
                        mosaic.GetVmImage()->GetImageAdr(r.left - read.left, y - read.top, p, true, false, nullptr);
                    std::uint8_t* to = image->GetVmImage()->GetImageAdr(0, y - r.top, p, false, false, nullptr);
                    if (!from || !to) return kNoMemory;
                    std::memcpy(to, from, bytes);
                }
            if (!setLevels(image)) return kNoMemory;
            image->SetDevelopmentImage(false);
            image->SetOrgDevelopmentImage(false);
        }
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    } catch (const lumivex::CVmManagerException&) {
        return kNoMemory;
    }
    image->SetSourceType(SourceTypeOfBits(h.pixelDepthPerPlane));
    if (bayer) {
        if (CHeader* header = image->GetHeader()) header->SetWBShootingGain(0);
        image->SetBayerImage(!develop);
        image->SetOrgBayerImage(!develop);
    }
    image->SetOwnLevel(develop);
    image->SetSaveableFormat(false);
    image->SetSaveableFile(false);
    image->SetOrgFileName(orgName.empty() ? m_Path.string() : orgName);
    image->SetOrgFileFormat("SER Movie");
    image->SetOrgPlanes(planes);
    if (addCards) (void)AddFrameCards(image, index);
    if (frameSeconds) {
        std::int64_t stamp = 0, diff = 0;
        if (GetFrameTime(index, &stamp, nullptr) && !__builtin_sub_overflow(stamp, h.dateTimeUtc, &diff))
            *frameSeconds = static_cast<double>(diff) * 1e-7;
    }
    return kDone;
}

namespace {

// A 40-byte header text without its trailing blanks.
std::string Trimmed(const char* text) {
    std::string s(text);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

}  // namespace

int CSer::AddFrameCards(CImage* image, int index) const {
    if (!image || !image->GetHeader() || !m_bIsSer || index < 0 || index >= m_Header.frameCount) return kBad;
    std::int64_t ticks = 0;
    if (!GetFrameTime(index, &ticks, nullptr)) ticks = m_Header.dateTimeUtc;
    SerCalendarTime c;
    tagADATE utc;
    const bool known = SerTicksToCalendar(ticks, &c);
    if (known) {
        utc.year = c.year;
        utc.month = c.month;
        utc.day = c.day;
        utc.hour = c.hour;
        utc.minute = c.minute;
        utc.second = c.second + c.remainder * 1e-7;
    }
    double interval = 0.0;
    if (!GetFrameInterval(&interval)) interval = 0.0;
    AddMovieFrameCards(image, known ? &utc : nullptr, interval);
    CHeader* h = image->GetHeader();
    h->Add(MovieCard("INSTRUME= '%-20.20s' / Name of instrument",
                     FitsStringValue(Trimmed(m_Header.instrument), 20).c_str()));
    h->Add(MovieCard("TELESCOP= '%-30.30s' / The name of telescope data obtained",
                     FitsStringValue(Trimmed(m_Header.telescope), 30).c_str()));
    h->Add(MovieCard("OBSERVER= '%-50.50s'", FitsStringValue(Trimmed(m_Header.observer), 50).c_str()));
    return kDone;
}

namespace {

// The samples of one plane of `rows` file lines (`lineBytes` apart) into
// float lines `outStride` bytes apart, through the kernel of the sample's
// size and byte order; `step` samples from one pixel to the next.
bool ConvertLines(const std::uint8_t* in, std::int64_t lineBytes, float* out, std::int64_t outStride, int width,
                  int rows, int sample, int step, int shift, bool swap) {
    halide_dimension_t inShape[2] = {{0, (width - 1) * step + 1, 1, 0},
                                     {0, rows, static_cast<std::int32_t>(lineBytes / sample), 0}};
    halide_dimension_t outShape[2] = {{0, width, 1, 0},
                                      {0, rows, static_cast<std::int32_t>(outStride / std::int64_t(sizeof(float))), 0}};
    Halide::Runtime::Buffer<float, 2> o(out, 2, outShape);
    if (sample == 1) {
        Halide::Runtime::Buffer<const std::uint8_t, 2> i(in, 2, inShape);
        return ::ser_uint8_float(i.raw_buffer(), step, shift, o.raw_buffer()) == 0;
    }
    // Lines and plane offsets are whole samples from an aligned chunk.
    Halide::Runtime::Buffer<const std::uint16_t, 2> i(reinterpret_cast<const std::uint16_t*>(in), 2, inShape);
    return (swap ? ::ser_uint16_reverse_float : ::ser_uint16_normal_float)(i.raw_buffer(), step, o.raw_buffer()) == 0;
}

// Bytes after a chunk: a kernel's interleaved loads may reach a few samples
// past the last one used.
constexpr std::size_t kChunkSlack = 64;

// File lines are read this many bytes at a time at most (whole lines; one
// line when a line is longer).
constexpr std::int64_t kChunkBytes = std::int64_t(256) << 10;

}  // namespace

int CSer::ReadRegion(CImage* image, int index, const SerRect& r) const {
    const SerHeader& h = m_Header;
    const int bits = h.pixelDepthPerPlane;
    const int sample = bits <= 8 ? 1 : 2;
    const int planes = PlanesOf(h.colorId);
    const std::int64_t lineBytes = std::int64_t(h.imageWidth) * planes * sample;
    const std::int64_t frameStart = kHeaderBytes + std::int64_t(index) * m_FrameBytes;
    // The kernels index a line in 32 bits.
    if (lineBytes / sample > INT32_MAX) return kBad;
    const int rowsPerChunk = static_cast<int>(std::clamp<std::int64_t>(kChunkBytes / lineBytes, 1, r.bottom - r.top));
    // Left uninitialised: every byte used is read first.
    const auto chunk = std::make_unique_for_overwrite<std::uint8_t[]>(
        static_cast<std::size_t>(lineBytes * rowsPerChunk) + kChunkSlack);
    const bool little = (h.littleEndian != 0) != (m_bInvertByteOrder != 0);
    const int shift = sample == 1 ? 8 - bits : 0;
    const int order[2][3] = {{0, 1, 2}, {2, 1, 0}};
    const int* to = order[h.colorId == 101 ? 1 : 0];
    CVmImage* store = image->GetVmImage();
    const int width = r.right - r.left, height = r.bottom - r.top;
    const std::int64_t linesPerBlock = store->GetLinesPerBlock(), outStride = store->GetBytesPerLine();
    const bool swap = sample == 2 && little != (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);
    for (int y0 = r.top; y0 < r.bottom; y0 += rowsPerChunk) {
        const int rows = std::min(rowsPerChunk, r.bottom - y0);
        if (!ReadAt(m_Fd, frameStart + std::int64_t(y0) * lineBytes, chunk.get(), lineBytes * rows)) return kBad;
        for (int p = 0; p < planes; ++p) {
            // Lines are numbered across planes and a block holds whole
            // lines in a row, so when the chunk's lines of this plane lie in
            // one block one address serves them all (no other block is
            // fetched meanwhile); otherwise each line is asked for.
            const std::int64_t first = std::int64_t(to[p]) * height + (y0 - r.top);
            const bool oneBlock = linesPerBlock > 0 && first / linesPerBlock == (first + rows - 1) / linesPerBlock;
            const std::uint8_t* first_line =
                chunk.get() + std::size_t(r.left) * planes * sample + std::size_t(p) * sample;
            if (oneBlock) {
                std::uint8_t* out = store->GetImageAdr(0, y0 - r.top, to[p], false, false, nullptr);
                if (!out) return kNoMemory;
                if (!ConvertLines(first_line, lineBytes, reinterpret_cast<float*>(out), outStride, width, rows, sample,
                                  planes, shift, swap))
                    return kBad;
                continue;
            }
            for (int k = 0; k < rows; ++k) {
                std::uint8_t* out = store->GetImageAdr(0, y0 + k - r.top, to[p], false, false, nullptr);
                if (!out) return kNoMemory;
                if (!ConvertLines(first_line + std::size_t(k) * lineBytes, lineBytes, reinterpret_cast<float*>(out),
                                  outStride, width, 1, sample, planes, shift, swap))
                    return kBad;
            }
        }
    }
    return kDone;
}

int CSer::GetInfoLine(int cursor, std::string* label, std::string* value) const {
    if (!label || !value) return -1;
    const SerHeader& h = m_Header;
    char buf[128];
    auto stamp = [&](std::int64_t ticks, const char* zone) {
        SerCalendarTime t;
        if (!SerTicksToCalendar(ticks, &t)) t = SerCalendarTime{};
        std::snprintf(buf, sizeof buf, "%u/%02u/%02u %02u:%02u:%02u.%07u(%s)", unsigned(t.year), unsigned(t.month),
                      unsigned(t.day), unsigned(t.hour), unsigned(t.minute), unsigned(t.second), unsigned(t.remainder),
                      zone);
        return std::string(buf);
    };
    switch (cursor) {
        case 0:
            *label = "画像の種類     ";
            *value = ColorText(h.colorId);
            return 1;
        case 1:
            *label = "エンディアン   ";
            *value = std::string(h.littleEndian == 1 ? "リトルエンディアン" : "ビッグエンディアン") + "(画像格納時)";
            return h.pixelDepthPerPlane >= 9 && h.pixelDepthPerPlane <= 16 ? 1 : 0;
        case 2:
            *label = "色深度         ";
            std::snprintf(buf, sizeof buf, "%dビット(1プレーンあたり)", h.pixelDepthPerPlane);
            *value = buf;
            return 1;
        case 3:
        case 4:
        case 5: {
            static const char* const labels[] = {"観測者         ", "カメラ         ", "望遠鏡         "};
            const char* texts[] = {h.observer, h.instrument, h.telescope};
            *label = labels[cursor - 3];
            *value = TrimmedText(texts[cursor - 3]);
            return value->empty() ? 0 : 1;
        }
        case 6:
        case 7:
            *label = "開始日時       ";
            *value = cursor == 6 ? stamp(h.dateTime, "LocalTime") : stamp(h.dateTimeUtc, "UTC");
            return m_bIsSer ? 1 : 0;
        case 8:
            *label = "Trailer        ";
            *value = m_bTrailer ? "あり" : "なし";
            return 1;
        default:
            label->clear();
            value->clear();
            return -1;
    }
}
