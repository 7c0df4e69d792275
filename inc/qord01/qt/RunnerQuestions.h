// The confirmations that the dialog-less runner asks before the histogram
// equalisation and the two level cut-offs, as modal dialogs.
#pragma once

#include "qord01/Export.h"

#include "qord01/qt/LevelConfirmations.h"

// No parameters: it only asks whether to go on.
class QORD01_EXPORT CDlgHistEql : public CLevelQuestion {
    Q_OBJECT
public:
    explicit CDlgHistEql(QWidget* parent = nullptr);
    void SetRecWorkFlow(int recording) { m_bRecording = recording; }
};

namespace lumivex::dlg {

// Makes the runner's confirmations these dialogs, shown modally without a
// parent with the runner's recording flag; 1 for OK, 2 otherwise.
QORD01_EXPORT void InstallRunnerQuestions();

}  // namespace lumivex::dlg
