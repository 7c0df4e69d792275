// The printer set-up of the printer command: the printer and its settings
// only (no selection, no page numbers, no printing to a file); the copies
// and collation stay the printer's own. Its help button and F1 open the
// printer set-up's help topic.
#pragma once

#include "lumivex_app/Export.h"

#include <QPrintDialog>

#include <cstdint>

class QPushButton;

namespace lumivex {

class LUMIVEX_APP_EXPORT CDlgPrinter : public QPrintDialog {
    Q_OBJECT
public:
    // The help topic 161794, as a help context (the topic less 0x20000).
    static constexpr std::uint32_t kHelpContext = 161794 - 0x20000;

    CDlgPrinter(QPrinter* printer, QWidget* parent = nullptr);
    // Null when the toolkit's dialog has no button row to hold it.
    QPushButton* HelpButton() const noexcept { return help_; }

private:
    QPushButton* help_ = nullptr;
};

}  // namespace lumivex
