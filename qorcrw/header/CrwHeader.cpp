// Canon file headers: the CIFF walk of CRW files, the Canon card set, the
// camera clock's conversion to UTC and the as-shot white-balance gains of
// CRW and CR2 files.
#include "qorcrw/Crw.h"

#include "platform/CLocaleText.h"
#include "platform/RandomAccessFile.h"
#include "qorcim/Header.h"
#include "qorcim/Image.h"
#include "qorimg/ImgBayerToRgb.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>

using lumivex::text::format_c;

namespace {

// Assembles numbers byte by byte, so neither the host's byte order nor the pointer's alignment
// matters. The bytes 12 34 (hex) give 0x1234 in big order and 0x3412 in little.
struct Order {
    bool big;
    std::uint16_t U16(const std::uint8_t* p) const {
        return big ? std::uint16_t(p[0] << 8 | p[1]) : std::uint16_t(p[1] << 8 | p[0]);
    }
    std::uint32_t U32(const std::uint8_t* p) const {
        // Each byte is widened to 32 unsigned bits before its shift; as a plain int, a top byte of
        // 0x80 or more shifted by 24 would not fit.
        return big ? std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3]
                   : std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
    }
};

// ParseCIFF reads the numbers inside records in this order whatever the file's mark says; only the
// directories follow the mark there.
constexpr Order kLittle{false};

// For places where a short read has to be refused. U16At and U32At instead let it pass as zeros.
bool ReadExact(const lumivex::RandomAccessFile& f, std::uint64_t at, void* to, std::size_t n) {
    return f.ReadAt(at, to, n) == n;
}

