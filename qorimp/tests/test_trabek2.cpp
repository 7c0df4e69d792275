// The Trabek2 solver: its options and parameter step, the catalogue's
// description and reader, the serialised solution, and solves of synthetic
// fields rendered with astropy from the catalogue's stars
// (make_star_fixtures.py; the brute-force selections come from numpy).

#include "AstroCalc.h"
#include "TestSupport.h"
#include "qorimp/CoordConvert.h"
#include "qorimp/GscCatalog.h"
#include "qorimp/Trabek2ImageLocator.h"
#include "qorimp/Trabek2Matching.h"
#include "qorimp/Trabek2MatchingOption.h"
#include "qorimp/Trabek2SerializedString.h"
#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"

#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <cmath>
#include <fstream>
#include <locale>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <sys/resource.h>
#include <thread>

namespace fs = std::filesystem;

namespace {

const fs::path kFixtures = STAR_FIXTURES;

// Separation of two sky positions in degrees. Deg2Point also yields an angle, which is dropped
// here. Callers multiply the result by 3600 wherever they compare it with a pixel scale in
// arcseconds.
double Sep(double ra1, double dec1, double ra2, double dec2) {
    const tagAD a{ra1, dec1};
    const tagAD b{ra2, dec2};
    double angle = 0, distance = 0;
    lumivex::astro::Deg2Point(&a, &b, &angle, &distance);
    return distance;
}

// Binary mode keeps line endings exactly as given, so a test text with CR LF reaches the reader
// unaltered. An existing file is replaced, and the stream is closed on return, so the text can be
// read back at once.
void WriteText(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

// --- Options and parameter step ---

TEST(Trabek2Options, LimitingMagnitudeAndResidualFollowTheLargerSide) {
    struct Row {
        double field, mag, residual;
    };
    // Each row gives the larger side in degrees with its expected limit and residual. From 0.5 up
    // the residuals equal 3.6 times the side, rounded: 1.8 gives 2, 3.6 gives 4, 7.2 gives 7. At
    // 0.1 the product 0.36 would round to 0, and 0.1 is expected instead.
    const Row rows[] = {{0.1, 18, 0.1}, {0.5, 15, 2}, {1, 14, 4}, {2, 13, 7}, {5, 11, 18}, {10, 10, 36}, {30, 8, 108}};
    for (const Row& r : rows) {
        // The short side is a fifth of the long one and is passed once as height and once as
        // width. Both orders must give the same values: 5 by 1 and 1 by 5 both expect magnitude 11
        // and residual 18.
        for (const bool wide : {true, false}) {
            CTrabek2MatchingOption o;
            if (wide)
                o.InitOption(r.field, r.field * 0.2);
            else
                o.InitOption(r.field * 0.2, r.field);
            EXPECT_EQ(o.GetMatchingLimitingMag(), r.mag) << r.field;
            EXPECT_EQ(o.GetMaxResidual(), r.residual) << r.field;
            EXPECT_EQ(o.GetStarCountToRemove(), 0);
            EXPECT_EQ(o.IsDistortion(), 1);
            EXPECT_EQ(o.GetRetryPolicy(), 2);
            EXPECT_EQ(o.GetRetrySearch(), 1.0);
            EXPECT_EQ(o.GetMaxResolution(), 0);
            EXPECT_EQ(o.GetReduceRatio(), 1.0);
        }
    }
    // An option that has not been through InitOption holds zeros, including the retry policy that
    // InitOption sets to 2.
    CTrabek2MatchingOption z;
    EXPECT_EQ(z.GetMatchingLimitingMag(), 0.0);
    EXPECT_EQ(z.GetRetryPolicy(), 0);
    z.InitOption(1, 1);
    // The count is changed after InitOption, so the copy has to carry both the edited field and
    // the derived residual of 4 for a 1 degree field.
    z.m_nStarsToRemove = 3;
    const CTrabek2MatchingOption copy(z);
    EXPECT_EQ(copy.GetStarCountToRemove(), 3);
    EXPECT_EQ(copy.GetMaxResidual(), 4.0);
}

TEST(Trabek2Options, ParameterStepAndSetOption) {
    CTrabek2Matching m;
    m.SetImageParam(10, 20, 1.0, 0.7);
    // The fourth argument is 2, the seventh is a residual of 99, and the last is the retry search
    // of 5. CalcParam replaces the 99 with 4, the residual of a 1 degree field, and arrives at
    // magnitude 16, two above the 14 that InitOption gives for that field.
    m.SetCalcParam(4096, 1024, 1.0, 2, 0, 0, 99, 1, 2, 5.0);
    m.CalcParam();
    EXPECT_EQ(m.GetLimitingMag(), 16.0);
    EXPECT_EQ(m.GetMaxResidual(), 4.0);
    EXPECT_EQ(m.GetRetrySearch(), 5.0);  // no retry angle: kept
    // A retry angle that has been set takes the place of the 5.0 from SetCalcParam at the next
    // CalcParam.
    m.SetRetryAngle(3.0, 0);
    m.CalcParam();
    EXPECT_EQ(m.GetRetrySearch(), 3.0);
    // The residual is derived afresh from the current field size at each CalcParam, so the earlier
    // 4.0 does not linger.
    m.SetImageParam(10, 20, 0.1, 0.05);
    m.CalcParam();
    EXPECT_EQ(m.GetMaxResidual(), 0.1);
    CTrabek2MatchingOption o;
    o.InitOption(2, 1);
    o.m_nStarsToRemove = 4;
    // SetOption takes effect without a CalcParam call. The removal count of 4 becomes 8 stars to
    // reject, and the limit is the plain 13 of a 2 degree field, without the two magnitudes added
    // above.
    m.SetOption(&o);
    EXPECT_EQ(m.GetStarsToReject(), 8);
    EXPECT_EQ(m.GetLimitingMag(), 13.0);
}

// --- Image preparation ---

std::shared_ptr<CVmManager> Manager(CVmManager::AllocationPolicy policy = CVmManager::AllocationPolicy::FixedSize) {
    // Every call builds a separate manager with its own temporary directory, so tests do not share
    // image storage. The policy is set before any image is created from the manager.
    auto c = CVmManagerConfiguration::DefaultConfiguration();
    c->vm_drive = lumivex::test::MakeTempDir("vm").string();
    auto m = CVmManager::Create(std::move(c));
    m->SetAllocationPolicy(policy);
    return m;
}

TEST(Trabek2Prepare, ReductionConversionAndCropAgainstNumpy) {
    auto manager = Manager();
    for (const char* name : {"bin3", "bin2", "crop3", "crop1", "none"}) {
        std::ifstream t(kFixtures / (std::string("prep-") + name + ".txt"));
        // The classic locale makes the numbers parse with a decimal point whatever the global C++
        // locale is. The same is done for the other text fixtures.
        t.imbue(std::locale::classic());
        int w = 0, h = 0, maxres = 0, crop = 0, k = 0, ow = 0, oh = 0;
        // The header line holds the input size, the resolution limit, the crop setting and the
        // reduction factor, then the output size. The factor is read only to reach the two values
        // after it.
        t >> w >> h >> maxres >> crop >> k >> ow >> oh;
        std::vector<float> plane(static_cast<std::size_t>(w) * h);
        std::ifstream in(kFixtures / (std::string("prep-") + name + ".f32"), std::ios::binary);
        in.read(reinterpret_cast<char*>(plane.data()), static_cast<std::streamsize>(plane.size() * 4));
        std::vector<std::uint16_t> expected(static_cast<std::size_t>(ow) * oh);
        std::ifstream ex(kFixtures / (std::string("prep-") + name + ".u16"), std::ios::binary);
        ex.read(reinterpret_cast<char*>(expected.data()), static_cast<std::streamsize>(expected.size() * 2));
        CZylImage image(manager, DataTypeReal32, w, h, 1, 1.0, 0.0, 1);
        for (int p = 0; p < 1; ++p)
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) image.SetPixelGrayRaw(x, y, plane[static_cast<std::size_t>(y) * w + x], p);
        // Cropping is switched through the registry and not through an argument, so the value must
        // be written before SetImage runs. It outlives the loop, which is why it is put back to 0
        // after the last image.
        ASSERT_EQ(CRegistry::Write("Trabek2Lib", "CropInputImage", crop, CRegistry::TYPE_INT), 1);
        CTrabek2Matching m;
        m.SetCalcParam(maxres, 0, 0, 0, 0, 0, 1, 0, 0, 0);
        ASSERT_EQ(m.SetImage(&image, 0, {}), 1) << name;
        EXPECT_EQ(image.GetPlanes(), 1) << name;
        EXPECT_EQ(m.GetWidth(), ow) << name;
        EXPECT_EQ(m.GetHeight(), oh) << name;
        // The ratio is taken from the real output width and not from one over the factor, so it
        // differs from 1/k when the width does not divide evenly.
        EXPECT_DOUBLE_EQ(m.GetReduceRatio(), static_cast<double>(ow) / w) << name;
        ASSERT_EQ(m.GetPixels().size(), expected.size()) << name;
        // Differences are counted and only the first index is kept, which gives one message per
        // image instead of one per pixel. The size check before it keeps the indexing within both
        // vectors.
        std::size_t bad = 0, first = 0;
        for (std::size_t i = 0; i < expected.size(); ++i)
            if (std::abs(int(m.GetPixels()[i]) - int(expected[i])) > 0 && bad++ == 0) first = i;
        EXPECT_EQ(bad, 0u) << name << " first at " << first << ": " << m.GetPixels()[first] << " vs "
                           << expected[first];
    }
    ASSERT_EQ(CRegistry::Write("Trabek2Lib", "CropInputImage", 0, CRegistry::TYPE_INT), 1);
}

TEST(Trabek2Prepare, AColourImageBecomesItsGreyPlane) {
    auto manager = Manager();
    CZylImage image(manager, DataTypeReal32, 40, 30, 3, 1.0, 0.0, 1);
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) image.SetPixelGrayRaw(x, y, float(100 * p + x + y), p);
    // The reference plane is made from a copy before SetImage runs, because SetImage turns the
    // caller's image itself into one plane. The solver's pixels are then compared with the 16-bit
    // values less their zero offset.
    CZylImage grey(image);
    ASSERT_NE(grey.ToGray(&image, 0), 0);
    ASSERT_TRUE(grey.ChangeBits(DataTypeInt16, false, ImageChangeBitsLevel::Raw));
    CTrabek2Matching m;
    m.SetCalcParam(0, 0, 0, 0, 0, 0, 1, 0, 0, 0);
    ASSERT_EQ(m.SetImage(&image, 0, {}), 1);
    EXPECT_EQ(image.GetPlanes(), 1);  // the caller's image is changed
    ASSERT_EQ(m.GetPixels().size(), 1200u);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(m.GetPixels()[y * 40 + x], grey.GetPixel(x, y, 0) - grey.GetBzero()) << x << "," << y;
}

