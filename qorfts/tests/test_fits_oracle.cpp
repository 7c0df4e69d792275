// Files written here against astropy, cfitsio and fitsverify; files written
// by astropy read here against cfitsio; part rectangles and thinned previews
// against cfitsio's sections.
#include "FitsTestSupport.h"

#include "platform/CLocaleText.h"
#include "qorcim/ImageHistoryCommitter.h"

#include <fitsio.h>
#include <signal.h>
#include <sys/resource.h>

#include <sstream>

using namespace fitstest;

namespace {

using Policy = CVmManager::AllocationPolicy;

// The primary image as cfitsio reads it: stored values (scaling off), native
// byte order, file order; a section when `first` is given (1-based,
// inclusive, with increments).
struct CfitsioImage {
    // cfitsio calls return at once when the status they get is non-zero, so the first error stays
    // here through the whole chain of calls. Callers check it before they trust the other fields.
    int status = 0;
    int bitpix = 0;
    // NAXISn order: axes[0] is the width and axes[1], if there, the height. The size is the file's
    // own NAXIS, so a missing axis shows as a shorter vector.
    std::vector<long> axes;
    // The values FITS gives to absent BZERO and BSCALE cards; they stay when the file has no such
    // card.
    double bzero = 0.0, bscale = 1.0;
    std::vector<std::uint8_t> raw;
};

// `last` and `inc` need an entry for each one in `first`, and a section needs one range per axis
// of the file. If the open fails, the result has a non-zero status and empty `raw`.
CfitsioImage CfitsioRead(const fs::path& path, std::vector<long> first = {}, std::vector<long> last = {},
                         std::vector<long> inc = {}) {
    CfitsioImage out;
    fitsfile* f = nullptr;
    int& status = out.status;
    if (fits_open_file(&f, path.c_str(), READONLY, &status)) return out;
    int naxis = 0;
    long axes[3] = {1, 1, 1};
    fits_get_img_param(f, 3, &out.bitpix, &naxis, axes, &status);
    out.axes.assign(axes, axes + naxis);
    // A missing keyword sets an error status. With `status` itself in its place, a file without
    // BZERO would make the later calls do nothing, so these two lookups use a throwaway that is
    // cleared between them.
    int ignored = 0;
    fits_read_key(f, TDOUBLE, "BZERO", &out.bzero, nullptr, &ignored);
    ignored = 0;
    fits_read_key(f, TDOUBLE, "BSCALE", &out.bscale, nullptr, &ignored);
    // Must come before the read: cfitsio applies the header's scaling by default. An unsigned
    // 16-bit file would then give values up to 65535, which do not fit TSHORT, instead of the
    // stored signed ones.
    fits_set_bscale(f, 1.0, 0.0, &status);
    int type = 0, size = 0;
    // The type matches the stored format, so no value is converted, and `size` is its width in
    // bytes. Unsigned data needs no case of its own, as its stored values are signed integers once
    // scaling is off.
    switch (out.bitpix) {
        case 8: type = TBYTE, size = 1; break;
        case 16: type = TSHORT, size = 2; break;
        case 32: type = TINT, size = 4; break;
        case -32: type = TFLOAT, size = 4; break;
        default: type = TDOUBLE, size = 8; break;
    }
    // The whole image is the section from 1 to the axis length with step 1, so both kinds of read
    // share the code below.
    if (first.empty()) {
        for (int i = 0; i < naxis; ++i) {
            first.push_back(1);
            last.push_back(axes[i]);
            inc.push_back(1);
        }
    }
    long count = 1;
    // Both ends count, hence the + 1. Columns 1 to 34 in steps of 3 give 33 / 3 + 1 = 12 pixels.
    for (std::size_t i = 0; i < first.size(); ++i) count *= (last[i] - first[i]) / inc[i] + 1;
    out.raw.resize(static_cast<std::size_t>(count * size));
    // Without a null value cfitsio does no null checking, so NaN pixels come through as they are
    // stored and can be compared byte for byte.
    fits_read_subset(f, type, first.data(), last.data(), inc.data(), nullptr, out.raw.data(), nullptr, &status);
    // A status of its own keeps the result of closing out of `out.status`, which goes on telling
    // about the read.
    int closing = 0;
    fits_close_file(f, &closing);
    return out;
}

// The image's bytes in file order for a read or write with `bottomUp`.
std::vector<std::uint8_t> FileOrder(const CImage& image, int bottomUp) {
    std::vector<std::uint8_t> out;
    // Only the pixels of a line are copied, so whatever lies between two lines in memory cannot
    // enter the comparison.
    const std::size_t line = static_cast<std::size_t>(image.GetWidth()) * image.GetBytesPixel();
    // Planes form the outer loop because the third FITS axis varies slowest: one plane ends before
    // the next begins.
    for (int p = 0; p < image.GetPlanes(); ++p)
        for (int r = 0; r < image.GetHeight(); ++r) {
            // Bottom-up, the first file row is the image's last line: with 23 lines, r = 0 takes y
            // = 22 and r = 22 takes y = 0. Planes keep their order either way.
            const int y = bottomUp ? image.GetHeight() - 1 - r : r;
            const std::uint8_t* a = image.GetVmImage()->GetImageAdr(0, y, p, true, false);
            out.insert(out.end(), a, a + line);
        }
    return out;
}

// ---------------------------------------------------------------------------
// Writing: every BITPIX, with and without scaling, one and three planes, both
// row orders.

struct WriteCase {
    // The enumerator's number is the BITPIX value itself; the tests compare int(type) with what
    // cfitsio and astropy report.
    ImageDataType type;
    bool scaled;
    int planes;
    int bottomUp;
    // Serves as file name and as trace label, so it must differ for every combination, or one case
    // would overwrite another's file. An example is bitpix16-scaled-3p-bu.
    std::string Name() const {
        return lumivex::text::format_c("bitpix%d%s-%dp-%s", int(type), scaled ? "-scaled" : "", planes,
                                       bottomUp ? "bu" : "td");
    }
};

// What a saved file must hold, kept after its image is gone, because astropy and fitsverify run
// only when all the files have been written.
struct Written {
    WriteCase c;
    fs::path path;
    std::vector<std::uint8_t> fileOrder;
    double bscale, bzero;
};

// The outputs are set on every path; unscaled cases leave with the identity scaling and signed
// data. Only the scaled 16 and 32-bit integers are unsigned.
void Scaling(ImageDataType type, bool scaled, double& bscale, double& bzero, bool& isSigned) {
    bscale = 1.0, bzero = 0.0, isSigned = true;
    if (!scaled) return;
    switch (type) {
        case DataTypeInt8: bscale = 0.5, bzero = -10.0; break;
        // The FITS convention for unsigned data: the stored value is the real one minus 32768, so
        // 0 is stored as -32768 and 65535 as 32767. BSCALE has to stay 1 for this.
        case DataTypeInt16: bzero = 32768.0, isSigned = false; break;  // unsigned 16-bit
        case DataTypeInt32: bzero = 2147483648.0, isSigned = false; break;
        case DataTypeReal32: bscale = 2.0, bzero = 0.25; break;
        // 1e-9 has no exact binary form, yet the test compares BSCALE for equality, so the card
        // must carry enough digits to give the same double again.
        default: bscale = 1e-9, bzero = 7.0; break;
    }
}

TEST(FitsOracle, WrittenFilesReadBackEverywhere) {
    const fs::path dir = lumivex::test::MakeTempDir("fits-oracle-write");
    std::vector<Written> written;
    // Counts the cases. It picks the memory layout, the width (37, 38 or 39) and the seed of the
    // pattern, so it must move on once per case.
    int n = 0;
    for (const ImageDataType type : {DataTypeInt8, DataTypeInt16, DataTypeInt32, DataTypeReal32, DataTypeReal64})
        for (const bool scaled : {false, true})
            for (const int planes : {1, 3})
                for (const int bottomUp : {0, 1}) {
                    const WriteCase c{type, scaled, planes, bottomUp};
                    SCOPED_TRACE(c.Name());
                    // Both memory layouts, widths that leave partial blocks.
                    const auto manager = MakeManager(n % 2 ? Policy::FixedSize : Policy::PerPlane);
                    double bscale, bzero;
                    bool isSigned;
                    Scaling(type, scaled, bscale, bzero, isSigned);
                    CImage image(manager, type, 37 + n % 3, 23, planes, bscale, bzero, isSigned);
                    FillPattern(image, 100 + n, /*withNaN=*/!scaled);
                    image.SetDefaultLevel();
                    CHeader& header = *image.GetHeader();
                    // A text value, a number and a HISTORY card without a value: three card forms
                    // that must come back unchanged in the card comparison with astropy.
                    header.Add("OBJECT  = 'NGC 7000'           / target");
                    header.Add("EXPTIME =                120.0 / seconds");
                    header.Add("HISTORY   reduced elsewhere");
                    const fs::path path = dir / (c.Name() + ".fits");
                    ASSERT_EQ(CFits::Write(&image, path, bottomUp), FitsResult::kOk);
                    // The expected bytes are taken here, while the image is alive; the cfitsio
                    // check below reads this entry through written.back().
                    written.push_back({c, path, FileOrder(image, bottomUp), bscale, bzero});

                    // Our own reader gives the image back.
                    CImage back;
                    ASSERT_EQ(CFits::Read(manager, &back, path, isSigned, bottomUp, nullptr, CFits::Method::AUTO, 1),
                              FitsResult::kOk);
                    EXPECT_EQ(back.GetBitsPixel(), type);
                    EXPECT_EQ(back.GetWidth(), image.GetWidth());
                    EXPECT_EQ(back.GetHeight(), image.GetHeight());
                    EXPECT_EQ(back.GetPlanes(), planes);
                    EXPECT_EQ(back.GetBscale(), bscale);
                    EXPECT_EQ(back.GetBzero(), bzero);
                    // Pixels are compared as bytes, since a NaN is unequal to itself and would
                    // fail a comparison by value.
                    EXPECT_EQ(PixelBytes(back), PixelBytes(image));
                    for (int p = 0; p < planes; ++p) {
                        // The tolerance is relative, so a level of exactly 0 must come back as
                        // exactly 0.
                        EXPECT_NEAR(back.GetLevelMin(p), image.GetLevelMin(p), 1e-6 * std::abs(image.GetLevelMin(p)));
                        EXPECT_NEAR(back.GetLevelMax(p), image.GetLevelMax(p), 1e-6 * std::abs(image.GetLevelMax(p)));
                    }

                    // cfitsio reads the same stored values.
                    const CfitsioImage oracle = CfitsioRead(path);
                    ASSERT_EQ(oracle.status, 0);
                    EXPECT_EQ(oracle.bitpix, int(type));
                    EXPECT_EQ(oracle.bscale, bscale);
                    EXPECT_EQ(oracle.bzero, bzero);
                    EXPECT_EQ(oracle.raw, written.back().fileOrder);
                    ++n;
                }

    // astropy: the same cards, card for card, the same stored values, and a
    // file that passes its strict verification.
    std::vector<std::string> args{Script("fits_dump.py")};
    // One Python run handles all the files, which spares starting the interpreter and loading
    // astropy for each.
    for (const Written& w : written) args.push_back(w.path.string());
    const auto dump = RunPython(args);
    ASSERT_EQ(dump.exit_code, 0);
    std::istringstream lines(dump.out);
    std::string line;
    std::size_t seen = 0;
    // One line per file, fields parted by tabs: 0 path, 1 a flag that must be "1", 2 BITPIX, 3
    // shape, 4 BZERO, 5 BSCALE, 6 the numpy type, 7 a text shown when the flag is wrong.
    while (std::getline(lines, line)) {
        std::vector<std::string> f;
        std::istringstream fields(line);
        for (std::string field; std::getline(fields, field, '\t');) f.push_back(field);
        // A short line gets empty fields, so the indexes up to 7 below stay valid and fail as a
        // mismatch.
        f.resize(8);
        // Files are found by path, not by position, so the order of the output lines does not
        // matter.
        const auto it = std::find_if(written.begin(), written.end(), [&](const Written& w) { return w.path == f[0]; });
        ASSERT_NE(it, written.end()) << line;
        SCOPED_TRACE(it->c.Name());
        ++seen;
        ASSERT_EQ(f[1], "1") << f[7];
        EXPECT_EQ(std::stoi(f[2]), int(it->c.type));
        EXPECT_EQ(lumivex::text::strtod_c(f[4].c_str()), it->bzero);
        EXPECT_EQ(lumivex::text::strtod_c(f[5].c_str()), it->bscale);
        // After the script has run, the pixels and the cards it read are expected beside the file,
        // with .raw and .cards added to its full name.
        const std::string raw = ReadBytes(it->path.string() + ".raw");
        // EXPECT_TRUE on the comparison keeps a failure short; EXPECT_EQ would print the contents
        // of both vectors.
        EXPECT_TRUE(std::vector<std::uint8_t>(raw.begin(), raw.end()) == it->fileOrder);
        std::string ours;
        // Cards have a fixed length and are joined without separators, so equal strings mean equal
        // cards in equal order, padding included.
        for (const std::string& card : HeaderCards(it->path)) ours += card;
        EXPECT_EQ(ReadBytes(it->path.string() + ".cards"), ours);
        // The unsigned types come back unsigned.
        if (it->c.scaled && it->c.type == DataTypeInt16) {
            EXPECT_EQ(f[6], "<u2");
        }
        if (it->c.scaled && it->c.type == DataTypeInt32) {
            EXPECT_EQ(f[6], "<u4");
        }
    }
    // The loop checks only the lines that came. Without this count, empty output from the script
    // would pass.
    EXPECT_EQ(seen, written.size());

    // fitsverify: no error, no warning.
    for (const Written& w : written) {
        const auto verify = lumivex::test::RunChild({FITSVERIFY, "-q", w.path.string()});
        EXPECT_EQ(verify.exit_code, 0) << w.c.Name() << ": " << verify.out;
        // rfind with position 0 can match only at the start of the text, so this asks whether the
        // output begins with the words.
        EXPECT_EQ(verify.out.rfind("verification OK", 0), 0u) << w.c.Name() << ": " << verify.out;
    }
}

// Images of several pieces of a write (a few megabytes each, the last one
// short), whose byte order is reversed piece by piece while the piece
// before is written: cfitsio reads the stored values of every piece in
// order, in both memory layouts and for every element size.
TEST(FitsOracle, ImagesOfManyPiecesReadBackInCfitsio) {
    const fs::path dir = lumivex::test::MakeTempDir("fits-oracle-pieces");
    struct Case {
        ImageDataType type;
        int width, height, planes;
        Policy policy;
    };
    // The data take about 10.7, 18.4, 11.8 and 14.4 million bytes, several 3 MB blocks each. The
    // rows do not divide a block evenly: 3145728 bytes hold 767 rows of 2049 16-bit pixels with
    // 2562 bytes left.
    const Case cases[] = {{DataTypeReal32, 1031, 2600, 1, Policy::PerPlane},
                          {DataTypeInt16, 2049, 1500, 3, Policy::FixedSize},
                          {DataTypeReal64, 777, 1900, 1, Policy::FixedSize},
                          {DataTypeInt32, 3001, 1201, 1, Policy::PerPlane}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("case " + std::to_string(n));
        // Fixed blocks of 3 MB: pieces end at block ends as well.
        const auto manager = MakeManager(c.policy, std::int64_t{3} << 20);
        CImage image(manager, c.type, c.width, c.height, c.planes, 1.0, 0.0, true);
        FillPattern(image, 300 + n, /*withNaN=*/false);
        image.SetDefaultLevel();
        // The increment waits for the last use of n, so trace, seed and file name of a case carry
        // the same number.
        const fs::path path = dir / ("pieces" + std::to_string(n++) + ".fits");
        ASSERT_EQ(CFits::Write(&image, path, 0), FitsResult::kOk);
        const CfitsioImage oracle = CfitsioRead(path);
        ASSERT_EQ(oracle.status, 0);
        EXPECT_TRUE(oracle.raw == FileOrder(image, 0));
    }
}

// A save whose file may grow no further fails wherever the limit falls
// among the pieces, and the target keeps its bytes.
TEST(FitsOracle, ASaveThatCannotGrowFailsAndKeepsTheTarget) {
    const fs::path dir = lumivex::test::MakeTempDir("fits-oracle-limit");
    const auto manager = MakeManager(Policy::PerPlane, std::int64_t{3} << 20);
    CImage small(manager, DataTypeInt16, 40, 20, 1, 1.0, 0.0, true);
    FillPattern(small, 7, false);
    small.SetDefaultLevel();
    const fs::path path = dir / "kept.fits";
    ASSERT_EQ(CFits::Write(&small, path, 0), FitsResult::kOk);
    // The whole file, header included, saved before any limit is set; each failed save is measured
    // against it.
    const std::string before = ReadBytes(path);
    // 1031 x 2600 x 4 = 10722400 bytes of pixels, more than the largest limit below, so no attempt
    // can succeed. A smaller image would break the test.
    CImage large(manager, DataTypeReal32, 1031, 2600, 1, 1.0, 0.0, true);
    FillPattern(large, 8, false);
    large.SetDefaultLevel();
    // Beyond the limit write(2) fails with EFBIG instead of a signal.
    struct sigaction ignore {
    }, previous{};
    // By default SIGXFSZ ends the process, which would take the test program down with it. The
    // setting holds for the whole process, so the previous one is kept and put back after the
    // loop.
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &previous), 0);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // The limits fall near the start of the file, about half way, and close to the end: 3000 lies
    // inside the second 2880-byte FITS block, 10000000 some 720000 bytes short of the last pixel.
    for (const rlim_t limit : {rlim_t{3000}, rlim_t{5000000}, rlim_t{10000000}}) {
        SCOPED_TRACE("limit " + std::to_string(limit));
        // Only the soft limit is lowered. A process without privileges could not raise a lowered
        // hard limit again, and the restore below would fail.
        rlimit capped = saved;
        capped.rlim_cur = limit;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &capped), 0);
        const int rc = CFits::Write(&large, path, 0);
        // The limit applies to any file this process writes, so it is lifted before the results
        // are checked and before a failure can leave the loop.
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
        EXPECT_NE(rc, FitsResult::kOk);
        EXPECT_EQ(ReadBytes(path), before);
    }
    ::sigaction(SIGXFSZ, &previous, nullptr);
    // A failed save must also leave nothing behind in the directory, such as a partly written file
    // under another name.
    for (const auto& entry : fs::directory_iterator(dir)) EXPECT_EQ(entry.path().filename(), "kept.fits");
}

