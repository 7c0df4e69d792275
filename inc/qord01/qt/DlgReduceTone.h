// The tone reduction dialog window: the number of tones in an edit with a
// spin and the live preview, bound to a ReduceToneModel.
#pragma once

#include "qord01/Export.h"

#include "qord01/ReduceToneModel.h"
#include "qordcm/qt/QorImageDialog.h"

#include <QLineEdit>

namespace lumivex {
// Puts one line edit and one delta spin over a single ReduceToneModel that the dialog holds by
// value. Script parameters are handed straight to that model, and Model() exposes the same object,
// so values from a script and from a caller land in one place. The control pointers start null and
// can be used only after they are assigned.
class CDeltaSpin;
}

class QORD01_EXPORT CDlgReduceTone : public CQorPreviewDialog {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 8022;
    static constexpr int kEdit = 1390;
    static constexpr int kSpin = 1391;

    explicit CDlgReduceTone(QWidget* parent = nullptr);
    ~CDlgReduceTone() override;

    // The reference points into the dialog and must not outlive it.
    lumivex::dlg::ReduceToneModel& Model() noexcept { return model_; }

    void UpdateRegistry(int bSave, const char* section) override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void SetScriptParam(std::string& param) override { model_.SetScriptParam(param); }
    [[nodiscard]] int ScriptProc(std::string& param) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;

    void onEdit();
    void onSpin(int delta);

protected:
    bool DoDataExchange(bool save) override;
    bool OnInitDialog() override;

private:
    void UpdateTone(bool preview);

    lumivex::dlg::ReduceToneModel model_;
    QLineEdit* edit_ = nullptr;
    lumivex::CDeltaSpin* spin_ = nullptr;
    bool filling_ = false;
};
