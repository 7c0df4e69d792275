// The calibration libraries' dialog models over real libraries on
// temporary list files: control states by selection, moves, deletes with
// scripted answers, spins, validation texts, refused commas, files added
// with the header data of astropy-written frames, select and manage modes,
// and the written lists read back by the libraries.
#include "qorthm/LibraryDialogModels.h"

#include "ChildProcess.h"
#include "ImageTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace fs = std::filesystem;
using namespace lumivex;

namespace {

// Three darks and a flat with the cards the header reader takes, and a
// file whose name the list file cannot hold.
const char* kMakeFrames = R"PY(
import sys, numpy as np
from astropy.io import fits
d = sys.argv[1]
def put(name, cards, shape=(6, 9)):
    h = fits.Header()
    for k, v in cards: h[k] = v
    fits.PrimaryHDU(np.zeros(shape, np.float32), h).writeto(d + '/' + name, overwrite=True)
put('d60.fts', [('INSTRUME', 'ST-8'), ('EXPTIME', 60.0), ('CCD-TEMP', -10.5)])
put('d120.fts', [('INSTRUME', 'ST-8'), ('EXPTIME', 120.0), ('CCD-TEMP', -20.0)])
put('flat.fts', [('INSTRUME', 'ST-10'), ('EXPTIME', 2.5), ('CCD-TEMP', 5.0)], (4, 7))
put('a,b.fts', [('INSTRUME', 'ST-8'), ('EXPTIME', 1.0)])
)PY";

// Stands in for the message boxes: it answers questions from a prepared list and keeps the texts
// for the tests to compare.
struct Script {
    std::vector<bool> answers;  // the confirmations' answers, in order
    std::vector<std::string> asked, told;
    // Both functions capture this, so the script has to outlive the asker made from it. Passing
    // Script{}.Asker() straight to a call is fine, since the temporary lasts until the call has
    // finished.
    LibraryAsker Asker() {
        return {[this](const std::string& t) {
                    asked.push_back(t);
                    // A question beyond the prepared answers gets false, so an unexpected
                    // confirmation is declined and nothing is deleted by it.
                    const bool a = answers.empty() ? false : answers.front();
                    if (!answers.empty()) answers.erase(answers.begin());
                    return a;
                },
                [this](const std::string& t) { told.push_back(t); }};
    }
};

CDarkItem Dark(const std::string& path, double e, double t) {
    CDarkItem d;
    d.strFilePath = path;
    d.strModel = "M";
    d.fExpTime = e;
    d.fCoolTemp = t;
    return d;
}

class LibraryDialogs : public ::testing::Test {
protected:
    // Every test gets its own folder, so a list file written by one is not found by another.
    void SetUp() override {
        dir = lumivex::test::MakeTempDir("libdlg");
        manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::FixedSize);
    }
    std::string Path(const char* name) const { return (dir / name).string(); }
    void MakeFrames() const {
        // A fatal assertion in a helper returns from the helper alone; the calling test carries on
        // and fails later at its own checks.
        ASSERT_EQ(lumivex::test::RunChild({LUMIVEX_PYTHON, "-c", kMakeFrames, dir.string()}).exit_code, 0);
    }
    fs::path dir;
    std::shared_ptr<CVmManager> manager;
};

