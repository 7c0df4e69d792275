/*
 * Tests the dark/flat settings model and the frame handling behind it without opening a window.
 * Model tests cover script lines, checked against a Python script run as a child process, reading
 * such lines back, stored settings and the offset's range. Frame tests cover refusals, dark
 * subtraction, the dark's multiple and camera raw files. Message handler, registry, image readers
 * and raw dialog runner are shared by the whole process, so the tests that replace or fill them
 * must clear them again for the others.
 */
#include "ChildProcess.h"
#include "HelperTestSupport.h"
#include "TestSupport.h"
#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qordio/RawLoadOptionsModel.h"
#include "qordio/ZylImageDscIO.h"
#include "qorcim/Header.h"
#include "qorios/ImageReaders.h"
#include "qorios/ReadParam.h"
#include "qorios/ZylImageIO.h"
#include "qord02/DarkFlatModel.h"
#include "qord02/ReplayDialogs.h"
#include "qorfts/Fits.h"
#include "qorreg/Registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using lumivex::dlg::DarkFlatFrames;
using lumivex::dlg::DarkFlatModel;

namespace {

// The rows are filled by position, so the order of these fields must match the case table. Twin
// selects the other kind of model through the constructor's argument.
struct ScriptCase {
    bool twin, dark, darkLib, protect, flat, darkOfFlat, darkOfFlatLib, protectOfFlat, showLib;
    double gamma, offset;
};

// Writes a case as the JSON object that the Python script takes as an argument. The names go in
// unescaped, so they must not hold quotes or backslashes.
std::string Json(const ScriptCase& c, const DarkFlatModel::Names& n) {
    auto b = [](bool v) { return v ? "true" : "false"; };
    std::ostringstream s;
    // The classic locale keeps the decimal point a point, and 17 digits let a double be read back
    // exactly. A value such as 0.123456789 thus reaches Python unchanged.
    s.imbue(std::locale::classic());
    s.precision(17);
    s << "{\"twin\":" << b(c.twin) << ",\"dark\":" << b(c.dark) << ",\"darkLib\":" << b(c.darkLib)
      << ",\"protect\":" << b(c.protect) << ",\"flat\":" << b(c.flat) << ",\"darkOfFlat\":" << b(c.darkOfFlat)
      << ",\"darkOfFlatLib\":" << b(c.darkOfFlatLib) << ",\"protectOfFlat\":" << b(c.protectOfFlat)
      << ",\"showLib\":" << b(c.showLib) << ",\"gamma\":" << c.gamma << ",\"offset\":" << c.offset << ",\"darkName\":\""
      << n.dark << "\",\"flatName\":\"" << n.flat << "\",\"darkOfFlatName\":\"" << n.darkOfFlat << "\"}";
    return s.str();
}

// Carries a case over to a model field by field, so that the C++ and Python sides start from the
// same settings.
DarkFlatModel ModelOf(const ScriptCase& c) {
    DarkFlatModel m(c.twin);
    m.bDark = c.dark;
    m.bDarkLibrary = c.darkLib;
    m.bDarkProtectedMinusCount = c.protect;
    m.bFlat = c.flat;
    m.bDarkOfFlat = c.darkOfFlat;
    m.bDarkOfFlatLibrary = c.darkOfFlatLib;
    m.bDarkOfFlatProtectedMinusCount = c.protectOfFlat;
    m.bShowDarkLibFileName = c.showLib;
    m.dFlatGamma = c.gamma;
    m.dFlatOffset = c.offset;
    return m;
}

// Collects the messages shown while it lives.
struct Messages {
    std::vector<std::string> texts;
    Messages() {
        // The handler keeps a pointer to this object, which must stay where it is. The destructor
        // clears the handler and doesn't bring back an earlier one, so two of these must not
        // overlap.
        lumivex::SetMessageHandler([this](const std::string& text, unsigned) {
            texts.push_back(text);
            return 1;
        });
    }
    ~Messages() { lumivex::SetMessageHandler({}); }
};

// Returns the path so that a file can be written and named in one expression. The check is an
// EXPECT because gtest's ASSERT can't be used in a function that returns a value.
std::string WriteFits(const std::shared_ptr<CZylImage>& image, const std::filesystem::path& path) {
    EXPECT_EQ(CFits::Write(image.get(), path.string(), 0), FitsResult::kOk) << path;
    return path.string();
}

}  // namespace

