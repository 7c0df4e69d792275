// The history panel of the side bar's history page: the steps of the shown
// document's flow, the parameters of the selected step, and the commands
// that run the history again, edit a step in its dialog and undo edits.
#pragma once

#include "lumivex_app/Export.h"

#include <functional>
#include <memory>
#include <string>

#include <QWidget>

class CLumivexDoc;
class QLabel;
class QListWidget;
class QPushButton;
class QTreeWidget;

namespace lumivex {

class ImageParameters;
class ImageProcExecuteContext;

class LUMIVEX_APP_EXPORT CBarHistory : public QWidget {
    Q_OBJECT
public:
    // Runs a command string on the main window (the step's operation).
    using RunCommand = std::function<int(const std::string&, const ImageParameters*, ImageProcExecuteContext*)>;
    // A message box of the MB_ type flags; answers the button's id.
    using Message = std::function<int(const std::string&, unsigned)>;

    CBarHistory(RunCommand run, Message message, QWidget* parent = nullptr);
    ~CBarHistory() override;

    // Shows the document's flow (null: none) and rebuilds the step list.
    void ShowHistory(const std::shared_ptr<CLumivexDoc>& doc);
    // Rebuilds only when the document or its flow changed since the last
    // build (the idle pass calls it with the active document).
    void Refresh(const std::shared_ptr<CLumivexDoc>& doc);

    QListWidget* Steps() const noexcept { return steps_; }
    QTreeWidget* Parameters() const noexcept { return params_; }
    // The lines of the document's stored history that could not be taken
    // or run again; hidden when there are none.
    QLabel* Notes() const noexcept { return notes_; }
    QPushButton* Button(int id) const;

    void OnRunToEnd();
    void OnRunToStep();
    void OnEditStep();
    void OnUndoStep();
    void OnUndoAll();
    void OnStepSelChange();

private:
    std::string Signature(const CLumivexDoc* doc) const;
    int Selected() const;
    // The step's operation run again with its parameters: false when it
    // fails, is refused or throws.
    bool RunEditedStep(const std::string& name, const ImageParameters& params, ImageProcExecuteContext& context);

    RunCommand run_;
    Message message_;
    std::weak_ptr<CLumivexDoc> doc_;
    std::string shown_;
    QListWidget* steps_ = nullptr;
    QLabel* notes_ = nullptr;
    QTreeWidget* params_ = nullptr;
    QPushButton* edit_ = nullptr;
    QPushButton* undo_ = nullptr;
    QPushButton* undoAll_ = nullptr;
    QPushButton* toStep_ = nullptr;
    QPushButton* toEnd_ = nullptr;
};

}  // namespace lumivex
