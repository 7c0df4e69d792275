// The dark search: the exact search's scores as a table, the unknown-value
// rule, the interpolation scores, and GetImage on darks written by astropy
// with the interpolated pixels against numpy.
#include "qorthm/DarkLibrary.h"

#include "ChildProcess.h"
#include "ImageTestSupport.h"
#include "TestSupport.h"
#include "qorios/ReadParam.h"
#include "qorios/ZylImageIO.h"

#include <gtest/gtest.h>

#include <cmath>

namespace fs = std::filesystem;

namespace {

// With 0 planes the width and height are 0 too, which is how an entry without a recorded size
// looks. Otherwise the size is the 100 x 80 that the searches ask for.
CDarkItem Entry(const char* path, const char* model, int planes, double e, double t) {
    CDarkItem d;
    d.strFilePath = path;
    d.strModel = model;
    d.nPlanes = planes;
    d.nWidth = planes ? 100 : 0;
    d.nHeight = planes ? 80 : 0;
    d.fExpTime = e;
    d.fCoolTemp = t;
    return d;
}

constexpr double U = CPrcDarkLibrary::kUnknown;

// The score starts at 10000 and loses the exposure difference in percent of the dark's own
// exposure and the temperature difference in degrees. For 31 s at 0.5 degrees against 30 s at 0,
// that is 1 / 31 * 100 = 3.226 plus 0.5, leaving about 9996.274. An unknown value costs the full
// tolerance: an unknown exposure scores 9995 and loses to the known 31 s with about 9996.774.
TEST(DarkSearch, ExactSearchTable) {
    struct Case {
        const char* name;
        std::vector<CDarkItem> entries;
        // The exposure and temperature of the frame that needs a dark. The row with -40 degrees
        // shows that an unknown temperature is not read as 0 here, since a difference of 40 would
        // be refused.
        double E, T;
        const char* expected;  // null: nothing found
        double score;          // of the chosen entry
    } cases[] = {
        {"within the tolerances", {Entry("a", "ST", 1, 31, 0.5)}, 30, 0, "a", 10000 - (1.0 / 31 * 100 + 0.5)},
        {"exposure outside", {Entry("a", "ST", 1, 28, 0)}, 30, 0, nullptr, 0},
        {"temperature outside", {Entry("a", "ST", 1, 30, 1.5)}, 30, 0, nullptr, 0},
        {"model is case-sensitive", {Entry("a", "st", 1, 30, 0)}, 30, 0, nullptr, 0},
        {"size must match", {Entry("a", "ST", 3, 30, 0)}, 30, 0, nullptr, 0},
        {"planes 0 matches any size", {Entry("a", "ST", 0, 30, 0)}, 30, 0, "a", 10000},
        {"earlier wins a tie",
         {Entry("a", "ST", 1, 31, 0), Entry("b", "ST", 1, 31, 0)},
         30,
         0,
         "a",
         10000 - 100.0 / 31},
        {"closer wins", {Entry("a", "ST", 1, 31, 0), Entry("b", "ST", 1, 30, 0.2)}, 30, 0, "b", 10000 - 0.2},
        {"an entry of 0 s is never chosen", {Entry("a", "ST", 1, 0, 0)}, 0, 0, nullptr, 0},
        // Unknown values take the worst in-tolerance penalty and never
        // outrank a known match.
        {"unknown exposure alone", {Entry("a", "ST", 1, U, 0.5)}, 30, 0, "a", 10000 - (5 + 0.5)},
        {"unknown exposure behind a known one",
         {Entry("u", "ST", 1, U, 0), Entry("k", "ST", 1, 31, 0)},
         30,
         0,
         "k",
         10000 - 100.0 / 31},
        {"unknown temperature alone", {Entry("a", "ST", 1, 30, U)}, 30, -40, "a", 10000 - 1},
        {"unknown temperature behind a known one",
         {Entry("u", "ST", 1, 30, U), Entry("k", "ST", 1, 30, 0.9)},
         30,
         0,
         "k",
         10000 - 0.9},
    };
    // Each case gets its own library, because the search leaves its scores and its best index in
    // the object.
    for (const Case& c : cases) {
        CPrcDarkLibrary lib(nullptr);
        lib.fExpTimeRange = 5;
        lib.fCoolingTempRange = 1;
        for (const CDarkItem& e : c.entries) ASSERT_GE(lib.Add(&e), 0);
        std::string path = "unchanged";
        const int found = lib.GetJustFileName("ST", 100, 80, 1, c.E, c.T, path, 0);
        EXPECT_EQ(found, c.expected ? 1 : 0) << c.name;
        // The best index and its score are looked at only after a successful search.
        if (!c.expected) continue;
        EXPECT_EQ(path, c.expected) << c.name;
        const std::int64_t best = lib.GetMaxSearchScoreIdx();
        ASSERT_GE(best, 0) << c.name;
        EXPECT_NEAR(lib.GetAt(best).fScore, c.score, 1e-9) << c.name;
    }
    CPrcDarkLibrary empty(nullptr);
    std::string path;
    // An empty library must report nothing found.
    EXPECT_EQ(empty.GetJustFileName("ST", 1, 1, 1, 1, 1, path, 0), 0);
}

// Which darks the exact search takes for a frame of 30 s at 0 degrees
// ("ST", 100 x 80, one plane) under the default tolerances (5 %, 1 degree).
// The exposure tolerance holds of both exposures: 28.5 s is within 5 % of
// the frame's 30 s but the frame is not within 5 % of 28.5 s; 31.55 s holds
// the frame within 5 % of itself but lies 5.17 % above the frame.
TEST(DarkSearch, AcceptedAndRefusedDarks) {
    struct Case {
        const char* name;
        CDarkItem entry;
        bool taken;
        // The defaults describe the common frame, so a row spells out values only up to the one it
        // changes. Being positional, a row that changes the width must also repeat the exposure
        // and the temperature.
        double E = 30, T = 0;
        int W = 100, H = 80, P = 1;
    } cases[] = {
        {"the same exposure and temperature", Entry("a", "ST", 1, 30, 0), true},
        {"31 s and 0.5 degrees", Entry("a", "ST", 1, 31, 0.5), true},
        {"31.5 s, 5 % above the frame", Entry("a", "ST", 1, 31.5, 0), true},
        {"28.6 s", Entry("a", "ST", 1, 28.6, 0), true},
        {"31.55 s, within 5 % of itself only", Entry("a", "ST", 1, 31.55, 0), false},
        {"32 s", Entry("a", "ST", 1, 32, 0), false},
        {"28.5 s, within 5 % of the frame only", Entry("a", "ST", 1, 28.5, 0), false},
        {"a frame without exposure", Entry("a", "ST", 1, 30, 0), false, 0},
        {"a dark of 0 s for a frame without exposure", Entry("a", "ST", 1, 0, 0), false, 0},
        {"a negative exposure", Entry("a", "ST", 1, -30, 0), false},
        {"an unknown exposure", Entry("a", "ST", 1, U, 0), true},
        {"1 degree warmer", Entry("a", "ST", 1, 30, 1), true},
        {"1 degree cooler", Entry("a", "ST", 1, 30, -1), true},
        {"1.5 degrees cooler", Entry("a", "ST", 1, 30, -1.5), false},
        {"an unknown temperature", Entry("a", "ST", 1, 30, U), true},
        {"another model", Entry("a", "ST-8", 1, 30, 0), false},
        {"no model", Entry("a", "", 1, 30, 0), false},
        {"the model in other case", Entry("a", "st", 1, 30, 0), false},
        {"another width", Entry("a", "ST", 1, 30, 0), false, 30, 0, 101},
        {"another height", Entry("a", "ST", 1, 30, 0), false, 30, 0, 100, 79},
        {"another plane count", Entry("a", "ST", 1, 30, 0), false, 30, 0, 100, 80, 3},
        {"no size recorded, a frame of any size", Entry("a", "ST", 0, 30, 0), true, 30, 0, 37, 5, 3},
    };
    // Both tolerances include their limits: 31.5 s is exactly 1.5 / 30 = 5 % above the frame and
    // is taken, as is a difference of exactly 1 degree. 28.6 s passes both exposure tests, with
    // 1.4 / 30 = 4.67 % and 1.4 / 28.6 = 4.90 %, while 28.5 s fails the second with 5.26 %.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPrcDarkLibrary lib(nullptr);
        lib.fExpTimeRange = 5;
        lib.fCoolingTempRange = 1;
        ASSERT_GE(lib.Add(&c.entry), 0);
        std::string path;
        EXPECT_EQ(lib.GetJustFileName("ST", c.W, c.H, c.P, c.E, c.T, path, 0), c.taken ? 1 : 0);
        // The path starts out empty and has to stay so after a refusal.
        EXPECT_EQ(path, c.taken ? "a" : "");
    }
}

