// History editing through the document over the real flow editor: a file
// opened and then "plus" 3 and "plus" 5, a flow of three steps whose pixel
// (x, y) is x + 100 y, + 3, + 5.
#include "ChangedSourceHistories.h"
#include "DocTestSupport.h"

#include "qorcim/ImageHistoryCommitter.h"
#include "qorcim/ImageHistoryNode.h"
#include "qorcim/ImageProcFlow.h"
#include "qorcim/ZylImageProcHistory.h"
#include "qorimg/ImageProcFlowEditor.h"
#include "qorimg/RefusedParameter.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <new>
#include <stdexcept>

namespace {

using namespace doctest;

class DocumentHistory : public DocFixture {
protected:
    // Re-runs the step the document stands before with "plus" k, as the
    // history panel does through a command with the step's parameters.
    void Rerun(CLumivexDoc& doc, double k) {
        auto input = doc.m_pImage;
        auto result = std::shared_ptr<CZylImage>(input->CloneWithoutImage());
        ASSERT_EQ(
            lumivex::execute_unary("plus", result.get(), input.get(), lumivex::ImageParameters().set("k", k), nullptr),
            R::Success);
        doc.m_pImage = result;
    }
    static double K(CLumivexDoc& doc, std::size_t step) {
        return doc.GetHistoryNodeAt(step)->params().get("k").as_float64();
    }
};

TEST_F(DocumentHistory, WithoutAFlowEveryQueryIsNeutral) {
    auto doc = list.CreateDocument();
    ASSERT_TRUE(doc);
    EXPECT_FALSE(doc->IsFlowEditing());
    EXPECT_TRUE(doc->IsAtFlowEnd());
    EXPECT_EQ(doc->GetFlowPosition(), 0u);
    EXPECT_FALSE(doc->IsFlowEdited());
    EXPECT_FALSE(doc->IsBeforeBaseStep());
    EXPECT_FALSE(doc->GetHistoryNodeAt(0));
    EXPECT_FALSE(doc->MakeExecuteContext());
    EXPECT_FALSE(doc->SeekHistory(0, true));
    const auto image = doc->m_pImage;
    doc->CommitHistoryEdit();
    doc->AbortHistoryEdit();
    doc->RestoreHistoryEdit();
    doc->EndHistoryEdit();
    EXPECT_EQ(doc->m_pImage, image);
    EXPECT_TRUE(prompter.boxes.empty());  // no message either
    EXPECT_EQ(doc->GetProcessingTarget(), nullptr);
    EXPECT_EQ(prompter.historyAsked, 0);
    EXPECT_TRUE(doc->ConfirmProcessDisplayedState());
}

// The frame hears of every new newest step of the image once, from the
// update of the views that ends each change, and of nothing else.
TEST_F(DocumentHistory, TheFrameHearsOfEachNewStep) {
    auto doc = ThreeSteps();
    ASSERT_TRUE(doc);
    const std::size_t told = frame.historyChanges.size();
    EXPECT_GE(told, 1u);
    doc->UpdateAllViews();
    EXPECT_EQ(frame.historyChanges.size(), told);  // nothing new
    Plus(*doc, 1.0);
    ASSERT_EQ(frame.historyChanges.size(), told + 1);
    EXPECT_EQ(frame.historyChanges.back(), doc.get());
    // A replay to an earlier step shows another newest step.
    ASSERT_TRUE(doc->SeekHistory(1, true));
    EXPECT_EQ(frame.historyChanges.size(), told + 2);
    doc->UpdateAllViews();
    EXPECT_EQ(frame.historyChanges.size(), told + 2);
}

TEST_F(DocumentHistory, SeekCommitAbortRestoreAndEnd) {
    auto doc = ThreeSteps();
    ASSERT_TRUE(doc);
    FakeView& view = *frame.ViewOf(doc.get());
    const auto flow = doc->GetFlow();

    // After step 1: the image as it was after "plus" 3.
    int updates = view.updates;
    EXPECT_TRUE(doc->SeekHistory(1, true));
    EXPECT_TRUE(doc->IsFlowEditing());
    EXPECT_FALSE(doc->IsAtFlowEnd());
    EXPECT_EQ(At(*doc->m_pImage, 2, 1), 105.f);
    EXPECT_GT(view.updates, updates);
    // While editing the views' updates leave the editor alone.
    EXPECT_EQ(doc->GetFlowPosition(), 1u);

    // Before step 2, re-run with 10 and commit: step 2 is the last, so the
    // document is at the end again with the step edited.
    EXPECT_TRUE(doc->SeekHistory(2, false));
    EXPECT_EQ(At(*doc->m_pImage, 2, 1), 105.f);
    Rerun(*doc, 10.0);
    doc->CommitHistoryEdit();
    EXPECT_TRUE(prompter.boxes.empty());
    EXPECT_FALSE(doc->IsFlowEditing());
    EXPECT_TRUE(doc->IsFlowStepEdited(2));
    EXPECT_TRUE(doc->IsFlowEdited());
    EXPECT_EQ(At(*doc->m_pImage, 2, 1), 115.f);
    EXPECT_EQ(K(*doc, 2), 10.0);

    // Before step 1, the re-run cancelled: after step 1 with its own 3.
    EXPECT_TRUE(doc->SeekHistory(1, false));
    EXPECT_EQ(At(*doc->m_pImage, 2, 1), 102.f);
    doc->AbortHistoryEdit();
    EXPECT_TRUE(doc->IsFlowEditing());
    EXPECT_EQ(doc->GetFlowPosition(), 1u);
    EXPECT_EQ(At(*doc->m_pImage, 2, 1), 105.f);

    // Step 1 re-run with 20 and committed, still editing after it.
    EXPECT_TRUE(doc->SeekHistory(1, false));
    Rerun(*doc, 20.0);
    doc->CommitHistoryEdit();
    EXPECT_TRUE(doc->IsFlowEditing());
    EXPECT_TRUE(doc->IsFlowStepEdited(1));
    EXPECT_EQ(At(*doc->m_pImage, 2, 1), 122.f);

    // Restoring one step puts its 3 back at the same position.
    doc->RestoreHistoryEditAt(1);
    EXPECT_FALSE(doc->IsFlowStepEdited(1));
    EXPECT_TRUE(doc->IsFlowStepEdited(2));
    EXPECT_EQ(At(*doc->m_pImage, 2, 1), 105.f);

    // End: the rest of the flow replays with the edited step 2 (10).
    doc->EndHistoryEdit();
    EXPECT_FALSE(doc->IsFlowEditing());
    EXPECT_EQ(At(*doc->m_pImage, 2, 1), 115.f);

    // Restoring all brings back the flow as it was made.
    EXPECT_TRUE(doc->SeekHistory(0, true));
    doc->RestoreHistoryEdit();
    EXPECT_FALSE(doc->IsFlowEdited());
    doc->EndHistoryEdit();
    EXPECT_EQ(At(*doc->m_pImage, 2, 1), 110.f);

    // A step beyond the flow seeks the last one, which ends the editing.
    EXPECT_TRUE(doc->SeekHistory(1, true));
    EXPECT_TRUE(doc->SeekHistory(99, true));
    EXPECT_FALSE(doc->IsFlowEditing());
    EXPECT_EQ(doc->GetFlowPosition(), 2u);
    EXPECT_EQ(At(*doc->m_pImage, 2, 1), 110.f);
    EXPECT_EQ(flow->size(), 3u);
    EXPECT_TRUE(prompter.boxes.empty());
}

// The base and the history backup are only read back (by a replay, an undo
// of an edit): they wait in the swap file from the moment they are made, and
// read back bit for bit.
TEST_F(DocumentHistory, BaseAndBackupWaitInTheSwapFile) {
    auto doc = ThreeSteps();
    ASSERT_TRUE(doc);
    ASSERT_TRUE(doc->m_pBaseImage);
    EXPECT_FALSE(doc->m_pBaseImage->IsOnMemory());
    const auto backup = doc->m_pFlowEditor->backup();
    ASSERT_TRUE(backup);
    EXPECT_NE(backup, doc->m_pImage);
    EXPECT_FALSE(backup->IsOnMemory());
    EXPECT_TRUE(doc->m_pImage->IsOnMemory());

    const auto expect = [&](float offset) {
        const CZylImage& image = *doc->m_pImage;
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x)
                ASSERT_EQ(At(image, x, y), float(x + 100 * y) + offset) << x << ", " << y;
    };
    ASSERT_TRUE(doc->SeekHistory(0, true));
    expect(0.f);
    doc->AbortHistoryEdit();
    expect(0.f);
    doc->EndHistoryEdit();
    EXPECT_FALSE(doc->IsFlowEditing());
    expect(8.f);
    EXPECT_FALSE(doc->m_pFlowEditor->backup()->IsOnMemory());
}