TEST_F(LibraryDialogs, DarkStatesMovesAndDeletes) {
    CPrcDarkLibrary lib(manager);
    for (int i = 0; i < 4; ++i) {
        const CDarkItem d = Dark("/f" + std::to_string(i), i, 0);
        (void)lib.Add(&d);
    }
    lib.bInterpolate = 0;
    // The model works directly on the library: moves and deletes show in lib at once, whereas the
    // settings are held in the model until Ok.
    DarkLibraryModel m(lib);
    using S = DarkLibraryModel::States;
    struct Case {
        std::vector<std::int64_t> sel;
        S want;  // edit, del, up, down, deleteAll, interpolation
    } cases[] = {
        {{}, {false, false, false, false, true, false}},    {{0}, {true, true, false, true, true, false}},
        {{2}, {true, true, true, true, true, false}},       {{3}, {true, true, true, false, true, false}},
        {{1, 2}, {false, true, false, false, true, false}},
    };
    // Edit needs exactly one selected entry and delete at least one. Up and down need a single
    // entry that is not already at that end, and delete all depends on the library having entries,
    // not on the selection.
    for (const auto& c : cases) {
        m.SetSelection(c.sel);
        EXPECT_EQ(m.GetStates(), c.want) << c.sel.size();
    }
    m.bInterpolate = 1;
    // This state follows the model's own setting; the library's is still 0.
    EXPECT_TRUE(m.GetStates().interpolation);

    // Up on the first entry reports TRUE, moves nothing and keeps it.
    m.SetSelection({0});
    EXPECT_TRUE(m.Up());
    EXPECT_EQ(m.Selection(), (std::vector<std::int64_t>{0}));
    EXPECT_EQ(lib.GetAt(0).strFilePath, "/f0");
    m.SetSelection({2});
    EXPECT_TRUE(m.Up());
    // The entry moves from 2 to 1 and the selection goes with it, so the Down that follows acts on
    // the same entry and restores the order.
    EXPECT_EQ(lib.GetAt(1).strFilePath, "/f2");
    EXPECT_EQ(m.Selection(), (std::vector<std::int64_t>{1}));
    EXPECT_TRUE(m.Down());
    EXPECT_EQ(lib.GetAt(2).strFilePath, "/f2");
    m.SetSelection({3});
    // Down on the last entry reports false, unlike Up on the first, so the two results cannot be
    // read the same way.
    EXPECT_FALSE(m.Down());

    // Delete asks 6120; Cancel keeps everything.
    Script no{{false}};
    m.SetSelection({0, 2});
    // The selection also survives the refusal: the next Delete uses it without setting it again.
    EXPECT_FALSE(m.Delete(no.Asker()));
    EXPECT_EQ(no.asked, (std::vector<std::string>{"選択したダークフレームをリストから削除します。"}));
    EXPECT_EQ(lib.GetSize(), 4);
    // Two answers, because the same script also confirms the second deletion further down.
    Script yes{{true, true}};
    EXPECT_TRUE(m.Delete(yes.Asker()));
    ASSERT_EQ(lib.GetSize(), 2);
    // Entries 0 and 2 are gone, f1 and f3 remain. The indices mean positions before the deletion;
    // removing entry 0 must not turn index 2 into f3.
    EXPECT_EQ(lib.GetAt(0).strFilePath, "/f1");
    EXPECT_EQ(lib.GetAt(1).strFilePath, "/f3");
    EXPECT_EQ(m.Selection(), (std::vector<std::int64_t>{0}));
    // The selected last entry deleted: the new last one is selected and
    // the controls follow it.
    m.SetSelection({1});
    EXPECT_TRUE(m.Delete(yes.Asker()));
    EXPECT_EQ(m.Selection(), (std::vector<std::int64_t>{0}));
    EXPECT_TRUE(m.GetStates().edit);
    // Delete all asks 6119; nothing is asked for an empty library.
    Script all{{true}};
    EXPECT_TRUE(m.DeleteAll(all.Asker()));
    EXPECT_EQ(all.asked, (std::vector<std::string>{"ダークライブラリからすべてのファイルを削除します。"}));
    EXPECT_EQ(lib.GetSize(), 0);
    EXPECT_TRUE(m.Selection().empty());
    Script none;
    EXPECT_FALSE(m.DeleteAll(none.Asker()));
    EXPECT_TRUE(none.asked.empty());
}