TEST(DarkSearch, InterpolationScores) {
    CPrcDarkLibrary lib(nullptr);
    // The score for interpolation is the exposure, doubled for every 7 degrees of warmth. 60 s at
    // -7 degrees therefore count as 30 s at 0, and the entry u25 with its 50 s at -7 degrees
    // counts as 25 s.
    lib.fNoiseTwiceTemp = 7;
    const CDarkItem entries[] = {Entry("u20", "ST", 1, 20, 0), Entry("o40", "ST", 1, 40, 0),
                                 Entry("z", "ST", 1, 0, 0),    Entry("u25", "ST", 1, 50, -7),
                                 Entry("o45", "ST", 1, 45, 0), Entry("other", "XX", 1, 30, 0)};
    for (const CDarkItem& e : entries) ASSERT_GE(lib.Add(&e), 0);
    EXPECT_DOUBLE_EQ(lib.CalcScore(30, 0), 30);
    EXPECT_DOUBLE_EQ(lib.CalcScore(60, -7), 30);
    // The scores must be set before the under and over searches, which are given no model or size.
    // The six entries score 20, 40, 0, 25, 45 and 0; the last is 0 because its model differs, and
    // that keeps it out of both searches.
    ASSERT_EQ(lib.SetSearchScore("ST", 100, 80, 1), 1);
    EXPECT_EQ(lib.GetAt(5).fScore, 0.0);
    EXPECT_EQ(lib.GetUnderSearchScoreIdx(30, 0), 3);  // 25 is nearer than 20
    // Of 40 and 45, both above 30, the nearer one is taken.
    EXPECT_EQ(lib.GetOverSearchScoreIdx(30, 0), 1);
    EXPECT_EQ(lib.GetUnderSearchScoreIdx(10, 0), -1);  // the 0 s entry takes no part
    // The highest score is 45, so nothing lies above 100, and -1 says so.
    EXPECT_EQ(lib.GetOverSearchScoreIdx(100, 0), -1);

    // An entry whose score equals the target is both; earlier entries win.
    CPrcDarkLibrary same(nullptr);
    same.fNoiseTwiceTemp = 7;
    // Both entries score 30: 60 s halved by the 7 degrees of cold, and 30 s as they are. The
    // entries have no recorded size and so match the 1 x 1 frame.
    const CDarkItem two[] = {Entry("a", "ST", 0, 60, -7), Entry("b", "ST", 0, 30, 0)};
    for (const CDarkItem& e : two) ASSERT_GE(same.Add(&e), 0);
    ASSERT_EQ(same.SetSearchScore("ST", 1, 1, 1), 1);
    EXPECT_EQ(same.GetUnderSearchScoreIdx(30, 0), 0);
    EXPECT_EQ(same.GetOverSearchScoreIdx(30, 0), 0);
    // Unknown values count as 0 s and 0 degrees.
    CPrcDarkLibrary unknown(nullptr);
    const CDarkItem u[] = {Entry("ue", "ST", 0, U, 3), Entry("ut", "ST", 0, 30, U)};
    for (const CDarkItem& e : u) ASSERT_GE(unknown.Add(&e), 0);
    ASSERT_EQ(unknown.SetSearchScore("ST", 1, 1, 1), 1);
    EXPECT_EQ(unknown.GetAt(0).fScore, 0.0);
    // The doubling temperature is not set for this library and does not matter: at 0 degrees the
    // exposure counts unchanged, and 0 s stays 0 at any temperature.
    EXPECT_DOUBLE_EQ(unknown.GetAt(1).fScore, 30.0);
}