// The program's own cards (Bayer pattern, gains, source depth, camera) and a
// history block pass fitsverify too.
TEST(FitsOracle, CameraCardsAndHistoryVerify) {
    const fs::path dir = lumivex::test::MakeTempDir("fits-oracle-camera");
    const auto manager = MakeManager(Policy::PerPlane);
    auto image = MakeImage(manager, DataTypeInt16, 16, 12, 1, 5, 1.0, 32768.0, false);
    image->SetBayerImage(true);
    image->SetSourceType(SourceTypeInt12);
    CHeader& header = *image->GetHeader();
    header.SetCFAPattern(CFAPattern::RGGB);
    const double gains[4] = {2.1, 1.0, 1.0, 1.7};
    header.SetWBShootingGainBayer(gains);
    header.SetWBShootingGain(1);
    // The apostrophe is deliberate input: FITS strings stand between single quotes, and one inside
    // the text has to be doubled for the card to be valid.
    header.SetCameraMaker("Qor'Optics");
    header.SetCameraModel("QX-2600C");
    image->InplaceProcessingScope("noise_reduction", lumivex::ImageParameters().set("strength", 0.5)).commit();
    const fs::path path = dir / "camera.fits";
    ASSERT_EQ(CFits::Write(image.get(), path, 0), FitsResult::kOk);
    const auto verify = lumivex::test::RunChild({FITSVERIFY, "-q", path.string()});
    EXPECT_EQ(verify.exit_code, 0) << verify.out;
    const auto dump = RunPython({Script("fits_dump.py"), path.string()});
    // Flag 1, BITPIX 16, then the shape with rows first as numpy gives it, so an image 16 wide and
    // 12 high reads 12x16.
    EXPECT_NE(dump.out.find("\t1\t16\t12x16\t"), std::string::npos) << dump.out;
}

