// Canon headers on files built here: the CIFF walk against exiftool's
// reading of the same bytes, the card set under three time zones, the
// white-balance tables of CRW and CR2 files in both byte orders, hostile
// heaps, and the property texts over every value form.
#include "qorcrw/Crw.h"

#include "platform/RandomAccessFile.h"
#include "qorcim/Header.h"
#include "qorcim/Image.h"
#include "qorimg/ImgBayerToRgb.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <locale>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

std::filesystem::path Write(const std::string& name, const Bytes& data) {
    // One folder for the whole file; tests reuse names such as gains.crw, and each write replaces
    // the file before it is read.
    static const auto dir = lumivex::test::MakeTempDir("header");
    const auto path = dir / name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    return path;
}

// Keeps the low 16 bits, so a negative value cast to unsigned comes out as two's complement: -32
// is stored as 0xFFE0.
void Put16(Bytes& b, std::uint32_t v, bool big) {
    if (big)
        b.push_back(std::uint8_t(v >> 8)), b.push_back(std::uint8_t(v));
    else
        b.push_back(std::uint8_t(v)), b.push_back(std::uint8_t(v >> 8));
}
void Put32(Bytes& b, std::uint32_t v, bool big) {
    // The shifts run 24, 16, 8, 0 for big and 0, 8, 16, 24 for little: 0x0000001A becomes 00 00 00
    // 1A or 1A 00 00 00.
    for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(big ? v >> (24 - 8 * i) : v >> (8 * i)));
}
Bytes Le16s(std::initializer_list<int> values) {
    Bytes b;
    for (int v : values) Put16(b, std::uint32_t(v), false);
    return b;
}

// A CIFF heap: records whose data lie in the heap, records that hold their
// value in the directory (size and offset given), and sub-heaps.
struct Heap {
    // A record takes one of three forms: its own data, a sub-heap, or a value in the directory.
    // Build looks at sub first for the bytes and at inDirectory for the entry.
    struct Record {
        std::uint16_t tag;
        Bytes data;
        std::shared_ptr<Heap> sub;
        bool inDirectory = false;
        std::uint32_t size = 0, offset = 0;
    };
    std::vector<Record> records;

    // Returns the heap so that calls can be chained; records keep the order in which they were
    // added.
    Heap& Data(std::uint16_t tag, Bytes data) {
        records.push_back({tag, std::move(data), nullptr});
        return *this;
    }
    // The size and offset fields are not a place here but the value itself; the focal length, for
    // example, travels in size.
    Heap& Inline(std::uint16_t tag, std::uint32_t size, std::uint32_t offset = 0) {
        Record r{tag, {}, nullptr};
        r.inDirectory = true, r.size = size, r.offset = offset;
        records.push_back(r);
        return *this;
    }
    Heap& Sub(std::uint16_t tag, Heap heap) {
        // The sub-heap is held by its own copy, so later changes to the caller's heap do not reach
        // it.
        records.push_back({tag, {}, std::make_shared<Heap>(std::move(heap))});
        return *this;
    }

    // Lays out the data first, then the directory, and in the last four bytes the directory's
    // offset from the heap's start. One 64-byte record gives data at 0, the count at 64, the
    // 10-byte entry at 66 and the pointer, holding 64, at 76: 80 bytes in all.
    Bytes Build(bool big) const {
        Bytes out;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> place;
        for (const Record& r : records) {
            // A sub-heap is built as an independent block whose offsets count from its own start,
            // so it can be placed anywhere in the parent.
            const Bytes data = r.sub ? r.sub->Build(big) : r.data;
            // The place is noted before padding, so the size is the true one. Directory-held
            // records get an entry too, which keeps place and records on the same index.
            place.push_back({std::uint32_t(data.size()), std::uint32_t(out.size())});
            out.insert(out.end(), data.begin(), data.end());
            // Odd-sized data get one zero byte so that the next record, or the directory, starts
            // at an even offset.
            if (out.size() % 2) out.push_back(0);
        }
        const auto dir = std::uint32_t(out.size());
        Put16(out, std::uint32_t(records.size()), big);
        for (std::size_t i = 0; i < records.size(); ++i) {
            const Record& r = records[i];
            Put16(out, r.tag, big);
            Put32(out, r.inDirectory ? r.size : place[i].first, big);
            Put32(out, r.inDirectory ? r.offset : place[i].second, big);
        }
        // A reader starts from the heap's end: these four bytes lead it to the directory.
        Put32(out, dir, big);
        return out;
    }
};

// The 26-byte header holds the order letters at 0, the header length at 2, the signature at 6 and
// the version at 14, with zeros up to the heap. The hostile cases below patch bytes by these
// positions.
Bytes Crw(const Heap& root, bool big) {
    Bytes out;
    out.push_back(big ? 'M' : 'I'), out.push_back(big ? 'M' : 'I');
    Put32(out, 26, big);
    for (char c : std::string("HEAPCCDR")) out.push_back(std::uint8_t(c));
    Put32(out, 0x00010002, big);
    out.resize(26, 0);
    const Bytes heap = root.Build(big);
    out.insert(out.end(), heap.begin(), heap.end());
    return out;
}

