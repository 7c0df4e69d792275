// What the batches that write files and open results share: no result
// replaces a file a later row of the same run still reads, and a document
// opened for a result holds as its own file only the file the run wrote.
#include "ChildProcess.h"
#include "DialogFakes.h"
#include "ImageTestSupport.h"
#include "TestSupport.h"
#include "qordbt/BatchFrame.h"
#include "qordbt/CommonDarkFlatBatch.h"
#include "qordbt/IndividualDarkFlatBatch.h"
#include "qordbt/ScriptBatch.h"

#include "qordcm/QorDoc.h"
#include "qorimg/ZylImage.h"
#include "qorios/ZylImageIO.h"

#include <gtest/gtest.h>

#include <array>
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

std::string Refusal(const std::vector<std::string>& files) {
    std::string list;
    for (const std::string& f : files) list += f + "\n";
    std::string text = kOutputReadLaterText;
    return text.replace(text.find("%s"), 2, list);
}

class Doc : public dcmtest::FakeDoc {
public:
    ImagePtr image;
    std::string path;
    bool own = false;  // the path was given as the document's own file
    ImagePtr GetImage() override { return image; }
    void BeginFlowEdit(const ImagePtr& i, const ImagePtr&) override { image = i; }
    void SetImage(const ImagePtr& i) override { image = i; }
    std::string GetPathName() const override { return path; }
    void SetPathName(const std::string& p, bool ownFile) override {
        path = p;
        own = ownFile;
        title = fs::path(p).filename().string();
    }
};

using Factory = dcmtest::FakeDocFactory<Doc>;

