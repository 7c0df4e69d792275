#include "PrinterDialog.h"

#include "qorcst/Services.h"
#include "qorcst/qt/QorFileDialog.h"

#include <QDialogButtonBox>
#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>

namespace lumivex {

CDlgPrinter::CDlgPrinter(QPrinter* printer, QWidget* parent) : QPrintDialog(printer, parent) {
    setObjectName("DlgPrinter");
    setOption(QAbstractPrintDialog::PrintSelection, false);
    setOption(QAbstractPrintDialog::PrintPageRange, false);
    setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    setOption(QAbstractPrintDialog::PrintToFile, false);
    setOption(QAbstractPrintDialog::PrintCollateCopies, true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    const auto open = [] { lumivex::ShowHelp(kHelpContext); };
    // The toolkit's dialog keeps its OK and Cancel in one button row; the
    // help button joins it, where a user looks for it.
    if (auto* box = findChild<QDialogButtonBox*>()) {
        help_ = box->addButton(QString::fromUtf8(CQorFileDialogCom::kHelpLabel), QDialogButtonBox::HelpRole);
        help_->setObjectName("helpButton");
        help_->setAutoDefault(false);
        connect(help_, &QPushButton::clicked, this, open);
    }
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    f1->setContext(Qt::WindowShortcut);
    connect(f1, &QShortcut::activated, this, open);
}

}  // namespace lumivex