// Without memory for its blocks the backup cannot be taken into use. It
// still becomes the image, whose pixels are the ones the history stands at
// (the blocks left out come in on their first use), and the user is told
// that memory ran out.
TEST_F(DocumentHistory, ABackupWithoutMemoryStillBecomesTheImageAndIsReported) {
    auto doc = ThreeSteps();
    ASSERT_TRUE(doc);
    ASSERT_TRUE(doc->SeekHistory(1, true));
    const auto backup = doc->m_pFlowEditor->backup();
    ASSERT_TRUE(backup);
    ASSERT_FALSE(backup->IsOnMemory());
    // Every block of memory held by a locked block of another image.
    auto filler = manager->AllocHandle(manager->GetMemoryBlockLimit() + 8, {});
    ASSERT_TRUE(filler);
    std::int64_t locked = 0;
    for (std::int64_t j = 0; j < filler->GetBlockCount(); ++j) {
        if (!manager->GetBlockAddress(filler, j, false) || !manager->LockBlock(filler, true, j)) break;
        ++locked;
    }
    ASSERT_LT(locked, filler->GetBlockCount());  // memory ran out before the filler did
    prompter.boxes.clear();
    doc->AbortHistoryEdit();
    // The abort returns to the history's end, and the image is the end's
    // (the backup), even without its blocks: not the step-1 image shown.
    EXPECT_EQ(doc->m_pImage, backup);
    EXPECT_EQ(doc->GetFlowPosition(), 2u);
    EXPECT_TRUE(std::any_of(prompter.boxes.begin(), prompter.boxes.end(), [](const std::string& text) {
        return text.rfind("メモリが不足しています。", 0) == 0;
    })) << testing::PrintToString(prompter.boxes);
    manager->UnlockAllBlocks(filler);
    manager->ReleaseHandle(filler);
    // With memory again the image is whole: the end's pixels, and a step
    // added goes on from them.
    EXPECT_EQ(At(*doc->m_pImage, 2, 1), 110.f);
    Plus(*doc, 1.0);
    EXPECT_EQ(At(*doc->m_pImage, 2, 1), 111.f);
}

TEST_F(DocumentHistory, Dialog1044ChoosesTheTargetOfANewStep) {
    auto doc = ThreeSteps();
    ASSERT_TRUE(doc);
    struct Case {
        int answer;
        bool target, duplicate, editingAfter;
    };
    for (const Case& c : {Case{2, false, false, true}, Case{6, true, true, true}, Case{7, true, false, false}}) {
        SCOPED_TRACE(c.answer);
        ASSERT_TRUE(doc->SeekHistory(1, true));
        const int count = list.GetDocumentCount();
        prompter.historyAnswers.push_back(c.answer);
        CLumivexDoc* target = doc->GetProcessingTarget();
        EXPECT_EQ(target != nullptr, c.target);
        EXPECT_EQ(list.GetDocumentCount(), count + (c.duplicate ? 1 : 0));
        if (c.duplicate) {
            ASSERT_NE(target, doc.get());
            EXPECT_TRUE(target->IsAtFlowEnd());
            EXPECT_TRUE(target->IsModified());
            EXPECT_EQ(At(*target->m_pImage, 2, 1), 105.f);
            EXPECT_FALSE(target->m_pImage->IsSaveableFile());
            EXPECT_EQ(target->GetTitle(), "root.fits");
            // The new step goes into the duplicate; the source still edits.
            Plus(*target, 1.0);
            EXPECT_EQ(target->GetFlow()->size(), 3u);
        } else if (c.target) {
            EXPECT_EQ(target, doc.get());  // the edit was ended first
            EXPECT_EQ(At(*doc->m_pImage, 2, 1), 110.f);
        }
        EXPECT_EQ(doc->IsFlowEditing(), c.editingAfter);
    }
    EXPECT_EQ(prompter.historyAsked, 3);
    // At the end nothing is asked.
    EXPECT_EQ(doc->GetProcessingTarget(), nullptr);
    EXPECT_EQ(prompter.historyAsked, 3);
}

TEST_F(DocumentHistory, ACommandThatAddsAStepRunsOnTheChosenTarget) {
    auto doc = ThreeSteps();
    ASSERT_TRUE(doc);
    ASSERT_TRUE(doc->SeekHistory(1, true));
    std::vector<CLumivexDoc*> ranOn;
    auto cancelled = [&](CLumivexDoc& d) {
        ranOn.push_back(&d);
        return 0;
    };
    auto applied = [&](CLumivexDoc& d) {
        ranOn.push_back(&d);
        Plus(d, 1.0);
        return 1;
    };
    // Yes, then the command's own dialog is cancelled: the duplicate goes again.
    prompter.historyAnswers = {6};
    EXPECT_EQ(doc->RunAddingStep(nullptr, cancelled), 0);
    ASSERT_EQ(ranOn.size(), 1u);
    EXPECT_NE(ranOn[0], doc.get());
    EXPECT_EQ(list.GetDocumentCount(), 1);
    EXPECT_TRUE(doc->IsFlowEditing());
    EXPECT_EQ(At(*doc->m_pImage, 2, 1), 105.f);
    // Cancel at the question: nothing runs.
    prompter.historyAnswers = {2};
    EXPECT_EQ(doc->RunAddingStep(nullptr, applied), 0);
    EXPECT_EQ(ranOn.size(), 1u);
    // With parameters (a re-run or a script) nothing is asked.
    EXPECT_EQ(doc->RunAddingStep(&doc->m_SavedNodeParams, cancelled), 0);
    EXPECT_EQ(ranOn.back(), doc.get());
    EXPECT_EQ(prompter.historyAsked, 2);
    // No: the edit ends, then the command runs on the document itself.
    prompter.historyAnswers = {7};
    EXPECT_EQ(doc->RunAddingStep(nullptr, applied), 1);
    EXPECT_EQ(ranOn.back(), doc.get());
    EXPECT_FALSE(doc->IsFlowEditing());
    EXPECT_EQ(At(*doc->m_pImage, 2, 1), 111.f);
    EXPECT_EQ(doc->GetFlow()->size(), 4u);
}

