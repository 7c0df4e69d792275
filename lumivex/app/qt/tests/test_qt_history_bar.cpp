// The history panel offscreen on documents of the document library's
// fixture: the list and the parameters follow the document, the run
// buttons move the history and the pixels with it, a changed source is
// asked about before anything runs, and a closed document leaves nothing.
#include "ChangedSourceHistories.h"
#include "DocTestSupport.h"
#include "HistoryBar.h"

#include "lumivex/HistoryPanelModel.h"
#include "qorcst/MessageBoxModel.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace lumivex;
namespace fs = std::filesystem;

namespace {

class QtApplication : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "lumivex_app_history_bar_test";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QApplication> app_;
};

const auto* const kApplication = ::testing::AddGlobalTestEnvironment(new QtApplication);

class HistoryBar : public doctest::DocFixture {
protected:
    struct Asked {
        std::string text;
        unsigned type;
    };
    CBarHistory bar{[](const std::string&, const ImageParameters*, ImageProcExecuteContext*) { return 0; },
                    [this](const std::string& text, unsigned type) {
                        asked.push_back({text, type});
                        return answer;
                    }};
    std::vector<Asked> asked;
    int answer = IDNO;

    std::vector<std::string> Rows() const {
        std::vector<std::string> out;
        for (int i = 0; i < bar.Steps()->count(); ++i) out.push_back(bar.Steps()->item(i)->text().toStdString());
        return out;
    }
    std::vector<std::string> Parameters() const {
        std::vector<std::string> out;
        for (int i = 0; i < bar.Parameters()->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = bar.Parameters()->topLevelItem(i);
            out.push_back(item->text(0).toStdString() + "=" + item->text(1).toStdString());
        }
        return out;
    }
};

TEST_F(HistoryBar, ListsTheFlowAndRunsItToAStepAndToTheEnd) {
    auto doc = ThreeSteps("bar.fits");
    ASSERT_TRUE(doc);
    const float root = At(*doc->m_pImage, 1, 1) - 8.f;
    bar.ShowHistory(doc);
    const std::string sp = "\u3000 ";
    EXPECT_EQ(Rows(), (std::vector<std::string>{sp + "ファイルを開く(FITS)", sp + "plus", "▶ plus"}));
    EXPECT_EQ(bar.Steps()->currentRow(), 2);
    EXPECT_EQ(Parameters().back(), "k=5.0");
    bar.Steps()->setCurrentRow(0);
    EXPECT_EQ(Parameters().front(), "filepath=" + (folder / "bar.fits").string());
    EXPECT_TRUE(bar.Button(277)->isEnabled() && bar.Button(276)->isEnabled());
    EXPECT_FALSE(bar.Button(278)->isEnabled());  // "plus" has no dialog
    EXPECT_FALSE(bar.Button(281)->isEnabled() || bar.Button(282)->isEnabled());

    // To the middle step: the image is the root plus 3.
    bar.Steps()->setCurrentRow(1);
    bar.Button(277)->click();
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(doc->GetFlowPosition(), 1u);
    EXPECT_EQ(At(*doc->m_pImage, 1, 1), root + 3.f);
    EXPECT_EQ(Rows().at(1), "▶ plus");
    bar.Button(276)->click();
    EXPECT_EQ(At(*doc->m_pImage, 1, 1), root + 8.f);
    EXPECT_EQ(Rows().back(), "▶ plus");

    // A document that went leaves an empty panel with nothing to press.
    doc->OnCloseDocument();
    doc.reset();
    bar.Refresh(nullptr);
    EXPECT_TRUE(Rows().empty());
    EXPECT_FALSE(bar.Button(277)->isEnabled() || bar.Button(276)->isEnabled());
}

