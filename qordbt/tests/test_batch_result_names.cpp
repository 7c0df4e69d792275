// The name a batch gives a result it opened and did not save, where no name
// beside the source can be had: a source whose name leaves no room for
// "-1", a folder that cannot be looked into. The search ends, and the result
// is named as a new image is, its first save asking for a file's name.
#include "ChildProcess.h"
#include "DialogFakes.h"
#include "ImageTestSupport.h"
#include "TestSupport.h"
#include "qordbt/BatchFrame.h"
#include "qordbt/CommonDarkFlatBatch.h"
#include "qordbt/IndividualDarkFlatBatch.h"

#include "qordcm/QorDoc.h"
#include "qorimg/ZylImage.h"
#include "qorios/ZylImageIO.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>

namespace {

namespace fs = std::filesystem;
using namespace lumivex::bt;

std::shared_ptr<CVmManager> Manager() {
    static auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::PerPlane);
    return manager;
}

class Doc : public dcmtest::FakeDoc {
public:
    ImagePtr image;
    std::string path;
    ImagePtr GetImage() override { return image; }
    void BeginFlowEdit(const ImagePtr& i, const ImagePtr&) override { image = i; }
    void SetImage(const ImagePtr& i) override { image = i; }
    std::string GetPathName() const override { return path; }
    void SetPathName(const std::string& p, bool) override {
        path = p;
        title = fs::path(p).filename().string();
    }
};

using Factory = dcmtest::FakeDocFactory<Doc>;

// A file name of exactly `bytes` bytes (the longest a file can have is 255).
std::string NameOfLength(std::size_t bytes, const std::string& extension) {
    return std::string(bytes - extension.size(), 'n') + extension;
}

