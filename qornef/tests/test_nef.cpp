// The Nikon reader on generated NEF files: the format check, the mosaic and
// the camera-colour development against LibRaw's own tools, the header cards
// against exiftool, the camera clock under two zones, the previews against
// djpeg, the white balance and the file front's registration.
#include "qornef/Nef.h"
#include "qornef/NefLibrary.h"

#include "ChildProcess.h"
#include "ImageTestSupport.h"
#include "TestSupport.h"

#include "qorcim/Header.h"
#include "qorcim/ImageHistoryNode.h"
#include "qorcim/Progress.h"
#include "qorcim/VmImage.h"
#include "qorimg/ImgBayerToRgb.h"
#include "qorimg/ZylImage.h"
#include "qorios/ImageReaders.h"
#include "qorreg/Registry.h"

#include "platform/CLocaleText.h"

#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <locale>
#include <map>
#include <set>
#include <sstream>

using lumivex::nef::CNef;
using lumivex::test::MakeTempDir;
using lumivex::test::RunChild;

namespace {

// Runs the generator script on first use and keeps its directory for the whole process, so the
// tests share one set of files. A test that needs to alter a file, or to have output written
// beside it, works on a copy.
const std::filesystem::path& Files() {
    static const std::filesystem::path dir = [] {
        const auto d = MakeTempDir("neffiles");
        const auto r = RunChild({"/usr/bin/python3", NEF_FIXTURE_SCRIPT, d.string()});
        // EXPECT and not ASSERT, since the fatal form returns without a value and this lambda has
        // to return one. After a failed script the tests go on with whatever files are there.
        EXPECT_EQ(r.exit_code, 0) << "fixture script failed";
        return d;
    }();
    return dir;
}

// One memory manager shared by the tests' images, built on first use and held until the process
// ends.
const std::shared_ptr<CVmManager>& Manager() {
    static const auto m = lumivex::test::MakeManager(CVmManager::AllocationPolicy::WholeImage, 1 << 16);
    return m;
}

float Sample(CZylImage& image, int x, int y, int plane = 0) {
    // The address is asked for at x = 0 and x is then counted in floats. This fits images with
    // 32-bit real samples, the mosaic and the developed ones; the 8-bit previews go through Byte.
    return reinterpret_cast<const float*>(image.GetVmImage()->GetImageAdr(0, y, plane, false, false, nullptr))[x];
}
std::uint8_t Byte(CZylImage& image, int x, int y, int plane) {
    return image.GetVmImage()->GetImageAdr(0, y, plane, false, false, nullptr)[x];
}

// The generator's mosaic sample, written here again.
int Mosaic(int x, int y) { return (x * 37 + y * 101 + ((x * y) % 13) * 7) % 3900 + 64; }

std::string Slurp(const std::filesystem::path& p) {
    // Binary mode keeps each byte as it is. A file that cannot be opened gives an empty string and
    // no error.
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A binary PPM or PGM (8 or 16 bits, big-endian samples).
struct Pnm {
    int width = 0, height = 0, channels = 0, maxval = 0;
    // Samples row by row with the channels of a pixel side by side, so plane p of pixel i is at i
    // * channels + p.
    std::vector<int> samples;
};
Pnm ParsePnm(const std::string& data) {
    Pnm p;
    std::istringstream in(data);
    std::string magic;
    in >> magic >> p.width >> p.height >> p.maxval;
    // Exactly one whitespace character parts the header from the samples. Skipping more, as
    // another formatted read would, could swallow samples whose bytes look like blanks.
    in.get();
    // P6 is the colour form; any other magic is taken as a single channel, which is what djpeg
    // writes for a grey JPEG.
    p.channels = magic == "P6" ? 3 : 1;
    const std::size_t n = std::size_t(p.width) * std::size_t(p.height) * std::size_t(p.channels);
    const std::size_t at = std::size_t(in.tellg());
    for (std::size_t i = 0; i < n; ++i) {
        if (p.maxval > 255) {
            // The high byte comes first: 0x12 and 0x34 make 0x1234, or 4660. The casts to an
            // unsigned byte keep values from 128 up from turning negative where char is signed.
            p.samples.push_back((std::uint8_t(data[at + 2 * i]) << 8) | std::uint8_t(data[at + 2 * i + 1]));
        } else {
            p.samples.push_back(std::uint8_t(data[at + i]));
        }
    }
    return p;
}

double Real(const std::string& s) { return lumivex::text::strtod_c(s.c_str()); }

std::string Exiftool(const std::filesystem::path& file, const std::string& tag) {
    // -s3 prints the bare value and -n leaves numbers unconverted, so the output can be compared
    // or parsed directly. A tag the file does not have comes back as an empty string.
    const auto r = RunChild({EXIFTOOL, "-s3", "-n", "-" + tag, file.string()});
    std::string s = r.out;
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

// The JPEG at [offset, offset + length) of a file through djpeg.
Pnm Djpeg(const std::filesystem::path& file, std::size_t offset, std::size_t length) {
    const std::string bytes = Slurp(file).substr(offset, length);
    const auto dir = MakeTempDir("nefjpeg");
    // The stream is a temporary and closes at the end of this statement, so the bytes are on disk
    // before djpeg opens the file.
    std::ofstream(dir / "p.jpg", std::ios::binary) << bytes;
    const auto r = RunChild({DJPEG, (dir / "p.jpg").string()});
    return ParsePnm(r.out);
}

// The manifest's numbers for a file (the generator's JSON, by key).
std::vector<long> Manifest(const std::string& file, const std::string& key) {
    const std::string json = Slurp(Files() / "manifest.json");
    const auto at = json.find("\"" + file + "\"");
    // The search starts at the file's own entry, so the key found belongs to that file and not to
    // an earlier one. Both names have to be in the manifest, and the key's value has to be a flat
    // list of numbers.
    const auto k = json.find("\"" + key + "\"", at);
    const auto open = json.find('[', k);
    const auto close = json.find(']', open);
    std::vector<long> out;
    // The text between the brackets is split at the commas, and stol skips leading blanks: "120,
    // 345" gives 120 and 345.
    std::istringstream in(json.substr(open + 1, close - open - 1));
    std::string item;
    while (std::getline(in, item, ',')) out.push_back(std::stol(item));
    return out;
}

// exiv2's reading of a file: every Exif key with its value text.
std::map<std::string, std::string> Exiv2Values(const std::filesystem::path& file) {
    // exiv2 prints its numbers through streams of the global locale: under
    // the classic one, as the rows write them (no group separators).
    struct Classic {
        std::locale before = std::locale::global(std::locale::classic());
        // The destructor puts the old locale back on each way out, also when exiv2 throws on a
        // file it cannot read.
        ~Classic() { std::locale::global(before); }
    } classic;
    std::map<std::string, std::string> out;
    auto image = Exiv2::ImageFactory::open(file.string());
    // The Exif data is filled by this call; opening the image alone leaves it empty.
    image->readMetadata();
    for (const auto& d : image->exifData()) out.emplace(d.key(), d.value().toString());
    return out;
}

// Turns the format check on or off for one scope. The setting lives in the registry and would
// outlast the test, so the destructor writes 0, the state the other tests count on, and not the
// value found before.
class CheckSetting {
public:
    explicit CheckSetting(bool on) {
        EXPECT_TRUE(
            lumivex::CRegistry::Write("Dialog\\LoadNef", "CheckNef", on ? 1 : 0, lumivex::CRegistry::TYPE_BOOL));
    }
    ~CheckSetting() {
        (void)lumivex::CRegistry::Write("Dialog\\LoadNef", "CheckNef", 0, lumivex::CRegistry::TYPE_BOOL);
    }
};

// Sets the process's time zone for one scope and puts the former one back, so that the date cards
// do not depend on the machine the tests run on.
class ZoneScope {
public:
    explicit ZoneScope(const char* zone) {
        // The text is copied before setenv, which may invalidate the pointer getenv gave. The flag
        // tells a TZ that was set but empty from one that was not set at all.
        if (const char* old = std::getenv("TZ")) saved_ = old, had_ = true;
        setenv("TZ", zone, 1);
        // Makes the C library take up the new variable at once; without it, conversions that do
        // not look at TZ themselves could keep the old zone.
        tzset();
    }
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

// Cards by their first eight columns, so a short keyword has to be asked for with its blanks, as
// in "UT      ". emplace keeps the first of equal keys: all COMMENT cards fall together here, and
// the tests that need them go through Records.
std::map<std::string, std::string> CardMap(CZylImage& image) {
    std::map<std::string, std::string> m;
    for (const auto& c : image.GetHeader()->Records()) {
        EXPECT_EQ(c.size(), 80u) << c;
        m.emplace(c.substr(0, 8), c);
    }
    return m;
}

std::string Value(const std::map<std::string, std::string>& m, const std::string& key) {
    const auto it = m.find(key);
    if (it == m.end()) return "<none>";
    // After the eight columns of the keyword and the "= " the value field takes columns 10 to 29.
    // A quoted text that fills more than 20 columns is cut, so its closing quote can be absent
    // from the result.
    std::string v = it->second.substr(10, 20);
    const auto a = v.find_first_not_of(' ');
    return v.substr(a, v.find_last_not_of(' ') - a + 1);
}

// The history node named here is the tests' sign of a completed read. The pointer is tested first,
// because an image that was not read may have no node.
bool Opened(CZylImage& image) { return image.HistoryNode() && image.HistoryNode()->name() == "open_nikon"; }

TEST(NefCheck, TheSettingDecides) {
    struct Case {
        const char* file;
        int off, on;
    };
    // With the setting off each name passes, even that of a missing file, because nothing is
    // looked at. With it on, plain.nef and intel.nef are the two that remain.
    const Case cases[] = {
        {"plain.nef", 1, 1}, {"intel.nef", 1, 1}, {"capture.nef", 1, 0}, {"capture_upper.nef", 1, 0},
        {"jpeg.nef", 1, 0},  {"half.nef", 1, 0},  {"missing.nef", 1, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(CNef::CheckNef(Files() / c.file) != 0, c.off != 0) << c.file;
    {
        // The setting ends with this block, so the read further down runs with the check off
        // again.
        CheckSetting on(true);
        for (const Case& c : cases) EXPECT_EQ(CNef::CheckNef(Files() / c.file) != 0, c.on != 0) << c.file;
        CZylImage image;
        // 17 is the answer of the check itself, for the image and for the header alike, and the
        // refused image is left without the reader's history node.
        EXPECT_EQ(CNef::Read(Manager(), &image, Files() / "capture.nef", 0, RawReadType::RAW, nullptr), 17);
        EXPECT_FALSE(Opened(image));
        CZylImage header;
        EXPECT_EQ(CNef::ReadHeader(&header, Files() / "capture.nef"), 17);
    }
    // Off: a JPEG under the name reaches the decoder, which refuses it.
    CZylImage image;
    EXPECT_NE(CNef::Read(Manager(), &image, Files() / "jpeg.nef", 0, RawReadType::RAW, nullptr), 0);
    EXPECT_FALSE(Opened(image));
}

TEST(NefRead, RawIsTheMosaicWithGainsByPattern) {
    struct Case {
        const char* file;
        BayerCFA pattern;
    };
    const Case cases[] = {{"plain.nef", BayerCFA::RGGB},        {"intel.nef", BayerCFA::GBRG},
                          {"pattern_grbg.nef", BayerCFA::GRBG}, {"pattern_bggr.nef", BayerCFA::BGGR},
                          {"pattern_gbrg.nef", BayerCFA::GBRG}, {"pattern_rggb.nef", BayerCFA::RGGB}};
    // Kept to show that a read leaves the process's working directory as it was; a change would
    // break relative paths elsewhere in the program.
    const auto cwd = std::filesystem::current_path();
    for (const Case& c : cases) {
        CZylImage image;
        ASSERT_EQ(CNef::Read(Manager(), &image, Files() / c.file, 0, RawReadType::RAW, nullptr), 0) << c.file;
        EXPECT_EQ(std::filesystem::current_path(), cwd);
        // The size has to be right before the samples are fetched by coordinate in the loops
        // below.
        ASSERT_EQ(image.GetWidth(), 64) << c.file;
        ASSERT_EQ(image.GetHeight(), 48) << c.file;
        // Each sample has to come through unscaled and without gain. The pixel at x = 2, y = 3 is
        // (74 + 303 + 6 * 7) % 3900 + 64 = 483.
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) ASSERT_EQ(Sample(image, x, y), float(Mosaic(x, y))) << c.file << x << "," << y;
        EXPECT_TRUE(image.IsBayerImage());
        ASSERT_TRUE(image.HistoryNode());
        EXPECT_EQ(image.HistoryNode()->name(), "open_nikon");
        EXPECT_EQ(image.GetOrgFileFormat(), "Nikon NEF");
        // exiftool's WB_RBLevels: red, blue, green 1, green 2.
        std::istringstream levels(Exiftool(Files() / c.file, "WB_RBLevels"));
        // exiftool prints a decimal point, and a global locale with a decimal comma would stop the
        // stream there.
        levels.imbue(std::locale::classic());
        double r = 0, b = 0, g1 = 0, g2 = 0;
        levels >> r >> b >> g1 >> g2;
        ASSERT_GT(r, 0) << c.file;
        // LibRaw keeps its own greens at 1 when the note gives the pair only.
        g1 = 1, g2 = 1;
        // The expected gains follow the 2 by 2 cell of each pattern from left to right, top to
        // bottom. The two greens are both 1 at this point, so what these rows tell apart is where
        // red and blue stand.
        std::map<BayerCFA, std::array<double, 4>> cells = {
            {BayerCFA::RGGB, {r, g1, g2, b}},
            {BayerCFA::GRBG, {g1, r, b, g2}},
            {BayerCFA::BGGR, {b, g2, g1, r}},
            {BayerCFA::GBRG, {g2, b, r, g1}},
        };
        const CHeader& h = *image.GetHeader();
        // Without this flag the cell gains below would say nothing about the shot.
        ASSERT_TRUE(h.IsWBShootingGain());
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(h.GetWBShootingGainBayer(k), cells[c.pattern][std::size_t(k)], 1e-6) << c.file << k;
    }
}

TEST(NefRead, TheFirstDigitalBodyHalvesItsFourthGain) {
    // A source that gives every body the same gains: only the model differs.
    class Same : public lumivex::nef::NikonWbSource {
    public:
        int Gains(const std::filesystem::path&, double g[4]) override {
            // The values are exact in binary, and so are their halves, which allows the plain
            // equality below.
            g[0] = 2, g[1] = 3, g[2] = 1.25, g[3] = 1.5;
            return 0;
        }
    } same;
    // Just the white balance is replaced; the other sources stay as the struct sets them up.
    lumivex::nef::NefSources s;
    s.whiteBalance = &same;
    // The blue gain 3 lands in the fourth cell. For d1.nef it is halved to 1.5, for plain.nef it
    // stays 3.0, and the first cell is 2.0 in both, so the halving touches one cell and not the
    // whole set.
    for (const auto& [file, fourth] : {std::pair{"d1.nef", 1.5}, std::pair{"plain.nef", 3.0}}) {
        CZylImage image;
        ASSERT_EQ(CNef::Read(s, Manager(), &image, Files() / file, 0, RawReadType::RAW, nullptr), 0) << file;
        EXPECT_EQ(image.GetHeader()->GetWBShootingGainBayer(0), 2.0) << file;
        EXPECT_EQ(image.GetHeader()->GetWBShootingGainBayer(3), fourth) << file;
    }
}

TEST(NefRead, CameraColourEqualsDcrawEmu) {
    const auto dir = MakeTempDir("nefemu");
    // dcraw_emu writes its picture beside its input, so it is given a copy in a directory of its
    // own and the shared fixtures stay as generated.
    const auto copy = dir / "plain.nef";
    std::filesystem::copy_file(Files() / "plain.nef", copy);
    // -w camera balance, -W no brightening, -o 1 sRGB, -6 16 bits.
    ASSERT_EQ(RunChild({DCRAW_EMU, "-w", "-W", "-o", "1", "-6", copy.string()}).exit_code, 0);
    const Pnm ppm = ParsePnm(Slurp(dir / "plain.nef.ppm"));
    // Three channels are needed by the index arithmetic below, which steps three samples per
    // pixel.
    ASSERT_EQ(ppm.channels, 3);
    const auto cwd = std::filesystem::current_path();
    CZylImage colour, grey;
    // The argument 1 asks for the camera's colours through the decoder; the same call with 0
    // further down develops the mosaic with the program's own code.
    ASSERT_EQ(CNef::Read(Manager(), &colour, copy, 1, RawReadType::COLOR, nullptr), 0);
    ASSERT_EQ(CNef::Read(Manager(), &grey, copy, 1, RawReadType::GRAY, nullptr), 0);
    EXPECT_EQ(std::filesystem::current_path(), cwd);
    ASSERT_EQ(colour.GetWidth(), ppm.width);
    ASSERT_EQ(colour.GetHeight(), ppm.height);
    ASSERT_EQ(colour.GetPlanes(), 3);
    ASSERT_EQ(grey.GetPlanes(), 1);
    for (int y = 0; y < ppm.height; ++y)
        for (int x = 0; x < ppm.width; ++x) {
            // The start of the pixel in the interleaved samples: for x = 2, y = 1 and a width of
            // 64 it is (64 + 2) * 3 = 198.
            const int* px = &ppm.samples[(std::size_t(y) * std::size_t(ppm.width) + std::size_t(x)) * 3];
            for (int p = 0; p < 3; ++p) ASSERT_EQ(Sample(colour, x, y, p), float(px[p])) << x << "," << y << " " << p;
            // Grey is the weighted sum of the three developed channels, with weights that add up
            // to 1, so white stays at full scale. The comparison allows a few units in the last
            // place, since the sum may be rounded in another order.
            ASSERT_FLOAT_EQ(Sample(grey, x, y), float(0.299 * px[0] + 0.587 * px[1] + 0.114 * px[2]));
        }
    EXPECT_TRUE(colour.IsDevelopmentImage());
    EXPECT_FALSE(colour.HasOwnLevel());
    // The samples are held as floats, but they come from 16-bit data, so the source type and the
    // level maximum of 65535 tell later steps their real range.
    EXPECT_EQ(colour.GetSourceType(), SourceTypeInt16);
    ASSERT_EQ(colour.GetLevelMax().size(), 3u);
    EXPECT_EQ(colour.GetLevelMax()[0], 65535.0);
    ASSERT_TRUE(colour.HistoryNode());
    EXPECT_EQ(colour.HistoryNode()->name(), "open_nikon");
    // The size before development comes from the decoder's size-only read.
    EXPECT_EQ(colour.GetOrgWidth(), 64);
    EXPECT_EQ(colour.GetOrgHeight(), 48);
    // Our own development of the same file.
    CZylImage ours;
    // No pixel comparison here: this development uses other arithmetic than the decoder's, so
    // planes and width are what can be held to.
    ASSERT_EQ(CNef::Read(Manager(), &ours, copy, 0, RawReadType::COLOR, nullptr), 0);
    EXPECT_EQ(ours.GetPlanes(), 3);
    EXPECT_EQ(ours.GetWidth(), 64);
}

// Records the progress messages a read sends to its window handle: each code in order, the
// captions, and the percentages grouped by stage.
class ProgressLog : public lumivex::msg::MessageTarget {
public:
    lumivex::msg::LRESULT on_message(std::uint32_t message, lumivex::msg::WPARAM code,
                                     lumivex::msg::LPARAM arg) override {
        if (message != lumivex::WM_PROGRESS) return 0;
        codes.push_back(int(code));
        if (code == lumivex::PROGRESS_POS) percents.push_back(int(arg));
        // The caption travels as a pointer inside the message argument. It is copied into a string
        // here, so the log does not rely on the sender's buffer after the call.
        if (code == lumivex::PROGRESS_BEGIN && arg) captions.emplace_back(reinterpret_cast<const char*>(arg));
        // The percentages of each stage up to its end.
        if (code == lumivex::PROGRESS_END && !percents.empty()) stages.push_back(std::exchange(percents, {}));
        return 0;
    }
    std::vector<int> codes, percents;
    std::vector<std::vector<int>> stages;
    std::vector<std::string> captions;
};

TEST(NefRead, CameraColourReportsItsProgress) {
    ProgressLog log;
    CZylImage image;
    // The last argument is the target of the progress messages.
    ASSERT_EQ(CNef::Read(Manager(), &image, Files() / "plain.nef", 1, RawReadType::COLOR, nullptr, log.handle()), 0);
    ASSERT_FALSE(log.codes.empty());
    EXPECT_EQ(log.codes.front(), lumivex::PROGRESS_BEGIN);
    // Whoever shows the progress waits for this message to close the display, so it has to be the
    // last one.
    EXPECT_EQ(log.codes.back(), lumivex::PROGRESS_END);
    ASSERT_FALSE(log.captions.empty());
    EXPECT_EQ(log.captions.front(), "Nikon NEF 読み込み中...");
    EXPECT_NE(std::find(log.captions.begin(), log.captions.end(), "Nikon NEF を変換中..."), log.captions.end());
    // The conversion's rows, after the allocation's own stage.
    ASSERT_GE(log.stages.size(), 2u);
    const auto& rows = log.stages.back();
    EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end()));
    EXPECT_EQ(rows.size(), 48u);  // one a row: 48 rows, every percentage new
    EXPECT_EQ(rows.back(), 100);
    // A failing development closes its progress too.
    ProgressLog failed;
    CZylImage none;
    // jpeg.nef gets past the check, which is off, and fails later in the decoder, after the
    // progress has begun.
    EXPECT_NE(CNef::Read(Manager(), &none, Files() / "jpeg.nef", 1, RawReadType::COLOR, nullptr, failed.handle()), 0);
    ASSERT_FALSE(failed.codes.empty());
    EXPECT_EQ(failed.codes.back(), lumivex::PROGRESS_END);
}

TEST(NefRead, ABayerDarkTakesTheDecoderPath) {
    // The camera-colour development marks its levels as not its own; our
    // development of the mosaic marks them as its own.
    CZylImage bayerDark, colourDark;
    // The same file serves as its own dark frame in both forms: once as the undeveloped mosaic,
    // once developed in the camera's colours.
    ASSERT_EQ(CNef::Read(Manager(), &bayerDark, Files() / "plain.nef", 0, RawReadType::RAW, nullptr), 0);
    ASSERT_TRUE(bayerDark.IsBayerImage());
    ASSERT_EQ(CNef::Read(Manager(), &colourDark, Files() / "plain.nef", 1, RawReadType::COLOR, nullptr), 0);
    ASSERT_FALSE(colourDark.IsBayerImage());
    CZylImage byDecoder, byDevelopment;
    // Both reads ask for the camera's colours, and the kind of dark decides what comes back. A
    // mosaic dark has to be subtracted before development, and the result marks its levels as its
    // own; a developed dark is subtracted from a picture developed in the same way.
    ASSERT_EQ(CNef::Read(Manager(), &byDecoder, Files() / "plain.nef", 1, RawReadType::COLOR, &bayerDark), 0);
    EXPECT_TRUE(byDecoder.HasOwnLevel());
    EXPECT_EQ(byDecoder.GetWidth(), 64);
    ASSERT_EQ(CNef::Read(Manager(), &byDevelopment, Files() / "plain.nef", 1, RawReadType::COLOR, &colourDark), 0);
    EXPECT_FALSE(byDevelopment.HasOwnLevel());
    // The file minus itself.
    for (int y = 0; y < byDevelopment.GetHeight(); y += 7)
        for (int x = 0; x < byDevelopment.GetWidth(); x += 5)
            for (int p = 0; p < 3; ++p) ASSERT_EQ(Sample(byDevelopment, x, y, p), 0.0f) << x << "," << y;
    ASSERT_TRUE(byDecoder.HistoryNode());
    EXPECT_EQ(byDecoder.HistoryNode()->name(), "open_nikon");
}

TEST(NefHeader, CardsAgreeWithExiftool) {
    // The zone is fixed because the date cards are turned into universal time from the camera's
    // local clock.
    ZoneScope zone("UTC0");
    struct Case {
        const char* file;
        const char* exptime;
        const char* fratio;
        const char* foclen;
    };
    const Case cases[] = {{"plain.nef", "0.00", "5.60", "50.000"}, {"long_exposure.nef", "30.00", "8.00", "2000.000"}};
    for (const Case& c : cases) {
        CZylImage image;
        ASSERT_EQ(CNef::Read(Manager(), &image, Files() / c.file, 0, RawReadType::RAW, nullptr), 0) << c.file;
        const auto cards = CardMap(image);
        // The cards hold rounded figures; the exact ones are compared further down through the
        // header's fractions, with a tolerance of 1e-9.
        EXPECT_EQ(Value(cards, "EXPTIME "), c.exptime) << c.file;
        EXPECT_EQ(Value(cards, "F-RATIO "), c.fratio) << c.file;
        EXPECT_EQ(Value(cards, "FOC-LEN "), c.foclen) << c.file;
        // The opening quote is expected without its partner: the quoted name is padded, and its
        // closing quote lies beyond the 20 columns Value takes.
        EXPECT_EQ(Value(cards, "INSTRUME"), "'" + Exiftool(Files() / c.file, "Model")) << c.file;
        const CHeader& h = *image.GetHeader();
        EXPECT_EQ(h.GetCameraModel(), Exiftool(Files() / c.file, "Model"));
        EXPECT_EQ(h.GetCameraMaker(), Exiftool(Files() / c.file, "Make"));
        EXPECT_EQ(std::to_string(h.GetISO()), Exiftool(Files() / c.file, "ISO"));
        tagFRational r;
        h.GetExposureShutterSpeed(&r);
        EXPECT_NEAR(r.numerator / r.denominator, Real(Exiftool(Files() / c.file, "ExposureTime")), 1e-9);
        h.GetExposureFNumber(&r);
        EXPECT_NEAR(r.numerator / r.denominator, Real(Exiftool(Files() / c.file, "FNumber")), 1e-9);
        h.GetFocalLength(&r);
        EXPECT_NEAR(r.numerator / r.denominator, Real(Exiftool(Files() / c.file, "FocalLength")), 1e-9);
        // Flash and the date never make a COMMENT card; the Exif items do.
        std::vector<std::string> comments;
        // "COMMENT [NEF] " fills 14 columns and the item's name the next 21, padded with blanks.
        for (const auto& card : image.GetHeader()->Records())
            if (card.rfind("COMMENT [NEF] ", 0) == 0) comments.push_back(card.substr(14, 21));
        // The names are compared at their full padded width. Without the padding "Flash" would
        // also match "FlashSynchronizedMode", which does fill all 21 columns and is a card of its
        // own.
        for (const char* never : {"Flash", "Date/Time"})
            EXPECT_EQ(std::count(comments.begin(), comments.end(),
                                 std::string(never) + std::string(21 - std::strlen(never), ' ')),
                      0);
        for (const char* name :
             {"Maker", "Model", "ExposureTime", "FNumber", "ExposureProgram", "ExposureBias", "ExposureMeteringMode",
              "FocalLength", "ISO_Sensitivity", "ExifVersion", "Software", "Type", "BitDepth", "WidthResolution"})
            EXPECT_EQ(std::count(comments.begin(), comments.end(),
                                 std::string(name) + std::string(21 - std::strlen(name), ' ')),
                      1)
                << c.file << " " << name;
    }
}

// One maker-note entry whose value would lie where its offset and the
// note's base pass 2^32 (the lens, the quality, the focus information)
// costs that entry alone: the date, the camera and every other card are
// the plain file's, as exiftool reads them with a warning about the entry.
TEST(NefHeader, AMakerNoteEntryBeyondTheFileCostsThatEntryAlone) {
    ZoneScope zone("UTC0");
    const auto cards = [](const char* file, bool headerOnly) {
        CZylImage image;
        const int rc = headerOnly ? CNef::ReadHeader(&image, Files() / file)
                                  : CNef::Read(Manager(), &image, Files() / file, 0, RawReadType::RAW, nullptr);
        EXPECT_EQ(rc, 0) << file;
        // The conditional needs the same type on both sides, so an image without a header answers
        // with an empty list of that type. The comparison below then fails instead of reading
        // through a null pointer.
        return image.GetHeader() ? image.GetHeader()->Records() : decltype(image.GetHeader()->Records()){};
    };
    for (const bool headerOnly : {false, true}) {
        SCOPED_TRACE(headerOnly ? "header" : "image");
        // The undamaged file's cards, read by the same route, are the yardstick for the damaged
        // ones.
        const auto plain = cards("plain.nef", headerOnly);
        // Makes sure the yardstick holds the date and camera cards in the first place; two lists
        // that both lacked them would compare as equal.
        for (const char* key : {"DATE-OBS", "UT      ", "TIMESYS ", "INSTRUME"})
            EXPECT_EQ(
                std::count_if(plain.begin(), plain.end(), [&](const std::string& c) { return c.rfind(key, 0) == 0; }),
                1)
                << key;
        for (const char* file : {"note_far_lens.nef", "note_far_quality.nef", "note_far_afinfo.nef"}) {
            SCOPED_TRACE(file);
            // exiftool still finds the camera in the damaged file, so what the reader is asked for
            // is really there.
            EXPECT_EQ(Exiftool(Files() / file, "Model"), "NIKON D750");
            // The complete list is compared, in its order and with every column, so one lost or
            // altered card is enough to fail.
            EXPECT_EQ(cards(file, headerOnly), plain);
        }
    }
}

// The camera settings of the maker note: exiftool reads each setting from
// the file as the row says (so the note is where a Nikon reader finds it,
// in either byte order), and the reader writes the row's card for it.
TEST(NefHeader, MakerNoteSettingsAgreeWithExiftoolAndExiv2) {
    // One setting seen from three sides: what exiftool prints, what exiv2 finds stored, and the
    // card the reader has to write. The first two vouch for the fixture, the third tests the
    // reader.
    struct Row {
        const char* exiftool;  // tag name and its value under -n
        const char* raw;
        const char* exiv2;  // key and value text
        const char* stored;
        const char* card;  // card name and value
        const char* text;
    };
    struct Case {
        const char* file;
        const char* light;
        std::vector<Row> rows;
    };
    // Some settings are stored as bytes of a small fraction. "253 1 6 0" is read with 253 as the
    // signed byte -3, so -3 * 1 / 6 = -0.5 EV; "2 1 6 0" is 2 / 6, a shift that is not zero and so
    // "True". The white balance and its fine tuning share one card name, which is why WhiteBalance
    // appears twice in a file's rows.
    const Case cases[] = {
        {"settings_a.nef",
         "晴天日陰",
         {{"Quality", "RAW", "Exif.Nikon3.Quality", "RAW", "FileFormat", "Compression NEF"},
          {"WhiteBalance", "SHADE", "Exif.Nikon3.WhiteBalance", "SHADE", "WhiteBalance", "Shade"},
          {"Sharpness", "MED.H", "Exif.Nikon3.Sharpening", "MED.H", "EdgeEnhancement", "Sharpening-Medium High"},
          {"FocusMode", "AF-C", "Exif.Nikon3.Focus", "AF-C", "FocusMode", "Continuous Servo AF (Release Priority)"},
          {"FlashSetting", "REAR SLOW", "Exif.Nikon3.FlashSetting", "REAR SLOW", "FlashSynchronizedMode",
           "Rear with Slow Sync"},
          {"FlashType", "Optional,TTL", "Exif.Nikon3.FlashDevice", "Optional,TTL", "AutomaticFlashMode",
           "outside SB TTL"},
          {"WhiteBalanceFineTune", "-3", "Exif.Nikon3.WhiteBalanceBias", "-3", "WhiteBalance", "-3"},
          {"ProgramShift", "0.333333333333333", "Exif.Nikon3.ProgramShift", "2 1 6 0", "ProgramShiftStatus", "True"},
          {"ExposureDifference", "-0.5", "Exif.Nikon3.ExposureDiff", "253 1 6 0", "ExposureDeviation", "-0.5 EV"},
          {"ImageAdjustment", "CONTRAST+", "Exif.Nikon3.ImageAdjustment", "CONTRAST+", "BRTCNTCompensation",
           "Contrast (+)"},
          {"ToneComp", "MED.L", "Exif.Nikon3.ToneComp", "MED.L", "Gamma", "Medium Low"},
          {"AuxiliaryLens", "OFF", "Exif.Nikon3.AuxiliaryLens", "OFF", "ConverterLens", "Not Attached"},
          {"LensType", "6", "Exif.Nikon3.LensType", "6", "LensType", "NikonLens , DType : Active,D Type"},
          {"Lens", "24 70 2.8 4", "Exif.Nikon3.Lens", "240/10 700/10 28/10 40/10", "LensInfomation",
           "Zoom : Wide:24 mm f/2.8   Tele:70 mm f/4.0"},
          {"AFAreaMode", "1", "Exif.NikonAf.AFAreaMode", "1", "AFAreaMode", "Dynamic AF"},
          {"AFPoint", "4", "Exif.NikonAf.AFPoint", "4", "AFPreferedArea", "Right"},
          {"ColorHue", "MODE2", "Exif.Nikon3.ColorHue", "MODE2", "ColorRecurrence", "AdobeRGB"},
          {"SaturationAdj", "2", "Exif.Nikon3.Saturation", "2", "ChromaAdjustment", "2"},
          {"DateStampMode", "1", "Exif.Nikon3.0x009d", "1", "DateTimePrint", "1"}}},
        {"settings_b.nef",
         "不明",
         {{"Quality", "FINE", "Exif.Nikon3.Quality", "FINE ", "FileFormat", "JPEG-Fine"},
          {"WhiteBalance", "WARM LIGHT", "Exif.Nikon3.WhiteBalance", "WARM LIGHT", "WhiteBalance", "Unknown"},
          {"Sharpness", "AUTO", "Exif.Nikon3.Sharpening", "AUTO", "EdgeEnhancement", "Sharpening-Auto"},
          {"FocusMode", "MANUAL", "Exif.Nikon3.Focus", "MANUAL", "FocusMode", "Manual Focus Mode"},
          {"FlashSetting", "NORMAL", "Exif.Nikon3.FlashSetting", "NORMAL", "FlashSynchronizedMode",
           "Front-curtain Sync"},
          {"FlashType", "NEW_TTL", "Exif.Nikon3.FlashDevice", "NEW_TTL", "AutomaticFlashMode", "New TTL"},
          {"WhiteBalanceFineTune", "5", "Exif.Nikon3.WhiteBalanceBias", "5", "WhiteBalance", "5"},
          {"ProgramShift", "0", "Exif.Nikon3.ProgramShift", "0 1 6 0", "ProgramShiftStatus", "False"},
          {"ExposureDifference", "1", "Exif.Nikon3.ExposureDiff", "6 1 6 0", "ExposureDeviation", "+1.0 EV"},
          {"ImageAdjustment", "SEPIA", "Exif.Nikon3.ImageAdjustment", "SEPIA", "BRTCNTCompensation", "Sepia"},
          {"ToneComp", "CS", "Exif.Nikon3.ToneComp", "CS", "Gamma", "User-defined custom curve1"},
          {"AuxiliaryLens", "FISHEYE 2", "Exif.Nikon3.AuxiliaryLens", "FISHEYE 2", "ConverterLens",
           "Fisheye Converter Type 2"},
          {"LensType", "0", "Exif.Nikon3.LensType", "0", "LensType", "NikonLens ,Conventional"},
          {"Lens", "50 50 1.4 1.4", "Exif.Nikon3.Lens", "500/10 500/10 14/10 14/10", "LensInfomation",
           "Zoom : Wide:50 mm f/1.4   Tele:50 mm f/1.4"},
          {"AFAreaMode", "0", "Exif.NikonAf.AFAreaMode", "0", "AFAreaMode", "Single Area AF"},
          {"AFPoint", "2", "Exif.NikonAf.AFPoint", "2", "AFPreferedArea", "Bottom"},
          {"ColorHue", "MODE3a", "Exif.Nikon3.ColorHue", "MODE3a", "ColorRecurrence", "Mode 3"},
          {"SaturationAdj", "-1", "Exif.Nikon3.Saturation", "-1", "ChromaAdjustment", "-1"},
          {"DateStampMode", "3", "Exif.Nikon3.0x009d", "3", "DateTimePrint", "3"}}},
        // Numbers given as more values than an entry holds: the first one,
        // read from where the entry points, in either byte order.
        {"settings_c.nef",
         "",
         {{"LensType", "6 0 0 0 0", "Exif.Nikon3.LensType", "6 0 0 0 0", "LensType",
           "NikonLens , DType : Active,D Type"},
          {"SaturationAdj", "-2 9 9", "Exif.Nikon3.Saturation", "-2 9 9", "ChromaAdjustment", "-2"},
          {"DateStampMode", "1 7 7", "Exif.Nikon3.0x009d", "1 7 7", "DateTimePrint", "1"}}},
        {"settings_c_ii.nef",
         "",
         {{"LensType", "6 0 0 0 0", "Exif.Nikon3.LensType", "6 0 0 0 0", "LensType",
           "NikonLens , DType : Active,D Type"},
          {"SaturationAdj", "-2 9 9", "Exif.Nikon3.Saturation", "-2 9 9", "ChromaAdjustment", "-2"},
          {"DateStampMode", "1 7 7", "Exif.Nikon3.0x009d", "1 7 7", "DateTimePrint", "1"}}},
        // A focal length past any int is written as it is (the card ends at
        // its 42 columns, as every value text does).
        {"lens_beyond_int.nef",
         "",
         {{"Lens", "4294967295 70 2.8 2.8", "Exif.Nikon3.Lens", "4294967295/1 700/10 28/10 28/10", "LensInfomation",
           "Zoom : Wide:4294967295 mm f/2.8   Tele:70"}}},
        // A note without these settings writes none of their cards.
        {"plain.nef", "", {}},
    };
    const auto trim = [](std::string v) {
        const auto a = v.find_first_not_of(' ');
        return a == std::string::npos ? std::string() : v.substr(a, v.find_last_not_of(' ') - a + 1);
    };
    for (const Case& c : cases) {
        const auto file = Files() / c.file;
        std::map<std::string, std::string> read;
        std::istringstream lines(RunChild({EXIFTOOL, "-s", "-n", "-Nikon:all", file.string()}).out);
        for (std::string line; std::getline(lines, line);)
            if (const auto colon = line.find(" : "); colon != std::string::npos)
                read[trim(line.substr(0, colon))] = line.substr(colon + 3);
        const auto stored = Exiv2Values(file);
        CZylImage image;
        ASSERT_EQ(CNef::Read(Manager(), &image, file, 0, RawReadType::RAW, nullptr), 0) << c.file;
        // A multimap, since one card name can occur twice in a file, as WhiteBalance does.
        std::multimap<std::string, std::string> cards;
        // The value begins at column 38, after the 14 and 21 columns and " = ", which leaves 42 of
        // the 80. "Zoom : Wide:24 mm f/2.8   Tele:70 mm f/4.0" fits them exactly; with a wide end
        // of 4294967295 the text is cut after "Tele:70".
        for (const auto& card : image.GetHeader()->Records())
            if (card.rfind("COMMENT [NEF] ", 0) == 0) cards.emplace(trim(card.substr(14, 21)), trim(card.substr(38)));
        std::multiset<std::string> settingCards;
        for (const Row& r : c.rows) {
            // Indexing the map adds an empty text for a tag exiftool did not print, so an absent
            // tag shows up as a mismatch here.
            EXPECT_EQ(read[r.exiftool], r.raw) << c.file << " " << r.exiftool;
            const auto it = stored.find(r.exiv2);
            EXPECT_EQ(it == stored.end() ? "<none>" : it->second, r.stored) << c.file << " " << r.exiv2;
            // Any card of that name with the right text will do, because the order of two cards
            // with the same name is not part of the check.
            const auto [from, to] = cards.equal_range(r.card);
            bool found = false;
            for (auto it = from; it != to; ++it) found = found || it->second == r.text;
            EXPECT_TRUE(found) << c.file << " " << r.card << " = " << r.text;
            settingCards.insert(r.card);
        }
        // Exactly one card per setting, none for a setting the note lacks.
        for (const char* name : {"FileFormat", "EdgeEnhancement", "FocusMode", "FlashSynchronizedMode",
                                 "AutomaticFlashMode", "ProgramShiftStatus", "ExposureDeviation", "BRTCNTCompensation",
                                 "Gamma", "ConverterLens", "LensType", "LensInfomation", "AFAreaMode", "AFPreferedArea",
                                 "ColorRecurrence", "ChromaAdjustment", "DateTimePrint", "WhiteBalance"})
            EXPECT_EQ(cards.count(name), settingCards.count(name)) << c.file << " " << name;
        // The header's light source follows the white balance text: "SHADE" has a Japanese text of
        // its own, the unlisted "WARM LIGHT" gets the one for unknown, and a note without the item
        // leaves it empty.
        EXPECT_EQ(image.GetHeader()->GetLightSource(), c.light) << c.file;
    }
}

// The camera stores its local time without a zone, and the reader takes it as a time in the zone
// of the process when it writes the universal time.
TEST(NefHeader, CameraClockUnderTwoZones) {
    struct Case {
        const char* zone;
        const char* file;
        const char* date;  // "<none>": no date cards
        const char* ut;
    };
    // The clock reads 21:14:07.250 on the 5th. Nine hours east of Greenwich that is 21 - 9 = 12
    // o'clock; five hours west it is 21 + 5 = 26, or 02 o'clock on the 6th, so the date card moves
    // too. Without a sub-second entry the fraction is .000.
    const Case cases[] = {
        {"UTC0", "plain.nef", "'2024-03-05'", "'21:14:07.250'"},
        {"JST-9", "plain.nef", "'2024-03-05'", "'12:14:07.250'"},
        {"EST5", "plain.nef", "'2024-03-06'", "'02:14:07.250'"},
        {"JST-9", "no_subsec.nef", "'2024-03-05'", "'12:14:07.000'"},
        {"UTC0", "old_date.nef", "<none>", "<none>"},
        {"UTC0", "no_date.nef", "<none>", "<none>"},
        {"UTC0", "bad_date.nef", "<none>", "<none>"},
    };
    for (const Case& c : cases) {
        // Made anew for each case, so the former zone is back before the next one is set.
        ZoneScope zone(c.zone);
        CZylImage image;
        ASSERT_EQ(CNef::Read(Manager(), &image, Files() / c.file, 0, RawReadType::RAW, nullptr), 0) << c.file;
        const auto cards = CardMap(image);
        EXPECT_EQ(Value(cards, "DATE-OBS"), c.date) << c.zone << " " << c.file;
        EXPECT_EQ(Value(cards, "UT      "), c.ut) << c.zone << " " << c.file;
        // The time system card comes and goes with the date: a file whose date is absent or not
        // accepted gets none of the three.
        EXPECT_EQ(cards.count("TIMESYS "), std::string(c.date) == "<none>" ? 0u : 1u) << c.file;
    }
}

TEST(NefPreview, TheChosenSubDirectoryAgainstDjpeg) {
    struct Case {
        const char* file;
        const char* jpeg;  // the manifest's key, or nullptr for the TIFF's own picture
    };
    // In three_subs.nef the second JPEG is the one to be chosen. three_one.nef has no JPEG that is
    // accepted, so the view image falls back to the picture of the first directory.
    const Case cases[] = {
        {"plain.nef", "jpeg"}, {"three_subs.nef", "jpeg2"}, {"grey_preview.nef", "jpeg"}, {"three_one.nef", nullptr}};
    for (const Case& c : cases) {
        CZylImage image;
        ASSERT_EQ(CNef::ReadViewImage(Manager(), &image, Files() / c.file), 0) << c.file;
        // Three planes also for the grey JPEG, so the code that shows previews has one layout to
        // deal with.
        ASSERT_EQ(image.GetPlanes(), 3) << c.file;
        // The original size is that of the sensor picture, not of the preview that was read.
        EXPECT_EQ(image.GetOrgWidth(), 64) << c.file;
        EXPECT_EQ(image.GetOrgHeight(), 48) << c.file;
        if (!c.jpeg) {
            // The first directory's RGB strip, as the generator wrote it.
            ASSERT_EQ(image.GetWidth(), 20);
            ASSERT_EQ(image.GetHeight(), 16);
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 20; ++x) {
                    // The gradients keep clear of the wrap: 19 * 12 = 228 and 15 * 15 = 225, so a
                    // swapped or shifted axis changes the values.
                    ASSERT_EQ(Byte(image, x, y, 0), x * 12 % 256);
                    ASSERT_EQ(Byte(image, x, y, 1), y * 15 % 256);
                    ASSERT_EQ(Byte(image, x, y, 2), 128);
                }
            continue;
        }
        const auto where = Manifest(c.file, c.jpeg);
        // The manifest gives the offset first and the length second, so djpeg decodes the very
        // bytes the reader should have chosen.
        const Pnm ref = Djpeg(Files() / c.file, std::size_t(where[0]), std::size_t(where[1]));
        ASSERT_EQ(image.GetWidth(), ref.width) << c.file;
        ASSERT_EQ(image.GetHeight(), ref.height) << c.file;
        for (int y = 0; y < ref.height; ++y)
            for (int x = 0; x < ref.width; ++x)
                for (int p = 0; p < 3; ++p) {
                    const std::size_t i = std::size_t(y) * std::size_t(ref.width) + std::size_t(x);
                    // For a grey JPEG the one sample of the reference has to appear in all three
                    // planes.
                    const int want = ref.channels == 3 ? ref.samples[i * 3 + std::size_t(p)] : ref.samples[i];
                    ASSERT_EQ(Byte(image, x, y, p), want) << c.file << " " << x << "," << y << " " << p;
                }
        EXPECT_EQ(image.GetOrgFileFormat(), "Nikon NEF ビューイメージ(TIF)") << c.file;
    }
    // The sub-directory preview alone names its JPEG; without one it fails.
    CZylImage jpeg, none;
    ASSERT_EQ(CNef::ReadPreviewImage(Manager(), &jpeg, Files() / "plain.nef"), 0);
    EXPECT_EQ(jpeg.GetOrgFileFormat(), "Nikon NEF ビューイメージ(JPG)");
    // The two failures differ: 17 for a readable file without a fitting preview, 3 for a file that
    // is not there. ReadViewImage succeeds on the first of them, because it has the fallback.
    EXPECT_EQ(CNef::ReadPreviewImage(Manager(), &none, Files() / "three_one.nef"), 17);
    EXPECT_EQ(CNef::ReadPreviewImage(Manager(), &none, Files() / "missing.nef"), 3);
}

TEST(NefHeaderRead, ExifAndTheOriginalSize) {
    CZylImage image;
    ASSERT_EQ(CNef::ReadHeader(&image, Files() / "plain.nef"), 0);
    EXPECT_EQ(image.GetOrgWidth(), 64);
    EXPECT_EQ(image.GetOrgHeight(), 48);
    // Reading the header alone gives the image no pixels, so its own width stays 0 while the
    // original size is known.
    EXPECT_EQ(image.GetWidth(), 0);
    CZylImage jpeg;
    // With the check off the JPEG gets as far as the header reading itself, which ends with 4.
    // With the check on, the answer for a refused file is 17.
    EXPECT_EQ(CNef::ReadHeader(&jpeg, Files() / "jpeg.nef"), 4);
}

TEST(NefRegistration, TheFrontHasTheReaderOfType15) {
    lumivex::nef::RegisterNefLibrary();
    const auto reader = lumivex::ImageReaders::Get(15);
    // The functions have to be present before they are called below, so an incomplete entry ends
    // the test here.
    ASSERT_TRUE(reader.read && reader.readHeader && reader.readViewImage && reader.isReadable);
    EXPECT_NE(reader.isReadable(Files() / "plain.nef"), 0);
    // CNef::CheckNef lets this file pass while the setting is off, so the registered check has to
    // look at the content regardless of it.
    EXPECT_EQ(reader.isReadable(Files() / "jpeg.nef"), 0);
    // The table of readers is shared by the whole process. It is emptied again so that other tests
    // do not find this entry.
    lumivex::ImageReaders::Reset();
}

// Cuts three files, one of them in the other byte order, at seven lengths, so that the end falls
// into directories, previews and picture data. A short cut may well leave a readable file, so no
// fixed answer is expected.
TEST(NefHostile, CutFilesAnswer) {
    const auto dir = MakeTempDir("nefcut");
    for (const char* name : {"plain.nef", "intel.nef", "three_subs.nef"})
        for (const double keep : {0.01, 0.1, 0.3, 0.5, 0.7, 0.9, 0.99}) {
            const auto cut = dir / name;
            // The same name is used for each length, so the full file has to be copied over the
            // cut one before it is shortened again.
            std::filesystem::copy_file(Files() / name, cut, std::filesystem::copy_options::overwrite_existing);
            std::filesystem::resize_file(cut,
                                         std::uintmax_t(double(std::filesystem::file_size(Files() / name)) * keep));
            for (int colour : {0, 1}) {
                CZylImage image;
                const int rc = CNef::Read(Manager(), &image, cut, colour, RawReadType::COLOR, nullptr);
                // Success and the history node have to go together: a failing read must not leave
                // an image that looks opened, and a successful one must carry the mark.
                EXPECT_EQ(rc == 0, image.HistoryNode() && image.HistoryNode()->name() == "open_nikon") << name << keep;
            }
            // The answers of these two reads are dropped on purpose; what counts is that both
            // return on a cut file.
            CZylImage preview, header;
            (void)CNef::ReadViewImage(Manager(), &preview, cut);
            (void)CNef::ReadHeader(&header, cut);
        }
}

}  // namespace