// A card read with bytes a FITS header may not hold stays as it was in the
// image's header, and is written as printable ASCII: the saved file passes
// fitsverify and astropy's verification, and reads back as written.
TEST(FitsOracle, NonTextCardBytesAreWrittenAsQuestionMarks) {
    const fs::path dir = lumivex::test::MakeTempDir("fits-oracle-bytes");
    std::string comment = "COMMENT   caf";
    // Each byte is added as a string of length 1, because a NUL inside a C string would end it.
    // The bars part the bytes, so one lost, merged or replaced by two characters would show.
    for (const char c : {'\x00', '\x7f', '\xe9', '\xff'}) comment += std::string(1, c) + "|";
    comment += " end";
    std::string printable = "COMMENT   caf?|?|?|?| end";
    const std::vector<std::string> cards{"SIMPLE  =                    T", "BITPIX  =                   16",
                                         "NAXIS   =                    2", "NAXIS1  =                    3",
                                         "NAXIS2  =                    2", comment};
    // 3 x 2 pixels of 2 bytes make 12 bytes; the data are then filled with zeros to a full
    // 2880-byte FITS block.
    std::string data(12, '\0');
    data.resize(2880, '\0');
    const fs::path source = dir / "bytes.fits";
    WriteBytes(source, HeaderBytes(cards) + data);

    const auto manager = MakeManager(Policy::PerPlane);
    CImage image;
    ASSERT_EQ(CFits::Read(manager, &image, source, 1, 0, nullptr, CFits::Method::AUTO, 0), 0);
    const CHeader& header = *image.GetHeader();
    int kept = 0;
    // Counting, not just finding, makes both a lost card and a doubled one fail.
    for (int i = 0; i < header.GetCount(); ++i) kept += header.GetAt(i) == Card(comment);
    EXPECT_EQ(kept, 1) << "the reader keeps the card's bytes";

    const fs::path saved = dir / "saved.fits";
    ASSERT_EQ(CFits::Write(&image, saved, 0), 0);
    const std::vector<std::string> written = HeaderCards(saved);
    EXPECT_NE(std::find(written.begin(), written.end(), Card(printable)), written.end());
    // The test works whether char is signed or not: 0xE9 is negative and fails the lower bound, or
    // is 233 and fails the upper one.
    for (const std::string& card : written)
        for (const char c : card)
            ASSERT_TRUE(c >= 0x20 && c <= 0x7e) << "byte " << int(static_cast<unsigned char>(c)) << " in " << card;
    const auto verify = lumivex::test::RunChild({FITSVERIFY, "-q", saved.string()});
    EXPECT_EQ(verify.exit_code, 0) << verify.out;
    EXPECT_EQ(verify.out.rfind("verification OK", 0), 0u) << verify.out;
    const auto dump = RunPython({Script("fits_dump.py"), saved.string()});
    EXPECT_NE(dump.out.find("\t1\t16\t"), std::string::npos) << dump.out;
}

