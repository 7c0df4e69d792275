// The number-field exchange (NumberText.h) on QLineEdit controls: the
// field keeps its caret, and a selection of all its text stays one, while
// the text is filtered. Positions are the line edit's (UTF-16 units).
#pragma once

#include "qordcm/Export.h"

#include "qordcm/NumberText.h"

#include <QLineEdit>

namespace lumivex {

class QORDCM_EXPORT LineEditField : public NumberField {
public:
    explicit LineEditField(QLineEdit* edit) : edit_(edit) {}
    std::string Text() const override;
    void SetText(const std::string& text) override;
    int Length() const override;
    int Limit() const override;
    void SetLimit(int limit) override;
    void GetSel(int& start, int& end) const override;
    void SetSel(int start, int end) override;
    bool Typing() const override;
    void TakeKeyboard() override;

private:
    QLineEdit* edit_;
};

// The exchanges of a dialog's DoDataExchange: save true moves the text into
// the variable. Nothing happens for a null control.
QORDCM_EXPORT void DDX_Int(bool save, QLineEdit* edit, int& value, int negatives, int limit);
QORDCM_EXPORT void DDX_Uint(bool save, QLineEdit* edit, unsigned int& value, int limit);
QORDCM_EXPORT void DDX_Double(bool save, QLineEdit* edit, double& value, int negatives, int limit);
// DDX_DoubleFmt reads its text unfiltered: on its first exchange it gives
// the field the keys of a signed decimal number (AcceptNumbersOnly).
QORDCM_EXPORT void DDX_DoubleFmt(bool save, QLineEdit* edit, double& value, const char* format, int limit);

// While a NumberEntryCheck lives: the first shown and enabled number field
// of the window (a line edit that an exchange has worked on) whose text
// shows no number is refused as its exchange would refuse it. Nothing
// happens without a check or once the check has refused a field.
QORDCM_EXPORT void RefuseNumberFieldsWithoutNumber(QWidget* window);
// Makes a line edit that its dialog reads its own way (not through an
// exchange) one of the number fields that check refuses, as an integer or
// a real field.
QORDCM_EXPORT void MarkNumberField(QLineEdit* edit, bool decimals);

// Keeps the user's typing and pasting to the characters of a number: digits,
// one point when decimals are allowed, a leading sign when negatives are.
QORDCM_EXPORT void AcceptNumbersOnly(QLineEdit* edit, bool decimals, bool negatives);

}  // namespace lumivex