TEST_F(LibraryDialogs, DarkSpinsValidationAndOk) {
    CPrcDarkLibrary lib(manager);
    lib.fExpTimeRange = 5;
    lib.fCoolingTempRange = 1;
    lib.fNoiseTwiceTemp = 7;
    DarkLibraryModel m(lib);
    struct Case {
        int spin, delta;
        bool shift;
        double exp, temp, noise;
    } cases[] = {
        {1312, -1, false, 6, 1, 7},    {1312, 1, false, 5, 1, 7},   {1312, -1, true, 15, 1, 7},
        {1317, -1, false, 15, 1.1, 7}, {1317, 1, true, 15, 0.1, 7}, {1324, -1, true, 15, 0.1, 8},
        {1312, -1, true, 25, 0.1, 8},
    };
    // The cases build on each other, each starting from the values the last one left. A negative
    // delta raises the value. The exposure goes in steps of 1, or 10 with shift: 5, 6, 5, 15 and,
    // in the last case, 25. The temperature goes in steps of 0.1, or 1 with shift, and the noise
    // value moves by 1 with shift.
    for (const auto& c : cases) {
        m.Spin(c.spin, c.delta, c.shift);
        EXPECT_NEAR(m.fExpTimeRange, c.exp, 1e-9) << c.spin;
        EXPECT_NEAR(m.fCoolingTempRange, c.temp, 1e-9) << c.spin;
        EXPECT_NEAR(m.fNoiseTwiceTemp, c.noise, 1e-9) << c.spin;
    }
    // The clamps.
    for (int i = 0; i < 20; ++i) m.Spin(1312, -1, true);
    EXPECT_EQ(m.fExpTimeRange, 100.0);
    for (int i = 0; i < 20; ++i) m.Spin(1317, 1, true);
    // Twenty steps of 1 down from 0.1 would give a negative range; the value stops at 0.
    EXPECT_EQ(m.fCoolingTempRange, 0.0);
    for (int i = 0; i < 200; ++i) m.Spin(1324, 1, true);
    EXPECT_DOUBLE_EQ(m.fNoiseTwiceTemp, 0.1);

    struct Bad {
        double exp, temp, noise;
        const char* text;
    } bad[] = {
        {150, 1, 7, "露出時間の範囲には、0から100までの値を入力してください。"},
        {5, 10.5, 7, "冷却温度の範囲には、0.0から10.0までの値を入力してください。"},
        {5, 1, 0.05, "ノイズが2倍になる温度には、0.1から100.0までの値を入力してください。"},
        {std::nan(""), 1, 7, "露出時間の範囲には、0から100までの値を入力してください。"},
    };
    for (const auto& b : bad) {
        m.fExpTimeRange = b.exp;
        m.fCoolingTempRange = b.temp;
        m.fNoiseTwiceTemp = b.noise;
        Script s;
        EXPECT_FALSE(m.Ok(s.Asker()));
        EXPECT_EQ(s.told, (std::vector<std::string>{b.text}));
        // A refused Ok leaves the library's setting as it was.
        EXPECT_EQ(lib.fExpTimeRange, 5.0);
    }
    m.fExpTimeRange = 12;
    m.fCoolingTempRange = 2.5;
    m.fNoiseTwiceTemp = 6;
    m.bInterpolate = 1;
    Script s;
    EXPECT_TRUE(m.Ok(s.Asker()));
    EXPECT_TRUE(s.told.empty());
    // Ok is the point where the settings pass from the model to the library, the interpolation
    // switch included.
    EXPECT_EQ(lib.fExpTimeRange, 12.0);
    EXPECT_EQ(lib.fCoolingTempRange, 2.5);
    EXPECT_EQ(lib.fNoiseTwiceTemp, 6.0);
    EXPECT_EQ(lib.bInterpolate, 1);
}

TEST_F(LibraryDialogs, DarkEditEntry) {
    CDarkItem unknown = Dark("/data/darks/a.fts", CPrcDarkLibrary::kUnknown, CPrcDarkLibrary::kUnknown);
    DarkLibraryEditModel e(unknown);
    EXPECT_EQ(e.strFolder, "/data/darks");
    EXPECT_EQ(e.strFileName, "a.fts");
    // The dialog shows unknown values as 0.
    EXPECT_EQ(e.fExpTime, 0.0);
    EXPECT_EQ(e.fCoolTemp, 0.0);
    e.Spin(1408, 1, true);
    EXPECT_DOUBLE_EQ(e.fCoolTemp, -1.0);
    e.Spin(1405, -1, false);
    EXPECT_EQ(e.fExpTime, 1.0);
    // From -1 degree, 120 steps of 1 would end at -121; the spin stops at -100, the lower limit
    // that Ok also checks.
    for (int i = 0; i < 120; ++i) e.Spin(1408, 1, true);
    EXPECT_EQ(e.fCoolTemp, -100.0);
    e.fCoolTemp = 0;
    e.fExpTime = 0;
    ASSERT_TRUE(e.Ok(Script{}.Asker()));
    // Confirming the zeros shown for an unknown entry stores them, so the exposure is 0 from then
    // on and no longer kUnknown.
    EXPECT_EQ(unknown.fExpTime, 0.0);

    struct Bad {
        std::string file, path, model;
        double exp, temp;
        const char* text;
    } bad[] = {
        {"", "", "M", 1, 0, "ファイル名が指定されていません。"},
        {"a", "/a", "M", 10001, 0, "露出時間には、0から10000までの値を入力してください。"},
        {"a", "/a", "M", 1, -100.5, "冷却温度には、-100.0から100.0までの値を入力してください。"},
        {"a", "/x,y/a", "M", 1, 0, "ファイル名にカンマ(,)や改行を含めることはできません。"},
        {"a", "/a", "ST\n8", 1, 0, "機種名にカンマ(,)や改行を含めることはできません。"},
    };
    for (const auto& b : bad) {
        // The model refers to this item and writes to it only when Ok succeeds; the path /keep
        // shows that a refused Ok changed nothing.
        CDarkItem item = Dark("/keep", 3, 4);
        DarkLibraryEditModel m(item);
        m.strFileName = b.file;
        // Name and path are separate fields of the model, so both are set. The row with the comma
        // has it in the folder, which shows that the whole path is checked.
        m.strFilePath = b.path;
        m.strModel = b.model;
        m.fExpTime = b.exp;
        m.fCoolTemp = b.temp;
        Script s;
        EXPECT_FALSE(m.Ok(s.Asker()));
        EXPECT_EQ(s.told, (std::vector<std::string>{b.text}));
        EXPECT_EQ(item.strFilePath, "/keep");
    }
}