TEST_F(HistoryBar, AChangedSourceIsAskedAboutAndNoKeepsTheHistory) {
    auto doc = ThreeSteps("changed.fits");
    ASSERT_TRUE(doc);
    bar.ShowHistory(doc);
    const fs::path src = folder / "changed.fits";
    doctest::WriteFloatFits(manager, src, 7.f);
    const float before = At(*doc->m_pImage, 1, 1);
    bar.Steps()->setCurrentRow(0);
    bar.Button(277)->click();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text,
              src.string() + "\n\nファイルの内容が処理を実行したときと異なりますが、再処理を行いますか？");
    EXPECT_EQ(asked[0].type & 0xF, unsigned(MB_YESNO));
    EXPECT_EQ(doc->GetFlowPosition(), 2u);
    EXPECT_EQ(At(*doc->m_pImage, 1, 1), before);
    // A missing source is told, not asked.
    asked.clear();
    fs::remove(src);
    EXPECT_EQ(bar.Steps()->currentRow(), 2);  // the list was shown again
    bar.Steps()->setCurrentRow(0);
    bar.Button(277)->click();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, src.string() + "\n\n画像ファイルが見つかりません。");
    EXPECT_EQ(asked[0].type & 0xF, unsigned(MB_OK));
}

// A step's None (Python's, as a history read back holds it) is an argument
// left out: the step's dialog is given the step's other parameters only,
// since a dialog reads a given one as its number (0, or False).
TEST_F(HistoryBar, AStepIsEditedWithoutItsNones) {
    auto doc = ThreeSteps("none.fits");
    ASSERT_TRUE(doc);
    const auto step = doc->GetFlow()->at(2).second;
    ASSERT_TRUE(step);
    step->params().set("n", ImageParameterValue());
    std::vector<ImageParameters> given;
    CBarHistory editing{[&given](const std::string&, const ImageParameters* params, ImageProcExecuteContext*) {
                            if (params) given.push_back(*params);
                            return 0;
                        },
                        [](const std::string&, unsigned) { return IDNO; }};
    editing.ShowHistory(doc);
    editing.Steps()->setCurrentRow(2);
    editing.OnEditStep();
    ASSERT_EQ(given.size(), 1u);
    EXPECT_EQ(given[0].keys(), (std::set<std::string>{"k"}));
    EXPECT_EQ(given[0].get("k"), ImageParameterValue(5.0));
    EXPECT_TRUE(step->params().contains("n")) << "the step keeps what it holds";
}

}  // namespace

// A saved history whose original file has gone is listed all the same, the
// saved file standing for its last step, and the panel names the file that
// cannot be found; a history read back whole shows no note.
TEST_F(HistoryBar, NamesWhatTheStoredHistoryCannotRunAgain) {
    auto doc = ThreeSteps("gone.fits");
    ASSERT_TRUE(doc);
    const fs::path saved = folder / "saved.fits";
    ASSERT_TRUE(doc->OnSaveDocument(saved.string()));
    doc->OnCloseDocument();
    doc.reset();

    auto whole = list.OpenDocumentFile(saved.string());
    ASSERT_TRUE(whole);
    bar.ShowHistory(whole);
    EXPECT_EQ(Rows().size(), 4u) << "the open, two steps and the saved file";
    EXPECT_TRUE(bar.Notes()->isHidden());
    whole->OnCloseDocument();
    whole.reset();

    fs::remove(folder / "gone.fits");
    auto reopened = list.OpenDocumentFile(saved.string());
    ASSERT_TRUE(reopened);
    bar.ShowHistory(reopened);
    EXPECT_EQ(Rows().size(), 4u);
    EXPECT_FALSE(bar.Notes()->isHidden());
    EXPECT_EQ(bar.Notes()->text().toStdString(),
              "「open_fits」の画像ファイルが見つかりません：" + (folder / "gone.fits").string());
    reopened->OnCloseDocument();
}

