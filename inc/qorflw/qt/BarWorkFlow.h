// The workflow bar: the widget the main window puts into its workflow dock.
// It binds the step list (check marks and selection), the buttons, the
// preview check box and range, the selected step's parameters and the
// captions to the toolkit-free WorkflowBarModel, and runs the open and save
// dialogs for it.
#pragma once

#include "qorflw/Export.h"

#include "qorflw/WorkflowBarModel.h"

#include <QWidget>

#include <functional>
#include <map>
#include <memory>

class QAbstractButton;
class QCheckBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;
class QTreeWidget;

class QORFLW_EXPORT CBarWorkFlow : public QWidget, public lumivex::wf::WorkflowBarHost {
    Q_OBJECT
public:
    CBarWorkFlow(CPrcWorkFlow& flow, QWidget* parent = nullptr);
    ~CBarWorkFlow() override;

    lumivex::wf::WorkflowBarModel& Model() noexcept { return model_; }
    // Sets the folder ("…/WorkFlow/") and marks the bar initialised.
    void Init(const std::string& folder);
    // Takes the model's state into the widgets.
    void Refresh();

    QPushButton* Button(lumivex::wf::BarControl control) const;
    QCheckBox* PreviewCheck() const noexcept { return preview_; }
    QListWidget* Steps() const noexcept { return steps_; }
    QTreeWidget* Properties() const noexcept { return properties_; }
    QLabel* CommandLabel() const noexcept { return command_; }

    // The image windows other than the active one are disabled and enabled
    // again through this; the batch run button through the other.
    void SetLockHandler(std::function<void(bool)> handler) { lock_ = std::move(handler); }
    void SetBatchRunHandler(std::function<void()> handler) { batch_ = std::move(handler); }
    void SetTitleHandler(std::function<void(const QString&)> handler) { title_ = std::move(handler); }
    // Told each time the widgets have taken the model's state (a run begun
    // or ended, a recording switched): the main window's commands follow.
    void SetStateHandler(std::function<void()> handler) { state_ = std::move(handler); }

    // WorkflowBarHost
    void LockOtherWindows(bool lock) override;
    void Pump() override;
    bool RunSaveDialog(const std::string& folder, std::string& name, std::string& description) override;
    bool RunOpenDialog(const std::string& folder, std::string& name) override;
    void TitleChanged(const std::string& title) override;

private:
    void Do(const std::function<void()>& action);
    // The commands that act on the active image (edit, record, run and the
    // preview controls): done, the keyboard goes back to the main window.
    void DoOnImage(const std::function<void()>& action);
    void OnItemChanged(QListWidgetItem* item);
    void OnCurrentRowChanged(int row);

    lumivex::wf::WorkflowBarModel model_;
    std::map<int, QPushButton*> buttons_;
    QCheckBox* preview_ = nullptr;
    QRadioButton* all_ = nullptr;
    QRadioButton* upToSel_ = nullptr;
    QListWidget* steps_ = nullptr;
    QTreeWidget* properties_ = nullptr;
    QLabel* command_ = nullptr;
    std::function<void(bool)> lock_;
    std::function<void()> batch_;
    std::function<void(const QString&)> title_;
    std::function<void()> state_;
    bool refreshing_ = false;
};
