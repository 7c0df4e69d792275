// The Fourier transform dialog without a toolkit. The active image's largest
// centred square of power-of-two side is transformed into new 32-bit float
// documents: forward or inverse into two (real and imaginary parts, or
// amplitude and phase, titled "<title>_Re"/"_Im" or "_Amp"/"_Phs"), or
// log-polar into one, whose display levels the automatic level sets.
//
// The inverse reads its second component (another open image, or the undo
// image when the active image itself is chosen) over the same square; it is
// refused, with a message, unless both components are that square with the
// second holding at least the active image's planes. A log-polar of a
// square too small for one ring and taken titles are refused too. A run reports the transform's own result, and the
// dialog has no script line.
#pragma once

#include "qord01_core/Export.h"

#include "qordcm/ImageDialogCore.h"

#include <memory>
#include <string>

class CVmManager;
class CLumivexDocInterface;

namespace lumivex::dlg {

class QORD01_CORE_EXPORT FourierModel {
public:
    static constexpr const char* kSection = "Dialog\\Fourier";
    static constexpr const char* kTitleTaken = "指定されたタイトルのウィンドウがすで存在します。\n%s";
    static constexpr const char* kNotPowerOf2 = "逆フーリエ変換の入力画像は実部・虚部とも2のべき乗 px でないとダメ。";
    static constexpr const char* kSecondOther =
        "第2成分画像の大きさまたはプレーン数がアクティブ画像と合わないため、逆フーリエ変換できません。";
    // Log-polar rings run from the centre out to half the square's side
    // less half a pixel: below a side of 4 there is no ring.
    static constexpr int kLogPolarSideMin = 4;
    static constexpr const char* kLogPolarTooSmall =
        "画像（%d × %d ピクセル）が小さすぎるため、Log-Polar変換はできません。"
        "\n変換する正方形の一辺が %d ピクセル以上になる画像が必要です。";
    static constexpr const char* kNoMemory =
        "メモリが不足しています。「環境設定」の仮想メモリの設定を確認してください。(qord01)";
    enum Method : int { Forward = 0, Inverse = 1, LogPolar = 2 };
    using ImagePtr = ImageDialogCore::ImagePtr;

    int method = Forward;
    int components = 0;  // 0 real and imaginary parts, 1 amplitude and phase
    int window = 0;
    void UpdateRegistry(int save);

    // The side of the transform square: the smaller floor power of two.
    static int TransformSide(int width, int height);

    // The texts the controls show for the current choices.
    bool SecondEnabled() const noexcept { return method == Inverse; }
    bool ComponentsEnabled() const noexcept { return method != LogPolar; }
    const char* SentenceEnd() const noexcept { return method == Inverse ? "を入力" : "を出力"; }
    const char* FirstLabel() const noexcept { return components ? "振幅画像(&A)：" : "実部画像(&R)："; }
    const char* SecondLabel() const noexcept { return components ? "位相画像(&P)：" : "虚部画像(&I)："; }

    // After Set: the second component is the undo image; the titles.
    void Init(const ImageDialogCore& dlg);
    void MakeTitles(const ImageDialogCore& dlg);
    void SetSecondImage(const ImageDialogCore& dlg, ImagePtr image);
    const ImagePtr& SecondImage() const noexcept { return second_; }
    const std::string& FirstTitle() const noexcept { return title1_; }
    const std::string& SecondTitle() const noexcept { return title2_; }
    const ImagePtr& FirstOutput() const noexcept { return output1_; }
    const ImagePtr& SecondOutput() const noexcept { return output2_; }
    int TransformWidth() const noexcept { return side_; }
    int TransformHeight() const noexcept { return side_; }

    // The size, then the refusals with their messages; 1 when it may run.
    [[nodiscard]] int Check(const ImageDialogCore& dlg);
    // The new documents and the transform; the transform's result. A
    // failed run closes the documents it made: no window is left.
    [[nodiscard]] int Run(const ImageDialogCore& dlg, const std::shared_ptr<CVmManager>& manager,
                          CLumivexDocInterface** made, int progress);

private:
    // The run's documents and the transform into them; the caller closes
    // what was made when it fails.
    [[nodiscard]] int Transform(const ImageDialogCore& dlg, const std::shared_ptr<CVmManager>& manager,
                                CLumivexDocInterface*& doc1, CLumivexDocInterface*& doc2, int progress);

    ImagePtr second_;
    ImagePtr output1_;
    ImagePtr output2_;
    std::string title1_;
    std::string title2_;
    int side_ = 0;
};

// The dialog without a window.
class QORD01_CORE_EXPORT FourierHost : public ImageDialogCore {
public:
    explicit FourierHost(std::shared_ptr<CVmManager> manager = {}) : manager_(std::move(manager)) {}
    FourierModel& Model() noexcept { return model_; }

    [[nodiscard]] int CheckValue() override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    [[nodiscard]] int SetCmd() override;

private:
    std::shared_ptr<CVmManager> manager_;
    FourierModel model_;
};

}  // namespace lumivex::dlg