class ResultNames : public ::testing::Test {
protected:
    void SetUp() override {
        const auto r = lumivex::test::RunChild(
            {LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qordbt/tests/batch_frame_files.py", "frames", dir.string()});
        ASSERT_EQ(r.exit_code, 0) << r.out;
        for (const std::size_t bytes : {254u, 255u}) fs::copy_file(dir / "a.fts", dir / NameOfLength(bytes, ".fts"));
        // One name longer source: numbered names up to "-9" fit, "-10" not.
        const std::string stem(255 - 2 - 4, 'd');
        fs::copy_file(dir / "a.fts", dir / (stem + ".fts"));
        for (int n = 1; n <= 9; ++n) fs::copy_file(dir / "a.fts", dir / (stem + "-" + std::to_string(n) + ".fts"));
        nineTaken = P(stem + ".fts");
        // A folder that cannot be looked into even by root: a loop of links.
        fs::create_directory_symlink(dir / "loop", dir / "loop");
        fs::create_directory(dir / "locked");
        fs::copy_file(dir / "a.fts", dir / "locked/a.fts");
    }
    void TearDown() override { fs::permissions(dir / "locked", fs::perms::owner_all, fs::perm_options::add); }
    std::string P(const std::string& name) const { return (dir / name).string(); }
    // The bytes of every file of the folder (the loop of links passed over).
    std::map<std::string, std::string> Contents() const {
        std::map<std::string, std::string> all;
        for (const auto& e : fs::directory_iterator(dir))
            if (fs::is_regular_file(e.symlink_status()))
                all[e.path().string()] = lumivex::test::ReadBytes(e.path().string());
        return all;
    }
    fs::path dir = lumivex::test::MakeTempDir("batch-result-names");
    std::string nineTaken;
};

// Where the numbered names cannot be made or looked at, the search answers
// at once with no name; where they can, it goes on as before.
TEST_F(ResultNames, TheSearchEndsWhereNoNameCanBeMade) {
    const bool root = ::geteuid() == 0;  // root searches any folder
    ASSERT_EQ(::chmod(P("locked").c_str(), 0600), 0);
    struct Row {
        std::string name;
        std::string proposal;
        bool needsPermissions = false;
    };
    const Row rows[] = {
        {P(NameOfLength(254, ".fts")), ""},
        {P(NameOfLength(255, ".fts")), ""},
        {nineTaken, ""},
        // A name too long for a file from the start.
        {P(NameOfLength(256, ".fts")), ""},
        {P("loop/a.fts"), ""},
        {P("locked/a.fts"), "", true},
        {P("locked/new.fts"), "", true},
        {P(NameOfLength(250, ".fts")), P(NameOfLength(250, ".fts"))},
        {P(NameOfLength(251, ".fts")), P(NameOfLength(251, ".fts"))},
        {P("a.fts"), P("a-1.fts")},
    };
    for (const Row& r : rows) {
        if (r.needsPermissions && root) continue;
        EXPECT_EQ(FreeResultName(r.name, nullptr), r.proposal) << r.name.size() << " bytes: " << r.name;
    }
}

// The result is then named as a new image is, by a title alone, numbered
// beside an open one; nothing of it names the source or its folder, and it
// holds no file, so that its first save asks for the name.
TEST_F(ResultNames, AResultWithoutAFreeNameIsNamedAsANewImage) {
    Factory factory;
    CQorDoc::SetDocumentFactory(&factory);
    for (const char* expected : {"NewImage.fts", "NewImage1.fts"}) {
        Doc& doc = *factory.docs.emplace_back(std::make_unique<Doc>());
        doc.image = std::make_shared<CZylImage>();
        doc.image->SetSaveableFile(true);
        TakeNoFile(doc, *doc.image, P(NameOfLength(254, ".fts")));
        EXPECT_EQ(doc.path, expected);
        EXPECT_EQ(doc.title, expected);
        EXPECT_FALSE(doc.image->IsSaveableFile());
        EXPECT_TRUE(doc.image->IsSaveableFormat());
    }
    CQorDoc::SetDocumentFactory(nullptr);
}

// The batches themselves, in the mode that opens each result: the run over
// a source of a long name ends, with its result open under a new image's
// name, and every file keeps its bytes.
TEST_F(ResultNames, BatchesOpeningResultsOfLongNamedSourcesEnd) {
    Factory factory;
    CQorDoc::SetDocumentFactory(&factory);
    const std::string source = P(NameOfLength(254, ".fts"));
    CommonDarkFlatBatch common(Manager());
    common.Frame().SetRawSetting([](const std::string&) { return 1; });
    IndividualDarkFlatBatch individual(Manager());
    individual.Frame().SetRawSetting([](const std::string&) { return 1; });
    struct Case {
        const char* what;
        std::function<bool()> run;
    };
    const Case cases[] = {
        {"common dark/flat, files opened",
         [&] {
             common.Frame().Targets().m_bShowErrors = 0;
             common.Frame().Targets().AddFile(source);
             common.Frame().m_nOutput = kOutputOpen;
             common.bDark = common.bFlat = 0;
             return common.CheckValue() && common.Run();
         }},
        {"individual dark/flat, opened unsaved under the source's name",
         [&] {
             individual.m_nMethod = IndividualDarkFlatBatch::kOpenOnly;
             individual.Table().InsertString(0, 0, source);
             individual.Table().InsertString(0, 1, P("dark.fts"));
             individual.Table().InsertString(0, 3, source);
             return individual.CheckValue() && individual.Run();
         }},
    };
    const auto before = Contents();
    for (const Case& c : cases) {
        factory.docs.clear();
        dcmtest::Prompter prompter({}, lumivex::IDYES);
        ASSERT_TRUE(c.run()) << c.what;
        ASSERT_EQ(factory.docs.size(), 1u) << c.what;
        const Doc& doc = *factory.docs.back();
        EXPECT_EQ(doc.path, "NewImage.fts") << c.what;
        ASSERT_TRUE(doc.image) << c.what;
        EXPECT_FALSE(doc.image->IsSaveableFile()) << c.what;
        EXPECT_EQ(doc.image->GetOrgFilePath(), source) << c.what;
    }
    EXPECT_EQ(Contents(), before);
    CQorDoc::SetDocumentFactory(nullptr);
}

// A batch writes outputs of the longest names a file may have, into
// another folder and over the sources themselves: each is the source less
// the dark, passes fitsverify, and nothing else is left beside it.
TEST_F(ResultNames, BatchesWriteOutputsOfTheLongestNames) {
    fs::create_directory(dir / "out");
    struct Case {
        std::size_t bytes;
        int output;
    };
    for (const Case& c : {Case{240, kOutputFolder}, Case{255, kOutputFolder}, Case{240, kOutputOverwrite},
                          Case{255, kOutputOverwrite}}) {
        const std::string name = NameOfLength(c.bytes, ".fts");
        SCOPED_TRACE(std::to_string(c.bytes) + (c.output == kOutputFolder ? " bytes into a folder" : " bytes over"));
        const std::string source = P(name);
        fs::copy_file(dir / "a.fts", source, fs::copy_options::overwrite_existing);
        fs::copy_file(dir / "a.fts", dir / "original.fts", fs::copy_options::overwrite_existing);
        const fs::path output = c.output == kOutputFolder ? dir / "out" / name : fs::path(source);
        fs::remove(dir / "out" / name);
        CommonDarkFlatBatch batch(Manager());
        BatchFrame& frame = batch.Frame();
        frame.Targets().AddFile(source);
        frame.Targets().m_bShowErrors = 0;
        frame.SetRawSetting([](const std::string&) { return 1; });
        frame.m_folders.Add((dir / "out").string());
        frame.m_nOutput = c.output;
        batch.bDark = 1, batch.bFlat = 0, batch.bDarkProtect = 0, batch.bDarkOfFlat = 0;
        batch.DarkCombo().m_bShowErrors = 0;
        batch.DarkCombo().AddFile(P("dark.fts"));
        batch.DarkCombo().SetCurSel(0);
        batch.Capture(true, false, false);
        dcmtest::Prompter prompter({}, lumivex::IDYES);
        ASSERT_TRUE(batch.CheckValue() && batch.Run());
        for (const std::string& text : prompter.texts) EXPECT_EQ(text.find("できません"), std::string::npos) << text;
        ASSERT_TRUE(fs::exists(output));
        const auto check = lumivex::test::RunChild(
            {LUMIVEX_PYTHON, "-c",
             "import sys, subprocess, numpy as np\n"
             "from astropy.io import fits\n"
             "out, light, dark = sys.argv[1:]\n"
             "v = subprocess.run(['fitsverify', '-q', out], capture_output=True, text=True)\n"
             "assert v.returncode == 0 and 'OK' in v.stdout, v.stdout\n"
             "got = fits.getdata(out).astype(np.float64)\n"
             "want = fits.getdata(light).astype(np.float64) - fits.getdata(dark).astype(np.float64)\n"
             "assert np.allclose(got, want, atol=1e-3), (got, want)\n",
             output.string(), P("original.fts"), P("dark.fts")});
        EXPECT_EQ(check.exit_code, 0) << check.out;
        for (const auto& e : fs::directory_iterator(output.parent_path()))
            EXPECT_NE(e.path().filename().string().rfind(".", 0), 0u) << "a temporary is left: " << e.path();
    }
}

}  // namespace