TEST(Trabek2Prepare, ReductionFactorRule) {
    struct Row {
        int side, maxres, k;
    };
    // The factor is the smallest k for which side / k, in whole-number division, is within the
    // limit. 8193 / 2 gives 4096, so k stays 2, while 8194 / 2 gives 4097 and needs 3. A limit of
    // 0 means no reduction.
    const Row rows[] = {{6000, 4096, 2}, {8192, 4096, 2}, {8193, 4096, 2}, {8194, 4096, 3},
                        {4096, 4096, 1}, {5000, 0, 1},    {9, 4, 2},       {10, 4, 3}};
    auto manager = Manager();
    for (const Row& r : rows) {
        // The other side is kept short so that the tested side is the larger one and the images
        // stay small.
        const int other = r.side > 1000 ? 4 : 2;
        CZylImage image(manager, DataTypeInt16, r.side, other, 1, 1.0, 32768.0, 1);
        CTrabek2Matching m;
        m.SetCalcParam(r.maxres, 0, 0, 0, 0, 0, 1, 0, 0, 0);
        ASSERT_EQ(m.SetImage(&image, 0, {}), 1);
        // The reduced width rounds up, so a partial last block still makes a pixel. For 8193 and k
        // = 2 this gives 4097, one above the limit, and for 10 and k = 3 it gives 4.
        EXPECT_EQ(m.GetWidth(), (r.side + r.k - 1) / r.k) << r.side << " " << r.maxres;
        EXPECT_DOUBLE_EQ(m.GetReduceRatio(), double((r.side + r.k - 1) / r.k) / r.side) << r.side;
    }
}

// --- Description file ---