TEST(DarkFlatModel, ScriptLinesAndDisplayTextsFollowPythonFormatting) {
    const DarkFlatModel::Names names{"/data/dark 1.fits", "/data/flat.fit", "/data/fdark.fits"};
    const std::vector<ScriptCase> cases = {
        {false, true, false, true, true, false, false, false, false, 1.0, 0.0},
        {false, true, true, false, false, false, false, false, true, 1.0, 0.0},
        {false, false, false, false, true, true, false, true, false, 0.75, -12.5},
        {false, true, false, false, true, true, true, false, false, 1.5, 150.0},
        {false, false, false, false, false, false, false, false, false, 1.0, 0.0},
        {true, true, false, true, true, true, false, true, false, 0.123456789, 1e-7},
        {true, true, true, false, true, false, false, false, true, 1.25, 33.0},
    };
    std::vector<std::string> argv = {LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qord02/tests/script_oracle.py"};
    // One argument for each case; the script answers with one row for each, in the same order.
    for (const ScriptCase& c : cases) argv.push_back(Json(c, names));
    const auto r = lumivex::test::RunChild(argv);
    // Stops here if the script failed, with its output as the message, since there would be no
    // rows to compare.
    ASSERT_EQ(r.exit_code, 0) << r.out;
    std::istringstream expected(r.out);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        std::string row;
        ASSERT_TRUE(std::getline(expected, row)) << i;
        const DarkFlatModel m = ModelOf(cases[i]);
        // The predicate says yes to each name, so the test is about formatting and not about which
        // frames are saved.
        const std::string line = m.ScriptLine(names, [](const std::string&) { return true; });
        // A row holds the script line, a tab and the display text made from that line, so one
        // comparison covers both.
        EXPECT_EQ(line + "\t" + m.ScriptToCmd(line), row) << "case " << i;
    }
}

TEST(DarkFlatModel, AnUnsavedFrameMakesNoLine) {
    DarkFlatModel m;
    m.bDark = 1;
    m.bFlat = 1;
    const DarkFlatModel::Names names{"/saved/dark.fits", "", ""};
    // The dark has a name but the flat has none. One unsaved frame is enough to suppress the whole
    // line, and no half line is made with the dark alone.
    EXPECT_EQ(m.ScriptLine(names, [](const std::string& s) { return !s.empty(); }), "");
    m.bFlat = 0;
    EXPECT_EQ(m.ScriptLine(names, [](const std::string& s) { return !s.empty(); }),
              "DarkFlat DarkFile=\"/saved/dark.fits\" DarkProtectedMinusCountCheck=False");
    // A library choice needs no saved file.
    m.bDarkLibrary = 1;
    // Even with no names at all the line is made, because the library choice is written as
    // "UseLib" in place of a path.
    EXPECT_EQ(m.ScriptLine({}, [](const std::string& s) { return !s.empty(); }),
              "DarkFlat DarkFile=\"UseLib\" DarkProtectedMinusCountCheck=False ShowDarkLibFileName=False");
}

