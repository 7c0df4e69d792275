// Numeric edit fields shared by every dialog: the filter that keeps only the
// characters that may form a number while the user types, the writing back
// of values without needless trailing zeros, and the precision that a
// slider's step implies.
//
// The exchange functions work on a NumberField, the edit control as these
// rules see it (text, text limit, selection); the Qt face adapts a QLineEdit
// to it (DdxLineEdit.h). "Saving" moves the control's text into the
// variable, "loading" the variable into the control. Numbers are read with
// the leading-number conversions of the "C" locale (unparsable text reads as
// 0) and written in the "C" locale. Texts are UTF-8; every character that
// cannot belong to a number is dropped, so only ASCII survives the filter.
//
// A text without a digit ("", "-", ".") shows no number: loading writes the
// value over it unless the user is typing in the field, so that a 0 never
// shows as an empty box, and saving refuses it while a NumberEntryCheck
// lives (the OK of a dialog), as such a field would otherwise read as 0
// without a word.
#pragma once

#include "qordcm_core/Export.h"

#include <string>

namespace lumivex {

// Removes the trailing "0" characters of a text holding "." and then the "."
// when it is last ("3.000000" -> "3", ".000" -> ""); a text without "." is
// unchanged.
QORDCM_CORE_EXPORT void StripZero(std::string& text);

// Reduces the text in place to the characters that may form a number of the
// kind allowed (decimals 0/1, sign 0/1); 1 when it changed the text.
[[nodiscard]] QORDCM_CORE_EXPORT int FilterNumberText(std::string& text, int decimals, int sign);

// An edit control as the exchange rules see it. Positions count characters
// (UTF-16 units in the Qt face); a selection end of -1 means the end of the
// text.
class QORDCM_CORE_EXPORT NumberField {
public:
    virtual ~NumberField();
    virtual std::string Text() const = 0;
    virtual void SetText(const std::string& text) = 0;
    // The text's length in the units of the positions.
    virtual int Length() const { return static_cast<int>(Text().size()); }
    virtual int Limit() const = 0;
    virtual void SetLimit(int limit) = 0;
    virtual void GetSel(int& start, int& end) const = 0;
    virtual void SetSel(int start, int end) = 0;
    // Brings the caret into view after the exchange.
    virtual void ScrollCaret() {}
    // Whether the user is typing in the field (it has the keyboard): a text
    // on its way to a number is then left as it stands.
    virtual bool Typing() const { return false; }
    // Gives the field the keyboard with its text selected, after a refusal.
    virtual void TakeKeyboard() {}
};

// A digit at least: the text reads as a number of its own, not as the 0 of
// an empty or partial text.
[[nodiscard]] QORDCM_CORE_EXPORT bool ShowsNumber(const std::string& text);

// The framework's texts for a field that holds no number.
inline constexpr const char* kIntegerEntryRefusal = "整数を入力してください。";
inline constexpr const char* kRealEntryRefusal = "数値を入力してください。";

// The check of a dialog's OK: while one lives (on the user-interface
// thread), a saving exchange of a field whose text shows no number keeps the
// variable as it was; the first such field shows the refusal of its kind
// (warning icon) and then takes the keyboard. The dialog reads Refused after
// its exchanges and stays open. Checks nest; the innermost one counts.
class QORDCM_CORE_EXPORT NumberEntryCheck {
public:
    NumberEntryCheck() noexcept;
    ~NumberEntryCheck();
    NumberEntryCheck(const NumberEntryCheck&) = delete;
    NumberEntryCheck& operator=(const NumberEntryCheck&) = delete;

    [[nodiscard]] bool Refused() const noexcept { return refused_; }
    // For the exchanges: true when the field's text is refused (the message
    // shown for the first one). False without a current check.
    [[nodiscard]] static bool Refuse(NumberField& field, const std::string& text, const char* message);

private:
    NumberEntryCheck* outer_;
    bool refused_ = false;
};

// The text read from a control is cut at this many characters.
inline constexpr int kNumberFieldReadLimit = 256;

QORDCM_CORE_EXPORT void DDX_Int(bool save, NumberField& field, int& value, int negatives, int limit);
QORDCM_CORE_EXPORT void DDX_Uint(bool save, NumberField& field, unsigned int& value, int limit);
QORDCM_CORE_EXPORT void DDX_Double(bool save, NumberField& field, double& value, int negatives, int limit);
// No filtering: saving reads the leading real, loading writes the value with
// the caller's printf format for one double.
QORDCM_CORE_EXPORT void DDX_DoubleFmt(bool save, NumberField& field, double& value, const char* format, int limit);

}  // namespace lumivex

// Values of slider-and-edit pairs at the precision their step implies: d =
// floor(log10(1 / step)) decimals, 0 when that is negative or not a number
// (steps of 1 or more, 0 and negative steps give 0).
class QORDCM_CORE_EXPORT CFltPtrCtrl {
public:
    CFltPtrCtrl() = default;
    CFltPtrCtrl(const CFltPtrCtrl&) = default;
    CFltPtrCtrl& operator=(const CFltPtrCtrl&) = default;
    virtual ~CFltPtrCtrl();

    static int Decimals(double step) noexcept;
    // The value with d decimals ("%.<d>f"); the text stays in the buffer.
    const std::string& Str(double value, double step);
    // The value cut down to d decimals toward minus infinity.
    static double V(double value, double step) noexcept;
    const std::string& Buffer() const noexcept { return m_Buffer; }

private:
    std::string m_Buffer;
};
