// The start-mode question shown at start-up when no file was opened:
// automatic processing (OK) or detailed editing (Cancel), and whether to
// start in the chosen mode from now on without asking.
#pragma once

#include "lumivex_app/Export.h"

#include <QDialog>

class QCheckBox;
class QPushButton;

namespace lumivex {

class LUMIVEX_APP_EXPORT CDlgInitialMode : public QDialog {
    Q_OBJECT
public:
    explicit CDlgInitialMode(QWidget* parent = nullptr);

    // 0 ask again, 1 automatic, 2 detailed (the start-mode setting's values).
    int m_nRememberedMode = 0;

    QPushButton* AutomaticButton() const noexcept { return automatic_; }
    QPushButton* DetailedButton() const noexcept { return detailed_; }
    QCheckBox* RememberBox() const noexcept { return remember_; }

private:
    QPushButton* automatic_ = nullptr;
    QPushButton* detailed_ = nullptr;
    QCheckBox* remember_ = nullptr;
};

}  // namespace lumivex
