// "ワークフロー：バッチ": the batch dialog that runs the checked steps of the
// workflow bar's processor over a list of images, over ScriptBatch. While
// a run goes on, OK only asks whether to stop it.
#pragma once

#include "qordbt/Export.h"

#include "qordbt/ScriptBatch.h"
#include "qordbt/qt/BatchDialogBase.h"

#include <memory>

class CPrcWorkFlow;

namespace lumivex::bt {

class QORDBT_EXPORT CDlgBatchWorkFlow : public BatchDialogBase {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 11007;

    explicit CDlgBatchWorkFlow(std::shared_ptr<CVmManager> manager, QWidget* parent = nullptr);
    ~CDlgBatchWorkFlow() override;

    ScriptBatch& Model() noexcept { return model_; }
    void SetWorkFlow(CPrcWorkFlow* flow) noexcept { model_.SetWorkFlow(flow); }
    // The main window's flag that is set while a run lets events through.
    void SetPumpFlag(bool* pumping) noexcept { pumping_ = pumping; }

    void OnOK() override;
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
};

}  // namespace lumivex::bt
