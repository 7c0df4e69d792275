// The printer set-up of the printer command: the printer and its settings
// only (no selection, no page numbers, no printing to a file); the copies
// and collation stay the printer's own.
#pragma once

#include "lumivex_app/Export.h"

#include <QPrintDialog>

namespace lumivex {

class LUMIVEX_APP_EXPORT CDlgPrinter : public QPrintDialog {
    Q_OBJECT
public:
    CDlgPrinter(QPrinter* printer, QWidget* parent = nullptr);
};

}  // namespace lumivex
