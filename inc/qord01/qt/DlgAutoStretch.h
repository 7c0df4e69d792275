// The auto stretch dialog window: the three filter coefficients with their
// spins and sliders, the coefficient library, the sky rectangle with its
// clear and automatic selection, the crop and the offset, with the live
// preview, bound to an AutoStretchModel.
#pragma once

#include "qord01/Export.h"

#include "qord01/AutoStretchModel.h"
#include "qordcm/qt/QorImageDialog.h"

#include <array>

class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
namespace lumivex {
class CDeltaSpin;
}

class QORD01_EXPORT CDlgAutoStretch : public CQorPreviewDialog {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 8058;
    static constexpr std::array<int, 3> kEdit{2077, 2078, 2079};
    static constexpr std::array<int, 3> kSpin{2084, 2086, 2087};
    static constexpr std::array<int, 3> kSlider{2109, 2110, 2111};
    static constexpr std::array<int, 4> kBkgStatic{2114, 2115, 2116, 2117};
    enum : int {
        kLibrary = 2195,
        kBgTool = 2301,
        kAutoBkg = 2302,
        kClearBkg = 2303,
        kCropEdit = 2088,
        kCropSpin = 2096,
        kCropSlider = 2112,
        kOffsetEdit = 2089,
        kOffsetSpin = 2097,
        kOffsetSlider = 2113,
    };
    // The view tools and the notifications of the sky rectangle.
    static constexpr std::uint32_t kMsgBkgTool = 1195;
    static constexpr std::uint32_t kMsgClearViewBkg = 1201;
    static constexpr std::uint32_t kMsgSelectTool = 1188;
    static constexpr std::uint32_t kMsgClearBkgRect = 1192;
    static constexpr std::uint32_t kMsgSetBkgRect = 1193;
    // To the main window, wParam the dialog's image and lParam the CRect
    // found by the automatic selection: it centres the first view of the
    // image's document on it and makes it background rectangle 0 of the
    // image.
    static constexpr std::uint32_t kMsgBkgRectChosen = 1202;

    explicit CDlgAutoStretch(QWidget* parent = nullptr);
    ~CDlgAutoStretch() override;

    lumivex::dlg::AutoStretchModel& Model() noexcept { return model_; }
    void SetAppDataPath(const std::string& folder) { appDataPath_ = folder; }

    void UpdateRegistry(int bSave, const char* section) override;
    [[nodiscard]] int CheckValues(int forPreview) override;
    [[nodiscard]] int PreImageProc(Context* context, int final) override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void SetScriptParam(std::string& param) override { host_.SetScriptParam(param); }
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;
    lumivex::msg::LRESULT OnViewMessage(std::uint32_t message, lumivex::msg::WPARAM wParam,
                                        lumivex::msg::LPARAM lParam) override;

    void onFilterEdit(int colour, double value);
    void onFilterSpin(int colour, int delta);
    void onFilterSlider(int colour, int pos);
    void onCrop(int value);
    void onOffset(double value);
    void onClearBkg();
    void onAutoBkg();
    void onLibrary();
    // The coefficients chosen in the library.
    void onFilterValueSet(double r, double g, double b);

protected:
    bool OnInitDialog() override;
    void OnDestroy() override;

private:
    void ShowBkArea(int left, int top, int right, int bottom);
    void UpdateControls(bool preview);
    CZylImage* Source() const;

    lumivex::dlg::AutoStretchHost host_;
    lumivex::dlg::AutoStretchModel& model_;
    std::string appDataPath_;
    std::array<QLineEdit*, 3> edits_{};
    std::array<lumivex::CDeltaSpin*, 3> spins_{};
    std::array<QSlider*, 3> sliders_{};
    std::array<QLabel*, 4> bkg_{};
    QLineEdit* crop_ = nullptr;
    lumivex::CDeltaSpin* cropSpin_ = nullptr;
    QSlider* cropSlider_ = nullptr;
    QLineEdit* offset_ = nullptr;
    lumivex::CDeltaSpin* offsetSpin_ = nullptr;
    QSlider* offsetSlider_ = nullptr;
    QPushButton* clear_ = nullptr;
    bool filling_ = false;
};