// Two zero-terminated strings in a block of 64. The resize would cut longer ones, so both names
// together may have at most 62 characters.
Bytes MakeModel(const std::string& make, const std::string& model) {
    Bytes b(make.begin(), make.end());
    b.push_back(0);
    b.insert(b.end(), model.begin(), model.end());
    b.push_back(0);
    b.resize(64, 0);
    return b;
}

// The camera's shot facts in the heap layout of a real camera.
struct CrwShot {
    std::string make = "Canon", model = "Canon EOS 10D";
    int isoValue = 160;       // 50 x 2^(160/32 - 4) = 100
    int apertureValue = 160;  // 2^(160/64) = 5.66
    int shutterValue = 224;   // 2^(-224/32) = 1/128
    std::uint32_t stamp = 0;
    bool withStamp = true;
    std::uint32_t focal = (1600u << 16) | 2;  // 1600 x 0.03125 = 50 mm
    // When set, the heap also gets record 0x1818 with apex values as floats, and these are then
    // expected to win over the integers in the shot record.
    bool exposureFloats = false;
    float shutterApex = 0, apertureApex = 0;
};

Bytes ShotInfo(const CrwShot& s) {
    // ISO, aperture and shutter sit at 16-bit indexes 2, 4 and 5. They are written low byte first
    // even for an MM heap.
    Bytes b = Le16s({0, 0, s.isoValue, 0, s.apertureValue, s.shutterValue, 0, 0});
    b.resize(64, 0);
    return b;
}

Heap CrwHeap(const CrwShot& s) {
    // The nesting is root, 0x300A, then 0x2807 with maker and model and 0x300B with the exposure
    // facts, so the walk must descend two sub-heaps before it finds any fact.
    Heap camera;
    camera.Data(0x080A, MakeModel(s.make, s.model));
    Heap exif;
    exif.Data(0x102A, ShotInfo(s)).Inline(0x5029, s.focal);
    if (s.exposureFloats) {
        // Three floats of which the first stays zero; the shutter goes to byte 4 and the aperture
        // to byte 8. memcpy takes the host's float layout, which matches the file on a
        // little-endian host.
        Bytes f(12, 0);
        std::memcpy(f.data() + 4, &s.shutterApex, 4);
        std::memcpy(f.data() + 8, &s.apertureApex, 4);
        exif.Data(0x1818, f);
    }
    Heap props;
    props.Sub(0x2807, camera).Sub(0x300B, exif);
    if (s.withStamp) {
        // Without a stamp the record is left out altogether, not written as zero, which lets the
        // zone test see what the reader does when it is missing.
        Bytes t;
        Put32(t, s.stamp, false);
        Put32(t, 0, false), Put32(t, 0, false);
        props.Data(0x180E, t);
    }
    Heap root;
    root.Sub(0x300A, props);
    return root;
}

// The stamp of a camera clock's fields (CIFF stamps hold the local clock
// as if it were UTC).
std::uint32_t ClockStamp(int y, int mo, int d, int h, int mi, int s) {
    // timegm ignores TZ, so a stamp is the same number in each zone case. tm counts years from
    // 1900 and months from 0: June 2021 is 121 and 5, and 2021-06-15 22:30:05 gives 1623796205.
    std::tm t{};
    t.tm_year = y - 1900, t.tm_mon = mo - 1, t.tm_mday = d, t.tm_hour = h, t.tm_min = mi, t.tm_sec = s;
    return std::uint32_t(timegm(&t));
}

std::map<std::string, std::string> Cards(const CImage& image) {
    std::map<std::string, std::string> out;
    const CHeader* h = image.GetHeader();
    for (int i = 0; i < h->GetCount(); ++i) {
        const std::string c = h->GetAt(i);
        EXPECT_EQ(c.size(), 80u) << c;
        // Keys keep their padding to eight characters, so lookups need "UT      " and not "UT". If
        // a key occurs twice the later card wins.
        out[c.substr(0, 8)] = c;
    }
    return out;
}

std::string CardValue(const std::map<std::string, std::string>& cards, const std::string& key) {
    const auto it = cards.find(key);
    // Skips the eight-character key and "= " and returns the 20 columns of the value, padding
    // included, so alignment is part of what the tests compare.
    return it == cards.end() ? std::string("<none>") : it->second.substr(10, 20);
}

