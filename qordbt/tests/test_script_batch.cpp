#include "ChildProcess.h"
#include "DialogFakes.h"
#include "ImageTestSupport.h"
#include "TestSupport.h"
#include "WorkflowFakes.h"
#include "qordbt/BatchText.h"
#include "qordbt/CommonDarkFlatBatch.h"
#include "qordbt/IndividualDarkFlatBatch.h"
#include "qordbt/ScriptBatch.h"

#include "qorflw/PrcWorkFlow.h"
#include "qorimg/ZylImage.h"
#include "qorios/FileIoUi.h"
#include "qorios/ReadParam.h"
#include "qorios/ZylImageIO.h"
#include "qorreg/Registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <locale>
#include <map>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using namespace lumivex::bt;
using lumivex::IDNO;
using lumivex::IDOK;
using lumivex::IDYES;

std::shared_ptr<CVmManager> Manager() {
    static auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::PerPlane);
    return manager;
}

constexpr int kW = 4, kH = 3;

// Pixel (x, y) of frame `n` holds 100 n + 10 y + x.
float Original(int n, int x, int y) { return float(100 * n + 10 * y + x); }

// Frame `n` as the FITS file `path`.
std::string WriteFrameAs(const fs::path& path, int n) {
    CZylImage image(Manager(), DataTypeReal32, kW, kH, 1, 1.0, 0.0, 1);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) image.SetPixelGrayRaw(x, y, Original(n, x, y), 0);
    fs::create_directories(path.parent_path());
    EXPECT_EQ(CZylImageIO::WriteImageFileBpp(&image, path.string(), DataTypeReal32), 1);
    return path.string();
}

std::string WriteFrame(const fs::path& dir, int n) { return WriteFrameAs(dir / ("f" + std::to_string(n) + ".fts"), n); }

// The file's pixels as astropy reads them, row by row; empty when it cannot.
std::vector<float> Pixels(const std::string& path) {
    const auto r = lumivex::test::RunChild({LUMIVEX_PYTHON, "-c",
                                            "import sys\nimport numpy as np\nfrom astropy.io import fits\n"
                                            "d = np.asarray(fits.getdata(sys.argv[1]), dtype=np.float64)\n"
                                            "print(' '.join(repr(float(v)) for v in d.ravel()))",
                                            path});
    std::vector<float> out;
    if (r.exit_code != 0) return out;
    std::istringstream in(r.out);
    in.imbue(std::locale::classic());  // Python prints with a full stop
    for (double v; in >> v;) out.push_back(float(v));
    return out;
}

float At(const std::vector<float>& pixels, int x, int y) { return pixels.at(std::size_t(y * kW + x)); }

// The frame number of a file written by WriteFrame.
int NumberOf(const std::string& path) { return fs::path(path).stem().string()[1] - '0'; }

class Doc : public dcmtest::FakeDoc {
public:
    ImagePtr image;
    ImagePtr undo = std::make_shared<CZylImage>();
    bool modified = false;
    ImagePtr GetImage() override { return image; }
    ImagePtr GetPreviewImage() override { return undo; }
    void SetModifiedFlag(bool m) override { modified = m; }
};

// Answers every question with Yes (OK for a message) and keeps the texts.
struct Asker {
    std::vector<std::string> texts;
    BatchFrame::Asker Fn() {
        return [this](const std::string& text, unsigned type) {
            texts.push_back(text);
            return (type & 0xF) == lumivex::MB_OK ? IDOK : IDYES;
        };
    }
    bool Asked(const std::string& text) const { return std::count(texts.begin(), texts.end(), text) > 0; }
};

// A script whose functions add 5; the `noneAt`-th call returns no image.
struct AddScript : FilterScript {
    int* calls;
    int noneAt;
    AddScript(int* c, int none) : calls(c), noneAt(none) {}
    std::vector<std::string> Names() const override { return {"zeta", "alpha", "mid"}; }
    bool Has(const std::string& name) const override { return name == "zeta" || name == "alpha" || name == "mid"; }
    std::shared_ptr<CZylImage> Call(const std::string&, const std::shared_ptr<CZylImage>& image) override {
        if (++*calls == noneAt) return nullptr;
        auto out = std::shared_ptr<CZylImage>(image->Clone());
        for (int y = 0; y < out->GetHeight(); ++y)
            for (int x = 0; x < out->GetWidth(); ++x) out->SetPixelGrayRaw(x, y, out->GetPixelGrayRaw(x, y, 0) + 5, 0);
        return out;
    }
};

// What FreshScript adds: the quarter is lost in any integer format.
constexpr float kFreshAdd = 5.25f;

// A script whose function builds a new image from the pixels plus
// kFreshAdd, as one returning `Image.fromarray(...)` does: the result has no
// format of its own.
struct FreshScript : FilterScript {
    std::vector<std::string> Names() const override { return {"fresh"}; }
    bool Has(const std::string& name) const override { return name == "fresh"; }
    std::shared_ptr<CZylImage> Call(const std::string&, const std::shared_ptr<CZylImage>& image) override {
        auto out = std::make_shared<CZylImage>(Manager(), DataTypeReal32, image->GetWidth(), image->GetHeight(), 1, 1.0,
                                               0.0, 1);
        for (int y = 0; y < out->GetHeight(); ++y)
            for (int x = 0; x < out->GetWidth(); ++x)
                out->SetPixelGrayRaw(x, y, image->GetPixelGrayRaw(x, y, 0) + kFreshAdd, 0);
        return out;
    }
};

struct ScriptCase : ::testing::Test {
    fs::path dir = lumivex::test::MakeTempDir("sbatch");
    fs::path out = dir / "out";
    int loads = 0, calls = 0, noneAt = 0;
    Asker asker;
    int processing = 0;
    ScriptBatch batch{Manager(), ScriptBatch::Kind::Script};
    std::vector<std::string> files;

    void SetUp() override {
        fs::create_directories(out);
        for (int n = 1; n <= 3; ++n) batch.Frame().Targets().AddFile(WriteFrame(dir, n));
        // The targets in the list's order, which the run follows.
        for (int row = 0; row < 3; ++row) files.push_back(batch.Frame().Targets().GetPathName(row));
        batch.Frame().SetAsker(asker.Fn());
        batch.SetProcessingPtr(&processing);
        batch.SetLoader([this](const std::string&) {
            ++loads;
            return std::make_unique<AddScript>(&calls, noneAt);
        });
        batch.Frame().m_nOutput = kOutputFolder;
        batch.Frame().m_folders.Add(out.string());
        const std::string script = (dir / "filters.py").string();
        std::ofstream(script) << "# the loader is the test's\n";
        batch.SetupMethod(script);
    }
    // The output of row `row`.
    std::string Output(int row) const { return (out / fs::path(files[row]).filename()).string(); }
};

TEST_F(ScriptCase, MethodsSortedAndOneLoadPerRunWithResultsInTheFolder) {
    EXPECT_EQ(batch.MethodNames(), (std::vector<std::string>{"alpha", "mid", "zeta"}));
    EXPECT_EQ(loads, 1);
    EXPECT_TRUE(batch.UpdateStatus().frame.ok);
    EXPECT_TRUE(batch.OnOK());
    EXPECT_EQ(loads, 2);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(processing, 0);
    for (int row = 0; row < 3; ++row) {
        const int n = NumberOf(files[row]);
        const auto result = Pixels(Output(row));
        const auto source = Pixels(files[row]);
        ASSERT_EQ(result.size(), std::size_t(kW * kH)) << n;
        ASSERT_EQ(source.size(), std::size_t(kW * kH)) << n;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                EXPECT_EQ(At(result, x, y), Original(n, x, y) + 5) << n;
                EXPECT_EQ(At(source, x, y), Original(n, x, y)) << n;
            }
    }
}

TEST_F(ScriptCase, NoImageEndsTheRunAtThatTargetAndSavesNothingForIt) {
    noneAt = 2;
    EXPECT_FALSE(batch.OnOK());
    EXPECT_TRUE(fs::exists(Output(0)));
    EXPECT_FALSE(fs::exists(Output(1)));
    EXPECT_FALSE(fs::exists(Output(2)));
    EXPECT_EQ(calls, 2);
    // The target it stopped at and the one it never reached.
    EXPECT_EQ(batch.NotSaved(), (std::vector<std::string>{files[1], files[2]}));
    EXPECT_NE(asker.texts.back().find(files[1]), std::string::npos);
    EXPECT_EQ(batch.OkCaption(), "OK");
}