// Darks of 20 s and 40 s and a light of 30 s (two cards for the
// temperature), and numpy's interpolation halfway between the darks.
const char* kMakeDarks = R"PY(
import sys, numpy as np
from astropy.io import fits
d = sys.argv[1]
rng = np.random.default_rng(5)
u = rng.uniform(100, 200, (6, 9)).astype(np.float32)
o = (u + rng.uniform(-50, 80, (6, 9))).astype(np.float32)
def put(name, data, cards):
    h = fits.Header()
    for k, v in cards: h[k] = v
    fits.PrimaryHDU(data, h).writeto(d + '/' + name, overwrite=True)
put('dark20.fts', u, [('INSTRUME', 'ST-8'), ('EXPTIME', 20.0), ('CCD-TEMP', 0.0)])
put('dark40.fts', o, [('INSTRUME', 'ST-8'), ('EXPTIME', 40.0), ('DET-TMP', 273.15)])
put('light30.fts', np.zeros((6, 9), np.float32), [('INSTRUME', 'ST-8'), ('EXPTIME', 30.0), ('CCD-TEMP', 0.0)])
put('light31.fts', np.zeros((6, 9), np.float32), [('INSTRUME', 'ST-8'), ('EXPTIME', 31.0), ('CCD-TEMP', 0.4)])
put('nocards.fts', np.zeros((6, 9), np.float32), [('INSTRUME', 'ST-8')])
r = (30.0 - 20.0) / (40.0 - 20.0)
e = u.astype(np.float64) + r * (o.astype(np.float64) - u)
e = np.clip(e, np.minimum(u, o), np.maximum(u, o)).astype(np.float32)
put('expected.fts', e, [])
)PY";