TEST(DarkFlatModel, ReadBackOfLines) {
    // One script parameter string and the model state it must produce. The fields are filled by
    // position, as in the rows below.
    struct Case {
        const char* params;
        bool twin;
        int dark, darkLib, protect, flat, darkOfFlat, darkOfFlatLib, protectOfFlat, showLib;
        double gamma, offset;
        const char* darkFile;
        const char* flatFile;
    };
    // The rows show several rules at once. Keys and the word "uselib" are read without regard to
    // case, "yes" doesn't count as true, and offsets are held to their range, so -100 becomes -50
    // and 900 becomes 150.
    const std::vector<Case> cases = {
        // An empty dark and a flat with nothing more: flat only, gamma 1, offset 0.
        {" DarkFile=\"\" FlatFile=\"/f/flat.fits\"", false, 0, 0, 0, 1, 0, 0, 0, 0, 1.0, 0.0, "", "/f/flat.fits"},
        {" DarkFile=\"uselib\" DarkProtectedMinusCountCheck=true ShowDarkLibFileName=TRUE", false, 1, 1, 1, 0, 0, 0, 0,
         1, 1.0, 0.0, "", ""},
        {" darkfile=\"/d/a b.fits\" DarkProtectedMinusCountCheck=yes FlatFile=\"/f.fits\" FlatGamma=0.8 "
         "FlatOffset=-100 DarkForFlatFile=\"UseLib\" DarkOfFlatProtectedMinusCountCheck=True",
         false, 1, 0, 0, 1, 1, 1, 1, 0, 0.8, -50.0, "/d/a b.fits", "/f.fits"},
        {" FlatFile=\"/f.fits\" FlatOffset=900", false, 0, 0, 0, 1, 0, 0, 0, 0, 1.0, 150.0, "", "/f.fits"},
        // The twin reads no protection key.
        {" DarkFile=\"/d.fits\" DarkProtectedMinusCountCheck=True", true, 1, 0, 0, 0, 0, 0, 0, 0, 1.0, 0.0, "/d.fits",
         ""},
    };
    for (const Case& c : cases) {
        // A new model for each row, so that no setting carries over from the line before.
        DarkFlatModel m(c.twin);
        m.SetScriptParam(c.params);
        EXPECT_EQ(m.bDark, c.dark) << c.params;
        EXPECT_EQ(m.bDarkLibrary, c.darkLib) << c.params;
        EXPECT_EQ(m.bDarkProtectedMinusCount, c.protect) << c.params;
        EXPECT_EQ(m.bFlat, c.flat) << c.params;
        EXPECT_EQ(m.bDarkOfFlat, c.darkOfFlat) << c.params;
        EXPECT_EQ(m.bDarkOfFlatLibrary, c.darkOfFlatLib) << c.params;
        EXPECT_EQ(m.bDarkOfFlatProtectedMinusCount, c.protectOfFlat) << c.params;
        EXPECT_EQ(m.bShowDarkLibFileName, c.showLib) << c.params;
        EXPECT_EQ(m.dFlatGamma, c.gamma) << c.params;
        EXPECT_EQ(m.dFlatOffset, c.offset) << c.params;
        // A library choice sets its flag and leaves the file name empty; "uselib" must not turn up
        // here as a path.
        EXPECT_EQ(m.strDarkFile, c.darkFile) << c.params;
        EXPECT_EQ(m.strFlatFile, c.flatFile) << c.params;
    }
}