// Missing bytes read as zero, as a short read of the original leaves the
// buffer cleared.
std::uint16_t U16At(const lumivex::RandomAccessFile& f, const Order& o, std::uint64_t at) {
    std::uint8_t b[2] = {};
    (void)f.ReadAt(at, b, 2);
    return o.U16(b);
}
std::uint32_t U32At(const lumivex::RandomAccessFile& f, const Order& o, std::uint64_t at) {
    std::uint8_t b[4] = {};
    (void)f.ReadAt(at, b, 4);
    return o.U32(b);
}
float F32At(const lumivex::RandomAccessFile& f, std::uint64_t at) {
    // The four bytes are fetched as an integer and copied bit for bit, since a pointer cast would
    // break the aliasing rules: 0x40000000 becomes 2.0.
    const std::uint32_t bits = U32At(f, kLittle, at);
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

// Latin-1 bytes as UTF-8 (the camera texts are ASCII in practice).
std::string Latin1(const char* p, std::size_t n) {
    std::string out;
    // Ends at the first NUL or after `n` bytes, so an unterminated field is fine. A byte from 0x80
    // up becomes two: 0xE9 gives 0xC3 (0xC0 with the top two bits, 3) and 0xA9 (0x80 with the low
    // six, 0x29).
    for (std::size_t i = 0; i < n && p[i] != '\0'; ++i) {
        const auto c = static_cast<unsigned char>(p[i]);
        if (c < 0x80) {
            out.push_back(char(c));
        } else {
            out.push_back(char(0xC0 | c >> 6));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// Stores a time as a fraction in the usual notation: 0.004 s becomes 1/250 and 2 s becomes 2/1.
// The second number is nonzero in both branches, so the pair can be divided.
void SetShutter(double t, double* r) {
    if (t > 0 && t < 1) {
        r[0] = 1.0, r[1] = 1.0 / t;
    } else {
        r[0] = t, r[1] = 1.0;
    }
}

// A CIFF stamp's calendar fields, read as UTC, are the camera's clock.
void SetStamp(std::uint32_t stamp, CCrw::tagCIFFInfo* info) {
    const std::time_t t = static_cast<std::time_t>(stamp);
    std::tm f{};
    if (gmtime_r(&t, &f) == nullptr) {
        info->timestampValid = false;
        return;
    }
    // The stamp counts seconds as if the camera's clock showed UTC, so it is split into fields and
    // converted again as local time. On a host one hour ahead of UTC, a stamp that reads 12:00
    // becomes 11:00 UTC.
    const auto utc = CCrw::CameraClockToUtc(f.tm_year + 1900, f.tm_mon + 1, f.tm_mday, f.tm_hour, f.tm_min, f.tm_sec);
    info->timestampValid = utc.has_value();
    // The 0 stored for an unusable date is no date; readers have to look at timestampValid first.
    info->timestamp = utc.value_or(0);
}

// The high byte alone decides: 0x2807 and 0x300A open a nested heap, 0x102A is an ordinary record.
bool IsSubHeap(std::uint16_t tag) { return (tag >> 8) == 0x28 || (tag >> 8) == 0x30; }

// The directory of one heap: its position and record count, when it lies
// inside the heap.
bool Directory(const lumivex::RandomAccessFile& f, const Order& o, std::uint32_t start, std::uint32_t length,
               std::uint64_t* at, unsigned* count) {
    // The heap's last four bytes hold the directory's offset from the heap's start, so a shorter
    // heap has none, and `end - 4` would fall before it.
    if (length < 4) return false;
    // Widened to 64 bits so that a start and length near the 32-bit limit cannot wrap round and
    // pass the test against the file size.
    const std::uint64_t end = std::uint64_t(start) + length;
    if (end > f.Size()) return false;
    const std::uint64_t dir = std::uint64_t(start) + U32At(f, o, end - 4);
    if (dir + 2 > end) return false;
    *count = U16At(f, o, dir);
    // A record takes 10 bytes. For a heap from 26 to 126 with its directory at 76, records start
    // at 78 and four fit; a count of 5 would end at 128 and is refused.
    if (dir + 2 + 10ull * *count > end) return false;
    *at = dir + 2;
    return true;
}

}  // namespace

// A FITS card is exactly 80 characters: longer text is cut and shorter text is filled with blanks.
std::string CCrw::FitsCard(const std::string& text) {
    std::string card = text.substr(0, 80);
    card.resize(80, ' ');
    return card;
}

void CCrw::AddFitsHeader(CImage* image, const std::string& text) {
    // Without an image or a header the card is dropped silently, so WriteCanonCards need not test
    // for the header.
    if (image == nullptr || image->GetHeader() == nullptr) return;
    image->GetHeader()->Add(FitsCard(text));
}

std::optional<std::int64_t> CCrw::CameraClockToUtc(int year, int month, int day, int hour, int minute, int second) {
    // Second 60 is let in for leap seconds and mktime carries it over: 12:30:60 becomes 12:31:00.
    // At 23:59:60 the carry changes the day, and the test after mktime refuses it.
    if (year < 1970 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59 || second < 0 || second > 60)
        return std::nullopt;
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // -1 leaves it to the host's time zone rules whether summer time applied on that date; 0 would
    // put summer stamps an hour off.
    local.tm_isdst = -1;
    const std::time_t when = std::mktime(&local);
    // mktime normalises 31 April to 1 May: such a stamp is no local time.
    if (when == static_cast<std::time_t>(-1) || local.tm_mday != day || local.tm_mon != month - 1) return std::nullopt;
    return static_cast<std::int64_t>(when);
}

// The first five cards are written for any image, in the order FITS requires at the head of a
// header. Each later card appears only when the shot holds a usable value, so an unknown value
// leaves no card instead of a zero.
void CCrw::WriteCanonCards(CImage* image, const CanonShot& shot) {
    if (image == nullptr) return;
    AddFitsHeader(image, format_c("SIMPLE  = %20.20s", "T"));
    AddFitsHeader(image,
                  format_c("BITPIX  = %20d / # of bits storing pixel values", static_cast<int>(image->GetBitsPixel())));
    AddFitsHeader(image, format_c("NAXIS   = %20d / # of axes in frame", 2));
    AddFitsHeader(image, format_c("NAXIS1  = %20d / # of pixels/row", image->GetWidth()));
    AddFitsHeader(image, format_c("NAXIS2  = %20d / # of rows in frame", image->GetHeight()));
    // The value is already UTC, so it is split with gmtime_r and not shifted again. It counts
    // whole seconds, hence the fixed ".000".
    if (shot.utc) {
        const std::time_t t = static_cast<std::time_t>(*shot.utc);
        std::tm f{};
        if (gmtime_r(&t, &f) != nullptr) {
            const std::string date = format_c("%04d-%02d-%02d", f.tm_year + 1900, f.tm_mon + 1, f.tm_mday);
            const std::string time = format_c("%02d:%02d:%02d.000", f.tm_hour, f.tm_min, f.tm_sec);
            AddFitsHeader(image,
                          format_c("DATE-OBS= '%-10.10s'         / Observation start date (YYYY-MM-DD)", date.c_str()));
            AddFitsHeader(image,
                          format_c("UT      = '%-12.12s'       / Typical UTC at exposure (HH:MM:SS.S)", time.c_str()));
            AddFitsHeader(image, "TIMESYS = 'UTC     '           / Time System used in this header");
        }
    }
    // 0 / 0 is NaN, which compares false.
    if (shot.exposure && *shot.exposure >= 0)
        AddFitsHeader(image, format_c("EXPTIME = %20.2f / Exposure time (sec)", *shot.exposure));
    if (!shot.model.empty())
        AddFitsHeader(image, format_c("INSTRUME= '%-20.20s' / Name of instrument", shot.model.c_str()));
    // Both halves must be positive, which keeps an unset pair from being divided and from giving a
    // card; the focal length below is treated alike.
    if (shot.fnumber[0] > 0 && shot.fnumber[1] > 0)
        AddFitsHeader(image, format_c("F-RATIO = %20.2f / Monochromatic F-Ratio", shot.fnumber[0] / shot.fnumber[1]));
    if (shot.focal[0] > 0 && shot.focal[1] > 0)
        AddFitsHeader(image,
                      format_c("FOC-LEN = %20.3f / Focal length of telescope (mm)", shot.focal[0] / shot.focal[1]));
}

double CCrw::RoundAperture(double f) {
    // Written as a negation so that NaN is caught too. Zero, negative and non-finite values return
    // unchanged, since the logarithm below has no use for them.
    if (!(f > 0) || !std::isfinite(f)) return f;
    const double d = std::pow(10.0, 1.0 - std::floor(std::log10(f)));
    return std::floor(d * f + 0.5) / d;
}

// Walks one heap and its nested heaps, filling `info` as records turn up; when two records give
// the same value, the later one wins. On failure the values found so far stay in `info`, and
// ReadHeader_CRW still uses them.
int CCrw::ParseCIFF(lumivex::RandomAccessFile& file, int big_endian, tagCIFFInfo* info, std::uint32_t start,
                    std::uint32_t length, int depth) {
    if (!file.IsOpen() || info == nullptr || length == 0) return 4;
    // A record with offset 0 and its parent's full length names the parent itself and passes the
    // bounds test, so this limit is what ends such a recursion.
    if (depth > kMaxCiffDepth) return 4;
    const Order o{big_endian != 0};
    std::uint64_t at = 0;
    unsigned count = 0;
    if (!Directory(file, o, start, length, &at, &count)) return 4;
    for (unsigned i = 0; i < count; ++i, at += 10) {
        // A record is a 2-byte tag, a 4-byte size and a 4-byte offset, and the offset counts from
        // the start of this heap, not of the file.
        const std::uint16_t tag = U16At(file, o, at);
        const std::uint32_t size = U32At(file, o, at + 2);
        const std::uint64_t value = std::uint64_t(start) + U32At(file, o, at + 6);
        if (IsSubHeap(tag)) {
            // A sub-heap must lie inside its parent.
            if (value + size > std::uint64_t(start) + length) continue;
            const int r = ParseCIFF(file, big_endian, info, static_cast<std::uint32_t>(value), size, depth + 1);
            // A nested heap that reaches outside its parent is skipped, but one whose own
            // directory cannot be read ends the whole walk with this code.
            if (r != 0) return r;
            continue;
        }
        switch (tag) {
            case 0x080A: {
                // Two texts follow each other, each ended by a NUL. With "Canon" the length is 5
                // and the model is read from value + 6. Both buffers are cleared and longer than
                // the 64 bytes read, so the texts are terminated even when the file holds no NUL.
                char text[129] = {};
                (void)file.ReadAt(value, text, 64);
                const std::size_t makerLength = strnlen(text, 64);
                info->maker = Latin1(text, makerLength);
                char model[65] = {};
                (void)file.ReadAt(value + makerLength + 1, model, 64);
                info->model = Latin1(model, 64);
                break;
            }
            case 0x102A: {
                const std::uint16_t v = U16At(file, kLittle, value + 4);
                // The word counts 32 steps to a doubling: 160 gives 2 to the power 1 times 50, ISO
                // 100. Large words overflow to infinity, so the cap must come before the cast to
                // 16 bits.
                const double iso = std::floor(50.0 * std::pow(2.0, v / 32.0 - 4.0));
                info->iso = static_cast<std::uint16_t>(std::min(iso, 65535.0));
                // Signed, in steps of 1/64: 192 gives 2 to the power 3, f/8. Read as unsigned, a
                // small negative value would turn into a huge aperture number.
                const auto av = static_cast<std::int16_t>(U16At(file, kLittle, value + 8));
                info->fnumber[0] = RoundAperture(std::pow(2.0, av / 64.0));
                info->fnumber[1] = 1.0;
                const auto tv = static_cast<std::int16_t>(U16At(file, kLittle, value + 10));
                // Signed, in steps of 1/32: 224 gives 1/128 s and -32 gives 2 s. A result above a
                // million seconds is not taken as a time; the word at +48, in tenths of a second,
                // replaces it, so 300 means 30 s.
                double t = std::pow(2.0, -tv / 32.0);
                if (t > 1000000.0) t = U16At(file, kLittle, value + 48) / 10.0;
                SetShutter(t, info->shutter);
                break;
            }
            case 0x180E: SetStamp(U32At(file, kLittle, value), info); break;
            case 0x1818: {
                const float x = F32At(file, value + 4);
                const float y = F32At(file, value + 8);
                // Here both values are floats in whole stops: x = 7 gives 1/128 s, and y = 6 gives
                // 2 to the power 3, f/8.
                SetShutter(std::pow(2.0, -double(x)), info->shutter);
                info->fnumber[0] = RoundAperture(std::pow(2.0, double(y) * 0.5));
                info->fnumber[1] = 1.0;
                break;
            }
            case 0x5029: {
                // This record keeps its value in the size field itself, and the offset is not
                // used. The high half is the length and a low half of 2 marks units of 1/32:
                // 0x06400002 is 1600 / 32 = 50 mm.
                const double f = size >> 16;
                info->focal[0] = (size & 0xFFFF) == 2 ? f * 0.03125 : f;
                info->focal[1] = 1.0;
                break;
            }
            // The stamp sits in the size field here, while 0x180E points to it.
            case 0x580E: SetStamp(size, info); break;
            default: break;
        }
    }
    return 0;
}

// A file that is not CIFF ends with 7 before anything is written. Once the signature matches,
// cards and header fields are written even if the walk fails, and the walk's code is returned
// last.
int CCrw::ReadHeader_CRW(CImage* image, const std::filesystem::path& path) {
    lumivex::RandomAccessFile file;
    if (!file.Open(path)) return 3;
    if (file.Size() < 14) return 7;
    std::uint8_t head[14];
    if (!ReadExact(file, 0, head, 14)) return 4;
    Order o{};
    if (head[0] == 'I' && head[1] == 'I')
        o.big = false;
    else if (head[0] == 'M' && head[1] == 'M')
        o.big = true;
    else
        return 7;
    const std::uint32_t headerLength = o.U32(head + 2);
    if (std::memcmp(head + 6, "HEAPCCDR", 8) != 0) return 7;
    tagCIFFInfo info;
    const std::uint64_t size = file.Size();
    // The comparison keeps the subtraction from wrapping when the header claims to be longer than
    // the file. The length is then 0, which ParseCIFF refuses with 4.
    const auto heapLength =
        headerLength < size ? static_cast<std::uint32_t>(std::min<std::uint64_t>(size - headerLength, UINT32_MAX)) : 0u;
    const int r = ParseCIFF(file, o.big, &info, headerLength, heapLength, 0);
    file.Close();

    CanonShot shot;
    if (info.timestampValid) shot.utc = info.timestamp;
    shot.exposure = info.shutter[0] / info.shutter[1];
    shot.model = info.model;
    std::copy(info.fnumber, info.fnumber + 2, shot.fnumber);
    std::copy(info.focal, info.focal + 2, shot.focal);
    WriteCanonCards(image, shot);

    if (image != nullptr && image->GetHeader() != nullptr) {
        CHeader* h = image->GetHeader();
        h->SetCameraMaker(info.maker);
        h->SetCameraModel(info.model);
        h->SetExposureShutterSpeed(tagFRational{info.shutter[0], info.shutter[1]});
        h->SetExposureFNumber(tagFRational{info.fnumber[0], info.fnumber[1]});
        h->SetISO(info.iso);
        h->SetFocalLength(tagFRational{info.focal[0], info.focal[1]});
    }
    return r;
}

// --- White-balance gains ---

namespace {

// kGoOn means no gains so far, kFound means they are in place, and kStop ends the search at every
// level and discards what was read.
enum class Walk { kGoOn, kFound, kStop };

// The smallest value serves as divisor, which makes the smallest gain 1, so zero has to be refused
// here.
bool Smallest(const double* a, int n, double* m) {
    *m = *std::min_element(a, a + n);
    return *m > 0 && std::isfinite(*m);
}

// `w`, the index from record 0x102A, is shared by all levels because the table that needs it may
// lie in another heap; it counts only if it is read first. `found` belongs to one level. Within a
// heap a later record overwrites earlier gains, but a nested heap with gains ends its parent's
// walk at once.
Walk CiffGains(const lumivex::RandomAccessFile& f, const Order& o, std::uint32_t start, std::uint32_t length, int depth,
               int* w, bool* found, double* gains) {
    if (depth > CCrw::kMaxCiffDepth) return Walk::kStop;
    std::uint64_t at = 0;
    unsigned count = 0;
    // An unreadable heap is passed over here, while ParseCIFF fails on it.
    if (!Directory(f, o, start, length, &at, &count)) return Walk::kGoOn;
    if (count > 100) return Walk::kStop;
    for (unsigned i = 0; i < count; ++i, at += 10) {
        const std::uint16_t tag = U16At(f, o, at);
        const std::uint32_t size = U32At(f, o, at + 2);
        const std::uint64_t value = std::uint64_t(start) + U32At(f, o, at + 6);
        // A nested heap that is out of bounds or held no gains falls through to the switch, where
        // no case matches its tag.
        if (IsSubHeap(tag) && value + size <= std::uint64_t(start) + length) {
            bool inner = false;
            const Walk r = CiffGains(f, o, static_cast<std::uint32_t>(value), size, depth + 1, w, &inner, gains);
            if (r == Walk::kStop) return r;
            if (inner) {
                *found = true;
                return Walk::kFound;
            }
        }
        double a[4];
        auto four = [&](std::uint64_t p) {
            for (int k = 0; k < 4; ++k) a[k] = U16At(f, o, p + 2ull * k);
        };
        switch (tag) {
            case 0x0032: {
                if (size != 768) return Walk::kStop;
                four(value + 72);
                double q[4];
                // These words are inverse to the gains. For 512, 1024, 1024, 256 the quotients are
                // 2, 1, 1, 4 and the smallest is already 1. The test for zero avoids a division by
                // it; such a record then gives no gains.
                for (int k = 0; k < 4; ++k) q[k] = a[k] > 0 ? 1024.0 / a[k] : 0.0;
                double m;
                if (std::min({a[0], a[1], a[2], a[3]}) > 0 && Smallest(q, 4, &m)) {
                    for (int k = 0; k < 4; ++k) gains[k] = q[k] / m;
                    *found = true;
                }
                break;
            }
            case 0x102A: {
                const std::uint16_t v = U16At(f, o, value + 14);
                *w = v < 18 ? v : 0;
                break;
            }
            case 0x102C: {
                // A first word above 512 ends the whole search, not just this record.
                if (U16At(f, o, value) > 512) return Walk::kStop;
                four(value + 100);
                const double big = *std::max_element(a, a + 4);
                if (std::min({a[0], a[1], a[2], a[3]}) > 0) {
                    // Inverse words again, scaled by the largest: 500, 1000, 1000, 800 give 2, 1,
                    // 1, 1.25.
                    for (int k = 0; k < 4; ++k) gains[k] = big / a[k];
                    *found = true;
                }
                break;
            }
            case 0x10A9: {
                // An index without a digit of its own (none read yet, or 10
                // to 17) names no table row: the record gives no gains.
                if (size > 66) {
                    // The index picks a digit and the digit is the row: index 2 picks '3', so the
                    // words are read from value + 3 * 8 + 2. The row replaces the index in `*w`
                    // for the records that follow.
                    static constexpr char kRows[] = "0134567028";
                    if (*w < 0 || *w > 9) break;
                    *w = kRows[*w] - '0';
                }
                // Shorter records use the index directly and skip the range test above, so -1,
                // meaning no index was read, has to be caught here.
                if (*w < 0) break;
                four(value + std::uint64_t(*w) * 8 + 2);
                double m;
                if (Smallest(a, 4, &m)) {
                    // These words are proportional to the gains, unlike in the two records above,
                    // so they are divided by the smallest.
                    for (int k = 0; k < 4; ++k) gains[k] = a[k] / m;
                    *found = true;
                }
                break;
            }
            default: break;
        }
    }
    return *found ? Walk::kFound : Walk::kGoOn;
}

bool ByteOrder(const lumivex::RandomAccessFile& f, Order* o) {
    std::uint8_t b[2];
    if (!ReadExact(f, 0, b, 2)) return false;
    if (b[0] == 'I' && b[1] == 'I') {
        o->big = false;
        return true;
    }
    if (b[0] == 'M' && b[1] == 'M') {
        o->big = true;
        return true;
    }
    return false;
}

// The value of `tag` in the TIFF directory at `dir`; none without it.
std::optional<std::uint32_t> FindTag(const lumivex::RandomAccessFile& f, const Order& o, std::uint64_t dir,
                                     std::uint16_t tag) {
    // A directory that starts past the end of the file reads as count 0 and gives no value.
    // Entries are 12 bytes with the value in the last four; it is returned as 32 bits, which suits
    // the offsets GetWBGainFile_CR2 asks for.
    const unsigned n = U16At(f, o, dir);
    if (n == 0 || n > 1000) return std::nullopt;
    for (unsigned i = 0; i < n; ++i) {
        const std::uint64_t e = dir + 2 + 12ull * i;
        if (e + 12 > f.Size()) return std::nullopt;
        if (U16At(f, o, e) == tag) return U32At(f, o, e + 8);
    }
    return std::nullopt;
}

}  // namespace

int CCrw::GetWBGainFile_CIFF(lumivex::RandomAccessFile& file, int big_endian, std::uint32_t start, std::uint32_t length,
                             double* gains) {
    if (!file.IsOpen() || gains == nullptr) return 0;
    const Order o{big_endian != 0};
    int w = -1;
    bool found = false;
    // The walk writes to a copy, so gains left behind by a stopped search do not reach the caller.
    double g[4] = {gains[0], gains[1], gains[2], gains[3]};
    // A stop ends the search without gains, even after some were read.
    if (CiffGains(file, o, start, length, 0, &w, &found, g) == Walk::kStop || !found) return 0;
    std::copy(g, g + 4, gains);
    return 1;
}

int CCrw::GetWBGainFile_CRW(const std::filesystem::path& path, double* gains) {
    lumivex::RandomAccessFile file;
    if (!file.Open(path)) return 0;
    Order o{};
    if (!ByteOrder(file, &o)) return 0;
    const std::uint32_t headerLength = U32At(file, o, 2);
    // Refusing a header as long as the file or longer keeps the subtraction below from wrapping.
    if (headerLength >= file.Size()) return 0;
    char sig[8];
    if (!ReadExact(file, 6, sig, 8) || std::memcmp(sig, "HEAPCCDR", 8) != 0) return 0;
    const auto heap = static_cast<std::uint32_t>(std::min<std::uint64_t>(file.Size() - headerLength, UINT32_MAX));
    return GetWBGainFile_CIFF(file, o.big, headerLength, heap, gains);
}

// Follows the first directory to the Exif directory (0x8769) and on to the maker note (0x927C),
// whose entries have the same 12-byte form and count their offsets from the start of the file.
// `gains` is written only on the way to returning 1.
int CCrw::GetWBGainFile_CR2(const std::filesystem::path& path, BayerCFA cfa, double* gains) {
    lumivex::RandomAccessFile file;
    if (!file.Open(path)) return 0;
    Order o{};
    if (!ByteOrder(file, &o)) return 0;
    const std::uint64_t size = file.Size();
    const std::uint32_t ifd0 = U32At(file, o, 4);
    if (ifd0 == 0 || ifd0 >= size) return 0;
    const auto exif = FindTag(file, o, ifd0, 0x8769);
    if (!exif || *exif == 0 || *exif >= size) return 0;
    const auto note = FindTag(file, o, *exif, 0x927C);
    if (!note || *note == 0 || *note >= size) return 0;
    const unsigned n = U16At(file, o, *note);
    if (n == 0 || n > 1000) return 0;
    unsigned w = 0;
    // Entries are taken in file order and the first gain record decides. The index from 0x0004
    // counts for 0x00A4 only if it comes earlier; otherwise row 0 is used.
    for (unsigned i = 0; i < n; ++i) {
        const std::uint64_t e = std::uint64_t(*note) + 2 + 12ull * i;
        if (e + 12 > size) return 0;
        const std::uint16_t tag = U16At(file, o, e);
        const std::uint16_t type = U16At(file, o, e + 2);
        const std::uint32_t count = U32At(file, o, e + 4);
        const std::uint32_t value = U32At(file, o, e + 8);
        if (tag == 0x0004 && count >= 27 && count <= 34) {
            if (value == 0 || value >= size) return 0;
            w = U16At(file, o, std::uint64_t(value) + 14);
        } else if (tag == 0x00A4) {
            if (value == 0 || value >= size) return 0;
            // A row takes 48 bytes, so index 2 starts 96 bytes in; its first three words are used.
            const std::uint64_t at = std::uint64_t(value) + std::uint64_t(w) * 48;
            const double x = U16At(file, o, at), y = U16At(file, o, at + 2), z = U16At(file, o, at + 4);
            const double m = std::min({x, y, z});
            if (!(m > 0)) return 0;
            // The second word fills both the first and the last place: 2000, 1000, 1500 give 1, 2,
            // 1.5, 1.
            gains[0] = y / m, gains[1] = x / m, gains[2] = z / m, gains[3] = y / m;
            return 1;
        } else if (tag == 0x4001) {
            // Type 3 is TIFF's 16-bit integer; the words below are read as such, so any other type
            // ends the search.
            if (type != 3) return 0;
            // The position of the four words depends on the record's length, so the entry count
            // selects the byte offset, with 126 for any count not named.
            const std::uint64_t skip = count == 582 ? 50 : count == 653 ? 68 : count == 5120 ? 142 : 126;
            double a[4];
            for (int k = 0; k < 4; ++k) a[k] = U16At(file, o, std::uint64_t(value) + skip + 2ull * k);
            double m;
            if (!Smallest(a, 4, &m)) return 0;
            // Each row gives, for the four places of a cell, which file word belongs there; a
            // pattern not named below uses row 0, the file's own order. With words 2000, 1000,
            // 1000, 1500 and BGGR, row 2 gives 1.5, 1, 1, 2.
            static constexpr int kOrder[4][4] = {{0, 1, 2, 3}, {1, 0, 3, 2}, {3, 1, 2, 0}, {2, 3, 0, 1}};
            const int row = cfa == BayerCFA::GRBG ? 1 : cfa == BayerCFA::BGGR ? 2 : cfa == BayerCFA::GBRG ? 3 : 0;
            for (int k = 0; k < 4; ++k) gains[k] = a[kOrder[row][k]] / m;
            return 1;
        }
    }
    return 0;
}

// Reports no gains for any CR3 file and leaves the array alone, so OwnDevelopment keeps the gains
// already in the header.
int CCrw::GetWBGainFile_CR3(const std::filesystem::path&, BayerCFA, double*) { return 0; }

int CCrw::GetWBGainFile(const std::filesystem::path& path, BayerCFA cfa, double* gains) {
    if (gains == nullptr) return 0;
    // The neutral gains are set before the kind is looked at, and the readers write only on
    // success, so a caller that ignores a 0 still holds four ones.
    std::fill(gains, gains + 4, 1.0);
    switch (GetCanonRAWType(path)) {
        case KIND_TIFF:
        case KIND_CR2: return GetWBGainFile_CR2(path, cfa, gains);
        case KIND_CRW: return GetWBGainFile_CRW(path, gains);
        case KIND_CR3: return GetWBGainFile_CR3(path, cfa, gains);
        default: return 0;
    }
}
