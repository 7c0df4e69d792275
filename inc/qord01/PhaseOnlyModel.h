// The phase-only correlation dialog without a toolkit: the active image
// against a second image chosen from the open documents, the correlation
// surface opened as a new one-plane 32-bit float document titled
// "<title>_POC_Re", whose peak lies at the second image's translation
// measured from the window's centre. Each axis of the transform is the
// smallest power of two not below the active image's side.
//
// The second image must have the active image's size: the run is refused
// with a message otherwise, as it is when the title is taken. A colour pair
// is correlated through grey copies. The run reports the correlation's own
// result, and the dialog has no script line.
#pragma once

#include "qord01_core/Export.h"

#include "qordcm/ImageDialogCore.h"

#include <memory>
#include <string>

class CVmManager;
class CLumivexDocInterface;

namespace lumivex::dlg {

class QORD01_CORE_EXPORT PhaseOnlyModel {
public:
    static constexpr const char* kSection = "Dialog\\PhaseOnly";
    static constexpr const char* kSuffix = "_POC_Re";
    static constexpr const char* kTitleTaken = "指定されたタイトルのウィンドウがすで存在します。\n%s";
    static constexpr const char* kOtherSize =
        "画像2の大きさがアクティブ画像と異なるため、位相限定相関を計算できません。";
    static constexpr const char* kNoMemory =
        "メモリが不足しています。「環境設定」の仮想メモリの設定を確認してください。(qord01)";
    using ImagePtr = ImageDialogCore::ImagePtr;

    // The hidden blur radius handed to the correlation ("BlurR", -1).
    double blurR = -1.0;
    void UpdateRegistry(int save);

    // The smallest power of two not below n (integer arithmetic).
    static int TransformSide(int n);

    // After Set: the output title and image 2 (the undo image of the
    // active document, which the chooser selects first).
    void Init(const ImageDialogCore& dlg);
    // The chosen image; the active image itself stands for its undo image.
    void SetSecondImage(const ImageDialogCore& dlg, ImagePtr image);
    const ImagePtr& SecondImage() const noexcept { return second_; }
    const std::string& OutputTitle() const noexcept { return title_; }
    const ImagePtr& Output() const noexcept { return output_; }
    int TransformWidth() const noexcept { return width_; }
    int TransformHeight() const noexcept { return height_; }

    // The sizes, then the refusals with their messages; 1 when it may run.
    [[nodiscard]] int Check(const ImageDialogCore& dlg);
    // The new document with the surface; the correlation's result.
    [[nodiscard]] int Run(const ImageDialogCore& dlg, const std::shared_ptr<CVmManager>& manager,
                          CLumivexDocInterface** made, int progress);

private:
    ImagePtr second_;
    ImagePtr output_;
    std::string title_;
    int width_ = 0;
    int height_ = 0;
};

// The dialog without a window.
class QORD01_CORE_EXPORT PhaseOnlyHost : public ImageDialogCore {
public:
    explicit PhaseOnlyHost(std::shared_ptr<CVmManager> manager = {}) : manager_(std::move(manager)) {}
    PhaseOnlyModel& Model() noexcept { return model_; }

    [[nodiscard]] int CheckValue() override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    [[nodiscard]] int SetCmd() override;

private:
    std::shared_ptr<CVmManager> manager_;
    PhaseOnlyModel model_;
};

}  // namespace lumivex::dlg