TEST_F(ScriptCase, SecondOkDuringTheRunOnlyAsksAndStopsBeforeTheNextTarget) {
    bool pressed = false;
    batch.Frame().SetEventPump([&] {
        if (pressed) return;
        pressed = true;
        EXPECT_EQ(processing, 1);
        EXPECT_FALSE(batch.OnOK());
        EXPECT_EQ(batch.OkCaption(), LoadString(IDS_ABORTING));
    });
    EXPECT_FALSE(batch.OnOK());
    EXPECT_TRUE(asker.Asked(LoadString(IDS_SCRIPT_ABORT_ASK)));
    EXPECT_EQ(loads, 2);  // the inner press loaded nothing
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(fs::exists(Output(0)));
    EXPECT_FALSE(fs::exists(Output(1)));
    EXPECT_EQ(processing, 0);
}

TEST_F(ScriptCase, ReferenceOnlyChangesAndWritesNothing) {
    Doc doc;
    doc.image = std::make_shared<CZylImage>(Manager(), DataTypeReal32, kW, kH, 1, 1.0, 0.0, 1);
    doc.image->SetPixelGrayRaw(1, 1, 7.0f, 0);
    batch.Frame().Targets().AddImage(&doc);
    batch.m_bRefOnly = 1;
    EXPECT_FALSE(batch.UpdateStatus().frame.outputGroup);
    EXPECT_TRUE(batch.OnOK());
    EXPECT_EQ(calls, 4);
    EXPECT_TRUE(fs::is_empty(out));
    EXPECT_FALSE(doc.modified);
    EXPECT_EQ(doc.image->GetPixelGrayRaw(1, 1, 0), 7.0f);
    EXPECT_EQ(batch.Frame().m_nOutput, kOutputFolder);
}

// Frame `n` as the 16-bit grey TIFF `path` (PIL writes it).
std::string WriteTiffFrame(const fs::path& path, int n) {
    fs::create_directories(path.parent_path());
    const auto r = lumivex::test::RunChild(
        {LUMIVEX_PYTHON, "-c",
         "import sys\nimport numpy as np\nfrom PIL import Image\nn = int(sys.argv[2])\n"
         "y, x = np.mgrid[0:3, 0:4]\nImage.fromarray((100 * n + 10 * y + x).astype(np.uint16)).save(sys.argv[1])",
         path.string(), std::to_string(n)});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    return path.string();
}

// BITPIX of the file's primary header as astropy reads it; 0 when it cannot.
int Bitpix(const std::string& path) {
    const auto r = lumivex::test::RunChild(
        {LUMIVEX_PYTHON, "-c", "import sys\nfrom astropy.io import fits\nprint(fits.getheader(sys.argv[1])['BITPIX'])",
         path});
    return r.exit_code == 0 ? std::atoi(r.out.c_str()) : 0;
}

// A function's fresh image (one made from an array) has no format of its
// own: it is written as 32-bit float FITS under the source's stem, also
// from a TIFF source. Where that is not the name the check before the run
// announced, a file already there is replaced only after the overwrite
// question (No the default; No keeps it and ends the run with the target
// reported as not saved), and a path the run has already written is
// refused, so no result lands on another.
TEST(ScriptFreshResult, IsWrittenAsFloatFitsAndNeverOverAFileUnasked) {
    struct Source {
        const char* path;  // relative to the case's folder
        int frame;
    };
    struct Case {
        const char* name;
        std::vector<Source> sources;  // under out/: only present; .tif: a TIFF
        int mode;
        int answer;                       // to the overwrite question
        std::vector<Source> results;      // float FITS holding the frame plus kFreshAdd
        std::vector<const char*> kept;    // files present before, unchanged after
        std::vector<const char*> absent;  // files the run must not write
        const char* refused;              // the path of the refusal shown, or null
        const char* asked;                // the path of the overwrite question, or null
        const char* notSaved;             // the target reported as not saved, or null
    } cases[] = {
        {"two sources of one stem",
         {{"src/f1.fts", 1}, {"src/f1.fit", 2}},
         kOutputFolder,
         IDYES,
         {{"out/f1.fts", 1}},
         {},
         {"out/f1.fit"},
         "out/f1.fts",
         nullptr,
         nullptr},
        {"a file no row names, kept",
         {{"sub/g.fit", 3}, {"out/g.fts", 4}},
         kOutputFolder,
         IDNO,
         {},
         {"out/g.fts"},
         {"out/g.fit"},
         nullptr,
         "out/g.fts",
         "sub/g.fit"},
        {"a file no row names, replaced",
         {{"sub/g.fit", 3}, {"out/g.fts", 4}},
         kOutputFolder,
         IDYES,
         {{"out/g.fts", 3}},
         {},
         {"out/g.fit"},
         nullptr,
         "out/g.fts",
         nullptr},
        {"beside its own source, kept",
         {{"src/h.fit", 5}, {"src/h.fts", 6}},
         kOutputOverwrite,
         IDNO,
         {},
         {"src/h.fit", "src/h.fts"},
         {},
         nullptr,
         "src/h.fts",
         "src/h.fit"},
        {"from a TIFF source",
         {{"src/t.tif", 7}},
         kOutputFolder,
         IDNO,
         {{"out/t.fts", 7}},
         {"src/t.tif"},
         {"out/t.tif"},
         nullptr,
         nullptr,
         nullptr},
    };
    for (const Case& c : cases) {
        const fs::path dir = lumivex::test::MakeTempDir("sfresh");
        fs::create_directories(dir / "out");
        std::vector<std::string> kept;
        std::vector<std::pair<std::string, unsigned>> asked;
        ScriptBatch batch(Manager(), ScriptBatch::Kind::Script);
        // c.answer to the overwrite question, Yes to every other.
        const std::string overwrite = LoadString(IDS_FILES_EXIST);
        const std::string overwriteHead = overwrite.substr(0, overwrite.find("%s"));
        batch.Frame().SetAsker([&](const std::string& text, unsigned type) {
            asked.emplace_back(text, type);
            if ((type & 0xF) == lumivex::MB_OK) return IDOK;
            return text.starts_with(overwriteHead) ? c.answer : IDYES;
        });
        batch.SetLoader([](const std::string&) { return std::make_unique<FreshScript>(); });
        batch.Frame().m_nOutput = c.mode;
        batch.Frame().m_folders.Add((dir / "out").string());
        // The sources in the list, which puts each file added first: added
        // from the last, they run in the table's order. A file under out/
        // is only present, as is a second source of a stem in mode 1.
        for (auto s = c.sources.rbegin(); s != c.sources.rend(); ++s) {
            const fs::path at = dir / s->path;
            const std::string path =
                at.extension() == ".tif" ? WriteTiffFrame(at, s->frame) : WriteFrameAs(at, s->frame);
            const bool listed =
                !std::string(s->path).starts_with("out/") && (c.mode != kOutputOverwrite || s == c.sources.rend() - 1);
            if (listed) batch.Frame().Targets().AddFile(path);
        }
        for (const char* k : c.kept) kept.push_back(lumivex::test::ReadBytes((dir / k).string()));
        const std::string script = (dir / "filters.py").string();
        std::ofstream(script) << "# the loader is the test's\n";
        batch.SetupMethod(script);

        const bool done = batch.OnOK();
        EXPECT_EQ(done, c.refused == nullptr && c.notSaved == nullptr) << c.name;
        for (const Source& r : c.results) {
            const std::string path = (dir / r.path).string();
            EXPECT_EQ(Bitpix(path), -32) << c.name << ": " << r.path;
            const auto pixels = Pixels(path);
            EXPECT_EQ(pixels.size(), std::size_t(kW * kH)) << c.name << ": " << r.path;
            if (pixels.size() != std::size_t(kW * kH)) continue;
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x)
                    EXPECT_EQ(At(pixels, x, y), Original(r.frame, x, y) + kFreshAdd) << c.name << ": " << r.path;
        }
        for (std::size_t i = 0; i < c.kept.size(); ++i)
            EXPECT_EQ(lumivex::test::ReadBytes((dir / c.kept[i]).string()), kept[i]) << c.name << ": " << c.kept[i];
        for (const char* a : c.absent) EXPECT_FALSE(fs::exists(dir / a)) << c.name << ": " << a;
        const auto shown = [&](const std::string& text) {
            return std::find_if(asked.begin(), asked.end(), [&](const auto& q) { return q.first == text; });
        };
        std::string refusal(kSameOutputText);
        if (c.refused) refusal.replace(refusal.find("%s"), 2, (dir / c.refused).string() + "\n");
        EXPECT_EQ(shown(refusal) != asked.end(), c.refused != nullptr) << c.name;
        // The overwrite question of the checks before a run, naming the file.
        std::string question = overwrite;
        if (c.asked) question.replace(question.find("%s"), 2, (dir / c.asked).string() + "\n");
        const auto q = shown(question);
        EXPECT_EQ(q != asked.end(), c.asked != nullptr) << c.name;
        if (c.asked && q != asked.end())
            EXPECT_EQ(q->second, lumivex::MB_YESNO | lumivex::MB_ICONQUESTION | lumivex::MB_DEFBUTTON2) << c.name;
        EXPECT_EQ(batch.NotSaved(),
                  c.notSaved ? std::vector<std::string>{(dir / c.notSaved).string()} : std::vector<std::string>{})
            << c.name;
    }
}

