// The mosaic dialog window: the target among the open documents, the
// method, the shift pad and the live preview over a MosaicSession, and the
// transparent-colour dialog that picks the colour on a thumbnail.
#pragma once

#include "qord01/Export.h"

#include "qord01/MosaicModel.h"
#include "qorcst/qt/QorDialog.h"
#include "qordcm/qt/QorImageDialog.h"

#include <memory>

class CComboImage;
class CCtrlThumbnail;
class QCheckBox;
class QComboBox;
class QLineEdit;

class QORD01_EXPORT CDlgMosaicSetTcolor : public lumivex::CQorDialog {
    Q_OBJECT
public:
    enum : int { kThumbnail = 1434, kEditR = 1431, kEditG = 1432, kEditB = 1433 };
    explicit CDlgMosaicSetTcolor(QWidget* parent = nullptr);
    ~CDlgMosaicSetTcolor() override;

    double colour[3] = {0.0, 0.0, 0.0};
    std::shared_ptr<CZylImage> image;

    // A click at the thumbnail's client point: the pixel's values, or
    // nothing outside the drawn image; true when a colour was taken.
    bool PickAt(lumivex::Point client);
    CCtrlThumbnail* Thumbnail() const noexcept { return thumbnail_; }

protected:
    bool OnInitDialog() override;
    void mousePressEvent(QMouseEvent* e) override;
    void accept() override;

private:
    void ShowColour();
    CCtrlThumbnail* thumbnail_ = nullptr;
    QLineEdit* edits_[3] = {nullptr, nullptr, nullptr};
};

class QORD01_EXPORT CDlgMosaic : public CQorPreviewDialog {
    Q_OBJECT
public:
    enum : int {
        kComboWindow = 1262,
        kComboMethod = 1425,
        kPad = 1263,
        kEditShiftX = 1264,
        kEditShiftY = 1265,
        kEditRotation = 1266,
        kSpinRotation = 1267,
        kCheckAverage = 1270,
        kCheckLevel = 1269,
        kButtonResize = 1271,
        kButtonColour = 1429,
    };
    static constexpr unsigned kTemplate = 8024;
    static constexpr std::uint32_t kUpdateRefPoint = 1194;

    explicit CDlgMosaic(QWidget* parent = nullptr);
    ~CDlgMosaic() override;

    lumivex::dlg::MosaicSession& Session() noexcept { return session_; }
    lumivex::dlg::MosaicModel& Model() noexcept { return session_.Model(); }
    // The main window's background colour; interactive runs keep a black
    // outside, as the preview shows it.
    void SetBackColor(std::uint32_t colour) noexcept { backColour_ = colour; }

    void UpdateRegistry(int bSave, const char* section) override;
    void SetImageParameters(const lumivex::ImageParameters*) override {}
    [[nodiscard]] int ImageProc(Context* context, int final) override { return session_.ImageProc(context, final); }
    void SetScriptParam(std::string& param) override { session_.SetScriptParam(param); }
    [[nodiscard]] int PreScriptProc() override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override { return session_.MakeCmd(script_, cmdText_); }
    void OnOK() override;
    lumivex::msg::LRESULT OnViewMessage(std::uint32_t message, lumivex::msg::WPARAM wParam,
                                        lumivex::msg::LPARAM lParam) override;

    void OnSelchangeWindow();
    void OnDirection(int code, int modifiers);
    void OnSpinRotation(int delta, int modifiers);
    void OnResize();
    void OnColour();

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;

private:
    int Modifiers() const;
    void TakeTargetFromChooser();
    void Refresh();

    lumivex::dlg::MosaicSession session_;
    std::uint32_t backColour_ = 0;
    CComboImage* window_ = nullptr;
    QComboBox* method_ = nullptr;
    QLineEdit* shiftX_ = nullptr;
    QLineEdit* shiftY_ = nullptr;
    QLineEdit* rotation_ = nullptr;
    QCheckBox* average_ = nullptr;
    QCheckBox* level_ = nullptr;
    bool filling_ = false;
};