TEST(DarkFlatModel, SettingsNamesAndTheTwinsOmissions) {
    const char* section = DarkFlatModel::kSection;
    (void)lumivex::CRegistry::RemoveRegKey(section);
    DarkFlatModel fresh;
    // 7 is not a value that a check box setting can have by default, so finding 1 afterwards
    // proves that the read replaced it.
    fresh.bDark = fresh.bFlat = fresh.bDarkProtectedMinusCount = 7;
    fresh.UpdateRegistry(0);
    EXPECT_EQ(fresh.bDark, 1);
    EXPECT_EQ(fresh.bDarkProtectedMinusCount, 1);
    EXPECT_EQ(fresh.bDarkOfFlat, 0);
    EXPECT_EQ(fresh.bDarkOfFlatProtectedMinusCount, 1);
    EXPECT_EQ(fresh.dFlatGamma, 1.0);

    DarkFlatModel m;
    // These values differ from the defaults checked above wherever one is checked, so a setting
    // that was skipped on writing can't pass by chance.
    m.bDark = 0, m.bDarkProtectedMinusCount = 0, m.bFlat = 1, m.bDarkOfFlat = 1, m.bDarkOfFlatProtectedMinusCount = 0;
    m.bDarkLibrary = 1, m.bDarkOfFlatLibrary = 1, m.bShowDarkLibFileName = 1, m.dFlatOffset = 25, m.dFlatGamma = 0.6;
    m.UpdateRegistry(1);
    const std::vector<std::pair<const char*, int>> ints = {
        {"DarkFileCheck", 0},
        {"DarkProtectedMinusCountCheck", 0},
        {"FlatFileCheck", 1},
        {"DarkFileForFlatCheck", 1},
        {"DarkOfFlatProtectedMinusCountCheck", 0},
        {"DarkLibrary", 1},
        {"DarkOfFlatLibrary", 1},
        {"DarkLibraryMsg", 1},
    };
    for (const auto& [name, value] : ints) {
        // -5 is both the starting value and the default of the read. An entry that is missing or
        // has another name therefore shows up as -5 and not as a plausible 0 or 1.
        int v = -5;
        (void)lumivex::CRegistry::UpdateReg(section, name, -5, v, lumivex::CRegistry::TYPE_INT, 0);
        EXPECT_EQ(v, value) << name;
    }
    double d = 0;
    (void)lumivex::CRegistry::UpdateReg(section, "FlatOffset", 0.0, d, 0);
    EXPECT_EQ(d, 25);
    (void)lumivex::CRegistry::UpdateReg(section, "FlatGamma", 0.0, d, 0);
    EXPECT_EQ(d, 0.6);

    // The twin neither reads nor writes the protection values.
    DarkFlatModel twin(true);
    // The section holds 0 from the write above. The twin's 1 has to survive the read, which shows
    // that the entry was not fetched.
    twin.bDarkProtectedMinusCount = 1;
    twin.UpdateRegistry(0);
    EXPECT_EQ(twin.bDarkProtectedMinusCount, 1);
    twin.bDarkOfFlatProtectedMinusCount = 1;
    // The twin holds 1 when it writes, yet the stored value must still be the 0 left by the
    // ordinary model.
    twin.UpdateRegistry(1);
    int v = -5;
    (void)lumivex::CRegistry::UpdateReg(section, "DarkOfFlatProtectedMinusCountCheck", -5, v,
                                        lumivex::CRegistry::TYPE_INT, 0);
    EXPECT_EQ(v, 0);
}