TEST(GscDescriptionRead, CasesOfTheFormat) {
    const std::string head =
        "FileVersion=2\nName=GSC-ACT\nLocalName=Local\nFormatType=GSC\nID=ACT\nMinMag=0\n"
        "LabelFormat=%d\n";
    // The leading line break forms the blank line that ends the header. The spaces around some
    // commas are deliberate: the names must come back without them, as the checks on b.dat and
    // b.idx show.
    const std::string files = "\na.dat, a.idx, 0, 900\nb.dat ,b.idx,900,1200\n";
    struct Row {
        const char* name;
        std::string text;
        bool ok;
        int entries;
    };
    // Versions 2 and 3 are accepted and 1 is refused. Keys match in any case but the format value
    // does not, so gsc fails where GSC passes. A header with no entries is valid, whereas a blank
    // line between entries or an empty field fails the whole read. A later empty Name fails even
    // after a good one, and MinMag has its boundary between -1000 and -999.
    const Row rows[] = {
        {"complete", head + files, true, 2},
        {"crlf",
         "FileVersion=2\r\nName=N\r\nLocalName=L\r\nFormatType=TYCHO\r\nID=I\r\nLabelFormat=x\r\n\r\n"
         "a.dat,a.idx,0,900\r\n",
         true, 1},
        {"utf8 mark", "\xEF\xBB\xBF" + head + files, true, 2},
        {"version 1", "FileVersion=1\nName=N\nLocalName=L\nFormatType=GSC\nID=I\nLabelFormat=x\n", false, 0},
        {"key case", "fileversion=2\nNAME=N\nlocalname=L\nformattype=GSC\nid=I\nlabelformat=x\n", true, 0},
        {"value case", "FileVersion=2\nName=N\nLocalName=L\nformattype=gsc\nID=I\nLabelFormat=x\n", false, 0},
        {"usno", "FileVersion=3\nName=N\nLocalName=L\nFormatType=USNO-A2.0\nID=I\nLabelFormat=x\n", true, 0},
        {"no equals", head + "garbage\n", false, 0},
        {"leading equals", "=ignored\n# comment=1\n" + head + files, true, 2},
        {"empty value", head + "Name=\n", false, 0},
        {"no header end", head, true, 0},
        {"no MinMag", "FileVersion=2\nName=N\nLocalName=L\nFormatType=GSC\nID=I\nLabelFormat=x\n", true, 0},
        {"MinMag -1000", head + "MinMag=-1000\n", false, 0},
        {"MinMag -999", head + "MinMag=-999\n", true, 0},
        {"MinMag past int", head + "MinMag=1874919423\n", false, 0},
        {"no LabelFormat", "FileVersion=2\nName=N\nLocalName=L\nFormatType=GSC\nID=I\n", false, 0},
        {"blank among entries", head + "\na.dat,a.idx,0,900\n\nb.dat,b.idx,900,1200\n", false, 0},
        {"three fields", head + "\na.dat,a.idx,0\n", false, 0},
        {"empty field", head + "\n,a.idx,0,900\n", false, 0},
        {"nothing after third", head + "\na.dat,a.idx,0,\n", false, 0},
    };
    const fs::path dir = lumivex::test::MakeTempDir("gscdesc");
    for (const Row& r : rows) {
        // The same path is rewritten for each row, while the description object is new each time,
        // so nothing read from one row can help the next to pass.
        const fs::path p = dir / "catalog.txt";
        WriteText(p, r.text);
        CGscDescription d;
        EXPECT_EQ(d.Read(p.string()), r.ok) << r.name;
        // After a refused read the contents of the object are left unchecked, so the entry count
        // in such rows has no effect.
        if (!r.ok) continue;
        EXPECT_EQ(d.nFileCount, r.entries) << r.name;
        EXPECT_EQ(static_cast<int>(d.arrFiles.size()), r.entries) << r.name;
        // The folder is expected as an absolute path with a closing slash, even if the description
        // was named by a relative one.
        EXPECT_EQ(d.strFolder, fs::absolute(dir).string() + "/") << r.name;
    }
    WriteText(dir / "c.txt", head + files);
    CGscDescription d;
    ASSERT_TRUE(d.Read((dir / "c.txt").string()));
    // Format number 1 stands for the text GSC. The third and fourth fields of an entry land in
    // nMagnitude and nExtra, here 900 and 1200 from the second line.
    EXPECT_EQ(d.nFormatType, 1);
    EXPECT_EQ(d.nMinMag, 0);
    EXPECT_EQ(d.strName, "GSC-ACT");
    EXPECT_EQ(d.arrFiles[1]->strDataFile, "b.dat");
    EXPECT_EQ(d.arrFiles[1]->strIndexFile, "b.idx");
    EXPECT_EQ(d.arrFiles[1]->nMagnitude, 900);
    EXPECT_EQ(d.arrFiles[1]->nExtra, 1200);
    CGscDescription missing;
    EXPECT_FALSE(missing.Read((dir / "none.txt").string()));
}

// --- Region index and catalogue reader ---

TEST(GscRegions, TableAndIndexHaveTheCatalogueShape) {
    // Indexed by the division number, so the array has room for divisions 0 to 4 only.
    int counts[5] = {};
    int expectFirst = 1;
    for (int r = 1; r <= 732; ++r) {
        EXPECT_EQ(GscRegionIndex::FirstSmallRegion(r), expectFirst) << r;
        const int n = GscRegionIndex::Division(r);
        ++counts[n];
        // A region with division n is split into n by n small regions, so the next region's first
        // number is n * n further on. Region 732 starts at 9522 and has 16 small ones, which ends
        // the numbering at 9537.
        expectFirst += n * n;
    }
    EXPECT_EQ(expectFirst - 1, 9537);
    // The three counts account for all small regions: 36 * 4 + 249 * 9 + 447 * 16 = 144 + 2241 +
    // 7152 = 9537.
    EXPECT_EQ(counts[2], 36);
    EXPECT_EQ(counts[3], 249);
    EXPECT_EQ(counts[4], 447);
    EXPECT_EQ(GscRegionIndex::FirstSmallRegion(5), 37);
    EXPECT_EQ(GscRegionIndex::FirstSmallRegion(365), 4631);
    EXPECT_EQ(GscRegionIndex::FirstSmallRegion(732), 9522);
    const GscRegionIndex* index = GscRegionIndex::Installed();
    ASSERT_NE(index, nullptr);
    // Small region 1: right ascension 0 to 2.5, declination 0 to 2.5.
    tagAD c[4];
    // A record holds four corners at a stride of 12. Corners 0 and 2 are diagonally opposite, so
    // checking these two fixes the whole extent of the region.
    for (int k = 0; k < 4; ++k) lumivex::astro::FxToAd(index->Record(1) + 12 * k, &c[k]);
    EXPECT_NEAR(c[0].lon, 0.0, 1e-6);
    EXPECT_NEAR(c[0].lat, 0.0, 1e-6);
    EXPECT_NEAR(c[2].lon, 2.5, 1e-6);
    EXPECT_NEAR(c[2].lat, 2.5, 1e-6);
    GSC gsc;
    gsc.pIndex = index;
    const double centre[2] = {1.0, 1.0};
    // The index is all that SelectRegions needs here, as no description has been read. The region
    // that contains the centre (1, 1) must be among the results.
    const std::vector<int> sel = gsc.SelectRegions(centre, 2.0);
    EXPECT_NE(std::find(sel.begin(), sel.end(), 1), sel.end());
    for (int s : sel) {
        tagAD p[4];
        bool allAbove = true;
        for (int k = 0; k < 4; ++k) {
            lumivex::astro::FxToAd(index->Record(s) + 12 * k, &p[k]);
            // The bound 3.0 is the centre's declination of 1 plus the whole 2.0 passed in. A
            // region with all four corners north of it has no reason to be selected.
            allAbove = allAbove && p[k].lat > 3.0;
        }
        EXPECT_FALSE(allAbove) << s;
    }
}