TEST_F(LibraryDialogs, DarkFilesAddedWithHeaderDataAndWritten) {
    MakeFrames();
    CPrcDarkLibrary lib(manager);
    lib.SetAppDataPath(dir.string() + "/");
    DarkLibraryModel m(lib);
    Script s;
    const auto refused = m.AddFiles(
        {Path("d60.fts"), Path("d120.fts"), Path("missing.fts"), Path("notes.xyz"), Path("a,b.fts"), Path("d60.fts")},
        s.Asker());
    // Files that do not exist or cannot be read as images are skipped without a message. The name
    // with the comma is reported, because the list file could not hold it.
    EXPECT_EQ(refused, (std::vector<std::string>{Path("a,b.fts")}));
    ASSERT_EQ(s.told.size(), 1u);
    EXPECT_NE(s.told[0].find(Path("a,b.fts")), std::string::npos);
    // d60, d120 and d60 again: the same path may be listed more than once. The last one added
    // becomes the selection.
    ASSERT_EQ(lib.GetSize(), 3);  // the duplicate too
    EXPECT_EQ(m.Selection(), (std::vector<std::int64_t>{2}));
    const CDarkItem d = lib.GetAt(1);
    EXPECT_EQ(d.strModel, "ST-8");
    EXPECT_EQ(d.nWidth, 9);
    EXPECT_EQ(d.nHeight, 6);
    EXPECT_EQ(d.fExpTime, 120.0);
    EXPECT_EQ(d.fCoolTemp, -20.0);

    // The edit dialog's file choice takes the header data.
    CDarkItem fresh;
    // The model starts from an empty item; SetFile fills in the model's fields, and Ok hands them
    // to fresh, which AddNew then puts at the end of the list.
    DarkLibraryEditModel e(fresh);
    e.SetFile(Path("d60.fts"));
    EXPECT_EQ(e.strFileName, "d60.fts");
    EXPECT_EQ(e.strModel, "ST-8");
    EXPECT_EQ(e.fExpTime, 60.0);
    EXPECT_EQ(e.fCoolTemp, -10.5);
    ASSERT_TRUE(e.Ok(s.Asker()));
    EXPECT_EQ(m.AddNew(fresh), 3);
    EXPECT_EQ(m.Selection(), (std::vector<std::int64_t>{3}));

    ASSERT_TRUE(lib.Write());
    ASSERT_TRUE(fs::exists(dir / "darklib.txt"));
    // A second library on the same folder has nothing but the written file to go by, so equal
    // entries show that the order and the values survive the round trip.
    CPrcDarkLibrary back(manager);
    back.SetAppDataPath(dir.string() + "/");
    ASSERT_TRUE(back.Read());
    ASSERT_EQ(back.GetSize(), 4);
    for (std::int64_t i = 0; i < 4; ++i) {
        EXPECT_EQ(back.GetAt(i).strFilePath, lib.GetAt(i).strFilePath);
        EXPECT_EQ(back.GetAt(i).fExpTime, lib.GetAt(i).fExpTime);
        EXPECT_EQ(back.GetAt(i).fCoolTemp, lib.GetAt(i).fCoolTemp);
    }
}