class BatchFiles : public ::testing::Test {
protected:
    void SetUp() override {
        const auto r = lumivex::test::RunChild(
            {LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qordbt/tests/batch_frame_files.py", "frames", dir.string()});
        ASSERT_EQ(r.exit_code, 0) << r.out;
        fs::create_directories(dir / "out");
        fs::create_symlink(dir / "b.fts", dir / "b-link.fts");
        fs::create_hard_link(dir / "b.fts", dir / "b-hard.fts");
        fs::create_directory_symlink(dir, dir / "here");
    }
    std::string P(const std::string& name) const { return (dir / name).string(); }
    // The bytes of every file of the folder, links followed.
    std::map<std::string, std::string> Contents() const {
        std::map<std::string, std::string> all;
        for (const auto& e : fs::recursive_directory_iterator(dir))
            if (e.is_regular_file()) all[e.path().string()] = lumivex::test::ReadBytes(e.path().string());
        return all;
    }
    fs::path dir = lumivex::test::MakeTempDir("batchfiles");
};

// The comparison itself: a later row's image or dark reached by any
// spelling or link is found; an earlier row's file, a row's own files, and
// a hard link (whose old contents the save leaves in place) are not.
TEST_F(BatchFiles, OutputsThatALaterRowReads) {
    struct Case {
        const char* what;
        std::vector<BatchRowFiles> rows;
        std::vector<std::string> found;
    } cases[] = {
        {"each row over its own image", {{{P("a.fts")}, P("a.fts")}, {{P("b.fts")}, P("b.fts")}}, {}},
        {"row 0 onto row 1's image", {{{P("a.fts")}, P("b.fts")}, {{P("b.fts")}, P("out/b.fts")}}, {P("b.fts")}},
        {"by another spelling",
         {{{P("a.fts")}, P("out/../b.fts")}, {{P("b.fts")}, P("out/b.fts")}},
         {P("out/../b.fts")}},
        {"through a link to the file", {{{P("a.fts")}, P("b-link.fts")}, {{P("b.fts")}, {}}}, {P("b-link.fts")}},
        {"through a linked folder", {{{P("a.fts")}, P("here/b.fts")}, {{P("b.fts")}, {}}}, {P("here/b.fts")}},
        {"a hard link keeps the old file", {{{P("a.fts")}, P("b-hard.fts")}, {{P("b.fts")}, {}}}, {}},
        {"onto a later row's dark, not there yet",
         {{{P("a.fts")}, P("out/d.fts")}, {{P("b.fts"), P("out/d.fts")}, P("out/b.fts")}},
         {P("out/d.fts")}},
        {"onto an earlier row's image", {{{P("a.fts")}, P("out/a.fts")}, {{P("b.fts")}, P("a.fts")}}, {}},
        {"onto its own dark", {{{P("a.fts"), P("dark.fts")}, P("dark.fts")}, {{P("b.fts")}, P("out/b.fts")}}, {}},
        {"two later rows, one file named once",
         {{{P("a.fts")}, P("b.fts")}, {{P("b.fts")}, {}}, {{P("small.fts"), P("b.fts")}, {}}},
         {P("b.fts")}},
        {"rows 0 and 1 each onto the next",
         {{{P("a.fts")}, P("b.fts")}, {{P("b.fts")}, P("small.fts")}, {{P("small.fts")}, {}}},
         {P("b.fts"), P("small.fts")}},
    };
    for (const Case& c : cases) EXPECT_EQ(OutputsReadLater(c.rows), c.found) << c.what;
}

// Every batch that writes files, with a result named onto a file a later
// row reads: OK refuses the run with the one box naming that file, and the
// refusal comes before anything is written, a folder made or another
// question asked.
TEST_F(BatchFiles, EveryBatchRefusesAResultOntoALaterRowsFile) {
    struct Case {
        const char* what;
        std::function<bool()> check;
        std::string named;
    };
    IndividualDarkFlatBatch individual(Manager());
    CommonDarkFlatBatch common(Manager());
    ScriptBatch script(Manager(), ScriptBatch::Kind::Script);
    const auto table = [&](int method, std::vector<std::array<std::string, 4>> rows) {
        return [&, method, rows] {
            individual.Table().ResetContent();
            individual.m_nMethod = method;
            for (int r = 0; r < int(rows.size()); ++r)
                for (int c = 0; c < 4; ++c)
                    if (!rows[std::size_t(r)][std::size_t(c)].empty())
                        individual.Table().InsertString(r, c, rows[std::size_t(r)][std::size_t(c)]);
            return individual.CheckValue();
        };
    };
    // One file listed twice (a link beside it), written over its sources.
    const auto listed = [&](BatchFrame& frame, std::function<bool()> check) {
        return [&frame, check, this] {
            while (frame.Targets().GetCount() > 0) {
                frame.Targets().SetCurSel(0);
                frame.Targets().DeleteFileW();
            }
            frame.Targets().m_bShowErrors = 0;
            frame.Targets().AddFile(P("b-link.fts"));
            frame.Targets().AddFile(P("b.fts"));  // listed first
            frame.m_nOutput = kOutputOverwrite;
            return check();
        };
    };
    const std::vector<Case> cases = {
        {"individual, row 0 onto row 1's image",
         table(IndividualDarkFlatBatch::kSaveOnly,
               {{P("a.fts"), P("dark.fts"), "", P("b.fts")}, {P("b.fts"), P("dark.fts"), "", P("out/new/b.fts")}}),
         P("b.fts")},
        {"individual, saved and opened, row 0 onto row 1's flat",
         table(IndividualDarkFlatBatch::kSaveAndOpen,
               {{P("a.fts"), "", "", P("flat.fts")}, {P("b.fts"), "", P("flat.fts"), P("out/new/b.fts")}}),
         P("flat.fts")},
        {"individual, row 0 onto row 1's image through a link",
         table(IndividualDarkFlatBatch::kSaveOnly,
               {{P("a.fts"), "", "", P("b-link.fts")}, {P("b.fts"), "", "", P("out/new/b.fts")}}),
         P("b-link.fts")},
        {"common dark/flat over the sources",
         listed(common.Frame(),
                [&] {
                    common.bDark = common.bFlat = 0;
                    return common.CheckValue();
                }),
         P("b.fts")},
        {"interpreter over the sources", listed(script.Frame(), [&] { return script.CheckValue(); }), P("b.fts")},
    };
    const auto before = Contents();
    for (const Case& c : cases) {
        dcmtest::Prompter prompter({}, lumivex::IDYES);
        EXPECT_FALSE(c.check()) << c.what;
        EXPECT_EQ(prompter.texts, std::vector<std::string>{Refusal({c.named})}) << c.what;
        EXPECT_EQ(Contents(), before) << c.what;
        EXPECT_FALSE(fs::exists(dir / "out/new")) << c.what;
    }
}

// The document each batch opens for a result: the file it wrote becomes
// its own (saveable there), a result not saved has none, and its name is
// one that no file and no other open document has, so that neither Save
// nor the first Save As lands on the source.
TEST_F(BatchFiles, AnOpenedResultHoldsOnlyTheFileTheRunWrote) {
    struct Case {
        const char* what;
        std::function<bool()> run;
        std::string path;  // the document's own path after the run
        bool saveableFile;
        std::vector<std::string> written;
        // The image's own file after the run (the FITS writer's own-file
        // test and a new file's scale look there): the written file or the
        // source, never a name the working folder resolves.
        std::string org;
        bool completes = true;
    };
    Factory factory;
    CQorDoc::SetDocumentFactory(&factory);
    IndividualDarkFlatBatch individual(Manager());
    individual.Frame().SetRawSetting([](const std::string&) { return 1; });
    const auto row = [&](int method, const std::string& out) {
        return [&, method, out] {
            individual.Table().ResetContent();
            individual.m_nMethod = method;
            individual.Table().InsertString(0, 0, P("a.fts"));
            individual.Table().InsertString(0, 1, P("dark.fts"));
            if (!out.empty()) individual.Table().InsertString(0, 3, out);
            return individual.CheckValue() && individual.Run();
        };
    };
    CommonDarkFlatBatch common(Manager());
    common.Frame().SetRawSetting([](const std::string&) { return 1; });
    const auto listed = [&] {
        while (common.Frame().Targets().GetCount() > 0) {
            common.Frame().Targets().SetCurSel(0);
            common.Frame().Targets().DeleteFileW();
        }
        common.Frame().Targets().m_bShowErrors = 0;
        common.Frame().Targets().AddFile(P("a.fts"));
        common.Frame().m_nOutput = kOutputOpen;
        common.bDark = common.bFlat = 0;
        return common.CheckValue() && common.Run();
    };
    const std::vector<Case> cases = {
        {"individual, saved then opened",
         row(IndividualDarkFlatBatch::kSaveAndOpen, P("out/cal.fts")),
         P("out/cal.fts"),
         true,
         {P("out/cal.fts")},
         P("out/cal.fts")},
        {"individual, saved then opened through a linked folder",
         row(IndividualDarkFlatBatch::kSaveAndOpen, P("here/out/cal2.fts")),
         P("out/cal2.fts"),
         true,
         {P("out/cal2.fts")},
         P("out/cal2.fts")},
        {"individual, opened unsaved under a new output name",
         row(IndividualDarkFlatBatch::kOpenOnly, P("out/cal3.fts")),
         P("out/cal3.fts"),
         false,
         {},
         P("a.fts")},
        {"individual, opened unsaved under the source's own name",
         row(IndividualDarkFlatBatch::kOpenOnly, {}),
         P("a-1.fts"),
         false,
         {},
         P("a.fts")},
        {"individual, opened unsaved under an output that exists",
         row(IndividualDarkFlatBatch::kOpenOnly, P("out/cal.fts")),
         P("out/cal-1.fts"),
         false,
         {},
         P("a.fts")},
        {"common dark/flat, files opened", listed, P("a-2.fts"), false, {}, P("a.fts")},
        {"individual, saved then opened, the write failing",
         [&] {
             individual.Frame().SetWriter([](CZylImage&, const std::string&) { return 0; });
             const bool done = row(IndividualDarkFlatBatch::kSaveAndOpen, P("out/cal4.fts"))();
             individual.Frame().SetWriter([](CZylImage& image, const std::string& path) {
                 return CZylImageIO::WriteImageFile(&image, path, 0);
             });
             return done;
         },
         P("out/cal4.fts"),
         false,
         {},
         P("a.fts"),
         false},
    };
    for (const Case& c : cases) {
        const auto before = Contents();
        const std::size_t made = factory.docs.size();
        dcmtest::Prompter prompter({}, lumivex::IDYES);
        ASSERT_EQ(c.run(), c.completes) << c.what;
        ASSERT_EQ(factory.docs.size(), made + 1) << c.what;
        const Doc& doc = *factory.docs.back();
        EXPECT_EQ(doc.path, c.path) << c.what;
        EXPECT_EQ(doc.title, fs::path(c.path).filename().string()) << c.what;
        ASSERT_TRUE(doc.image) << c.what;
        EXPECT_EQ(doc.image->IsSaveableFile(), c.saveableFile) << c.what;
        // Only a written file is given as the document's own, so that its
        // Save goes in place and nothing else is saved there unasked.
        EXPECT_EQ(doc.own, c.saveableFile) << c.what;
        EXPECT_TRUE(doc.image->IsSaveableFormat()) << c.what;
        EXPECT_EQ(doc.image->GetOrgFilePath(), c.org) << c.what;
        // Nothing else was written; the sources kept their bytes.
        auto after = Contents();
        for (const std::string& w : c.written) {
            EXPECT_TRUE(after.count(w)) << c.what << ": " << w;
            after.erase(w);
        }
        auto kept = before;
        for (const std::string& w : c.written) kept.erase(w);
        EXPECT_EQ(after, kept) << c.what;
    }
    CQorDoc::SetDocumentFactory(nullptr);
}

}  // namespace