// ---------------------------------------------------------------------------
// Reading files that astropy wrote.

TEST(FitsOracle, AstropyFilesReadLikeCfitsio) {
    const fs::path dir = lumivex::test::MakeTempDir("fits-oracle-read");
    ASSERT_EQ(RunPython({Script("make_reader_cases.py"), dir.string()}).exit_code, 0);
    int n = 0;
    for (const char* name : {"u8.fits", "i16.fits", "u16.fits", "i32.fits", "u32.fits", "f32nan.fits", "f64.fits",
                             "vector.fits", "cube1.fits", "cube3.fits", "scaled.fits", "extension.fits"}) {
        const fs::path path = dir / name;
        // Read once for both row orders: the file's bytes do not depend on them, only the way
        // FileOrder walks the image does.
        const CfitsioImage oracle = CfitsioRead(path);
        ASSERT_EQ(oracle.status, 0) << name;
        for (const int bottomUp : {0, 1}) {
            SCOPED_TRACE(std::string(name) + (bottomUp ? " bottom-up" : " top-down"));
            const auto manager = MakeManager(n++ % 2 ? Policy::FixedSize : Policy::PerPlane);
            CImage image;
            ASSERT_EQ(CFits::Read(manager, &image, path, 1, bottomUp, nullptr, CFits::Method::AUTO, 0),
                      FitsResult::kOk);
            EXPECT_EQ(int(image.GetBitsPixel()), oracle.bitpix);
            EXPECT_EQ(image.GetWidth(), oracle.axes[0]);
            // Axes the file does not have count as 1, so a file with a single axis is read as an
            // image of one line.
            EXPECT_EQ(image.GetHeight(), oracle.axes.size() > 1 ? oracle.axes[1] : 1);
            EXPECT_EQ(image.GetPlanes(), oracle.axes.size() > 2 ? oracle.axes[2] : 1);
            // The dimension follows the number of planes, not NAXIS: a file whose third axis has
            // length 1 gives 2.
            EXPECT_EQ(image.GetDimension(), image.GetPlanes() > 1 ? 3 : 2);
            EXPECT_EQ(image.GetBzero(), oracle.bzero);
            EXPECT_EQ(image.GetBscale(), oracle.bscale);
            EXPECT_EQ(FileOrder(image, bottomUp), oracle.raw);
            EXPECT_TRUE(image.IsSaveableFormat());
            EXPECT_EQ(image.GetOrgFileFormat(), "FITS");
        }
    }
}