TEST_F(DocumentHistory, DuplicatesCarryMaskSelectionAndBase) {
    auto doc = ThreeSteps();
    ASSERT_TRUE(doc);
    auto other = list.OpenDocumentFile(Root("mask.fits", 1.f).string());
    ASSERT_TRUE(other);

    // A window mask wins over the selection and keeps its mask image.
    doc->m_Mask.SetMask(doc->m_pImage, other->m_pImage);
    doc->m_Mask.SetReverse(1);
    (void)doc->m_ImageSelection.SetHeight(12);
    (void)doc->m_ImageSelection.SetBox(CRect{1, 1, 4, 4});
    auto masked = doc->DuplicateToNewDocument("");
    ASSERT_TRUE(masked);
    EXPECT_TRUE(masked->m_Mask.HaveWindowMask());
    EXPECT_EQ(masked->m_Mask.GetZylImage(), other->m_pImage);
    EXPECT_EQ(masked->m_Mask.GetReverse(), 1);
    EXPECT_EQ(masked->m_Mask.IsUseMask(), 1);
    EXPECT_TRUE(masked->m_ImageSelection.IsNoSelection());
    // The mask's source now has a user, which its close asks about.
    EXPECT_EQ(other->FindMaskUsers().size(), 2u);
    doc->m_Mask.DeleteMask();

    // An ellipse selection is carried as an ellipse, reverse flag and all.
    (void)doc->m_ImageSelection.SetEllipse(CRect{2, 3, 10, 9});
    doc->m_ImageSelection.SetReverse(1);
    auto selected = doc->DuplicateToNewDocument("copy.fits");
    ASSERT_TRUE(selected);
    const auto [shape, rect] = selected->m_ImageSelection.GetSelection();
    EXPECT_EQ(shape, lumivex::SelectionType::ELLIPSE);
    EXPECT_EQ(rect, (CRect{2, 3, 10, 9}));
    EXPECT_EQ(selected->m_ImageSelection.GetReverse(), 1);
    EXPECT_EQ(selected->m_Selection.GetState(), CSelectionEx::kStateFinished);
    EXPECT_EQ(selected->m_Selection.GetShape(), lumivex::SelectionType::ELLIPSE);
    EXPECT_EQ(selected->GetTitle(), "copy.fits");
    EXPECT_TRUE(selected->m_pImage->IsSaveableFormat());
    // Its image still came from the source's file; the new name is no file
    // of its own.
    EXPECT_EQ(selected->m_pImage->GetOrgFilePath(), doc->m_pImage->GetOrgFilePath());
    EXPECT_FALSE(selected->m_pImage->GetOrgFilePath().empty());
    // Positioned at or after the base step, the base image is shared.
    EXPECT_EQ(selected->m_pBaseImage, doc->m_pBaseImage);

    // A document whose base image is the image after step 1, shown after
    // step 0, lies before its base step: the duplicate gets its own base.
    auto late = list.CreateDocument();
    ASSERT_TRUE(doc->SeekHistory(1, true));
    const auto afterOne = std::shared_ptr<CZylImage>(doc->m_pImage->Clone());
    doc->EndHistoryEdit();
    late->BeginFlowEdit(std::shared_ptr<CZylImage>(doc->m_pImage->Clone()), afterOne);
    ASSERT_TRUE(late->SeekHistory(0, true));
    EXPECT_TRUE(late->IsBeforeBaseStep());
    auto early = late->DuplicateToNewDocument("");
    ASSERT_TRUE(early);
    ASSERT_TRUE(early->m_pBaseImage);
    EXPECT_NE(early->m_pBaseImage, late->m_pBaseImage);
    EXPECT_EQ(At(*early->m_pBaseImage, 2, 1), 102.f);
    EXPECT_EQ(early->m_Selection.GetState(), CSelectionEx::kStateNone);
}

TEST_F(DocumentHistory, DependImagesAreNeverReplaced) {
    auto doc = ThreeSteps();
    ASSERT_TRUE(doc);
    // Two on-memory inputs: a processing image and a plain image.
    auto zyl = std::make_shared<CZylImage>(manager, DataTypeReal32, 4, 4, 1, 1.0, 0.0, 0);
    auto plain = std::make_shared<CImage>(manager, DataTypeReal32, 4, 4, 1, 1.0, 0.0, false);
    auto a = std::make_shared<lumivex::OnMemoryDataNode>("memory", lumivex::ImageParameters(), nullptr);
    a->bind_image(std::static_pointer_cast<CImage>(zyl));
    auto b = std::make_shared<lumivex::OnMemoryDataNode>("memory", lumivex::ImageParameters(), nullptr);
    b->bind_image(plain);
    auto head = std::make_shared<lumivex::BinaryProcessingNode>("mix", a, b, lumivex::ImageParameters(), nullptr);
    auto history = lumivex::ZylImageProcHistory::create(head);
    doc->RegisterDependImages(history);
    ASSERT_EQ(doc->m_mapDependImages.size(), 1u);
    EXPECT_EQ(doc->m_mapDependImages.at(a->uuid()), zyl);
    // Registered again with another image under the same id: kept.
    auto replacement = std::make_shared<CZylImage>(manager, DataTypeReal32, 4, 4, 1, 1.0, 0.0, 0);
    a->bind_image(std::static_pointer_cast<CImage>(replacement));
    doc->RegisterDependImages(history);
    EXPECT_EQ(doc->m_mapDependImages.at(a->uuid()), zyl);
    EXPECT_TRUE(doc->MakeExecuteContext());
}

}  // namespace

namespace {

// A stack saved, opened, given two steps and saved under a new name, then
// opened again: its flow is the stacking step, the stack's file, the two
// steps and the last file. "指定行まで" goes straight from the end to each
// step with its pixels; with the stack's file gone, the step cannot start
// and the message names the file and the stacking step.
TEST_F(DocumentHistory, StepsAfterASavedStackStartStraightFromTheEnd) {
    const fs::path stacked = folder / "stacked.fits";
    {
        CZylImage image(manager, DataTypeReal32, 16, 12, 1, 1.0, 0.0, 0);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x) image.SetPixelGrayRaw(x, y, float(x + 100 * y), 0);
        image.SetDefaultLevel();
        lumivex::StackHistoryCommitter stack(&image, "sigma_clipping", {}, nullptr);
        for (int i = 0; i < 3; ++i) stack.add(Root("frame" + std::to_string(i) + ".fits"), {});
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
    struct Row {
        std::size_t step;
        float value;  // of pixel (2, 1): 102 and the steps' sum
    };
    for (const Row& row : {Row{3, 110.f}, Row{2, 105.f}}) {
        SCOPED_TRACE(row.step);
        auto doc = list.OpenDocumentFile(adjusted.string());
        ASSERT_TRUE(doc);
        ASSERT_EQ(doc->GetFlow()->size(), 5u);
        ASSERT_TRUE(doc->SeekHistory(row.step, true));
        EXPECT_EQ(At(*doc->m_pImage, 2, 1), row.value);
        EXPECT_TRUE(prompter.boxes.empty()) << prompter.boxes.front();
        doc->OnCloseDocument();
    }

    fs::remove(stacked);
    auto doc = list.OpenDocumentFile(adjusted.string());
    ASSERT_TRUE(doc);
    EXPECT_FALSE(doc->SeekHistory(2, true));
    ASSERT_EQ(prompter.boxes.size(), 1u);
    const std::string& box = prompter.boxes[0];
    EXPECT_EQ(box.rfind("履歴編集の開始に失敗しました。\n元画像が存在するか確認してください。", 0), 0u) << box;
    EXPECT_NE(box.find("の画像ファイルが見つかりません：" + stacked.string()), std::string::npos) << box;
    EXPECT_NE(box.find("「sigma_clipping」（多数枚コンポジット）は再処理できません"), std::string::npos) << box;
}

}  // namespace