TEST_F(LibraryDialogs, FlatAndPixelMappingModes) {
    MakeFrames();
    CPrcFlatLibrary flat(manager);
    flat.SetAppDataPath(dir.string() + "/");
    PixelMappingLibraryModel m(flat, LibraryDialogConfig::Flat());
    EXPECT_EQ(m.Config().bSelectMode, 0);
    // In manage mode nothing is selected at the start; the select mode further down starts on
    // entry 0.
    EXPECT_EQ(m.Selection(), -1);
    Script s;
    using R = PixelMappingLibraryModel::AddResult;
    EXPECT_EQ(m.Add(Path("missing.fts"), "c", s.Asker()), R::Unreadable);
    EXPECT_EQ(m.Add(Path("flat.fts"), "first", s.Asker()), R::Added);
    EXPECT_EQ(m.Add(Path("d60.fts"), "second", s.Asker()), R::Added);
    EXPECT_EQ(m.Add(Path("d120.fts"), "third", s.Asker()), R::Added);
    // The comma is in the comment this time. The entry is not added, so the selection stays on the
    // third one. The missing file before it was reported through the result alone, without a
    // message.
    EXPECT_EQ(m.Add(Path("d60.fts"), "x,y", s.Asker()), R::Refused);
    EXPECT_EQ(s.told, (std::vector<std::string>{"コメントにカンマ(,)や改行を含めることはできません。"}));
    EXPECT_EQ(m.Selection(), 2);
    EXPECT_EQ(flat.GetAt(0).strModel, "ST-10");
    EXPECT_EQ(flat.GetAt(0).fExpTime, 2.5);
    // The frame was written with shape (4, 7), height first, so its width is 7.
    EXPECT_EQ(flat.GetAt(0).nWidth, 7);

    // Three entries, the second selected: up moves it to the top.
    m.SetSelection(1);
    EXPECT_TRUE(m.Up());
    EXPECT_EQ(m.Selection(), 0);
    EXPECT_EQ(flat.GetAt(0).strComment, "second");
    EXPECT_EQ(m.GetStates(), (PixelMappingLibraryModel::States{true, false, true, true}));
    // Deleting the selected last entry selects the new last one.
    m.SetSelection(2);
    Script yes{{true}};
    // After the move the order is second, first, third, so this removes the third, and the
    // selection falls back from 2 to 1.
    EXPECT_TRUE(m.Delete(yes.Asker()));
    EXPECT_EQ(yes.asked, (std::vector<std::string>{"選択したフラットフレームをリストから削除します。"}));
    EXPECT_EQ(m.Selection(), 1);
    // Manage mode: OK needs no selection.
    m.SetSelection(-1);
    EXPECT_TRUE(m.Ok(s.Asker()));
    EXPECT_TRUE(m.GetSelectedFilePath().empty());
    ASSERT_TRUE(flat.Write());
    CPrcFlatLibrary back(manager);
    back.SetAppDataPath(dir.string() + "/");
    ASSERT_TRUE(back.Read());
    ASSERT_EQ(back.GetSize(), 2);
    // The list is read back in the order the moves left, not the order of adding.
    EXPECT_EQ(back.GetAt(0).strComment, "second");
    EXPECT_EQ(back.GetAt(1).strFilePath, Path("flat.fts"));
    EXPECT_TRUE(fs::exists(dir / "Flatlib.txt"));

    // Select mode on the pixel-mapping library.
    CPrcPixelMappingLibrary pm(manager);
    // Both libraries share the folder but write to different files, so the flat list written above
    // does not turn up here.
    pm.SetAppDataPath(dir.string() + "/");
    {
        PixelMappingLibraryModel empty(pm, LibraryDialogConfig::PixelMapping());
        Script quiet;
        // With an empty library there is nothing to select, so Ok succeeds even in select mode and
        // gives an empty path.
        EXPECT_TRUE(empty.Ok(quiet.Asker()));
        EXPECT_TRUE(empty.GetSelectedFilePath().empty());
        EXPECT_TRUE(quiet.told.empty());
    }
    CLibraryItem a;
    a.strFilePath = Path("d60.fts");
    (void)pm.Add(&a);
    a.strFilePath = Path("d120.fts");
    (void)pm.Add(&a);
    PixelMappingLibraryModel p(pm, LibraryDialogConfig::PixelMapping());
    EXPECT_EQ(p.Config().strThumbSection, "Dialog\\PixelMappiongLibrary\\Thumbnail");
    EXPECT_EQ(p.Selection(), 0);
    p.SetSelection(-1);
    Script told;
    // Once there are entries, select mode insists on a selection, where manage mode accepted -1.
    EXPECT_FALSE(p.Ok(told.Asker()));
    EXPECT_EQ(told.told,
              (std::vector<std::string>{"リストの項目が選択されていません。\r\nリスト内の項目を選択してください。"}));
    p.SetSelection(1);
    EXPECT_TRUE(p.Ok(told.Asker()));
    EXPECT_EQ(p.GetSelectedFilePath(), Path("d120.fts"));
    Script all{{true}};
    EXPECT_TRUE(p.DeleteAll(all.Asker()));
    EXPECT_EQ(all.asked, (std::vector<std::string>{"ピクセルマッピングライブラリからすべてのファイルを削除します。"}));
    // An emptied library can still be written, and its list file is created.
    ASSERT_TRUE(pm.Write());
    EXPECT_TRUE(fs::exists(dir / "PixelMappinglib.txt"));
}

}  // namespace
