// The image restoration window: method, PSF radius and the method's values,
// the camera constants through the camera selection, and a magnified
// sample of the image on which the method can be tried ("表示") and put
// back ("元に戻す") before OK processes the image, bound to a DeconvModel.
#pragma once

#include "qord01/Export.h"

#include "qord01/DeconvModel.h"
#include "qordcm/qt/QorPropertySheet.h"

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
namespace lumivex {
class CQorStatic;
}

class QORD01_EXPORT CDlgDeconv : public CQorSampleDialog {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 8037;
    enum : int {
        kComboMethod = 1609,
        kEditSigma = 1611,
        kEditGamma = 1615,
        kEditVariance = 1616,
        kEditIteration = 1617,
        kEditAdu = 1420,
        kEditReadOut = 1421,
        kLabelGamma = 1612,
        kLabelVariance = 1613,
        kLabelIteration = 1614,
        kLabelAdu = 1620,
        kLabelReadOut = 1621,
        kCheckAutoLevel = 1618,
        kGroupCamera = 1619,
        kGroupPreview = 2106,
        kButtonCamera = 1622,
        kButtonTest = 1623,
        kButtonReset = 1624,
        kLabelZoom = 1021,
        kZoomUp = 1031,
        kZoomDown = 1032,
    };

    CDlgDeconv(const std::shared_ptr<CVmManager>& manager, QWidget* parent = nullptr);
    ~CDlgDeconv() override;

    lumivex::dlg::DeconvModel& Model() noexcept { return model_; }
    // The identifier of the history step being edited; null for the menu.
    void SetOperation(const char* operation) noexcept { model_.historyOperation = operation; }
    // The operations called (tests record them); null for the real ones.
    void SetCalls(lumivex::dlg::DeconvCalls* calls) noexcept { calls_ = calls; }
    // Messages go here instead of a message box (tests): the message id.
    void SetMessageSink(std::function<void(int)> sink) { sink_ = std::move(sink); }
    // The zoom icons' size: 14 × 18 times the interface scale.
    QSize ZoomIconSize() const;

    void UpdateRegistry(int bSave, const char* section) override;
    void SetImageParameters(const lumivex::ImageParameters* params) override;
    [[nodiscard]] int CheckValue() override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void SetScriptParam(std::string& param) override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;

    // The handlers, callable without events.
    void OnSelchangeComboMethod();
    void OnBtnAdu();
    void OnBtnTest();
    void OnBtnReset();
    void OnBtnZoomUp();
    void OnBtnZoomDown();

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;

private:
    void UpdateStatus();
    void UpdateZoom(QWidget* focused);
    bool ZoomKey(QKeyEvent* e, bool down);
    void Message(int id);

    lumivex::dlg::DeconvModel model_;
    lumivex::dlg::DeconvCalls* calls_ = nullptr;
    std::function<void(int)> sink_;
    QComboBox* method_ = nullptr;
    QLineEdit* sigma_ = nullptr;
    QLineEdit* gamma_ = nullptr;
    QLineEdit* variance_ = nullptr;
    QLineEdit* iteration_ = nullptr;
    QLineEdit* adu_ = nullptr;
    QLineEdit* readout_ = nullptr;
    QCheckBox* autoLevel_ = nullptr;
    QPushButton* zoomUp_ = nullptr;
    QPushButton* zoomDown_ = nullptr;
    lumivex::CQorStatic* zoomLabel_ = nullptr;
    bool filling_ = false;
};