namespace {

using namespace doctest;

// "plus", then a step whose operation throws once told to (as a kernel
// larger than any the operation makes does, read from a hand-edited
// history), then "plus" again: every way back through the flow takes the
// throw as the step failing, names that step (also when the replay was
// going to a later one) and keeps the document's image.
//
// "refusing_step" takes one parameter, "radius", and fails by `refuse` once
// told to.
class ThrowingStep : public DocFixture {
protected:
    void SetUp() override {
        DocFixture::SetUp();
        const auto run = [this](CZylImage* d, CZylImage* s, const lumivex::ImageParameters&,
                                lumivex::ImageProcExecuteContext*) {
            (void)d->CopyImage(*s, {}, nullptr);
            if (raise) raise();
            return refuse ? refuse() : R::Success;
        };
        lumivex::ImageProcParameterSet none;
        Manager::Instance().add_unary("throwing_step", none, run, Manager::EditMode::Editable);
        lumivex::ImageProcParameterSet radius;
        radius.def("radius", lumivex::ImageParameterValue::Type::Float64);
        Manager::Instance().add_unary("refusing_step", radius, run, Manager::EditMode::Editable);
    }
    std::shared_ptr<CLumivexDoc> FourSteps(const char* step = "throwing_step",
                                           const lumivex::ImageParameters& params = {}) {
        auto doc = list.OpenDocumentFile(Root().string());
        EXPECT_TRUE(doc);
        if (!doc) return nullptr;
        Plus(*doc, 3.0);
        auto result = std::shared_ptr<CZylImage>(doc->m_pImage->CloneWithoutImage());
        EXPECT_EQ(lumivex::execute_unary(step, result.get(), doc->m_pImage.get(), params, nullptr), R::Success);
        doc->m_pImage = result;
        doc->UpdateAllViews();
        Plus(*doc, 5.0);
        EXPECT_TRUE(doc->GetFlow() && doc->GetFlow()->size() == 4u);
        return doc;
    }
    static std::vector<float> Pixels(const CZylImage& image) {
        std::vector<float> out;
        for (int p = 0; p < image.GetPlanes(); ++p)
            for (int y = 0; y < image.GetHeight(); ++y)
                for (int x = 0; x < image.GetWidth(); ++x) out.push_back(image.GetPixelGrayRaw(x, y, p));
        return out;
    }
    std::function<void()> raise;
    std::function<R()> refuse;
};

// A step that refuses its parameter's value (by RefusedParameter or
// RefusedChoice, or by its result, or a text where its definition takes a
// number, as a history edited by hand can hold it): the failure box says the
// step's parameter was refused and names both, where a failure on anything
// else keeps the text that asks after the source image.
TEST_F(ThrowingStep, TheFailureBoxNamesTheRefusedParameter) {
    const std::string named = "「refusing_step」のパラメータ「radius」の値 9999.5 は受け付けられません";
    const std::string text = "「refusing_step」のパラメータ「radius」の値 'abc' は受け付けられません";
    const std::string unnamed = "「refusing_step」のパラメータは受け付けられません";
    const std::string failed = "「refusing_step」を実行できませんでした";
    struct Case {
        const char* what;
        std::function<R()> refuse;
        const std::string* cause;
        bool refused;  // the box says a parameter was refused
        lumivex::ImageParameterValue value = lumivex::ImageParameterValue(9999.5);  // the step's radius
    };
    const Case cases[] = {
        {"RefusedParameter",
         []() -> R { throw lumivex::RefusedParameter("radius", "argument 'radius' 9999.5 is beyond the largest"); },
         &named, true},
        {"RefusedChoice",
         []() -> R { throw lumivex::RefusedChoice("radius", "argument 'radius' NONE does not resample"); }, &named,
         true},
        // An argument error that only words a parameter's name is no refusal
        // the replay can name.
        {"an argument error naming it",
         []() -> R { throw std::length_error("argument 'radius' 9999.5 is beyond the largest the filter builds"); },
         &failed, false},
        {"InvalidParameters", [] { return R::InvalidParameters; }, &unnamed, true},
        // Not a parameter of the step, and not an argument error at all.
        {"an error naming another argument", []() -> R { throw std::invalid_argument("argument 'sigma' is bad"); },
         &failed, false},
        {"Failed", [] { return R::Failed; }, &failed, false},
        {"a memory error", []() -> R { throw std::bad_alloc(); }, &failed, false},
        {"a text for the number", {}, &text, true, lumivex::ImageParameterValue(u"abc")},
    };
    struct Path {
        const char* name;
        const char* head;  // the box's first line, refused and not
        const char* otherHead;
        std::function<bool(CLumivexDoc&)> replay;
    };
    const Path paths[] = {
        {"run to the step", "処理のパラメータの値が受け付けられませんでした。", "元画像が存在するか確認してください。",
         [](CLumivexDoc& doc) { return doc.SeekHistory(2, true); }},
        {"run to the end", "処理のパラメータの値が受け付けられないため、編集を開始できませんでした。",
         "不明なエラーで編集を開始できませんでした。",
         [](CLumivexDoc& doc) {
             if (!doc.SeekHistory(1, true)) return true;
             doc.EndHistoryEdit();
             return doc.IsFlowEditing();
         }},
    };
    for (const Case& c : cases) {
        for (const Path& path : paths) {
            SCOPED_TRACE(std::string(path.name) + ", " + c.what);
            auto doc = FourSteps("refusing_step", lumivex::ImageParameters().set("radius", 9999.5));
            ASSERT_TRUE(doc);
            const auto flow = doc->GetFlow();
            for (std::uint64_t i = 0; i < flow->size(); ++i)
                if (const auto node = flow->get_node_at(i); node && node->name() == "refusing_step")
                    node->params().set("radius", c.value);
            prompter.boxes.clear();
            refuse = c.refuse;
            bool reached = true;
            EXPECT_NO_THROW(reached = path.replay(*doc));
            refuse = {};
            EXPECT_FALSE(reached);
            ASSERT_EQ(prompter.boxes.size(), 1u);
            const std::string& box = prompter.boxes[0];
            EXPECT_NE(box.find(*c.cause), std::string::npos) << box;
            EXPECT_NE(box.find(c.refused ? path.head : path.otherHead), std::string::npos) << box;
            EXPECT_EQ(box.find(c.refused ? path.otherHead : path.head), std::string::npos) << box;
        }
    }
}

TEST_F(ThrowingStep, EveryReplayTakesTheThrowAsTheStepFailing) {
    struct Raise {
        const char* what;
        std::function<void()> raise;
    };
    const std::vector<Raise> raises = {
        {"length_error", [] { throw std::length_error("vector"); }},
        {"invalid_argument", [] { throw std::invalid_argument("radius"); }},
        {"bad_alloc", [] { throw std::bad_alloc(); }},
    };
    // Each path from the end of the flow, or from the row a move that
    // throws nothing has reached first; false when the document says it
    // did not get there (the end: it stays in the edit it could not end,
    // or leaves it with the image from before).
    struct Path {
        const char* name;
        std::function<bool(CLumivexDoc&)> first;  // may be empty
        std::function<bool(CLumivexDoc&)> replay;
    };
    const std::vector<Path> paths = {
        // To the throwing step and after it (the run to a row).
        {"run to the step", {}, [](CLumivexDoc& doc) { return doc.SeekHistory(2, true); }},
        // From the first step to the last one, through the throwing step
        // (the run to a later row).
        {"run to a row after it", [](CLumivexDoc& doc) { return doc.SeekHistory(1, true); },
         [](CLumivexDoc& doc) { return doc.SeekHistory(3, true); }},
        // Before the last step, whose source is the throwing step (the
        // editing of a step).
        {"edit the step after it", {}, [](CLumivexDoc& doc) { return doc.SeekHistory(3, false); }},
        // From the first step on to the end (the run to the end).
        {"run to the end",
         {},
         [](CLumivexDoc& doc) {
             if (!doc.SeekHistory(1, true)) return true;
             doc.EndHistoryEdit();
             return doc.IsFlowEditing();
         }},
    };
    for (const Raise& r : raises) {
        for (const Path& path : paths) {
            SCOPED_TRACE(std::string(path.name) + ", " + r.what);
            auto doc = FourSteps();
            ASSERT_TRUE(doc);
            if (path.first) ASSERT_TRUE(path.first(*doc));
            const std::vector<float> before = Pixels(*doc->m_pImage);
            const std::size_t position = doc->GetFlowPosition();
            const bool editing = doc->IsFlowEditing(), modified = doc->IsModified();
            prompter.boxes.clear();
            raise = r.raise;
            bool reached = true;
            EXPECT_NO_THROW(reached = path.replay(*doc));
            raise = {};
            EXPECT_FALSE(reached);
            ASSERT_TRUE(doc->m_pImage);
            EXPECT_EQ(Pixels(*doc->m_pImage), before);
            // A start that failed leaves the document where it stood, with
            // nothing more to save (the run to the end goes back to the end).
            if (std::string(path.name) != "run to the end") {
                EXPECT_EQ(doc->GetFlowPosition(), position);
                EXPECT_EQ(doc->IsFlowEditing(), editing);
                EXPECT_EQ(doc->IsModified(), modified);
            }
            ASSERT_EQ(prompter.boxes.size(), 1u);
            EXPECT_NE(prompter.boxes[0].find("「throwing_step」を実行できませんでした"), std::string::npos)
                << prompter.boxes[0];
        }
    }
}

}  // namespace

