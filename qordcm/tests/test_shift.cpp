// The object-motion shift: the rate per second as a table over units,
// flips and angles; the motion from orbits against PyEphem (the oracle
// script of the astronomical layer); the site file; the planetarium's
// installation as test hives lay it out; the dialogs through a scripted
// host; the other products' settings reader.
#include "AstroCalc.h"
#include "AstroDate.h"
#include "ChildProcess.h"
#include "SettingsStore.h"
#include "TestSupport.h"
#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qordcm/OwReg.h"
#include "qordcm/PrcOptics.h"
#include "qordcm/PrcShift.h"
#include "qordcm/ShiftDialogs.h"
#include "qordcm/SmallBody.h"
#include "qorreg/Registry.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace settings = lumivex::settings;
using lumivex::CRegistry;
using lumivex::RegistryHive;

constexpr double kPi = 3.141592653589793;

// Without a precision, to_chars writes the shortest text that reads back as the same double and
// ignores the locale, so a pixel size passed through the settings as text loses nothing.
std::string Exact(double v) {
    char text[40];
    const auto end = std::to_chars(text, text + sizeof text, v).ptr;
    return std::string(text, end);
}

// Optics of exactly `arcsec` seconds of arc a pixel both ways.
void SetPixelAngle(double arcsec) {
    // This inverts the pixel's angle, w = 2 * f * tan(angle / 2), with the focal length 1000
    // written below; the last factor makes w a thousandth of the focal length's unit. One second
    // of arc gives about 4.848.
    const double w = 2.0 * 1000.0 * std::tan(arcsec * 0.5 / 3600.0 * kPi / 180.0) * 1000.0;
    (void)CRegistry::Write(CPrcOptics::kSection, "VendorList", -1, CRegistry::TYPE_INT);
    (void)CRegistry::Write(CPrcOptics::kSection, "FocLen", std::string("1000"));
    (void)CRegistry::Write(CPrcOptics::kSection, "PixelW", Exact(w));
    (void)CRegistry::Write(CPrcOptics::kSection, "PixelH", Exact(w));
}

// Collects the messages for as long as it lives. The handler holds this object's address, so the
// object must stay where it was built, and the destructor takes the handler away before the texts
// are gone. Yes/No questions get the set answer, all others OK.
struct MessageLog {
    MessageLog() {
        lumivex::SetMessageHandler([this](const std::string& text, unsigned type) {
            texts.push_back(text);
            return (type & 0xF) == lumivex::MB_YESNO ? answer : lumivex::IDOK;
        });
    }
    ~MessageLog() { lumivex::SetMessageHandler({}); }
    std::vector<std::string> texts;
    // Read anew at each message, so a test can change its reply between two calls.
    int answer = lumivex::IDYES;
};

// Stands in for the user: it notes which dialog was opened and returns the prepared result. Values
// are filled in only when that result is 1, so with another result a test can see that nothing was
// taken over.
class ScriptedHost : public lumivex::ShiftDialogHost {
public:
    std::int64_t result = 1;
    std::vector<std::string> calls;
    lumivex::ShiftMotionValues motion;
    // Stays -1 until the chooser opens, which tells an unopened chooser from one with empty lists.
    int objectCounts[2] = {-1, -1};
    lumivex::ShiftObjectValues choice;
    std::int64_t CalcAngle(lumivex::CalcAngleValues&) override { return 0; }
    std::int64_t Shift(lumivex::ShiftMotionValues& v) override { return Motion("Shift", v); }
    std::int64_t ShiftMotion(lumivex::ShiftMotionValues& v) override { return Motion("ShiftMotion", v); }
    std::int64_t ShiftObject(lumivex::ShiftObjectValues& v) override {
        calls.push_back("ShiftObject");
        // Both element sets are used before the result is looked at, so the caller must supply
        // them even for a chooser that will be cancelled.
        objectCounts[0] = v.comets->GetObjectCount();
        objectCounts[1] = v.minorPlanets->GetObjectCount();
        if (result == 1) {
            // Only the choice is copied; assigning the whole structure would also overwrite the
            // pointers to the element sets.
            v.objtype = choice.objtype;
            v.object = choice.object;
        }
        return result;
    }

private:
    std::int64_t Motion(const char* name, lumivex::ShiftMotionValues& v) {
        calls.push_back(name);
        if (result == 1) v = motion;
        return result;
    }
};