struct Query {
    double ra, dec, diameter, limit;
    std::vector<std::pair<double, double>> expected;
};

std::vector<Query> ReadQueries() {
    std::ifstream in(kFixtures / "queries.txt");
    in.imbue(std::locale::classic());
    std::vector<Query> out;
    Query q;
    int n = 0;
    // Each record gives its star count before the coordinate pairs. The loop ends when the next
    // header cannot be read. The one Query object is reused, and resize with the reads after it
    // overwrites the pairs of the previous record.
    while (in >> q.ra >> q.dec >> q.diameter >> q.limit >> n) {
        q.expected.resize(n);
        for (auto& p : q.expected) in >> p.first >> p.second;
        out.push_back(q);
    }
    return out;
}

// The stars of a search within D/2 of its centre, as the solver takes them.
std::vector<std::pair<double, double>> SearchWithin(GSC& gsc, const Query& q) {
    GscStar* stars = nullptr;
    int count = 0;
    const double centre[2] = {q.ra, q.dec};
    // Search receives the full diameter, while the filter below compares with half of it. Stars
    // that Search returns outside the circle are dropped here, so extra ones around the edge do
    // not count as errors.
    EXPECT_EQ(gsc.Search(&stars, &count, centre, q.diameter, q.limit), 1);
    std::vector<std::pair<double, double>> out;
    for (int i = 0; i < count; ++i) {
        EXPECT_LE(stars[i].mag, q.limit + 1e-6);
        if (Sep(q.ra, q.dec, stars[i].ra, stars[i].dec) <= q.diameter / 2) out.push_back({stars[i].ra, stars[i].dec});
    }
    return out;
}

// The vectors are taken by value because both get sorted, which leaves the callers' lists in their
// order. The reason text is written only when the result is false.
bool SameSet(std::vector<std::pair<double, double>> a, std::vector<std::pair<double, double>> b, std::string* why) {
    if (a.size() != b.size()) {
        *why = "sizes " + std::to_string(a.size()) + " vs " + std::to_string(b.size());
        return false;
    }
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    // After sorting by right ascension and then declination, stars are compared pairwise within
    // 1e-6 degree, about 0.004 arcsecond. The earlier size check keeps the index valid for both
    // lists.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::abs(a[i].first - b[i].first) > 1e-6 || std::abs(a[i].second - b[i].second) > 1e-6) {
            *why = "star " + std::to_string(i);
            return false;
        }
    return true;
}

TEST(GscSearch, MatchesBruteForceIncludingZeroHourAndPole) {
    const auto queries = ReadQueries();
    // Without a minimum count, an unreadable query file would give an empty list and the loop
    // would pass without checking anything.
    ASSERT_GE(queries.size(), 8u);
    for (const Query& q : queries) {
        GSC gsc;
        gsc.pIndex = GscRegionIndex::Installed();
        ASSERT_TRUE(gsc.description.Read((kFixtures / "catalog.txt").string()));
        std::string why;
        EXPECT_TRUE(SameSet(SearchWithin(gsc, q), q.expected, &why))
            << q.ra << " " << q.dec << " D " << q.diameter << " limit " << q.limit << ": " << why;
    }
}

TEST(GscSearch, MissingShortAndInconsistentFilesAreSkipped) {
    const auto queries = ReadQueries();
    ASSERT_FALSE(queries.empty());
    const Query& q = queries[0];
    const fs::path dir = lumivex::test::MakeTempDir("gscbad");
    for (const char* f : {"catalog.txt", "bright.dat", "bright.idx", "faint.dat", "faint.idx"})
        fs::copy_file(kFixtures / f, dir / f);
    GSC full;
    full.pIndex = GscRegionIndex::Installed();
    ASSERT_TRUE(full.description.Read((dir / "catalog.txt").string()));
    const auto all = SearchWithin(full, q);
    // Only the bright pair alone, by limit 8.99 (the faint band begins at 9).
    Query bright = q;
    bright.limit = 8.99;
    const auto brightOnly = SearchWithin(full, bright);
    // The query has to contain faint stars too, otherwise losing the faint pair would not change
    // the result and the cases below would prove nothing.
    ASSERT_LT(brightOnly.size(), all.size());
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas in the table cannot capture and get the
        // directory as their argument.
        void (*spoil)(const fs::path&);
        bool keepsBright;
    };
    const Case cases[] = {
        {"faint data missing", [](const fs::path& d) { fs::remove(d / "faint.dat"); }, true},
        {"faint index missing", [](const fs::path& d) { fs::remove(d / "faint.idx"); }, true},
        {"faint index short", [](const fs::path& d) { fs::resize_file(d / "faint.idx", 9537 * 8); }, true},
        {"faint index past data",
         [](const fs::path& d) {
             // Opening for both input and output keeps the existing contents. Output alone would
             // empty the file, and the case would then test a short index instead of a wrong
             // value.
             std::fstream f(d / "faint.idx", std::ios::in | std::ios::out | std::ios::binary);
             // Entries are 8 bytes wide and counted from 0, so byte 9537 * 8 = 76296 is the entry
             // that follows one for each small region. The short index case cuts the file at this
             // same point.
             f.seekp(9537 * 8);
             const std::int64_t big = 1 << 30;
             f.write(reinterpret_cast<const char*>(&big), 8);
         },
         true},
        {"faint index decreasing",
         [](const fs::path& d) {
             std::fstream f(d / "faint.idx", std::ios::in | std::ios::out | std::ios::binary);
             // Raises entry 100, at byte 800, to 1048576 so that the entry after it is smaller.
             f.seekp(100 * 8);
             const std::int64_t v = 1 << 20;
             f.write(reinterpret_cast<const char*>(&v), 8);
         },
         true},
        {"bright data missing", [](const fs::path& d) { fs::remove(d / "bright.dat"); }, false},
    };
    for (const Case& c : cases) {
        // Every case spoils its own copy, because the changes are permanent and must not carry
        // over into the next case.
        const fs::path sub = lumivex::test::MakeTempDir("gsccase");
        for (const auto& e : fs::directory_iterator(dir)) fs::copy_file(e.path(), sub / e.path().filename());
        c.spoil(sub);
        GSC gsc;
        gsc.pIndex = GscRegionIndex::Installed();
        // The description still reads successfully when a file it lists is missing or damaged. The
        // damage shows only in Search, which must still return 1, as SearchWithin expects.
        ASSERT_TRUE(gsc.description.Read((sub / "catalog.txt").string()));
        const auto got = SearchWithin(gsc, q);
        std::string why;
        if (c.keepsBright) {
            EXPECT_TRUE(SameSet(got, brightOnly, &why)) << c.name << ": " << why;
        } else {
            // With the bright pair unusable only the faint stars remain, so the count must be the
            // full total less the bright ones.
            EXPECT_EQ(got.size(), all.size() - brightOnly.size()) << c.name;
        }
    }
}