namespace {

// Every way the panel starts a replay, from a row an earlier run reached, at
// the row of a source rewritten since (Yes to the question about it, OK on
// the failure) or at a step that such a source stops: the list, its row, the
// position and the image stay as they were, also after the views and the
// panel have updated; the run to the end then gives the file's own image and
// the whole list, the document counts as unchanged, and saving it writes
// that image and that history.
class HistoryBarStart : public doctest::ChangedSourceFixture {
protected:
    CBarHistory bar{[](const std::string&, const ImageParameters*, ImageProcExecuteContext*) { return 0; },
                    [this](const std::string& text, unsigned type) {
                        asked.push_back({text, type});
                        return IDYES;
                    }};
    std::vector<std::pair<std::string, unsigned>> asked;

    std::vector<std::string> Rows() const {
        std::vector<std::string> out;
        for (int i = 0; i < bar.Steps()->count(); ++i) out.push_back(bar.Steps()->item(i)->text().toStdString());
        return out;
    }
};

TEST_F(HistoryBarStart, AStartThatFailsOrIsRefusedLeavesTheListAndTheEndGivesTheFile) {
    struct Route {
        const char* name;
        std::function<void(CBarHistory&, int)> start;
    };
    const Route routes[] = {
        {"指定行まで",
         [](CBarHistory& b, int row) {
             b.Steps()->setCurrentRow(row);
             b.Button(277)->click();
         }},
        {"double-click",
         [](CBarHistory& b, int row) {
             b.Steps()->setCurrentRow(row);
             emit b.Steps()->itemDoubleClicked(b.Steps()->item(row));
         }},
        {"編集...",
         [](CBarHistory& b, int row) {
             b.Steps()->setCurrentRow(row);
             b.OnEditStep();
         }},
    };
    for (const Saved& file : SaveHistories()) {
        for (const Route& route : routes) {
            SCOPED_TRACE(std::string(file.what) + ", " + route.name);
            asked.clear();
            prompter.boxes.clear();
            auto doc = list.OpenDocumentFile(file.file.string());
            ASSERT_TRUE(doc);
            bar.ShowHistory(doc);
            const std::vector<float> opened = Pixels(*doc->m_pImage);
            const std::vector<std::string> rows = Rows();
            const int runs = int(file.runs(*doc->GetFlow())), changed = int(file.changed(*doc->GetFlow()));
            ASSERT_LT(changed, int(rows.size()));

            bar.Steps()->setCurrentRow(runs);
            bar.Button(277)->click();
            ASSERT_TRUE(asked.empty()) << asked.front().first;
            ASSERT_EQ(doc->GetFlowPosition(), std::size_t(runs));
            const std::vector<float> shown = Pixels(*doc->m_pImage);
            const std::vector<std::string> shownRows = Rows();
            ASSERT_NE(shown, opened);

            route.start(bar, changed);
            // Refused by the panel, or asked about and failed in the document.
            const bool refused = !asked.empty() && (asked.back().second & 0xF) == unsigned(MB_OK);
            const bool failed = !asked.empty() && (asked.back().second & 0xF) == unsigned(MB_YESNO) &&
                                prompter.boxes.size() == 1u &&
                                prompter.boxes[0].rfind("履歴編集の開始に失敗しました。", 0) == 0;
            EXPECT_TRUE(refused || failed) << testing::PrintToString(prompter.boxes);
            // What the program does next: the views update, then the panel.
            doc->UpdateAllViews();
            bar.Refresh(doc);
            EXPECT_EQ(Rows(), shownRows);
            EXPECT_EQ(bar.Steps()->currentRow(), runs);
            EXPECT_EQ(doc->GetFlowPosition(), std::size_t(runs));
            EXPECT_EQ(Pixels(*doc->m_pImage), shown);

            const std::size_t boxes = asked.size(), told = prompter.boxes.size();
            bar.Button(276)->click();
            doc->UpdateAllViews();
            bar.Refresh(doc);
            EXPECT_EQ(asked.size(), boxes) << asked.back().first;
            EXPECT_EQ(prompter.boxes.size(), told) << prompter.boxes.back();
            EXPECT_EQ(Rows(), rows);
            EXPECT_EQ(Pixels(*doc->m_pImage), opened);
            EXPECT_FALSE(doc->IsModified());

            doc->OnFileSave();
            EXPECT_EQ(asked.size(), boxes) << asked.back().first;
            doc->OnCloseDocument();
            auto again = list.OpenDocumentFile(file.file.string());
            ASSERT_TRUE(again);
            bar.ShowHistory(again);
            EXPECT_EQ(Rows(), rows);
            EXPECT_EQ(Pixels(*again->m_pImage), opened);
            again->OnCloseDocument();
        }
    }
}

}  // namespace

