/*
 * Edits an image's two reference points through working copies in px_ and py_. Setup loads them
 * from the image, Show writes them to the edits and Move shifts them from the direction pads. The
 * image changes only in accept, which reads the edits back first, so cancelling leaves it
 * untouched.
 */
#include "PositionEditDialog.h"

#include "lumivex/SelectionDialogRules.h"
#include "qorcst/CustomControls.h"
#include "qorcst/qt/QorCustomControls.h"
#include "qordcm/qt/DdxLineEdit.h"
#include "qorimg/ZylImage.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace lumivex {

CDlgPositionEdit::CDlgPositionEdit(QWidget* parent) : CQtDocumentDialog(kTemplate, parent) {
    setObjectName("DlgPositionEdit");
    setWindowTitle(QString::fromUtf8("基準点設定"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* grid = new QGridLayout;
    const char* names[2] = {"基準点1(回転中心)(&S)：", "基準点2(&T)："};
    for (int i = 0; i < 2; ++i) {
        on_[i] = new QCheckBox(QString::fromUtf8(names[i]), this);
        x_[i] = new QLineEdit(this);
        y_[i] = new QLineEdit(this);
        x_[i]->setMaxLength(7);
        y_[i]->setMaxLength(7);
        pad_[i] = new CDirectionButton(this);
        pad_[i]->setFixedSize(pad_[i]->sizeHint());
        // Each point takes three grid rows: 0 to 2 for the first, 3 to 5 for the second. The pad
        // spans the lower two, beside X and Y.
        const int row = i * 3;
        grid->addWidget(on_[i], row, 0, 1, 3);
        grid->addWidget(pad_[i], row + 1, 0, 2, 1);
        grid->addWidget(new QLabel("X：", this), row + 1, 1);
        grid->addWidget(x_[i], row + 1, 2);
        grid->addWidget(new QLabel("Y：", this), row + 2, 1);
        grid->addWidget(y_[i], row + 2, 2);
        connect(on_[i], &QCheckBox::toggled, this, [this, i] { Enable(i); });
        connect(pad_[i], &CDirectionButton::Notify, this, [this, i](unsigned message, int, int direction, int) {
            if (message != kDirectionMessage) return;
            const Qt::KeyboardModifiers keys = QApplication::keyboardModifiers();
            Move(i, direction, keys & Qt::ControlModifier, keys & Qt::ShiftModifier);
        });
    }
    auto* all = new QVBoxLayout(this);
    all->addLayout(grid);
    all->addWidget(new QLabel(QString::fromUtf8("+Shift：10\n+Ctrl：0.1"), this));
    all->addWidget(CreateButtonBox(false));
    // The boxes start unchecked and toggled has not fired yet, so the edits and pads must be
    // disabled by hand.
    for (int i = 0; i < 2; ++i) Enable(i);
}

void CDlgPositionEdit::Setup(std::shared_ptr<CZylImage> image) {
    image_ = std::move(image);
    for (int i = 0; i < 2; ++i) {
        const bool valid = image_ && image_->IsValidStdPt(i);
        on_[i]->setChecked(valid);
        // Zeroed even for a missing point, so a second Setup does not carry over the previous
        // image's values.
        px_[i] = py_[i] = 0.0;
        if (valid) {
            const CfPoint p = image_->GetStdPt(i);
            px_[i] = p.fx;
            py_[i] = p.fy;
        }
        Show(i);
        // setChecked emits toggled only when the state changes, so the controls are matched to the
        // box explicitly.
        Enable(i);
    }
}

void CDlgPositionEdit::UpdateRegistry(int bSave, const char* /*section*/) {
    CQorDialog::UpdateRegistry(bSave, kSection);
}

void CDlgPositionEdit::Show(int i) {
    double x = ShownReferenceValue(px_[i]), y = ShownReferenceValue(py_[i]);
    // Clearing drops any typed text, so the edit shows the working value alone. An edit still
    // empty after the exchange gets a visible 0.
    x_[i]->clear();
    y_[i]->clear();
    DDX_Double(false, x_[i], x, 0, 7);
    DDX_Double(false, y_[i], y, 0, 7);
    if (x_[i]->text().isEmpty()) x_[i]->setText("0");
    if (y_[i]->text().isEmpty()) y_[i]->setText("0");
}

void CDlgPositionEdit::Enable(int i) {
    const bool on = on_[i]->isChecked();
    x_[i]->setEnabled(on);
    y_[i]->setEnabled(on);
    pad_[i]->setEnabled(on);
}

void CDlgPositionEdit::Move(int point, int direction, bool ctrl, bool shift) {
    // The index goes straight into two-element arrays. As an example of the step below, a point at
    // 10 with 50 typed in its edit moves from 10, and Show then overwrites the 50.
    if (point < 0 || point > 1) return;
    // The values move from what was last shown or moved, not from the edits.
    MoveReferencePoint(px_[point], py_[point], direction, ReferencePointStep(ctrl, shift));
    Show(point);
}

void CDlgPositionEdit::accept() {
    {
        // Lives across all four exchanges, so one refusal among them keeps the dialog open.
        // Reading everything before writing means a bad entry for the second point cannot leave
        // the first already changed in the image.
        const NumberEntryCheck entries;
        for (int i = 0; i < 2; ++i) {
            DDX_Double(true, x_[i], px_[i], 0, 7);
            DDX_Double(true, y_[i], py_[i], 0, 7);
        }
        if (entries.Refused()) return;
    }
    for (int i = 0; i < 2; ++i) {
        // Without an image, OK just closes the dialog.
        if (!image_) continue;
        if (on_[i]->isChecked())
            image_->SetStdPt(i, CfPoint(px_[i], py_[i]));
        else
            image_->ClearStdPt(i);
    }
    CQorDialog::accept();
}

}  // namespace lumivex