// The element files are made once for the suite by a Python script, while settings, element sets,
// site file and dialog host are set afresh for each test. A test that needs the planetarium calls
// InstallElements itself, so without that call none is found.
class Shift : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new fs::path(lumivex::test::MakeTempDir("shift"));
        const auto r = lumivex::test::RunChild(
            {LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qordcm/tests/make_element_files.py", (*dir_ / "eld").string()});
        ASSERT_EQ(r.exit_code, 0);
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override {
        // Settings persist from one test to the next and a new CPrcShift loads them, so leftovers
        // would change its starting values.
        for (const char* key : {"PrcShift", "PrcOptics", "General"}) (void)CRegistry::RemoveRegKey(key);
        settings::UserHive().DeleteTree("SOFTWARE\\Microsoft");
        settings::UserHive().DeleteTree("Software\\Classes");
        // The element sets are kept once read; without this a test could answer from the files of
        // the one before.
        CPrcShift::ResetElements();
        lumivex::SetShiftDialogHost(&host_);
        fs::remove_all(*dir_ / "data");
        // The site file is looked up below this folder, which was just removed, so a test has no
        // site until it writes one and the user's own data is not touched.
        setenv("XDG_DATA_HOME", (*dir_ / "data").c_str(), 1);
    }
    void TearDown() override {
        // The host is a member of the fixture and is about to be destroyed, so the pointer to it
        // must go first.
        lumivex::SetShiftDialogHost(nullptr);
        CPrcShift::ResetElements();
    }

    // The planetarium's element files: the fixture's comets and the minor
    // planet file with `extra` comet records appended to the comet file.
    static void InstallElements(const std::string& extra = {}) {
        const fs::path data = *dir_ / "sky" / "skyrell7data";
        fs::create_directories(data);
        // Copying over the old files undoes records that an earlier test appended.
        fs::copy_file(*dir_ / "eld" / "comets.eld", data / "zylcmt.eld", fs::copy_options::overwrite_existing);
        fs::copy_file(*dir_ / "eld" / "orphan.eld", data / "zylmpl.eld", fs::copy_options::overwrite_existing);
        // Binary mode keeps the records' CR LF ends as they are, and appending leaves the
        // fixture's own comets in front.
        if (!extra.empty()) std::ofstream(data / "zylcmt.eld", std::ios::binary | std::ios::app) << extra;
        (void)CRegistry::Write("General", "SkyrellSystemDataPath", data.string());
    }

    static void WriteLocation(const std::string& text) {
        fs::create_directories(*dir_ / "data" / "Orlenwick" / "lumivex10");
        // Opening the file truncates it, so each call replaces the whole site and no "Check" line
        // is left from the call before.
        std::ofstream(*dir_ / "data" / "Orlenwick" / "lumivex10" / "location.ini") << text;
    }

    static inline fs::path* dir_ = nullptr;
    ScriptedHost host_;
};

TEST_F(Shift, RatePerSecondOverUnitsFlipsAndAngles) {
    // With one second of arc a pixel, the expected pixels a second are simply seconds of arc a
    // second.
    SetPixelAngle(1.0);
    struct {
        const char* row;
        // Time units 0 to 3 are day, hour, minute and second; right ascension 0 to 2 is hours,
        // minutes and seconds of time, declination 0 to 2 degrees, minutes and seconds of arc. One
        // minute of time is 900 seconds of arc, so spread over an hour it gives 0.25. Flip 1 turns
        // the sign of x, flip 2 that of y.
        int unitTime, unitRa, unitDc, flip;
        // The motion in right ascension shrinks with the cosine of the declination: 15 becomes 7.5
        // at 60 degrees. An angle of 90 turns (15, 0) into (0, -15).
        double ra, dc, posDc, angle, dx, dy;
    } cases[] = {
        {"defaults move nothing", 2, 1, 1, 0, 0, 0, 0, 0, 0, 0},
        {"1 min of time an hour", 1, 1, 1, 0, 1, 0, 0, 0, 0.25, 0},
        {"1 s of time a second", 3, 2, 2, 0, 1, 0, 0, 0, 15, 0},
        {"hours a day", 0, 0, 0, 0, 1, 0, 0, 0, 15 * 3600.0 / 86400, 0},
        {"north is up the picture", 3, 2, 2, 0, 0, 2, 0, 0, 0, -2},
        {"arc minutes a minute", 2, 2, 1, 0, 0, 1, 0, 0, 0, -1},
        {"degrees", 3, 2, 0, 0, 0, 1, 0, 0, 0, -3600},
        {"cos of the declination", 3, 2, 2, 0, 1, 0, 60, 0, 7.5, 0},
        {"left-right flip", 3, 2, 2, 1, 1, 2, 0, 0, -15, -2},
        {"up-down flip", 3, 2, 2, 2, 1, 2, 0, 0, 15, 2},
        {"angle 90", 3, 2, 2, 0, 1, 0, 0, 90, 0, -15},
        {"unknown units count 0", 3, 5, 7, 0, 1, 1, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        CPrcShift s;
        s.m_nUnitTime = c.unitTime;
        s.m_nUnitRa = c.unitRa;
        s.m_nUnitDc = c.unitDc;
        s.m_nImageFlip = c.flip;
        s.m_dMotionRa = c.ra;
        s.m_dMotionDc = c.dc;
        s.m_dPosDc = c.posDc;
        s.m_dImageAngle = c.angle;
        // Values no case expects, so an output that was not written shows up.
        double dx = 99, dy = 99;
        s.GetParamPerSec(&dx, &dy);
        EXPECT_NEAR(dx, c.dx, 1e-9) << c.row;
        EXPECT_NEAR(dy, c.dy, 1e-9) << c.row;
    }
    CPrcShift s;
    s.m_nUnitTime = 4;
    s.m_dMotionRa = 1;
    double dx = 99, dy = 98;
    s.GetParamPerSec(&dx, &dy);
    EXPECT_EQ(dx, 99);  // a time unit outside 0 to 3 leaves the outputs
    EXPECT_EQ(dy, 98);
    s.m_nImageFlip = 2;
    // Setting an angle also clears the flip, so a caller that wants both has to set the flip
    // afterwards.
    s.SetImageAngle(12);
    EXPECT_EQ(s.m_nImageFlip, 0);
}

TEST_F(Shift, SettingsNamesAndDialog) {
    CPrcShift s;
    EXPECT_EQ(s.IsMotion(), 1);
    EXPECT_EQ(s.IsObject(), 0);
    // With no object the name is a row of dashes. Otherwise the kind chooses the word in front, 0
    // comet and 1 minor planet; an unknown kind has no word but keeps the blank.
    EXPECT_EQ(s.GetObjectName(), "-----");
    s.m_strObject = "C/2020 F3";
    EXPECT_EQ(s.GetObjectName(), "彗星 C/2020 F3");
    s.m_nObjtype = 1;
    EXPECT_EQ(s.GetObjectName(), "小惑星 C/2020 F3");
    s.m_nObjtype = 5;
    EXPECT_EQ(s.GetObjectName(), " C/2020 F3");
    s.m_nShiftType = 0;
    EXPECT_EQ(s.IsObject(), 1);
    s.m_dPosRa = 12.5;
    s.Save();
    // The constructor loads the saved settings, so a fresh object shows what Save wrote. The
    // checks below use this again and again.
    const CPrcShift loaded;
    EXPECT_EQ(loaded.m_strObject, "C/2020 F3");
    EXPECT_EQ(loaded.m_dPosRa, 12.5);
    EXPECT_EQ(loaded.m_nShiftType, 0);

    host_.motion = {1, -2.5, 3.25, 2, 2, -10.0, 45.0, 2};
    // Built after the save, so it begins with kind 0 and the object; accepting the motion dialog
    // must write these back unchanged.
    CPrcShift edit;
    ASSERT_EQ(edit.Dialog(), 1);
    EXPECT_EQ(host_.calls.back(), "Shift");
    EXPECT_EQ(CPrcShift().m_dMotionRa, -2.5);
    EXPECT_EQ(CPrcShift().m_nImageFlip, 2);
    EXPECT_EQ(CPrcShift().m_nShiftType, 0);  // kind and object stay
    // Any result but 1 is handed back and nothing is saved, so the stored motion stays -2.5 and
    // not 7.
    host_.result = 2;
    host_.motion.motionRa = 7;
    EXPECT_EQ(edit.Dialog(), 2);
    EXPECT_EQ(CPrcShift().m_dMotionRa, -2.5);
}

TEST_F(Shift, ObjectChooserWithoutThePlanetariumAsksForTheMotion) {
    MessageLog log;
    host_.motion = {1, 4.0, 5.0, 2, 2, 1.0, 0.0, 0};
    CPrcShift s;
    // An object is chosen beforehand so that its removal can be seen: accepting an entered motion
    // sets the shift type to 1, the kind to -1 and the name to empty.
    s.m_nObjtype = 0;
    s.m_strObject = "1P";
    ASSERT_EQ(s.DialogObject(), 1);
    ASSERT_EQ(log.texts.size(), 1u);
    EXPECT_EQ(
        log.texts[0],
        "「Skyrell12」、「Skyrell11」、「Skyrell10」または「Snapvane3」、「Snapvane2」、「Snapvane」がインストールされ"
        "ていません。\n移動量を計算して入力してください。");
    EXPECT_EQ(host_.calls, std::vector<std::string>{"ShiftMotion"});
    const CPrcShift saved;
    EXPECT_EQ(saved.m_nShiftType, 1);
    EXPECT_EQ(saved.m_nObjtype, -1);
    EXPECT_EQ(saved.m_strObject, "");
    EXPECT_EQ(saved.m_dMotionDc, 5.0);
}

TEST_F(Shift, ObjectChooserFindsTheInstalledPlanetarium) {
    // Skyrell 12 as its installer lays it out, through the test hive.
    const fs::path install = *dir_ / "sky" / "install";
    fs::create_directories(install / "skyrell12" / "skyrell");
    // The content does not matter, as the search only needs a file at this place below the install
    // location.
    std::ofstream(install / "skyrell12" / "skyrell" / "skyrell12.exe") << "x";
    const fs::path ocx = *dir_ / "sky" / "ocx";
    fs::create_directories(ocx);
    InstallElements();
    const fs::path data = *dir_ / "sky" / "skyrell7data";
    (void)CRegistry::Write(CPrcShift::kPlanetariumSection, "UninstallSkyrell12", std::string("{SKY12}"));
    (void)CRegistry::Write(CPrcShift::kPlanetariumSection, "ProgId7", std::string("Skyrell.Chart.7"));
    // Two chains lead to the planetarium. The uninstall key gives the install location, and the
    // ProgId gives a class id whose server entry gives the path of the control. The identifiers
    // written to the settings above must match the keys used here.
    auto& hive = settings::UserHive();
    ASSERT_EQ(hive.SetValue("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{SKY12}", "InstallLocation",
                            settings::Value::String(install.string())),
              settings::Status::Ok);
    ASSERT_EQ(hive.SetValue("Software\\Classes\\Skyrell.Chart.7\\CLSID", "", settings::Value::String("{CLS7}")),
              settings::Status::Ok);
    ASSERT_EQ(hive.SetValue("Software\\Classes\\CLSID\\{CLS7}\\InprocServer32", "",
                            settings::Value::String((ocx / "skyrell.ocx").string())),
              settings::Status::Ok);

    MessageLog log;
    CPrcShift s;
    // The catalogue is missing: the Skyrell message, then the motion dialog.
    host_.result = 2;
    // The result of the motion dialog is passed on to the caller, so 2 comes back as it is.
    EXPECT_EQ(s.DialogObject(), 2);
    ASSERT_EQ(log.texts.size(), 1u);
    // rfind with position 0 tests only the beginning, so the rest of the message may vary.
    EXPECT_EQ(log.texts[0].rfind("星表データがインストールされていません。", 0), 0u);

    // With the catalogue beside the data folder the chooser opens with both
    // element sets.
    fs::create_directories(data / "star" / "GSC-ACT");
    std::ofstream(data / "star" / "GSC-ACT" / "zylgsc5.dat") << "x";
    host_.result = 1;
    host_.choice.objtype = 0;
    host_.choice.object = "1P";
    ASSERT_EQ(s.DialogObject(), 1);
    EXPECT_EQ(host_.calls.back(), "ShiftObject");
    // The counts are those of the fixture's two files, since no extra records were appended.
    EXPECT_EQ(host_.objectCounts[0], 3);
    EXPECT_EQ(host_.objectCounts[1], 1);
    const CPrcShift saved;
    EXPECT_EQ(saved.m_nShiftType, 0);
    EXPECT_EQ(saved.m_strObject, "1P");
}

// One 415-character comet record with the fixture's columns.
std::string CometRecord(const std::string& id, double q, double e, double w, double node, double inc, int y, int m,
                        double d) {
    // The record starts as blanks and each field is laid at a fixed column. Every text replaces as
    // many characters as it has, so the length stays 415 and the columns behind it do not move.
    std::string r(415, ' ');
    auto put = [&](int column, const std::string& text) { r.replace(column, text.size(), text); };
    r[0] = 'C';
    put(188, id);
    char date[32];
    // The day is padded to 8 characters, so 5.25 becomes "05.25000" and the date always takes 14.
    std::snprintf(date, sizeof date, "%04d%02d%08.5f", y, m, d);
    put(51, date);
    const int starts[] = {67, 78, 90, 101, 112};
    const int widths[] = {10, 11, 10, 10, 10};
    const double values[] = {q, e, w, node, inc};
    for (int k = 0; k < 5; ++k) {
        char v[32];
        // Numbers stand right-aligned in their columns, and a longer one is cut so that it cannot
        // run into its neighbour.
        std::snprintf(v, sizeof v, "%*.6f", widths[k], values[k]);
        put(starts[k], std::string(v).substr(0, widths[k]));
    }
    // snprintf follows the C locale, which may write a decimal comma; the record needs a point.
    for (char& c : r)
        if (c == ',') c = '.';
    return r + "\r\n";
}

TEST_F(Shift, MotionFromTheOrbitAgainstPyEphem) {
    // An ellipse, a parabola and a hyperbola, and an ellipse passing 0h.
    struct Body {
        const char* id;
        // Goes to the oracle only. The record holds just the eccentricity, so the code under test
        // has to tell the three kinds of orbit from 0.6, 1.0 and 1.05.
        int kind;
        double q, e, w, node, inc;
        int y, m;
        double d;
    } bodies[] = {
        {"TEST-E", 0, 1.2, 0.6, 40, 70, 20, 2026, 11, 20.5},
        {"TEST-P", 1, 0.8, 1.0, 120, 30, 60, 2026, 12, 10.0},
        {"TEST-H", 2, 1.5, 1.05, 200, 300, 140, 2027, 1, 5.25},
    };
    std::string extra;
    for (const Body& b : bodies) extra += CometRecord(b.id, b.q, b.e, b.w, b.node, b.inc, b.y, b.m, b.d);
    InstallElements(extra);
    const double jd = lumivex::astro::CalcJd(2026, 12, 28.75);
    std::vector<std::string> cases;
    for (const Body& b : bodies) {
        const double tp = lumivex::astro::CalcJd(b.y, b.m, b.d);
        // The offset is half an hour in days, so the two instants lie an hour apart around the
        // wanted time and their difference is already a motion per hour.
        for (double t : {jd - 0.020833333333333332, jd + 0.020833333333333332}) {
            std::ostringstream c;
            // The oracle needs decimal points whatever the locale, and 17 digits carry a double
            // without loss.
            c.imbue(std::locale::classic());
            c.precision(17);
            c << b.kind << ',' << b.q << ',' << b.e << ',' << b.w << ',' << b.node << ',' << b.inc << ',' << tp << ','
              << t << ",0,0,0";
            cases.push_back(c.str());
        }
    }
    std::vector<std::string> argv = {LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qorimp/tests/astro_oracle.py", "comet"};
    argv.insert(argv.end(), cases.begin(), cases.end());
    const auto r = lumivex::test::RunChild(argv);
    ASSERT_EQ(r.exit_code, 0);
    std::istringstream lines(r.out);
    lines.imbue(std::locale::classic());
    // The answers come in the order of the cases, five numbers each and two cases a body, so the
    // loop must follow the same order as the one that built them.
    for (const Body& b : bodies) {
        double before[5], after[5];
        for (double& v : before) lines >> v;
        for (double& v : after) lines >> v;
        CPrcShift s;
        s.m_nShiftType = 0;
        s.m_nObjtype = 0;
        s.m_strObject = b.id;
        ASSERT_EQ(s.CalcMotionSec(jd), 1) << b.id;
        // The calculation sets the units along with the motion: an hour, seconds of time and
        // seconds of arc. GetParamPerSec depends on these to turn the numbers into pixels.
        EXPECT_EQ(s.m_nUnitTime, 1);
        EXPECT_EQ(s.m_nUnitRa, 2);
        EXPECT_EQ(s.m_nUnitDc, 2);
        // Seconds of time and of arc an hour; PyEphem's places agree with
        // ours to about 2", so their differences over an hour much better.
        EXPECT_NEAR(s.m_dMotionRa, std::remainder(after[0] - before[0], 360.0) * 3600 / 15, 0.01) << b.id;
        EXPECT_NEAR(s.m_dMotionDc, (after[1] - before[1]) * 3600, 0.1) << b.id;
        // The position belongs to the middle of the hour, so it is compared with the mean of the
        // two places; remainder keeps a full turn from counting as a difference.
        EXPECT_NEAR(std::remainder(s.m_dPosRa - (after[0] + before[0]) / 2, 360.0), 0.0, 5.0 / 3600) << b.id;
    }
}

TEST_F(Shift, AnObjectPassing0hMovesALittle) {
    // At the March equinox the Sun stands at 0h: a body at perihelion on the
    // ecliptic's zero longitude, beyond the Sun, stands near 0h too.
    const double equinox = lumivex::astro::CalcJd(2026, 3, 20.615);
    InstallElements(CometRecord("ZERO", 0.6, 0.5, 0, 0, 0.0, 2026, 3, 20.615));
    // Find the crossing with the layer, then ask for the motion there.
    tagCOMETELM el{};
    // These elements must be the same orbit as the record installed above. The angles that record
    // gives as 0 are left to the initialiser.
    el.reference_jd = equinox;
    el.element[0] = 0.6;
    el.element[1] = 0.5;
    el.value[0] = 2000;
    // Folding the angle around 0 makes a place just before 0h negative, so the crossing becomes a
    // plain change of sign that can be searched for.
    auto ra_at = [&](double jd) {
        tagATIME t;
        lumivex::astro::SetATimeJd(jd, 0.0, nullptr, &t);
        tagSUN sun;
        lumivex::astro::CalcSun(&t, &sun);
        tagCOMETPOS p;
        EXPECT_EQ(lumivex::astro::CalcComet(&t, &el, &sun, &p), 1);
        return std::remainder(p.ra, 360.0);  // (-180, 180]
    };
    double lo = equinox - 5, hi = equinox + 5;
    ASSERT_LT(ra_at(lo), 0.0);
    ASSERT_GT(ra_at(hi), 0.0);
    // Bisection moves the end that has the midpoint's sign, so lo stays before the crossing and hi
    // at or behind it. Sixty halvings of 10 days go below what a double can resolve at this date,
    // so lo ends right beside the crossing.
    for (int k = 0; k < 60; ++k) (ra_at(0.5 * (lo + hi)) < 0 ? lo : hi) = 0.5 * (lo + hi);
    CPrcShift s;
    s.m_nShiftType = 0;
    s.m_nObjtype = 0;
    s.m_strObject = "zero";  // the identifier ignoring case
    ASSERT_EQ(s.CalcMotionSec(lo), 1);
    // The hour around lo straddles 0h. Unfolded, the difference would be off by a full turn, which
    // is 86400 seconds of time.
    const double want = (ra_at(lo + 0.020833333333333332) - ra_at(lo - 0.020833333333333332)) * 3600 / 15;
    EXPECT_GT(want, 0.0);
    EXPECT_NEAR(s.m_dMotionRa, want, 1e-6);
}

TEST_F(Shift, SiteFileAndFailures) {
    MessageLog log;
    InstallElements();
    const double jd = lumivex::astro::CalcJd(2020, 3, 1.0);
    // Each call uses a new object, so only the site file, the answer and the element sets can
    // change the result. The declination is returned because an observer's place on the Earth
    // shifts it slightly.
    auto motion = [&](int expect = 1) {
        CPrcShift s;
        s.m_nShiftType = 0;
        s.m_nObjtype = 0;
        s.m_strObject = "C/2020 F3";
        EXPECT_EQ(s.CalcMotionSec(jd), expect);
        return s.m_dPosDc;
    };
    const double geocentric = motion();
    EXPECT_TRUE(log.texts.empty());
    // A site without "Check" is used without asking.
    WriteLocation("[Metcalf]\nLongitude=139.7\nLatitude=35.7\nAltitude=40\n");
    // Being off the Earth's centre moves the object a little, so a different declination proves
    // that the site was used.
    const double topocentric = motion();
    EXPECT_NE(topocentric, geocentric);
    EXPECT_TRUE(log.texts.empty());
    // "Check" 1 asks; No drops the site.
    WriteLocation("[Metcalf]\nLongitude=139.7\nLatitude=35.7\nAltitude=40\nCheck= 1 \n");
    log.answer = lumivex::IDNO;
    EXPECT_EQ(motion(), geocentric);
    ASSERT_EQ(log.texts.size(), 1u);
    EXPECT_EQ(log.texts[0], "以下の観測地を使用します：\n\n経度: 139.700000\n緯度: 35.700000\n標高: 40.000000");
    log.answer = lumivex::IDYES;
    // This call asks again, as the answer is not remembered, and makes the second message of the
    // log.
    EXPECT_EQ(motion(), topocentric);
    // These words switch the question off but keep the site. The count of 2 checked further down
    // shows that none of them asked.
    for (const char* off : {"no", "FALSE", "0"}) {
        WriteLocation(std::string("[Metcalf]\nLongitude=139.7\nLatitude=35.7\nAltitude=40\nCheck=") + off + "\n");
        EXPECT_EQ(motion(), topocentric);
    }
    // A number that does not read means no site.
    WriteLocation("[Metcalf]\nLongitude=east\nLatitude=35.7\nAltitude=40\n");
    EXPECT_EQ(motion(), geocentric);
    EXPECT_EQ(log.texts.size(), 2u);

    // The element files are read once: removed files still answer.
    fs::remove_all(*dir_ / "sky" / "skyrell7data");
    EXPECT_EQ(motion(), geocentric);

    log.texts.clear();
    // One object runs through the failures, changing one thing at a time. Each failure adds one
    // message, and all are compared at the end in this order.
    CPrcShift s;
    s.m_nShiftType = 1;
    EXPECT_EQ(s.CalcMotionSec(jd), 1);  // entered motion: nothing to do
    s.m_nShiftType = 0;
    EXPECT_EQ(s.CalcMotionSec(jd), 0);
    s.m_strObject = "nothing";
    EXPECT_EQ(s.CalcMotionSec(jd), 0);
    s.m_strObject = "C/2020 F3";
    // Elements too far from the date are passed over, so the message is the same as for an unknown
    // name.
    EXPECT_EQ(s.CalcMotionSec(lumivex::astro::CalcJd(2024, 1, 1.0)), 0);  // no set valid then
    s.m_nObjtype = 4;
    EXPECT_EQ(s.CalcMotionSec(jd), 0);
    const std::vector<std::string> want = {"天体が選択されていません。", "彗星が見つかりません。: nothing",
                                           "彗星が見つかりません。: C/2020 F3", "天体の種別が不明です。"};
    EXPECT_EQ(log.texts, want);
    // After this the files have to be read again, and their folder was removed above, so the
    // failure is now about the files and not the object.
    CPrcShift::ResetElements();
    log.texts.clear();
    EXPECT_EQ(s.CalcMotionSec(jd), 0);
    EXPECT_EQ(log.texts, std::vector<std::string>{"軌道要素ファイルが見つかりません。"});
}

TEST(OwReg, KeyPathsValuesAndInstallation) {
    COwReg reg;
    // Without a product and version their places in the path stay empty but the separators remain,
    // hence three backslashes in a row.
    EXPECT_EQ(reg.GetSubkey(RegistryHive::CurrentUser, "General"), "Software\\Orlenwick\\\\\\General");
    EXPECT_EQ(reg.IsInstalled(), 0);
    reg.SetProduct("Skyrell");
    reg.SetVersion("10.0");
    EXPECT_EQ(reg.GetSubkey(RegistryHive::CurrentUser, "Package"), "Software\\Orlenwick\\Skyrell\\10.0\\Package");
    // The machine's path goes through Wow6432Node while the user's does not, so the same subkey
    // has two different paths.
    EXPECT_EQ(reg.GetSubkey(RegistryHive::LocalMachine, "Package"),
              "Software\\Wow6432Node\\Orlenwick\\Skyrell\\10.0\\Package");

    auto& user = settings::UserHive();
    const std::string key = "Software\\Orlenwick\\Skyrell\\10.0\\Package";
    // As a flag only "on", "true" and "1" count as set, whatever the case; "2" does not, although
    // it is a number other than 0.
    struct {
        const char* text;
        int flag;
    } words[] = {{"on", 1}, {"True", 1}, {"1", 1}, {"no", 0}, {"0", 0}, {"2", 0}};
    for (const auto& w : words) {
        ASSERT_EQ(user.SetValue(key, "GSC-ACT", settings::Value::String(w.text)), settings::Status::Ok);
        int out = -1;
        // The last argument chooses the reading, 0 for a flag and 1 for an integer. The result
        // tells whether the value was found, so the default 7 never appears here.
        EXPECT_EQ(reg.Read(RegistryHive::CurrentUser, "Package", "GSC-ACT", 7, &out, 0), 1);
        EXPECT_EQ(out, w.flag) << w.text;
    }
    // The integer is taken from the start of the text and the rest ignored, so "42 files" gives
    // 42.
    ASSERT_EQ(user.SetValue(key, "Count", settings::Value::String("42 files")), settings::Status::Ok);
    int count = 0;
    EXPECT_EQ(reg.Read(RegistryHive::CurrentUser, "Package", "Count", 0, &count, 1), 1);
    EXPECT_EQ(count, 42);
    // A missing value returns 0 but still writes the default to the output, replacing the 42.
    EXPECT_EQ(reg.Read(RegistryHive::CurrentUser, "Package", "Missing", 5, &count, 1), 0);
    EXPECT_EQ(count, 5);
    // At most 127 characters; a longer value counts as missing.
    ASSERT_EQ(user.SetValue(key, "Long", settings::Value::String(std::string(128, 'x'))), settings::Status::Ok);
    ASSERT_EQ(user.SetValue(key, "Fits", settings::Value::String(std::string(127, 'x'))), settings::Status::Ok);
    std::string text;
    EXPECT_EQ(reg.Read(RegistryHive::CurrentUser, "Package", "Long", "def", text), 0);
    EXPECT_EQ(text, "def");
    EXPECT_EQ(reg.Read(RegistryHive::CurrentUser, "Package", "Fits", "def", text), 1);
    EXPECT_EQ(text.size(), 127u);
    // The user hive's key is not the machine's: not installed.
    ASSERT_EQ(user.SetValue("Software\\Orlenwick\\Skyrell\\10.0\\General", "x", settings::Value::String("1")),
              settings::Status::Ok);
    EXPECT_EQ(reg.IsInstalled(), 0);
    // The hive outlives this test, and the fixture above does not clear this branch, so the test
    // removes its own keys.
    user.DeleteTree("Software\\Orlenwick\\Skyrell");
}

}  // namespace
