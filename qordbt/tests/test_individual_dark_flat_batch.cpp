/*
 * Tests a batch that corrects each image with the dark and flat frames named in its own table row:
 * image in column 0, dark in 1, flat in 2, output in 3. One test stores the dark and flat cells in
 * the registry and reads them back. The others fill the table, call CheckValue, Run or both, and
 * look at the prompts, files and documents that result. Corrected pixels are compared by a Python
 * script with images corrected one operation at a time. A scripted prompter answers the questions,
 * so its answers must be queued in the order the questions come.
 */
#include "ChildProcess.h"
#include "DialogFakes.h"
#include "ImageTestSupport.h"
#include "TestSupport.h"
#include "qordbt/BatchText.h"
#include "qordbt/IndividualDarkFlatBatch.h"

#include "qordcm/QorDoc.h"
#include "qorimg/ZylImage.h"
#include "qorios/ReadParam.h"
#include "qorios/ZylImageIO.h"
#include "qorreg/Registry.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>

namespace {

namespace fs = std::filesystem;
using namespace lumivex::bt;
using lumivex::CRegistry;

// The images and batches here share one manager; the static is built on the first call and kept
// until the process ends.
std::shared_ptr<CVmManager> Manager() {
    static auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::PerPlane);
    return manager;
}

constexpr const char* kTestSection = "Dialog\\IndividualTableTest";

// Keeps the image it is given and notes whether it was closed, so a test can tell closed documents
// from open ones.
class Doc : public dcmtest::FakeDoc {
public:
    ImagePtr image;
    bool closed = false;
    ImagePtr GetImage() override { return image; }
    void SetImage(const ImagePtr& i) override { image = i; }
    void OnCloseDocument() override { closed = true; }
};

using Factory = dcmtest::FakeDocFactory<Doc>;

// A message of the string table with its path argument.
std::string Text(int id, const std::string& path = {}) {
    std::string text = LoadString(id);
    // Only the first %s is replaced. A message without one comes back unchanged, so a path may be
    // passed for either kind.
    if (const auto at = text.find("%s"); at != std::string::npos) text.replace(at, 2, path);
    return text;
}

