// The program's own small dialog: the note shown while the /CLEAN reset runs
// (template 1043).
#pragma once

#include "lumivex_app/Export.h"

#include "qorcst/qt/QorDialog.h"

namespace lumivex {

// Shown, modeless, while the user settings are being removed.
class LUMIVEX_APP_EXPORT CDlgClean : public CQorDialog {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 1043;
    explicit CDlgClean(QWidget* parent = nullptr);
};

}  // namespace lumivex