TEST(DarkFlatFrames, RefusalsAndTheirMessages) {
    const auto dir = lumivex::test::MakeTempDir("darkflat");
    // 48 values for 8 by 6 pixels. The frames are compared with this size.
    auto target = helpertest::MakeImage(8, 6, 1, helpertest::RandomValues(48, 1, 100, 200));
    const std::string own = WriteFits(target, dir / "light.fits");
    // Gives the target a file of its own, which is what the refusals of the target as its own dark
    // or flat compare with.
    target->SetOrgFileName(own);
    const std::string small = WriteFits(helpertest::MakeImage(4, 6, 1, {}), dir / "small.fits");
    const std::string dark = WriteFits(helpertest::MakeImage(8, 6, 1, {}), dir / "dark.fits");
    // Another name of the target's own file.
    std::filesystem::create_hard_link(own, dir / "LIGHT-link.fits");
    const std::string emptyLibrary = (dir / "lib/").string();
    std::filesystem::create_directories(emptyLibrary);

    // A name for failure output, a change to a default model, and the number of the text that must
    // be shown.
    struct Case {
        const char* what;
        std::function<void(DarkFlatModel&)> set;
        int message;
    };
    // Dark and flat are both on by default, so each row switches one off to bring out a single
    // refusal. A path that doesn't exist and an empty name both count as a missing file.
    const std::vector<Case> cases = {
        {"dark of another size", [&](DarkFlatModel& m) { m.bFlat = 0, m.strDarkFile = small; }, 9169},
        {"flat of another size", [&](DarkFlatModel& m) { m.bDark = 0, m.strFlatFile = small; }, 9170},
        {"flat's dark of another size",
         [&](DarkFlatModel& m) { m.bDark = 0, m.strFlatFile = dark, m.bDarkOfFlat = 1, m.strDarkOfFlatFile = small; },
         9169},
        {"no dark file", [&](DarkFlatModel& m) { m.bFlat = 0, m.strDarkFile = (dir / "none.fits").string(); }, 9174},
        {"no flat file", [&](DarkFlatModel& m) { m.bDark = 0; }, 9173},
        {"no flat's dark", [&](DarkFlatModel& m) { m.bDark = 0, m.strFlatFile = dark, m.bDarkOfFlat = 1; }, 9175},
        {"empty library", [&](DarkFlatModel& m) { m.bFlat = 0, m.bDarkLibrary = 1; }, 9160},
        {"empty library for the flat's dark",
         [&](DarkFlatModel& m) { m.bDark = 0, m.strFlatFile = dark, m.bDarkOfFlat = 1, m.bDarkOfFlatLibrary = 1; },
         9160},
        {"the target as its dark",
         [&](DarkFlatModel& m) { m.bFlat = 0, m.strDarkFile = (dir / "LIGHT-link.fits").string(); }, 9176},
        {"the target as its flat", [&](DarkFlatModel& m) { m.bDark = 0, m.strFlatFile = own; }, 9177},
        {"the target as the flat's dark",
         [&](DarkFlatModel& m) { m.bDark = 0, m.strFlatFile = dark, m.bDarkOfFlat = 1, m.strDarkOfFlatFile = own; },
         9178},
    };
    for (const Case& c : cases) {
        DarkFlatModel m;
        c.set(m);
        // The frames work on the model itself and not on a copy, so the model is declared first
        // and outlives them.
        DarkFlatFrames frames(m, helpertest::Manager());
        frames.SetTarget(target, target);
        (void)frames.ReadLibrary(emptyLibrary);
        Messages shown;
        EXPECT_EQ(frames.DoCheckValues(1), 0) << c.what;
        // Ends the test when nothing was shown, because back() on an empty vector is undefined.
        ASSERT_FALSE(shown.texts.empty()) << c.what;
        EXPECT_EQ(shown.texts.back(), lumivex::dlg::DarkFlatText(c.message)) << c.what;
    }
    // A dark and flat that fit pass, and the same file is read once.
    DarkFlatModel m;
    m.strDarkFile = dark;
    // Dark and flat name the same file on purpose: the count below shows that each role reads its
    // own frame once, and that the second check reads nothing.
    m.strFlatFile = dark;
    DarkFlatFrames frames(m, helpertest::Manager());
    int reads = 0;
    // Replaces the file reader with one that counts and then reads the FITS file as usual, so the
    // checks still see real frames.
    frames.SetReader([&](const std::string& name, CZylImage& image) {
        ++reads;
        return CFits::Read(helpertest::Manager(), &image, name, 1, 0, nullptr, CFits::Method::AUTO, 1) ==
               FitsResult::kOk;
    });
    frames.SetTarget(target, target);
    Messages shown;
    EXPECT_EQ(frames.DoCheckValues(1), 1);
    EXPECT_EQ(frames.DoCheckValues(1), 1);
    EXPECT_EQ(reads, 2);  // the dark and the flat, once each
    EXPECT_TRUE(shown.texts.empty());
}

TEST(DarkFlatFrames, FlatDarkIsClampedAndOnePlaneServesEveryPlane) {
    const int w = 5, h = 3;
    // Flat and dark are drawn from the same range, so the differences fall on both sides of 0 and
    // the clamp comes into play.
    auto flat = helpertest::MakeImage(w, h, 3, helpertest::RandomValues(std::size_t(w * h * 3), 7, 0, 100));
    auto dark = helpertest::MakeImage(w, h, 1, helpertest::RandomValues(std::size_t(w * h), 8, 0, 100));
    auto out = std::make_shared<CZylImage>();
    ASSERT_TRUE(out->Create(*flat));
    ASSERT_TRUE(DarkFlatFrames::SubtractDark(*flat, *dark, *out));
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // The dark is read from plane 0 for each plane of the flat. A flat of 20 less a
                // dark of 30 must give 0, not -10.
                const float d = flat->GetPixelGrayRaw(x, y, p) - dark->GetPixelGrayRaw(x, y, 0);
                EXPECT_EQ(out->GetPixelGrayRaw(x, y, p), d > 0 ? d : 0.0f) << p << " " << x << " " << y;
            }
    // A dark one pixel wider, 6 against 5, must be refused.
    auto other = helpertest::MakeImage(w + 1, h, 1, {});
    EXPECT_FALSE(DarkFlatFrames::SubtractDark(*flat, *other, *out));
}

