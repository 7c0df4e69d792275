// The canvas size dialog: modal, without preview, over the canvas size
// model, with the nine-cell position picker.
#pragma once

#include "qord01/Export.h"

#include "qord01/ResizeModel.h"
#include "qordcm/qt/QorImageDialog.h"

namespace lumivex {
// Edits a target width, height and position over one ResizeModel held by value, next to labels for
// the current size. Callers reach that model through Model() or SetBackColor(), so neither route
// needs a widget to exist. The widget pointers are null until assigned.
class CArrangeBox;
}
class QLabel;
class QLineEdit;
class QSpinBox;

class QORD01_EXPORT CDlgResize : public CQorImageDialog {
    Q_OBJECT
public:
    // Each height id is its width counterpart plus two: edit 1074 and 1076, spin 1075 and 1077.
    enum : int {
        kEditWidth = 1074,
        kSpinWidth = 1075,
        kEditHeight = 1076,
        kSpinHeight = 1077,
        kArrange = 1078,
        kCurrentWidth = 1079,
        kCurrentHeight = 1080
    };

    explicit CDlgResize(QWidget* parent = nullptr);
    ~CDlgResize() override;

    lumivex::dlg::ResizeModel& Model() noexcept { return model_; }
    // Stores the colour in the model and does nothing else, so it has to be called before the
    // model is used for processing.
    void SetBackColor(std::uint32_t colour) noexcept { model_.backColour = colour; }

    void OnOK() override;
    void UpdateRegistry(int bSave, const char* section) override;
    void SetImageParameters(const lumivex::ImageParameters* params) override;
    [[nodiscard]] int CheckValue() override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void SetScriptParam(std::string& param) override;
    [[nodiscard]] int PreScriptProc() override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    [[nodiscard]] int AfterScriptProc() override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;
    // One handler serves both spins, so the first argument has to tell which of them moved.
    void OnDeltapos(int spin, int delta);

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;

private:
    lumivex::dlg::ResizeModel model_;
    QLineEdit* width_ = nullptr;
    QLineEdit* height_ = nullptr;
    QSpinBox* spinWidth_ = nullptr;
    QSpinBox* spinHeight_ = nullptr;
    QLabel* currentWidth_ = nullptr;
    QLabel* currentHeight_ = nullptr;
    lumivex::CArrangeBox* arrange_ = nullptr;
};