// A rendered image with its rough hint and its true solution. hintRa, hintDec and the field size
// feed the solver, while ra, dec, scale, pa and the corners are what results are compared with.
// Angles are in degrees and the scale is in arcseconds per pixel.
struct Field {
    int width = 0, height = 0;
    double hintRa = 0, hintDec = 0, fieldW = 0, fieldH = 0;
    double ra = 0, dec = 0, scale = 0, pa = 0;
    int mirrored = 0;
    double corner[4][4] = {};
    std::vector<std::uint16_t> pixels;
};

Field ReadField(const std::string& name) {
    Field f;
    std::ifstream t(kFixtures / ("field-" + name + ".txt"));
    t.imbue(std::locale::classic());
    t >> f.width >> f.height >> f.hintRa >> f.hintDec >> f.fieldW >> f.fieldH >> f.ra >> f.dec >> f.scale >> f.pa >>
        f.mirrored;
    // Each corner row is a pixel x and y followed by the right ascension and declination expected
    // there.
    for (auto& c : f.corner) t >> c[0] >> c[1] >> c[2] >> c[3];
    f.pixels.resize(static_cast<std::size_t>(f.width) * f.height);
    std::ifstream raw(kFixtures / ("field-" + name + ".raw"), std::ios::binary);
    raw.read(reinterpret_cast<char*>(f.pixels.data()), static_cast<std::streamsize>(f.pixels.size() * 2));
    return f;
}

// --- Detection ---

TEST(Trabek2Detection, FindsMostOfSepsBrightestSources) {
    for (const char* name : {"orion", "andromeda", "zero-hour"}) {
        const Field f = ReadField(name);
        // The locator is one shared instance that keeps settings between tests, so the removal
        // count is reset and a stop left by an earlier solve is cleared before detection runs.
        Trabek2ImageLocator& locator = Trabek2ImageLocator::Instance();
        locator.setImage(f.width, f.height, f.pixels.data(), 0.0, 1.0);
        locator.setBrightStarCountToRemove(0);
        locator.clearStop();
        ASSERT_EQ(locator.operateStarDetection(), Trabek2_OK);
        std::ifstream in(kFixtures / (std::string("sep-") + name + ".txt"));
        in.imbue(std::locale::classic());
        double x, y, flux;
        int total = 0, found = 0;
        while (in >> x >> y >> flux) {
            ++total;
            // The inner loop ends at the first detection within half a pixel, so a listed source
            // counts at most once however many detections lie near it.
            for (const auto& s : locator.DetectedStars())
                if (std::hypot(s.x - x, s.y - y) <= 0.5) {
                    ++found;
                    break;
                }
        }
        // A fixture with missing or unreadable rows would weaken the 45 of 50 threshold, so the
        // total is checked first.
        ASSERT_EQ(total, 50);
        EXPECT_GE(found, 45) << name;
    }
}

// --- Serialised solution ---

TEST(Trabek2Serialized, FragmentEditsKeepTheRestUnderACommaLocale) {
    // setlocale returns storage that a later call may overwrite, so the name is copied into a
    // string before the locale is changed.
    const std::string old = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    const std::string before = "x={a=1},center_coor={ra=1,decl=2},scale_per_degree=3,y={base_magnitude=11.8";
    const std::string after = ",gradient=0.4},z=5";
    CTrabek2SerializedString s(before + after);
    s.SetBaseMag(12.5);
    // Only the number changes, written with six decimals and a point although the German locale
    // would print 12,500000. A comma there would read as the separator between fields.
    EXPECT_EQ(s, "x={a=1},center_coor={ra=1,decl=2},scale_per_degree=3,y={base_magnitude=12.500000" + after);
    EXPECT_EQ(s.GetBaseMag(), 12.5);
    tagOBS site{35.0, 139.0, 10.0};
    tagAD horizontal{120.0, 45.0};
    // Azimuth and altitude at the site and time are turned into right ascension and declination
    // and replace the two values in center_coor. The expected numbers are worked out separately
    // below with the same conversion.
    s.SetPosByJd(2461000.5, &site, &horizontal);
    tagATIME t;
    lumivex::astro::SetATimeJd(2461000.5, 0.0, &site, &t);
    tagAD eq;
    CCoordConvert::AzElToRaDc(t, horizontal, &eq);
    char ra[64], dec[64];
    // The edits were made under the comma locale. The switch to C is for the expected text alone,
    // since snprintf follows the locale. Sixteen decimals in exponent form are 17 significant
    // digits, enough to restore a double exactly.
    std::setlocale(LC_ALL, "C");
    std::snprintf(ra, sizeof ra, "%.16e", eq.lon);
    std::snprintf(dec, sizeof dec, "%.16e", eq.lat);
    EXPECT_EQ(s, std::string("x={a=1},center_coor={ra=") + ra + ",decl=" + dec +
                     "},scale_per_degree=3,y={base_magnitude=12.500000" + after);
    CTrabek2SerializedString none("no fragments here");
    // When a fragment is absent the setters leave the string as it was, and GetBaseMag reports 0.
    none.SetBaseMag(3);
    none.SetPosByJd(2461000.5, &site, &horizontal);
    EXPECT_EQ(none, "no fragments here");
    EXPECT_EQ(none.GetBaseMag(), 0.0);
    const fs::path dir = lumivex::test::MakeTempDir("ser");
    // Only the first line matters: it is empty, so Read returns 0 and clears the old text, even
    // though a second line follows.
    WriteText(dir / "empty.txt", "\nsecond\n");
    CTrabek2SerializedString r("keep");
    EXPECT_EQ(r.Read((dir / "empty.txt").string()), 0);
    EXPECT_TRUE(r.empty());
    std::setlocale(LC_ALL, old.c_str());
}