TEST(FitsOracle, BundledSample) {
    const fs::path sample = lumivex::test::SourceRoot() / "samples" / "starfield.fits";
    // If the source root has no sample, it is looked for two levels above the test directory set
    // at build time.
    const fs::path path =
        fs::exists(sample) ? sample : fs::path(FITS_TEST_DIR) / ".." / ".." / "samples" / "starfield.fits";
    ASSERT_TRUE(fs::exists(path));
    const auto manager = MakeManager(Policy::PerPlane);
    CImage image;
    ASSERT_EQ(CFits::Read(manager, &image, path, 1, 0, nullptr, CFits::Method::AUTO, 0), FitsResult::kOk);
    EXPECT_EQ(image.GetWidth(), 256);
    EXPECT_EQ(image.GetHeight(), 192);
    EXPECT_EQ(image.GetBzero(), 32768.0);
    EXPECT_EQ(image.GetHeader()->GetCameraModel(), "SYNTHETIC CCD");
    // An empty optional is unequal to any value, so this fails too when no temperature is found.
    EXPECT_EQ(image.GetHeader()->GetTemperature(), std::optional<float>(-10.0f));
    // The status is not checked apart: if cfitsio cannot open the file, `raw` is empty and the
    // comparison fails.
    EXPECT_EQ(FileOrder(image, 0), CfitsioRead(path).raw);
}

