// The camera database on lists written by make_camera_lists.py, and the
// optics settings' angles, load rule and dialog.
#include "ChildProcess.h"
#include "TestSupport.h"
#include "qordcm/Ccdlist.h"
#include "qordcm/PrcOptics.h"
#include "qordcm/ShiftDialogs.h"
#include "qorreg/Registry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using lumivex::CRegistry;

// The lists are written once for the whole suite and only read afterwards, while the registry
// values and the list path are set anew for each test.
class CameraLists : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new fs::path(lumivex::test::MakeTempDir("cams"));
        // Runs the script in a child process with the new directory as its argument. A non-zero
        // exit code means the lists cannot be relied on.
        const auto r = lumivex::test::RunChild(
            {LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qordcm/tests/make_camera_lists.py", dir_->string()});
        ASSERT_EQ(r.exit_code, 0);
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static std::string Path(const char* name) { return (*dir_ / name).string(); }
    static inline fs::path* dir_ = nullptr;

    // A CPrcOptics loads its settings and looks up its camera when it is built, so the stored
    // values have to be gone and the list path set before a test creates one.
    void SetUp() override {
        for (const char* name : {"FocLen", "Vendor", "Camera", "DispCamera", "PixelW", "PixelH", "VendorList",
                                 "CameraList", "CameraPixel"})
            (void)CRegistry::DeleteValue(CPrcOptics::kSection, name);
        CPrcOptics::SetCameraListPath(Path("main.txt"));
    }
    // Clears the path so that later tests do not look in this suite's directory.
    void TearDown() override { CPrcOptics::SetCameraListPath({}); }
};

TEST_F(CameraLists, MakersModelsAndDisplayNames) {
    CCcdlistDB db;
    ASSERT_EQ(db.Init(Path("main.txt")), 1);
    ASSERT_EQ(db.GetCameraNum(), 6);
    // Makers split where the maker changes without regard to case: Orion,
    // orion and Orion again form one maker; Orion after Nadir a new one.
    ASSERT_EQ(db.GetVendorNum(), 4);
    // Names keep the spelling of the maker's first record. The counts 3, 1, 1 and 1 add up to the
    // six cameras.
    const std::pair<const char*, int> vendors[] = {{"Orion", 3}, {"Nadir", 1}, {"Orion", 1}, {"Empty", 1}};
    for (int v = 0; v < 4; ++v) {
        EXPECT_EQ(db.GetVendor(v).name, vendors[v].first) << v;
        EXPECT_EQ(db.GetVendor(v).count, vendors[v].second) << v;
    }
    // An index outside the list is answered with a placeholder whose count is -1 and whose name is
    // empty, so callers can test for it without an error code.
    EXPECT_EQ(db.GetVendor(4).count, -1);
    EXPECT_EQ(db.GetVendor(-1).name, "");

    // The display name gets a suffix such as <2x2> when the binning is above 1; with 0 or 1 it
    // equals the model name.
    struct {
        int index;
        const char *maker, *model, *display;
        int binning;
        double chip_w, pixel_w, adu, noise;
    } cameras[] = {
        {0, "Orion", "ST-7", "ST-7", 1, 6.9, 9, 2.3, 15},
        {1, "orion", "ST-7", "ST-7 <2x2>", 2, 6.9, 18, 4.6, 15},
        {2, "Orion", "ST-8", "ST-8 <3x3>", 3, 13.8, 27, 2.5, 14.5},
        {3, "Nadir", "NX-1", "NX-1", 0, 22.2, 5, 0.8, 3.2},   // trimmed; a twelfth field ignored
        {5, "Empty", "Partial", "Partial", 1, 1.0, 3, 7, 8},  // "1x" reads its leading number
    };
    for (const auto& c : cameras) {
        const _CAM_CAMERA cam = db.GetCamera(c.index);
        EXPECT_EQ(cam.maker, c.maker) << c.index;
        EXPECT_EQ(cam.model, c.model) << c.index;
        EXPECT_EQ(cam.display, c.display) << c.index;
        EXPECT_EQ(cam.binning, c.binning) << c.index;
        EXPECT_DOUBLE_EQ(cam.chip_w, c.chip_w) << c.index;
        EXPECT_DOUBLE_EQ(cam.pixel_w, c.pixel_w) << c.index;
        EXPECT_DOUBLE_EQ(cam.adu, c.adu) << c.index;
        EXPECT_DOUBLE_EQ(cam.noise, c.noise) << c.index;
    }
    // Six cameras have the indexes 0 to 5, so 6 is the first one past the end and gives empty
    // texts and numbers of -1.
    const _CAM_CAMERA none = db.GetCamera(6);
    EXPECT_EQ(none.model, "");
    EXPECT_EQ(none.bits, -1);
    EXPECT_EQ(none.pixel_w, -1.0);
}

TEST_F(CameraLists, LookUpsByPositionAndName) {
    CCcdlistDB db;
    ASSERT_EQ(db.Init(Path("main.txt")), 1);
    // The four makers start at cameras 0, 3, 4 and 5, and the position is added to the start.
    // Maker 3 with position 1 gives 6, past the last camera, hence -1.
    struct {
        int vendor, camera, want;
    } indexes[] = {{0, 0, 0}, {0, 2, 2}, {0, 3, 3},  // beyond the maker's count: the next maker's camera
                   {1, 0, 3}, {2, 0, 4}, {3, 1, -1}, {4, 0, -1}, {-1, 0, -1}, {0, -1, -1}};
    for (const auto& c : indexes) EXPECT_EQ(db.GetCameraIndex(c.vendor, c.camera), c.want) << c.vendor << c.camera;

    // By name: the model column, not the display name; the first listed.
    EXPECT_EQ(db.GetCamera("ORION", "st-7").binning, 1);
    EXPECT_EQ(db.GetCamera("Orion", "ST-7 <2x2>").binning, -1);

    // The starting value 99 makes it visible whether the outputs were written.
    int vendor = 99, camera = 99;
    ASSERT_EQ(db.GetListIndex("orion", "st-8", &vendor, &camera), 1);
    EXPECT_EQ(vendor, 0);
    EXPECT_EQ(camera, 2);
    // Only the first maker of the name is searched.
    vendor = camera = 99;
    // ST-9 is listed under the second Orion, which the search does not reach. A failed look-up
    // leaves both outputs unchanged.
    EXPECT_EQ(db.GetListIndex("Orion", "ST-9", &vendor, &camera), 0);
    EXPECT_EQ(vendor, 99);
    EXPECT_EQ(camera, 99);
}

TEST_F(CameraLists, EncodingsLineEndsAndWhereTheListEnds) {
    // Serves as the reference: the same list in other encodings or with other line ends must give
    // the same cameras.
    CCcdlistDB main;
    ASSERT_EQ(main.Init(Path("main.txt")), 1);
    for (const char* name : {"bom.txt", "crlf.txt", "utf16.txt"}) {
        CCcdlistDB db;
        ASSERT_EQ(db.Init(Path(name)), 1) << name;
        // An assertion that stops the test, because the loop below uses the count to index both
        // databases.
        ASSERT_EQ(db.GetCameraNum(), main.GetCameraNum()) << name;
        EXPECT_EQ(db.GetVendorNum(), main.GetVendorNum()) << name;
        for (int k = 0; k < db.GetCameraNum(); ++k) {
            EXPECT_EQ(db.GetCamera(k).maker, main.GetCamera(k).maker) << name << k;
            EXPECT_EQ(db.GetCamera(k).display, main.GetCamera(k).display) << name << k;
            EXPECT_EQ(db.GetCamera(k).noise, main.GetCamera(k).noise) << name << k;
        }
        // The UTF-8 mark is not part of the first maker: look-ups by name work.
        EXPECT_EQ(db.GetCamera("Orion", "ST-7").pixel_w, 9.0) << name;
    }
    // A blank line, a line starting " #" and a short record end the list.
    for (const char* name : {"blank.txt", "spacehash.txt", "short.txt"}) {
        CCcdlistDB db;
        ASSERT_EQ(db.Init(Path(name)), 1) << name;
        // The three cameras before the point where the list ends are kept, and Init still reports
        // success.
        EXPECT_EQ(db.GetCameraNum(), 3) << name;
    }
    CCcdlistDB japanese;
    ASSERT_EQ(japanese.Init(Path("japanese.txt")), 1);
    EXPECT_EQ(japanese.GetCamera(0).maker, "光学");
    EXPECT_EQ(japanese.GetCamera(0).model, "望遠-1");

    // The list the program ships reads whole.
    CCcdlistDB shipped;
    ASSERT_EQ(shipped.Init(LUMIVEX_SOURCE_DIR "/lumivex/app/share/QORCCD.TXT"), 1);
    EXPECT_EQ(shipped.GetCameraNum(), 7);
    EXPECT_EQ(shipped.GetVendorNum(), 1);

    // A missing file makes Init return 0 and leaves an empty database that can still be queried.
    CCcdlistDB missing;
    EXPECT_EQ(missing.Init(Path("none.txt")), 0);
    EXPECT_EQ(missing.GetCameraNum(), 0);
}

TEST_F(CameraLists, OpticsAnglesAndFocalLength) {
    CPrcOptics optics;  // defaults: 1000 mm and the list's camera 0 (9 µm)
    double h = 0, v = 0;
    // A 9 µm pixel at 1000 mm spans 0.009 / 1000 radians; times 206265 that is about 1.856 arc
    // seconds.
    optics.GetPixelArcSec(&h, &v);
    EXPECT_NEAR(h, 1.8563, 1e-4);
    EXPECT_NEAR(v, 1.8563, 1e-4);
    // 4000 pixels of 9 µm are 36 mm wide, about 2.06 degrees at 1000 mm; 3000 pixels are 27 mm,
    // about 1.55 degrees.
    optics.GetFov(4000, 3000, &h, &v);
    EXPECT_NEAR(h, 2.062, 1e-3);
    EXPECT_NEAR(v, 1.547, 1e-3);

    optics.SetPixelSize(4.3, 3.8);
    optics.SetFocLen(530);
    optics.GetPixelArcSec(&h, &v);
    // Spoils the focal length, so the 530 expected below must be recovered from the angles and the
    // unchanged pixel size.
    optics.SetFocLen(1);
    optics.SetPixelArcSec(h, v);
    EXPECT_NEAR(optics.GetFocLen(), 530.0, 1e-9);
    // Angles that are not positive and finite leave the focal length.
    for (double bad : {0.0, -1.0, double(NAN), double(INFINITY)}) {
        optics.SetPixelArcSec(bad, v);
        EXPECT_NEAR(optics.GetFocLen(), 530.0, 1e-9) << bad;
    }
}

TEST_F(CameraLists, LoadTakesTheListedCameraWhereThereIsOne) {
    (void)CRegistry::Write(CPrcOptics::kSection, "Vendor", std::string("Mine"));
    (void)CRegistry::Write(CPrcOptics::kSection, "PixelW", 3.75);
    (void)CRegistry::Write(CPrcOptics::kSection, "PixelH", 3.75);
    (void)CRegistry::Write(CPrcOptics::kSection, "CameraPixel", 1, CRegistry::TYPE_INT);
    // Positions the list does not have keep the stored maker and pixel size.
    (void)CRegistry::Write(CPrcOptics::kSection, "VendorList", 7, CRegistry::TYPE_INT);
    {
        // Built after the writes above, because the settings are loaded on construction. The list
        // has four makers, so position 7 does not exist.
        CPrcOptics optics;
        EXPECT_EQ(optics.GetVendor(), "Mine");
        EXPECT_EQ(optics.GetPixelW(), 3.75);
    }
    // Valid positions replace an entered pixel size, pixel mode or not.
    (void)CRegistry::Write(CPrcOptics::kSection, "VendorList", 0, CRegistry::TYPE_INT);
    (void)CRegistry::Write(CPrcOptics::kSection, "CameraList", 2, CRegistry::TYPE_INT);
    // Positions 0 and 2 name the third camera of the list, whose 27 µm replaces the stored 3.75
    // even though the pixel mode stays 1.
    CPrcOptics optics;
    EXPECT_EQ(optics.GetVendor(), "Orion");
    EXPECT_EQ(optics.GetDispCamera(), "ST-8 <3x3>");
    EXPECT_EQ(optics.GetPixelW(), 27.0);
    EXPECT_EQ(optics.GetCameraPixel(), 1);

    // The names are matched without regard to case, and the maker is then given in the list's own
    // spelling, Nadir.
    EXPECT_EQ(optics.SetVendorCamera("nadir", "nx-1"), 1);
    EXPECT_EQ(optics.GetVendorList(), 1);
    EXPECT_EQ(optics.GetCameraList(), 0);
    EXPECT_EQ(optics.SetVendorCamera("Orion", "ST-9"), 0);  // listed under the second "Orion" only
    // The failed call above leaves the previously selected camera in place.
    EXPECT_EQ(optics.GetVendor(), "Nadir");
    optics.Save();
    CPrcOptics reloaded;
    EXPECT_EQ(reloaded.GetCamera(), "NX-1");
    // The listed size of the NX-1, in place of the 3.75 stored at the start of the test.
    EXPECT_EQ(reloaded.GetPixelW(), 5.0);
}

// Plays the user of the angle dialog: it keeps the values the dialog was opened with and returns a
// prepared answer. The other dialogs return 0.
class ScriptedCalcAngle : public lumivex::ShiftDialogHost {
public:
    std::int64_t result = 1;
    lumivex::CalcAngleValues seen, answer;
    std::int64_t CalcAngle(lumivex::CalcAngleValues& v) override {
        // Copied before the answer overwrites the values, so a test can check what the dialog
        // would have shown.
        seen = v;
        // Only a result of 1 hands the answer back; with any other result the caller's values stay
        // as they were.
        if (result == 1) v = answer;
        return result;
    }
    std::int64_t Shift(lumivex::ShiftMotionValues&) override { return 0; }
    std::int64_t ShiftMotion(lumivex::ShiftMotionValues&) override { return 0; }
    std::int64_t ShiftObject(lumivex::ShiftObjectValues&) override { return 0; }
};

TEST_F(CameraLists, DialogTakesItsValuesOnlyOnOk) {
    ScriptedCalcAngle host;
    lumivex::SetShiftDialogHost(&host);
    CPrcOptics optics;
    // The last two values choose maker 1 and camera 0, the NX-1. Its listed pixel size is 5, so
    // the 4.5 expected below can only come from the entered size.
    host.answer = {1, 800.0, 4.5, 4.6, 1, 0};
    ASSERT_EQ(optics.Dialog(), 1);
    EXPECT_EQ(host.seen.focalLength, 1000.0);
    EXPECT_EQ(host.seen.pixelMode, 0);
    EXPECT_EQ(optics.GetFocLen(), 800.0);
    EXPECT_EQ(optics.GetCamera(), "NX-1");
    EXPECT_EQ(optics.GetPixelW(), 4.5);          // pixel mode: the entered size
    // A new object reads the registry, so it sees 800 only if the accepted dialog stored it.
    EXPECT_EQ(CPrcOptics().GetFocLen(), 800.0);  // saved

    // From here the dialog ends with a result other than OK. That result is passed on, and the
    // focal length stays 800.
    host.result = 2;
    host.answer.focalLength = 5;
    EXPECT_EQ(optics.Dialog(), 2);
    EXPECT_EQ(optics.GetFocLen(), 800.0);
    // The host is a local object, so it is unregistered before the test ends. Without a host the
    // dialog cannot run and gives 0.
    lumivex::SetShiftDialogHost(nullptr);
    EXPECT_EQ(optics.Dialog(), 0);
}

}  // namespace
