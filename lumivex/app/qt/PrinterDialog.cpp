#include "PrinterDialog.h"

namespace lumivex {

CDlgPrinter::CDlgPrinter(QPrinter* printer, QWidget* parent) : QPrintDialog(printer, parent) {
    setObjectName("DlgPrinter");
    setOption(QAbstractPrintDialog::PrintSelection, false);
    setOption(QAbstractPrintDialog::PrintPageRange, false);
    setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    setOption(QAbstractPrintDialog::PrintToFile, false);
    setOption(QAbstractPrintDialog::PrintCollateCopies, true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

}  // namespace lumivex
