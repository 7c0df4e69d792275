// "インタプリタ：バッチ": the batch dialog that applies one filter function of
// the user's Python script to every listed image (or only calls it, "参照のみ
// (&E)"), over ScriptBatch. The script is loaded through the loader the
// program gives (the application's interpreter); while a run goes on, OK
// only asks whether to stop it.
#pragma once

#include "qordbt/Export.h"

#include "qordbt/ScriptBatch.h"
#include "qordbt/qt/BatchDialogBase.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace lumivex::bt {

class QORDBT_EXPORT CDlgBatchInterpreter : public BatchDialogBase {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 11010;
    enum : int { kChkRefOnly = 2004, kEdtScript = 2009, kBtnScript = 2010, kCmbMethod = 2012 };

    explicit CDlgBatchInterpreter(std::shared_ptr<CVmManager> manager, QWidget* parent = nullptr);
    ~CDlgBatchInterpreter() override;

    ScriptBatch& Model() noexcept { return model_; }
    void SetLoader(ScriptBatch::Loader loader) { model_.SetLoader(std::move(loader)); }
    void SetPumpFlag(bool* pumping) noexcept { pumping_ = pumping; }
    // "開く(&S)...": the script chosen in the file dialog (cancelled: none).
    void OnBtnOpenScript();
    // The script chosen, its filter functions listed.
    void SetScript(const std::string& path);
    QComboBox* MethodBox() const noexcept { return method_; }

    void OnOK() override;
    void UpdateStatus() override;
    void UpdateRegistry(int bSave, const char* section) override;

protected:
    bool DoDataExchange(bool save) override;
    bool OnInitDialog() override;
    bool CheckBatch() override { return model_.CheckValue(); }
    bool RunBatch() override;

private:
    ScriptBatch model_;
    int processing_ = 0;
    bool* pumping_ = nullptr;
    QCheckBox* refOnly_ = nullptr;
    QLineEdit* script_ = nullptr;
    QPushButton* open_ = nullptr;
    QComboBox* method_ = nullptr;
};

}  // namespace lumivex::bt