// ---------------------------------------------------------------------------
// Part rectangles and thinned previews against cfitsio's sections.

TEST(FitsOracle, PartRectanglesMatchSections) {
    const fs::path dir = lumivex::test::MakeTempDir("fits-oracle-rect");
    ASSERT_EQ(RunPython({Script("make_reader_cases.py"), dir.string()}).exit_code, 0);
    // `rect` is what the reader is given, `clipped` what it must return. Right and bottom are
    // exclusive: {5, 3, 20, 17} is 15 columns by 14 lines.
    struct RectCase {
        lumivex::Rect rect;
        lumivex::Rect clipped;
    };
    // The size of the script's images used here. The clipped rectangles and the file rows are
    // worked out from it, so it must change together with the script.
    const int W = 37, H = 23;
    const std::vector<RectCase> rects{
        {{5, 3, 20, 17}, {5, 3, 20, 17}},   {{0, 10, W, 20}, {0, 10, W, 20}},  // whole rows
        {{30, 20, 50, 40}, {30, 20, W, H}},                                    // beyond the image
        {{-5, -5, 3, 4}, {0, 0, 3, 4}},                                        // before it
        {{5, 5, 5, 9}, {0, 0, W, H}},                                          // empty: the whole image
        {{36, 0, 37, 23}, {36, 0, 37, 23}},                                    // one column
    };
    int n = 0;
    for (const char* name : {"cube3.fits", "f64.fits", "u8.fits"}) {
        const fs::path path = dir / name;
        for (const RectCase& rc : rects)
            for (const int bottomUp : {0, 1}) {
                const lumivex::Rect& r = rc.clipped;
                SCOPED_TRACE(lumivex::text::format_c("%s (%d,%d)-(%d,%d) %s", name, rc.rect.left, rc.rect.top,
                                                     rc.rect.right, rc.rect.bottom, bottomUp ? "bu" : "td"));
                // Blocks of 1024 bytes hold only three full rows of 37 doubles (296 bytes each),
                // so with fixed blocks even a small image spreads over many.
                const auto manager = MakeManager(n++ % 2 ? Policy::FixedSize : Policy::PerPlane, 1024);
                CImage image;
                ASSERT_EQ(CFits::Read(manager, &image, path, 1, bottomUp, &rc.rect, CFits::Method::AUTO, 0),
                          FitsResult::kOk);
                ASSERT_EQ(image.GetWidth(), r.Width());
                ASSERT_EQ(image.GetHeight(), r.Height());
                ASSERT_EQ(image.GetVmImage()->GetWidth(), r.Width()) << "memory for the rectangle only";
                const long planes = image.GetPlanes();
                // File rows of the rectangle (1-based).
                const long rowFirst = bottomUp ? H - r.bottom + 1 : r.top + 1;
                const long rowLast = bottomUp ? H - r.top : r.bottom;
                // An exclusive right edge counted from 0 equals an inclusive one counted from 1,
                // so only the left edge is shifted: 5 to 20 becomes columns 6 to 20.
                std::vector<long> first{r.left + 1, rowFirst}, last{r.right, rowLast}, inc{1, 1};
                // The section needs a third range for a file with three axes. The name is tested
                // as well, so the range is there even if the reader returned one plane.
                if (planes > 1 || std::string(name) == "cube3.fits") {
                    first.push_back(1), last.push_back(planes), inc.push_back(1);
                }
                const CfitsioImage oracle = CfitsioRead(path, first, last, inc);
                ASSERT_EQ(oracle.status, 0);
                EXPECT_EQ(FileOrder(image, bottomUp), oracle.raw);
            }
        // A rectangle that lies wholly outside leaves nothing to read.
        CImage outside;
        // Starts at column 40 of 37. Being empty only after clipping is an error, unlike the
        // rectangle above that is empty as given and means the whole image.
        const lumivex::Rect away{40, 0, 50, 5};
        EXPECT_EQ(CFits::Read(MakeManager(Policy::PerPlane), &outside, path, 1, 0, &away, CFits::Method::AUTO, 0),
                  FitsResult::kWriteError);
    }
}