TEST(DarkSearch, GetImageOnAstropyDarks) {
    const fs::path dir = lumivex::test::MakeTempDir("darks");
    const auto made = lumivex::test::RunChild({LUMIVEX_PYTHON, "-c", kMakeDarks, dir.string()});
    ASSERT_EQ(made.exit_code, 0);
    auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::FixedSize);
    // Returns null if the file cannot be read, so that one assertion can cover all the frames.
    // Reading as 32-bit real keeps the type in which numpy wrote the pixels.
    auto open = [&](const char* name) {
        auto image = std::make_shared<CZylImage>();
        CReadParam param;
        param.SetFileTypeDefaulted((dir / name).string());
        int autoLevel = 0;
        if (!CZylImageIO::ReadFile(manager, image.get(), (dir / name).string(), &param, DataTypeReal32, &autoLevel, 0,
                                   0))
            image.reset();
        return image;
    };
    auto light30 = open("light30.fts"), light31 = open("light31.fts"), bare = open("nocards.fts");
    auto expected = open("expected.fts"), dark20 = open("dark20.fts");
    ASSERT_TRUE(light30 && light31 && bare && expected && dark20);
    const auto facts = CPrcDarkLibrary::GetFrameFacts(light31.get());
    EXPECT_EQ(facts.model, "ST-8");
    EXPECT_EQ(facts.exposure, 31.0);
    EXPECT_NEAR(facts.temperature, 0.4, 1e-12);
    const auto none = CPrcDarkLibrary::GetFrameFacts(bare.get());
    // Missing cards give 0 for both values here, not kUnknown.
    EXPECT_EQ(none.exposure, 0.0);
    EXPECT_EQ(none.temperature, 0.0);

    CPrcDarkLibrary lib(manager);
    lib.fExpTimeRange = 5;
    lib.fCoolingTempRange = 1;
    lib.fNoiseTwiceTemp = 7;
    lib.bInterpolate = 0;
    lib.bSaveDark = 0;
    const std::string p20 = (dir / "dark20.fts").string(), p40 = (dir / "dark40.fts").string();
    CDarkItem a = Entry(p20.c_str(), "ST-8", 1, 20, 0), b = Entry(p40.c_str(), "ST-8", 1, 40, 0);
    // The helper's 100 x 80 is replaced by the size of the real frames. The numpy shape (6, 9)
    // names the height first, so the width is 9.
    a.nWidth = b.nWidth = 9;
    a.nHeight = b.nHeight = 6;
    ASSERT_EQ(lib.Add(&a), 0);
    ASSERT_EQ(lib.Add(&b), 1);

    std::string just, under, over;
    // Neither dark is an exact match: the 10 s difference is 33 % of the frame's 30 s and 25 % of
    // the longer dark's 40 s.
    EXPECT_EQ(lib.GetFileName(light30.get(), just, under, over), 0);  // nothing within 5 %
    EXPECT_FALSE(lib.GetImage(light30, 0));
    EXPECT_FALSE(lib.GetImage(light30, 2));

    lib.bInterpolate = 1;
    // The two darks score 20 and 40, so the frame's 30 lies halfway between them, the same ratio
    // of 0.5 that the script computes.
    ASSERT_EQ(lib.GetFileName(light30.get(), just, under, over), 1);
    EXPECT_EQ(under, p20);
    EXPECT_EQ(over, p40);
    const auto dark = lib.GetImage(light30, 0);
    ASSERT_TRUE(dark);
    ASSERT_EQ(dark->GetWidth(), 9);
    ASSERT_EQ(dark->GetHeight(), 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 9; ++x) {
            const float e = expected->GetPixelGrayRaw(x, y, 0);
            // The tolerance is relative, a few steps of float precision. It cannot shrink to
            // nothing, because the expected pixels lie between 75 and 240.
            EXPECT_NEAR(dark->GetPixelGrayRaw(x, y, 0), e, 1e-6 * std::fabs(e)) << x << "," << y;
        }

    // The slot's own object comes back and is read into again.
    CDarkItem c = Entry(p20.c_str(), "ST-8", 0, 31, 0);
    // This entry gives the 20 s file an exposure of 31 s, so it matches light31 exactly.
    // Interpolation is still on, and comparing with a pixel of dark20 shows that the exact match
    // goes first. It records no size, so any frame fits.
    ASSERT_EQ(lib.Add(&c), 2);
    const auto exact = lib.GetImage(light31, 0);
    // The same object is returned for slot 0, so the interpolated pixels held through dark are
    // gone from here on. A caller that needs a result for longer has to use another slot, as the
    // next call does.
    EXPECT_EQ(exact, dark);
    EXPECT_EQ(exact->GetPixelGrayRaw(4, 3, 0), dark20->GetPixelGrayRaw(4, 3, 0));
    const auto other = lib.GetImage(light31, 1);
    ASSERT_TRUE(other);
    EXPECT_NE(other, dark);

    // An interpolated dark saved on request is a valid FITS file whose
    // history statements parse as Python.
    const fs::path work = fs::current_path();
    // The saved dark is looked for as dark.fts in this folder, so the working directory is moved
    // there for the call. It is put back before the assertion, which would otherwise leave the
    // test early and the process in the wrong folder.
    fs::current_path(dir);
    lib.bSaveDark = 1;
    // The 31 s entry is within 5 % of 30 s and would be taken as an exact match, leaving nothing
    // to interpolate.
    ASSERT_EQ(lib.RemoveAt(2), 1);  // back to the two darks around 30 s
    const auto saved = lib.GetImage(light30, 1);
    fs::current_path(work);
    ASSERT_TRUE(saved);
    const auto verify = lumivex::test::RunChild({"/usr/bin/fitsverify", "-q", (dir / "dark.fts").string()});
    // The verdict is read from the program's output, which is also shown if the test fails.
    EXPECT_NE(verify.out.find("OK"), std::string::npos) << verify.out;
    const auto history =
        lumivex::test::RunChild({LUMIVEX_PYTHON, CHECK_SAVED_HISTORY, "--with-history", (dir / "dark.fts").string()});
    EXPECT_EQ(history.exit_code, 0) << history.out;
}

}  // namespace