TEST(IndividualTableTest, DarkAndFlatCellsPersistUpToTheCap) {
    (void)CRegistry::RemoveRegKey(kTestSection);
    CellTable t;
    t.InsertString(0, 0, "/img/a.fts");
    t.InsertString(0, 1, "/d/a dark.fts");
    t.InsertString(1, 2, "/f/b flat.fts");
    t.InsertString(3, 1, "/d/d.fts");
    t.InsertString(1000, 1, "/d/far.fts");  // beyond three digits: not stored
    // The last argument picks the direction: 1 stores the cells, 0 reads them back into the table.
    RegDarkFlat(t, kTestSection, "DarkFlat", 1);
    std::string v;
    // Entries are numbered in row order: (0,1) is 000, (1,2) is 001 and (3,1) is 002. A value is
    // three digits of row, three of column, then the path, so row 1, column 2 begins with 001002.
    ASSERT_EQ(CRegistry::Read(kTestSection, "DarkFlat001", std::string(), v), 1);
    EXPECT_EQ(v, "001002/f/b flat.fts");
    CellTable back;
    RegDarkFlat(back, kTestSection, "DarkFlat", 0);
    EXPECT_EQ(back.GetString(0, 1), "/d/a dark.fts");
    EXPECT_EQ(back.GetString(1, 2), "/f/b flat.fts");
    EXPECT_EQ(back.GetString(3, 1), "/d/d.fts");
    EXPECT_EQ(back.GetString(0, 0), "");  // images and outputs start empty
    // The highest row read back is 3, which makes four rows with row 2 empty. Had row 1000 been
    // stored, the count would be 1001.
    EXPECT_EQ(back.GetCount(), 4);

    // A stored value that does not parse is skipped, not misread.
    (void)CRegistry::Write(kTestSection, "DarkFlat001", std::string("00x002/bad.fts"));
    // Entry 002 must still arrive, so one bad entry does not end the reading.
    CellTable skipped;
    RegDarkFlat(skipped, kTestSection, "DarkFlat", 0);
    EXPECT_EQ(skipped.GetString(1, 2), "");
    EXPECT_EQ(skipped.GetString(3, 1), "/d/d.fts");

    // 1200 cells: the first 999 are kept and read back, numbered 000 to 998.
    CellTable many;
    for (int r = 0; r < 600; ++r) {
        many.InsertString(r, 1, "/d/" + std::to_string(r) + ".fts");
        many.InsertString(r, 2, "/f/" + std::to_string(r) + ".fts");
    }
    (void)CRegistry::RemoveRegKey(kTestSection);
    // With two cells to a row, entry n belongs to row n / 2, the dark on even numbers and the flat
    // on odd ones. Entry 998 is therefore row 499, column 1, and the flat of row 499 would have
    // been entry 999.
    RegDarkFlat(many, kTestSection, "DarkFlat", 1);
    ASSERT_EQ(CRegistry::Read(kTestSection, "DarkFlat998", std::string(), v), 1);
    EXPECT_EQ(v, "499001/d/499.fts");
    // Cleared so that the text left from entry 998 is not taken for a value of entry 999.
    v.clear();
    (void)CRegistry::Read(kTestSection, "DarkFlat999", std::string(), v);
    EXPECT_EQ(v, "");
    CellTable capped;
    RegDarkFlat(capped, kTestSection, "DarkFlat", 0);
    EXPECT_EQ(capped.GetString(499, 1), "/d/499.fts");
    EXPECT_EQ(capped.GetString(499, 2), "");
    EXPECT_EQ(capped.GetCount(), 500);
    (void)CRegistry::RemoveRegKey(kTestSection);
}