// --- Solves of synthetic fields ---

void Prepare(CTrabek2Matching& m, const Field& f) {
    // A fatal assertion leaves only this helper and not the calling test, so callers go on to
    // assert Start and IsMatched themselves.
    ASSERT_EQ(m.Create(), 1);
    CTrabek2MatchingOption o;
    o.InitOption(f.fieldW, f.fieldH);
    // The residual and distortion flag come from the option for this field size. The 2 selects the
    // retry policy with a grid of trial centres, and the last value is its search setting.
    m.SetCalcParam(4096, 1024, 1.0, 0, 0, 0, o.GetMaxResidual(), o.IsDistortion(), 2, 1.0);
    m.SetImageParam(f.hintRa, f.hintDec, f.fieldW, f.fieldH);
    // Pixels are handed over directly with a ratio of 1, so no reduction takes place. A later
    // SetImage replaces them.
    ASSERT_EQ(m.SetPixels(f.width, f.height, f.pixels, 0.0, 1.0, 1.0), 1);
    ASSERT_EQ(m.SetCatalogStar(0, (kFixtures / "catalog.txt").string(), 0), 1);
}

TEST(Trabek2Solve, SyntheticFieldsAgreeWithTheirWcs) {
    for (const char* name : {"orion", "orion-mirrored", "andromeda", "zero-hour"}) {
        const Field f = ReadField(name);
        CTrabek2Matching m;
        Prepare(m, f);
        ASSERT_EQ(m.Start({}), 1) << name;
        EXPECT_EQ(m.WaitForThread(), 1);
        ASSERT_EQ(m.IsMatched(), 1) << name;
        const MatchingResult r = m.GetMatchingResult();
        EXPECT_LT(Sep(r.dRa, r.dDec, f.ra, f.dec) * 3600, 2.0 * f.scale) << name;
        EXPECT_NEAR(r.dPixelScaleX, f.scale, f.scale * 2e-3) << name;
        EXPECT_EQ(r.dPixelScaleY, r.dPixelScaleX);
        // Wraps the difference into -180 to 180 so that angles on either side of north compare as
        // close. For 359.99 against 0.01, 359.98 + 540 = 899.98 leaves 179.98 after the modulus,
        // and the result is -0.02.
        double dpa = std::fmod(r.dPositionAngle - f.pa + 540.0, 360.0) - 180.0;
        EXPECT_LT(std::abs(dpa), 0.05) << name << " " << r.dPositionAngle << " vs " << f.pa;
        // Parity is expected as 0 for all four fields, the mirrored one included, so it does not
        // tell the two orientations apart.
        EXPECT_EQ(r.nParity, 0);
        EXPECT_EQ(r.nReserved, 0);
        EXPECT_LT(r.dAstrometricErrorX, 1.0 * f.scale) << name;
        // The corners lie farthest from the centre, where an error in rotation, scale or
        // orientation shows most.
        for (const auto& c : f.corner) {
            double ra = 0, dec = 0;
            m.GetPosition(c[0], c[1], &ra, &dec);
            EXPECT_LT(Sep(ra, dec, c[2], c[3]) * 3600, 2.0 * f.scale) << name << " corner " << c[0] << "," << c[1];
        }
        EXPECT_EQ(m.IsDummyMode(), 0);
    }
}

// Our solution against solve-field's on the same images with the same hint,
// scale bounds and Tycho-2 index files; the large field goes through the
// image preparation (6000 x 4000 reduced to 3000 x 2000 at the default 4096).
TEST(Trabek2Solve, AgreesWithSolveFieldAlsoOnAReducedImage) {
    auto manager = Manager(CVmManager::AllocationPolicy::PerPlane);
    for (const char* name : {"orion", "orion-mirrored", "large"}) {
        const Field f = ReadField(name);
        std::ifstream in(kFixtures / (std::string("solvefield-") + name + ".txt"));
        in.imbue(std::locale::classic());
        double cra = 0, cdec = 0;
        double corner[4][4];
        in >> cra >> cdec;
        for (auto& c : corner) in >> c[0] >> c[1] >> c[2] >> c[3];
        // A failed read leaves the stream in its failed state, so this single check covers the
        // centre and all the corners.
        ASSERT_TRUE(in) << name;
        CTrabek2Matching m;
        Prepare(m, f);
        const bool large = f.width > 4096;
        if (large) {
            CZylImage image(manager, DataTypeReal32, f.width, f.height, 1, 1.0, 0.0, 1);
            for (int y = 0; y < f.height; ++y)
                for (int x = 0; x < f.width; ++x)
                    image.SetPixelGrayRaw(x, y, f.pixels[static_cast<std::size_t>(y) * f.width + x], 0);
            // Replaces the full-size pixels that Prepare has set. 6000 exceeds 4096, so the factor
            // is 2 and the solve runs on a width of 3000.
            ASSERT_EQ(m.SetImage(&image, 0, {}), 1);
            EXPECT_EQ(m.GetWidth(), 3000);
            EXPECT_EQ(m.GetReduceRatio(), 0.5);
        }
        ASSERT_EQ(m.Start({}), 1);
        m.WaitForThread();
        ASSERT_EQ(m.IsMatched(), 1) << name;
        const MatchingResult r = m.GetMatchingResult();
        // The scale is expected per pixel of the original image even when the solve ran on the
        // reduced one.
        EXPECT_NEAR(r.dPixelScaleX, f.scale, f.scale * 2e-3) << name;
        // One pixel of the solved image measured in arcseconds. At a ratio of 0.5 it is two
        // original pixels, so the position tolerances widen with the reduction.
        const double enginePixel = f.scale / m.GetReduceRatio();
        EXPECT_LT(Sep(r.dRa, r.dDec, cra, cdec) * 3600, enginePixel) << name;
        for (const auto& c : corner) {
            double ra = 0, dec = 0;
            m.GetPosition(c[0], c[1], &ra, &dec);
            EXPECT_LT(Sep(ra, dec, c[2], c[3]) * 3600, 1.5 * enginePixel) << name << " corner " << c[0] << "," << c[1];
        }
    }
}

