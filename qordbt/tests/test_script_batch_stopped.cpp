// A script batch that stops short at the question about values a result's
// type cannot hold: its end box names every target it did not save, the one
// it stopped at and each file after it, and nothing of them is written.
#include "ChildProcess.h"
#include "DialogFakes.h"
#include "ImageTestSupport.h"
#include "TestSupport.h"
#include "qordbt/ScriptBatch.h"

#include "qorimg/ZylImage.h"
#include "qorios/FileIoUi.h"
#include "qorreg/Registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using namespace lumivex::bt;
using lumivex::CRegistry;
using lumivex::IDNO;
using lumivex::IDOK;
using lumivex::IDYES;

std::shared_ptr<CVmManager> Manager() {
    static auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::PerPlane);
    return manager;
}

// Gives back its image unchanged: the result keeps the source's values.
struct SameScript : FilterScript {
    std::vector<std::string> Names() const override { return {"same"}; }
    bool Has(const std::string& name) const override { return name == "same"; }
    std::shared_ptr<CZylImage> Call(const std::string&, const std::shared_ptr<CZylImage>& image) override {
        return std::shared_ptr<CZylImage>(image->Clone());
    }
};

class Doc : public dcmtest::FakeDoc {
public:
    ImagePtr image;
    ImagePtr undo = std::make_shared<CZylImage>();
    ImagePtr GetImage() override { return image; }
    ImagePtr GetPreviewImage() override { return undo; }
};

// Rows of sources written at 16 bits into a folder: "fits16unsigned" fits,
// "sum" (values to 500,000) does not and brings the question, answered No.
TEST(ScriptBatchStopped, EndBoxNamesEveryTargetTheRunDidNotSave) {
    struct Case {
        const char* what;
        std::vector<const char*> kinds;  // one file per row, "doc": an open document
        std::vector<int> unsaved;        // the rows named, in the list's order
    } cases[] = {
        {"No at the first row", {"sum", "sum", "fits16unsigned"}, {0, 1, 2}},
        {"No at the second row", {"fits16unsigned", "sum", "sum", "fits16unsigned"}, {1, 2, 3}},
        {"No at the last row", {"fits16unsigned", "fits16unsigned", "sum"}, {2}},
        // The list keeps documents after the files.
        {"a document after the stop is not named", {"sum", "fits16unsigned", "doc"}, {0, 1}},
    };
    std::vector<std::pair<std::string, unsigned>> asked;
    lumivex::FileIoUi boxes;
    boxes.messageBox = [&](const std::string& text, const std::string&, unsigned type) {
        asked.emplace_back(text, type);
        return IDNO;
    };
    lumivex::SetFileIoUi(boxes);
    (void)CRegistry::RemoveRegKey("IO");
    ASSERT_TRUE(CRegistry::Write("IO", "SaveFitsBitsPixel", 16, CRegistry::TYPE_INT));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        asked.clear();
        const fs::path dir = lumivex::test::MakeTempDir("stopped");
        fs::create_directories(dir / "out");
        ScriptBatch batch(Manager(), ScriptBatch::Kind::Script);
        std::vector<std::unique_ptr<Doc>> docs;
        // The list puts a file added first (a document last): added from
        // the last, the rows run in the case's order.
        for (std::size_t k = c.kinds.size(); k-- > 0;) {
            if (c.kinds[k] == std::string("doc")) {
                docs.push_back(std::make_unique<Doc>());
                docs.back()->image = std::make_shared<CZylImage>(Manager(), DataTypeReal32, 4, 3, 1, 1.0, 0.0, 1);
                batch.Frame().Targets().AddImage(docs.back().get());
                continue;
            }
            const fs::path path = dir / (std::to_string(k) + ".fits");
            const auto r =
                lumivex::test::RunChild({LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qorios/tests/save_back_files.py", "make",
                                         c.kinds[k], path.string()});
            ASSERT_EQ(r.exit_code, 0) << r.out;
            batch.Frame().Targets().AddFile(path.string());
        }
        ASSERT_EQ(batch.Frame().Targets().GetCount(), int(c.kinds.size()));
        std::vector<std::string> rows;
        for (std::size_t k = 0; k < c.kinds.size(); ++k) {
            rows.push_back(batch.Frame().Targets().GetPathName(int(k)));
            if (c.kinds[k] != std::string("doc")) {
                ASSERT_EQ(fs::path(rows.back()).filename(), std::to_string(k) + ".fits") << "the rows' order";
            }
        }
        std::vector<std::string> shown;
        batch.Frame().SetAsker([&](const std::string& text, unsigned type) {
            shown.push_back(text);
            return (type & 0xF) == lumivex::MB_OK ? IDOK : IDYES;
        });
        batch.SetLoader([](const std::string&) { return std::make_unique<SameScript>(); });
        batch.Frame().m_nOutput = kOutputFolder;
        batch.Frame().m_folders.Add((dir / "out").string());
        const std::string script = (dir / "filters.py").string();
        std::ofstream(script) << "# the loader is the test's\n";
        batch.SetupMethod(script);

        EXPECT_FALSE(batch.OnOK());
        ASSERT_EQ(asked.size(), 1u) << "one value question";
        EXPECT_NE(asked[0].first.find("16 ビット整数に収まらない値"), std::string::npos) << asked[0].first;
        std::vector<std::string> unsaved;
        std::string list;
        for (const int row : c.unsaved) {
            unsaved.push_back(rows[std::size_t(row)]);
            list += (list.empty() ? "" : "\n") + rows[std::size_t(row)];
        }
        EXPECT_EQ(batch.NotSaved(), unsaved);
        std::string box = kTargetNotSaved;
        box.replace(box.find("%s"), 2, list);
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back(), box);
        // Written: exactly the file rows before the stop.
        const int first = c.unsaved.front();
        for (std::size_t k = 0; k < c.kinds.size(); ++k) {
            if (c.kinds[k] == std::string("doc")) continue;
            EXPECT_EQ(fs::exists(dir / "out" / (std::to_string(k) + ".fits")), int(k) < first) << "row " << k;
        }
    }
    lumivex::SetFileIoUi({});
    (void)CRegistry::RemoveRegKey("IO");
}

}  // namespace
