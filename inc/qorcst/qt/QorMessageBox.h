// CQorMessageBox, the program's message box, and the showMessage service
// through which every message box of the program goes.
//
// Esc gives IDCANCEL also for Yes/No; the close button gives IDNO for Yes/No
// and IDCANCEL otherwise. The caller reads the result member (or the result
// of DoModal).
#pragma once

#include "qorcst/Export.h"
#include "qorcst/MessageBoxModel.h"
#include "qorcst/qt/QorDialog.h"

#include <array>
#include <string>

class QLabel;
class QPushButton;

namespace lumivex {

class QORCST_EXPORT CQorMessageBox : public CQorDialog {
    Q_OBJECT
public:
    static constexpr int kIconId = 10000;
    static constexpr int kTextId = 10001;
    static constexpr int kButton3Id = 8;

    CQorMessageBox(QWidget* parent, const std::string& text, unsigned type);
    // No parent, no text, OK with the exclamation icon.
    CQorMessageBox();
    ~CQorMessageBox() override;

    // Runs the box modally; the result member afterwards.
    int DoModal();
    int GetResult() const noexcept { return m_nResult; }
    QPushButton* Button(int id) const;
    const MessageBoxModel& Model() const noexcept { return m_model; }

    int m_nResult = IDOK;

protected:
    bool OnInitDialog() override;
    void keyPressEvent(QKeyEvent* e) override;

public:
    // The close button and the system close command.
    void reject() override;

private:
    void Finish(MessageBoxModel::Action action);

    std::string m_strText;
    MessageBoxModel m_model;
    QLabel* m_icon = nullptr;
    QLabel* m_text = nullptr;
    std::array<QPushButton*, 3> m_buttons{};
};

// Shows the message box over the parent (the active window when null) and
// returns its result.
QORCST_EXPORT int showMessage(QWidget* parent, const std::string& text, unsigned type);
// Routes ShowMessage (Services.h) through showMessage.
QORCST_EXPORT void InstallMessageService();

}  // namespace lumivex

using lumivex::CQorMessageBox;