TEST(Trabek2Solve, RandomDotsAndNoCatalogueGiveNoMatch) {
    const Field f = ReadField("random");
    CTrabek2Matching m;
    Prepare(m, f);
    // An image that cannot be solved is no error at Start, which still returns 1. The outcome
    // shows only in IsMatched after the wait.
    ASSERT_EQ(m.Start({}), 1);
    m.WaitForThread();
    EXPECT_EQ(m.IsMatched(), 0);
    const Field o = ReadField("orion");
    CTrabek2Matching k;
    Prepare(k, o);
    // With 1 instead of 0 as the first argument, the load by SetCatalogStar() still reports
    // success but leaves the locator without a single star, and the solve then ends unmatched.
    k.SetCatalogStar(1, (kFixtures / "catalog.txt").string(), 0);
    EXPECT_EQ(k.SetCatalogStar(), 1);
    EXPECT_EQ(Trabek2ImageLocator::Instance().CatalogStarCount(), 0);
    ASSERT_EQ(k.Start({}), 1);
    k.WaitForThread();
    EXPECT_EQ(k.IsMatched(), 0);
}

TEST(Trabek2Solve, SerialisedSolutionRestoresPositionsAndMagnitudes) {
    const std::string old = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    const Field f = ReadField("andromeda");
    CTrabek2Matching m;
    Prepare(m, f);
    ASSERT_EQ(m.Start({}), 1);
    m.WaitForThread();
    ASSERT_EQ(m.IsMatched(), 1);
    const double points[3][2] = {{0, 0}, {100.5, 1200.25}, {2399, 1599}};
    double before[3][2];
    for (int i = 0; i < 3; ++i) m.GetPosition(points[i][0], points[i][1], &before[i][0], &before[i][1]);
    const double base = m.GetBaseMagnitude();
    EXPECT_GT(base, 5.0);
    // The argument is a brightness on the usual scale of 2.5 magnitudes per factor of ten: 1 gives
    // the base itself, and 100 lies 5 magnitudes brighter.
    EXPECT_NEAR(m.GetMagnitude(1), base, 1e-12);
    EXPECT_NEAR(m.GetMagnitude(100), base - 5.0, 1e-3);
    const fs::path dir = lumivex::test::MakeTempDir("sersol");
    ASSERT_EQ(m.WriteSerialize((dir / "s.txt").string()), 1);
    // The directory named none does not exist, so the file cannot be opened and the call returns
    // 0.
    EXPECT_EQ(m.WriteSerialize((dir / "none" / "s.txt").string()), 0);
    CTrabek2SerializedString text;
    ASSERT_EQ(text.Read((dir / "s.txt").string()), 1);
    EXPECT_NE(text.find("center_coor={ra="), std::string::npos);
    EXPECT_NEAR(text.GetBaseMag(), base, 1e-6);
    // The solution lives in the shared locator. Without this reset the positions below could come
    // from the solve still in memory and not from the file.
    Trabek2ImageLocator::Instance().setImage(0, 0, nullptr, 0, 1);  // forget the solution
    ASSERT_EQ(m.ReadDederialize((dir / "s.txt").string()), 1);
    for (int i = 0; i < 3; ++i) {
        double ra = 0, dec = 0;
        m.GetPosition(points[i][0], points[i][1], &ra, &dec);
        // A millionth of an arcsecond is demanded, so the file must hold the solution at nearly
        // full double precision, and under the comma locale as well.
        EXPECT_LT(Sep(ra, dec, before[i][0], before[i][1]) * 3600, 1e-6) << i;
    }
    EXPECT_NEAR(m.GetBaseMagnitude(), base, 1e-6);
    std::setlocale(LC_ALL, old.c_str());
}

TEST(Trabek2Solve, StarListAndLogFilesAreWritten) {
    const Field f = ReadField("orion");
    const fs::path dir = lumivex::test::MakeTempDir("outfiles");
    const fs::path old = fs::current_path();
    // The star list goes to the working directory under a fixed name, so the test moves into a
    // temporary one and returns at the end.
    fs::current_path(dir);
    CTrabek2Matching m;
    Prepare(m, f);
    // Repeats the catalogue call from Prepare with 1 as the last argument, which turns on writing
    // the star list.
    m.SetCatalogStar(0, (kFixtures / "catalog.txt").string(), 1);
    m.SetLogFileName((dir / "solve.log").string());
    // The catalogue is loaded by hand here, before Start, so the parameter step that derives the
    // limiting magnitude is run first.
    m.CalcParam();
    ASSERT_EQ(m.SetCatalogStar(), 1);
    std::ifstream list(dir / "gsc-act.dat");
    list.imbue(std::locale::classic());
    std::string line;
    int lines = 0;
    while (std::getline(list, line)) {
        std::istringstream fields(line);
        fields.imbue(std::locale::classic());
        double ra = 0, dec = 0, mag = 0;
        std::string rest;
        ASSERT_TRUE(fields >> ra >> dec >> mag) << line;
        EXPECT_FALSE(fields >> rest) << line;
        // The text from the last point on must be three characters, such as .25, the point
        // included.
        EXPECT_EQ(line.substr(line.rfind('.')).size(), 3u) << line;  // two decimals of magnitude
        ++lines;
    }
    EXPECT_EQ(lines, Trabek2ImageLocator::Instance().CatalogStarCount());
    EXPECT_GT(lines, 20);
    ASSERT_EQ(m.Start({}), 1);
    m.WaitForThread();
    EXPECT_EQ(m.IsMatched(), 1);
    EXPECT_GT(fs::file_size(dir / "solve.log"), 0u);
    fs::current_path(old);
}

