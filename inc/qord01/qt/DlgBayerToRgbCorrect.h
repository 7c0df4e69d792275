// The colour adjustment dialog of the raw development "色調整": a plain
// dialog over RawColorAdjustModel that edits the development settings and
// develops a reduced copy of the mosaic as a live preview. Typing waits for
// a pause (the debounce timer), a slider develops at the end of its drag,
// clicks at once; only OK writes the settings to the camera section.
#pragma once

#include "qord01/Export.h"

#include "qorcst/qt/QorDialog.h"
#include "qord01/BayerToRgbModel.h"
#include "qord01/RawColorAdjustModel.h"

#include <QImage>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class CZylImage;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QTimer;
namespace lumivex {
class CDeltaSpin;
}

class QORD01_EXPORT CDlgBayerToRgbCorrect : public lumivex::CQorDialog {
    Q_OBJECT
public:
    using Value = lumivex::dlg::RawColorAdjustModel::Value;
    static constexpr unsigned kTemplate = 8054;
    static constexpr const char* kNoPreview = "この画像はプレビューできません。";
    static constexpr const char* kNoAutoGain = "ホワイトバランスの値を画像から取得できませんでした。";
    enum : int {
        kPreview = 3100,
        kCheckWB = 3102,
        kMethodGroup = 3103,
        kMethodLinear = 3104,
        kMethodCurve = 3105,
        kValueGroup = 3110,
        kValueAsShot = 3111,
        kValueAuto = 3112,
        kValueManual = 3113,
        kButtonShooting = 3126,
        kButtonAuto = 3127,
        kComboSubMin = 3129,
        kCheckGamma = 3131,
        kCheckThumbnail = 3135,
        kButtonDefault = 3136,
    };
    // Slider, edit and spin ids of the five values (curve, red, green, blue,
    // gamma).
    static constexpr std::array<int, 5> kSlider{3107, 3115, 3119, 3123, 3132};
    static constexpr std::array<int, 5> kEdit{3108, 3116, 3120, 3124, 3133};
    static constexpr std::array<int, 5> kSpin{3109, 3117, 3121, 3125, 3134};

    explicit CDlgBayerToRgbCorrect(QWidget* parent = nullptr);
    ~CDlgBayerToRgbCorrect() override;

    void SetRegKey(const std::string& key) { model_.SetRegKey(key); }
    // The source mosaic; it stays the caller's.
    void SetZylImage(CZylImage* image) noexcept { source_ = image; }
    void SetPreviewBackGroundColor(std::uint32_t colour) noexcept { background_ = colour; }
    void SetIsUseThumbnailColor(int usable) noexcept { thumbnailUsable_ = usable != 0; }
    void SetCFA(CFAPattern pattern, int detect) noexcept {
        pattern_ = pattern;
        detect_ = detect != 0;
    }
    void SetBrightness(int brightness) noexcept { brightness_ = brightness; }
    void SetHoneyCombDirect(unsigned char direction) noexcept { direction_ = direction; }
    // File preview mode: the source is read from the file as its undeveloped
    // mosaic when the first preview starts, with the manager given, and is
    // the dialog's own; the dark frame (not taken over) is subtracted while
    // reading when dark correction is on.
    void SetVmManager(std::shared_ptr<CVmManager> manager) { manager_ = std::move(manager); }
    void SetPreviewFile(int on) noexcept { previewFile_ = on != 0; }
    void SetPreviewPath(const std::string& path) { previewPath_ = path; }
    void SetDarkCorrect(int on) noexcept { darkCorrect_ = on != 0; }
    void SetDarkCorrectImagePtr(CZylImage* dark) noexcept { darkImage_ = dark; }
    bool DarkCorrect() const noexcept { return darkCorrect_; }

    lumivex::dlg::RawColorAdjustModel& Model() noexcept { return model_; }
    // The developments the preview calls; tests put recorders here.
    lumivex::dlg::BayerToRgbModel& Developer() noexcept { return developer_; }
    QTimer* PreviewTimer() const noexcept { return timer_; }
    const QImage& PreviewPicture() const noexcept { return picture_; }
    bool PreviewReady() const noexcept { return ready_; }
    bool Busy() const noexcept { return busy_; }

    void OnOK();
    // The first preview, queued once the window is shown.
    void OnBayerToRgbCorrectFirst();
    // The debounce timer's end: the typed values clamped and, when one
    // changed, developed again.
    void OnPreviewTimer();
    void OnSpin(Value v, int delta, bool ctrl);
    void OnShootingGains();
    void OnAutoGains();
    void OnDefault();

protected:
    bool OnInitDialog() override;
    void UpdateRegistry(int bSave, const char* section) override;
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    bool DoDataExchange(bool save);
    bool ReadPreview();
    void UpdateStatus(bool busy);
    void MakePreview();
    void UpdatePreview();
    void OnClicked();
    bool ShootingGains() const;
    void ShowPicture();

    lumivex::dlg::RawColorAdjustModel model_;
    lumivex::dlg::BayerToRgbModel developer_;
    CZylImage* source_ = nullptr;
    std::shared_ptr<CVmManager> manager_;
    bool previewFile_ = false;
    std::string previewPath_;
    bool darkCorrect_ = false;
    CZylImage* darkImage_ = nullptr;
    std::unique_ptr<CZylImage> fileSource_;
    std::unique_ptr<CZylImage> mosaic_;
    bool ready_ = false;
    bool firstPaint_ = true;
    bool busy_ = false;
    bool filling_ = false;
    std::uint32_t background_ = 0;
    CFAPattern pattern_ = CFAPattern::NONE;
    bool detect_ = false;
    int brightness_ = 0;
    unsigned char direction_ = 0;
    bool thumbnailUsable_ = false;
    QImage picture_;
    QTimer* timer_ = nullptr;
    QLabel* preview_ = nullptr;
    QCheckBox* wb_ = nullptr;
    QCheckBox* gamma_ = nullptr;
    QCheckBox* thumbnail_ = nullptr;
    std::array<QRadioButton*, 2> method_{};
    std::array<QRadioButton*, 3> source3_{};
    QComboBox* subMin_ = nullptr;
    std::array<QSlider*, 5> sliders_{};
    std::array<QLineEdit*, 5> edits_{};
    std::array<lumivex::CDeltaSpin*, 5> spins_{};
    std::array<QLabel*, 4> labels_{};
    QWidget* methodGroup_ = nullptr;
    QWidget* valueGroup_ = nullptr;
    QPushButton* shooting_ = nullptr;
    QPushButton* auto_ = nullptr;
};