// The first call of the refusing step's class refuses on target `refuseAt`.
struct Refusing : wftest::FakeDialog {
    static inline int count = 0, refuseAt = 0;
    Refusing() : FakeDialog("CDlgMinMaxFilter") {}
    int PreScriptProc() override { return ++count == refuseAt ? 0 : 1; }
};

struct WorkFlowCase : ::testing::Test {
    fs::path dir = lumivex::test::MakeTempDir("wbatch");
    wftest::FakeDialogs fakes;
    CPrcWorkFlow flow{Manager()};
    Asker asker;
    int processing = 0;
    ScriptBatch batch{Manager(), ScriptBatch::Kind::WorkFlow};
    std::vector<std::string> files;
    std::vector<std::string> bytes;

    void Step(const std::string& line, int check = 1) {
        SWorkFlowItem item;
        item.strScript = line;
        item.bUseDlg = CPrcWorkFlow::IsDlgUsed(line.substr(0, line.find(' ')));
        item.bCheck = check;
        flow.Add(item);
    }
    void SetUp() override {
        lumivex::wf::RegisterWorkflowDialog(
            "CDlgMinMaxFilter", [](const lumivex::wf::DialogContext&) { return std::make_unique<Refusing>(); });
        Refusing::count = 0;
        for (int n = 1; n <= 3; ++n) batch.Frame().Targets().AddFile(WriteFrame(dir, n));
        for (int row = 0; row < 3; ++row) {
            files.push_back(batch.Frame().Targets().GetPathName(row));
            bytes.push_back(lumivex::test::ReadBytes(files.back()));
        }
        batch.Frame().SetAsker(asker.Fn());
        batch.SetProcessingPtr(&processing);
        batch.SetWorkFlow(&flow);
        batch.Frame().m_nOutput = kOutputOverwrite;
    }
};

TEST_F(WorkFlowCase, EmptyWorkflowIsRefused) {
    EXPECT_TRUE(batch.UpdateStatus().frame.ok);
    EXPECT_FALSE(batch.OnOK());
    EXPECT_EQ(asker.texts, std::vector<std::string>{kNoWorkFlow});
}

TEST_F(WorkFlowCase, CheckedStepsOverwriteAndAFailureLeavesItsSourceAndTheRestUntouched) {
    Step("Custom Value=1");
    Step("Rotate180");
    Step("Custom Value=50", 0);  // unchecked: skipped
    Step("MinMax Value=0");
    Refusing::refuseAt = 2;
    ASSERT_TRUE(CRegistry::Write("IO", "SaveRegFileFormat", "yes"));
    batch.UpdateRegistry(0);
    batch.Frame().m_nOutput = kOutputOverwrite;
    EXPECT_FALSE(batch.OnOK());
    batch.UpdateRegistry(1);
    std::string stored;
    CRegistry::Read("IO", "SaveRegFileFormat", std::string(), stored);
    EXPECT_EQ(stored, "yes");

    // The first in the list: one added, turned half a round.
    const auto first = Pixels(files[0]);
    ASSERT_EQ(first.size(), std::size_t(kW * kH));
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            EXPECT_EQ(At(first, x, y), Original(NumberOf(files[0]), kW - 1 - x, kH - 1 - y) + 1) << x << "," << y;
    EXPECT_EQ(lumivex::test::ReadBytes(files[1]), bytes[1]);
    EXPECT_EQ(lumivex::test::ReadBytes(files[2]), bytes[2]);
    EXPECT_EQ(batch.NotSaved(), (std::vector<std::string>{files[1], files[2]}));
    EXPECT_EQ(flow.IsProcessing(), 0);
    EXPECT_EQ(processing, 0);
    EXPECT_EQ(flow.GetAt(2).bCheck, 0);
}

TEST_F(WorkFlowCase, DocumentIsUndoneToTheImageBeforeTheWorkflow) {
    Step("Custom Value=3");
    Step("Custom Value=4");
    ScriptBatch documents(Manager(), ScriptBatch::Kind::WorkFlow);
    documents.SetWorkFlow(&flow);
    documents.Frame().SetAsker(asker.Fn());
    Doc doc;
    doc.image = std::make_shared<CZylImage>(Manager(), DataTypeReal32, kW, kH, 1, 1.0, 0.0, 1);
    doc.image->SetPixelGrayRaw(2, 1, 10.0f, 0);
    documents.Frame().Targets().AddImage(&doc);
    EXPECT_TRUE(documents.OnOK());
    EXPECT_TRUE(asker.texts.empty());
    EXPECT_EQ(doc.image->GetPixelGrayRaw(2, 1, 0), 17.0f);
    EXPECT_TRUE(doc.modified);
    ASSERT_TRUE(doc.undo);
    EXPECT_EQ(doc.undo->GetPixelGrayRaw(2, 1, 0), 10.0f);
}

// A workflow whose step is refused on a listed document leaves it as it
// was: the document does not count as changed (its close asks nothing).
TEST_F(WorkFlowCase, ADocumentTheWorkflowLeftAsItWasIsNotMarkedChanged) {
    Step("MinMax Value=0");
    Refusing::refuseAt = 1;
    ScriptBatch documents(Manager(), ScriptBatch::Kind::WorkFlow);
    documents.SetWorkFlow(&flow);
    documents.Frame().SetAsker(asker.Fn());
    Doc doc;
    doc.image = std::make_shared<CZylImage>(Manager(), DataTypeReal32, kW, kH, 1, 1.0, 0.0, 1);
    doc.image->SetPixelGrayRaw(2, 1, 10.0f, 0);
    const std::string digest = doc.image->ComputePayloadDigest();
    documents.Frame().Targets().AddImage(&doc);
    (void)documents.OnOK();
    EXPECT_EQ(Refusing::count, 1) << "the step came to the document";
    EXPECT_EQ(doc.image->ComputePayloadDigest(), digest);
    EXPECT_FALSE(doc.modified);
}

}  // namespace

