// The settings dialogs of the RAW-development control bar over their
// models: "前処理・詳細設定" (development), "コンポジット・詳細設定"
// (composite), "メトカーフ設定" (moving object and optics) and
// "オートストレッチ設定" (filter coefficients and their library). The first
// two and the last edit copies of the panel's records: SetSettings before
// the run, Settings after OK. Controls carry their template ids.
#pragma once

#include <QString>
#include <array>
#include <functional>
#include <map>
#include <string>

#include "qorcst/qt/QorDialog.h"
#include "qordcm/Ccdlist.h"
#include "qorpnl/DevSettingsModel.h"
#include "qorpnl/Export.h"
#include "qorpnl/RawDevSettings.h"
#include "qorpnl/RawDevSettingsModel.h"

class CDlgAutoStretchFilter;
class QBoxLayout;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSlider;

namespace lumivex::pnl {

// "コンポジット・詳細設定".
class QORPNL_EXPORT CDlgRawDevCmpSettings : public CQorDialog {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 13001;
    enum : int {
        kLighten = 3000,
        kCountRound = 3001,
        kComposite = 3002,
        kInterpolation = 3004,
        kFormat = 3006,
        kNoOverwrite = 3007,
        kDefault = 3008,
    };

    explicit CDlgRawDevCmpSettings(QWidget* parent = nullptr);

    void SetReduced(bool reduced) { model_.reduced = reduced; }
    void SetSettings(const RawDevSettings& settings);
    const RawDevSettings& Settings() const noexcept { return settings_; }
    const CmpSettingsModel& Model() const noexcept { return model_; }

    void UpdateData(bool save);
    void UpdateControls();
    void onDefault();
    void accept() override;

protected:
    bool OnInitDialog() override;

private:
    RawDevSettings settings_;
    CmpSettingsModel model_;
    QCheckBox* countRound_ = nullptr;
    QComboBox* interpolation_ = nullptr;
    QComboBox* format_ = nullptr;
    QCheckBox* noOverwrite_ = nullptr;
    bool filling_ = false;
};

// "オートストレッチ設定".
class QORPNL_EXPORT CDlgRawDevAutoStretch : public CQorDialog {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 13004;
    static constexpr std::array<int, 3> kSlider{3702, 3706, 3710};
    static constexpr std::array<int, 3> kEdit{3703, 3707, 3711};
    static constexpr std::array<int, 3> kSpin{3704, 3708, 3712};
    static constexpr int kLibrary = 3713;

    explicit CDlgRawDevAutoStretch(QWidget* parent = nullptr);
    ~CDlgRawDevAutoStretch() override;

    // The development record whose three filter coefficients it edits.
    void SetRecord(const CRawDevImgInfo& record);
    const CRawDevImgInfo& Record() const noexcept { return record_; }
    // The library's folder; empty: the library button does nothing.
    void SetLibraryFolder(const std::string& folder) { libraryFolder_ = folder; }
    const AutoStretchModel& Model() const noexcept { return model_; }

    void onEdit(int colour);
    void onSpin(int colour, int delta, bool ctrl);
    void onSlider(int colour, int position);
    void onLibrary();
    // A set the library read (each kept in [0, 3]).
    void onLibrarySet(double r, double g, double b);

    // Runs the library dialog (1 confirmed); tests give their own.
    std::function<int(CDlgAutoStretchFilter& library)> runLibrary;

protected:
    bool OnInitDialog() override;

private:
    void Show();
    void Keep();

    AutoStretchModel model_;
    CRawDevImgInfo record_;
    std::string libraryFolder_;
    std::array<QLineEdit*, 3> edits_{};
    std::array<QSlider*, 3> sliders_{};
    bool filling_ = false;
};

// "メトカーフ設定": the moving object (chosen through the shift settings'
// object dialog, which saves it) and the optics, saved on OK.
class QORPNL_EXPORT CDlgRawDevMetcalf : public CQorDialog {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 13006;
    enum : int {
        kObjectName = 3401,
        kChoose = 3402,
        kFocal = 3405,
        kFocalSpin = 3406,
        kMaker = 3409,
        kModel = 3411,
    };

    explicit CDlgRawDevMetcalf(QWidget* parent = nullptr);

    double FocalLength() const noexcept { return focal_; }
    int MakerIndex() const noexcept { return maker_; }
    int ModelIndex() const noexcept { return model_; }
    const _CAM_CAMERA& Camera() const noexcept { return camera_; }
    const QString& ObjectName() const noexcept { return objectName_; }

    void onMaker(int index);
    void onModel(int index);
    void onChoose();
    void onFocalEdited();
    void onSpin(int delta, bool shift);
    void accept() override;

    // The range message (OK button); tests give their own.
    std::function<void(const std::string&)> tell;
    // The object dialog of the shift settings (1 confirmed, having saved the
    // choice); tests give their own.
    std::function<int()> chooseObject;

protected:
    bool OnInitDialog() override;

private:
    void FillModelList();
    void ShowFocal();

    double focal_ = 0.0;
    int maker_ = -1, model_ = -1;
    CCcdlistDB db_;
    _CAM_CAMERA camera_;
    QString objectName_;
    QString focalText_;
    int focalCaret_ = 0;
    QLabel* name_ = nullptr;
    QLineEdit* focalEdit_ = nullptr;
    QComboBox* makers_ = nullptr;
    QComboBox* models_ = nullptr;
    bool filling_ = false;
};

// "前処理・詳細設定".
class QORPNL_EXPORT CDlgRawDevDevSettings : public CQorDialog {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 13007;
    static constexpr int kDefault = 3616;

    explicit CDlgRawDevDevSettings(QWidget* parent = nullptr);

    void SetReduced(bool reduced) { model_.reduced = reduced; }
    void SetSettings(const RawDevSettings& settings);
    const RawDevSettings& Settings() const noexcept { return settings_; }
    const DevSettingsModel& Model() const noexcept { return model_; }

    // The records' values in the model's terms, and back.
    static DevSettings FromRecords(const RawDevSettings& r);
    static void ToRecords(const DevSettings& s, RawDevSettings* r);

    void UpdateData(bool save);
    void UpdateControls();
    void onDefault();
    // A σ edit (3504, 3527, 3532) typed, or its spin (delta as the window
    // counts it: up is -1).
    void onSigmaEdit(int edit);
    // The other number edits, by id: typed values held to their bounds.
    void onNumberEdit(int edit);
    void onSigmaSpin(int edit, int delta);
    // The other spins by their edit's id; CTRL as held.
    void onSpin(int edit, int delta, bool ctrl);
    void onSlider(int slider, int position);
    void onLevelMethod();
    void accept() override;

protected:
    bool OnInitDialog() override;

private:
    template <class W>
    W* Item(int id) const;
    void Build();
    void Exchange(bool save);

    RawDevSettings settings_;
    DevSettingsModel model_;
    std::map<int, QWidget*> items_;
    QBoxLayout* firstColumn_ = nullptr;
    QBoxLayout* lastColumn_ = nullptr;
    bool filling_ = false;
};

}  // namespace lumivex::pnl
