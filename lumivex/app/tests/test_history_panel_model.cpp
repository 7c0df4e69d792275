// The history panel's rows, parameter rows, re-run check and file digests
// on flows made of real history nodes.
#include "DocTestSupport.h"

#include "lumivex/HistoryPanelModel.h"

#include "qorcim/ImageHistoryCommitter.h"
#include "qorcim/ImageHistoryNodes.h"
#include "qorcim/ImageProcFlow.h"
#include "qorcim/ImageProcessingContext.h"
#include "qorimg/ImgColorTone.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

using namespace lumivex;
namespace fs = std::filesystem;

namespace {

using Ctx = std::shared_ptr<ImageProcessingContext>;

std::vector<std::string> Texts(const std::vector<HistoryRow>& rows) {
    std::vector<std::string> out;
    for (const HistoryRow& r : rows) out.push_back(r.text + (r.reproducible ? "" : " [x]"));
    return out;
}

class HistoryPanel : public doctest::DocFixture {};

TEST_F(HistoryPanel, RowsMarksAndParameterRowsOfAFlow) {
    const fs::path root = Root("m42.fits");
    ImageParameters none;
    ImageParameters k3;
    k3.set("k", 3.0);
    auto open = std::make_shared<OpenImageNode>("open_fits", root, none, nullptr);
    auto ctx = std::make_shared<ImageProcessingContext>(SelectionType::ELLIPSE, Rect{1, 2, 30, 40}, true, 2.0);
    auto plus = std::make_shared<UnaryProcessingNode>("plus", open, k3, ctx);
    auto plus2 = std::make_shared<UnaryProcessingNode>("plus", plus, k3, nullptr);
    auto edited = std::make_shared<UnaryProcessingNode>("plus", plus2, k3, nullptr);
    edited->set_original_params(plus2);
    auto saved = std::make_shared<OpenImageNode>("open_fits", Root("saved.fits"), none, nullptr);
    edited->set_snapshot(saved);
    auto ext = std::make_shared<UnaryProcessingNode>("external_edit", edited, none, nullptr);
    auto after = std::make_shared<UnaryProcessingNode>("plus", ext, k3, nullptr);
    std::vector<StackEntry> entries{{none, open, "add"}, {none, nullptr, "add"}};
    auto stack = std::make_shared<StackProcessingNode>("additive_stack", entries, none, nullptr);
    auto memory = std::make_shared<OnMemoryDataNode>("from_clipboard", none, nullptr);
    auto onMemory = std::make_shared<UnaryProcessingNode>("plus", memory, k3, nullptr);

    struct Case {
        std::shared_ptr<ImageHistoryNode> head;
        std::size_t position;
        std::vector<std::string> rows;  // " [x]": the unreproducible colours
    };
    const std::string sp = "\u3000 ";
    const Case cases[] = {
        // An edited step, its saved result, an external edit after them:
        // nothing before the external edit can be run again.
        {after,
         1,
         {"× ファイルを開く(FITS) [x]", "▶ plus [x]", "× plus [x]", "× plus * [x]", "× ファイルを開く(FITS) * [x]",
          "× ≪外部編集≫ [x]", "× plus [x]"}},
        {stack, 99, {"∑ コンポジット（加算）：バッチ [x]"}},
        {onMemory, 99, {"× 新規貼り付け [x]", "× plus [x]"}},
    };
    // A document's own flow: open and two steps, the position on the last.
    auto doc = ThreeSteps("three.fits");
    ASSERT_TRUE(doc);
    EXPECT_EQ(Texts(HistoryRows(*doc->GetFlow(), 2)),
              (std::vector<std::string>{sp + "ファイルを開く(FITS)", sp + "plus", "▶ plus"}));
    for (const Case& c : cases) {
        const auto flow = ImageProcFlow::from_image_history_node(c.head);
        ASSERT_TRUE(flow);
        EXPECT_EQ(Texts(HistoryRows(*flow, c.position)), c.rows) << c.rows.back();
    }

    const auto flow = ImageProcFlow::from_image_history_node(after);
    const std::vector<HistoryParamRow> selection = {
        {"image", open->uuid()},        {"k", "3.0"},
        {"selection", "ELLIPSE"},       {"selection_rect", "[1, 2, 30, 40]"},
        {"selection_reversed", "True"}, {"selection_blur", "2.0"}};
    EXPECT_EQ(HistoryParameterRows(*flow, 1), selection);
    EXPECT_EQ(HistoryParameterRows(*flow, 0), (std::vector<HistoryParamRow>{{"filepath", root.string()}}));
    // The saved result's row shows the file it was saved to.
    EXPECT_EQ(HistoryParameterRows(*flow, 4).at(0).name, "filepath");
    EXPECT_EQ(HistoryParameterRows(*flow, 4).at(0).value, (folder / "saved.fits").string());
    EXPECT_TRUE(HistoryParameterRows(*flow, 5).empty());  // the external edit
    EXPECT_TRUE(HistoryParameterRows(*flow, 99).empty());
    const auto stacked = ImageProcFlow::from_image_history_node(stack);
    EXPECT_EQ(HistoryParameterRows(*stacked, 0),
              (std::vector<HistoryParamRow>{{"image[0]", root.string()}, {"image[1]", ""}}));
    // A blur that is not whole keeps its fraction; a mask shows its node.
    auto ctx15 = std::make_shared<ImageProcessingContext>(SelectionType::BOX, Rect{}, false, 1.5);
    auto masked = std::make_shared<ImageProcessingContext>(open, true);
    auto b15 = std::make_shared<UnaryProcessingNode>("plus", open, none, ctx15);
    auto bm = std::make_shared<UnaryProcessingNode>("plus", open, none, masked);
    EXPECT_EQ(HistoryParameterRows(*ImageProcFlow::from_image_history_node(b15), 1),
              (std::vector<HistoryParamRow>{{"image", open->uuid()}, {"selection", "BOX"}, {"selection_blur", "1.5"}}));
    EXPECT_EQ(HistoryParameterRows(*ImageProcFlow::from_image_history_node(bm), 1),
              (std::vector<HistoryParamRow>{
                  {"image", open->uuid()}, {"selection_mask", open->uuid()}, {"selection_mask_reversed", "True"}}));
    EXPECT_EQ(HistorySelectedRow(0, false, 0), -1);
    EXPECT_EQ(HistorySelectedRow(5, false, 2), 4);
    EXPECT_EQ(HistorySelectedRow(5, true, 2), 2);
    EXPECT_EQ(HistorySelectedRow(5, true, 7), 4);
}

TEST_F(HistoryPanel, ChannelSeparationsAreLabelledByTheirChannel) {
    using Channel = CImgSeparation::SelectChannel;
    const std::pair<const char*, Channel> names[] = {
        {"RED", CImgSeparation::RED},   {"GREEN", CImgSeparation::GREEN},     {"BLUE", CImgSeparation::BLUE},
        {"CYAN", CImgSeparation::CYAN}, {"MAGENTA", CImgSeparation::MAGENTA}, {"YELLOW", CImgSeparation::YELLOW}};
    // Registered as the processing library registers it (a second
    // registration leaves the first in place).
    const auto define = EnumManager::define<Channel>("SelectChannel");
    for (const auto& [name, value] : names) define->add(name, value);

    ImageParameters none;
    auto open = std::make_shared<OpenImageNode>("open_fits", Root("c.fits"), none, nullptr);
    const auto label = [&](const ImageParameters& p) {
        auto step = std::make_shared<UnaryProcessingNode>("select_channel", open, p, nullptr);
        const auto flow = ImageProcFlow::from_image_history_node(step);
        const std::string text = HistoryRows(*flow, 99).at(1).text;
        return text.substr(text.find(' ') + 1);  // after the mark
    };
    for (const auto& [name, value] : names) {
        ImageParameters p;
        p.set("channel", value);
        EXPECT_EQ(label(p), value <= CImgSeparation::BLUE ? "RGB3色分解" : "CMY3色分解") << name;
    }
    ImageParameters number;
    number.set("channel", 1);
    EXPECT_EQ(label(none), "RGB/CMY3色分解");
    EXPECT_EQ(label(number), "RGB/CMY3色分解");
}

struct Answers : HistoryQuestions {
    void Tell(const std::string& text) override { told.push_back(text); }
    bool AskYesNo(const std::string& text) override {
        asked.push_back(text);
        return yes;
    }
    bool yes = false;
    std::vector<std::string> told, asked;
};

TEST_F(HistoryPanel, CheckReprocessOfMissingChangedAndUnchangedSources) {
    auto doc = ThreeSteps("src.fits");
    ASSERT_TRUE(doc);
    const fs::path src = folder / "src.fits";
    Answers a;
    EXPECT_TRUE(CheckReprocess(*doc, 0, a));
    EXPECT_TRUE(CheckReprocess(*doc, 2, a));
    EXPECT_FALSE(CheckReprocess(*doc, -1, a));
    EXPECT_FALSE(CheckReprocess(*doc, 9, a));
    EXPECT_TRUE(a.told.empty() && a.asked.empty());
    const auto open = doc->GetHistoryNodeAt(0)->asOpenImageNode();
    ASSERT_TRUE(open);

    // Changed content: asked, and the answer decides.
    doctest::WriteFloatFits(manager, src, 7.f);
    ASSERT_TRUE(open->has_digest());
    ASSERT_FALSE(doc->IsStepReproducible(0));
    for (const bool yes : {false, true}) {
        Answers b;
        b.yes = yes;
        EXPECT_EQ(CheckReprocess(*doc, 0, b), yes);
        ASSERT_EQ(b.asked.size(), 1u);
        EXPECT_EQ(b.asked[0],
                  src.string() + "\n\nファイルの内容が処理を実行したときと異なりますが、再処理を行いますか？");
        EXPECT_TRUE(b.told.empty());
    }
    // The trial open after a Yes reads the changed file and leaves the
    // document as it was; a step that is no open has none.
    const auto node = doc->m_pImage->HistoryNode();
    const float before = At(*doc->m_pImage, 0, 0);
    EXPECT_TRUE(TrialOpenStep(*doc, 0));
    EXPECT_FALSE(TrialOpenStep(*doc, 1));
    EXPECT_FALSE(TrialOpenStep(*doc, 9));
    EXPECT_TRUE(doc->m_pImage->HistoryNode()->is_same(node));
    EXPECT_EQ(At(*doc->m_pImage, 0, 0), before);
    // Missing.
    fs::remove(src);
    EXPECT_FALSE(TrialOpenStep(*doc, 0));
    Answers c;
    EXPECT_FALSE(CheckReprocess(*doc, 0, c));
    EXPECT_EQ(c.told, (std::vector<std::string>{src.string() + "\n\n画像ファイルが見つかりません。"}));
}

// A stack saved, opened, given two steps and saved under a new name; the
// stack's file moved away and the last file opened again. The steps after
// the stack can start only from the stack's file: the check names it, once,
// and so does the panel's standing note, which named the stacking step alone
// while the file was there.
TEST_F(HistoryPanel, AStepAfterAStackWhoseFileIsGoneNamesTheFile) {
    const fs::path stacked = folder / "stacked.fits";
    {
        CZylImage image(manager, DataTypeReal32, 16, 12, 1, 1.0, 0.0, 0);
        image.SetDefaultLevel();
        StackHistoryCommitter stack(&image, "easy_stacking", {}, nullptr);
        for (int i = 0; i < 3; ++i) stack.add(Root("light" + std::to_string(i) + ".fits"), {});
        stack.commit();
        ASSERT_EQ(CFits::Write(&image, stacked, 0), FitsResult::kOk);
    }
    const fs::path adjusted = folder / "adjusted.fits";
    {
        auto first = list.OpenDocumentFile(stacked.string());
        ASSERT_TRUE(first);
        Plus(*first, 3.0);
        Plus(*first, 5.0);
        ASSERT_EQ(CFits::Write(first->m_pImage.get(), adjusted, 0), FitsResult::kOk);
        first->OnCloseDocument();
    }
    const std::string stackNote = "「easy_stacking」（多数枚コンポジット）は再処理できません";
    const std::string gone = "の画像ファイルが見つかりません：" + stacked.string();
    const auto names = [](const std::vector<std::string>& lines, const std::string& part) {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.find(part) != std::string::npos; });
    };
    {
        auto doc = list.OpenDocumentFile(adjusted.string());
        ASSERT_TRUE(doc);
        ASSERT_EQ(doc->GetFlow()->size(), 5u);
        Answers a;
        EXPECT_TRUE(CheckReprocess(*doc, 2, a));
        EXPECT_TRUE(a.told.empty());
        EXPECT_FALSE(names(doc->GetHistoryReadNotes(), gone));
        doc->OnCloseDocument();
    }
    fs::rename(stacked, folder / "moved.fits");
    auto doc = list.OpenDocumentFile(adjusted.string());
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->GetFlow()->size(), 5u);
    for (const std::size_t step : {2u, 3u}) {
        SCOPED_TRACE(step);
        Answers a;
        EXPECT_FALSE(CheckReprocess(*doc, int(step), a));
        ASSERT_EQ(a.told.size(), 1u);
        EXPECT_NE(a.told[0].find(gone), std::string::npos) << a.told[0];
        EXPECT_TRUE(a.asked.empty());
    }
    const std::vector<std::string> notes = doc->GetHistoryReadNotes();
    EXPECT_TRUE(names(notes, gone));
    EXPECT_TRUE(names(notes, stackNote));
}