TEST(FitsOracle, ThinnedPreviewsMatchStridedSections) {
    const fs::path dir = lumivex::test::MakeTempDir("fits-oracle-thin");
    ASSERT_EQ(RunPython({Script("make_reader_cases.py"), dir.string()}).exit_code, 0);
    struct ThinCase {
        int scaleMode;
        double size;
        // The step expected for a width of 37. Mode 0 with size 10 goes with 37 / 10 cut to 3,
        // mode 1 with 0.25 goes with 1 / 0.25 = 4; size 25 gives 1, hence the full image.
        int ratio;  // 0: the full image
    };
    int n = 0;
    for (const char* name : {"cube3.fits", "f32nan.fits", "i32.fits"})
        for (const ThinCase& t : {ThinCase{0, 10.0, 3}, ThinCase{1, 0.25, 4}, ThinCase{0, 1.0, 37}, ThinCase{0, 0.0, 0},
                                  ThinCase{0, 37.0, 0}, ThinCase{1, 1.0, 0}, ThinCase{0, 25.0, 0}})
            for (const int bottomUp : {0, 1}) {
                SCOPED_TRACE(lumivex::text::format_c("%s mode %d size %g %s", name, t.scaleMode, t.size,
                                                     bottomUp ? "bu" : "td"));
                const fs::path path = dir / name;
                const auto manager = MakeManager(n++ % 2 ? Policy::FixedSize : Policy::PerPlane);
                CImage image;
                ASSERT_EQ(
                    CFits::ReadViewImage(manager, &image, path, 1, bottomUp, CFits::Method::AUTO, t.scaleMode, t.size),
                    FitsResult::kOk);
                const long W = 37, H = 23, planes = image.GetPlanes();
                const long r = t.ratio == 0 ? 1 : t.ratio;
                // Ratio 3 gives 12 columns and 7 rows, so the rows are 1, 4, ... 19, and row 22 is
                // dropped though the file has it. Ratio 37 makes 23 / 37 = 0, which the minimum of
                // 1 turns into a single row.
                const long tw = std::max(1L, W / r), th = std::max(1L, H / r);
                ASSERT_EQ(image.GetWidth(), tw);
                ASSERT_EQ(image.GetHeight(), th);
                // File rows 1, 1 + r, ...: the first th of them; bottom-up
                // they fill the lines from the last upwards.
                std::vector<long> first{1, 1}, last{1 + (tw - 1) * r, 1 + (th - 1) * r}, inc{r, r};
                // The planes have step 1: thinning drops rows and columns, never planes.
                if (std::string(name) == "cube3.fits") first.push_back(1), last.push_back(planes), inc.push_back(1);
                const CfitsioImage oracle = CfitsioRead(path, first, last, inc);
                ASSERT_EQ(oracle.status, 0);
                // The same section serves both row orders, so thinning must count from file row 1
                // even when that row ends up as the image's last line.
                EXPECT_EQ(FileOrder(image, bottomUp), oracle.raw);
            }
}

}  // namespace
