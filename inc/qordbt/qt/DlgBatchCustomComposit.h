// The custom composite batch window ("カスタムコンポジット：バッチ"): the
// shared batch frame with the script whose composite methods are listed
// ("スクリプト(&S)：", "開く(&O)...", "方式："). OK averages the checked frames,
// aligned by their reference points, into a new document; a method must be
// chosen, though every run composites by the mean. A second OK press during
// the run stops it and asks at once whether to discard the new image; when
// the answer is No the question comes once more after the run has stopped.
//
// The script is loaded through a loader the program gives (the names the
// script registered; it reports a script that fails to load and gives no
// names). A path that does not exist empties the method list on screen but
// keeps the earlier names.
#pragma once

#include "qordbt/Export.h"

#include "qordbt/CustomComposite.h"
#include "qordbt/qt/BatchSampleDialog.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace lumivex::bt {

inline constexpr const char* kBatchCustomCompositSection = "Dialog\\BatchCustomComposit";

class QORDBT_EXPORT CDlgBatchCustomComposit : public CBatchSampleDialog {
    Q_OBJECT
public:
    using ScriptLoader = std::function<std::vector<std::string>(const std::string& path)>;

    explicit CDlgBatchCustomComposit(std::shared_ptr<CVmManager> manager, QWidget* parent = nullptr);
    ~CDlgBatchCustomComposit() override;

    void SetScriptLoader(ScriptLoader loader) { loader_ = std::move(loader); }
    // What the open button does after its file dialog ("" when cancelled).
    void OpenScript(const std::string& path);
    const std::vector<std::string>& MethodNames() const { return run_.MethodNames(); }
    int MethodIndex() const { return run_.methodIndex; }

    void UpdateStatus() override;
    void UpdateRegistry(int bSave, const char* section) override;

protected:
    bool DoDataExchange(bool save) override;
    int RunComposit(CZylImage& result, int base, const std::vector<int>& order) override;
    // The run's abort check once more, which asks again whether to discard
    // the new document when it still exists.
    void AfterFailedRun() override;
    // The script can be opened during a run or an evaluation; during a run
    // the frame list shows the frame being composited.
    std::vector<QWidget*> KeptEnabled(bool run) const override;

private:
    void OnOpen();

    CustomCompositeRun run_;
    ScriptLoader loader_;
    std::string method_;
    int targetDir_ = 0;
    int yLine_ = 100;
    QLabel* scriptLabel_ = nullptr;
    QLineEdit* script_ = nullptr;
    QPushButton* open_ = nullptr;
    QComboBox* methods_ = nullptr;
};

}  // namespace lumivex::bt
