/*
 * Registers one callback that maps a dialog class name to a confirmation dialog, runs it modally
 * and reports IDOK or IDCANCEL.
 */
#include "qord01/qt/RunnerQuestions.h"

#include "qord01/QorProc.h"

#include "qorcst/MessageBoxModel.h"

#include <QDialog>

#include <memory>

CDlgHistEql::CDlgHistEql(QWidget* parent)
    : CLevelQuestion(8048, 1809, "ヒストグラム・イコライゼーションを実行します。", parent) {}

namespace lumivex::dlg {

void InstallRunnerQuestions() {
    SetRunnerQuestion([](const std::string& dialogClass, int recording) {
        std::unique_ptr<CLevelQuestion> dialog;
        if (dialogClass == "CDlgHistEql")
            dialog = std::make_unique<CDlgHistEql>();
        else if (dialogClass == "CDlgLevelCutoff")
            dialog = std::make_unique<CDlgLevelCutoff>();
        else if (dialogClass == "CDlgLevelZeroCut")
            dialog = std::make_unique<CDlgLevelZeroCut>();
        // An unknown name is answered with IDCANCEL without showing anything.
        if (!dialog) return lumivex::IDCANCEL;
        // Set before exec(), because OnInitDialog chooses the OK caption from it.
        dialog->m_bRecording = recording;
        return dialog->exec() == QDialog::Accepted ? lumivex::IDOK : lumivex::IDCANCEL;
    });
}

}  // namespace lumivex::dlg