namespace {

using namespace doctest;

class FailedStart : public ChangedSourceFixture {};

// A run to a row, or the edit of a row, that cannot start over a source
// rewritten since leaves the document as it stood: from the end, or from a
// row an earlier run reached, the image, the flow and the position stay, also
// once the views have updated (which rebuild a flow that stands at its end
// from the image), and the document is not marked changed. The run to the end
// then gives the file's own image, the whole flow, and nothing to save.
TEST_F(FailedStart, LeavesImageFlowAndPositionAndTheEndGivesTheFile) {
    const std::vector<Saved> saved = SaveHistories();
    ASSERT_EQ(saved.size(), 3u);
    struct Route {
        const char* name;
        bool after;
    };
    for (const Saved& file : {saved[0], saved[1]}) {
        for (const Route route : {Route{"run to the row", true}, Route{"edit the row", false}}) {
            for (const bool earlier : {false, true}) {
                SCOPED_TRACE(std::string(file.what) + ", " + route.name + (earlier ? ", after a run" : ""));
                auto doc = list.OpenDocumentFile(file.file.string());
                ASSERT_TRUE(doc);
                const std::vector<float> opened = Pixels(*doc->m_pImage);
                const std::vector<std::string> items = Items(*doc);
                const std::size_t runs = file.runs(*doc->GetFlow()), changed = file.changed(*doc->GetFlow());
                ASSERT_LT(runs, changed);
                ASSERT_LT(changed, items.size());
                if (earlier) ASSERT_TRUE(doc->SeekHistory(runs, true));
                EXPECT_EQ(doc->IsModified(), earlier);  // an edit counts as changed while it lasts
                const std::vector<float> shown = Pixels(*doc->m_pImage);
                const std::size_t position = doc->GetFlowPosition();
                const bool editing = doc->IsFlowEditing();
                prompter.boxes.clear();

                EXPECT_FALSE(doc->SeekHistory(changed, route.after));
                ASSERT_EQ(prompter.boxes.size(), 1u);
                EXPECT_EQ(
                    prompter.boxes[0].rfind("履歴編集の開始に失敗しました。\n元画像が存在するか確認してください。", 0),
                    0u)
                    << prompter.boxes[0];
                doc->UpdateAllViews();
                EXPECT_EQ(Pixels(*doc->m_pImage), shown);
                EXPECT_EQ(Items(*doc), items);
                EXPECT_EQ(doc->GetFlowPosition(), position);
                EXPECT_EQ(doc->IsFlowEditing(), editing);
                EXPECT_EQ(doc->IsModified(), earlier);

                doc->EndHistoryEdit();
                doc->UpdateAllViews();
                EXPECT_EQ(prompter.boxes.size(), 1u) << prompter.boxes.back();
                EXPECT_FALSE(doc->IsFlowEditing());
                EXPECT_EQ(Pixels(*doc->m_pImage), opened);
                EXPECT_EQ(Items(*doc), items);
                EXPECT_FALSE(doc->IsModified());
                doc->OnCloseDocument();
            }
        }
    }
}

// From a row that runs again, the run to the end takes the file the document
// was read from: it does not run the steps again over a second file changed
// since, or fail at a stacking that cannot run again; and the run to the
// file's own row gives the file's image as well.
TEST_F(FailedStart, TheEndAfterARunIsTheFileNotTheStepsAgain) {
    for (const Saved& file : SaveHistories()) {
        SCOPED_TRACE(file.what);
        auto doc = list.OpenDocumentFile(file.file.string());
        ASSERT_TRUE(doc);
        const std::vector<float> opened = Pixels(*doc->m_pImage);
        const std::vector<std::string> items = Items(*doc);
        const std::size_t runs = file.runs(*doc->GetFlow());
        prompter.boxes.clear();
        for (const auto& end : std::vector<std::function<void()>>{
                 [&] { doc->EndHistoryEdit(); }, [&] { EXPECT_TRUE(doc->SeekHistory(items.size() - 1, true)); }}) {
            ASSERT_TRUE(doc->SeekHistory(runs, true));
            EXPECT_NE(Pixels(*doc->m_pImage), opened);
            end();
            doc->UpdateAllViews();
            EXPECT_TRUE(prompter.boxes.empty()) << prompter.boxes.front();
            EXPECT_FALSE(doc->IsFlowEditing());
            EXPECT_EQ(Pixels(*doc->m_pImage), opened);
            EXPECT_EQ(Items(*doc), items);
            EXPECT_FALSE(doc->IsModified());
        }
        doc->OnCloseDocument();
    }
}

}  // namespace

