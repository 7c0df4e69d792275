#include "qordcm/qt/DdxLineEdit.h"

#include "qorcst/qt/QorControls.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>

#include <algorithm>

namespace lumivex {

namespace {

// The kind of number an exchange has read from a line edit, kept on the
// control for the check at OK.
constexpr const char* kNumberKind = kNumberFieldProperty;
enum NumberKind : int { kInteger = 1, kReal = 2 };

void MarkNumberField(QLineEdit* edit, NumberKind kind) { edit->setProperty(kNumberKind, int(kind)); }

}  // namespace

std::string LineEditField::Text() const { return edit_->text().toStdString(); }

void LineEditField::SetText(const std::string& text) { edit_->setText(QString::fromStdString(text)); }

int LineEditField::Length() const { return static_cast<int>(edit_->text().size()); }

int LineEditField::Limit() const { return edit_->maxLength(); }

void LineEditField::SetLimit(int limit) { edit_->setMaxLength(std::max(limit, 0)); }

void LineEditField::GetSel(int& start, int& end) const {
    if (edit_->hasSelectedText()) {
        start = edit_->selectionStart();
        end = start + static_cast<int>(edit_->selectedText().size());
    } else {
        start = end = edit_->cursorPosition();
    }
}

void LineEditField::SetSel(int start, int end) {
    const int n = Length();
    start = std::clamp(start, 0, n);
    end = end < 0 ? n : std::clamp(end, 0, n);
    // A field without the keyboard shows no selection, as an edit control
    // hides its own: a value written into it (a whole-text selection kept
    // over the new text, an empty field refilled) would otherwise stay
    // highlighted while the user works elsewhere. The focus brings its own
    // (a tab into the field selects its whole text).
    if (!edit_->hasFocus()) {
        edit_->setCursorPosition(start);
        return;
    }
    if (start == end)
        edit_->setCursorPosition(start);
    else
        edit_->setSelection(start, end - start);
}

bool LineEditField::Typing() const { return edit_->hasFocus(); }

void LineEditField::TakeKeyboard() {
    edit_->setFocus(Qt::OtherFocusReason);
    edit_->selectAll();
}

void DDX_Int(bool save, QLineEdit* edit, int& value, int negatives, int limit) {
    if (!edit) return;
    MarkNumberField(edit, kInteger);
    LineEditField f(edit);
    DDX_Int(save, static_cast<NumberField&>(f), value, negatives, limit);
}

void DDX_Uint(bool save, QLineEdit* edit, unsigned int& value, int limit) {
    if (!edit) return;
    MarkNumberField(edit, kInteger);
    LineEditField f(edit);
    DDX_Uint(save, static_cast<NumberField&>(f), value, limit);
}

void DDX_Double(bool save, QLineEdit* edit, double& value, int negatives, int limit) {
    if (!edit) return;
    MarkNumberField(edit, kReal);
    LineEditField f(edit);
    DDX_Double(save, static_cast<NumberField&>(f), value, negatives, limit);
}

void RefuseNumberFieldsWithoutNumber(QWidget* window) {
    if (!window) return;
    for (QLineEdit* edit : window->findChildren<QLineEdit*>()) {
        const int kind = edit->property(kNumberKind).toInt();
        if (kind == 0 || !edit->isVisibleTo(window) || !edit->isEnabled() || edit->isReadOnly()) continue;
        LineEditField f(edit);
        if (NumberEntryCheck::Refuse(f, f.Text(), kind == kInteger ? kIntegerEntryRefusal : kRealEntryRefusal)) return;
    }
}

void MarkNumberField(QLineEdit* edit, bool decimals) {
    if (edit) MarkNumberField(edit, decimals ? kReal : kInteger);
}

void AcceptNumbersOnly(QLineEdit* edit, bool decimals, bool negatives) {
    if (!edit) return;
    // A sign only in front and one point at most; the partial texts on the
    // way to a number ("", "-", ".") stay typeable.
    QString pattern = negatives ? QStringLiteral("[+-]?[0-9]*") : QStringLiteral("[0-9]*");
    if (decimals) pattern += QStringLiteral("(\\.[0-9]*)?");
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), edit));
}

void DDX_DoubleFmt(bool save, QLineEdit* edit, double& value, const char* format, int limit) {
    if (!edit) return;
    // The text is read as it stands, without the filter of the other
    // exchanges, so the keys themselves are kept to those of a number: a
    // letter or a sign inside the text would otherwise read as a silent 0.
    if (!edit->validator()) AcceptNumbersOnly(edit, true, true);
    MarkNumberField(edit, kReal);
    LineEditField f(edit);
    DDX_DoubleFmt(save, static_cast<NumberField&>(f), value, format, limit);
}

}  // namespace lumivex
