// The two-image composite dialog window: the target chosen among the open
// documents, the method, the alignment and the live preview, over a
// CompositeSession.
#pragma once

#include "qord01/Export.h"

#include "qord01/CompositeModel.h"
#include "qordcm/qt/QorImageDialog.h"

// Declares a preview dialog whose working state lives in one CompositeSession, which also holds
// the model that Model() returns. The measuring calls go through a replaceable pointer that starts
// at the dialog's own default object. Input arrives through handlers that can be called directly,
// with the key state passed in as an argument, and through OnViewMessage for what the image views
// send. The control pointers start null and have to be set before a handler uses them.
class CComboImage;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QLabel;
namespace lumivex {
class CDeltaSpin;
}

class QORD01_EXPORT CDlgComposit : public CQorPreviewDialog {
    Q_OBJECT
public:
    enum : int {
        kComboWindow = 1031,
        kComboMethod = 1041,
        kEditRate = 1178,
        // The spin ids follow no fixed distance from their edits (rate 1178 and 1459, rotation
        // 1042 and 1038, saturation 1563 and 1564), so use the names and never compute one from
        // the other.
        kSpinRate = 1459,
        kStaticRate = 1180,
        kComboAlign = 2147,
        kButtonAlignSetting = 2148,
        kPad = 1035,
        kEditShiftX = 1225,
        kEditShiftY = 1226,
        kEditRotation = 1042,
        kSpinRotation = 1038,
        kEditSize = 1043,
        kSpinSize = 1039,
        kButtonAutoSize = 2150,
        kButtonAlign = 2149,
        kComboInterp = 2132,
        kCheckLevel = 1167,
        kCheckKeepPositive = 1179,
        kGroupNbr = 2109,
        kEditSaturation = 1563,
        kSpinSaturation = 1564,
        kEditDarkBand = 1561,
        kSpinDarkBand = 1562,
        kButtonAutoLevel = 1227,
    };
    static constexpr unsigned kTemplate = 8001;
    // From the image views when reference points were set or cleared.
    static constexpr std::uint32_t kUpdateRefPoint = 1194;

    explicit CDlgComposit(QWidget* parent = nullptr);
    ~CDlgComposit() override;

    lumivex::dlg::CompositeSession& Session() noexcept { return session_; }
    // A shortcut into the session, not a second model: a change made here is seen through
    // Session() too.
    lumivex::dlg::CompositeModel& Model() noexcept { return session_.Model(); }
    // The measuring calls of the alignment; tests replace them.
    void SetMeasure(lumivex::dlg::CompositeMeasure* measure) { measure_ = measure; }

    void UpdateRegistry(int bSave, const char* section) override;
    // The empty body drops the parameters, and the base's own handling does not run either, since
    // an override replaces it.
    void SetImageParameters(const lumivex::ImageParameters*) override {}
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void SetScriptParam(std::string& param) override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;
    void OnOK() override;
    lumivex::msg::LRESULT OnViewMessage(std::uint32_t message, lumivex::msg::WPARAM wParam,
                                        lumivex::msg::LPARAM lParam) override;

    // The handlers, callable without events; modifiers are the model's
    // key bits.
    void OnSelchangeWindow();
    void OnSelchangeMethod();
    void OnSpin(int control, int delta, int modifiers);
    void OnDirection(int code, int modifiers);
    void OnAutoSize();
    void OnAlign();
    void OnAutoLevel();
    void UpdateStatus();

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;

private:
    int Modifiers() const;
    void Changed();
    void TakeTargetFromChooser();

    lumivex::dlg::CompositeSession session_;
    lumivex::dlg::CompositeMeasure defaultMeasure_;
    // Not owned: SetMeasure stores the pointer as given, so a replacement must outlive its use by
    // the dialog. Passing null does not bring back defaultMeasure_, it leaves null here.
    lumivex::dlg::CompositeMeasure* measure_ = &defaultMeasure_;
    CComboImage* window_ = nullptr;
    QComboBox* method_ = nullptr;
    QLineEdit* rate_ = nullptr;
    lumivex::CDeltaSpin* rateSpin_ = nullptr;
    QLabel* ratePercent_ = nullptr;
    QComboBox* align_ = nullptr;
    QLineEdit* shiftX_ = nullptr;
    QLineEdit* shiftY_ = nullptr;
    QLineEdit* rotation_ = nullptr;
    lumivex::CDeltaSpin* rotationSpin_ = nullptr;
    QLineEdit* size_ = nullptr;
    lumivex::CDeltaSpin* sizeSpin_ = nullptr;
    QPushButton* autoSize_ = nullptr;
    QComboBox* interp_ = nullptr;
    QCheckBox* level_ = nullptr;
    QCheckBox* keepPositive_ = nullptr;
    QGroupBox* nbr_ = nullptr;
    QLineEdit* saturation_ = nullptr;
    QLineEdit* darkBand_ = nullptr;
    bool filling_ = false;
};