namespace {

using namespace doctest;

// The history a document holds, and so every save writes, after edits of
// its steps: the saved histories of the fixture, and "calculated.fits" (a
// file given two steps, then less a second file) whose second file is gone
// when the run to the end would need it.
class HistoryAfterEdit : public ChangedSourceFixture {
protected:
    // The saved history's statements, as astropy reads them.
    static std::vector<std::string> Statements(const fs::path& path) {
        const auto r = lumivex::test::RunChild({LUMIVEX_PYTHON, HISTORY_STATEMENTS_SCRIPT, path.string()});
        EXPECT_EQ(r.exit_code, 0) << r.out;
        std::vector<std::string> lines;
        std::string line;
        for (const char c : r.out) {
            if (c != '\n') {
                line += c;
            } else {
                lines.push_back(line);
                line.clear();
            }
        }
        return lines;
    }
    // The saved history, replayed in numpy over the values of the files it
    // opens, gives the pixels saved with it.
    // `rewritten` gives the offsets of files written again since ("NAME=OFFSET").
    static ::testing::AssertionResult HistoryGivesPixels(const fs::path& path,
                                                         const std::vector<std::string>& rewritten = {}) {
        std::vector<std::string> command{LUMIVEX_PYTHON,   HISTORY_REPLAY_SCRIPT, path.string(),
                                         "root.fits=0",    "calc-first.fits=0",   "calc-second.fits=2",
                                         "frame-0.fits=0", "frame-1.fits=10",     "frame-2.fits=20"};
        command.insert(command.end(), rewritten.begin(), rewritten.end());
        const auto r = lumivex::test::RunChild(command);
        if (r.exit_code == 0) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << r.out;
    }
    // The edit of a "plus" row to k, as the history panel's 編集... does it:
    // the step run again on the row's input and committed.
    static void Edit(CLumivexDoc& doc, std::size_t row, double k) {
        ASSERT_TRUE(doc.SeekHistory(row, false));
        auto result = std::shared_ptr<CZylImage>(doc.m_pImage->CloneWithoutImage());
        ASSERT_EQ(lumivex::execute_unary("plus", result.get(), doc.m_pImage.get(),
                                         lumivex::ImageParameters().set("k", k), nullptr),
                  R::Success);
        doc.m_pImage = result;
        doc.CommitHistoryEdit();
        ASSERT_TRUE(doc.IsFlowStepEdited(row));
    }
    static double K(CLumivexDoc& doc, std::size_t row) {
        return doc.GetHistoryNodeAt(row)->params().get("k").as_float64();
    }
};

// After the edit of a middle step the run to the end cannot reach the
// calculation, whose second file is gone: the document goes back to the
// file's image with the file's history (the edit taken back, no row edited,
// nothing to save), and every save from there, or from the edit itself,
// writes the file's image with the file's history, which gives it.
TEST_F(HistoryAfterEdit, AFailedEndTakesTheEditBackAndEverySaveWritesTheFilesHistory) {
    const fs::path file = SaveCalculation(), as = folder / "saved-as.fits";
    ASSERT_FALSE(file.empty());
    fs::remove(folder / "calc-second.fits");
    const std::vector<std::string> statements = Statements(file);
    ASSERT_TRUE(HistoryGivesPixels(file));
    struct Route {
        const char* name;
        bool endFirst;  // 最後まで before the save
        std::function<void(CLumivexDoc&)> save;
        fs::path written;
    };
    const Route routes[] = {
        {"最後まで, then Ctrl+S", true, [](CLumivexDoc& doc) { doc.OnFileSave(); }, file},
        {"最後まで, then 名前を付けて保存", true,
         [&](CLumivexDoc& doc) {
             prompter.saveNames.push_back(as.string());
             doc.OnFileSaveAs();
         },
         as},
        {"最後まで, then closing", true,
         [&](CLumivexDoc& doc) {
             prompter.boxAnswers.push_back(lumivex::kAnswerYes);
             EXPECT_TRUE(doc.SaveModified());
         },
         file},
        {"Ctrl+S while editing", false,
         [&](CLumivexDoc& doc) {
             prompter.boxAnswers.push_back(lumivex::kAnswerOk);
             doc.OnFileSave();
         },
         file},
        {"名前を付けて保存 while editing", false,
         [&](CLumivexDoc& doc) {
             prompter.boxAnswers.push_back(lumivex::kAnswerOk);
             prompter.saveNames.push_back(as.string());
             doc.OnFileSaveAs();
         },
         as},
    };
    for (const Route& route : routes) {
        SCOPED_TRACE(route.name);
        fs::remove(as);
        prompter.boxAnswers.clear();
        auto doc = list.OpenDocumentFile(file.string());
        ASSERT_TRUE(doc);
        const std::vector<float> opened = Pixels(*doc->m_pImage);
        const std::vector<std::string> items = Items(*doc);
        const std::size_t middle = NamedRow(*doc->GetFlow(), "plus");
        ASSERT_LT(middle, items.size());
        Edit(*doc, middle, 4.0);
        prompter.boxes.clear();
        if (route.endFirst) {
            doc->EndHistoryEdit();
            doc->UpdateAllViews();
            ASSERT_EQ(prompter.boxes.size(), 1u);
            EXPECT_NE(prompter.boxes[0].find((folder / "calc-second.fits").string()), std::string::npos)
                << prompter.boxes[0];
            EXPECT_FALSE(doc->IsFlowEditing());
            EXPECT_FALSE(doc->IsFlowEdited());
            EXPECT_EQ(Items(*doc), items);
            EXPECT_EQ(K(*doc, middle), 3.0);
            EXPECT_EQ(Pixels(*doc->m_pImage), opened);
            EXPECT_FALSE(doc->IsModified());
            EXPECT_TRUE(doc->OnUpdateFileSave());
        }
        route.save(*doc);
        EXPECT_FALSE(doc->IsFlowEdited());
        EXPECT_EQ(Pixels(*doc->m_pImage), opened);
        EXPECT_EQ(Statements(route.written), statements);
        EXPECT_TRUE(HistoryGivesPixels(route.written));
        doc->OnCloseDocument();
    }
}

// An edit that ended is where the next one starts from: when the run to
// the end fails after the edit of an earlier step, or after 元に戻す of the
// ended edit's row, the ended edit stays, its row edited and its pixels
// shown, and the save writes the history that gives them.
TEST_F(HistoryAfterEdit, AFailedEndKeepsAnEarlierEditThatEnded) {
    struct Next {
        const char* name;
        std::function<void(CLumivexDoc&, std::size_t first, std::size_t second)> change;
    };
    const Next nexts[] = {
        {"the edit of an earlier row", [](CLumivexDoc& doc, std::size_t first, std::size_t) { Edit(doc, first, 4.0); }},
        {"元に戻す of the ended edit's row",
         [](CLumivexDoc& doc, std::size_t, std::size_t second) {
             doc.RestoreHistoryEditAt(second);
             ASSERT_TRUE(doc.IsFlowEditing());
             ASSERT_EQ(K(doc, second), 5.0);
         }},
    };
    for (const Next& next : nexts) {
        SCOPED_TRACE(next.name);
        const fs::path file = SaveCalculation();
        ASSERT_FALSE(file.empty());
        auto doc = list.OpenDocumentFile(file.string());
        ASSERT_TRUE(doc);
        const std::size_t first = NamedRow(*doc->GetFlow(), "plus"), second = first + 1;
        prompter.boxes.clear();
        Edit(*doc, second, 6.0);
        doc->EndHistoryEdit();
        doc->UpdateAllViews();
        ASSERT_TRUE(prompter.boxes.empty()) << prompter.boxes.front();
        const std::vector<float> ended = Pixels(*doc->m_pImage);
        ASSERT_EQ(ended.front(), 7.f);  // 3 + 6 - 2
        const std::vector<std::string> items = Items(*doc);

        fs::remove(folder / "calc-second.fits");
        next.change(*doc, first, second);
        doc->EndHistoryEdit();
        doc->UpdateAllViews();
        EXPECT_EQ(prompter.boxes.size(), 1u);
        EXPECT_EQ(Pixels(*doc->m_pImage), ended);
        EXPECT_EQ(Items(*doc), items);
        EXPECT_FALSE(doc->IsFlowStepEdited(first));
        EXPECT_EQ(K(*doc, first), 3.0);
        EXPECT_TRUE(doc->IsFlowStepEdited(second));
        EXPECT_EQ(K(*doc, second), 6.0);
        EXPECT_TRUE(doc->IsModified());  // the ended edit is not saved yet

        doc->OnFileSave();
        EXPECT_FALSE(doc->IsModified());
        EXPECT_TRUE(HistoryGivesPixels(file));
        const std::vector<std::string> statements = Statements(file);
        EXPECT_EQ(std::count_if(statements.begin(), statements.end(),
                                [](const std::string& s) { return s.find("plus(img2, k=6.0)") != std::string::npos; }),
                  1)
            << testing::PrintToString(statements);
        doc->OnCloseDocument();
    }
}

// A stack made, given a step and saved in the same working period; after
// the run to a frame's row, the run to the end cannot run the stacking
// again. The document goes back to its image, whose file is the one the
// save wrote: the plain save still writes there, with the history that
// gives its pixels, and closing asks nothing.
TEST_F(HistoryAfterEdit, AFailedEndKeepsTheFileASaveGaveTheImage) {
    std::vector<std::shared_ptr<CLumivexDoc>> frames;
    for (int i = 0; i < 3; ++i) {
        frames.push_back(list.OpenDocumentFile(Root("frame-" + std::to_string(i) + ".fits", 10.f * i).string()));
        ASSERT_TRUE(frames.back());
        Plus(*frames.back(), 1.0);
    }
    // The stacking's result in a new document, as the stacking dialog
    // makes it: the frames summed.
    std::shared_ptr<CZylImage> image;
    auto doc = list.MakeNewDocument(manager, DataTypeReal32, 16, 12, 1, "New.fts", image);
    ASSERT_TRUE(doc && image);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) image->SetPixelGrayRaw(x, y, 3.f * float(x + 100 * y) + 33.f, 0);
    {
        lumivex::StackHistoryCommitter stack(image.get(), "additive_stack", {}, nullptr);
        for (const auto& frame : frames) stack.add(frame->m_pImage.get(), {});
        stack.commit();
    }
    doc->UpdateAllViews();
    Plus(*doc, 7.0);
    for (const auto& frame : frames) frame->OnCloseDocument();
    const fs::path stacked = folder / "stacked.fits";
    prompter.saveNames.push_back(stacked.string());
    doc->OnFileSaveAs();
    ASSERT_TRUE(doc->OnUpdateFileSave());
    ASSERT_TRUE(HistoryGivesPixels(stacked));
    const std::vector<float> saved = Pixels(*doc->m_pImage);
    const std::vector<std::string> statements = Statements(stacked);