// GoogleTest builds the fixture anew for each test, so each one starts with an empty table and
// freshly made frames. SetUp chooses saving without opening and accepts the settings of every
// frame; a test that needs something else overrides this afterwards.
class IndividualRun : public ::testing::Test {
protected:
    void SetUp() override {
        const auto r = lumivex::test::RunChild(
            {LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qordbt/tests/batch_frame_files.py", "frames", dir.string()});
        ASSERT_EQ(r.exit_code, 0) << r.out;
        fs::create_directories(dir / "expected");
        // A result of 1 accepts the settings for a frame, 0 cancels them.
        batch.Frame().SetRawSetting([](const std::string&) { return 1; });
        batch.m_nMethod = IndividualDarkFlatBatch::kSaveOnly;
        batch.m_bProtect = 0;
    }
    std::string P(const char* name) const { return (dir / name).string(); }
    // A failed read is recorded by EXPECT and the image object is returned all the same, so the
    // result is never null and the test goes on.
    std::shared_ptr<CZylImage> Read(const std::string& path) {
        auto image = std::make_shared<CZylImage>();
        CReadParam param;
        param.SetFileTypeDefaulted(path);
        int autoLevel = 0;
        EXPECT_EQ(CZylImageIO::ReadFile(Manager(), image.get(), path, &param, DataTypeReal32, &autoLevel, 0, 0), 1);
        return image;
    }
    // The steps follow the two paths as extra arguments. Callers name dark_calibration when a dark
    // was applied and pass nothing when only a flat was. The exit code of the script decides, and
    // its output is shown on failure.
    bool Equal(const std::string& result, const std::string& expected, std::vector<std::string> steps) {
        std::vector<std::string> args{LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qordbt/tests/batch_frame_files.py", "equal",
                                      result, expected};
        args.insert(args.end(), steps.begin(), steps.end());
        const auto r = lumivex::test::RunChild(args);
        EXPECT_EQ(r.exit_code, 0) << r.out;
        return r.exit_code == 0;
    }
    fs::path dir = lumivex::test::MakeTempDir("indbatch");
    IndividualDarkFlatBatch batch{Manager()};
};

TEST_F(IndividualRun, EachRowEqualsTheSingleImageOperationsOfItsOwnFrames) {
    CellTable& t = batch.Table();
    t.InsertString(0, 0, P("a.fts"));
    t.InsertString(0, 1, P("dark.fts"));
    t.InsertString(0, 2, P("flat.fts"));
    t.InsertString(0, 3, P("out/a.fts"));
    t.InsertString(1, 0, P("b.fts"));
    t.InsertString(1, 1, P("small.fts"));  // another size: no dark, still the flat
    t.InsertString(1, 2, P("flat.fts"));
    t.InsertString(1, 3, P("out/b.fts"));
    // The queued Yes is used up by the folder question in CheckValue; the size message during Run
    // gets the fallback answer IDOK.
    dcmtest::Prompter prompter({lumivex::IDYES}, lumivex::IDOK);
    ASSERT_TRUE(batch.CheckValue());  // creates out/ after the question
    ASSERT_TRUE(batch.Run());
    ASSERT_EQ(prompter.texts.size(), 2u);
    EXPECT_EQ(prompter.texts[1], LoadString(IDS_DARK_SIZE_DIFFERS));
    // The expected image is built with the dark before the flat, the order the batch result has to
    // match.
    auto a = Read(P("a.fts"));
    a->DarkClbrtn(Read(P("dark.fts")).get(), 0, 0);
    a->FlatClbrtn(Read(P("flat.fts")).get(), nullptr, nullptr, 0);
    ASSERT_EQ(CZylImageIO::WriteImageFile(a.get(), (dir / "expected/a.fts").string(), 0), 1);
    // The dark of row 1 was dropped for its size, so the flat alone is expected.
    auto b = Read(P("b.fts"));
    b->FlatClbrtn(Read(P("flat.fts")).get(), nullptr, nullptr, 0);
    ASSERT_EQ(CZylImageIO::WriteImageFile(b.get(), (dir / "expected/b.fts").string(), 0), 1);
    EXPECT_TRUE(Equal(P("out/a.fts"), (dir / "expected/a.fts").string(), {"dark_calibration"}));
    EXPECT_TRUE(Equal(P("out/b.fts"), (dir / "expected/b.fts").string(), {}));
}

// The blocks share one table and build on each other: each changes the cell that stopped the check
// before it, so they cannot be reordered freely.
TEST_F(IndividualRun, ChecksBeforeARun) {
    CellTable& t = batch.Table();
    t.InsertString(0, 0, P("a.fts"));
    t.InsertString(0, 1, P("nothere.fts"));
    {
        dcmtest::Prompter prompter;
        EXPECT_FALSE(batch.CheckValue());
        ASSERT_EQ(prompter.texts.size(), 1u);
        // The path is looked for together with its line end, which shows that the whole name is
        // listed and not just the start of a longer one.
        EXPECT_NE(prompter.texts[0].find(P("nothere.fts") + "\n"), std::string::npos);
    }
    t.InsertString(0, 1, "");
    {
        // Column 3 defaulted to the source, which exists.
        dcmtest::Prompter prompter({lumivex::IDNO});
        EXPECT_FALSE(batch.CheckValue());
        ASSERT_EQ(prompter.texts.size(), 1u);
        // Searching backwards from position 0 can match only at the very start, so this tests the
        // opening of the message and leaves the file list after it open.
        EXPECT_EQ(prompter.texts[0].rfind("以下のファイルが既に存在します。", 0), 0u);
    }
    // The answers are Yes, then No. The name in the table has become a.fts although the check
    // fails, while the output folder is not created.
    t.InsertString(0, 3, P("out/a.nef"));
    {
        dcmtest::Prompter prompter({lumivex::IDYES, lumivex::IDNO});
        EXPECT_FALSE(batch.CheckValue());
        EXPECT_EQ(t.GetString(0, 3), P("out/a.fts"));
        EXPECT_FALSE(fs::exists(dir / "out"));
    }
    // With opening only, no output is checked: the same table passes without a question even
    // though its output folder is still missing.
    batch.m_nMethod = IndividualDarkFlatBatch::kOpenOnly;
    dcmtest::Prompter prompter;
    EXPECT_TRUE(batch.CheckValue());
    EXPECT_TRUE(prompter.texts.empty());
}

// Two rows saving to one new file: the run is refused before anything is
// written, the file named once; distinct outputs go on.
TEST_F(IndividualRun, RowsNamingOneOutputAreRefused) {
    CellTable& t = batch.Table();
    t.InsertString(0, 0, P("a.fts"));
    t.InsertString(0, 1, P("dark.fts"));
    t.InsertString(0, 3, P("same.fits"));
    t.InsertString(1, 0, P("b.fts"));
    t.InsertString(1, 1, P("dark.fts"));
    // The detour through sub/.. leads to the file row 0 names, so comparing the two spellings as
    // text would miss the clash.
    t.InsertString(1, 3, (dir / "sub" / ".." / "same.fits").string());
    std::string refusal = kSameOutputText;
    refusal.replace(refusal.find("%s"), 2, P("same.fits") + "\n");
    {
        // A Yes is queued, yet the refusal must be the only text shown.
        dcmtest::Prompter prompter({lumivex::IDYES});
        EXPECT_FALSE(batch.CheckValue());
        EXPECT_EQ(prompter.texts, std::vector<std::string>{refusal});
        EXPECT_FALSE(fs::exists(dir / "same.fits"));
        EXPECT_FALSE(fs::exists(dir / "sub"));  // no folder made for a refused run
    }
    // A row without an output name writes over its own image.
    t.InsertString(1, 3, "");
    // Row 1 falls back to b.fts, which row 0 now names outright, so a written name clashes with an
    // implied one.
    t.InsertString(0, 3, P("b.fts"));
    {
        dcmtest::Prompter prompter({lumivex::IDYES});
        EXPECT_FALSE(batch.CheckValue());
        refusal = kSameOutputText;
        refusal.replace(refusal.find("%s"), 2, P("b.fts") + "\n");
        EXPECT_EQ(prompter.texts, std::vector<std::string>{refusal});
    }
    // The outputs are now same.fits and b.fts. They differ, so the check passes once overwriting
    // b.fts is agreed to.
    t.InsertString(0, 3, P("same.fits"));
    dcmtest::Prompter prompter({lumivex::IDYES});
    EXPECT_TRUE(batch.CheckValue());
}

TEST_F(IndividualRun, CancelledFrameSettingsLeaveOutOnlyThatCorrection) {
    CellTable& t = batch.Table();
    t.InsertString(0, 0, P("a.fts"));
    t.InsertString(0, 1, P("dark.fts"));  // its settings cancelled
    t.InsertString(0, 2, P("flat.fts"));
    t.InsertString(0, 3, P("out/a.fts"));
    t.InsertString(1, 0, P("b.fts"));
    t.InsertString(1, 1, P("libdark.fts"));
    t.InsertString(1, 2, P("flatdark.fts"));  // its settings cancelled
    t.InsertString(1, 3, P("out/b.fts"));
    // Run is called without CheckValue, which would otherwise have created this folder.
    fs::create_directories(dir / "out");
    batch.Frame().SetRawSetting(
        [this](const std::string& path) { return path == P("dark.fts") || path == P("flatdark.fts") ? 0 : 1; });
    dcmtest::Prompter prompter;
    ASSERT_TRUE(batch.Run());
    // A cancelled correction sets the error mark but does not end the run, so Run still returns
    // true.
    EXPECT_EQ(batch.m_bError, 1);
    // Each message names the image of the row, not the frame whose settings were cancelled.
    EXPECT_EQ(prompter.texts, (std::vector<std::string>{Text(IDS_DARK_SETTINGS_CANCELLED, P("a.fts")),
                                                        Text(IDS_FLAT_SETTINGS_CANCELLED, P("b.fts"))}));
    auto a = Read(P("a.fts"));
    a->FlatClbrtn(Read(P("flat.fts")).get(), nullptr, nullptr, 0);
    ASSERT_EQ(CZylImageIO::WriteImageFile(a.get(), (dir / "expected/a.fts").string(), 0), 1);
    auto b = Read(P("b.fts"));
    b->DarkClbrtn(Read(P("libdark.fts")).get(), 0, 0);
    ASSERT_EQ(CZylImageIO::WriteImageFile(b.get(), (dir / "expected/b.fts").string(), 0), 1);
    EXPECT_TRUE(Equal(P("out/a.fts"), (dir / "expected/a.fts").string(), {}));
    EXPECT_TRUE(Equal(P("out/b.fts"), (dir / "expected/b.fts").string(), {"dark_calibration"}));
}

// The question that closes the documents a run opened comes only when the
// run ends early, and only its Yes closes them.
TEST_F(IndividualRun, DocumentsOpenedByAnEndedRunMayBeClosed) {
    // In the first case the abort ends the run after a.fts, and Yes closes its document. In the
    // second, No to going on after b.fts ends the run, and No again leaves the document open. In
    // the third, Yes goes on to small.fts, so the run completes and the closing question is not
    // asked.
    struct Case {
        int method;
        bool abortAfterFirst;
        std::deque<int> answers;
        std::vector<int> asked;
        bool completed, closed;
    } cases[] = {
        {IndividualDarkFlatBatch::kSaveAndOpen, true, {lumivex::IDYES}, {IDS_CLOSE_OPENED}, false, true},
        {IndividualDarkFlatBatch::kOpenOnly,
         false,
         {lumivex::IDNO, lumivex::IDNO},
         {IDS_RAW_CANCELLED_GO_ON, IDS_CLOSE_OPENED},
         false,
         false},
        {IndividualDarkFlatBatch::kOpenOnly, false, {lumivex::IDYES}, {IDS_RAW_CANCELLED_GO_ON}, true, false},
    };
    fs::create_directories(dir / "out");
    for (const auto& c : cases) {
        // Removed so that the existence check at the end of the pass sees only what this case
        // wrote.
        fs::remove(dir / "out/a.fts");
        Factory factory;
        CQorDoc::SetDocumentFactory(&factory);
        // A batch of its own keeps the table, the opened documents and an abort request from
        // reaching the next case.
        IndividualDarkFlatBatch run(Manager());
        run.m_nMethod = c.method;
        CellTable& t = run.Table();
        for (int r = 0; r < 3; ++r) {
            const char* name[] = {"a.fts", "b.fts", "small.fts"};
            t.InsertString(r, 0, P(name[r]));
            t.InsertString(r, 3, (dir / "out" / name[r]).string());
        }
        // Without an abort the second row's settings are cancelled.
        run.Frame().SetRawSetting([&](const std::string& path) { return c.abortAfterFirst || path != P("b.fts"); });
        if (c.abortAfterFirst) run.Frame().SetEventPump([&] { run.Frame().RequestAbort(); });
        dcmtest::Prompter prompter(c.answers, lumivex::IDOK);
        EXPECT_EQ(run.Run(), c.completed) << c.method;
        std::vector<std::string> expected;
        for (int id : c.asked) expected.push_back(Text(id, P("b.fts")));
        EXPECT_EQ(prompter.texts, expected) << c.method;
        // A completed run has skipped b.fts and opened a.fts and small.fts, hence two documents;
        // an ended one got no further than a.fts.
        ASSERT_EQ(factory.docs.size(), c.completed ? 2u : 1u) << c.method;
        for (const auto& d : factory.docs) EXPECT_EQ(d->closed, c.closed) << c.method;
        EXPECT_EQ(fs::exists(dir / "out/a.fts"), c.method == IndividualDarkFlatBatch::kSaveAndOpen);
        // The registered factory is a local of this pass, so it is withdrawn before it goes out of
        // scope.
        CQorDoc::SetDocumentFactory(nullptr);
    }
}

}  // namespace

// A row without an output goes back over its source: a 16-bit TIFF keeps
// its type and values whatever the stored save options say (numpy's
// mirror of its samples after no correction is the file itself again); a
// source that loses part of itself (a PNG's transparency) is named in one
// question before the run, No the default, and No writes nothing.
TEST_F(IndividualRun, ARowOverItsSourceKeepsItsFormatAndWhatItLosesIsAsked) {
    (void)CRegistry::RemoveRegKey("IO");  // the stored options at their defaults
    for (const auto& [kind, name] : {std::pair{"grey16", "g.tif"}, std::pair{"greyalpha", "t.png"}}) {
        const auto r = lumivex::test::RunChild(
            {LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qorios/tests/save_back_files.py", "make", kind, P(name)});
        ASSERT_EQ(r.exit_code, 0) << r.out;
    }
    CellTable& t = batch.Table();
    t.InsertString(0, 0, P("g.tif"));
    t.InsertString(1, 0, P("t.png"));
    // The bytes before the run are the reference for both outcomes: the PNG must stay identical,
    // the TIFF must be rewritten.
    const std::string tiff = lumivex::test::ReadBytes(P("g.tif")), png = lumivex::test::ReadBytes(P("t.png"));
    {
        // Yes to the outputs that exist (the sources), No to the loss.
        dcmtest::Prompter prompter({lumivex::IDYES, lumivex::IDNO});
        EXPECT_FALSE(batch.CheckValue());
        ASSERT_EQ(prompter.texts.size(), 2u);
        const std::string& loss = prompter.texts[1];
        EXPECT_NE(loss.find(P("t.png") + "\n・透明度 (アルファチャンネル)"), std::string::npos) << loss;
        EXPECT_EQ(loss.find("g.tif"), std::string::npos) << loss;
        // The mask keeps the button set and the default button and drops the icon bits between
        // them, so 0x104 is expected whichever icon is shown.
        EXPECT_EQ(prompter.types[1] & 0xF0Fu, unsigned(lumivex::MB_YESNO | lumivex::MB_DEFBUTTON2));
    }
    EXPECT_EQ(lumivex::test::ReadBytes(P("t.png")), png);
    // Emptying both cells takes the PNG out of the run, so nothing is left that would lose a part.
    t.InsertString(1, 0, "");
    t.InsertString(1, 3, "");
    dcmtest::Prompter prompter({}, lumivex::IDYES);
    ASSERT_TRUE(batch.CheckValue());
    ASSERT_TRUE(batch.Run());
    EXPECT_EQ(prompter.texts.size(), 1u) << "only the outputs that exist: " << prompter.texts.back();
    // Written again (not left alone), and the same samples in the same type.
    EXPECT_NE(lumivex::test::ReadBytes(P("g.tif")), tiff);
    // Reversing the columns of the stored mirror gives the original samples. The type is compared
    // separately because equal values in another type would also pass array_equal.
    const auto r = lumivex::test::RunChild(
        {LUMIVEX_PYTHON, "-c",
         "import sys\nimport numpy as np\nimport tifffile\n"
         "saved, mirror = tifffile.imread(sys.argv[1]), np.load(sys.argv[1] + '.npy')\n"
         "sys.exit(0 if saved.dtype == mirror.dtype and np.array_equal(saved, mirror[:, ::-1]) else str(saved))",
         P("g.tif")});
    EXPECT_EQ(r.exit_code, 0) << r.out;
}