namespace {

// 編集... of the middle step of a calculation whose second file is gone, then
// 最後まで: the replay cannot reach the calculation, and the list shows the
// file's rows again (no row marked edited, the last one chosen, nothing to
// undo), the image is the file's, and Ctrl+S leaves the file with that image
// and that history.
class HistoryBarEnd : public doctest::ChangedSourceFixture {
protected:
    std::shared_ptr<CLumivexDoc> doc;
    // The step's dialog, answered with k one more than the step had.
    CBarHistory bar{[this](const std::string& name, const ImageParameters* params, ImageProcExecuteContext*) {
                        const double k = params->get("k").as_float64() + 1.0;
                        auto result = std::shared_ptr<CZylImage>(doc->m_pImage->CloneWithoutImage());
                        if (execute_unary(name, result.get(), doc->m_pImage.get(), ImageParameters().set("k", k),
                                          nullptr) != ImageProcExecResult::Success)
                            return 0;
                        doc->m_pImage = result;
                        return 1;
                    },
                    [this](const std::string& text, unsigned) {
                        asked.push_back(text);
                        return IDOK;
                    }};
    std::vector<std::string> asked;

    std::vector<std::string> Rows() const {
        std::vector<std::string> out;
        for (int i = 0; i < bar.Steps()->count(); ++i) out.push_back(bar.Steps()->item(i)->text().toStdString());
        return out;
    }
};

TEST_F(HistoryBarEnd, AFailedEndShowsTheFilesRowsAgain) {
    const fs::path file = SaveCalculation();
    ASSERT_FALSE(file.empty());
    fs::remove(folder / "calc-second.fits");
    doc = list.OpenDocumentFile(file.string());
    ASSERT_TRUE(doc);
    bar.ShowHistory(doc);
    const std::vector<float> opened = Pixels(*doc->m_pImage);
    const std::vector<std::string> rows = Rows();
    const int middle = int(NamedRow(*doc->GetFlow(), "plus"));
    ASSERT_LT(middle, int(rows.size()) - 1);

    bar.Steps()->setCurrentRow(middle);
    bar.OnEditStep();
    ASSERT_TRUE(asked.empty()) << asked.front();
    ASSERT_TRUE(prompter.boxes.empty()) << prompter.boxes.front();
    const std::string edited = Rows().at(std::size_t(middle));
    ASSERT_EQ(edited.substr(edited.size() - 2), " *");

    bar.Button(276)->click();
    doc->UpdateAllViews();
    bar.Refresh(doc);
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_NE(prompter.boxes[0].find((folder / "calc-second.fits").string()), std::string::npos) << prompter.boxes[0];
    EXPECT_EQ(Rows(), rows);
    EXPECT_EQ(bar.Steps()->currentRow(), int(rows.size()) - 1);
    EXPECT_FALSE(bar.Button(281)->isEnabled() || bar.Button(282)->isEnabled());
    bar.Steps()->setCurrentRow(middle);
    EXPECT_FALSE(bar.Button(281)->isEnabled());
    EXPECT_EQ(Pixels(*doc->m_pImage), opened);
    EXPECT_FALSE(doc->IsModified());

    doc->OnFileSave();
    EXPECT_TRUE(asked.empty()) << asked.front();
    doc->OnCloseDocument();
    doc = list.OpenDocumentFile(file.string());
    ASSERT_TRUE(doc);
    bar.ShowHistory(doc);
    EXPECT_EQ(Rows(), rows);
    EXPECT_EQ(Pixels(*doc->m_pImage), opened);
    doc->OnCloseDocument();
}

}  // namespace
