// A radio button that leaves the arrow keys alone unless CTRL is held, so
// that the keys reach the dialog instead of moving the check.
#pragma once

#include "qord01/Export.h"

#include "qorcst/qt/QorControls.h"

class QORD01_EXPORT CNoKeyRadio : public lumivex::CQorRadioButton {
    Q_OBJECT
public:
    explicit CNoKeyRadio(const QString& text = {}, QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* e) override;
};