TEST_F(HistoryPanel, ButtonStates) {
    auto doc = ThreeSteps("buttons.fits");
    ASSERT_TRUE(doc);
    const HistoryButtons off = HistoryButtonStates(nullptr, 3, 2);
    EXPECT_FALSE(off.list || off.runToStep || off.runToEnd || off.edit || off.undoStep || off.undoAll);
    const HistoryButtons b = HistoryButtonStates(doc.get(), 3, 2);
    EXPECT_TRUE(b.list && b.runToStep && b.runToEnd);
    // "plus" is no operation of the table, so it has no dialog to edit in;
    // nothing has been edited.
    EXPECT_FALSE(b.edit || b.undoStep || b.undoAll);
    const HistoryButtons empty = HistoryButtonStates(doc.get(), 0, -1);
    EXPECT_FALSE(empty.list || empty.runToStep || empty.edit || empty.undoStep);
}

TEST_F(HistoryPanel, FileDigestsAgainstSha1sumAndSha256sum) {
    for (const std::size_t size : {0u, 1u, 4095u, 4096u, 4097u, 8192u, 10000u}) {
        const fs::path p = folder / std::to_string(size);
        {
            std::ofstream out(p, std::ios::binary);
            for (std::size_t i = 0; i < size; ++i) out.put(char((i * 131 + 7) & 0xFF));
        }
        const std::string sha1 = doctest::Sum("sha1sum", p);
        const std::string sha256 = doctest::Sum("sha256sum", p);
        ASSERT_EQ(sha1.size(), 40u);
        EXPECT_EQ(GetFileDigest(p), sha1) << size;
        EXPECT_TRUE(RecordedDigestMatches("sha1:" + sha1, p)) << size;
        EXPECT_TRUE(RecordedDigestMatches("sha256:" + sha256, p)) << size;
        EXPECT_FALSE(RecordedDigestMatches("sha256:" + sha1, p));
        EXPECT_FALSE(RecordedDigestMatches("md5:" + sha1, p));
        EXPECT_FALSE(RecordedDigestMatches(sha1, p));
    }
    EXPECT_EQ(GetFileDigest(folder / "none"), "");
    EXPECT_FALSE(RecordedDigestMatches("sha1:", folder / "none"));
    // A named pipe without a writer in the file's place, and a folder: no
    // digest, and no wait.
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
    fs::create_directory(folder / "dir");
    for (const char* name : {"pipe", "dir"}) {
        EXPECT_EQ(GetFileDigest(folder / name), "") << name;
        EXPECT_FALSE(RecordedDigestMatches("sha1:", folder / name)) << name;
    }
}

}  // namespace