namespace {

// Writes a file of qorios' save-back kinds (`kind` into `path`, numpy's
// left-to-right mirror of its samples beside it).
void MakeSaveBackFile(const std::string& kind, const fs::path& path) {
    const auto r = lumivex::test::RunChild(
        {LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qorios/tests/save_back_files.py", "make", kind, path.string()});
    ASSERT_EQ(r.exit_code, 0) << r.out;
}

// Whether the TIFF at `path` holds its source turned half a round, in the
// source's own dtype, as tifffile reads both.
bool TurnedInItsOwnType(const fs::path& path) {
    const auto r = lumivex::test::RunChild(
        {LUMIVEX_PYTHON, "-c",
         "import sys\nimport numpy as np\nimport tifffile\n"
         "saved, mirror = tifffile.imread(sys.argv[1]), np.load(sys.argv[1] + '.npy')\n"
         "want = mirror[::-1]\n"
         "sys.exit(0 if saved.dtype == want.dtype and np.array_equal(saved, want) else '%s %s' % (saved.dtype, saved))",
         path.string()});
    EXPECT_EQ(r.exit_code, 0) << path << " " << r.out;
    return r.exit_code == 0;
}

}  // namespace

// A workflow batch over its sources, with the stored options at their
// defaults (8 bits): two 16-bit TIFFs and a 32-bit float TIFF keep their
// type and every value. A source that would lose part of itself (an alpha
// plane) is named, with its loss, in one question before anything is
// written, No the default; No writes nothing.
TEST_F(WorkFlowCase, OverwrittenTiffsKeepTheirDepthAndALossIsAskedOnceFirst) {
    (void)CRegistry::RemoveRegKey("IO");  // the stored options at their defaults
    Step("Rotate180");
    ScriptBatch tiffs{Manager(), ScriptBatch::Kind::WorkFlow};
    const std::vector<std::pair<std::string, std::string>> sources = {
        {"grey16", "a.tif"}, {"grey16", "b.tif"}, {"float", "c.tif"}};
    for (const auto& [kind, name] : sources) {
        MakeSaveBackFile(kind, dir / name);
        tiffs.Frame().Targets().AddFile((dir / name).string());
    }
    std::vector<std::pair<std::string, unsigned>> asked;
    int lossAnswer = IDNO;
    tiffs.Frame().SetAsker([&](const std::string& text, unsigned type) {
        asked.emplace_back(text, type);
        return text == LoadString(IDS_OVERWRITE_SOURCES) ? IDYES : lossAnswer;
    });
    tiffs.SetWorkFlow(&flow);
    tiffs.Frame().m_nOutput = kOutputOverwrite;
    EXPECT_TRUE(tiffs.OnOK());
    ASSERT_EQ(asked.size(), 1u) << asked.back().first;
    for (const auto& [kind, name] : sources) EXPECT_TRUE(TurnedInItsOwnType(dir / name)) << name;

    // With an RGBA source: one question after the overwrite question, naming
    // only that file and its alpha plane.
    MakeSaveBackFile("rgba", dir / "d.tif");
    tiffs.Frame().Targets().AddFile((dir / "d.tif").string());
    std::vector<std::string> before;
    for (const char* n : {"a.tif", "b.tif", "c.tif", "d.tif"}) before.push_back(lumivex::test::ReadBytes(dir / n));
    asked.clear();
    EXPECT_FALSE(tiffs.OnOK());
    ASSERT_EQ(asked.size(), 2u);
    const auto& [text, type] = asked[1];
    EXPECT_NE(text.find((dir / "d.tif").string() + "\n・アルファチャンネル"), std::string::npos) << text;
    EXPECT_EQ(text.find((dir / "a.tif").string()), std::string::npos) << text;
    EXPECT_EQ(type & 0xF0Fu, unsigned(lumivex::MB_YESNO | lumivex::MB_DEFBUTTON2));
    int i = 0;
    for (const char* n : {"a.tif", "b.tif", "c.tif", "d.tif"})
        EXPECT_EQ(lumivex::test::ReadBytes(dir / n), before[std::size_t(i++)]) << n << ": No writes nothing";

    // Yes: every file written, and the writes ask nothing more.
    lossAnswer = IDYES;
    asked.clear();
    EXPECT_TRUE(tiffs.OnOK());
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_NE(lumivex::test::ReadBytes(dir / "d.tif"), before[3]);
}

// A workflow batch overwriting FITS sources of every stored form (plain,
// unsigned and signed by BZERO, scaled by BSCALE, with an offset) keeps each
// file's BITPIX, BSCALE and BZERO and its values turned half a round, as
// astropy reads them in the original's dtype; fitsverify finds nothing, and
// nothing but the overwrite question is asked.
TEST_F(WorkFlowCase, OverwrittenFitsFilesKeepTheirStoredForm) {
    (void)CRegistry::RemoveRegKey("IO");  // the stored options at their defaults
    Step("Rotate180");
    const char* const kinds[] = {"fits8",          "fits8signed",  "fits8scaled",  "fits8offset",  "fits16",
                                 "fits16unsigned", "fits16low",    "fits16scaled", "fits16offset", "fits32",
                                 "fits32unsigned", "fits32scaled", "fits32offset"};
    ScriptBatch sources{Manager(), ScriptBatch::Kind::WorkFlow};
    for (const char* kind : kinds) {
        const fs::path path = dir / (std::string(kind) + ".fits");
        MakeSaveBackFile(kind, path);
        sources.Frame().Targets().AddFile(path.string());
    }
    std::vector<std::string> asked;
    sources.Frame().SetAsker([&](const std::string& text, unsigned) {
        if (text == LoadString(IDS_OVERWRITE_SOURCES)) return IDYES;
        asked.push_back(text);
        return IDNO;
    });
    sources.SetWorkFlow(&flow);
    sources.Frame().m_nOutput = kOutputOverwrite;
    EXPECT_TRUE(sources.OnOK());
    EXPECT_EQ(asked, std::vector<std::string>{});
    for (const char* kind : kinds) {
        const fs::path path = dir / (std::string(kind) + ".fits");
        const auto r = lumivex::test::RunChild({LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qorios/tests/save_back_files.py",
                                                "equal", path.string(), path.string() + ".npy", "turned"});
        EXPECT_EQ(r.exit_code, 0) << kind << "\n" << r.out;
    }
}

namespace {

// Whether the FITS at `path` holds its source turned half a round, astropy's
// values equal to the numpy mirror's.
bool FitsTurned(const fs::path& path) {
    const auto r = lumivex::test::RunChild(
        {LUMIVEX_PYTHON, "-c",
         "import sys\nimport numpy as np\nfrom astropy.io import fits\n"
         "saved, mirror = fits.getdata(sys.argv[1]), np.load(sys.argv[1] + '.npy')\n"
         "want = mirror[::-1]\n"
         "sys.exit(0 if np.array_equal(saved.astype(np.float64), want.astype(np.float64), equal_nan=True) "
         "else '%s %s' % (saved.dtype, saved))",
         path.string()});
    EXPECT_EQ(r.exit_code, 0) << path << " " << r.out;
    return r.exit_code == 0;
}

}  // namespace

// A workflow batch over files whose values the read rounded (32-bit
// integers beyond float's 24 bits, 64-bit reals float does not hold, 16-bit
// and 32-bit float FITS files whose BZERO puts their values where float's
// steps are coarser; a 16-bit file whose BSCALE is no number, whose stored
// values the image does not hold) asks at each such file's write, naming it
// and the loss, No the default: No leaves it byte for byte, and the files
// read exactly (an offset float takes too, a scaled one with BLANK pixels)
// are written turned without a question; Yes writes them.
TEST_F(WorkFlowCase, OverwrittenFilesWhoseValuesTheReadRoundedAreAskedFirst) {
    (void)CRegistry::RemoveRegKey("IO");  // the stored options at their defaults
    Step("Rotate180");
    ScriptBatch run{Manager(), ScriptBatch::Kind::WorkFlow};
    struct Source {
        const char* kind;
        const char* name;
        const char* loss;  // null: read exactly
    };
    const Source sources[] = {
        {"fits16far", "0.fits", "読み込み時に丸められた値 (16 ビット整数)"},
        {"fitsreal32far", "1.fits", "読み込み時に丸められた値 (32 ビット浮動小数点)"},
        {"wide32", "a.tif", "読み込み時に丸められた値 (32 ビット整数)"},
        {"wideu32", "b.tif", "読み込み時に丸められた値 (32 ビット整数)"},
        {"third", "c.tif", "読み込み時に丸められた値 (64 ビット浮動小数点)"},
        {"wide32", "d.fits", "読み込み時に丸められた値 (32 ビット整数)"},
        {"third", "e.fits", "読み込み時に丸められた値 (64 ビット浮動小数点)"},
        {"signed32", "f.tif", nullptr},
        {"double", "g.fits", nullptr},
        {"fits16near", "h.fits", nullptr},
        {"bscaleabc", "i.fits", "読み込み時に失われた格納値 (BSCALE = 'abc')"},
        {"fits16blankscaled", "j.fits", nullptr},
    };
    for (const Source& s : sources) {
        MakeSaveBackFile(s.kind, dir / s.name);
        run.Frame().Targets().AddFile((dir / s.name).string());
    }
    std::vector<std::string> before;
    for (const Source& s : sources) before.push_back(lumivex::test::ReadBytes(dir / s.name));
    std::vector<std::pair<std::string, unsigned>> asked;
    int lossAnswer = IDNO;
    run.Frame().SetAsker([&](const std::string& text, unsigned type) {
        asked.emplace_back(text, type);
        return text == LoadString(IDS_OVERWRITE_SOURCES) ? IDYES : lossAnswer;
    });
    lumivex::FileIoUi boxes;
    boxes.messageBox = [&](const std::string& text, const std::string&, unsigned type) {
        asked.emplace_back(text, type);
        return lossAnswer;
    };
    lumivex::SetFileIoUi(boxes);
    run.SetWorkFlow(&flow);
    run.Frame().m_nOutput = kOutputOverwrite;
    EXPECT_TRUE(run.OnOK());
    for (std::size_t i = 0; i < std::size(sources); ++i) {
        const Source& s = sources[i];
        const std::string path = (dir / s.name).string();
        const auto q = std::find_if(asked.begin(), asked.end(),
                                    [&](const auto& a) { return a.first.find(path) != std::string::npos; });
        if (!s.loss) {
            EXPECT_TRUE(q == asked.end()) << s.name << ": " << q->first;
            EXPECT_TRUE(fs::path(path).extension() == ".tif" ? TurnedInItsOwnType(path) : FitsTurned(path)) << s.name;
            continue;
        }
        ASSERT_TRUE(q != asked.end()) << s.name << " written unasked";
        EXPECT_NE(q->first.find(s.loss), std::string::npos) << q->first;
        EXPECT_EQ(q->second & 0xF0Fu, unsigned(lumivex::MB_YESNO | lumivex::MB_DEFBUTTON2)) << s.name;
        EXPECT_EQ(lumivex::test::ReadBytes(path), before[i]) << s.name << ": No writes nothing";
    }

    lossAnswer = IDYES;
    EXPECT_TRUE(run.OnOK());
    for (std::size_t i = 0; i < std::size(sources); ++i)
        if (sources[i].loss)
            EXPECT_NE(lumivex::test::ReadBytes(dir / sources[i].name), before[i]) << sources[i].name << ": Yes writes";
    lumivex::SetFileIoUi({});
}

namespace {

// A script whose function makes its image integer as change_type does
// (`type`, `sign`, `match`), keeping in `held` each value a result holds
// (stored sample times BSCALE plus BZERO, in double) by the stem of the file
// it came from; `fresh`: the result is a new image of those samples, as one
// a function builds from an array, without a format of its own.
struct IntegerScript : FilterScript {
    ImageDataType type = DataTypeInt16;
    bool sign = false;
    ImageChangeBitsLevel match = ImageChangeBitsLevel::MinMax;
    bool fresh = false;
    std::map<std::string, std::vector<double>>* held = nullptr;
    // By the same stem: whether the result's top stored sample lies in the
    // upper half of its type (of an unsigned type, above the signed range).
    std::map<std::string, bool>* upper = nullptr;
    std::vector<std::string> Names() const override { return {"integer"}; }
    bool Has(const std::string& name) const override { return name == "integer"; }
    std::shared_ptr<CZylImage> Call(const std::string&, const std::shared_ptr<CZylImage>& image) override {
        auto out = std::shared_ptr<CZylImage>(image->Clone());
        if (!out->ChangeBits(type, sign, match)) return nullptr;
        const int w = out->GetWidth(), h = out->GetHeight();
        if (fresh) {
            auto made =
                std::make_shared<CZylImage>(Manager(), type, w, h, 1, out->GetBscale(), out->GetBzero(), sign ? 1 : 0);
            for (int y = 0; y < h; ++y)
                std::memcpy(made->GetVmImage()->GetImageAdr(0, y, 0, false, false),
                            out->GetVmImage()->GetImageAdr(0, y, 0, true, false),
                            std::size_t(w) * std::size_t(out->GetBytesPixel()));
            out = made;
        }
        const std::string stem = fs::path(image->GetOrgFileName()).stem().string();
        const double half = type == DataTypeInt16 ? 32768.0 : 2147483648.0;
        (*upper)[stem] = (std::get<1>(out->GetMinMax(0)) - out->GetBzero()) / out->GetBscale() >= half;
        std::vector<double>& values = (*held)[stem];
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) values.push_back(out->GetPixel(x, y, 0));
        return out;
    }
};

}  // namespace

// A script batch whose function makes 32-bit real FITS files (plain, and
// with a BSCALE and BZERO) 16 or 32-bit, signed and unsigned, by each match
// that spreads the data over the whole type, writes them over their
// sources and into a folder, in their own format and (a result made afresh)
// as the replacement: astropy reads back the values each result held in its
// BITPIX, fitsverify finds nothing (qorios' held_values.py), and nothing
// but the overwrite question is asked. An unsigned result's upper half is
// what a file of its samples as they are brings back 65536 (2^32) steps
// lower.
TEST(ScriptIntegerResult, KeepsItsValuesInEveryOutput) {
    using Level = ImageChangeBitsLevel;
    const char* const kinds[] = {"fitsreal32", "fitsreal32half"};
    std::vector<std::string> argv{LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qorios/tests/held_values.py"};
    std::vector<std::string> asked;
    lumivex::FileIoUi boxes;
    boxes.messageBox = [&](const std::string& text, const std::string&, unsigned) {
        asked.push_back(text);
        return IDNO;
    };
    lumivex::SetFileIoUi(boxes);
    const fs::path sources = lumivex::test::MakeTempDir("sintsrc");
    for (const char* kind : kinds) MakeSaveBackFile(kind, sources / (std::string(kind) + ".fits"));
    for (const ImageDataType type : {DataTypeInt16, DataTypeInt32})
        for (const bool sign : {true, false})
            for (const auto& [match, matchName] :
                 {std::pair{Level::MinMax, "MinMax"}, std::pair{Level::Cooked, "Cooked"},
                  std::pair{Level::CookedGmm, "CookedGmm"}})
                for (const int mode : {kOutputOverwrite, kOutputFolder})
                    for (const bool fresh : {false, true}) {
                        const std::string name = std::to_string(type) + (sign ? "-signed-" : "-unsigned-") + matchName +
                                                 (mode == kOutputFolder ? "-folder" : "-over") +
                                                 (fresh ? "-fresh" : "-own");
                        SCOPED_TRACE(name);
                        const fs::path dir = lumivex::test::MakeTempDir("sint");
                        fs::create_directories(dir / "out");
                        std::map<std::string, std::vector<double>> held;
                        std::map<std::string, bool> upper;
                        ScriptBatch batch(Manager(), ScriptBatch::Kind::Script);
                        for (const char* kind : kinds) {
                            const std::string file = std::string(kind) + ".fits";
                            fs::copy_file(sources / file, dir / file);
                            batch.Frame().Targets().AddFile((dir / file).string());
                        }
                        Asker asker;
                        batch.Frame().SetAsker(asker.Fn());
                        batch.SetLoader([&](const std::string&) {
                            auto script = std::make_unique<IntegerScript>();
                            script->type = type, script->sign = sign, script->match = match;
                            script->fresh = fresh, script->held = &held, script->upper = &upper;
                            return script;
                        });
                        batch.Frame().m_nOutput = mode;
                        batch.Frame().m_folders.Add((dir / "out").string());
                        const std::string script = (dir / "filters.py").string();
                        std::ofstream(script) << "# the loader is the test's\n";
                        batch.SetupMethod(script);
                        asked.clear();
                        EXPECT_TRUE(batch.OnOK());
                        EXPECT_EQ(asked, std::vector<std::string>{});
                        const std::vector<std::string> questions = mode == kOutputOverwrite
                                                                       ? std::vector{LoadString(IDS_OVERWRITE_SOURCES)}
                                                                       : std::vector<std::string>{};
                        EXPECT_EQ(asker.texts, questions);
                        for (const char* kind : kinds) {
                            const std::vector<double>& values = held[kind];
                            ASSERT_FALSE(values.empty()) << kind << ": never handed to the function";
                            if (!sign) {
                                EXPECT_TRUE(upper[kind]) << kind << ": no sample in the upper half";
                            }
                            const fs::path written = (mode == kOutputFolder ? dir / "out" : dir) /
                                                     (std::string(kind) + (fresh ? ".fts" : ".fits"));
                            ASSERT_TRUE(fs::exists(written)) << written;
                            std::ostringstream text;
                            text.imbue(std::locale::classic());
                            text.precision(17);
                            text << type << "\n";
                            for (const double v : values) text << v << "\n";
                            std::ofstream(written.string() + ".held") << text.str();
                            argv.push_back(written.string());
                        }
                    }
    lumivex::SetFileIoUi({});
    const auto r = lumivex::test::RunChild(argv);
    EXPECT_EQ(r.exit_code, 0) << r.out;
}

namespace {

// A script whose function gives its image back as it is.
struct SameScript : FilterScript {
    std::vector<std::string> Names() const override { return {"same"}; }
    bool Has(const std::string& name) const override { return name == "same"; }
    std::shared_ptr<CZylImage> Call(const std::string&, const std::shared_ptr<CZylImage>& image) override {
        return std::shared_ptr<CZylImage>(image->Clone());
    }
};

// Each value of the file as the batches read it (floats), row by row.
std::vector<double> ReadValues(const fs::path& path) {
    CZylImage image;
    CReadParam param;
    param.SetFileTypeDefaulted(path.string());
    int autoLevel = 0;
    EXPECT_EQ(CZylImageIO::ReadFile(Manager(), &image, path.string(), &param, DataTypeReal32, &autoLevel, 0, 0), 1);
    std::vector<double> values;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x) values.push_back(image.GetPixel(x, y, 0));
    return values;
}

}  // namespace

// Every batch that writes files (the interpreter's into a folder, the
// individual and the common dark and flat calibrations) writes its results
// of a sum of frames in whole numbers beyond 16 bits (a -32 file), of a
// plain unsigned 16-bit frame and of whole numbers from 0.5 to 65536.5 (a
// -32 file whose values fit 16 bits within their fractions once moved by
// 32769), less a dark of zeros, to new files in the
// type the settings name: 8, 16 or 32 bits remembered after a save with the
// options, or the type the result was read from. Where a stored form of
// that type holds every value, each file holds them, unasked. Where none
// does, the run asks once before its first write, naming the values the
// type does not hold, No the default: No writes nothing; Yes writes every
// result, the whole numbers within the range kept, the others at its ends.
// An integer type drops the fractions unasked.
// astropy and fitsverify read every file (qorios' held_values.py).
TEST(BatchResultToNewFiles, KeepsItsValuesOrAsksOnceBeforeItsFirstWrite) {
    enum class Batch { kScript, kIndividual, kCommon };
    const std::pair<Batch, const char*> batches[] = {
        {Batch::kScript, "script"}, {Batch::kIndividual, "individual"}, {Batch::kCommon, "common"}};
    struct Source {
        const char* kind;
        bool clips8, clips16, clips32;  // the source's own type keeps every value
        bool fractions = false;         // an integer type keeps each value within its fraction
    };
    const Source sources[] = {
        {"sum", true, true, false}, {"fits16unsigned", true, false, false}, {"halves", true, false, false, true}};
    std::vector<std::string> argv{LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qorios/tests/held_values.py"};
    std::vector<std::pair<std::string, unsigned>> asked;
    int answer = IDNO;
    lumivex::FileIoUi boxes;
    boxes.messageBox = [&](const std::string& text, const std::string&, unsigned type) {
        asked.emplace_back(text, type);
        return answer;
    };
    lumivex::SetFileIoUi(boxes);
    int n = 0;
    for (const auto& [batchKind, batchName] : batches)
        for (const Source& source : sources)
            for (const int bits : {8, 16, 32, 0}) {
                const std::string name = std::to_string(n++) + "-" + batchName + "-" + source.kind + "-" +
                                         (bits ? std::to_string(bits) : std::string("source"));
                SCOPED_TRACE(name);
                (void)CRegistry::RemoveRegKey("IO");
                if (bits) {
                    ASSERT_TRUE(CRegistry::Write("IO", "SaveFitsBitsPixel", bits, CRegistry::TYPE_INT));
                } else {
                    ASSERT_TRUE(CRegistry::Write("IO", "SaveRegFileFormat", 0, CRegistry::TYPE_BOOL));
                }
                const bool clips = bits == 8    ? source.clips8
                                   : bits == 16 ? source.clips16
                                                : bits == 32 && source.clips32;
                const fs::path dir = lumivex::test::MakeTempDir("newtype");
                fs::create_directories(dir / "out");
                const char* const lights[] = {"a.fits", "b.fits"};
                for (const char* light : lights) MakeSaveBackFile(source.kind, dir / light);
                MakeSaveBackFile("zero", dir / "dark.fits");
                const int type = bits ? bits : source.kind == std::string("fits16unsigned") ? 16 : -32;
                const auto run = [&] {
                    dcmtest::Prompter prompter({}, IDYES);
                    if (batchKind == Batch::kScript) {
                        ScriptBatch batch(Manager(), ScriptBatch::Kind::Script);
                        for (const char* light : lights) batch.Frame().Targets().AddFile((dir / light).string());
                        Asker asker;
                        batch.Frame().SetAsker(asker.Fn());
                        batch.SetLoader([](const std::string&) { return std::make_unique<SameScript>(); });
                        batch.Frame().m_nOutput = kOutputFolder;
                        batch.Frame().m_folders.Add((dir / "out").string());
                        const std::string script = (dir / "filters.py").string();
                        std::ofstream(script) << "# the loader is the test's\n";
                        batch.SetupMethod(script);
                        return batch.OnOK();
                    }
                    if (batchKind == Batch::kIndividual) {
                        IndividualDarkFlatBatch batch(Manager());
                        batch.Frame().SetRawSetting([](const std::string&) { return 1; });
                        batch.m_nMethod = IndividualDarkFlatBatch::kSaveOnly;
                        batch.m_bProtect = 0;
                        for (int row = 0; row < 2; ++row) {
                            batch.Table().InsertString(row, 0, (dir / lights[row]).string());
                            batch.Table().InsertString(row, 1, (dir / "dark.fits").string());
                            batch.Table().InsertString(row, 3, (dir / "out" / lights[row]).string());
                        }
                        return batch.CheckValue() && batch.Run();
                    }
                    CommonDarkFlatBatch batch(Manager());
                    BatchFrame& frame = batch.Frame();
                    for (const char* light : lights) frame.Targets().AddFile((dir / light).string());
                    frame.Targets().m_bShowErrors = 0;
                    frame.SetRawSetting([](const std::string&) { return 1; });
                    frame.m_folders.Add((dir / "out").string());
                    frame.m_nOutput = kOutputFolder;
                    batch.bDark = 1, batch.bFlat = 0, batch.bDarkProtect = 0, batch.bDarkOfFlat = 0;
                    batch.DarkCombo().m_bShowErrors = 0;
                    batch.DarkCombo().AddFile((dir / "dark.fits").string());
                    batch.DarkCombo().SetCurSel(0);
                    batch.Capture(true, false, false);
                    return batch.Run();
                };
                const auto lossQuestions = [&] {
                    return std::count_if(asked.begin(), asked.end(), [](const auto& a) {
                        return a.first.find("ビット整数に収まらない値") != std::string::npos;
                    });
                };
                asked.clear();
                if (clips) {
                    answer = IDNO;
                    (void)run();
                    ASSERT_EQ(asked.size(), 1u) << "asked once before the first write";
                    EXPECT_NE(asked[0].first.find("・" + std::to_string(type) + " ビット整数に収まらない値"),
                              std::string::npos)
                        << asked[0].first;
                    EXPECT_EQ(asked[0].second & 0xF0Fu, unsigned(lumivex::MB_YESNO | lumivex::MB_DEFBUTTON2));
                    for (const char* light : lights)
                        EXPECT_FALSE(fs::exists(dir / "out" / light)) << "No writes nothing";
                    asked.clear();
                    answer = IDYES;
                }
                EXPECT_TRUE(run());
                EXPECT_EQ(lossQuestions(), clips ? 1 : 0);
                EXPECT_EQ(asked.size(), clips ? 1u : 0u) << asked.front().first;
                for (const char* light : lights) {
                    const fs::path written = dir / "out" / light;
                    ASSERT_TRUE(fs::exists(written)) << written;
                    std::ostringstream text;
                    text.imbue(std::locale::classic());
                    text.precision(17);
                    text << type << (clips ? " clipped" : bits && source.fractions ? " rounded" : " exact") << "\n";
                    for (const double v : ReadValues(dir / light)) text << v << "\n";
                    std::ofstream(written.string() + ".held") << text.str();
                    argv.push_back(written.string());
                }
            }
    lumivex::SetFileIoUi({});
    (void)CRegistry::RemoveRegKey("IO");
    const auto r = lumivex::test::RunChild(argv);
    EXPECT_EQ(r.exit_code, 0) << r.out;
}

namespace {

// A batch of the kind asked for over `lights` (run in that order), written
// into `out` at the remembered type, each dark subtracted from a dark of
// zeros (`dark`); the end box, if any, into `boxes`. The run's answer.
enum class Batch { kScript, kWorkFlow, kIndividual, kCommon };

bool RunInto(Batch kind, const std::vector<fs::path>& lights, const fs::path& dark, const fs::path& out,
             std::vector<std::string>& boxes) {
    const auto ask = [&boxes](const std::string& text, unsigned type) {
        boxes.push_back(text);
        return (type & 0xF) == lumivex::MB_OK ? IDOK : IDYES;
    };
    if (kind == Batch::kIndividual) {
        IndividualDarkFlatBatch batch(Manager());
        batch.Frame().SetAsker(ask);
        batch.Frame().SetRawSetting([](const std::string&) { return 1; });
        batch.m_nMethod = IndividualDarkFlatBatch::kSaveOnly;
        batch.m_bProtect = 0;
        for (std::size_t row = 0; row < lights.size(); ++row) {
            batch.Table().InsertString(int(row), 0, lights[row].string());
            batch.Table().InsertString(int(row), 1, dark.string());
            batch.Table().InsertString(int(row), 3, (out / lights[row].filename()).string());
        }
        return batch.CheckValue() && batch.Run();
    }
    // The list puts a file added later before the earlier ones.
    const auto list = [&](BatchFrame& frame) {
        for (std::size_t k = lights.size(); k-- > 0;) frame.Targets().AddFile(lights[k].string());
        for (std::size_t k = 0; k < lights.size(); ++k)
            EXPECT_EQ(frame.Targets().GetPathName(int(k)), lights[k].string()) << "the rows' order";
        frame.SetAsker(ask);
        frame.m_nOutput = kOutputFolder;
        frame.m_folders.Add(out.string());
    };
    if (kind == Batch::kWorkFlow) {
        // Turned twice: each image as it was.
        const wftest::FakeDialogs fakes;
        CPrcWorkFlow flow{Manager()};
        for (int k = 0; k < 2; ++k) {
            SWorkFlowItem item;
            item.strScript = "Rotate180";
            item.bUseDlg = CPrcWorkFlow::IsDlgUsed("Rotate180");
            item.bCheck = 1;
            flow.Add(item);
        }
        ScriptBatch batch(Manager(), ScriptBatch::Kind::WorkFlow);
        list(batch.Frame());
        int processing = 0;
        batch.SetProcessingPtr(&processing);
        batch.SetWorkFlow(&flow);
        return batch.OnOK();
    }
    if (kind == Batch::kScript) {
        ScriptBatch batch(Manager(), ScriptBatch::Kind::Script);
        list(batch.Frame());
        batch.SetLoader([](const std::string&) { return std::make_unique<SameScript>(); });
        const std::string script = (out.parent_path() / "filters.py").string();
        std::ofstream(script) << "# the loader is the test's\n";
        batch.SetupMethod(script);
        return batch.OnOK();
    }
    CommonDarkFlatBatch batch(Manager());
    BatchFrame& frame = batch.Frame();
    list(frame);
    frame.Targets().m_bShowErrors = 0;
    frame.SetRawSetting([](const std::string&) { return 1; });
    batch.bDark = 1, batch.bFlat = 0, batch.bDarkProtect = 0, batch.bDarkOfFlat = 0;
    batch.DarkCombo().m_bShowErrors = 0;
    batch.DarkCombo().AddFile(dark.string());
    batch.DarkCombo().SetCurSel(0);
    batch.Capture(true, false, false);
    return batch.Run();
}

void Held(const fs::path& written, const fs::path& source, const char* how, std::vector<std::string>& argv) {
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text.precision(17);
    text << "16 " << how << "\n";
    for (const double v : ReadValues(source)) text << v << "\n";
    std::ofstream(written.string() + ".held") << text.str();
    argv.push_back(written.string());
}

// The batches that write their results into new files, each with its name
// for the trace.
constexpr std::pair<Batch, const char*> kNewFileBatches[] = {{Batch::kScript, "script"},
                                                             {Batch::kWorkFlow, "workflow"},
                                                             {Batch::kIndividual, "individual"},
                                                             {Batch::kCommon, "common"}};

// `questions` asking the file questions, and the FITS saves at 16 bits as
// the program remembers them after a save at 16 bits (切り詰め with it):
// false where the setting could not be stored.
[[nodiscard]] bool AskedAtSixteenBits(const lumivex::FileIoUi& questions) {
    lumivex::SetFileIoUi(questions);
    (void)CRegistry::RemoveRegKey("IO");
    return CRegistry::Write("IO", "SaveFitsBitsPixel", 16, CRegistry::TYPE_INT) != 0;
}

// The questions and the stored options back as they were, then every file
// Held named in `argv` judged by held_values.py.
void ExpectHeld(const std::vector<std::string>& argv) {
    lumivex::SetFileIoUi({});
    (void)CRegistry::RemoveRegKey("IO");
    const auto r = lumivex::test::RunChild(argv);
    EXPECT_EQ(r.exit_code, 0) << r.out;
}

}  // namespace

// Every batch that writes files into a folder (the interpreter's, the
// workflow's, the individual and the common dark and flat calibrations)
// after a save at 16 bits (切り詰め remembered), over a normalised flat
// (0.97 ... 1.03, which whole units leave as 0 and 1) and a sum of frames
// beyond 16 bits, in both orders. The run's first question names the first
// file's loss, and its Yes covers that kind of loss alone: the second file,
// whose loss is of another kind, is asked about again, naming its output
// whole and its own loss, No the default. Yes writes it (the sum clipped,
// the flat rounded, as astropy and fitsverify read them); No writes it not,
// and the end box names it.
TEST(BatchResultToNewFiles, AsksAgainForALossOfAnotherKind) {
    struct Light {
        const char* kind;
        const char* line;  // what its question names
        const char* how;   // how Yes writes it
    };
    const Light flat{"normalisedflat", "16 ビット整数に丸めると失われる値の変化", "rounded"};
    const Light sum{"sum", "16 ビット整数に収まらない値", "clipped"};
    std::vector<std::string> argv{LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qorios/tests/held_values.py"};
    std::vector<std::string> asked;
    int second = IDYES;
    lumivex::FileIoUi questions;
    questions.messageBox = [&](const std::string& text, const std::string&, unsigned type) {
        asked.push_back(text);
        EXPECT_EQ(type & 0xF0Fu, unsigned(lumivex::MB_YESNO | lumivex::MB_DEFBUTTON2));
        return asked.size() == 1 ? IDYES : second;
    };
    ASSERT_TRUE(AskedAtSixteenBits(questions));
    int n = 0;
    for (const auto& [batchKind, batchName] : kNewFileBatches)
        for (const bool flatFirst : {true, false})
            for (const int answer : {IDYES, IDNO}) {
                const Light& one = flatFirst ? flat : sum;
                const Light& two = flatFirst ? sum : flat;
                SCOPED_TRACE(std::string(batchName) + ", " + one.kind + " then " + two.kind + ", answered " +
                             (answer == IDYES ? "Yes" : "No"));
                const fs::path dir = lumivex::test::MakeTempDir("kinds" + std::to_string(n++));
                fs::create_directories(dir / "out");
                const std::vector<fs::path> lights{dir / "a.fits", dir / "b.fits"};
                MakeSaveBackFile(one.kind, lights[0]);
                MakeSaveBackFile(two.kind, lights[1]);
                MakeSaveBackFile("zero", dir / "dark.fits");
                asked.clear();
                second = answer;
                std::vector<std::string> boxes;
                EXPECT_EQ(RunInto(batchKind, lights, dir / "dark.fits", dir / "out", boxes), answer == IDYES);
                const fs::path first = dir / "out" / "a.fits", last = dir / "out" / "b.fits";
                ASSERT_EQ(asked.size(), 2u) << "a question for each kind";
                EXPECT_EQ(asked[0].rfind(first.string() + "\n\n", 0), 0u) << asked[0];
                EXPECT_NE(asked[0].find("・" + std::string(one.line)), std::string::npos) << asked[0];
                EXPECT_EQ(asked[0].find(two.line), std::string::npos) << asked[0];
                EXPECT_EQ(asked[1].rfind(last.string() + "\n\n", 0), 0u) << asked[1];
                EXPECT_NE(asked[1].find("・" + std::string(two.line)), std::string::npos) << asked[1];
                ASSERT_TRUE(fs::exists(first));
                Held(first, lights[0], one.how, argv);
                EXPECT_EQ(fs::exists(last), answer == IDYES);
                if (answer == IDYES) {
                    Held(last, lights[1], two.how, argv);
                    EXPECT_TRUE(boxes.empty()) << boxes.front();
                } else {
                    std::string box = kTargetNotSaved;
                    box.replace(box.find("%s"), 2, lights[1].string());
                    EXPECT_EQ(boxes, std::vector<std::string>{box});
                }
            }
    ExpectHeld(argv);
}

// The same batches after a save at 16 bits (切り詰め remembered) over a sum
// of frames beyond 16 bits and a ratio image beside three values in the
// hundreds of thousands (qorios' clip_cases.py), whose copy loses the
// ratio's variation to whole units besides its values beyond: after Yes to
// the sum's values beyond, the ratio is asked about again, its question
// naming both losses and that No ends the run. Yes writes it, every value
// of the fullest 16-bit window as it was (astropy and fitsverify); No
// writes it not. The other way round, the ratio's Yes covers both kinds,
// and the sum is written unasked.
TEST(BatchResultToNewFiles, AsksAgainWhereACopyAlsoRoundsAwayTheValuesItKeeps) {
    const std::string beyond = "・16 ビット整数に収まらない値 (範囲の端の値で保存されます)";
    const std::string rounding = "・16 ビット整数に丸めると失われる値の変化 (整数の値で保存されます)";
    const std::string runEnds = "「いいえ」を選ぶと処理を中止し、このファイルとこの後のファイルは保存されません。";
    std::vector<std::string> argv{LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qorios/tests/held_values.py"};
    std::vector<std::string> asked;
    int second = IDYES;
    lumivex::FileIoUi questions;
    questions.messageBox = [&](const std::string& text, const std::string&, unsigned) {
        asked.push_back(text);
        return asked.size() == 1 ? IDYES : second;
    };
    ASSERT_TRUE(AskedAtSixteenBits(questions));
    int n = 0;
    for (const auto& [batchKind, batchName] : kNewFileBatches)
        for (const bool sumFirst : {true, false})
            for (const int answer : {IDYES, IDNO}) {
                if (!sumFirst && answer == IDNO) continue;
                SCOPED_TRACE(std::string(batchName) + (sumFirst ? ", the sum first" : ", the ratio first") +
                             ", answered " + (answer == IDYES ? "Yes" : "No"));
                const fs::path dir = lumivex::test::MakeTempDir("ratio" + std::to_string(n++));
                fs::create_directories(dir / "out");
                const fs::path sum = dir / (sumFirst ? "a.fits" : "b.fits");
                const fs::path ratio = dir / (sumFirst ? "b.fits" : "a.fits");
                for (const auto& [kind, path] :
                     {std::pair{"sumbeyond", sum}, {"ratiofew", ratio}, {"zerodark", dir / "dark.fits"}}) {
                    const auto made =
                        lumivex::test::RunChild({LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qorios/tests/clip_cases.py",
                                                 "make", kind, path.string()});
                    ASSERT_EQ(made.exit_code, 0) << made.out;
                }
                asked.clear();
                second = answer;
                std::vector<std::string> boxes;
                EXPECT_EQ(RunInto(batchKind, {dir / "a.fits", dir / "b.fits"}, dir / "dark.fits", dir / "out", boxes),
                          answer == IDYES);
                const fs::path sumOut = dir / "out" / sum.filename(), ratioOut = dir / "out" / ratio.filename();
                for (const std::string& text : asked) EXPECT_NE(text.find(runEnds), std::string::npos) << text;
                if (!sumFirst) {
                    ASSERT_EQ(asked.size(), 1u) << "the ratio's Yes covers both kinds";
                    EXPECT_NE(asked[0].find(beyond), std::string::npos) << asked[0];
                    EXPECT_NE(asked[0].find(rounding), std::string::npos) << asked[0];
                    Held(ratioOut, ratio, "fullest", argv);
                    Held(sumOut, sum, "fullest", argv);
                    continue;
                }
                ASSERT_EQ(asked.size(), 2u) << "the ratio asked about again";
                EXPECT_EQ(asked[0].find(rounding), std::string::npos) << asked[0];
                EXPECT_EQ(asked[1].rfind(ratioOut.string() + "\n\n", 0), 0u) << asked[1];
                EXPECT_NE(asked[1].find(beyond), std::string::npos) << asked[1];
                EXPECT_NE(asked[1].find(rounding), std::string::npos) << asked[1];
                Held(sumOut, sum, "fullest", argv);
                EXPECT_EQ(fs::exists(ratioOut), answer == IDYES);
                if (answer == IDYES) Held(ratioOut, ratio, "fullest", argv);
            }
    ExpectHeld(argv);
}

// The common dark/flat calibration with the dark library's dark, which the
// library interpolates between a 20 s and a 40 s dark for the 30 s lights
// and saves on request as dark.fts in the working folder: after a save at
// 16 bits, that dark (sums beyond 16 bits) is asked about first, named
// with the folder it goes to, and its Yes covers its own loss alone; the
// calibrated lights, normalised flats that whole units would leave as 0
// and 1, are asked about again, naming the first output: Yes writes both
// (astropy), No none of them, the end box naming both lights. No to the
// dark's question writes no light either, unasked.
TEST(BatchResultToNewFiles, TheLibrarysSavedDarkCoversOnlyItsOwnLoss) {
    const char* make = R"PY(
import sys, numpy as np
from astropy.io import fits
d = sys.argv[1]
rng = np.random.default_rng(9)
u = (rng.integers(50000, 100000, (5, 7)) * 2).astype(np.float32)
o = u + (rng.integers(0, 20000, (5, 7)) * 2).astype(np.float32)
def put(name, data, cards):
    h = fits.Header()
    for k, v in cards: h[k] = v
    fits.PrimaryHDU(data, h).writeto(d + '/' + name, overwrite=True)
put('dark20.fts', u, [('INSTRUME', 'ST-8'), ('EXPTIME', 20.0), ('CCD-TEMP', 0.0)])
put('dark40.fts', o, [('INSTRUME', 'ST-8'), ('EXPTIME', 40.0), ('CCD-TEMP', 0.0)])
flat = np.linspace(0.97, 1.03, 35).reshape(5, 7)
for name in ('a.fits', 'b.fits'):
    put(name, ((u + o) / 2 + flat).astype(np.float32), [('INSTRUME', 'ST-8'), ('EXPTIME', 30.0), ('CCD-TEMP', 0.0)])
    put(name.replace('.fits', '-flat.fits'), (((u + o) / 2 + flat).astype(np.float32) - (u + o) / 2).astype(np.float32), [])
)PY";
    std::vector<std::string> argv{LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qorios/tests/held_values.py"};
    std::vector<std::string> asked;
    int firstAnswer = IDYES, second = IDYES;
    lumivex::FileIoUi questions;
    questions.messageBox = [&](const std::string& text, const std::string&, unsigned) {
        asked.push_back(text);
        return asked.size() == 1 ? firstAnswer : second;
    };
    ASSERT_TRUE(AskedAtSixteenBits(questions));
    const fs::path work = fs::current_path();
    int n = 0;
    for (const auto& [dark, answer] : {std::pair{IDYES, IDYES}, {IDYES, IDNO}, {IDNO, IDNO}}) {
        SCOPED_TRACE(std::string(dark == IDYES ? "Yes" : "No") + " to the dark, " + (answer == IDYES ? "Yes" : "No"));
        const fs::path dir = lumivex::test::MakeTempDir("library-" + std::to_string(n++));
        fs::create_directories(dir / "out");
        const auto made = lumivex::test::RunChild({LUMIVEX_PYTHON, "-c", make, dir.string()});
        ASSERT_EQ(made.exit_code, 0) << made.out;
        asked.clear();
        firstAnswer = dark;
        second = answer;
        std::vector<std::string> boxes;
        fs::current_path(dir);
        bool done = false;
        {
            CommonDarkFlatBatch batch(Manager());
            BatchFrame& frame = batch.Frame();
            frame.Targets().AddFile((dir / "b.fits").string());
            frame.Targets().AddFile((dir / "a.fits").string());
            frame.Targets().m_bShowErrors = 0;
            frame.SetRawSetting([](const std::string&) { return 1; });
            frame.SetAsker([&boxes](const std::string& text, unsigned type) {
                boxes.push_back(text);
                return (type & 0xF) == lumivex::MB_OK ? IDOK : IDYES;
            });
            frame.m_nOutput = kOutputFolder;
            frame.m_folders.Add((dir / "out").string());
            batch.bDark = 1, batch.bFlat = 0, batch.bDarkProtect = 0, batch.bDarkOfFlat = 0;
            batch.bDarkLibrary = 1, batch.bShowLibrary = 0;
            CPrcDarkLibrary& library = batch.Library();
            library.fExpTimeRange = 5, library.fCoolingTempRange = 1, library.bInterpolate = 1, library.bSaveDark = 1;
            for (const auto& [name, exposure] : {std::pair{"dark20.fts", 20.0}, {"dark40.fts", 40.0}}) {
                CDarkItem item;
                item.strFilePath = (dir / name).string();
                item.strModel = "ST-8";
                item.nPlanes = 1, item.nWidth = 7, item.nHeight = 5;
                item.fExpTime = exposure;
                item.fCoolTemp = 0.0;
                ASSERT_GE(library.Add(&item), 0);
            }
            batch.Capture(true, false, false);
            done = batch.Run();
        }
        fs::current_path(work);
        EXPECT_EQ(done, answer == IDYES);
        ASSERT_EQ(asked.size(), dark == IDYES ? 2u : 1u) << "the dark's question, then the lights'";
        EXPECT_EQ(asked[0].rfind((dir / "dark.fts").string() + "\n\n", 0), 0u) << asked[0];
        EXPECT_NE(asked[0].find("・16 ビット整数に収まらない値"), std::string::npos) << asked[0];
        EXPECT_EQ(fs::exists(dir / "dark.fts"), dark == IDYES);
        if (dark == IDYES) {
            EXPECT_EQ(asked[1].rfind((dir / "out" / "a.fits").string() + "\n\n", 0), 0u) << asked[1];
            EXPECT_NE(asked[1].find("・16 ビット整数に丸めると失われる値の変化"), std::string::npos) << asked[1];
        }
        for (const char* name : {"a.fits", "b.fits"}) {
            const fs::path written = dir / "out" / name;
            EXPECT_EQ(fs::exists(written), answer == IDYES) << name;
            if (answer == IDYES) Held(written, dir / (fs::path(name).stem().string() + "-flat.fits"), "rounded", argv);
        }
        if (answer == IDNO) {
            std::string box = kTargetNotSaved;
            box.replace(box.find("%s"), 2, (dir / "a.fits").string() + "\n" + (dir / "b.fits").string());
            EXPECT_EQ(boxes, std::vector<std::string>{box});
        }
    }
    ExpectHeld(argv);
}
