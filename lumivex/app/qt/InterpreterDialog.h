// The Python console (template 1037, caption "Python"): the interpreter's
// history in a read-only pane and an input line whose text runs in the
// interpreter. Enter anywhere in the dialog runs the input; Escape does not
// close it. The behaviour is ConsoleModel's.
#pragma once

#include "lumivex_app/Export.h"

#include "qorcst/qt/QorDialog.h"
#include "zylpyt/ConsoleModel.h"

#include <memory>

namespace lumivex {

class CInterpreter;
class CQorButton;
class CQorEdit;
class CQorRichEditCtrl;

class LUMIVEX_APP_EXPORT CDlgInterpreter : public CQorDialog {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 1037;
    static constexpr int kInput = 260;
    static constexpr int kPane = 261;
    static constexpr int kRun = 262;

    // An empty interpreter gives a console that runs nothing.
    explicit CDlgInterpreter(std::shared_ptr<CInterpreter> interpreter, QWidget* parent = nullptr);
    ~CDlgInterpreter() override;

    CQorEdit* Input() const noexcept { return input_; }
    CQorRichEditCtrl* Pane() const noexcept { return pane_; }
    CQorButton* RunButton() const noexcept { return run_; }

protected:
    bool OnInitDialog() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void RunInput();
    void ShowPane();

    std::shared_ptr<CInterpreter> interpreter_;
    ConsoleModel model_;
    CQorEdit* input_ = nullptr;
    CQorRichEditCtrl* pane_ = nullptr;
    CQorButton* run_ = nullptr;
};

}  // namespace lumivex