TEST(DarkFlatModel, OffsetIsHeldToTheSpinsRange) {
    // The limits themselves are kept, while values beyond them move to the nearer limit. NaN
    // compares false with both bounds, so it needs its own answer, which is 0.
    const std::vector<std::pair<double, double>> cases = {{-100, -50}, {-50, -50}, {0, 0},
                                                          {150, 150},  {151, 150}, {std::nan(""), 0}};
    for (const auto& [in, out] : cases) EXPECT_EQ(DarkFlatModel::LimitOffset(in), out) << in;
}

TEST(CalibrationReplayDialogs, DarkFlatIsReplayed) {
    // An ASSERT, because the next line dereferences the result.
    ASSERT_NE(lumivex::dlg::FindCalibrationReplayDialog("darkflat"), nullptr);
    EXPECT_TRUE(lumivex::dlg::FindCalibrationReplayDialog("darkflat")->changesPixels);
}

TEST(DarkFlatFrames, TheTwinFindsTheDarksMultiple) {
    const int w = 64, h = 48;
    // The sky varies by just 10 while the dark spans 400, so the dark's pattern dominates the
    // light and its factor can be found.
    const auto sky = helpertest::RandomValues(std::size_t(w * h), 21, 1000, 1010);
    const auto darkValues = helpertest::RandomValues(std::size_t(w * h), 22, 0, 400);
    std::vector<float> light(sky.size());
    // Adds the dark 1.4 times: a dark pixel of 100 raises the light by 140. This is the factor
    // that CalcDarkMag has to recover, within 0.05 because the sky is uneven too.
    for (std::size_t i = 0; i < light.size(); ++i) light[i] = sky[i] + 1.4f * darkValues[i];
    auto target = helpertest::MakeImage(w, h, 1, light);
    const auto dir = lumivex::test::MakeTempDir("darkmag");
    DarkFlatModel m(true);
    m.bFlat = 0;
    m.strDarkFile = WriteFits(helpertest::MakeImage(w, h, 1, darkValues), dir / "dark.fits");
    DarkFlatFrames frames(m, helpertest::Manager());
    frames.SetTarget(target, target);
    Messages shown;
    frames.CalcDarkMag();
    EXPECT_NEAR(m.dDarkMag, 1.4, 0.05);
    EXPECT_TRUE(shown.texts.empty());
    // Without a dark the shown factor stays.
    m.bDark = 0;
    // A value unlike the 1.4 just found, so a new calculation or a reset to 1 would be noticed.
    m.dDarkMag = 0.75;
    frames.CalcDarkMag();
    EXPECT_EQ(m.dDarkMag, 0.75);
}

namespace {

// A camera raw frame for a fake DNG reader: "model;width;height".
struct FakeRawReads {
    std::vector<CReadParam> reads;
    FakeRawReads() {
        lumivex::ImageFormatReader reader;
        // Supplies the camera model and the original size without reading any pixels.
        reader.readHeader = [](const lumivex::ImageReadRequest& r) {
            r.image->GetHeader()->SetCameraModel("Pentax K10D");
            r.image->SetOrgWidth(8);
            r.image->SetOrgHeight(6);
            return FileIoResult::kOk;
        };
        reader.read = [this](const lumivex::ImageReadRequest& r) {
            // Copied, since the test looks at the parameters after the read has returned.
            reads.push_back(*r.param);
            // Type and dimensions have to be set before AllocImage, which reserves the pixels for
            // them. A missing manager or a failed allocation is reported as lack of memory.
            r.image->SetBitsPixel(DataTypeReal32);
            r.image->SetWidth(8);
            r.image->SetHeight(6);
            r.image->SetPlanes(1);
            return r.manager && r.image->AllocImage(r.manager) ? FileIoResult::kOk : FileIoResult::kNoMemory;
        };
        lumivex::ImageReaders::Register(ImageFileType::kDng, reader);
    }
    ~FakeRawReads() { lumivex::ImageReaders::Reset(); }
};

}  // namespace