// A history read back from a file saved over the file its open step names.
// The source the open step names reads as changed, whatever the file now
// holds; only a file saved by the history that is still as saved stands for
// its step. Every row is checked as 指定行まで takes it: reproducible rows
// give their step's own pixels, the open step over the changed file asks
// (and neither answer makes an image of the changed file in place of the
// original), and the steps that only it could start are refused.
TEST_F(HistoryPanel, AnOpenStepOverAFileSavedInPlaceReadsAsChanged) {
    enum class Act { Plus3, Plus5, SaveInPlace, SaveAsOther, Reopen };
    enum class Then { Runs, Asks, Refused };
    struct Row {
        Then then;
        float added;  // what the row's image adds to the source's pixels (Runs)
    };
    struct Case {
        const char* name;
        std::vector<Act> acts;  // after opening copy.fits; the last file saved is reopened
        std::vector<Row> rows;  // the reopened history's rows, the file last
    };
    using A = Act;
    using T = Then;
    const Case cases[] = {
        {"saved in place once", {A::Plus3, A::SaveInPlace}, {{T::Asks, 0}, {T::Refused, 0}, {T::Runs, 3}}},
        {"saved in place twice",
         {A::Plus3, A::SaveInPlace, A::Plus5, A::SaveInPlace},
         {{T::Asks, 0}, {T::Refused, 0}, {T::Refused, 0}, {T::Runs, 8}}},
        // The source is kept: every step runs again from it.
        {"saved as another file, then in place",
         {A::Plus3, A::SaveAsOther, A::Plus5, A::SaveInPlace},
         {{T::Runs, 0}, {T::Runs, 3}, {T::Runs, 8}, {T::Runs, 8}}},
        // Reopened between the saves: the first save became the step's own
        // file, itself rewritten by the second.
        {"saved in place, reopened, saved in place",
         {A::Plus3, A::SaveInPlace, A::Reopen, A::Plus5, A::SaveInPlace},
         {{T::Asks, 0}, {T::Refused, 0}, {T::Asks, 0}, {T::Refused, 0}, {T::Runs, 8}}},
        // The step's own file is still as saved: it stands for the step, and
        // the step after it runs from it.
        {"saved in place, reopened, saved as another file",
         {A::Plus3, A::SaveInPlace, A::Reopen, A::Plus5, A::SaveAsOther},
         {{T::Asks, 0}, {T::Refused, 0}, {T::Runs, 3}, {T::Runs, 8}, {T::Runs, 8}}},
    };
    // A file rewritten within one tick of the file clock would look
    // unchanged to the digest cache, which goes by the last-write time.
    int tick = 100;
    const auto settled = [&](const fs::path& path) {
        fs::last_write_time(path, fs::file_time_type::clock::now() + std::chrono::seconds(++tick));
    };
    const auto adds = [](const CZylImage& image, float added) {
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x)
                if (At(image, x, y) != float(x + 100 * y) + added) return false;
        return true;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path copy = Root(std::string(c.name) + ".fits");
        const fs::path other = folder / (std::string(c.name) + " other.fits");
        fs::path last = copy;
        auto doc = list.OpenDocumentFile(copy.string());
        ASSERT_TRUE(doc);
        for (const Act act : c.acts) {
            switch (act) {
                case A::Plus3: Plus(*doc, 3.0); break;
                case A::Plus5: Plus(*doc, 5.0); break;
                case A::SaveInPlace:
                    ASSERT_TRUE(doc->DoFileSave());
                    last = doc->GetPathName();
                    settled(last);
                    break;
                case A::SaveAsOther:
                    ASSERT_TRUE(doc->DoSave(other.string(), true));
                    last = other;
                    settled(last);
                    break;
                case A::Reopen:
                    doc->OnCloseDocument();
                    doc = list.OpenDocumentFile(last.string());
                    ASSERT_TRUE(doc);
                    break;
            }
        }
        doc->OnCloseDocument();
        const float end = c.rows.back().added;
        // Each row on the file opened afresh: a replay that reaches the end
        // from the sources leaves an image the file no longer stands for.
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            const Row& want = c.rows[i];
            for (const bool yes : {false, true}) {
                if (yes && want.then != T::Asks) continue;  // nothing asked
                doc = list.OpenDocumentFile(last.string());
                ASSERT_TRUE(doc);
                ASSERT_TRUE(doc->GetFlow());
                ASSERT_TRUE(adds(*doc->m_pImage, end));
                const std::vector<HistoryRow> rows = HistoryRows(*doc->GetFlow(), doc->GetFlowPosition());
                ASSERT_EQ(rows.size(), c.rows.size()) << ::testing::PrintToString(Texts(rows));
                SCOPED_TRACE("row " + std::to_string(i) + " " + rows[i].text + (yes ? ", Yes" : ", No"));
                // The panel marks what cannot run again: the colours, and
                // the mark of a step (a saved file's row keeps its own, the
                // shown step's row the position's).
                EXPECT_EQ(rows[i].reproducible, want.then == T::Runs);
                if (i + 1 < rows.size() && rows[i].text.rfind("§ ", 0) != 0)
                    EXPECT_EQ(rows[i].text.rfind("× ", 0) == 0, want.then != T::Runs);
                Answers a;
                a.yes = yes;
                prompter.boxes.clear();
                const bool run = CheckReprocess(*doc, int(i), a);
                EXPECT_EQ(a.asked.size(), want.then == T::Asks ? 1u : 0u);
                EXPECT_EQ(a.told.size(), want.then == T::Refused ? 1u : 0u);
                if (want.then == T::Asks) {
                    EXPECT_EQ(run, yes);
                    const std::string question = a.asked.empty() ? std::string() : a.asked[0];
                    EXPECT_NE(
                        question.find("\n\nファイルの内容が処理を実行したときと異なりますが、再処理を行いますか？"),
                        std::string::npos);
                } else if (want.then == T::Refused) {
                    EXPECT_FALSE(run);
                    const std::string told = a.told.empty() ? std::string() : a.told[0];
                    EXPECT_EQ(told.rfind("画像処理の元ファイルが存在しないなどの理由で再処理できません。", 0), 0u)
                        << told;
                } else {
                    EXPECT_TRUE(run);
                }
                if (run) {
                    // What 指定行まで does next. A Yes over the changed
                    // source may end in the replay's own refusal, never in an
                    // image made from the file as it is now.
                    const bool sought = doc->SeekHistory(i, true);
                    if (want.then == T::Runs) {
                        EXPECT_TRUE(sought);
                        EXPECT_TRUE(adds(*doc->m_pImage, want.added));
                    } else {
                        EXPECT_FALSE(sought);
                        EXPECT_FALSE(prompter.boxes.empty());
                        EXPECT_TRUE(adds(*doc->m_pImage, end));
                    }
                    // 最後まで: the file's own pixels again.
                    doc->EndHistoryEdit();
                    EXPECT_TRUE(adds(*doc->m_pImage, end));
                }
                doc->OnCloseDocument();
            }
        }
    }
}