    ASSERT_TRUE(doc->SeekHistory(0, true));
    prompter.boxes.clear();
    doc->EndHistoryEdit();
    doc->UpdateAllViews();
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_NE(prompter.boxes[0].find("「additive_stack」"), std::string::npos) << prompter.boxes[0];
    EXPECT_FALSE(doc->IsFlowEditing());
    EXPECT_EQ(Pixels(*doc->m_pImage), saved);
    EXPECT_EQ(doc->m_pImage->GetOrgFileName(), stacked.string());
    EXPECT_TRUE(doc->OnUpdateFileSave());
    EXPECT_FALSE(doc->IsModified());
    EXPECT_TRUE(doc->SaveModified());
    EXPECT_EQ(prompter.proposals.size(), 1u) << "closing asks for no name";

    doc->OnFileSave();
    EXPECT_EQ(prompter.proposals.size(), 1u) << "the plain save asks for no name";
    EXPECT_EQ(Statements(stacked), statements);
    EXPECT_TRUE(HistoryGivesPixels(stacked));
}

// Every close that saves (閉じる, the window's close button, すべて閉じる,
// the program's exit) with a step of "calculated.fits" edited: the Yes to
// the save question asks as Ctrl+S does whether to end the edit. OK writes
// the end (the first "plus" at 4, then 5, less the second file: 7 at every
// pixel), with the history that gives it; Cancel keeps the file as it was
// and the document open in its edit.
TEST_F(HistoryAfterEdit, EveryCloseThatSavesEndsTheEditAsCtrlSDoes) {
    struct Route {
        const char* name;
        bool closingAll;                          // the save question is the close-all run's
        std::function<bool(CLumivexDoc&)> close;  // whether the document went
    };
    const Route routes[] = {
        {"閉じる", false,
         [&](CLumivexDoc& doc) {
             doc.OnFileClose();
             return list.GetDocumentCount() == 0;
         }},
        {"the window's close button", false,
         [](CLumivexDoc& doc) {
             if (!doc.CanCloseFrame()) return false;
             doc.OnCloseDocument();
             return true;
         }},
        {"すべて閉じる", true, [&](CLumivexDoc&) { return list.CloseAllDocuments(); }},
        {"the program's exit", true, [&](CLumivexDoc&) { return list.SaveAllModifiedAndClose(); }},
    };
    for (const Route& route : routes) {
        for (const int answer : {lumivex::kAnswerCancel, lumivex::kAnswerOk}) {
            SCOPED_TRACE(std::string(route.name) + (answer == lumivex::kAnswerOk ? ", OK" : ", Cancel"));
            const fs::path file = SaveCalculation();
            ASSERT_FALSE(file.empty());
            const std::string before = Sum("sha1sum", file);
            auto doc = list.OpenDocumentFile(file.string());
            ASSERT_TRUE(doc);
            const std::size_t first = NamedRow(*doc->GetFlow(), "plus");
            Edit(*doc, first, 4.0);
            ASSERT_TRUE(doc->IsFlowEditing());
            prompter.boxes.clear();
            prompter.boxAnswers.clear();
            prompter.closeAnswers.clear();
            if (route.closingAll)
                prompter.closeAnswers.push_back(lumivex::kAnswerYes);
            else
                prompter.boxAnswers.push_back(lumivex::kAnswerYes);
            prompter.boxAnswers.push_back(answer);
            const bool closed = route.close(*doc);
            ASSERT_FALSE(prompter.boxes.empty());
            EXPECT_EQ(prompter.boxes.back(), "この画像は履歴を編集中です。\n現在の編集を全て確定して保存しますか？");
            if (answer == lumivex::kAnswerCancel) {
                EXPECT_FALSE(closed);
                EXPECT_EQ(Sum("sha1sum", file), before);
                EXPECT_TRUE(doc->IsFlowEditing());
                EXPECT_EQ(list.GetDocumentCount(), 1);
                doc->OnCloseDocument();
                continue;
            }
            EXPECT_TRUE(closed);
            EXPECT_EQ(list.GetDocumentCount(), 0);
            const std::vector<std::string> statements = Statements(file);
            for (const char* step : {"k=4.0", "k=5.0", "minus("})
                EXPECT_EQ(std::count_if(statements.begin(), statements.end(),
                                        [&](const std::string& s) { return s.find(step) != std::string::npos; }),
                          1)
                    << step << " in " << testing::PrintToString(statements);
            EXPECT_TRUE(HistoryGivesPixels(file));
            CZylImage back;
            ASSERT_EQ(CFits::Read(manager, &back, file, 1, 0, nullptr, CFits::Method::AUTO, 1), 0);
            EXPECT_EQ(Pixels(back), std::vector<float>(Pixels(back).size(), 7.f));
        }
    }
}