TEST(DarkFlatFrames, ARawFrameFileIsAskedAboutAndReadWithTheAnswer) {
    const auto dir = lumivex::test::MakeTempDir("darkflat-raw");
    const std::string raw = (dir / "dark.dng").string();
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // it is used. Its text doesn't matter to the reader registered below, which takes nothing from
    // the file.
    std::ofstream(raw) << "Pentax K10D;8;6";
    auto target = helpertest::MakeImage(8, 6, 1, {});
    (void)CRegistry::RemoveRegKey("Dialog\\LoadDng");
    // Stored before: a monochrome development, which the answer replaces.
    ASSERT_EQ(CRegistry::Write("Dialog\\LoadDng", "ImageType", 1, CRegistry::TYPE_INT), 1);
    ASSERT_EQ(CRegistry::Write("Dialog\\LoadDng", "Color", 1, CRegistry::TYPE_INT), 1);
    FakeRawReads fake;
    struct Asked {
        std::string path;
        int hideDark;
        std::uint32_t background;
    };
    std::vector<Asked> asked;
    // The runner sees this variable by reference, so each round of the loop can choose how the
    // dialog ends.
    int answer = lumivex::IDOK;
    lumivex::dio::SetRawLoadDialogRunner([&](lumivex::dio::RawLoadOptionsModel& m) {
        // Recorded before the answer is looked at, so that a cancelled dialog counts as asked too.
        asked.push_back({m.F().path, m.F().hideDark, m.F().background});
        if (answer != lumivex::IDOK) return answer;
        // On OK the model is taken through its own steps, start, choice and OnOK, as a real dialog
        // would do. The chosen mode must then replace the stored image type.
        m.Start(nullptr);
        m.F().imageMode = 0;  // the undeveloped mosaic
        EXPECT_EQ(m.OnOK(), lumivex::dio::RawLoadOptionsModel::OkResult::Accept);
        return lumivex::IDOK;
    });
    // Removes the runner even when an ASSERT leaves the test early. It is declared after the
    // locals that the runner refers to, so it is destroyed before them.
    struct Uninstall {
        ~Uninstall() { lumivex::dio::SetRawLoadDialogRunner({}); }
    } uninstall;

    // The first round cancels and the second accepts. Model and frames are built anew, so the
    // refused dark leaves nothing behind for the second.
    for (int run : {0, 1}) {
        DarkFlatModel m;
        m.bFlat = 0;
        m.strDarkFile = raw;
        DarkFlatFrames frames(m, helpertest::Manager());
        frames.SetTarget(target, target);
        frames.SetPreviewBackground(0x204060);
        Messages shown;
        answer = run == 0 ? lumivex::IDCANCEL : lumivex::IDOK;
        asked.clear();
        fake.reads.clear();
        const int made = frames.CreateImages(0);
        // Asked exactly once in each round; the ASSERT also guards the accesses to asked[0] that
        // follow.
        ASSERT_EQ(asked.size(), 1u) << run;
        EXPECT_EQ(asked[0].path, raw);
        EXPECT_EQ(asked[0].hideDark, 1);  // a frame is read without its own dark
        EXPECT_EQ(asked[0].background, 0x204060u);
        if (run == 0) {
            // Cancelled: nothing is read and the dark is missing.
            EXPECT_EQ(made, 0);
            EXPECT_TRUE(fake.reads.empty());
            ASSERT_FALSE(shown.texts.empty());
            EXPECT_EQ(shown.texts.back(), lumivex::dlg::DarkFlatText(9174));
            continue;
        }
        EXPECT_EQ(made, 1);
        ASSERT_EQ(fake.reads.size(), 1u);
        // Mode 0 from the dialog arrives at the reader as an undeveloped read, in spite of the
        // stored ImageType of 1.
        EXPECT_EQ(fake.reads[0].GetRawType(), RAW_READ_RAW);
        // No dark is applied while the dark frame itself is being read: the flag is off and no
        // dark image is passed along.
        EXPECT_EQ(fake.reads[0].IsRawDark(), 0);
        EXPECT_EQ(fake.reads[0].GetRawDarkImage(), nullptr);
    }
    (void)CRegistry::RemoveRegKey("Dialog\\LoadDng");
}
