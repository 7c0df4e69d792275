// The batches' question before a run that would replace files already there
// ("以下のファイルが既に存在します。…上書きしますか？") keeps them when a
// person only presses Return, as the file dialog's question does; はい
// still replaces them. 個別ダーク/フラット proposes the light frame's own
// name as its 保存ファイル名, so Return there would otherwise replace the raw
// frame.
#include "ChildProcess.h"
#include "DialogFakes.h"
#include "ImageTestSupport.h"
#include "TestSupport.h"
#include "qordbt/BatchText.h"
#include "qordbt/CommonDarkFlatBatch.h"
#include "qordbt/IndividualDarkFlatBatch.h"
#include "qordbt/ScriptBatch.h"

#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qorimg/ZylImage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace {

namespace fs = std::filesystem;
using namespace lumivex::bt;
using lumivex::MessageBoxModel;

std::shared_ptr<CVmManager> Manager() {
    static auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::PerPlane);
    return manager;
}

struct SameScript : FilterScript {
    std::vector<std::string> Names() const override { return {"same"}; }
    bool Has(const std::string& name) const override { return name == "same"; }
    std::shared_ptr<CZylImage> Call(const std::string&, const std::shared_ptr<CZylImage>& image) override {
        return std::shared_ptr<CZylImage>(image->Clone());
    }
};

// A person at the boxes: Return on each (the button the box focuses, as
// the box's own model gives it), or はい to the question of files already
// there when `yes` is set. Keeps the texts and types asked.
class Person {
public:
    explicit Person(bool yes) : yes_(yes) {
        const std::string question = LoadString(IDS_FILES_EXIST);
        head_ = question.substr(0, question.find("%s"));
        lumivex::SetMessageHandler([this](const std::string& text, unsigned type) {
            asked.emplace_back(text, type);
            if (yes_ && text.starts_with(head_)) return lumivex::IDYES;
            const MessageBoxModel box(type);
            return box.Result(box.FocusButton() == MessageBoxModel::kButton2 ? MessageBoxModel::Action::Button2
                                                                             : MessageBoxModel::Action::Button1);
        });
    }
    ~Person() { lumivex::SetMessageHandler({}); }
    // The types of the boxes that asked about files already there.
    std::vector<unsigned> ExistingTypes() const {
        std::vector<unsigned> types;
        for (const auto& [text, type] : asked)
            if (text.starts_with(head_)) types.push_back(type);
        return types;
    }
    std::vector<std::pair<std::string, unsigned>> asked;

private:
    bool yes_;
    std::string head_;
};

TEST(BatchOverwriteQuestion, ReturnKeepsTheFilesAndYesReplacesThem) {
    struct Case {
        const char* what;
        const char* kept;  // relative to the case's folder: the file already there
        std::function<bool(const fs::path& dir)> run;
    };
    const auto individual = [](const char* output) {
        return [output](const fs::path& dir) {
            IndividualDarkFlatBatch batch(Manager());
            batch.Frame().SetRawSetting([](const std::string&) { return 1; });
            batch.m_nMethod = IndividualDarkFlatBatch::kSaveOnly;
            batch.m_bProtect = 0;
            batch.Table().InsertString(0, 0, (dir / "a.fts").string());
            batch.Table().InsertString(0, 1, (dir / "dark.fts").string());
            batch.Table().InsertString(0, 3, (dir / output).string());
            return batch.CheckValue() && batch.Run();
        };
    };
    const Case cases[] = {
        {"個別ダーク/フラット, 保存のみ over the light frame's own name", "a.fts", individual("a.fts")},
        {"個別ダーク/フラット, 保存のみ onto an output already there", "out/a.fts", individual("out/a.fts")},
        {"共通ダーク/フラット into a folder holding the output", "out/a.fts",
         [](const fs::path& dir) {
             CommonDarkFlatBatch batch(Manager());
             BatchFrame& frame = batch.Frame();
             frame.Targets().AddFile((dir / "a.fts").string());
             frame.Targets().m_bShowErrors = 0;
             frame.SetRawSetting([](const std::string&) { return 1; });
             frame.m_folders.Add((dir / "out").string());
             frame.m_nOutput = kOutputFolder;
             batch.bDark = 1, batch.bFlat = 0, batch.bDarkProtect = 0, batch.bDarkOfFlat = 0;
             batch.DarkCombo().m_bShowErrors = 0;
             batch.DarkCombo().AddFile((dir / "dark.fts").string());
             batch.DarkCombo().SetCurSel(0);
             batch.Capture(true, false, false);
             return batch.CheckValue() && batch.Run();
         }},
        {"a script batch into a folder holding the output", "out/a.fts",
         [](const fs::path& dir) {
             ScriptBatch batch(Manager(), ScriptBatch::Kind::Script);
             batch.Frame().Targets().AddFile((dir / "a.fts").string());
             batch.SetLoader([](const std::string&) { return std::make_unique<SameScript>(); });
             batch.Frame().m_nOutput = kOutputFolder;
             batch.Frame().m_folders.Add((dir / "out").string());
             const std::string script = (dir / "filters.py").string();
             std::ofstream(script) << "# the loader is the test's\n";
             batch.SetupMethod(script);
             return batch.OnOK();
         }},
    };
    for (const Case& c : cases) {
        for (const bool yes : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (yes ? ", はい" : ", Return"));
            const fs::path dir = lumivex::test::MakeTempDir("overwriteq");
            const auto r = lumivex::test::RunChild(
                {LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qordbt/tests/batch_frame_files.py", "frames", dir.string()});
            ASSERT_EQ(r.exit_code, 0) << r.out;
            fs::create_directories(dir / "out");
            // A file of its own under the output's name: b's frame.
            if (!fs::exists(dir / c.kept)) fs::copy_file(dir / "b.fts", dir / c.kept);
            const std::string before = lumivex::test::ReadBytes((dir / c.kept).string());
            Person person(yes);
            const bool done = c.run(dir);
            // Asked once, a question whose default is いいえ.
            const std::vector<unsigned> types = person.ExistingTypes();
            ASSERT_EQ(types.size(), 1u);
            EXPECT_EQ(types[0] & 0xF0Fu, unsigned(lumivex::MB_YESNO | lumivex::MB_DEFBUTTON2));
            EXPECT_EQ(done, yes);
            EXPECT_EQ(lumivex::test::ReadBytes((dir / c.kept).string()) == before, !yes) << c.kept;
        }
    }
}

}  // namespace