// Sets TZ for the scope of one case.
class ZoneScope {
public:
    explicit ZoneScope(const char* zone) {
        const char* old = std::getenv("TZ");
        // had_ tells a TZ that was unset from one that was empty, so the destructor can remove the
        // variable or write it back.
        if (old) saved_ = old, had_ = true;
        setenv("TZ", zone, 1);
        // The C library keeps the zone it last read; tzset makes it take up the new value.
        tzset();
    }
    // Runs at the end of each loop pass and also when a failed ASSERT leaves the test early, so no
    // case hands its zone on.
    ~ZoneScope() {
        if (had_)
            setenv("TZ", saved_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::string saved_;
    bool had_ = false;
};

std::string Run(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    // A command that cannot start gives empty text, and its exit status is not looked at; the
    // comparison that uses the text then fails.
    if (!p) return out;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

// A number as exiftool prints it, whatever the test's locale.
double Number(const std::string& text) {
    std::istringstream in(text);
    // The classic locale keeps the point as the decimal sign. Text that holds no number yields 0.
    in.imbue(std::locale::classic());
    double v = 0;
    in >> v;
    return v;
}

// exiftool's "-s3 -n" value of one tag.
std::string Exiftool(const std::filesystem::path& path, const std::string& tag) {
    // The path stands in single quotes for the shell, so it must not contain one itself.
    std::string v = Run(std::string(EXIFTOOL) + " -s3 -n -" + tag + " '" + path.string() + "'");
    while (!v.empty() && (v.back() == '\n' || v.back() == '\r')) v.pop_back();
    return v;
}

TEST(CiffWalk, FactsAgreeWithExiftoolInBothOrders) {
    struct Case {
        const char* name;
        bool big;
        CrwShot shot;
    };
    // Values on the far side of the defaults: 2^(32/32) = 2 s from a negative shutter value, 50 x
    // 2^(224/32 - 4) = 400 and 2^(256/64) = 16. The focal type word is 0, so 135 is taken as whole
    // millimetres.
    CrwShot slow;
    slow.shutterValue = -32;   // 2 s
    slow.isoValue = 224;       // 400
    slow.apertureValue = 256;  // f/16
    slow.focal = 135u << 16;   // 135 mm, not in 1/32 units
    CrwShot floats;
    floats.exposureFloats = true;
    floats.shutterApex = 8.0f;   // 1/256 s
    floats.apertureApex = 7.0f;  // 2^3.5 = 11.3 -> 11
    const Case cases[] = {{"le", false, {}}, {"be", true, {}}, {"slow", false, slow}, {"floats", false, floats}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = Write(std::string("walk_") + c.name + ".crw", Crw(CrwHeap(c.shot), c.big));
        lumivex::RandomAccessFile file;
        ASSERT_TRUE(file.Open(path));
        CCrw::tagCIFFInfo info;
        // The heap begins behind the 26-byte header and runs to the end of the file, where its
        // directory pointer stands.
        ASSERT_EQ(CCrw::ParseCIFF(file, c.big, &info, 26, std::uint32_t(file.Size() - 26), 0), 0);
        EXPECT_EQ(info.maker, c.shot.make);
        EXPECT_EQ(info.model, c.shot.model);
        // Shutter and aperture come as numerator and denominator, so the quotients are what can be
        // compared with exiftool's single numbers.
        const double t = info.shutter[0] / info.shutter[1];
        const double f = info.fnumber[0] / info.fnumber[1];
        if (!c.big) {  // exiftool reads record values in the heap's order
            EXPECT_EQ(Exiftool(path, "Model"), c.shot.model);
            EXPECT_NEAR(Number(Exiftool(path, "BaseISO")), info.iso, 1.0);
            const double exifF = Number(Exiftool(path, c.shot.exposureFloats ? "ApertureValue" : "TargetAperture"));
            // The tolerance is relative: 11.31 against our 11 differs by 0.31, and 0.051 x 11 =
            // 0.56 allows it.
            EXPECT_NEAR(exifF, f, 0.051 * f);  // ours has two significant digits
            const double exifT =
                Number(Exiftool(path, c.shot.exposureFloats ? "ShutterSpeedValue" : "TargetExposureTime"));
            EXPECT_NEAR(exifT, t, 1e-6 * t);
            // exiftool gives the whole count; a type of 2 counts 1/32 mm.
            const double units = (c.shot.focal & 0xFFFF) == 2 ? 0.03125 : 1.0;
            // With the default shot exiftool prints 1600, and 1600 x 0.03125 = 50 mm; for the slow
            // one it prints 135, with a factor of 1.
            EXPECT_NEAR(Number(Exiftool(path, "FocalLength")) * units, info.focal[0], 1e-9);
        }
    }
    // Values a reader can check by hand.
    const auto path = Write("walk_hand.crw", Crw(CrwHeap(slow), false));
    lumivex::RandomAccessFile file;
    ASSERT_TRUE(file.Open(path));
    CCrw::tagCIFFInfo info;
    ASSERT_EQ(CCrw::ParseCIFF(file, 0, &info, 26, std::uint32_t(file.Size() - 26), 0), 0);
    EXPECT_EQ(info.iso, 400);
    // These are exact comparisons: the powers of two come out whole, and rounding the aperture to
    // two digits leaves 16 as it is.
    EXPECT_DOUBLE_EQ(info.fnumber[0], 16.0);
    EXPECT_DOUBLE_EQ(info.shutter[0], 2.0);
    EXPECT_DOUBLE_EQ(info.shutter[1], 1.0);
    EXPECT_DOUBLE_EQ(info.focal[0], 135.0);
}

TEST(CiffWalk, ApertureRoundsToTwoDigits) {
    const std::pair<double, double> cases[] = {
        {std::pow(2.0, 2.5), 5.7}, {5.6, 5.6}, {11.31, 11.0}, {22.6, 23.0}, {1.41, 1.4}, {1.0, 1.0}, {0.95, 0.95}};
    // Two significant digits, not two decimals: 11.31 becomes 11 and 22.6 becomes 23, while 0.95
    // keeps both of its decimals.
    for (const auto& [in, out] : cases) EXPECT_NEAR(CCrw::RoundAperture(in), out, 1e-12) << in;
}

// The stamp holds the camera's local clock, and the reader turns it into UTC by the zone of the
// computer. 22:30:05 in Tokyo is nine hours less, 13:30:05; in New York it is four hours more,
// 02:30:05 on the next day, so the date card has to move too.
TEST(CiffWalk, CardsFollowTheComputersZone) {
    struct Case {
        const char* zone;
        bool withStamp;
        const char* date;
        const char* time;
    };
    // The camera clock read 2021-06-15 22:30:05.
    const Case cases[] = {
        {"UTC", true, "'2021-06-15'", "'22:30:05.000'"},
        {"Asia/Tokyo", true, "'2021-06-15'", "'13:30:05.000'"},
        {"America/New_York", true, "'2021-06-16'", "'02:30:05.000'"},  // daylight saving: -4 h
        {"UTC", false, "'1970-01-01'", "'00:00:00.000'"},
        {"Asia/Tokyo", false, "'1970-01-01'", "'00:00:00.000'"},  // a missing stamp stays zero
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + (c.withStamp ? "" : " no stamp"));
        // The zone must be set before ReadHeader_CRW runs, since the conversion takes place there.
        ZoneScope zone(c.zone);
        CrwShot s;
        s.stamp = ClockStamp(2021, 6, 15, 22, 30, 5);
        s.withStamp = c.withStamp;
        const auto path = Write("zone.crw", Crw(CrwHeap(s), false));
        CImage image;
        // NAXIS1 is taken from the image and not from the CRW file, so the size is set before the
        // header is read.
        image.SetWidth(640), image.SetHeight(480);
        ASSERT_EQ(CCrw::ReadHeader_CRW(&image, path), 0);
        const auto cards = Cards(image);
        // The widths include the quotes: 10 characters and two quotes for the date, 12 and two for
        // the time.
        EXPECT_EQ(cards.at("DATE-OBS").substr(10, 12), c.date);
        EXPECT_EQ(cards.at("UT      ").substr(10, 14), c.time);
        EXPECT_EQ(CardValue(cards, "TIMESYS "), "'UTC     '          ");
        EXPECT_EQ(CardValue(cards, "NAXIS1  "), "                 640");
        // 1/128 s is 0.0078 and shows as 0.01 with two decimals. The header object keeps the exact
        // fraction, which the end of this loop checks.
        EXPECT_EQ(CardValue(cards, "EXPTIME "), "                0.01");
        // 2^(160/64) = 5.657 is rounded to 5.7 first and printed with two decimals afterwards,
        // hence 5.70 and not 5.66.
        EXPECT_EQ(CardValue(cards, "F-RATIO "), "                5.70");
        EXPECT_EQ(CardValue(cards, "FOC-LEN "), "              50.000");
        // Cards are 80 characters long, so the expected text goes through FitsCard as well instead
        // of being padded by hand.
        EXPECT_EQ(cards.at("INSTRUME"), CCrw::FitsCard("INSTRUME= 'Canon EOS 10D       ' / Name of instrument"));
        const CHeader* h = image.GetHeader();
        EXPECT_EQ(h->GetCameraMaker(), "Canon");
        EXPECT_EQ(h->GetISO(), 100);
        tagFRational t;
        h->GetExposureShutterSpeed(&t);
        EXPECT_DOUBLE_EQ(t.numerator, 1.0);
        EXPECT_DOUBLE_EQ(t.denominator, 128.0);
    }
}

TEST(CiffWalk, ClockOutsideLocalTimeFormsNoInstant) {
    // One date before 1970, months 0 and 13, a 31 April, and a 29 February in a common year.
    // mktime would quietly carry 31 April over to 1 May, so a plain conversion is not enough to
    // refuse these.
    const struct { int y, mo, d; } bad[] = {{1969, 12, 31}, {2020, 0, 1}, {2020, 13, 1}, {2021, 4, 31}, {2021, 2, 29}};
    for (const auto& b : bad) EXPECT_FALSE(CCrw::CameraClockToUtc(b.y, b.mo, b.d, 12, 0, 0)) << b.y << b.mo << b.d;
}

TEST(CiffWalk, HostileHeapsEndInTheirCodes) {
    struct Case {
        const char* name;
        Bytes bytes;
        int code;
    };
    // Ten bytes: the order and length are there, but the signature breaks off after its first four
    // letters.
    Bytes shortFile = {'I', 'I', 26, 0, 0, 0, 'H', 'E', 'A', 'P'};
    Bytes badSig = Crw(CrwHeap({}), false);
    // Byte 9 is the P of HEAP, as the signature starts at 6.
    badSig[9] = 'X';
    Bytes badOrder = Crw(CrwHeap({}), false);
    badOrder[0] = 'X';
    // The directory offset points past the heap.
    Bytes wildDir = Crw(CrwHeap({}), false);
    // The last four bytes are the root heap's directory pointer; it becomes 0x7F7F7F7F.
    for (int i = 1; i <= 4; ++i) wildDir[wildDir.size() - std::size_t(i)] = 0x7F;
    // A record count far beyond the heap.
    Heap one;
    one.Data(0x080A, MakeModel("A", "B"));
    Bytes manyRecords = Crw(one, false);
    // Counted back from the end: 4 bytes of pointer, 10 for the one entry and 2 for the count. A
    // count of 65535 would claim 655350 bytes of entries.
    const std::size_t dirAt = manyRecords.size() - 4 - 10 - 2;
    manyRecords[dirAt] = 0xFF, manyRecords[dirAt + 1] = 0xFF;
    // Sub-heaps nested deeper than the walk allows.
    Heap deep;
    deep.Data(0x080A, MakeModel("Canon", "Deep"));
    // Each pass wraps the heap in one more 0x300A, so the names lie kMaxCiffDepth + 2 levels below
    // the root and the walk has to stop before it reaches them.
    for (int i = 0; i < CCrw::kMaxCiffDepth + 2; ++i) {
        Heap outer;
        outer.Sub(0x300A, deep);
        deep = outer;
    }
    // A header length beyond the file.
    Bytes longHeader = Crw(CrwHeap({}), false);
    // Byte 5 is the high byte of the little-endian header length, so 26 turns into 0x4000001A.
    longHeader[5] = 0x40;
    // 7 means the start of the file is not that of a CRW, 4 that the file was recognised but its
    // structure does not hold.
    const Case cases[] = {{"short", shortFile, 7},   {"signature", badSig, 7},    {"order", badOrder, 7},
                          {"directory", wildDir, 4}, {"records", manyRecords, 4}, {"deep", Crw(deep, false), 4},
                          {"header", longHeader, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage image;
        EXPECT_EQ(CCrw::ReadHeader_CRW(&image, Write(std::string("hostile_") + c.name + ".crw", c.bytes)), c.code);
        // The gain reader walks the same heaps, so it gets the same bytes. Its answer is not
        // judged; it has to come back without a crash.
        double g[4];
        (void)CCrw::GetWBGainFile(Write(std::string("hostile_") + c.name + ".crw", c.bytes), BayerCFA::RGGB, g);
    }
    CImage image;
    // A file that cannot be opened has a code of its own, 3.
    EXPECT_EQ(CCrw::ReadHeader_CRW(&image, "/nonexistent/file.crw"), 3);
}

// --- White-balance gains ---

struct GainCase {
    const char* name;
    Heap heap;
    // When false, GetWBGainFile answers 0 and the four gains are expected to be 1.
    bool found;
    std::array<double, 4> gains;
};

Bytes Values16(const std::vector<int>& v, std::size_t at, std::size_t size, bool big) {
    Bytes b;
    // Zero bytes up to the byte offset at, then the values, then zeros up to size. A size that is
    // too small does not cut the values, because of the max below.
    b.resize(at, 0);
    for (int x : v) Put16(b, std::uint32_t(x), big);
    b.resize(std::max(size, b.size()), 0);
    return b;
}

std::vector<GainCase> CiffGainCases(bool big) {
    std::vector<GainCase> out;
    {
        Heap h;  // 1024 / a, divided by the smallest quotient
        // 1024 over 512, 1024, 256 and 1024 gives 2, 1, 4 and 1; the smallest is 1, so these are
        // already the gains.
        h.Data(0x0032, Values16({512, 1024, 256, 1024}, 72, 768, big));
        out.push_back({"0032", h, true, {2, 1, 4, 1}});
    }
    {
        Heap h;  // the largest over each
        // The first value, 100, is not above 512 and lets the record through; the case with 513
        // further down shows the other side.
        h.Data(0x102C, Values16({100}, 0, 120, big));
        // A reference into the records vector: adding another record before the copy below could
        // move the vector and leave it dangling.
        auto& d = h.records.back().data;
        const Bytes v = Values16({400, 800, 200, 800}, 100, 120, big);
        // The four values go in at byte 100 and leave the 100 at the start alone. The largest is
        // 800, so 400, 800, 200 and 800 give 2, 1, 4 and 1.
        std::copy(v.begin() + 100, v.begin() + 108, d.begin() + 100);
        out.push_back({"102C", h, true, {2, 1, 4, 1}});
    }
    {
        Heap h;  // 0x102A index 2 -> digit '3' -> row 3 at 3 x 8 + 2
        // The index is the eighth 16-bit word, at byte 14.
        h.Data(0x102A, Values16({0, 0, 0, 0, 0, 0, 0, 2}, 0, 64, big));
        Bytes d = Values16({}, 0, 100, big);
        // Here the values are divided by the smallest, 300, which gives 1, 2, 2 and 1.5, the
        // opposite direction to record 0x102C.
        const Bytes row = Values16({300, 600, 600, 450}, 26, 34, big);
        std::copy(row.begin() + 26, row.begin() + 34, d.begin() + 26);
        h.Data(0x10A9, d);
        out.push_back({"10A9", h, true, {1, 2, 2, 1.5}});
    }
    {
        Heap inner;  // found inside a sub-heap
        // The quotients are 1, 2, 2 and 1. The enclosing heap has no table itself, so the search
        // must go down into 0x300A.
        inner.Data(0x0032, Values16({1024, 512, 512, 1024}, 72, 768, big));
        Heap h;
        h.Sub(0x300A, inner);
        out.push_back({"sub-heap", h, true, {1, 2, 2, 1}});
    }
    {
        Heap h;  // a wrong-sized 0x0032 ends the search before the good record
        h.Data(0x0032, Values16({512, 1024, 256, 1024}, 72, 1024, big));
        h.Data(0x102C, Values16({100, 0}, 0, 120, big));
        out.push_back({"0032 of 1024", h, false, {1, 1, 1, 1}});
    }
    {
        Heap h;  // a first value above 512 ends the search
        // 513 is the first value past the limit.
        h.Data(0x102C, Values16({513}, 0, 120, big));
        out.push_back({"102C above 512", h, false, {1, 1, 1, 1}});
    }
    {
        Heap h;
        // Directory-held entries keep this heap free of data, and no gain table is among them.
        for (int i = 0; i < 101; ++i) h.Inline(0x5029, 0);
        out.push_back({"101 records", h, false, {1, 1, 1, 1}});
    }
    return out;
}

TEST(WhiteBalance, CiffTablesInBothOrders) {
    for (const bool big : {false, true}) {
        for (const GainCase& c : CiffGainCases(big)) {
            SCOPED_TRACE(std::string(c.name) + (big ? " MM" : " II"));
            const auto path = Write("gains.crw", Crw(c.heap, big));
            // The 7s make an element the function did not write visible, above all in the cases
            // that must come back as 1.
            double g[4] = {7, 7, 7, 7};
            // GRBG is passed for all of these, and the expected gains stand in the order in which
            // the file stores them.
            EXPECT_EQ(CCrw::GetWBGainFile(path, BayerCFA::GRBG, g), c.found ? 1 : 0);
            for (int k = 0; k < 4; ++k) EXPECT_DOUBLE_EQ(g[k], c.gains[std::size_t(k)]) << k;
        }
    }
}

// A CR2 file: IFD0 with the Exif pointer, the Exif directory with the maker
// note, and the maker note's entries pointing at their data.
struct Cr2 {
    bool big = false;
    struct Entry {
        // The types are TIFF's: 3 is a 16-bit value and 4 a 32-bit one.
        std::uint16_t tag, type;
        std::uint32_t count;
        Bytes data;
    };
    std::vector<Entry> note;

    Bytes Build() const {
        Bytes out;
        out.push_back(big ? 'M' : 'I'), out.push_back(big ? 'M' : 'I');
        Put16(out, 42, big);
        Put32(out, 16, big);
        // Written low byte first whatever the file's order, since the bytes must read C, R in
        // both.
        Put16(out, 'C' | 'R' << 8, false);
        out.push_back(2), out.push_back(0);
        out.resize(16, 0);
        // IFD0 at 16: one entry.
        Put16(out, 1, big);
        // A directory takes 2 bytes of count, 12 per entry and 4 for the next one, so Exif starts
        // at 16 + 18 = 34 and the maker note at 34 + 18 = 52.
        const std::uint32_t exifAt = 16 + 2 + 12 + 4;
        Put16(out, 0x8769, big), Put16(out, 4, big), Put32(out, 1, big), Put32(out, exifAt, big);
        Put32(out, 0, big);
        const std::uint32_t noteAt = exifAt + 2 + 12 + 4;
        Put16(out, 1, big);
        // The maker note's count is written as 0, so a reader has to go by the offset alone to
        // find it.
        Put16(out, 0x927C, big), Put16(out, 7, big), Put32(out, 0, big), Put32(out, noteAt, big);
        Put32(out, 0, big);
        // Data follow the note's directory directly: with one entry they start at 52 + 2 + 12 + 4
        // = 70. Each entry moves this on by its length, so the bytes must be appended in the same
        // order as the entries.
        std::uint32_t dataAt = noteAt + 2 + 12 * std::uint32_t(note.size()) + 4;
        Put16(out, std::uint32_t(note.size()), big);
        for (const Entry& e : note) {
            Put16(out, e.tag, big), Put16(out, e.type, big), Put32(out, e.count, big), Put32(out, dataAt, big);
            dataAt += std::uint32_t(e.data.size());
        }
        Put32(out, 0, big);
        for (const Entry& e : note) out.insert(out.end(), e.data.begin(), e.data.end());
        return out;
    }
};

TEST(WhiteBalance, Cr2MakerNoteTables) {
    // R 2000, G1 1000, G2 1000, B 1600 at each layout's skip.
    struct Layout {
        // The count is what tells the layouts apart; skip is the byte offset of the first of the
        // four values.
        std::uint32_t count;
        std::size_t skip;
    };
    const Layout layouts[] = {{582, 50}, {653, 68}, {5120, 142}, {1312, 126}};
    struct Pattern {
        BayerCFA cfa;
        std::array<double, 4> gains;
    };
    // The gains follow the cells of the pattern: with red 2, green 1 and blue 1.6, GRBG gives 1,
    // 2, 1.6, 1. NONE is treated like RGGB.
    const Pattern patterns[] = {{BayerCFA::RGGB, {2, 1, 1, 1.6}},
                                {BayerCFA::GRBG, {1, 2, 1.6, 1}},
                                {BayerCFA::BGGR, {1.6, 1, 1, 2}},
                                {BayerCFA::GBRG, {1, 1.6, 2, 1}},
                                {BayerCFA::NONE, {2, 1, 1, 1.6}}};
    for (const bool big : {false, true}) {
        for (const Layout& l : layouts) {
            for (const Pattern& p : patterns) {
                SCOPED_TRACE(std::to_string(l.count) + " cfa " + std::to_string(int(p.cfa)) + (big ? " MM" : " II"));
                Cr2 f;
                f.big = big;
                // The entry claims the full count, but its data end 16 bytes after skip, just
                // enough for the four values.
                f.note.push_back({0x4001, 3, l.count, Values16({2000, 1000, 1000, 1600}, l.skip, l.skip + 16, big)});
                double g[4];
                // g starts without values, so the ASSERT has to stop the test before they are
                // compared.
                ASSERT_EQ(CCrw::GetWBGainFile(Write("gains.cr2", f.Build()), p.cfa, g), 1);
                for (int k = 0; k < 4; ++k) EXPECT_DOUBLE_EQ(g[k], p.gains[std::size_t(k)]) << k;
            }
        }
        // 0x00A4: the row of the 0x0004 index, (y, x, z, y) over the smallest,
        // whatever the pattern.
        Cr2 f;
        f.big = big;
        // The row index 2 sits at the eighth word, as in the CIFF record 0x102A.
        f.note.push_back({0x0004, 3, 30, Values16({0, 0, 0, 0, 0, 0, 0, 2}, 0, 60, big)});
        // With x = 400, y = 800 and z = 1200, (y, x, z, y) over 400 is 2, 1, 3, 2. BGGR is passed
        // to show that these are not rearranged.
        f.note.push_back({0x00A4, 3, 100, Values16({400, 800, 1200}, 96, 200, big)});
        double g[4];
        ASSERT_EQ(CCrw::GetWBGainFile(Write("a4.cr2", f.Build()), BayerCFA::BGGR, g), 1);
        const double want[4] = {2, 1, 3, 2};
        for (int k = 0; k < 4; ++k) EXPECT_DOUBLE_EQ(g[k], want[k]) << k;
        // A 0x4001 of another type gives none.
        Cr2 wrong;
        wrong.big = big;
        // The same table and count as the 582 layout, but declared as 32-bit values; the tag alone
        // must not be enough.
        wrong.note.push_back({0x4001, 4, 582, Values16({2000, 1000, 1000, 1600}, 50, 66, big)});
        double h[4];
        EXPECT_EQ(CCrw::GetWBGainFile(Write("wrong.cr2", wrong.Build()), BayerCFA::RGGB, h), 0);
        for (double v : h) EXPECT_EQ(v, 1.0);
    }
}

// --- Property texts ---

Bytes Words(std::initializer_list<std::int64_t> words) {
    // The 64-bit parameters let -1 and 0xFFFFFFFF stand in one list; the cast keeps the low 32
    // bits, so -3 becomes 0xFFFFFFFD.
    Bytes b;
    for (auto w : words) Put32(b, std::uint32_t(w), false);
    return b;
}
// No terminating zero is added, so the text's end has to come from the size passed along.
Bytes Chars(const std::string& s) { return Bytes(s.begin(), s.end()); }

TEST(PropertyText, EveryValueForm) {
    // The value that stands for unknown. Its effect depends on the property: "Unknown" for 0x010A,
    // empty text for 0x010C, and one half left out for 0x0108.
    constexpr std::int64_t U = 0x7FFFFFFF;
    struct Case {
        std::uint32_t id;
        Bytes value;
        // Two kinds of nothing: an empty string is a value without a text, nullopt a value that
        // cannot be formed, such as a zero denominator or a focal length with too few words.
        std::optional<std::string> english;
        std::optional<std::string> japanese;  // when it differs
    };
    const std::string lens(200, 'L');  // longer than any fixed buffer
    // Some rules the rows fix: 0x0002 is padded or cut to 31 characters while 0x040D keeps all
    // 200; text ends at a zero byte; -2/3 is rounded to -0.7; and a focal range is named only when
    // its ends differ, so 50 to 50 gives just "50.0 mm ".
    const Case cases[] = {
        {0x0002, Chars("Canon EOS 80D"), "Canon EOS 80D                  ", {}},
        {0x0002, Chars("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"), "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234", {}},
        {0x0418, Bytes{'A', 'b', 0, 'c'}, "Ab                             ", {}},
        {0x040D, Chars(lens), lens, {}},
        {0x0006, Words({2021, 6, 15, 22, 30, 5, 0}), "2021/06/15 22:30:05", {}},
        {0x0015, Words({1234567}), "1234567   ", {}},
        {0x0100, Words({1}), " ", {}},
        {0x0101, Words({8}), "8", {}},
        {0x0107, Words({5200}), "5200", {}},
        {0x0105, Words({-3, 2}), "-1.5", {}},
        {0x0105, Words({3, 0}), std::nullopt, {}},
        {0x0106, Words({9}), "Color temperature", "色温度"},
        {0x0106, Words({1}), "Daylight", "太陽光"},
        {0x0106, Words({-2}), "Copied from another image", "他の画像のホワイトバランス使用"},
        {0x0106, Words({7}), "", {}},
        {0x0108, Words({3, -2}), "AB:+3 GM:-2", {}},
        {0x0108, Words({U, 4}), "GM:+4", {}},
        {0x0108, Words({3}), "", {}},
        {0x0109, Words({2}), "+2", {}},
        {0x010A, Words({U}), "Unknown", {}},
        {0x010C, Words({3}), "3", {}},
        {0x010C, Words({U}), "", {}},
        {0x010C, Words({4, 1}), "4 (Applicable:1)", {}},
        {0x010C, Words({0, 1}), "Invalid (Applicable:1)", {}},
        {0x010C, Words({1, 2, 3}), "", {}},
        {0x010D, Words({2}), "Adobe RGB", {}},
        {0x010D, Words({U}), "Unknown", {}},
        {0x010E, Words({128}), "Custom setting", {}},
        {0x010F, Words({5}), "Black and white", {}},
        {0x0110, Words({3}), "Red", {}},
        {0x0111, Words({U}), "Unknown", {}},
        {0x0113, Words({7}), "ColorMatrix7", {}},
        {0x0113, Words({8}), "", {}},
        {0x0114, Words({133}), "Faithful", {}},
        {0x0300, Words({1}), "Linear processing", {}},
        {0x0300, Words({0}), "Not linear processing", {}},
        {0x0301, Words({12, -4}), "X:12 Y:-4", {}},
        {0x0400, Words({-1}), "Not valid", {}},
        {0x0400, Words({4}), "Bulb", {}},
        {0x0401, Words({17}), "2-Sec Self-Timer", {}},
        {0x0402, Words({1600}), "ISO 1600", {}},
        {0x0403, Words({5}), "Center-weighted averaging metering", {}},
        {0x0404, Words({3}), "Manual Focus", {}},
        {0x0405, Words({56, 10}), "f/5.6", {}},
        {0x0405, Words({1, 2}), "", {}},
        {0x0405, Words({1, 0}), std::nullopt, {}},
        {0x0406, Words({1, 250}), "1/250.0 sec.", {}},
        {0x0406, Words({30, 1}), "30.0 sec.", {}},
        {0x0406, Words({1, 0}), std::nullopt, {}},
        {0x0407, Words({-2, 3}), "-0.7", {}},
        {0x0410, Words({1, 3}), "+0.3", {}},
        {0x0409, Words({50, 1, 50, 1, 50, 1}), "50.0 mm ", {}},
        {0x0409, Words({100, 1, 70, 1, 200, 1}), "100.0 mm (70.0 - 200.0 mm)", {}},
        {0x0409, Words({50, 1, 50, 1, 50, 0}), std::nullopt, {}},
        {0x0409, Words({50, 1}), std::nullopt, {}},
        {0x040B, Words({0xFFFFFFFF}), "Bracket off", {}},
        {0x040C, Words({1, -3, 0}), "Mode AB (-3)", {}},
        {0x040C, Words({2, 0, 5}), "Mode GM (+5)", {}},
        {0x040C, Words({-1, 0, 0}), "Not Supported", {}},
        {0x040C, Words({0, 0}), "", {}},
        {0x0411, Words({4}), "Auto", {}},
        {0x0412, Words({1}), "Flash", {}},
        {0x0413, Words({0}), "Off", {}},
        {0x0414, Words({2, 2}), "external E-TTL(2ndCurtainSync.)", {}},
        {0x0414, Words({9, 1}), "(1stCurtainSync.)", {}},
        {0x0416, Words({5}), "Unknown", {}},
        {0x01000415, Words({2}), "2", {}},
        {0x9999, Words({2}), "", {}},
        {0x0402, Bytes{1, 2}, "", {}},  // shorter than its form
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id));
        EXPECT_EQ(CCrw::GetPropertyString_EDSDK(c.id, std::uint32_t(c.value.size()), c.value.data(), false), c.english);
        // Where no Japanese text is given the English one must come back, nullopt included.
        EXPECT_EQ(CCrw::GetPropertyString_EDSDK(c.id, std::uint32_t(c.value.size()), c.value.data(), true),
                  c.japanese ? c.japanese : c.english);
    }
    // A null value gives empty text even though the size claims four bytes.
    EXPECT_EQ(CCrw::GetPropertyString_EDSDK(0x0402, 4, nullptr, false), "");
}

TEST(PropertyText, TableOrderAndCount) {
    std::size_t n = 0;
    const CCrw::PropertyEntry* t = CCrw::PropertyTable(&n);
    // An ASSERT, because the lines below index up to 53 and would read past a shorter table.
    ASSERT_EQ(n, 54u);
    EXPECT_STREQ(t[0].name, "ProductName");
    EXPECT_EQ(t[1].id, 0x0015u);
    // The first two entries, one in the middle and the last one are checked, so an entry inserted
    // or dropped between them shifts at least one.
    EXPECT_EQ(t[37].id, 0x0406u);
    EXPECT_STREQ(t[53].name, "TempStatus");
    EXPECT_EQ(t[53].id, 0x01000415u);
    // The table is expected to hold param 0 throughout.
    for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(t[i].param, 0u);
}

}  // namespace