// "calculated.fits" with its second file rewritten since (30 over the
// frame, not 2): after the edit of the first "plus" to 4, the run to the end
// asks before it reads that file, as a run to a step asks, whether it ends
// by 最後まで or by Ctrl+S. Yes runs with the file as it is now (4 + 5 - 30 at
// every pixel), and the save writes the history that gives it; No is an
// end that cannot be reached: the document goes back to the file's image
// and rows, and Ctrl+S writes those.
TEST_F(HistoryAfterEdit, TheEndAsksBeforeItReadsAChangedFile) {
    const std::string question = "\n\nファイルの内容が処理を実行したときと異なりますが、再処理を行いますか？";
    struct Case {
        const char* name;
        bool save;    // Ctrl+S while editing, OK, rather than 最後まで
        int answer;   // to the changed file's question
        float pixel;  // every pixel after the end
    };
    const Case cases[] = {
        {"最後まで, Yes", false, lumivex::kAnswerYes, -21.f},
        {"最後まで, No", false, lumivex::kAnswerNo, 6.f},
        {"Ctrl+S, Yes", true, lumivex::kAnswerYes, -21.f},
        {"Ctrl+S, No", true, lumivex::kAnswerNo, 6.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = SaveCalculation(), changed = folder / "calc-second.fits";
        ASSERT_FALSE(file.empty());
        const std::vector<std::string> statements = Statements(file);
        WriteFloatFits(manager, changed, 30.f);
        auto doc = list.OpenDocumentFile(file.string());
        ASSERT_TRUE(doc);
        const std::vector<float> opened = Pixels(*doc->m_pImage);
        const std::vector<std::string> items = Items(*doc);
        const std::size_t first = NamedRow(*doc->GetFlow(), "plus");
        Edit(*doc, first, 4.0);
        prompter.boxes.clear();
        prompter.boxAnswers.clear();
        if (c.save) prompter.boxAnswers.push_back(lumivex::kAnswerOk);
        prompter.boxAnswers.push_back(c.answer);
        if (c.save) {
            doc->OnFileSave();
        } else {
            doc->EndHistoryEdit();
            doc->UpdateAllViews();
        }
        std::vector<std::string> boxes = prompter.boxes;
        if (c.save) {
            ASSERT_FALSE(boxes.empty());
            boxes.erase(boxes.begin());  // the question of the save while editing
        }
        const bool yes = c.answer == lumivex::kAnswerYes;
        ASSERT_EQ(boxes.size(), yes ? 1u : 2u) << testing::PrintToString(boxes);
        EXPECT_EQ(boxes[0], changed.string() + question);
        if (!yes) EXPECT_NE(boxes[1].find(changed.string()), std::string::npos) << boxes[1];
        EXPECT_FALSE(doc->IsFlowEditing());
        EXPECT_EQ(Pixels(*doc->m_pImage), std::vector<float>(opened.size(), c.pixel));
        if (yes) {
            EXPECT_EQ(K(*doc, first), 4.0);
            EXPECT_EQ(doc->IsModified(), !c.save);
        } else {
            EXPECT_EQ(Items(*doc), items);
            EXPECT_EQ(K(*doc, first), 3.0);
            EXPECT_FALSE(doc->IsFlowEdited());
            EXPECT_FALSE(doc->IsModified());
        }
        if (c.save) {
            // The file holds what the document shows, with the history
            // that gives it: the rewritten file's content where it was read
            // again, the file's own history where the end was refused.
            CZylImage back;
            ASSERT_EQ(CFits::Read(manager, &back, file, 1, 0, nullptr, CFits::Method::AUTO, 1), 0);
            EXPECT_EQ(Pixels(back), Pixels(*doc->m_pImage));
            if (yes) {
                EXPECT_TRUE(HistoryGivesPixels(file, {"calc-second.fits=30"}));
            } else {
                EXPECT_EQ(Statements(file), statements);
                EXPECT_TRUE(HistoryGivesPixels(file));
            }
        }
        doc->SetModifiedFlag(false);
        doc->OnCloseDocument();
    }
}

// An image made from the document's image keeps the history its pixels
// were made by when a step of the document is edited afterwards: a
// duplicate saved then writes that history, not the edited one.
TEST_F(HistoryAfterEdit, ADuplicateKeepsTheHistoryItsPixelsWereMadeBy) {
    auto doc = ThreeSteps();
    ASSERT_TRUE(doc);
    Plus(*doc, 7.0);
    auto duplicate = doc->DuplicateToNewDocument("copy.fits");
    ASSERT_TRUE(duplicate);
    Edit(*doc, 1, 4.0);
    doc->EndHistoryEdit();
    doc->UpdateAllViews();
    ASSERT_TRUE(prompter.boxes.empty()) << prompter.boxes.front();
    EXPECT_EQ(At(*doc->m_pImage, 2, 1), 118.f);

    for (const auto& [saving, name] : {std::pair{duplicate, "copy.fits"}, std::pair{doc, "edited.fits"}}) {
        SCOPED_TRACE(name);
        prompter.saveNames.push_back((folder / name).string());
        saving->OnFileSaveAs();
        EXPECT_TRUE(HistoryGivesPixels(folder / name));
    }
}

}  // namespace