// A hint off by more than the field is found by retry policy 2's grid of
// trial centres; the policy without retries tries the hint alone.
TEST(Trabek2Solve, RetryGridFindsAFarHint) {
    Field f = ReadField("orion");
    // Only the hint is moved. The true centre in ra and dec stays as read, and the result is
    // compared with it.
    f.hintDec = f.dec + 1.2 * f.fieldH;
    f.hintRa = f.ra + 0.6 * f.fieldW;
    CTrabek2Matching m;
    Prepare(m, f);
    ASSERT_EQ(m.Start({}), 1);
    m.WaitForThread();
    ASSERT_EQ(m.IsMatched(), 1);
    const MatchingResult r = m.GetMatchingResult();
    EXPECT_LT(Sep(r.dRa, r.dDec, f.ra, f.dec) * 3600, 2.0 * f.scale);
    CTrabek2Matching once;
    Prepare(once, f);
    // The same setup with the ninth argument, the retry policy, at 0. The hint is unchanged, so
    // the missing match comes from the missing retries.
    once.SetCalcParam(4096, 1024, 1.0, 0, 0, 0, 18, 1, 0, 1.0);
    ASSERT_EQ(once.Start({}), 1);
    once.WaitForThread();
    EXPECT_EQ(once.IsMatched(), 0);
}

// A locator whose matching gives up at once.
class GivingUpLocator : public Trabek2ImageLocator {
public:
    // Ends the matching stage at once and counts the call. Both overrides return fixed results
    // without touching an image or a catalogue, so the test needs neither.
    Trabek2OperateResult operateMatching(double, double, double, double) override {
        ++matchings;
        return Trabek2_GiveUp;
    }
    Trabek2OperateResult operatePairing() override {
        ++pairings;
        return Trabek2_OK;
    }
    int matchings = 0;
    int pairings = 0;
};

TEST(Trabek2Solve, MatchingThatGivesUpMakesNoPairingCall) {
    GivingUpLocator scripted;
    // Create picks up the replacement locator from this static setting, which is cleared right
    // after so that later objects get the usual one. The scripted locator is declared before the
    // solver and therefore outlives it.
    CTrabek2Matching::SetLocatorForCreate(&scripted);
    CTrabek2Matching m;
    ASSERT_EQ(m.Create(), 1);
    CTrabek2Matching::SetLocatorForCreate(nullptr);
    m.SetImageParam(10, 20, 1, 1);
    // Matching is called directly on this thread without Start, so the counters can be read at
    // once without waiting.
    EXPECT_EQ(m.Matching({}, ""), 0);
    EXPECT_EQ(scripted.matchings, 1);
    EXPECT_EQ(scripted.pairings, 0);
    m.Destroy();
    EXPECT_EQ(m.IsCreated(), 0);
}

double CpuSeconds() {
    rusage u{};
    // Counts user and system time of the calling thread alone. A figure for the whole process
    // would include the solving thread and hide whether the waiting one is idle.
    getrusage(RUSAGE_THREAD, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// Progress messages of each stage reach the window given to Start while
// WaitForThread waits, and an installed pump runs in its place.
TEST(Trabek2Threads, ProgressReachesTheWindowDuringTheWait) {
    struct Counter : lumivex::msg::MessageTarget {
        lumivex::msg::LRESULT on_message(std::uint32_t message, lumivex::msg::WPARAM, lumivex::msg::LPARAM) override {
            // A message not seen before starts at 0 in the map, and a missing stage later reads as
            // 0 and fails its check.
            ++counts[message];
            return 0;
        }
        std::map<std::uint32_t, int> counts;
    } window;
    const Field f = ReadField("orion");
    CTrabek2Matching m;
    Prepare(m, f);
    ASSERT_EQ(m.Start(window.handle()), 1);
    m.WaitForThread();
    ASSERT_EQ(m.IsMatched(), 1);
    EXPECT_GE(window.counts[WM_ASTROMETRY_STAR_DETECTION], 1);
    EXPECT_GE(window.counts[WM_ASTROMETRY_MATCHING], 1);
    EXPECT_GE(window.counts[WM_ASTROMETRY_PAIRING], 1);
    int pumped = 0;
    // The pump has to dispatch the messages itself because it stands in for the built-in one. It
    // holds a reference to the local counter and is stored statically, so it must be removed
    // before this test returns.
    CTrabek2Matching::SetEventPump([&] {
        ++pumped;
        lumivex::msg::dispatch_messages();
    });
    // The same object is prepared and started a second time, so a finished solve must leave it
    // reusable.
    Prepare(m, f);
    ASSERT_EQ(m.Start(window.handle()), 1);
    m.WaitForThread();
    CTrabek2Matching::SetEventPump({});
    EXPECT_GE(pumped, 1);
}

TEST(Trabek2Threads, OneSolveAtATimeStopAndAQuietWait) {
    const Field f = ReadField("orion");
    CTrabek2Matching a;
    Prepare(a, f);
    CTrabek2Matching b;
    ASSERT_EQ(b.Create(), 1);
    const auto wall0 = std::chrono::steady_clock::now();
    ASSERT_EQ(a.Start({}), 1);
    // A second solve is refused at once with 0 and is not queued.
    EXPECT_EQ(b.Start({}), 0);  // the locator is taken
    const double cpu0 = CpuSeconds();
    a.WaitForThread();
    // Taken right after the wait so that it covers little else. The limit is a fifth of the
    // elapsed time plus 0.02 s for short solves: one second of solving allows 0.22 s.
    const double cpu = CpuSeconds() - cpu0;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    EXPECT_EQ(a.IsBusy(), 0);
    // The waiting thread sleeps: far less processor time than the solve took.
    EXPECT_LT(cpu, 0.2 * wall + 0.02) << cpu << " of " << wall;
    // A stop during the solve fails it; a destructor during one joins it.
    Prepare(a, f);
    ASSERT_EQ(a.Start({}), 1);
    // Stop only asks the solve to end. The wait after it is still needed before the result is
    // read.
    a.Stop();
    a.WaitForThread();
    EXPECT_EQ(a.IsMatched(), 0);
    {
        // The inner scope ends while the solve may still be running, so the destructor has to deal
        // with a live thread.
        CTrabek2Matching c;
        Prepare(c, f);
        ASSERT_EQ(c.Start({}), 1);
    }
    // This start succeeds only if the destroyed solver has given the locator back. No image was
    // set for this object, so its result is not examined.
    EXPECT_EQ(b.Start({}), 1);  // free again
    b.WaitForThread();
}

}  // namespace
